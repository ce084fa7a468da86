/*
 * Drives MailSendJob through the SMTP transport against local test servers: two good sends in a
 * row, a refused login, and two sends stuck on a listener that stays silent. start() returns at
 * once and the result arrives through the finished signal, so the tests wait on a QSignalSpy,
 * which keeps the event loop running.
 */
#include "messaging/MailSendJob.h"
#include "messaging/SmtpMailTransport.h"
#include "support/SmtpTestServers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace kv;

namespace {

class MailSendJobTest : public WithSmtpServers<MailSendJobTest> {
protected:
    void SetUp() override { requireServers(); }

    static MailMessage mail()
    {
        MailMessage m;
        m.fromName = "Sunrise PG";
        m.fromAddress = SmtpTestServers::kUser;
        m.toName = "Ravi";
        m.toAddress = "ravi@example.com";
        m.subject = "Settelment Copy";
        m.body = "Body";
        return m;
    }
};

TEST_F(MailSendJobTest, ReportsProgressAndResultOnItsOwnThreadAndCanBeReused)
{
    MailSendJob job(std::make_shared<SmtpMailTransport>(servers->settings()));
    std::vector<int> values;
    bool allOnOwnThread = true;
    // Connected without a receiver object, the lambda runs in whichever thread emits the signal,
    // so comparing the current thread with the job's shows where progress really comes from.
    QObject::connect(&job, &MailSendJob::progress, [&](int v, const QString&) {
        values.push_back(v);
        allOnOwnThread = allOnOwnThread && QThread::currentThread() == job.thread();
    });
    QSignalSpy finished(&job, &MailSendJob::finished);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        values.clear();
        const int before = servers->storedCount();
        ASSERT_TRUE(job.start(mail()));
        EXPECT_TRUE(job.isRunning());
        EXPECT_FALSE(job.start(mail())); // one send at a time
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_FALSE(job.isRunning());
        // takeFirst also empties the spy, so the second round finds its own result at the front.
        const auto result = finished.takeFirst().at(0).value<MailResult>();
        EXPECT_TRUE(result.ok) << result.summary().toStdString();
        EXPECT_EQ(values, (std::vector<int>{20, 30, 50, 60, 90, 100}));
        // Exactly one more mail: the second start() that was turned down must not have sent
        // anything.
        EXPECT_EQ(servers->storedCount(), before + 1);
    }
    EXPECT_TRUE(allOnOwnThread);
}

TEST_F(MailSendJobTest, AFailureIsReported)
{
    SmtpSettings s = servers->settings();
    s.password = "wrong";
    MailSendJob job(std::make_shared<SmtpMailTransport>(s));
    QSignalSpy finished(&job, &MailSendJob::finished);
    ASSERT_TRUE(job.start(mail()));
    ASSERT_TRUE(finished.wait(20000));
    const auto result = finished.takeFirst().at(0).value<MailResult>();
    EXPECT_FALSE(result.ok);
    // 535 is the SMTP reply for failed authentication, so the server's own code has to reach the
    // result.
    EXPECT_EQ(result.smtpCode, 535);
}

TEST_F(MailSendJobTest, ClosingDuringASendDoesNotWaitForTheServer)
{
    SilentListener silent;
    SmtpSettings s = servers->settings();
    s.port = silent.port();
    s.connectTimeoutMs = 60000;
    s.totalTimeoutMs = 0;
    QElapsedTimer clock;
    {
        auto job = std::make_unique<MailSendJob>(std::make_shared<SmtpMailTransport>(s));
        QSignalSpy finished(job.get(), &MailSendJob::finished);
        ASSERT_TRUE(job->start(mail()));
        EXPECT_FALSE(finished.wait(300)); // still connecting
        // Started as the last step of the block, the clock times only the destruction of the spy
        // and the running job. The limit of 10 seconds is far below the connect timeout of 60, so
        // waiting that out would fail.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(MailSendJobTest, CancelEndsASendWithAFailure)
{
    SilentListener silent;
    SmtpSettings s = servers->settings();
    s.port = silent.port();
    s.connectTimeoutMs = 60000;
    MailSendJob job(std::make_shared<SmtpMailTransport>(s));
    QSignalSpy finished(&job, &MailSendJob::finished);
    ASSERT_TRUE(job.start(mail()));
    EXPECT_FALSE(finished.wait(300));
    // Cancelling must still emit finished, and well before the 60 second connect timeout.
    job.cancel();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.takeFirst().at(0).value<MailResult>().ok);
}

} // namespace
