#pragma once
// Writes to a bed's RoomGraph row: each screen that owns some of its columns writes them
// through its own function here.

#include <QString>

namespace kv {
class Db;
}

namespace kv::tenancy {

// A full bed number split back into the bed row's key: the room (all but the last two
// characters, trimmed) and the bed letter (the last two characters, " A").
struct BedKey {
    QString room;
    QString letter;
};
BedKey bedKeyOf(const QString& fullBed);

// Settlement: the bed is vacant again. Empties the occupant's name and mobile, nulls the
// date of birth and the notice dates, sets the deposit to "0" and Vacant to "Yes"; the
// pre-booking columns stay as they are. Returns the rows changed (0: no such bed). Runs
// inside the caller's transaction.
int vacateBedRow(Db& db, const QString& fullBed);

} // namespace kv::tenancy
