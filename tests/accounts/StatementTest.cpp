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

// A workbook written by one of the sample scripts.
QString workbook(const QTemporaryDir& dir, const QString& script)
{
    const QString out = dir.filePath(script + QStringLiteral(".xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {kSamples + QLatin1Char('/') + script, out});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? out : QString();
}

QString signedWorkbook(const QTemporaryDir& dir) { return workbook(dir, QStringLiteral("make_signed_xlsx.py")); }

struct Credit {
    int row;
    QDate date;
    money::Paise amount;
    const char* reference;
    const char* doubt; // a part of why the line is for the operator, "" for a plain credit
};
struct Aside {
    int row;
    const char* reason; // a part of it
};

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
             "634512345678", 912500},
            {10, QDate(2026, 12, 4),
             "UPI-MEERA IYER-meera.iyer@okhdfcbank-HDFC0000123-634598765432-RENT FOR 102 B "
             "DECEMBER",
             "634598765432", 912500},
            {12, QDate(2026, 12, 5), "IMPS-634511112222-SOMEONE ELSE-PAYMENT", "634511112222", 77700},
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
                       "634500001111", 150000},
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
    // "Transaction ID" is the bank's own number; the payment's UPI reference is in the narration.
    expectCredits(st,
                  {
                      {5, QDate(2026, 12, 11), "UPI/634588880001/Sita Rao/sitarao@ybl/rent", "634588880001", 744000},
                      {7, QDate(2026, 12, 12), "UPI/634588880003/unknown payer/x@ybl", "634588880003", 33300},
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


// Statements laid out as Indian banks and UPI apps export them: every credit read with its
// side and the payment's own reference, every line that gives no receipt listed with why.
TEST(StatementLayouts, RealExportsReadEveryLineTheRightWay)
{
    QTemporaryDir dir;
    struct Case {
        QString file;
        std::vector<Credit> credits;
        std::vector<Aside> aside;
        int debits;
        const char* dateNote; // a part of it, "" when there is none
    } cases[] = {
        // Placeholders in the unused cells, a credit the bank took back, a refund.
        {"bank_placeholders_reversal.csv",
         {{9, {2026, 12, 6}, 912500, "634512340001", ""},
          {10, {2026, 12, 7}, 912500, "634512340002", ""},
          {11, {2026, 12, 8}, 912500, "634512340003", ""},
          {14, {2026, 12, 10}, 129900, "AXISN52026121000123", "refund or a reversal"}},
         {{12, "taken back by the debit of row 13"}},
         2,
         "were read as day/month"},
        // Cr/Dr and "/-" glued to the figures, an amount and a date that cannot be read.
        {"private_bank_glued_marks.csv",
         {{7, {2026, 12, 6}, 912500, "634522220001", ""},
          {8, {2026, 12, 7}, 912500, "634522220002", ""},
          {9, {2026, 12, 8}, 912500, "", ""},
          {13, {2026, 12, 11}, 500000, "634522220007", ""}},
         {{11, "the amount \"abc\" cannot be read"}, {12, "the date \"31-02-2026\" cannot be read"}},
         1,
         ""},
        // Month first, decided by one line; a type column that is not always credit or debit.
        {"signed_type_month_first.csv",
         {{4, {2026, 12, 6}, 912500, "R-1001", ""},
          {5, {2026, 12, 7}, 912500, "000123", "\"Cheque\", which is neither credit nor debit"},
          {6, {2026, 12, 8}, 11800, "CHG-77", "\"Charges\", which is neither credit nor debit"},
          {8, {2026, 12, 15}, 912500, "R-1005", ""}},
         {{9, "the type \"Credit\" and the amount's sign disagree"}},
         1,
         "month/day"},
        // A UPI app's history: the payer in a column of its own, signed amounts, a status.
        {"upi_app_history.csv",
         {{3, {2026, 12, 6}, 912500, "634512340001", ""},
          {4, {2026, 12, 7}, 450000, "634533330002", ""},
          {8, {2026, 12, 10}, 912500, "634533330006", ""}},
         {{5, "status is FAILED"}, {6, "status is PENDING"}},
         1,
         ""},
        // A workbook with merged title cells, "-" in the unused column, a NEFT UTR.
        {workbook(dir, "make_merged_xlsx.py"),
         {{7, {2026, 12, 6}, 912500, "634544440001", ""}, {9, {2026, 12, 8}, 912500, "HDFCN52026120812345", ""}},
         {},
         1,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const Statement st = readStatement(c.file.startsWith('/') ? c.file : kSamples + '/' + c.file);
        ASSERT_TRUE(st.ok) << st.error.toStdString();
        ASSERT_EQ(st.credits.size(), c.credits.size());
        for (size_t i = 0; i < c.credits.size(); ++i) {
            const StatementLine& l = st.credits[i];
            const Credit& e = c.credits[i];
            EXPECT_EQ(l.row, e.row) << i;
            EXPECT_EQ(l.date, e.date) << i;
            EXPECT_EQ(l.amount, e.amount) << i;
            EXPECT_EQ(l.reference, QString::fromLatin1(e.reference)) << i;
            EXPECT_EQ(l.doubt.isEmpty(), !*e.doubt) << i << l.doubt.toStdString();
            EXPECT_TRUE(l.doubt.contains(QLatin1String(e.doubt))) << i << l.doubt.toStdString();
        }
        ASSERT_EQ(st.aside.size(), c.aside.size());
        for (size_t i = 0; i < c.aside.size(); ++i) {
            EXPECT_EQ(st.aside[i].row, c.aside[i].row) << i;
            EXPECT_TRUE(st.aside[i].reason.contains(QLatin1String(c.aside[i].reason)))
                << i << st.aside[i].reason.toStdString();
        }
        EXPECT_EQ(st.debits, c.debits);
        EXPECT_EQ(st.dateNote.isEmpty(), !*c.dateNote) << st.dateNote.toStdString();
        EXPECT_TRUE(st.dateNote.contains(QLatin1String(c.dateNote))) << st.dateNote.toStdString();
    }
}

TEST(StatementLayouts, ADepositThatSaysDebitIsNeverACredit)
{
    for (const char* deposit : {"-9125.00", "(9125.00)", "9125.00 Dr", "9125.00DR"}) {
        const Statement st = parseStatement({{"Date", "Narration", "Withdrawal", "Deposit"},
                                             {"05/12/2026", "UPI 634512345678 RAVI KUMAR", "-", deposit}});
        ASSERT_TRUE(st.ok);
        EXPECT_TRUE(st.credits.empty()) << deposit;
        EXPECT_EQ(st.debits, 1) << deposit;
    }
}

TEST(StatementLayouts, ThePaymentIsOneLineWhateverTheExport)
{
    // The bank's line with the UPI number only in its narration, another bank export with a
    // zero-padded reference column, and a UPI app's line: one payment, one hash.
    const Statement bank = parseStatement(
        {{"Date", "Narration", "Deposit"}, {"06/12/2026", "UPI-RAVI KUMAR-ravi@okaxis-634512340001-RENT", "9125"}});
    const Statement padded = parseStatement({{"Txn Date", "Remarks", "Ref No", "Credit"},
                                             {"06-Dec-2026", "UPI/RAVI/DEC", "0000634512340001", "9,125.00"}});
    const Statement app = readStatement(kSamples + QStringLiteral("/upi_app_history.csv"));
    ASSERT_EQ(bank.credits.size(), 1u);
    ASSERT_EQ(padded.credits.size(), 1u);
    ASSERT_FALSE(app.credits.empty());
    EXPECT_EQ(bank.credits[0].hash, padded.credits[0].hash);
    EXPECT_EQ(bank.credits[0].hash, app.credits[0].hash);
    EXPECT_EQ(bank.credits[0].reference, "634512340001");

    // The same reference twice in one statement is one payment listed twice.
    const Statement twice = parseStatement({{"Date", "Narration", "Deposit"},
                                            {"06/12/2026", "UPI-634512340001", "9125"},
                                            {"06/12/2026", "UPI-634512340001", "9125"}});
    ASSERT_EQ(twice.credits.size(), 1u);
    ASSERT_EQ(twice.aside.size(), 1u);
    EXPECT_TRUE(twice.aside[0].reason.contains("the same payment as row 2"));
}

TEST(StatementLayouts, AReversalWithoutAReferenceTakesBackTheCreditAboveIt)
{
    const Statement st = parseStatement({{"Date", "Narration", "Withdrawal", "Deposit"},
                                         {"05/12/2026", "CASH DEP RAVI KUMAR", "", "5000"},
                                         {"05/12/2026", "CASH DEP MEERA IYER", "", "5000"},
                                         {"06/12/2026", "REVERSAL OF CASH DEP", "5000", ""}});
    ASSERT_EQ(st.credits.size(), 1u);
    EXPECT_EQ(st.credits[0].row, 2);
    ASSERT_EQ(st.aside.size(), 1u);
    EXPECT_EQ(st.aside[0].row, 3);
    EXPECT_TRUE(st.aside[0].reason.contains("reversal of the same amount in row 4")) << st.aside[0].reason.toStdString();
}

TEST(StatementLayouts, AnAmountBeyondAnyReceiptIsListedWithWhy)
{
    const Statement st =
        parseStatement({{"Date", "Narration", "Deposit"}, {"06/12/2026", "RENT 101A", "99,999,999,999"}});
    ASSERT_TRUE(st.ok);
    EXPECT_TRUE(st.credits.empty());
    ASSERT_EQ(st.aside.size(), 1u);
    EXPECT_TRUE(st.aside[0].reason.contains("more than any receipt can carry")) << st.aside[0].reason.toStdString();
}
