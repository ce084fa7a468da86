// The receipt and settlement messages reach real local peers: the SMS gateway (an HTTP
// server that records each request) and the SMTP-over-TLS server, with the document
// attached.

#include "AccountsFixture.h"

#include "accounts/FrmReciepts.h"
#include "accounts/UpiPayment.h"
#include "board/BoardMessages.h"
#include "core/Background.h"
#include "reports/DailyReportRun.h"
#include "accounts/FrmSettlement.h"
#include "core/OutboxStore.h"
#include "core/SmsTemplate.h"
#include "messaging/MailWindows.h"
#include "support/TestOutbox.h"
#include "messaging/MessageText.h"
#include "messaging/SmsGateway.h"
#include "messaging/SmtpMailTransport.h"
#include "support/SmtpTestServers.h"
#include "support/TestInstallation.h"
#include "ui/LimitBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

// Looks up one header of a stored mail record, where headers is an array of [name, value] pairs.
// Names match in any letter case, and the first match counts.
QString header(const QJsonObject& record, const QString& name)
{
    for (const QJsonValue& h : record["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return "(none)";
}

// Gives each test an installation with one admitted tenant, ASHA in 101 A, and two receivers: an
// HTTP peer that logs the SMS requests and the mail server of the base class. Tests act through a
// screen or the board, then read what arrived with smsAtGateway() and waitForMail().
class AccountMessages : public WithSmtpServers<AccountMessages> {
protected:
    void SetUp() override
    {
        requireServers();
        ASSERT_TRUE(gatewayPeer.start("http_peer.py", {"--log", dir.filePath("sms.log")}))
            << gatewayPeer.error().toStdString();
        Business b;
        // The peer's port is known only after start(), so the address is built here. Only %1 is
        // replaced now; the bracketed words stay in the stored text.
        b.smsCode = QString("http://127.0.0.1:%1/"
                            "send?user=(USERID)&pw=(PASSWORD)&to=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)")
                        .arg(gatewayPeer.port());
        writeBusiness(inst.db(), b);
        // The business row went straight into the database, so the settings are read again before
        // a message needs the gateway address.
        inst.reloadSettings();
        gateway = std::make_unique<kvtest::TestOutbox>(inst.ctx);
        const SmtpSettings s = servers->settings();
        // The factory keeps its own copy of the settings, because it can be called after SetUp()
        // has returned. Each call makes a new transport.
        windows =
            std::make_unique<MailWindows>(inst.ctx, [s] { return std::make_shared<SmtpMailTransport>(s); });
        inst.ctx.mail = windows.get();

        addBed(inst.db(), "101", " A", "ASHA", "9800000001", QDate(2026, 12, 1), QDate(2026, 12, 10));
        admit(inst.db(),
              {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
        // Takes number 1 of the advance series only: the first rent receipt in a test is still RR
        // 1, while the next advance is AR 2.
        addReceipt(inst.db(), "101 A", "5000", 1, "Advance");
    }
    // The context holds a bare pointer to windows, which is destroyed before inst. Clearing it
    // keeps the context from pointing at a dead object during the teardown.
    void TearDown() override { inst.ctx.mail = nullptr; }
    // The requests the gateway received: (to, msg) of each.
    std::vector<std::pair<QString, QString>> smsAtGateway()
    {
        // The log is complete only once the outbox has sent everything. It is not cleared during a
        // test, so the result holds all messages since SetUp() and callers compare totals.
        EXPECT_TRUE(gateway->waitUntilSent(20000));
        std::vector<std::pair<QString, QString>> out;
        QFile f(dir.filePath("sms.log"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // The second word of a logged line is the request target, such as
            // /send?user=...&to=919800000001, and the query starts after the question mark.
            const QByteArray target = line.split(' ').value(1);
            const QUrlQuery q(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
            out.emplace_back(q.queryItemValue("to", QUrl::FullyDecoded),
                             q.queryItemValue("msg", QUrl::FullyDecoded));
        }
        return out;
    }
    // Returns the one mail stored since the count before was taken, so callers read that count
    // ahead of the action that sends. Records are numbered from 1: with before at 0, the mail is
    // record 1.
    QJsonObject waitForMail(MailSender which, int before)
    {
        // The spy exists before the count is checked, so a finish after that check is caught. If
        // the mail is already stored, its signal may have passed and a wait could run into the
        // time limit.
        QSignalSpy done(&windows->window(which), &MailSenderWindow::finished);
        if (servers->storedCount() == before) {
            EXPECT_TRUE(done.wait(30000));
        }
        EXPECT_EQ(servers->storedCount(), before + 1);
        return servers->storedRecord(before + 1);
    }
    // Part 0 is the text and part 1 the document. The decoded attachment must equal the file on
    // disk byte for byte; the %PDF check rules out two equal files that are both empty.
    void expectPdfAttached(const QJsonObject& mail, const QString& fileName, const QString& path)
    {
        const QJsonArray parts = mail["parts"].toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[1].toObject()["filename"].toString(), fileName);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray pdf = f.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()["data_b64"].toString().toLatin1()), pdf);
    }
    // The text part travels as base64, so it is decoded to bytes and then read as UTF-8. Line ends
    // stay as sent, which is why the expected texts spell them out.
    QString bodyOf(const QJsonObject& mail)
    {
        return QString::fromUtf8(
            QByteArray::fromBase64(mail["parts"].toArray()[0].toObject()["data_b64"].toString().toLatin1()));
    }

    // Members are destroyed from last to first: windows and gateway go before the installation
    // they were built on, and the peer goes before the folder that holds its log.
    kvtest::TestInstallation inst;
    QTemporaryDir dir;
    PeerProcess gatewayPeer;
    std::unique_ptr<kvtest::TestOutbox> gateway;
    std::unique_ptr<MailWindows> windows;
};

} // namespace

TEST_F(AccountMessages, ReceiptSmsAndReceiptCopyWithItsPdf)
{
    FrmReciepts screen(inst.ctx);
    screen.show();
    // Taken before the save, since the mail can arrive at any time after it.
    const int before = servers->storedCount();
    screen.chooseKind(Series::Rent);
    screen.roomBox()->setCurrentIndex(screen.roomBox()->findText("101 A"));
    kvtest::pressKey(screen.roomBox(), Qt::Key_Return);
    kvtest::typeInto(screen.amountBox(), "9125");
    screen.save();
    ASSERT_TRUE(kv::finishDocumentWork());

    // The number is 1 because the fixture's receipt belongs to the advance series. The text is
    // compared exactly, including the two spaces before the amount.
    const QString text = "Dear ASHA We confirmed to have received a sum of Rs.  9125 , vide Receipt No RR 1 "
                         "Dated : 15-12-2026 Thank U.";
    const auto sent = smsAtGateway();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "919800000001");
    EXPECT_EQ(sent[0].second, text);

    const QJsonObject mail = waitForMail(MailSender::Receipt, before);
    EXPECT_EQ(header(mail, "Subject"), "Receipt Copy");
    EXPECT_EQ(header(mail, "To"), "ASHA<asha@example.com>");
    EXPECT_EQ(header(mail, "From"), "Sunrise PG<pg.account@example.com>");
    EXPECT_EQ(bodyOf(mail), text + "\r\n" + AutoTextLoa(inst.db()));
    // Serial RR 1 becomes RR0001 in the file name, padded to four digits.
    expectPdfAttached(mail, "RR0001.pdf", inst.file("Documents/Receipts/RR0001.pdf"));
}

// A tenant admitted today who joins on the 1st of next month, or on 10 February of a later
// year, has no rent row in this month: the advance receipt still reaches them by SMS and mail.
TEST_F(AccountMessages, TheReceiptReachesATenantWhoJoinsInALaterMonth)
{
    const struct {
        const char* room;
        const char* name;
        const char* mobile;
        const char* email;
        QDate joining;
    } cases[] = {
        {"102", "MEERA", "9800000003", "meera@example.com", QDate(2027, 1, 1)},
        {"103", "RAVI", "9800000004", "ravi@example.com", QDate(2028, 2, 10)},
    };
    FrmReciepts screen(inst.ctx);
    screen.show();
    // The gateway log grows over both passes, so each pass expects exactly one message more than
    // the last.
    size_t smsBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        const QString bed = QString::fromLatin1(c.room) + " A";
        addBed(inst.db(), c.room, " A", c.name, c.mobile);
        admit(inst.db(), {bed, c.name, c.mobile, c.email, c.joining, inst.clock.today()});
        screen.reset();
        const int before = servers->storedCount();
        screen.chooseKind(Series::Advance);
        ASSERT_TRUE(screen.chooseBed(bed));
        kvtest::typeInto(screen.amountBox(), "5000");
        screen.save();
        ASSERT_TRUE(kv::finishDocumentWork());

        const QJsonObject mail = waitForMail(MailSender::Receipt, before);
        EXPECT_EQ(header(mail, "To"), QString::fromLatin1(c.name) + "<" + c.email + ">");
        // Only the opening is compared, since the receipt number differs per pass: AR 2 for MEERA,
        // then AR 3 for RAVI.
        EXPECT_TRUE(bodyOf(mail).startsWith("Dear " + QString::fromLatin1(c.name) + " We confirmed"));
        const auto sent = smsAtGateway();
        ASSERT_EQ(sent.size(), smsBefore + 1);
        EXPECT_EQ(sent.back().first, "91" + QString::fromLatin1(c.mobile));
        smsBefore = sent.size();
    }
}

