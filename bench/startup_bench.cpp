// Start-up of KorvelPG on an installation holding the large demo data set: from process
// start to the login window shown, from a successful login to the main window with its
// header loaded, and from the login to the end of the board's load (grid, dues, tickers and
// the day's messages). Each figure is the median of several runs of the real program.
//   startup_bench [runs] [beds]        (default 10, 2000)
// The program runs offscreen; with KV_BENCH_XVFB=1 it runs under xvfb-run -a instead.

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "core/Db.h"
#include "demo/DemoData.h"
#include "core/Installation.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    std::vector<double> reported; // what the program itself prints
    std::vector<double> wall; // the whole process, seen from outside
    std::vector<double> cpu; // the whole process's user and system time
};

double childrenCpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    auto ms = [](const timeval& tv) { return tv.tv_sec * 1e3 + tv.tv_usec / 1e3; };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

bool runOnce(const QString& what, const QStringList& args, bool xvfb, const QString& runtimeDir, Figures& out,
             const QString& password = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    // The program takes no password on its command line.
    if (!password.isEmpty())
        env.insert(QStringLiteral("KV_BENCH_PASSWORD"), password);
    QString program = QStringLiteral(KV_KORVELPG);
    QStringList all = args;
    if (xvfb) {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        all.prepend(program);
        all.prepend(QStringLiteral("-a"));
        program = QStringLiteral("xvfb-run");
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    p.setProcessEnvironment(env);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = childrenCpuMs();
    p.start(program, all);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "%s: KorvelPG did not finish within two minutes\n", qPrintable(what));
        return false;
    }
    const double elapsed = double(wall.nsecsElapsed()) / 1e6;
    const QString output = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto m = QRegularExpression(what + QStringLiteral(" (\\d+) ms")).match(output);
    if (p.exitCode() != 0 || !m.hasMatch()) {
        std::fprintf(stderr, "%s: unexpected end (status %d)\n%s\n%s\n", qPrintable(what), p.exitCode(),
                     qPrintable(output), p.readAllStandardError().constData());
        return false;
    }
    out.reported.push_back(m.captured(1).toDouble());
    out.wall.push_back(elapsed);
    out.cpu.push_back(childrenCpuMs() - cpu0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Provisioning draws the default pictures, which takes a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int runs = a.size() > 1 ? a[1].toInt() : 10;
    const int beds = kvbench::bedsArgument(argc, argv, 2);
    const bool xvfb = qEnvironmentVariable("KV_BENCH_XVFB") == QLatin1String("1");
    if (xvfb && QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
        std::fprintf(stderr, "xvfb-run is not installed\n");
        return 1;
    }

    QTemporaryDir tmp;
    const QString home = tmp.filePath(QStringLiteral("home"));
    const QString secretsPath = tmp.filePath(QStringLiteral("secrets.ini"));
    const QString runtimeDir = tmp.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const kv::ProvisionResult provision = kv::provisionInstallation(home, secretsPath);
    auto secrets = kv::Secrets::load(secretsPath);
    if (!provision.created || !secrets) {
        std::fprintf(stderr, "cannot provision: %s\n", qPrintable(provision.message));
        return 1;
    }
    const QString dbPath = QDir(home).filePath(QString::fromLatin1(kv::kDatabaseFile));
    {
        // The installation's empty database gives way to a copy of the kept demo house, and
        // its secrets name that copy's key.
        auto db = kvbench::openDemoHouse(beds, dbPath);
        std::printf("demo data: %s (%.1f MB)\n", qPrintable(kvbench::houseLine(*db)),
                    double(QFileInfo(dbPath).size()) / 1e6);
        secrets->databasePassword = kvbench::kDemoKey;
        QString error;
        if (!QFile::remove(secretsPath) || !secrets->save(secretsPath, false, &error)) {
            std::fprintf(stderr, "cannot write the secrets: %s\n", qPrintable(error));
            return 1;
        }
    }
    // The installation's own account: the initial user with the initial password.
    const QString user = kv::InstallationSettings::load(home).initialUser;

    const QStringList base = {QStringLiteral("--home"), home, QStringLiteral("--secrets"), secretsPath};
    Figures login, mainWindow, board, beforeMark;
    // A database from before the one-time repair's mark: the main window's first open runs
    // the repair over the four bed-keyed tables (what every open did before the mark was kept).
    for (int i = 0; i < runs; ++i) {
        {
            auto db = kv::Db::open(dbPath, kvbench::kDemoKey, kv::Db::Mode::OpenExisting);
            db->exec("DROP TABLE IF EXISTS SchemaUpgrades");
        }
        if (!runOnce(QStringLiteral("main"),
                     base
                         + QStringList{QStringLiteral("--bench-exit-at"), QStringLiteral("main"),
                                       QStringLiteral("--bench-login"), user},
                     xvfb, runtimeDir, beforeMark, secrets->initialPassword))
            return 1;
    }
    for (int i = 0; i < runs; ++i)
        if (!runOnce(QStringLiteral("login"),
                     base + QStringList{QStringLiteral("--bench-exit-at"), QStringLiteral("login")}, xvfb,
                     runtimeDir, login))
            return 1;
    for (int i = 0; i < runs; ++i)
        if (!runOnce(QStringLiteral("main"),
                     base
                         + QStringList{QStringLiteral("--bench-exit-at"), QStringLiteral("main"),
                                       QStringLiteral("--bench-login"), user},
                     xvfb, runtimeDir, mainWindow, secrets->initialPassword))
            return 1;
    for (int i = 0; i < runs; ++i)
        if (!runOnce(QStringLiteral("board"),
                     base
                         + QStringList{QStringLiteral("--bench-exit-at"), QStringLiteral("board"),
                                       QStringLiteral("--bench-login"), user},
                     xvfb, runtimeDir, board, secrets->initialPassword))
            return 1;
    std::printf("start-up (%s, median of %d runs; whole process: wall and cpu ms):\n",
                xvfb ? "xvfb" : "offscreen", runs);
    const struct {
        const char* what;
        const Figures& f;
    } rows[] = {
        {"process start to login window shown", login},
        {"login (password check) to main window", mainWindow},
        {"  the same, first open of an unmarked db", beforeMark},
        {"login (password check) to board loaded", board},
    };
    for (const auto& r : rows)
        std::printf("  %-42s %6.0f ms  (whole process %6.0f ms, cpu %6.0f ms)\n", r.what,
                    kvbench::median(r.f.reported), kvbench::median(r.f.wall), kvbench::median(r.f.cpu));
    return 0;
}
