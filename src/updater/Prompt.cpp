/*
 * Turns a Request into a QMessageBox, blocks until the user answers and reduces the answer to true
 * or false.
 */
#include "Prompt.h"

#include <QMessageBox>

namespace kvu {

bool MessageBoxPrompt::ask(const Request& r)
{
    QMessageBox box(m_parent);
    switch (r.icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setWindowTitle(r.title);
    // File names and server text are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (r.yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Closing a Yes/No box with Escape counts as No, since that is its one button with the reject
    // meaning. An OK box has no such button, so it gives true however it is closed.
    return box.exec() != QMessageBox::No;
}

} // namespace kvu
