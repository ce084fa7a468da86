/*
 * Finds, selects and ends processes through the numbered folders of /proc. listProcesses takes a
 * snapshot, processesToStop filters it without touching the system's processes, and stopProcess
 * signals one id from the result. fileInUse makes its own pass over the folders and does not use
 * the snapshot. Processes may end at any moment between these steps, so a vanished folder or id is
 * treated as normal.
 */
#include "ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvu {
namespace {

// An unreadable file looks like an empty one to the callers, which then fall back to another
// source or a default.
QByteArray readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(64 * 1024);
}

QString exeTarget(const QString& dir)
{
    // Linux adds " (deleted)" to the link's target once the program file has been unlinked or
    // replaced; without the removal such a process would no longer match its path.
    QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
    exe.remove(QStringLiteral(" (deleted)"));
    return exe;
}

// Ended or a zombie waiting for its parent: either way no longer running.
bool gone(qint64 pid)
{
    // Signal 0 sends nothing and just tests the id. EPERM means that the process exists under
    // another user, so ESRCH alone counts as ended.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    const QByteArray stat = readSmall(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name stands in brackets and may contain ")" itself, so the last one is taken. In "42 (a)
    // b) Z 1" it is at index 8 and the state letter at 10.
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && stat.size() > close + 2 && stat.at(close + 2) == 'Z';
}

// The program's file name: from the exe link when we may read it, else from
// the first word of the command line, else from the kernel's short name.
QString processName(const QString& dir)
{
    QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
    if (!exe.isEmpty()) {
        exe.remove(QStringLiteral(" (deleted)"));
        return QFileInfo(exe).fileName();
    }
    const QByteArray cmd = readSmall(dir + QStringLiteral("/cmdline"));
    if (!cmd.isEmpty()) {
        const QString argv0 = QString::fromLocal8Bit(cmd.left(cmd.indexOf('\0')));
        if (!argv0.isEmpty())
            return QFileInfo(argv0).fileName();
    }
    // The kernel cuts this name to 15 characters, which is why it comes last.
    return QString::fromLocal8Bit(readSmall(dir + QStringLiteral("/comm"))).trimmed();
}

// Field 6 of /proc/<pid>/stat; the name field may hold blanks and brackets.
qint64 sessionOf(const QString& dir)
{
    const QByteArray stat = readSmall(dir + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    // For "42 (sh) S 1 42 7" the pieces are "S", "1", "42", "7", and f[3] gives session 7.
    const QList<QByteArray> f = stat.mid(close + 2).split(' ');
    // after the name: state ppid pgrp session
    return f.size() > 3 ? f[3].toLongLong() : 0;
}

QString accountName(uid_t uid)
{
    static const QString host = [] {
        // Zeroed and filled up to the last byte but one, so the text is terminated even when the
        // host name is cut.
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        return QString::fromLocal8Bit(name);
    }();
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[1024];
    QString account = QString::number(uid);
    // A zero result with `found` still null means that the user id has no account; the number then
    // stands in for the name.
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found)
        account = QString::fromLocal8Bit(found->pw_name);
    return host + u'\\' + account;
}

} // namespace

ProcessListing listProcesses(const QString& procRoot)
{
    ProcessListing out;
    QDir proc(procRoot);
    if (!proc.exists()) {
        out.error = ENOENT;
        return out;
    }
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        // /proc also holds folders that are not processes, such as "sys"; their names fail the
        // conversion.
        bool numeric = false;
        const qint64 pid = e.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString dir = proc.filePath(e);
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
            continue; // ended while we looked
        ProcessInfo p;
        p.processId = pid;
        p.sessionId = sessionOf(dir);
        p.name = pid == 0 ? QStringLiteral("System Idle Process") : processName(dir);
        p.exePath = exeTarget(dir);
        p.uid = st.st_uid;
        p.user = accountName(st.st_uid);
        out.processes.append(p);
    }
    out.ok = true;
    return out;
}

QList<qint64> processesToStop(const QList<ProcessInfo>& processes, const QString& name, uid_t uid,
                              qint64 ownPid, const QStringList& programFiles)
{
    QList<qint64> pids;
    if (name.isEmpty())
        return pids;
    QStringList wanted;
    for (const QString& f : programFiles) {
        wanted << QFileInfo(f).absoluteFilePath();
        // The exe link holds a path with links resolved, so a program folder reached through a
        // link matches only in this form. It is empty for a file that does not exist.
        const QString canonical = QFileInfo(f).canonicalFilePath();
        if (!canonical.isEmpty())
            wanted << canonical;
    }
    for (const ProcessInfo& p : processes)
        if (p.name == name && p.uid == uid && p.processId != ownPid && p.processId > 0 && !p.exePath.isEmpty()
            && wanted.contains(p.exePath))
            pids.append(p.processId);
    return pids;
}

bool stopProcess(qint64 pid, int graceMs)
{
    // kill takes 0 as the caller's own process group and -1 as every process it may signal.
    if (pid <= 0)
        return false;
    // A program asked to end may save its work first.
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
        return false;
    // Looks every 50 ms, so the default of 3000 allows 60 checks before the forced end.
    for (int waited = 0; waited < graceMs; waited += 50) {
        if (gone(pid))
            return true;
        ::usleep(50 * 1000);
    }
    // The process may end just before SIGKILL, which then fails; gone() turns that into success.
    // True here means that the signal was sent, without a wait for the end.
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0 || gone(pid);
}

bool fileInUse(const QString& path, const QString& procRoot)
{
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const QDir proc(procRoot);
    for (const QString& e : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        e.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString dir = proc.filePath(e);
        if (exeTarget(dir) == wanted)
            return true;
        // The entries are links, and those to sockets, pipes or removed files have no existing
        // target; QDir lists such links under System.
        const QDir fds(dir + QStringLiteral("/fd"));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(fds.filePath(fd)) == wanted)
                return true;
    }
    return false;
}

} // namespace kvu
