/*
 * Runs the daily owner report from preparing the workbooks, through the outbox and a local SMTP
 * server, to the outcome recorded in PGDetails. The fixture records the last report on 10-Dec-2026
 * while the test clock stands at 15-Dec-2026, so a kept date and an updated one cannot be
 * confused. Tests start a run through the preparing screen, which gets its mail windows from
 * useServer(), or through runDailyReportNow() with no mail windows; others fill the outbox or
 * build the workbooks directly. A message that fails waits in the outbox, so tests move inst.clock
 * forward before they expect another attempt.
 */
#include "ReportFixture.h"

#include "core/OutboxStore.h"
#include "messaging/MailWindows.h"
#include "messaging/OutboxSender.h"
#include "messaging/SmtpMailTransport.h"
#include "reports/DailyReportRun.h"
#include "reports/FrmEmailtoOwner.h"
#include "support/SmtpTestServers.h"
#include "support/TestInstallation.h"
#include "support/RecordingNavigator.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>

#include "support/TestOutbox.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::reports;
using namespace rptest;

namespace {

constexpr const char* kOwner = "owner@example.com";

// Compares names without regard to case, as mail header names require, and returns the first
// match. A missing header gives "(none)", which differs from a header that is present but empty;
// the Bcc check depends on that.
QString header(const QJsonObject& record, const QString& name)
{
    for (const QJsonValue& h : record["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return "(none)";
}

QStringList expectedNames()
{
    // Keeps the order of reportNames(), so comparing against this list checks the order of the
    // attachments as well as their names. The date is the test clock's day.
    QStringList out;
    for (const QString& r : reportNames())
        out << "EX - " + r + " 15-Dec-2026.xlsx";
    return out;
}

// Holds the installation, the outbox and the mail windows for one test, and keeps what the screen
// showed after the screen itself is gone.
class DailyReportTest : public WithSmtpServers<DailyReportTest> {
protected:
    void SetUp() override
    {
        requireServers();
        // The owner's address is stored with a space on both sides, while the tests expect the
        // bare address in the Cc header and the envelope. The last day sent is 10-Dec-2026, the
        // value a failed run has to leave alone.
        business(inst.db(), SmtpTestServers::kUser, SmtpTestServers::kPassword, QString(" ") + kOwner + " ",
                 QDate(2026, 12, 10));
        // The PGDetails row was written straight to the database, so the settings held in memory
        // have to be read again before a run uses them.
        inst.reloadSettings();
        nav.screensOpen = true;
        inst.ctx.navigator = &nav;
        bed(inst.db(), "101", " A", {{"Vacant", "No"}, {"StudentName", "Meena Rao"}});
        bed(inst.db(), "101", " B");
        // This rent fell due on 1-Dec and the tenant below joins on 16-Dec, one day after the
        // test's today. They supply the data rows expected in the Due and DOJ workbooks.
        rent(inst.db(), "101 A", "Meena Rao", "5000", QDate(2026, 12, 1));
        tenant(inst.db(), "F1", "Meena Rao", QDate(2026, 12, 16), "Active");
        outbox = std::make_unique<kvtest::TestOutbox>(inst.ctx);
        registerOutboxParts(inst.ctx, outbox->sender());
    }
    void useServer(const SmtpSettings& s)
    {
        // The lambda copies the settings, because it is kept after this call while `s` is only a
        // reference. On a second call the assignment destroys the earlier windows, so ctx.mail has
        // to be pointed at the new object straight away.
        windows =
            std::make_unique<MailWindows>(inst.ctx, [s] { return std::make_shared<SmtpMailTransport>(s); });
        inst.ctx.mail = windows.get();
    }
    // Opens the preparing screen and waits until it has gone back to the board.
    bool runScreen()
    {
        FrmEmailtoOwner screen(inst.ctx);
        // With both intervals at 0 the screen's steps run as soon as the event loop turns, so the
        // test does not sit through the normal delays.
        screen.startTimer().setInterval(0);
        screen.composeTimer().setInterval(0);
        // The spy is connected before the event loop runs in wait(), so the signal cannot slip
        // past it.
        QSignalSpy done(&screen, &FrmEmailtoOwner::finished);
        // EXPECT is used because ASSERT cannot return from a function that gives back a bool. The
        // run therefore continues after a timeout, and the isEmpty() test below keeps first() from
        // reading an empty list.
        EXPECT_TRUE(done.wait(60000));
        // The text and the workbooks are copied out because the screen is destroyed when this
        // method returns.
        line = screen.line()->text();
        books = screen.workbooks();
        return !done.isEmpty() && done.first().at(0).toBool();
    }
    // Reads the row from the database rather than from the settings in memory, so it shows what
    // was really recorded.
    Row stored() { return inst.db().first("SELECT EmailSent, Emailsenton FROM PGDetails"); }
    // The messages go straight over SMTP, as from the command line, to 127.0.0.1:`port`.
    void commandLineMail(int port)
    {
        // Only the port decides whether the server can be reached, so a test can queue a message
        // on a closed port and call this again with the working one.
        inst.ctx.install.mailHost = "127.0.0.1";
        inst.ctx.install.mailPort = port;
        inst.ctx.install.mailCaFile = servers->certPath();
        inst.ctx.mail = nullptr;
    }
    qlonglong storeMail(const QString& subject, const RecordRef& record)
    {
        // Puts a message in the outbox without sending it and returns its row id for a later
        // outbox::find(). It is stamped with the test clock, and the record is what ties its
        // delivery to a daily report or a receipt.
        MailMessage m;
        m.fromAddress = SmtpTestServers::kUser;
        m.toAddress = SmtpTestServers::kUser;
        m.subject = subject;
        m.body = "Body";
        return outbox::insert(inst.db(), OutgoingMail{MailSender::Owner, m, record}, inst.clock.now());
    }

    // Members are destroyed in reverse order, so the outbox and the windows, both built on
    // inst.ctx, go before the installation does. Keep inst first.
    kvtest::TestInstallation inst;
    kvtest::RecordingNavigator nav;
    std::unique_ptr<MailWindows> windows;
    std::unique_ptr<kvtest::TestOutbox> outbox;
    QString line;
    DailyWorkbooks books;
};

TEST_F(DailyReportTest, MailsElevenWorkbooksToTheOwnerAndRecordsTheDay)
{
    if (!workbookWriterReady())
        GTEST_SKIP() << "this build has no workbook writer";
    useServer(servers->settings());
    // The checks are relative to this count, and records are numbered from 1, so the message sent
    // by this run is number before + 1.
    const int before = servers->storedCount();
    ASSERT_TRUE(runScreen()) << line.toStdString();
    EXPECT_EQ(line, QString(kDailyAllSet));
    EXPECT_TRUE(nav.operations.contains("Emailing to Boss.... "));
    EXPECT_TRUE(nav.operations.contains("Daily Report Gone...Back to Home..."));
    EXPECT_EQ(nav.homeShown, 1);
    EXPECT_EQ(stored().text(u"EmailSent"), "Ok");
    EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 15));
    EXPECT_EQ(inst.ctx.settings.lastReportDay, QDate(2026, 12, 15));

    ASSERT_EQ(servers->storedCount(), before + 1);
    const QJsonObject mail = servers->storedRecord(before + 1);
    QStringList rcpt;
    for (const QJsonValue& v : mail["rcpt_tos"].toArray())
        rcpt << v.toString();
    // An address may be listed more than once, so only the distinct ones count. The expected list
    // is written in sorted order, with kOwner ahead of the server's user.
    rcpt.removeDuplicates();
    rcpt.sort();
    EXPECT_EQ(rcpt, QStringList({kOwner, SmtpTestServers::kUser})); // Cc and Bcc in the envelope
    EXPECT_TRUE(rcpt.contains(kOwner));
    EXPECT_TRUE(rcpt.contains(SmtpTestServers::kUser));
    EXPECT_EQ(header(mail, "Cc"), kOwner);
    // A blind copy must reach the server as an envelope recipient yet never show up among the
    // headers.
    EXPECT_EQ(header(mail, "Bcc"), "(none)");
    EXPECT_TRUE(header(mail, "From").contains("Korvel Vivirave"));
    EXPECT_TRUE(header(mail, "From").contains(SmtpTestServers::kUser));
    EXPECT_TRUE(header(mail, "To").startsWith("Boss"));
    EXPECT_EQ(header(mail, "Subject"), "Korvel Vivirave - Daily Report - 15-Dec-2026");
    QStringList files;
    QString body;
    // A part with a file name is an attachment. The first other part that has content is taken as
    // the body, and later unnamed parts cannot replace it.
    for (const QJsonValue& p : mail["parts"].toArray()) {
        const QJsonObject part = p.toObject();
        if (part["filename"].isString())
            files << part["filename"].toString();
        else if (body.isEmpty())
            body = QString::fromUtf8(QByteArray::fromBase64(part["data_b64"].toString().toLatin1()));
    }
    EXPECT_EQ(files, expectedNames());
    EXPECT_TRUE(
        body.startsWith("Dear Sir, \r\n\r\nAs per your Order, I had prepared reports and attached with this "
                        "email. please have a look.\r\n\r\n In case of any corrections, please contact "
                        "respective Staff\r\n\r\nThank you & Have a Good Day\r\n   \r\nThanking you \r\n"
                        "Regards \r\nSunrise PG\r\n12, Lake Road\r\nPune\r\nTel: 020-5550100 Email: "
                        "desk@sunrise.example"))
        << body.toStdString();

    // The Due workbook counts up to the month's end, with its own title.
    const WorkbookCells due = readWorkbook(inst.file("Documents/Expo/EX - Due 15-Dec-2026.xlsx"));
    ASSERT_TRUE(due.error.isEmpty()) << due.error.toStdString();
    ASSERT_EQ(due.rows.size(), 5u);
    EXPECT_EQ(due.rows[0], QStringList({"Result for Searched Text -   Due"}));
    // This row comes from the 5000 rent for 101 A stored in SetUp, with the mobile number that
    // rent() fills in. No receipt was stored against it.
    EXPECT_EQ(due.rows[3], QStringList({"101 A", "Meena Rao", "9111111111", "5000", "0", "5000"}));
    // The DOJ workbook keeps the week's range although Due ran before it.
    const WorkbookCells doj = readWorkbook(inst.file("Documents/Expo/EX - DOJ 15-Dec-2026.xlsx"));
    ASSERT_EQ(doj.rows.size(), 4u);
    EXPECT_EQ(doj.rows[3].value(2), "Meena Rao");
}

// Takes one message through a refused delivery and then an accepted one. The first run may change
// EmailSent but not the day, otherwise today's report would count as done.
TEST_F(DailyReportTest, AFailedSendStoresRetryAndKeepsTheLastDay)
{
    useServer(servers->mismatchedHostSettings());
    const int before = servers->storedCount();
    EXPECT_FALSE(runScreen());
    EXPECT_TRUE(line.startsWith(kDailyFailed)) << line.toStdString();
    EXPECT_EQ(nav.homeShown, 1);
    EXPECT_EQ(stored().text(u"EmailSent"), "Retry");
    EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 10));
    EXPECT_EQ(servers->storedCount(), before);
    // The message waits in the outbox: the report is not prepared again while it does.
    EXPECT_TRUE(dailyReportWaiting(inst.db()));
    EXPECT_TRUE(line.contains("stays in the outbox")) << line.toStdString();

    // A later run on the same day, once the wait is over, sends that message: "Ok" with the
    // day, and the owner gets one report.
    if (!workbookWriterReady())
        return;
    useServer(servers->settings());
    // Moving the clock by 120 seconds makes the waiting message due again without the test having
    // to sleep.
    inst.clock.set(inst.clock.now().addSecs(120));
    EXPECT_TRUE(runScreen()) << line.toStdString();
    EXPECT_EQ(stored().text(u"EmailSent"), "Ok");
    EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 15));
    EXPECT_EQ(servers->storedCount(), before + 1);
    // A single row shows that the second run sent the stored message and did not queue another
    // beside it.
    EXPECT_EQ(
        inst.db().first("SELECT COUNT(*) AS N FROM Outbox WHERE RecordKind = 'daily-report'").integer(u"N"),
        1);
    EXPECT_FALSE(dailyReportWaiting(inst.db()));
    // The second run replaced the day's workbooks rather than adding more.
    EXPECT_EQ(QDir(inst.file("Documents/Expo")).entryList({"*.xlsx"}, QDir::Files).size(), 11);
}

