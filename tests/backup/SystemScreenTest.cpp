// The system screen: its buttons, the on-demand backup and the update check made on opening.

#include "ScreenTestHelpers.h"

#include "backup/BackupActions.h"
#include "backup/FrmBackup.h"
#include "backup/FrmRestore.h"
#include "backup/UpdateCheck.h"
#include "ui/CredentialScreens.h"

#include <QElapsedTimer>
#include <QFileDevice>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using kvtest::Frame;
using kvtest::TestInstallation;
using namespace kv::backup;

namespace {

// Registers four screens and deliberately no others, so buttons that lead elsewhere find no
// screen. The board is registered by Frame. Call this before the system screen is opened.
void registerOwnScreens(kv::AppContext& ctx)
{
    ctx.screens[kv::Screen::System] = createBackupScreen;
    ctx.screens[kv::Screen::Restore] = createRestoreScreen;
    ctx.screens[kv::Screen::UserName] = kv::createUserNameScreen;
    ctx.screens[kv::Screen::Password] = kv::createPasswordScreen;
}

// Returns null when the window shows some other screen. The check inside only records a failure,
// because a function with a return value cannot assert. Opening also runs the update check, which
// does nothing here as long as no old check date is stored.
FrmBackup* openSystemScreen(Frame& f)
{
    EXPECT_TRUE(f.window.open(kv::Screen::System));
    return qobject_cast<FrmBackup*>(f.window.currentScreen());
}

// Adds the one PGDetails row that the update check reads. The date is bound as a parameter, so a
// null or a text that is no date can be stored as well.
void setLastCheck(TestInstallation& inst, const QVariant& date)
{
    inst.db().exec("INSERT INTO PGDetails (PGName, UpdateCheckon) VALUES ('Test PG', ?)", {date});
}

} // namespace

TEST(SystemScreen, CaptionsStatusTextAndButtonsOfMissingScreensDisabled)
{
    TestInstallation inst;
    registerOwnScreens(inst.ctx);
    Frame f(inst);
    FrmBackup* s = openSystemScreen(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "Backup Database");
    EXPECT_EQ(f.window.operation(), "Basic Setup and Backup & Restore DataBase. ");

    // Each entry is the object name, the caption with its shortcut mark, and whether the button
    // works. The three disabled ones lead to screens that registerOwnScreens leaves out.
    const std::vector<std::tuple<const char*, const char*, bool>> buttons = {
        {"Command1", "&Backup Database", true},           {"Command3", "&Restore Database", true},
        {"CmdYEarClose", "Basi&c Info", false},           {"AButton1", "R&oom Details", false},
        {"Command5", "Change &User Name", true},          {"Command6", "Change &Password", true},
        {"CmdImportRegister", "&Import register", false}, {"CmdExit", " &Home", true},
    };
    for (const auto& [name, caption, enabled] : buttons) {
        QPushButton* b = s->button(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), caption) << name;
        EXPECT_EQ(b->isEnabled(), enabled) << name;
    }

    // Once the setup screens are part of the program their buttons work.
    inst.ctx.screens[kv::Screen::BusinessSetup] = [](kv::AppContext&) {
        auto* w = new QLabel(QStringLiteral("setup"));
        w->setObjectName(QStringLiteral("FrmUserSetup"));
        return w;
    };
    // The screen is opened again after the registration, and s is renewed with it, since the
    // earlier pointer belongs to a screen that has been replaced.
    s = openSystemScreen(f);
    EXPECT_TRUE(s->button(QStringLiteral("CmdYEarClose"))->isEnabled());
    kvtest::click(s->button(QStringLiteral("CmdYEarClose")));
    EXPECT_EQ(f.current(), "FrmUserSetup");

    inst.ctx.screens[kv::Screen::ImportRegister] = [](kv::AppContext&) {
        auto* w = new QLabel(QStringLiteral("import"));
        w->setObjectName(QStringLiteral("FrmImportRegister"));
        return w;
    };
    // Opened again from the setup screen, because the click above left the system screen.
    s = openSystemScreen(f);
    kvtest::click(s->button(QStringLiteral("CmdImportRegister")));
    EXPECT_EQ(f.current(), "FrmImportRegister");
}

