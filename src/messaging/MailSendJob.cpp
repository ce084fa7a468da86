#include "MailSendJob.h"

#include <QMetaObject>

namespace kv {

MailSendJob::MailSendJob(std::shared_ptr<MailTransport> transport, QObject* parent)
    : QObject(parent), transport_(std::move(transport))
{
}

MailSendJob::~MailSendJob()
{
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    // Reports still queued for this object are dropped with it.
}

bool MailSendJob::start(const MailMessage& message)
{
    if (running_ || !transport_)
        return false;
    if (worker_.joinable())
        worker_.join();  // the previous send has already reported its end
    running_ = true;
    cancel_ = false;
    worker_ = std::thread([this, message] {
        // Reports hop to the job's own thread; the destructor joins this thread first,
        // so the job is alive whenever one is posted.
        const MailProgress onProgress = [this](int value, const QString& status) {
            QMetaObject::invokeMethod(this, [this, value, status] { emit progress(value, status); },
                                      Qt::QueuedConnection);
        };
        const MailResult result = transport_->send(message, onProgress, &cancel_);
        QMetaObject::invokeMethod(this, [this, result] {
            running_ = false;
            emit finished(result);
        }, Qt::QueuedConnection);
    });
    return true;
}

} // namespace kv
