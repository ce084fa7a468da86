/*
 * Reads and updates the RoomGraph row of one bed. Each function that takes a bed text turns it
 * into a room and a letter with bedKeyOf and matches both without regard to case; the reads all
 * pass through readBedRow. The writes open no transaction, so a caller that combines several, such
 * as occupying a bed and resetting its pre-booking, has to provide one.
 */
#include "BedRows.h"

#include "core/Db.h"

namespace kv::tenancy {
namespace {

// The bed row of a key; every read and write of one bed row finds it so.
#define KV_BED_ROW_KEY "MasterRoomNo = ? COLLATE NOCASE AND RoomNo = ? COLLATE NOCASE"

// Two rows can differ only in case and both match the key; the sort makes the pick among them
// repeatable.
constexpr const char* kBedRow =
    "SELECT * FROM RoomGraph WHERE " KV_BED_ROW_KEY " ORDER BY MasterRoomNo, RoomNo LIMIT 1";

// Vacant is left alone, so an occupied bed can be pre-booked while its tenant is still there.
constexpr const char* kWritePreBooking =
    "UPDATE RoomGraph SET PreBooked = 'Yes', Amount = ?, WillJoin = ?, PreName = ?, PReMobile = ? "
    "WHERE " KV_BED_ROW_KEY;
constexpr const char* kWriteNotice =
    "UPDATE RoomGraph SET LeavingOn = ?, IntimatedOn = ? WHERE " KV_BED_ROW_KEY;

constexpr const char* kOccupyBed =
    "UPDATE RoomGraph SET StudentName = ?, DOB = ?, Mobile = ?, SecurityDeposit = ?, Rent = ?, "
    "Status = 'Active', Vacant = 'No' "
    "WHERE " KV_BED_ROW_KEY;
// The last condition leaves a bed that is not pre-booked untouched. The name and mobile become a
// single blank, which does not equal an empty text.
constexpr const char* kResetPreBooking =
    "UPDATE RoomGraph SET PreBooked = 'No', Amount = '0', WillJoin = NULL, PreName = ' ', "
    "PReMobile = ' ' "
    "WHERE " KV_BED_ROW_KEY " AND PreBooked = 'Yes' COLLATE NOCASE";

// Rent, Status and the pre-booking columns keep their values, so a pre-booking outlives the tenant
// who leaves. Status can still read 'Active' afterwards; Vacant is what tells that the bed is
// free.
constexpr const char* kVacateBed =
    "UPDATE RoomGraph SET StudentName = '', Mobile = '', SecurityDeposit = '0', Vacant = 'Yes', "
    "LeavingOn = NULL, IntimatedOn = NULL, DOB = NULL WHERE " KV_BED_ROW_KEY;

// Any text other than "Yes", in whatever case, counts as no.
bool isYes(const QString& t) { return t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0; }

} // namespace

#undef KV_BED_ROW_KEY

std::optional<Row> readBedRow(Db& db, const QString& typedBed)
{
    const BedKey key = bedKeyOf(typedBed);
    if (key.room.isEmpty())
        return std::nullopt;
    Row r = db.first(kBedRow, {key.room, key.letter});
    if (r.columnCount() == 0)
        return std::nullopt;
    return r;
}

// Uses the stored spelling, not the typed one: a row with room "101" and letter "A" gives "101A"
// even when it was found through a lower-case "a".
QString bedNumberOf(const Row& bedRow) { return bedRow.text(u"MasterRoomNo") + bedRow.text(u"RoomNo"); }

QString bedNumber(Db& db, const QString& typedBed)
{
    const std::optional<Row> r = readBedRow(db, typedBed);
    return r ? bedNumberOf(*r) : QString();
}

std::optional<BedRow> findBed(Db& db, const QString& typedBed)
{
    const std::optional<Row> r = readBedRow(db, typedBed);
    if (!r)
        return std::nullopt;
    BedRow b;
    b.number = bedNumberOf(*r);
    b.roomType = r->text(u"RoomType");
    b.rent = r->text(u"Rent");
    b.advance = r->text(u"Advance");
    b.vacant = isYes(r->text(u"Vacant"));
    b.preBooked = isYes(r->text(u"PreBooked"));
    b.preName = r->text(u"PreName");
    b.preMobile = r->text(u"PReMobile");
    b.willJoin = r->date(u"WillJoin");
    return b;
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
    // The values follow the placeholders of the statement, leaving date first, which is the
    // reverse of the parameter order above.
    return db.exec(kWriteNotice, {dateValue(leavingOn), dateValue(intimatedOn), key.room, key.letter});
}

int occupyBed(Db& db, const QString& fullBed, const Occupant& o)
{
    const BedKey key = bedKeyOf(fullBed);
    // Only the tenant's columns, Status and Vacant change here; clearing a pre-booking takes a
    // separate call to resetPreBooking.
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
