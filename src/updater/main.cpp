// KVHP Updater: fetches the update list, offers the updates and installs the
// chosen files into the program folder.
#include "FrmMain.h"
#include "Installation.h"
#include "Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

// Returns 2 for a wrong command line or a missing folder, before any window is made; otherwise the
// result is that of the event loop.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KVHP Updater"));

    QString home = QCoreApplication::applicationDirPath();
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            // Steps over the value as well. Given twice, the last folder wins; a --home with no
            // value after it falls to the usage text.
            home = args[++i];
        } else {
            std::fprintf(stderr, "usage: KVHP Updater [--home PROGRAM_FOLDER]\n");
            return 2;
        }
    }
    if (!QFileInfo(home).isDir()) {
        std::fprintf(stderr, "KVHP Updater: %s is not a folder\n", qPrintable(home));
        return 2;
    }

    const kvu::InstallationSettings settings = kvu::InstallationSettings::load(home);
    kvu::MessageBoxPrompt prompt;
    kvu::FrmMain window(QDir(home).absolutePath(), settings, prompt);
    prompt.setParent(&window);
    // Queued, so quit runs only after the code that raised the signal has returned.
    QObject::connect(&window, &kvu::FrmMain::quitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
