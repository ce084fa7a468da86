// The backup on exit and the command-line backup.

#include "ScreenTestHelpers.h"
#include "support/FileModes.h"

#include "backup/BackupActions.h"
#include "backup/CoderPrompt.h"
#include "ui/ProgressWindow.h"

#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kvtest::TestInstallation;
using namespace kv::backup;

namespace {

// Takes the place of the screen in the exit sequence: bar values, panel lines and pauses are put
// in lists for the test to compare. The lists are not cleared between runs, so a second run with
// the same object appends to them. The steps hold a pointer to this object, so it must outlive the
// chain that uses them.
struct Recorded {
    QList<int> bars;
    QStringList panel;
    QList<int> pauses;
    std::function<void(int)> atBar;
    ExitBackupSteps steps()
    {
        ExitBackupSteps s;
        s.bar = [this](int v) {
            bars << v;
            // The value is recorded before the hook runs, so a hook sees bars already ending in v.
            if (atBar)
                atBar(v);
        };
        s.panel = [this](const QString& t) { panel << t; };
        s.pause = [this](int ms) {
            // The length is noted and nothing waits, so the 2000 and 1000 ms the sequence asks for
            // cost the test no time.
            pauses << ms;
            return 0;
        };
        return s;
    }
};

// Starts the exit backup and waits for its end (the moment the board ends the program).
QString runExit(TestInstallation& inst, Recorded& rec)
{
    // The optional keeps "not ended yet" apart from an end that reports an empty path.
    std::optional<QString> day;
    startExitBackup(inst.ctx, rec.steps(), [&](const QString& d) { day = d; });
    EXPECT_FALSE(day) << "the chain runs from the event loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return day.has_value(); }, 60000));
    // After a timeout this gives an empty string, so a caller comparing the path fails instead of
    // reading an empty optional.
    return day.value_or(QString());
}

} // namespace

TEST(ExitBackup, WritesTheDayFileStraightAndEnds)
{
    TestInstallation inst(QDate(2026, 12, 15));
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Exit Test PG')");
    const QString day = inst.file("Backup/20261215.kve");
    QDir(inst.file("Backup")).removeRecursively(); // the sequence creates the folder itself
    const kvtest::ScopedUmask loose(0); // private whatever the umask

    Recorded rec;
    QStringList atCoded;
    // The folder is listed while the chain is still running, because a listing at the end could
    // not show a second file that had been there and gone.
    rec.atBar = [&](int v) {
        if (v == 90)
            atCoded = kvtest::filesIn(inst.file("Backup"));
    };
    EXPECT_EQ(runExit(inst, rec), day);
    EXPECT_FALSE(inst.terminatedWith); // the board ends the program
    EXPECT_EQ(rec.bars, (QList<int>{55, 65, 70, 75, 80, 85, 90, 95, 100}));
    EXPECT_EQ(rec.pauses, (QList<int>{2000, 1000}));
    EXPECT_EQ(rec.panel, QStringList{"Backup File Name and Path ->   " + day});
    // No temporary of its own: the coder's temporary was renamed over the day's file.
    EXPECT_EQ(atCoded, QStringList{"20261215.kve"});
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), QStringList{"20261215.kve"});
    // The name inserted above is read back out of the backup, which proves that the file holds
    // this database and not merely the right file name.
    EXPECT_EQ(kvtest::backupPgName(day, inst.ctx.secrets.databasePassword), "Exit Test PG");
    // With the umask at 0 nothing is masked off, so 0600 and 0700 hold only if the sequence sets
    // these modes itself.
    EXPECT_EQ(kvtest::modeOf(day), 0600);
    EXPECT_EQ(kvtest::modeOf(inst.file("Backup")), 0700);
    // The snapshot it coded is gone too.
    for (const QString& name : kvtest::filesIn(inst.folder()))
        EXPECT_FALSE(name.endsWith(".kvtmp")) << name.toStdString();
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST(ExitBackup, TwoExitsOnOneDayKeepTheLaterAndAnotherDayGetsItsOwnFile)
{
    TestInstallation inst(QDate(2026, 12, 15));
    Recorded rec;
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('First')");
    runExit(inst, rec);
    // The clock has not moved, so the second run aims at the same 20261215.kve and has to replace
    // it; the changed name tells which run's data is in the file.
    inst.db().exec("UPDATE PGDetails SET PGName = 'Later'");
    runExit(inst, rec);
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), QStringList{"20261215.kve"});
    EXPECT_EQ(kvtest::backupPgName(inst.file("Backup/20261215.kve"), inst.ctx.secrets.databasePassword),
              "Later");

    inst.clock.advanceDays(1);
    runExit(inst, rec);
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), (QStringList{"20261215.kve", "20261216.kve"}));
}

