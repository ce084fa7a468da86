#include "ReportFixture.h"

#include "reports/ReportQueries.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::reports;
using namespace rptest;

namespace {

QStringList firstCells(const ReportList& l)
{
    QStringList out;
    for (const CellTable::Line r : l.rows)
        out << r.value(0);
    return out;
}

QStringList column(const ReportList& l, int c)
{
    QStringList out;
    for (const CellTable::Line r : l.rows)
        out << r.value(c);
    return out;
}

// Today is 15-Dec-2026; the range runs from 10-Dec-2026 to 20-Dec-2026.
class ReportQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Db& db = inst.db();
        // Tenants: joined on the range's first and last day, one day outside on each side,
        // a settled (de-activated) tenant inside the range.
        tenant(db, "F1", "Meena Rao", QDate(2026, 12, 10), "Active", "Zara");
        tenant(db, "F2", "Arun Das", QDate(2026, 12, 20), "Active", "Anil");
        tenant(db, "F3", "Before Range", QDate(2026, 12, 9), "Active", "Anil");
        tenant(db, "F4", "After Range", QDate(2026, 12, 21), "Active", "Anil");
        tenant(db, "F5", "Kiran Settled", QDate(2026, 12, 12), "De-Activate", "Maya");
        // Receipts: on the first and last day, a cancelled one inside, one outside.
        receipt(db, "AR0001", "101 A", "Meena Rao", "10000", QDate(2026, 12, 10));
        receipt(db, "RR0002", "101 A", "Arun Das", "5000", QDate(2026, 12, 20));
        receipt(db, "RR0003", "101 B", "Cancelled Payer", "700", QDate(2026, 12, 15), "No");
        receipt(db, "RR0004", "101 A", "Outside Payer", "900", QDate(2026, 12, 21));
        // Settlements: cheque on the last day, and one earlier.
        insert(db, "Settelements",
               {{"RoomNo", "102 A"},
                {"StudentName", "Kiran Settled"},
                {"ChequeDate", QDate(2026, 12, 20)},
                {"Deduction", "100"},
                {"Deduction1", "200"},
                {"FinalPayout", "9700"}});
        insert(db, "Settelements",
               {{"RoomNo", "101 C"}, {"StudentName", "Old Leaver"}, {"ChequeDate", QDate(2026, 11, 1)}});
        // Beds: 101 A occupied and leaving on the last day, 101 B occupied and intimated on
        // the first day, 101 C vacant and pre-booked to join inside the range, 102 A vacant.
        bed(db, "102", " A");
        bed(db, "101", " C", {{"PreBooked", "Yes"}, {"PreName", "Neha"}, {"WillJoin", QDate(2026, 12, 18)}});
        bed(db, "101", " B",
            {{"Vacant", "No"},
             {"StudentName", "Arun Das"},
             {"IntimatedOn", QDate(2026, 12, 10)},
             {"LeavingOn", QDate(2027, 1, 10)}});
        bed(db, "101", " A",
            {{"Vacant", "No"},
             {"StudentName", "Meena Rao"},
             {"IntimatedOn", QDate(2026, 11, 20)},
             {"LeavingOn", QDate(2026, 12, 20)}});
    }
    ReportInput range(bool live = true)
    {
        ReportInput in;
        in.today = inst.ctx.today();
        in.from = QDate(2026, 12, 10);
        in.to = QDate(2026, 12, 20);
        in.status.live = live;
        in.beds = loadBedList(inst.db());
        return in;
    }

    kvtest::TestInstallation inst;
};

TEST_F(ReportQueriesTest, ReportsListTheirColumnsWithTheExactHeaders)
{
    const std::vector<std::pair<Report, QString>> cases = {
        {Report::Bday, "Name|Mobile|Date|Wished by Me ?"},
        {Report::Collection, "AR/RR No|Date|Name|Mobile |Room No|Amount"},
        {Report::Doj, "Form No|Room No|Name|DOJ|DOB|Email|Mobile|Insurance|Ref|Booked By"},
        {Report::Settlement,
         "Room No|Name|Mobile |Email|Joined On|Intimated By|Left By|Deposit Paid|Rent Due|Amount Paid|"
         "Deduction |Deduction |Final Payout|Bank Name|Cheque No|Cheque Date|Cheque Amount"},
        {Report::Vacancy,
         "Room No|Name|Mobile|Rent|Deposit|Leaving On|Intimated On|Prebooked |Amount|Name|Mobile|Joing From"},
        {Report::Due, "Room No|Name|Mobile |Due Amount|Recieved|Balance"},
    };
    for (const auto& [report, headers] : cases) {
        const ReportList l = runReport(inst.db(), report, range());
        EXPECT_EQ(l.headers().join('|'), headers) << reportName(report).toStdString();
        EXPECT_EQ(reportColumns(report).size(), l.columns.size());
    }
    EXPECT_EQ(runSearch(inst.db(), SearchField::RrNo, "", {}).headers().join('|'),
              "AR No|Date|Name|Mobile |Room No|Amount");
    EXPECT_EQ(reportColumns(Report::Settlement)[1].width, 2000);
    EXPECT_EQ(reportNames().join('|'),
              "Bday|Booked|Collection|DOJ|Due|How Many Bookings|Intimation|Leaving|"
              "PreBooking Details|Settlement|Vacancy");
    EXPECT_EQ(reportByName("prebooking details"), Report::PreBookingDetails);
    EXPECT_FALSE(reportByName("Dues").has_value());
}

