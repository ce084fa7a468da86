/*
 * Checks the SMS gateway client against a local HTTP peer that logs each request, and against
 * ports that never answer or are closed. A template is filled with port and account first; number
 * and text go in per message. sendSms only queues, so tests wait with waitUntilIdle before they
 * read the log, while testSms returns the outcome of its own request. Between them the tests cover
 * encoding, order, time limits, closing and templates that are not web addresses.
 */
#include "support/PeerProcess.h"
#include "messaging/SmsGateway.h"
#include "core/SmsTemplate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::sms;

namespace {

// %1 takes the peer's port and prepareTemplate the account values; (USERMOBILE) and (MSG) stay for
// each message.
const QString kCode = "http://127.0.0.1:%1/send?user=(USERID)&password=(PASSWORD)"
                      "&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)&fl=0";

// The query of one recorded request line, each value decoded back to text.
QMap<QString, QString> decodedQuery(const QByteArray& requestLine)
{
    QMap<QString, QString> out;
    const QList<QByteArray> words = requestLine.split(' ');
    // A request line is method, target and version. A blank left unencoded in the address would
    // give more than three words, and the empty map then fails the caller's checks.
    if (words.size() != 3)
        return out;
    const QByteArray target = words[1];
    const qsizetype q = target.indexOf('?');
    for (const QByteArray& pair : target.mid(q + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // Decoding comes after the cuts, so pg%26user is one value and becomes pg&user. A + is not
        // turned into a blank, so blanks must arrive as %20.
        out.insert(QString::fromLatin1(pair.left(eq)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
    }
    return out;
}

class SmsGatewayTest : public ::testing::Test {
protected:
    void startGateway(const QStringList& extra = {})
    {
        ASSERT_TRUE(dir.isValid());
        logPath = dir.filePath("requests.log");
        ASSERT_TRUE(peer.start("http_peer.py", QStringList{"--log", logPath} + extra))
            << peer.error().toStdString();
    }
    QString preparedFor(int port) const
    {
        // The port goes in before the password, whose own %1 would otherwise look like a place for
        // it. User and password hold characters that must be encoded in a query.
        return prepareTemplate(kCode.arg(port), "pg&user", "p=ss #%1", "KVPG");
    }
    QList<QByteArray> requests() const
    {
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        // The line end after the last request leaves an empty piece, which must not count as a
        // request.
        lines.removeAll(QByteArray());
        return lines;
    }

    QTemporaryDir dir;
    QString logPath;
    PeerProcess peer;
};

TEST_F(SmsGatewayTest, EachMessageArrivesWholeAndInOrder)
{
    startGateway();
    // The number only gets 91 in front, with no clean-up of zeros, plus signs or blanks. A text
    // that contains (MSG) or %41 must arrive literally, neither filled in again nor decoded, and
    // an empty text still makes a request.
    const std::pair<QString, QString> messages[] = {
        {"9876543210", "Dear Ravi & Sons Your Rent of Rs. 5000 will be duw on 10/03/2025"},
        {"09876543210", "#1 = 100% paid; a+b=c? yes/no"},
        {"+919876543210", QString::fromUtf8("Dear Śrī Gaṇeśa Many Many Happy Returns 🎂 ₹")},
        {"98765 43210", "line one\r\nline two\ttab  double  blank "},
        {"9000000000", "(MSG) (USERMOBILE) %41 %%"},
        {"9000000001", ""},
    };
    {
        SmsGateway gw(preparedFor(peer.port()));
        for (const auto& [mobile, text] : messages)
            gw.sendSms(mobile, text);
        ASSERT_TRUE(gw.waitUntilIdle(20000));
        EXPECT_EQ(gw.requestsMade(), std::size(messages));
    }
    const QList<QByteArray> got = requests();
    ASSERT_EQ(got.size(), qsizetype(std::size(messages)));
    for (qsizetype i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].toStdString());
        EXPECT_TRUE(got[i].startsWith("GET /send?"));
        const auto q = decodedQuery(got[i]);
        // QMap sorts its keys, so this list is alphabetical and not in the order of the address.
        EXPECT_EQ(q.keys(), (QStringList{"fl", "msg", "msisdn", "password", "sid", "user"}));
        EXPECT_EQ(q["msg"], messages[i].second);
        EXPECT_EQ(q["msisdn"], "91" + messages[i].first);
        EXPECT_EQ(q["user"], "pg&user");
        EXPECT_EQ(q["password"], "p=ss #%1");
        EXPECT_EQ(q["sid"], "KVPG");
        EXPECT_EQ(q["fl"], "0");
    }
}

TEST_F(SmsGatewayTest, ALongPassKeepsRowOrder)
{
    startGateway();
    SmsGateway gw(preparedFor(peer.port()));
    for (int i = 0; i < 40; ++i)
        gw.sendSms(QString::number(9000000000LL + i), QStringLiteral("Reminder %1").arg(i));
    ASSERT_TRUE(gw.waitUntilIdle(30000));
    const QList<QByteArray> got = requests();
    ASSERT_EQ(got.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(decodedQuery(got[i])["msg"], QStringLiteral("Reminder %1").arg(i));
}

TEST_F(SmsGatewayTest, HandingOverDoesNotWaitForTheGateway)
{
    // With an answer held back for a second, a wait of 0 ms must still find work pending; that
    // shows sendSms returned without waiting.
    startGateway({"--delay", "1.0"});
    SmsGateway gw(preparedFor(peer.port()));
    gw.sendSms("9876543210", "first");
    gw.sendSms("9876543210", "second");
    // The gateway holds each answer for a second; both messages are still on their way.
    EXPECT_FALSE(gw.waitUntilIdle(0));
    ASSERT_TRUE(gw.waitUntilIdle(20000));
    EXPECT_EQ(requests().size(), 2);
}

TEST_F(SmsGatewayTest, TestMessageReportsTheHttpStatus)
{
    startGateway({"--status", "503"});
    SmsGateway gw(preparedFor(peer.port()));
    const SmsTestResult r = gw.testSms("9876543210", "test SMS");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.httpStatus, 503);
    // An answer with a bad status is not a transport error: the status is filled in and error
    // stays empty. Without an answer it is the other way round, status 0 and an error text.
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(requests().size(), 1);

    peer.stop();
    startGateway();
    // The address contains the port, so the restarted peer needs a new template.
    gw.setPreparedTemplate(preparedFor(peer.port()));
    const SmsTestResult ok = gw.testSms("9876543210", "test SMS");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.httpStatus, 200);
}

TEST_F(SmsGatewayTest, UnreachableOrSlowGatewayNeverHolds)
{
    SmsGatewayOptions quick;
    quick.connectTimeoutMs = 1000;
    quick.requestTimeoutMs = 1000;
    QElapsedTimer clock;

    SilentListener silent; // accepts, never answers
    clock.start();
    {
        SmsGateway gw(prepareTemplate(kCode.arg(silent.port()), "u", "p", "s"), quick);
        const SmsTestResult r = gw.testSms("9876543210", "x");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.httpStatus, 0);
        EXPECT_FALSE(r.error.isEmpty());
        gw.sendSms("9876543210", "a");
        gw.sendSms("9876543210", "b");
        EXPECT_TRUE(gw.waitUntilIdle(10000));
    }
    // Read after the block, so it includes closing the gateway. Three requests limited to 1 second
    // each take about 3 seconds even one after another.
    EXPECT_LT(clock.elapsed(), 10000);

