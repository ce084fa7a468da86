#include "BedTotals.h"

#include "Db.h"

#include <string>

namespace kv::bed_totals {
namespace {

// One row per bed (bed numbers compare as every text column does, without case). Amounts are
// in paise, as kv_paise reads the stored text. The month end is one row of its own table.
constexpr const char* kTables = R"SQL(
CREATE TABLE IF NOT EXISTS BedTotals (
    RoomNo TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    DueRows INTEGER NOT NULL DEFAULT 0,
    Due INTEGER NOT NULL DEFAULT 0,
    LastRow INTEGER,
    StudentName TEXT COLLATE NOCASE,
    Mobile TEXT COLLATE NOCASE,
    Email TEXT COLLATE NOCASE,
    Receipts INTEGER NOT NULL DEFAULT 0,
    Received INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS BedTotalsThrough (
    Id INTEGER NOT NULL PRIMARY KEY,
    Through DATE NOT NULL);
)SQL";

// A bed's rent side from its live rows, as the board adds them up: count, sum, and the
// contact of the row with the highest rowid. "@" stands for the bed; its row is made first
// when it has none. (Plain scalar subqueries: the SQLite this program links crashes on a
// row-value assignment inside a trigger, and has no upsert.)
#define KV_LIVE_RENT_OF_BED                                                                          \
    " FROM RepaymentSchedule WHERE Status = 'Yes' AND RoomNo = @ AND DueDate BETWEEN '1800-01-01' " \
    "AND (SELECT Through FROM BedTotalsThrough WHERE Id = 1))"
#define KV_LAST_RENT_ROW(column) \
    column " = (SELECT " column " FROM RepaymentSchedule WHERE rowid = BedTotals.LastRow)"
#define KV_NEW_BED "INSERT INTO BedTotals (RoomNo) SELECT @ WHERE NOT EXISTS (SELECT 1 FROM BedTotals WHERE RoomNo = @); "

constexpr const char* kRentOfBed =
    KV_NEW_BED
    "UPDATE BedTotals SET DueRows = (SELECT count(*)" KV_LIVE_RENT_OF_BED
    ", Due = (SELECT coalesce(sum(kv_paise(Rent)), 0)" KV_LIVE_RENT_OF_BED
    ", LastRow = (SELECT max(rowid)" KV_LIVE_RENT_OF_BED " WHERE RoomNo = @; "
    "UPDATE BedTotals SET " KV_LAST_RENT_ROW("StudentName") ", " KV_LAST_RENT_ROW("Mobile") ", "
    KV_LAST_RENT_ROW("Email") " WHERE RoomNo = @;";

#define KV_LIVE_RECEIPTS_OF_BED " FROM Reciepts WHERE Active = 'Yes' AND RoomNo = @)"
constexpr const char* kReceiptsOfBed =
    KV_NEW_BED
    "UPDATE BedTotals SET Receipts = (SELECT count(*)" KV_LIVE_RECEIPTS_OF_BED
    ", Received = (SELECT coalesce(sum(kv_paise(Amount)), 0)" KV_LIVE_RECEIPTS_OF_BED " WHERE RoomNo = @;";

// The columns whose change can move a bed's figures; a reminder's flag (SMSSent) is not one.
constexpr const char* kRentColumns = "RoomNo, StudentName, Mobile, Email, Rent, DueDate, Status";
constexpr const char* kReceiptColumns = "RoomNo, Amount, Active";

std::string withBed(const char* body, const std::string& bed)
{
    std::string sql;
    for (const char* p = body; *p; ++p) {
        if (*p == '@')
            sql += bed;
        else
            sql += *p;
    }
    return sql;
}

// A trigger that refreshes the bed of `row` (NEW or OLD) when that row is live.
std::string trigger(const std::string& name, const char* event, const char* table, const char* row,
                    const char* flag, const char* body)
{
    const std::string bed = std::string(row) + ".RoomNo";
    return "CREATE TRIGGER IF NOT EXISTS " + name + " AFTER " + event + " ON " + table + " FOR EACH ROW WHEN "
        + row + "." + flag + " = 'Yes' COLLATE NOCASE AND " + bed + " IS NOT NULL BEGIN " + withBed(body, bed)
        + " END;";
}

struct TriggerDef {
    const char* name;
    const char* event; // INSERT, DELETE or UPDATE (of the columns that move a figure)
    const char* table;
    const char* row;
};

constexpr TriggerDef kTriggers[] = {
    {"TR_BedTotals_RentAdded", "INSERT", "RepaymentSchedule", "NEW"},
    {"TR_BedTotals_RentRemoved", "DELETE", "RepaymentSchedule", "OLD"},
    {"TR_BedTotals_RentChangedFrom", "UPDATE", "RepaymentSchedule", "OLD"},
    {"TR_BedTotals_RentChangedTo", "UPDATE", "RepaymentSchedule", "NEW"},
    {"TR_BedTotals_ReceiptAdded", "INSERT", "Reciepts", "NEW"},
    {"TR_BedTotals_ReceiptRemoved", "DELETE", "Reciepts", "OLD"},
    {"TR_BedTotals_ReceiptChangedFrom", "UPDATE", "Reciepts", "OLD"},
    {"TR_BedTotals_ReceiptChangedTo", "UPDATE", "Reciepts", "NEW"},
};

std::string triggers()
{
    std::string sql;
    for (const TriggerDef& t : kTriggers) {
        const bool rent = std::string(t.table) == "RepaymentSchedule";
        std::string event = t.event;
        if (event == "UPDATE")
            event += std::string(" OF ") + (rent ? kRentColumns : kReceiptColumns);
        sql += trigger(t.name, event.c_str(), t.table, t.row, rent ? "Status" : "Active",
                       rent ? kRentOfBed : kReceiptsOfBed);
    }
    return sql;
}

constexpr const char* kThrough = "SELECT Through FROM BedTotalsThrough WHERE Id = 1";
constexpr const char* kClearThrough = "DELETE FROM BedTotalsThrough";
constexpr const char* kSetThrough = "INSERT INTO BedTotalsThrough (Id, Through) VALUES (1, ?)";
constexpr const char* kClear = "DELETE FROM BedTotals";
constexpr const char* kRentOfAll =
    "INSERT INTO BedTotals (RoomNo, DueRows, Due, LastRow, StudentName, Mobile, Email) "
    "SELECT RoomNo, count(*), sum(kv_paise(Rent)), max(rowid), StudentName, Mobile, Email "
    "FROM RepaymentSchedule WHERE Status = 'Yes' AND DueDate BETWEEN '1800-01-01' AND ? "
    "AND RoomNo IS NOT NULL GROUP BY RoomNo";
// Beds with receipts but no rent counted get their row, then every row its receipts.
constexpr const char* kReceiptBeds =
    "INSERT INTO BedTotals (RoomNo) SELECT RoomNo FROM Reciepts WHERE Active = 'Yes' AND RoomNo IS NOT NULL "
    "AND NOT EXISTS (SELECT 1 FROM BedTotals t WHERE t.RoomNo = Reciepts.RoomNo) GROUP BY RoomNo";
#define KV_LIVE_RECEIPTS_OF_ROW " FROM Reciepts WHERE Active = 'Yes' AND RoomNo = BedTotals.RoomNo)"
constexpr const char* kReceiptsOfAll = "UPDATE BedTotals SET Receipts = (SELECT count(*)" KV_LIVE_RECEIPTS_OF_ROW
                                       ", Received = (SELECT coalesce(sum(kv_paise(Amount)), 0)"
                                       KV_LIVE_RECEIPTS_OF_ROW;

} // namespace

const char* const kRead = "SELECT RoomNo, DueRows, Due, StudentName, Mobile, Email, Receipts, Received "
                          "FROM BedTotals WHERE Due - Received > ?";

QDate monthEnd(const QDate& day) { return QDate(day.year(), day.month(), day.daysInMonth()); }

void ensureTable(Db& db)
{
    db.script(kTables);
    db.script(triggers());
}

std::optional<QDate> through(Db& db)
{
    try {
        for (const Row& r : db.query(kThrough)) {
            const QDate d = r.date(u"Through");
            if (d.isValid())
                return d;
        }
    } catch (const DbError&) {
        // A database from before the totals.
    }
    return std::nullopt;
}

void bringTo(Db& db, const QDate& monthEnd)
{
    if (through(db) != monthEnd)
        rebuild(db, monthEnd);
}

void dropTriggers(Db& db)
{
    db.script(kTables);
    db.exec(kClearThrough);
    for (const TriggerDef& t : kTriggers)
        db.exec(std::string("DROP TRIGGER IF EXISTS ") + t.name);
}

void rebuild(Db& db, const QDate& monthEnd)
{
    Db::Transaction tx(db);
    ensureTable(db);
    db.exec(kClear);
    db.exec(kClearThrough);
    db.exec(kSetThrough, {dateValue(monthEnd)});
    db.exec(kRentOfAll, {dateValue(monthEnd)});
    db.exec(kReceiptBeds);
    db.exec(kReceiptsOfAll);
    tx.commit();
}

} // namespace kv::bed_totals
