#pragma once

#include <QString>

class QWidget;

namespace kvu {

// Every message box of the utility goes through this, so tests can answer them.
class Prompt {
public:
    enum class Icon { Information, Warning, Critical, Question };
    struct Request {
        Icon icon = Icon::Information;
        QString title;
        QString text;
        bool yesNo = false; // Yes/No with No as default, else OK only
    };
    virtual ~Prompt() = default;
    // True for Yes (or OK).
    virtual bool ask(const Request& request) = 0;
};

// Real message boxes, modal for the whole utility and kept on top.
class MessageBoxPrompt : public Prompt {
public:
    explicit MessageBoxPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    bool ask(const Request& request) override;

private:
    QWidget* m_parent;
};

} // namespace kvu
