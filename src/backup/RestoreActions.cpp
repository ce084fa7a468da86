/*
 * Lists and deletes backup files, and swaps a decoded one in for the database. The swap rests on
 * the earlier database file keeping a second, numbered name until the new file has opened. That
 * name is the way back within the same run, and also at the next start if the database file is
 * then missing. The shared connection is closed before any file of the swap changes its name, and
 * steps that fail hand their reason back as text.
 */
#include "RestoreActions.h"

#include "BackupActions.h"
#include "CoderPrompt.h"

#include "core/AppContext.h"
#include "core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace kv::backup {

QString megabytesText(qint64 bytes)
{
    // Divides by 1024 * 1024, so 1572864 bytes give "1.5 MB"; a file under about 50 KB shows as
    // "0.0 MB".
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString listDateText(const QDate& d)
{
    // The English locale is fixed so that month names do not follow the language of the machine.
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
    // Counts only files really removed: with three names and a failure at the second, the result
    // is 1 and the third is not tried.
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

namespace {

bool renameFile(const QString& from, const QString& to)
{
    // Unlike QFile::rename, which refuses an existing target, std::rename replaces it in one step.
    // It also leaves the cause of a failure in errno for reason().
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The <database>.before-restore-<n> files beside the database, by n.
std::vector<std::pair<qulonglong, QString>> keptFiles(const QString& database)
{
    std::vector<std::pair<qulonglong, QString>> out;
    const QFileInfo db(database);
    const QString prefix = db.fileName() + QLatin1String(kBeforeRestoreInfix);
    for (const QString& name : db.dir().entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        // A suffix that is not wholly a number is skipped, so a file with a similar name is never
        // taken for a kept database.
        const qulonglong n = name.mid(prefix.size()).toULongLong(&ok);
        if (ok)
            out.emplace_back(n, db.dir().filePath(name));
    }
    // Sorting by the number puts 10 after 9, where sorting by name would put it before. Both
    // callers rely on back() being the highest number.
    std::sort(out.begin(), out.end());
    return out;
}

// A copy flushed to disk, for a folder where a second name (hard link) cannot be made.
bool copyFlushed(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so an existing file of that name makes this fail and stays
    // as it was.
    if (!QFile::copy(from, to))
        return false;
    QFile f(to);
    if (f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0)
        return true;
    // A copy that could not be flushed is removed, so that it is not later picked up as a kept
    // database.
    QFile::remove(to);
    return false;
}

// Reads errno, so call it straight after the failed call, before other file work can change the
// value.
QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

ReplaceResult replaceDatabase(AppContext& ctx, const QString& restored, const ReplaceHook& hook)
{
    // An empty hook lets every step run.
    auto allowed = [&](ReplaceStep step) { return !hook || hook(step); };
    const QString target = databaseFile(ctx);
    const auto kept = keptFiles(target);
    // One above the highest number in use: with 1 and 3 present the new name ends in 4. The newest
    // file therefore has the highest number, which is what recovery looks for.
    const QString aside = target + QLatin1String(kBeforeRestoreInfix)
        + QString::number(kept.empty() ? 1 : kept.back().first + 1);

    ctx.db.reset();
    ReplaceResult r;
    QString error;
    // 1. The current file gets a second name; the database name stays on it meanwhile.
    const bool hadDatabase = QFileInfo::exists(target);
    if (hadDatabase) {
        // The chain stops at the first failure: the copy is tried only if the link fails, and the
        // folder is flushed only once one of them has worked.
        const bool keptOld = allowed(ReplaceStep::KeepOld)
            && (::link(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()) == 0
                || copyFlushed(target, aside))
            && files::syncFolderOf(aside, &error);
        if (!keptOld) {
            // Drops only the second name or the copy; the database keeps its own name and content.
            QFile::remove(aside);
            r.detail = QStringLiteral("The current database could not be kept aside. %1").arg(error);
            openDatabase(ctx);
            return r;
        }
    }
    // 2. One rename puts the restored file in place: the name holds the old file or the new.
    if (!allowed(ReplaceStep::MoveIn) || !renameFile(restored, target)) {
        // The reason is read before the removal below, which could change errno.
        r.detail = QStringLiteral("The restored file could not be moved into place. %1").arg(reason());
        if (hadDatabase)
            QFile::remove(aside);
        openDatabase(ctx);
        return r;
    }
    // A failed flush is handled like a file that does not open: both go on to the put-back below.
    if (!files::syncFolderOf(target, &error)) {
        r.detail = QStringLiteral("The restored file could not be written to disk. %1").arg(error);
    } else if (allowed(ReplaceStep::Open) && openDatabase(ctx, &error)) {
        // Only now is the way back given up, since the restored file has been opened.
        if (hadDatabase)
            QFile::remove(aside);
        r.outcome = ReplaceOutcome::Replaced;
        return r;
    } else {
        r.detail =
            QStringLiteral("The restored file does not open as this installation's database. %1").arg(error);
    }
    // Closes whatever the attempt to open left behind before the file under it is exchanged.
    ctx.db.reset();
    if (!hadDatabase) {
        // With no earlier database there is nothing to put back, so the restored file returns to
        // its own name and the database is missing again, as before the call.
        renameFile(target, restored);
        return r;
    }
    // 3. The kept file goes back the same way: one rename over the restored one.
    if (!allowed(ReplaceStep::PutBack) || !renameFile(aside, target) || !files::syncFolderOf(target)) {
        r.outcome = ReplaceOutcome::Lost;
        // Without a database file the next start takes the kept one back.
        if (QFileInfo::exists(aside))
            QFile::remove(target);
        r.detail += QStringLiteral("\nThe earlier database is kept as %1 and is put back at the next start.")
                        .arg(QDir::toNativeSeparators(aside));
        return r;
    }
    openDatabase(ctx);
    return r;
}

QString recoverInterruptedRestore(const QString& databaseFile)
{
    // An existing database file is left alone, even when kept files lie beside it; only a missing
    // one is replaced.
    if (databaseFile.isEmpty() || QFileInfo::exists(databaseFile))
        return {};
    const auto kept = keptFiles(databaseFile);
    if (kept.empty())
        return {};
    const QString newest = kept.back().second;
    QString error;
    if (!renameFile(newest, databaseFile))
        return QStringLiteral("The database %1 is missing and %2 could not be put back: %3")
            .arg(databaseFile, newest, reason());
    // The rename has already worked here, so the database is back in place and only the flush is
    // reported as failed.
    if (!files::syncFolderOf(databaseFile, &error))
        return QStringLiteral("The database %1 was missing; %2 was put back in its place, but the folder "
                              "could not be written to disk: %3")
            .arg(databaseFile, newest, error);
    return QStringLiteral("The database %1 was missing after an interrupted restore; the earlier database "
                          "kept as %2 has been put back in its place.")
        .arg(databaseFile, newest);
}

QStringList tidyAtStart(const AppContext& ctx)
{
    QStringList lines;
    const QString database = databaseFile(ctx);
    // Recovery comes first, so the database is back under its name before the leftovers are
    // cleared.
    const QString recovered = recoverInterruptedRestore(database);
    if (!recovered.isEmpty())
        lines << recovered;
    // Every temporary of the Backup folder; beside the database only the database's own.
    const std::pair<QString, QString> places[] = {
        {backupFolder(ctx), QString()},
        {QFileInfo(database).absolutePath(), QFileInfo(database).fileName() + u'.'}};
    for (const auto& [folder, prefix] : places) {
        // A folder gets a line only when something was removed from it.
        if (const int n = removeStaleTemporaries(toPath(folder), QFile::encodeName(prefix).toStdString()))
            lines << QStringLiteral("Removed %1 unfinished temporary file(s) left in %2.").arg(n).arg(folder);
    }
    return lines;
}

} // namespace kv::backup
