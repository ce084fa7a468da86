#include "BackupActions.h"

#include "CoderJob.h"

#include "core/AppContext.h"
#include "ui/ProgressWindow.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace kv::backup {

// The file the program opens: DataPath of Settings.ini, the one source for backup and restore.
QString databaseFile(const AppContext& ctx)
{
    const QString configured = databasePath(ctx);
    return configured.isEmpty() ? QDir(ctx.programFolder).filePath(QString::fromLatin1(kDatabaseFile))
                                : configured;
}

QString backupFolder(const AppContext& ctx)
{
    return QDir(ctx.programFolder).filePath(QStringLiteral("Backup"));
}

QString dayBackupFile(const AppContext& ctx, const QDate& day)
{
    return QDir(backupFolder(ctx))
        .filePath(day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".kve"));
}

CoderStatus backupInto(AppContext& ctx, const QString& folder, const std::function<void(int)>& onProgress)
{
    const auto source = toPath(databaseFile(ctx));
    const auto target = toPath(QDir(folder).filePath(QString::fromLatin1(kOnDemandFile)));
    const CoderStatus st = runCoderJob(
        [&](const ProgressFn& progress) { return encodeFile(source, target, progress); }, onProgress);
    if (!st)
        showCoderFailure(*ctx.prompt, st);
    return st;
}

namespace {

qint64 tickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void waitKeepingWindowsAlive(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

QString runExitBackup(AppContext& ctx, const ExitBackupSteps& steps)
{
    auto bar = [&](int v) {
        if (steps.bar)
            steps.bar(v);
    };
    bar(55);
    const QString source = databaseFile(ctx);
    bar(65);
    QDir().mkpath(backupFolder(ctx));
    bar(70);
    const QString target = dayBackupFile(ctx, ctx.today());
    if (steps.panel)
        steps.panel(QString::fromLatin1(kBackupPanelPrefix) + QDir::toNativeSeparators(target));
    bar(75);
    const QString temporary = target + QLatin1Char('0') + QString::number(tickCount());
    bar(80);
    QFile::remove(temporary);
    bar(85);
    const CoderStatus st = runCoderJob(
        [&](const ProgressFn& progress) { return encodeFile(toPath(source), toPath(temporary), progress); });
    if (!st)
        showCoderFailure(*ctx.prompt, st);
    bar(90);
    // Only a complete new file replaces the day's backup: after a failed coding the earlier
    // backup of the day stays as it was.
    if (st && QFileInfo::exists(temporary)) {
        bar(95);
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::remove(temporary);
    } else {
        QFile::remove(temporary);
        bar(95);
    }
    if (steps.pause)
        steps.pause(2000);
    bar(100);
    if (steps.pause)
        steps.pause(1000);
    return target;
}

QString runExitBackup(AppContext& ctx, ProgressWindow* loading,
                      const std::function<void(const QString&)>& showPath)
{
    ExitBackupSteps steps;
    QPointer<ProgressWindow> window(loading);
    steps.bar = [window](int v) {
        if (window) {
            window->setValue(v);
            window->repaint();
        }
    };
    steps.panel = showPath;
    steps.pause = waitKeepingWindowsAlive;
    return runExitBackup(ctx, steps);
}

namespace {
// True when `target` names the database or one of its companion files (journal, WAL),
// by name or by being the same file under another name.
bool isDatabaseFile(const QString& database, const QString& target)
{
    const QFileInfo t(target);
    const QString folder = QFileInfo(t.absolutePath()).canonicalFilePath();
    const QString name = (folder.isEmpty() ? t.absolutePath() : folder) + QLatin1Char('/') + t.fileName();
    const QString db = QFileInfo(database).canonicalFilePath().isEmpty()
        ? QFileInfo(database).absoluteFilePath()
        : QFileInfo(database).canonicalFilePath();
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString companion = db + QLatin1String(suffix);
        if (name == companion)
            return true;
        struct stat a {
        }, b{};
        if (::stat(QFile::encodeName(target).constData(), &a) == 0
            && ::stat(QFile::encodeName(companion).constData(), &b) == 0 && a.st_dev == b.st_dev
            && a.st_ino == b.st_ino)
            return true;
    }
    return false;
}
} // namespace

int runBackupCommand(AppContext& ctx, const QString& target)
{
    const QString source = databaseFile(ctx);
    const QString out = QFileInfo(target).absoluteFilePath();
    if (isDatabaseFile(source, out)) {
        std::fprintf(stderr, "The backup cannot be written over the database itself: %s\n", qPrintable(out));
        return 1;
    }
    CoderStatus st;
    {
        // A read lock for the length of the copy: another running KorvelPG cannot commit a
        // change half-way through the file while it is being read.
        std::optional<Db::Transaction> readLock;
        try {
            if (ctx.db) {
                readLock.emplace(*ctx.db);
                ctx.db->first("SELECT count(*) FROM sqlite_master");
            }
        } catch (const DbError& e) {
            std::fprintf(stderr, "The database is busy: %s\n", e.what());
            return 1;
        }
        st = encodeFile(toPath(source), toPath(out));
    }
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message.c_str());
        return 1;
    }
    std::printf("Backup of %s written to %s\n", qPrintable(source), qPrintable(out));
    return 0;
}

} // namespace kv::backup