TEST_F(ReportQueriesTest, DatedReportsIncludeBothEndsOfTheRangeInTheirOrder)
{
    struct Case {
        Report report;
        int column;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        // Booked-by order; the settled tenant is listed too (no status filter).
        {Report::HowManyBookings, 9, {"Anil", "Maya", "Zara"}},
        {Report::Doj, 2, {"Arun Das", "Kiran Settled", "Meena Rao"}},
        // Receipt order by payer; the cancelled receipt is listed too; the total last.
        {Report::Collection, 0, {"RR0002", "RR0003", "AR0001", "Total"}},
        {Report::Settlement, 0, {"102 A"}},
        {Report::Intimation, 0, {"101 B"}},
        {Report::Leaving, 0, {"101 A"}},
        {Report::PreBookingDetails, 0, {"101 C"}},
        {Report::Booked, 0, {"101 A", "101 B"}},
        {Report::Vacancy, 0, {"101 C", "102 A"}},
    };
    for (const Case& c : cases) {
        const ReportList l = runReport(inst.db(), c.report, range());
        EXPECT_TRUE(l.ok) << l.error.toStdString();
        EXPECT_EQ(column(l, c.column), c.expected) << reportName(c.report).toStdString();
    }
    const ReportList doj = runReport(inst.db(), Report::Doj, range());
    EXPECT_EQ(doj.rows[0].value(3), "20-Dec-2026");
    const ReportList settled = runReport(inst.db(), Report::Settlement, range());
    EXPECT_EQ(settled.rows[0].toList().mid(10, 3), QStringList({"100", "200", "9700"}));
    EXPECT_EQ(settled.rows[0].value(15), "20-Dec-2026");
}

TEST_F(ReportQueriesTest, ClosedOptionTurnsOnlyTheFlaggedReports)
{
    const ReportInput closed = range(false);
    // Vacancy under "Closed" lists the occupied beds, like Booked; Booked itself ignores it.
    EXPECT_EQ(firstCells(runReport(inst.db(), Report::Vacancy, closed)), QStringList({"101 A", "101 B"}));
    EXPECT_EQ(firstCells(runReport(inst.db(), Report::Booked, closed)), QStringList({"101 A", "101 B"}));
    EXPECT_TRUE(runReport(inst.db(), Report::PreBookingDetails, closed).rows.empty());
    // The dated reports list closed and live records alike.
    EXPECT_EQ(runReport(inst.db(), Report::Collection, closed).rows.size(), 4u);
    // A From date after the To date finds nothing, under the headers.
    ReportInput backwards = range();
    std::swap(backwards.from, backwards.to);
    const ReportList empty = runReport(inst.db(), Report::Doj, backwards);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.columns.size(), 10u);
}

