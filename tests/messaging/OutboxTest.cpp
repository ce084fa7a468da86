// The stored outbox: messages stored with their data, sent in order by the background sender
// against real local servers that go away and come back, retried, refused, and never lost when
// the program is killed while it sends.

#include "MessagingFixture.h"
#include "support/PeerProcess.h"
#include "support/SmtpTestServers.h"
#include "support/TestInstallation.h"

#include "core/Db.h"
#include "core/OutboxStore.h"
#include "messaging/OutboxCommands.h"
#include "messaging/OutboxSender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

using namespace kv;
using namespace msgtest;

namespace {

const QString kCode = "http://127.0.0.1:%1/send?user=(USERID)&password=(PASSWORD)"
                      "&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)&fl=0";

QString urlText(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

int rowsOf(Db& db, const char* where = "1 = 1")
{
    return int(db.first(std::string("SELECT COUNT(*) AS N FROM Outbox WHERE ") + where).integer(u"N"));
}

// A gateway and a mail server on fixed ports of 127.0.0.1: down until started, and they can
// go away and come back on the same port.
class Peers {
public:
    Peers()
    {
        QDir(dir.path()).mkpath("store");
        QString error;
        certOk = makeTestCertificate(cert(), dir.filePath("c.key"), "IP:127.0.0.1,DNS:localhost", &error);
    }
    QString cert() const { return dir.filePath("c.pem"); }
    QString log() const { return dir.filePath("requests.log"); }

    bool startGateway(int status = 200, double delay = 0)
    {
        gateway = std::make_unique<PeerProcess>();
        return gateway->start("http_peer.py",
                              {"--log", log(), "--status", QString::number(status), "--delay",
                               QString::number(delay), "--port", QString::number(smsPort)});
    }
    bool startMail(const QString& password = SmtpTestServers::kPassword)
    {
        mail = std::make_unique<PeerProcess>();
        return mail->start("smtp_peer.py",
                           {"--cert", cert(), "--key", dir.filePath("c.key"), "--store",
                            dir.filePath("store"), "--user", SmtpTestServers::kUser, "--password", password,
                            "--port", QString::number(mailPort)});
    }
    QList<QByteArray> requests() const
    {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    std::vector<QJsonObject> mails() const
    {
        std::vector<QJsonObject> out;
        for (const QString& name :
             QDir(dir.filePath("store")).entryList({"*.json"}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath("store/" + name));
            if (f.open(QIODevice::ReadOnly))
                out.push_back(QJsonDocument::fromJson(f.readAll()).object());
        }
        return out;
    }
    // Points an installation at these peers.
    void configure(AppContext& ctx, Db& db) const
    {
        Business b;
        b.smsCode = kCode.arg(smsPort);
        b.mailUser = SmtpTestServers::kUser;
        b.mailPassword = SmtpTestServers::kPassword;
        writeBusiness(db, b);
        ctx.install.mailHost = "127.0.0.1";
        ctx.install.mailPort = mailPort;
        ctx.install.mailCaFile = cert();
    }

    QTemporaryDir dir;
    bool certOk = false;
    int smsPort = closedLocalPort();
    int mailPort = closedLocalPort();
    std::unique_ptr<PeerProcess> gateway;
    std::unique_ptr<PeerProcess> mail;
};

QString header(const QJsonObject& record, const QString& name)
{
    for (const QJsonValue& h : record["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return {};
}

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peers.certOk);
        peers.configure(inst.ctx, inst.db());
        inst.reloadSettings();
        made.clear();
    }

    // The attachment maker of the program makes the document from its stored record; this
    // one writes a small stand-in, so what arrived can be matched to its record.
    std::unique_ptr<OutboxSender> makeSender()
    {
        auto s = std::make_unique<OutboxSender>(inst.ctx);
        s->setAttachmentMaker([this](const RecordRef& record, const QString& path) {
            if (record.key == "gone")
                return AttachmentResult{AttachmentResult::Never, "No receipt is stored under \"gone\"."};
            if (notNow.contains(record.key))
                return AttachmentResult{AttachmentResult::Failed, "The document folder cannot be written."};
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return AttachmentResult{AttachmentResult::Failed, "cannot write"};
            f.write("document of " + record.key.toUtf8());
            made << record.key;
            return AttachmentResult{AttachmentResult::Made, {}};
        });
        return s;
    }

    // One save as the screens do it: the data and its messages in one transaction.
    void save(int n, bool commit = true)
    {
        Db::Transaction tx(inst.db());
        addTenant(inst.db(), QString("%1").arg(n, 5, 10, QChar('0')), QString("TENANT %1").arg(n),
                  QString("t%1@example.com").arg(n));
        const QString key = QString("AR%1").arg(n, 4, 10, QChar('0'));
        Outbox box(inst.clock.now());
        box.sms(QString("98765432%1").arg(n, 2, 10, QChar('0')), QString("Receipt %1 & thanks").arg(n));
        MailMessage m;
        m.fromName = "Sunrise PG";
        m.fromAddress = SmtpTestServers::kUser;
        m.toName = QString("Tenant %1").arg(n);
        m.toAddress = QString("t%1@example.com").arg(n);
        m.subject = QString("Receipt Copy %1").arg(n);
        m.body = "Body";
        m.attachments = {peers.dir.filePath(key + ".pdf")};
        box.mail(MailSender::Receipt, m, {kRecordReceipt, key});
        box.store(inst.db());
        if (commit)
            tx.commit();
    }

    // An e-mail of a receipt whose document is made when it goes.
    void mailOf(const QString& key)
    {
        MailMessage m;
        m.fromAddress = SmtpTestServers::kUser;
        m.toAddress = "t@example.com";
        m.subject = "Receipt Copy " + key;
        m.attachments = {peers.dir.filePath(key + ".pdf")};
        Outbox box(inst.clock.now());
        box.mail(MailSender::Receipt, m, {kRecordReceipt, key});
        box.store(inst.db());
    }
    QStringList subjects() const
    {
        QStringList out;
        for (const QJsonObject& m : peers.mails())
            out << header(m, "Subject");
        return out;
    }

    void advanceMinutes(int minutes) { inst.clock.set(inst.clock.now().addSecs(60 * minutes)); }
    OutboxRow row(qlonglong id) { return *outbox::find(inst.db(), id); }

    Peers peers;
    kvtest::TestInstallation inst;
    QStringList made;
    QStringList notNow; // records whose document cannot be made now
};

TEST(OutboxSchedule, WaitsGrowThenTwiceADayForSevenDays)
{
    const struct {
        int attempts;
        qint64 wait;
    } waits[] = {{1, 60}, {2, 300}, {3, 1800}, {4, 7200}, {5, 43200}, {9, 43200}};
    for (const auto& w : waits)
        EXPECT_EQ(outbox::retryWaitSeconds(w.attempts), w.wait) << w.attempts;
    const QDateTime since(QDate(2026, 12, 1), QTime(9, 0));
    EXPECT_EQ(outbox::nextTryAfterFailure(2, since, since.addSecs(100)), since.addSecs(400));
    EXPECT_TRUE(outbox::nextTryAfterFailure(14, since, since.addDays(7).addSecs(-1)).has_value());
    EXPECT_FALSE(outbox::nextTryAfterFailure(15, since, since.addDays(7)).has_value());
}

TEST_F(OutboxTest, ARollbackLeavesNoMessageAndACommitAlwaysOne)
{
    save(1, /*commit=*/false);
    EXPECT_EQ(rowsOf(inst.db()), 0);
    EXPECT_EQ(inst.db().first("SELECT COUNT(*) AS N FROM TenantDetails").integer(u"N"), 0);
    save(2);
    EXPECT_EQ(rowsOf(inst.db(), "State = 'pending'"), 2);
    // A tenant without an address has no e-mail to wait for.
    Outbox box(inst.clock.now());
    box.mail(MailSender::Receipt, MailMessage{});
    box.sms(" ", "no number");
    EXPECT_EQ(box.store(inst.db()), 0);
    EXPECT_EQ(rowsOf(inst.db()), 2);
}

TEST_F(OutboxTest, ServersDownForThreeSavesThenUpEachMessageArrivesOnceInOrderWithItsAttachment)
{
    // The second save's document is already there; the others are made again when they go.
    QFile existing(peers.dir.filePath("AR0002.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("made by the screen");
    existing.close();
    auto sender = makeSender();
    for (int n = 1; n <= 3; ++n)
        save(n);

    OutboxSender::PassResult pass = sender->sendDueNow();
    EXPECT_EQ(pass.sent, 0);
    EXPECT_EQ(pass.retry, 2); // the oldest of each channel; the newer ones wait behind it
    EXPECT_EQ(outbox::counts(inst.db()).pending, 6);
    EXPECT_EQ(row(1).attempts, 1);
    EXPECT_EQ(row(1).nextTry, inst.clock.now().addSecs(60));
    EXPECT_FALSE(row(1).lastError.isEmpty());

    ASSERT_TRUE(peers.startGateway()) << peers.gateway->error().toStdString();
    ASSERT_TRUE(peers.startMail()) << peers.mail->error().toStdString();
    EXPECT_EQ(sender->sendDueNow().sent, 0) << "tried again before its wait was over";

    advanceMinutes(2);
    pass = sender->sendDueNow();
    EXPECT_EQ(pass.sent, 6);
    EXPECT_EQ(sender->sendDueNow().sent, 0);
    EXPECT_EQ(outbox::counts(inst.db()).pending, 0);
    EXPECT_EQ(rowsOf(inst.db(), "State = 'sent' AND SentAt IS NOT NULL"), 6);

    const QList<QByteArray> requests = peers.requests();
    ASSERT_EQ(requests.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(
            requests[n - 1].contains(("msg=" + urlText(QString("Receipt %1 & thanks").arg(n))).toUtf8()))
            << requests[n - 1].constData();
        EXPECT_TRUE(
            requests[n - 1].contains(QString("msisdn=9198765432%1").arg(n, 2, 10, QChar('0')).toUtf8()));
    }
    const std::vector<QJsonObject> mails = peers.mails();
    ASSERT_EQ(mails.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const QJsonObject& m = mails[size_t(n - 1)];
        EXPECT_EQ(header(m, "Subject"), QString("Receipt Copy %1").arg(n));
        const QJsonArray parts = m["parts"].toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[1].toObject()["filename"].toString(), QString("AR%1.pdf").arg(n, 4, 10, QChar('0')));
        const QByteArray data = QByteArray::fromBase64(parts[1].toObject()["data_b64"].toString().toLatin1());
        EXPECT_EQ(data,
                  n == 2 ? QByteArray("made by the screen") : "document of AR000" + QByteArray::number(n));
    }
    EXPECT_EQ(made, (QStringList{"AR0001", "AR0003"}));
}

TEST_F(OutboxTest, MailServerDownAcrossARestart)
{
    save(1);
    {
        auto first = makeSender();
        first->sendDueNow();
    }
    EXPECT_EQ(rowsOf(inst.db(), "Channel = 'email' AND State = 'pending' AND Attempts = 1"), 1);

    // The program ends and starts again; the server is back by then.
    QString error;
    ASSERT_TRUE(openDatabase(inst.ctx, &error)) << error.toStdString();
    ASSERT_TRUE(peers.startMail());
    ASSERT_TRUE(peers.startGateway());
    advanceMinutes(5);
    auto second = makeSender();
    EXPECT_EQ(second->sendDueNow().sent, 2);
    EXPECT_EQ(peers.mails().size(), 1u);
    EXPECT_EQ(rowsOf(inst.db(), "Channel = 'email' AND State = 'sent' AND Attempts = 2"), 1);
}

TEST_F(OutboxTest, RefusalsFailAtOnceOtherTroubleIsTriedAgain)
{
    const struct {
        const char* name;
        int gatewayStatus;
        const char* mailPassword;
        const char* smsState;
        const char* mailState;
        const char* reason; // in the mail's last error
    } cases[] = {
        {"refused login", 200, "another password", "sent", "failed", "refused the login"},
        {"refused gateway account", 401, SmtpTestServers::kPassword, "failed", "sent", ""},
        {"gateway trouble", 500, SmtpTestServers::kPassword, "pending", "sent", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inst.db().exec("DELETE FROM Outbox");
        ASSERT_TRUE(peers.startGateway(c.gatewayStatus));
        ASSERT_TRUE(peers.startMail(c.mailPassword));
        save(1);
        auto sender = makeSender();
        sender->sendDueNow();
        const Row sms =
            inst.db().first("SELECT State, Attempts, LastError FROM Outbox WHERE Channel = 'sms'");
        const Row mail =
            inst.db().first("SELECT State, Attempts, LastError FROM Outbox WHERE Channel = 'email'");
        EXPECT_EQ(sms.text(u"State"), c.smsState) << sms.text(u"LastError").toStdString();
        EXPECT_EQ(mail.text(u"State"), c.mailState) << mail.text(u"LastError").toStdString();
        EXPECT_TRUE(mail.text(u"LastError").contains(c.reason)) << mail.text(u"LastError").toStdString();
        EXPECT_EQ(sms.integer(u"Attempts"), 1);
        // A failed message is not tried again by itself, even days later; a pending one is.
        advanceMinutes(3 * 24 * 60);
        sender->sendDueNow();
        EXPECT_EQ(rowsOf(inst.db(), "State = 'failed' AND Attempts <> 1"), 0);
        EXPECT_EQ(rowsOf(inst.db(), "State = 'pending' AND Attempts <> 2"), 0);
    }
}

TEST_F(OutboxTest, AttachmentOfARecordThatIsGoneFailsWithTheReason)
{
    ASSERT_TRUE(peers.startMail());
    Db::Transaction tx(inst.db());
    Outbox box(inst.clock.now());
    MailMessage m;
    m.fromAddress = SmtpTestServers::kUser;
    m.toAddress = "t@example.com";
    m.subject = "Receipt Copy";
    m.attachments = {peers.dir.filePath("gone.pdf")};
    box.mail(MailSender::Receipt, m, {kRecordReceipt, "gone"});
    box.store(inst.db());
    tx.commit();
    makeSender()->sendDueNow();
    const OutboxRow r = row(1);
    EXPECT_EQ(r.state, OutboxState::Failed);
    EXPECT_EQ(r.lastError, "No receipt is stored under \"gone\".");
    EXPECT_TRUE(peers.mails().empty());
}

// A message waiting for a reason of its own (its document cannot be made now) holds back the
// newer messages of its record, never those of other records: they go at once.
TEST_F(OutboxTest, AMessageWaitingForItsDocumentHoldsBackOnlyItsOwnRecord)
{
    ASSERT_TRUE(peers.startMail());
    notNow << "AR0001";
    mailOf("AR0001");
    mailOf("AR0001"); // a second message of the same record waits behind the first
    auto sender = makeSender();
    EXPECT_EQ(sender->sendDueNow().retry, 1);
    EXPECT_EQ(row(2).attempts, 0);
    advanceMinutes(2);
    EXPECT_EQ(sender->sendDueNow().retry, 1);
    EXPECT_EQ(row(1).nextTry, inst.clock.now().addSecs(5 * 60));
    EXPECT_EQ(row(1).lastError, "The document folder cannot be written.");

    advanceMinutes(1); // its next try is four minutes away
    mailOf("AR0002");
    mailOf("AR0001");
    EXPECT_EQ(sender->sendDueNow().sent, 1);
    EXPECT_EQ(subjects(), QStringList{"Receipt Copy AR0002"});
    for (const qlonglong held : {2, 4}) {
        EXPECT_EQ(row(held).state, OutboxState::Pending);
        EXPECT_EQ(row(held).attempts, 0);
    }

    notNow.clear();
    advanceMinutes(4);
    EXPECT_EQ(sender->sendDueNow().sent, 3);
    EXPECT_EQ(subjects(), (QStringList{"Receipt Copy AR0002", "Receipt Copy AR0001", "Receipt Copy AR0001",
                                       "Receipt Copy AR0001"}));
}

TEST_F(OutboxTest, ResendAndCancelFromTheList)
{
    save(1);
    inst.db().exec("UPDATE Outbox SET State = 'failed', LastError = 'refused' WHERE Channel = 'sms'");
    const QStringList listing = outboxListing(inst.db());
    ASSERT_EQ(listing.size(), 2);
    EXPECT_TRUE(listing[0].contains("sms") && listing[0].contains("failed") && listing[0].contains("refused"))
        << listing[0].toStdString();
    EXPECT_TRUE(listing[1].contains("Receipt Copy 1")) << listing[1].toStdString();

    EXPECT_TRUE(outbox::cancel(inst.db(), 2));
    EXPECT_TRUE(outbox::resend(inst.db(), 1, inst.clock.now()));
    EXPECT_FALSE(outbox::cancel(inst.db(), 2)) << "cancelled twice";
    ASSERT_TRUE(peers.startGateway());
    ASSERT_TRUE(peers.startMail());
    EXPECT_EQ(makeSender()->sendDueNow().sent, 1);
    EXPECT_EQ(peers.requests().size(), 1);
    EXPECT_TRUE(peers.mails().empty());
    EXPECT_EQ(row(2).state, OutboxState::Cancelled);
}

// An installation of the real program, pointed at the peers, and a way to run the program
// on it.
struct ProgramHome {
    explicit ProgramHome(const Peers& peers)
    {
        QProcess init;
        init.start(KV_KORVELPG, {"--init", home, "--secrets", secrets});
        if (!init.waitForFinished(60000) || init.exitCode() != 0)
            return;
        if (!loadInstallation(ctx, home, secrets, &error) || !openDatabase(ctx, &error))
            return;
        peers.configure(ctx, *ctx.db);
        ready = ctx.install.save(home);
    }
    void start(const QStringList& args, QProcess& p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(KV_KORVELPG, QStringList{"--home", home, "--secrets", secrets} + args);
    }
    QStringList storeSms(const QString& prefix, int count)
    {
        QStringList texts;
        Db::Transaction tx(*ctx.db);
        Outbox box;
        for (int i = 0; i < count; ++i) {
            texts << QString("%1 message %2").arg(prefix).arg(i);
            box.sms("9876543210", texts.back());
        }
        box.store(*ctx.db);
        tx.commit();
        return texts;
    }

    QTemporaryDir dir;
    QString home = dir.filePath("pg");
    QString secrets = dir.filePath("private/kv.secrets");
    AppContext ctx;
    QString error;
    bool ready = false;
};

// How often each text reached the gateway among `requests`.
std::vector<int> copiesOf(const QStringList& texts, const QList<QByteArray>& requests)
{
    std::vector<int> out;
    for (const QString& text : texts)
        out.push_back(int(std::count_if(requests.begin(), requests.end(), [&](const QByteArray& r) {
            return r.contains(("msg=" + urlText(text) + "&").toUtf8());
        })));
    return out;
}

// cron's --send-pending beside another program sending from the same database: each
// message is claimed by one of them and reaches the gateway once.
TEST(OutboxClaim, TwoProgramsSendingAtOnceSendEachMessageOnce)
{
    Peers peers;
    ASSERT_TRUE(peers.certOk);
    ASSERT_TRUE(peers.startGateway(200, 0.1)); // answers held back, so the two overlap
    ProgramHome pg(peers);
    ASSERT_TRUE(pg.ready) << pg.error.toStdString();
    const QStringList texts = pg.storeSms("Claimed", 12);
    QProcess first;
    QProcess second;
    pg.start({"--send-pending"}, first);
    pg.start({"--send-pending"}, second);
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardOutput().constData();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().constData();
    EXPECT_EQ(copiesOf(texts, peers.requests()), std::vector<int>(size_t(texts.size()), 1));
    EXPECT_EQ(rowsOf(*pg.ctx.db, "State = 'sent' AND Attempts = 1 AND ClaimedBy IS NULL"), texts.size());
}

// Another sender's claim on the same database file (a second connection): left alone while it
// runs, even by a sender that starts now; taken over once it ran out, and sent once.
TEST_F(OutboxTest, AnotherSendersClaimIsLeftAloneUntilItRunsOut)
{
    ASSERT_TRUE(peers.startGateway());
    ASSERT_TRUE(peers.startMail());
    save(1);
    QString error;
    const std::unique_ptr<Db> otherDesk =
        Db::open(inst.db().path(), inst.ctx.secrets.databasePassword, Db::Mode::OpenExisting, &error);
    ASSERT_TRUE(otherDesk) << error.toStdString();
    ASSERT_TRUE(outbox::claim(*otherDesk, 1, "other desk", inst.clock.now()));
    EXPECT_FALSE(outbox::claim(inst.db(), 1, "this desk", inst.clock.now())) << "claimed twice";

    EXPECT_EQ(makeSender()->sendDueNow().sent, 1); // the e-mail only
    EXPECT_TRUE(peers.requests().isEmpty());
    EXPECT_EQ(rowsOf(inst.db(), "OutboxId = 1 AND State = 'sending' AND ClaimedBy = 'other desk'"), 1);

    advanceMinutes(int(outbox::kClaimSeconds / 60) - 1);
    EXPECT_EQ(makeSender()->sendDueNow().sent, 0);
    EXPECT_TRUE(peers.requests().isEmpty()) << "a running claim was taken over";

    // The other desk was cut off: its claim runs out and this one sends the message.
    advanceMinutes(2);
    EXPECT_EQ(makeSender()->sendDueNow().sent, 1);
    EXPECT_EQ(peers.requests().size(), 1);
    EXPECT_EQ(row(1).state, OutboxState::Sent);
    EXPECT_EQ(row(1).attempts, 2);
    // What the other desk learns late does not undo it.
    EXPECT_FALSE(outbox::markRetry(*otherDesk, 1, "other desk", "time-out", inst.clock.now()));
    EXPECT_EQ(row(1).state, OutboxState::Sent);
}

// The real program, killed with SIGKILL while it sends: nothing is lost, and what it was
// sending at that moment goes again (at most one copy more) once its claim ran out.
TEST(OutboxKill, KilledWhileSendingNothingIsLost)
{
    Peers peers;
    ASSERT_TRUE(peers.certOk);
    ASSERT_TRUE(peers.startGateway(200, 0.3)); // each answer held back, so kills land mid-request
    ProgramHome pg(peers);
    ASSERT_TRUE(pg.ready) << pg.error.toStdString();
    AppContext& ctx = pg.ctx;
    const auto run = [&](const QStringList& args, QProcess& p) { pg.start(args, p); };

    const int perRound = 6;
    // Kill points: right at the start, and after 1, 3 and 5 requests reached the gateway.
    const int killAfter[] = {0, 1, 3, 5};
    int round = 0;
    for (const int k : killAfter) {
        SCOPED_TRACE(k);
        ++round;
        const QStringList texts = pg.storeSms(QString("Round %1").arg(round), perRound);
        const int before = int(peers.requests().size());
        QProcess sending;
        run({"--send-pending"}, sending);
        ASSERT_TRUE(sending.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (int(peers.requests().size()) < before + k && waited.elapsed() < 20000)
            QThread::msleep(20);
        if (k == 0)
            QThread::msleep(150);
        sending.kill(); // SIGKILL
        sending.waitForFinished();
        // Its claim on the message in flight runs out (half an hour later in life).
        ctx.db->exec("UPDATE Outbox SET ClaimedUntil = '2000-01-01T00:00:00' WHERE State = 'sending'");

        QProcess again;
        run({"--send-pending"}, again);
        ASSERT_TRUE(again.waitForFinished(60000));
        const QString out = QString::fromUtf8(again.readAllStandardOutput()).trimmed();
        EXPECT_EQ(again.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.endsWith("sent, 0 still pending, 0 failed.")) << out.toStdString();

        int copies = 0;
        const std::vector<int> counts = copiesOf(texts, peers.requests().mid(before));
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_GE(counts[size_t(i)], 1) << "lost: " << texts[i].toStdString();
            copies += counts[size_t(i)];
        }
        EXPECT_LE(copies, perRound + 1) << "more than the one message in flight went twice";
    }
    EXPECT_EQ(rowsOf(*ctx.db, "State <> 'sent'"), 0);

    // --outbox lists nothing now; one failed message makes --send-pending exit 1.
    ctx.db->exec("UPDATE Outbox SET State = 'failed', LastError = 'refused' WHERE OutboxId = 1");
    QProcess list;
    run({"--outbox"}, list);
    ASSERT_TRUE(list.waitForFinished(60000));
    const QString listed = QString::fromUtf8(list.readAllStandardOutput());
    EXPECT_TRUE(listed.contains("Round 1 message 0") && listed.contains("failed")) << listed.toStdString();
    EXPECT_TRUE(listed.trimmed().endsWith("Outbox: 0 pending, 1 failed.")) << listed.toStdString();
    QProcess pending;
    run({"--send-pending"}, pending);
    ASSERT_TRUE(pending.waitForFinished(60000));
    EXPECT_EQ(pending.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(pending.readAllStandardOutput()).trimmed(),
              "Outbox: 0 sent, 0 still pending, 1 failed.");
}

} // namespace
