#include "BedRows.h"

#include "core/Db.h"

namespace kv::tenancy {
namespace {

constexpr const char* kVacateBed =
    "UPDATE RoomGraph SET StudentName = '', Mobile = '', SecurityDeposit = '0', Vacant = 'Yes', "
    "LeavingOn = NULL, IntimatedOn = NULL, DOB = NULL WHERE MasterRoomNo = ? AND RoomNo = ?";

} // namespace

BedKey bedKeyOf(const QString& fullBed)
{
    if (fullBed.size() < 2)
        return {fullBed.trimmed(), QString()};
    return {fullBed.left(fullBed.size() - 2).trimmed(), fullBed.right(2)};
}

int vacateBedRow(Db& db, const QString& fullBed)
{
    const BedKey key = bedKeyOf(fullBed);
    return db.exec(kVacateBed, {key.room, key.letter});
}

} // namespace kv::tenancy
