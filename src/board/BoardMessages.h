#pragma once

#include "Birthdays.h"
#include "DueReminders.h"

#include <functional>

namespace kv {
class AppContext;

struct BoardMessages {
    birthday::Ticker birthdays;  // filled only when birthday reminders are on
    int greetings = 0;
    ReminderCounts reminders;
};

// The messages of the day, as the board's load runs them after its dues ticker:
// the birthday ticker when birthday reminders are on (then bar 75), the greetings when event
// SMS are on (then bar 85), then the rent due reminders, which do not depend on that switch
// (the board moves its bar to 95 and 100 itself). Messages are only queued for the gateway:
// nothing here waits for the network. Without a sender nothing is sent and no flag changes.
BoardMessages runBoardMessages(Db& db, const QDate& today, const SettingsSnapshot& settings,
                               SmsSender* sms, const std::function<void(int)>& progress = {});

// The same on the program's database, date, settings and gateway (nothing is sent without one).
BoardMessages runBoardMessages(AppContext& ctx, const std::function<void(int)>& progress = {});

} // namespace kv
