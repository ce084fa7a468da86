/*
 * Stores outgoing messages as rows of one table and moves them from state to state with
 * conditional updates. A row starts as pending, a claim makes it sending, and the outcome makes it
 * sent, failed or pending again with a later time. Each condition sits in the UPDATE itself, so
 * the change count tells a caller whether its step took effect. ensureTable() has to run before
 * the rest on an older database, because the statements name columns that its table may lack.
 */
#include "OutboxStore.h"

#include "Db.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kv {
namespace {

// Times are local ISO text to the second, as the rest of the database keeps its dates.
constexpr const char* kTimeFormat = "yyyy-MM-ddTHH:mm:ss";

// IF NOT EXISTS leaves an existing table exactly as it is, so a column added here must also join
// kLaterColumns to reach older databases. OutboxId is left out of the INSERT and filled by the
// database; the lists sort by it.
constexpr const char* kCreate = R"SQL(
CREATE TABLE IF NOT EXISTS Outbox (
  OutboxId INTEGER PRIMARY KEY,
  Channel TEXT NOT NULL,
  Sender INTEGER,
  Recipient TEXT,
  RecipientName TEXT,
  FromName TEXT,
  FromAddress TEXT,
  Cc TEXT,
  Bcc TEXT,
  Subject TEXT,
  Body TEXT,
  Attachments TEXT,
  RecordKind TEXT,
  RecordKey TEXT,
  State TEXT NOT NULL,
  Attempts INTEGER NOT NULL,
  LastError TEXT,
  NextTry TEXT,
  CreatedAt TEXT NOT NULL,
  RetrySince TEXT NOT NULL,
  SentAt TEXT,
  MessageKind TEXT,
  Parameters TEXT,
  ProviderId TEXT,
  ClaimedBy TEXT,
  ClaimedUntil TEXT
);
CREATE INDEX IF NOT EXISTS IX_Outbox_State ON Outbox (State, OutboxId);
CREATE INDEX IF NOT EXISTS IX_Outbox_Record ON Outbox (RecordKind, RecordKey);
)SQL";

// Columns added after the table's first version, for tables made by an earlier one.
constexpr const char* kLaterColumns[] = {"MessageKind", "Parameters", "ProviderId", "ClaimedBy", "ClaimedUntil"};

// Three of the 22 columns are fixed here: no attempts, no error and no sent time. The other 19 are
// bound by position, so each branch of insert() must pass 19 values in this order.
constexpr const char* kInsert =
    "INSERT INTO Outbox (Channel, Sender, Recipient, RecipientName, FromName, FromAddress, Cc, Bcc, "
    "Subject, Body, Attachments, RecordKind, RecordKey, State, Attempts, LastError, NextTry, CreatedAt, "
    "RetrySince, SentAt, MessageKind, Parameters) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL, ?, ?, ?, NULL, ?, ?)";
// rowFrom() reads by name, so the order is free, but a column it reads must be listed. The claim
// columns are left out: who holds a message is tested only inside the updates.
constexpr const char* kColumns =
    "SELECT OutboxId, Channel, Sender, Recipient, RecipientName, FromName, FromAddress, Cc, Bcc, Subject, "
    "Body, Attachments, RecordKind, RecordKey, State, Attempts, LastError, NextTry, CreatedAt, RetrySince, "
    "SentAt, MessageKind, Parameters, ProviderId FROM Outbox ";
constexpr const char* kById = "WHERE OutboxId = ?";
// Sending rows count as unsent, since their try may still fail or be cut off.
constexpr const char* kUnsent = "WHERE State IN ('pending', 'sending') ORDER BY OutboxId";
constexpr const char* kOpen = "WHERE State IN ('pending', 'sending', 'failed') ORDER BY OutboxId";
// Over no rows both sums are NULL, not 0.
constexpr const char* kCounts =
    "SELECT SUM(CASE WHEN State IN ('pending', 'sending') THEN 1 ELSE 0 END) AS Waiting, "
    "SUM(CASE WHEN State = 'failed' THEN 1 ELSE 0 END) AS Failed FROM Outbox "
    "WHERE State IN ('pending', 'sending', 'failed')";
