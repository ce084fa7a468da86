/*
 * Exercises the settlement of a tenant leaving a bed, from computing the figures to saving them,
 * against a test database. The fixture first writes two closed stays and one current stay, so the
 * tests can tell whether old rows leak into the current sums. loadSettlement derives dates, rent
 * and payments; saveSettlement works the payout out again, compares it with the text the screen
 * held, and on agreement records the settlement, closes the stay and frees the bed. The remaining
 * tests cover the board afterwards, a bed with no active admission, a write that fails midway and
 * a payout below zero.
 */
#include "AccountsFixture.h"

#include "accounts/Settlement.h"
#include "board/BoardRules.h"
#include "tenancy/BedLookup.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

// Lies after both the notice of 1 Dec and the requested leaving date of 10 Dec, but before 31 Dec,
// when the 30 days of notice end. The expected figures below all hang on this day.
const QDate kToday(2026, 12, 15);

// Asha stays in 101 A since 10 Aug 2026 (deposit 5000, first rent 6600, 9125 a month from
// 1 Sep), gave notice on 1 Dec to leave on 10 Dec; the notice period is 30 days. She had
// stayed in 205 B and, earlier, in this very bed.
struct SettlementRules : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so the updates and the trigger made in
    // one test do not carry over to the next.
    kvtest::TestInstallation inst{kToday};
    Db& db() { return inst.db(); }

    void SetUp() override
    {
        writeBusiness(db(), Business{});
        addBed(db(), "101", " A", "ASHA", "9800000001", QDate(2026, 12, 1), QDate(2026, 12, 10), true);
        addBed(db(), "205", " B");
        // The earlier stays, settled: their rows are closed.
        admit(db(),
              {"205 B", "ASHA", "9800000001", "old@example.com", QDate(2025, 2, 1), QDate(2025, 2, 1), "4000",
               "6000", "De-Activate", "7"});
        admit(db(),
              {"101 A", "ASHA", "9800000001", "old@example.com", QDate(2026, 1, 1), QDate(2026, 1, 1), "4000",
               "6000", "De-Activate", "8"});
        // This has no WHERE clause, so it must run before the current admission is written. Placed
        // after it, it would also close the current schedule, and the count of 12 open rows in the
        // failed-write test would not hold.
        db().exec("UPDATE RepaymentSchedule SET Status = 'No'");
        // An inactive receipt on the same bed, there to be ignored. Were it counted, the amount
        // paid would come to 65000 instead of 45000.
        addReceipt(db(), "101 A", "20000", 1, "Rent", "No");
        admit(db(),
              {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
        addReceipt(db(), "101 A", "5000", 1, "Advance");
        addReceipt(db(), "101 A", "40000", 2);
    }
    // Builds what the settlement screen would submit: the payout is the text shown to the user,
    // and d and d1 are the two deductions. With the default deductions the matching payout is
    // 45000 - 43100 - 1000 = 900, which is why most tests pass "900".
    SettlementInput input(const QString& payout, const QString& d = "1000", const QString& d1 = "0")
    {
        return {"101 A", d, d1, "123456", "STATE BANK OF INDIA", payout};
    }
};

} // namespace

// One load per notice case: a notice shorter than the notice period, no notice at all, and a stay
// longer than the rent schedule. Each case rewrites the dates in RoomGraph and loads again, since
// the figures are returned as a snapshot.
TEST_F(SettlementRules, FiguresFollowTheNoticeRuleAndTheCurrentTenancyOnly)
{
    const SettlementFigures f = loadSettlement(db(), "101 A", kToday, 30);
    EXPECT_TRUE(f.occupied);
    EXPECT_TRUE(f.intimated);
    EXPECT_TRUE(f.hasAdmission);
    EXPECT_EQ(f.name, "ASHA");
    EXPECT_EQ(f.email, "asha@example.com");
    EXPECT_EQ(f.joining, QDate(2026, 8, 10));
    EXPECT_EQ(f.intimatedOn, QDate(2026, 12, 1));
    EXPECT_EQ(f.leavingOn, QDate(2026, 12, 31)); // 10 Dec moved to the end of the notice
    EXPECT_EQ(f.deposit, money::rupees(5000));
    EXPECT_EQ(f.totalRent, money::rupees(6600 + 4 * 9125)); // rent due up to 31 Dec
    // The advance of 5000 counts as money paid, together with the later 40000. The deposit is
    // therefore already inside this sum and is not added again in the payout.
    EXPECT_EQ(f.amountPaid, money::rupees(45000));
    EXPECT_EQ(finalPayout(f, kDefaultDeduction, 0), money::rupees(900));
    EXPECT_FALSE(f.stayOutrunsSchedule());
    EXPECT_EQ(loadSettlementSettings(db()).intimationDays, 30);
    EXPECT_EQ(loadSettlementSettings(db()).bankName, "STATE BANK OF INDIA");
    EXPECT_EQ(kv::tenancy::occupiedBeds(db()), QStringList{"101 A"});

    // Without a notice: intimation today, leaving after the notice period.
    db().exec("UPDATE RoomGraph SET IntimatedOn = NULL, LeavingOn = NULL");
    const SettlementFigures n = loadSettlement(db(), "101 A", kToday, 30);
    EXPECT_FALSE(n.intimated);
    EXPECT_EQ(n.intimatedOn, kToday);
    // 15 Dec 2026 plus 30 days.
    EXPECT_EQ(n.leavingOn, QDate(2027, 1, 14));
    EXPECT_EQ(notIntimatedMessage(n.name),
              "ASHA is not yet intimated me, that he or she want to leave from here...");

    // A stay past the twelfth row is told; rent stops with the last row.
    db().exec("UPDATE RoomGraph SET IntimatedOn = '2027-07-01', LeavingOn = '2027-08-01'");
    // Notice on 1 Jul 2027 ends on 31 Jul, so the later date of 1 Aug stands. The rents charged
    // are the first 6600 and ten full months, September to June, which leaves July without rent in
    // the total.
    const SettlementFigures longStay = loadSettlement(db(), "101 A", kToday, 30);
    EXPECT_TRUE(longStay.stayOutrunsSchedule());
    EXPECT_EQ(longStay.chargedUntil, QDate(2027, 6, 30));
    EXPECT_EQ(longStay.totalRent, money::rupees(6600 + 10 * 9125));
    EXPECT_EQ(
        scheduleOutrunMessage(longStay),
        "The stay runs past the rent schedule: its last rent covers up to 30-Jun-2027, so no rent after "
        "that day is in \"Total Rent\".");
}

