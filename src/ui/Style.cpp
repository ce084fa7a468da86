/*
 * Sets the application-wide font and style sheet, which reach every widget that does not override
 * them.
 */
#include "Style.h"

#include <QApplication>
#include <QFont>

namespace kv {

void applyAppStyle(QApplication& app)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(9);
    app.setFont(f);
    // A widget's own style sheet, such as the one screenHeading() sets, wins over this one where
    // both set the same property. The hover and disabled rules for buttons weigh the same, so the
    // later one counts: keep disabled last, or a greyed button could light up under the mouse.
    app.setStyleSheet(QStringLiteral(R"(
QMdiSubWindow > QWidget, QDialog { background: #f4f6fa; }
QPushButton { background: #1d4f91; color: white; border: 1px solid #0f2f5c; border-radius: 4px;
              padding: 5px 12px; min-height: 20px; }
QPushButton:hover { background: #2762b0; }
QPushButton:disabled { background: #9aa7b8; color: #e8ecf2; }
QLineEdit, QComboBox, QDateEdit, QTextEdit, QPlainTextEdit { background: white; color: black;
              border: 1px solid #8a9ab0; border-radius: 3px; padding: 3px; }
QLineEdit:focus, QComboBox:focus, QDateEdit:focus { border: 1px solid #1d4f91; }
QLineEdit:disabled, QComboBox:disabled, QDateEdit:disabled, QTextEdit:disabled,
QPlainTextEdit:disabled { background: #dfe3ea; color: #5f6b7a; border: 1px dashed #a3aebd; }
QProgressBar { border: 1px solid #8a9ab0; border-radius: 3px; background: white; text-align: center; }
QProgressBar::chunk { background: #2e9e4f; }
QStatusBar QLabel { color: #1b2a3a; }
)"));
}

} // namespace kv
