#pragma once
// Rooms and their beds: looking a room up, saving it (its RoomBasics rows and, for a new room,
// its beds in RoomGraph) and the small rules of the room setup screen.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv {
class Db;
} // namespace kv

namespace kv::setup {

inline constexpr int kMaxBeds = 25;
inline constexpr const char* kTooManyPersons = "Sorry Max person in one Room is allowed only 25";
inline constexpr const char* kRoomNoChars = " |/()[]";

// " A" for bed 1 up to " Y" for bed 25.
QString bedLetter(int bed);
// The room number as it is looked up and stored: without blanks at either end.
QString roomKey(const QString& typed);
// True for an empty room number or one that is a number equal to zero ("0", "00").
bool isBlankRoomNumber(const QString& typed);
// "Advance" divided by "No of Person" as a plain decimal (up to 15 significant digits);
// empty when there is no person count to divide by.
QString proposedRent(const QString& advance, const QString& persons);
// "\RoomImage\" + room number + the picture's extension. Characters of the room number that
// would make a folder of their own on disk are written as "_".
QString pictureReference(const QString& roomNo, const QString& chosenFile);
// The file a stored reference names under the program folder.
QString picturePath(const QString& programFolder, const QString& reference);

struct RoomDetails {
    QString roomNo;
    QString roomType;
    QString rent;
    QString advance;
    QString facilities;
    QString notes;
    QString imageRef;
    bool ladies = false;
    bool negotiable = false;
};

struct BedLine {
    QString fullBedNo; // MasterRoomNo followed by the bed letter
    QString type;
    QString rent;
};

struct LoadedRoom {
    RoomDetails details; // from the room's first bed
    std::vector<BedLine> beds;
};

enum class RoomSaveResult { NoRoomNumber, TooManyPersons, AlreadyExists, Saved };

class RoomStore {
public:
    explicit RoomStore(Db& db) : m_db(db) {}

    // Distinct room types already used, sorted.
    QStringList roomTypes();
    // The room's RoomBasics rows ordered by bed letter; nothing when the room is new.
    std::optional<LoadedRoom> find(const QString& roomNo);
    // Saves in one transaction; throws DbError (nothing written) when the database fails.
    // A new room whose number is already used is not saved (AlreadyExists).
    RoomSaveResult save(const RoomDetails& room, const QString& persons, bool existing);

private:
    Db& m_db;
};

} // namespace kv::setup