TEST_F(AccountMessages, SettlementSmsAndSettlementCopyWithItsPdf)
{
    FrmSettlement screen(inst.ctx);
    screen.show();
    const int before = servers->storedCount();
    screen.roomBox()->setCurrentIndex(0);
    screen.loadBed();
    // The answer is queued beforehand, because the question comes while save() is running.
    inst.prompt.answerNext(PromptAnswer::Yes);
    screen.save();
    ASSERT_TRUE(kv::finishDocumentWork());

    const QString text =
        "Dear ASHA , we would like to inform you that, we had settled ur account and ur full n "
        "final amount is Rs. -39100 Thanking you";
    const auto sent = smsAtGateway();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "919800000001");
    EXPECT_EQ(sent[0].second, text);

    const QJsonObject mail = waitForMail(MailSender::Settlement, before);
    EXPECT_EQ(header(mail, "Subject"), "Settelment Copy");
    EXPECT_EQ(header(mail, "To"), "ASHA<asha@example.com>");
    EXPECT_EQ(bodyOf(mail), text + "\r\n" + AutoTextLoa(inst.db()));
    const QString pdf = inst.file("Documents/Settlements/101 A 15-Dec-2026.pdf");
    EXPECT_EQ(inst.prompt.texts().contains(pdf), true);
    expectPdfAttached(mail, "101 A 15-Dec-2026.pdf", pdf);
}

