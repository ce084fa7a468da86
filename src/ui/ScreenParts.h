#pragma once
// Pieces every screen builds the same way, so they look and behave alike.

#include <QSize>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QDateEdit;
class QLabel;
class QWidget;

namespace kv {

// A date field: calendar popup and the screens' "dd-MMM-yyyy" with English month names,
// whatever the machine's language.
QDateEdit* screenDateField(const char* objectName);

// A screen's title line.
QLabel* screenHeading(const QString& text);

// The bold caption in front of a field.
QLabel* fieldCaption(const QString& text);

// Selects `text` in a list as the operator would pick it (whole text, any case); false when
// it is not listed, and the selection is left as it was.
bool selectListed(QComboBox* box, const QString& text);

// The "  &Save" and " &Home" buttons (CmdSave, CmdHome) at the right of a screen's foot.
struct SaveHomeButtons {
    QPushButton* save = nullptr;
    QPushButton* home = nullptr;
    QHBoxLayout* row = nullptr;
};
SaveHomeButtons saveHomeButtons();

// The size for a window opened over `over`'s main window: `wanted`, made smaller where that
// window (or, without one, the screen) is smaller, so its buttons never lie outside it.
QSize sizeWithin(const QWidget* over, QSize wanted);

// What the operator has typed and chosen on `screen` (its text fields, lists, ticks and date
// fields, hidden panels included), as one value to compare: a screen keeps the value it
// loaded or saved and asks before leaving when it differs.
QString typedState(const QWidget* screen);

// The question a screen asks when it is left with changes not saved; Yes saves first.
inline constexpr const char* kUnsavedQuestion =
    "The changes on this screen are not saved yet. Save them before leaving?";

} // namespace kv
