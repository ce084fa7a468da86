/*
 * Turns a PromptRequest into a modal QMessageBox and the pressed button back into a PromptAnswer.
 * Everything is set before exec(), which holds the caller in a nested event loop until the box
 * closes. The box lives on the stack, so nothing carries over from one question to the next.
 */
#include "MessageBoxPrompt.h"

#include <QMessageBox>

namespace kv {

namespace {

QMessageBox::StandardButton toButton(PromptAnswer a)
{
    switch (a) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    }
    // Reached only by a value outside the four cases above, since the switch has no default.
    return QMessageBox::Ok;
}

} // namespace

PromptAnswer MessageBoxPrompt::ask(const PromptRequest& r)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(r.title);
    // Operator and server text is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    switch (r.icon) {
    case PromptIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (r.buttons) {
    case PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Comes after the button set, because the box takes as default only a button it already holds.
    box.setDefaultButton(toButton(r.defaultAnswer));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    default:
        // Ok lands here, as does any unexpected result; for a Yes/No question that counts as No,
        // so nothing goes ahead without a clear Yes.
        return r.buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
}

} // namespace kv
