/*
 * Checks how receipts are numbered, checked, saved and corrected, and how a bed's account is
 * worked out, against a test database. A typed receipt goes from input() to saveReceipt(), which
 * refuses it with a status or writes it to Reciepts and copies it to TempReciepts; the tests then
 * read the tables by SQL as well as the returned receipt. A new number depends on the numbers
 * already stored in its series and on the start number passed in, so the order of inserts within a
 * test matters. Account totals are compared with the board's dues.
 */
#include "AccountsFixture.h"

#include "accounts/Dues.h"
#include "accounts/ReceiptNumbers.h"
#include "accounts/Receipts.h"
#include "core/Schema.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own installation and the
// receipt numbers of one do not carry over to the next.
struct ReceiptRules : ::testing::Test {
    kvtest::TestInstallation inst;
    Db& db() { return inst.db(); }

    // Builds a new receipt; a test that corrects one sets editing afterwards. The fixed payment
    // date, 14 December 2026, is what the date and SMS checks further down expect.
    ReceiptInput input(const QString& bed, const QString& amount, Series s = Series::Rent)
    {
        ReceiptInput in;
        in.series = s;
        in.bed = bed;
        in.amount = amount;
        in.narration = "cash";
        in.paymentDate = QDate(2026, 12, 14);
        return in;
    }
};

} // namespace

TEST_F(ReceiptRules, NumbersStartAfterTheStartNumberAndRunPerSeries)
{
    // An empty table: the start number is the number before the first receipt.
    EXPECT_EQ(nextReceiptNumber(db(), Series::Rent, 100), 101);
    // One number has three forms: the shown number is padded to four digits, the serial text has a
    // space and no padding, and the document key joins the letters to the padded number. Longer
    // numbers are not cut, so 12345 stays 12345.
    EXPECT_EQ(shownNumber(101), "0101");
    EXPECT_EQ(serialText(Series::Rent, 101), "RR 101");
    EXPECT_EQ(documentKey(Series::Rent, 101), "RR0101");
    EXPECT_EQ(shownNumber(7), "0007");
    EXPECT_EQ(shownNumber(12345), "12345");

    addReceipt(db(), "101 A", "500", 9999);
    // Stored numbers have to be compared as numbers. As text, 9999 sorts above 10000, and the
    // series would offer 10000 again after it had been given.
    EXPECT_EQ(nextReceiptNumber(db(), Series::Rent, 100), 10000);
    EXPECT_EQ(documentKey(Series::Rent, 10000), "RR10000");
    // The advance series does not move with the rent series.
    EXPECT_EQ(nextReceiptNumber(db(), Series::Advance, 0), 1);

    // A cancelled receipt still holds its number.
    addReceipt(db(), "101 A", "500", 10000, "Rent", "No");
    EXPECT_EQ(nextReceiptNumber(db(), Series::Rent, 100), 10001);

    // A start of 250 makes 251 the first receipt. Empty or unreadable text counts as 0, so such a
    // series begins at 1.
    EXPECT_EQ(startNumberOf("250"), 250);
    EXPECT_EQ(startNumberOf(""), 0);
    EXPECT_EQ(startNumberOf("x1"), 0);
}

