#include "BackupActions.h"

#include "CoderPrompt.h"

#include "core/AppContext.h"
#include "core/Background.h"
#include "core/Dates.h"
#include "core/FileNames.h"
#include "ui/ProgressWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>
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

CoderStatus codeDatabase(Db* db, const QByteArray& key, const QString& databaseFile, const QString& target,
                         const ProgressFn& progress)
{
    if (!db)
        return encodeFile(toPath(databaseFile), toPath(target), progress);
    // The copy lies beside the database (the same disk, and where the clean-up at start looks);
    // it is locked while it exists and removed when this returns.
    LockedTemporary snapshot(toPath(databaseFile + QStringLiteral(".snapshot")));
    if (!snapshot.ok()) {
        CoderStatus st;
        st.error = CoderError::FileError;
        st.systemError = snapshot.error();
        st.message = std::to_string(st.systemError) + "\n" + std::strerror(st.systemError);
        return st;
    }
    try {
        db->copyTo(QString::fromStdString(snapshot.path()), key);
    } catch (const DbError& e) {
        CoderStatus st;
        st.error = CoderError::FileError;
        st.message = std::string("The database could not be read for the backup.\n") + e.what();
        return st;
    }
    return encodeFile(snapshot.path(), toPath(target), progress);
}

QString onDemandFile(const QString& folder, const QDateTime& now)
{
    const QString stamp = QString::fromLatin1(kOnDemandPrefix) + dates::fileStamp(now.date()) + u'-'
        + now.time().toString(QStringLiteral("HHmmss"));
    const QDir dir(folder);
    QString name = stamp + QStringLiteral(".kve");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = stamp + u'-' + QString::number(n) + QStringLiteral(".kve");
    return dir.filePath(name);
}

void backupInto(AppContext& ctx, const QString& folder, QObject* receiver,
                std::function<void(int)> onProgress,
                std::function<void(const CoderStatus&, const QString& file)> done)
{
    const QString target = onDemandFile(folder, ctx.clock->now());
    // Left by an earlier backup into this folder that was cut off (also from when every
    // on-demand backup was "kve.kve").
    removeStaleTemporaries(toPath(folder), kOnDemandPrefix);
    removeStaleTemporaries(toPath(folder), "kve.kve.");
    QPointer<QObject> to(receiver);
    runInBackground(
        receiver,
        [db = ctx.db.get(), key = ctx.secrets.databasePassword, source = databaseFile(ctx), target, to,
         onProgress] {
            return codeDatabase(db, key, source, target, [&](int p) {
                if (onProgress)
                    postToUi(to, [onProgress, p] { onProgress(p); });
            });
        },
        [&ctx, target, done = std::move(done)](const CoderStatus& st) {
            if (!st)
                showCoderFailure(*ctx.prompt, st);
            if (done)
                done(st, target);
        });
}

void startExitBackup(AppContext& ctx, ExitBackupSteps steps, std::function<void(const QString&)> done)
{
    auto bar = [steps](int v) {
        if (steps.bar)
            steps.bar(v);
    };
    auto wait = [steps](int ms) { return steps.pause ? steps.pause(ms) : ms; };
    // The chain's own owner: it lives until the last step, whatever the windows do meanwhile.
    auto* chain = new QObject(QCoreApplication::instance());
    bar(55);
    const QString source = databaseFile(ctx);
    bar(65);
    files::makePrivateFolder(backupFolder(ctx));
    bar(70);
    const QString target = dayBackupFile(ctx, ctx.today());
    if (steps.panel)
        steps.panel(QString::fromLatin1(kBackupPanelPrefix) + QDir::toNativeSeparators(target));
    bar(75);
    // Temporaries of an earlier exit that was cut off.
    removeStaleTemporaries(toPath(backupFolder(ctx)));
    bar(80);
    // Coded straight to the day's file: the coder writes a temporary beside it and renames it
    // over the file only when it is complete, so a failure keeps the day's earlier backup.
    QTimer::singleShot(0, chain, [&ctx, chain, bar, wait, source, target, done = std::move(done)]() mutable {
        bar(85);
        runInBackground(
            chain,
            [db = ctx.db.get(), key = ctx.secrets.databasePassword, source, target] {
                return codeDatabase(db, key, source, target);
            },
            [&ctx, chain, bar, wait, target, done = std::move(done)](const CoderStatus& st) mutable {
                if (!st)
                    showCoderFailure(*ctx.prompt, st);
                bar(90);
                bar(95);
                QTimer::singleShot(
                    wait(2000), chain, [chain, bar, wait, target, done = std::move(done)]() mutable {
                        bar(100);
                        QTimer::singleShot(wait(1000), chain, [chain, target, done = std::move(done)] {
                            chain->deleteLater();
                            if (done)
                                done(target);
                        });
                    });
            });
    });
}

void startExitBackup(AppContext& ctx, ProgressWindow* loading, std::function<void(const QString&)> showPath,
                     std::function<void(const QString&)> done)
{
    ExitBackupSteps steps;
    QPointer<ProgressWindow> window(loading);
    steps.bar = [window](int v) {
        if (window) {
            window->setValue(v);
            window->repaint();
        }
    };
    steps.panel = std::move(showPath);
    startExitBackup(ctx, std::move(steps), std::move(done));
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
    removeStaleTemporaries(toPath(QFileInfo(out).absolutePath()),
                           QFile::encodeName(QFileInfo(out).fileName() + u'.').toStdString());
    // No window here: the coder runs on this thread.
    const CoderStatus st = codeDatabase(ctx.db.get(), ctx.secrets.databasePassword, source, out);
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message.c_str());
        return 1;
    }
    std::printf("Backup of %s written to %s\n", qPrintable(source), qPrintable(out));
    return 0;
}

} // namespace kv::backup
