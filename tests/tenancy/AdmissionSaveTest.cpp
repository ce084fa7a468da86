/*
 * Checks the storage side of an admission by calling saveAdmission and its query helpers straight
 * on a test database, without a screen. A save with a null third argument is a new admission; an
 * update passes what loadAdmission returned, which carries the row's id and the values as they
 * were stored. The tests read the tenant, work, birthday, bed and repayment tables afterwards. For
 * saves that must not go through, they compare a text snapshot of those five tables taken before
 * and after.
 */
#include "AdmissionFixture.h"

#include "tenancy/BedRows.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;
using namespace admtest;

namespace {

// Passed to each save as today's date, so ages and schedules do not depend on the day the tests
// run.
const QDate kToday(2026, 12, 15);

class AdmissionSaveTest : public ::testing::Test {
protected:
    // Bed letters are stored with a leading blank, so room "101" and bed " A" read together as
    // "101 A". The "Yes" marks 102 A as a ladies' bed. 101 A starts out pre-booked, so a new
    // admission has something to clear.
    void SetUp() override
    {
        addBed(db(), "101", " A");
        addBed(db(), "101", " B");
        addBed(db(), "102", " A", "Yes");
        preBook(db(), "101", " A");
    }
    Db& db() { return inst.db(); }
    Row bedRow(const QString& room, const QString& bed)
    {
        // The bed must be given with its leading blank, as in " A", or no row matches.
        return db().first("SELECT * FROM RoomGraph WHERE MasterRoomNo = ? AND RoomNo = ?", {room, bed});
    }
    // Everything the save touches, as text, to compare before and after a refused save.
    QString snapshot()
    {
        // Rows come in rowid order, so a row deleted and written again in another place changes
        // the text as well.
        QString out;
        for (const char* t :
             {"TenantDetails", "TempTenantDetails", "BDayDetails", "RoomGraph", "RepaymentSchedule"})
            for (const Row& r : db().query(std::string("SELECT * FROM ") + t + " ORDER BY rowid")) {
                // The separator keeps neighbouring values apart: "ab", "c" and "a", "bc" give
                // different texts.
                for (int i = 0; i < r.columnCount(); ++i)
                    out += r.at(i).toString() + "|";
                out += "\n";
            }
        return out;
    }

