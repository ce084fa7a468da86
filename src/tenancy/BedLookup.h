#pragma once
// Bed lists for the screens that choose a bed, and the admission record of a bed's occupant.

#include "BedRows.h"

#include "core/Db.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kv::tenancy {

enum class BedList {
    All, // pre-booking: every bed, occupied ones too
    Occupied, // notice, receipts, settlement: Vacant "No"
    Vacant, // admission: Vacant "Yes"
    VacantLadies, // admission, Sex "F": vacant beds reserved for ladies
    VacantOthers, // admission, Sex "M": vacant beds not reserved for ladies
};

// The full bed numbers of a list, every list in one order: by room, then bed letter, without
// regard to case.
QStringList loadBedNumbers(Db& db, BedList which);

// The occupied beds (LoadVacantRoom of the notice, receipt and settlement screens).
inline QStringList occupiedBeds(Db& db) { return loadBedNumbers(db, BedList::Occupied); }

// CheckRooms: at least one bed row exists.
bool hasBeds(Db& db);

// When the bed has no active admission: FromBed takes the bed's last admission row (an
// earlier occupant's); ByOccupant looks the occupant up by name and mobile.
enum class AdmissionFallback { FromBed, ByOccupant };

// The admission record of the bed's occupant. A bed that has had several tenants keeps a row
// for each: the active row of this bed is taken (the one of this name and mobile when there
// are several), then the fallback.
std::optional<Row> occupantAdmission(Db& db, const QString& fullBedNo, const QString& name,
                                     const QString& mobile, AdmissionFallback fallback);

} // namespace kv::tenancy
