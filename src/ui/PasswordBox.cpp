#include "PasswordBox.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kv {
namespace {

// Name, role and state only. Without a text interface the platform bridge sends no
// "text inserted" or "text removed" event for the field, and no tool can read it back.
class PasswordAccessible final : public QAccessibleWidget {
public:
    explicit PasswordAccessible(PasswordBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* box = static_cast<const QLineEdit*>(widget());
        s.editable = !box->isReadOnly();
        s.readOnly = box->isReadOnly();
        s.focusable = true;
        // The login window shows its grey hint in the clear; typing turns the mask on.
        s.passwordEdit = box->echoMode() != QLineEdit::Normal;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return {};
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* passwordFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(PasswordBox::staticMetaObject.className()))
        if (auto* box = qobject_cast<PasswordBox*>(object))
            return new PasswordAccessible(box);
    return nullptr;
}

} // namespace

PasswordBox::PasswordBox(int maxLength, const QString& allowed, QWidget* parent)
    : LimitBox(maxLength, allowed, parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(passwordFactory);
        return true;
    }();
    (void)installed;
    // Setting up the line edit may already have asked for its accessible interface, while the
    // object was still a plain LimitBox; that one is dropped so the next question gets ours.
    QAccessibleInterface* early = QAccessible::queryAccessibleInterface(this);
    if (early && !dynamic_cast<PasswordAccessible*>(early))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    setEchoMode(QLineEdit::Password);
}

} // namespace kv
