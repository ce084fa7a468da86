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

// The steps of putting a restored file in place of the database, in order.
enum class ReplaceStep {
    KeepOld, // the current database kept as <database>.before-restore-<n> (a hard link, else a copy)
    MoveIn, // the restored file renamed over the database: one atomic rename
    Open, // the connection reopened on the restored file
    PutBack, // after a failure: the kept file renamed back over the database
};
// Called before each step; false makes that step fail (tests use it to break each one).
using ReplaceHook = std::function<bool(ReplaceStep)>;

enum class ReplaceOutcome {
    Replaced, // the restored file is the database now and the connection is open on it
    NotReplaced, // a step failed; the earlier database is in place and open again
    Lost, // the earlier database could not be put back (its copy is named in detail)
};

struct ReplaceResult {
    ReplaceOutcome outcome = ReplaceOutcome::NotReplaced;
    QString detail;
};

inline constexpr const char* kBeforeRestoreInfix = ".before-restore-";

// Puts `restored` (a file in the database's folder) in place of the database: closes the
// shared connection, keeps the current file under a second name, renames the restored one
// over it and reopens; the folder is flushed to disk after each rename. At no moment is there
// no database file. If the restored file does not open, the kept one is renamed back and
// reopened. The kept file is removed once the restored one is open.
ReplaceResult replaceDatabase(AppContext& ctx, const QString& restored, const ReplaceHook& hook = {});

// At start, before the database is opened: when the database file is missing and a restore
// left <database>.before-restore-<n> files, the newest goes back in its place. Gives a line
// saying what was done, empty when nothing was.
QString recoverInterruptedRestore(const QString& databaseFile);

// What the program tidies at start, before the database is opened: the recovery above and the
// temporaries a crash left in the Backup folder and beside the database. Gives a line for each
// thing done, for the error stream.
QStringList tidyAtStart(const AppContext& ctx);

} // namespace kv::backup
