#pragma once
// The Outbox table: every SMS and e-mail the program sends, from the commit of the data it
// reports until a server accepts it (or it fails for good, or an operator cancels it).
//
// A message is marked "sending" before it goes and "sent" once the server accepted it. A
// program cut off between the two finds it "sending" at its next start and sends it again:
// a possible duplicate, never a loss.

#include "Outbox.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace kv {
class Db;

// The ways a message can go. A new channel joins here, in channelName(), and as one more
// OutboxChannel of the sender.
enum class Channel { Sms, Email, Whatsapp };

QString channelName(Channel channel); // "sms", "email", "whatsapp": the stored form
std::optional<Channel> channelFromName(const QString& name);

enum class OutboxState { Pending, Sending, Sent, Failed, Cancelled };

QString stateName(OutboxState state); // "pending", "sending", "sent", "failed", "cancelled"
OutboxState stateFromName(const QString& name);

struct OutboxRow {
    qlonglong id = 0;
    Channel channel = Channel::Sms;
    MailSender sender = MailSender::Receipt; // the e-mail's sender window
    QString recipient; // mobile number or e-mail address
    QString recipientName;
    QString text; // SMS text, or the e-mail's body
    MailMessage mail; // e-mails: every field; WhatsApp: the PDF in attachments
    RecordRef record;
    // WhatsApp only: the kind of message (its template) and the template's body parameters.
    MessageKind messageKind = MessageKind::Welcome;
    QStringList parameters;
    QString providerId; // the id the server gave the message it accepted (WhatsApp)
    OutboxState state = OutboxState::Pending;
    int attempts = 0;
    QString lastError;
    QDateTime nextTry;
    QDateTime createdAt;
    QDateTime retrySince; // the start of its 7 days of tries: creation, or the last Resend
    QDateTime sentAt;

    // One line of what it says: the e-mail's subject, or the first words of the SMS.
    QString summary() const;
};

namespace outbox {

// Creates the table in a database that has none (an older installation), and the columns a
// table of an earlier version lacks. Throws DbError.
void ensureTable(Db& db);

// Writes one message as pending; returns its key. Throws DbError.
qlonglong insert(Db& db, const Outbox::Item& item, const QDateTime& now);

std::optional<OutboxRow> find(Db& db, qlonglong id);

// What is waiting, in creation order: pending and sending rows (the id, channel and next try
// only are needed to plan a pass, but whole rows are cheap at these counts).
std::vector<OutboxRow> unsent(Db& db);
// What the outbox screen and --outbox list: pending, sending and failed rows, oldest first.
std::vector<OutboxRow> openRows(Db& db);

struct Counts {
    int pending = 0; // pending and sending
    int failed = 0;
};
Counts counts(Db& db);

// Rows left "sending" by a program that was cut off go back to pending, due now. Returns
// how many.
int recoverInterrupted(Db& db, const QDateTime& now);

// State changes. Each is one statement; callers that do more in the same step (the daily
// report's outcome) wrap them in a transaction.
void markSending(Db& db, qlonglong id);
// `providerId`: what the server called the message, kept for the operator (may be empty).
void markSent(Db& db, qlonglong id, const QDateTime& now, const QString& providerId = {});
void markRetry(Db& db, qlonglong id, const QString& error, const QDateTime& nextTry);
void markFailed(Db& db, qlonglong id, const QString& error);
// An operator's Cancel: a pending or failed message is not sent. False when it was neither.
bool cancel(Db& db, qlonglong id);
// An operator's Resend: a pending, failed or cancelled message is due now, with a new 7 days
// of tries. False when it was none of these (sent, or on its way).
bool resend(Db& db, qlonglong id, const QDateTime& now);

// The oldest pending or sending message of a record kind; 0 when there is none.
qlonglong firstUnsentOfKind(Db& db, const QString& recordKind);

// The wait after failed try number `attempts` (1-based): 1 min, 5 min, 30 min, 2 h, then
// 12 h (twice a day).
qint64 retryWaitSeconds(int attempts);
inline constexpr int kRetryDays = 7;
// When a message that just failed (try number `attempts`) is tried next, or nullopt when its
// 7 days from `since` are over and it is failed for good.
std::optional<QDateTime> nextTryAfterFailure(int attempts, const QDateTime& since, const QDateTime& now);

} // namespace outbox
} // namespace kv
