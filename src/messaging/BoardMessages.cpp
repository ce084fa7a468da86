/*
 * Collects the messages that go with loading the board: birthday text, joining greetings and due
 * reminders. runBoardLoadMessages takes its inputs from the context, lets runBoardMessages do the
 * work, then puts the birthday result on the ticker and the cake pictures.
 */
#include "BoardMessages.h"

#include "core/AppContext.h"
#include "core/AXScrolling.h"
#include "core/BoardLoadHooks.h"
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
    // 75 and 85 are reported even when the step before them was skipped, so the bar moves alike
    // under all settings.
    bar(75);
    if (settings.smsOn && sms)
        out.greetings = birthday::SendJoinSMS(db, today, settings, *sms);
    bar(85);
    // Only a missing sender skips the reminders here; smsOn is not tested, but the settings go
    // along.
    if (sms)
        out.reminders = runDueReminders(db, today, settings, *sms);
    return out;
}

void runBoardLoadMessages(AppContext& ctx, BoardLoadHooks& hooks)
{
    if (!ctx.db)
        return;
    const BoardMessages out = runBoardMessages(*ctx.db, ctx.today(), ctx.settings, ctx.sms, hooks.setProgress);
    if (AXScrolling* ticker = hooks.birthdayTicker) {
        ticker->setText(out.birthdays.text);
        ticker->setVisible(out.birthdays.visible);
        ticker->setScrolling(ctx.settings.birthdayOn);
    }
    for (QWidget* cake : hooks.cakes)
        if (cake)
            cake->setVisible(out.birthdays.visible);
}

} // namespace kv
