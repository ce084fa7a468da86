/*
 * Checks the test messages a user can send from business setup or the command line, by SMS and by
 * e-mail. Each test points an installation at a local HTTP gateway and local mail servers, sends,
 * and compares both the reported sentence and what the peer really received. The actions read the
 * settings snapshot and not the database, so a test must reload the snapshot after configure()
 * before its values count. The last test runs the program itself as a separate process.
 */
#include "MessagingFixture.h"
#include "support/PeerProcess.h"
#include "support/SmtpTestServers.h"

#include "messaging/SmsGateway.h"
#include "messaging/TestActions.h"
#include "support/TestInstallation.h"

#include "core/Db.h"
#include "core/Installation.h"
#include "core/SecretBox.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

using namespace kv;
using namespace msgtest;

namespace {

// %1 takes the gateway's port through QString::arg; the names in parentheses stay for the template
// code to fill.
const QString kCode = "http://127.0.0.1:%1/send?user=(USERID)&password=(PASSWORD)"
                      "&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)&fl=0";

class TestActionsTest : public WithSmtpServers<TestActionsTest> {
protected:
    void SetUp() override { requireServers(); }

    // An HTTP gateway answering `status`; requests are logged to log().
    void startGateway(int status)
    {
        // Assigning a new process object drops the gateway of an earlier call, so a test can
        // change the status halfway. The port may differ each time and has to be read again.
        gateway = std::make_unique<PeerProcess>();
        ASSERT_TRUE(gateway->start("http_peer.py", {"--log", log(), "--status", QString::number(status)}))
            << gateway->error().toStdString();
    }
    QString log() const { return dir.filePath("requests.log"); }
    // Gives an empty array when there is no log file yet, so an empty result stands for no request
    // at all.
    QByteArray requests() const
    {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Points an installation at the local gateway and mail server.
    void configure(AppContext& ctx, Db& db, int gatewayPort, const SmtpSettings& mail)
    {
        // Gateway and mail account go to the database, while the mail server's address goes into
        // ctx.install in memory. Neither touches ctx.settings: callers reload it, or save the
        // install part when another process is to read it.
        Business b;
        b.smsSend = "No"; // a test message goes whatever the switch says
        b.smsCode = kCode.arg(gatewayPort);
        b.mailUser = mail.user;
        b.mailPassword = mail.password;
        writeBusiness(db, b);
        ctx.install.mailHost = mail.host;
        ctx.install.mailPort = mail.port;
        ctx.install.mailCaFile = mail.caFile;
    }

    QTemporaryDir dir;
    std::unique_ptr<PeerProcess> gateway;
};

TEST_F(TestActionsTest, TestSmsReportsTheGatewaysAnswer)
{
    const struct {
        int status;
        bool ok;
        const char* report;
    } cases[] = {{200, true, "Test SMS handed over: the gateway answered HTTP 200."},
                 {500, false, "Test SMS not accepted: the gateway answered HTTP 500."}};
    // Each round has a new gateway and a new installation, so the status is the one thing that
    // differs between the two reports.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        startGateway(c.status);
        kvtest::TestInstallation inst;
        configure(inst.ctx, inst.db(), gateway->port(), servers->settings());
        inst.reloadSettings();
        const TestSendOutcome o = sendTestSms(inst.ctx, " 9876543210 ");
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.report, c.report);
        // The number was typed with blanks around it; they are gone and 91 stands in front.
        EXPECT_TRUE(requests().contains(
            "msisdn=919876543210&sid=SUNPG&msg=This%20is%20a%20test%20SMS%20from%20Sunrise%20PG"))
            << requests().constData();
        // The log path is the same in both rounds. Without this the request of the first round
        // would satisfy the check of the second.
        QFile::remove(log());
    }

    kvtest::TestInstallation inst;
    // Nothing listens on this port, so there is no HTTP status to report. The sentence says
    // "failed" here and "not accepted" where a gateway did answer.
    configure(inst.ctx, inst.db(), closedLocalPort(), servers->settings());
    inst.reloadSettings();
    const TestSendOutcome down = sendTestSms(inst.ctx, "9876543210");
    EXPECT_FALSE(down.ok);
    EXPECT_TRUE(down.report.startsWith("Test SMS failed: ")) << down.report.toStdString();
}

