/*
 * Runs the readers for text cells of bank and UPI exports over tables of samples: amounts, credit
 * and debit words, dates and mobile numbers. A cell that is not plainly one value must be refused,
 * not read halfway. A date such as 05/12/2026 cannot settle its own order, so DateColumn takes the
 * whole column first, fixes one order for it and then reads single cells by that order.
 */
#include "io/Values.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::io;

// Amounts come back in paise, and the sign or word moves into the side: "-2,750.00 DR" is 275000
// and Debit, not a negative figure. A sign and a word that disagree, as in "-500 Cr", make the
// cell unreadable. Decimals past the second pass only when they add next to nothing:
// 1234.5600000001 is 123456, but 12.345 is refused.
TEST(OutsideAmounts, FormsBanksAndUpiAppsWrite)
{
    using K = Amount::Kind;
    struct Case {
        const char* text;
        K kind;
        money::Paise paise;
        Side side;
    } cases[] = {
        // Placeholders in the cell a line does not use.
        {"", K::Blank, 0, Side::Unmarked},
        {" - ", K::Blank, 0, Side::Unmarked},
        {"NIL", K::Blank, 0, Side::Unmarked},
        {"N/A", K::Blank, 0, Side::Unmarked},
        {"0.00", K::Value, 0, Side::Unmarked},
        // Grouping, currency and the "/-" of a written amount.
        {"9,125.00", K::Value, 912500, Side::Unmarked},
        {"1,00,000", K::Value, 10000000, Side::Unmarked},
        {"Rs.9125/-", K::Value, 912500, Side::Unmarked},
        {"INR 500", K::Value, 50000, Side::Unmarked},
        {"\u20b9 1,500.50", K::Value, 150050, Side::Unmarked},
        {"1234.5600000001", K::Value, 123456, Side::Unmarked},
        // Which way the money went, glued to the figure or apart.
        {"9125.00CR", K::Value, 912500, Side::Credit},
        {"9125.00 (Cr)", K::Value, 912500, Side::Credit},
        {"Cr. 9,125.00", K::Value, 912500, Side::Credit},
        {"+ \u20b94,500.00", K::Value, 450000, Side::Credit},
        {"-2,750.00 DR", K::Value, 275000, Side::Debit},
        {"-9125.00", K::Value, 912500, Side::Debit},
        {"(9125.00)", K::Value, 912500, Side::Debit},
        {"9125.00 Dr", K::Value, 912500, Side::Debit},
        {"\u2212 \u20b91,200", K::Value, 120000, Side::Debit},
        // Nothing that is not plainly one amount.
        {"abc", K::Unreadable, 0, Side::Unmarked},
        {"12.345", K::Unreadable, 0, Side::Unmarked},
        {"-500 Cr", K::Unreadable, 0, Side::Unmarked},
        {"+500 Dr", K::Unreadable, 0, Side::Unmarked},
        {"1,2,3", K::Unreadable, 0, Side::Unmarked},
        {"Rs.", K::Unreadable, 0, Side::Unmarked},
        {"500 / 600", K::Unreadable, 0, Side::Unmarked},
    };
    for (const Case& c : cases) {
        const Amount a = readAmount(QString::fromUtf8(c.text));
        EXPECT_EQ(a.kind, c.kind) << c.text;
        // Paise and side are compared for readable cells only; in the other rows they just fill
        // the columns.
        if (c.kind == K::Value) {
            EXPECT_EQ(a.paise, c.paise) << c.text;
            EXPECT_EQ(a.side, c.side) << c.text;
        }
    }
}

TEST(OutsideAmounts, OnlyCreditAndDebitWordsSayASide)
{
    const std::pair<const char*, Side> cases[] = {
        {"Cr", Side::Credit},       {"CR.", Side::Credit},     {"Credit", Side::Credit},
        {"Received", Side::Credit}, {"Dr", Side::Debit},       {"DEBIT", Side::Debit},
        {"Paid", Side::Debit},      {"Cheque", Side::Unmarked}, {"Charges", Side::Unmarked},
        {"UPI", Side::Unmarked},    {"Cash", Side::Unmarked},  {"", Side::Unmarked},
    };
    for (const auto& [text, side] : cases)
        EXPECT_EQ(sideWord(QString::fromLatin1(text)), side) << text;
}

