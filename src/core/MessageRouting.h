#pragma once
// "Send this text to this tenant on the channels set for this kind of message": the one place
// every rule hands a tenant's message to, so that SMS and WhatsApp follow business setup alike.

#include "MessageChannels.h"
#include "Outbox.h"

#include <QString>
#include <QStringList>

namespace kv {
class Db;
struct SettingsSnapshot;

struct TenantMessage {
    MessageKind kind = MessageKind::Welcome;
    QString name; // whom it is for, as a screen shows it
    QString mobile; // Mobile: the SMS number, and WhatsApp's when there is no WhatsApp number
    QString whatsappMobile; // WhatsappMobile when the caller has it at hand
    QString bed; // full bed number: where WhatsappMobile is looked up when the caller has not
    QString text; // the SMS text
    QStringList parameters; // the values the text carries, in its order: a template's body
    QString document; // receipts and settlements: the PDF's full path
    RecordRef record;
};

struct MessageRoute {
    bool sms = false;
    bool whatsapp = false;
};

// The channels of a kind: SMS when the kind has it and the SMS switch of business setup is on
// (due reminders go whatever the switch says, as they always have); WhatsApp when the kind has
// it.
MessageRoute channelsFor(const SettingsSnapshot& settings, MessageKind kind);

// Adds the message on its channels: an SMS to the mobile; a WhatsApp message to the WhatsApp
// number (WhatsappMobile, else Mobile) through the Business API, or, with click to chat, an
// offer that is not stored. `db` finds the WhatsApp number of `bed` when it is not given.
void addTenantMessage(Db& db, const SettingsSnapshot& settings, Outbox& outbox, const TenantMessage& message);

// The country code the messages put in front of a stored mobile number, as the SMS gateway
// always has: "91" followed by the number as stored.
inline constexpr const char* kCountryCode = "91";
QString withCountryCode(const QString& mobile);

// https://wa.me/<number>?text=<text>: the number as given, the text percent-encoded (UTF-8;
// letters, digits and "-._~" stay), so that "&", "#", "+" or line breaks arrive as typed.
QString chatLink(const QString& number, const QString& text);

// The tenant's WhatsApp number: WhatsappMobile of the admission of `bed` with this mobile (else
// the bed's current admission; without a bed, the current admission with this mobile), else
// `mobile`.
QString whatsappMobileOf(Db& db, const QString& bed, const QString& mobile);

} // namespace kv
