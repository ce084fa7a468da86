#pragma once
// The Outbox table: every SMS and e-mail the program sends, from the commit of the data it
// reports until a server accepts it (or it fails for good, or an operator cancels it).
//
// A message is claimed ("sending", with who claimed it and until when) before it goes and
// marked "sent" once the server accepted it. Several processes may send from one database
// (cron's --send-pending beside an open program, two desks): a claim is a conditional update
// whose change count is checked, so one message goes from one of them only. A program cut off
// between claim and "sent" leaves a claim that runs out; after that any sender takes the
// message over and sends it again: a possible duplicate, never a loss.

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

// How long a claim holds: longer than any send takes (the transports give up well before),
// so that a claim still running is never taken over.
inline constexpr qint64 kClaimSeconds = 30 * 60;

// Claims whose time ran out (their program was cut off) go back to pending, due now; claims
// of programs that are still sending are left alone. Returns how many.
int recoverAbandoned(Db& db, const QDateTime& now);

// Takes a pending message that is due at `now` for `claimant` until now + kClaimSeconds, and
// counts the try. False when it was not pending and due any more (another process has it,
// an operator cancelled it, or a try moved its time).
bool claim(Db& db, qlonglong id, const QString& claimant, const QDateTime& now);

// State changes after a try. Each is one statement; callers that do more in the same step
// (the daily report's outcome) wrap them in a transaction.
// `providerId`: what the server called the message, kept for the operator (may be empty).
void markSent(Db& db, qlonglong id, const QDateTime& now, const QString& providerId = {});
// A try that did not go is recorded only while `claimant` still holds the message; false when
// the claim was lost (ran out and another sender took it over, whose outcome stands).
bool markRetry(Db& db, qlonglong id, const QString& claimant, const QString& error, const QDateTime& nextTry);
bool markFailed(Db& db, qlonglong id, const QString& claimant, const QString& error);
// When a channel's server cannot be reached: the pending messages of the channel newer than
// `id` wait until `until` too (none is moved earlier). Returns how many moved.
int deferNewer(Db& db, Channel channel, qlonglong id, const QDateTime& until);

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