// A button, whether a backup file exists beforehand, and the object name of the screen that must
// be showing after the click.
struct ButtonCase {
    const char* button;
    bool withBackupFile;
    const char* opens;
};

// Needs no shared fixture: each case builds its own installation inside the test.
class SystemScreenButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(SystemScreenButtons, CloseTheScreenAndOpenTheNext)
{
    const ButtonCase c = GetParam();
    TestInstallation inst;
    registerOwnScreens(inst.ctx);
    if (c.withBackupFile) {
        QDir().mkpath(inst.file("Backup"));
        // The content plays no part, because the restore screen only lists the file here and never
        // decodes it.
        kvtest::writeBytes(inst.file("Backup/20261201.kve"), "HE0\r");
    }
    Frame f(inst);
    // A QPointer turns null when its object is destroyed, which is how the test finds out that the
    // screen is gone.
    QPointer<FrmBackup> s = openSystemScreen(f);
    kvtest::click(s->button(QString::fromLatin1(c.button)));
    EXPECT_EQ(f.current(), QString::fromLatin1(c.opens));
    // Objects released with deleteLater go only when their event is delivered. No event loop runs
    // here, so these events are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull()) << "the system screen stays open";
}

// Command3 appears twice, with and without a backup file, because the outcome depends on it. No
// name function is given, so the cases are numbered from 0.
INSTANTIATE_TEST_SUITE_P(
    All, SystemScreenButtons,
    ::testing::Values(ButtonCase{"Command5", false, "frmUser"}, ButtonCase{"Command6", false, "frmPass"},
                      ButtonCase{"CmdExit", false, "FrmItems"}, ButtonCase{"Command3", true, "frmRestore"},
                      // Nothing to restore: the restore screen warns and the board opens instead.
                      ButtonCase{"Command3", false, "FrmItems"}));

TEST(SystemScreen, RestoreWithNothingToRestoreWarnsOnce)
{
    TestInstallation inst;
    registerOwnScreens(inst.ctx);
    Frame f(inst);
    kvtest::click(openSystemScreen(f)->button(QStringLiteral("Command3")));
    // Compares the complete list of boxes, so a second warning on the way to the board would fail
    // the test.
    EXPECT_EQ(inst.prompt.texts(), QStringList{"There is no Backup File to restore."});
    EXPECT_EQ(inst.prompt.last().icon, kv::PromptIcon::Warning);
}

