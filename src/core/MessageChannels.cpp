/*
 * Maps message kinds and WhatsApp settings to their stored text and moves them between the
 * database and WhatsappSettings. load() combines the given settings row with the MessageChannels
 * rows, starting from defaults so that gaps are harmless; save() writes both places in one
 * transaction. The name and text converters are shared by the two directions, so a changed
 * spelling would no longer match rows already stored.
 */
#include "MessageChannels.h"

#include "Db.h"
#include "SecretBox.h"

namespace kv {
namespace {

// Kind is the primary key, so a kind has at most one row. IF NOT EXISTS lets save() run this each
// time.
constexpr const char* kCreate = R"SQL(
CREATE TABLE IF NOT EXISTS MessageChannels (
    Kind TEXT NOT NULL PRIMARY KEY,
    Channels TEXT,
    TemplateName TEXT,
    TemplateLanguage TEXT,
    SendDocument TEXT);
)SQL";

constexpr const char* kRead = "SELECT Kind, Channels, TemplateName, TemplateLanguage, SendDocument "
                              "FROM MessageChannels";
constexpr const char* kClear = "DELETE FROM MessageChannels";
constexpr const char* kInsert =
    "INSERT INTO MessageChannels (Kind, Channels, TemplateName, TemplateLanguage, "
    "SendDocument) VALUES (?, ?, ?, ?, ?)";
constexpr const char* kWriteWay = "UPDATE PGDetails SET WhatsappWay = ?, WhatsappPhoneId = ? WHERE rowid = ?";
constexpr const char* kWriteToken = "UPDATE PGDetails SET WhatsappToken = ? WHERE rowid = ?";

struct KindNames {
    MessageKind kind;
    const char* name;
    const char* caption;
};
// Must stay in the order of MessageKind: the two lookups below use the enum value as the index.
// The names are stored in the database, the captions are not.
constexpr KindNames kNames[] = {
    {MessageKind::Welcome, "welcome", "Welcome"},
    {MessageKind::Receipt, "receipt", "Receipt"},
    {MessageKind::Intimation, "intimation", "Intimation"},
    {MessageKind::Settlement, "settlement", "Settlement"},
    {MessageKind::DueReminder, "due-reminder", "Due reminders"},
    {MessageKind::Birthday, "birthday", "Birthday greetings"},
};

} // namespace

QString messageKindName(MessageKind kind) { return QLatin1String(kNames[size_t(kind)].name); }
QString messageKindCaption(MessageKind kind) { return QLatin1String(kNames[size_t(kind)].caption); }

std::optional<MessageKind> messageKindFromName(const QString& name)
{
    // The match is exact, including case; an unknown name gives no kind.
    for (const KindNames& k : kNames)
        if (name == QLatin1String(k.name))
            return k.kind;
    return std::nullopt;
}

bool kindHasDocument(MessageKind kind)
{
    return kind == MessageKind::Receipt || kind == MessageKind::Settlement;
}

QString KindChannels::channelsText() const
{
    if (sms && whatsapp)
        return QStringLiteral("Both");
    // With both flags off this also gives "SMS", so a kind cannot be stored as having no channel.
    return whatsapp ? QStringLiteral("WhatsApp") : QStringLiteral("SMS");
}

KindChannels KindChannels::fromChannelsText(const QString& text)
{
    // SMS is on by default, so "Both" only has to add WhatsApp. Empty or unknown text stays SMS
    // only.
    KindChannels k;
    if (text.compare(QLatin1String("WhatsApp"), Qt::CaseInsensitive) == 0) {
        k.sms = false;
        k.whatsapp = true;
    } else if (text.compare(QLatin1String("Both"), Qt::CaseInsensitive) == 0) {
        k.whatsapp = true;
    }
    return k;
}

bool WhatsappSettings::anyWhatsapp() const
{
    for (const KindChannels& k : kinds)
        if (k.whatsapp)
            return true;
    return false;
}

QString whatsappWayName(WhatsappWay way)
{
    return way == WhatsappWay::CloudApi ? QStringLiteral("cloud-api") : QStringLiteral("click-to-chat");
}

WhatsappWay whatsappWayFromName(const QString& name)
{
    // Any name other than "cloud-api", an empty one included, means click to chat.
    return name == QLatin1String("cloud-api") ? WhatsappWay::CloudApi : WhatsappWay::ClickToChat;
}

namespace message_channels {

void ensureTable(Db& db) { db.script(kCreate); }

WhatsappSettings load(Db& db, const Row& settings, const QByteArray& passwordKey)
{
    WhatsappSettings s;
    s.way = whatsappWayFromName(settings.text(u"WhatsappWay"));
    s.phoneNumberId = settings.text(u"WhatsappPhoneId").trimmed();
    const auto token = openSecret(settings.text(u"WhatsappToken"), passwordKey);
    s.accessToken = token.value_or(QString());
    // No value from openSecret() means the stored text could not be opened. The token is then
    // empty and this flag tells that apart from no token being set.
    s.accessTokenUnreadable = !token;
    Rows rows;
    try {
        rows = db.query(kRead);
    } catch (const DbError&) {
        return s; // an older database: every kind by SMS
    }
    for (const Row& r : rows) {
        const auto kind = messageKindFromName(r.text(u"Kind"));
        // A row with an unknown kind is ignored; a kind without a row keeps its defaults.
        if (!kind)
            continue;
        KindChannels k = KindChannels::fromChannelsText(r.text(u"Channels"));
        k.templateName = r.text(u"TemplateName").trimmed();
        k.templateLanguage = r.text(u"TemplateLanguage").trimmed();
        // "Yes" counts only for kinds that have a document; save() applies the same rule.
        k.sendDocument = kindHasDocument(*kind) && r.text(u"SendDocument") == QLatin1String("Yes");
        s.of(*kind) = k;
    }
    return s;
}

void save(Db& db, const QVariant& settingsRowId, const WhatsappSettings& s, const QByteArray& passwordKey)
{
    Db::Transaction tx(db);
    ensureTable(db);
    db.exec(kWriteWay, {whatsappWayName(s.way), s.phoneNumberId.trimmed(), settingsRowId});
    // load() gives an empty token for one it cannot open, so saving those settings again leaves
    // the sealed text in place.
    if (!s.accessToken.trimmed().isEmpty())
        db.exec(kWriteToken, {protectSecret(s.accessToken.trimmed(), passwordKey), settingsRowId});
    // Clearing first lets the plain inserts below run without meeting an existing Kind. The commit
    // follows the last insert, so the old rows and their replacements change together.
    db.exec(kClear);
    for (MessageKind kind : kMessageKinds) {
        const KindChannels& k = s.of(kind);
        db.exec(kInsert,
                {messageKindName(kind), k.channelsText(), k.templateName.trimmed(),
                 k.templateLanguage.trimmed(),
                 k.sendDocument && kindHasDocument(kind) ? QStringLiteral("Yes") : QStringLiteral("No")});
    }
    tx.commit();
}

} // namespace message_channels
} // namespace kv
