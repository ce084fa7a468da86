/*
 * Checks the generated demo data against the rules that the rest of the program relies on when it
 * reads the same tables. Most tests share one installation, filled once with 50 beds and 300
 * admissions, and cross-check its tables: beds against tenants, schedules, receipts and
 * settlements, and the returned summary against row counts. They only read, so their order does
 * not matter. The tests that need another seed, size or a refusal build installations of their
 * own, because a fill is refused once data is present.
 */
#include "demo/DemoData.h"
#include "accounts/Dues.h"
#include "core/BedTotals.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "support/DuesByLookup.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kv;

namespace {

// Fixed, so that the expected dates, the birthday lookup for 15 Dec and the "not after today"
// checks do not depend on the day the tests run.
const QDate kToday(2026, 12, 15);
// Indexed by month number minus one. Spelt out here so that the expected text does not follow the
// machine's locale.
const QStringList kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Six admissions per bed on average, enough turnover for settled tenancies to outnumber current
// ones while beds of both kinds remain.
DemoOptions smallSet(std::uint64_t seed = 7)
{
    DemoOptions o;
    o.beds = 50;
    o.admissions = 300;
    o.today = kToday;
    o.seed = seed;
    return o;
}

// Identifies one tenancy across tables. The column names are parameters because the receipts call
// the same values RecievedFrom and MobileNo, while the other tables use StudentName and Mobile.
QString key(const Row& r, const char16_t* room, const char16_t* name, const char16_t* mobile)
{
    return r.text(room) + u'|' + r.text(name) + u'|' + r.text(mobile);
}

// Every row of every table in stored order, as text.
QStringList dump(Db& db)
{
    // NULL is written as a marker so that it differs from empty text, and rowid order makes a
    // changed insertion order show up as a difference too.
    QStringList out;
    for (const TableDef& t : schemaTables())
        for (const Row& r : db.query(std::string("SELECT * FROM ") + t.name + " ORDER BY rowid")) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i)
                cells << (r.at(i).isNull() ? QStringLiteral("<null>") : r.at(i).toString());
            out << QLatin1String(t.name) + u':' + cells.join(u'|');
        }
    return out;
}

// One filled installation shared by the read-only checks.
class DemoDataSet : public ::testing::Test {
protected:
    // Runs once for the whole suite, as a fill is too much work to repeat per test. Tests using
    // this fixture must not write, or they would change what later ones see.
    static void SetUpTestSuite()
    {
        inst = new kvtest::TestInstallation(kToday);
        summary = fillDemoData(inst->db(), smallSet());
    }
    // The installation is owned through a raw static pointer, so it is released here and not by a
    // destructor at program exit.
    static void TearDownTestSuite()
    {
        delete inst;
        inst = nullptr;
    }
    static Db& db() { return inst->db(); }
    static Rows rows(const char* sql) { return db().query(sql); }

    static kvtest::TestInstallation* inst;
    static DemoSummary summary;
};

kvtest::TestInstallation* DemoDataSet::inst = nullptr;
DemoSummary DemoDataSet::summary;

// The house is written row by row with its history: the totals the database keeps per bed
// must match every bed's rows added up, as the board and the Due report read them.
TEST_F(DemoDataSet, EveryBedsTotalsAddUpAsItsRows)
{
    // Made once at the end of the fill, with the triggers back in place for what follows.
    EXPECT_EQ(bed_totals::through(db()), accounts::duesWindowEnd(kToday));
    // The bulk fill works without these triggers. If they were not restored, later edits to
    // receipts or schedules would leave the totals per bed stale.
    EXPECT_EQ(db().first("SELECT count(*) AS n FROM sqlite_master WHERE type = 'trigger' "
                         "AND name LIKE 'TR_BedTotals_%'")
                  .integer(u"n"),
              8);
    std::vector<QString> beds;
    // The full bed name is the room number followed by the letter with its leading space: "101"
    // and " A" give "101 A". Tenants, schedules and receipts store it in this form as RoomNo.
    for (const Row& r : rows("SELECT MasterRoomNo || RoomNo AS Bed FROM RoomGraph"))
        beds.push_back(r.text(u"Bed"));
    // One result comes from the kept totals, the other from adding up rows. Both answer in the
    // order of beds, so the same index means the same bed.
    const auto kept = accounts::duesOfBeds(db(), beds, kToday);
    const auto added = kvtest::duesOfBedsByLookup(db(), beds, kToday);
    int owing = 0;
    for (size_t i = 0; i < beds.size(); ++i) {
        SCOPED_TRACE(beds[i].toStdString());
        EXPECT_EQ(kept[i].due, added[i].due);
        EXPECT_EQ(kept[i].received, added[i].received);
        EXPECT_EQ(kept[i].receipts, added[i].receipts);
        EXPECT_EQ(kept[i].hasDue, added[i].hasDue);
        EXPECT_EQ(kept[i].name + kept[i].mobile + kept[i].email, added[i].name + added[i].mobile + added[i].email);
        // Counts beds that owe more than one rupee. The check after the loop needs at least one,
        // since two sets of empty totals would agree without proving anything.
        owing += added[i].balance() > money::rupees(1) ? 1 : 0;
    }
    EXPECT_GT(owing, 0);
}

