#pragma once
// Messages wait here until the data they report is committed. A rule fills an Outbox while it
// writes, commits, and only then hands the box to messaging (messaging/Delivery.h); when the
// commit fails the box is simply dropped and nothing goes out.

#include <QString>
#include <QStringList>

#include <utility>
#include <variant>
#include <vector>

namespace kv {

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
};

struct OutgoingSms {
    QString mobile;
    QString text;
};

struct OutgoingMail {
    MailSender sender;
    MailMessage message;
};

class Outbox {
public:
    using Item = std::variant<OutgoingSms, OutgoingMail>;

    void sms(const QString& mobile, const QString& text) { m_items.push_back(OutgoingSms{mobile, text}); }
    void mail(MailSender sender, const MailMessage& message)
    {
        m_items.push_back(OutgoingMail{sender, message});
    }
    // Moves everything `other` holds to the end of this box.
    void append(Outbox& other)
    {
        for (Item& item : other.take())
            m_items.push_back(std::move(item));
    }
    bool empty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    const std::vector<Item>& items() const { return m_items; }
    // Takes everything out, in the order it was put in.
    std::vector<Item> take() { return std::exchange(m_items, {}); }

private:
    std::vector<Item> m_items;
};

} // namespace kv
