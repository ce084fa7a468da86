#pragma once
// The three ways a backup is taken: on demand into a chosen folder, on exit into the day's
// file under Backup, and from the command line for scheduled backups.

#include "BackupCoder.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

namespace kv {
class AppContext;
class Db;
class ProgressWindow;
} // namespace kv

namespace kv::backup {

// On-demand backups are named by the moment they were taken ("kve-20261215-093015.kve"), so
// one never replaces another.
inline constexpr const char* kOnDemandPrefix = "kve-";
inline constexpr const char* kBackupPanelPrefix = "Backup File Name and Path ->   ";

// The database file of this installation (DataPath of Settings.ini).
QString databaseFile(const AppContext& ctx);
QString backupFolder(const AppContext& ctx);
// The exit backup of `day`: Backup/yyyymmdd.kve.
QString dayBackupFile(const AppContext& ctx, const QDate& day);

// Codes one consistent state of the database into `target`. With an open connection the
// database file is first copied (Db::copyTo: under a reader's shared lock, encrypted as it is)
// into a temporary file beside it, removed after, so a write half-way through cannot mix two
// states and a writer waits for the copy only, not for the coding; that copy is coded.
// Without a connection the file is coded as it is. No widgets: runs on any thread.
CoderStatus codeDatabase(Db* db, const QByteArray& key, const QString& databaseFile, const QString& target,
                         const ProgressFn& progress = {});

// The on-demand backup file in `folder` for the moment `now`: "kve-yyyyMMdd-HHmmss.kve", with
// "-2", "-3", ... added when a file of that name is already there.
QString onDemandFile(const QString& folder, const QDateTime& now);

// The on-demand backup: codes the database into a new onDemandFile in `folder` off the window
// thread. Progress notices reach `onProgress` and then `done` with the result and the file, on
// `receiver`'s thread; a failure is shown by the coder's box before `done`. The caller disables
// its input meanwhile.
void backupInto(AppContext& ctx, const QString& folder, QObject* receiver,
                std::function<void(int)> onProgress,
                std::function<void(const CoderStatus&, const QString& file)> done);

// What the exit backup does between its steps; the program fills these from the board's
// loading window, tests record them.
struct ExitBackupSteps {
    std::function<void(int value)> bar; // the loading window's bar
    std::function<void(const QString& text)> panel; // the board panel's path line
    // Told each pause's length; gives how long to wait really (none: as told; tests: 0).
    std::function<int(int ms)> pause;
};

// The backup on exit, from bar 55 on, as a chain of one-shot timers: codes the database into
// the day's file (a failed coding keeps the day's earlier file), pauses, sets the bar to 100,
// pauses, then calls `done` with the day's file; the caller ends the program there.
void startExitBackup(AppContext& ctx, ExitBackupSteps steps, std::function<void(const QString&)> done);
// The same with the board's loading window (may be null), its panel's path line and real pauses.
void startExitBackup(AppContext& ctx, ProgressWindow* loading, std::function<void(const QString&)> showPath,
                     std::function<void(const QString&)> done);

// KorvelPG --backup FILE: codes the database into FILE without a window; 0 on success.
int runBackupCommand(AppContext& ctx, const QString& target);

} // namespace kv::backup
