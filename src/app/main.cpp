// KorvelPG entry point: provisioning and command-line actions, then splash, login and the
// main window.

#include "Screens.h"
#include "Session.h"

#include "backup/RestoreActions.h"

#include "core/AppContext.h"
#include "core/Background.h"
#include "core/Installation.h"
#include "demo/DemoData.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/Style.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

// Ends the process without running destructors or exit handlers, so whatever must still happen is
// done here by hand. It serves as the context's terminate and as the session's way out, and
// callers may rely on it not returning.
[[noreturn]] void endNow(int status)
{
    // A document a save is still writing is finished first.
    kv::documentPool()->waitForDone();
    // _exit does not flush the C streams: a benchmark time printed just before the end would be
    // lost when the output is a pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

// Reads the raw arguments because the answer is needed before QApplication is constructed. One
// matching argument is enough to make the run windowless.
bool wantsWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--init" || a == "--demo-data" || a == "--help" || a == "-h"
            || kvapp::isCommandLineAction(a))
            return false;
    }
    return true;
}

} // namespace

// The order of the stages matters: parse, check the options, provision, load the installation,
// tidy up, then either run one action or open the windows. Each stage can end the run. In main's
// own checks, 2 stands for wrong usage and 1 for a failure; an action returns its own status.
int main(int argc, char** argv)
{
    // Started before anything else so that the benchmark's "login" time includes Qt's own
    // start-up. The session restarts it when it logs in, so "main" and "board" are counted from
    // there.
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Command-line actions need no display.
    if (!wantsWindow(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable above has to be set by
    // now. A platform the user has set is kept.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvelPG"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(KV_VERSION_MAJOR).arg(KV_VERSION_MINOR).arg(KV_VERSION_PATCH));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Hostel and paying-guest house manager"));
    cli.addHelpOption();
    const QCommandLineOption initOpt(
        QStringLiteral("init"), QStringLiteral("Set up a new installation in DIR."), QStringLiteral("DIR"));
    const QCommandLineOption homeOpt(
        QStringLiteral("home"), QStringLiteral("Run on the installation in DIR."), QStringLiteral("DIR"));
    const QCommandLineOption secretsOpt(QStringLiteral("secrets"),
                                        QStringLiteral("The installation's secrets file."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption demoOpt(QStringLiteral("demo-data"),
                                     QStringLiteral("Fill the installation with a large demo data set."));
    const QCommandLineOption bedsOpt(QStringLiteral("beds"),
                                     QStringLiteral("The demo house's size in beds (default 2000)."),
                                     QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption benchOpt(QStringLiteral("bench-exit-at"),
                                      QStringLiteral("Print the time since start and end when "
                                                     "WHAT (login, main, board) is shown."),
                                      QStringLiteral("WHAT"));
    // The benchmark's password comes from KV_BENCH_PASSWORD or standard input: a password on
    // the command line would be visible to every user of the machine.
    const QCommandLineOption benchUserOpt(QStringLiteral("bench-login"),
                                          QStringLiteral("Log in as USER (benchmarks); the password is "
                                                         "read from KV_BENCH_PASSWORD or standard input."),
                                          QStringLiteral("USER"));
    cli.addOptions({initOpt, homeOpt, secretsOpt, demoOpt, bedsOpt, benchOpt, benchUserOpt});
    kvapp::addCommandLineActions(cli);
    // Ends the program itself for --help and for unknown options, before any installation is
    // touched.
    cli.process(app);

    // Asks isSet rather than the value, because the value is "2000" even when the option was not
    // given.
    if (cli.isSet(bedsOpt) && !cli.isSet(demoOpt)) {
        std::fprintf(stderr, "--beds gives the size of the demo house: use it with --demo-data.\n");
        return 2;
    }
    // The default passes through the same conversion as a typed number. Text such as "12x" clears
    // bedsOk and is refused below.
    bool bedsOk = false;
    const int beds = cli.value(bedsOpt).toInt(&bedsOk);
    if (cli.isSet(demoOpt) && (!bedsOk || beds < 1 || beds > kv::kDemoMaxBeds)) {
        std::fprintf(stderr, "--beds takes a whole number of beds from 1 to %d, not \"%s\".\n",
                     kv::kDemoMaxBeds, qPrintable(cli.value(bedsOpt)));
        return 2;
    }

    const QString home = cli.isSet(homeOpt) ? cli.value(homeOpt) : QApplication::applicationDirPath();
    // Handled before the context exists: provisioning neither loads nor opens an installation
    // through it.
    if (cli.isSet(initOpt)) {
        const QString dir = cli.value(initOpt);
        const kv::ProvisionResult r = kv::provisionInstallation(
            dir, kv::resolveSecretsPath(QFileInfo(dir).absoluteFilePath(), cli.value(secretsOpt)));
        std::printf("%s\n", qPrintable(r.message));
        // The password is at hand only when this run created the installation; a repeated --init
        // prints just the message.
        if (r.created)
            std::printf("Initial user name: %s\nInitial password (shown only now): %s\n",
                        qPrintable(kv::InstallationSettings::load(dir).initialUser),
                        qPrintable(r.initialPassword));
        // An installation that is already there counts as success, so a script may run --init
        // again.
        return r.created || r.alreadyThere ? 0 : 1;
    }

    kv::applyAppStyle(app);
    // Declared before the context, which keeps plain pointers to both: locals are destroyed in
    // reverse order, so these outlive it.
    kv::SystemClock clock;
    kv::MessageBoxPrompt prompt;
    kv::AppContext ctx;
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    ctx.terminate = endNow;

    QString error;
    // The result is kept rather than acted on at once, because an action reports a failure on
    // stderr only, while the windowed run also shows a box.
    const bool installed = kv::loadInstallation(ctx, home, cli.value(secretsOpt), &error);
    // Without its secrets the database cannot be opened. A program folder with no
    // installation at all gets the database message; a lost secrets file is named.
    const QString installError =
        QFileInfo::exists(QDir(ctx.programFolder).filePath(QStringLiteral("Settings.ini")))
        ? error
        : QStringLiteral("%1\n%2").arg(QString::fromLatin1(kv::kDatabaseNotFound), error);
    if (installed) {
        // Before the database is opened: a database lost by a restore that was cut off comes
        // back, temporaries left by a crash go.
        for (const QString& line : kv::backup::tidyAtStart(ctx))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    if (cli.isSet(demoOpt) || kvapp::hasCommandLineAction(cli)) {
        if (!installed) {
            std::fprintf(stderr, "%s\n", qPrintable(installError));
            return 1;
        }
        // The notice about preparing the database goes to stderr, which leaves stdout to the
        // action's own output.
        if (!kv::openDatabase(ctx, &error, [] { std::fprintf(stderr, "%s\n", kv::kPreparingDatabase); })) {
            std::fprintf(stderr, "%s\n%s\n", kv::kDatabaseNotFound, qPrintable(error));
            return 1;
        }
        // Demo data comes first: an action given along with it is not run.
        if (cli.isSet(demoOpt))
            return kvapp::fillDemoData(ctx, beds);
        return kvapp::runCommandLineAction(ctx, cli);
    }
    if (!installed) {
        std::fprintf(stderr, "%s\n", qPrintable(installError));
        // The box shows the short database message alone; the details after it have gone to
        // stderr. Any other error is shown whole.
        prompt.critical(installError.startsWith(QLatin1String(kv::kDatabaseNotFound))
                            ? QString::fromLatin1(kv::kDatabaseNotFound)
                            : installError);
        endNow(1);
    }
    // Called only for its error text; the path it returns is not used here. A faulty setting is
    // thus reported before the login appears.
    QString iniError;
    kv::readDataPath(ctx.programFolder, &iniError);
    if (!iniError.isEmpty()) {
        prompt.plain(iniError);
        endNow(1);
    }
    kvapp::registerScreens(ctx);

    // Declared last and so destroyed first: its destructor still uses the prompt and clears
    // pointers in the context.
    kvapp::WindowSession session(ctx, prompt, endNow);
    const QString benchAt = cli.value(benchOpt);
    // The password is read only when a user is named, so a benchmark without a login does not wait
    // on standard input.
    if (!benchAt.isEmpty())
        session.setBench(
            {benchAt, cli.value(benchUserOpt), cli.isSet(benchUserOpt) ? kvapp::benchPassword() : QString()},
            &sinceStart);
    // A benchmark skips the splash's display time, which would otherwise count in the result.
    session.start(!benchAt.isEmpty());
    // The session ends through endNow, which does not return. The lines below serve an event loop
    // that ends in another way, and wait for documents still being written just the same.
    const int status = app.exec();
    kv::documentPool()->waitForDone();
    return status;
}
