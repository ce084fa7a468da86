#include "BedRows.h"

#include "core/Db.h"

namespace kv::tenancy {
namespace {

constexpr const char* kWritePreBooking =
    "UPDATE RoomGraph SET PreBooked = 'Yes', Amount = ?, WillJoin = ?, PreName = ?, PReMobile = ? "
    "WHERE MasterRoomNo = ? AND RoomNo = ?";
constexpr const char* kWriteNotice =
    "UPDATE RoomGraph SET LeavingOn = ?, IntimatedOn = ? WHERE MasterRoomNo = ? AND RoomNo = ?";

constexpr const char* kFindBed =
    "SELECT rowid AS Id, RoomType, Rent, Advance, Vacant, PreBooked, PreName, PReMobile, WillJoin "
    "FROM RoomGraph WHERE MasterRoomNo = ? COLLATE NOCASE AND RoomNo = ? COLLATE NOCASE "
    "ORDER BY rowid LIMIT 1";
constexpr const char* kOccupyBed =
    "UPDATE RoomGraph SET StudentName = ?, DOB = ?, Mobile = ?, SecurityDeposit = ?, Rent = ?, "
    "Status = 'Active', Vacant = 'No' "
    "WHERE MasterRoomNo = ? COLLATE NOCASE AND RoomNo = ? COLLATE NOCASE";
constexpr const char* kResetPreBooking =
    "UPDATE RoomGraph SET PreBooked = 'No', Amount = '0', WillJoin = NULL, PreName = ' ', "
    "PReMobile = ' ' "
    "WHERE MasterRoomNo = ? COLLATE NOCASE AND RoomNo = ? COLLATE NOCASE "
    "AND PreBooked = 'Yes' COLLATE NOCASE";

constexpr const char* kVacateBed =
    "UPDATE RoomGraph SET StudentName = '', Mobile = '', SecurityDeposit = '0', Vacant = 'Yes', "
    "LeavingOn = NULL, IntimatedOn = NULL, DOB = NULL WHERE MasterRoomNo = ? AND RoomNo = ?";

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
    return db.exec(
        kWritePreBooking,
        {values.amount, dateValue(values.willJoin), values.name, values.mobile, key.room, key.letter});
}

int writeNotice(Db& db, const QString& fullBed, const QDate& intimatedOn, const QDate& leavingOn)
{
    const BedKey key = bedKeyOf(fullBed);
    if (key.room.isEmpty())
        return 0;
    return db.exec(kWriteNotice, {dateValue(leavingOn), dateValue(intimatedOn), key.room, key.letter});
}

std::optional<BedRow> findBed(Db& db, const QString& fullBed)
{
    const BedKey key = bedKeyOf(fullBed);
    const Row r = db.first(kFindBed, {key.room, key.letter});
    if (r.columnCount() == 0)
        return std::nullopt;
    BedRow b;
    b.rowId = r.integer(u"Id");
    b.roomType = r.text(u"RoomType");
    b.rent = r.text(u"Rent");
    b.advance = r.text(u"Advance");
    b.vacant = r.text(u"Vacant").compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    b.preBooked = r.text(u"PreBooked").compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    b.preName = r.text(u"PreName");
    b.preMobile = r.text(u"PReMobile");
    b.willJoin = r.date(u"WillJoin");
    return b;
}

int occupyBed(Db& db, const QString& fullBed, const Occupant& o)
{
    const BedKey key = bedKeyOf(fullBed);
    return db.exec(kOccupyBed, {o.name, dateValue(o.dob), o.mobile, o.deposit, o.rent, key.room, key.letter});
}

int resetPreBooking(Db& db, const QString& fullBed)
{
    const BedKey key = bedKeyOf(fullBed);
    return db.exec(kResetPreBooking, {key.room, key.letter});
}

int vacateBedRow(Db& db, const QString& fullBed)
{
    const BedKey key = bedKeyOf(fullBed);
    return db.exec(kVacateBed, {key.room, key.letter});
}

} // namespace kv::tenancy
