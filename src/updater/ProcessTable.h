#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

namespace kvu {

struct ProcessInfo {
    qint64 sessionId = 0;
    qint64 processId = 0;
    QString name; // program file name, as the update list names it
    QString user; // "host\account"
    uid_t uid = 0;
};

struct ProcessListing {
    bool ok = false;
    int error = 0; // errno when the listing failed
    QList<ProcessInfo> processes;
};

// Every process of the machine, read from `procRoot` (normally /proc).
ProcessListing listProcesses(const QString& procRoot = QStringLiteral("/proc"));

// The processes to stop for an update: name equal to `name` exactly (letter
// case counts), owned by `uid`, never `ownPid`. An empty name matches nothing.
QList<qint64> processesToStop(const QList<ProcessInfo>& processes, const QString& name, uid_t uid,
                              qint64 ownPid);

// Stops a process at once (it gets no chance to object); false when it cannot.
bool stopProcess(qint64 pid);

} // namespace kvu
