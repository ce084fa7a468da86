#pragma once
// The two receipt number series: advance receipts "AR" and rent receipts "RR".

#include <QString>

#include <limits>
#include <optional>

namespace kv {
class Db;
} // namespace kv

namespace kv::accounts {

enum class Series { Advance, Rent };

// The last number a series can give: numbers are stored, read and shown as 32-bit values.
inline constexpr int kLastReceiptNumber = std::numeric_limits<qint32>::max();

// The kind word stored in Reciepts.Type: "Advance" or "Rent".
QString seriesType(Series s);
// "AR" or "RR".
QString seriesPrefix(Series s);
// The stored SerialNo: prefix, one blank, the number without leading zeros ("AR 12").
QString serialText(Series s, int number);
// The number as screens and file names show it: at least four digits ("0012", "12345").
QString shownNumber(int number);
// The document name of a receipt: prefix and shown number ("AR0012").
QString documentKey(Series s, int number);

// A receipt as a person names it: the prefix in either case, blanks allowed after it, the
// number with or without leading zeros ("RR0012", "rr 12", "AR 32768"). nullopt for anything
// else, and for numbers no series can give (0, or past the last number).
struct ReceiptRef {
    Series series = Series::Advance;
    int number = 0;
};
std::optional<ReceiptRef> parseReceiptName(const QString& text);

// The next number of a series: the largest stored number (cancelled receipts count) + 1,
// or the start number + 1 when the series has no receipt yet. nullopt once past the last
// number a series can give.
std::optional<int> nextReceiptNumber(Db& db, Series s, int startNumber);

} // namespace kv::accounts