TEST(OutsideDates, OneDateInTheFormsExportsWrite)
{
    // Day 15 cannot be a month, so a reader that swaps the two cannot reach this date by luck.
    // Serial 46371 is the same day in Excel's count, and its fraction .4375 is a time, 10:30,
    // which is dropped.
    const QDate day(2026, 12, 15);
    const std::pair<const char*, QDate> cases[] = {
        {"2026-12-15", day},
        {"2026-12-15 10:21:33", day},
        {"2026-12-15T10:21:33", day},
        {"15/12/2026", day},
        {"15-12-26", day},
        {"15.12.2026 10:21 AM", day},
        {"15-Dec-2026", day},
        {"15 December 2026", day},
        {"Dec 15, 2026", day},
        {"Dec 15, 2026, 10:21 AM", day},
        {"15th Dec 2026", day},
        {"20261215", day},
        {"46371", day},
        {"46371.4375", day},
        {"05/01/27", {2027, 1, 5}}, // a two-digit year is of this century
        {"2024", {}}, // a bare year is no day
        {"31/02/2026", {}},
        {"13/13/2026", {}},
        {"Opening Balance", {}},
        {"", {}},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(readDate(QString::fromUtf8(text)), want) << text;
    // Month first when the column is read that way; a birth year after today is of the last century.
    EXPECT_EQ(readDate("12/15/2026", DayMonthOrder::MonthFirst), day);
    // The third argument is the latest day the result may have: 98 gives 2098, which lies after
    // it, so the year goes back to 1998. Without it 2098 stays.
    EXPECT_EQ(readDate("15-Jun-98", DayMonthOrder::DayFirst, day), QDate(1998, 6, 15));
    EXPECT_EQ(readDate("15-Jun-98"), QDate(2098, 6, 15));
}

TEST(OutsideDates, TheOrderIsDecidedForTheWholeColumn)
{
    struct Case {
        QStringList column;
        DayMonthOrder order;
        bool assumed;
        bool mixed;
    } cases[] = {
        // One line that only fits month first decides for the lines that fit both.
        {{"12/05/2026", "12/15/2026", "12/07/2026"}, DayMonthOrder::MonthFirst, false, false},
        {{"05/12/2026", "15/12/2026"}, DayMonthOrder::DayFirst, false, false},
        // Nothing decides: the Indian order, and the review says so.
        {{"05/12/2026", "07/12/2026", "Opening Balance"}, DayMonthOrder::DayFirst, true, false},
        // Both orders: day first, and the lines that do not fit it are unreadable.
        {{"15/12/2026", "12/16/2026"}, DayMonthOrder::DayFirst, false, true},
        // Names and ISO dates need no order.
        {{"Dec 15, 2026", "2026-12-16"}, DayMonthOrder::DayFirst, false, false},
    };
    for (const Case& c : cases) {
        const DateColumn column(c.column);
        EXPECT_EQ(column.order(), c.order) << c.column.join(' ').toStdString();
        EXPECT_EQ(column.assumed(), c.assumed) << c.column.join(' ').toStdString();
        EXPECT_EQ(column.mixed(), c.mixed) << c.column.join(' ').toStdString();
        // A note is due for month first as well: the first row has both flags false and must still
        // have one.
        EXPECT_EQ(column.note().isEmpty(), !c.assumed && !c.mixed && c.order == DayMonthOrder::DayFirst)
            << c.column.join(' ').toStdString();
    }
    // Both dates fit either order, so day first is assumed, and the note spells out one date as it
    // was read.
    const DateColumn usual({"05/12/2026", "07/12/2026"});
    EXPECT_EQ(usual.read("05/12/2026"), QDate(2026, 12, 5));
    EXPECT_TRUE(usual.note().contains("05-Dec-2026")) << usual.note().toStdString();
    // 12/15/2026 forces month first on its neighbour, so 12/05/2026 is 5 December here and not 12
    // May.
    EXPECT_EQ(DateColumn({"12/15/2026", "12/05/2026"}).read("12/05/2026"), QDate(2026, 12, 5));
    EXPECT_FALSE(DateColumn({"15/12/2026", "12/16/2026"}).read("12/16/2026").isValid());
}

// A leading +91, 91 or 0 is taken off, and the .0 of a number cell does not count as an eleventh
// digit. An empty cell is ok with no digits, so ok alone does not mean there is a number.
TEST(OutsideMobiles, TenDigitsOrNothing)
{
    struct Case {
        const char* text;
        bool ok;
        const char* digits;
    } cases[] = {
        {"9876543210", true, "9876543210"},
        {"+91 98765-43210", true, "9876543210"},
        {"+91-9876543210", true, "9876543210"},
        {"919876543210", true, "9876543210"},
        {"09876543210", true, "9876543210"},
        {"(98765) 43210", true, "9876543210"},
        {"9876543210.0", true, "9876543210"},
        {"", true, ""},
        {"98765 22222 / 91234 56789", false, ""},
        {"98765 22222, 91234 56789", false, ""},
        {"9876522222 9123456789", false, ""},
        {"98765", false, ""},
        {"+1 555 123 4567", false, ""},
        {"call 9876543210", false, ""},
    };
    for (const Case& c : cases) {
        const Mobile m = readMobile(QString::fromUtf8(c.text));
        EXPECT_EQ(m.ok, c.ok) << c.text;
        // Checked for refused texts too: two numbers in one cell must leave digits empty, not hold
        // the first.
        EXPECT_EQ(m.digits, QString::fromLatin1(c.digits)) << c.text;
    }
}