// A claim takes a message only while it is still pending and due: of two processes that try
// at once, one changes the row and the other finds nothing changed. A claim that outlives
// its time was abandoned (the program was cut off) and may be taken over.
constexpr const char* kClaim =
    "UPDATE Outbox SET State = 'sending', Attempts = Attempts + 1, ClaimedBy = ?, ClaimedUntil = ? "
    "WHERE OutboxId = ? AND State = 'pending' AND (NextTry IS NULL OR NextTry <= ?)";
// A sending row without an end time is also released, or it would stay in that state with no claim
// to run out. Attempts stays as it is, so the interrupted try still counts.
constexpr const char* kRecover =
    "UPDATE Outbox SET State = 'pending', NextTry = ?, ClaimedBy = NULL, ClaimedUntil = NULL "
    "WHERE State = 'sending' AND (ClaimedUntil IS NULL OR ClaimedUntil <= ?)";
// The message went: that holds whoever claims it now.
constexpr const char* kSent =
    "UPDATE Outbox SET State = 'sent', SentAt = ?, LastError = NULL, NextTry = NULL, "
    "ProviderId = ?, ClaimedBy = NULL, ClaimedUntil = NULL WHERE OutboxId = ?";
// A try that did not go is written only by the claim that made it.
constexpr const char* kRetry =
    "UPDATE Outbox SET State = 'pending', LastError = ?, NextTry = ?, ClaimedBy = NULL, ClaimedUntil = NULL "
    "WHERE OutboxId = ? AND State = 'sending' AND ClaimedBy = ?";
// Without a NextTry and out of pending, the row can't be claimed again until a resend.
constexpr const char* kFailed =
    "UPDATE Outbox SET State = 'failed', LastError = ?, NextTry = NULL, ClaimedBy = NULL, ClaimedUntil = NULL "
    "WHERE OutboxId = ? AND State = 'sending' AND ClaimedBy = ?";
// With a wait until 10:30, a row due at 10:05 moves to 10:30, while one due at 12:00 keeps its
// time.
constexpr const char* kDefer =
    "UPDATE Outbox SET NextTry = ? WHERE Channel = ? AND OutboxId > ? AND State = 'pending' "
    "AND (NextTry IS NULL OR NextTry < ?)";
// A sending row is left alone, because its message may already be on the way.
constexpr const char* kCancel = "UPDATE Outbox SET State = 'cancelled', NextTry = NULL WHERE OutboxId = ? "
                                "AND State IN ('pending', 'failed')";
// Attempts goes back to 0 so that the waits start again from the shortest one. A sending row is
// excluded: making it pending would let a second sender claim it during a running try.
constexpr const char* kResend =
    "UPDATE Outbox SET State = 'pending', Attempts = 0, NextTry = ?, RetrySince = ? "
    "WHERE OutboxId = ? AND State IN ('pending', 'failed', 'cancelled')";
constexpr const char* kKindUnsent = "SELECT OutboxId FROM Outbox WHERE RecordKind = ? AND State IN "
                                    "('pending', 'sending') ORDER BY OutboxId LIMIT 1";

// The fixed width, from year down to second, lets the SQL compare times as plain text:
// "2024-05-01T09:30:00" sorts before "2024-05-01T10:00:00". Another format in the same columns
// would break the due and expiry tests.
QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QLatin1String(kTimeFormat)) : QString();
}
// An invalid time is stored as NULL, which the claim reads as due at once.
QVariant timeValue(const QDateTime& t) { return t.isValid() ? QVariant(timeText(t)) : QVariant(); }
// The stored form read by hand: QDateTime::fromString with a format looks up the system's time
// zone on every call, which made reading a few thousand rows take most of a second.
QDateTime timeFrom(const QString& text)
{
    // Only the exact shape "2024-05-01T09:30:00" (19 characters, T at index 10) takes the quick
    // path. Other text, a NULL column's empty text included, goes to the format parser and gives
    // an invalid time if it doesn't fit.
    if (text.size() != 19 || text[10] != u'T')
        return QDateTime::fromString(text, QLatin1String(kTimeFormat));
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(11), Qt::ISODate);
    return day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime();
}
// NULL equals nothing in SQL, so rows without a record are not found by a search for a record
// kind.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Template parameters may hold any text (line breaks too): kept as a JSON array of strings.
QString parametersText(const QStringList& values)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}
QStringList parametersFrom(const QString& text)
{
    QStringList out;
    // Text that is no JSON array gives an empty list. An element that is no string becomes an
    // empty string, which keeps the later parameters in their places.
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array())
        out << v.toString();
    return out;
}