// Numbers are 32-bit: they run on past 32767 up to 2147483647, always shown with at least
// four digits, each taken once per series.
TEST_F(ReceiptRules, NumbersRunPastTheSixteenBitRangeUpToTheCap)
{
    // The rows sit on the edges where a narrower type would wrap: 32767 and 65535 are the largest
    // signed and unsigned 16-bit values, and 2147483647 is the largest signed 32-bit one.
    const struct {
        int last; // the series' last stored number
        int next;
        const char* serialNo;
        const char* shown;
        const char* document;
    } cases[] = {
        {11, 12, "RR 12", "0012", "RR0012"},
        {32766, 32767, "RR 32767", "32767", "RR32767"},
        {32767, 32768, "RR 32768", "32768", "RR32768"},
        {65535, 65536, "RR 65536", "65536", "RR65536"},
        {999999999, 1000000000, "RR 1000000000", "1000000000", "RR1000000000"},
        {2147483646, 2147483647, "RR 2147483647", "2147483647", "RR2147483647"},
    };
    addBed(db(), "101", " A", "ASHA", "9800000001");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        // Each case needs its own last number to be the highest of the series, so the rows of the
        // case before are removed first.
        db().exec("DELETE FROM Reciepts");
        addReceipt(db(), "101 A", "1", c.last);
        const auto res = saveReceipt(db(), input("101 A", "100"), 0, inst.clock.today());
        ASSERT_EQ(res.status, ReceiptStatus::Saved);
        EXPECT_EQ(res.receipt.number, c.next);
        EXPECT_EQ(res.receipt.serialNo, c.serialNo);
        EXPECT_EQ(res.receipt.documentKey, c.document);
        EXPECT_EQ(shownNumber(c.next), c.shown);
        // The serial text and the number are separate columns, so the row is found by the one and
        // checked by the other.
        EXPECT_EQ(db().first("SELECT SerialNumber FROM Reciepts WHERE SerialNo = ?", {QString(c.serialNo)})
                      .integer(u"SerialNumber"),
                  c.next);
        // The reprint finds it by its document name.
        const auto ref = parseReceiptName(QString::fromLatin1(c.document));
        ASSERT_TRUE(ref.has_value());
        EXPECT_EQ(ref->series, Series::Rent);
        EXPECT_EQ(ref->number, c.next);
    }
    // A start number keeps its value past 32767 too.
    EXPECT_EQ(startNumberOf("40000"), 40000);
    EXPECT_EQ(nextReceiptNumber(db(), Series::Advance, 40000), 40001);

    // At the cap the series is full and nothing is written.
    const qlonglong before = count(db(), "SELECT count(*) AS n FROM Reciepts");
    // The last pass left 2147483646 and 2147483647 in the table, so one more would overflow. The
    // save has to refuse, and the count stays at 2.
    EXPECT_EQ(saveReceipt(db(), input("101 A", "100"), 0, inst.clock.today()).status,
              ReceiptStatus::SeriesFull);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts"), before);
    // The result is optional and has no value once the series is full, so a caller must test it
    // before using the number.
    EXPECT_FALSE(nextReceiptNumber(db(), Series::Rent, 0).has_value());
    EXPECT_TRUE(seriesFullMessage(Series::Rent).contains("2147483647"));
    // A start number at the cap leaves no number either.
    EXPECT_EQ(startNumberOf("99999999999"), kLastReceiptNumber);
    // The advance series has no rows at this point, so the start number alone fills it. A typed
    // start above the cap is brought down to the cap and does not wrap round.
    EXPECT_EQ(
        saveReceipt(db(), input("101 A", "100", Series::Advance), kLastReceiptNumber, inst.clock.today())
            .status,
        ReceiptStatus::SeriesFull);

    // One number per series: the index refuses a second row with a number already given.
    EXPECT_THROW(addReceipt(db(), "101 A", "1", kLastReceiptNumber), DbError);
    // The same number is still free in the other series, because uniqueness covers the type
    // together with the number.
    EXPECT_NO_THROW(addReceipt(db(), "101 A", "1", kLastReceiptNumber, "Advance"));
}

