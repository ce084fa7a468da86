#include "tenancy/RentSchedule.h"

#include "core/Db.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;

namespace {

struct ScheduleCase {
    const char* name;
    const char* rent;
    QDate joining;
    QDate today;
    const char* firstRent;
    QDate firstFullDue; // due date of row 3; rows 4 to 12 follow month by month
};

class ScheduleTable : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleTable, TwelveRowsAsComputed)
{
    const ScheduleCase& c = GetParam();
    const Schedule s = DraftRepaySchedule("5000", c.rent, c.joining, c.today);

    EXPECT_TRUE(s[0].advance);
    EXPECT_EQ(s[0].rent, "5000");
    EXPECT_EQ(s[0].due, c.joining);
    EXPECT_FALSE(s[1].advance);
    EXPECT_EQ(s[1].rent, c.firstRent);
    EXPECT_EQ(s[1].due, c.joining);
    for (int k = 0; k < 10; ++k) {
        const ScheduleRow& r = s[size_t(k + 2)];
        EXPECT_FALSE(r.advance);
        EXPECT_EQ(r.rent, c.rent);
        EXPECT_EQ(r.due, c.firstFullDue.addMonths(k)) << "row " << k + 3;
        EXPECT_EQ(r.due.day(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleTable,
    ::testing::Values(
        // 9125 x 12 / 365 x 22 = 6600; full rents 1 January to 1 October.
        ScheduleCase{"WorkedExample", "9125", {2026, 12, 10}, {2026, 12, 15}, "6600", {2027, 1, 1}},
        // A whole 31-day month: 10000 x 372 / 365 = 10191.78.
        ScheduleCase{"FirstOf31DayMonth", "10000", {2026, 12, 1}, {2026, 12, 1}, "10192", {2027, 1, 1}},
        // A whole 30-day month: 10000 x 360 / 365 = 9863.01.
        ScheduleCase{"FirstOf30DayMonth", "10000", {2026, 11, 1}, {2026, 11, 20}, "9863", {2026, 12, 1}},
        // 10 February of a leap year: 20 days; 9125 x 12 / 365 x 20 = 6000.
        ScheduleCase{"FebruaryOfLeapYear", "9125", {2028, 2, 10}, {2028, 2, 10}, "6000", {2028, 3, 1}},
        // Written in January of a leap year: every due date on the first.
        ScheduleCase{"JanuaryOfLeapYear", "9125", {2028, 1, 21}, {2028, 1, 21}, "3300", {2028, 2, 1}},
        // Entered late: 20 November to 31 December, 42 days, carried by the first rent.
        ScheduleCase{"LateAdmission", "9125", {2026, 11, 20}, {2026, 12, 15}, "12600", {2027, 1, 1}},
        // Joining after the current month: its own month is prorated (19 days), full rents after it.
        ScheduleCase{"FutureJoining", "9125", {2027, 2, 10}, {2026, 12, 15}, "5700", {2027, 3, 1}},
        // Joining later in the current month itself stays as computed.
        ScheduleCase{"LaterThisMonth", "9125", {2026, 12, 31}, {2026, 12, 15}, "300", {2027, 1, 1}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& i) { return std::string(i.param.name); });

class ScheduleRowsTest : public ::testing::Test {
protected:
    kvtest::TestInstallation inst;
    ScheduleOwner owner{"101 A", "RAVI KUMAR", "9876543210", "ravi@example.com"};
    Rows rows()
    {
        return inst.db().query("SELECT * FROM RepaymentSchedule WHERE RoomNo = ? ORDER BY rowid",
                               {owner.bed});
    }
};

TEST_F(ScheduleRowsTest, StoredRowsCarryTheOwnerAndReminderStateAndReplaceTheLiveSet)
{
    const Schedule s = DraftRepaySchedule("5000", "9125", {2026, 12, 10}, {2026, 12, 15});
    writeSchedule(inst.db(), owner, s);
    // A settled stay of the same tenant in the same bed stays as history.
    inst.db().exec("UPDATE RepaymentSchedule SET Status = 'No'");
    writeSchedule(inst.db(), owner, s);
    EXPECT_EQ(deleteLiveSchedule(inst.db(), owner.bed, owner.name, owner.mobile), 12);
    writeSchedule(inst.db(), owner, s);

    const Rows all = rows();
    ASSERT_EQ(all.size(), 24u);
    const Rows live(all.begin() + 12, all.end());
    EXPECT_EQ(live[0].text(u"Type"), "Advance");
    EXPECT_TRUE(live[0].isNull(u"SMSSent"));
    EXPECT_EQ(live[1].text(u"Rent"), "6600");
    EXPECT_EQ(live[11].date(u"DueDate"), QDate(2027, 10, 1));
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(live[i].text(u"Status"), "Yes");
        EXPECT_EQ(live[i].text(u"StudentName"), owner.name);
        EXPECT_EQ(live[i].text(u"Mobile"), owner.mobile);
        EXPECT_EQ(live[i].text(u"Email"), owner.email);
        if (i > 0) {
            EXPECT_EQ(live[i].text(u"Type"), "Rent");
            EXPECT_EQ(live[i].text(u"SMSSent"), "0");
        }
    }
}

TEST_F(ScheduleRowsTest, RewriteKeepsTheReminderStateOfUnchangedDueDates)
{
    writeSchedule(inst.db(), owner, DraftRepaySchedule("5000", "9125", {2026, 12, 10}, {2026, 12, 15}));
    inst.db().exec("UPDATE RepaymentSchedule SET SMSSent = '2' WHERE DueDate = '2027-01-01'");
    const ReminderStates kept = liveReminderStates(inst.db(), owner.bed, owner.name, owner.mobile);
    deleteLiveSchedule(inst.db(), owner.bed, owner.name, owner.mobile);
    writeSchedule(inst.db(), owner, DraftRepaySchedule("5000", "9500", {2026, 12, 10}, {2026, 12, 15}), kept);

    const Rows all = rows();
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[2].text(u"SMSSent"), "2");
    EXPECT_EQ(all[2].text(u"Rent"), "9500");
    EXPECT_EQ(all[3].text(u"SMSSent"), "0");
    EXPECT_TRUE(all[0].isNull(u"SMSSent"));
}

} // namespace
