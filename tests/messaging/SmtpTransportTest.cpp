/*
 * Sends mail through the SMTP transport to local test servers and checks what arrived. Success
 * tests compare the raw message, the envelope recipients and the decoded parts that the server
 * stored, and the progress steps seen on the way. Failure tests change one setting or message
 * field and expect an error in time, with nothing stored. The stored count is read before each
 * send, so that the new message can be found at that count plus one.
 */
#include "messaging/SmtpMailTransport.h"
#include "support/SmtpTestServers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace kv;

namespace {

// Collects the progress calls of one send in order. The function from sink() holds a pointer to
// this object, so the object must stay in place and outlive the send.
struct Recorded {
    std::vector<std::pair<int, QString>> steps;
    MailProgress sink()
    {
        return [this](int v, const QString& s) { steps.emplace_back(v, s); };
    }
    std::vector<int> values() const
    {
        std::vector<int> v;
        for (const auto& s : steps)
            v.push_back(s.first);
        return v;
    }
};

// Header lines of a raw message (up to the first blank line), unfolded.
QList<QByteArray> headerLines(const QByteArray& raw)
{
    QList<QByteArray> out;
    for (const QByteArray& line : raw.left(raw.indexOf("\r\n\r\n")).split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        // A line starting with a blank continues the header before it (folding). It is joined with
        // its leading blank kept, so a long value reads as one line with its words still apart.
        if (!out.isEmpty() && (l.startsWith(' ') || l.startsWith('\t')))
            out.last() += l;
        else
            out << l;
    }
    return out;
}

// Matches names without regard to case and returns the trimmed values in message order. A header
// that occurs twice gives two entries, which is how the tests notice one too many.
QList<QByteArray> headersNamed(const QByteArray& raw, const QByteArray& name)
{
    QList<QByteArray> out;
    for (const QByteArray& l : headerLines(raw))
        if (l.toLower().startsWith(name.toLower() + ':'))
            out << l.mid(name.size() + 1).trimmed();
    return out;
}

// Decodes base64 encoded words and joins the pieces. The blanks between words are dropped, because
// a blank between two encoded words is not part of the text; a plain value of several words would
// therefore lose its blanks. The prefix takes 10 characters and the end mark 2, hence size - 12.
QString decodeWords(const QByteArray& value)
{
    QString out;
    for (const QByteArray& w : value.split(' '))
        out += (w.startsWith("=?UTF-8?B?") && w.endsWith("?="))
            ? QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12)))
            : QString::fromUtf8(w);
    return out;
}

QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

// The server's record keeps part contents as base64, so bytes that are not text survive the JSON.
// Index 0 is the body; attachments follow in the order given.
QByteArray partData(const QJsonObject& record, int i)
{
    return QByteArray::fromBase64(record["parts"].toArray()[i].toObject()["data_b64"].toString().toLatin1());
}

