/*
 * Converts between amount text and whole paise using integer arithmetic alone. Both parsers strip
 * the surrounding blanks and share one digit loop, which reads characters through a callback, so
 * QString and raw UTF-8 follow the same rules. text() writes the form that parse() reads back.
 */
#include "Money.h"

namespace kv::money {

namespace {

// The digits of an amount whose surrounding blanks are already gone; `at(i)` gives the
// character code at i.
template <typename At>
std::optional<Paise> parseTrimmed(qsizetype size, At at)
{
    if (size == 0)
        return Paise{0};
    bool negative = false;
    qsizetype i = 0;
    if (at(0) == u'-') {
        negative = true;
        i = 1;
    }
    Paise whole = 0;
    Paise fraction = 0;
    int decimals = -1; // -1: no point seen
    bool digit = false;
    for (; i < size; ++i) {
        const char16_t c = at(i);
        if (c == u'.') {
            if (decimals >= 0)
                return std::nullopt;
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digit = true;
        const int d = c - u'0';
        if (decimals < 0) {
            // Tested before multiplying: `whole` can reach about 1.13e16 and the next digit is
            // refused, so the later step to paise stays near 1.13e18, within qint64.
            if (whole > (Paise(1) << 50))
                return std::nullopt;
            whole = whole * 10 + d;
        } else {
            if (++decimals > 2)
                return std::nullopt;
            fraction = fraction * 10 + d;
        }
    }
    // "-" and "." alone are refused, while "5." gives 500 and ".5" gives 50.
    if (!digit)
        return std::nullopt;
    // One decimal means tens of paise: "12.5" has fraction 5, which becomes 50, so the result is
    // 1250.
    if (decimals == 1)
        fraction *= 10;
    const Paise p = whole * 100 + fraction;
    return negative ? -p : p;
}

// The blanks QString::trimmed() removes, as far as they are ASCII.
bool asciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

std::optional<Paise> parse(const QString& raw)
{
    const QString t = raw.trimmed();
    return parseTrimmed(t.size(), [&t](qsizetype i) { return char16_t(t.at(i).unicode()); });
}

std::optional<Paise> parseUtf8(QByteArrayView raw)
{
    for (const char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80) // other blanks and letters: the text form decides
            return parse(QString::fromUtf8(raw));
    qsizetype from = 0;
    qsizetype to = raw.size();
    while (from < to && asciiBlank(raw[from]))
        ++from;
    while (to > from && asciiBlank(raw[to - 1]))
        --to;
    return parseTrimmed(to - from, [&raw, from](qsizetype i) { return char16_t(raw[from + i]); });
}

Paise value(const QString& text) { return parse(text).value_or(0); }

Paise valueUtf8(QByteArrayView text) { return parseUtf8(text).value_or(0); }

QString text(Paise p)
{
    const bool negative = p < 0;
    // The sign is taken off first because % keeps it: -50 must become "-0.50".
    const Paise a = negative ? -p : p;
    QString s = QString::number(a / 100);
    // Padded to two digits, so 1205 gives "12.05" and not "12.5".
    if (a % 100)
        s += QStringLiteral(".%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

} // namespace kv::money
