// KorvelPG entry point: provisioning and command-line actions, then splash, login and the
// main window.

#include "Screens.h"

#include "core/AppContext.h"
#include "core/Installation.h"
#include "ui/LimitBox.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"
#include "ui/SplashWindow.h"
#include "ui/Style.h"
#include "messaging/MailWindows.h"
#include "messaging/SmsGateway.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

[[noreturn]] void endNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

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

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Command-line actions need no display.
    if (!wantsWindow(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvelPG"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(KV_VERSION_MAJOR).arg(KV_VERSION_MINOR).arg(KV_VERSION_PATCH));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Hostel and paying-guest house manager"));
    cli.addHelpOption();
    const QCommandLineOption initOpt(QStringLiteral("init"),
                                     QStringLiteral("Set up a new installation in DIR."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption homeOpt(QStringLiteral("home"),
                                     QStringLiteral("Run on the installation in DIR."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption secretsOpt(QStringLiteral("secrets"),
                                        QStringLiteral("The installation's secrets file."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption demoOpt(QStringLiteral("demo-data"),
                                     QStringLiteral("Fill the installation with a large demo data set."));
    const QCommandLineOption benchOpt(QStringLiteral("bench-exit-at"),
                                      QStringLiteral("Print the time since start and end when "
                                                     "WHAT (login, main) is shown."),
                                      QStringLiteral("WHAT"));
    const QCommandLineOption benchUserOpt(QStringLiteral("bench-login"),
                                          QStringLiteral("Log in with USER:PASSWORD (benchmarks)."),
                                          QStringLiteral("USER:PASSWORD"));
    cli.addOptions({initOpt, homeOpt, secretsOpt, demoOpt, benchOpt, benchUserOpt});
    kvapp::addCommandLineActions(cli);
    cli.process(app);

    const QString home = cli.isSet(homeOpt) ? cli.value(homeOpt) : QApplication::applicationDirPath();
    if (cli.isSet(initOpt)) {
        const QString dir = cli.value(initOpt);
        const kv::ProvisionResult r =
            kv::provisionInstallation(dir, kv::resolveSecretsPath(QFileInfo(dir).absoluteFilePath(),
                                                                  cli.value(secretsOpt)));
        std::printf("%s\n", qPrintable(r.message));
        if (r.created)
            std::printf("Initial user name: %s\nInitial password (shown only now): %s\n",
                        qPrintable(kv::InstallationSettings::load(dir).initialUser),
                        qPrintable(r.initialPassword));
        return r.created || r.alreadyThere ? 0 : 1;
    }

    kv::applyAppStyle(app);
    kv::SystemClock clock;
    kv::MessageBoxPrompt prompt;
    kv::AppContext ctx;
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    ctx.terminate = endNow;

    QString error;
    const bool installed = kv::loadInstallation(ctx, home, cli.value(secretsOpt), &error);
    if (cli.isSet(demoOpt) || kvapp::hasCommandLineAction(cli)) {
        if (!installed || !kv::openDatabase(ctx, &error)) {
            std::fprintf(stderr, "%s\n%s\n", kv::kDatabaseNotFound, qPrintable(error));
            return 1;
        }
        if (cli.isSet(demoOpt))
            return kvapp::fillDemoData(ctx);
        return kvapp::runCommandLineAction(ctx, cli);
    }
    if (!installed) {
        // Without its secrets the database cannot be opened: the same end as a missing file.
        prompt.critical(QString::fromLatin1(kv::kDatabaseNotFound));
        endNow(1);
    }
    QString iniError;
    kv::readDataPath(ctx.programFolder, &iniError);
    if (!iniError.isEmpty()) {
        prompt.plain(iniError);
        endNow(1);
    }
    kvapp::registerScreens(ctx);

    const QString benchAt = cli.value(benchOpt);
    auto benchMark = [&](const char* what) {
        if (benchAt == QLatin1String(what)) {
            std::printf("%s %lld ms\n", what, static_cast<long long>(sinceStart.elapsed()));
            endNow(0);
        }
    };

    auto* splash = new kv::SplashWindow(ctx.programFolder);
    auto* login = new kv::LoginWindow(ctx);
    kv::MainWindow* mainWindow = nullptr;
    // SendSms and the e-mail sender windows for the whole run.
    kv::SmsGateway smsGateway;
    kv::MailWindows mailWindows(ctx);
    ctx.mail = &mailWindows;
    // Messages already handed over have their reminder flags stored: let them go out before
    // the program ends (bounded, so a dead gateway cannot hold the exit).
    ctx.terminate = [&smsGateway](int status) {
        smsGateway.waitUntilIdle(15000);
        endNow(status);
    };
    QObject::connect(splash, &kv::SplashWindow::finished, login, [&, login, splash] {
        splash->deleteLater();
        login->show();
        if (!benchAt.isEmpty()) {
            QTimer::singleShot(0, login, [&, login] {
                benchMark("login");
                const QStringList up = cli.value(benchUserOpt).split(QLatin1Char(':'));
                // Focus clears the fields' hints, and only an active window gets focus events.
                QApplication::setActiveWindow(login);
                login->userField()->setFocus();
                login->userField()->setText(up.value(0));
                login->passwordField()->setFocus();
                login->passwordField()->setText(up.value(1));
                sinceStart.restart();
                login->checkLogin();
            });
        }
    });
    QObject::connect(login, &kv::LoginWindow::loggedIn, &app, [&, login] {
        login->deleteLater();
        mainWindow = new kv::MainWindow(ctx);
        prompt.setParent(mainWindow);
        // Without a window manager "maximised" means nothing: take the whole screen first.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainWindow->setGeometry(screen->availableGeometry());
        mainWindow->showMaximized();
        if (mainWindow->load()) {
            // The header bar has loaded the settings: the gateway takes their template.
            smsGateway.setPreparedTemplate(ctx.settings.smsTemplate);
            ctx.sms = &smsGateway;
            mainWindow->showHome();
        }
        QTimer::singleShot(0, mainWindow, [&] { benchMark("main"); });
    });
    splash->show();
    if (!benchAt.isEmpty())
        splash->startFade();
    return app.exec();
}
