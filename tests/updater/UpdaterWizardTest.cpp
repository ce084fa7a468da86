// The update utility's window driven as the operator would, against a real
// local update server, with dummy programs standing in for running programs.
#include "FrmMain.h"
#include "Installation.h"
#include "Prompt.h"
#include "UpdateFixture.h"
#include "UpdaterTexts.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace kvu;
using namespace kvu::test;

namespace {

// Checks complete update runs, from fetching the signed list to the last page, by the texts shown,
// the files left in the program folder, the log and the requests the server saw. A Rig holds one
// installation with its server, scripted prompt and window. Tests arrange files, the stored date
// and the published list first and then call open(), which reads the settings and starts the run.
// From there they wait for a page, tick rows and click buttons. Several tests are tables of cases,
// with a fresh Rig for each case so that nothing carries over. The last test exercises the real
// message box instead of the scripted prompt.
constexpr Timings kFast{20, 10, 10};
// Upper limit for one wait, not a delay: a wait ends as soon as its condition holds, so only a
// failing test takes this long.
constexpr int kWaitMs = 20000;

// One installation, its update server and the window on it.
struct Rig {
    // Member order matters. The server is built from inst.web(), so inst comes first, and the
    // window is declared after the prompt it uses, so it is destroyed before the prompt, the
    // server and the installation.
    Installation inst;
    UpdateServer server{inst.web()};
    FakePrompt prompt;
    std::unique_ptr<FrmMain> window;
    QList<QUrl> opened;
    bool quit = false;

    // Points the installation at this rig's own server and signing key. A test that needs other
    // settings must overwrite them before open(), which loads them once for the window.
    Rig() { inst.writeSettings(server.url(QString()), inst.publicKey()); }

