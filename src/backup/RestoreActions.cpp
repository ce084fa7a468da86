#include "RestoreActions.h"

#include "BackupActions.h"

#include "core/AppContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <chrono>
#include <cstdio>

namespace kv::backup {

QString megabytesText(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString listDateText(const QDate& d)
{
    return QLocale(QLocale::English).toString(d, QStringLiteral("MMM - dd - yyyy"));
}

QString BackupFileEntry::sizeText() const { return megabytesText(bytes); }
QString BackupFileEntry::dateText() const { return listDateText(modified.date()); }

std::vector<BackupFileEntry> listBackupFiles(const QString& folder)
{
    std::vector<BackupFileEntry> out;
    const QDir dir(folder);
    if (!dir.exists())
        return out;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // A backup still being written (or left by a crash) is no backup to offer.
        if (fi.fileName().endsWith(QLatin1String(kTemporarySuffix)))
            continue;
        out.push_back({fi.fileName(), fi.absoluteFilePath(), fi.size(), fi.lastModified()});
    }
    return out;
}

int deleteBackupFiles(const QString& folder, const QStringList& names)
{
    int deleted = 0;
    for (const QString& name : names) {
        // Names come from the folder's own listing; anything naming another folder is refused.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
            || name == QLatin1String("."))
            break;
        QFile f(QDir(folder).filePath(name));
        f.setPermissions(f.permissions() | QFile::WriteOwner);
        if (!f.remove())
            break;
        ++deleted;
    }
    return deleted;
}

bool moveFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

ReplaceResult replaceDatabase(AppContext& ctx, const QString& restored, const MoveFn& move)
{
    const QString target = databaseFile(ctx);
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const QString aside = target + QStringLiteral(".before-restore-") + QString::number(tick);

    ctx.db.reset();
    const bool hadDatabase = QFileInfo::exists(target);
    ReplaceResult r;
    if (hadDatabase && !move(target, aside)) {
        r.detail = QStringLiteral("The current database could not be moved aside.");
        openDatabase(ctx);
        return r;
    }
    QString error;
    if (move(restored, target)) {
        if (openDatabase(ctx, &error)) {
            if (hadDatabase)
                QFile::remove(aside);
            r.outcome = ReplaceOutcome::Replaced;
            return r;
        }
        ctx.db.reset();
        r.detail =
            QStringLiteral("The restored file does not open as this installation's database. %1").arg(error);
        if (!move(target, restored))
            QFile::remove(target);
    } else {
        r.detail = QStringLiteral("The restored file could not be moved into place.");
    }
    if (hadDatabase && !move(aside, target)) {
        r.outcome = ReplaceOutcome::Lost;
        r.detail +=
            QStringLiteral("\nThe earlier database is kept as %1.").arg(QDir::toNativeSeparators(aside));
        return r;
    }
    openDatabase(ctx);
    return r;
}

} // namespace kv::backup
