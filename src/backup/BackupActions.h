#pragma once
// The three ways a backup is taken: on demand into a chosen folder, on exit into the day's
// file under Backup, and from the command line for scheduled backups.

#include "BackupCoder.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kv {
class AppContext;
class ProgressWindow;
} // namespace kv

namespace kv::backup {

inline constexpr const char* kOnDemandFile = "kve.kve";
inline constexpr const char* kBackupPanelPrefix = "Backup File Name and Path ->   ";

// Backups always read the program folder's database, whatever Settings.ini names.
QString databaseFile(const AppContext& ctx);
QString backupFolder(const AppContext& ctx);
// The exit backup of `day`: Backup/yyyymmdd.kve.
QString dayBackupFile(const AppContext& ctx, const QDate& day);

// The on-demand backup: codes the database into kve.kve in `folder`, progress notices to
// `onProgress`, failures shown by the coder's box. The window stays alive meanwhile.
CoderStatus backupInto(AppContext& ctx, const QString& folder,
                       const std::function<void(int)>& onProgress = {});

// What the exit backup does between its steps; the program fills these from the board's
// loading window and real pauses, tests record them.
struct ExitBackupSteps {
    std::function<void(int value)> bar; // the loading window's bar
    std::function<void(const QString& text)> panel; // the board panel's path line
    std::function<void(int ms)> pause; // a wait that keeps windows painting
};

// The backup on exit, from bar 55 on: writes the day's file through a temporary name, pauses
// and sets the bar to 100. Gives the day's file; the caller ends the program.
QString runExitBackup(AppContext& ctx, const ExitBackupSteps& steps);
// The same with the board's loading window (may be null), its panel's path line and real pauses.
QString runExitBackup(AppContext& ctx, ProgressWindow* loading,
                      const std::function<void(const QString&)>& showPath);

// KorvelPG --backup FILE: codes the database into FILE without a window; 0 on success.
int runBackupCommand(AppContext& ctx, const QString& target);

} // namespace kv::backup
