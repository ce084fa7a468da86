// A bed typed with stray blanks or in another case names its bed row, and every rule that
// takes a bed stores the bed's own full number; rows stored under such a text earlier are
// repaired when the database is opened. Every bed list comes in one order.

#include "AdmissionFixture.h"

#include "accounts/Receipts.h"
#include "accounts/Settlement.h"
#include "core/Beds.h"
#include "core/Schema.h"
#include "tenancy/BedLookup.h"
#include "tenancy/Notice.h"
#include "tenancy/PreBooking.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;

namespace {

QStringList column(Db& db, const char* sql, const Params& p = {})
{
    QStringList out;
    for (const Row& r : db.query(sql, p))
        out << r.text(u"RoomNo");
    return out;
}

TEST(BedNumbers, EveryRuleStoresTheBedsOwnNumber)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15));
    Db& db = inst.db();
    const QDate today = inst.ctx.today();
    const struct {
        QString room;
        QString typed;
    } cases[] = {
        {"101", " 101 A"}, {"102", "102  A"}, {"103", "103 a"}, {"104", "104 A "}, {"105", "  105   A"},
    };
    int form = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        admtest::addBed(db, c.room, " A");
        const QString bed = c.room + " A";

        PreBookRequest pre{c.typed, today.addDays(3), "ASHA", "9000000001", "500"};
        EXPECT_EQ(AddDatatoSettels(db, pre).result, PreBookResult::Saved);
        EXPECT_EQ(db.first("SELECT PreName FROM RoomGraph WHERE MasterRoomNo = ?", {c.room}).text(u"PreName"),
                  "ASHA");

        const SaveOutcome o =
            saveAdmission(db, admtest::admission(QString::number(++form), c.typed), nullptr, today);
        ASSERT_TRUE(o.ok()) << o.message.toStdString();
        EXPECT_EQ(o.saved.bed(), bed);
        EXPECT_EQ(column(db, "SELECT RoomNo FROM TenantDetails WHERE FormNo = ?", {o.saved.formNo()}),
                  QStringList{bed});
        EXPECT_EQ(column(db, "SELECT DISTINCT RoomNo FROM RepaymentSchedule WHERE StudentName = ?",
                         {o.saved.name()})
                      .filter(c.room),
                  QStringList{bed});
        EXPECT_EQ(db.first("SELECT Vacant FROM RoomGraph WHERE MasterRoomNo = ?", {c.room}).text(u"Vacant"),
                  "No");

        accounts::ReceiptInput receipt;
        receipt.series = accounts::Series::Rent;
        receipt.bed = c.typed;
        receipt.amount = "12000";
        receipt.paymentDate = today;
        const auto saved = accounts::saveReceipt(db, receipt, 0, today);
        ASSERT_EQ(saved.status, accounts::ReceiptStatus::Saved);
        EXPECT_EQ(saved.receipt.bed, bed);
        EXPECT_EQ(saved.receipt.name, "RAVI KUMAR"); // the bed's rows were found
        EXPECT_EQ(db.first("SELECT RoomNo FROM Reciepts WHERE SerialNumber = ? AND Type = 'Rent'",
                           {saved.receipt.number})
                      .text(u"RoomNo"),
                  bed);

        const auto notice = saveNotice(db, c.typed, today, today.addDays(30));
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->bed.bed, bed);
        EXPECT_EQ(notice->bed.recordedIntimation, today);

        const accounts::SettlementFigures f = accounts::loadSettlement(db, c.typed, today, 30);
        EXPECT_EQ(f.bed, bed);
        ASSERT_TRUE(f.hasAdmission);
        accounts::SettlementInput settle;
        settle.bed = c.typed;
        settle.deduction = "1000";
        settle.deduction1 = "0";
        settle.chequeAmount = money::text(accounts::finalPayout(f, money::rupees(1000), 0));
        const auto settled = accounts::saveSettlement(db, settle, today, 30);
        ASSERT_EQ(settled.status, accounts::SettlementStatus::Settled);
        EXPECT_EQ(column(db, "SELECT RoomNo FROM Settelements WHERE RoomNo LIKE ?", {c.room + "%"}),
                  QStringList{bed});
        EXPECT_EQ(db.first("SELECT Vacant FROM RoomGraph WHERE MasterRoomNo = ?", {c.room}).text(u"Vacant"),
                  "Yes");
    }
    // A text that names no bed is refused by the rules that store a bed.
    EXPECT_EQ(saveAdmission(db, admtest::admission("00090", "1 01 A"), nullptr, today).kind,
              SaveOutcome::UnknownBed);
    accounts::ReceiptInput stray;
    stray.bed = "999 A";
    stray.amount = "10";
    stray.paymentDate = today;
    EXPECT_EQ(accounts::saveReceipt(db, stray, 0, today).status, accounts::ReceiptStatus::NoBed);
    EXPECT_FALSE(saveNotice(db, "999 A", today, today).has_value());
}

