#include "Money.h"

namespace kv::money {

std::optional<Paise> parse(const QString& raw)
{
    const QString t = raw.trimmed();
    if (t.isEmpty())
        return Paise{0};
    bool negative = false;
    int i = 0;
    if (t.at(0) == u'-') {
        negative = true;
        i = 1;
    }
    Paise whole = 0;
    Paise fraction = 0;
    int decimals = -1; // -1: no point seen
    bool digit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'.') {
            if (decimals >= 0)
                return std::nullopt;
            decimals = 0;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        digit = true;
        const int d = c.unicode() - '0';
        if (decimals < 0) {
            if (whole > (Paise(1) << 50))
                return std::nullopt;
            whole = whole * 10 + d;
        } else {
            if (++decimals > 2)
                return std::nullopt;
            fraction = fraction * 10 + d;
        }
    }
    if (!digit)
        return std::nullopt;
    if (decimals == 1)
        fraction *= 10;
    const Paise p = whole * 100 + fraction;
    return negative ? -p : p;
}

Paise value(const QString& text) { return parse(text).value_or(0); }

QString text(Paise p)
{
    const bool negative = p < 0;
    const Paise a = negative ? -p : p;
    QString s = QString::number(a / 100);
    if (a % 100)
        s += QStringLiteral(".%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

} // namespace kv::money
