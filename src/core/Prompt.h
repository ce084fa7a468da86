#pragma once
// Every message box of the program goes through a Prompt, so tests can read what was shown
// and answer it.

#include <QString>

namespace kv {

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

struct PromptRequest {
    PromptIcon icon = PromptIcon::None;
    QString title;
    QString text;
    PromptButtons buttons = PromptButtons::Ok;
    PromptAnswer defaultAnswer = PromptAnswer::Ok;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;

    // The title a box gets when its caller names none.
    static QString defaultTitle();

    void info(const QString& text, const QString& title = defaultTitle());
    void warning(const QString& text, const QString& title = defaultTitle());
    void critical(const QString& text, const QString& title = defaultTitle());
    void plain(const QString& text, const QString& title = defaultTitle());
    PromptAnswer question(const QString& text, const QString& title = defaultTitle(),
                          PromptButtons buttons = PromptButtons::YesNo,
                          PromptAnswer defaultAnswer = PromptAnswer::Yes);
};

} // namespace kv