// Rows an earlier version stored under the typed text: a database from before the repair
// (no record of its steps) is repaired at its next open, once.
TEST(BedNumbers, RowsStoredUnderATypedBedAreRepairedWhenTheDatabaseOpens)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15));
    Db& db = inst.db();
    admtest::addBed(db, "101", " A", "No", "No");
    admtest::addBed(db, "102", " A");
    // Two beds with one key (room "105" and "105 "): which one a text meant is unknown.
    admtest::addBed(db, "105", " A");
    admtest::addBed(db, "105 ", " A");
    const char* tables[] = {"TenantDetails", "RepaymentSchedule", "Reciepts", "Settelements"};
    const QStringList stored = {" 101 A", "102  A", "101 a ", " 105 A", "999 Z", "101 A"};
    for (const char* t : tables)
        for (const QString& bed : stored)
            db.exec(std::string("INSERT INTO ") + t + " (RoomNo) VALUES (?)", {bed});
    auto bedsOf = [&](const char* table) {
        return column(inst.db(), (std::string("SELECT RoomNo FROM ") + table + " ORDER BY rowid").c_str());
    };

    // A database made by this version needs no repair and gets none at open.
    inst.ctx.db.reset();
    ASSERT_TRUE(openDatabase(inst.ctx));
    for (const char* t : tables)
        EXPECT_EQ(bedsOf(t), stored) << t;

    // The same rows in a database from before the repair.
    inst.db().exec("DROP TABLE SchemaUpgrades");
    inst.ctx.db.reset();
    ASSERT_TRUE(openDatabase(inst.ctx));
    const QStringList repaired = {"101 A", "102 A", "101 A", " 105 A", "999 Z", "101 A"};
    for (const char* t : tables)
        EXPECT_EQ(bedsOf(t), repaired) << t;
    EXPECT_TRUE(upgradeDone(inst.db(), kUpgradeBedNumbers));
    // Once repaired there is nothing left to do, and later opens do not look again.
    EXPECT_EQ(repairBedNumbers(inst.db()), 0);
    inst.db().exec("INSERT INTO Reciepts (RoomNo) VALUES (?)", {QStringLiteral(" 102 A")});
    inst.ctx.db.reset();
    ASSERT_TRUE(openDatabase(inst.ctx));
    EXPECT_EQ(bedsOf("Reciepts"), repaired + QStringList{QStringLiteral(" 102 A")});
}

TEST(BedNumbers, EveryBedListHasOneOrder)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15));
    Db& db = inst.db();
    // Rooms whose order depends on case: by room without regard to case, then by bed.
    admtest::addBed(db, "B1", " B", "No", "No");
    admtest::addBed(db, "a2", " A", "No", "No");
    admtest::addBed(db, "B1", " A", "No", "No");
    admtest::addBed(db, "A10", " A", "No", "No");
    admtest::addBed(db, "b1", " C", "Yes", "Yes");
    admtest::addBed(db, "a2", " B", "Yes", "Yes");
    admtest::addBed(db, "A1", " A", "No", "Yes");
    EXPECT_EQ(occupiedBeds(db), (QStringList{"A10 A", "a2 A", "B1 A", "B1 B"}));
    EXPECT_EQ(loadBedNumbers(db, BedList::Vacant), (QStringList{"A1 A", "a2 B", "b1 C"}));
    EXPECT_EQ(vacantBeds(db), loadBedNumbers(db, BedList::Vacant));
    EXPECT_EQ(vacantBedsFor(db, "F"), (QStringList{"a2 B", "b1 C"}));
    EXPECT_EQ(vacantBedsFor(db, "M"), (QStringList{"A1 A"}));
    EXPECT_EQ(loadBedNumbers(db, BedList::All),
              (QStringList{"A1 A", "A10 A", "a2 A", "a2 B", "B1 A", "B1 B", "b1 C"}));
}

} // namespace