// Follows one settlement through each table it touches, then tries to settle the same bed again.
TEST_F(SettlementRules, SettlingClosesTheCurrentStayAndFreesTheBed)
{
    // The screen still showed 900 when the deduction was emptied: the save recomputes (an
    // emptied deduction counts as zero), shows 1900 and writes nothing until saved again.
    const SettlementResult res = saveSettlement(db(), input("900", ""), kToday, 30);
    // Without the deduction the payout is 45000 - 43100 = 1900, which differs from the 900
    // submitted. The result carries the new figure so that the caller can show it and submit it in
    // turn.
    ASSERT_EQ(res.status, SettlementStatus::PayoutChanged);
    EXPECT_EQ(res.payout, money::rupees(1900));
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Settelements"), 0);

    // The same input with the recomputed payout now agrees, so this call is the one that writes.
    ASSERT_EQ(saveSettlement(db(), input("1900", ""), kToday, 30).status, SettlementStatus::Settled);

    const Rows s = db().query("SELECT * FROM Settelements");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].text(u"RoomNo"), "101 A");
    EXPECT_EQ(s[0].text(u"StudentName"), "ASHA");
    EXPECT_EQ(s[0].text(u"Email"), "asha@example.com");
    EXPECT_EQ(s[0].text(u"JoingDate"), "2026-08-10");
    EXPECT_EQ(s[0].text(u"Intimatedon"), "2026-12-01");
    EXPECT_EQ(s[0].text(u"LeavingOn"), "2026-12-31");
    EXPECT_EQ(s[0].text(u"ChequeDate"), "2026-12-15");
    EXPECT_EQ(s[0].text(u"SecurityDeposite"), "5000");
    EXPECT_EQ(s[0].text(u"TotalRent"), "43100");
    EXPECT_EQ(s[0].text(u"AmountPaid"), "45000");
    EXPECT_EQ(s[0].text(u"Deduction"), "0");
    EXPECT_EQ(s[0].text(u"Deduction1"), "0");
    EXPECT_EQ(s[0].text(u"FinalPayout"), "1900");
    EXPECT_EQ(s[0].text(u"ChequeAmount"), "1900");
    EXPECT_EQ(s[0].text(u"ChequeNo"), "123456");
    // The settlement is written to a second table as well, with the same payout.
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM TempSettelements WHERE FinalPayout = '1900'"), 1);

    // The current admission is closed; the earlier stays are as they were.
    EXPECT_EQ(db().first("SELECT Status FROM TenantDetails WHERE FormNo = '1'").text(u"Status"),
              "De-Activate");
    // These counts span whole tables, not just bed 101 A. They can reach zero because the fixture
    // had already closed the rows of the earlier stays.
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM TenantDetails WHERE Status = 'Active'"), 0);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Active = 'Yes'"), 0);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM RepaymentSchedule WHERE Status = 'Yes'"), 0);

    const Row bed = db().first("SELECT * FROM RoomGraph WHERE MasterRoomNo = '101'");
    EXPECT_EQ(bed.text(u"Vacant"), "Yes");
    EXPECT_EQ(bed.text(u"StudentName"), "");
    EXPECT_EQ(bed.text(u"Mobile"), "");
    EXPECT_EQ(bed.text(u"SecurityDeposit"), "0");
    EXPECT_TRUE(bed.isNull(u"DOB"));
    EXPECT_TRUE(bed.isNull(u"IntimatedOn"));
    EXPECT_TRUE(bed.isNull(u"LeavingOn"));
    EXPECT_EQ(bed.text(u"PreBooked"), "Yes"); // the pre-booking stays
    EXPECT_EQ(bed.text(u"PreName"), "NEXT PERSON");
    EXPECT_EQ(bed.text(u"WillJoin"), "2027-01-10");

    // A second save, or a save on a vacant bed, changes nothing.
    EXPECT_EQ(saveSettlement(db(), input("1900"), kToday, 30).status, SettlementStatus::NotOccupied);
    // The refused call paired 1900 with the default deduction of 1000, which would not have
    // matched for the former stay either. Getting NotOccupied shows that a vacant bed is reported
    // ahead of a payout mismatch.
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Settelements"), 1);
    EXPECT_EQ(settlementSmsText("ASHA", res.payout),
              "Dear ASHA , we would like to inform you that, we had settled ur account and ur full n final "
              "amount is "
              "Rs. 1900 Thanking you");
    EXPECT_TRUE(
        settlementSmsText("ASHA", -money::rupees(250)).endsWith("final amount is Rs. -250 Thanking you"));
    EXPECT_EQ(settlementFileBase("101 A", kToday), "101 A 15-Dec-2026");
}

