/*
 * Checks when the daily report falls due, how its countdown runs, what the header bar shows and
 * whether an address can be reached. The due rule and the countdown are tried first without
 * widgets, the latter in simulated time. The HeaderBar tests fill PGDetails, call load() to bring
 * the row into the labels and the shared settings, and then call the timer handlers by hand
 * instead of waiting. The last test uses a local TCP server.
 */
#include "core/DailyReport.h"
#include "ui/HeaderBar.h"
#include "core/InternetCheck.h"
#include "core/SettingsSnapshot.h"
#include "support/TestInstallation.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kv;
using kvtest::TestInstallation;

TEST(DailyReport, WhenTheReportIsDue)
{
    const QDate today(2026, 12, 15);
    struct Case {
        QDate last;
        QString gap;
        ReportCheck want;
    };
    // The gap is a number of days held as text. Three days since the last report with a gap of 2
    // is due, one day is not. A zero or empty gap turns the report off, but a last date in the
    // future is still told as already sent.
    const std::vector<Case> cases = {
        {today.addDays(-1), "1", ReportCheck::Countdown},
        {today.addDays(-3), "2", ReportCheck::Countdown},
        {today.addDays(-1), "2", ReportCheck::AlreadySent},
        {today, "1", ReportCheck::AlreadySent},
        {today, "0", ReportCheck::Nothing},
        {today, "", ReportCheck::Nothing},
        {today.addDays(2), "", ReportCheck::AlreadySent}, // a day in the future
        {QDate(), "1", ReportCheck::Countdown}, // never sent
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkDailyReport(today, c.last, c.gap), c.want)
            << c.last.toString().toStdString() << " gap " << c.gap.toStdString();
}

TEST(DailyReport, CountdownWarnsAtFiftyAndReportsOncePerRun)
{
    // Simulated time: countdown ticks every 700 ms, the report timer fires 60 s after arming.
    ReportCountdown cd;
    // Counters are kept instead of flags, so a second warning or a second opening would be
    // noticed. In reportAt, -1 means that the report timer is not running.
    int t = 0, reportAt = -1, warnings = 0, warnTime = -1, opens = 0, openTime = -1;
    bool counting = true;
    // The limit of 200000 ms ends the loop even if the countdown never stops; the last check then
    // fails instead of the test hanging.
    for (t = 700; t <= 200000 && counting; t += 100) {
        if (reportAt >= 0 && t == reportAt) {
            // Cleared before the handler is called, as for a single-shot timer that has run out,
            // so that a later tick can arm it again.
            reportAt = -1;
            const auto r = cd.reportFired();
            if (r.openReport) {
                ++opens;
                openTime = t;
            }
            if (r.stopCountdown)
                counting = false;
        }
        if (counting && t % 700 == 0) {
            const auto r = cd.countdownTick();
            if (r.showWarning) {
                ++warnings;
                warnTime = t;
            }
            // A timer that is already running keeps its time; restarting it at each 700 ms tick
            // would put the report off for ever.
            if (r.armReport && reportAt < 0)
                reportAt = t + 60000;
        }
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(warnTime, 51 * 700); // the bar stands at 50 at the 51st tick, about 35 s in
    EXPECT_EQ(opens, 1);
    // The very first tick, at 700 ms, arms the timer: 700 + 60000 = 60700.
    EXPECT_EQ(openTime, 60700);
    EXPECT_EQ(cd.runs(), 2);
    EXPECT_FALSE(counting);
}

TEST(HeaderBar, ShowsTheBusinessAndPreparesTheSnapshot)
{
    TestInstallation inst;
    inst.db().exec(
        "INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGEmail, PGUsername, SMSSend, "
        "SMSUserID, SMSPassword, SenderID, SMSCode, SentEmailDuration, Emailsenton, BirthdayReminder) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {"Sunrise PG", "12 Lake Road", "Pune", "020-1234", "pg@example.com", "pg@example.com", "Yes", "u1",
         "p&1", "SUNPG",
         "http://gw/send?u=(USERID)&p=(PASSWORD)&s=(SENDERID)&to=(USERMOBILE)&m=(MSG)&u2=(USERID)", "1",
         dateValue(QDate(2026, 12, 15)), "No"});
    HeaderBar bar(inst.ctx);
    bar.resize(1366, bar.height());
    bar.load();
    EXPECT_EQ(bar.nameLine()->text(), "Sunrise PG");
    EXPECT_EQ(bar.addressLine()->text(), "12 Lake Road Pune");
    EXPECT_EQ(bar.contactLine()->text(), " Tel: 020-1234 Email: pg@example.com");
    EXPECT_EQ(bar.dateLine()->text(), "15 Dec 2026");
    EXPECT_EQ(bar.versionLine()->text(),
              QString("Pro Ver %1.%2").arg(KV_VERSION_MAJOR).arg(KV_VERSION_MINOR));
    // Only the outbox counts take a click.
    EXPECT_TRUE(bar.nameLine()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(bar.focusPolicy(), Qt::NoFocus);
    // The account's values are filled in once, at load, and (USERID) is replaced in both places.
    // The password p&1 becomes p%261, or its & would end the parameter. (USERMOBILE) and (MSG)
    // stay, since they differ from message to message.
    EXPECT_EQ(inst.ctx.settings.smsTemplate,
              "http://gw/send?u=u1&p=p%261&s=SUNPG&to=(USERMOBILE)&m=(MSG)&u2=u1");
    // Sent today with a gap of one day: nothing counts down.
    EXPECT_EQ(bar.reportCaption()->text(), "Today I had sent all reports");
    EXPECT_FALSE(bar.countdownTimer().isActive());

    bar.showTime(QTime(9, 5, 3));
    EXPECT_EQ(bar.clockText(), "09:05:03");
    // The clock has one label for each of the 8 characters of "09:05:03", so label 1 is the second
    // digit of the hour.
    EXPECT_EQ(bar.clockLabel(1)->text(), "9");

    bar.applyInternetState(false);
    // These two follow the settings, not the connection: they are ready here with false passed in,
    // and not ready in the next test, which passes true with empty settings.
    EXPECT_TRUE(bar.readyLabel(2)->property("ready").toBool()); // SMS on
    EXPECT_TRUE(bar.readyLabel(1)->property("ready").toBool()); // mail account set
    EXPECT_FALSE(bar.readyLabel(0)->property("ready").toBool()); // birthdays off
    EXPECT_EQ(bar.stateIconLabel(2)->toolTip(), "SMS Plugin ");

    // Layout: the last clock digit 600 twips from the right, 240 twips between digits.
    const int w = 1366 * kTwipsPerPixel;
    EXPECT_EQ(bar.clockLabel(7)->x(), (w - 600) / kTwipsPerPixel);
    // Label 0 is seven steps left of the last digit: 600 + 7 * 240 = 2280 twips from the right
    // edge.
    EXPECT_EQ(bar.clockLabel(0)->x(), (w - 600 - 7 * 240) / kTwipsPerPixel);

    // The outbox counts stay clear of the report caption beside them, however large, and keep
    // their place when the bar is laid out again.
    for (const auto& [pending, failed] : {std::pair{0, 0}, {3398, 0}, {123456, 9876}}) {
        bar.showOutboxCounts(pending, failed);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pending);
            // right() is the last pixel inside the button, so a strict "less than" means that the
            // two share no pixel.
            EXPECT_LT(bar.outboxButton()->geometry().right(), bar.reportCaption()->x());
            EXPECT_EQ(bar.outboxButton()->x(), bar.versionLine()->x());
            bar.resize(1366, bar.height() + pass);
        }
    }
}

