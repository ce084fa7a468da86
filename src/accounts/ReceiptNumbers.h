#pragma once
// The two receipt number series: advance receipts "AR" and rent receipts "RR".

#include <QString>

#include <optional>

namespace kv {
class Db;
} // namespace kv

namespace kv::accounts {

enum class Series { Advance, Rent };

// Numbers are stored as 16-bit values: the last one a series can give.
inline constexpr int kLastReceiptNumber = 32767;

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

// The next number of a series: the largest stored number (cancelled receipts count) + 1,
// or the start number + 1 when the series has no receipt yet. nullopt once past the last
// number a series can give.
std::optional<int> nextReceiptNumber(Db& db, Series s, int startNumber);

} // namespace kv::accounts
