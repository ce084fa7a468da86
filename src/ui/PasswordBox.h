#pragma once
// A password field: a LimitBox that shows its text masked and tells assistive technology
// nothing of what is typed. A plain line edit in password mode still announces every typed
// character to a screen reader (each insertion goes out with the inserted text); this field
// offers no text to assistive tools at all, only its name, its role and that it is a
// password field, as the password entries of other toolkits do.

#include "LimitBox.h"

namespace kv {

class PasswordBox : public LimitBox {
    Q_OBJECT
public:
    explicit PasswordBox(int maxLength = 250, const QString& allowed = QString(), QWidget* parent = nullptr);
};

} // namespace kv
