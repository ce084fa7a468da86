#pragma once
// One bed row (RoomGraph) by its bed, read and written in one place: the read every rule
// finds a bed with, and one write per group of columns a screen owns, each one statement with
// bound values on the row of one bed. Callers hold the transaction; nothing here sends or
// shows anything.

#include "core/Beds.h"
#include "core/Db.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kv::tenancy {

using kv::BedKey;
using kv::bedKeyOf;

// The bed row of a bed as typed: blanks around the room and the letter and the case of either
// do not matter (" 101 A", "102  a"). nullopt when no bed has that key.
std::optional<Row> readBedRow(Db& db, const QString& typedBed);

// The full bed number of a bed row: MasterRoomNo followed directly by RoomNo.
QString bedNumberOf(const Row& bedRow);

// The bed's own full number as RoomGraph holds it ("101 A" for " 101 A"); empty when no bed
// has that key. Every rule that stores a bed stores this.
QString bedNumber(Db& db, const QString& typedBed);

// What the admission reads from a bed row.
struct BedRow {
    QString number; // the bed's own full number
    QString roomType;
    QString rent;
    QString advance;
    bool vacant = false;
    bool preBooked = false;
    QString preName;
    QString preMobile;
    QDate willJoin;
};
std::optional<BedRow> findBed(Db& db, const QString& typedBed);

// The pre-booking: PreBooked "Yes" with the pre-booker's name, mobile, the amount as typed and
// the joining day. An earlier pre-booking of the bed is replaced.
struct PreBookingColumns {
    QString name; // PreName
    QString mobile; // PReMobile
    QString amount; // Amount
    QDate willJoin; // WillJoin
};
// AddDatatoSettels. Returns the rows changed (0: no such bed).
int writePreBooking(Db& db, const QString& fullBed, const PreBookingColumns& values);

// The notice of leaving: IntimatedOn and LeavingOn. Returns the rows changed.
int writeNotice(Db& db, const QString& fullBed, const QDate& intimatedOn, const QDate& leavingOn);

// The occupant columns an admission writes.
struct Occupant {
    QString name;
    QDate dob;
    QString mobile;
    QString deposit;
    QString rent;
};
// SaveRoomGraph: the occupant, Status "Active", Vacant "No". Returns the rows changed.
int occupyBed(Db& db, const QString& fullBed, const Occupant& occupant);

// PReBookReset: a pre-booked bed gives up its pre-booking (PreBooked "No", Amount 0,
// WillJoin null, PreName and PReMobile one blank). A bed that is not pre-booked is left
// alone. Returns the rows changed.
int resetPreBooking(Db& db, const QString& fullBed);

// Settlement: the bed is vacant again. Empties the occupant's name and mobile, nulls the
// date of birth and the notice dates, sets the deposit to "0" and Vacant to "Yes"; the
// pre-booking columns stay as they are. Returns the rows changed (0: no such bed). Runs
// inside the caller's transaction.
int vacateBedRow(Db& db, const QString& fullBed);

} // namespace kv::tenancy
