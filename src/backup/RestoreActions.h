#pragma once
// What the restore screen does, without the screen: the list of backup files, deleting some,
// decoding one into a private temporary file and putting it in place of the database.

#include "BackupCoder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv {
class AppContext;
} // namespace kv

namespace kv::backup {

struct BackupFileEntry {
    QString name;
    QString path;
    qint64 bytes = 0;
    QDateTime modified;
    QString sizeText() const; // megabytes with one decimal and " MB"
    QString dateText() const; // "MMM - dd - yyyy"
};

QString megabytesText(qint64 bytes);
QString listDateText(const QDate& d);

// Every file of the Backup folder, whatever its name, by name.
std::vector<BackupFileEntry> listBackupFiles(const QString& folder);

// Deletes the named files of `folder` (read-only ones too); stops at the first failure.
// Gives how many were deleted.
int deleteBackupFiles(const QString& folder, const QStringList& names);

// Renames `from` to `to`; replaceable so tests can make a step fail.
using MoveFn = std::function<bool(const QString& from, const QString& to)>;
bool moveFile(const QString& from, const QString& to);

enum class ReplaceOutcome {
    Replaced, // the restored file is the database now and the connection is open on it
    NotReplaced, // a step failed; the earlier database is back in place and open again
    Lost, // the earlier database could not be put back (its copy is named in detail)
};

struct ReplaceResult {
    ReplaceOutcome outcome = ReplaceOutcome::NotReplaced;
    QString detail;
};

// Puts `restored` in place of the program folder's kve.mdb: closes the shared connection,
// moves the current file aside, moves the restored one in and reopens. If anything fails the
// earlier file goes back and is reopened; the restored file goes back to `restored`.
ReplaceResult replaceDatabase(AppContext& ctx, const QString& restored, const MoveFn& move = moveFile);

} // namespace kv::backup
