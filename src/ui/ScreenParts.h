#pragma once
// Pieces every screen builds the same way, so they look and behave alike.

#include <QString>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QDateEdit;
class QLabel;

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

} // namespace kv