TEST(ExitBackup, FailedCodingKeepsTheDaysEarlierBackupAndStillEnds)
{
    TestInstallation inst(QDate(2026, 12, 15));
    const QString day = inst.file("Backup/20261215.kve");
    kvtest::writeBytes(day, "HE0\rearlier");
    // A temporary a crashed exit left behind goes; the earlier backup stays.
    kvtest::writeBytes(day + ".Xy12Zq.kvtmp", "HE3\r partial");
    // The connection is dropped before the file is moved away, which leaves the sequence neither
    // an open database nor a file to copy.
    inst.ctx.db.reset();
    ASSERT_TRUE(QFile::rename(inst.file("kve.mdb"), inst.file("kve.mdb.away")));

    Recorded rec;
    // The day's path is reported after a failure too, so it does not prove that a backup was
    // written; the prompt is what shows the failure.
    EXPECT_EQ(runExit(inst, rec), day);
    EXPECT_FALSE(inst.terminatedWith); // the board ends the program
    EXPECT_EQ(inst.prompt.texts(), QStringList{QString("%1\nSource file does not exist").arg(ENOENT)});
    EXPECT_EQ(kvtest::fileBytes(day), "HE0\rearlier");
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), QStringList{"20261215.kve"});
    EXPECT_EQ(rec.bars.last(), 100);
}

TEST(ExitBackup, TheBoardsWindowAndPanelFollowTheSequence)
{
    TestInstallation inst(QDate(2026, 12, 15));
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Board PG')");
    kvtest::Frame f(inst);
    kv::ProgressWindow* loading = kv::createProgressWindow(QStringLiteral("FrmProLoading"), &f.window);
    loading->show();
    QStringList lines;
    QString day;
    startExitBackup(
        inst.ctx, loading, [&](const QString& l) { lines << l; }, [&](const QString& d) { day = d; });
    // Nothing replaces the pauses here as Recorded does, so the limit has to leave room for the
    // sequence's real waits. An empty day stands for "not ended" in this test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !day.isEmpty(); }, 15000));
    EXPECT_EQ(loading->value(), 100);
    EXPECT_EQ(day, inst.file("Backup/20261215.kve"));
    EXPECT_EQ(lines, QStringList{"Backup File Name and Path ->   " + inst.file("Backup/20261215.kve")});
    EXPECT_EQ(kvtest::backupPgName(day, inst.ctx.secrets.databasePassword), "Board PG");
}

