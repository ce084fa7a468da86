/*
 * Supplies the sender windows with their texts and transport settings and passes mails to them. A
 * screen calls handOverMail(), which goes through the context to MailWindows::send() and on to the
 * window's start(); the outcome comes back later through the callback. Windows share one transport
 * factory, but each calls it for itself at its first send.
 */
#include "MailWindows.h"

#include "SmtpMailTransport.h"

#include "core/AppContext.h"

namespace kv {

SmtpSettings smtpSettingsFor(const AppContext& ctx)
{
    SmtpSettings s;
    s.host = ctx.install.mailHost;
    s.port = ctx.install.mailPort;
    s.caFile = ctx.install.mailCaFile;
    s.user = ctx.settings.mailUser;
    s.password = ctx.settings.mailPassword;
    s.passwordUnreadable = ctx.settings.mailPasswordUnreadable;
    s.connectTimeoutMs = 40'000;
    return s;
}

SenderTexts MailWindows::textsFor(MailSender which)
{
    // The values follow the field order of SenderTexts, so a field added in the middle would shift
    // these lists. An empty fourth value leaves the status bar text alone after a good send.
    switch (which) {
    case MailSender::Receipt:
        return {QStringLiteral("FrmEmailReciept"),
                QStringLiteral("Sending Reciept Copy"),
                QStringLiteral("Reciept Copy ...Going......"),
                {}};
    case MailSender::Settlement:
        return {QStringLiteral("FrmEmailSettlement"),
                QStringLiteral("Sending Settlement Copy"),
                QStringLiteral("Settlement Copy ...Going......"),
                {}};
    case MailSender::Intimation:
        return {QStringLiteral("FrmEmailIntimation"), QStringLiteral("Sending Intimation Copy"),
                QStringLiteral("Intimation Copy ...Going......"),
                QStringLiteral("Intimation Copy ...Gone...Back to Home...")};
    case MailSender::Joining:
        return {QStringLiteral("JoiningEmailSender"),
                QStringLiteral("Sending Welcome Email"),
                QStringLiteral("Welcome Email Sending ...Going......"),
                {}};
    case MailSender::Owner:
        // The last value hides this window after a failure too; the reason is then left in the
        // status bar.
        return {QStringLiteral("FrmEmailOwner"), QStringLiteral("Daily Report to Boss"),
                QStringLiteral("Daily Report to Boss ...Going......"),
                QStringLiteral("Daily Report Gone...Back to Home..."), true};
    case MailSender::Reminder:
        return {QStringLiteral("FrmEmailReminder"),
                QStringLiteral("Sending Rent Reminders"),
                QStringLiteral("Rent Reminder ...Going......"),
                {}};
    case MailSender::Desktop:
        break;
    }
    // The desktop screen shows its own error box, so the window hides on failure. Its mail comes
    // straight from the screen, hence no note about the outbox.
    return {QStringLiteral("FrmSendingEmail"),
            QStringLiteral("Connecting to the server . . . . ."),
            QStringLiteral("Sending Emails...Going......"),
            {},
            true,
            false};
}

MailWindows::MailWindows(AppContext& ctx, TransportFactory transport)
    : m_ctx(ctx), m_transport(std::move(transport))
{
    // The settings are read when a window sends for the first time, not here. As that window keeps
    // its transport, later changes to the account do not reach it. The lambda holds this, so the
    // object must stay in place while its windows live.
    if (!m_transport)
        m_transport = [this] { return std::make_shared<SmtpMailTransport>(smtpSettingsFor(m_ctx)); };
}

MailWindows::~MailWindows() = default;

MailSenderWindow& MailWindows::window(MailSender which)
{
    auto& w = m_windows[size_t(which)];
    if (!w)
        w = std::make_unique<MailSenderWindow>(m_ctx, textsFor(which), m_transport);
    return *w;
}

void MailWindows::send(MailSender which, const MailMessage& message, QObject* context, MailDone after)
{
    window(which).start(message, context, std::move(after));
}

bool handOverMail(AppContext& ctx, MailSender which, const MailMessage& message, QObject* context,
                  MailDone after)
{
    // With false the callback is never called, so the caller has to report the failure itself.
    if (!ctx.mail)
        return false;
    ctx.mail->send(which, message, context, std::move(after));
    return true;
}

} // namespace kv
