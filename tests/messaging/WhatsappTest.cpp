// WhatsApp beside SMS: the Business Cloud API against a local HTTPS peer of our own that
// speaks its request and answer shapes (TLS checked against the peer's throw-away
// certificate), the outbox channel, the per-kind routing, click-to-chat links, the settings
// and the --test-whatsapp command.

#include "MessagingFixture.h"
#include "support/PeerProcess.h"
#include "support/ProgramRun.h"
#include "support/TestInstallation.h"

#include "core/Db.h"
#include "core/MessageRouting.h"
#include "core/OutboxStore.h"
#include "core/SecretBox.h"
#include "messaging/OutboxSender.h"
#include "messaging/WhatsappApi.h"
#include "messaging/WhatsappSending.h"
#include "setup/BusinessSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kv;
using namespace msgtest;

namespace {

// The tests search stored rows, error texts and program output for this exact text to show that
// the token stays out of them.
const QString kToken = QStringLiteral("EAAGm0PX4ZCpsBA7f3a9cTestToken");
const QString kPhoneId = QStringLiteral("1098765432");
const QString kSmsCode = "http://127.0.0.1:%1/send?user=(USERID)&password=(PASSWORD)"
                         "&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)&fl=0";

// Builds an error answer in the API's shape. error_data is added only when details are given, so
// the table covers errors with and without that longer explanation.
QJsonObject apiError(qint64 code, const QString& message, const QString& details = {})
{
    QJsonObject e{{"message", message}, {"type", "OAuthException"}, {"code", code}, {"fbtrace_id", "AbC"}};
    if (!details.isEmpty())
        e.insert("error_data", QJsonObject{{"messaging_product", "whatsapp"}, {"details", details}});
    return {{"error", e}};
}

// The peer, and what it answers to some numbers: the error kinds of the API.
struct ErrorKind {
    // One kind of error. The peer answers a message to the number in to with status and body;
    // expected and reasonHas are what the client must make of that answer.
    const char* name;
    const char* to;
    int status;
    QJsonObject body;
    SendOutcome::Kind expected;
    const char* reasonHas;
};

const std::vector<ErrorKind>& errorKinds()
{
    // Built on the first call and then shared by the peer's set-up and the test, so both work from
    // the same rows. The HTTP status alone does not decide the outcome: 131047 and 131056 both
    // come with 400, yet the first is refused for good and the second is tried again.
    static const std::vector<ErrorKind> kinds = {
        {"permission", "910000000403", 403,
         apiError(10, "(#10) Application does not have permission for this action"), SendOutcome::Refused,
         "refused the access token"},
        {"rate limit", "910000000429", 429, apiError(130429, "(#130429) Rate limit hit"), SendOutcome::Retry,
         "Rate limit hit"},
        {"server error", "910000000500", 500, apiError(1, "An unknown error occurred"), SendOutcome::Retry,
         "HTTP 500"},
        {"unavailable", "910000000503", 503, QJsonObject{}, SendOutcome::Retry, "HTTP 503"},
        {"24 hours", "910000131047", 400,
         apiError(131047, "(#131047) Re-engagement message",
                  "Message failed to send because more than 24 hours have passed since the customer last "
                  "replied to this number."),
         SendOutcome::Refused, "more than 24 hours have passed"},
        {"not on WhatsApp", "910000131026", 400, apiError(131026, "(#131026) Message Undeliverable."),
         SendOutcome::Refused, "Message Undeliverable"},
        {"template missing", "910000132001", 404,
         apiError(132001, "(#132001) Template name does not exist in the translation"), SendOutcome::Refused,
         "Template name does not exist"},
        {"template paused", "910000132015", 400, apiError(132015, "(#132015) Template is paused"),
         SendOutcome::Refused, "Template is paused"},
        {"pair rate limit", "910000131056", 400,
         apiError(131056, "(#131056) (Business Account, Consumer Account) pair rate limit hit"),
         SendOutcome::Retry, "pair rate limit"},
    };
    return kinds;
}

class WhatsappPeer {
public:
    // The order matters: the certificate and the answers file must exist before the peer starts,
    // since it is given their paths. A file that cannot be written returns false with no text in
    // error, and the fixture then puts in a general one.
    bool start(QString* error)
    {
        if (!makeTestCertificate(cert(), dir.filePath("c.key"), "IP:127.0.0.1,DNS:localhost", error))
            return false;
        QJsonObject answers;
        // Keyed by recipient number, so a test picks the answer it wants by choosing whom it
        // writes to.
        for (const ErrorKind& k : errorKinds())
            answers.insert(k.to, QJsonObject{{"status", k.status}, {"body", k.body}});
        QFile f(dir.filePath("answers.json"));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(answers).toJson()) < 0)
            return false;
        // Closing writes out what QFile still buffers; the peer could otherwise read a cut-off
        // file.
        f.close();
        if (!peer.start("whatsapp_peer.py",
                        {"--cert", cert(), "--key", dir.filePath("c.key"), "--log", log(), "--token", kToken,
                         "--answers", dir.filePath("answers.json")})) {
            *error = peer.error();
            return false;
        }
        return true;
    }
    QString cert() const { return dir.filePath("c.pem"); }
    QString log() const { return dir.filePath("requests.jsonl"); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1/v21.0").arg(peer.port()); }
    // Settings that reach this peer: its own certificate as the trusted one, and short time limits
    // so that a hanging request fails the test soon. Tests copy them and change one value.
    WhatsappApiSettings settings() const
    {
        WhatsappApiSettings s;
        s.base = base();
        s.phoneNumberId = kPhoneId;
        s.token = kToken;
        s.caFile = cert();
        s.connectTimeoutMs = 3000;
        s.requestTimeoutMs = 10000;
        return s;
    }
    // The log holds one JSON object per line, oldest first. The empty piece after the last line
    // break is skipped, and a log that cannot be opened counts as no requests.
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> out;
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }
    QByteArray logBytes() const
    {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before the process on purpose: members are destroyed in reverse order, so the peer
    // ends before its folder with certificate and log is removed.
    QTemporaryDir dir;
    PeerProcess peer;
};