    // Starts a run on the current state of the installation. It may be called again for a second
    // run on the same files, but quit, opened and the recorded prompts keep their values from the
    // run before.
    void open(Timings t = kFast)
    {
        // The opener only records the address, so no browser is started and tests can look at what
        // would have been opened.
        window = std::make_unique<FrmMain>(inst.home(), InstallationSettings::load(inst.home()), prompt, t,
                                           [this](const QUrl& u) { opened << u; });
        QObject::connect(window.get(), &FrmMain::quitRequested, [this] { quit = true; });
        window->show();
    }
    // qWaitFor keeps the event loop turning while it polls, which lets the window's timers and
    // downloads proceed. Returns false on timeout, so callers wrap it in ASSERT_TRUE.
    bool waitForPage(Page p)
    {
        return QTest::qWaitFor([&] { return window->run().view().page == p; }, kWaitMs);
    }
    // Finds a widget by its object name. The name and type must match an existing child, because
    // findChild gives null otherwise and the helpers below use the result directly.
    template <class T>
    T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    QString status() const { return text("LblStatus"); }
    QTreeWidget* checkList() const { return child<QTreeWidget>("lvData"); }
    // Setting the check state emits the tree's change signal just as a mouse click would, so the
    // window can react to it. The list must already be filled, so wait for Page::Choose first.
    void tick(int row) { checkList()->topLevelItem(row)->setCheckState(0, Qt::Checked); }
    QString log() const { return QString::fromLatin1(readFile(inst.homeFile(kLogFileName))); }
    // Reads the settings file afresh on each call, so it shows what a run has really written and
    // not what the window holds in memory.
    QString storedDate() const
    {
        return readIniValue(inst.homeFile(kSettingsFileName), QStringLiteral("UpdateDate"),
                            QStringLiteral("date"));
    }
    // Canonical path with symbolic links resolved, needed where a test compares with a path shown
    // in a message; a temporary folder may be reached through a link.
    QString home() const { return QFileInfo(inst.home()).canonicalFilePath(); }
    // Publishes a file under files/ and returns its list entry.
    ListItem offer(const QString& name, const QString& location, const QByteArray& contents,
                   const QString& process = {})
    {
        // The checksum belongs to the contents passed here. Publishing other contents under the
        // same name later leaves the returned entry with the old checksum, which the failure test
        // uses. The entry is offered to the window only once it is passed to publishList().
        const QString sha = inst.publish(QStringLiteral("files/") + name, contents);
        return {name,     QStringLiteral("New ") + name,
                location, server.url(QStringLiteral("/files/") + name),
                process,  sha};
    }
};

// Program names of one test process, so that tests running side by side
// never stop each other's dummy programs.
QString uniqueName(const char* tag)
{
    return QString::fromLatin1(tag) + QString::number(QCoreApplication::applicationPid());
}

// A copy of sleep(1) running under the given program name.
std::unique_ptr<QProcess> runDummy(const QString& programPath)
{
    // The copy is made only once, so a second call with the same path starts another process from
    // the same file. QFile::copy carries the permissions over, which keeps the copy executable.
    if (!QFileInfo::exists(programPath))
        QFile::copy(QStringLiteral("/bin/sleep"), programPath);
    auto p = std::make_unique<QProcess>();
    // The program sleeps for 120 seconds, long enough that an early exit within a test means
    // somebody stopped it.
    p->start(programPath, {QStringLiteral("120")});
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
}

// The state is checked first because waitForFinished() returns false for a process that has
// already finished, which would look like a timeout.
bool ended(QProcess& p) { return p.state() == QProcess::NotRunning || p.waitForFinished(5000); }

// Gives the process 300 ms to end. A false result from waitForFinished() can mean a timeout or a
// process that was already gone, so the state has to be checked as well.
bool stillRunning(QProcess& p) { return !p.waitForFinished(300) && p.state() == QProcess::Running; }

// One way for a run to end without offering anything. The logged text tells apart cases that look
// the same in the window.
struct OutcomeCase {
    const char* what;
    // Runs on a new Rig before the window is opened, so it can still change the settings, the
    // stored date and the published files.
    std::function<void(Rig&)> setup;
    bool contacted; // true: "No new updates.", false: "No updates."
    const char* logged;
};

// Whatever the cause, the run has to end on the last page without a prompt, leave the stored date
// alone, keep no list file and let the operator finish. An older, equal or empty list counts as an
// answer from the server; a list that is missing, expired, incomplete or not verified is shown as
// server not found.
TEST(UpdaterWizard, ListOutcomesEndOnTheLastPage)
{
    const QList<ListItem> two = {{QStringLiteral("One"), {}, QStringLiteral("\\one")},
                                 {QStringLiteral("Two"), {}, QStringLiteral("\\two")}};
    const OutcomeCase cases[] = {
        {"Count 0",
         [](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             // The list is newer than the stored date but has nothing in it. The date check after
             // the run shows that 2031-01-01 stays stored and is not moved on to 2031-02-01.
             r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("0"), {}));
         },
         true, "No new updates found."},
        {"same date as stored",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             // An equal date already counts as installed, even though the list names two updates.
             r.inst.publishList(listText(QStringLiteral("2031-01-01"), QStringLiteral("2"), two));
         },
         true, "No new updates found."},
        {"no list and no stored date", [](Rig&) {}, false, "could not be fetched"},
        {"expired list",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             // The list date is newer than the stored one, so the expiry date alone is what rules
             // this list out.
             r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("2"), two, {},
                                         QStringLiteral("2020-01-01")));
         },
         false, "the list expired on 2020-01-01"},
        {"older list than the installed one",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             // 2030-06-01 lies before the stored 2031-01-01, so the list would take the
             // installation back. The window shows the usual no-updates text and only the log
             // gives the reason.
             r.inst.publishList(listText(QStringLiteral("2030-06-01"), QStringLiteral("2"), two));
         },
         true, "is not newer than the installed list"},
        {"no list with a stored date", [](Rig& r) { r.inst.storeDate(QStringLiteral("2031-01-01")); }, false,
         "could not be fetched"},
        {"Count missing",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             // Unlike a Count of 0, which is a valid answer, a list without a Count is treated as
             // if no update server had been found.
             r.inst.publishList(listText(QStringLiteral("2031-02-01"), QString(), two));
         },
         false, "Update server not found"},
        {"server down",
         [](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             // Replaces the address written by the Rig with one where no server answers; the key
             // stays correct, so only the connection can fail.
             r.inst.writeSettings(QStringLiteral("http://127.0.0.1:1"), r.inst.publicKey());
         },
         false, "could not be fetched"},
        {"list changed after signing",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("2"), two));
             // Edits the list in place and leaves its signature file as it was. The result is
             // still a well-formed list, so nothing but the signature check can turn it down.
             writeFile(r.inst.listPath(), readFile(r.inst.listPath()).replace("Count=2", "Count=1"));
         },
         false, "the list signature does not verify"},
        {"signed by another key",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("2"), two));
             // The list and its signature stay intact and only the installed key changes, so the
             // signature is checked against a key that did not make it.
             r.inst.writeSettings(r.server.url(QString()),
                                  QString::fromLatin1(QByteArray(32, '\x11').toHex()));
         },
         false, "the list signature does not verify"},
        {"no signature published",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("2"), two));
             // The signature lies beside the list under the same name plus .sig. The list itself
             // can still be fetched, so the log must name the signature as the missing part.
             QFile::remove(r.inst.listPath() + QStringLiteral(".sig"));
         },
         false, "signature could not be fetched"},
        {"no public key installed",
         [&](Rig& r) {
             r.inst.storeDate(QStringLiteral("2031-01-01"));
             r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("2"), two));
             r.inst.writeSettings(r.server.url(QString()), QString());
         },
         false, "no update public key is installed"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        c.setup(r);
        // Taken before the window opens, because the comparison below has to show that the run
        // itself wrote nothing. It is empty for the case that stores no date.
        const QString storedBefore = r.storedDate();
        r.open();
        // Read straight after opening, before the test goes back to the event loop, so it sees the
        // status the run starts with.
        EXPECT_EQ(r.status(), texts::kStatusListDownloading);
        // A failed ASSERT leaves the whole test, so the cases after this one are not run.
        ASSERT_TRUE(r.waitForPage(Page::Finished));
        EXPECT_EQ(r.text("LblHeading"), c.contacted ? texts::kHeadingNoNewUpdates : texts::kHeadingNoUpdates);
        EXPECT_EQ(r.status(), c.contacted ? texts::kStatusNoUpdates : texts::kStatusServerNotFound);
        EXPECT_EQ(r.text("LblMessage"),
                  c.contacted ? texts::kNoUpdatesMessage : texts::kServerNotFoundMessage);
        EXPECT_EQ(r.button("CmdNext")->text(), texts::kFinish);
        EXPECT_TRUE(r.button("CmdNext")->isEnabled());
        EXPECT_FALSE(r.button("CmdCancel")->isEnabled());
        EXPECT_FALSE(r.button("CmdBack")->isEnabled());
        EXPECT_TRUE(r.log().contains(QLatin1String(c.logged))) << qPrintable(r.log());
        EXPECT_EQ(r.storedDate(), storedBefore);
        EXPECT_FALSE(QFileInfo::exists(r.inst.homeFile(kListFileName)));
        EXPECT_TRUE(r.prompt.asked.isEmpty());
        r.button("CmdNext")->click();
        EXPECT_TRUE(r.quit);
    }
}

