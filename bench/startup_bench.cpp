// Start-up of KorvelPG on an installation holding the large demo data set: from process
// start to the login window shown, from a successful login to the main window with its
// header loaded, and from the login to the end of the board's load (grid, dues, tickers and
// the day's messages). Each figure is the median of several runs of the real program.
//   startup_bench [runs] [beds] [admissions]        (default 10, 2000, 20000)
// The program runs offscreen; with KV_BENCH_XVFB=1 it runs under xvfb-run -a instead.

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
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    std::vector<double> reported; // what the program itself prints
    std::vector<double> wall; // the whole process, seen from outside
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
    kv::DemoOptions options;
    options.beds = a.size() > 2 ? a[2].toInt() : 2000;
    options.admissions = a.size() > 3 ? a[3].toInt() : 20000;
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
    const auto secrets = kv::Secrets::load(secretsPath);
    if (!provision.created || !secrets) {
        std::fprintf(stderr, "cannot provision: %s\n", qPrintable(provision.message));
        return 1;
    }
    {
        QString error;
        auto db = kv::Db::open(QDir(home).filePath(QString::fromLatin1(kv::kDatabaseFile)),
                               secrets->databasePassword, kv::Db::Mode::OpenExisting, &error);
        if (!db) {
            std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
            return 1;
        }
        QElapsedTimer fill;
        fill.start();
        const kv::DemoSummary s = kv::fillDemoData(*db, options);
        std::printf("demo data: %d beds, %d admissions, %d receipts written in %lld ms (%.1f MB)\n", s.beds,
                    s.admissions, s.advanceReceipts + s.rentReceipts, static_cast<long long>(fill.elapsed()),
                    double(QFileInfo(db->path()).size()) / 1e6);
    }
    // The installation's own account: the initial user with the initial password.
    const QString user = kv::InstallationSettings::load(home).initialUser;

    const QStringList base = {QStringLiteral("--home"), home, QStringLiteral("--secrets"), secretsPath};
    Figures login, mainWindow, board;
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
    std::printf("start-up (%s, median of %d runs):\n", xvfb ? "xvfb" : "offscreen", runs);
    std::printf("  process start to login window shown   %6.0f ms  (whole process %6.0f ms)\n",
                median(login.reported), median(login.wall));
    std::printf("  login (password check) to main window %6.0f ms  (whole process %6.0f ms)\n",
                median(mainWindow.reported), median(mainWindow.wall));
    std::printf("  login (password check) to board loaded %5.0f ms  (whole process %6.0f ms)\n",
                median(board.reported), median(board.wall));
    return 0;
}