TEST_F(DemoDataSet, CountsFollowTheOptionsAndSettingsAreSensible)
{
    EXPECT_EQ(summary.beds, 50);
    EXPECT_EQ(summary.admissions, 300);
    EXPECT_EQ(rows("SELECT * FROM RoomGraph").size(), 50u);
    EXPECT_EQ(rows("SELECT * FROM RoomBasics").size(), 50u);
    EXPECT_EQ(rows("SELECT * FROM TenantDetails").size(), 300u);
    EXPECT_EQ(rows("SELECT * FROM BDayDetails").size(), 300u);
    // Twelve rows per admission: one advance and eleven rents, 3600 in total.
    EXPECT_EQ(rows("SELECT * FROM RepaymentSchedule").size(), 300u * 12);
    EXPECT_EQ(rows("SELECT * FROM Reciepts WHERE Type = 'Advance'").size(), 300u);
    EXPECT_EQ(int(rows("SELECT * FROM Reciepts WHERE Type = 'Rent'").size()), summary.rentReceipts);
    EXPECT_EQ(int(rows("SELECT * FROM TenantDetails WHERE Status = 'Active'").size()),
              summary.currentTenants);
    EXPECT_EQ(int(rows("SELECT * FROM TenantDetails WHERE Status = 'De-Activate'").size()),
              summary.settlements);
    EXPECT_EQ(int(rows("SELECT * FROM Settelements").size()), summary.settlements);
    // An admission is either still current or settled; no third state exists, so the two counts
    // must add up to the admissions.
    EXPECT_EQ(summary.currentTenants + summary.settlements, 300);
    EXPECT_GT(summary.settlements, summary.currentTenants); // years of history

    const Rows settings = rows("SELECT * FROM PGDetails");
    ASSERT_EQ(settings.size(), 1u);
    const Row& s = settings[0];
    EXPECT_FALSE(s.text(u"PGName").isEmpty());
    // The start numbers are the last ones before the series: with 100 the first form is 00101 and
    // the first receipts are AR 101 and RR 101.
    for (auto [column, value] :
         std::initializer_list<std::pair<const char16_t*, const char*>>{{u"SMSSend", "No"},
                                                                        {u"BirthdayReminder", "Yes"},
                                                                        {u"VacantShowDays", "7"},
                                                                        {u"reminder1", "5"},
                                                                        {u"reminder2", "2"},
                                                                        {u"intimationdays", "30"},
                                                                        {u"SMSCode", ""},
                                                                        {u"PGpassword", ""},
                                                                        {u"SMSPassword", ""},
                                                                        {u"StartFormNo", "100"},
                                                                        {u"StartARNo", "100"},
                                                                        {u"StartRRNo", "100"}})
        EXPECT_EQ(s.text(column), QString::fromLatin1(value)) << QString::fromUtf16(column).toStdString();

    // Rooms of one to six beds lettered from " A", the same beds in both tables.
    std::map<QString, QStringList> beds;
    // Read in rowid order so that the letters keep the order in which the beds were created; the
    // comparison with RoomBasics and the lettering check both depend on it.
    for (const Row& r : rows("SELECT * FROM RoomGraph ORDER BY rowid"))
        beds[r.text(u"MasterRoomNo")] << r.text(u"RoomNo");
    std::map<QString, QStringList> basics;
    for (const Row& r : rows("SELECT * FROM RoomBasics ORDER BY rowid"))
        basics[r.text(u"MasterRoomNo")] << r.text(u"RoomNo");
    EXPECT_EQ(beds, basics);
    EXPECT_EQ(int(beds.size()), summary.rooms);
    for (const auto& [room, letters] : beds) {
        EXPECT_GE(letters.size(), 1);
        EXPECT_LE(letters.size(), 6);
        // Letters run without gaps from the first bed: index 0 is " A", index 2 is " C".
        for (int i = 0; i < letters.size(); ++i)
            EXPECT_EQ(letters[i], QStringLiteral(" ") + QChar(u'A' + i)) << room.toStdString();
    }
}

