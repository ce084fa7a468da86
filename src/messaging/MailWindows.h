#pragma once

#include "MailSenderWindow.h"

#include <array>
#include <memory>

namespace kv {

// Transport settings of the run: mail host, port and CA file from the installation,
// the account from the business settings, 40 s to connect.
SmtpSettings smtpSettingsFor(const AppContext& ctx);

// Owns the sender windows. Each is created the first time it is used (after the business
// settings are loaded) and kept until the end of the run. Held by the program and reached
// through AppContext::mail.
class MailWindows {
public:
    // The transport defaults to SMTP with smtpSettingsFor(ctx) as they are at first use.
    explicit MailWindows(AppContext& ctx, TransportFactory transport = {});
    ~MailWindows();
    MailWindows(const MailWindows&) = delete;
    MailWindows& operator=(const MailWindows&) = delete;

    MailSenderWindow& window(MailSender which);
    // Hands an e-mail to a sender window (see MailSenderWindow::start). Returns at once.
    void send(MailSender which, const MailMessage& message, QObject* context = nullptr, MailDone after = {});

    static SenderTexts textsFor(MailSender which);

private:
    AppContext& m_ctx;
    TransportFactory m_transport;
    std::array<std::unique_ptr<MailSenderWindow>, 6> m_windows;
};

// What the screens call to hand an e-mail over: false (nothing sent) when the program has
// no sender windows.
bool handOverMail(AppContext& ctx, MailSender which, const MailMessage& message, QObject* context = nullptr,
                  MailDone after = {});

} // namespace kv
