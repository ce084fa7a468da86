/*
 * Looks up and stores rooms in RoomBasics, where a room is one row for each bed and the rows are
 * tied together by MasterRoomNo. A typed number passes through roomKey before it meets the
 * database, so lookup and save agree on the key. A save rewrites the RoomBasics rows inside one
 * transaction and adds RoomGraph beds for a new room only. The free functions derive the small
 * values around a room: bed letters, a proposed rent and the picture reference with its path on
 * disk.
 */
#include "RoomStore.h"

#include "SetupCommon.h"

#include "core/Db.h"

#include <QDir>

namespace kv::setup {
namespace {

const std::string kRoomTypes =
    "SELECT DISTINCT RoomType FROM RoomBasics WHERE RoomType IS NOT NULL AND RoomType <> '' "
    "ORDER BY RoomType";
const std::string kRoomBeds = "SELECT * FROM RoomBasics WHERE MasterRoomNo = ? ORDER BY RoomNo";
// Selects the number itself instead of a count, so that a save can go on with the stored spelling.
const std::string kRoomUsed = "SELECT MasterRoomNo FROM RoomBasics WHERE MasterRoomNo = ? LIMIT 1";
const std::string kDeleteRoom = "DELETE FROM RoomBasics WHERE MasterRoomNo = ?";
const std::string kAddBasics =
    "INSERT INTO RoomBasics (RoomType, Rent, Advance, MasterRoomNo, RoomNo, Facilities, ImageNo, "
    "Notes, ReservedforLadies, Negotiable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const std::string kAddBed =
    "INSERT INTO RoomGraph (RoomType, Rent, Advance, MasterRoomNo, Reservedfor, RoomNo, Vacant, "
    "Status) VALUES (?, ?, ?, ?, ?, ?, 'Yes', 'Active')";

QString yesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

} // namespace

// The leading blank is part of the stored RoomNo. Bed 2 gives " B", and find joins it to "101" as
// the full bed number "101 B".
QString bedLetter(int bed) { return QStringLiteral(" ") + QChar(u'A' + (bed - 1)); }

QString roomKey(const QString& typed) { return typed.trimmed(); }

bool isBlankRoomNumber(const QString& typed)
{
    const QString t = roomKey(typed);
    if (t.isEmpty())
        return true;
    // A single character that is not a digit makes it a real room number, so "0A" is not blank
    // while "00" goes on to the numeric test.
    for (const QChar c : t)
        if (!c.isDigit())
            return false;
    return t.toLongLong() == 0;
}

QString proposedRent(const QString& advance, const QString& persons)
{
    // Text that is not a whole number converts to 0 and takes the same exit as a zero or negative
    // count, which also keeps the division below from a zero divisor.
    const int n = persons.trimmed().toInt();
    if (n <= 0)
        return QString();
    const double each = amountValue(advance) / n;
    // An advance worth 10000 for 3 persons gives 3333.33333333333, and 9000 gives plain 3000.
    return QString::number(each, 'g', 15);
}

QString pictureReference(const QString& roomNo, const QString& chosenFile)
{
    QString name = roomKey(roomNo);
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c == u'|')
            c = u'_';
    // Room "12/A" with a chosen "x.jpg" gives "\RoomImage\12_A.jpg".
    return QStringLiteral("\\RoomImage\\") + name + pictureExtension(chosenFile);
}

QString picturePath(const QString& programFolder, const QString& reference)
{
    QString rel = reference;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The reference brings a leading separator of its own, so the join holds a double slash that
    // cleanPath folds into one.
    return QDir::cleanPath(programFolder + QLatin1Char('/') + rel);
}

QStringList RoomStore::roomTypes()
{
    QStringList types;
    for (const Row& r : m_db.query(kRoomTypes))
        types << r.text(u"RoomType");
    return types;
}

std::optional<LoadedRoom> RoomStore::find(const QString& roomNo)
{
    const Rows rows = m_db.query(kRoomBeds, {roomKey(roomNo)});
    if (rows.empty())
        return std::nullopt;
    LoadedRoom room;
    const Row& first = rows.front();
    RoomDetails& d = room.details;
    d.roomNo = first.text(u"MasterRoomNo");
    d.roomType = first.text(u"RoomType");
    d.rent = first.text(u"Rent");
    d.advance = first.text(u"Advance");
    d.facilities = first.text(u"Facilities");
    d.notes = first.text(u"Notes");
    d.imageRef = first.text(u"ImageNo");
    d.ladies = first.text(u"ReservedforLadies") == QLatin1String("Yes");
    d.negotiable = first.text(u"Negotiable") == QLatin1String("Yes");
    for (const Row& r : rows)
        room.beds.push_back(
            {r.text(u"MasterRoomNo") + r.text(u"RoomNo"), r.text(u"RoomType"), r.text(u"Rent")});
    return room;
}

RoomSaveResult RoomStore::save(const RoomDetails& room, const QString& persons, bool existing)
{
    QString roomNo = roomKey(room.roomNo);
    if (roomNo.isEmpty())
        return RoomSaveResult::NoRoomNumber;
    const int n = persons.trimmed().toInt();
    if (n > kMaxBeds)
        return RoomSaveResult::TooManyPersons;

    // Opened before the lookup, so that the check for a used number and the writes belong to the
    // same transaction.
    Db::Transaction tx(m_db);
    const Row used = m_db.first(kRoomUsed, {roomNo});
    if (existing) {
        // The room keeps the number as first stored, whatever case it was typed in now.
        if (used.columnCount() > 0)
            roomNo = used.text(u"MasterRoomNo");
        // The old rows go first because the number of beds may differ now.
        m_db.exec(kDeleteRoom, {roomNo});
    } else if (used.columnCount() > 0) {
        return RoomSaveResult::AlreadyExists;
    }
    // Each bed row repeats the values of the whole room, which is why find can take the details
    // from the first row alone.
    for (int i = 1; i <= n; ++i)
        m_db.exec(kAddBasics,
                  {room.roomType, room.rent, room.advance, roomNo, bedLetter(i), room.facilities,
                   room.imageRef, room.notes, yesNo(room.ladies), yesNo(room.negotiable)});
    // The beds of an existing room stay as they are, occupants included.
    if (!existing)
        for (int i = 1; i <= n; ++i)
            m_db.exec(kAddBed,
                      {room.roomType, room.rent, room.advance, roomNo, yesNo(room.ladies), bedLetter(i)});
    tx.commit();
    return RoomSaveResult::Saved;
}

} // namespace kv::setup
