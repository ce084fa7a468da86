// The backup of the demo house: `KorvelPG --backup FILE` and the backup on exit (the board's
// Exit chain with its pauses cut to nothing), each run as a process of its own on an
// installation holding a copy of the kept house. Per run: wall time, the process's CPU time
// (user + system) and its peak resident memory; the same process that only opens the
// database is the floor the backup adds to. Peak memory must not grow with the database.
//   backup_bench [runs] [beds]        (default 3, 2000)
// A child's peak memory starts from its parent's at exec: this program stays small (it never
// reads the house itself) so that the floor is the child's own.

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "backup/BackupActions.h"
#include "core/AppContext.h"
#include "core/Db.h"
#include "core/Clock.h"
#include "core/Installation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace kvbench;

namespace {

struct ChildRun {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
    double peakMB = 0;
};

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

ChildRun runChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ChildRun r;
    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) < 0)
        return r;
    r.wallMs = nowMs() - t0;
    auto ms = [](const timeval& tv) { return tv.tv_sec * 1e3 + tv.tv_usec / 1e3; };
    r.cpuMs = ms(ru.ru_utime) + ms(ru.ru_stime);
    r.peakMB = ru.ru_maxrss / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// The child: opens the installation as the program does, then does `what` ("open" or "exit").
int child(const QString& what, const QString& home, const QString& secrets)
{
    kv::AppContext ctx;
    kv::FixedClock clock(QDateTime(kBenchToday, QTime(21, 0)));
    NoPrompt prompt;
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    QString error;
    if (!kv::loadInstallation(ctx, home, secrets, &error) || !kv::openDatabase(ctx, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (what == QLatin1String("open"))
        return 0;
    int status = 1;
    kv::backup::ExitBackupSteps steps;
    steps.pause = [](int) { return 0; };
    kv::backup::startExitBackup(ctx, steps, [&](const QString& file) {
        status = QFileInfo(file).size() > 0 ? 0 : 1;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Provisioning draws the default pictures, which takes a GUI application (no display).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 5 && a[1] == QLatin1String("--child"))
        return child(a[2], a[3], a[4]);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int beds = bedsArgument(argc, argv, 2);

    QTemporaryDir tmp;
    // The children's own runtime folder (Qt warns without one).
    const QString runtimeDir = tmp.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    const QString home = tmp.filePath(QStringLiteral("home"));
    const QString secretsPath = tmp.filePath(QStringLiteral("secrets.ini"));
    const kv::ProvisionResult provision = kv::provisionInstallation(home, secretsPath);
    auto secrets = kv::Secrets::load(secretsPath);
    if (!provision.created || !secrets) {
        std::fprintf(stderr, "cannot provision: %s\n", qPrintable(provision.message));
        return 1;
    }
    const QString dbPath = QDir(home).filePath(QString::fromLatin1(kv::kDatabaseFile));
    QString house;
    {
        auto db = openDemoHouse(beds, dbPath);
        house = houseLine(*db);
    }
    secrets->databasePassword = kDemoKey;
    QString error;
    if (!QFile::remove(secretsPath) || !secrets->save(secretsPath, false, &error)) {
        std::fprintf(stderr, "cannot write the secrets: %s\n", qPrintable(error));
        return 1;
    }
    const double fileMB = QFileInfo(dbPath).size() / 1e6;

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string h = home.toStdString(), s = secretsPath.toStdString();
    const std::string out = tmp.filePath(QStringLiteral("out.kve")).toStdString();
    struct Kind {
        const char* name;
        std::vector<std::string> args;
    };
    const Kind kinds[] = {
        {"open the database only", {self, "--child", "open", h, s}},
        {"KorvelPG --backup FILE", {KV_KORVELPG, "--home", h, "--secrets", s, "--backup", out}},
        {"backup on exit", {self, "--child", "exit", h, s}},
    };
    kv::AppContext installation;
    installation.programFolder = home;
    const QString dayFile = kv::backup::dayBackupFile(installation, kBenchToday);
    std::printf("backup of %s (database %.0f MB), median of %d runs\n", qPrintable(house), fileMB, runs);
    std::printf("%-26s %9s %9s %10s %9s\n", "", "wall ms", "cpu ms", "peak MB", "out MB");
    for (const Kind& k : kinds) {
        std::vector<double> wall, cpu, peak;
        for (int i = 0; i < runs; ++i) {
            QFile::remove(QString::fromStdString(out));
            const ChildRun r = runChild(k.args);
            if (!r.ok) {
                std::fprintf(stderr, "%s failed\n", k.name);
                return 1;
            }
            wall.push_back(r.wallMs);
            cpu.push_back(r.cpuMs);
            peak.push_back(r.peakMB);
        }
        const bool onExit = std::strcmp(k.name, "backup on exit") == 0;
        const double outMB = QFileInfo(onExit ? dayFile : QString::fromStdString(out)).size() / 1e6;
        std::printf("%-26s %9.0f %9.0f %10.1f %9.1f\n", k.name, median(wall), median(cpu), median(peak),
                    outMB);
        std::fflush(stdout);
    }
    return 0;
}