    kvtest::TestInstallation inst{kToday};
};

TEST_F(AdmissionSaveTest, NewAdmissionWritesEveryRowTogether)
{
    // The number goes in as "12" and is stored as "00012".
    const SaveOutcome o = saveAdmission(db(), admission("12"), nullptr, kToday);
    ASSERT_TRUE(o.ok()) << o.message.toStdString();

    const Rows tenants = db().query("SELECT * FROM TenantDetails");
    ASSERT_EQ(tenants.size(), 1u);
    const Row& t = tenants[0];
    EXPECT_EQ(t.text(u"FormNo"), "00012");
    EXPECT_EQ(t.text(u"StudentName"), "RAVI KUMAR");
    EXPECT_EQ(t.text(u"Status"), "Active");
    // From 3 May 2009 to 15 December 2026 is 17 full years; the birthday in 2026 has passed.
    EXPECT_EQ(t.text(u"Age"), "17"); // completed years
    EXPECT_EQ(t.date(u"DOJ"), QDate(2026, 12, 10));
    EXPECT_EQ(t.date(u"DOB"), QDate(2009, 5, 3));

    const Rows work = db().query("SELECT * FROM TempTenantDetails");
    ASSERT_EQ(work.size(), 1u);
    // The work table must hold a copy of the tenant row. Columns are matched by name, so their
    // order in the two tables does not matter.
    for (int i = 0; i < t.columnCount(); ++i)
        EXPECT_EQ(work[0].value(t.columnName(i)), t.at(i)) << t.columnName(i).toStdString();

    const Rows birthdays = db().query("SELECT * FROM BDayDetails");
    ASSERT_EQ(birthdays.size(), 1u);
    // The day is text of two digits and the month is a name, not a number.
    EXPECT_EQ(birthdays[0].text(u"BDay"), "03");
    EXPECT_EQ(birthdays[0].text(u"BMonth"), "May");
    EXPECT_EQ(birthdays[0].text(u"Wished"), "No");
    EXPECT_EQ(birthdays[0].text(u"RunToday"), "No");
    EXPECT_EQ(birthdays[0].text(u"BdayName"), "RAVI KUMAR");
    EXPECT_EQ(birthdays[0].text(u"BdayMobile"), "9876543210");

    // The bed takes over the tenant's data, and its pre-booking is reset in the same save.
    const Row bed = bedRow("101", " A");
    EXPECT_EQ(bed.text(u"Vacant"), "No");
    EXPECT_EQ(bed.text(u"StudentName"), "RAVI KUMAR");
    EXPECT_EQ(bed.text(u"Mobile"), "9876543210");
    EXPECT_EQ(bed.text(u"SecurityDeposit"), "5000");
    EXPECT_EQ(bed.date(u"DOB"), QDate(2009, 5, 3));
    EXPECT_EQ(bed.text(u"PreBooked"), "No");
    EXPECT_EQ(bed.text(u"Amount"), "0");
    // A cleared name or mobile is a single blank, not an empty text, while the date below becomes
    // NULL.
    EXPECT_EQ(bed.text(u"PreName"), " ");
    EXPECT_EQ(bed.text(u"PReMobile"), " ");
    EXPECT_TRUE(bed.isNull(u"WillJoin"));

    EXPECT_EQ(rowCount(db(), "RepaymentSchedule"), 12);
    // The first rent is for part of a month. 6600 fits 22 days, 10 to 31 December, at 300 a day,
    // and a monthly 9125 comes to 300 a day as 9125 x 12 / 365.
    EXPECT_EQ(
        db().first("SELECT Rent FROM RepaymentSchedule WHERE Type = 'Rent' ORDER BY rowid").text(u"Rent"),
        "6600");
    // The neighbouring bed in the same room must not be touched.
    EXPECT_EQ(bedRow("101", " B").text(u"Vacant"), "Yes");
}

// A failure at any step leaves the database exactly as it was.
TEST_F(AdmissionSaveTest, AFailureAtAnyStepStoresNothing)
{
    // Each trigger breaks a different statement of the save. RAISE(ABORT) undoes only the failing
    // statement and leaves the transaction open, so saveAdmission has to roll the earlier steps
    // back itself. The RepaymentSchedule trigger waits for the June 2027 row, so it fails when
    // part of the schedule may already be written. All are named f, so one DROP serves for each.
    const char* const triggers[] = {
        "CREATE TRIGGER f BEFORE INSERT ON TenantDetails BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TRIGGER f BEFORE INSERT ON BDayDetails BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TRIGGER f BEFORE UPDATE OF Vacant ON RoomGraph BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TRIGGER f BEFORE UPDATE OF PreBooked ON RoomGraph BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TRIGGER f BEFORE INSERT ON RepaymentSchedule WHEN NEW.DueDate = '2027-06-01' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TRIGGER f BEFORE DELETE ON TempTenantDetails BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TRIGGER f BEFORE INSERT ON TempTenantDetails BEGIN SELECT RAISE(ABORT, 'injected'); END",
    };
    // SQLite triggers fire per row: without a row to delete, the BEFORE DELETE trigger would never
    // run.
    db().exec("INSERT INTO TempTenantDetails (FormNo) VALUES ('00001')");
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        const QString before = snapshot();
        db().exec(trigger);
        const SaveOutcome o = saveAdmission(db(), admission(), nullptr, kToday);
        EXPECT_EQ(o.kind, SaveOutcome::Failed);
        // The database's own error text has to reach the message, after the general opening.
        EXPECT_TRUE(o.message.contains("injected")) << o.message.toStdString();
        EXPECT_TRUE(o.message.startsWith("The admission could not be saved"));
        // Dropped before the next round, which creates a trigger of the same name.
        db().exec("DROP TRIGGER f");
        EXPECT_EQ(snapshot(), before);
    }
    // And with the fault gone the same admission saves.
    EXPECT_TRUE(saveAdmission(db(), admission(), nullptr, kToday).ok());
}

TEST_F(AdmissionSaveTest, RefusedAdmissionsStoreNothingAndSaySo)
{
    ASSERT_TRUE(saveAdmission(db(), admission("00012", "101 A"), nullptr, kToday).ok());
    // Only the status changes. The bed stays marked as taken, which the last case below relies on.
    db().exec("UPDATE TenantDetails SET Status = 'De-Activate'");
    struct Case {
        const char* formNo;
        const char* bed;
        SaveOutcome::Kind kind;
        const char* text;
    };
    // Each case has one reason to be refused: the number cases name the vacant 101 B, the bed
    // cases use the free number 13. "12" and "00012" are the same number once filled with zeros.
    const Case cases[] = {
        {"12", "101 B", SaveOutcome::DuplicateFormNo, kDuplicateFormNo}, // also a settled one's number
        {"00012", "101 B", SaveOutcome::DuplicateFormNo, kDuplicateFormNo},
        {"12A", "101 B", SaveOutcome::BadFormNo, "The form number must be made of digits only"},
        {"", "101 B", SaveOutcome::BadFormNo, "The form number must be made of digits only"},
        {"13", "109 Z", SaveOutcome::UnknownBed, "There is no bed \"109 Z\""},
        {"13", "101 A", SaveOutcome::BedTaken, "The bed \"101 A\" is not vacant"},
    };
    // Taken once for all the cases, so a row left behind by any of them shows up at the end.
    const QString before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formNo);
        const SaveOutcome o = saveAdmission(db(), admission(c.formNo, c.bed), nullptr, kToday);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_TRUE(o.message.startsWith(QString::fromUtf8(c.text))) << o.message.toStdString();
    }
    EXPECT_EQ(snapshot(), before);
    // A lower-case bed letter names the same bed.
    EXPECT_TRUE(saveAdmission(db(), admission("13", "101 b"), nullptr, kToday).ok());
}

