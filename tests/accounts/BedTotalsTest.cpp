// The beds' totals the database keeps must give exactly what adding up the rows gives, after
// every kind of write the program (or an import, a repair, a bed's move) makes to the rent
// schedule and the receipts, and across a change of month.

#include "AccountsFixture.h"

#include "accounts/Dues.h"
#include "core/AppContext.h"
#include "core/BedTotals.h"
#include "support/DuesByLookup.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <functional>

using namespace kv;
using namespace acctest;

namespace {

// The beds compared after each write. A bed with no rows stays in the list, so both ways must also
// agree on an empty bed, and the quote in 10'3 A would break a statement that pasted the bed
// number in unescaped.
const std::vector<QString> kBeds{"101 A", "101 B", "102 A", "103 A", "104 A", "10'3 A"};

// Puts the compared figures and contact fields into one line, so a mismatch shows both whole beds
// in the failure message. The three texts go into one arg call, which fills its places in a single
// pass, so a percent sign in a name is not taken for a place marker.
std::string describe(const accounts::BedDues& d)
{
    return QStringLiteral("%1 due:%2 rows:%3 recd:%4 (%5) %6 %7 %8")
        .arg(d.bed)
        .arg(d.due)
        .arg(d.hasDue)
        .arg(d.received)
        .arg(d.receipts)
        .arg(d.name, d.mobile, d.email)
        .toStdString();
}

// Totals against the rows, for every bed and for the owing beds the board reads.
void expectSameAsTheRows(Db& db, const QDate& today)
{
    const auto kept = accounts::duesOfBeds(db, kBeds, today);
    const auto added = kvtest::duesOfBedsByLookup(db, kBeds, today);
    ASSERT_EQ(kept.size(), added.size());
    std::vector<std::string> owingAdded;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(describe(kept[i]), describe(added[i]));
        // Strictly more than one rupee, the same limit passed to owingBeds below: a balance of
        // exactly one rupee is not owing.
        if (added[i].balance() > money::rupees(1))
            owingAdded.push_back(describe(added[i]));
    }
    std::vector<std::string> owingKept;
    for (const auto& d : accounts::owingBeds(db, kBeds, today, money::rupees(1)))
        owingKept.push_back(describe(d));
    // The lists are compared in order, so owingBeds must return the beds in the order of kBeds as
    // well as the right ones.
    EXPECT_EQ(owingKept, owingAdded);
}

struct Step {
    const char* what;
    std::function<void(Db&)> write;
};

} // namespace