OutboxRow rowFrom(const Row& r)
{
    OutboxRow o;
    o.id = r.integer(u"OutboxId");
    o.channel = channelFromName(r.text(u"Channel")).value_or(Channel::Sms);
    // Has a meaning for e-mails only; insert() stores NULL for the other channels.
    o.sender = MailSender(r.integer(u"Sender"));
    o.recipient = r.text(u"Recipient");
    o.recipientName = r.text(u"RecipientName");
    o.text = r.text(u"Body");
    o.record = {r.text(u"RecordKind"), r.text(u"RecordKey")};
    o.state = stateFromName(r.text(u"State"));
    o.attempts = int(r.integer(u"Attempts"));
    o.lastError = r.text(u"LastError");
    o.nextTry = timeFrom(r.text(u"NextTry"));
    o.createdAt = timeFrom(r.text(u"CreatedAt"));
    o.retrySince = timeFrom(r.text(u"RetrySince"));
    o.sentAt = timeFrom(r.text(u"SentAt"));
    o.providerId = r.text(u"ProviderId");
    if (o.channel == Channel::Whatsapp) {
        o.messageKind = messageKindFromName(r.text(u"MessageKind")).value_or(MessageKind::Welcome);
        o.parameters = parametersFrom(r.text(u"Parameters"));
        // WhatsApp has a single path in this column, so it is not split at line breaks as the
        // e-mail list is.
        const QString document = r.text(u"Attachments");
        if (!document.isEmpty())
            o.mail.attachments = QStringList{document};
    }
    if (o.channel == Channel::Email) {
        MailMessage& m = o.mail;
        m.fromName = r.text(u"FromName");
        m.fromAddress = r.text(u"FromAddress");
        // Recipient and body have one column each for all channels; for an e-mail they are copied
        // into the mail as well, so that it is complete by itself.
        m.toName = o.recipientName;
        m.toAddress = o.recipient;
        m.cc = r.text(u"Cc");
        m.bcc = r.text(u"Bcc");
        m.subject = r.text(u"Subject");
        m.body = o.text;
        const QString list = r.text(u"Attachments");
        // Splitting an empty text would give a list with one empty path, hence the test.
        if (!list.isEmpty())
            m.attachments = list.split(QLatin1Char('\n'));
    }
    return o;
}

// `where` is joined to the SQL as it stands, so it must be one of the constants above, never a
// value.
std::vector<OutboxRow> rowsWhere(Db& db, const char* where)
{
    std::vector<OutboxRow> out;
    for (const Row& r : db.query(std::string(kColumns) + where))
        out.push_back(rowFrom(r));
    return out;
}

} // namespace

// These names are stored in the rows. Changing one would leave existing rows with a name that
// channelFromName() no longer knows.
QString channelName(Channel channel)
{
    switch (channel) {
    case Channel::Sms:
        return QStringLiteral("sms");
    case Channel::Email:
        return QStringLiteral("email");
    case Channel::Whatsapp:
        return QStringLiteral("whatsapp");
    }
    return {};
}

std::optional<Channel> channelFromName(const QString& name)
{
    if (name == QLatin1String("sms"))
        return Channel::Sms;
    if (name == QLatin1String("email"))
        return Channel::Email;
    if (name == QLatin1String("whatsapp"))
        return Channel::Whatsapp;
    return std::nullopt;
}

