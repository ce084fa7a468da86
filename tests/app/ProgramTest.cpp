// The built program, run as the README tells a new user to: --init, then start and log in.

#include "core/Installation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class ProgramTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString home = tmp.filePath("pg");
    QString secrets = tmp.filePath("keys/pg.secrets");

    Outcome run(const QStringList& args, const QString& benchPassword = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", tmp.path());
        env.remove("KV_SECRETS_FILE");
        if (!benchPassword.isEmpty())
            env.insert("KV_BENCH_PASSWORD", benchPassword);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KV_KORVELPG), args);
        Outcome r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.err = "did not end (a message box waiting?)";
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err += QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    static QString initialPassword(const Outcome& init)
    {
        return QRegularExpression("Initial password \\(shown only now\\): (\\S+)")
            .match(init.out)
            .captured(1);
    }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Starts the windowed program, logs in and ends once the main window is shown.
    Outcome logIn(const QString& password, const QStringList& extra = {})
    {
        return run(QStringList{"--home", home, "--bench-exit-at", "main", "--bench-login", "administrator"}
                       + extra,
                   password);
    }
};

} // namespace

TEST_F(ProgramTest, FirstSessionAfterInitLogsInWithoutNamingTheSecretsAgain)
{
    const Outcome init = run({"--init", home, "--secrets", secrets});
    ASSERT_EQ(init.status, 0) << init.out.toStdString() << init.err.toStdString();
    const QString password = initialPassword(init);
    ASSERT_FALSE(password.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(home).filePath("twr.wst")));
    EXPECT_FALSE(bytes(QDir(home).filePath("korvel.ini")).contains(password.toUtf8()));

    // No --secrets: korvel.ini says where they are. The first login succeeds.
    const Outcome first = logIn(password);
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QRegularExpression("main \\d+ ms"))) << first.out.toStdString();

    // A lost secrets file is named, not reported as a missing database.
    ASSERT_TRUE(QFile::rename(secrets, secrets + ".away"));
    const Outcome lost = run({"--home", home, "--test-email", "someone@example.com"});
    EXPECT_NE(lost.status, 0);
    EXPECT_TRUE(lost.err.contains(secrets)) << lost.err.toStdString();
    EXPECT_FALSE(lost.err.contains("Database not found")) << lost.err.toStdString();
}

TEST_F(ProgramTest, InitNeverOverwritesSecretsOrAFinishedInstallation)
{
    ASSERT_EQ(run({"--init", home, "--secrets", secrets}).status, 0);
    const QByteArray keys = bytes(secrets);
    const QByteArray settings = bytes(QDir(home).filePath("Settings.ini"));

    // A second installation given the same secrets file is refused; the file stays.
    const QString other = tmp.filePath("other");
    const Outcome second = run({"--init", other, "--secrets", secrets});
    EXPECT_NE(second.status, 0);
    EXPECT_FALSE(second.out.contains("Installation created")) << second.out.toStdString();
    EXPECT_EQ(bytes(secrets), keys);
    EXPECT_FALSE(QFileInfo::exists(QDir(other).filePath("Settings.ini")));

    // The same folder again: nothing changes.
    const Outcome again = run({"--init", home});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.out.contains("already holds an installation"));
    EXPECT_EQ(bytes(secrets), keys);
    EXPECT_EQ(bytes(QDir(home).filePath("Settings.ini")), settings);
}

TEST_F(ProgramTest, AFailedInitSaysSoAndASecondOneFinishesIt)
{
    // Something in the way of a file --init must write (as a full disk would refuse it).
    ASSERT_TRUE(QDir().mkpath(QDir(home).filePath("Settings.ini/x")));
    const Outcome failed = run({"--init", home, "--secrets", secrets});
    EXPECT_NE(failed.status, 0);
    EXPECT_FALSE(failed.out.contains("Installation created"));
    ASSERT_TRUE(QDir(QDir(home).filePath("Settings.ini")).removeRecursively());

    // The rerun finishes with the secrets the first run made, and the program starts.
    const Outcome redo = run({"--init", home});
    ASSERT_EQ(redo.status, 0) << redo.out.toStdString() << redo.err.toStdString();
    EXPECT_EQ(logIn(initialPassword(redo)).status, 0);

    // A half-made folder without Settings.ini is finished the same way, its data kept.
    const QByteArray db = bytes(QDir(home).filePath("kve.mdb"));
    ASSERT_TRUE(QFile::remove(QDir(home).filePath("Settings.ini")));
    const Outcome finish = run({"--init", home});
    ASSERT_EQ(finish.status, 0) << finish.out.toStdString();
    EXPECT_EQ(bytes(QDir(home).filePath("kve.mdb")), db);
    EXPECT_EQ(initialPassword(finish), initialPassword(redo));
}