TEST(BedTotals, EveryWriteToTheScheduleOrTheReceiptsKeepsTheBedsFiguresAsTheRowsAddUp)
{
    kvtest::TestInstallation inst;
    Db& db = inst.db();
    const QDate today(2026, 12, 15);
    bed_totals::bringTo(db, QDate(2026, 12, 31));
    ASSERT_EQ(bed_totals::through(db), QDate(2026, 12, 31));

    auto sql = [](const char* statement) { return [statement](Db& d) { d.exec(statement); }; };
    // The steps build on each other and their order matters: the second bed is admitted, settled,
    // let again and then moved, and a later deletion works on the bed it was moved to.
    const Step steps[] = {
        {"an admission",
         [](Db& d) {
             admit(d, {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10),
                       QDate(2026, 8, 10)});
         }},
        {"a second bed, joining later", [](Db& d) {
             admit(d, {"102 A", "MEERA", "9800000003", "", QDate(2026, 12, 1), QDate(2026, 12, 1), "2000",
                       "3650"});
         }},
        {"receipts", [](Db& d) {
             addReceipt(d, "101 A", "5000", 1, "Advance");
             addReceipt(d, "101 A", "6000.50", 1);
             addReceipt(d, "102 A", "6220", 2);
         }},
        {"a receipt on a bed without rent", [](Db& d) { addReceipt(d, "104 A", "700", 3); }},
        {"a bed number typed in other case",
         sql("INSERT INTO RepaymentSchedule (RoomNo, StudentName, Mobile, Type, Rent, DueDate, Status) "
             "VALUES ('101 a', 'ASHA', '9800000001', 'Rent', '100', '2026-12-20', 'yes')")},
        {"amounts that are no number, and a bed number with a quote", [](Db& d) {
             addReceipt(d, "103 A", "five hundred", 7);
             addReceipt(d, "10'3 A", "500", 8);
             d.exec("INSERT INTO RepaymentSchedule (RoomNo, Type, Rent, DueDate, Status) "
                    "VALUES ('103 A', 'Rent', '12,50x', '2026-12-05', 'Yes')");
         }},
        {"a receipt cancelled", sql("UPDATE Reciepts SET Active = 'No' WHERE Type = 'Rent' AND SerialNumber = 1")},
        {"a receipt's amount corrected", sql("UPDATE Reciepts SET Amount = '6300' WHERE SerialNumber = 2")},
        {"a rent changed", sql("UPDATE RepaymentSchedule SET Rent = '9999' WHERE RoomNo = '101 A' "
                               "AND DueDate = '2026-10-01'")},
        {"a due date moved past the month", sql("UPDATE RepaymentSchedule SET DueDate = '2027-02-01' "
                                                "WHERE RoomNo = '101 A' AND DueDate = '2026-11-01'")},
        {"a due date moved into the month", sql("UPDATE RepaymentSchedule SET DueDate = '2026-12-28' "
                                                "WHERE RoomNo = '102 A' AND DueDate = '2027-01-01'")},
        {"the tenant's contact changed", sql("UPDATE RepaymentSchedule SET StudentName = 'ASHA K', "
                                             "Mobile = '9800000011', Email = 'k@example.com' "
                                             "WHERE RoomNo = '101 A' AND DueDate = '2026-12-01'")},
        {"a reminder's flag (no figure moves)", sql("UPDATE RepaymentSchedule SET SMSSent = 'Yes'")},
        {"a tenancy settled", [](Db& d) {
             d.exec("UPDATE RepaymentSchedule SET Status = 'No' WHERE RoomNo = '102 A'");
             d.exec("UPDATE Reciepts SET Active = 'No' WHERE RoomNo = '102 A'");
         }},
        {"a new tenancy on the settled bed", [](Db& d) {
             admit(d, {"102 A", "RAVI", "9800000002", "", QDate(2026, 12, 10), QDate(2026, 12, 10), "3000",
                       "7300", "Active", "2"});
         }},
        {"a tenant moved to another bed", [](Db& d) {
             // Just the current rents move, so the settled tenancy's schedule rows stay on 102 A.
             // The receipts have no such filter, so the cancelled ones move as well. Bed 103 A
             // already holds the amounts that are no number, so the moved rows join existing
             // figures.
             d.exec("UPDATE RepaymentSchedule SET RoomNo = '103 A' WHERE RoomNo = '102 A' AND Status = 'Yes'");
             d.exec("UPDATE Reciepts SET RoomNo = '103 A' WHERE RoomNo = '102 A'");
         }},
        {"rows deleted", [](Db& d) {
             d.exec("DELETE FROM RepaymentSchedule WHERE RoomNo = '103 A' AND Type = 'Advance'");
             d.exec("DELETE FROM Reciepts WHERE RoomNo = '104 A'");
         }},
        {"the last rent row of a bed deleted",
         sql("DELETE FROM RepaymentSchedule WHERE rowid = (SELECT max(rowid) FROM RepaymentSchedule "
             "WHERE RoomNo = '101 A' AND Status = 'Yes' AND DueDate <= '2026-12-31')")},
        {"rows without a bed", [](Db& d) {
             d.exec("INSERT INTO RepaymentSchedule (Rent, DueDate, Status) VALUES ('50', '2026-12-01', 'Yes')");
             d.exec("INSERT INTO Reciepts (SerialNumber, Type, Amount, Active) VALUES (99, 'Rent', '1', 'Yes')");
             // Takes a row off its bed without giving it to another, so the old bed must lose the
             // row while no bed gains it.
             d.exec("UPDATE RepaymentSchedule SET RoomNo = NULL WHERE RoomNo = '101 a'");
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write(db);
        // Compared after each step and not once at the end, so two wrong changes cannot cancel out
        // unseen and the trace names the write that went wrong.
        expectSameAsTheRows(db, today);
    }
    // The figures are the totals' own: the month end still holds, so nothing was added up.
    EXPECT_EQ(bed_totals::through(db), QDate(2026, 12, 31));
}

TEST(BedTotals, ANewMonthIsAddedUpFromTheRowsUntilTheTotalsMoveOn)
{
    kvtest::TestInstallation inst;
    Db& db = inst.db();
    // The totals start at the December month end, so rents due from January on that the admission
    // writes lie beyond them.
    bed_totals::bringTo(db, QDate(2026, 12, 31));
    admit(db, {"101 A", "ASHA", "9800000001", "", QDate(2026, 8, 10), QDate(2026, 8, 10)});
    addReceipt(db, "101 A", "20000", 1);

    const QDate january(2027, 1, 10);
    const auto before = accounts::duesOfBeds(db, {"101 A"}, QDate(2026, 12, 15));
    // January's rent is counted in January whether or not the totals have moved on.
    const auto added = accounts::duesOfBeds(db, {"101 A"}, january);
    // One more month's rent separates 15 December from 10 January: 9125 rupees. The receipt of
    // 20000 is held in a separate figure and does not lower the due.
    EXPECT_EQ(added[0].due - before[0].due, money::rupees(9125));
    expectSameAsTheRows(db, january);

    bed_totals::bringTo(db, QDate(2027, 1, 31));
    EXPECT_EQ(bed_totals::through(db), QDate(2027, 1, 31));
    expectSameAsTheRows(db, january);
    EXPECT_EQ(accounts::duesOfBeds(db, {"101 A"}, january)[0].due, added[0].due);
    // Writes after the move count through the new month end.
    addReceipt(db, "101 A", "100", 2);
    // This rent falls on 1 January, inside the new month end but outside the old one, so totals
    // still counting through December would miss the change.
    db.exec("UPDATE RepaymentSchedule SET Rent = '1' WHERE RoomNo = '101 A' AND DueDate = '2027-01-01'");
    expectSameAsTheRows(db, january);
    // A day of an earlier month reads the rows.
    expectSameAsTheRows(db, QDate(2026, 11, 3));
}

TEST(BedTotals, ADatabaseFromBeforeTheTotalsGetsThemWhenItOpens)
{
    kvtest::TestInstallation inst;
    admit(inst.db(), {"101 A", "ASHA", "9800000001", "", QDate(2026, 8, 10), QDate(2026, 8, 10)});
    addReceipt(inst.db(), "101 A", "20000", 1);
    // The triggers are dropped by name because dropping a table in SQLite removes only the
    // triggers attached to that table, and these are attached to the tables they watch. The rows
    // written above stay, so the next open finds a schedule and a receipt with no totals.
    for (const char* drop :
         {"DROP TABLE BedTotals", "DROP TABLE BedTotalsThrough", "DROP TRIGGER TR_BedTotals_RentAdded",
          "DROP TRIGGER TR_BedTotals_RentRemoved", "DROP TRIGGER TR_BedTotals_RentChangedFrom",
          "DROP TRIGGER TR_BedTotals_RentChangedTo", "DROP TRIGGER TR_BedTotals_ReceiptAdded",
          "DROP TRIGGER TR_BedTotals_ReceiptRemoved", "DROP TRIGGER TR_BedTotals_ReceiptChangedFrom",
          "DROP TRIGGER TR_BedTotals_ReceiptChangedTo"})
        inst.db().exec(drop);
    inst.ctx.db.reset();
    ASSERT_TRUE(openDatabase(inst.ctx));
    // The test does not call bringTo here: opening alone must choose the month end and fill the
    // totals.
    EXPECT_EQ(bed_totals::through(inst.db()), QDate(2026, 12, 31));
    expectSameAsTheRows(inst.db(), inst.ctx.today());
    // A further receipt shows that the triggers are back too; without them the kept figure would
    // stay 300 rupees behind the rows.
    addReceipt(inst.db(), "101 A", "300", 2);
    expectSameAsTheRows(inst.db(), inst.ctx.today());
}

namespace {

// Runs the standard sqlcipher shell on the installation's database with `sql` after the key;
// what it printed on its error output, and whether it ended well.
struct ShellRun {
    bool ok = false;
    QString err;
};
ShellRun sqlcipherShell(kvtest::TestInstallation& inst, const QString& sql)
{
    QProcess shell;
    shell.start("sqlcipher", {"-bail", databasePath(inst.ctx)});
    if (!shell.waitForStarted())
        return {false, "sqlcipher cannot be started"};
    // The key goes on the shell's input, never on its command line.
    QString key = QString::fromUtf8(inst.ctx.secrets.databasePassword);
    // A quote inside an SQL text is written twice, so a key such as a'b is sent as 'a''b'.
    key.replace("'", "''");
    shell.write(("PRAGMA key = '" + key + "';\n" + sql + "\n").toUtf8());
    // End of input is what makes the shell finish; without it the wait below would run its full 30
    // seconds.
    shell.closeWriteChannel();
    shell.waitForFinished(30000);
    const QString err = QString::fromUtf8(shell.readAllStandardError()).trimmed();
    // Success needs all three: an exit code means something only after a normal exit, and text on
    // the error output counts as failure even with code 0.
    return {shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 && err.isEmpty(), err};
}

} // namespace

// The triggers read an amount in built-in SQL exactly as the program reads the stored text.
TEST(BedTotals, AmountsAreReadInPlainSqlAsTheProgramReadsThem)
{
    kvtest::TestInstallation inst;
    const std::string sql = "SELECT " + bed_totals::paiseSql("?1") + " AS p";
    // Covers blanks around and inside, signs, repeated dots, other digits and sizes past 64 bits,
    // such as the long run of nines. Some literals are split in two because a hex escape swallows
    // the hex digits after it: \xa0 followed directly by 12 would be read as one escape.
    const std::vector<QVariant> amounts = {
        "5000", " 5000 ", "1250.5", "1250.50", "-700", "-0.5", ".5", "5.", "007", "", "   ", "-", ".",
        "1,250", "12.345", "1.2.3", "--5", "5-", "+5", "1e3", "0x10", "12 34", "abc", "Rs 500", "500/-",
        "\t9\n", QString::fromUtf8("\xc2\xa0" "12"), QString::fromUtf8("12\xe2\x80\x83"),
        QString::fromUtf8("\xe3\x80\x80" "7.5\xe2\x80\xa8"), QString::fromUtf8("\xc2\x85" "3"),
        QString::fromUtf8("\xe2\x80\x8b" "4"), // a zero-width space is no blank
        QString(QChar(0x1c)) + "8", QString::fromUtf8("\xe0\xa5\xab\xe0\xa5\xa6"), // Devanagari digits
        "11258999068426249", "11258999068426250", "99999999999999999999", "00000000000000000000012.5",
        5000, 12.5, -3, QVariant()};
    for (const QVariant& a : amounts) {
        SCOPED_TRACE(a.toString().toStdString());
        // No result is written down; the expected value is what money::value makes of the same
        // text. The integers, the double and the null are bound with their own types while the
        // program's side reads them as text, so the SQL must cope with stored numbers and null as
        // well.
        EXPECT_EQ(inst.db().first(sql, {a}).integer(u"p"), money::value(a.toString()));
    }
}

// An administrator corrects rows with the standard sqlcipher shell: the triggers need nothing
// of the program, and the totals stay as the rows add up. A database whose triggers an earlier
// version made (bodies calling the program's own function) gets this version's at its next
// open.
TEST(BedTotals, TheSqlcipherShellWritesTheRowsAndTheTotalsFollow)
{
    kvtest::TestInstallation inst;
    admit(inst.db(), {"101 A", "ASHA", "9800000001", "", QDate(2026, 8, 10), QDate(2026, 8, 10)});
    admit(inst.db(), {"102 A", "RAVI", "9800000002", "", QDate(2026, 9, 1), QDate(2026, 9, 1)});
    addReceipt(inst.db(), "101 A", "20000", 1);
    addReceipt(inst.db(), "102 A", "1000", 2);
    // As an earlier version left it.
    inst.db().script(
        "DROP TRIGGER TR_BedTotals_ReceiptAdded; "
        "CREATE TRIGGER TR_BedTotals_ReceiptAdded AFTER INSERT ON Reciepts FOR EACH ROW WHEN "
        "NEW.Active = 'Yes' COLLATE NOCASE AND NEW.RoomNo IS NOT NULL BEGIN "
        "INSERT INTO BedTotals (RoomNo) SELECT NEW.RoomNo "
        "WHERE NOT EXISTS (SELECT 1 FROM BedTotals WHERE RoomNo = NEW.RoomNo); "
        "UPDATE BedTotals SET Receipts = Receipts + 1, Received = Received + kv_paise(NEW.Amount) "
        "WHERE RoomNo = NEW.RoomNo; END; "
        "DROP TABLE TriggerVersions;");
    // Used twice: it must fail under the old trigger and succeed under the new one. The blanks
    // around 1250.50 make the trigger trim the amount itself.
    const QString insert =
        "INSERT INTO Reciepts (SerialNumber, SerialNo, Type, RoomNo, Amount, Active, PaymentDate) "
        "VALUES (3, 'RR 3', 'Rent', '101 A', ' 1250.50 ', 'Yes', '2026-11-20');";
    inst.ctx.db.reset();
    const ShellRun before = sqlcipherShell(inst, insert);
    // A function the program registers exists on its own connection alone, so the shell cannot
    // resolve kv_paise for the trigger. The failed insert writes no row, and the same statement
    // can be run again below.
    EXPECT_FALSE(before.ok);
    EXPECT_TRUE(before.err.contains("no such function: kv_paise")) << before.err.toStdString();

    ASSERT_TRUE(openDatabase(inst.ctx));
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM sqlite_master WHERE type = 'trigger' "
                               "AND name LIKE 'TR_BedTotals_%' AND sql NOT LIKE '%kv_paise%'"),
              8);
    inst.ctx.db.reset();
    const ShellRun after = sqlcipherShell(
        inst, insert
            + "UPDATE Reciepts SET Amount = '-200' WHERE SerialNumber = 2;"
              "UPDATE Reciepts SET Active = 'No' WHERE SerialNumber = 1;"
              "INSERT INTO Reciepts (SerialNumber, SerialNo, Type, RoomNo, Amount, Active) "
              "VALUES (4, 'RR 4', 'Rent', '102 A', '1,000', 'Yes');"
              "UPDATE RepaymentSchedule SET Rent = '4500.5' WHERE RoomNo = '101 A' AND rowid = "
              "(SELECT min(rowid) FROM RepaymentSchedule WHERE RoomNo = '101 A');"
              "DELETE FROM RepaymentSchedule WHERE RoomNo = '102 A' AND rowid = "
              "(SELECT max(rowid) FROM RepaymentSchedule WHERE RoomNo = '102 A');");
    EXPECT_TRUE(after.ok) << after.err.toStdString();
    ASSERT_TRUE(openDatabase(inst.ctx));
    // Two receipts from the program and two from the shell; the refused insert left nothing
    // behind.
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Reciepts"), 4);
    expectSameAsTheRows(inst.db(), inst.ctx.today());
}
