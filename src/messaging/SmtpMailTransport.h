#pragma once

#include "MailMessage.h"

namespace kv {

// SendEmail over SMTP: TLS from the first byte (smtps), AUTH LOGIN, the server's
// certificate checked against the system's store or the given CA file, one message with
// a plain-text body and the attachments in list order. Blocks until the server has
// taken the message or the exchange failed; the time-outs bound every wait.
MailResult sendEmail(const MailMessage& message, const SmtpSettings& settings,
                     const MailProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

class SmtpMailTransport final : public MailTransport {
public:
    explicit SmtpMailTransport(SmtpSettings settings) : m_settings(std::move(settings)) {}

    const SmtpSettings& settings() const { return m_settings; }
    // The line the sender windows show before the first step, e.g. "smtp.gmail.com : 465".
    QString serverLine() const;

    MailResult send(const MailMessage& message, const MailProgress& progress = {},
                    const std::atomic<bool>* cancel = nullptr) override
    {
        return sendEmail(message, m_settings, progress, cancel);
    }

private:
    SmtpSettings m_settings;
};

} // namespace kv
