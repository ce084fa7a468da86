#include "BedTotals.h"

#include "Db.h"

#include <string>

// The first day of the dues window: a rent row counts from here to the month end.
#define KV_FIRST_DUE_DAY "1800-01-01"

// An amount's paise in built-in SQL only, read exactly as money::value reads the stored text:
// blanks around it (those QString::trimmed removes) ignored, an optional leading "-", digits
// with at most one "." and two decimals; anything else, NULL and empty text count as zero.
// The last check is money's own limit on the whole rupees.
#define KV_BLANKS                                                                                   \
    "char(32, 9, 10, 11, 12, 13, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, 8199, " \
    "8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)"
#define KV_TRIMMED(v) "trim(CAST(" v " AS TEXT), " KV_BLANKS ")"
#define KV_UNSIGNED(v) "ltrim(" KV_TRIMMED(v) ", '-')"
#define KV_PAISE_SQL(v)                                                                             \
    "CASE WHEN " KV_TRIMMED(v) " GLOB '*[0-9]*' AND " KV_TRIMMED(v) " NOT GLOB '*[^0-9.-]*' AND "    \
    KV_TRIMMED(v) " NOT GLOB '?*-*' AND " KV_TRIMMED(v) " NOT GLOB '*.*.*' AND "                    \
    KV_TRIMMED(v) " NOT GLOB '*.???*' AND CAST(" KV_UNSIGNED(v) " AS INTEGER) <= 11258999068426249 " \
    "THEN (CASE WHEN " KV_TRIMMED(v) " GLOB '-*' THEN -1 ELSE 1 END) * (CAST(" KV_UNSIGNED(v)      \
    " AS INTEGER) * 100 + CAST(substr(substr(" KV_UNSIGNED(v) ", instr(" KV_UNSIGNED(v)             \
    " || '.', '.') + 1) || '00', 1, 2) AS INTEGER)) ELSE 0 END"

namespace kv::bed_totals {
namespace {

// One row per bed (bed numbers compare as every text column does, without case). Amounts are
// in paise, read from the stored text by paiseSql. The month end is one row of its own table.
// The version of the triggers' bodies a database holds is kept by name, so that a program
// with changed bodies replaces those an earlier version made.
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
CREATE TABLE IF NOT EXISTS TriggerVersions (
    Name TEXT NOT NULL PRIMARY KEY,
    Version INTEGER NOT NULL);
)SQL";

// The bodies below, by version: 1 read amounts with kv_paise, a function only this program
// registers, so that no other SQLCipher client could write a receipt or a rent row; 2 reads
// them with built-in SQL only. Both give the same paise, so the figures stay as they are.
constexpr const char* kTriggerSet = "BedTotals";
constexpr int kTriggerVersion = 2;
constexpr const char* kVersionOf = "SELECT Version FROM TriggerVersions WHERE Name = ?";
constexpr const char* kForgetVersion = "DELETE FROM TriggerVersions WHERE Name = ?";
constexpr const char* kSetVersion = "INSERT INTO TriggerVersions (Name, Version) VALUES (?, ?)";

// The triggers keep each bed's figures by adding what a counted row brings and taking away
// what it took, so a write costs a few updates of one row whatever the bed's history. A
// counted row is a live one (Status or Active "Yes") with a bed; a rent row also has to fall
// due by the month end. "@" stands for the row (NEW or OLD). The contact is the counted rent
// row's with the highest rowid, looked up again only when that row goes.
// (Plain statements: the SQLite this program links has no upsert and crashes on a row-value
// assignment inside a trigger.)
constexpr const char* kNewBed =
    "INSERT INTO BedTotals (RoomNo) SELECT @.RoomNo "
    "WHERE NOT EXISTS (SELECT 1 FROM BedTotals WHERE RoomNo = @.RoomNo); ";

#define KV_THROUGH "(SELECT Through FROM BedTotalsThrough WHERE Id = 1)"
#define KV_LATER "LastRow IS NULL OR @.rowid > LastRow"
#define KV_LAST_OF_BED                                                                            \
    "(SELECT max(rowid) FROM RepaymentSchedule WHERE Status = 'Yes' AND RoomNo = @.RoomNo "        \
    "AND DueDate BETWEEN '" KV_FIRST_DUE_DAY "' AND " KV_THROUGH ")"
#define KV_CONTACT_OF_LAST(column) \
    column " = (SELECT " column " FROM RepaymentSchedule WHERE rowid = " KV_LAST_OF_BED ")"

constexpr const char* kRentCounted = "@.Status = 'Yes' COLLATE NOCASE AND @.RoomNo IS NOT NULL "
                                     "AND @.DueDate BETWEEN '" KV_FIRST_DUE_DAY "' AND " KV_THROUGH;
#define KV_PAISE(value) "(" KV_PAISE_SQL(value) ")"
constexpr const char* kRentAdded =
    "UPDATE BedTotals SET DueRows = DueRows + 1, Due = Due + " KV_PAISE("@.Rent") ", "
    "StudentName = CASE WHEN " KV_LATER " THEN @.StudentName ELSE StudentName END, "
    "Mobile = CASE WHEN " KV_LATER " THEN @.Mobile ELSE Mobile END, "
    "Email = CASE WHEN " KV_LATER " THEN @.Email ELSE Email END, "
    "LastRow = CASE WHEN " KV_LATER " THEN @.rowid ELSE LastRow END WHERE RoomNo = @.RoomNo;";
constexpr const char* kRentTaken =
    "UPDATE BedTotals SET DueRows = DueRows - 1, Due = Due - " KV_PAISE("@.Rent") " WHERE RoomNo = @.RoomNo; "
    "UPDATE BedTotals SET " KV_CONTACT_OF_LAST("StudentName") ", " KV_CONTACT_OF_LAST("Mobile") ", "
    KV_CONTACT_OF_LAST("Email") ", LastRow = " KV_LAST_OF_BED " WHERE RoomNo = @.RoomNo AND LastRow = @.rowid;";

constexpr const char* kReceiptCounted = "@.Active = 'Yes' COLLATE NOCASE AND @.RoomNo IS NOT NULL";
constexpr const char* kReceiptAdded =
    "UPDATE BedTotals SET Receipts = Receipts + 1, Received = Received + " KV_PAISE("@.Amount") " "
    "WHERE RoomNo = @.RoomNo;";
constexpr const char* kReceiptTaken =
    "UPDATE BedTotals SET Receipts = Receipts - 1, Received = Received - " KV_PAISE("@.Amount") " "
    "WHERE RoomNo = @.RoomNo;";

// The columns whose change can move a bed's figures; a reminder's flag (SMSSent) is not one.
constexpr const char* kRentColumns = "RoomNo, StudentName, Mobile, Email, Rent, DueDate, Status";
constexpr const char* kReceiptColumns = "RoomNo, Amount, Active";

std::string withValue(const std::string& text, const std::string& value)
{
    std::string sql;
    for (char c : text) {
        if (c == '@')
            sql += value;
        else
            sql += c;
    }
    return sql;
}
std::string withRow(const std::string& text, const char* row) { return withValue(text, row); }

struct TriggerDef {
    const char* name;
    const char* event; // INSERT, DELETE or UPDATE (of the columns that move a figure)
    const char* table;
    const char* row; // NEW: the row comes into the figures; OLD: it leaves them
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
        const bool comes = std::string(t.row) == "NEW";
        std::string event = t.event;
        if (event == "UPDATE")
            event += std::string(" OF ") + (rent ? kRentColumns : kReceiptColumns);
        const std::string body = comes ? std::string(kNewBed) + (rent ? kRentAdded : kReceiptAdded)
                                       : std::string(rent ? kRentTaken : kReceiptTaken);
        sql += "CREATE TRIGGER IF NOT EXISTS " + std::string(t.name) + " AFTER " + event + " ON " + t.table
            + " FOR EACH ROW WHEN " + withRow(rent ? kRentCounted : kReceiptCounted, t.row) + " BEGIN "
            + withRow(body, t.row) + " END;";
    }
    return sql;
}