// Parsing a name needs no database, so this test runs without the fixture.
TEST(ReceiptNames, ParseAsAPersonTypesThem)
{
    // Either letter case, a space after the letters, spaces around the text and leading zeros are
    // accepted. The value sets the limit and not the length: rr0002147483647 passes, RR2147483648
    // is one too many, and twenty nines would overflow even 64 bits. Zero is not a receipt number.
    const struct {
        const char* text;
        bool ok;
        Series series;
        int number;
    } cases[] = {
        {"AR0012", true, Series::Advance, 12},    {"ar 12", true, Series::Advance, 12},
        {" RR32768 ", true, Series::Rent, 32768}, {"rr0002147483647", true, Series::Rent, 2147483647},
        {"RR2147483648", false, Series::Rent, 0}, {"RR99999999999999999999", false, Series::Rent, 0},
        {"RR0000", false, Series::Rent, 0},       {"RR", false, Series::Rent, 0},
        {"12", false, Series::Rent, 0},           {"XR12", false, Series::Rent, 0},
        {"RR-12", false, Series::Rent, 0},        {"RR 1 2", false, Series::Rent, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto ref = parseReceiptName(QString::fromLatin1(c.text));
        // A mismatch ends the test here. For refused texts the series and number in the table are
        // only fillers and are not compared.
        ASSERT_EQ(ref.has_value(), c.ok);
        if (ref) {
            EXPECT_EQ(ref->series, c.series);
            EXPECT_EQ(ref->number, c.number);
        }
    }
}

TEST_F(ReceiptRules, SaveWritesTheRowAndOnlyThatRowToTheWorkTable)
{
    addBed(db(), "101", " A", "ASHA", "9800000001");
    admit(db(),
          {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 12, 10), QDate(2026, 12, 10)});
    // Stands for a row left by an earlier save. It must be gone afterwards, since the work table
    // is to hold just the receipt saved last.
    db().exec("INSERT INTO TempReciepts (SerialNo) VALUES ('old')");
    const auto res = saveReceipt(db(), input("101 A", "1250.5"), 0, inst.clock.today());
    ASSERT_EQ(res.status, ReceiptStatus::Saved);
    const Rows rows = db().query("SELECT * FROM Reciepts");
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(r.integer(u"SerialNumber"), 1);
    EXPECT_EQ(r.text(u"SerialNo"), "RR 1");
    EXPECT_EQ(r.text(u"Type"), "Rent");
    EXPECT_EQ(r.text(u"RoomNo"), "101 A");
    // The amount is kept as typed, while the words read .5 as fifty paise.
    EXPECT_EQ(r.text(u"Amount"), "1250.5");
    EXPECT_EQ(r.text(u"AmountinWords"), "Rupees One Thousand Two Hundred Fifty and Fifty Paise Only.");
    EXPECT_EQ(r.text(u"RecievedFrom"), "ASHA");
    EXPECT_EQ(r.text(u"MobileNo"), "9800000001");
    EXPECT_EQ(r.text(u"FortheMonth"), "Dec-2026");
    // The date is stored year first; the SMS text below prints the same day as 14-12-2026.
    EXPECT_EQ(r.text(u"PaymentDate"), "2026-12-14");
    EXPECT_EQ(r.text(u"Active"), "Yes");
    EXPECT_EQ(r.text(u"Narration"), "cash");
    const Rows work = db().query("SELECT * FROM TempReciepts");
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0].text(u"SerialNo"), "RR 1");
    EXPECT_EQ(receiptSmsText(res.receipt),
              "Dear ASHA We confirmed to have received a sum of Rs.  1250.5 , vide Receipt No RR 1 Dated : "
              "14-12-2026 Thank U.");

    // Amounts the words cannot follow are refused before anything is written.
    for (const char* bad : {"12.345", "1.2.3", ".", "12a"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(saveReceipt(db(), input("101 A", bad), 0, inst.clock.today()).status,
                  ReceiptStatus::BadAmount);
    }
    EXPECT_EQ(saveReceipt(db(), input("", "5"), 0, inst.clock.today()).status, ReceiptStatus::NoBed);
    EXPECT_EQ(saveReceipt(db(), input("101 A", " "), 0, inst.clock.today()).status, ReceiptStatus::NoAmount);
    // Zero is an amount, unlike blank text, and gets a receipt. Together with the first save that
    // makes two rows, so none of the refused inputs was written.
    EXPECT_EQ(saveReceipt(db(), input("101 A", "0"), 0, inst.clock.today()).status, ReceiptStatus::Saved);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts"), 2);
}

