// The register import: columns found by their headers, the rows read into admissions with an
// opening-balance receipt each, the preview's problems, and the import as all or nothing.

#include "setup/RegisterImport.h"

#include "support/TestInstallation.h"

#include "accounts/Receipts.h"
#include "accounts/Dues.h"
#include "accounts/StatementMatch.h"
#include "core/BedTotals.h"
#include "reports/ReportQueries.h"
#include "setup/RoomStore.h"
#include "tenancy/Admission.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::setup;
using kv::money::Paise;

namespace {

SheetRows sheetOf(std::initializer_list<QStringList> rows) { return SheetRows(rows); }

int countOf(Db& db, const char* table)
{
    return int(db.first(std::string("SELECT count(*) AS n FROM ") + table).integer(u"n"));
}

// Everything an import writes, as text, to compare a database before and after.
QStringList snapshot(Db& db)
{
    QStringList out;
    for (const char* sql : {"SELECT FormNo, StudentName, RoomNo, Status FROM TenantDetails ORDER BY FormNo",
                            "SELECT MasterRoomNo, RoomNo, Vacant, StudentName FROM RoomGraph ORDER BY 1, 2",
                            "SELECT MasterRoomNo, RoomNo FROM RoomBasics ORDER BY 1, 2",
                            "SELECT RoomNo, Rent, DueDate FROM RepaymentSchedule ORDER BY 1, 3, 2",
                            "SELECT RoomNo, Amount, SerialNo FROM Reciepts ORDER BY 3",
                            "SELECT BdayName, BDay, BMonth FROM BDayDetails ORDER BY 1"})
        for (const Row& r : db.query(sql)) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i)
                cells << r.at(i).toString();
            out << cells.join(u'|');
        }
    return out;
}

class RegisterImportTest : public ::testing::Test {
protected:
    kvtest::TestInstallation inst;

    RegisterImportResult run(const SheetRows& sheet, bool commit)
    {
        RegisterImportOptions o;
        o.today = inst.ctx.today();
        o.commit = commit;
        return importRegister(inst.db(), inst.ctx.settings, sheet, guessLayout(sheet), o);
    }

    // The register's balance for each bed agrees with the board, the Due report and the
    // receipts screen's account box.
    void expectBalances(const QHash<QString, Paise>& expected)
    {
        Db& db = inst.db();
        const QDate today = inst.ctx.today();
        std::vector<QString> beds(expected.keyBegin(), expected.keyEnd());
        const auto board = accounts::duesOfBeds(db, beds, today);
        reports::ReportInput in;
        in.today = today;
        in.from = today;
        in.to = today;
        in.beds = beds;
        const reports::ReportList due = reports::runReport(db, reports::Report::Due, in);
        ASSERT_EQ(due.rows.size(), beds.size());
        for (size_t i = 0; i < beds.size(); ++i) {
            SCOPED_TRACE(beds[i].toStdString());
            const Paise want = expected.value(beds[i]);
            EXPECT_EQ(board[i].balance(), want);
            EXPECT_EQ(due.rows[i].value(0), beds[i]);
            QString shown = due.rows[i].value(5);
            const bool advance = shown.startsWith(u'-');
            EXPECT_EQ(advance ? -money::value(shown.mid(1)) : money::value(shown), want)
                << shown.toStdString();
            const accounts::ReceiptAccount account = accounts::loadReceiptAccount(db, beds[i], today);
            EXPECT_EQ(account.balance(), want);
        }
    }
};

} // namespace