TEST(OnDemandBackup, WritesAFileNamedByTheMomentInTheChosenFolderAndSaysWhere)
{
    TestInstallation inst;
    registerOwnScreens(inst.ctx);
    QTemporaryDir elsewhere;
    Frame f(inst);
    FrmBackup* s = openSystemScreen(f);
    QString startedAt;
    // Takes the place of the folder dialog, which would otherwise wait for a user. It also records
    // the folder at which the dialog would have started.
    s->setFolderChooser([&](QWidget*, const QString& start) {
        startedAt = start;
        return elsewhere.path();
    });
    // Until another folder is chosen, backups go to the program folder.
    EXPECT_EQ(s->saveFolder(), inst.folder());
    kvtest::click(s->findChild<QPushButton*>(QStringLiteral("cmdSaveIn")));
    EXPECT_EQ(startedAt, inst.folder()); // the folder tree starts at the program folder
    EXPECT_EQ(s->saveFolder(), elsewhere.path());

    // Something in the database so it is more than its empty pages.
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Backup Test PG')");
    // Both spies are attached before the first run, so they count across all three backups.
    QSignalSpy bar(s->progressBar(), &QProgressBar::valueChanged);
    QSignalSpy done(s, &FrmBackup::backupFinished);
    // The first two runs happen at 10:00:00 on the test clock, so the second gets "-2". The third
    // follows after the clock is moved to 10:30:05 and needs no suffix.
    const QStringList expected = {"kve-20261215-100000.kve", "kve-20261215-100000-2.kve",
                                  "kve-20261215-103005.kve"};
    for (int run = 0; run < 3; ++run) { // a second backup in the same second keeps the first
        if (run == 2)
            inst.clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5)));
        // Only starts the backup. The result arrives later through backupFinished, so the checks
        // that follow see the screen while it is busy.
        kvtest::click(s->button(QStringLiteral("Command1")));
        // The coder runs off the window thread; nothing on the screen can be pressed meanwhile.
        EXPECT_FALSE(s->button(QStringLiteral("Command1"))->isEnabled());
        EXPECT_FALSE(s->button(QStringLiteral("CmdExit"))->isEnabled());
        // The spy is never cleared, so run 0 waits for a count of 1, run 1 for 2 and run 2 for 3.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == run + 1; }, 60000));
        EXPECT_TRUE(done.last().at(0).toBool());
        // Done: a box says where the backup went.
        ASSERT_EQ(inst.prompt.shown.size(), size_t(run + 1));
        EXPECT_EQ(inst.prompt.last().icon, kv::PromptIcon::Information);
        EXPECT_EQ(inst.prompt.last().text,
                  "The backup was saved as\n" + QDir::toNativeSeparators(elsewhere.filePath(expected[run])));
    }
    // The order written is not the order by name: "-" sorts before ".", so "100000-2.kve" comes
    // ahead of "100000.kve" in the folder listing.
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(kvtest::filesIn(elsewhere.path()), sorted);
    // Decodes each file and opens it with the database password, so a backup counts only if it can
    // really be used, not because a file exists.
    for (const QString& name : expected)
        EXPECT_EQ(kvtest::backupPgName(elsewhere.filePath(name), inst.ctx.secrets.databasePassword),
                  "Backup Test PG");
    QList<int> values;
    for (const auto& v : bar)
        values << v.at(0).toInt();
    EXPECT_TRUE(values.contains(100));
    // The bar reaches 100 and then goes back to 0, so the last value reported is 0 and not 100.
    EXPECT_EQ(values.last(), 0); // idle again
    EXPECT_TRUE(s->button(QStringLiteral("Command1"))->isEnabled());
    EXPECT_FALSE(s->button(QStringLiteral("AButton1"))->isEnabled()); // kept its own state
}

TEST(OnDemandBackup, TheFolderCanBeTypedAndAMissingOneIsRefused)
{
    TestInstallation inst;
    registerOwnScreens(inst.ctx);
    QTemporaryDir typed;
    Frame f(inst);
    FrmBackup* s = openSystemScreen(f);
    auto* field = s->findChild<QLineEdit*>(QStringLiteral("Drive1"));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isReadOnly());
    QSignalSpy done(s, &FrmBackup::backupFinished);

    // Only the path is made up here; the folder itself is never created.
    const QString missing = typed.filePath("not made");
    // Three kinds of wrong input: an absolute path that does not exist, a relative path and an
    // empty field.
    for (const QString& wrong : {missing, QString("relative/folder"), QString()}) {
        field->clear();
        kvtest::typeInto(field, wrong);
        kvtest::click(s->button(QStringLiteral("Command1")));
        // No waiting is needed, because a refusal is reported before the click returns. Each one
        // must give exactly one signal and one box.
        ASSERT_EQ(done.count(), int(inst.prompt.shown.size()));
        EXPECT_FALSE(done.last().at(0).toBool());
        EXPECT_EQ(inst.prompt.last().icon, kv::PromptIcon::Warning);
        // The text is repeated as it was typed. For the empty field the message therefore ends
        // with the line break.
        EXPECT_EQ(inst.prompt.last().text, QString(kNoSuchFolder) + "\n" + wrong);
        EXPECT_TRUE(s->button(QStringLiteral("Command1"))->isEnabled());
    }
    // A refused folder must not be created along the way either.
    EXPECT_FALSE(QFileInfo::exists(missing));

    field->clear();
    kvtest::typeInto(field, typed.path());
    kvtest::click(s->button(QStringLiteral("Command1")));
    // The count is 4 because the three refusals above each sent the signal once, and this backup
    // adds the fourth.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 4; }, 60000));
    EXPECT_TRUE(done.last().at(0).toBool());
    // The refused attempts left nothing behind, so this is still the first backup of that second
    // and carries no suffix.
    EXPECT_EQ(kvtest::filesIn(typed.path()), QStringList{"kve-20261215-100000.kve"});
}