TEST(HeaderBar, EmptySettingsShowNothingAndStartNoReport)
{
    TestInstallation inst;
    HeaderBar bar(inst.ctx);
    bar.load();
    EXPECT_EQ(bar.nameLine()->text(), "");
    // With no PGDetails row, load() leaves the settings marked as not loaded.
    EXPECT_FALSE(inst.ctx.settings.loaded);
    EXPECT_FALSE(bar.countdownTimer().isActive());
    EXPECT_FALSE(bar.statesShown());
    EXPECT_EQ(bar.internetTimer().interval(), 10000);
    bar.applyInternetState(true);
    EXPECT_FALSE(bar.readyLabel(2)->property("ready").toBool());
    EXPECT_FALSE(bar.readyLabel(1)->property("ready").toBool());
}

TEST(HeaderBar, ReportDueStartsTheCountdownAndOpensTheReportOnce)
{
    TestInstallation inst;
    // Sent on the 14th with a gap of one day, so the report is due on the 15th, the test's present
    // day.
    inst.db().exec("INSERT INTO PGDetails (PGName, PGUsername, SentEmailDuration, Emailsenton) VALUES (?, ?, ?, ?)",
                   {"PG", "office@example.com", "1", dateValue(QDate(2026, 12, 14))});
    struct CountingNavigator final : Navigator {
        int opened = 0;
        void showHome() override {}
        bool open(Screen s) override
        {
            // Adds 1 only for the daily report; opening another screen would not disturb the
            // count.
            opened += s == Screen::DailyReport;
            return true;
        }
        bool canOpen(Screen) const override { return true; }
        void setOperation(const QString&) override {}
        QWidget* frame() override { return nullptr; }
    } nav;
    inst.ctx.navigator = &nav;
    HeaderBar bar(inst.ctx);
    bar.load();
    EXPECT_TRUE(bar.countdownTimer().isActive());
    // The bar itself is never shown, so isVisible() would be false in either case; isHidden()
    // tells whether the widget was hidden on purpose.
    EXPECT_FALSE(bar.reportBar()->isHidden());
    EXPECT_EQ(bar.countdownTimer().interval(), 700);
    // Stopped so that no real tick is added to the 51 made by hand, the number at which the
    // warning is due.
    bar.countdownTimer().stop();
    for (int i = 0; i < 51; ++i)
        bar.countdownTick();
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text,
              "Please close all the work and wait till I send email to Boss, Thank you");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Information);
    EXPECT_TRUE(bar.reportTimer().isActive());
    EXPECT_EQ(bar.reportTimer().interval(), 60000);
    bar.reportFired();
    // A second run of the report timer must not open the report again.
    bar.reportFired();
    EXPECT_EQ(nav.opened, 1);
    EXPECT_TRUE(bar.reportBar()->isHidden());
}

TEST(InternetCheck, ReportsWhetherTheAddressAnswers)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString up = QString("http://127.0.0.1:%1/").arg(server.serverPort());
    InternetCheck check(up);
    // Connected before start(), so the signal cannot be missed; wait() then runs the event loop
    // for up to 5 seconds.
    QSignalSpy spy(&check, &InternetCheck::finished);
    check.start();
    ASSERT_TRUE(spy.wait(5000));
    // The server never sends an HTTP reply, so an accepted connection is enough to count as an
    // answer.
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    // Read before close(), after which serverPort() returns 0.
    const quint16 port = server.serverPort();
    server.close();
    EXPECT_FALSE(canConnect(QString("http://127.0.0.1:%1/").arg(port), 2000));
}