// One peer serves the whole suite, so its log grows from test to test. SetUp remembers the log's
// length and newRequests() returns what came after it.
class WhatsappApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        peer = new WhatsappPeer;
        QString error;
        // A failure is kept as text here and reported by SetUp, so each test fails with the reason
        // and does not use a peer that is not running.
        if (!peer->start(&error))
            startError = error.isEmpty() ? QStringLiteral("the WhatsApp peer did not start") : error;
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        seen = peer->requests().size();
    }
    // The requests that arrived since the test began.
    std::vector<QJsonObject> newRequests() const
    {
        // With seen at 2 and five requests in the log, the last three are returned. A test that
        // sends in several rounds sets seen again before each one.
        std::vector<QJsonObject> all = peer->requests();
        return {all.begin() + qsizetype(seen), all.end()};
    }

    static inline WhatsappPeer* peer = nullptr;
    static inline QString startError;
    size_t seen = 0;
};

// Quotes, an apostrophe and an ampersand: the quotes need a backslash in JSON, the other two must
// stay as they are.
const QString kName = QStringLiteral("Ravi \"Chotu\" D'Souza & Co");
const QString kCity = QStringLiteral("ಬೆಂಗಳೂರು"); // non-ASCII: Kannada

// Bytes can be compared because QJsonObject keeps its keys sorted, which is why "components"
// stands before "language" and "name" here whatever the order they were put in.
TEST(WhatsappJson, TemplateTextAndDocumentBodiesAreExact)
{
    EXPECT_EQ(whatsapp::templateJson("919876543210", "welcome", "en_US", {kName, "Sunrise & Sons PG", kCity}),
              QByteArray(
                  R"({"messaging_product":"whatsapp","recipient_type":"individual","template":{"components":)"
                  R"([{"parameters":[{"text":"Ravi \"Chotu\" D'Souza & Co","type":"text"},)"
                  R"({"text":"Sunrise & Sons PG","type":"text"},{"text":"ಬೆಂಗಳೂರು","type":"text"}],)"
                  R"("type":"body"}],"language":{"code":"en_US"},"name":"welcome"},)"
                  R"("to":"919876543210","type":"template"})"));
    // A template without values has no components at all.
    EXPECT_EQ(
        whatsapp::templateJson("919876543210", "hello_world", "en", {}),
        QByteArray(
            R"({"messaging_product":"whatsapp","recipient_type":"individual","template":)"
            R"({"language":{"code":"en"},"name":"hello_world"},"to":"919876543210","type":"template"})"));
    // The text holds one backslash and a real line break. In the JSON they become a doubled
    // backslash and \n, while the Kannada letters go out as plain UTF-8.
    EXPECT_EQ(whatsapp::textJson("919876543210", "Dear " + kName + " \\ in " + kCity + "\nline two"),
              QByteArray(R"({"messaging_product":"whatsapp","recipient_type":"individual","text":{"body":)"
                         R"("Dear Ravi \"Chotu\" D'Souza & Co \\ in ಬೆಂಗಳೂರು\nline two","preview_url":false},)"
                         R"("to":"919876543210","type":"text"})"));
    EXPECT_EQ(
        whatsapp::documentJson("919876543210", "media.7", "AR0012.pdf", "Receipt & thanks"),
        QByteArray(R"({"document":{"caption":"Receipt & thanks","filename":"AR0012.pdf","id":"media.7"},)"
                   R"("messaging_product":"whatsapp","recipient_type":"individual","to":"919876543210",)"
                   R"("type":"document"})"));
}

