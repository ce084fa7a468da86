#pragma once
// Pre-booking a bed for a person who joins later: what the screen shows about the bed, the
// checks of Save and the write (AddDatatoSettels). No widget here.

#include <QDate>
#include <QString>
#include <QStringList>

namespace kv {
class Db;
} // namespace kv

namespace kv::tenancy {

inline constexpr const char* kPreBookOperation = "Pre-Book Procedure";
inline constexpr const char* kPreBookUpdated = "Updated....";
// Name: capital letters and blank; Mobile: digits; Amount Paid: digits and one point.
inline constexpr int kPreNameLength = 250;
inline constexpr int kPreMobileLength = 10;
inline constexpr int kPreAmountLength = 12;

// LoadVacantRoom of this screen: every bed, occupied ones too.
QStringList preBookBeds(Db& db);

// What the screen shows about the chosen bed's current occupant (GEtRoomDetails).
struct PreBookBedInfo {
    bool found = false;
    QString name; // the bed row's StudentName
    QString mobile; // the bed row's Mobile
    QDate leavingOn; // the bed row's LeavingOn
    QDate joinedOn; // DOJ of the bed's admission
};
PreBookBedInfo preBookBedInfo(Db& db, const QString& fullBedNo);

// The captions of the bed details: "Name: ", "Mobile: ", "Leaving on: ", "Joined On : "
// followed by the value; dates in the short date form, nothing after the label when empty.
struct PreBookCaptions {
    QString name, mobile, leaving, joined;
};
PreBookCaptions preBookCaptions(const PreBookBedInfo& info);

struct PreBookRequest {
    QString bed; // full bed number as chosen
    QDate joining;
    QString name;
    QString mobile;
    QString amount;
};

// The first field Save cannot go on without, in the screen's order.
enum class PreBookField { None, Bed, Name, Mobile, Amount };
PreBookField missingPreBookField(const PreBookRequest& request);
// What the operator is told about that field.
QString missingPreBookText(PreBookField field);

enum class PreBookResult { Saved, Missing, NoSuchBed };
struct PreBookOutcome {
    PreBookResult result = PreBookResult::Missing;
    PreBookField missing = PreBookField::None;
};

// Checks the request and writes the five pre-booking columns of the bed row in one
// transaction; nothing is written unless every check passes. Throws DbError on a failed write.
PreBookOutcome AddDatatoSettels(Db& db, const PreBookRequest& request);

} // namespace kv::tenancy
