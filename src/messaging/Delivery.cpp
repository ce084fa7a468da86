#include "Delivery.h"

#include "MailWindows.h"

#include "core/AppContext.h"

namespace kv {

int deliver(AppContext& ctx, Outbox& outbox)
{
    int handed = 0;
    for (Outbox::Item& item : outbox.take()) {
        if (auto* sms = std::get_if<OutgoingSms>(&item)) {
            if (ctx.sms) {
                ctx.sms->sendSms(sms->mobile, sms->text);
                ++handed;
            }
        } else if (auto* mail = std::get_if<OutgoingMail>(&item)) {
            handed += handOverMail(ctx, mail->sender, mail->message) ? 1 : 0;
        }
    }
    return handed;
}

} // namespace kv