TEST(RegisterLayoutTest, HeadersInOtherWordsAndOrdersArePlaced)
{
    struct Case {
        QStringList headers;
        std::vector<RegisterField> fields;
    };
    using F = RegisterField;
    const Case cases[] = {
        {{"Room", "Bed", "Name", "Mobile", "Date of birth", "Joining date", "Rent", "Deposit", "Balance"},
         {F::Room, F::Bed, F::Name, F::Mobile, F::DateOfBirth, F::Joining, F::Rent, F::Deposit, F::Balance}},
        {{"Tenant Name", "Room No.", "Cot", "Phone No", "D.O.J", "Monthly Rent (Rs)", "Security Deposit",
          "Paid Upto", "E-mail ID", "Gender", "WhatsApp No", "Father's Name"},
         {F::Name, F::Room, F::Bed, F::Mobile, F::Joining, F::Rent, F::Deposit, F::PaidTill, F::Email, F::Sex,
          F::WhatsApp, F::Parent}},
        // An unknown header is left for the operator; a second column of one field too.
        {{"ROOM", "NAME", "Favourite colour", "Contact", "Mobile", "DOJ", "RENT"},
         {F::Room, F::Name, F::Ignore, F::Mobile, F::Ignore, F::Joining, F::Rent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.join(u',').toStdString());
        const RegisterLayout l = guessLayout({c.headers});
        EXPECT_EQ(l.headerRow, 0);
        EXPECT_EQ(l.fields, c.fields);
    }
    // A title line above the headers is passed over.
    const RegisterLayout titled = guessLayout({{"Sunrise PG register 2026"}, {}, {"Room", "Name", "Rent"}});
    EXPECT_EQ(titled.headerRow, 2);
    // Missing required columns and a field given twice are named.
    EXPECT_EQ(guessLayout({{"Room", "Name", "Rent"}}).problem(),
              "No column holds: Joining date. Please assign the columns.");
    RegisterLayout twice = guessLayout({{"Room", "Name", "Rent", "DOJ", "Phone"}});
    twice.fields[4] = F::Name;
    EXPECT_NE(twice.problem().indexOf("\"Name\" is given to two columns"), -1);
    EXPECT_FALSE(guessLayout({{"a", "b"}, {"c"}}).problem().isEmpty());
}

TEST(RegisterLayoutTest, AnAssignedMappingIsRememberedForTheSameHeaderRow)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("layouts.ini");
    RegisterLayout l = guessLayout({{"Room", "Name", "Rent", "DOJ", "Kin"}});
    EXPECT_FALSE(recallLayout(ini, l));
    l.fields[4] = RegisterField::Guardian;
    ASSERT_TRUE(rememberLayout(ini, l));

    // The same headers, spelt with other blanks and case, get the assignment back.
    RegisterLayout again = guessLayout({{" room", "NAME", "Rent ", "doj", "kin"}});
    EXPECT_TRUE(recallLayout(ini, again));
    EXPECT_EQ(again.fields[4], RegisterField::Guardian);
    // Another layout does not.
    RegisterLayout other = guessLayout({{"Room", "Name", "Rent", "DOJ", "Kin", "Extra"}});
    EXPECT_FALSE(recallLayout(ini, other));
    EXPECT_EQ(other.fields[4], RegisterField::Ignore);
}

TEST(RegisterCellsTest, AmountsMobilesAndSex)
{
    const std::pair<const char*, std::optional<Paise>> amounts[] = {
        {"1500", 150000}, {"1,500", 150000},           {"Rs. 1500/-", 150000}, {"₹ 1,500.50", 150050},
        {"-500", -50000}, {"(500)", -50000},           {"500 Adv", -50000},    {"Advance 500", -50000},
        {"", 0},          {"1234.5600000001", 123456}, {"abc", std::nullopt},  {"12.345", std::nullopt},
        {"-", 0},         {"500 Cr", -50000},          {"500 Dr", 50000},      {"Adv -500", std::nullopt},
    };
    for (const auto& [text, want] : amounts)
        EXPECT_EQ(parseRegisterAmount(QString::fromUtf8(text)), want) << text;
    EXPECT_EQ(registerSex("Female"), QString("F"));
    EXPECT_EQ(registerSex("boy"), QString("M"));
    EXPECT_EQ(registerSex(""), QString());
    EXPECT_EQ(registerSex("x"), std::nullopt);
}