constexpr const char* kThrough = "SELECT Through FROM BedTotalsThrough WHERE Id = 1";
constexpr const char* kClearThrough = "DELETE FROM BedTotalsThrough";
constexpr const char* kSetThrough = "INSERT INTO BedTotalsThrough (Id, Through) VALUES (1, ?)";
constexpr const char* kClear = "DELETE FROM BedTotals";
constexpr const char* kRentOfAll =
    "INSERT INTO BedTotals (RoomNo, DueRows, Due, LastRow, StudentName, Mobile, Email) "
    "SELECT RoomNo, count(*), sum(" KV_PAISE_SQL("Rent") "), max(rowid), StudentName, Mobile, Email "
    "FROM RepaymentSchedule WHERE Status = 'Yes' AND DueDate BETWEEN '" KV_FIRST_DUE_DAY "' AND ? "
    "AND RoomNo IS NOT NULL GROUP BY RoomNo";
// Beds with receipts but no rent counted get their row, then every row its receipts.
constexpr const char* kReceiptBeds =
    "INSERT INTO BedTotals (RoomNo) SELECT RoomNo FROM Reciepts WHERE Active = 'Yes' AND RoomNo IS NOT NULL "
    "AND NOT EXISTS (SELECT 1 FROM BedTotals t WHERE t.RoomNo = Reciepts.RoomNo) GROUP BY RoomNo";
#define KV_LIVE_RECEIPTS_OF_ROW " FROM Reciepts WHERE Active = 'Yes' AND RoomNo = BedTotals.RoomNo)"
constexpr const char* kReceiptsOfAll = "UPDATE BedTotals SET Receipts = (SELECT count(*)" KV_LIVE_RECEIPTS_OF_ROW
                                       ", Received = (SELECT coalesce(sum(" KV_PAISE_SQL("Amount") "), 0)"
                                       KV_LIVE_RECEIPTS_OF_ROW;

} // namespace

const char* const kRead = "SELECT RoomNo, DueRows, Due, StudentName, Mobile, Email, Receipts, Received "
                          "FROM BedTotals WHERE Due - Received > ?";

QDate firstDueDay() { return QDate::fromString(QStringLiteral(KV_FIRST_DUE_DAY), Qt::ISODate); }

QDate monthEnd(const QDate& day) { return QDate(day.year(), day.month(), day.daysInMonth()); }

std::string paiseSql(const std::string& value)
{
    return "(" + withValue(KV_PAISE_SQL("@"), value) + ")";
}

void ensureTable(Db& db)
{
    db.script(kTables);
    const QString set = QString::fromLatin1(kTriggerSet);
    const qlonglong stored = db.first(kVersionOf, {set}).integer(u"Version");
    if (stored > kTriggerVersion)
        return; // made by a later version of the program, whose bodies stay
    if (stored < kTriggerVersion) {
        for (const TriggerDef& t : kTriggers)
            db.exec(std::string("DROP TRIGGER IF EXISTS ") + t.name);
    }
    db.script(triggers());
    if (stored != kTriggerVersion) {
        db.exec(kForgetVersion, {set});
        db.exec(kSetVersion, {set, kTriggerVersion});
    }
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
    db.exec(kForgetVersion, {QString::fromLatin1(kTriggerSet)});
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