TEST_F(TestActionsTest, PasswordsSealedUnderAnotherKeyAreNamedNeverSentEmpty)
{
    startGateway(200);
    kvtest::TestInstallation inst;
    configure(inst.ctx, inst.db(), gateway->port(), servers->settings());
    // A database from another installation: its passwords are sealed under another key.
    const QByteArray otherKey = randomBytes(32);
    // Overwrites both passwords that configure() stored with sealed values that this
    // installation's key cannot open. The reload that follows has to notice it, since the sending
    // code sees the snapshot.
    inst.db().exec("UPDATE PGDetails SET SMSPassword = ?, PGpassword = ?",
                   {protectSecret("gateway-pass", otherKey), protectSecret("mail-pass", otherKey)});
    inst.reloadSettings();
    const int before = servers->storedCount();
    const TestSendOutcome sms = sendTestSms(inst.ctx, "9876543210");
    EXPECT_FALSE(sms.ok);
    EXPECT_EQ(sms.report,
              "Test SMS failed: the SMS gateway's password: the stored password cannot be "
              "read; enter it again in business setup.");
    EXPECT_TRUE(requests().isEmpty()) << requests().constData();
    {
        // Reminders and greetings go through the queue: nothing is requested either.
        SmsGateway queue(inst.ctx.settings.smsTemplate);
        // The queue is given the template from the snapshot, not the context. With an unreadable
        // password that template must not lead to a request, so the count stays 0 as well as the
        // log empty.
        queue.sendSms("9876543210", "Rent due");
        ASSERT_TRUE(queue.waitUntilIdle(5000));
        EXPECT_EQ(queue.requestsMade(), 0u);
    }
    EXPECT_TRUE(requests().isEmpty()) << requests().constData();
    const TestSendOutcome mail = sendTestEmail(inst.ctx, "owner@example.com");
    EXPECT_FALSE(mail.ok);
    EXPECT_TRUE(mail.report.contains("the stored password cannot be read; enter it again in business setup"))
        << mail.report.toStdString();
    EXPECT_EQ(servers->storedCount(), before);
}

TEST_F(TestActionsTest, TestEmailReportsTheServersReply)
{
    kvtest::TestInstallation inst;
    configure(inst.ctx, inst.db(), closedLocalPort(), servers->settings());
    inst.reloadSettings();
    const int before = servers->storedCount();
    const TestSendOutcome good = sendTestEmail(inst.ctx, "owner@example.com");
    EXPECT_TRUE(good.ok);
    // The number in the reply is padded to four digits: with no mail stored before, the reply ends
    // in 0001.
    EXPECT_EQ(good.report,
              QString("Test e-mail handed over: the server answered 250 2.0.0 Stored %1")
                  .arg(before + 1, 4, 10, QChar('0')));
    ASSERT_EQ(servers->storedCount(), before + 1);
    const QJsonArray rcpt = servers->storedRecord(before + 1)["rcpt_tos"].toArray();
    ASSERT_EQ(rcpt.size(), 1);
    EXPECT_EQ(rcpt[0].toString(), "owner@example.com");

    // Changed in the snapshot only. The stored password is still right, so the 535 refusal shows
    // that the snapshot's value was used.
    inst.ctx.settings.mailPassword = "wrong";
    const TestSendOutcome refused = sendTestEmail(inst.ctx, "owner@example.com");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.report.startsWith("Test e-mail failed: ")) << refused.report.toStdString();
    EXPECT_TRUE(refused.report.contains("535")) << refused.report.toStdString();
}