// The account box is the board's dues: everything due up to the end of this month.
TEST_F(ReceiptRules, ReceivableAndBalanceMatchTheBoardInTheFirstAndFifthMonth)
{
    // The beds cover four situations: a single tenancy, a bed let a second time, a tenant who has
    // paid ahead, and a bed with no admission at all.
    addBed(db(), "101", " A", "ASHA", "9800000001");
    addBed(db(), "101", " B", "RAVI", "9800000002");
    addBed(db(), "102", " A", "MEERA", "9800000003");
    addBed(db(), "103", " A");
    // 101 A joined on 10 Aug: deposit 5000, first rent 6600, then 9125 from 1 Sep.
    admit(db(), {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
    addReceipt(db(), "101 A", "5000", 1, "Advance");
    addReceipt(db(), "101 A", "6000", 1);
    // 101 B was let before: the earlier tenancy's rows and receipts are closed.
    admit(db(),
          {"101 B", "OLD ONE", "9800000009", "", QDate(2025, 9, 1), QDate(2025, 9, 1), "4000", "8000",
           "De-Activate"});
    // The rows are closed by tenant name, because both tenancies share bed 101 B and the bed alone
    // would not tell them apart.
    db().exec("UPDATE RepaymentSchedule SET Status = 'No' WHERE StudentName = 'OLD ONE'");
    addReceipt(db(), "101 B", "30000", 2, "Rent", "No");
    admit(db(),
          {"101 B", "RAVI", "9800000002", "ravi@example.com", QDate(2026, 8, 20), QDate(2026, 8, 20), "3000",
           "7300", "Active", "2"});
    addReceipt(db(), "101 B", "40000", 3);
    // 102 A paid more than it owes.
    admit(db(), {"102 A", "MEERA", "9800000003", "", QDate(2026, 12, 1), QDate(2026, 12, 1), "2000", "3650"});
    addReceipt(db(), "102 A", "6220", 4);

    const std::vector<QString> beds{"101 A", "101 B", "102 A", "103 A"};
    // For 101 A, 20 August falls in the first month of the tenancy and 15 December in the fifth.
    for (const QDate today : {QDate(2026, 8, 20), QDate(2026, 12, 15)}) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        // The dues come back in the order of the beds passed in, so index i means the same bed in
        // both lists.
        const auto dues = duesOfBeds(db(), beds, today);
        for (size_t i = 0; i < beds.size(); ++i) {
            SCOPED_TRACE(beds[i].toStdString());
            const ReceiptAccount a = loadReceiptAccount(db(), beds[i], today);
            EXPECT_EQ(a.receivable, dues[i].due);
            EXPECT_EQ(a.received, dues[i].received);
            EXPECT_EQ(a.balance(), dues[i].balance());
        }
    }

    const ReceiptAccount first = loadReceiptAccount(db(), "101 A", QDate(2026, 8, 20));
    // Deposit 5000 plus 6600 for 10 to 31 August: 22 days at 300, where 300 is 9125 x 12 / 365.
    // The receipts of 5000 and 6000 make 11000, which leaves 600.
    EXPECT_EQ(first.receivable, money::rupees(11600));
    EXPECT_EQ(first.received, money::rupees(11000));
    EXPECT_EQ(first.balanceText(), "600");
    EXPECT_TRUE(first.owes());
    const ReceiptAccount fifth = loadReceiptAccount(db(), "101 A", QDate(2026, 12, 15));
    // The four rents from September to December add 36500, giving 48100. Less the 11000 received,
    // 37100 is still owed.
    EXPECT_EQ(fifth.receivable, money::rupees(11600 + 4 * 9125));
    EXPECT_EQ(fifth.balanceText(), "37100");
    EXPECT_EQ(fifth.name, "ASHA");
    EXPECT_EQ(fifth.email, "asha@example.com");

    // The re-let bed: only the new tenant's rows and receipts.
    const ReceiptAccount relet = loadReceiptAccount(db(), "101 b", QDate(2026, 12, 15));
    // The bed was asked for as 101 b, so letter case must not matter. The 30000 received in the
    // closed tenancy stays out of the total.
    EXPECT_EQ(relet.name, "RAVI");
    EXPECT_EQ(relet.received, money::rupees(40000));
    // Received beyond the receivable shows as an advance.
    const ReceiptAccount ahead = loadReceiptAccount(db(), "102 A", QDate(2026, 12, 15));
    // December from the 1st is 31 days at 120, where 120 is 3650 x 12 / 365, so 3720. With the
    // deposit 5720 is due, and the 6220 received leaves 500 over.
    EXPECT_EQ(ahead.receivable, money::rupees(2000 + 3720));
    EXPECT_EQ(ahead.balanceText(), "Advance 500");
    EXPECT_FALSE(ahead.owes());
}

// A tenant admitted today who joins in a later month has no rent row up to this month's end:
// the receipt still names them, with the mobile and e-mail of their admission.
TEST_F(ReceiptRules, ReceiptsNameTheAdmittedTenantWhoJoinsInALaterMonth)
{
    // The first date is the same day next month, moved back to the 1st: from 15 December 2026, 15
    // January less 14 days is 1 January 2027. The second is 10 February 2028.
    const struct {
        const char* bed;
        QDate joining;
    } cases[] = {
        {"101 A", inst.clock.today().addMonths(1).addDays(1 - inst.clock.today().day())}, // 1st of next month
        {"102 A", QDate(inst.clock.today().year() + 2, 2, 10)},
    };
    for (const auto& c : cases) {
        const QString bed = QString::fromLatin1(c.bed);
        SCOPED_TRACE(bed.toStdString() + " joining " + c.joining.toString(Qt::ISODate).toStdString());
        addBed(db(), bed.left(3), " A", "NEW TENANT", "9800000011");
        admit(db(),
              {bed, "NEW TENANT", "9800000011", "new.tenant@example.com", c.joining, inst.clock.today()});
        // The test means something only while no due row exists; with one, the tenant's name could
        // have come from there.
        ASSERT_FALSE(duesOfBed(db(), bed, inst.clock.today()).hasDue);

        // Each pass uses one number in each series: AR 1 and RR 1 for the first bed, AR 2 and RR 2
        // for the second.
        for (const Series series : {Series::Advance, Series::Rent}) {
            const auto res = saveReceipt(db(), input(bed, "5000", series), 0, inst.clock.today());
            ASSERT_EQ(res.status, ReceiptStatus::Saved);
            EXPECT_EQ(res.receipt.name, "NEW TENANT");
            EXPECT_EQ(res.receipt.mobile, "9800000011");
            EXPECT_EQ(res.receipt.email, "new.tenant@example.com");
            const Row stored = db().first("SELECT RecievedFrom, MobileNo FROM Reciepts WHERE SerialNo = ?",
                                          {res.receipt.serialNo});
            EXPECT_EQ(stored.text(u"RecievedFrom"), "NEW TENANT");
            EXPECT_EQ(stored.text(u"MobileNo"), "9800000011");
        }
    }
}

// The admission names the tenant, not the rent rows: a name or e-mail corrected on the
// admission reaches the next receipt, and a bed let again names only its new tenant.
TEST_F(ReceiptRules, TheTenantComesFromTheBedsActiveAdmission)
{
    addBed(db(), "101", " A", "ASHA K", "9800000001");
    // An earlier, closed admission of the same bed, with its own name, mobile and address. None of
    // them may show up in the account.
    admit(db(),
          {"101 A", "OLD ONE", "9800000009", "old@example.com", QDate(2025, 1, 5), QDate(2025, 1, 5), "5000",
           "9125", "De-Activate"});
    admit(db(), {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
    // Changes the admission alone. The rent rows were made under the name ASHA and the old
    // address, so the new address can come only from the admission.
    db().exec("UPDATE TenantDetails SET StudentName = 'ASHA K', EmailID = 'asha.k@example.com' "
              "WHERE Status = 'Active'");
    const ReceiptAccount a = loadReceiptAccount(db(), "101 a", inst.clock.today());
    EXPECT_EQ(a.name, "ASHA K");
    EXPECT_EQ(a.mobile, "9800000001");
    EXPECT_EQ(a.email, "asha.k@example.com");
    // The dues must still be found although the admission's name no longer matches the one the
    // rent rows were made with.
    EXPECT_EQ(a.receivable, duesOfBed(db(), "101 A", inst.clock.today()).due);

    // A bed row without a recorded admission: its occupant, no address.
    addBed(db(), "104", " A", "WALK IN", "9800000044");
    const ReceiptAccount b = loadReceiptAccount(db(), "104 A", inst.clock.today());
    EXPECT_EQ(b.name, "WALK IN");
    EXPECT_EQ(b.mobile, "9800000044");
    EXPECT_EQ(b.email, "");
}

TEST_F(ReceiptRules, CorrectionKeepsNumberAndActiveAndAFailedOneLeavesTheOriginal)
{
    addBed(db(), "101", " A", "ASHA", "9800000001");
    addReceipt(db(), "101 A", "700", 12, "Advance");
    addReceipt(db(), "101 A", "800", 13, "Advance", "No");
    // The list includes the cancelled AR 13 as well; it is the lookup that turns it down.
    EXPECT_EQ(editableSerials(db(), Series::Advance), QStringList({"AR 12", "AR 13"}));
    StoredReceipt stored;
    ASSERT_EQ(findReceiptForEdit(db(), "ar 12", &stored), EditLookup::Found);
    EXPECT_EQ(stored.number, 12);
    EXPECT_EQ(stored.bed, "101 A");
    // Only the status is wanted here, so a null pointer is passed in place of somewhere to put the
    // receipt.
    EXPECT_EQ(findReceiptForEdit(db(), "AR 13", nullptr), EditLookup::Cancelled);
    EXPECT_EQ(findReceiptForEdit(db(), "AR 14", nullptr), EditLookup::Missing);

    ReceiptInput in = input("101 A", "750", Series::Advance);
    in.editing = "AR 12";
    // The work table refuses the copy: the whole correction is undone.
    db().exec(
        "CREATE TRIGGER FailCopy BEFORE INSERT ON TempReciepts BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The change to Reciepts and the copy to TempReciepts must stand or fall together, so after
    // the failed copy the row still has its old amount, 700.
    EXPECT_THROW(saveReceipt(db(), in, 0, inst.clock.today()), DbError);
    Rows rows = db().query("SELECT * FROM Reciepts WHERE SerialNo = 'AR 12'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"Amount"), "700");

    db().exec("DROP TRIGGER FailCopy");
    // The same input succeeds once the trigger is gone. It keeps number 12 and works out the
    // amount in words anew.
    const auto res = saveReceipt(db(), in, 0, inst.clock.today());
    ASSERT_EQ(res.status, ReceiptStatus::Saved);
    EXPECT_EQ(res.receipt.documentKey, "AR0012");
    rows = db().query("SELECT * FROM Reciepts WHERE Type = 'Advance' ORDER BY SerialNumber");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(u"SerialNo"), "AR 12");
    EXPECT_EQ(rows[0].text(u"Amount"), "750");
    EXPECT_EQ(rows[0].text(u"Active"), "Yes");
    EXPECT_EQ(rows[0].text(u"AmountinWords"), "Rupees Seven Hundred Fifty Only.");
    // The cancelled receipt cannot be corrected and is not touched.
    in.editing = "AR 13";
    EXPECT_EQ(saveReceipt(db(), in, 0, inst.clock.today()).status, ReceiptStatus::EditGone);
    EXPECT_EQ(rows[1].text(u"Amount"), "800");
    // Read from the table again, because rows was fetched before the refused save.
    EXPECT_EQ(db().first("SELECT Amount FROM Reciepts WHERE SerialNo = 'AR 13'").text(u"Amount"), "800");
    // The cancelled 13 still counts, so 14 comes next, and correcting AR 12 has used up no number.
    EXPECT_EQ(nextReceiptNumber(db(), Series::Advance, 0), 14);
}

// The correction list runs in number order, whatever the number of digits.
TEST_F(ReceiptRules, TheCorrectionListIsInNumberOrder)
{
    // The numbers go in out of order. Sorted as text, AR 10000 would come before AR 12.
    for (const int n : {10000, 12, 32768, 9999, 2147483647})
        addReceipt(db(), "101 A", "1", n, "Advance");
    addReceipt(db(), "101 A", "1", 5);
    EXPECT_EQ(editableSerials(db(), Series::Advance),
              QStringList({"AR 12", "AR 9999", "AR 10000", "AR 32768", "AR 2147483647"}));
    EXPECT_EQ(editableSerials(db(), Series::Rent), QStringList({"RR 5"}));
}

// The one check of a typed receipt: the screen asks it before it starts, the save asks it
// again before it writes.
TEST_F(ReceiptRules, TypedReceiptsAreCheckedInOnePlace)
{
    // With its spaces removed, 999999999 is the largest amount here that is accepted, and
    // 1000000000 is refused. A minus sign, a second point, a third decimal or a point alone is
    // refused too. A refused amount gives empty words.
    const struct {
        const char* bed;
        const char* amount;
        ReceiptStatus status;
        const char* words;
    } cases[] = {
        {"101 A", "1250.5", ReceiptStatus::Saved,
         "Rupees One Thousand Two Hundred Fifty and Fifty Paise Only."},
        {"101 A", "0", ReceiptStatus::Saved, "Rupees Zero Only."},
        {"101 A", " 999999999 ", ReceiptStatus::Saved,
         "Rupees Ninety Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Only."},
        {"", "5", ReceiptStatus::NoBed, ""},
        {"  ", "5", ReceiptStatus::NoBed, ""},
        {"101 A", " ", ReceiptStatus::NoAmount, ""},
        {"101 A", "12.345", ReceiptStatus::BadAmount, ""},
        {"101 A", "1.2.3", ReceiptStatus::BadAmount, ""},
        {"101 A", ".", ReceiptStatus::BadAmount, ""},
        {"101 A", "-5", ReceiptStatus::BadAmount, ""},
        {"101 A", "1000000000", ReceiptStatus::BadAmount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bed) + " / " + c.amount);
        EXPECT_EQ(checkReceiptInput(input(c.bed, c.amount)), c.status);
        // Rows without a bed are left out: their amount, 5, is good in itself and would give
        // words, while the table has none for them.
        if (c.status != ReceiptStatus::NoBed)
            EXPECT_EQ(typedAmountWords(c.amount), c.words);
        // Refused rows go through the save as well and must give the same status as the check.
        // Accepted rows are only checked, which is why the table is still empty at the end.
        if (c.status != ReceiptStatus::Saved)
            EXPECT_EQ(saveReceipt(db(), input(c.bed, c.amount), 0, inst.clock.today()).status, c.status);
    }
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts"), 0);
}

// A database made before the index gets it at the next start; one that already repeats a
// number keeps working with its other indexes.
TEST_F(ReceiptRules, OlderDatabasesGetTheNumberIndex)
{
    // Looks in SQLite's own list of tables and indexes, so the count is 1 when the index exists
    // and 0 when it does not.
    const std::string hasIndex = "SELECT count(*) AS n FROM sqlite_master WHERE name = ?";
    db().exec("DROP INDEX UX_Reciepts_Number");
    db().exec("DROP INDEX IX_Reciepts_Room");
    ensureLookupIndexes(db());
    EXPECT_EQ(count(db(), hasIndex, {"UX_Reciepts_Number"}), 1);

    db().exec("DROP INDEX UX_Reciepts_Number");
    db().exec("DROP INDEX IX_Reciepts_Room");
    // The two receipts with number 5 can be stored only while the unique index is gone; it would
    // refuse the second.
    addReceipt(db(), "101 A", "1", 5);
    addReceipt(db(), "101 A", "2", 5);
    ensureLookupIndexes(db());
    // A unique index cannot be built over a repeated number. The call neither throws nor gives up
    // there, as the room index is still made.
    EXPECT_EQ(count(db(), hasIndex, {"UX_Reciepts_Number"}), 0);
    EXPECT_EQ(count(db(), hasIndex, {"IX_Reciepts_Room"}), 1);
    EXPECT_EQ(nextReceiptNumber(db(), Series::Rent, 0), 6);
}
