#include "MailSendJob.h"

#include "core/Background.h"

namespace kv {

MailSendJob::MailSendJob(std::shared_ptr<MailTransport> transport, QObject* parent)
    : QObject(parent), transport_(std::move(transport))
{
}

MailSendJob::~MailSendJob()
{
    // The send stops at its next chance; what it still reports is dropped with the job.
    *cancel_ = true;
}

bool MailSendJob::start(const MailMessage& message)
{
    if (running_ || !transport_)
        return false;
    running_ = true;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const QPointer<MailSendJob> self(this);
    runInBackground(
        this,
        [transport = transport_, cancel = cancel_, message, self] {
            const MailProgress onProgress = [self](int value, const QString& status) {
                postToUi(self, [self, value, status] { emit self->progress(value, status); });
            };
            return transport->send(message, onProgress, cancel.get());
        },
        [this](const MailResult& result) {
            running_ = false;
            emit finished(result);
        });
    return true;
}

} // namespace kv