TEST_F(DemoDataSet, EachOccupiedBedHasOneCurrentTenantAndSettledBedsAreFree)
{
    // Keyed by full bed name. anyTenants holds former tenants as well as current ones, which later
    // tells a bed that was vacated from one that was never let.
    std::multimap<QString, Row> activeTenants, anyTenants, currentRows, activeReceipts;
    for (const Row& r : rows("SELECT * FROM TenantDetails")) {
        anyTenants.emplace(r.text(u"RoomNo"), r);
        if (r.text(u"Status") == QLatin1String("Active"))
            activeTenants.emplace(r.text(u"RoomNo"), r);
    }
    for (const Row& r : rows("SELECT * FROM RepaymentSchedule WHERE Status = 'Yes'"))
        currentRows.emplace(r.text(u"RoomNo"), r);
    for (const Row& r : rows("SELECT * FROM Reciepts WHERE Active = 'Yes'"))
        activeReceipts.emplace(r.text(u"RoomNo"), r);

    int occupied = 0;
    for (const Row& bed : rows("SELECT * FROM RoomGraph")) {
        const QString full = bed.text(u"MasterRoomNo") + bed.text(u"RoomNo");
        SCOPED_TRACE(full.toStdString());
        EXPECT_EQ(bed.text(u"Status"), "Active");
        const auto tenants = activeTenants.equal_range(full);
        const auto schedule = currentRows.equal_range(full);
        if (bed.text(u"Vacant") == QLatin1String("No")) {
            ++occupied;
            // Has to stop the test on failure, because the next line dereferences the first match.
            ASSERT_EQ(std::distance(tenants.first, tenants.second), 1);
            const Row& t = tenants.first->second;
            EXPECT_EQ(t.text(u"StudentName"), bed.text(u"StudentName"));
            EXPECT_EQ(t.text(u"Mobile"), bed.text(u"Mobile"));
            EXPECT_EQ(t.date(u"DOB"), bed.date(u"DOB"));
            EXPECT_EQ(t.text(u"Rent"), bed.text(u"Rent"));
            EXPECT_EQ(t.text(u"SecurityDeposit"), bed.text(u"SecurityDeposit"));
            // Only the current tenancy's schedule has Status 'Yes'. A settlement turns its rows to
            // 'No', so exactly one set of twelve remains even on a bed with many past tenants.
            ASSERT_EQ(std::distance(schedule.first, schedule.second), 12);
            int advance = 0;
            for (auto it = schedule.first; it != schedule.second; ++it) {
                EXPECT_EQ(it->second.text(u"StudentName"), bed.text(u"StudentName"));
                EXPECT_EQ(it->second.text(u"Mobile"), bed.text(u"Mobile"));
                if (it->second.text(u"Type") == QLatin1String("Advance")) {
                    ++advance;
                    // The advance row carries the deposit in its Rent column, not the monthly
                    // rent.
                    EXPECT_EQ(it->second.text(u"Rent"), bed.text(u"SecurityDeposit"));
                }
            }
            EXPECT_EQ(advance, 1);
            // Receipts still active on the bed must belong to the present tenant. One left active
            // from an earlier tenancy would show here as a foreign mobile number.
            const auto paid = activeReceipts.equal_range(full);
            for (auto it = paid.first; it != paid.second; ++it)
                EXPECT_EQ(it->second.text(u"MobileNo"), bed.text(u"Mobile"));
            // Notice is optional for an occupied bed. Where it is given, it lies no later than
            // today and the leaving date comes after it.
            if (bed.date(u"IntimatedOn").isValid()) {
                EXPECT_LE(bed.date(u"IntimatedOn"), kToday);
                EXPECT_GT(bed.date(u"LeavingOn"), bed.date(u"IntimatedOn"));
            }
        } else {
            EXPECT_EQ(bed.text(u"Vacant"), "Yes");
            // For a key that is not in the map, equal_range returns two equal iterators, so
            // equality means no row at all.
            EXPECT_EQ(tenants.first, tenants.second);
            EXPECT_EQ(schedule.first, schedule.second);
            EXPECT_EQ(activeReceipts.count(full), 0u);
            EXPECT_TRUE(bed.isNull(u"DOB"));
            EXPECT_TRUE(bed.isNull(u"IntimatedOn"));
            EXPECT_TRUE(bed.isNull(u"LeavingOn"));
            if (anyTenants.count(full)) { // as the settlement left it
                // A settlement clears the text fields to empty and the deposit to "0", whereas a
                // bed never let still holds NULL. Both checks are needed because empty text alone
                // would not tell the two apart.
                EXPECT_FALSE(bed.isNull(u"StudentName"));
                EXPECT_EQ(bed.text(u"StudentName"), "");
                EXPECT_EQ(bed.text(u"Mobile"), "");
                EXPECT_EQ(bed.text(u"SecurityDeposit"), "0");
            } else { // as room setup created it
                EXPECT_TRUE(bed.isNull(u"StudentName"));
                EXPECT_TRUE(bed.isNull(u"SecurityDeposit"));
            }
        }
    }
    EXPECT_EQ(occupied, summary.currentTenants);
    EXPECT_EQ(int(activeTenants.size()), occupied);
    // More than half full but not completely, so both branches of the loop above have really been
    // exercised.
    EXPECT_GT(occupied, 25);
    EXPECT_LT(occupied, 50);
}