class SmtpTransportTest : public WithSmtpServers<SmtpTransportTest> {
protected:
    void SetUp() override
    {
        requireServers();
        ASSERT_TRUE(files.isValid());
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The file lives in the fixture's temporary folder. QFile closes on return, so the bytes
        // are on disk before the transport opens the path.
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // A valid message that each test changes where it needs to. The Bcc is the sending account
    // itself, so an unchanged message has two envelope recipients.
    static MailMessage receiptMail()
    {
        MailMessage m;
        m.fromName = "Sunrise PG";
        m.fromAddress = SmtpTestServers::kUser;
        m.toName = "Ravi Kumar";
        m.toAddress = "ravi@example.com";
        m.bcc = SmtpTestServers::kUser;
        m.subject = "Receipt Copy";
        m.body = "Dear Ravi\r\nThanks";
        return m;
    }

    QTemporaryDir files;
};

TEST_F(SmtpTransportTest, DeliversHeadersBodyAndAttachmentsIntact)
{
    QByteArray binary;
    // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, among them
    // NUL, CR and LF. An attachment handled as text would not come back equal.
    for (int i = 0; i < 5000; ++i)
        binary += char(i * 7 % 256);
    const QByteArray notes = QString::fromUtf8("Room 101 A\r\nRent ₹5000\n").toUtf8();

    MailMessage m = receiptMail();
    // Cc separates its addresses with a comma and uses a display name, Bcc separates them with a
    // semicolon. Both forms must end up as single envelope recipients.
    m.cc = "cc1@example.com, Owner <owner@example.com>";
    m.bcc = "pg.account@example.com;audit@example.com";
    // Each line is one that mail handling tends to alter: a leading dot (doubled on the wire in
    // SMTP), a line starting with From, non-ASCII text, a line of blanks only, and blanks at line
    // ends.
    m.body = QString::fromUtf8("Dear Ravi Kumar\r\n\r\n.a line with a leading dot\r\n"
                               "From the desk\r\nRent Rs. 5000 & ₹ sign\r\n"
                               "   \r\nThanking you \r\nRegards \r\nTel: 1 Email: x@y\r\n");
    m.attachments = {writeFile("1 Ravi Kumar.pdf", binary), writeFile("notes.txt", notes),
                     writeFile("empty.bin", {})};

    const int before = servers->storedCount();
    Recorded progress;
    const MailResult r = sendEmail(m, servers->settings(), progress.sink());
    ASSERT_TRUE(r.ok) << r.summary().toStdString();
    EXPECT_EQ(r.smtpCode, 250);
    EXPECT_TRUE(r.serverReply.startsWith("250 ")) << r.serverReply.toStdString();
    ASSERT_EQ(servers->storedCount(), before + 1);

    const QByteArray raw = servers->storedRaw(before + 1);
    EXPECT_EQ(headersNamed(raw, "To"), QList<QByteArray>{"Ravi Kumar<ravi@example.com>"});
    EXPECT_EQ(headersNamed(raw, "From"), QList<QByteArray>{"Sunrise PG<pg.account@example.com>"});
    EXPECT_EQ(headersNamed(raw, "Cc"), QList<QByteArray>{"cc1@example.com, Owner <owner@example.com>"});
    EXPECT_EQ(headersNamed(raw, "Subject"), QList<QByteArray>{"Receipt Copy"});
    // Bcc addresses belong in the envelope only. The envelope list below has both of them, while
    // the message that every recipient can read names neither in a header.
    EXPECT_TRUE(headersNamed(raw, "Bcc").isEmpty());
    EXPECT_FALSE(raw.contains("audit@example.com"));
    EXPECT_EQ(headersNamed(raw, "Date").size(), 1);

    const QJsonObject rec = servers->storedRecord(before + 1);
    EXPECT_EQ(rec["mail_from"].toString(), SmtpTestServers::kUser);
    // The envelope order is To, then Cc, then Bcc, with display names stripped.
    EXPECT_EQ(strings(rec["rcpt_tos"]),
              (QStringList{"ravi@example.com", "cc1@example.com", "owner@example.com",
                           "pg.account@example.com", "audit@example.com"}));
    EXPECT_EQ(rec["login"].toString(), SmtpTestServers::kUser);
    EXPECT_EQ(rec["mechanism"].toString(), "LOGIN");

    const QJsonArray parts = rec["parts"].toArray();
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].toObject()["content_type"].toString(), "text/plain");
    EXPECT_EQ(partData(rec, 0), m.body.toUtf8());
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), "1 Ravi Kumar.pdf");
    EXPECT_EQ(partData(rec, 1), binary);
    EXPECT_EQ(parts[2].toObject()["filename"].toString(), "notes.txt");
    EXPECT_EQ(partData(rec, 2), notes);
    EXPECT_EQ(parts[3].toObject()["filename"].toString(), "empty.bin");
    EXPECT_EQ(partData(rec, 3), QByteArray());

    // 75 comes once for each of the three attachments. The test without attachments expects the
    // same row with the 75s left out: 20, 30, 50, 60, 90, 100.
    EXPECT_EQ(progress.values(), (std::vector<int>{20, 30, 50, 60, 75, 75, 75, 90, 100}));
    EXPECT_EQ(progress.steps.front().second, kMailStatusConnecting);
    EXPECT_EQ(progress.steps[2].second, kMailStatusSending);
    EXPECT_EQ(progress.steps[4].second, kMailStatusAttachments);
}