TEST(OnDemandBackup, FailureShowsTheCoderMessageAndReturnsToIdle)
{
    TestInstallation inst;
    registerOwnScreens(inst.ctx);
    Frame f(inst);
    FrmBackup* s = openSystemScreen(f);
    QTemporaryDir elsewhere;
    // A folder that goes away after it was checked: the coder's own message.
    const QString gone = elsewhere.filePath("removed");
    // The folder has to exist when the backup starts, otherwise the typed-folder check would
    // refuse it before the coder is reached.
    QDir().mkpath(gone);
    s->setFolderChooser([&](QWidget*, const QString&) { return gone; });
    s->chooseSaveFolder();
    QSignalSpy done(s, &FrmBackup::backupFinished);
    s->backupDatabase();
    QDir(gone).removeRecursively();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 60000));
    EXPECT_FALSE(done.last().at(0).toBool());
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    // The box shows the error number and then the system's own text for it. Both are taken from
    // the platform here, so the test does not depend on its wording.
    EXPECT_EQ(
        inst.prompt.last().text,
        QString("%1\n%2").arg(ENOENT).arg(QString::fromStdString(std::generic_category().message(ENOENT))));
    EXPECT_EQ(s->progressBar()->value(), 0);
    EXPECT_TRUE(s->button(QStringLiteral("Command1"))->isEnabled());

    // Without the database file the coder names the missing source.
    inst.ctx.db.reset();
    // Possible only after the connection above has been closed. The target folder chosen next
    // exists, so the missing source is the only thing left to fail.
    QFile::remove(inst.file("kve.mdb"));
    s->setFolderChooser([&](QWidget*, const QString&) { return elsewhere.path(); });
    s->chooseSaveFolder();
    s->backupDatabase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, 60000));
    // The number is again ENOENT, but the text is the coder's own, so the user can tell a missing
    // source from a missing target.
    EXPECT_EQ(inst.prompt.last().text, QString("%1\nSource file does not exist").arg(ENOENT));
}

// One stored date and whether a check is due on the fixed day. The insertRow flag separates an
// empty table from a row without a date.
struct DueCase {
    const char* name;
    QVariant lastCheck; // null QVariant with insertRow=false: no PGDetails row
    bool insertRow;
    bool due;
};

// Each case gets its own installation, so a date stored by one check cannot affect another.
class UpdateDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(UpdateDue, MoreThanFifteenDaysSinceTheLastCheck)
{
    const DueCase c = GetParam();
    // Fixes today as 15 December 2026; the dates in the cases are counted from this day.
    TestInstallation inst(QDate(2026, 12, 15));
    if (c.insertRow)
        setLastCheck(inst, c.lastCheck);
    EXPECT_EQ(updateCheckDue(inst.db(), inst.ctx.today()), c.due);

    int starts = 0;
    // Stands in for the starter: it counts the call and then, through the comma, returns true for
    // a successful start.
    const auto fake = [&](const QString&, QString*) { return ++starts, true; };
    if (c.due) {
        // A started utility ends the program, and in a test installation that ending arrives as
        // the exception Terminated.
        EXPECT_THROW(runUpdateCheck(inst.ctx, fake), kvtest::Terminated);
    } else {
        // False means that no check was made: no box, no start and no end of the program.
        EXPECT_FALSE(runUpdateCheck(inst.ctx, fake));
        EXPECT_TRUE(inst.prompt.shown.empty());
        EXPECT_FALSE(inst.terminatedWith);
    }
    EXPECT_EQ(starts, c.due ? 1 : 0);
}