// --send-daily-report's outcome: "Retry" and not sent while the server does not take the
// message, not prepared again while it waits, "Ok" with the day once it went.
TEST_F(DailyReportTest, CommandLineRunIsRetryUntilTheServerAcceptsAndPreparesOnce)
{
    inst.ctx.install.mailHost = "127.0.0.1";
    // Nothing listens on this port, so the first attempts fail at the connection and no server
    // sees them.
    inst.ctx.install.mailPort = closedLocalPort();
    inst.ctx.install.mailCaFile = servers->certPath();
    inst.ctx.mail = nullptr; // the command line has no sender windows
    DailyRunResult r = runDailyReportNow(inst.ctx, outbox->sender());
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(r.summary.startsWith("Daily report is not sent yet and stays in the outbox"))
        << r.summary.toStdString();
    EXPECT_EQ(stored().text(u"EmailSent"), "Retry");
    // The file's time comes from the file system and not from inst.clock, so moving the clock
    // cannot change it. If it is still equal at the end, the later runs did not write the workbook
    // again.
    const QDateTime firstFiles =
        QFileInfo(inst.file("Documents/Expo/EX - Due 15-Dec-2026.xlsx")).lastModified();

    inst.clock.set(inst.clock.now().addSecs(120));
    r = runDailyReportNow(inst.ctx, outbox->sender());
    EXPECT_FALSE(r.sent);
    // The summary differs from the first run's, which shows that this run found the waiting
    // message instead of preparing a new report.
    EXPECT_TRUE(r.summary.startsWith("The daily report waiting in the outbox is not sent yet"))
        << r.summary.toStdString();

    const SmtpSettings good = servers->settings();
    inst.ctx.install.mailPort = good.port;
    const int before = servers->storedCount();
    // The second failure is followed by a longer step, 600 seconds instead of 120, so that the
    // message is due when the server can be reached.
    inst.clock.set(inst.clock.now().addSecs(600));
    r = runDailyReportNow(inst.ctx, outbox->sender());
    EXPECT_TRUE(r.sent) << r.summary.toStdString();
    EXPECT_EQ(stored().text(u"EmailSent"), "Ok");
    EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 15));
    EXPECT_EQ(servers->storedCount(), before + 1);
    EXPECT_EQ(QFileInfo(inst.file("Documents/Expo/EX - Due 15-Dec-2026.xlsx")).lastModified(), firstFiles);
    EXPECT_EQ(
        inst.db().first("SELECT COUNT(*) AS N FROM Outbox WHERE RecordKind = 'daily-report'").integer(u"N"),
        1);
}

