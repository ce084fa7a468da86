#include "BoardMessages.h"

#include "core/AppContext.h"
#include "core/SettingsSnapshot.h"

namespace kv {

BoardMessages runBoardMessages(Db& db, const QDate& today, const SettingsSnapshot& settings,
                               SmsSender* sms, const std::function<void(int)>& progress)
{
    const auto bar = [&](int v) {
        if (progress)
            progress(v);
    };
    BoardMessages out;
    if (settings.birthdayOn)
        out.birthdays = birthday::GetBdayRem(db, today);
    bar(75);
    if (settings.smsOn && sms)
        out.greetings = birthday::SendJoinSMS(db, today, settings, *sms);
    bar(85);
    if (sms)
        out.reminders = runDueReminders(db, today, settings, *sms);
    return out;
}

BoardMessages runBoardMessages(AppContext& ctx, const std::function<void(int)>& progress)
{
    return runBoardMessages(*ctx.db, ctx.today(), ctx.settings, ctx.sms, progress);
}

} // namespace kv
