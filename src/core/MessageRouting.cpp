/*
 * Decides which channels a tenant's message takes and puts it into the caller's Outbox. The
 * settings give the channels of the message's kind, and the WhatsApp number comes from the message
 * itself or from TenantDetails. Nothing is sent or stored at this point: the caller still has to
 * store the Outbox.
 */
#include "MessageRouting.h"

#include "Db.h"
#include "SettingsSnapshot.h"
#include "SmsTemplate.h"

namespace kv {
namespace {

// The admission of this bed with this mobile, whatever its state: a settlement closes the
// admission in the same transaction that hands over its message.
constexpr const char* kByBedAndMobile =
    "SELECT WhatsappMobile FROM TenantDetails WHERE RoomNo = ? AND Mobile = ? "
    "ORDER BY FormDate DESC LIMIT 1";
constexpr const char* kByBed = "SELECT WhatsappMobile FROM TenantDetails WHERE RoomNo = ? AND Status = "
                               "'Active' ORDER BY FormDate DESC LIMIT 1";
constexpr const char* kByMobile = "SELECT WhatsappMobile FROM TenantDetails WHERE Mobile = ? AND Status = "
                                  "'Active' ORDER BY FormDate DESC LIMIT 1";

} // namespace

MessageRoute channelsFor(const SettingsSnapshot& settings, MessageKind kind)
{
    const KindChannels& k = settings.whatsapp.of(kind);
    MessageRoute r;
    // The kind's own SMS flag counts for due reminders too; only the general switch is passed over
    // for them.
    r.sms = k.sms && (settings.smsOn || kind == MessageKind::DueReminder);
    r.whatsapp = k.whatsapp;
    return r;
}

QString withCountryCode(const QString& mobile) { return QLatin1String(kCountryCode) + mobile; }

QString chatLink(const QString& number, const QString& text)
{
    return QStringLiteral("https://wa.me/") + sms::encodeQueryValue(number) + QStringLiteral("?text=")
        + sms::encodeQueryValue(text);
}

QString whatsappMobileOf(Db& db, const QString& bed, const QString& mobile)
{
    try {
        Row r;
        // A row without columns means no match. A matching admission whose WhatsappMobile is blank
        // ends the search: the next query is not tried and `mobile` is returned.
        if (bed.trimmed().isEmpty())
            r = db.first(kByMobile, {mobile});
        else if (r = db.first(kByBedAndMobile, {bed, mobile}); r.columnCount() == 0)
            r = db.first(kByBed, {bed});
        const QString found = r.text(u"WhatsappMobile").trimmed();
        if (!found.isEmpty())
            return found;
    } catch (const DbError&) {
        // Unreadable: the mobile it is, as before the WhatsApp number was used.
    }
    return mobile;
}

void addTenantMessage(Db& db, const SettingsSnapshot& settings, Outbox& outbox, const TenantMessage& m)
{
    const MessageRoute route = channelsFor(settings, m.kind);
    if (route.sms)
        outbox.sms(m.mobile, m.text, m.record);
    if (!route.whatsapp)
        return;
    const QString number = m.whatsappMobile.trimmed().isEmpty()
        ? whatsappMobileOf(db, m.bed, m.mobile.trimmed())
        : m.whatsappMobile.trimmed();
    if (number.isEmpty())
        return; // no number: no channel, as with an SMS to nobody
    if (settings.whatsapp.way == WhatsappWay::ClickToChat) {
        // Only the chat link needs the full number here. The Business API message below keeps the
        // number as stored, because its country code is added on sending; adding it here would
        // double it.
        const QString full = withCountryCode(number);
        outbox.offerChat({m.name, full, m.text, chatLink(full, m.text)});
        return;
    }
    // Without the document the message still goes, with an empty path.
    const bool document = settings.whatsapp.of(m.kind).sendDocument && !m.document.isEmpty();
    outbox.whatsapp({number, m.text, m.kind, m.parameters, document ? m.document : QString(), m.record});
}

} // namespace kv