// Offers three updates and ticks the last two, to show that the choice decides what is fetched and
// replaced. The two cover an existing file in a subfolder and a new file whose folders must first
// be created.
TEST(UpdaterWizard, InstallsOnlyTheTickedUpdate)
{
    Rig r;
    r.inst.storeDate(QStringLiteral("2031-01-01"));
    writeFile(r.inst.homeFile(QStringLiteral("one.bin")), "one-old");
    writeFile(r.inst.homeFile(QStringLiteral("data/two.bin")), "two-old");
    const ListItem one = r.offer(QStringLiteral("one.bin"), QStringLiteral("\\one.bin"), "ONE-NEW");
    // The entry names a program, but the test starts none of that name, so there is nothing to
    // stop and no restart is expected at the end.
    const ListItem two =
        r.offer(QStringLiteral("two.bin"), QStringLiteral("\\data\\two.bin"), "TWO-NEW", "twoapp");
    // A new file in a folder that does not exist yet.
    const ListItem three =
        r.offer(QStringLiteral("three.bin"), QStringLiteral("\\fresh\\deep\\three.bin"), "THREE");
    r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("3"), {one, two, three}));
    r.open();
    ASSERT_TRUE(r.waitForPage(Page::Choose));

    EXPECT_EQ(r.status(), texts::kStatusSelect);
    QTreeWidget* list = r.checkList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QStringList headers = {QStringLiteral("Update"), QStringLiteral("Description"),
                                 QStringLiteral("File Path"), QStringLiteral("File Name")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list->headerItem()->text(c), headers[c]);
    const QTreeWidgetItem* row = list->topLevelItem(1);
    EXPECT_EQ(row->text(0), QStringLiteral("two.bin"));
    EXPECT_EQ(row->text(1), QStringLiteral("New two.bin"));
    EXPECT_EQ(row->text(2), QStringLiteral("\\data\\two.bin"));
    // The File Name column shows the program name of the entry, not the name of the file, which
    // already stands in the first column.
    EXPECT_EQ(row->text(3), QStringLiteral("twoapp"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(row->checkState(0), Qt::Unchecked);
    // The new dates are kept only once the chosen updates are installed.
    EXPECT_EQ(r.storedDate(), QStringLiteral("2031-01-01"));
    EXPECT_FALSE(r.button("CmdNext")->isEnabled()) << "nothing ticked yet";

    r.tick(1);
    r.tick(2);
    ASSERT_TRUE(r.button("CmdNext")->isEnabled());
    // click() runs the handlers before it returns, so the downloading status can be checked on the
    // next line without waiting.
    r.button("CmdNext")->click();
    EXPECT_EQ(r.status(), texts::kStatusDownloading);
    ASSERT_TRUE(r.waitForPage(Page::Finished));

    // The location \data\two.bin is taken relative to the program folder, with its backslashes as
    // folder separators.
    EXPECT_EQ(readFile(r.inst.homeFile(QStringLiteral("data/two.bin"))), "TWO-NEW");
    EXPECT_EQ(readFile(r.inst.homeFile(QStringLiteral("fresh/deep/three.bin"))), "THREE");
    EXPECT_EQ(r.storedDate(), QStringLiteral("2031-02-01"));
    EXPECT_EQ(readIniValue(r.inst.homeFile(kSettingsFileName), QStringLiteral("UpdateExpireDate"),
                           QStringLiteral("date")),
              QStringLiteral("2031-12-31"));
    EXPECT_EQ(readFile(r.inst.homeFile(QStringLiteral("one.bin"))), "one-old");
    // The download is kept beside its target under the target's name plus a suffix, and must be
    // gone once it has been installed.
    EXPECT_FALSE(QFileInfo::exists(r.inst.homeFile(QStringLiteral("data/two.bin")) + kDownloadSuffix));
    EXPECT_EQ(r.text("LblHeading"), texts::kHeadingComplete);
    EXPECT_EQ(r.status(), texts::kStatusFinished);
    EXPECT_EQ(r.text("LblMessage"), texts::completionMessage(r.home()));
    // A run that installed updates ends with a different button text than one that found none,
    // which shows texts::kFinish.
    EXPECT_EQ(r.button("CmdNext")->text(), texts::kFinished);
    EXPECT_FALSE(r.button("CmdCancel")->isEnabled());
    EXPECT_TRUE(r.prompt.asked.isEmpty());
    EXPECT_FALSE(r.window->run().restartMarker());
    EXPECT_TRUE(r.log().contains(QStringLiteral("UPDATED two.bin"))) << qPrintable(r.log());

    const QStringList requests = r.server.requests();
    // The unticked file must not even be requested; leaving it uninstalled would not be enough.
    EXPECT_FALSE(requests.filter(QStringLiteral("/files/one.bin")).size());
    EXPECT_EQ(requests.filter(QStringLiteral("/files/two.bin")).size(), 1);
    ASSERT_FALSE(requests.isEmpty());
    // The list has to be the first thing requested, and the server records no-cache with it.
    EXPECT_EQ(requests[0], QStringLiteral("/updater/pro/free/proupdate.txt | no-cache"));
    r.button("CmdNext")->click();
    EXPECT_TRUE(r.quit);
}

// Both processes of the named program in this folder must be stopped, while two lookalikes keep
// running: one whose name differs only in case and one with the same name in another folder.
TEST(UpdaterWizard, StopsTheNamedProgramsAndStartsTheNewOnes)
{
    Rig r;
    const QString name = uniqueName("stopme");
    const QString program = r.inst.homeFile(name);
    // Needs a file system that tells upper and lower case apart; otherwise this would be the same
    // file as the program above.
    const QString otherCase = r.inst.homeFile(uniqueName("StopMe"));
    const QString helper = r.inst.homeFile(QStringLiteral("helper.sh"));
    auto first = runDummy(program);
    auto second = runDummy(program);
    auto notMatched = runDummy(otherCase);
    // The same program name in another installation is not this installation's program.
    QTemporaryDir elsewhere;
    auto otherInstallation = runDummy(elsewhere.filePath(name));
    writeFile(helper, "old helper");
    // Makes the old helper executable like the program, so that a missing execute permission is
    // not the reason why it does not start.
    QFile::setPermissions(helper, QFile::permissions(program));

    // The new program is a script that writes to a relative path. Its file turns up in the program
    // folder only if the script is started with that folder as its working directory.
    const ListItem main = r.offer(name, u'\\' + name, "#!/bin/sh\necho restarted > restarted.txt\n", name);
    const ListItem later = r.offer(QStringLiteral("helper.sh"), QStringLiteral("\\helper.sh"),
                                   "#!/bin/sh\necho helper > helper.txt\n");
    // The last argument is a closing message from the list, which the last page shows in place of
    // the standard completion text.
    r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("2"), {main, later},
                                QStringLiteral("Thank you for updating.")));
    r.open();
    ASSERT_TRUE(r.waitForPage(Page::Choose));
    r.tick(0);
    r.tick(1);
    r.button("CmdNext")->click();
    ASSERT_TRUE(r.waitForPage(Page::Finished));

    EXPECT_TRUE(ended(*first));
    EXPECT_TRUE(ended(*second));
    EXPECT_TRUE(stillRunning(*notMatched)) << "a name differing in case is not matched";
    EXPECT_TRUE(stillRunning(*otherInstallation)) << "another installation's program was stopped";
    EXPECT_TRUE(r.prompt.asked.isEmpty());
    EXPECT_EQ(r.text("LblMessage"), QStringLiteral("Thank you for updating."));
    // The stopped program is started again from the program folder; the later file is not a
    // program that was stopped, so it is not started.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(r.inst.homeFile(QStringLiteral("restarted.txt"))); }, kWaitMs));
    // Absence cannot be waited for, so a wrongly started helper gets half a second to write its
    // file before the check.
    QTest::qWait(500);
    EXPECT_FALSE(QFileInfo::exists(r.inst.homeFile(QStringLiteral("helper.txt"))));
    EXPECT_EQ(readFile(helper), "#!/bin/sh\necho helper > helper.txt\n");
    EXPECT_TRUE(r.log().contains(QStringLiteral("Stopped ") + name)) << qPrintable(r.log());
    EXPECT_TRUE(r.log().contains(QStringLiteral("Finished: 2 updated, 0 not updated.")))
        << qPrintable(r.log());
    // Plain pointers, because a unique_ptr cannot be copied into the initializer list.
    for (auto* p : {notMatched.get(), otherInstallation.get()}) {
        p->kill();
        p->waitForFinished(5000);
    }
}

