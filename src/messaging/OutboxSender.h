#pragma once
// The one sender of the stored outbox (core/OutboxStore.h). It works through the pending
// messages in creation order after each commit (kick()) and at start, and on a timer for
// retries. The database is read and written on the user-interface thread, in short steps; the
// network work of each message runs in the background, so no window waits for a server.
//
// Per message: marked "sending" (committed), attachments made again when missing, handed to
// its channel; then "sent" when the server accepted it, "failed" when the server refused it
// outright (login, address) or its 7 days of tries are over, otherwise pending again with a
// growing wait. Within one channel messages go in order: while the oldest waits for its next
// try, the newer ones wait behind it.

#include "core/OutboxStore.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>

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
    enum Kind { Made, RecordGone, Failed } kind = Failed;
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

    // At start: messages left "sending" by a program that was cut off go back to pending (a
    // possible duplicate, never a loss); then a pass, and a retry check every `checkMs`.
    void start(int checkMs = 30'000);
    // The first step of start() alone (for the command line, which then calls sendDueNow).
    void recoverInterrupted();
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
    void finishMessage(const OutboxRow& row, const SendOutcome& outcome);
    void endPass();
    SendOutcome prepareAttachments(OutboxRow& row);

    AppContext& m_ctx;
    std::map<Channel, std::unique_ptr<OutboxChannel>> m_channels;
    AttachmentMaker m_maker;
    std::map<QString, SentHook> m_hooks;
    QTimer m_retryTimer;
    bool m_passRunning = false;
    bool m_again = false;
    std::vector<qlonglong> m_queue; // the ids of this pass, in order
    std::set<Channel> m_blocked; // channels that wait for their oldest message's next try
    PassResult m_pass;
};

} // namespace kv
