/*
 * Runs a blocking mail send in the background and reports it through signals. The worker holds its
 * own shares of the transport and the cancel flag, so both outlive the job if need be.
 */
#include "MailSendJob.h"

#include "core/Background.h"

namespace kv {

MailSendJob::MailSendJob(std::shared_ptr<MailTransport> transport, QObject* parent)
    : QObject(parent), m_transport(std::move(transport))
{
}

MailSendJob::~MailSendJob()
{
    // The send stops at its next chance; what it still reports is dropped with the job.
    *m_cancel = true;
}

bool MailSendJob::start(const MailMessage& message)
{
    if (m_running || !m_transport)
        return false;
    m_running = true;
    // A fresh flag for each send, so an earlier cancel() does not stop this one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const QPointer<MailSendJob> self(this);
    runInBackground(
        this,
        [transport = m_transport, cancel = m_cancel, message, self] {
            const MailProgress onProgress = [self](int value, const QString& status) {
                postToUi(self, [self, value, status] { emit self->progress(value, status); });
            };
            return transport->send(message, onProgress, cancel.get());
        },
        [this](const MailResult& result) {
            // Cleared before the signal, so a slot may call start() again at once.
            m_running = false;
            emit finished(result);
        });
    return true;
}

} // namespace kv
