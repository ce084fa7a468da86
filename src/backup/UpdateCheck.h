#pragma once
// The update check made when the system screen opens: after more than 15 days since the last
// check the program starts KVHP Updater and ends, so the utility can replace its files.

#include <QDate>
#include <QString>

#include <functional>

namespace kv {
class AppContext;
class Db;
} // namespace kv

namespace kv::backup {

inline constexpr const char* kUpdaterProgram = "KVHP Updater";
inline constexpr int kUpdateCheckDays = 15;

// Starts a program with no arguments, detached; false with a reason when it cannot start.
using ProgramStarter = std::function<bool(const QString& program, QString* error)>;
bool startDetachedProgram(const QString& program, QString* error);

// True when PGDetails.UpdateCheckon holds a date more than 15 days before `today`. No row,
// no date or a failed read means no check.
bool updateCheckDue(Db& db, const QDate& today);

// Runs the check: "Checking for Updates", start the utility, store today, end the program.
// Returns false when nothing was due. When the utility cannot be started the program keeps
// running (there is nothing that would replace its files) and the operator is told why.
bool runUpdateCheck(AppContext& ctx, const ProgramStarter& start = startDetachedProgram);

} // namespace kv::backup
