#pragma once
// The services a screen needs, passed to every screen and rule. Nothing else is global.

#include "Clock.h"
#include "Credentials.h"
#include "Db.h"
#include "Installation.h"
#include "Prompt.h"
#include "SettingsSnapshot.h"
#include "SmsSender.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace kv {

class AppContext;
class MailWindows;
class Outbox;
class OutboxSender;

// Every screen the main window can open. A screen is registered once, in the program's
// wiring; a build without it keeps the buttons that lead there disabled.
enum class Screen {
    Board, // FrmItems, the home screen
    UserName, // frmUser
    Password, // frmPass
    BusinessSetup, // FrmUserSetup
    RoomSetup, // FrmRoomSetup
    System, // frmBackup
    Restore, // frmRestore
    DesktopMail, // Main_Form
    Admission, // FrmNewParty
    PreBook, // FrmPreBook
    Intimation, // FrmIntimation
    Receipts, // FrmReciepts
    Settlement, // FrmSettlement
    Reports, // frmReport
    DailyReport, // FrmEmailtoOwner
    Outbox, // the messages that wait to be sent or failed
    ImportRegister, // the register import, from the system screen
};

// What screens ask of the main window: open another screen, go home, set the operation text.
class Navigator {
public:
    virtual ~Navigator() = default;
    virtual void showHome() = 0;
    // Closes nothing itself; the calling screen closes first, then asks for the next one.
    virtual bool open(Screen screen) = 0;
    virtual bool canOpen(Screen screen) const = 0;
    virtual void setOperation(const QString& text) = 0;
    virtual QWidget* frame() = 0;
    // True while the board is the screen on view and no message box, dialog or save is in
    // progress: the moment work that replaces the board (the daily report) may start.
    virtual bool isIdleAtHome() const { return true; }
};

using ScreenFactory = std::function<QWidget*(AppContext&)>;

// Tells what shows the business settings (the header bar) that they were read again.
class SettingsWatch : public QObject {
    Q_OBJECT
signals:
    void refreshed();
};

class AppContext {
public:
    QString programFolder;
    QString secretsPath;
    InstallationSettings install;
    Secrets secrets;
    std::unique_ptr<Db> db;
    SettingsSnapshot settings;
    Clock* clock = nullptr;
    Prompt* prompt = nullptr;
    Navigator* navigator = nullptr;
    MailWindows* mail = nullptr; // the e-mail sender windows (messaging/MailWindows.h)
    OutboxSender* outbox = nullptr; // sends the stored outbox (messaging/OutboxSender.h)
    std::unique_ptr<Account> account;
    // The screens the program has; registered once at start.
    std::map<Screen, ScreenFactory> screens;
    // Ends the program at once: no window's closing logic runs. Tests replace it.
    std::function<void(int status)> terminate;

    SettingsWatch settingsWatch;

    QString path(const QString& relative) const { return programFolder + relative; }
    // Reads the business settings again into `settings`, so that every screen and rule works
    // with what is saved now (by business setup, or by another process on the same
    // database), and tells settingsWatch. A read that fails keeps the snapshot as it was.
    void refreshSettings();
    QDate today() const { return clock->today(); }
};

// Loads the installation's settings and secrets (nullopt-like: returns false with a reason).
bool loadInstallation(AppContext& ctx, const QString& programFolder, const QString& secretsPath,
                      QString* error);

// The DataPath value of Settings.ini, taken whole; "NOTHING" when there is no value.
QString readDataPath(const QString& programFolder, QString* error = nullptr);

// The database file of this installation: the DataPath value of Settings.ini, the one source
// for everything that opens, backs up or replaces "the database". A relative value is taken
// from the program folder. Empty when Settings.ini names no database.
QString databasePath(const AppContext& ctx, QString* error = nullptr);
QString databasePath(const QString& programFolder, QString* error = nullptr);

inline constexpr const char* kDatabaseNotFound =
    "Database not found in Default Location, Please make sure that Database is present or non "
    "currupted. Software Will Terminate Now";

inline constexpr const char* kPreparingDatabase =
    "Preparing the database for this version of the program. This is done once; on a large house "
    "it can take a minute.";

// Opens the shared connection from Settings.ini; false when it cannot be opened. When the
// database first needs indexes built (the first start after an update), `beforeLongWork` is
// called first, for a screen to say so.
bool openDatabase(AppContext& ctx, QString* error = nullptr,
                  const std::function<void()>& beforeLongWork = {});

} // namespace kv
