#pragma once
// A text field that takes only its listed characters, up to a fixed length. Typing never
// loses a character silently: a letter the field takes only in the other case changes case
// (small letters become capitals in a capitals field), and a character the field cannot
// take is refused with a beep and a word in the main window's status line. Entering the
// field selects its text, so typing replaces it.

#include <QLineEdit>

namespace kv {

namespace Chars {
inline const QString Digits = QStringLiteral("0123456789");
inline const QString Capitals = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
inline const QString Letters = Capitals + QStringLiteral("abcdefghijklmnopqrstuvwxyz");
inline const QString Alnum = Letters + Digits;
// What a person's name or an address may hold besides letters: "D'Souza-Pinto".
inline const QString NameMarks = QStringLiteral("'-");
} // namespace Chars

class LimitBox : public QLineEdit {
    Q_OBJECT
public:
    // An empty `allowed` takes every printable character.
    explicit LimitBox(int maxLength = 250, const QString& allowed = QString(), QWidget* parent = nullptr);
    void setAllowed(const QString& allowed);
    const QString& allowed() const { return m_allowed; }
    bool accepts(const QString& text) const;
    // What typing `text` puts into the field: a letter the field takes only in the other case
    // (capitals in a name field, small letters in an e-mail address) changes its case.
    QString typed(const QString& text) const;
    // The field's characters in words, as the status line names them: "digits",
    // "letters, blank and the marks . ' -".
    QString allowedInWords() const;

    // What the field expects, in words: its tool tip, and the status line's word when the
    // field's check fails (tellExpected).
    void setExpected(const QString& text);
    void tellExpected();
    // A beep and `text` in the status line of the window that holds the field.
    void complain(const QString& text);
    // The last word the field gave (tests read it when no main window is around).
    const QString& lastComplaint() const { return m_lastComplaint; }

signals:
    void complained(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString fieldWord(bool startOfSentence = true) const;

    QString m_allowed;
    QString m_expected;
    QString m_lastComplaint;
    bool m_selectOnRelease = false;
    // Pressed while its window was not active: the focus follows with the window's.
    bool m_pressedUnfocused = false;
};

// Shows `text` for a few seconds in the status line of the main window that holds `w`;
// nothing when `w` is not inside one.
void showStatusWord(QWidget* w, const QString& text);

} // namespace kv
