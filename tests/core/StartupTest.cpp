/*
 * Drives the splash screen, main window and progress windows as real widgets and checks what a
 * user would see. The splash test feeds it mouse and key input and follows the fade to its
 * finished signal. The main window tests run load() on a temporary installation, whose prompt
 * records message boxes and answers them from a queue, and where ending the program surfaces as a
 * kvtest::Terminated exception. Answers must therefore be queued before the call that asks.
 */
#include "ui/HeaderBar.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/SplashWindow.h"
#include "support/TestInstallation.h"

#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::TestInstallation;

TEST(Splash, ClickStartsTheFadeAndLaterInputChangesNothing)
{
    TestInstallation inst(QDate(2026, 12, 15), false);
    SplashWindow splash(inst.folder());
    QSignalSpy done(&splash, &SplashWindow::finished);
    splash.show();
    EXPECT_EQ(splash.opacityLevel(), 255);
    EXPECT_FALSE(splash.fading());
    QTest::mouseClick(&splash, Qt::LeftButton);
    EXPECT_TRUE(splash.fading());
    // Kept far shorter than the fade: QSignalSpy::wait() below needs a new emission, so the fade
    // must still be running when it is called.
    QTest::qWait(5);
    const int ticks = splash.fadeTicks();
    QTest::mouseClick(&splash, Qt::LeftButton);
    QTest::keyClick(&splash, Qt::Key_A);
    EXPECT_GE(splash.fadeTicks(), ticks); // not restarted
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(splash.fadeTicks(), 127); // 255 down to 1 in steps of 2
    EXPECT_EQ(splash.opacityLevel(), 1);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(done.count(), 1);
}

TEST(MainWindow, UnopenableDatabaseEndsWithTheCriticalBox)
{
    TestInstallation inst(QDate(2026, 12, 15), false);
    // Spoilt after the installation is built, so that only the opening inside load() meets the
    // wrong password.
    inst.ctx.secrets.databasePassword = "wrong";
    MainWindow w(inst.ctx);
    EXPECT_THROW(w.load(), kvtest::Terminated);
    EXPECT_EQ(inst.terminatedWith, 1);
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Critical);
    EXPECT_EQ(inst.prompt.last().text,
              "Database not found in Default Location, Please make sure that Database is present "
              "or non currupted. Software Will Terminate Now");
}

TEST(MainWindow, LoadOpensTheDatabaseAndRecreatesMissingFolders)
{
    TestInstallation inst(QDate(2026, 12, 15), false);
    QDir(inst.file("Documents/Expo")).removeRecursively();
    QDir(inst.file("Backup")).removeRecursively();
    // A file in a folder that was not removed shows that load() adds what is missing without
    // emptying what is there.
    QFile keep(inst.file("Documents/Receipts/keep.pdf"));
    keep.open(QIODevice::WriteOnly);
    keep.write("x");
    keep.close();

    MainWindow w(inst.ctx);
    ASSERT_TRUE(w.load());
    EXPECT_NE(inst.ctx.db, nullptr);
    EXPECT_EQ(w.windowTitle(), "Korvel Vivirave Zavize V UR");
    EXPECT_TRUE(QFileInfo(inst.file("Documents/Expo")).isDir());
    EXPECT_TRUE(QFileInfo(inst.file("Backup")).isDir());
    EXPECT_TRUE(QFile::exists(inst.file("Documents/Receipts/keep.pdf")));
    EXPECT_EQ(w.statusPanel(0)->text(), "Zavize V UR");

    // Screens open one at a time; an unknown screen is refused.
    int made = 0;
    // The factory counts its calls: opening PreBook twice builds two widgets, yet one subwindow
    // remains, so the second replaces the first instead of reusing it.
    inst.ctx.screens[Screen::PreBook] = [&](AppContext&) {
        ++made;
        return new QWidget;
    };
    EXPECT_TRUE(w.open(Screen::PreBook));
    EXPECT_TRUE(w.open(Screen::PreBook));
    // Gives queued window events a turn before the subwindows are counted.
    QApplication::processEvents();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(w.area()->subWindowList().size(), 1);
    EXPECT_FALSE(w.open(Screen::Reports));
    w.setOperation("Room Additions....");
    EXPECT_EQ(w.operation(), "Room Additions....");
    EXPECT_EQ(w.statusPanel(2)->text(), "Room Additions...."); // the third panel
    // The close button asks first: "No" keeps the window, "Yes" takes the way out (here,
    // without a board to take its Exit, the program ends).
    inst.prompt.answerNext(PromptAnswer::No);
    w.close();
    ASSERT_FALSE(inst.prompt.shown.empty());
    EXPECT_EQ(inst.prompt.last().text, kLeaveQuestion);
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Question);
    inst.prompt.answerNext(PromptAnswer::Yes);
    EXPECT_THROW(w.close(), kvtest::Terminated);
}

TEST(ProgressWindows, FirstLinesByWindow)
{
    // The window name alone selects the first line; FrmProgress and FrmProgresss are separate
    // names that share a text.
    const std::vector<std::pair<QString, QString>> cases = {
        {"FrmProgress123", "Please wait.... I am working on your request...."},
        {"FrmProgress", "Please wait.... I am working on your request...."},
        {"FrmProgresss", "Please wait.... I am working on your request...."},
        {"FrmProLoading", "Please wait.... I am taking Backup of your data....."},
    };
    for (const auto& [name, line] : cases) {
        std::unique_ptr<ProgressWindow> w(createProgressWindow(name));
        w->show();
        EXPECT_EQ(w->objectName(), name);
        EXPECT_EQ(w->firstLine(), line);
        EXPECT_FALSE(w->secondLineShown());
        // Values above the range are clamped: 140 reads back as 100.
        w->setValue(140);
        EXPECT_EQ(w->value(), 100);
    }
    EXPECT_EQ(ProgressWindow::secondLineText(), "I am still working... Its taking long time to load...");
}