TEST_F(TestActionsTest, ScreensGetTheOutcomeBackOnTheirThread)
{
    startGateway(200);
    kvtest::TestInstallation inst;
    configure(inst.ctx, inst.db(), gateway->port(), servers->settings());
    QObject screen;
    std::vector<TestSendOutcome> got;
    bool onUiThread = true;
    // Notes the thread as well as the outcome. The flag can only go from true to false, so one
    // callback on a wrong thread is enough to fail the test.
    const auto done = [&](const TestSendOutcome& o) {
        got.push_back(o);
        onUiThread = onUiThread && QThread::currentThread() == screen.thread();
    };
    startTestSms(inst.ctx, "9876543210", &screen, done);
    startTestEmail(inst.ctx, "owner@example.com", &screen, done);
    // Setup reads the values just saved into the snapshot first; the jobs above copied the
    // snapshot from before.
    inst.ctx.refreshSettings();
    startTestSms(inst.ctx, "9876543210", &screen, done);
    startTestEmail(inst.ctx, "owner@example.com", &screen, done);
    // The callbacks reach the screen's thread through its event loop, which has not run yet.
    // QTRY_COMPARE_WITH_TIMEOUT below runs it until the four outcomes are in.
    EXPECT_TRUE(got.empty()); // nothing waited for
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), size_t(4), 30000);
    EXPECT_TRUE(onUiThread);
    // Without the values read again nothing is set up (no template, no account); with them both go.
    QStringList reports;
    for (const TestSendOutcome& o : got)
        reports << (o.ok ? "ok: " : "failed: ") + o.report;
    // The four jobs may finish in any order. Sorting goes by character code: "failed" comes before
    // "ok", and "SMS" before "e-mail" because capitals sort first.
    reports.sort();
    EXPECT_EQ(reports.size(), 4);
    // value() gives an empty string for a missing index, so a short list ends in failed checks and
    // not in a crash.
    EXPECT_TRUE(reports.value(0).startsWith("failed: Test SMS failed: No SMS gateway address is set."))
        << reports.join('|').toStdString();
    EXPECT_TRUE(reports.value(1).startsWith("failed: Test e-mail failed: "))
        << reports.join('|').toStdString();
    EXPECT_TRUE(reports.value(2).startsWith("ok: Test SMS handed over")) << reports.join('|').toStdString();
    EXPECT_TRUE(reports.value(3).startsWith("ok: Test e-mail handed over"))
        << reports.join('|').toStdString();
}

// The command-line actions on an installation made by the program itself.
TEST_F(TestActionsTest, CommandLineActionsOnAProvisionedInstallation)
{
    startGateway(200);
    const QString home = dir.filePath("pg");
    const QString secrets = dir.filePath("private/kv.secrets");
    // Runs the program and returns its exit code, or -1 after a minute without an end; out is left
    // as it was then. The offscreen platform lets it run without a display. After kill() the
    // process is waited for, so that it is gone before QProcess is destroyed.
    const auto run = [](const QStringList& args, QString* out) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(KV_KORVELPG, args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *out = QString::fromUtf8(p.readAllStandardOutput());
        const QByteArray err = p.readAllStandardError();
        if (!err.isEmpty())
            std::fprintf(stderr, "%s", err.constData());
        return p.exitCode();
    };
    QString out;
    ASSERT_EQ(run({"--init", home, "--secrets", secrets}, &out), 0) << out.toStdString();
    {
        // The block closes this context's database before the program opens the same files.
        // install.save() writes the mail server's address to the home folder, where the other
        // process reads it.
        AppContext ctx;
        QString error;
        ASSERT_TRUE(loadInstallation(ctx, home, secrets, &error)) << error.toStdString();
        ASSERT_TRUE(openDatabase(ctx, &error)) << error.toStdString();
        configure(ctx, *ctx.db, gateway->port(), servers->settings());
        ASSERT_TRUE(ctx.install.save(home));
    }
    const int before = servers->storedCount();
    EXPECT_EQ(run({"--home", home, "--secrets", secrets, "--test-sms", "9876543210"}, &out), 0);
    EXPECT_EQ(out.trimmed().toStdString(), "Test SMS handed over: the gateway answered HTTP 200.");
    EXPECT_TRUE(requests().contains("msisdn=919876543210")) << requests().constData();

    EXPECT_EQ(run({"--home", home, "--secrets", secrets, "--test-email", "owner@example.com"}, &out), 0);
    EXPECT_TRUE(out.trimmed().startsWith("Test e-mail handed over: the server answered 250"))
        << out.toStdString();
    EXPECT_EQ(servers->storedCount(), before + 1);

    gateway.reset(); // the gateway goes away
    // A failed test message ends with exit code 1, so a script can tell it from success without
    // reading the text.
    EXPECT_EQ(run({"--home", home, "--secrets", secrets, "--test-sms", "9876543210"}, &out), 1);
    EXPECT_TRUE(out.trimmed().startsWith("Test SMS failed: ")) << out.toStdString();
}

} // namespace
