// The smallest supported window, 1000x650: the buttons that finish a screen lie inside what
// the window shows, without scrolling; a window opened over a screen is no larger than the
// main window.

#include "Screens.h"

#include "accounts/FrmStatementReview.h"
#include "setup/FrmUserSetup.h"
#include "support/TestInstallation.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// True when all of `w` lies inside what the screen's scroll area shows.
bool inView(const QWidget* w, const QScrollArea* scroll)
{
    // The position is translated into the viewport's coordinates, so any scroll offset is already
    // counted. In a viewport 600 pixels high, a button scrolled out below gets a y of 600 or more,
    // and one cut off by a single pixel fails as well. mapTo needs the viewport to be an ancestor
    // of `w`.
    const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    return scroll->viewport()->rect().contains(r);
}

// One state of a screen to measure. `prepare` is null where the screen already opens in the wanted
// state; `name` labels both the failures and the screenshot.
struct SizeCase {
    kv::Screen screen;
    const char* name;
    std::function<void(QWidget*)> prepare; // brings the screen to the state that shows the buttons
    std::vector<const char*> buttons;
};

void click(QWidget* screen, const char* button)
{
    kvtest::click(kvtest::child<QPushButton>(screen, button));
    QApplication::processEvents();
}

} // namespace

TEST(SmallestWindow, TheButtonsThatFinishAScreenAreOnView)
{
    kvtest::TestInstallation inst;
    kvapp::registerScreens(inst.ctx);
    kv::MainWindow window(inst.ctx);
    ASSERT_TRUE(window.load());
    window.resize(1000, 650);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Contents that need more room would hold the window at a larger minimum size, and every case
    // below would then measure the wrong window.
    ASSERT_EQ(window.size(), QSize(1000, 650));

    // Turns a panel method into a function fit for `prepare`. The result of the cast is not
    // checked, so it may be used only in cases that open BusinessSetup.
    const auto setupPanel = [](void (kv::setup::FrmUserSetup::*show)()) {
        return [show](QWidget* w) { (qobject_cast<kv::setup::FrmUserSetup*>(w)->*show)(); };
    };
    const std::vector<SizeCase> cases = {
        {kv::Screen::Receipts, "receipt kinds", nullptr,
         {"CmdAdvance", "CmdRent", "CmdImportStatement", "CmdKindHome"}},
        {kv::Screen::Receipts, "rent receipt", [](QWidget* w) { click(w, "CmdRent"); },
         {"CmdSave", "CmdEdit", "CmdRefresh", "CmdHome"}},
        {kv::Screen::BusinessSetup, "business setup", nullptr, {"CmdSave", "AButton1"}},
        {kv::Screen::BusinessSetup, "bank panel", setupPanel(&kv::setup::FrmUserSetup::showBankPanel),
         {"AButton2"}},
        {kv::Screen::BusinessSetup, "serial panel", setupPanel(&kv::setup::FrmUserSetup::showSerialPanel),
         {"AButton4"}},
        {kv::Screen::BusinessSetup, "WhatsApp panel",
         setupPanel(&kv::setup::FrmUserSetup::showWhatsappPanel), {"AButton5", "cmdTestWhatsapp"}},
        {kv::Screen::RoomSetup, "room setup", nullptr, {"CmdSave", "AButton2", "AButton1"}},
        {kv::Screen::Settlement, "settlement", nullptr, {"CmdSave", "CmdHome"}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.open(c.screen));
        QApplication::processEvents();
        QWidget* screen = window.currentScreen();
        ASSERT_NE(screen, nullptr);
        if (c.prepare)
            c.prepare(screen);
        // Geometry is reliable only after the layout has caught up with what `prepare` changed.
        QApplication::processEvents();
        auto* scroll = window.findChild<QScrollArea*>("ScreenScroll");
        ASSERT_NE(scroll, nullptr);
        // A visible bar would mean that the screen as a whole does not fit, even if the listed
        // buttons happen to be in view.
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        for (const char* name : c.buttons) {
            auto* button = kvtest::child<QPushButton>(screen, name);
            // A hidden button still has a geometry, so its position proves nothing until it is
            // known to be visible.
            ASSERT_TRUE(button->isVisible()) << name;
            EXPECT_TRUE(inView(button, scroll)) << name;
        }
        // Optional pictures for looking at by eye: the case "rent receipt" is saved as small-rent
        // receipt.png in the folder the variable names.
        if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
            window.grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR") + "/small-" + QString(c.name) + ".png");
    }

    // The statement review opens over the receipts as a window of its own, inside the main one.
    ASSERT_TRUE(window.open(kv::Screen::Receipts));
    auto* review = new kv::accounts::FrmStatementReview(inst.ctx, window.currentScreen());
    // The window is made with new and deletes itself on the close at the end of the test, so
    // `review` must not be used after that.
    review->setAttribute(Qt::WA_DeleteOnClose);
    review->show();
    QApplication::processEvents();
    // frameGeometry counts the window's frame too, where the window system draws one.
    EXPECT_LE(review->frameGeometry().width(), window.width());
    EXPECT_LE(review->frameGeometry().height(), window.height());
    for (const char* name : {"CmdOpen", "CmdAccept", "CmdSkip", "CmdCreate", "CmdClose"}) {
        auto* button = kvtest::child<QPushButton>(review, name);
        EXPECT_TRUE(review->rect().contains(QRect(button->mapTo(review, QPoint(0, 0)), button->size())))
            << name;
    }
    review->close();
}