TEST_F(DemoDataSet, SettlementsAddUpAndCloseTheTenancy)
{
    std::map<QString, Row> tenants;
    // emplace keeps the first of two equal keys, so this map holds distinct tenancies; its size is
    // compared with the settlements seen at the end.
    for (const Row& r : rows("SELECT * FROM TenantDetails WHERE Status = 'De-Activate'"))
        tenants.emplace(key(r, u"RoomNo", u"StudentName", u"Mobile"), r);
    std::multimap<QString, Row> schedule, receipts;
    for (const Row& r : rows("SELECT * FROM RepaymentSchedule"))
        schedule.emplace(key(r, u"RoomNo", u"StudentName", u"Mobile"), r);
    for (const Row& r : rows("SELECT * FROM Reciepts"))
        receipts.emplace(key(r, u"RoomNo", u"RecievedFrom", u"MobileNo"), r);

    std::set<QString> seen;
    for (const Row& s : rows("SELECT * FROM Settelements")) {
        const QString k = key(s, u"RoomNo", u"StudentName", u"Mobile");
        SCOPED_TRACE(k.toStdString());
        ASSERT_TRUE(tenants.count(k));
        // A second settlement for the same tenancy would fail the insertion.
        EXPECT_TRUE(seen.insert(k).second);
        const Row& t = tenants.at(k);
        EXPECT_EQ(s.date(u"JoingDate"), t.date(u"DOJ"));
        EXPECT_EQ(s.text(u"Email"), t.text(u"EmailID"));
        // At least the 30 days that the settings hold as intimationdays.
        EXPECT_GE(s.date(u"Intimatedon").daysTo(s.date(u"LeavingOn")), 30);
        EXPECT_GE(s.date(u"Intimatedon"), t.date(u"DOJ"));
        EXPECT_LE(s.date(u"ChequeDate"), kToday);
        // The cheque may be dated before the tenant leaves, but not after.
        EXPECT_LE(s.date(u"ChequeDate"), s.date(u"LeavingOn"));

        // The deposit starts at -1 so that a schedule without an advance row fails the comparison
        // below instead of passing as zero.
        double totalRent = 0, deposit = -1, paid = 0;
        const auto rowsOf = schedule.equal_range(k);
        ASSERT_EQ(std::distance(rowsOf.first, rowsOf.second), 12);
        // Rent counts only if it falls due within the stay, both ends included. With a form and
        // joining date of 10 March and leaving on 15 June, the rows due on 10 March, 1 April, 1
        // May and 1 June count, and the one due on 1 July does not.
        for (auto it = rowsOf.first; it != rowsOf.second; ++it) {
            const Row& r = it->second;
            EXPECT_EQ(r.text(u"Status"), "No");
            if (r.text(u"Type") == QLatin1String("Advance"))
                deposit = r.number(u"Rent");
            else if (r.date(u"DueDate") >= s.date(u"JoingDate") && r.date(u"DueDate") <= s.date(u"LeavingOn"))
                totalRent += r.number(u"Rent");
        }
        const auto paidBy = receipts.equal_range(k);
        // Adds advance and rent receipts together, so the deposit is part of what was paid.
        for (auto it = paidBy.first; it != paidBy.second; ++it) {
            EXPECT_EQ(it->second.text(u"Active"), "No");
            paid += it->second.number(u"Amount");
        }
        EXPECT_EQ(s.number(u"TotalRent"), totalRent);
        EXPECT_EQ(s.number(u"SecurityDeposite"), deposit);
        EXPECT_EQ(s.number(u"AmountPaid"), paid);
        // The deposit is not added again, as it is already in the paid sum. For example, 36000
        // paid, 30000 rent due and 500 deducted leave 5500.
        EXPECT_EQ(s.number(u"FinalPayout"),
                  paid - totalRent - s.number(u"Deduction") - s.number(u"Deduction1"));
        EXPECT_EQ(s.text(u"ChequeAmount"), s.text(u"FinalPayout"));
    }
    // Together with the lookup and the duplicate check in the loop, equal sizes mean that each
    // settled tenancy has exactly one settlement.
    EXPECT_EQ(seen.size(), tenants.size());
}

