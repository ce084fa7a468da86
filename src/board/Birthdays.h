#pragma once

#include <QDate>
#include <QString>

namespace kv {
class Db;
class SmsSender;
struct SettingsSnapshot;
}

// Today's birthdays from BDayDetails: the board's ticker and the greeting SMS.
namespace kv::birthday {

struct Ticker {
    QString text;         // "<name> <mobile> | " for each person, in name order
    bool visible = false; // ticker and its cake pictures shown; false when nobody has a birthday
};

// The people born on today's day and month ("dd" and the English "MMM").
// 29 February is found only in leap years.
Ticker GetBdayRem(Db& db, const QDate& today);

// "Dear <name> Many Many Happy Returns of the day, Have Wonderful Year ahead... From <business>"
QString greetingText(const QString& name, const QString& businessName);

// Sends the greeting to each of today's people whose RunToday is "No" and marks the row
// "Yes" (whatever the gateway answers), so each row is greeted once. The board calls it only
// when event SMS are switched on. Gives the number of greetings handed over.
int SendJoinSMS(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms);

} // namespace kv::birthday
