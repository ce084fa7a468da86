/*
 * Turns a location from the update list into an absolute path below the program folder, or into a
 * refusal with its reason. The text is checked first, part by part, and then the folders and files
 * that exist on disk. Nothing is created here, so the answer describes the disk at the time of the
 * call.
 */
#include "TargetPath.h"

#include "UpdateList.h"

#include <QDir>
#include <QFileInfo>

namespace kvu {
namespace {

UpdateTarget refuse(const QString& why)
{
    UpdateTarget t;
    t.error = why;
    return t;
}

// The added slash stops "/opt/app2" from passing as part of "/opt/app"; a root folder already ends
// in one.
bool inside(const QString& canonicalFolder, const QString& canonicalPath)
{
    return canonicalPath == canonicalFolder
        || canonicalPath.startsWith(canonicalFolder.endsWith(u'/') ? canonicalFolder
                                                                   : canonicalFolder + u'/');
}

} // namespace

UpdateTarget resolveUpdateTarget(const QString& programFolder, const QString& location)
{
    const QString folder = QFileInfo(programFolder).canonicalFilePath();
    if (folder.isEmpty())
        return refuse(QStringLiteral("the program folder does not exist"));

    QString rel = location;
    // "\plugins\x.so" becomes "/plugins/x.so" and, without its first slash, "plugins/x.so". A
    // second leading slash is refused below.
    rel.replace(u'\\', u'/');
    if (!rel.startsWith(u'/'))
        return refuse(QStringLiteral("the path does not start with a backslash"));
    rel.remove(0, 1);
    if (rel.isEmpty() || rel.startsWith(u'/'))
        return refuse(QStringLiteral("the path is absolute"));

    QStringList parts;
    for (const QString& p : rel.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String(".."))
            return refuse(QStringLiteral("the path climbs out with \"..\""));
        if (p.contains(u':') || p.contains(QChar(0)))
            return refuse(QStringLiteral("the path names a drive or device"));
        parts << p;
    }
    if (parts.isEmpty() || location.endsWith(u'\\') || location.endsWith(u'/'))
        return refuse(QStringLiteral("the path names a folder, not a file"));

    // Every existing folder on the way must stay inside the program folder.
    QString dir = folder;
    // Stops before the last part, which is the file itself. exists() follows links and is false
    // for a dangling one, so isSymLink keeps that from passing as a folder yet to be created; its
    // empty canonical path then refuses it.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        dir += u'/' + parts[i];
        const QFileInfo fi(dir);
        if (!fi.exists() && !fi.isSymLink())
            break; // created later, under a folder already checked
        const QString canon = fi.canonicalFilePath();
        if (canon.isEmpty() || !inside(folder, canon) || !fi.isDir())
            return refuse(QStringLiteral("a folder of the path leads outside the program folder"));
    }

    UpdateTarget t;
    t.path = folder + u'/' + parts.join(u'/');
    t.downloadPath = t.path + kDownloadSuffix;
    for (const QString& p : {t.path, t.downloadPath}) {
        const QFileInfo fi(p);
        if (fi.isSymLink())
            return refuse(QStringLiteral("the file is a link"));
        if (fi.isDir())
            return refuse(QStringLiteral("the path names a folder, not a file"));
    }
    t.ok = true;
    return t;
}

} // namespace kvu