// Selects which warning text is expected: RefusedPath names only the location, InUse also names
// the download that was kept, and Failed adds the reason from the case.
enum class Warning { RefusedPath, InUse, Failed };

// One update that cannot be installed. The reason counts only for Warning::Failed, and
// downloadStays tells whether the downloaded file must still lie beside the target afterwards.
struct FailureCase {
    const char* what;
    std::function<ListItem(Rig&)> setup; // returns the one offered update
    Warning warning;
    const char* reason; // of the failure warning
    bool downloadStays;
    const char* logged; // %1: the program's name
};

// In each case the target is a program that is running. The run must warn exactly once, leave the
// file's bytes as they were, keep the process alive and end with the incomplete message.
TEST(UpdaterWizard, FailedUpdatesAreWarnedAndChangeNothing)
{
    const QByteArray good = "#!/bin/sh\nexit 0\n";
    const QString app = uniqueName("keepme");
    const FailureCase cases[] = {
        {"file changed on the server",
         [&](Rig& r) -> ListItem {
             ListItem i = r.offer(app, u'\\' + app, good, app);
             // Published again after the entry was made, so the list still carries the checksum of
             // the first contents while the server delivers the second.
             r.inst.publish(QStringLiteral("files/") + app, "#!/bin/sh\necho changed\n");
             return i;
         },
         Warning::Failed, "the download does not match its checksum", false, "REJECTED %1: its checksum"},
        {"no checksum in the list",
         [&](Rig& r) -> ListItem {
             ListItem i = r.offer(app, u'\\' + app, good, app);
             i.sha256.clear();
             return i;
         },
         Warning::Failed, "the update list gives no checksum for it", false, "gives no checksum"},
        {"file missing on the server",
         [&](Rig& r) -> ListItem {
             ListItem i = r.offer(app, u'\\' + app, good, app);
             // Nothing is published under the longer name, so the request fails while the list
             // itself stays valid.
             i.address += QStringLiteral(".gone");
             return i;
         },
         Warning::Failed, "it could not be downloaded", false, "FAILED download of %1"},
        {"target read-only",
         [&](Rig& r) -> ListItem {
             // The download itself is good, but the target cannot be written. This is the one case
             // where the download is kept, and the warning tells the operator where it lies.
             QFile::setPermissions(r.inst.homeFile(app), QFile::ReadOwner | QFile::ExeOwner);
             return r.offer(app, u'\\' + app, good);
         },
         Warning::InUse, "", true, "NOT UPDATED %1"},
        {"path leaving the program folder",
         [&](Rig& r) -> ListItem { return r.offer(app, QStringLiteral("\\..\\") + app, good); },
         Warning::RefusedPath, "", false, "REFUSED %1"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        const QString target = r.inst.homeFile(app);
        // Must come before the setup, because starting the dummy creates the target file and the
        // read-only case changes that file's permissions.
        auto running = runDummy(target);
        const QByteArray before = readFile(target);
        const ListItem item = c.setup(r);
        r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("1"), {item}));
        r.open();
        ASSERT_TRUE(r.waitForPage(Page::Choose));
        r.tick(0);
        r.button("CmdNext")->click();
        ASSERT_TRUE(r.waitForPage(Page::Finished));

        const QString data = r.home() + u'/' + app + kDownloadSuffix;
        ASSERT_EQ(r.prompt.asked.size(), 1);
        const Prompt::Request& w = r.prompt.asked[0];
        EXPECT_EQ(w.icon, Prompt::Icon::Warning);
        EXPECT_EQ(w.title, texts::kCaption);
        EXPECT_EQ(w.text,
                  c.warning == Warning::RefusedPath ? texts::refusedPathMessage(item.location)
                      : c.warning == Warning::InUse
                      ? texts::inUseMessage(item.location, data)
                      : texts::failedUpdateMessage(item.location, QString::fromLatin1(c.reason)));
        EXPECT_EQ(readFile(target), before);
        EXPECT_EQ(QFileInfo::exists(data), c.downloadStays);
        // Looks in the parent folder, where the location with .. would have put the file.
        EXPECT_FALSE(QFileInfo::exists(r.inst.home() + QStringLiteral("/../") + app));
        EXPECT_TRUE(stillRunning(*running)) << "nothing to install, so nothing is stopped";
        EXPECT_FALSE(r.window->run().restartMarker());
        EXPECT_EQ(r.text("LblMessage"), texts::incompleteMessage(r.home()));
        EXPECT_TRUE(r.log().contains(QString::fromLatin1(c.logged).arg(app))) << qPrintable(r.log());
        // A failed run keeps the old list date: the same updates are offered next time.
        EXPECT_EQ(r.storedDate(), QString());
        // Refusing the path after the download would be too late: the server must have seen no
        // request for a file at all.
        if (c.warning == Warning::RefusedPath) {
            EXPECT_TRUE(r.server.requests().filter(QStringLiteral("/files/")).isEmpty());
        }
        running->kill();
        running->waitForFinished(5000);
    }
}

