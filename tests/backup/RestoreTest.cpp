// The restore screen: the list, deleting, the two steps and every outcome of "&Start".

#include "ScreenTestHelpers.h"

#include "backup/BackupActions.h"
#include "backup/CoderPrompt.h"
#include "backup/FrmRestore.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using kvtest::Frame;
using kvtest::TestInstallation;
using namespace kv::backup;

namespace {

QString backupFile(TestInstallation& inst, const QString& name) { return inst.file("Backup/" + name); }

// Needs an existing file: QFile sets a time only on an open file, and ReadWrite opens it without
// truncating, so the content stays. A failed ASSERT returns from this helper alone, and the
// calling test goes on.
void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Reads the name column in display order, so a comparison with its result checks the sorting as
// well as the content.
QStringList listedNames(FrmRestore& s)
{
    QStringList names;
    for (int i = 0; i < s.list()->topLevelItemCount(); ++i)
        names << s.list()->topLevelItem(i)->text(0);
    return names;
}

// A restore screen on an installation whose Backup folder holds a backup of the database
// as it was before a later change ("Later PG" in PGDetails).
struct RestoreFixture : ::testing::Test {
    // Declared before screen so that it is destroyed after it: the screen is created with
    // inst.ctx, which has to outlive it.
    TestInstallation inst;
    std::unique_ptr<FrmRestore> screen;
    // The plain bytes of kve.mdb at the moment of the backup, before encoding. Tests compare the
    // restored file with them or use them as an already decoded copy.
    QByteArray backedUp;

    // The order matters. The file is copied between the two statements, so the backup holds
    // 'Backed Up PG' while the live database says 'Later PG'. A single read of PGName then tells
    // which of the two files is in use.
    void SetUp() override
    {
        inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Backed Up PG')");
        backedUp = kvtest::fileBytes(inst.file("kve.mdb"));
        kvtest::writeBytes(backupFile(inst, "20261201.kve"), kvtest::encoded(backedUp));
        inst.db().exec("UPDATE PGDetails SET PGName = 'Later PG'");
    }
    // "&Start" decodes off the window thread and ends the program from the event loop: the
    // end is recorded here rather than thrown through the loop.
    void recordEnd()
    {
        inst.ctx.terminate = [this](int status) { inst.terminatedWith = status; };
    }
    // Presses "&Start" and waits for the end of the program.
    void startAndWait(FrmRestore& s)
    {
        // Has to be set before the click, because it replaces the handler through which the
        // program ends.
        recordEnd();
        kvtest::click(kvtest::child<QPushButton>(&s, "cmdStart"));
        // The wait keeps the event loop running, which the background decoding needs to report
        // back. It stops as soon as a status is recorded, or fails after 60 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return inst.terminatedWith.has_value(); }, 60000));
        // Failed and cancelled restores come through here too, so they are also expected to end
        // with status 0.
        EXPECT_EQ(inst.terminatedWith, 0);
    }
    // Throws instead of asserting, because ASSERT macros cannot be used in a function that returns
    // a value. The cast gives null both when no screen was created and when it is of another type.
    // A second call destroys the earlier screen.
    FrmRestore& open()
    {
        screen.reset(qobject_cast<FrmRestore*>(createRestoreScreen(inst.ctx)));
        if (!screen)
            throw std::runtime_error("restore screen did not open");
        screen->show();
        return *screen;
    }
    // Asks the connection that is open now, so after a restore it shows which file the program
    // really works on, not just what lies on disk.
    QString pgName() { return inst.db().first("SELECT PGName FROM PGDetails").text(u"PGName"); }
    // Looks at the program folder alone, without its subfolders, so backups under Backup never
    // appear here. Hidden files are included, so a leftover cannot escape the check that way.
    QStringList programFolderFiles() { return kvtest::filesIn(inst.folder()); }
};

} // namespace