TEST_F(ReportQueriesTest, SearchMatchesTypedWildcardsOnlyLiterally)
{
    Db& db = inst.db();
    tenant(db, "F10", "Ravi 100%", QDate(2026, 1, 1), "Active");
    tenant(db, "F11", "Ravi 1000", QDate(2026, 1, 1), "Active");
    tenant(db, "F12", "Sam_Lee", QDate(2026, 1, 1), "Active");
    tenant(db, "F13", "SamXLee", QDate(2026, 1, 1), "Active");
    tenant(db, "F14", "Back\\slash", QDate(2026, 1, 1), "Active");
    const auto names = [&](SearchField f, const QString& text, bool live = true) {
        return column(runSearch(db, f, text, StatusFilter{live}), 2);
    };
    EXPECT_EQ(names(SearchField::Name, "%"), QStringList({"Ravi 100%"}));
    EXPECT_EQ(names(SearchField::Name, "0%"), QStringList({"Ravi 100%"}));
    EXPECT_EQ(names(SearchField::Name, "_"), QStringList({"Sam_Lee"}));
    EXPECT_EQ(names(SearchField::Name, "m_l"), QStringList({"Sam_Lee"})); // without regard to case
    EXPECT_EQ(names(SearchField::Name, "\\"), QStringList({"Back\\slash"}));
    EXPECT_EQ(names(SearchField::Name, "' OR 1=1 --"), QStringList());
    // An empty text with a field chosen lists every tenant of the status, by name.
    EXPECT_EQ(names(SearchField::Name, "").size(), 9);
    EXPECT_EQ(names(SearchField::Name, "", false), QStringList({"Kiran Settled"}));
    // No field chosen: every tenant of the status, the text unused.
    EXPECT_EQ(names(SearchField::None, "nothing like this").size(), 9);
    EXPECT_EQ(names(SearchField::BookedBy, "zar"), QStringList({"Meena Rao"}));
    EXPECT_EQ(names(SearchField::Doj, "2026-12-2"), QStringList({"After Range", "Arun Das"}));

    // Receipts: AR and RR No give the same rows; the flag follows the option.
    const ReportList ar = runSearch(db, SearchField::ArNo, "R000", {});
    EXPECT_EQ(firstCells(ar), QStringList({"AR0001", "RR0002", "RR0004"}));
    EXPECT_EQ(runSearch(db, SearchField::RrNo, "R000", {}).rows, ar.rows);
    EXPECT_EQ(firstCells(runSearch(db, SearchField::ArNo, "", StatusFilter{false})), QStringList({"RR0003"}));
    EXPECT_EQ(runSearch(db, SearchField::ArNo, "_", {}).rows.size(), 0u);

    EXPECT_EQ(searchFieldByName(""), SearchField::None);
    EXPECT_EQ(searchFieldByName("room no"), SearchField::RoomNo);
    EXPECT_FALSE(searchFieldByName("StudentName").has_value());
}

// Receipt numbers of any length list by series, then by number.
TEST_F(ReportQueriesTest, ReceiptSearchListsNumbersInNumberOrder)
{
    Db& db = inst.db();
    db.exec("DELETE FROM Reciepts");
    for (const auto& [type, number] : std::vector<std::pair<QString, int>>{
             {"Rent", 32768}, {"Advance", 12}, {"Rent", 9999}, {"Rent", 2147483647}, {"Rent", 10000}}) {
        db.exec("INSERT INTO Reciepts (SerialNumber, SerialNo, Type, Active) VALUES (?, ?, ?, 'Yes')",
                {number, (type == "Rent" ? "RR " : "AR ") + QString::number(number), type});
    }
    EXPECT_EQ(firstCells(runSearch(db, SearchField::RrNo, "R", {})),
              QStringList({"AR 12", "RR 9999", "RR 10000", "RR 32768", "RR 2147483647"}));
}

TEST_F(ReportQueriesTest, TheJoiningDateIsFoundInEveryFormItIsWrittenIn)
{
    Db& db = inst.db();
    tenant(db, "F20", "Feb Joiner", QDate(2026, 2, 18), "Active");
    tenant(db, "F21", "Other Day", QDate(2026, 2, 19), "Active");
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"2026-02-18", {"Feb Joiner"}}, // as stored
        {"18-Feb-2026", {"Feb Joiner"}}, // as the lists show it
        {"18-FEB-2026", {"Feb Joiner"}},
        {"18-02-2026", {"Feb Joiner"}}, // as typed on the screens
        {" 18-02-2026 ", {"Feb Joiner"}},
        {"2026-02-1", {"Feb Joiner", "Other Day"}}, // part of the stored form still matches
        {"31-02-2026", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(runSearch(db, SearchField::Doj, c.typed, StatusFilter{true}), 2), c.found)
            << c.typed;
}

TEST_F(ReportQueriesTest, BirthdaysOfTodayIgnoreTheRange)
{
    Db& db = inst.db();
    insert(db, "BDayDetails",
           {{"BdayName", "Zoe"}, {"BdayMobile", "1"}, {"BDay", "15"}, {"BMonth", "Dec"}, {"Wished", "Yes"}});
    insert(db, "BDayDetails",
           {{"BdayName", "Abe"}, {"BdayMobile", "2"}, {"BDay", "15"}, {"BMonth", "dec"}, {"Wished", "No"}});
    insert(db, "BDayDetails",
           {{"BdayName", "Nov Guy"}, {"BdayMobile", "3"}, {"BDay", "15"}, {"BMonth", "Nov"}});
    insert(db, "BDayDetails",
           {{"BdayName", "Short Day"}, {"BdayMobile", "4"}, {"BDay", "5"}, {"BMonth", "Dec"}});
    inst.clock.set(QDateTime(QDate(2026, 12, 5), QTime(9, 0)));
    EXPECT_TRUE(runReport(db, Report::Bday, range()).rows.empty()); // "5" is not "05"
    inst.clock.set(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    const ReportList l = runReport(db, Report::Bday, range());
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0], QStringList({"Abe", "2", "15dec", "No"}));
    EXPECT_EQ(l.rows[1], QStringList({"Zoe", "1", "15Dec", "Yes"}));
}