TEST_F(WhatsappApiTest, PostsTheJsonWithTheBearerTokenAndKeepsTheMessageId)
{
    WhatsappSend m;
    m.to = "919876543210";
    m.templateName = "welcome";
    m.language = "en";
    m.parameters = {kName, kCity};
    const WhatsappAnswer a = whatsapp::send(peer->settings(), m);
    ASSERT_TRUE(a.ok()) << a.summary().toStdString();
    const auto got = newRequests();
    ASSERT_EQ(got.size(), 1u);
    const QJsonObject r = got[0];
    EXPECT_EQ(r["path"].toString(), "/v21.0/" + kPhoneId + "/messages");
    const QJsonObject headers = r["headers"].toObject();
    EXPECT_EQ(headers["authorization"].toString(), "Bearer " + kToken);
    EXPECT_EQ(headers["content-type"].toString(), "application/json");
    // The body on the wire must be the very bytes of templateJson(), so the exact checks on that
    // function hold for sent messages too.
    EXPECT_EQ(r["body"].toString().toUtf8(), whatsapp::templateJson(m.to, "welcome", "en", m.parameters));
    EXPECT_EQ(r["json"]
                  .toObject()["template"]
                  .toObject()["components"]
                  .toArray()[0]
                  .toObject()["parameters"]
                  .toArray()[0]
                  .toObject()["text"]
                  .toString(),
              kName);
    EXPECT_TRUE(a.id.startsWith("wamid.")) << a.id.toStdString();
    // The id has to survive the step from API answer to outcome, since the outbox stores it from
    // there.
    EXPECT_EQ(whatsappOutcome(a).providerId, a.id);
}

TEST_F(WhatsappApiTest, UploadsTheDocumentThenSendsItById)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("AR0012.pdf");
    // The bytes 01, 02 and FF are in here because FF cannot occur in UTF-8: a document passed
    // through a string on its way would come back changed.
    const QByteArray bytes("%PDF-1.4\n% receipt \x01\x02\xff bytes\n");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The same document goes out in two ways: without a template name as a document message with a
    // caption, and with one as a header component of the template.
    struct Case {
        const char* templateName;
        const char* documentPath; // where the id is expected in the message
    } cases[] = {{"", "document"}, {"receipt_copy", "template"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documentPath);
        // Moves the mark forward for each case; otherwise the second round would also see the two
        // requests of the first.
        seen = peer->requests().size();
        WhatsappSend m;
        m.to = "919876543210";
        m.text = "Receipt AR 12 & thanks";
        m.templateName = c.templateName;
        m.parameters = {"Ravi", "5000"};
        m.documentPath = pdf;
        const WhatsappAnswer a = whatsapp::send(peer->settings(), m);
        ASSERT_TRUE(a.ok()) << a.summary().toStdString();
        const auto got = newRequests();
        // The upload comes first because the message has to name the id that the upload returned.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0]["path"].toString(), "/v21.0/" + kPhoneId + "/media");
        EXPECT_EQ(got[0]["headers"].toObject()["authorization"].toString(), "Bearer " + kToken);
        std::map<QString, QJsonObject> parts;
        // Indexed by form field name, so the checks do not depend on the order of the parts.
        for (const QJsonValue& p : got[0]["parts"].toArray())
            parts[p.toObject()["name"].toString()] = p.toObject();
        EXPECT_EQ(QByteArray::fromBase64(parts["messaging_product"]["data_b64"].toString().toLatin1()),
                  "whatsapp");
        EXPECT_EQ(QByteArray::fromBase64(parts["type"]["data_b64"].toString().toLatin1()), "application/pdf");
        EXPECT_EQ(parts["file"]["filename"].toString(), "AR0012.pdf");
        EXPECT_EQ(parts["file"]["content_type"].toString(), "application/pdf");
        EXPECT_EQ(QByteArray::fromBase64(parts["file"]["data_b64"].toString().toLatin1()), bytes);

        // The peer numbers an upload by its place in the log. With four requests logged before
        // this case the upload is the fifth, and its id is media.5.
        const QString mediaId = QStringLiteral("media.%1").arg(seen + 1);
        const QJsonObject sent = got[1]["json"].toObject();
        if (QLatin1String(c.documentPath) == QLatin1String("document")) {
            const QJsonObject doc = sent["document"].toObject();
            EXPECT_EQ(sent["type"].toString(), "document");
            EXPECT_EQ(doc["id"].toString(), mediaId);
            EXPECT_EQ(doc["filename"].toString(), "AR0012.pdf");
            EXPECT_EQ(doc["caption"].toString(), m.text);
        } else {
            const QJsonArray components = sent["template"].toObject()["components"].toArray();
            // The document sits in the header component and the text values in the body, in that
            // order. A template message has no caption, so m.text is not looked for here.
            ASSERT_EQ(components.size(), 2);
            EXPECT_EQ(components[0].toObject()["type"].toString(), "header");
            const QJsonObject doc =
                components[0].toObject()["parameters"].toArray()[0].toObject()["document"].toObject();
            EXPECT_EQ(doc["id"].toString(), mediaId);
            EXPECT_EQ(components[1].toObject()["type"].toString(), "body");
        }
    }
}