// The board's reminders by e-mail: beside the SMS, a tenant with an address gets the reminder
// by mail, with the UPI link and its QR code when the business has a UPI ID. The picture is
// not written by the reminder: the sender draws it from the stored link when it sends.
class ReminderMails : public AccountMessages {
protected:
    void SetUp() override
    {
        // The base part comes first: it creates the gateway and the tenant that the lines below
        // build on.
        AccountMessages::SetUp();
        const SmtpSettings s = servers->settings();
        // Reminder mails leave through the outbox sender and not through the mail windows, so the
        // installation settings need the test server's address and CA file as well.
        inst.ctx.install.mailHost = s.host;
        inst.ctx.install.mailPort = s.port;
        inst.ctx.install.mailCaFile = s.caFile;
        reports::registerOutboxParts(inst.ctx, gateway->sender());
        // Rents fall due on the 1st; the first reminder looks 17 days ahead, at 1 Jan.
        inst.db().exec("UPDATE PGDetails SET reminder1 = '17', reminder2 = '5'");
        // A second tenant due the same day has no e-mail address: an SMS only.
        addBed(inst.db(), "102", " A", "RAVI", "9800000002");
        admit(inst.db(),
              {"102 A", "RAVI", "9800000002", "", QDate(2026, 9, 10), QDate(2026, 9, 10), "5000", "6000",
               "Active", "2"});
    }
    // Runs the board's messages and waits until the peers have them; the mails in order.
    std::vector<QJsonObject> remind()
    {
        // Tests change PGDetails by SQL just before this call, so the settings are read again on
        // every run.
        inst.reloadSettings();
        const int before = servers->storedCount();
        board::runBoardMessages(inst.ctx);
        EXPECT_TRUE(gateway->waitUntilSent(30000));
        std::vector<QJsonObject> mails;
        // Collects only what this run added. With 1 mail stored before and 2 after, it reads
        // record 2 alone; with nothing new the list is empty.
        for (int n = before + 1; n <= servers->storedCount(); ++n)
            mails.push_back(servers->storedRecord(n));
        return mails;
    }
    QString signature() { return signatureBlock(inst.db()); }
};

