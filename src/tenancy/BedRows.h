#pragma once
// Every write the tenancy screens make to a bed row (RoomGraph), in one place: one function
// per group of columns a screen owns, each one statement with bound values on the row of one
// bed. Callers hold the transaction; nothing here sends or shows anything.

#include <QDate>
#include <QString>

#include <optional>

namespace kv {
class Db;
} // namespace kv

namespace kv::tenancy {

// A full bed number split back into the bed row's key: the room (all but the last two
// characters, trimmed) and the bed letter (the last two characters, " A"). Text shorter than
// three characters gives an empty key.
struct BedKey {
    QString room;
    QString letter;
};
BedKey bedKeyOf(const QString& fullBed);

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

// What the admission screen reads from a bed row.
struct BedRow {
    qlonglong rowId = 0;
    QString roomType;
    QString rent;
    QString advance;
    bool vacant = false;
    bool preBooked = false;
    QString preName;
    QString preMobile;
    QDate willJoin;
};
std::optional<BedRow> findBed(Db& db, const QString& fullBed);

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