TEST_F(RestoreFixture, ListsEveryFileWithSizeAndDate)
{
    // 1572864 bytes is 1.5 times 1048576, which gives the "1.5 MB" expected in the first row.
    QByteArray big(1572864, 'x');
    kvtest::writeBytes(backupFile(inst, "20261130.kve"), big);
    kvtest::writeBytes(backupFile(inst, "notes.txt"), "not a backup");
    kvtest::writeBytes(backupFile(inst, "20261202.kve.Ab12Cd.kvtmp"), "HE3\r partial"); // never listed
    // Fixed dates make the date column predictable. The backup written in SetUp keeps the time of
    // the test run, so its date is not checked here.
    setModified(backupFile(inst, "20261130.kve"), QDateTime(QDate(2026, 11, 30), QTime(23, 0)));
    setModified(backupFile(inst, "notes.txt"), QDateTime(QDate(2026, 3, 5), QTime(8, 0)));

    FrmRestore& s = open();
    EXPECT_EQ(s.windowTitle(), "Database Restore");
    EXPECT_EQ(s.step1()->title(), "Step 1:    Select Database Backup File to Restore");
    EXPECT_TRUE(s.step1()->isVisible());
    EXPECT_FALSE(s.step2()->isVisible());
    auto* head = s.list()->headerItem();
    EXPECT_EQ(QStringList({head->text(0), head->text(1), head->text(2)}),
              QStringList({"Name", "Size", "Date Modified"}));
    // Four files are in the folder but three are listed, in name order. Files that are no backups
    // are listed too, and the .kvtmp file is left out although its name contains ".kve".
    EXPECT_EQ(listedNames(s), (QStringList{"20261130.kve", "20261201.kve", "notes.txt"}));
    QTreeWidgetItem* row = s.list()->topLevelItem(0);
    EXPECT_EQ(row->text(1), "1.5 MB");
    EXPECT_EQ(row->text(2), "Nov - 30 - 2026");
    // notes.txt holds 12 bytes, far below a twentieth of a megabyte, so it rounds down to 0.0.
    EXPECT_EQ(s.list()->topLevelItem(2)->text(1), "0.0 MB");
    EXPECT_EQ(s.list()->topLevelItem(2)->text(2), "Mar - 05 - 2026");
    // Nothing was selected by the test, yet both buttons can be used as soon as the screen is
    // open.
    EXPECT_TRUE(kvtest::child<QPushButton>(&s, "cmdNext1")->isEnabled());
    EXPECT_TRUE(kvtest::child<QPushButton>(&s, "cmdDelete")->isEnabled());
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST(RestoreSizes, OneDecimalMegabytes)
{
    // A tenth of 1048576 is 104857.6, so 104857 bytes is just under 0.1 MB. It must still show
    // "0.1 MB", which proves that the value is rounded and not cut off.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0.0 MB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}, {104857, "0.1 MB"}, {52428800, "50.0 MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(megabytesText(bytes), text) << bytes;
}

TEST(RestoreOpening, NoFolderOrNoFileWarnsAndDoesNotOpen)
{
    // The first pass removes the Backup folder, the second leaves the new installation without any
    // backup file. Each pass has its own installation, so exactly one warning is expected in each.
    for (bool removeFolder : {true, false}) {
        TestInstallation inst;
        if (removeFolder) {
            ASSERT_TRUE(QDir(inst.file("Backup")).removeRecursively());
        }
        // A null result means the warning has been shown already, so a caller has to cope with
        // getting no screen.
        EXPECT_EQ(createRestoreScreen(inst.ctx), nullptr);
        EXPECT_EQ(inst.prompt.texts(), QStringList{"There is no Backup File to restore."});
        EXPECT_EQ(inst.prompt.last().icon, kv::PromptIcon::Warning);
    }
}

TEST_F(RestoreFixture, NextShowsTheChosenFileAndDotsGoBack)
{
    // Dated before the screen opens, so that the caption built from the file can be compared as a
    // whole.
    setModified(backupFile(inst, "20261201.kve"), QDateTime(QDate(2026, 12, 1), QTime(21, 30)));
    FrmRestore& s = open();
    // No row is selected first: with a single file listed, Next takes that one.
    kvtest::click(kvtest::child<QPushButton>(&s, "cmdNext1"));
    EXPECT_FALSE(s.step1()->isVisible());
    EXPECT_TRUE(s.step2()->isVisible());
    EXPECT_EQ(s.step2()->title(), "Step 2:    Extract Data");
    EXPECT_EQ(s.chosenPath(), backupFile(inst, "20261201.kve"));
    // The encoded size depends on the database content, so the expected text is worked out from
    // the file itself.
    const QString size = megabytesText(QFileInfo(backupFile(inst, "20261201.kve")).size());
    EXPECT_EQ(s.chosenCaption()->text(),
              "Backup File to restore: 20261201.kve\nSize: " + size + "\nLast Modified: Dec - 01 - 2026");
    EXPECT_EQ(s.startMessage()->text(), "Click 'Start' button to continue restoring file.");
    EXPECT_FALSE(s.progress()->isVisible());
    // Going back swaps the two steps again on the same screen; no new screen is created.
    kvtest::click(kvtest::child<QPushButton>(&s, "cmdGetBF"));
    EXPECT_TRUE(s.step1()->isVisible());
    EXPECT_FALSE(s.step2()->isVisible());
}

TEST_F(RestoreFixture, DeleteAsksThenRemovesEverySelectedFile)
{
    for (const char* n : {"a.kve", "b.kve", "c.kve"})
        kvtest::writeBytes(backupFile(inst, n), "HE0\r");
    QFile::setPermissions(backupFile(inst, "b.kve"), QFile::ReadOwner); // read-only goes too
    FrmRestore& s = open();
    // Clears the selection first, so exactly the named rows are selected whatever was selected
    // before.
    auto select = [&](const QStringList& names) {
        s.list()->clearSelection();
        for (int i = 0; i < s.list()->topLevelItemCount(); ++i)
            if (names.contains(s.list()->topLevelItem(i)->text(0)))
                s.list()->topLevelItem(i)->setSelected(true);
    };
    auto* del = kvtest::child<QPushButton>(&s, "cmdDelete");

    select({"a.kve", "b.kve"});
    kvtest::click(del); // the default answer is Cancel
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    const kv::PromptRequest& q = inst.prompt.last();
    EXPECT_EQ(q.text, "Deleting file cannot be undo. Do you want continue deleting Backup File/s");
    EXPECT_EQ(q.icon, kv::PromptIcon::Question);
    EXPECT_EQ(q.buttons, kv::PromptButtons::OkCancel);
    EXPECT_EQ(q.defaultAnswer, kv::PromptAnswer::Cancel);
    // Cancel leaves all four rows: a, b, c and the backup written in SetUp.
    EXPECT_EQ(listedNames(s).size(), 4);

    // The answer has to be queued before the click, because the question is put and answered while
    // the click is being handled.
    inst.prompt.answerNext(kv::PromptAnswer::Ok);
    kvtest::click(del);
    // The list and the folder are checked separately: a row that disappears while its file stays,
    // or the reverse, would fail one of the two.
    EXPECT_EQ(listedNames(s), (QStringList{"20261201.kve", "c.kve"}));
    EXPECT_EQ(kvtest::filesIn(inst.file("Backup")), (QStringList{"20261201.kve", "c.kve"}));
}

TEST_F(RestoreFixture, DeletingTheLastFileWarnsAndGoesHome)
{
    // Going home needs a navigator, so here the screen is opened through the main window and not
    // through the fixture's open().
    Frame f(inst);
    inst.ctx.screens[kv::Screen::Restore] = createRestoreScreen;
    ASSERT_TRUE(f.window.open(kv::Screen::Restore));
    auto* s = qobject_cast<FrmRestore*>(f.window.currentScreen());
    s->list()->topLevelItem(0)->setSelected(true);
    inst.prompt.answerNext(kv::PromptAnswer::Ok);
    // Puts the question, deletes, finds nothing left and leaves the screen. The pointer s is not
    // used after this call, since the window has moved on to another screen.
    s->deleteSelected();
    // The deletion question came first, so only the last text is compared.
    EXPECT_EQ(inst.prompt.texts().last(), "There is no Backup File to restore.");
    EXPECT_EQ(f.current(), "FrmItems");
}

TEST_F(RestoreFixture, CancelShowsTheBoard)
{
    Frame f(inst);
    inst.ctx.screens[kv::Screen::Restore] = createRestoreScreen;
    ASSERT_TRUE(f.window.open(kv::Screen::Restore));
    kvtest::click(kvtest::child<QPushButton>(f.window.currentScreen(), "cmdCancel"));
    EXPECT_EQ(f.current(), "FrmItems");
}

TEST_F(RestoreFixture, StartRestoresAfterTheQuestionAndEnds)
{
    FrmRestore& s = open();
    // Moves on to step 2, where "&Start" is, with the only listed file as the chosen one.
    s.next();
    // Attached before the start, so no progress value is missed.
    QSignalSpy bar(s.progress(), &QProgressBar::valueChanged);
    bool wasCopying = false;
    QStringList copiesAtQuestion;
    // Runs while a box is being shown, which is the one moment when the half-done restore can be
    // observed: the backup is decoded, but the database is not replaced yet.
    inst.prompt.onShow = [&](const kv::PromptRequest& r) {
        if (r.icon == kv::PromptIcon::Question) {
            // The decoded copy: a temporary beside the database that a clean-up leaves alone.
            EXPECT_EQ(removeStaleTemporaries(toPath(inst.folder())), 0);
            // Matches names such as kve.mdb.Ab12Cd.kvtmp, with exactly six word characters in the
            // middle. It is collected after the clean-up above, so it also shows that the copy
            // survived.
            copiesAtQuestion =
                programFolderFiles().filter(QRegularExpression("^kve\\.mdb\\.\\w{6}\\.kvtmp$"));
            // While the question is open the message must show, the bar must be hidden, and
            // neither Cancel nor Start may be pressed, so the restore cannot be left or started
            // twice.
            wasCopying = s.startMessage()->isVisible()
                && s.startMessage()->text() == "Copying File, please wait..." && !s.progress()->isVisible()
                && !kvtest::child<QPushButton>(&s, "cmdCancel")->isEnabled()
                && !kvtest::child<QPushButton>(&s, "cmdStart")->isEnabled();
        }
    };
    startAndWait(s);
    // Also false if no question ever appeared, so it proves that the question was asked.
    EXPECT_TRUE(wasCopying);
    EXPECT_EQ(copiesAtQuestion.size(), 1) << copiesAtQuestion.join(" ").toStdString();
    // The order counts: the question comes before anything is replaced, and both success boxes
    // come after it.
    EXPECT_EQ(inst.prompt.texts(),
              (QStringList{"Do you want to overwrite the current Database file wth this newly restored file?",
                           "The backup file was successfully restored and it is now ready to use.",
                           "Data Restored"}));
    EXPECT_EQ(inst.prompt.shown[0].buttons, kv::PromptButtons::OkCancel);
    EXPECT_EQ(inst.prompt.shown[1].icon, kv::PromptIcon::Information);
    EXPECT_EQ(inst.prompt.shown[2].icon, kv::PromptIcon::Information);
    ASSERT_GE(bar.count(), 1);
    // Progress has to end on 100; the values before it are left open because they depend on how
    // the decoding proceeds.
    EXPECT_EQ(bar.last().at(0).toInt(), 100);
    // The connection is open on the restored file.
    ASSERT_TRUE(inst.ctx.db);
    // 'Later PG' here would mean that the program still works on the old file.
    EXPECT_EQ(pgName(), "Backed Up PG");
    // Compared byte for byte, so neither decoding nor opening the restored file may change it.
    EXPECT_EQ(kvtest::fileBytes(inst.file("kve.mdb")), backedUp); // the backup's own bytes
    // Neither the decoded copy nor the earlier database is left behind.
    for (const QString& name : programFolderFiles())
        EXPECT_FALSE(name.endsWith(".kvtmp") || name.contains("before-restore")) << name.toStdString();
}

// One way for "&Start" to fail. The arrange function runs on step 2, after the file was chosen and
// before the click; texts holds the expected boxes in order, each as the beginning of its text.
struct StartFailure {
    const char* name;
    std::function<void(RestoreFixture&, FrmRestore&)> arrange;
    QStringList texts;
};

// Joins the fixture's installation and backup with a StartFailure parameter, so each case runs on
// a fresh installation.
class RestoreStartFails : public RestoreFixture, public ::testing::WithParamInterface<StartFailure> {};

// Every path that ends the program without replacing anything leaves the database as it was.
TEST_P(RestoreStartFails, KeepsTheDatabaseAndEnds)
{
    FrmRestore& s = open();
    s.next();
    // Comes after next(), so a case can remove or spoil a file that the screen has already
    // accepted.
    GetParam().arrange(*this, s);
    // Taken after arrange and just before the start, so any later difference comes from the
    // restore itself.
    const QByteArray before = kvtest::fileBytes(inst.file("kve.mdb"));
    startAndWait(s);
    const QStringList shown = inst.prompt.texts();
    // Has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(shown.size(), GetParam().texts.size()) << shown.join(" | ").toStdString();
    for (int i = 0; i < shown.size(); ++i) // the last box may add the system's reason
        EXPECT_TRUE(shown[i].startsWith(GetParam().texts[i])) << shown[i].toStdString();
    EXPECT_EQ(kvtest::fileBytes(inst.file("kve.mdb")), before);
    ASSERT_TRUE(inst.ctx.db);
    // The connection must be open again on the earlier file, even where the restore had already
    // begun to replace it.
    EXPECT_EQ(pgName(), "Later PG");
    for (const QString& name : programFolderFiles())
        EXPECT_FALSE(name.endsWith(".kvtmp") || name.contains("before-restore")) << name.toStdString();
}

const QString kOverwrite = "Do you want to overwrite the current Database file wth this newly restored file?";
// Ends with a line break, so a case can append the reason that the box shows on its second line.
const QString kNotRestored =
    "The backup file could not be put in place of the database. The current database has been kept.\n";

// The cases stop further and further along. The first three fail before the overwrite question, so
// they show a single error box; the fourth stops at the question; the last two fail after it and
// show the question and then the reason. The final lambda turns each name into a test name, so
// names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    All, RestoreStartFails,
    ::testing::Values(
        StartFailure{
            "ChosenFileGone",
            [](RestoreFixture& f, FrmRestore&) { QFile::remove(backupFile(f.inst, "20261201.kve")); },
            {"Please enter valid backup file name"}},
        StartFailure{"NotABackup",
                     [](RestoreFixture& f, FrmRestore&) {
                         kvtest::writeBytes(backupFile(f.inst, "20261201.kve"), "MZ this is no backup");
                     },
                     {"Unable to get the backup file please choose the drive properly"}},
        StartFailure{"ChecksumMismatch",
                     [](RestoreFixture& f, FrmRestore&) {
                         // The 15-byte pattern repeated 50 times gives 750 bytes with four
                         // distinct values. The next line makes sure that this input is stored in
                         // the HE3 form.
                         QByteArray b = kvtest::encoded(QByteArray("aaaaaaaabbbbccd").repeated(50));
                         ASSERT_EQ(b.left(3), "HE3");
                         // Flips one bit in the third byte from the end. Header and length stay as
                         // they were, so the damage can only be noticed from the content.
                         b[b.size() - 3] = char(b[b.size() - 3] ^ 0x10);
                         kvtest::writeBytes(backupFile(f.inst, "20261201.kve"), b);
                     },
                     {"Unable to get the backup file please choose the drive properly"}},
        StartFailure{
            "OverwriteCancelled",
            [](RestoreFixture& f, FrmRestore&) { f.inst.prompt.answerNext(kv::PromptAnswer::Cancel); },
            {kOverwrite}},
        StartFailure{"MoveIntoPlaceFails",
                     [](RestoreFixture&, FrmRestore& s) {
                         // The hook is asked at each step, and false makes that step fail. Here
                         // everything works until the restored file is to be moved in.
                         s.setReplaceHook([](ReplaceStep step) { return step != ReplaceStep::MoveIn; });
                     },
                     {kOverwrite, kNotRestored + "The restored file could not be moved into place."}},
        StartFailure{"RestoredFileIsNoDatabase",
                     [](RestoreFixture& f, FrmRestore&) {
                         // A proper backup of 65537 bytes that are no database. It decodes without
                         // error, so the question is still asked; the trouble shows only when the
                         // file is opened, and the earlier database has to come back.
                         kvtest::writeBytes(backupFile(f.inst, "20261201.kve"),
                                            kvtest::encoded(QByteArray(64 * 1024, '\x5a') + "x"));
                     },
                     {kOverwrite, kNotRestored + "The restored file does not open"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestoreFixture, CancelledOverwriteRestoresTheStartMessage)
{
    FrmRestore& s = open();
    s.next();
    inst.prompt.answerNext(kv::PromptAnswer::Cancel);
    // Cancelling still ends the program, but the screen exists until the fixture goes, so its
    // texts can be read afterwards.
    startAndWait(s);
    EXPECT_EQ(s.startMessage()->text(), "Click 'Start' button to continue restoring file.");
    EXPECT_FALSE(s.progress()->isVisible());
}

namespace {

// One point in the replacement at which it fails or is cut off, with the PGName that must be
// readable after the next start.
struct StepCase {
    const char* name;
    ReplaceStep step; // the step that fails or at which the program is cut off
    bool cutOff; // false: the step fails; true: the program stops there (a crash)
    const char* nameAfter; // PGName of the database file left in place
};

// Thrown by the hook to leave replaceDatabase in the middle, in place of a crash. It does not
// derive from std::exception, so a handler for that type would not catch it.
struct CutOff {};

} // namespace

// Calls replaceDatabase directly, without a screen, so that each step can be stopped separately.
class ReplaceSteps : public RestoreFixture, public ::testing::WithParamInterface<StepCase> {};

// Whatever step fails, and wherever the program is cut off, a database file is in place
// (at once, or after the next start's recovery when even putting the old one back failed).
TEST_P(ReplaceSteps, LeaveADatabaseInPlace)
{
    const StepCase c = GetParam();
    const QString database = inst.file("kve.mdb");
    const QString restored = database + ".restored.kvtmp";
    // The restored copy is already decoded, as replaceDatabase expects it, so these cases have no
    // coding or prompts in them.
    kvtest::writeBytes(restored, backedUp);
    // True lets a step go ahead. In PutBackFails, for example, KeepOld and MoveIn get true, Open
    // gets false to force the way back, and then PutBack gets false as well.
    ReplaceHook hook = [&](ReplaceStep step) {
        // Putting back only happens after the restored file did not open.
        if (c.step == ReplaceStep::PutBack && step == ReplaceStep::Open)
            return false;
        if (step != c.step)
            return true;
        if (c.cutOff)
            throw CutOff{};
        return false;
    };
    // Stays empty in the cut-off cases, because the exception leaves replaceDatabase without a
    // result.
    std::optional<ReplaceResult> r;
    if (c.cutOff) {
        EXPECT_THROW(replaceDatabase(inst.ctx, restored, hook), CutOff);
        // Checked at the very point of the cut-off. It holds even between KeepOld and MoveIn, so
        // keeping the old file must not take it away from its own name.
        EXPECT_TRUE(QFile::exists(database)) << "no database at any moment";
    } else {
        r = replaceDatabase(inst.ctx, restored, hook);
        EXPECT_NE(r->outcome, ReplaceOutcome::Replaced);
        EXPECT_FALSE(r->detail.isEmpty());
        // Only a failed PutBack counts as Lost. The detail then has to name the kept file, because
        // that is where the user's data still is.
        if (c.step == ReplaceStep::PutBack) {
            EXPECT_EQ(r->outcome, ReplaceOutcome::Lost);
            EXPECT_TRUE(r->detail.contains("kve.mdb.before-restore-1")) << r->detail.toStdString();
        } else {
            EXPECT_EQ(r->outcome, ReplaceOutcome::NotReplaced);
            ASSERT_TRUE(inst.ctx.db); // open again on the earlier file
            EXPECT_EQ(pgName(), c.nameAfter);
            // After a clean return to the earlier file no kept copy may remain.
            EXPECT_EQ(kvtest::filesIn(inst.folder()).filter("before-restore"), QStringList{});
        }
    }
    // The next start.
    inst.ctx.db.reset();
    // Runs before the database is opened, as recovery may first have to put a kept file back. In
    // PutBackFails this is what brings 'Later PG' back.
    tidyAtStart(inst.ctx);
    QString error;
    ASSERT_TRUE(kv::openDatabase(inst.ctx, &error)) << error.toStdString();
    EXPECT_EQ(pgName(), c.nameAfter);
}

// A step that fails leads back to the old database, so those cases end with 'Later PG'. A cut-off
// undoes nothing: before MoveIn the old file is still in place, while at Open or PutBack the
// restored one has already been moved in and is a good database, hence 'Backed Up PG'.
INSTANTIATE_TEST_SUITE_P(
    All, ReplaceSteps,
    ::testing::Values(StepCase{"KeepOldFails", ReplaceStep::KeepOld, false, "Later PG"},
                      StepCase{"MoveInFails", ReplaceStep::MoveIn, false, "Later PG"},
                      StepCase{"OpenFails", ReplaceStep::Open, false, "Later PG"},
                      StepCase{"PutBackFails", ReplaceStep::PutBack, false, "Later PG"},
                      StepCase{"CutOffBeforeKeepingOld", ReplaceStep::KeepOld, true, "Later PG"},
                      StepCase{"CutOffBeforeMovingIn", ReplaceStep::MoveIn, true, "Later PG"},
                      StepCase{"CutOffBeforeOpening", ReplaceStep::Open, true, "Backed Up PG"},
                      StepCase{"CutOffBeforePuttingBack", ReplaceStep::PutBack, true, "Backed Up PG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreRecovery, OnlyAMissingDatabaseIsTakenBackAndTheNewestKeptFileWins)
{
    TestInstallation inst;
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Kept PG')");
    // Closes the connection before the file is read, copied and removed below.
    inst.ctx.db.reset();
    const QString database = inst.file("kve.mdb");
    const QByteArray db = kvtest::fileBytes(database);
    // Not a database at all, so choosing this file by mistake would show at once in the byte
    // comparison.
    kvtest::writeBytes(database + ".before-restore-9", "older");
    // With the database in place nothing is touched.
    ASSERT_TRUE(QFile::copy(database, database + ".before-restore-10"));
    // An empty text means that nothing had to be recovered.
    EXPECT_EQ(recoverInterruptedRestore(database), QString());
    EXPECT_EQ(kvtest::fileBytes(database), db);

    // From here on the kept files are the only source. Compared as text, "9" would come after
    // "10", so the numbers have to be compared as numbers for the right one to win.
    ASSERT_TRUE(QFile::remove(database));
    const QString said = recoverInterruptedRestore(database);
    EXPECT_TRUE(said.contains(database + ".before-restore-10")) << said.toStdString(); // 10 is newer than 9
    EXPECT_EQ(kvtest::fileBytes(database), db);
    // Only the chosen file is used; the older one is left where it is.
    EXPECT_TRUE(QFile::exists(database + ".before-restore-9"));
    ASSERT_TRUE(kv::openDatabase(inst.ctx));
    EXPECT_EQ(inst.db().first("SELECT PGName FROM PGDetails").text(u"PGName"), "Kept PG");
}
