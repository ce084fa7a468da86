#include "BoardMessages.h"

#include "messaging/Delivery.h"

#include "core/AppContext.h"
#include "core/Outbox.h"
#include "core/SettingsSnapshot.h"

namespace kv::board {

BoardMessages runBoardMessages(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox* outbox,
                               const std::function<void(int)>& progress, const QString& programFolder)
{
    const auto bar = [&](int v) {
        if (progress)
            progress(v);
    };
    BoardMessages out;
    if (settings.birthdayOn)
        out.birthdays = birthdayTicker(db, today);
    bar(75);
    if (settings.smsOn && outbox)
        out.greetings = sendGreetings(db, today, settings, *outbox);
    bar(85);
    if (outbox)
        out.reminders = runDueReminders(db, today, settings, *outbox, ReminderMail{programFolder});
    return out;
}

BoardMessages runBoardMessages(AppContext& ctx, const std::function<void(int)>& progress)
{
    Outbox outbox(ctx.clock->now());
    const BoardMessages out =
        runBoardMessages(*ctx.db, ctx.today(), ctx.settings, &outbox, progress, ctx.programFolder);
    sendStored(ctx);
    return out;
}

} // namespace kv::board