TEST_F(SettlementRules, TheBoardShowsTheBedVacantWithNothingOwed)
{
    // A pre-booking survives settling, as the previous test shows, so it is removed here to let
    // the board state depend on the settlement alone.
    db().exec("UPDATE RoomGraph SET PreBooked = 'No'");
    ASSERT_EQ(saveSettlement(db(), input("900"), kToday, 30).status, SettlementStatus::Settled);
    // The board is read for 30 Dec, a day before the settled leaving date. The bed must already
    // count as vacant, because settling cleared its row.
    const board::BoardGrid grid = board::loadBoardGrid(db(), kToday.addDays(15));
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[0].bed(), u"101 A");
    EXPECT_EQ(grid.rows[0].state, board::BedState::Vacant);
    // Both beds of the fixture: 101 A, just freed, and 205 B, which had no tenant.
    EXPECT_EQ(grid.counts.vacant, 2);
    EXPECT_EQ(grid.leavingTicker, "");
    const auto dues = accounts::duesOfBeds(db(), {"101 A"}, kToday);
    EXPECT_FALSE(dues[0].hasDue);
    EXPECT_DOUBLE_EQ(dues[0].balance(), 0);
}

TEST_F(SettlementRules, ABedWithoutAnActiveAdmissionIsNotSettled)
{
    // Leaves the bed marked as occupied while no admission is active, so the two records disagree.
    // The save must refuse and leave the bed as it is.
    db().exec("UPDATE TenantDetails SET Status = 'De-Activate'");
    const SettlementFigures f = loadSettlement(db(), "101 A", kToday, 30);
    EXPECT_FALSE(f.hasAdmission);
    EXPECT_EQ(saveSettlement(db(), input("900"), kToday, 30).status, SettlementStatus::NoAdmission);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Settelements"), 0);
    EXPECT_EQ(db().first("SELECT Vacant FROM RoomGraph WHERE MasterRoomNo = '101'").text(u"Vacant"), "No");
    EXPECT_EQ(noAdmissionMessage("101 A"),
              "No active admission is recorded for bed 101 A, so it cannot be settled. Nothing was changed.");
}

TEST_F(SettlementRules, AFailedWriteUndoesTheWholeSettlement)
{
    // Makes SQLite abort the update that frees the bed. Anything the same save wrote before that
    // point has to be rolled back, and the counts below must equal those the fixture set up.
    db().exec(
        "CREATE TRIGGER FailFree BEFORE UPDATE ON RoomGraph BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // A database failure reaches the caller as an exception, not as a SettlementStatus.
    EXPECT_THROW(saveSettlement(db(), input("900"), kToday, 30), DbError);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Settelements"), 0);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM TenantDetails WHERE Status = 'Active'"), 1);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Active = 'Yes'"), 2);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM RepaymentSchedule WHERE Status = 'Yes'"), 12);
}

TEST_F(SettlementRules, ANegativePayoutIsSavedAsItIs)
{
    // Cuts the 40000 receipt to 100, so only 5100 is paid against 43100 of rent. With deductions
    // of 1000 and 500 the payout is 5100 - 43100 - 1500 = -39500, meaning the tenant owes money.
    db().exec("UPDATE Reciepts SET Amount = '100' WHERE SerialNo = 'RR 2'");
    const SettlementFigures f = loadSettlement(db(), "101 A", kToday, 30);
    const money::Paise payout = finalPayout(f, kDefaultDeduction, money::rupees(500));
    EXPECT_EQ(payout, money::rupees(5100 - 43100 - 1500));
    // The negative amount passes through text and back, so the formatting and the parsing must
    // agree on the sign or the save would report a changed payout.
    ASSERT_EQ(saveSettlement(db(), input(money::text(payout), "1000", "500"), kToday, 30).status,
              SettlementStatus::Settled);
    EXPECT_EQ(db().first("SELECT FinalPayout FROM Settelements").text(u"FinalPayout"), "-39500");
}
