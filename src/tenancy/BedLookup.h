#pragma once
// Reading bed rows for the tenancy screens: the bed lists, one bed row, and the admission
// record of a bed's occupant.

#include "BedRows.h"

#include "core/Db.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::tenancy {

enum class BedList { All, Occupied };

// LoadVacantRoom: full bed numbers ordered by room, then bed; Occupied keeps the beds whose
// Vacant is "No". The list is then sorted as text, as the screens' lists show it.
QStringList loadBedNumbers(Db& db, BedList which);

// CheckRooms: at least one bed row exists.
bool hasBeds(Db& db);

// The bed row of a full bed number; nullopt when there is none.
std::optional<Row> readBedRow(Db& db, const QString& fullBed);

// The full bed number of a bed row: MasterRoomNo followed directly by RoomNo.
QString bedNumberOf(const Row& bedRow);

// When the bed has no active admission: FromBed takes the bed's last admission row (an
// earlier occupant's); ByOccupant looks the occupant up by name and mobile.
enum class AdmissionFallback { FromBed, ByOccupant };

// The admission record of the bed's occupant. A bed that has had several tenants keeps a row
// for each: the active row of this bed is taken (the one of this name and mobile when there
// are several), then the fallback.
std::optional<Row> occupantAdmission(Db& db, const QString& fullBedNo, const QString& name,
                                     const QString& mobile, AdmissionFallback fallback);

} // namespace kv::tenancy
