/*
 * Drives the admission screen end to end and compares what reaches a test SMTP server and a local
 * HTTP peer with exact expected texts. SetUp starts the peer and puts the mail windows into the
 * context. Each screen test then calls writeBusiness, which stores the business row, reloads the
 * settings and creates the SMS outbox, so it has to run before the screen opens or sms is used.
 * Mail is checked through the server's stored records, SMS through the peer's request log. The
 * last test needs none of this and checks the casing of names alone.
 */
#include "AdmissionFixture.h"
#include "core/Background.h"
#include "support/PeerProcess.h"
#include "support/SmtpTestServers.h"

#include "messaging/MailWindows.h"
#include "support/TestOutbox.h"
#include "messaging/SmsGateway.h"
#include "messaging/SmtpMailTransport.h"
#include "tenancy/FrmNewParty.h"
#include "ui/LimitBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;
using namespace admtest;

namespace {

// Compares names without regard to case and takes the first match. The text "(none)" for an absent
// header makes a failed comparison readable.
QString header(const QJsonObject& record, const QString& name)
{
    for (const QJsonValue& h : record["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return "(none)";
}

// Splits on '&' before percent-decoding, because the SMS text itself holds '&': decoded first, msg
// would end after "101 A ". Matching the key together with "=" keeps out a longer key with the
// same beginning. A '+' is not turned into a blank.
QString decodedQueryValue(const QByteArray& requestLine, const QByteArray& key)
{
    const QByteArray target = requestLine.split(' ').value(1);
    for (const QByteArray& pair : target.mid(target.indexOf('?') + 1).split('&'))
        if (pair.startsWith(key + "="))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(key.size() + 1)));
    return {};
}

// Trailing blanks and CRLF line ends count, as the comparison is exact. The name is in capitals,
// the date is day-month-year, and no line end follows the last line.
const char* const kExpectedBody = "Dear RAVI KUMAR\r\n"
                                  "Welcome to Sunrise PG\r\n"
                                  "Here are your booking details \r\n"
                                  "\r\n"
                                  "Room Number - 101 A\r\n"
                                  "Date of Joining - 10-12-2026\r\n"
                                  "Rent Rs. 9125 Per Month\r\n"
                                  "Security Deposit Rs. 5000\r\n"
                                  "Thank you & have Pleasant Stay.\r\n"
                                  "\r\n"
                                  "\r\n"
                                  "In case of any issue, please do contact us for\r\n"
                                  "Maintenance : 9000000011\r\n"
                                  "Finance : 9000000012\r\n"
                                  "Owner : 9000000013\r\n"
                                  "   \r\n"
                                  "Thanking you \r\n"
                                  "Regards \r\n"
                                  "Sunrise PG\r\n"
                                  "12, Lake Road\r\n"
                                  "Pune\r\n"
                                  "Tel: 020-5550100 Email: desk@sunrise.example";

// One line with the name in proper case, unlike the mail. The double blank after "are," belongs to
// the expected text.
const char* const kExpectedSms =
    "Dear Ravi Kumar we warmly welcome you to Sunrise PG , your Booking Details are,  Room no 101 A & "
    "Date of Joining is 10-12-2026, Rent Rs. 9125 Per Month & Security Deposit Rs. 5000 Thank you & "
    "have pleasant stay. In case of any issue, please do contact us for Maintenance : 9000000011 "
    "Finance : 9000000012 Owner : 9000000013";

class AdmissionMessagesTest : public WithSmtpServers<AdmissionMessagesTest> {
protected:
    void SetUp() override
    {
        requireServers();
        ASSERT_TRUE(logDir.isValid());
        logPath = logDir.filePath("requests.log");
        // The peer must be running before writeBusiness, which puts its port into the gateway
        // address.
        ASSERT_TRUE(gateway.start("http_peer.py", {"--log", logPath})) << gateway.error().toStdString();
        addBed(inst.db(), "101", " A");
        // The lambda holds its own copy of the server settings and builds a new transport at each
        // call.
        windows = std::make_unique<MailWindows>(
            inst.ctx, [s = servers->settings()] { return std::make_shared<SmtpMailTransport>(s); });
        // The context gets a bare pointer; the fixture keeps the ownership.
        inst.ctx.mail = windows.get();
    }
    void writeBusiness(const QString& smsSend)
    {
        inst.db().exec("DELETE FROM PGDetails");
        // The first bound value switches SMS on or off, the second is the gateway address. Only %1
        // is filled here, with the peer's port; the words in brackets stay in the stored template.
        // StartFormNo 10 makes the first admission 00011.
        inst.db().exec(
            "INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGEmail, PGUsername, SMSSend, "
            "SMSUserID, "
            "SMSPassword, SenderID, SMSCode, MaintananceManagerMobile, AccountManagerMobile, OwnerMobile, "
            "StartFormNo) VALUES ('Sunrise PG', '12, Lake Road', 'Pune', '020-5550100', "
            "'desk@sunrise.example', "
            "'pg.account@example.com', ?, 'pguser', 'pw', 'SUNPG', ?, '9000000011', '9000000012', "
            "'9000000013', '10')",
            {smsSend,
             QString("http://127.0.0.1:%1/send?user=(USERID)&password=(PASSWORD)&msisdn=(USERMOBILE)"
                     "&sid=(SENDERID)&msg=(MSG)")
                 .arg(gateway.port())});
        // The row was written behind the context's back, so the settings have to be read again
        // before the outbox and the screen use them.
        inst.reloadSettings();
        sms = std::make_unique<kvtest::TestOutbox>(inst.ctx);
    }
    QList<QByteArray> requests() const
    {
        QFile f(logPath);
        // A log that cannot be opened counts as no requests.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        // A closing line break leaves an empty last piece: "a\n" splits into "a" and "".
        lines.removeAll(QByteArray());
        return lines;
    }
    // Fills the screen as the operator would and saves.
    void admitThroughScreen(FrmNewParty& screen)
    {
        kvtest::typeInto(screen.field("TxtName"), "ravi kumar");
        kvtest::typeInto(screen.field("TxtEmailID"), "ravi@example.com");
        kvtest::typeInto(screen.field("TxtPrimaryMobile"), "9876543210");
        static_cast<QComboBox*>(screen.field("CmbSex"))->setCurrentText("M");
        static_cast<QComboBox*>(screen.field("CmballotedRoom"))->setEditText("101 A");
        kvtest::typeInto(screen.field("TxtDeposite"), "5000");
        kvtest::typeInto(screen.field("TxtRent"), "9125");
        // Five days before the fixture's today, so a text that took the current date instead would
        // not match.
        static_cast<QDateEdit*>(screen.field("DTPJoiningDATE"))->setDate(QDate(2026, 12, 10));
        static_cast<QComboBox*>(screen.field("CmbBookedBy"))->setEditText("DESK");
        screen.save();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(kv::finishDocumentWork());
    }

