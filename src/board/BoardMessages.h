#pragma once

#include "Birthdays.h"
#include "DueReminders.h"

#include "core/Outbox.h"

#include <functional>
#include <optional>
#include <vector>

namespace kv {
class AppContext;
class Outbox;
} // namespace kv

namespace kv::board {

struct BoardMessages {
    BirthdayTicker birthdays; // filled only when birthday reminders are on
    int greetings = 0;
    ReminderCounts reminders;
    // Click-to-chat greetings and reminders: offered from the bed's "WhatsApp tenant".
    std::vector<ChatOffer> chatOffers;
};

// The messages of the day, as the board's load runs them after its dues ticker:
// the birthday ticker when birthday reminders are on (then bar 75), the greetings when event
// SMS are on (then bar 85), then the rent due reminders, which do not depend on that switch
// (the board moves its bar to 95 and 100 itself). Each step stores its messages with its
// rows in one transaction and adds a copy of them to `outbox`; without an outbox nothing is
// sent and no flag changes. The reminder e-mails need the program folder (for their QR
// pictures); without one only their SMS are stored. With `reminders` false the rent due
// reminders are left to the caller (the board's load runs them a step at a time, with
// ReminderRun).
BoardMessages runBoardMessages(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox* outbox,
                               const std::function<void(int)>& progress = {},
                               const QString& programFolder = {}, bool reminders = true);

// The same on the program's database, date and settings; then wakes the outbox sender
// (nothing here waits for the network).
BoardMessages runBoardMessages(AppContext& ctx, const std::function<void(int)>& progress = {},
                               bool reminders = true);

// "WhatsApp tenant" of a bed: a chat with the current tenant's WhatsApp number (WhatsappMobile,
// else Mobile), holding the greeting or reminder the board made for that number today, when
// there is one. nullopt when the bed has no current tenant with a number.
std::optional<ChatOffer> tenantChat(Db& db, const QString& bed, const std::vector<ChatOffer>& madeToday);

} // namespace kv::board