// The page on which Cancel is pressed, with the icon and the closing sentence the question must
// have there. While downloading, it is a warning and not a plain question.
struct CancelCase {
    Page page;
    Prompt::Icon icon;
    QString reason;
};

// On each page Cancel is pressed twice, first answered with No and then with Yes, so the same run
// shows that No changes nothing and Yes ends it.
TEST(UpdaterWizard, CancelAsksOnEveryPageAndYesEndsAtOnce)
{
    const CancelCase cases[] = {
        {Page::Checking, Prompt::Icon::Question, texts::kAbortLater},
        {Page::Choose, Prompt::Icon::Question, texts::kAbortLater},
        {Page::Downloading, Prompt::Icon::Warning, texts::kAbortWhileDownloading},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        Rig r;
        r.inst.storeDate(QStringLiteral("2031-01-01"));
        writeFile(r.inst.homeFile(QStringLiteral("big.bin")), "old");
        const ListItem big =
            r.offer(QStringLiteral("big.bin"), QStringLiteral("\\big.bin"), QByteArray(40000, 'b'));
        ListItem slow = big;
        // Only the address changes; the contents and the checksum stay valid. The server's slow
        // delivery leaves time to press Cancel in the middle of the download.
        slow.address += QStringLiteral("?slow=100"); // about eight seconds in all
        r.inst.publishList(listText(QStringLiteral("2031-02-01"), QStringLiteral("1"), {slow}));
        Timings t = kFast;
        if (c.page == Page::Checking)
            t.startDelayMs = 60000; // stays on the first page
        r.open(t);
        if (c.page != Page::Checking) {
            ASSERT_TRUE(r.waitForPage(Page::Choose));
        }
        if (c.page == Page::Downloading) {
            r.tick(0);
            r.button("CmdNext")->click();
            // Waits until the line gives the full size, which shows that the download is under way
            // and there is a byte count to read.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return r.text("LblDownloadLine").contains(QStringLiteral("of 40000.")); }, kWaitMs));
            const QString line = r.text("LblDownloadLine");
            EXPECT_TRUE(line.startsWith(QStringLiteral("Downloading Updates... 1 of 1 files.\nDownloaded: ")))
                << qPrintable(line);
            // Cuts the byte count out of the label: the text after "Downloaded: " up to the next
            // space. With 10000 of 40000 bytes the bar must stand at 25. No events run between
            // reading the label and the bar, so both belong to the same moment.
            const qint64 got =
                line.section(QStringLiteral("Downloaded: "), 1).section(u' ', 0, 0).toLongLong();
            EXPECT_EQ(r.child<QProgressBar>("PbDownload")->value(), qRound(got * 100.0 / 40000));
        }
        // Makes sure the run has not moved on before Cancel is pressed, or the wrong question
        // would be checked.
        ASSERT_EQ(r.window->run().view().page, c.page);

        // No goes on.
        r.prompt.answers = {false};
        r.button("CmdCancel")->click();
        ASSERT_EQ(r.prompt.asked.size(), 1);
        EXPECT_EQ(r.prompt.asked[0].title, texts::kAbortTitle);
        EXPECT_EQ(r.prompt.asked[0].text, texts::kAbortQuestion + c.reason);
        EXPECT_EQ(r.prompt.asked[0].icon, c.icon);
        EXPECT_TRUE(r.prompt.asked[0].yesNo);
        EXPECT_FALSE(r.quit);
        EXPECT_EQ(r.window->run().view().page, c.page);

        // Yes ends the run; nothing half-downloaded is left behind.
        r.prompt.answers = {true};
        r.button("CmdCancel")->click();
        // Checked without waiting: the quit signal has to come within the click itself, even with
        // a download under way.
        EXPECT_TRUE(r.quit);
        // The window is destroyed before the folder is listed, so the list shows what remains once
        // the run and everything it owned are gone.
        r.window.reset();
        QStringList left = QDir(r.inst.home()).entryList(QDir::Files);
        left.sort();
        // Must stay in alphabetical order, because it is compared with the sorted folder listing.
        // Neither a partial download nor a copy of the update list may appear in it.
        QStringList expected = {QStringLiteral("big.bin"), QStringLiteral("korvel.ini"),
                                QStringLiteral("settings.cfg"), QStringLiteral("updateslog.rtf")};
        EXPECT_EQ(left, expected);
        EXPECT_EQ(readFile(r.inst.homeFile(QStringLiteral("big.bin"))), "old");

        // A cancelled run loses nothing: the next run offers the same update again.
        EXPECT_EQ(r.storedDate(), QStringLiteral("2031-01-01"));
        if (c.page != Page::Checking) {
            r.prompt.asked.clear();
            r.open();
            ASSERT_TRUE(r.waitForPage(Page::Choose));
            EXPECT_EQ(r.checkList()->topLevelItemCount(), 1);
        }
    }
}