TEST_F(RegisterImportTest, ARegisterBecomesRoomsAdmissionsAndOpeningBalances)
{
    // Headers in other words, a title line, a blank line, dates in several forms, a balance
    // that leaves an advance, a room with a bed left out (102 B), a bed given in the room cell.
    const SheetRows sheet = sheetOf({
        {"Sunrise PG", "", ""},
        {"Tenant Name", "Room No.", "Cot", "Phone", "D.O.J", "DOB", "Monthly Rent", "Deposit", "Balance Due"},
        {"Meena Rao", "101", "A", "9811111111", "01-Nov-2026", "15/06/2001", "6000", "10000", "1500"},
        {"Arun Das", "101", "2", "9822222222", "2026-09-10", "", "5500", "5000", "0"},
        {"", "", "", "", "", "", "", "", ""},
        {"Ravi K", "102", "C", "+91 98333 33333", "15/10/26", "", "7000", "7000", "500 Adv"},
        {"Sara", "103 A", "", "9844444444", "46000", "", "4000", "", ""},
    });
    const auto totalsTriggers = [&] {
        return countOf(inst.db(), "sqlite_master WHERE type = 'trigger' AND name LIKE 'TR_BedTotals_%'");
    };
    const int triggers = totalsTriggers();
    ASSERT_GT(triggers, 0);
    const RegisterImportResult preview = run(sheet, false);
    ASSERT_TRUE(preview.ok()) << preview.previewLines().join('\n').toStdString();
    EXPECT_EQ(countOf(inst.db(), "TenantDetails"), 0); // the preview stored nothing
    EXPECT_EQ(totalsTriggers(), triggers); // nor took the totals' triggers away
    ASSERT_EQ(preview.lines.size(), 4u);
    EXPECT_EQ(preview.lines[2].line, 6);
    EXPECT_EQ(preview.lines[2].bed, "102 C");
    EXPECT_TRUE(preview.lines[2].newRoom);
    EXPECT_EQ(preview.lines[2].roomBeds, 3);

    const RegisterImportResult done = run(sheet, true);
    ASSERT_TRUE(done.committed) << done.previewLines().join('\n').toStdString();
    EXPECT_EQ(done.newRooms, 3);
    EXPECT_TRUE(done.outbox.empty()); // no welcome messages unless asked for
    for (size_t i = 0; i < done.lines.size(); ++i) {
        EXPECT_EQ(done.lines[i].text(), preview.lines[i].text()); // the preview showed exactly this
        EXPECT_EQ(done.lines[i].opening, done.lines[i].due - done.lines[i].balance);
    }
    expectBalances({{"101 A", 150000}, {"101 B", 0}, {"102 C", -50000}, {"103 A", 0}});
    // The import writes the beds' totals once, before its commit: they count through this
    // month, as the board reads them, and the triggers are back for the screens' writes.
    Db& db = inst.db();
    EXPECT_EQ(bed_totals::through(db), bed_totals::monthEnd(inst.ctx.today()));
    EXPECT_EQ(db.first("SELECT Due - Received AS b FROM BedTotals WHERE RoomNo = '101 A'").integer(u"b"), 150000);
    EXPECT_EQ(totalsTriggers(), triggers);

    // Form numbers in order; the bed left out stays vacant; the birthday row is there.
    QStringList forms;
    for (const Row& r : db.query("SELECT FormNo FROM TenantDetails ORDER BY FormNo"))
        forms << r.text(u"FormNo");
    EXPECT_EQ(forms, QStringList({"00001", "00002", "00003", "00004"}));
    EXPECT_EQ(
        db.first("SELECT Vacant FROM RoomGraph WHERE MasterRoomNo = '102' AND RoomNo = ' B'").text(u"Vacant"),
        "Yes");
    EXPECT_EQ(db.first("SELECT BDay, BMonth FROM BDayDetails WHERE BdayName = 'MEENA RAO'").text(u"BMonth"),
              "Jun");
    EXPECT_EQ(db.first("SELECT Mobile FROM TenantDetails WHERE RoomNo = '102 C'").text(u"Mobile"),
              "9833333333");
    // Every receipt is an opening balance (the deposit's part an advance receipt, the rest rent,
    // for the three beds that paid more than their deposit); the schedule is the admission's own
    // twelve rows.
    EXPECT_EQ(countOf(db, "Reciepts"), 7);
    EXPECT_EQ(
        db.first("SELECT count(*) AS n FROM Reciepts WHERE Narration = 'Opening balance'").integer(u"n"), 7);
    EXPECT_EQ(countOf(db, "RepaymentSchedule"), 48);
    const accounts::ReceiptAccount ravi = accounts::loadReceiptAccount(db, "102 C", inst.ctx.today());
    EXPECT_TRUE(ravi.balanceText().startsWith("Advance")) << ravi.balanceText().toStdString();
}

