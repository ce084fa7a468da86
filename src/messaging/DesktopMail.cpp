/*
 * Reads receiver names and their e-mail addresses from TenantDetails for the desktop mail screen;
 * a database error gives an empty result instead of reaching the screen.
 */
#include "DesktopMail.h"

#include "core/Db.h"

namespace kv {
namespace {

constexpr const char* kNames =
    "SELECT DISTINCT StudentName FROM TenantDetails WHERE StudentName <> '' ORDER BY StudentName";
// Several rows may share a name; the lowest rowid decides, so the same name gives the same address
// each time.
constexpr const char* kEmailOf =
    "SELECT EmailID FROM TenantDetails WHERE StudentName = ? ORDER BY rowid LIMIT 1";

} // namespace

QStringList receiverNames(Db& db)
{
    QStringList names;
    try {
        for (const Row& r : db.query(kNames))
            names << r.text(u"StudentName");
    } catch (const DbError&) {
        // An unreadable table leaves the list empty; typing a name still works.
    }
    return names;
}

QString receiverEmail(Db& db, const QString& name)
{
    try {
        return db.first(kEmailOf, {name}).text(u"EmailID");
    } catch (const DbError&) {
        return {};
    }
}

QString attachmentCountLine(int count)
{
    return QString::number(count) + QStringLiteral(" File (s) attached at this time.");
}

} // namespace kv
