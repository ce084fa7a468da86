#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace kvu {

struct ProcessInfo {
    qint64 sessionId = 0;
    qint64 processId = 0;
    QString name; // program file name, as the update list names it
    QString user; // "host\account"
    uid_t uid = 0;
    QString exePath; // the program file's full path; empty when it cannot be read
};

struct ProcessListing {
    bool ok = false;
    int error = 0; // errno when the listing failed
    QList<ProcessInfo> processes;
};

// Every process of the machine, read from `procRoot` (normally /proc).
ProcessListing listProcesses(const QString& procRoot = QStringLiteral("/proc"));

// The processes to stop for an update: name equal to `name` exactly (letter
// case counts), running from one of `programFiles` (full paths: another installation's
// program of the same name is left alone), owned by `uid`, never `ownPid`. An empty name
// matches nothing.
QList<qint64> processesToStop(const QList<ProcessInfo>& processes, const QString& name, uid_t uid,
                              qint64 ownPid, const QStringList& programFiles);

// Asks a process to end (SIGTERM), waits up to `graceMs` for it, then ends it (SIGKILL);
// false when it cannot be signalled.
bool stopProcess(qint64 pid, int graceMs = 3000);

// True when a process runs from `path` or holds it open.
bool fileInUse(const QString& path, const QString& procRoot = QStringLiteral("/proc"));

} // namespace kvu
