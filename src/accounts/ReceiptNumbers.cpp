/*
 * Writes a receipt number in its stored and shown forms, reads either form back, and finds a
 * series' next number. Both series lie in one table and are told apart by the Type word, so each
 * counts on its own. parseReceiptName undoes both serialText and documentKey: "AR 12" and "AR0012"
 * give the same reference.
 */
#include "ReceiptNumbers.h"

#include "core/Db.h"

#include <QRegularExpression>

namespace kv::accounts {

namespace {
// Both parts read the (Type, SerialNumber) index at one end: no count over the whole series,
// which a batch of receipts would pay once per receipt.
constexpr const char* kLastNumber =
    "SELECT max(SerialNumber) AS n, EXISTS (SELECT 1 FROM Reciepts WHERE Type = ?) AS c FROM Reciepts "
    "WHERE Type = ?";
} // namespace

QString seriesType(Series s) { return QString::fromLatin1(s == Series::Advance ? "Advance" : "Rent"); }

QString seriesPrefix(Series s) { return QString::fromLatin1(s == Series::Advance ? "AR" : "RR"); }

QString serialText(Series s, int number) { return seriesPrefix(s) + u' ' + QString::number(number); }

QString shownNumber(int number) { return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')); }

QString documentKey(Series s, int number) { return seriesPrefix(s) + shownNumber(number); }

std::optional<ReceiptRef> parseReceiptName(const QString& text)
{
    // The 18-digit limit keeps toLongLong from overflowing. "RR0000" still matches, as the group
    // takes the last zero, and is refused by the range check.
    static const QRegularExpression shape(QStringLiteral(R"(^(AR|RR)\s*0*(\d{1,18})$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qlonglong number = m.captured(2).toLongLong();
    if (number < 1 || number > kLastReceiptNumber)
        return std::nullopt;
    const Series s =
        m.captured(1).compare(QLatin1String("AR"), Qt::CaseInsensitive) == 0 ? Series::Advance : Series::Rent;
    return ReceiptRef{s, int(number)};
}

std::optional<int> nextReceiptNumber(Db& db, Series s, int startNumber)
{
    const Row r = db.first(kLastNumber, {seriesType(s), seriesType(s)});
    // An empty series counts from the start number: 0 gives 1. The sum is 64-bit, so 2147483647 +
    // 1 reaches the check without overflow.
    const qint64 next = (r.integer(u"c") > 0 ? r.integer(u"n") : qint64(startNumber)) + 1;
    if (next < 1 || next > kLastReceiptNumber)
        return std::nullopt;
    return int(next);
}

} // namespace kv::accounts
