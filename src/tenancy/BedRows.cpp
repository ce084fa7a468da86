#include "BedRows.h"

#include "core/Db.h"

namespace kv::tenancy {
namespace {

constexpr const char* kWritePreBooking =
    "UPDATE RoomGraph SET PreBooked = 'Yes', Amount = ?, WillJoin = ?, PreName = ?, PReMobile = ? "
    "WHERE MasterRoomNo = ? AND RoomNo = ?";
constexpr const char* kWriteNotice =
    "UPDATE RoomGraph SET LeavingOn = ?, IntimatedOn = ? WHERE MasterRoomNo = ? AND RoomNo = ?";

} // namespace

BedKey bedKeyOf(const QString& fullBed)
{
    if (fullBed.size() < 3)
        return {};
    return {fullBed.left(fullBed.size() - 2).trimmed(), fullBed.right(2)};
}

int writePreBooking(Db& db, const QString& fullBed, const PreBookingColumns& values)
{
    const BedKey key = bedKeyOf(fullBed);
    if (key.room.isEmpty())
        return 0;
    return db.exec(kWritePreBooking, {values.amount, dateValue(values.willJoin), values.name, values.mobile,
                                      key.room, key.letter});
}

int writeNotice(Db& db, const QString& fullBed, const QDate& intimatedOn, const QDate& leavingOn)
{
    const BedKey key = bedKeyOf(fullBed);
    if (key.room.isEmpty())
        return 0;
    return db.exec(kWriteNotice, {dateValue(leavingOn), dateValue(intimatedOn), key.room, key.letter});
}

} // namespace kv::tenancy
