/*
 * Reads full bed numbers from RoomGraph for the pick lists and chooses one TenantDetails row to
 * stand for a bed's occupant. The sorting is done in SQL and the code relies on it: a list keeps
 * the order of its rows, and the admission choice takes its row from the end. Nothing here writes
 * to the database.
 */
#include "BedLookup.h"

namespace kv::tenancy {
namespace {

// Rooms stored as text sort as text, so room "10" comes before room "9".
#define KV_BED_ORDER " ORDER BY MasterRoomNo COLLATE NOCASE, RoomNo COLLATE NOCASE"
constexpr const char* kAllBeds = "SELECT MasterRoomNo, RoomNo FROM RoomGraph" KV_BED_ORDER;
constexpr const char* kBedsByVacant =
    "SELECT MasterRoomNo, RoomNo FROM RoomGraph WHERE Vacant = ?" KV_BED_ORDER;
constexpr const char* kVacantBedsReserved =
    "SELECT MasterRoomNo, RoomNo FROM RoomGraph WHERE Vacant = 'Yes' AND Reservedfor = ?" KV_BED_ORDER;
#undef KV_BED_ORDER
constexpr const char* kAnyBed = "SELECT 1 AS n FROM RoomGraph LIMIT 1";
constexpr const char* kActiveAdmissions =
    "SELECT * FROM TenantDetails WHERE RoomNo = ? AND Status = 'Active' ORDER BY rowid";
constexpr const char* kBedAdmissions = "SELECT * FROM TenantDetails WHERE RoomNo = ? ORDER BY RoomNo, rowid";
// The bed is not in the condition, so the row found can belong to another bed. RoomNo sorts before
// rowid: the last row is from the bed that sorts last, not necessarily the newest.
constexpr const char* kOccupantAdmissions =
    "SELECT * FROM TenantDetails WHERE StudentName = ? AND Mobile = ? ORDER BY RoomNo, rowid";

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QStringList loadBedNumbers(Db& db, BedList which)
{
    Rows rows;
    switch (which) {
    case BedList::All:
        rows = db.query(kAllBeds);
        break;
    case BedList::Occupied:
        rows = db.query(kBedsByVacant, {QStringLiteral("No")});
        break;
    case BedList::Vacant:
        rows = db.query(kBedsByVacant, {QStringLiteral("Yes")});
        break;
    case BedList::VacantLadies:
        rows = db.query(kVacantBedsReserved, {QStringLiteral("Yes")});
        break;
    case BedList::VacantOthers:
        rows = db.query(kVacantBedsReserved, {QStringLiteral("No")});
        break;
    }
    QStringList beds;
    beds.reserve(qsizetype(rows.size()));
    for (const Row& r : rows)
        beds << bedNumberOf(r);
    return beds;
}

bool hasBeds(Db& db) { return db.first(kAnyBed).columnCount() > 0; }

std::optional<Row> occupantAdmission(Db& db, const QString& fullBedNo, const QString& name,
                                     const QString& mobile, AdmissionFallback fallback)
{
    const Rows active = db.query(kActiveAdmissions, {fullBedNo});
    if (!active.empty()) {
        // Goes from the highest rowid down. With active rows 3 (tenant A), 7 (B) and 9 (A), A gets
        // row 9 and B row 7; an unknown tenant gets 9 as well, because a bed with an active row
        // never reaches the fallback.
        for (auto it = active.rbegin(); it != active.rend(); ++it)
            if (same(it->text(u"StudentName"), name) && same(it->text(u"Mobile"), mobile))
                return *it;
        return active.back();
    }
    // Two blanks would otherwise match an admission stored with both columns empty.
    if (fallback == AdmissionFallback::ByOccupant && name.isEmpty() && mobile.isEmpty())
        return std::nullopt;
    const Rows rows = fallback == AdmissionFallback::FromBed ? db.query(kBedAdmissions, {fullBedNo})
                                                             : db.query(kOccupantAdmissions, {name, mobile});
    if (rows.empty())
        return std::nullopt;
    return rows.back();
}

} // namespace kv::tenancy
