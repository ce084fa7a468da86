#pragma once

#include "accounts/UpiPayment.h"

#include <QDate>
#include <QString>

namespace kv {
class Db;
class Outbox;
struct SettingsSnapshot;
} // namespace kv

namespace kv::board {

// Rent due reminders, run each time the board loads. Each rent row of a current tenancy
// gets at most three SMS, tracked by its SMSSent flag: "0" -> "1" (first reminder, due
// date = today + reminder1), "1" -> "2" (second, today + reminder2), "2" -> "3" (overdue,
// due date = yesterday). They go out whether event SMS are switched on or not, and the flag
// is stored whatever the gateway makes of the message: a reminder is never sent twice.
//
// A pass stores its flags and its messages (the Outbox table) in one transaction; once that
// is committed it adds a copy of what it stored to `outbox` (for counting: the box is not to
// be stored again), and the caller wakes the outbox sender. When the commit fails (the
// database is locked by another connection) the pass stores and adds nothing and its rows
// keep their flags, so the next load sends them, once.

struct ReminderCounts {
    int examined = 0; // rent rows read
    int sent = 0; // messages stored in the outbox with their flags
    ReminderCounts& operator+=(const ReminderCounts& o)
    {
        examined += o.examined;
        sent += o.sent;
        return *this;
    }
};

// "Dear <name> Your Rent of Rs. <rent> will be duw on <date> Please pay in time to avoid ..."
QString dueReminderText(const QString& name, const QString& rent, const QDate& dueDate);
// "Dear <name> Your Rent of Rs. <rent> was duw on <date> Please pay Immediately ..."
QString overdueReminderText(const QString& name, const QString& rent, const QDate& dueDate);

// With a UPI ID set, a reminder ends with the payment link for the bed's balance due on the
// rent's due date, as long as the whole text stays within two SMS parts of 153 characters
// (a longer text would cost a third message or be cut by the gateway).
inline constexpr int kReminderSmsLength = 306;
QString withPaymentLink(const QString& text, const std::optional<accounts::PaymentRequest>& request);

// The day the overdue reminder looks at: the rent fell due yesterday.
QDate overdueTargetDay(const QDate& today);
// A reminder setting as a day count; empty or unreadable counts as zero.
int reminderDays(const QString& setting);

// SendDueSMS: rows due on today + reminder1 with flag "0".
ReminderCounts sendFirstReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                  Outbox& outbox);
// SendDueSMS5: rows due on today + reminder2 with flag "1".
ReminderCounts sendSecondReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                   Outbox& outbox);
// SendDueSMS5Post: rows due yesterday with flag "2".
ReminderCounts sendOverdueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                    Outbox& outbox);

// The three passes, one after the other, each to its end.
ReminderCounts runDueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox& outbox);

} // namespace kv::board
