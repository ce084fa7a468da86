/*
 * Drives the header bar's daily report countdown by hand and checks when it warns, when it opens
 * the report screen and what its caption says. The fixture seeds one settings row, loads a bar
 * against a fake navigator and stops the countdown timer, so ticks come from the tests' own calls.
 * Tests then call the bar's entry points directly and read the result from the navigator's
 * counter, the recorded prompts and the bar's widgets. Settings must be reloaded before the bar is
 * built and loaded.
 */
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
        // The comparison adds 1 for the daily report and 0 for another screen, which still gets
        // true back.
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
        inst.db().exec("INSERT INTO PGDetails (PGName, PGUsername, SentEmailDuration, Emailsenton) "
                       "VALUES (?, ?, ?, ?)",
                       {"PG", "office@example.com", "1", dateValue(QDate(2026, 12, 14))});
        inst.reloadSettings();
        inst.ctx.navigator = &nav;
        bar = std::make_unique<HeaderBar>(inst.ctx);
        bar->load();
        bar->countdownTimer().stop();
    }
    kvtest::TestInstallation inst;
    BusyNavigator nav;
    // Declared last so it is destroyed first, while the context and navigator it was given still
    // exist.
    std::unique_ptr<HeaderBar> bar;
};

TEST_F(DailyReportCountdownTest, WarningShowsOnceEvenWhileItsBoxIsOpen)
{
    // Ticks keep coming while the box waits for the operator.
    inst.prompt.onShow = [this](const PromptRequest&) {
        // These ticks run inside the outer tick that raised the prompt, so the bar must have
        // marked the warning as given before showing it; otherwise each nested tick could prompt
        // again.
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
    // Setting this flag notifies nobody, so the bar has to notice it while qWaitFor runs the event
    // loop.
    nav.idle = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.opened == 1; }, 5000));
    EXPECT_FALSE(bar->reportWaiting());
    // The navigator is still idle here, so only the bar's own state can keep the count at 1.
    bar->reportFired();
    EXPECT_EQ(nav.opened, 1);

    bar->showReportOutcome(HeaderBar::ReportOutcome::NotSent);
    EXPECT_EQ(bar->reportCaption()->text(), "Report not sent");
    bar->showReportOutcome(HeaderBar::ReportOutcome::Sent);
    EXPECT_EQ(bar->reportCaption()->text(), "Today I had sent all reports");
    EXPECT_TRUE(bar->reportBar()->isHidden());
}

TEST_F(DailyReportCountdownTest, OneAttemptPerStartWhateverIsReadAgain)
{
    // The report went into the outbox and waits there: the settings read again (business setup
    // saved, a screen opened) change the lines only. No new countdown, no second warning.
    bar->reportFired();
    nav.idle = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.opened == 1; }, 5000));
    bar->showReportOutcome(HeaderBar::ReportOutcome::InOutbox);
    inst.db().exec("UPDATE PGDetails SET PGName = 'Sunrise PG'");
    for (int i = 0; i < 3; ++i)
        inst.ctx.refreshSettings();
    // Proves the refresh reached the bar; without it the unchanged timers and caption below would
    // show nothing.
    EXPECT_EQ(bar->nameLine()->text(), "Sunrise PG");
    EXPECT_FALSE(bar->countdownTimer().isActive());
    EXPECT_FALSE(bar->reportTimer().isActive());
    EXPECT_EQ(bar->reportCaption()->text(), "Report in the outbox");
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST_F(DailyReportCountdownTest, WithoutAMailAccountNoCountdownAsksToStopWork)
{
    inst.db().exec("UPDATE PGDetails SET PGUsername = ''");
    inst.reloadSettings();
    HeaderBar fresh(inst.ctx);
    fresh.load();
    EXPECT_FALSE(fresh.countdownTimer().isActive());
    EXPECT_TRUE(fresh.reportBar()->isHidden());
    EXPECT_EQ(fresh.reportCaption()->text(), "Report: no mail account");
    EXPECT_TRUE(fresh.reportCaption()->toolTip().contains("business setup"));
    // Runs the event loop briefly so that a prompt queued by load() would have time to appear.
    QTest::qWait(50);
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST_F(DailyReportCountdownTest, EveryCaptionFitsInsideTheBar)
{
    using O = HeaderBar::ReportOutcome;
    for (const int width : {1000, 1366, 1920}) {
        bar->resize(width, bar->height());
        bar->layoutBar(width);
        for (const O outcome : {O::Sent, O::InOutbox, O::NotSent}) {
            bar->showReportOutcome(outcome);
            const QLabel* caption = bar->reportCaption();
            const QString what = QString("%1 wide: %2").arg(width).arg(caption->text());
            // QRect::right() is the last pixel inside, so a 1000 wide bar allows at most 999.
            EXPECT_LE(caption->geometry().right(), width - 1) << what.toStdString();
            EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width())
                << what.toStdString();
            EXPECT_LE(caption->geometry().bottom(), bar->height() - 1) << what.toStdString();
        }
    }
}

} // namespace
