/*
 * Turns each shorthand call into a PromptRequest and passes it to the virtual ask(), so a subclass
 * implements only that one method.
 */
#include "Prompt.h"

namespace kv {

QString Prompt::defaultTitle() { return QStringLiteral("KorvelPG"); }

void Prompt::info(const QString& text, const QString& title)
{
    // The request lists title before text, the reverse of the parameters here; both are QStrings,
    // so a swap would still compile.
    ask({PromptIcon::Information, title, text, PromptButtons::Ok, PromptAnswer::Ok});
}

void Prompt::warning(const QString& text, const QString& title)
{
    ask({PromptIcon::Warning, title, text, PromptButtons::Ok, PromptAnswer::Ok});
}

void Prompt::critical(const QString& text, const QString& title)
{
    ask({PromptIcon::Critical, title, text, PromptButtons::Ok, PromptAnswer::Ok});
}

void Prompt::plain(const QString& text, const QString& title)
{
    ask({PromptIcon::None, title, text, PromptButtons::Ok, PromptAnswer::Ok});
}

PromptAnswer Prompt::question(const QString& text, const QString& title, PromptButtons buttons,
                              PromptAnswer defaultAnswer)
{
    return ask({PromptIcon::Question, title, text, buttons, defaultAnswer});
}

} // namespace kv
