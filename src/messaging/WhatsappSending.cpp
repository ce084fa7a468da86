#include "WhatsappSending.h"

#include "OutboxSender.h"

#include "core/AppContext.h"
#include "core/Background.h"
#include "core/MessageRouting.h"
#include "core/SecretBox.h"

namespace kv {
namespace {

// The API's own "not now" answers: rate limits and its service being down.
bool isTemporaryApiError(qint64 code)
{
    switch (code) {
    case 1: // unknown API error
    case 2: // service temporarily unavailable
    case 4: // application request limit
    case 80007: // rate limit of the business account
    case 130429: // throughput limit
    case 131000: // something went wrong
    case 131016: // service unavailable
    case 131048: // spam rate limit
    case 131056: // too many messages to this number in a short time
    case 133004: // server temporarily unavailable
        return true;
    default:
        return false;
    }
}

class WhatsappChannel final : public OutboxChannel {
public:
    explicit WhatsappChannel(const AppContext& ctx) : m_ctx(ctx) {}

    void send(const OutboxRow& message, QObject* context, SendDone done) override
    {
        const WhatsappApiSettings api = whatsappApiSettingsFor(m_ctx, m_ctx.settings);
        if (const QString problem = whatsappSettingsProblem(m_ctx.settings, api); !problem.isEmpty()) {
            // A token that cannot be read or a way without the API never gets better by waiting.
            const bool final = m_ctx.settings.whatsapp.accessTokenUnreadable
                || m_ctx.settings.whatsapp.way != WhatsappWay::CloudApi;
            done({final ? SendOutcome::Refused : SendOutcome::Retry, problem});
            return;
        }
        runInBackground(
            context,
            [api, request = whatsappSendFor(message, m_ctx.settings)] {
                return whatsapp::send(api, request);
            },
            [done = std::move(done)](const WhatsappAnswer& a) { done(whatsappOutcome(a)); });
    }

private:
    const AppContext& m_ctx;
};

} // namespace

WhatsappApiSettings whatsappApiSettingsFor(const AppContext& ctx, const SettingsSnapshot& settings)
{
    WhatsappApiSettings s;
    s.base = ctx.install.whatsappApiBase;
    s.caFile = ctx.install.whatsappCaFile;
    s.phoneNumberId = settings.whatsapp.phoneNumberId;
    s.token = settings.whatsapp.accessToken;
    return s;
}

WhatsappSend whatsappSendFor(const OutboxRow& row, const SettingsSnapshot& settings)
{
    const KindChannels& kind = settings.whatsapp.of(row.messageKind);
    WhatsappSend m;
    m.to = withCountryCode(row.recipient.trimmed());
    m.text = row.text;
    m.templateName = kind.templateName;
    m.language = kind.templateLanguage.isEmpty() ? QStringLiteral("en") : kind.templateLanguage;
    m.parameters = row.parameters;
    m.documentPath = row.mail.attachments.value(0);
    return m;
}

QString whatsappSettingsProblem(const SettingsSnapshot& settings, const WhatsappApiSettings& api)
{
    if (settings.whatsapp.way != WhatsappWay::CloudApi)
        return QStringLiteral(
            "WhatsApp is set to click to chat in business setup: nothing goes by the Business API.");
    if (settings.whatsapp.accessTokenUnreadable)
        return QStringLiteral("The WhatsApp access token: ") + QString::fromLatin1(kUnreadablePassword)
            + u'.';
    return whatsapp::settingsProblem(api);
}

SendOutcome whatsappOutcome(const WhatsappAnswer& a)
{
    if (a.ok())
        return {SendOutcome::Accepted, {}, a.id};
    if (a.httpStatus == 401 || a.httpStatus == 403)
        return {SendOutcome::Refused,
                QStringLiteral("WhatsApp refused the access token (check it in business setup): ")
                    + a.summary()};
    if (a.httpStatus == 0 || a.httpStatus == 408 || a.httpStatus == 429 || a.httpStatus >= 500
        || isTemporaryApiError(a.errorCode))
        return {SendOutcome::Retry, QStringLiteral("WhatsApp: ") + a.summary()};
    // 24 hours since the tenant wrote (131047), not on WhatsApp (131026), a template missing,
    // paused or disabled (132001, 132015, 132016), parameters that do not fit the template
    // (132000): the same message would be refused again.
    return {SendOutcome::Refused, QStringLiteral("WhatsApp: ") + a.summary()};
}

std::unique_ptr<OutboxChannel> makeWhatsappChannel(const AppContext& ctx)
{
    return std::make_unique<WhatsappChannel>(ctx);
}

} // namespace kv
