#pragma once
// The program's real message boxes behind the Prompt interface.

#include "core/Prompt.h"

class QWidget;

namespace kv {

// Real message boxes.
class MessageBoxPrompt final : public Prompt {
public:
    explicit MessageBoxPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    PromptAnswer ask(const PromptRequest& request) override;

private:
    QWidget* m_parent;
};

} // namespace kv