#ifdef KV_KORVELPG
TEST(BackupCommand, WritesTheInstallationsDatabaseWithoutAWindow)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("pg");
    const QString secrets = dir.filePath("private/pg.secrets");
    // Returns the exit status, or -1 for a program that crashed or ran past 60 seconds, so neither
    // can pass for an expected 0 or 1.
    auto run = [](const QString& program, const QStringList& args, QString* err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are taken out so that the child cannot inherit a display or platform
        // plugin from the test run; it has to manage without a window.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString korvel = QStringLiteral(KV_KORVELPG);
    ASSERT_EQ(run(korvel, {"--init", home, "--secrets", secrets}), 0);
    const QString out = dir.filePath("nightly.kve");
    // Left by an earlier run that was cut off: goes; another program's temporary stays.
    kvtest::writeBytes(out + ".Zz99Yy.kvtmp", "partial");
    kvtest::writeBytes(dir.filePath("other.Zz99Yy.kvtmp"), "not ours");
    ASSERT_EQ(run(korvel, {"--home", home, "--secrets", secrets, "--backup", out}), 0);
    EXPECT_FALSE(QFile::exists(out + ".Zz99Yy.kvtmp"));
    EXPECT_TRUE(QFile::exists(dir.filePath("other.Zz99Yy.kvtmp")));

    // The backup holds a copy of the database, encrypted under the installation's key.
    const QString decoded = dir.filePath("decoded.mdb");
    ASSERT_EQ(run(QStringLiteral(KV_BACKUP_CODER_TOOL), {"decode", out, decoded}), 0);
    // These bytes are also the reference for the refused targets further down, where the database
    // must still be identical.
    const QByteArray db = kvtest::fileBytes(QDir(home).filePath("kve.mdb"));
    EXPECT_GT(db.size(), 0);
    // Decoding needs no secrets, yet its result lacks the header of a plain SQLite file: the coder
    // undoes its own coding and the encryption stays.
    EXPECT_FALSE(kvtest::fileBytes(decoded).startsWith("SQLite format 3"));
    const auto keys = kv::Secrets::load(secrets);
    ASSERT_TRUE(keys);
    EXPECT_TRUE(kv::Db::open(decoded, keys->databasePassword, kv::Db::Mode::OpenExisting));
    // Opening with the right key would prove little if any key worked, so a wrong one must fail.
    EXPECT_FALSE(kv::Db::open(decoded, "another key", kv::Db::Mode::OpenExisting));

    // A target that cannot be written: status 1 and the reason on the error stream.
    QString err;
    EXPECT_EQ(
        run(korvel, {"--home", home, "--secrets", secrets, "--backup", dir.filePath("no/such/x.kve")}, &err),
        1);
    EXPECT_TRUE(err.contains(QString::fromStdString(std::generic_category().message(ENOENT))))
        << err.toStdString();
    // The database itself, its journal or another name for it are refused; nothing changes.
    const QString database = QDir(home).filePath("kve.mdb");
    // The link reaches the same file under a different path, so comparing path texts alone would
    // not catch it.
    QFile::link(database, dir.filePath("alias.mdb"));
    for (const QString& t : {database, database + "-journal", dir.filePath("alias.mdb")}) {
        // run leaves err untouched after a timeout, so clearing it keeps the previous target's
        // text from satisfying the check.
        err.clear();
        EXPECT_EQ(run(korvel, {"--home", home, "--secrets", secrets, "--backup", t}, &err), 1)
            << t.toStdString();
        EXPECT_TRUE(err.contains("cannot be written over the database")) << err.toStdString();
    }
    EXPECT_EQ(kvtest::fileBytes(database), db);
    EXPECT_FALSE(QFile::exists(database + "-journal"));
    // Without the installation's secrets nothing is written.
    EXPECT_EQ(run(korvel,
                  {"--home", home, "--secrets", dir.filePath("missing"), "--backup", dir.filePath("y.kve")}),
              1);
    EXPECT_FALSE(QFile::exists(dir.filePath("y.kve")));
}

// A restore cut off after the database was kept aside and before the new one was in (an
// older program left such a gap): the next start puts the newest kept file back and says so;
// temporaries a crash left go, a live one stays.
TEST(StartUp, TakesBackTheDatabaseAnInterruptedRestoreKeptAndRemovesStaleTemporaries)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("pg");
    const QString secrets = dir.filePath("private/pg.secrets");
    auto run = [](const QStringList& args, QString* err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KV_KORVELPG), args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    ASSERT_EQ(run({"--init", home, "--secrets", secrets}, &err), 0) << err.toStdString();
    const QString database = QDir(home).filePath("kve.mdb");
    const QByteArray db = kvtest::fileBytes(database);
    kvtest::writeBytes(database + ".before-restore-1", "an older copy");
    // The rename keeps the database's modification time, which is older than that of the copy just
    // written as 1. Choosing by that time would put back the wrong file; number 2 has to win.
    ASSERT_TRUE(QFile::rename(database, database + ".before-restore-2"));
    // One lies beside the database and one in the Backup folder, so the start has to clean both
    // places.
    const QString stale[] = {database + ".snapshot.Ab12Cd.kvtmp",
                             QDir(home).filePath("Backup/20261201.kve.Ef34Gh.kvtmp")};
    for (const QString& f : stale)
        kvtest::writeBytes(f, "partial");
    // The lock is held by the test's own process while the child does the cleaning, so it must be
    // visible across processes.
    kv::backup::LockedTemporary live(kv::backup::toPath(QDir(home).filePath("Backup/20261202.kve")));
    ASSERT_TRUE(live.ok());

    // A backup run serves as the start here: it goes through the recovery first and then ends by
    // itself. Status 0 shows that putting the database back counts as a notice, not a failure.
    ASSERT_EQ(run({"--home", home, "--secrets", secrets, "--backup", dir.filePath("after.kve")}, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(err.contains("has been put back")) << err.toStdString();
    EXPECT_TRUE(err.contains(database + ".before-restore-2")) << err.toStdString();
    EXPECT_EQ(kvtest::fileBytes(database), db);
    EXPECT_EQ(kvtest::fileBytes(database + ".before-restore-1"), "an older copy"); // never deleted
    for (const QString& f : stale)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(live.path())));
}
#endif
