// The backup on exit and the command-line backup.

#include "ScreenTestHelpers.h"

#include "backup/BackupActions.h"
#include "ui/ProgressWindow.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kvtest::TestInstallation;
using namespace kv::backup;

namespace {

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
            if (atBar)
                atBar(v);
        };
        s.panel = [this](const QString& t) { panel << t; };
        s.pause = [this](int ms) { pauses << ms; };
        return s;
    }
};

} // namespace

TEST(ExitBackup, WritesTheDayFileThroughATemporaryNameThenEnds)
{
    TestInstallation inst(QDate(2026, 12, 15));
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Exit Test PG')");
    const QString day = inst.file("Backup/20261215.kve");
    QDir(inst.file("Backup")).removeRecursively(); // the sequence creates the folder itself

    Recorded rec;
    QStringList atCoding;
    rec.atBar = [&](int v) {
        if (v == 90) // coded, not yet renamed
            atCoding = kvtest::filesIn(inst.file("Backup"));
    };
    runExitBackup(inst.ctx, rec.steps());
    EXPECT_FALSE(inst.terminatedWith); // the board ends the program
    EXPECT_EQ(rec.bars, (QList<int>{55, 65, 70, 75, 80, 85, 90, 95, 100}));
    EXPECT_EQ(rec.pauses, (QList<int>{2000, 1000}));
    EXPECT_EQ(rec.panel, QStringList{"Backup File Name and Path ->   " + day});
    ASSERT_EQ(atCoding.size(), 1);
    EXPECT_TRUE(QRegularExpression("^20261215\\.kve0\\d+$").match(atCoding[0]).hasMatch())
        << atCoding[0].toStdString();
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), QStringList{"20261215.kve"});
    EXPECT_EQ(kvtest::decodedBackup(day), kvtest::fileBytes(inst.file("kve.mdb")));
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST(ExitBackup, TwoExitsOnOneDayKeepTheLaterAndAnotherDayGetsItsOwnFile)
{
    TestInstallation inst(QDate(2026, 12, 15));
    Recorded rec;
    runExitBackup(inst.ctx, rec.steps());
    const QByteArray first = kvtest::fileBytes(inst.file("kve.mdb"));
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Later')");
    const QByteArray later = kvtest::fileBytes(inst.file("kve.mdb"));
    ASSERT_NE(first, later);
    runExitBackup(inst.ctx, rec.steps());
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), QStringList{"20261215.kve"});
    EXPECT_EQ(kvtest::decodedBackup(inst.file("Backup/20261215.kve")), later);

    inst.clock.advanceDays(1);
    runExitBackup(inst.ctx, rec.steps());
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), (QStringList{"20261215.kve", "20261216.kve"}));
}

TEST(ExitBackup, FailedCodingKeepsTheDaysEarlierBackupAndStillEnds)
{
    TestInstallation inst(QDate(2026, 12, 15));
    const QString day = inst.file("Backup/20261215.kve");
    kvtest::writeBytes(day, "HE0\rearlier");
    inst.ctx.db.reset();
    ASSERT_TRUE(QFile::rename(inst.file("kve.mdb"), inst.file("kve.mdb.away")));

    Recorded rec;
    runExitBackup(inst.ctx, rec.steps());
    EXPECT_FALSE(inst.terminatedWith); // the board ends the program
    EXPECT_EQ(inst.prompt.texts(), QStringList{QString("%1\nSource file does not exist").arg(ENOENT)});
    EXPECT_EQ(kvtest::fileBytes(day), "HE0\rearlier");
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), QStringList{"20261215.kve"});
    EXPECT_EQ(rec.bars.last(), 100);
}

TEST(ExitBackup, TheBoardsWindowAndPanelFollowTheSequence)
{
    TestInstallation inst(QDate(2026, 12, 15));
    kvtest::Frame f(inst);
    kv::ProgressWindow* loading = kv::createProgressWindow(QStringLiteral("FrmProLoading"), &f.window);
    loading->show();
    QStringList lines;
    const QString day = runExitBackup(inst.ctx, loading, [&](const QString& l) { lines << l; });
    EXPECT_EQ(loading->value(), 100);
    EXPECT_EQ(day, inst.file("Backup/20261215.kve"));
    EXPECT_EQ(lines, QStringList{"Backup File Name and Path ->   " + inst.file("Backup/20261215.kve")});
    EXPECT_EQ(kvtest::decodedBackup(day), kvtest::fileBytes(inst.file("kve.mdb")));
}

#ifdef KV_KORVELPG
TEST(BackupCommand, WritesTheInstallationsDatabaseWithoutAWindow)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("pg");
    const QString secrets = dir.filePath("private/pg.secrets");
    auto run = [](const QString& program, const QStringList& args, QString* err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    ASSERT_EQ(run(korvel, {"--home", home, "--secrets", secrets, "--backup", out}), 0);

    const QString decoded = dir.filePath("decoded.mdb");
    ASSERT_EQ(run(QStringLiteral(KV_BACKUP_CODER_TOOL), {"decode", out, decoded}), 0);
    const QByteArray db = kvtest::fileBytes(QDir(home).filePath("kve.mdb"));
    EXPECT_GT(db.size(), 0);
    EXPECT_EQ(kvtest::fileBytes(decoded), db);

    // A target that cannot be written: status 1 and the reason on the error stream.
    QString err;
    EXPECT_EQ(
        run(korvel, {"--home", home, "--secrets", secrets, "--backup", dir.filePath("no/such/x.kve")}, &err),
        1);
    EXPECT_TRUE(err.contains(QString::fromStdString(std::generic_category().message(ENOENT))))
        << err.toStdString();
    // The database itself, its journal or another name for it are refused; nothing changes.
    const QString database = QDir(home).filePath("kve.mdb");
    QFile::link(database, dir.filePath("alias.mdb"));
    for (const QString& t : {database, database + "-journal", dir.filePath("alias.mdb")}) {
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
#endif