TEST_F(SmtpTransportTest, WithoutAttachmentsTheBodyGoesAlone)
{
    const int before = servers->storedCount();
    Recorded progress;
    const MailResult r = SmtpMailTransport(servers->settings()).send(receiptMail(), progress.sink());
    ASSERT_TRUE(r.ok) << r.summary().toStdString();
    const QJsonObject rec = servers->storedRecord(before + 1);
    ASSERT_EQ(rec["parts"].toArray().size(), 1);
    EXPECT_EQ(partData(rec, 0), QByteArray("Dear Ravi\r\nThanks"));
    EXPECT_EQ(progress.values(), (std::vector<int>{20, 30, 50, 60, 90, 100}));
    EXPECT_EQ(progress.steps.back().second, kMailStatusSending);
}

TEST_F(SmtpTransportTest, FieldsCannotAddHeadersOrRecipients)
{
    // Line breaks are removed from the fields, not turned into blanks, so the text after a break
    // stays inside its own header value. "Ravi", CR, LF, "X-Injected: 1" becomes RaviX-Injected:
    // 1, which is put in quotes because of the colon.
    MailMessage m = receiptMail();
    m.toName = "Ravi\r\nX-Injected: 1";
    m.toAddress = " ravi@example.com\r\n";
    m.fromName = "Sunrise\nBcc: evil@example.com";
    m.subject = "Receipt Copy\r\nBcc: evil@example.com\r\n\r\nforged body";
    m.bcc = "";
    const int before = servers->storedCount();
    const MailResult r = sendEmail(m, servers->settings());
    ASSERT_TRUE(r.ok) << r.summary().toStdString();

    const QByteArray raw = servers->storedRaw(before + 1);
    EXPECT_EQ(headersNamed(raw, "To"), QList<QByteArray>{"\"RaviX-Injected: 1\"<ravi@example.com>"});
    EXPECT_EQ(headersNamed(raw, "Subject"),
              QList<QByteArray>{"Receipt CopyBcc: evil@example.comforged body"});
    EXPECT_TRUE(headersNamed(raw, "X-Injected").isEmpty());
    EXPECT_TRUE(headersNamed(raw, "Bcc").isEmpty());
    // The address that was written into the subject and the sender name must not reach the
    // envelope either.
    EXPECT_EQ(strings(servers->storedRecord(before + 1)["rcpt_tos"]), QStringList{"ravi@example.com"});
}

TEST_F(SmtpTransportTest, NonAsciiNamesAndSubjectArriveReadable)
{
    MailMessage m = receiptMail();
    m.toName = QString::fromUtf8("Śrī Devi");
    m.subject = QString::fromUtf8("Welcome to Ānanda PG – ₹");
    const int before = servers->storedCount();
    ASSERT_TRUE(sendEmail(m, servers->settings()).ok);
    const QByteArray raw = servers->storedRaw(before + 1);
    const QList<QByteArray> to = headersNamed(raw, "To");
    ASSERT_EQ(to.size(), 1);
    // The name is sent as encoded words, with the address left as plain text after them. Cutting
    // at the first < gives decodeWords just the name.
    EXPECT_TRUE(to[0].endsWith("?=<ravi@example.com>")) << to[0].constData();
    EXPECT_EQ(decodeWords(to[0].left(to[0].indexOf('<'))), m.toName);
    EXPECT_EQ(decodeWords(headersNamed(raw, "Subject").value(0)), m.subject);
}