// A report whose workbook was deleted while it waited can never go as it was made: it fails at
// once with the reason, and the e-mails behind it go.
TEST_F(DailyReportTest, AReportWhoseWorkbookIsGoneFailsAtOnceAndHoldsNothingBack)
{
    if (!workbookWriterReady())
        GTEST_SKIP() << "this build has no workbook writer";
    commandLineMail(closedLocalPort());
    EXPECT_FALSE(runDailyReportNow(inst.ctx, outbox->sender()).sent);
    // The id is taken while the report is still unsent, because the row is looked up again after
    // it has failed.
    const qlonglong reportId = outbox::firstUnsentOfKind(inst.db(), kRecordDailyReport);
    const QString workbook = inst.file("Documents/Expo/EX - Due 15-Dec-2026.xlsx");
    ASSERT_TRUE(QFile::remove(workbook));
    // Stored after the report, so it stands behind it in the outbox and shows whether the failure
    // holds up the rest.
    const qlonglong later = storeMail("Receipt Copy", {kRecordReceipt, "RR 7"});

    commandLineMail(servers->settings().port);
    inst.clock.set(inst.clock.now().addSecs(120));
    const int before = servers->storedCount();
    const OutboxSender::PassResult pass = outbox->sender().sendDueNow();
    // One pass handles both rows: the report counts as failed without reaching the server, and the
    // receipt copy is the only message that arrives.
    EXPECT_EQ(pass.failed, 1);
    EXPECT_EQ(pass.sent, 1);
    const OutboxRow report = *outbox::find(inst.db(), reportId);
    EXPECT_EQ(report.state, OutboxState::Failed);
    EXPECT_EQ(report.lastError,
              QString("The attachment %1 is missing and cannot be made again.").arg(workbook));
    EXPECT_EQ(outbox::find(inst.db(), later)->state, OutboxState::Sent);
    EXPECT_EQ(servers->storedCount(), before + 1);
}

