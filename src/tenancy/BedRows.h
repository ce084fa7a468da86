#pragma once
// Writes to a bed's RoomGraph row. Each screen that changes a bed owns its own columns and
// has its own function here; every statement is a constant with bound values.

#include <QDate>
#include <QString>

#include <optional>

namespace kv {
class Db;
}

namespace kv::tenancy {

// A full bed number ("101 A") split into the room (all but the last two characters,
// trimmed) and the bed letter (the last two characters).
struct BedKey {
    QString room;
    QString bed;
};
BedKey splitBed(const QString& fullBed);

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

} // namespace kv::tenancy
