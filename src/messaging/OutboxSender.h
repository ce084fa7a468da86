#pragma once
// The one sender of the stored outbox (core/OutboxStore.h). It works through the pending
// messages in creation order after each commit (kick()) and at start, and on a timer for
// retries. The database is read and written on the user-interface thread, in short steps; the
// network work of each message runs in the background, so no window waits for a server.
//
// Per message: claimed for this sender (committed; another process sending from the same
// database leaves it alone), attachments made again when missing, handed to its channel;
// then "sent" when the server accepted it, "failed" when the server refused it outright
// (login, address), its attachment can never be made, or its 7 days of tries are over,
// otherwise pending again with a growing wait. Messages go in creation order. When a
// channel's server cannot be reached, the newer messages of the channel wait until the
// failed one's next try and go right after it; a message that waits for a reason of its own
// (its document cannot be made now) holds back only the newer messages of its own record.

#include "core/OutboxStore.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace kv {
class AppContext;

// What a channel learnt from its server.
struct SendOutcome {
    enum Kind {
        Accepted, // the server took the message
        Retry, // not now (no connection, time-out, server trouble): try again later
        Refused, // never (login refused, bad address): failed at once
    };
    SendOutcome() = default;
    SendOutcome(Kind k, QString why = {}, QString id = {})
        : kind(k), reason(std::move(why)), providerId(std::move(id))
    {
    }
    Kind kind = Retry;
    QString reason; // why not, for the operator
    QString providerId; // what the server called the accepted message (WhatsApp), or empty
};
using SendDone = std::function<void(const SendOutcome&)>;

// One way a message can go (SMS, e-mail; WhatsApp can be added as one more). send() must not
// block: the network work runs in the background and `done` comes back on the calling thread,
// once, while `context` exists.
class OutboxChannel {
public:
    virtual ~OutboxChannel() = default;
    virtual void send(const OutboxRow& message, QObject* context, SendDone done) = 0;
};

// SMS through the prepared gateway template of the run's settings. A 401 or 403 answer is a
// refused account; any other non-2xx answer, or none, is tried again.
std::unique_ptr<OutboxChannel> makeSmsChannel(const AppContext& ctx);
// E-mail from the business account: through the sender windows when the program has them
// (ctx.mail), straight over SMTP in the background when it has not (command line).
std::unique_ptr<OutboxChannel> makeMailChannel(AppContext& ctx);

// WhatsApp through the Business Cloud API of the run's settings (korvel.ini's WhatsappApiBase
// and WhatsappCaFile, business setup's phone number id, token and templates).
std::unique_ptr<OutboxChannel> makeWhatsappChannel(const AppContext& ctx);

// How an outcome of a mail send is classed: a refused login or a refused address is final.
SendOutcome mailOutcome(bool ok, long smtpCode, const QString& error);
SendOutcome smsOutcome(bool ok, long httpStatus, const QString& error);
struct WhatsappAnswer;
// Accepted with the message id on 2xx; refused at once for the token (401/403) and for what
// the API says can never go as it is (24 hours since the tenant wrote, not on WhatsApp, a
// template missing or paused, a bad parameter), with the API's own message; tried again on
// 429, 5xx, the API's own "try later" errors and no answer.
SendOutcome whatsappOutcome(const WhatsappAnswer& answer);

// What a missing attachment of a record can be made from again.
struct AttachmentResult {
    enum Kind {
        Made,
        Never, // can never be made (its record is gone, or nothing makes its kind): fails at once
        Failed, // not now (a file cannot be written): tried again
    } kind = Failed;
    QString error;
};
using AttachmentMaker = std::function<AttachmentResult(const RecordRef& record, const QString& path)>;
// Runs inside the transaction that marks a message of this record kind as sent.
using SentHook = std::function<void(Db& db, const OutboxRow& message)>;

class OutboxSender : public QObject {
    Q_OBJECT
public:
    // Channels default to makeSmsChannel and makeMailChannel.
    explicit OutboxSender(AppContext& ctx, QObject* parent = nullptr);
    ~OutboxSender() override;

    void setChannel(Channel channel, std::unique_ptr<OutboxChannel> sender);
    void setAttachmentMaker(AttachmentMaker maker) { m_maker = std::move(maker); }
    void setSentHook(const QString& recordKind, SentHook hook) { m_hooks[recordKind] = std::move(hook); }

    // A pass now and a retry check every `checkMs`. Each pass first takes back the claims that
    // ran out (a program cut off while sending: a possible duplicate, never a loss).
    void start(int checkMs = 30'000);
    // After a commit that stored messages: a pass soon (one more when a pass is running).
    void kick();
    bool isBusy() const { return m_passRunning; }

    // Blocks in a local event loop until a pass over what is due now has ended (for the
    // command line and tests). Returns what that pass did.
    struct PassResult {
        int sent = 0;
        int retry = 0; // tried and still pending
        int failed = 0; // failed for good in this pass
    };
    PassResult sendDueNow();

signals:
    // A message was tried: its state afterwards (sent, pending, failed) and the reason.
    void messageFinished(qlonglong id, kv::OutboxState state, const QString& reason);
    // The counts of the outbox may have changed.
    void changed();
    void passFinished();

private:
    void runPass();
    void nextMessage();
    // `channelTrouble`: a retry that says the channel's server cannot take messages now.
    void finishMessage(const OutboxRow& row, const SendOutcome& outcome, bool channelTrouble = true);
    void endPass();
    SendOutcome prepareAttachments(OutboxRow& row);
    // The messages of one record keep their order: while one waits, the newer ones do.
    void holdRecord(const OutboxRow& row);
    bool isHeld(const OutboxRow& row) const;

    AppContext& m_ctx;
    std::map<Channel, std::unique_ptr<OutboxChannel>> m_channels;
    AttachmentMaker m_maker;
    std::map<QString, SentHook> m_hooks;
    QTimer m_retryTimer;
    bool m_passRunning = false;
    bool m_again = false;
    std::vector<qlonglong> m_queue; // the ids of this pass, in order
    std::set<Channel> m_blocked; // channels whose server could not be reached in this pass
    std::set<std::tuple<Channel, QString, QString>> m_heldRecords; // channel, record kind, key
    QString m_claimant; // who claims messages: this machine, process and sender
    PassResult m_pass;
};

} // namespace kv