// What was paid comes in by kind: the deposit's part as an advance receipt, the rest as rent,
// so the deposit reads as paid and a later payment is taken as rent.
TEST_F(RegisterImportTest, TheOpeningBalancePaysTheDepositFirst)
{
    const SheetRows sheet = sheetOf({
        {"Room", "Bed", "Name", "Mobile", "DOJ", "Rent", "Deposit", "Balance"},
        {"701", "A", "Paid Up", "9400000101", "01-10-2026", "4000", "5000", "0"},
        {"701", "B", "Deposit Owed", "9400000102", "01-12-2026", "4000", "5000", "7000"},
    });
    ASSERT_TRUE(run(sheet, true).committed);
    Db& db = inst.db();
    const auto paid = [&](const char* bed, const char* type) {
        Paise sum = 0;
        for (const Row& r : db.query("SELECT Amount FROM Reciepts WHERE RoomNo = ? AND Type = ? AND Active = 'Yes' "
                                     "AND Narration = 'Opening balance'",
                                     {QString::fromLatin1(bed), QString::fromLatin1(type)}))
            sum += money::value(r.text(u"Amount"));
        return sum;
    };
    EXPECT_EQ(paid("701 A", "Advance"), 500000);
    EXPECT_GT(paid("701 A", "Rent"), 0);
    const accounts::StatementMatcher matcher(db, inst.ctx.today());
    EXPECT_EQ(matcher.kindFor("701 A", 400000), accounts::Series::Rent);
    // Only part of what is owed was paid: that part went to the deposit, whose rest is still open.
    const accounts::BedDues owed = accounts::duesOfBed(db, "701 B", inst.ctx.today());
    EXPECT_EQ(paid("701 B", "Advance"), owed.due - 700000);
    EXPECT_EQ(paid("701 B", "Rent"), 0);
    EXPECT_EQ(matcher.kindFor("701 B", 100000), accounts::Series::Advance);
}

TEST_F(RegisterImportTest, APaidTillDayGivesTheBalanceOfTheMonthsAfterIt)
{
    // Paid up to the end of this month: nothing owed. Paid up to the end of last month: the
    // rent of this month (the schedule's prorated form of a whole month).
    const SheetRows sheet = sheetOf({
        {"Room", "Bed", "Name", "Mobile", "Joining date", "Rent", "Deposit", "Paid till"},
        {"201", "A", "Asha", "9800000001", "01-12-2026", "3650", "1000", "31-12-2026"},
        {"201", "B", "Bina", "9800000002", "01-11-2026", "3650", "1000", "30-11-2026"},
    });
    const RegisterImportResult r = run(sheet, true);
    ASSERT_TRUE(r.committed) << r.previewLines().join('\n').toStdString();
    // 3650 x 12 / 365 x 31 days = 3720.
    expectBalances({{"201 A", 0}, {"201 B", 372000}});
}

