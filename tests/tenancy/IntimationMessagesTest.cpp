/*
 * Checks a recorded intimation from the screen's save button to what arrives at two local peers,
 * an HTTP gateway for SMS and an SMTP server for mail. The fixture starts the peers and connects
 * the mail windows to the context; each test then picks the SMS setting, which also creates the
 * outbox, before it uses the screen. Results are read back from the gateway's request log and the
 * mail server's stored records, so the assertions see the transmitted text and addresses. Mail is
 * counted relative to the number of records stored before the action.
 */
#include "TenancyFixture.h"
#include "support/PeerProcess.h"
#include "support/SmtpTestServers.h"

#include "messaging/MailWindows.h"
#include "support/TestOutbox.h"
#include "messaging/SmsGateway.h"
#include "messaging/SmtpMailTransport.h"
#include "tenancy/FrmIntimation.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;
using namespace tenancytest;

namespace {

// The installation starts on this day, and the dates expected in the messages follow from it:
// today reads 15-12-2026 and three days earlier 12-12-2026.
const QDate kToday(2026, 12, 15);
const QString kSignature = "   \r\nThanking you \r\nRegards \r\nSunrise PG\r\n12, Lake Road\r\nPune\r\n"
                           "Tel: 020-5550100 Email: desk@sunrise.example";

// Each header is stored as a [name, value] pair. The first match wins, and "(none)" tells a
// missing header from one that is present but empty.
QString header(const QJsonObject& record, const QString& name)
{
    for (const QJsonValue& h : record["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return "(none)";
}

// The intimation confirmation as the tenant receives it: by SMS through the HTTP gateway, by
// e-mail through the SMTP server, both local peers started here.
class IntimationMessagesTest : public WithSmtpServers<IntimationMessagesTest> {
protected:
    void SetUp() override
    {
        requireServers();
        ASSERT_TRUE(gatewayPeer.start("http_peer.py", {"--log", logFile()}))
            << gatewayPeer.error().toStdString();
        inst.ctx.navigator = &nav;
        addTenant(inst.db(), "101", " A", "RAVI KUMAR", "9876543210", "ravi@example.com",
                  kToday.addDays(-90));
        const SmtpSettings smtp = servers->settings();
        // The settings are captured by value because the factory outlives this function's local
        // variable.
        windows = std::make_unique<MailWindows>(inst.ctx,
                                                [smtp] { return std::make_shared<SmtpMailTransport>(smtp); });
        inst.ctx.mail = windows.get();
    }
    // The context holds a plain pointer to an object owned by windows. Members are destroyed in
    // reverse order, so windows goes before inst; clearing the pointer first keeps the context
    // from pointing at a destroyed object.
    void TearDown() override { inst.ctx.mail = nullptr; }
    QString logFile() const { return logDir.filePath("requests.log"); }
    // SMS switched on or off, the gateway address pointing at the local peer.
    void useSettings(const QString& smsSend)
    {
        // The gateway peer must already be running, since its port is filled in here. Only %1 is
        // replaced by arg(); the bracketed fields stay in the stored address.
        writeBusiness(inst, "30", smsSend,
                      QString("http://127.0.0.1:%1/send?user=(USERID)&msisdn=(USERMOBILE)&msg=(MSG)")
                          .arg(gatewayPeer.port()));
        gateway = std::make_unique<kvtest::TestOutbox>(inst.ctx);
    }
    // Opens the screen, records a notice for 101 A as the operator does and waits until the
    // e-mail has gone.
    void giveNotice(const QDate& intimation)
    {
        FrmIntimation screen(inst.ctx);
        screen.show();
        QApplication::setActiveWindow(&screen);
        chooseBed(screen.bedList(), "101 A");
        pickDate(screen.intimationDate(), intimation);
        // The spy must be attached before the click, or a signal emitted early would be missed.
        QSignalSpy sent(&windows->window(MailSender::Intimation), &MailSenderWindow::finished);
        kvtest::click(screen.saveButton());
        ASSERT_TRUE(sent.wait(30000));
        ASSERT_TRUE(sent.takeFirst().at(0).value<MailResult>().ok);
        // Mail and SMS finish independently, so the SMS outbox needs its own wait before the log
        // is read.
        ASSERT_TRUE(gateway->waitUntilSent(20000));
    }
    // The gateway requests as (mobile, text).
    std::vector<std::pair<QString, QString>> smsReceived() const
    {
        std::vector<std::pair<QString, QString>> out;
        QFile f(logFile());
        // A log that cannot be opened counts as no requests.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // The second field of a log line is the request target. The query stays encoded until
            // it is split, so an encoded & inside a message cannot be taken for a separator; each
            // value is decoded afterwards.
            const QUrlQuery q(QUrl::fromEncoded(line.split(' ').value(1)).query(QUrl::FullyEncoded));
            out.emplace_back(q.queryItemValue("msisdn", QUrl::FullyDecoded),
                             q.queryItemValue("msg", QUrl::FullyDecoded));
        }
        return out;
    }

    kvtest::TestInstallation inst{kToday};
    RecordingNavigator nav;
    QTemporaryDir logDir;
    PeerProcess gatewayPeer;
    std::unique_ptr<kvtest::TestOutbox> gateway;
    std::unique_ptr<MailWindows> windows;
};

TEST_F(IntimationMessagesTest, TheTenantGetsTheStoredDayBySmsAndEmail)
{
    useSettings("Yes");
    const int before = servers->storedCount();
    // Nine days ahead is corrected to today before it is stored: the messages say today.
    giveNotice(kToday.addDays(9));
    EXPECT_EQ(inst.prompt.texts(), QStringList{"Intimation Date has been changed to Todays Date"});
    const QString text = "We confirmed to have your intimation for room no 101 A Dt. 15-12-2026 Thank You.";

    // The stored mobile 9876543210 goes out with 91 in front.
    const std::vector<std::pair<QString, QString>> sms{{"919876543210", text}};
    EXPECT_EQ(smsReceived(), sms);

    ASSERT_EQ(servers->storedCount(), before + 1);
    const QJsonObject mail = servers->storedRecord(before + 1);
    EXPECT_EQ(header(mail, "Subject"), "Intimation Copy");
    EXPECT_EQ(header(mail, "To"), "RAVI KUMAR<ravi@example.com>");
    EXPECT_EQ(header(mail, "From"), "Sunrise PG<pg.account@example.com>");
    EXPECT_EQ(header(mail, "Cc"), "(none)");
    QStringList rcpt;
    for (const QJsonValue& v : mail["rcpt_tos"].toArray())
        rcpt << v.toString();
    // The sending account is an envelope recipient too, although the message has no Cc header.
    EXPECT_EQ(rcpt, QStringList({"ravi@example.com", "pg.account@example.com"}));
    const QJsonArray parts = mail["parts"].toArray();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(
        QString::fromUtf8(QByteArray::fromBase64(parts[0].toObject()["data_b64"].toString().toLatin1())),
        text + "\r\n" + kSignature);
    EXPECT_EQ(nav.last(), "Intimation Copy ...Gone...Back to Home...");
}

TEST_F(IntimationMessagesTest, WithSmsOffOnlyTheEmailGoes)
{
    useSettings("No");
    const int before = servers->storedCount();
    // A past day is kept as entered: 15 December less three days gives 12-12-2026 in the mail.
    giveNotice(kToday.addDays(-3));
    EXPECT_TRUE(smsReceived().empty());
    ASSERT_EQ(servers->storedCount(), before + 1);
    const QJsonArray parts = servers->storedRecord(before + 1)["parts"].toArray();
    EXPECT_TRUE(
        QString::fromUtf8(QByteArray::fromBase64(parts[0].toObject()["data_b64"].toString().toLatin1()))
            .startsWith(
                "We confirmed to have your intimation for room no 101 A Dt. 12-12-2026 Thank You.\r\n"));
}

TEST_F(IntimationMessagesTest, NothingIsSentForANoticeNotStored)
{
    useSettings("Yes");
    const int before = servers->storedCount();
    FrmIntimation screen(inst.ctx);
    screen.show();
    kvtest::click(screen.saveButton()); // no bed chosen
    // No signal can announce that nothing was sent, so the test allows time for a wrongly started
    // message to show up.
    QTest::qWait(1500); // longer than a sender window's start delay
    EXPECT_EQ(inst.prompt.texts(), QStringList{"Please choose the Room No first. Nothing was saved."});
    EXPECT_TRUE(gateway->waitUntilSent(5000));
    EXPECT_TRUE(smsReceived().empty());
    EXPECT_EQ(servers->storedCount(), before);
    EXPECT_FALSE(windows->window(MailSender::Intimation).isBusy());
}

} // namespace
