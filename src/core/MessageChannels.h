#pragma once
// Which way each kind of tenant message goes (SMS, WhatsApp or both) and how WhatsApp is
// reached: click to chat (the operator sends from their own WhatsApp) or the WhatsApp
// Business Cloud API (phone number id, access token, a template per kind). Kept in PGDetails
// (the way, the id and the sealed token) and in MessageChannels (one row per kind); a kind
// without a row goes by SMS only, as before WhatsApp existed.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace kv {
class Db;
class Row;

enum class MessageKind { Welcome, Receipt, Intimation, Settlement, DueReminder, Birthday };

inline constexpr std::array<MessageKind, 6> kMessageKinds = {
    MessageKind::Welcome,    MessageKind::Receipt,     MessageKind::Intimation,
    MessageKind::Settlement, MessageKind::DueReminder, MessageKind::Birthday};

QString messageKindName(MessageKind kind); // "welcome", ..., "due-reminder", "birthday": stored form
std::optional<MessageKind> messageKindFromName(const QString& name);
QString messageKindCaption(MessageKind kind); // "Welcome", ..., "Due reminders", "Birthday greetings"
// Receipts and settlements have a PDF that a WhatsApp message may carry.
bool kindHasDocument(MessageKind kind);

enum class WhatsappWay { ClickToChat, CloudApi };

struct KindChannels {
    bool sms = true;
    bool whatsapp = false;
    QString templateName; // empty: a plain text message
    QString templateLanguage; // e.g. "en", "en_US"
    bool sendDocument = false; // receipts and settlements: the PDF goes with the message

    // "SMS", "WhatsApp", "Both": the stored and shown form.
    QString channelsText() const;
    static KindChannels fromChannelsText(const QString& text);
};

struct WhatsappSettings {
    WhatsappWay way = WhatsappWay::ClickToChat;
    QString phoneNumberId;
    QString accessToken; // plain, for the API's Authorization header only
    bool accessTokenUnreadable = false; // stored sealed under another key
    std::array<KindChannels, kMessageKinds.size()> kinds;

    const KindChannels& of(MessageKind kind) const { return kinds[size_t(kind)]; }
    KindChannels& of(MessageKind kind) { return kinds[size_t(kind)]; }
    // Whether any kind is set to go by WhatsApp at all.
    bool anyWhatsapp() const;
};

QString whatsappWayName(WhatsappWay way); // "click-to-chat", "cloud-api"
WhatsappWay whatsappWayFromName(const QString& name);

namespace message_channels {

// Creates the MessageChannels table when it is missing. Throws DbError.
void ensureTable(Db& db);
// From the settings row (PGDetails) and the MessageChannels rows; the token is opened with
// passwordKey. Missing rows and columns read as the defaults.
WhatsappSettings load(Db& db, const Row& settings, const QByteArray& passwordKey);
// Writes the way, the id and the token (sealed) into the settings row `settingsRowId` and
// replaces the MessageChannels rows. An empty token keeps the stored one (screens never show
// it, so an untouched field is empty). Call inside the save's transaction. Throws DbError.
void save(Db& db, const QVariant& settingsRowId, const WhatsappSettings& s, const QByteArray& passwordKey);

} // namespace message_channels
} // namespace kv
