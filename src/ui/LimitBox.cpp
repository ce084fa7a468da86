/*
 * Checks typed text before it reaches the line edit. A key press or paste shortcut is read as
 * text, its letters are turned to the case the field takes, and all of it is refused with a beep
 * and a message if one character or the length does not fit. Text that arrives another way is
 * checked by a validator, which asks the same accepts() but neither changes case nor gives a
 * reason. The focus and mouse handlers share two flags that decide when entering the field selects
 * its text.
 */
#include "LimitBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QValidator>

namespace kv {
namespace {

constexpr int kStatusWordMs = 6000;

// The safety net for text that arrives without a key press (the context menu's paste).
class CharValidator final : public QValidator {
public:
    // The box is also the parent, so it owns the validator and m_box stays valid; the const_cast
    // serves only that argument.
    explicit CharValidator(const LimitBox* box) : QValidator(const_cast<LimitBox*>(box)), m_box(box) {}
    State validate(QString& input, int&) const override
    {
        // Invalid makes QLineEdit take the edit back. Case is not changed here, so "ab" from the
        // context menu's paste is refused in a capitals field.
        return m_box->accepts(input) ? Acceptable : Invalid;
    }

private:
    const LimitBox* m_box;
};

bool containsAll(const QString& set, const QString& chars)
{
    for (const QChar c : chars)
        if (!set.contains(c))
            return false;
    return true;
}

QString joinWords(const QStringList& words)
{
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + words.last();
}

// False for keys without text and for those, such as Backspace, whose text is a control character.
// One unprintable character is enough, so a clipboard with a line break is also left to QLineEdit.
bool isTyping(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isPrint())
            return false;
    return true;
}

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

// A character refused in both cases is kept, so that the caller can name it: in a capitals field
// "ab-" gives "AB-".
QString LimitBox::typed(const QString& text) const
{
    QString out = text;
    for (QChar& c : out) {
        if (accepts(QString(c)))
            continue;
        const QChar other = c.isLower() ? c.toUpper() : c.toLower();
        if (accepts(QString(other)))
            c = other;
    }
    return out;
}

QString LimitBox::allowedInWords() const
{
    if (m_allowed.isEmpty())
        return QStringLiteral("any character");
    static const QString small = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // Each group named in words is taken out of rest, and what stays is listed as marks. Only a
    // full group counts: if just "012" is allowed, the three digits are listed as marks.
    QString rest = m_allowed;
    QStringList words;
    const bool capitals = containsAll(m_allowed, Chars::Capitals);
    const bool smalls = containsAll(m_allowed, small);
    if (capitals && smalls)
        words << QStringLiteral("letters");
    else if (capitals)
        words << QStringLiteral("capital letters");
    else if (smalls)
        words << QStringLiteral("small letters");
    if (capitals)
        rest.remove(QRegularExpression(QStringLiteral("[A-Z]")));
    if (smalls)
        rest.remove(QRegularExpression(QStringLiteral("[a-z]")));
    if (containsAll(m_allowed, Chars::Digits)) {
        words << QStringLiteral("digits");
        rest.remove(QRegularExpression(QStringLiteral("[0-9]")));
    }
    if (rest.contains(u' ')) {
        words << QStringLiteral("blank");
        rest.remove(u' ');
    }
    if (!rest.isEmpty()) {
        QStringList marks;
        for (const QChar c : rest)
            marks << QString(c);
        words << (marks.size() == 1 ? QStringLiteral("the mark ") : QStringLiteral("the marks "))
                + marks.join(u' ');
    }
    return joinWords(words);
}

void LimitBox::setExpected(const QString& text)
{
    m_expected = text;
    setToolTip(QStringLiteral("Expected: ") + text);
}

void LimitBox::tellExpected()
{
    complain(fieldWord() + QStringLiteral(": expected ")
             + (m_expected.isEmpty() ? allowedInWords() : m_expected));
}

void LimitBox::complain(const QString& text)
{
    m_lastComplaint = text;
    QApplication::beep();
    showStatusWord(this, text);
    emit complained(text);
}

QString LimitBox::fieldWord(bool startOfSentence) const
{
    const QString name = accessibleName().trimmed();
    if (name.isEmpty())
        return startOfSentence ? QStringLiteral("This field") : QStringLiteral("this field");
    return name;
}

void LimitBox::keyPressEvent(QKeyEvent* e)
{
    const bool paste = e->matches(QKeySequence::Paste);
    QString incoming;
    if (paste)
        incoming = QGuiApplication::clipboard()->text();
    else if (!(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        incoming = e->text();
    if (isReadOnly() || !isTyping(incoming)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    const QString text = typed(incoming);
    for (const QChar c : text) {
        if (!accepts(QString(c))) {
            complain(QStringLiteral("\"%1\" is not taken in %2: it takes %3")
                         .arg(QString(c), fieldWord(false), allowedInWords()));
            return;
        }
    }
    // The selection will be replaced, so its length is free: with a limit of 10, 8 characters and
    // 3 of them selected, 5 more fit and 6 are refused whole instead of being cut short.
    if (text.size() + this->text().size() - selectedText().size() > maxLength()) {
        complain(QStringLiteral("%1 takes at most %2 characters.").arg(fieldWord()).arg(maxLength()));
        return;
    }
    // The base class would insert the event's own text and lose the case change.
    if (paste || text != incoming)
        insert(text);
    else
        QLineEdit::keyPressEvent(e);
}

void LimitBox::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    switch (e->reason()) {
    case Qt::MouseFocusReason:
        // The press that gave the focus also places the cursor: select once it is released.
        m_selectOnRelease = true;
        break;
    case Qt::ActiveWindowFocusReason:
        // The first click into a window that was not active reaches the field before the
        // window's focus does, which then comes as the window's: that click enters the field
        // as any other and selects its text.
        if (m_pressedUnfocused) {
            selectAll();
            m_selectOnRelease = true;
        }
        break; // else back from a menu or a message box: the operator's selection stays
    case Qt::PopupFocusReason:
        break;
    default:
        selectAll();
        break;
    }
}

void LimitBox::mousePressEvent(QMouseEvent* e)
{
    m_pressedUnfocused = !hasFocus();
    QLineEdit::mousePressEvent(e);
}

void LimitBox::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    // Text marked by dragging stays marked. Both flags are then cleared, so a later click in the
    // focused field only places the cursor.
    if (m_selectOnRelease && !hasSelectedText())
        selectAll();
    m_selectOnRelease = false;
    m_pressedUnfocused = false;
}

void showStatusWord(QWidget* w, const QString& text)
{
    // Parents are followed across window borders, so a field in a dialog reaches the main window
    // above it.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* main = qobject_cast<QMainWindow*>(p)) {
            main->statusBar()->showMessage(text, kStatusWordMs);
            return;
        }
    }
}

} // namespace kv
