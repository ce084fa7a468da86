/*
 * Pins down how amounts and dates are read and written, mostly through tables of input and
 * expected result. Amounts are whole paise, 100 to the rupee, so sums stay exact; the parsers tell
 * a refused text from zero, while the value functions turn both into zero. Dates have one fixed
 * format per use, and a text that is no real date gives an invalid QDate, which in turn prints as
 * an empty string.
 */
#include "core/Dates.h"
#include "core/Money.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kv;

namespace {

TEST(Money, TypedAmountsReadAsPaise)
{
    // Blank text is a valid zero, whereas nullopt means refused. A single decimal counts as tens
    // of paise, so "1250.5" is 125050 and "1250.05" is 125005. A third decimal is refused and not
    // rounded.
    const struct {
        const char* typed;
        std::optional<money::Paise> paise;
    } cases[] = {
        {"", 0},
        {"  ", 0},
        {"5000", 500000},
        {" 5000 ", 500000},
        {"1250.5", 125050},
        {"1250.05", 125005},
        {"0.01", 1},
        {".5", 50},
        {"7.", 700},
        {"-700", -70000},
        {"5,000", std::nullopt},
        {"12.345", std::nullopt},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"1e3", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic three is no amount here
        {"\t5000\r\n", 500000},
        {"\xc2\xa0"
         "5000",
         500000}, // a no-break space is a blank too
        {"\xef\xbc\x95", std::nullopt}, // a full-width five
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(money::parse(QString::fromUtf8(c.typed)), c.paise);
        // The value functions give 0 for a refused text, so a caller that must tell "abc" from "0"
        // needs parse.
        EXPECT_EQ(money::value(QString::fromUtf8(c.typed)), c.paise.value_or(0));
        // The database's UTF-8 text reads the same.
        EXPECT_EQ(money::parseUtf8(c.typed), c.paise);
        EXPECT_EQ(money::valueUtf8(c.typed), c.paise.value_or(0));
    }
}

TEST(Money, SumsStayExactAndPrintWithoutNeedlessDecimals)
{
    // Ten times 0.10 is one rupee exactly, which a sum of doubles is not.
    money::Paise sum = 0;
    // Each step adds 10 paise, which makes 100 after ten steps.
    for (int i = 0; i < 10; ++i)
        sum += money::value("0.10");
    EXPECT_EQ(sum, money::rupees(1));
    const struct {
        money::Paise paise;
        const char* text;
    } cases[] = {{0, "0"},    {500000, "5000"}, {100075, "1000.75"}, {125050, "1250.50"},
                 {5, "0.05"}, {-70000, "-700"}, {-150, "-1.50"}};
    // Whole rupees print without decimals, anything else with two digits: 5 paise is "0.05" and
    // -150 is "-1.50", with the sign written once.
    for (const auto& c : cases)
        EXPECT_EQ(money::text(c.paise), c.text) << c.paise;
}

TEST(Dates, OneFormatPerUseWhateverTheLocale)
{
    // A non-English default makes any format that follows the locale show itself, for instance
    // through a translated month name in place of "Mar".
    QLocale::setDefault(QLocale(QLocale::Hindi, QLocale::India));
    const QDate d(2027, 3, 5);
    EXPECT_EQ(dates::screen(d), "05-Mar-2027");
    EXPECT_EQ(dates::message(d), "05-03-2027");
    EXPECT_EQ(dates::fileStamp(d), "20270305");
    EXPECT_EQ(dates::iso(d), "2027-03-05");
    EXPECT_EQ(dates::dayOfMonth(d), "05");
    EXPECT_EQ(dates::monthName(d), "Mar");
    EXPECT_EQ(dates::monthYear(d), "Mar-2027");
    EXPECT_EQ(dates::fromIso(" 2027-03-05 "), d);
    for (const QString& bad : {QString(), QString("05-03-2027"), QString("2027-02-30")})
        EXPECT_FALSE(dates::fromIso(bad).isValid()) << bad.toStdString();
    for (const QString& text : {dates::screen({}), dates::message({}), dates::fileStamp({}), dates::iso({})})
        EXPECT_TRUE(text.isEmpty());
    // The default locale belongs to the whole process, so it is set to C again for the tests that
    // run afterwards.
    QLocale::setDefault(QLocale::c());
}

TEST(Dates, EveryFormTheProgramWritesOrAnOperatorTypesIsRead)
{
    const QDate d(2026, 2, 18);
    // An empty QDate stands for a refused text; two invalid dates compare equal. Month names are
    // read in either case, but days that do not exist, slashes, a missing day and two-digit years
    // are refused.
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"2026-02-18", d},
        {"18-Feb-2026", d},
        {"18-feb-2026", d},
        {"18-02-2026", d},
        {" 18-Feb-2026 ", d},
        {"30-Feb-2026", {}},
        {"18-Fbr-2026", {}},
        {"2026-02-30", {}},
        {"18/02/2026", {}},
        {"Feb-2026", {}},
        {"", {}},
        {"18-Feb-26", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dates::fromAnyForm(QString::fromLatin1(c.text)), c.date) << c.text;
    const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(dates::monthName(m), months[m - 1]);
    // Months outside 1 to 12 give an empty name and not a neighbouring month.
    EXPECT_EQ(dates::monthName(0), "");
    EXPECT_EQ(dates::monthName(13), "");
}

TEST(Dates, AgeCountsCompletedYears)
{
    // The year difference counts in full once the birthday is reached: for 15 June 2000 it is 26
    // in 2026, but on 14 June one is taken off, giving 25. A missing birth date, or one after the
    // day, gives 0 and never a negative age.
    const struct {
        QDate birth, day;
        int age;
    } cases[] = {
        {{2000, 6, 15}, {2026, 6, 14}, 25},
        {{2000, 6, 15}, {2026, 6, 15}, 26},
        {{2000, 2, 29}, {2027, 2, 28}, 26}, // not yet 27 until 1 March
        {{2000, 2, 29}, {2027, 3, 1}, 27},
        {{2026, 1, 1}, {2025, 1, 1}, 0}, // a birth after the day
        {{}, {2026, 1, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dates::age(c.birth, c.day), c.age) << c.birth.toString().toStdString();
}

} // namespace
