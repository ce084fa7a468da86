#include "BedLookup.h"

#include <algorithm>

namespace kv::tenancy {
namespace {

constexpr const char* kAllBeds = "SELECT MasterRoomNo, RoomNo FROM RoomGraph ORDER BY MasterRoomNo, RoomNo";
constexpr const char* kOccupiedBeds =
    "SELECT MasterRoomNo, RoomNo FROM RoomGraph WHERE Vacant = 'No' ORDER BY MasterRoomNo, RoomNo";
constexpr const char* kAnyBed = "SELECT 1 AS n FROM RoomGraph LIMIT 1";
constexpr const char* kBedRow = "SELECT * FROM RoomGraph WHERE MasterRoomNo = ? AND RoomNo = ?";
constexpr const char* kActiveAdmissions =
    "SELECT * FROM TenantDetails WHERE RoomNo = ? AND Status = 'Active' ORDER BY rowid";
constexpr const char* kBedAdmissions = "SELECT * FROM TenantDetails WHERE RoomNo = ? ORDER BY RoomNo, rowid";
constexpr const char* kOccupantAdmissions =
    "SELECT * FROM TenantDetails WHERE StudentName = ? AND Mobile = ? ORDER BY RoomNo, rowid";

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QStringList loadBedNumbers(Db& db, BedList which)
{
    QStringList beds;
    for (const Row& r : db.query(which == BedList::All ? kAllBeds : kOccupiedBeds))
        beds << bedNumberOf(r);
    std::stable_sort(beds.begin(), beds.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return beds;
}

bool hasBeds(Db& db) { return db.first(kAnyBed).columnCount() > 0; }

std::optional<Row> readBedRow(Db& db, const QString& fullBed)
{
    const BedKey bed = bedKeyOf(fullBed);
    if (bed.room.isEmpty())
        return std::nullopt;
    Row r = db.first(kBedRow, {bed.room, bed.letter});
    if (r.columnCount() == 0)
        return std::nullopt;
    return r;
}

QString bedNumberOf(const Row& bedRow) { return bedRow.text(u"MasterRoomNo") + bedRow.text(u"RoomNo"); }

std::optional<Row> occupantAdmission(Db& db, const QString& fullBedNo, const QString& name,
                                     const QString& mobile, AdmissionFallback fallback)
{
    const Rows active = db.query(kActiveAdmissions, {fullBedNo});
    if (!active.empty()) {
        for (auto it = active.rbegin(); it != active.rend(); ++it)
            if (same(it->text(u"StudentName"), name) && same(it->text(u"Mobile"), mobile))
                return *it;
        return active.back();
    }
    if (fallback == AdmissionFallback::ByOccupant && name.isEmpty() && mobile.isEmpty())
        return std::nullopt;
    const Rows rows = fallback == AdmissionFallback::FromBed ? db.query(kBedAdmissions, {fullBedNo})
                                                             : db.query(kOccupantAdmissions, {name, mobile});
    if (rows.empty())
        return std::nullopt;
    return rows.back();
}

} // namespace kv::tenancy