TEST_F(DemoDataSet, ReceiptNumbersRunUniquelyPerSeries)
{
    // The two series count separately, so AR 101 and RR 101 both exist.
    for (auto [type, prefix] : {std::pair{"Advance", "AR"}, std::pair{"Rent", "RR"}}) {
        SCOPED_TRACE(type);
        const Rows list = db().query("SELECT * FROM Reciepts WHERE Type = ? ORDER BY SerialNumber",
                                     {QString::fromLatin1(type)});
        ASSERT_FALSE(list.empty());
        std::set<QString> serials;
        QDate previous;
        for (int i = 0; i < int(list.size()); ++i) {
            const Row& r = list[i];
            // Comparing with the position in the sorted list rules out gaps and repeats at once.
            EXPECT_EQ(r.integer(u"SerialNumber"), 101 + i); // the start number 100 plus one
            EXPECT_EQ(r.text(u"SerialNo"), QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(101 + i));
            EXPECT_TRUE(serials.insert(r.text(u"SerialNo")).second);
            const QDate paid = r.date(u"PaymentDate");
            ASSERT_TRUE(paid.isValid());
            EXPECT_LE(paid, kToday);
            if (previous.isValid()) {
                EXPECT_GE(paid, previous); // numbered in the order they were made
            }
            previous = paid;
            // The month named is that of the payment: one made on 15 December 2026 reads
            // "Dec-2026".
            EXPECT_EQ(r.text(u"FortheMonth"),
                      kMonths[paid.month() - 1] + u'-' + QString::number(paid.year()));
            EXPECT_TRUE(r.text(u"AmountinWords").startsWith(QLatin1String("Rupees ")));
            EXPECT_TRUE(r.text(u"AmountinWords").endsWith(QLatin1String(" Only.")));
        }
    }
    // Wording of a few amounts as the receipts carry them.
    const std::map<QString, QString> words = {
        {"0", "Rupees Zero Only."},
        {"2500", "Rupees Two Thousand Five Hundred Only."},
        {"12345", "Rupees Twelve Thousand Three Hundred Fourty Five Only."},
        {"100000", "Rupees One Lakh Only."}};
    // An amount from the table is checked only where the data happens to contain it; the others
    // pass unseen.
    for (const Row& r : rows("SELECT * FROM Reciepts")) {
        if (auto it = words.find(r.text(u"Amount")); it != words.end()) {
            EXPECT_EQ(r.text(u"AmountinWords"), it->second);
        }
    }
    for (const Row& r : rows("SELECT * FROM Reciepts WHERE Amount = '16000' OR Amount = '20000'"))
        EXPECT_EQ(r.text(u"AmountinWords"),
                  r.text(u"Amount") == QLatin1String("16000") ? "Rupees Sixteen Thousand Only."
                                                              : "Rupees Twenty Thousand Only.");
}