// The long first delay keeps the window on its first page, so the starting texts and button states
// can be read before any list arrives.
TEST(UpdaterWizard, WindowCarriesTheCaptionAndTheMakersPage)
{
    Rig r;
    r.open(Timings{60000, 10, 10});
    EXPECT_EQ(r.window->windowTitle(), texts::kCaption);
    EXPECT_EQ(r.text("LblHeading"), texts::kHeadingChecking);
    EXPECT_EQ(r.button("CmdBack")->text(), texts::kBack);
    EXPECT_FALSE(r.button("CmdBack")->isEnabled());
    EXPECT_EQ(r.button("CmdNext")->text(), texts::kNext);
    EXPECT_FALSE(r.button("CmdNext")->isEnabled());
    EXPECT_TRUE(r.button("CmdCancel")->isEnabled());

    // The moving bar moves while the list is fetched.
    auto* bar = r.child<QProgressBar>("PbMoving");
    const int at = bar->value();
    // Any change counts, not just a higher value, so the check does not depend on where the bar
    // stood or which way it moves.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() != at; }, 2000));

    QAction* online = nullptr;
    // The entry is looked up by its text among the central widget's actions, so the test does not
    // depend on its position.
    for (QAction* a : r.window->centralWidget()->actions())
        if (a->text() == texts::kOnlineEntry)
            online = a;
    ASSERT_NE(online, nullptr);
    // Triggering the action needs no open menu. The address ends up in opened through the function
    // that Rig::open() handed to the window.
    online->trigger();
    ASSERT_EQ(r.opened.size(), 1);
    EXPECT_EQ(r.opened[0], QUrl(QStringLiteral("http://maker.test/")));
}

} // namespace

// Texts from the update list can contain markup. With Qt's automatic format the string below would
// be drawn as rich text, so the box must be set to plain text and show every character as it was
// sent.
TEST(UpdaterPrompt, ShowsFileNamesAndServerTextAsPlainText)
{
    MessageBoxPrompt prompt;
    // Starts with a value the test does not accept, so the test also fails if no message box was
    // ever seen.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer answer;
    // ask() does not return until the box is closed, so the box has to be read and closed from a
    // timer that runs inside its event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // The timer repeats because the box may not be up at the first tick. Until then there is
        // no active modal widget, the cast gives null and the tick does nothing.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            shown = box->text();
            box->accept();
        }
    });
    answer.start(20);
    prompt.ask({Prompt::Icon::Warning, QStringLiteral("t"), QStringLiteral("<b>x</b><img src=y>"), false});
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, QStringLiteral("<b>x</b><img src=y>"));
}