// An older report accepted late (resent from the outbox) leaves the recorded day where a newer
// report put it: today's is not made and sent again.
TEST_F(DailyReportTest, AnOlderReportAcceptedLateLeavesTheRecordedDay)
{
    commandLineMail(servers->settings().port);
    inst.db().exec("UPDATE PGDetails SET EmailSent = 'Ok', Emailsenton = '2026-12-15'");
    inst.reloadSettings();
    // A complete report normally records "Ok" and an incomplete one "Retry". For a day older than
    // the recorded one neither may change the row, so both kinds are tried against 15-Dec.
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete);
        storeMail("Daily Report - 12-Dec-2026", dailyReportRecord(QDate(2026, 12, 12), complete));
        EXPECT_EQ(outbox->sender().sendDueNow().sent, 1);
        EXPECT_EQ(stored().text(u"EmailSent"), "Ok");
        EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 15));
        EXPECT_EQ(inst.ctx.settings.lastReportDay, QDate(2026, 12, 15));
    }
    // A newer one still moves it on.
    storeMail("Daily Report - 16-Dec-2026", dailyReportRecord(QDate(2026, 12, 16), true));
    // The messages stored before this one have already been sent, so a pass that sends exactly one
    // has sent the report for 16-Dec.
    EXPECT_EQ(outbox->sender().sendDueNow().sent, 1);
    EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 16));
}

