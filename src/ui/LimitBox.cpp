#include "LimitBox.h"

#include <QValidator>

namespace kv {
namespace {

class CharValidator final : public QValidator {
public:
    explicit CharValidator(const LimitBox* box) : QValidator(const_cast<LimitBox*>(box)), m_box(box) {}
    State validate(QString& input, int&) const override
    {
        return m_box->accepts(input) ? Acceptable : Invalid;
    }

private:
    const LimitBox* m_box;
};

} // namespace

LimitBox::LimitBox(int maxLength, const QString& allowed, QWidget* parent)
    : QLineEdit(parent), m_allowed(allowed)
{
    setMaxLength(maxLength);
    setValidator(new CharValidator(this));
}

void LimitBox::setAllowed(const QString& allowed) { m_allowed = allowed; }

bool LimitBox::accepts(const QString& text) const
{
    for (const QChar c : text) {
        if (m_allowed.isEmpty() ? !c.isPrint() : !m_allowed.contains(c))
            return false;
    }
    return true;
}

} // namespace kv
