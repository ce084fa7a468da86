/*
 * Moves a downloaded file over its target by checking first, then setting permissions, then
 * renaming. Each failure returns early with a reason in the result, and the target is not touched
 * before the final rename.
 */
#include "FileReplacer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kvu {

ReplaceResult replaceWithDownload(const QString& downloadPath, const QString& targetPath, bool isProgram)
{
    ReplaceResult r;
    if (!QFileInfo::exists(downloadPath)) {
        r.error = QStringLiteral("the downloaded file is missing");
        return r;
    }
    const QFileInfo target(targetPath);
    QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (isProgram)
        perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // An existing target's permissions replace the defaults built above, so `isProgram` matters
    // only for a new file: 0755 for a program, 0644 otherwise.
    if (target.exists()) {
        perms = QFile::permissions(targetPath);
        if (!(perms & QFileDevice::WriteOwner)) {
            r.error = QStringLiteral("the file is read-only");
            return r;
        }
    }
    if (!QDir().mkpath(target.absolutePath())) {
        r.error = QStringLiteral("its folder cannot be created");
        return r;
    }

    // Done before the rename, so the new file already has its final permissions when it appears
    // under the target name. The result is not checked.
    QFile::setPermissions(downloadPath, perms);
    // rename(2) replaces the old file in one step, even while a program runs from
    // it; when it fails the download stays where it is.
    if (std::rename(QFile::encodeName(downloadPath).constData(), QFile::encodeName(targetPath).constData())
        != 0) {
        r.error = QStringLiteral("the file cannot be replaced");
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace kvu
