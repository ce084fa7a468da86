/*
 * Runs the day's birthday and reminder messages in a fixed order and builds the chat link for a
 * bed's tenant. The chat offers gathered in a run are what tenantChat later searches, so a link
 * can carry the text already made for that number.
 */
#include "BoardMessages.h"

#include "messaging/Delivery.h"

#include "core/AppContext.h"
#include "core/Db.h"
#include "core/MessageRouting.h"
#include "core/Outbox.h"
#include "core/SettingsSnapshot.h"

namespace kv::board {
namespace {
// If several active tenants share a bed, the one with the latest FormDate is taken.
constexpr const char* kTenantOfBed =
    "SELECT StudentName, Mobile, WhatsappMobile FROM TenantDetails WHERE RoomNo = ? "
    "AND Status = 'Active' ORDER BY FormDate DESC LIMIT 1";
} // namespace

std::optional<ChatOffer> tenantChat(Db& db, const QString& bed, const std::vector<ChatOffer>& madeToday)
{
    const Row r = db.first(kTenantOfBed, {bed});
    QString number = r.text(u"WhatsappMobile").trimmed();
    if (number.isEmpty())
        number = r.text(u"Mobile").trimmed();
    if (number.isEmpty())
        return std::nullopt;
    // The number gets its country code before the comparison below, which needs an exact match
    // with the offers made.
    ChatOffer offer{r.text(u"StudentName"), withCountryCode(number), {}, {}};
    // Runs through the whole list without stopping, so the last match wins; without a match the
    // text stays empty.
    for (const ChatOffer& made : madeToday)
        if (made.number == offer.number)
            offer.text = made.text; // the latest one the board made for this number
    offer.link = chatLink(offer.number, offer.text);
    return offer;
}

BoardMessages runBoardMessages(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox* outbox,
                               const std::function<void(int)>& progress, const QString& programFolder,
                               bool reminders)
{
    const auto bar = [&](int v) {
        if (progress)
            progress(v);
    };
    BoardMessages out;
    if (settings.birthdayOn)
        out.birthdays = birthdayTicker(db, today);
    bar(75);
    // One open channel, SMS or WhatsApp, is enough to run the greetings; sendGreetings then
    // decides for each person.
    const MessageRoute greetings = channelsFor(settings, MessageKind::Birthday);
    if ((greetings.sms || greetings.whatsapp) && outbox)
        out.greetings = sendGreetings(db, today, settings, *outbox);
    bar(85);
    if (outbox && reminders)
        out.reminders = runDueReminders(db, today, settings, *outbox, ReminderMail{programFolder});
    return out;
}

BoardMessages runBoardMessages(AppContext& ctx, const std::function<void(int)>& progress, bool reminders)
{
    Outbox outbox(ctx.clock->now());
    BoardMessages out =
        runBoardMessages(*ctx.db, ctx.today(), ctx.settings, &outbox, progress, ctx.programFolder, reminders);
    // Copied out because the outbox is local and ends with this call.
    out.chatOffers = outbox.chatOffers();
    // Comes after the run, when the messages are already stored in the database.
    sendStored(ctx);
    return out;
}

} // namespace kv::board