// What a failure case may change before sending.
struct FailureSetup {
    // The references lead to the locals of the running test, so a change made here is what
    // sendEmail gets. The folder and the servers are there to read from.
    SmtpSettings& settings;
    MailMessage& message;
    const QTemporaryDir& dir;
    const SmtpTestServers& servers;
    int silentPort; // accepts connections, never answers
};

// One way to fail: change is applied to good settings and a good message, so the failure comes
// from that change alone.
struct FailureCase {
    const char* name;
    std::function<void(FailureSetup&)> change;
    const char* errorContains; // in summary()
    qint64 withinMs = 15000; // the whole exchange, closing included
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class SmtpFailureTest : public SmtpTransportTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SmtpFailureTest, FailsWithinItsTimeOutAndStoresNothing)
{
    SmtpSettings s = servers->settings();
    MailMessage m = receiptMail();
    SilentListener silent;
    FailureSetup setup{s, m, files, *servers, silent.port()};
    GetParam().change(setup);

    const int before = servers->storedCount();
    Recorded progress;
    QElapsedTimer clock;
    clock.start();
    const MailResult r = sendEmail(m, s, progress.sink());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.summary().contains(GetParam().errorContains)) << r.summary().toStdString();
    EXPECT_LT(clock.elapsed(), GetParam().withinMs);
    EXPECT_EQ(servers->storedCount(), before);
    ASSERT_FALSE(progress.steps.empty());
    // In a successful send 90 follows the body and attachments. A failed one must stop short of
    // it, even when the server took the message but did not confirm it.
    EXPECT_LT(progress.steps.back().first, 90);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpFailureTest,
    ::testing::Values(
        FailureCase{"WrongPassword", [](FailureSetup& f) { f.settings.password = "wrong"; }, "535"},
        FailureCase{"ServerDown", [](FailureSetup& f) { f.settings.port = closedLocalPort(); }, ""},
        FailureCase{"UntrustedCertificate", [](FailureSetup& f) { f.settings.caFile.clear(); }, ""},
        FailureCase{"CertificateForAnotherHost",
                    [](FailureSetup& f) { f.settings = f.servers.mismatchedHostSettings(); }, ""},
        FailureCase{"SilentServer",
                    [](FailureSetup& f) {
                        f.settings.port = f.silentPort;
                        f.settings.connectTimeoutMs = 1000;
                    },
                    ""},
        FailureCase{"SilentAfterHandshake",
                    [](FailureSetup& f) {
                        f.settings = f.servers.silentAfterHandshakeSettings();
                        // With a minute for connecting and the total limit set to 0, the stall
                        // limit of 1 second is the one that can end this case within the default
                        // 15 seconds.
                        f.settings.connectTimeoutMs = 60000;
                        f.settings.stallTimeoutSec = 1;
                        f.settings.totalTimeoutMs = 0;
                    },
                    ""},
        FailureCase{"MessageNeverConfirmed",
                    [](FailureSetup& f) {
                        f.message.toAddress = "hold-confirmation@example.com";
                        // The reply is awaited for 3 seconds. A second wait of that length while
                        // closing would make it 6, which the bound of 4500 ms catches.
                        f.settings.stallTimeoutSec = 3;
                        f.settings.totalTimeoutMs = 0;
                    },
                    // The limit holds once: closing does not wait for another time-out.
                    "The mail server 127.0.0.1 took the message but did not confirm it within 3 seconds.",
                    4500},
        FailureCase{"MissingAttachment",
                    [](FailureSetup& f) { f.message.attachments = {f.dir.filePath("gone.pdf")}; },
                    "gone.pdf"},
        FailureCase{"NoRecipientAddress", [](FailureSetup& f) { f.message.toAddress = "  "; }, "recipient"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