TEST_F(DailyReportTest, AReportThatCannotBeReadIsNamedNotAttached)
{
    if (!workbookWriterReady())
        GTEST_SKIP() << "this build has no workbook writer";
    // Without its table the Settlement report cannot be read, while the other ten still can.
    inst.db().exec("DROP TABLE Settelements");
    // An earlier run's workbook under today's name is not left to look like today's.
    const QString stale = inst.file("Documents/Expo/EX - Settlement 15-Dec-2026.xlsx");
    QFile earlier(stale);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier run");
    earlier.close();
    QList<int> seen;
    const DailyWorkbooks b =
        prepareDailyWorkbooks(inst.db(), inst.folder(), inst.ctx.today(),
                              [&](int i, const QString&) { seen << dailyProgressValue(i); });
    // Progress is reported for the failing report too, so there are 11 calls. The last value is
    // 99, not 100, because mailing is still to come.
    EXPECT_EQ(seen.size(), 11);
    EXPECT_EQ(seen.last(), 99);
    EXPECT_EQ(b.attachments.size(), 10);
    ASSERT_EQ(b.problems.size(), 1);
    EXPECT_TRUE(b.problems[0].startsWith("Settlement: "));
    // "SIG" stands in for the signature and has to be the very end of the body, after the list of
    // problems.
    const MailMessage m = dailyReportMail(inst.ctx.settings, "SIG", inst.ctx.today(), b);
    EXPECT_TRUE(
        m.body.contains("These reports could not be prepared and are not attached:\r\n  Settlement: "));
    EXPECT_TRUE(m.body.endsWith("Thank you & Have a Good Day\r\nSIG"));
    EXPECT_EQ(m.cc, kOwner);
    EXPECT_EQ(m.bcc, SmtpTestServers::kUser);
    for (const QString& path : b.attachments)
        EXPECT_FALSE(QFileInfo(path).fileName().contains("Settlement"));
    EXPECT_FALSE(QFile::exists(stale));
}

// Accepting the mail is not enough to finish the day: with 10 of 11 workbooks the message goes
// out, but the outcome is "Retry" and both the stored day and the one in memory stay behind.
TEST_F(DailyReportTest, AMailWithoutSomeWorkbooksGoesButTheRunIsRetried)
{
    if (!workbookWriterReady())
        GTEST_SKIP() << "this build has no workbook writer";
    useServer(servers->settings());
    inst.db().exec("DROP TABLE Settelements");
    const int before = servers->storedCount();
    EXPECT_FALSE(runScreen());
    EXPECT_TRUE(line.startsWith(kDailyFailed)) << line.toStdString();
    EXPECT_TRUE(line.contains("Settlement: ")) << line.toStdString();
    EXPECT_EQ(stored().text(u"EmailSent"), "Retry");
    EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 10));
    EXPECT_NE(inst.ctx.settings.lastReportDay, QDate(2026, 12, 15));
    ASSERT_EQ(servers->storedCount(), before + 1);
    QStringList files;
    for (const QJsonValue& p : servers->storedRecord(before + 1)["parts"].toArray())
        if (p.toObject()["filename"].isString())
            files << p.toObject()["filename"].toString();
    // Taking one name out keeps the order of the rest, so the comparison also shows that the gap
    // does not disturb the other attachments.
    QStringList expected = expectedNames();
    expected.removeAll("EX - Settlement 15-Dec-2026.xlsx");
    EXPECT_EQ(files, expected);
}

TEST_F(DailyReportTest, WithNoWorkbookNoMailGoesAndTheRunIsRetried)
{
    // There is no check for the workbook writer here, because no workbook can be written in either
    // case.
    useServer(servers->settings());
    // Documents/Expo cannot be made: a file stands in its place.
    ASSERT_TRUE(QDir(inst.file("Documents/Expo")).removeRecursively());
    QFile blocker(inst.file("Documents/Expo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int before = servers->storedCount();
    EXPECT_FALSE(runScreen());
    EXPECT_TRUE(books.attachments.isEmpty());
    // Every report is tried and named even though all of them fail for the same reason. With
    // nothing to attach, no message is made and the server's count stays as it was.
    EXPECT_EQ(books.problems.size(), 11);
    EXPECT_TRUE(line.startsWith(kDailyFailed)) << line.toStdString();
    EXPECT_EQ(servers->storedCount(), before);
    EXPECT_EQ(stored().text(u"EmailSent"), "Retry");
    EXPECT_EQ(stored().date(u"Emailsenton"), QDate(2026, 12, 10));
    EXPECT_EQ(nav.homeShown, 1);
}

} // namespace