TEST_F(WhatsappApiTest, EachErrorKindIsClassedWithTheApisOwnMessage)
{
    for (const ErrorKind& k : errorKinds()) {
        SCOPED_TRACE(k.name);
        WhatsappSend m;
        m.to = k.to;
        m.text = "Hello";
        // Goes through both steps: send() brings back the API's answer and whatsappOutcome() turns
        // it into Refused or Retry, which decides whether the message is tried again.
        const SendOutcome o = whatsappOutcome(whatsapp::send(peer->settings(), m));
        EXPECT_EQ(o.kind, k.expected) << o.reason.toStdString();
        EXPECT_TRUE(o.reason.contains(QLatin1String(k.reasonHas))) << o.reason.toStdString();
    }
    // A token the API does not take: refused at once, and the token is in no word of it.
    WhatsappApiSettings wrong = peer->settings();
    // The peer was started with kToken as the one it accepts, so this one gets a 401. The reason
    // must name the token as the cause without quoting it.
    wrong.token = "EAAGwrongTokenValue123";
    WhatsappSend m;
    m.to = "919876543210";
    m.text = "Hello";
    const SendOutcome refused = whatsappOutcome(whatsapp::send(wrong, m));
    EXPECT_EQ(refused.kind, SendOutcome::Refused);
    EXPECT_TRUE(refused.reason.contains("refused the access token")) << refused.reason.toStdString();
    EXPECT_TRUE(refused.reason.contains("HTTP 401")) << refused.reason.toStdString();
    EXPECT_FALSE(refused.reason.contains(wrong.token));
    // No server: tried again later.
    WhatsappApiSettings gone = peer->settings();
    // A port with no listener gives no HTTP answer at all, which may pass, so the outcome is Retry
    // and not Refused.
    gone.base = QStringLiteral("https://127.0.0.1:%1/v21.0").arg(closedLocalPort());
    EXPECT_EQ(whatsappOutcome(whatsapp::send(gone, m)).kind, SendOutcome::Retry);
    // A certificate the client does not trust: no message goes, none is accepted.
    WhatsappApiSettings untrusted = peer->settings();
    // Without the CA file the peer's own certificate has no trusted issuer and the TLS handshake
    // fails. Status 0 shows that no HTTP exchange took place.
    untrusted.caFile.clear();
    const WhatsappAnswer a = whatsapp::send(untrusted, m);
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(a.httpStatus, 0);
}

// settingsProblem() returns an empty string when the settings can be used, and a sentence
// otherwise. Each value is put right before the next is spoiled, so each check sees one problem at
// a time.
TEST(WhatsappApiSettingsTest, PlainHttpAndMissingValuesAreRefusedBeforeSending)
{
    WhatsappApiSettings s;
    s.base = "http://127.0.0.1:1/v21.0";
    s.phoneNumberId = kPhoneId;
    s.token = kToken;
    EXPECT_TRUE(whatsapp::settingsProblem(s).contains("https://"));
    s.base = "https://graph.example/v21.0";
    EXPECT_TRUE(whatsapp::settingsProblem(s).isEmpty());
    s.token.clear();
    EXPECT_TRUE(whatsapp::settingsProblem(s).contains("access token"));
    s.token = kToken;
    s.phoneNumberId.clear();
    EXPECT_TRUE(whatsapp::settingsProblem(s).contains("phone number id"));
}

TEST(ChatLinkTest, TheTextIsPercentEncoded)
{
    // Letters, digits and - _ . ~ stay, everything else in these rows is encoded byte by byte in
    // UTF-8. A blank becomes %20 and not +, and each Kannada character takes three bytes, as in
    // %E0%B2%B0.
    const struct {
        const char* text;
        const char* query;
    } cases[] = {
        {"Hello", "Hello"},
        {"Rent Rs. 5000 due", "Rent%20Rs.%205000%20due"},
        {"A & B", "A%20%26%20B"},
        {"#101 A=ok?", "%23101%20A%3Dok%3F"},
        {"+91 50%", "%2B91%2050%25"},
        {"line\nnext", "line%0Anext"},
        {"D'Souza \"Chotu\"", "D%27Souza%20%22Chotu%22"},
        {"ರವಿ", "%E0%B2%B0%E0%B2%B5%E0%B2%BF"},
        {"a-b_c.d~e", "a-b_c.d~e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(chatLink("919876543210", QString::fromUtf8(c.text)).toStdString(),
                  std::string("https://wa.me/919876543210?text=") + c.query);
    }
}

// An installation whose messages may go by WhatsApp.
struct WhatsappInstallation {
    // The database and the context live in inst. Tests that really send set the peer's address and
    // certificate in inst.ctx.install themselves; configure() does not.
    kvtest::TestInstallation inst;