    // Declared first and so destroyed last: the mail windows and the outbox are built on its
    // context.
    kvtest::TestInstallation inst{QDate(2026, 12, 15)};
    QTemporaryDir logDir;
    QString logPath;
    PeerProcess gateway;
    std::unique_ptr<MailWindows> windows;
    std::unique_ptr<kvtest::TestOutbox> sms;
};

TEST_F(AdmissionMessagesTest, WelcomeMailAndSmsArriveWithTheirExactTexts)
{
    writeBusiness("Yes");
    // The mail checks are relative to this count, so the server need not start empty.
    const int before = servers->storedCount();
    FrmNewParty screen(inst.ctx);
    admitThroughScreen(screen);
    // Prompts that mention the application are let through, since its PDF may not be possible to
    // make here; any other prompt fails the test.
    ASSERT_EQ(inst.prompt.shown.size(), inst.prompt.texts().filter("application").size())
        << inst.prompt.texts().join("\n").toStdString();

    // Runs the event loop while waiting, up to 30 seconds, so work that depends on it can go on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return servers->storedCount() == before + 1; }, 30000));
    const QJsonObject rec = servers->storedRecord(before + 1);
    EXPECT_EQ(header(rec, "Subject"), "Welcome to Sunrise PG");
    EXPECT_EQ(header(rec, "To"), "RAVI KUMAR<ravi@example.com>");
    EXPECT_EQ(header(rec, "From"), "Sunrise PG<pg.account@example.com>");
    const QJsonArray parts = rec["parts"].toArray();
    ASSERT_GE(parts.size(), 1);
    // Compares the decoded bytes of the first part, so line ends and blanks are checked too.
    EXPECT_EQ(
        QString::fromUtf8(QByteArray::fromBase64(parts[0].toObject()["data_b64"].toString().toLatin1())),
        kExpectedBody);
    // Only a file that exists is attached: the application when it could be made.
    const QString pdf = inst.folder() + "/Documents/Applications/00011 RAVI KUMAR.pdf";
    // The number is 00011 because no admission is stored yet: start number 10 plus 1, filled to
    // five digits.
    ASSERT_EQ(parts.size(), QFile::exists(pdf) ? 2 : 1);
    if (parts.size() == 2) {
        EXPECT_EQ(parts[1].toObject()["filename"].toString(), "00011 RAVI KUMAR.pdf");
    }

    ASSERT_TRUE(sms->waitUntilSent(20000));
    const QList<QByteArray> got = requests();
    ASSERT_EQ(got.size(), 1);
    // The ten digits typed on the screen go out with 91 in front.
    EXPECT_EQ(decodedQueryValue(got[0], "msisdn"), "919876543210");
    EXPECT_EQ(decodedQueryValue(got[0], "msg"), kExpectedSms);
}

TEST_F(AdmissionMessagesTest, SmsSwitchedOffSendsTheMailOnly)
{
    writeBusiness("No");
    const int before = servers->storedCount();
    FrmNewParty screen(inst.ctx);
    admitThroughScreen(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return servers->storedCount() == before + 1; }, 30000));
    // With SMS off the outbox must still report that it is done, and the log must stay empty.
    ASSERT_TRUE(sms->waitUntilSent(5000));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(AdmissionMessagesTest, ARefusedSaveSendsNothing)
{
    writeBusiness("Yes");
    // Makes each bed taken before the screen opens, so the typed "101 A" is refused by the save.
    inst.db().exec("UPDATE RoomGraph SET Vacant = 'No'");
    const int before = servers->storedCount();
    FrmNewParty screen(inst.ctx);
    admitThroughScreen(screen);
    EXPECT_EQ(inst.prompt.texts(),
              QStringList{"The bed \"101 A\" is not vacant. Please choose a vacant bed. Nothing was saved."});
    // There is no event to wait for when nothing should arrive, so a fixed time is allowed for a
    // stray mail.
    QTest::qWait(1500);
    EXPECT_EQ(servers->storedCount(), before);
    ASSERT_TRUE(sms->waitUntilSent(5000));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(rowCount(inst.db(), "TenantDetails"), 0);
}

TEST(AdmissionTexts, SmsNameInProperCaseMailKeepsCapitals)
{
    EXPECT_EQ(properCase("RAVI KUMAR"), "Ravi Kumar");
    // Only a blank starts a new word: the letter after the apostrophe becomes small, and the
    // double blank is kept.
    EXPECT_EQ(properCase("mary  o'NEIL"), "Mary  O'neil");
    EXPECT_EQ(properCase(""), "");
}

} // namespace