// The limit lies between two neighbouring days: from 30 November to 15 December is 15 days and not
// yet due, from 29 November it is 16 and due. A missing row, an empty or unreadable date and a
// date in the future all count as not due, so none of them can start the utility.
INSTANTIATE_TEST_SUITE_P(
    All, UpdateDue,
    ::testing::Values(DueCase{"NoRow", QVariant(), false, false}, DueCase{"NoDate", QVariant(), true, false},
                      DueCase{"NotADate", QVariant(QStringLiteral("soon")), true, false},
                      DueCase{"Today", kv::dateValue(QDate(2026, 12, 15)), true, false},
                      DueCase{"Exactly15Days", kv::dateValue(QDate(2026, 11, 30)), true, false},
                      DueCase{"Day16", kv::dateValue(QDate(2026, 11, 29)), true, true},
                      DueCase{"YearsAgo", kv::dateValue(QDate(2019, 1, 1)), true, true},
                      DueCase{"InTheFuture", kv::dateValue(QDate(2027, 6, 1)), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateCheck, StartsTheUtilityStoresTodayAndEnds)
{
    TestInstallation inst(QDate(2026, 12, 15));
    // 1 November is 44 days before the fixed today, well past the limit.
    setLastCheck(inst, kv::dateValue(QDate(2026, 11, 1)));
    QStringList started;
    // The starter only records the path and reports success, so no process is run here.
    EXPECT_THROW(runUpdateCheck(inst.ctx,
                                [&](const QString& p, QString*) {
                                    started << p;
                                    return true;
                                }),
                 kvtest::Terminated);
    // The full path in the program folder is passed on, so the start does not depend on the
    // current directory.
    EXPECT_EQ(started, QStringList{QDir(inst.folder()).filePath("KVHP Updater")});
    EXPECT_EQ(inst.terminatedWith, 0);
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text, "Checking for Updates");
    EXPECT_EQ(inst.prompt.last().buttons, kv::PromptButtons::Ok);
    // The program has already ended at this point, so today's date must have been stored before
    // that.
    EXPECT_EQ(inst.db().first("SELECT UpdateCheckon FROM PGDetails").date(u"UpdateCheckon"),
              QDate(2026, 12, 15));
}

TEST(UpdateCheck, UtilityThatCannotStartKeepsTheProgramRunning)
{
    TestInstallation inst(QDate(2026, 12, 15));
    setLastCheck(inst, kv::dateValue(QDate(2026, 11, 1)));
    // The real starter, with no utility in the program folder.
    EXPECT_TRUE(runUpdateCheck(inst.ctx));
    // The call above returned true because a check was made, but a failed start must not end the
    // program.
    EXPECT_FALSE(inst.terminatedWith);
    // The announcement comes before the attempt, so it is shown even when the start then fails.
    ASSERT_EQ(inst.prompt.shown.size(), 2u);
    EXPECT_EQ(inst.prompt.shown[0].text, "Checking for Updates");
    EXPECT_EQ(inst.prompt.shown[1].icon, kv::PromptIcon::Warning);
    EXPECT_TRUE(inst.prompt.shown[1].text.startsWith("KVHP Updater could not be started"));
    // Today is stored all the same, so the next opening does not try again at once.
    EXPECT_FALSE(updateCheckDue(inst.db(), inst.ctx.today()));
}

TEST(UpdateCheck, OpeningTheSystemScreenStartsTheRealUtilityWithoutArguments)
{
    TestInstallation inst(QDate(2026, 12, 15));
    registerOwnScreens(inst.ctx);
    Frame f(inst);
    // Stored before the screen is opened, because opening is what sets off the check.
    setLastCheck(inst, kv::dateValue(QDate(2026, 11, 1)));
    // A stand-in utility that writes down its arguments and working folder.
    const QString marker = inst.file("updater-ran.txt");
    const QString utility = inst.file("KVHP Updater");
    // The script writes to a ".part" file and then renames it, so the marker appears only when it
    // is complete. It holds the number of arguments and the working folder.
    kvtest::writeBytes(utility,
                       QStringLiteral("#!/bin/sh\necho \"$# $(pwd)\" > '%1.part' && mv '%1.part' '%1'\n")
                           .arg(marker)
                           .toUtf8());
    // Without the execute permission the script could not be started, and the test would take the
    // path of the failed start.
    QFile::setPermissions(utility, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The check runs inside open(), so the end of the program comes out of this call and no screen
    // is returned.
    EXPECT_THROW(f.window.open(kv::Screen::System), kvtest::Terminated);
    QElapsedTimer t;
    t.start();
    // The utility is a process of its own that goes on after the start, so its result is polled
    // for at most 10 seconds. If the marker never appears, the comparison below fails on
    // "<unreadable>".
    while (!QFile::exists(marker) && t.elapsed() < 10000)
        QThread::msleep(20);
    // "0" says that no arguments were passed, and the rest that the utility was started with the
    // program folder as its working folder.
    EXPECT_EQ(QString::fromUtf8(kvtest::fileBytes(marker)).trimmed(), "0 " + inst.folder());
}
