#include "OutboxSender.h"

#include "MailWindows.h"
#include "SmsGateway.h"
#include "SmtpMailTransport.h"

#include "core/AppContext.h"
#include "core/Background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>

namespace kv {
namespace {

constexpr const char* kWaitsBehind = "It waits behind an older message that is tried again later.";

class SmsChannel final : public OutboxChannel {
public:
    explicit SmsChannel(const AppContext& ctx) : m_ctx(ctx) {}

    void send(const OutboxRow& message, QObject* context, SendDone done) override
    {
        const QString prepared = m_ctx.settings.smsTemplate;
        if (prepared.isEmpty()) {
            done({SendOutcome::Retry, QStringLiteral("No SMS gateway address is set in business setup.")});
            return;
        }
        if (!m_gateway)
            m_gateway = std::make_shared<SmsGateway>(prepared);
        m_gateway->setPreparedTemplate(prepared);
        runInBackground(
            context,
            [gateway = m_gateway, mobile = message.recipient, text = message.text] {
                return gateway->testSms(mobile, text);
            },
            [done = std::move(done)](const SmsTestResult& r) {
                done(smsOutcome(r.ok, r.httpStatus, r.error));
            });
    }

private:
    const AppContext& m_ctx;
    std::shared_ptr<SmsGateway> m_gateway;
};

class MailChannel final : public OutboxChannel {
public:
    explicit MailChannel(AppContext& ctx) : m_ctx(ctx) {}