TEST_F(DemoDataSet, FormsAndSchedulesFollowTheAdmission)
{
    const Rows tenants = rows("SELECT * FROM TenantDetails ORDER BY rowid");
    // A multimap keeps equal keys in insertion order, and the rows are read by rowid, so a
    // tenancy's rows come out in the order they were written. The checks by index below rely on
    // this.
    std::multimap<QString, Row> schedule;
    for (const Row& r : rows("SELECT * FROM RepaymentSchedule ORDER BY rowid"))
        schedule.emplace(key(r, u"RoomNo", u"StudentName", u"Mobile"), r);
    QDate previousForm;
    for (int i = 0; i < int(tenants.size()); ++i) {
        const Row& t = tenants[i];
        SCOPED_TRACE(t.text(u"FormNo").toStdString());
        // Form numbers follow admission order, padded to five digits: the first is 00101.
        EXPECT_EQ(t.text(u"FormNo"), QStringLiteral("%1").arg(101 + i, 5, 10, QLatin1Char('0')));
        EXPECT_EQ(t.text(u"StudentName"), t.text(u"StudentName").toUpper());
        if (previousForm.isValid()) {
            EXPECT_GE(t.date(u"FormDate"), previousForm);
        }
        previousForm = t.date(u"FormDate");
        const QDate doj = t.date(u"DOJ");
        // First day of the month of the form, from which the later due dates are counted.
        const QDate formMonth(t.date(u"FormDate").year(), t.date(u"FormDate").month(), 1);
        EXPECT_LE(t.date(u"FormDate"), doj);
        EXPECT_LE(doj, kToday);
        EXPECT_EQ(t.text(u"Sex") == QLatin1String("F") || t.text(u"Sex") == QLatin1String("M"), true);

        const auto range = schedule.equal_range(key(t, u"RoomNo", u"StudentName", u"Mobile"));
        std::vector<Row> rowsOf;
        for (auto it = range.first; it != range.second; ++it)
            rowsOf.push_back(it->second);
        ASSERT_EQ(rowsOf.size(), 12u);
        // The first two rows both fall due on the joining date: the deposit, then the rent for the
        // rest of that month.
        EXPECT_EQ(rowsOf[0].text(u"Type"), "Advance");
        EXPECT_EQ(rowsOf[0].text(u"Rent"), t.text(u"SecurityDeposit"));
        EXPECT_EQ(rowsOf[0].date(u"DueDate"), doj);
        // Reminders are counted for rent rows only, so the advance row holds NULL here while rent
        // rows hold "0" to "3".
        EXPECT_TRUE(rowsOf[0].isNull(u"SMSSent"));
        EXPECT_EQ(rowsOf[1].date(u"DueDate"), doj);
        // The daily rate is a year's rent over 365, charged from the joining date up to the first
        // of the month after the form. With a rent of 6000 and joining on 10 March that is 197.26
        // for 22 days, 4339.73, rounded to 4340.
        const double firstRent = t.number(u"Rent") * 12 / 365 * doj.daysTo(formMonth.addMonths(1));
        EXPECT_EQ(rowsOf[1].number(u"Rent"), std::nearbyint(firstRent));
        for (int k = 1; k < 12; ++k) {
            EXPECT_EQ(rowsOf[k].text(u"Type"), "Rent");
            EXPECT_TRUE(QStringList({"0", "1", "2", "3"}).contains(rowsOf[k].text(u"SMSSent")));
            EXPECT_EQ(rowsOf[k].text(u"Email"), t.text(u"EmailID"));
            // Full months start at the third row: for a form in March, k = 2 is due on 1 April and
            // k = 11 on 1 January.
            if (k >= 2) {
                EXPECT_EQ(rowsOf[k].date(u"DueDate"), formMonth.addMonths(k - 1));
                EXPECT_EQ(rowsOf[k].text(u"Rent"), t.text(u"Rent"));
            }
        }
    }
}

