#pragma once
// The full bed number: MasterRoomNo followed directly by the bed letter (" A"), the bed key of
// TenantDetails, RepaymentSchedule, Reciepts and Settelements. Split back into the bed row's
// key, and the repair of stored bed keys that name a bed only after trimming.

#include <QString>

namespace kv {
class Db;

// A full bed number split back into the bed row's key: the room (all but the last two
// characters, trimmed) and the bed letter (the last two characters, " A"). Blanks around the
// whole text are dropped first, so " 101 A" and "101  A " name room 101, bed " A". Text
// shorter than three characters gives an empty key.
struct BedKey {
    QString room;
    QString letter;
};
BedKey bedKeyOf(const QString& fullBed);

// Rows stored under a bed typed with stray blanks (" 101 A", "102  A") take the bed's own full
// number from RoomGraph, where exactly one bed matches; other rows are left as they are. One
// transaction; running it again changes nothing. Returns the rows changed.
int repairBedNumbers(Db& db);
// The same repair, run once per database: only a database from before every rule stored the
// bed's own number can hold such rows. Its mark lands in the repair's transaction.
int repairBedNumbersOnce(Db& db);

} // namespace kv
