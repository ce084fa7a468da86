#pragma once
// A text field that takes only its listed characters, up to a fixed length.

#include <QLineEdit>

namespace kv {

namespace Chars {
inline const QString Digits = QStringLiteral("0123456789");
inline const QString Letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
inline const QString Alnum = Letters + Digits;
} // namespace Chars

class LimitBox : public QLineEdit {
    Q_OBJECT
public:
    // An empty `allowed` takes every printable character.
    explicit LimitBox(int maxLength = 250, const QString& allowed = QString(), QWidget* parent = nullptr);
    void setAllowed(const QString& allowed);
    const QString& allowed() const { return m_allowed; }
    bool accepts(const QString& text) const;

private:
    QString m_allowed;
};

} // namespace kv