TEST_F(DemoDataSet, NoticesPreBookingsAndBirthdaysArePresent)
{
    int leavingSoon = 0, bookedVacant = 0, bookedOccupied = 0;
    for (const Row& bed : rows("SELECT * FROM RoomGraph")) {
        const QDate leaving = bed.date(u"LeavingOn");
        // Up to and including 22 December, matching the VacantShowDays setting of 7. There is no
        // lower limit, so a leaving date already past would count as well.
        if (leaving.isValid() && leaving <= kToday.addDays(7))
            ++leavingSoon;
        const QString pre = bed.text(u"PreBooked");
        // PreBooked has three states: "Yes" for an open booking, "No" for one used up by an
        // admission, and NULL for a bed that was never booked.
        if (pre == QLatin1String("Yes")) {
            (bed.text(u"Vacant") == QLatin1String("Yes") ? bookedVacant : bookedOccupied)++;
            // Trimmed because a used-up booking leaves a single space in the name, which would
            // otherwise pass as a name.
            EXPECT_FALSE(bed.text(u"PreName").trimmed().isEmpty());
            EXPECT_EQ(bed.text(u"PReMobile").size(), 10);
            EXPECT_TRUE(bed.date(u"WillJoin").isValid());
            EXPECT_GT(bed.number(u"Amount"), 0);
        } else if (pre == QLatin1String("No")) { // taken up by an admission
            EXPECT_EQ(bed.text(u"PreName"), " ");
            EXPECT_EQ(bed.text(u"PReMobile"), " ");
            EXPECT_TRUE(bed.isNull(u"WillJoin"));
            EXPECT_EQ(bed.text(u"Amount"), "0");
        } else {
            EXPECT_TRUE(bed.isNull(u"PreBooked"));
            EXPECT_TRUE(bed.isNull(u"PreName"));
        }
    }
    EXPECT_GE(leavingSoon, 1);
    EXPECT_GE(bookedVacant, 1);
    EXPECT_GE(bookedOccupied, 1);
    EXPECT_EQ(bookedVacant + bookedOccupied, summary.preBookings);
    // Notices may also lie further ahead than a week, so they can outnumber the beds counted here.
    EXPECT_GE(summary.notices, leavingSoon);

    const Rows today = db().query("SELECT * FROM BDayDetails WHERE BDay = ? AND BMonth = ?",
                                  {QStringLiteral("15"), QStringLiteral("Dec")});
    EXPECT_EQ(int(today.size()), summary.birthdaysToday);
    EXPECT_GE(today.size(), 1u);
    EXPECT_LE(today.size(), 6u);
    int staying = 0;
    // A settlement clears the name and mobile on the bed, so a match in RoomGraph means that the
    // person still lives there.
    for (const Row& b : today)
        staying += int(db().query("SELECT * FROM RoomGraph WHERE StudentName = ? AND Mobile = ?",
                                  {b.text(u"BdayName"), b.text(u"BdayMobile")})
                           .size());
    EXPECT_GE(staying, 1);
    for (const Row& b : rows("SELECT * FROM BDayDetails")) {
        // The day is text with a leading zero, such as "05"; the lookup by day above compares it
        // as text.
        EXPECT_EQ(b.text(u"BDay").size(), 2);
        EXPECT_TRUE(kMonths.contains(b.text(u"BMonth")));
        EXPECT_EQ(b.text(u"Wished"), "No");
        EXPECT_EQ(b.text(u"RunToday"), "No");
    }
}

TEST(DemoData, SameSeedGivesTheSameRowsAndAnotherSeedOthers)
{
    // Three installations, because a filled one refuses a second fill.
    kvtest::TestInstallation a(kToday), b(kToday), c(kToday);
    fillDemoData(a.db(), smallSet(11));
    fillDemoData(b.db(), smallSet(11));
    fillDemoData(c.db(), smallSet(12));
    const QStringList first = dump(a.db());
    EXPECT_EQ(first, dump(b.db()));
    EXPECT_NE(first, dump(c.db()));
}