    // The business row must be written first, because the WhatsApp values are saved into that same
    // row, found by its rowid. The reload at the end brings both into the settings snapshot. The
    // default port 1 suits tests that send no SMS.
    void configure(const WhatsappSettings& wa, bool smsOn = true, int smsPort = 1)
    {
        Business b;
        b.smsSend = smsOn ? "Yes" : "No";
        b.smsCode = kSmsCode.arg(smsPort);
        writeBusiness(inst.db(), b);
        const QVariant row = inst.db().first("SELECT rowid AS R FROM PGDetails").value(u"R");
        message_channels::save(inst.db(), row, wa, inst.ctx.secrets.passwordKey);
        inst.reloadSettings();
    }
    // The bed goes into RoomNo, which is where the routing looks up a tenant's WhatsApp number. An
    // empty whatsapp stands for a tenant without a number of that kind.
    void addTenant(const QString& bed, const QString& name, const QString& mobile, const QString& whatsapp)
    {
        inst.db().exec(
            "INSERT INTO TenantDetails (FormNo, StudentName, Mobile, WhatsappMobile, RoomNo, Status) "
            "VALUES ('1', ?, ?, ?, ?, 'Active')",
            {name, mobile, whatsapp, bed});
    }
};

// Sets the channels of one kind; the others keep their defaults. Account and token are filled in,
// so with the Cloud API way the result is complete enough to send.
WhatsappSettings choose(MessageKind kind, const char* channels, WhatsappWay way = WhatsappWay::CloudApi)
{
    WhatsappSettings s;
    s.way = way;
    s.phoneNumberId = kPhoneId;
    s.accessToken = kToken;
    s.of(kind) = KindChannels::fromChannelsText(QLatin1String(channels));
    return s;
}

TEST(MessageRoutingTest, EachKindGoesOnItsChannels)
{
    // smsOn is the general SMS switch. It stops the SMS of a receipt but not its WhatsApp message:
    // "Both" with the switch off leaves WhatsApp alone.
    const struct {
        MessageKind kind;
        const char* channels;
        bool smsOn;
        bool sms;
        bool whatsapp;
    } cases[] = {
        {MessageKind::Receipt, "SMS", true, true, false},
        {MessageKind::Receipt, "SMS", false, false, false},
        {MessageKind::Receipt, "WhatsApp", true, false, true},
        {MessageKind::Receipt, "Both", true, true, true},
        {MessageKind::Receipt, "Both", false, false, true},
        // Due reminders go by SMS whatever the switch says, as they always did.
        {MessageKind::DueReminder, "SMS", false, true, false},
        {MessageKind::DueReminder, "Both", false, true, true},
        {MessageKind::Birthday, "WhatsApp", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(messageKindName(c.kind).toStdString()) + " " + c.channels);
        // The snapshot is made by hand, as channelsFor() decides from its values and needs no
        // database.
        SettingsSnapshot s;
        s.smsOn = c.smsOn;
        s.whatsapp = choose(c.kind, c.channels);
        const MessageRoute r = channelsFor(s, c.kind);
        EXPECT_EQ(r.sms, c.sms);
        EXPECT_EQ(r.whatsapp, c.whatsapp);
    }
    // A kind never chosen in setup goes by SMS only: nothing changes for an older installation.
    SettingsSnapshot s;
    s.smsOn = true;
    EXPECT_TRUE(channelsFor(s, MessageKind::Welcome).sms);
    EXPECT_FALSE(channelsFor(s, MessageKind::Welcome).whatsapp);
}

// The message carries just the mobile; the WhatsApp number is looked up by bed. Asha has none, so
// her mobile is used for both channels. Mona's admission is already closed, and her own WhatsApp
// number must still be found.
TEST(MessageRoutingTest, WhatsappGoesToTheWhatsappNumberElseTheMobile)
{
    WhatsappInstallation w;
    w.configure(choose(MessageKind::Receipt, "Both"));
    w.addTenant("101 A", "Ravi", "9876543210", "9123456789");
    w.addTenant("102 B", "Asha", "9000000002", "");
    // A settlement closes the admission in the transaction that hands over its message.
    w.addTenant("103 C", "Mona", "9000000003", "9333333333");
    w.inst.db().exec("UPDATE TenantDetails SET Status = 'De-Activate' WHERE RoomNo = '103 C'");
    // std::map iterates in key order, so the beds are handled as 101 A, 102 B, 103 C and the rows
    // get their ids in that order, the SMS before the WhatsApp message.
    const std::map<QString, QString> mobiles{
        {"101 A", "9876543210"}, {"102 B", "9000000002"}, {"103 C", "9000000003"}};
    Outbox outbox;
    for (const auto& [bed, mobile] : mobiles) {
        TenantMessage m;
        m.kind = MessageKind::Receipt;
        m.bed = bed;
        m.mobile = mobile;
        m.text = "Receipt";
        m.parameters = {"Ravi", "5000"};
        addTenantMessage(w.inst.db(), w.inst.ctx.settings, outbox, m);
    }
    outbox.store(w.inst.db());
    QStringList got;
    for (const Row& r :
         w.inst.db().query("SELECT Channel, Recipient, Parameters FROM Outbox ORDER BY OutboxId"))
        got << r.text(u"Channel") + ' ' + r.text(u"Recipient");
    EXPECT_EQ(got,
              QStringList({"sms 9876543210", "whatsapp 9123456789", "sms 9000000002", "whatsapp 9000000002",
                           "sms 9000000003", "whatsapp 9333333333"}));
    // Row 2 is the WhatsApp message for 101 A. Its template values must come back as separate
    // entries, since the sender builds the request from the stored row.
    EXPECT_EQ(outbox::find(w.inst.db(), 2)->parameters, QStringList({"Ravi", "5000"}));
}

