/*
 * Checks the mail sender windows against local SMTP test servers: what a window shows while a mail
 * goes or fails, and what the server received. A test hands a mail to MailWindows for one of four
 * windows, then waits in the event loop for that window's finished signal. Results are read from
 * the window, the status texts the navigator recorded, the follow-up callback and the server's
 * records. Stored mails are counted against a number taken before the send, so earlier mails do
 * not matter. The last test checks how the SMTP settings are put together and needs no server.
 */
#include "MessagingFixture.h"
#include "support/SmtpTestServers.h"

#include "messaging/MailWindows.h"
#include "messaging/MessageText.h"
#include "messaging/SmtpMailTransport.h"
#include "support/TestInstallation.h"

#include <QFile>
#include <QJsonArray>
#include <QProgressBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kv;
using namespace msgtest;

namespace {

// Headers are stored as pairs of name and value. The first match wins, whatever its case, and
// "(none)" tells a missing header from an empty one.
QString header(const QJsonObject& record, const QString& name)
{
    for (const QJsonValue& h : record["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return "(none)";
}

QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

// Joins a test installation, a recording navigator and the windows under test. SetUp must get the
// servers first, because the transport settings come from them.
class SenderWindowsTest : public WithSmtpServers<SenderWindowsTest> {
protected:
    void SetUp() override
    {
        requireServers();
        writeBusiness(inst.db(), Business{});
        inst.reloadSettings();
        inst.ctx.navigator = &nav;
        useSettings(servers->settings());
    }
    // Builds a new MailWindows, so a window reference taken before this call must be fetched
    // again. The lambda keeps its own copy of the settings because it makes transports after this
    // function has returned.
    void useSettings(const SmtpSettings& s)
    {
        windows =
            std::make_unique<MailWindows>(inst.ctx, [s] { return std::make_shared<SmtpMailTransport>(s); });
    }
    // The blanks around the address must be gone by the time the mail reaches the server; the
    // receipt test checks the To header for that.
    MailMessage mail(const QString& subject, const QStringList& attachments = {}) const
    {
        return automaticMail(inst.ctx.settings, "Ravi Kumar", " ravi@example.com ", subject,
                             "Dear Ravi\r\n" + signatureBlock(*inst.ctx.db), attachments);
    }
    // Sends through one window and waits for its end.
    MailResult sendAndWait(MailSender which, const MailMessage& m)
    {
        // The spy has to exist before the send, or an early finished signal would be missed.
        QSignalSpy done(&windows->window(which), &MailSenderWindow::finished);
        windows->send(which, m);
        EXPECT_TRUE(done.wait(30000));
        // With no signal in 30 seconds the test is already marked as failed, and an empty result
        // is returned instead of reading from an empty spy.
        return done.isEmpty() ? MailResult{} : done.takeFirst().at(0).value<MailResult>();
    }

    kvtest::TestInstallation inst;
    RecordingNavigator nav;
    // Declared last and so destroyed first, while the installation and the navigator it was set up
    // with still exist.
    std::unique_ptr<MailWindows> windows;
};

TEST_F(SenderWindowsTest, ReceiptCopyShowsRealProgressThenHidesAndIsReused)
{
    const QString pdf = inst.file("Documents/Receipts/RR-12 Ravi Kumar.pdf");
    QByteArray bytes;
    // 7 and 256 have no common factor, so the data runs through all 256 byte values, with zero and
    // line ends among them. The attachment must survive them unchanged.
    for (int i = 0; i < 5000; ++i)
        bytes += char(i * 7 % 256);
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    MailSenderWindow& w = windows->window(MailSender::Receipt);
    std::vector<int> bar;
    QObject::connect(kvtest::child<QProgressBar>(&w, "ProgressBar1"), &QProgressBar::valueChanged,
                     [&](int v) { bar.push_back(v); });
    // Stands for the screen that asked for the mail. The follow-up is tied to it and runs only if
    // it still exists when the mail is done.
    QObject screen;
    std::optional<MailResult> after;
    QSignalSpy done(&w, &MailSenderWindow::finished);
    const int before = servers->storedCount();

    // send only starts the window's one-second timer. The mail goes once the event loop runs,
    // which happens in done.wait, so the checks before it see the state at hand-over.
    windows->send(MailSender::Receipt, mail("Receipt Copy", {pdf}), &screen,
                  [&](const MailResult& r) { after = r; });
    // Handed over: the window is up with its timer running; nothing has gone yet.
    EXPECT_EQ(w.objectName(), "FrmEmailReciept");
    EXPECT_EQ(w.captionLine(), "Sending Reciept Copy");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.timer().isActive());
    EXPECT_EQ(w.timer().interval(), 1000);
    EXPECT_EQ(nav.last(), "Reciept Copy ...Going......");
    EXPECT_EQ(servers->storedCount(), before);

    ASSERT_TRUE(done.wait(30000));
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(after->ok) << after->summary().toStdString();
    EXPECT_EQ(bar, (std::vector<int>{20, 30, 50, 60, 75, 90, 100}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.timer().isActive());
    EXPECT_EQ(w.value(), 100);
    EXPECT_EQ(w.serverLine(), QString("127.0.0.1 : %1").arg(servers->settings().port));

    ASSERT_EQ(servers->storedCount(), before + 1);
    // Records are numbered from 1, so before + 1 is the first mail stored after the count.
    const QJsonObject rec = servers->storedRecord(before + 1);
    EXPECT_EQ(header(rec, "To"), "Ravi Kumar<ravi@example.com>");
    EXPECT_EQ(header(rec, "From"), "Sunrise PG<pg.account@example.com>");
    EXPECT_EQ(header(rec, "Subject"), "Receipt Copy");
    EXPECT_EQ(header(rec, "Bcc"), "(none)");
    // The account's own copy shows up only among the envelope's recipients; the mail has no Bcc
    // header that would reveal it.
    EXPECT_EQ(strings(rec["rcpt_tos"]), QStringList({"ravi@example.com", "pg.account@example.com"}));
    const QJsonArray parts = rec["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), "RR-12 Ravi Kumar.pdf");
    EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()["data_b64"].toString().toLatin1()), bytes);

    // The same window takes the next copy, its bar back at 0 from the start.
    windows->send(MailSender::Receipt, mail("Receipt Copy"));
    EXPECT_EQ(&windows->window(MailSender::Receipt), &w);
    EXPECT_EQ(w.value(), 0);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(servers->storedCount(), before + 2);
}

TEST_F(SenderWindowsTest, EachWindowHasItsCaptionAndStatusTexts)
{
    // Intimation is the only window that changes the status text after a successful send; the
    // other three leave the "Going" text. The texts are compared letter by letter, spelling
    // included.
    const struct {
        MailSender which;
        const char* name;
        const char* caption;
        const char* going;
        const char* afterwards; // status bar once sent
    } cases[] = {
        {MailSender::Receipt, "FrmEmailReciept", "Sending Reciept Copy", "Reciept Copy ...Going......",
         "Reciept Copy ...Going......"},
        {MailSender::Settlement, "FrmEmailSettlement", "Sending Settlement Copy",
         "Settlement Copy ...Going......", "Settlement Copy ...Going......"},
        {MailSender::Intimation, "FrmEmailIntimation", "Sending Intimation Copy",
         "Intimation Copy ...Going......", "Intimation Copy ...Gone...Back to Home..."},
        {MailSender::Joining, "JoiningEmailSender", "Sending Welcome Email",
         "Welcome Email Sending ...Going......", "Welcome Email Sending ...Going......"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MailSenderWindow& w = windows->window(c.which);
        EXPECT_EQ(w.objectName(), c.name);
        EXPECT_EQ(w.captionLine(), c.caption);
        EXPECT_EQ(w.windowTitle(), c.caption);
        // Emptied for each case so that entry 0 is the first text of this send.
        nav.operations.clear();
        const MailResult r = sendAndWait(c.which, mail(c.caption));
        EXPECT_TRUE(r.ok) << r.summary().toStdString();
        EXPECT_EQ(nav.operations.value(0), c.going);
        EXPECT_EQ(nav.last(), c.afterwards);
    }
}

// A failed send never blocks its screen: the window stays on view with the reason, the
// status bar says so too, and the screen's follow-up still runs.
TEST_F(SenderWindowsTest, AFailedSendShowsItsReasonInTheWindowAndStatusBar)
{
    // Each case breaks one thing and keeps the rest of the working settings: the password, the
    // port, or the host the certificate was made for.
    SmtpSettings wrongPassword = servers->settings();
    wrongPassword.password = "wrong";
    SmtpSettings down = servers->settings();
    down.port = closedLocalPort();
    const struct {
        const char* name;
        SmtpSettings settings;
    } cases[] = {{"wrong password", wrongPassword},
                 {"server down", down},
                 {"certificate of another host", servers->mismatchedHostSettings()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useSettings(c.settings);
        const int before = servers->storedCount();
        // Fetched after useSettings, which has just replaced the windows.
        MailSenderWindow& w = windows->window(MailSender::Settlement);
        std::optional<MailResult> after;
        QSignalSpy done(&w, &MailSenderWindow::finished);
        windows->send(MailSender::Settlement, mail("Settelment Copy"), nullptr,
                      [&](const MailResult& r) { after = r; });
        ASSERT_TRUE(done.wait(30000));
        ASSERT_TRUE(after.has_value());
        EXPECT_FALSE(after->ok);
        EXPECT_TRUE(w.isVisible());
        // A successful send passes through 90, so the bar must have stopped before that.
        EXPECT_LT(w.value(), 90);
        EXPECT_TRUE(w.statusLine().startsWith("Sending failed: ")) << w.statusLine().toStdString();
        // The window sends from the outbox: its failure says the message is kept there.
        EXPECT_EQ(nav.last(),
                  "Sending Settlement Copy failed: " + after->summary() + " The message stays in the outbox.");
        EXPECT_TRUE(w.statusLine().endsWith(" The message stays in the outbox.")) << w.statusLine().toStdString();
        EXPECT_FALSE(w.isBusy());
        EXPECT_EQ(servers->storedCount(), before);
    }
}

TEST_F(SenderWindowsTest, MailsHandedOverWhileOneIsGoingFollowInOrder)
{
    const int before = servers->storedCount();
    QStringList order;
    auto screen = std::make_unique<QObject>();
    MailSenderWindow& w = windows->window(MailSender::Joining);
    QSignalSpy done(&w, &MailSenderWindow::finished);
    windows->send(MailSender::Joining, mail("one"), nullptr, [&](const MailResult&) { order << "one"; });
    windows->send(MailSender::Joining, mail("two"), nullptr, [&](const MailResult&) { order << "two"; });
    // A screen closed before its mail went: the mail still goes, its follow-up does not run.
    windows->send(MailSender::Joining, mail("three"), screen.get(),
                  [&](const MailResult&) { order << "three"; });
    // No event loop has run since the hand-over, so the screen is gone before any of the three
    // mails has left.
    screen.reset();
    // One wait may cover more than one signal, so the loop goes by the count. A timeout ends the
    // test instead of looping on.
    while (done.size() < 3)
        ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(order, QStringList({"one", "two"}));
    ASSERT_EQ(servers->storedCount(), before + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(header(servers->storedRecord(before + 1 + i), "Subject"),
                  QStringList({"one", "two", "three"})[i]);
}

// Host, port and CA file come from the installation, user and password from the business row by
// way of the reload. The password keeps its blank and & as they are. The connect timeout is not
// set here, so 40000 is what smsSettings callers get without asking.
TEST(MailSettingsTest, InstallationGivesTheServerAndTheBusinessSettingsTheAccount)
{
    kvtest::TestInstallation inst;
    inst.ctx.install.mailHost = "mail.example";
    inst.ctx.install.mailPort = 2465;
    inst.ctx.install.mailCaFile = "/etc/kv/ca.pem";
    writeBusiness(inst.db(), Business{});
    inst.reloadSettings();
    const SmtpSettings s = smtpSettingsFor(inst.ctx);
    EXPECT_EQ(s.host, "mail.example");
    EXPECT_EQ(s.port, 2465);
    EXPECT_EQ(s.caFile, "/etc/kv/ca.pem");
    EXPECT_EQ(s.user, "pg.account@example.com");
    EXPECT_EQ(s.password, "s3cret pass&word");
    EXPECT_EQ(s.connectTimeoutMs, 40000);
}

} // namespace