TEST(DemoData, RefusesAnInstallationThatHoldsDataOrOptionsOutOfRange)
{
    kvtest::TestInstallation inst(kToday);
    // A single bed, entered by hand, is enough to count as existing data.
    inst.db().exec(
        "INSERT INTO RoomGraph (MasterRoomNo, RoomNo, Vacant, Status) VALUES (?, ?, ?, ?)",
        {QStringLiteral("101"), QStringLiteral(" A"), QStringLiteral("Yes"), QStringLiteral("Active")});
    try {
        fillDemoData(inst.db(), smallSet());
        FAIL() << "filled an installation with rooms";
    } catch (const DemoDataError& e) {
        // The message has to name the table that stands in the way.
        EXPECT_NE(std::string(e.what()).find("RoomGraph"), std::string::npos) << e.what();
    }
    // The hand-made bed is untouched and no settings row appeared, so the refusal came before the
    // first write.
    EXPECT_EQ(inst.db().query("SELECT * FROM RoomGraph").size(), 1u);
    EXPECT_TRUE(inst.db().query("SELECT * FROM PGDetails").empty());

    kvtest::TestInstallation empty(kToday);
    // Each pair breaks one limit by a single step and leaves the other value valid.
    for (auto [beds, admissions] : {std::pair{0, 10}, std::pair{kDemoMaxBeds + 1, 10}, std::pair{10, -1},
                                    std::pair{10, kDemoMaxAdmissions + 1}}) {
        DemoOptions o = smallSet();
        o.beds = beds;
        o.admissions = admissions;
        EXPECT_THROW(fillDemoData(empty.db(), o), DemoDataError) << beds << " " << admissions;
    }
    // The refused attempts must leave nothing behind, as the same installation has to accept the
    // fill that follows.
    EXPECT_TRUE(empty.db().query("SELECT * FROM RoomGraph").empty());
    EXPECT_TRUE(empty.db().query("SELECT * FROM PGDetails").empty());
    // Fewer admissions than beds leaves beds that were never let.
    DemoOptions few = smallSet();
    // 20 admissions can occupy at most 20 of the 50 beds, so at least 30 stay as room setup made
    // them.
    few.admissions = 20;
    EXPECT_EQ(fillDemoData(empty.db(), few).admissions, 20);
    // The same options are refused the second time, now because the installation holds data.
    EXPECT_THROW(fillDemoData(empty.db(), few), DemoDataError);
}

// Years of monthly rent for thousands of tenants run the rent series past 32767: every
// month paid has its own receipt, each number given once, on from the start number.
TEST(DemoData, ReceiptNumbersRunOnPastTheSixteenBitRangeOnALongHistory)
{
    kvtest::TestInstallation inst(kToday);
    // Eighty tenancies per bed, so that the rent receipts stretch over a long history.
    DemoOptions o = smallSet();
    o.beds = 100;
    o.admissions = 8000;
    const DemoSummary s = fillDemoData(inst.db(), o);
    EXPECT_EQ(s.advanceReceipts, 8000);
    for (const char* type : {"Advance", "Rent"}) {
        const Row top =
            inst.db().first("SELECT max(SerialNumber) AS top, min(SerialNumber) AS low, count(*) AS n, "
                            "count(DISTINCT SerialNumber) AS d FROM Reciepts WHERE Type = ?",
                            {QString::fromLatin1(type)});
        EXPECT_EQ(top.integer(u"low"), 101) << type;
        // With 101 as the lowest number, 100 + n as the highest and n distinct values, the series
        // has neither gaps nor repeats, without reading the rows one by one.
        EXPECT_EQ(top.integer(u"top"), 100 + top.integer(u"n")) << type;
        EXPECT_EQ(top.integer(u"n"), top.integer(u"d")) << type;
    }
    // The last number is 100 plus the count, so passing 32767 takes at least 32668 rent receipts.
    EXPECT_GT(
        inst.db().first("SELECT max(SerialNumber) AS top FROM Reciepts WHERE Type = 'Rent'").integer(u"top"),
        32767);
    // Everyone who paid rent has a receipt for it, former tenants included.
    const Row settledWithoutRent = inst.db().first(
        "SELECT count(*) AS n FROM Settelements WHERE TotalRent <> '0' AND AmountPaid = SecurityDeposite");
    // Paying exactly the deposit means no rent was received. A few such tenancies are allowed, but
    // fewer than one settlement in twenty.
    EXPECT_LT(settledWithoutRent.integer(u"n"), s.settlements / 20);
    EXPECT_GT(s.rentReceipts, s.settlements);
}

} // namespace