TEST_F(RegisterImportTest, ProblemRowsAreListedAndNothingIsStored)
{
    Db& db = inst.db();
    // 301 A is taken by a tenant admitted on the screen before the import.
    RoomStore(db).save({"301", "", "4000", "4000", "", "", "", false, false}, "2", false);
    tenancy::Admission a;
    a.set("FormNo", "7");
    a.set("StudentName", "Old Tenant");
    a.set("Mobile", "9700000000");
    a.set("RoomNo", "301 A");
    a.set("Rent", "4000");
    a.set("SecurityDeposit", "4000");
    a.formDate = a.joining = QDate(2026, 10, 1);
    ASSERT_TRUE(tenancy::saveAdmission(db, a, nullptr, inst.ctx.today()).ok());
    const QStringList before = snapshot(db);

    const SheetRows sheet = sheetOf({
        {"Room", "Bed", "Name", "Mobile", "DOJ", "Rent", "Deposit", "Balance"},
        {"301", "A", "Taken Bed", "9700000001", "01-11-2026", "4000", "4000", "0"},
        {"301", "B", "Good Row", "9700000002", "01-11-2026", "4000", "4000", "0"},
        {"302", "A", "Same Mobile", "9700000002", "01-11-2026", "4000", "4000", "0"},
        {"302", "B", "Old Mobile", "9700000000", "01-11-2026", "4000", "4000", "0"},
        {"303", "A", "Bad Date", "9700000003", "31-31-2026", "4000", "4000", "0"},
        {"303", "B", "No Rent", "9700000004", "01-11-2026", "", "4000", "0"},
        {"301", "C", "No Such Bed", "9700000005", "01-11-2026", "4000", "4000", "0"},
        {"304", "A", "Owes Too Much", "9700000006", "01-12-2026", "4000", "4000", "999999"},
        {"301", "B", "Same Bed", "9700000007", "01-11-2026", "4000", "4000", "0"},
    });
    const std::vector<QString> problems = {
        "bed already occupied",
        "",
        "mobile repeated (line 3)",
        "mobile repeated (a current tenant has it)",
        "joining date \"31-31-2026\" not understood",
        "rent missing",
        "room 301 has no bed C",
        "balance 999999 is more than",
        "bed already occupied (line 3)",
    };
    for (bool commit : {false, true}) {
        const RegisterImportResult r = run(sheet, commit);
        EXPECT_FALSE(r.committed);
        EXPECT_EQ(r.problemRows, 8);
        ASSERT_EQ(r.lines.size(), problems.size());
        for (size_t i = 0; i < problems.size(); ++i) {
            SCOPED_TRACE(r.lines[i].text().toStdString());
            if (problems[i].isEmpty())
                EXPECT_TRUE(r.lines[i].ok());
            else
                EXPECT_NE(r.lines[i].problems.join("; ").indexOf(problems[i]), -1);
        }
        EXPECT_EQ(snapshot(db), before);
    }
}

// Dates and mobiles that once became crores of opening balance or a 20-digit mobile.
TEST_F(RegisterImportTest, ImpossibleDatesAndMobilesAreProblemRows)
{
    const SheetRows sheet = sheetOf({
        {"Room", "Bed", "Name", "Mobile", "DOJ", "DOB", "Rent", "Deposit", "Balance"},
        {"401", "A", "Next Year", "9700000011", "05/01/27", "", "4000", "4000", "0"},
        {"401", "B", "Bare Year", "9700000012", "2024", "", "4000", "4000", "0"},
        {"402", "A", "Long Ago", "9700000013", "05/01/1927", "", "4000", "4000", "0"},
        {"402", "B", "Two Mobiles", "98765 22222 / 91234 56789", "01/11/2026", "", "4000", "4000", "0"},
        {"403", "A", "Born Last Century", "9700000015", "01/11/2026", "15/06/98", "4000", "4000", "0"},
    });
    const RegisterImportResult r = run(sheet, false);
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_TRUE(r.lines[0].ok()) << r.lines[0].text().toStdString(); // 5 Jan 2027, not 1927
    EXPECT_EQ(r.lines[0].due, 0);
    EXPECT_NE(r.lines[1].problems.join("; ").indexOf("joining date \"2024\" not understood"), -1)
        << r.lines[1].text().toStdString();
    EXPECT_NE(r.lines[2].problems.join("; ").indexOf("before 1950"), -1) << r.lines[2].text().toStdString();
    EXPECT_NE(r.lines[3].problems.join("; ").indexOf("mobile \"98765 22222 / 91234 56789\" is not one mobile"),
              -1)
        << r.lines[3].text().toStdString();
    EXPECT_TRUE(r.lines[4].ok()) << r.lines[4].text().toStdString();
    EXPECT_EQ(r.problemRows, 2 + 1);

    // The good rows alone go in, with the dates as read.
    const RegisterImportResult done = run(sheetOf({sheet[0], sheet[1], sheet[5]}), true);
    ASSERT_TRUE(done.committed) << done.previewLines().join('\n').toStdString();
    EXPECT_EQ(inst.db().first("SELECT DOJ FROM TenantDetails WHERE RoomNo = '401 A'").text(u"DOJ"), "2027-01-05");
    EXPECT_EQ(inst.db().first("SELECT DOB FROM TenantDetails WHERE RoomNo = '403 A'").text(u"DOB"), "1998-06-15");
}