    SmsGateway down(prepareTemplate(kCode.arg(closedLocalPort()), "u", "p", "s"), quick);
    const SmsTestResult r = down.testSms("9876543210", "x");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.httpStatus, 0);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(SmsGatewayTest, ClosingDropsWhatTheGatewayCannotTakeInTime)
{
    SmsGatewayOptions o;
    o.connectTimeoutMs = 30000;
    o.requestTimeoutMs = 30000;
    // Far below the request limit of 30 seconds. If closing waited for even one stuck request, the
    // check on the clock below would fail.
    o.shutdownGraceMs = 300;
    SilentListener silent;
    QElapsedTimer clock;
    clock.start();
    {
        SmsGateway gw(prepareTemplate(kCode.arg(silent.port()), "u", "p", "s"), o);
        for (int i = 0; i < 5; ++i)
            gw.sendSms("9876543210", "stuck");
    }
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(SmsGateway, WithoutAWebTemplateNothingIsRequested)
{
    SmsGateway none;
    none.sendSms("9876543210", "x");
    EXPECT_TRUE(none.waitUntilIdle(1000));
    EXPECT_EQ(none.requestsMade(), 0u);
    EXPECT_FALSE(none.testSms("9876543210", "x").ok);

    // Only web addresses are requested, whatever the operator typed.
    QTemporaryDir dir;
    // The file exists and has content, so the failure cannot come from a missing file.
    QFile f(dir.filePath("secret.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("secret");
    f.close();
    SmsGateway file("file://" + dir.filePath("secret.txt") + "?(MSG)");
    const SmsTestResult r = file.testSms("1", "x");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

} // namespace
