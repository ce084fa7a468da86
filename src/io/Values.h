#pragma once
// The values of outside files (bank statements, UPI histories, registers, workbook cells)
// read one way for every import: amounts as Indian banks and UPI apps write them, dates with
// their day/month order decided for a whole column, and mobile numbers.

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::io {

// --- Amounts ---------------------------------------------------------------------------

enum class Side { Unmarked, Credit, Debit };

struct Amount {
    enum class Kind {
        Blank, // empty, or a placeholder ("-", "NIL", "N/A")
        Value,
        Unreadable
    };
    Kind kind = Kind::Blank;
    money::Paise paise = 0; // never negative: the side says which way the money went
    // Credit: "Cr", "Credit", a "+" sign; Debit: "Dr", "Debit", a "-" sign, brackets.
    Side side = Side::Unmarked;
    int sign = 0; // -1: a minus or brackets written, +1: a plus written, 0: neither
    Side word = Side::Unmarked; // what a Cr/Dr word alone said

    bool blank() const { return kind == Kind::Blank; }
    bool readable() const { return kind != Kind::Unreadable; }
    // A value that moved money (a zero written as "0.00" moves none).
    bool moves() const { return kind == Kind::Value && paise != 0; }
};

// Empty, or a placeholder an export writes in an unused cell ("-", "NIL", "N/A").
bool isBlank(const QString& text);

// "9,125.00", "1,00,000", "Rs.9125/-", "+ ₹4,500.00", "INR 500", "9125.00CR", "9125.00 (Cr)",
// "-2,750.00 DR", "(9125.00)", "Dr 500". A value marked both ways ("-500 Cr") is unreadable.
// More than two decimals are taken only when they round to a paisa (a spreadsheet's
// binary fraction such as 1234.5600000001).
Amount readAmount(const QString& text);

// The side a word of a type column says: "Cr", "CR.", "Credit", "Received" (a UPI app's
// word), "Dr", "Debit", "Paid", "Sent". Anything else ("Cheque", "Charges", "Transfer") says
// nothing.
Side sideWord(const QString& text);

// --- Dates -----------------------------------------------------------------------------

enum class DayMonthOrder { DayFirst, MonthFirst };

// One date as outside files write it: "2026-12-15" (with a time after it or not),
// "15/12/2026", "15-12-26", "15.12.2026", "15-Dec-2026", "15 December 2026", "Dec 15, 2026",
// "December 15 2026", "20261215", and a workbook's day number (five digits, "46371" or
// "46371.5"). Numbers in the order given. A two-digit year is of this century; with a valid
// `latest`, a two-digit year that would fall after it is of the last century instead (a date
// of birth). A bare year ("2024") is not a date. Invalid for anything else.
QDate readDate(const QString& text, DayMonthOrder order = DayMonthOrder::DayFirst,
               const QDate& latest = QDate());

// The day/month order of a whole column, decided by the lines that can be read only one
// way: 15/12/2026 says day first, 12/15/2026 month first. When no line decides, day first
// (the Indian order) is assumed and `assumed()` says so; when lines say both, day first is
// kept and the lines that do not fit are unreadable.
class DateColumn {
public:
    DateColumn() = default;
    explicit DateColumn(const QStringList& texts);

    DayMonthOrder order() const { return m_order; }
    bool assumed() const { return m_assumed; }
    bool mixed() const { return m_mixed; }
    QDate read(const QString& text, const QDate& latest = QDate()) const
    {
        return readDate(text, m_order, latest);
    }
    // What the review should say of the order, empty when the column decided it plainly:
    // "Dates such as 05/06/2026 were read as day/month (05-Jun-2026): no line of the file says
    // otherwise." / "... lines say both day/month and month/day ...".
    QString note() const;

private:
    DayMonthOrder m_order = DayMonthOrder::DayFirst;
    bool m_assumed = false;
    bool m_mixed = false;
    QString m_example; // an ambiguous value of the column
};

// --- Mobiles ---------------------------------------------------------------------------

struct Mobile {
    bool ok = true; // false: the cell holds something that is not one mobile number
    QString digits; // ten digits, or empty for an empty cell
};

// Ten digits, written with blanks, dashes, brackets, a "+91"/"91"/"0" before them, or kept by
// a spreadsheet as "9876543210.0". Two numbers in one cell, or any other count of digits, is
// not a mobile.
Mobile readMobile(const QString& text);

} // namespace kv::io