TEST_F(AdmissionSaveTest, UpdateReplacesOnlyTheLoadedRowAndKeepsWhatItShould)
{
    ASSERT_TRUE(saveAdmission(db(), admission("00012", "101 A"), nullptr, kToday).ok());
    // An older duplicate of the number, from before numbers were checked.
    db().exec("INSERT INTO TenantDetails (FormNo, StudentName, Status, RoomNo) "
              "VALUES ('00012', 'OTHER TENANT', 'Active', '101 B')");
    // Has to follow the first save, since a new admission clears the bed's pre-booking. The update
    // must leave this one alone.
    preBook(db(), "101", " A"); // somebody pre-books the bed for after this tenant
    db().exec("UPDATE RepaymentSchedule SET SMSSent = '1' WHERE DueDate = '2027-01-01'");
    db().exec("UPDATE BDayDetails SET RunToday = 'Yes'");

    auto loaded = loadAdmission(db(), "00012");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->record.name(), "RAVI KUMAR");
    // Two rows now carry 00012, so the number no longer identifies the admission; the row id does.
    const qlonglong rowId = loaded->rowId;
    // Changes go into a copy. loaded keeps the old name and mobile, by which the rows belonging to
    // the admission are found.
    Admission changed = loaded->record;
    changed.set("StudentName", "RAVI K");
    changed.set("Mobile", "9876500000");
    changed.set("Rent", "9500");
    const SaveOutcome o = saveAdmission(db(), changed, &*loaded, kToday);
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    EXPECT_EQ(o.rowId, rowId);

    // rowid is not part of *, so it is selected under a name of its own.
    const Rows tenants = db().query("SELECT rowid AS id, * FROM TenantDetails ORDER BY rowid");
    ASSERT_EQ(tenants.size(), 2u);
    EXPECT_EQ(tenants[0].integer(u"id"), rowId);
    EXPECT_EQ(tenants[0].text(u"StudentName"), "RAVI K");
    EXPECT_EQ(tenants[0].text(u"Rent"), "9500");
    EXPECT_EQ(tenants[1].text(u"StudentName"), "OTHER TENANT");

    const Rows birthdays = db().query("SELECT * FROM BDayDetails");
    // The birthday row is changed or replaced, not added to, although both name and mobile differ.
    ASSERT_EQ(birthdays.size(), 1u);
    EXPECT_EQ(birthdays[0].text(u"BdayName"), "RAVI K");
    EXPECT_EQ(birthdays[0].text(u"BdayMobile"), "9876500000");
    EXPECT_EQ(birthdays[0].text(u"RunToday"), "Yes"); // same birthday: already greeted this year

    EXPECT_EQ(bedRow("101", " A").text(u"PreBooked"), "Yes");
    EXPECT_EQ(bedRow("101", " A").text(u"PreName"), "ASHA");

    // The old schedule was found by the loaded name and mobile; one live set remains.
    const Rows schedule = db().query("SELECT * FROM RepaymentSchedule ORDER BY rowid");
    // Still 12 rows and not 24: the old schedule is gone.
    ASSERT_EQ(schedule.size(), 12u);
    EXPECT_EQ(schedule[0].text(u"StudentName"), "RAVI K");
    // The mark set on the 2027-01-01 row survives the rebuild, while the row after it is still
    // unsent and has the new rent.
    EXPECT_EQ(schedule[2].text(u"SMSSent"), "1");
    EXPECT_EQ(schedule[3].text(u"SMSSent"), "0");
    EXPECT_EQ(schedule[3].text(u"Rent"), "9500");

    // A settled admission cannot be saved again.
    db().exec("UPDATE TenantDetails SET Status = 'De-Activate' WHERE rowid = ?", {rowId});
    // Taken after the status change, so only the refused save could alter it.
    const QString before = snapshot();
    auto settled = loadAdmission(db(), "00012");
    ASSERT_TRUE(settled);
    // A settled admission can still be loaded; the flag tells the caller, and the save refuses it.
    EXPECT_TRUE(settled->settled);
    const SaveOutcome refused = saveAdmission(db(), settled->record, &*settled, kToday);
    EXPECT_EQ(refused.kind, SaveOutcome::Settled);
    EXPECT_EQ(refused.message,
              "This admission was closed by a settlement and cannot be saved again. "
              "Nothing was changed.");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(AdmissionSaveTest, FormNumberProposalReadsNumbers)
{
    struct Case {
        QStringList stored;
        const char* start;
        const char* proposal;
    };
    // The proposal is the highest stored number plus 1. The start number counts only while nothing
    // is stored, and an empty one counts as 0. Numbers are compared as numbers: as text, "99999"
    // would come after "100000" and give 100000 again. "ABC" is passed over.
    const Case cases[] = {
        {{}, "100", "101"},
        {{}, "", "1"},
        {{"00009", "00010"}, "100", "11"},
        {{"99999", "100000"}, "0", "100001"},
        {{"00012", "ABC", "7"}, "0", "13"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty table, otherwise the numbers of the case before would
        // count.
        db().exec("DELETE FROM TenantDetails");
        for (const QString& f : c.stored)
            db().exec("INSERT INTO TenantDetails (FormNo, Status) VALUES (?, 'Active')", {f});
        EXPECT_EQ(proposeFormNo(db(), c.start), c.proposal) << c.stored.join(",").toStdString();
    }
    // Fills up to five digits, never shortens a longer number, and leaves an empty text empty.
    EXPECT_EQ(zeroFill("1"), "00001");
    EXPECT_EQ(zeroFill("1234"), "01234");
    EXPECT_EQ(zeroFill("12345"), "12345");
    EXPECT_EQ(zeroFill("123456"), "123456");
    EXPECT_EQ(zeroFill(""), "");
}

TEST_F(AdmissionSaveTest, ListsCountsAndBedsBySex)
{
    ASSERT_TRUE(saveAdmission(db(), admission("1", "101 A"), nullptr, kToday).ok());
    Admission second = admission("2", "101 B");
    second.set("BookedBy", "desk");
    second.set("Reference", "50% OFF_");
    second.set("RefMobile", "9111111111");
    ASSERT_TRUE(saveAdmission(db(), second, nullptr, kToday).ok());
    // Settles the second admission by its status only, so its bed 101 B stays taken.
    db().exec("UPDATE TenantDetails SET Status = 'De-Activate' WHERE FormNo = '00002'");

    EXPECT_EQ(vacantBeds(db()), QStringList{"102 A"});
    // 102 A is a ladies' bed, and both beds of 101 are taken, so men get an empty list. An unknown
    // sex gets no beds either.
    EXPECT_EQ(vacantBedsFor(db(), "F"), QStringList{"102 A"});
    EXPECT_EQ(vacantBedsFor(db(), "M"), QStringList{});
    EXPECT_EQ(vacantBedsFor(db(), ""), QStringList{});
    // The total includes the settled admission.
    EXPECT_EQ(admissionCount(db()), 2);
    // One of the two was booked by "desk" in small letters, so the count ignores case.
    EXPECT_EQ(bookedByCount(db(), "DESK"), 2);
    EXPECT_EQ(referenceCount(db(), "50% OFF_"), 1);
    EXPECT_EQ(referenceCount(db(), "50%"), 0); // wildcards match themselves only
    EXPECT_EQ(referenceMobile(db(), "50% OFF_"), "9111111111");
    // Both admissions have the same city, which is listed once.
    EXPECT_EQ(choiceList(db(), ChoiceList::City), QStringList{"Pune"});
    EXPECT_EQ(activeFormNos(db()), QStringList{"00001"});
    // The short "1" finds the stored "00001".
    EXPECT_TRUE(activeFormNoInUse(db(), "1"));
    EXPECT_FALSE(activeFormNoInUse(db(), "2")); // settled: no warning

    // A fresh bed is needed, as the save has cleared the pre-booking of 101 A.
    addBed(db(), "103", " A");
    preBook(db(), "103", " A");
    EXPECT_EQ(preBookingNotice(db(), "103 A"), "This room is Pre-Booked by ASHA | 9000000001 on 20-12-2026");
    EXPECT_EQ(preBookingNotice(db(), "102 A"), "");
}

} // namespace