TEST_F(RegisterImportTest, TheSameRegisterTwiceNeverDoublesATenant)
{
    const SheetRows sheet = sheetOf({
        {"Room", "Bed", "Name", "Mobile", "DOJ", "Rent"},
        {"401", "A", "Once Only", "9600000001", "01-11-2026", "4000"},
    });
    ASSERT_TRUE(run(sheet, true).committed);
    const QStringList after = snapshot(inst.db());
    const RegisterImportResult again = run(sheet, true);
    EXPECT_FALSE(again.committed);
    EXPECT_EQ(again.problemRows, 1);
    EXPECT_EQ(snapshot(inst.db()), after);
}

TEST_F(RegisterImportTest, AFailureInTheMiddleLeavesTheDatabaseAsBefore)
{
    Db& db = inst.db();
    RoomStore(db).save({"501", "", "4000", "4000", "", "", "", false, false}, "1", false);
    const QStringList before = snapshot(db);
    // The third row's receipt fails in the database after two rows were written.
    db.script("CREATE TRIGGER kv_test_fail BEFORE INSERT ON Reciepts WHEN NEW.RecievedFrom = 'THIRD' "
              "BEGIN SELECT RAISE(ABORT, 'disk gave up'); END");
    const SheetRows sheet = sheetOf({
        {"Room", "Bed", "Name", "Mobile", "DOJ", "Rent", "Balance"},
        {"501", "A", "First", "9500000001", "01-11-2026", "4000", "0"},
        {"502", "A", "Second", "9500000002", "01-11-2026", "4000", "0"},
        {"502", "B", "Third", "9500000003", "01-11-2026", "4000", "0"},
        {"502", "C", "Fourth", "9500000004", "01-11-2026", "4000", "0"},
    });
    const RegisterImportResult r = run(sheet, true);
    EXPECT_FALSE(r.committed);
    EXPECT_NE(r.error.indexOf("disk gave up"), -1);
    EXPECT_EQ(snapshot(db), before);
    // The connection is usable afterwards: no transaction was left open.
    db.script("DROP TRIGGER kv_test_fail");
    EXPECT_TRUE(run(sheet, true).committed);
}

TEST_F(RegisterImportTest, WelcomeMessagesOnlyWhenTicked)
{
    const SheetRows sheet = sheetOf({
        {"Room", "Bed", "Name", "Mobile", "E-mail", "DOJ", "Rent"},
        {"601", "A", "Mail Me", "9400000001", "mail.me@example.test", "01-11-2026", "4000"},
    });
    RegisterImportOptions o;
    o.today = inst.ctx.today();
    o.commit = true;
    o.welcome = true;
    const RegisterImportResult r = importRegister(inst.db(), inst.ctx.settings, sheet, guessLayout(sheet), o);
    ASSERT_TRUE(r.committed);
    ASSERT_GE(r.outbox.size(), 1);
    const auto* mail = std::get_if<OutgoingMail>(&r.outbox.items().front());
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->message.toAddress, "mail.me@example.test");
    EXPECT_EQ(mail->sender, MailSender::Joining);
    // Stored in the outbox with the import, so the sender finds them after the commit.
    EXPECT_EQ(inst.db().first("SELECT COUNT(*) AS n FROM Outbox").integer(u"n"), r.outbox.size());
}
