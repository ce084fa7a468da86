#include "core/Db.h"
#include "support/TestInstallation.h"
#include "ui/HeaderBar.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

using namespace kv;

namespace {

struct BusyNavigator final : Navigator {
    bool idle = false;
    int opened = 0;
    void showHome() override {}
    bool open(Screen s) override
    {
        opened += s == Screen::DailyReport;
        return true;
    }
    bool canOpen(Screen) const override { return true; }
    void setOperation(const QString&) override {}
    QWidget* frame() override { return nullptr; }
    bool isIdleAtHome() const override { return idle; }
};

class DailyReportCountdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.db().exec("INSERT INTO PGDetails (PGName, SentEmailDuration, Emailsenton) VALUES (?, ?, ?)",
                       {"PG", "1", dateValue(QDate(2026, 12, 14))});
        inst.reloadSettings();
        inst.ctx.navigator = &nav;
        bar = std::make_unique<HeaderBar>(inst.ctx);
        bar->load();
        bar->countdownTimer().stop();
    }
    kvtest::TestInstallation inst;
    BusyNavigator nav;
    std::unique_ptr<HeaderBar> bar;
};

TEST_F(DailyReportCountdownTest, WarningShowsOnceEvenWhileItsBoxIsOpen)
{
    // Ticks keep coming while the box waits for the operator.
    inst.prompt.onShow = [this](const PromptRequest&) {
        for (int i = 0; i < 5; ++i)
            bar->countdownTick();
    };
    for (int i = 0; i < 60; ++i)
        bar->countdownTick();
    EXPECT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_TRUE(bar->reportTimer().isActive());
}

TEST_F(DailyReportCountdownTest, ReportWaitsUntilTheBoardIsIdleAndOpensOnce)
{
    bar->reportFired();
    EXPECT_EQ(nav.opened, 0); // another screen, a box or a save: nothing is closed for it
    EXPECT_TRUE(bar->reportWaiting());
    nav.idle = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.opened == 1; }, 5000));
    EXPECT_FALSE(bar->reportWaiting());
    bar->reportFired();
    EXPECT_EQ(nav.opened, 1);

    bar->showReportOutcome(false);
    EXPECT_EQ(bar->reportCaption()->text(), "Reports not sent, will try again at next start");
    bar->showReportOutcome(true);
    EXPECT_EQ(bar->reportCaption()->text(), "Today I had sent all reports");
    EXPECT_TRUE(bar->reportBar()->isHidden());
}

} // namespace