// The text zbarimg reads from a picture, without its "QR-Code:" label.
QString decodeQr(const QByteArray& png, const QString& folder)
{
    const QString path = folder + "/attached.png";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size())
        return "(not written)";
    f.close();
    QProcess p;
    p.start("zbarimg", {"--quiet", "--raw", path});
    p.waitForFinished(30000);
    // Trimming drops the line end after the content. If the program cannot start, the output is
    // empty and the comparison with the link fails.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST_F(ReminderMails, TheMailCarriesTheBalanceThePaymentLinkAndItsQrCode)
{
    // The spaces and the ampersand of the name must appear as %20 and %26 in the link, where a
    // bare ampersand would begin a new parameter.
    inst.db().exec("UPDATE PGDetails SET UpiId = 'sunrisepg@okbank', UpiPayeeName = 'Sunrise PG & Hostel'");
    const auto mails = remind();

    // Owed on 1 Jan: the deposit, 22 days of August (6600) and five rents, less the 5000 advance.
    const QString link = "upi://pay?pa=sunrisepg@okbank&pn=Sunrise%20PG%20%26%20Hostel&am=52225.00&cu=INR"
                         "&tn=Rent%20101%20A%20Jan-2027";
    // The text names one month's rent, while the link asks for the whole balance: 5000 + 6600 + 5
    // x 9125 - 5000 = 52225.
    const QString text = "Dear ASHA Your Rent of Rs. 9125 will be duw on 01-01-2027 Please pay in time to "
                         "avoid Late Payment Charges.";
    const auto sms = smsAtGateway();
    ASSERT_EQ(sms.size(), 2u);
    EXPECT_EQ(sms[0], std::make_pair(QString("919800000001"), text + " Pay by UPI: " + link));
    EXPECT_EQ(sms[1].first, "919800000002");

    ASSERT_EQ(mails.size(), 1u);
    const QJsonObject& mail = mails[0];
    EXPECT_EQ(header(mail, "Subject"), "Rent Due Reminder");
    EXPECT_EQ(header(mail, "To"), "ASHA<asha@example.com>");
    // No blind copy to the business's own account: a busy day would fill its inbox.
    EXPECT_EQ(mail["rcpt_tos"].toArray(), QJsonArray{"asha@example.com"});
    EXPECT_EQ(bodyOf(mail),
              text + "\r\n\r\nBalance due: Rs. 52225\r\nPay by UPI: " + link
                  + "\r\nOr scan the attached QR code with any UPI app.\r\n" + signature());
    const QJsonArray parts = mail["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), "Rent 101 A Jan-2027 Rs 52225.png");
    const QByteArray png = QByteArray::fromBase64(parts[1].toObject()["data_b64"].toString().toLatin1());
    // Reading the picture back shows that the code holds the same link as the text, not merely
    // that some picture is attached.
    EXPECT_EQ(decodeQr(png, dir.path()), link);
    const QString kept =
        inst.ctx.programFolder + "/Documents/PaymentRequests/Rent 101 A Jan-2027 Rs 52225.png";
    // The mask covers the read, write and execute bits of the group and of others; the owner's
    // bits lie outside it.
    EXPECT_EQ(QFileInfo(kept).permissions() & 0x0077, QFileDevice::Permissions{}) << "readable by others";

    // The same board loaded again that day sends nothing more, by either way.
    EXPECT_TRUE(remind().empty());
    EXPECT_EQ(smsAtGateway().size(), 2u);
}

TEST_F(ReminderMails, WithoutAUpiIdTheMailIsTheReminderText)
{
    const auto mails = remind();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(bodyOf(mails[0]),
              "Dear ASHA Your Rent of Rs. 9125 will be duw on 01-01-2027 Please pay in time to "
              "avoid Late Payment Charges.\r\n"
                  + signature());
    EXPECT_EQ(mails[0]["parts"].toArray().size(), 1);

    // The overdue reminder the day after the rent fell due (flags as the two earlier reminders left them) has
    // its own subject.
    inst.db().exec(
        "UPDATE RepaymentSchedule SET SMSSent = '2' WHERE RoomNo = '101 A' AND DueDate = '2027-01-01'");
    // Moves the clock from 15 December to 2 January, one day past the due date.
    inst.clock.set(QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
    const auto overdue = remind();
    ASSERT_EQ(overdue.size(), 1u);
    EXPECT_EQ(header(overdue[0], "Subject"), "Rent Overdue Reminder");
    EXPECT_TRUE(bodyOf(overdue[0]).startsWith("Dear ASHA Your Rent of Rs. 9125 was duw on 01-01-2027"));
}

TEST_F(ReminderMails, WithoutAMailAccountOnlyTheSmsGoes)
{
    inst.db().exec("UPDATE PGDetails SET PGUsername = ''");
    EXPECT_TRUE(remind().empty());
    EXPECT_EQ(smsAtGateway().size(), 2u);
    // A mail queued without an account could end up as a failed entry, so the count has to stay at
    // 0 while both SMS go out.
    EXPECT_EQ(outbox::counts(inst.db()).failed, 0);
}
