#pragma once

#include "MailMessage.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace kv {

// Runs one SendEmail at a time in the background (core/Background.h) and reports back on
// the user-interface thread, so a window can show the progress without freezing. A sender
// window keeps one job for its whole life.
class MailSendJob : public QObject {
    Q_OBJECT
public:
    explicit MailSendJob(std::shared_ptr<MailTransport> transport, QObject* parent = nullptr);
    ~MailSendJob() override; // cancels a send still running; its reports are dropped

    // Starts sending a copy of the message. False (and nothing started) while a send
    // is still running.
    bool start(const MailMessage& message);
    bool isRunning() const { return m_running; }
    // Stops a running send at the next chance; finished() then reports the failure.
    void cancel() { *m_cancel = true; }

signals:
    // Bar value and status line (see MailProgress), in order.
    void progress(int value, const QString& status);
    // Always the last signal of a send; isRunning() is false from here on.
    void finished(const kv::MailResult& result);

private:
    std::shared_ptr<MailTransport> m_transport;
    // Shared with the send in the background, which may outlive the job by a moment.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    bool m_running = false;
};

} // namespace kv