// The SQL above spells the same names out as literals, so a change here has to be made there and
// in the stored rows too.
QString stateName(OutboxState state)
{
    switch (state) {
    case OutboxState::Pending:
        return QStringLiteral("pending");
    case OutboxState::Sending:
        return QStringLiteral("sending");
    case OutboxState::Sent:
        return QStringLiteral("sent");
    case OutboxState::Failed:
        return QStringLiteral("failed");
    case OutboxState::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

OutboxState stateFromName(const QString& name)
{
    for (OutboxState s : {OutboxState::Pending, OutboxState::Sending, OutboxState::Sent, OutboxState::Failed,
                          OutboxState::Cancelled})
        if (stateName(s) == name)
            return s;
    // An unknown name counts as failed, so that such a row is not taken for one that is waiting or
    // already sent.
    return OutboxState::Failed;
}

QString OutboxRow::summary() const
{
    if (channel == Channel::Email && !mail.subject.isEmpty())
        return mail.subject;
    // Line breaks and runs of blanks become single blanks first, to keep it on one line. A text of
    // 61 characters is cut to 57 plus three dots, so the result never exceeds 60.
    const QString flat = text.simplified();
    return flat.size() <= 60 ? flat : flat.left(57) + QStringLiteral("...");
}

int Outbox::store(Db& db) const
{
    int stored = 0;
    for (const Item& item : m_items) {
        // Trimmed for the test only: insert() stores the recipient as it was given.
        const QString to = std::visit(
            [](const auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, OutgoingSms> || std::is_same_v<T, OutgoingWhatsapp>)
                    return m.mobile.trimmed();
                else
                    return m.message.toAddress.trimmed();
            },
            item);
        if (to.isEmpty())
            continue;
        // An error thrown here leaves the earlier rows of this box inserted; only the rollback of
        // the caller's transaction removes them. All rows share m_at, so their order rests on
        // OutboxId alone.
        outbox::insert(db, item, m_at);
        ++stored;
    }
    return stored;
}

namespace outbox {

void ensureTable(Db& db)
{
    db.script(kCreate);
    // Returns no rows, but still tells which columns the table has.
    Cursor c = db.cursor("SELECT * FROM Outbox WHERE 1 = 0");
    std::vector<std::string> missing;
    for (const char* column : kLaterColumns)
        if (c.column(QString::fromLatin1(column)) < 0)
            missing.push_back(std::string("ALTER TABLE Outbox ADD COLUMN ") + column + " TEXT");
    // The select is stepped to its end before the ALTER TABLE statements change the table it
    // reads. That is also why the missing columns are collected first and added afterwards.
    c.next();
    for (const std::string& sql : missing)
        db.exec(sql);
}

qlonglong insert(Db& db, const Outbox::Item& item, const QDateTime& now)
{
    // One time serves as NextTry, CreatedAt and RetrySince: the message is due at once and its
    // retry period starts now.
    const QVariant at = timeValue(now);
    if (const auto* sms = std::get_if<OutgoingSms>(&item)) {
        db.exec(kInsert,
                {channelName(Channel::Sms), QVariant(), sms->mobile, QVariant(), QVariant(), QVariant(),
                 QVariant(), QVariant(), QVariant(), sms->text, QVariant(), textOrNull(sms->record.kind),
                 textOrNull(sms->record.key), stateName(OutboxState::Pending), at, at, at, QVariant(),
                 QVariant()});
    } else if (const auto* wa = std::get_if<OutgoingWhatsapp>(&item)) {
        db.exec(kInsert,
                {channelName(Channel::Whatsapp), QVariant(), wa->mobile, QVariant(), QVariant(), QVariant(),
                 QVariant(), QVariant(), QVariant(), wa->text, textOrNull(wa->document),
                 textOrNull(wa->record.kind), textOrNull(wa->record.key), stateName(OutboxState::Pending), at,
                 at, at, messageKindName(wa->kind), parametersText(wa->parameters)});
    } else {
        // The last of the three variant types. A fourth one would land here and make std::get
        // throw, so it needs its own branch before this.
        const auto& mail = std::get<OutgoingMail>(item);
        const MailMessage& m = mail.message;
        // The paths are joined with line breaks, which rowFrom() splits again, so a path must not
        // contain one.
        db.exec(kInsert,
                {channelName(Channel::Email), int(mail.sender), m.toAddress, m.toName, m.fromName,
                 m.fromAddress, m.cc, m.bcc, m.subject, m.body,
                 m.attachments.isEmpty() ? QVariant() : QVariant(m.attachments.join(QLatin1Char('\n'))),
                 textOrNull(mail.record.kind), textOrNull(mail.record.key), stateName(OutboxState::Pending),
                 at, at, at, QVariant(), QVariant()});
    }
    // Belongs to the INSERT just made, so no other insert on this connection may come between.
    return db.lastInsertId();
}

std::optional<OutboxRow> find(Db& db, qlonglong id)
{
    const Row r = db.first(std::string(kColumns) + kById, {id});
    if (r.columnCount() == 0)
        return std::nullopt;
    return rowFrom(r);
}

std::vector<OutboxRow> unsent(Db& db) { return rowsWhere(db, kUnsent); }
std::vector<OutboxRow> openRows(Db& db) { return rowsWhere(db, kOpen); }

Counts counts(Db& db)
{
    const Row r = db.first(kCounts);
    return {int(r.integer(u"Waiting")), int(r.integer(u"Failed"))};
}

int recoverAbandoned(Db& db, const QDateTime& now)
{
    // The first time becomes the new NextTry, the second is compared with the end of the claim:
    // one made at 10:00 runs out at 10:30.
    return db.exec(kRecover, {timeValue(now), timeValue(now)});
}

bool claim(Db& db, qlonglong id, const QString& claimant, const QDateTime& now)
{
    // The id is unique, so the count is 1 or 0, and a caller may send only on true. The try is
    // counted here and not with its outcome, so a program cut off while sending has used it up.
    return db.exec(kClaim, {claimant, timeValue(now.addSecs(kClaimSeconds)), id, timeValue(now)}) == 1;
}
void markSent(Db& db, qlonglong id, const QDateTime& now, const QString& providerId)
{
    db.exec(kSent, {timeValue(now), textOrNull(providerId), id});
}
bool markRetry(Db& db, qlonglong id, const QString& claimant, const QString& error, const QDateTime& nextTry)
{
    // No row changes once the claim was released or passed to another claimant, and the error text
    // is then dropped.
    return db.exec(kRetry, {error, timeValue(nextTry), id, claimant}) > 0;
}
bool markFailed(Db& db, qlonglong id, const QString& claimant, const QString& error)
{
    return db.exec(kFailed, {error, id, claimant}) > 0;
}
// The message `id` itself is not moved, nor are older ones; its own next time comes from
// markRetry().
int deferNewer(Db& db, Channel channel, qlonglong id, const QDateTime& until)
{
    return db.exec(kDefer, {timeValue(until), channelName(channel), id, timeValue(until)});
}
bool cancel(Db& db, qlonglong id) { return db.exec(kCancel, {id}) > 0; }
bool resend(Db& db, qlonglong id, const QDateTime& now)
{
    return db.exec(kResend, {timeValue(now), timeValue(now), id}) > 0;
}

qlonglong firstUnsentOfKind(Db& db, const QString& recordKind)
{
    return db.first(kKindUnsent, {recordKind}).integer(u"OutboxId");
}

qint64 retryWaitSeconds(int attempts)
{
    static constexpr qint64 kWaits[] = {60, 5 * 60, 30 * 60, 2 * 3600};
    // Try 1 waits 60 seconds and try 4 waits 7200; from try 5 on it is 43200. A count below 1 is
    // treated like the first try.
    if (attempts >= 1 && attempts <= 4)
        return kWaits[attempts - 1];
    return attempts < 1 ? kWaits[0] : 12 * 3600;
}

std::optional<QDateTime> nextTryAfterFailure(int attempts, const QDateTime& since, const QDateTime& now)
{
    // The limit is tested against the time of the failure, not of the next try. With `since` on 1
    // May 09:00, a failure on 8 May at 08:00 still gets another try, up to 12 hours later, while
    // one at 09:00 gets none.
    if (now >= since.addDays(kRetryDays))
        return std::nullopt;
    return now.addSecs(retryWaitSeconds(attempts));
}

} // namespace outbox
} // namespace kv