// With click-to-chat a person sends the message, so the outbox hands back a link and stores no
// WhatsApp row that the sender would pick up.
TEST(MessageRoutingTest, ClickToChatIsOfferedNotStored)
{
    WhatsappInstallation w;
    w.configure(choose(MessageKind::Intimation, "Both", WhatsappWay::ClickToChat));
    w.addTenant("101 A", "Ravi", "9876543210", "9123456789");
    Outbox outbox;
    TenantMessage m;
    m.kind = MessageKind::Intimation;
    m.name = "Ravi";
    m.bed = "101 A";
    m.mobile = "9876543210";
    m.text = "We confirmed to have your intimation for room no 101 A";
    addTenantMessage(w.inst.db(), w.inst.ctx.settings, outbox, m);
    EXPECT_EQ(outbox.store(w.inst.db()), 1); // the SMS only
    ASSERT_EQ(outbox.chatOffers().size(), 1u);
    const ChatOffer& offer = outbox.chatOffers().front();
    // The stored number has ten digits; the link needs the country code, so 9123456789 becomes
    // 919123456789.
    EXPECT_EQ(offer.number, "919123456789");
    EXPECT_EQ(offer.link, chatLink("919123456789", m.text));
    EXPECT_EQ(w.inst.db().first("SELECT COUNT(*) AS N FROM Outbox WHERE Channel = 'whatsapp'").integer(u"N"),
              0);
}

// The outbox sends both channels of a kind on their own: a WhatsApp refusal leaves the SMS
// going, an accepted message keeps its id, and the token is in no stored word.
TEST_F(WhatsappApiTest, TheOutboxSendsBothChannelsOnTheirOwn)
{
    PeerProcess gateway;
    QTemporaryDir logs;
    ASSERT_TRUE(gateway.start("http_peer.py", {"--log", logs.filePath("sms.log")}))
        << gateway.error().toStdString();
    WhatsappInstallation w;
    // Set before anything is sent: the sender takes the API address and the certificate from the
    // installation, not from the business row.
    w.inst.ctx.install.whatsappApiBase = peer->base();
    w.inst.ctx.install.whatsappCaFile = peer->cert();
    WhatsappSettings wa = choose(MessageKind::Receipt, "Both");
    // With a template named, the message goes out as a template filled from parameters, and m.text
    // is not what the API receives.
    wa.of(MessageKind::Receipt).templateName = "receipt_copy";
    wa.of(MessageKind::Receipt).templateLanguage = "en";
    w.configure(wa, true, gateway.port());
    w.addTenant("101 A", "Ravi", "9876543210", "0000131047"); // 91 + this: the 24-hour refusal
    w.addTenant("102 B", "Asha", "9000000002", "9123456789");
    // The outbox takes the installation's clock, the same one the sender's context holds, so the
    // new rows are due when sendDueNow() runs.
    Outbox outbox(w.inst.ctx.clock->now());
    for (const char* bed : {"101 A", "102 B"}) {
        TenantMessage m;
        m.kind = MessageKind::Receipt;
        m.bed = bed;
        m.mobile = QLatin1String(bed) == QLatin1String("101 A") ? "9876543210" : "9000000002";
        m.text = QStringLiteral("Receipt for ") + bed;
        m.parameters = {bed, "5000"};
        addTenantMessage(w.inst.db(), w.inst.ctx.settings, outbox, m);
    }
    outbox.store(w.inst.db());

    OutboxSender sender(w.inst.ctx);
    const OutboxSender::PassResult pass = sender.sendDueNow();
    // Two tenants on two channels make four messages. One of them, the WhatsApp message to 101 A,
    // is refused, which leaves three sent.
    EXPECT_EQ(pass.sent, 3);
    EXPECT_EQ(pass.failed, 1);
    QStringList states;
    for (const Row& r :
         w.inst.db().query("SELECT Channel, Recipient, State, LastError, ProviderId FROM Outbox "
                           "ORDER BY OutboxId"))
        states << r.text(u"Channel") + ' ' + r.text(u"State");
    // The rows are in the order in which they were added, so the SMS of 102 B comes after the
    // failed one and shows that a refusal does not stop the pass.
    EXPECT_EQ(states, QStringList({"sms sent", "whatsapp failed", "sms sent", "whatsapp sent"}));
    const OutboxRow refused = *outbox::find(w.inst.db(), 2);
    EXPECT_TRUE(refused.lastError.contains("more than 24 hours have passed"))
        << refused.lastError.toStdString();
    EXPECT_TRUE(outbox::find(w.inst.db(), 4)->providerId.startsWith("wamid."));

    const auto got = newRequests();
    // One request per tenant: a refused message is not repeated within the pass, and without a
    // document there is no upload.
    ASSERT_EQ(got.size(), 2u);
    const QJsonObject tpl = got[1]["json"].toObject()["template"].toObject();
    EXPECT_EQ(got[1]["json"].toObject()["to"].toString(), "919123456789");
    EXPECT_EQ(tpl["name"].toString(), "receipt_copy");
    EXPECT_EQ(
        tpl["components"].toArray()[0].toObject()["parameters"].toArray()[0].toObject()["text"].toString(),
        "102 B");

    // Nothing the outbox keeps holds the token; the database file holds it sealed only.
    for (const Row& r : w.inst.db().query("SELECT * FROM Outbox"))
        for (int i = 0; i < r.columnCount(); ++i)
            EXPECT_FALSE(r.at(i).toString().contains(kToken)) << r.columnName(i).toStdString();
    // Checked in the column itself. Sealed text must be recognisable as such and must not hold the
    // token in the clear.
    const QString stored = w.inst.db().first("SELECT WhatsappToken FROM PGDetails").text(u"WhatsappToken");
    EXPECT_TRUE(isProtectedSecret(stored));
    EXPECT_FALSE(stored.contains(kToken));
}

