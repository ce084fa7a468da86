/*
 * Splits full bed numbers into room and letter, and rewrites stored bed keys that match no bed
 * exactly. The repair indexes the beds of RoomGraph by a normalised key, then looks up each stray
 * key of four tables and replaces it when exactly one bed fits. Both public repairs run it in a
 * transaction; the Once form also records that it was done.
 */
#include "Beds.h"

#include "Db.h"
#include "Schema.h"

#include <QHash>

namespace kv {
namespace {

constexpr const char* kBeds = "SELECT MasterRoomNo, RoomNo FROM RoomGraph";

// Per bed-keyed table: the stored bed keys that are no bed's full number, and their repair.
struct KeyedTable {
    const char* stray;
    const char* repair;
};
// The IS NOT NULL filters matter: a single NULL in a NOT IN list would keep every row from
// matching, and no stray key would be found.
constexpr KeyedTable kKeyedTables[] = {
    {"SELECT DISTINCT RoomNo FROM TenantDetails WHERE RoomNo NOT IN (SELECT MasterRoomNo || RoomNo "
     "FROM RoomGraph WHERE MasterRoomNo IS NOT NULL AND RoomNo IS NOT NULL)",
     "UPDATE TenantDetails SET RoomNo = ? WHERE RoomNo = ?"},
    {"SELECT DISTINCT RoomNo FROM RepaymentSchedule WHERE RoomNo NOT IN (SELECT MasterRoomNo || RoomNo "
     "FROM RoomGraph WHERE MasterRoomNo IS NOT NULL AND RoomNo IS NOT NULL)",
     "UPDATE RepaymentSchedule SET RoomNo = ? WHERE RoomNo = ?"},
    {"SELECT DISTINCT RoomNo FROM Reciepts WHERE RoomNo NOT IN (SELECT MasterRoomNo || RoomNo "
     "FROM RoomGraph WHERE MasterRoomNo IS NOT NULL AND RoomNo IS NOT NULL)",
     "UPDATE Reciepts SET RoomNo = ? WHERE RoomNo = ?"},
    {"SELECT DISTINCT RoomNo FROM Settelements WHERE RoomNo NOT IN (SELECT MasterRoomNo || RoomNo "
     "FROM RoomGraph WHERE MasterRoomNo IS NOT NULL AND RoomNo IS NOT NULL)",
     "UPDATE Settelements SET RoomNo = ? WHERE RoomNo = ?"},
};

// Bed keys compare without regard to case, as the bed lookups do.
QString keyText(const QString& room, const QString& letter)
{
    // The separator keeps room and letter apart, so different splits of the same text can't give
    // equal keys.
    return room.trimmed().toCaseFolded() + u'\x1f' + letter.toCaseFolded();
}

int repairInTransaction(Db& db)
{
    // Every bed's full number by its key; a key shared by two beds repairs nothing.
    QHash<QString, QStringList> beds;
    for (const Row& r : db.query(kBeds)) {
        QStringList& numbers = beds[keyText(r.text(u"MasterRoomNo"), r.text(u"RoomNo"))];
        const QString number = r.text(u"MasterRoomNo") + r.text(u"RoomNo");
        // Rows repeating the same number count once, so two entries mean an ambiguous key.
        if (!numbers.contains(number))
            numbers << number;
    }
    int changed = 0;
    for (const KeyedTable& t : kKeyedTables) {
        for (const Row& r : db.query(t.stray)) {
            const QString stored = r.text(u"RoomNo");
            const BedKey key = bedKeyOf(stored);
            if (key.room.isEmpty())
                continue;
            const QStringList numbers = beds.value(keyText(key.room, key.letter));
            // With beds "101" and "-A" in RoomGraph, a stored "101 -A" becomes "101-A". No match
            // or several leave the row alone.
            if (numbers.size() == 1)
                changed += db.exec(t.repair, {numbers.front(), stored});
        }
    }
    return changed;
}

} // namespace

BedKey bedKeyOf(const QString& fullBed)
{
    const QString t = fullBed.trimmed();
    // The last two characters are the letter, so a shorter text has no room part. The empty key
    // makes the repair skip it.
    if (t.size() < 3)
        return {};
    return {t.left(t.size() - 2).trimmed(), t.right(2)};
}

int repairBedNumbers(Db& db)
{
    Db::Transaction tx(db);
    const int changed = repairInTransaction(db);
    tx.commit();
    return changed;
}

int repairBedNumbersOnce(Db& db)
{
    if (upgradeDone(db, kUpgradeBedNumbers))
        return 0;
    Db::Transaction tx(db);
    const int changed = repairInTransaction(db);
    // Marked inside the transaction, so the mark and the repaired rows are committed together.
    markUpgradeDone(db, kUpgradeBedNumbers);
    tx.commit();
    return changed;
}

} // namespace kv
