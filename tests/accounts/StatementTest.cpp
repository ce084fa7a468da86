#include "AccountsFixture.h"

#include "accounts/Statement.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;

namespace {

const QString kSamples = QStringLiteral(KV_STATEMENTS_DIR);

struct Expected {
    int row;
    QDate date;
    QString narration;
    QString reference;
    money::Paise amount;
};

void expectCredits(const Statement& st, const std::vector<Expected>& expected)
{
    ASSERT_TRUE(st.ok) << st.error.toStdString();
    ASSERT_EQ(st.credits.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const StatementLine& l = st.credits[i];
        const Expected& e = expected[i];
        EXPECT_EQ(l.row, e.row) << i;
        EXPECT_EQ(l.date, e.date) << i;
        EXPECT_EQ(l.narration, e.narration) << i;
        EXPECT_EQ(l.reference, e.reference) << i;
        EXPECT_EQ(l.amount, e.amount) << i;
        EXPECT_EQ(l.hash.size(), 64) << i;
    }
}

QString signedWorkbook(const QTemporaryDir& dir)
{
    const QString out = dir.filePath(QStringLiteral("signed.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {kSamples + QStringLiteral("/make_signed_xlsx.py"), out});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? out : QString();
}

} // namespace

TEST(StatementLayouts, WithdrawalAndDepositColumnsUnderALetterhead)
{
    // Two-digit years, amounts with lakh commas, a wrapped narration, debits, an opening and
    // a closing balance row.
    const Statement st = readStatement(kSamples + QStringLiteral("/bank_withdrawal_deposit.csv"));
    expectCredits(
        st,
        {
            {8, QDate(2026, 12, 2), "UPI-RAVI KUMAR-ravikumar@okaxis-ICIC0001234-634512345678-RENT",
             "0000634512345678", 912500},
            {10, QDate(2026, 12, 4),
             "UPI-MEERA IYER-meera.iyer@okhdfcbank-HDFC0000123-634598765432-RENT FOR 102 B "
             "DECEMBER",
             "0000634598765432", 912500},
            {12, QDate(2026, 12, 5), "IMPS-634511112222-SOMEONE ELSE-PAYMENT", "0000634511112222", 77700},
        });
    EXPECT_EQ(st.debits, 1);
    EXPECT_EQ(st.skipped, 2); // the opening and the closing balance
}

TEST(StatementLayouts, DebitCreditColumnsInUtf16WithTabs)
{
    // Day, month name, year; the reference column holds a word too; the wrapped row carries
    // the rest of the payer's name.
    const Statement st = readStatement(kSamples + QStringLiteral("/sbi_debit_credit_utf16.txt"));
    expectCredits(st,
                  {
                      {2, QDate(2026, 12, 6), "BY TRANSFER-UPI/CR/634500001111/ANIL SHARMA/9876500003/Paym",
                       "UPI 634500001111", 150000},
                      {5, QDate(2026, 12, 8), QStringLiteral("FORM NO 0007 CASH DEP – ROHIT"), "", 500000},
                  });
    EXPECT_EQ(st.debits, 1);
}

TEST(StatementLayouts, OneAmountWithACrDrColumnAndTimes)
{
    const Statement st = readStatement(kSamples + QStringLiteral("/upi_app_crdr.csv"));
    expectCredits(st,
                  {
                      {2, QDate(2026, 12, 9), "Received from 101A paid via PhonePe", "634599990001", 912500},
                      {4, QDate(2026, 12, 10), "Received from NOBODY KNOWN", "634599990003", 744000},
                  });
    EXPECT_EQ(st.debits, 1);
}

TEST(StatementLayouts, SignedAmountsInAWorkbookWithRealDates)
{
    QTemporaryDir dir;
    const QString path = signedWorkbook(dir);
    ASSERT_FALSE(path.isEmpty());
    const Statement st = readStatement(path);
    // No reference column of its own here: "Transaction ID" is it; the UPI number stays in
    // the narration.
    expectCredits(st,
                  {
                      {5, QDate(2026, 12, 11), "UPI/634588880001/Sita Rao/sitarao@ybl/rent", "S1", 744000},
                      {7, QDate(2026, 12, 12), "UPI/634588880003/unknown payer/x@ybl", "S3", 33300},
                  });
    EXPECT_EQ(st.debits, 1);
}

TEST(StatementLayouts, TheSameLineHashesAlikeInEveryExportAndApartWhenRepeated)
{
    const io::Sheet a = {{"Date", "Narration", "Deposit"}, {"05/12/2026", "UPI RAVI KUMAR", "500"}};
    const io::Sheet b = {{"Txn Date", "Remarks", "Amount", "Dr/Cr"},
                         {"05-Dec-2026 10:00", "UPI RAVI", "500.00", "Cr"},
                         {"", "KUMAR", "", ""}};
    const Statement sa = parseStatement(a);
    const Statement sb = parseStatement(b);
    ASSERT_EQ(sa.credits.size(), 1u);
    ASSERT_EQ(sb.credits.size(), 1u);
    EXPECT_EQ(sa.credits[0].hash, sb.credits[0].hash);

    // Two equal payments on one day are two lines.
    const io::Sheet twice = {
        {"Date", "Narration", "Deposit"}, {"05/12/2026", "CASH", "500"}, {"05/12/2026", "CASH", "500"}};
    const Statement st = parseStatement(twice);
    ASSERT_EQ(st.credits.size(), 2u);
    EXPECT_NE(st.credits[0].hash, st.credits[1].hash);
}

TEST(StatementLayouts, AMissingColumnIsNamed)
{
    struct Case {
        const char* name;
        io::Sheet sheet;
        const char* says;
    } cases[] = {
        {"no date", {{"Narration", "Deposit"}, {"x", "1"}}, "no date column"},
        {"no narration", {{"Date", "Ref No", "Credit"}, {"01/12/2026", "1", "1"}}, "no narration column"},
        {"no amount", {{"Date", "Remarks", "Balance"}, {"01/12/2026", "x", "1"}}, "no deposit column"},
        {"no header at all", {{"hello", "world"}}, "no row names its columns"},
        {"empty", {}, "no row names its columns"},
    };
    for (const Case& c : cases) {
        const Statement st = parseStatement(c.sheet);
        EXPECT_FALSE(st.ok) << c.name;
        EXPECT_TRUE(st.error.contains(QLatin1String(c.says))) << c.name << ": " << st.error.toStdString();
    }
    const Statement unreadable = readStatement(kSamples + QStringLiteral("/no-such-file.csv"));
    EXPECT_FALSE(unreadable.ok);
    EXPECT_TRUE(unreadable.error.contains(QStringLiteral("no-such-file.csv")));
}

TEST(StatementLayouts, DatesAndAmountsAsBanksWriteThem)
{
    const std::pair<const char*, QDate> dates[] = {
        {"05/12/2026", QDate(2026, 12, 5)},
        {"5/12/26", QDate(2026, 12, 5)},
        {"05-12-26", QDate(2026, 12, 5)},
        {"05-Dec-2026", QDate(2026, 12, 5)},
        {"05-DEC-26 14:22:10", QDate(2026, 12, 5)},
        {"5 December 2026", QDate(2026, 12, 5)},
        {"05.12.2026 09:15 AM", QDate(2026, 12, 5)},
        {"2026-12-05 00:00:00", QDate(2026, 12, 5)},
        {"46361", QDate(2026, 12, 5)},
        {"31/02/2026", QDate()},
        {"Opening Balance", QDate()},
        {"", QDate()},
    };
    for (const auto& [text, expected] : dates)
        EXPECT_EQ(statementDate(QString::fromUtf8(text)), expected) << text;

    struct AmountCase {
        const char* text;
        std::optional<money::Paise> paise;
        int sign;
    } amounts[] = {
        {"1,00,000.00", 10000000, 1}, {"9,125", 912500, 1},    {"1500.5 Cr", 150050, 1},
        {"350.00 Dr", 35000, -1},     {"DR 350", 35000, -1},   {"-1,200.50", 120050, -1},
        {"(75.25)", 7525, -1},        {"Rs. 500", 50000, 1},   {"₹ 2,000.00", 200000, 1},
        {"INR 10", 1000, 1},          {"1500.000", 150000, 1}, {"abc", std::nullopt, 1},
        {"", std::nullopt, 1},
    };
    for (const AmountCase& c : amounts) {
        int sign = 0;
        const auto p = statementAmount(QString::fromUtf8(c.text), &sign);
        EXPECT_EQ(p, c.paise) << c.text;
        if (p) {
            EXPECT_EQ(sign, c.sign) << c.text;
        }
    }
}