TEST_F(WhatsappApiTest, TestCommandPrintsTheAnswerAndNeverTheToken)
{
    WhatsappInstallation w;
    w.inst.ctx.install.whatsappApiBase = peer->base();
    w.inst.ctx.install.whatsappCaFile = peer->cert();
    // The program runs as a process of its own and reads the API address and certificate from the
    // folder, so the values set in memory have to be saved first.
    ASSERT_TRUE(w.inst.ctx.install.save(w.inst.folder()));
    w.configure(choose(MessageKind::Welcome, "WhatsApp"));
    const QStringList args = {"--home", w.inst.folder(), "--secrets", w.inst.secretsPath(),
                              "--test-whatsapp"};

    const kvtest::ProgramRun ok = kvtest::runProgram(KV_KORVELPG, args + QStringList{"9876543210"});
    EXPECT_EQ(ok.exitCode, 0) << ok.out.toStdString() << ok.err.toStdString();
    EXPECT_TRUE(
        ok.out.startsWith("Test WhatsApp message handed over to 919876543210: the API answered HTTP 200, "
                          "message id wamid."))
        << ok.out.toStdString();
    const auto got = newRequests();
    ASSERT_EQ(got.size(), 1u);
    // choose() names no template, so the test message goes as plain text.
    EXPECT_EQ(got[0]["json"].toObject()["type"].toString(), "text");

    // The command puts 91 before the number, giving 910000131047, the recipient for which the peer
    // returns the 24-hour error.
    const kvtest::ProgramRun refused = kvtest::runProgram(KV_KORVELPG, args + QStringList{"0000131047"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.contains("more than 24 hours have passed")) << refused.out.toStdString();

    // A token the API refuses: said plainly, and still never printed.
    WhatsappSettings wrong = choose(MessageKind::Welcome, "WhatsApp");
    // The refused token begins with kToken, so the search for kToken below would find this one too
    // if the program printed it.
    wrong.accessToken = kToken + "Old";
    w.configure(wrong);
    const kvtest::ProgramRun bad = kvtest::runProgram(KV_KORVELPG, args + QStringList{"9876543210"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.contains("HTTP 401")) << bad.out.toStdString();
    // Both output streams of the three runs are searched, as an error text on the second stream
    // would show the token just as well.
    for (const kvtest::ProgramRun* r : {&ok, &refused, &bad}) {
        EXPECT_FALSE(r->out.contains(kToken));
        EXPECT_FALSE(r->err.contains(kToken));
    }
}

TEST(WhatsappSettingsTest, SetupStoresTheTokenSealedAndKeepsItWhenLeftEmpty)
{
    kvtest::TestInstallation inst;
    const QByteArray key = inst.ctx.secrets.passwordKey;
    setup::BusinessForm form;
    form.fields.insert("TxtCompanyName", "Sunrise PG");
    WhatsappSettings wa = choose(MessageKind::Receipt, "Both");
    wa.of(MessageKind::Receipt).templateName = "receipt_copy";
    wa.of(MessageKind::Receipt).templateLanguage = "en_US";
    wa.of(MessageKind::Receipt).sendDocument = true;
    // Receipt and Birthday are chosen and Welcome is left alone, so the checks cover a kind that
    // setup never touched; it must read back as "SMS".
    wa.of(MessageKind::Birthday) = KindChannels::fromChannelsText("WhatsApp");
    form.whatsapp = wa;
    ASSERT_EQ(setup::saveBusiness(inst.db(), key, form, inst.ctx.today()),
              setup::BusinessSaveResult::Created);

    const QString sealed = inst.db().first("SELECT WhatsappToken FROM PGDetails").text(u"WhatsappToken");
    EXPECT_TRUE(isProtectedSecret(sealed));
    EXPECT_FALSE(sealed.contains(kToken));

    // The values that must be the same in the reloaded snapshot and in the setup form. The token
    // is left out because the two differ there: the snapshot has it, the form does not.
    const auto check = [&](const WhatsappSettings& s) {
        EXPECT_EQ(s.way, WhatsappWay::CloudApi);
        EXPECT_EQ(s.phoneNumberId, kPhoneId);
        EXPECT_EQ(s.of(MessageKind::Receipt).channelsText(), "Both");
        EXPECT_EQ(s.of(MessageKind::Receipt).templateName, "receipt_copy");
        EXPECT_EQ(s.of(MessageKind::Receipt).templateLanguage, "en_US");
        EXPECT_TRUE(s.of(MessageKind::Receipt).sendDocument);
        EXPECT_EQ(s.of(MessageKind::Birthday).channelsText(), "WhatsApp");
        EXPECT_EQ(s.of(MessageKind::Welcome).channelsText(), "SMS");
    };
    inst.reloadSettings();
    check(inst.ctx.settings.whatsapp);
    EXPECT_EQ(inst.ctx.settings.whatsapp.accessToken, kToken);

    // The screen gets everything but the token; saving its empty field keeps the stored one.
    const auto shown = setup::loadBusiness(inst.db(), key);
    ASSERT_TRUE(shown);
    check(shown->whatsapp);
    EXPECT_TRUE(shown->whatsapp.accessToken.isEmpty());
    EXPECT_TRUE(shown->whatsappTokenStored);
    // The form now carries an empty token. Saving must read that as "not changed"; writing it as
    // it stands would wipe the stored token.
    form.whatsapp = shown->whatsapp;
    ASSERT_EQ(setup::saveBusiness(inst.db(), key, form, inst.ctx.today()),
              setup::BusinessSaveResult::Updated);
    inst.reloadSettings();
    EXPECT_EQ(inst.ctx.settings.whatsapp.accessToken, kToken);

    // A token sealed under another installation's key is unreadable, not empty-and-fine.
    inst.ctx.settings = SettingsSnapshot::load(inst.db(), QByteArray(32, 'x'));
    EXPECT_TRUE(inst.ctx.settings.whatsapp.accessTokenUnreadable);
    EXPECT_TRUE(
        whatsappSettingsProblem(inst.ctx.settings, whatsappApiSettingsFor(inst.ctx, inst.ctx.settings))
            .contains("cannot be read"));
}

} // namespace

namespace {

// An outbox table of the version before WhatsApp gets the new columns when the program opens it.
TEST(WhatsappOutboxUpgrade, AnOlderOutboxTableTakesWhatsappMessages)
{
    kvtest::TestInstallation inst;
    Db& db = inst.db();
    db.exec("DROP TABLE Outbox");
    // This older table has no Parameters or ProviderId column, which WhatsApp messages need.
    db.exec(
        "CREATE TABLE Outbox (OutboxId INTEGER PRIMARY KEY, Channel TEXT NOT NULL, Sender INTEGER, "
        "Recipient TEXT, RecipientName TEXT, FromName TEXT, FromAddress TEXT, Cc TEXT, Bcc TEXT, Subject "
        "TEXT, "
        "Body TEXT, Attachments TEXT, RecordKind TEXT, RecordKey TEXT, State TEXT NOT NULL, Attempts INTEGER "
        "NOT NULL, LastError TEXT, NextTry TEXT, CreatedAt TEXT NOT NULL, RetrySince TEXT NOT NULL, SentAt "
        "TEXT)");
    // A message that was waiting at the time of the upgrade. It must still be there, unsent and
    // unchanged, once the columns are added.
    db.exec(
        "INSERT INTO Outbox (Channel, Recipient, Body, State, Attempts, CreatedAt, RetrySince) "
        "VALUES ('sms', '9800000001', 'Kept', 'pending', 0, '2026-12-15T10:00:00', '2026-12-15T10:00:00')");
    // Adds what is missing to the existing table and leaves its rows in place.
    outbox::ensureTable(db);
    outbox::ensureTable(db); // a second open changes nothing
    Outbox box(inst.ctx.clock->now());
    box.whatsapp({"9123456789", "Hello", MessageKind::Settlement, {"Ravi", "1,500"}, "/tmp/x.pdf", {}});
    ASSERT_EQ(box.store(db), 1);
    const auto rows = outbox::unsent(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "Kept");
    EXPECT_EQ(rows[1].channel, Channel::Whatsapp);
    EXPECT_EQ(rows[1].messageKind, MessageKind::Settlement);
    // The comma in "1,500" shows that the values are not stored as a plain comma-separated list,
    // which would give three entries.
    EXPECT_EQ(rows[1].parameters, QStringList({"Ravi", "1,500"}));
    // The document of a WhatsApp message is kept with the attachments, the place where a mail has
    // its files.
    EXPECT_EQ(rows[1].mail.attachments, QStringList({"/tmp/x.pdf"}));
    // Writes the id into one of the added columns, so the upgraded table is tested for updates as
    // well as for inserts.
    outbox::markSent(db, rows[1].id, inst.ctx.clock->now(), "wamid.77");
    EXPECT_EQ(outbox::find(db, rows[1].id)->providerId, "wamid.77");
}

} // namespace
