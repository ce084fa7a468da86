#pragma once
// Messages a rule decides to send. A rule fills an Outbox while it writes and stores it with
// store() inside the same transaction as the data the messages report: a rollback leaves no
// message, a commit always leaves it. The stored messages are sent by the one outbox sender
// of messaging (messaging/OutboxSender.h), after each commit and at start.

#include "MessageChannels.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <utility>
#include <variant>
#include <vector>

namespace kv {
class Db;

// One e-mail as a screen's mail fields hold it.
struct MailMessage {
    QString fromName; // sender display name (business name)
    QString fromAddress; // sender address (the mail account)
    QString toName; // recipient display name
    QString toAddress; // recipient address
    QString cc; // copy addresses as typed ("," or ";" between several)
    QString bcc; // blind copy addresses: envelope only, never a header
    QString subject;
    QString body; // plain text, sent byte for byte
    QStringList attachments; // full file paths, attached in this order
};

// The sender windows of the program, one of each per run.
enum class MailSender {
    Receipt, // FrmEmailReciept: receipts screen
    Settlement, // FrmEmailSettlement: settlement screen
    Intimation, // FrmEmailIntimation: intimation screen
    Joining, // JoiningEmailSender: admission screen
    Desktop, // the send window of the desktop e-mail screen (Main_Form)
    Owner, // FrmEmailOwner: the daily report to the owner
    Reminder, // the rent due reminders of the board's load
};

// The stored record a message belongs to: what makes its attachment again when the file is
// missing, and what learns that the message went. Kinds are the document kinds of
// `--document` ("application", "receipt", "settlement"), "daily-report" (key: the day) and
// "payment-request" (key: the upi://pay link its QR picture shows).
struct RecordRef {
    QString kind;
    QString key;
    bool empty() const { return kind.isEmpty(); }
};

inline constexpr const char* kRecordApplication = "application";
inline constexpr const char* kRecordReceipt = "receipt";
inline constexpr const char* kRecordSettlement = "settlement";
inline constexpr const char* kRecordDailyReport = "daily-report";
inline constexpr const char* kRecordPaymentRequest = "payment-request";

struct OutgoingSms {
    QString mobile;
    QString text;
    RecordRef record;
};

// A WhatsApp message through the Business Cloud API: the template of its kind with these body
// parameters, or the text when the kind has no template; receipts and settlements may carry
// their PDF.
struct OutgoingWhatsapp {
    QString mobile; // as stored; the country code is put in front when it goes
    QString text;
    MessageKind kind = MessageKind::Welcome;
    QStringList parameters;
    QString document; // full path of the PDF, or empty
    RecordRef record;
};

// A click-to-chat message: never stored, offered on the screen that made it ("Send on
// WhatsApp" opens the link in the desktop's browser).
struct ChatOffer {
    QString name; // whom it is for, as the screen shows it
    QString number; // country code and number
    QString text;
    QString link; // https://wa.me/<number>?text=<text>
};

struct OutgoingMail {
    MailSender sender;
    MailMessage message;
    RecordRef record;
};

class Outbox {
public:
    using Item = std::variant<OutgoingSms, OutgoingMail, OutgoingWhatsapp>;

    // `at` is the creation time the messages are stored with (the run's clock).
    explicit Outbox(QDateTime at = QDateTime::currentDateTime()) : m_at(std::move(at)) {}
    const QDateTime& at() const { return m_at; }

    void sms(const QString& mobile, const QString& text, RecordRef record = {})
    {
        m_items.push_back(OutgoingSms{mobile, text, std::move(record)});
    }
    void mail(MailSender sender, const MailMessage& message, RecordRef record = {})
    {
        m_items.push_back(OutgoingMail{sender, message, std::move(record)});
    }
    void whatsapp(OutgoingWhatsapp message) { m_items.push_back(std::move(message)); }
    void offerChat(ChatOffer offer) { m_offers.push_back(std::move(offer)); }
    // Moves everything `other` holds to the end of this box, its chat offers too.
    void append(Outbox& other)
    {
        for (Item& item : other.take())
            m_items.push_back(std::move(item));
        for (ChatOffer& offer : std::exchange(other.m_offers, {}))
            m_offers.push_back(std::move(offer));
    }
    // The click-to-chat messages made with the stored ones, for the screen to offer.
    const std::vector<ChatOffer>& chatOffers() const { return m_offers; }
    bool empty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    const std::vector<Item>& items() const { return m_items; }
    // Takes everything out, in the order it was put in.
    std::vector<Item> take() { return std::exchange(m_items, {}); }

    // Writes every message to the Outbox table as pending, in the order they were put in.
    // Call inside the transaction of the data the messages report. A message without a
    // recipient (a tenant with no e-mail address or no mobile) has no channel to go by and is
    // not stored. The box keeps its items (what was stored); store it once. Returns how many
    // rows were written. Throws DbError.
    int store(Db& db) const;

private:
    QDateTime m_at;
    std::vector<Item> m_items;
    std::vector<ChatOffer> m_offers;
};

} // namespace kv
