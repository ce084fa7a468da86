#pragma once

#include <QDate>
#include <QString>

namespace kv {
class Db;
class SmsSender;
struct SettingsSnapshot;

// Rent due reminders, run each time the board loads. Each rent row of a current tenancy
// gets at most three SMS, tracked by its SMSSent flag: "0" -> "1" (first reminder, due
// date = today + reminder1), "1" -> "2" (second, today + reminder2), "2" -> "3" (overdue,
// due date = yesterday). They go out whether event SMS are switched on or not, and the flag
// is stored whatever the gateway makes of the message: a reminder is never sent twice.

struct ReminderCounts {
    int examined = 0;  // rent rows read
    int sent = 0;      // messages handed to the gateway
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

// The day the overdue reminder looks at: the rent fell due yesterday.
QDate overdueTargetDay(const QDate& today);
// A reminder setting as a day count; empty or unreadable counts as zero.
int reminderDays(const QString& setting);

ReminderCounts SendDueSMS(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms);
ReminderCounts SendDueSMS5(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms);
ReminderCounts SendDueSMS5Post(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms);

// The three passes, one after the other, each to its end.
ReminderCounts runDueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms);

} // namespace kv