TEST_F(ReportQueriesTest, DueListsEveryBedWithItsOwnFigures)
{
    Db& db = inst.db();
    // 101 A: two rows up to the month's end, one next month (left out), a cancelled receipt.
    rent(db, "101 A", "Meena Rao", "5000", QDate(2026, 11, 1));
    rent(db, "101 A", "Meena Rao", "5000", QDate(2026, 12, 31));
    rent(db, "101 A", "Meena Rao", "5000", QDate(2027, 1, 1));
    receipt(db, "RR0009", "101 A", "Meena Rao", "1500", QDate(2026, 12, 1), "No");
    // 101 B: receipts but no schedule rows. 101 C and 102 A: nothing at all.
    rent(db, "101 B", "Old Tenant", "4000", QDate(2026, 10, 1), "No");
    receipt(db, "RR0010", "101 B", "Arun Das", "5000", QDate(2026, 11, 5));
    const ReportList live = runReport(db, Report::Due, range());
    EXPECT_EQ(live.dueRangeEnd, QDate(2026, 12, 31));
    ASSERT_EQ(live.rows.size(), 4u);
    EXPECT_EQ(live.rows[0], QStringList({"101 A", "Meena Rao", "9111111111", "10000", "15900", "-5900"}));
    // Every line names its bed, also one without schedule rows (a vacant bed).
    EXPECT_EQ(live.rows[1], QStringList({"101 B", "", "", "", "5000", "-5000"})); // receipts, no rows
    EXPECT_EQ(live.rows[2], QStringList({"101 C", "", "", "", "0", ""})); // nothing at all
    EXPECT_EQ(live.rows[3], QStringList({"102 A", "", "", "", "0", ""}));
    // Closed: the rows and receipts marked "No".
    const ReportList closed = runReport(db, Report::Due, range(false));
    EXPECT_EQ(closed.rows[0], QStringList({"101 A", "", "", "", "1500", "-1500"}));
    EXPECT_EQ(closed.rows[1], QStringList({"101 B", "Old Tenant", "9111111111", "4000", "700", "3300"}));
    // February's range ends on its last day, leap years included.
    inst.clock.set(QDateTime(QDate(2028, 2, 10), QTime(9, 0)));
    ReportInput feb = range();
    feb.today = inst.ctx.today();
    EXPECT_EQ(runReport(db, Report::Due, feb).dueRangeEnd, QDate(2028, 2, 29));
}

TEST_F(ReportQueriesTest, AFailedReadKeepsTheHeadersAndSaysSo)
{
    inst.db().exec("DROP TABLE Settelements");
    const ReportList l = runReport(inst.db(), Report::Settlement, range());
    EXPECT_FALSE(l.ok);
    EXPECT_FALSE(l.error.isEmpty());
    EXPECT_EQ(l.columns.size(), 17u);
    EXPECT_TRUE(l.rows.empty());
    EXPECT_EQ(exportTitle("", "Due"), "Result for Searched Text -   Due");
    EXPECT_EQ(exportTitle("Ravi", "DOJ"), "Result for Searched Text -   RaviDOJ");
}

} // namespace

TEST_F(ReportQueriesTest, CollectionLeavesOutOpeningBalancesAndTotalsWhatWasCollected)
{
    // A register's opening balance written inside the range was never collected there.
    receipt(inst.db(), "RR0005", "101 B", "Register Tenant", "250000", QDate(2026, 12, 15));
    inst.db().exec("UPDATE Reciepts SET Narration = 'Opening balance' WHERE SerialNo = 'RR0005'");
    const ReportList l = runReport(inst.db(), Report::Collection, range());
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    EXPECT_EQ(column(l, 0), QStringList({"RR0002", "RR0003", "AR0001", "Total"}));
    // 10000 + 5000; the cancelled 700 is listed but not counted.
    EXPECT_EQ(l.rows[3].value(5), "15000");
    EXPECT_EQ(l.rows[3].value(2), "cancelled receipts not counted");
    ReportInput none = range();
    none.from = none.to = QDate(2026, 12, 11);
    EXPECT_TRUE(runReport(inst.db(), Report::Collection, none).rows.empty()); // no total under nothing
}