    void send(const OutboxRow& message, QObject* context, SendDone done) override
    {
        const SmtpSettings settings = smtpSettingsFor(m_ctx);
        if (settings.passwordUnreadable) {
            done({SendOutcome::Refused,
                  QStringLiteral("The mail account's password cannot be read; enter it "
                                 "again in business setup.")});
            return;
        }
        const auto finished = [done = std::move(done)](const MailResult& r) {
            done(mailOutcome(r.ok, r.smtpCode, r.ok ? QString() : r.summary()));
        };
        // The sender window of this kind of message shows it going, as before; the board's
        // reminders go quietly, as their SMS do, so that no window rises over the board.
        if (m_ctx.mail && message.sender != MailSender::Reminder) {
            handOverMail(m_ctx, message.sender, message.mail, context, finished);
            return;
        }
        runInBackground(
            context, [mail = message.mail, settings] { return sendEmail(mail, settings); }, finished);
    }

private:
    AppContext& m_ctx;
};

// Who claims a message: this machine, this process and this sender, so that two senders
// never take one another's claim for their own.
QString newClaimant()
{
    return QStringLiteral("%1 pid %2 %3")
        .arg(QSysInfo::machineHostName())
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

SendOutcome smsOutcome(bool ok, long httpStatus, const QString& error)
{
    if (ok)
        return {SendOutcome::Accepted, {}};
    if (httpStatus == 401 || httpStatus == 403)
        return {SendOutcome::Refused,
                QStringLiteral("The SMS gateway refused the account (HTTP %1).").arg(httpStatus)};
    if (httpStatus != 0)
        return {SendOutcome::Retry, QStringLiteral("The SMS gateway answered HTTP %1.").arg(httpStatus)};
    return {SendOutcome::Retry, error.isEmpty() ? QStringLiteral("No answer from the SMS gateway.") : error};
}

SendOutcome mailOutcome(bool ok, long smtpCode, const QString& error)
{
    if (ok)
        return {SendOutcome::Accepted, {}};
    switch (smtpCode) {
    case 530: // authentication required
    case 534: // mechanism too weak
    case 535: // credentials invalid
        return {SendOutcome::Refused, QStringLiteral("The mail server refused the login: ") + error};
    case 501: // bad address syntax
    case 550: // mailbox unavailable
    case 551:
    case 553: // mailbox name not allowed
        return {SendOutcome::Refused, QStringLiteral("The mail server refused an address: ") + error};
    default:
        break;
    }
    if (error.contains(QLatin1String("No recipient address"))
        || error.contains(QLatin1String("No sender address")))
        return {SendOutcome::Refused, error};
    return {SendOutcome::Retry, error};
}

std::unique_ptr<OutboxChannel> makeSmsChannel(const AppContext& ctx)
{
    return std::make_unique<SmsChannel>(ctx);
}
std::unique_ptr<OutboxChannel> makeMailChannel(AppContext& ctx) { return std::make_unique<MailChannel>(ctx); }

OutboxSender::OutboxSender(AppContext& ctx, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_claimant(newClaimant())
{
    m_channels[Channel::Sms] = makeSmsChannel(ctx);
    m_channels[Channel::Email] = makeMailChannel(ctx);
    m_channels[Channel::Whatsapp] = makeWhatsappChannel(ctx);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_passRunning)
            runPass();
    });
}

OutboxSender::~OutboxSender() = default;

void OutboxSender::setChannel(Channel channel, std::unique_ptr<OutboxChannel> sender)
{
    m_channels[channel] = std::move(sender);
}

void OutboxSender::start(int checkMs)
{
    if (checkMs > 0)
        m_retryTimer.start(checkMs);
    kick();
}

void OutboxSender::kick()
{
    emit changed();
    QTimer::singleShot(0, this, [this] { runPass(); });
}

void OutboxSender::runPass()
{
    if (m_passRunning) {
        m_again = true;
        return;
    }
    if (!m_ctx.db)
        return;
    m_passRunning = true;
    m_pass = {};
    m_blocked.clear();
    m_heldRecords.clear();
    m_queue.clear();
    const QDateTime now = m_ctx.clock->now();
    std::vector<OutboxRow> rows;
    try {
        // Claims of a program that was cut off ran out: their messages go again.
        if (outbox::recoverAbandoned(*m_ctx.db, now) > 0)
            emit changed();
        rows = outbox::unsent(*m_ctx.db);
    } catch (const DbError&) {
        endPass();
        return;
    }
    // Each message goes at its own next try, except that the messages of one record keep
    // their order: a newer one waits while an older one of its record waits.
    for (const OutboxRow& r : rows) {
        if (r.state != OutboxState::Pending) {
            holdRecord(r); // another sender is sending it now
            continue;
        }
        if (isHeld(r) || (r.nextTry.isValid() && r.nextTry > now)) {
            holdRecord(r);
            emit messageFinished(r.id, OutboxState::Pending,
                                 r.lastError.isEmpty() ? QString::fromLatin1(kWaitsBehind) : r.lastError);
            continue;
        }
        m_queue.push_back(r.id);
    }
    std::reverse(m_queue.begin(), m_queue.end()); // taken from the back
    nextMessage();
}

void OutboxSender::nextMessage()
{
    while (!m_queue.empty()) {
        const qlonglong id = m_queue.back();
        m_queue.pop_back();
        std::optional<OutboxRow> row;
        try {
            row = outbox::find(*m_ctx.db, id);
            if (!row || row->state != OutboxState::Pending)
                continue; // cancelled, or taken by another sender meanwhile
            if (m_blocked.count(row->channel) || isHeld(*row)) {
                // Its channel's server could not be reached in this pass (it waits with the
                // message that found out; its time was moved with that one's), or an older
                // message of its record was just tried and waits.
                emit messageFinished(id, OutboxState::Pending,
                                     row->lastError.isEmpty() ? QString::fromLatin1(kWaitsBehind)
                                                              : row->lastError);
                continue;
            }
            if (!outbox::claim(*m_ctx.db, id, m_claimant, m_ctx.clock->now()))
                continue; // another sender claimed it first, or it is not due any more
            ++row->attempts;
        } catch (const DbError&) {
            break;
        }
        const auto channel = m_channels.find(row->channel);
        if (channel == m_channels.end() || !channel->second) {
            finishMessage(
                *row,
                {SendOutcome::Retry,
                 QStringLiteral("This program has no sender for ") + channelName(row->channel) + u'.'});
            return;
        }
        const SendOutcome ready = prepareAttachments(*row);
        if (ready.kind != SendOutcome::Accepted) {
            // A document that cannot be made now says nothing about the server: the channel
            // goes on with the next message.
            finishMessage(*row, ready, /*channelTrouble=*/false);
            return;
        }
        channel->second->send(
            *row, this, [this, row = *row](const SendOutcome& outcome) { finishMessage(row, outcome); });
        return;
    }
    endPass();
}

SendOutcome OutboxSender::prepareAttachments(OutboxRow& row)
{
    for (const QString& path : row.mail.attachments) {
        if (QFile::exists(path))
            continue;
        if (row.record.empty() || !m_maker)
            return {SendOutcome::Refused,
                    QStringLiteral("The attachment %1 is missing and cannot be made again.").arg(path)};
        const AttachmentResult made = m_maker(row.record, path);
        if (made.kind == AttachmentResult::Never)
            return {SendOutcome::Refused, made.error};
        if (made.kind == AttachmentResult::Failed || !QFile::exists(path))
            return {SendOutcome::Retry,
                    made.error.isEmpty()
                        ? QStringLiteral("The attachment %1 could not be made again.").arg(path)
                        : made.error};
    }
    return {SendOutcome::Accepted, {}};
}

void OutboxSender::finishMessage(const OutboxRow& row, const SendOutcome& outcome, bool channelTrouble)
{
    const QDateTime now = m_ctx.clock->now();
    OutboxState state = OutboxState::Pending;
    QString reason = outcome.reason;
    try {
        switch (outcome.kind) {
        case SendOutcome::Accepted: {
            Db::Transaction tx(*m_ctx.db);
            outbox::markSent(*m_ctx.db, row.id, now, outcome.providerId);
            const auto hook = m_hooks.find(row.record.kind);
            if (!row.record.empty() && hook != m_hooks.end())
                hook->second(*m_ctx.db, row);
            tx.commit();
            state = OutboxState::Sent;
            ++m_pass.sent;
            break;
        }
        case SendOutcome::Retry:
            if (const auto next = outbox::nextTryAfterFailure(row.attempts, row.retrySince, now)) {
                outbox::markRetry(*m_ctx.db, row.id, m_claimant, reason, *next);
                ++m_pass.retry;
                holdRecord(row);
                if (channelTrouble) {
                    // The next message would meet the same server: the newer ones of the
                    // channel wait until this one's next try, and go right after it.
                    m_blocked.insert(row.channel);
                    outbox::deferNewer(*m_ctx.db, row.channel, row.id, *next);
                }
            } else {
                reason += QStringLiteral(" (tried for %1 days)").arg(outbox::kRetryDays);
                outbox::markFailed(*m_ctx.db, row.id, m_claimant, reason);
                state = OutboxState::Failed;
                ++m_pass.failed;
            }
            break;
        case SendOutcome::Refused:
            outbox::markFailed(*m_ctx.db, row.id, m_claimant, reason);
            state = OutboxState::Failed;
            ++m_pass.failed;
            break;
        }
    } catch (const DbError&) {
        // The row stays claimed; once the claim runs out it goes again.
        m_queue.clear();
    }
    emit messageFinished(row.id, state, reason);
    emit changed();
    // The next message from the event loop: a long pass never nests calls.
    QTimer::singleShot(0, this, [this] { nextMessage(); });
}

void OutboxSender::holdRecord(const OutboxRow& row)
{
    if (!row.record.empty())
        m_heldRecords.insert({row.channel, row.record.kind, row.record.key});
}

bool OutboxSender::isHeld(const OutboxRow& row) const
{
    return !row.record.empty() && m_heldRecords.count({row.channel, row.record.kind, row.record.key}) > 0;
}

void OutboxSender::endPass()
{
    m_passRunning = false;
    emit passFinished();
    if (m_again) {
        m_again = false;
        kick();
    }
}

OutboxSender::PassResult OutboxSender::sendDueNow()
{
    QEventLoop loop;
    const auto conn = connect(this, &OutboxSender::passFinished, &loop, [this, &loop] {
        if (!m_passRunning)
            loop.quit();
    });
    if (m_passRunning)
        m_again = true;
    else
        runPass();
    if (m_passRunning)
        loop.exec();
    disconnect(conn);
    return m_pass;
}

} // namespace kv
