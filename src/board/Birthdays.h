#pragma once

#include <QDate>
#include <QString>

namespace kv {
class Db;
class Outbox;
struct SettingsSnapshot;
} // namespace kv

// Today's birthdays from BDayDetails: the board's ticker and the greeting SMS.
namespace kv::board {

struct BirthdayTicker {
    QString text; // "<name> <mobile> | " for each person, in name order
    bool visible = false; // ticker and its cake pictures shown; false when nobody has a birthday
};

// GetBdayRem: the people born on today's day and month ("dd" and the English "MMM").
// 29 February is found only in leap years.
BirthdayTicker birthdayTicker(Db& db, const QDate& today);

// "Dear <name> Many Many Happy Returns of the day, Have Wonderful Year ahead... From <business>"
QString greetingText(const QString& name, const QString& businessName);

// SendJoinSMS of the board: marks each of today's people whose RunToday is "No" as "Yes" and
// stores their greetings in the Outbox table, in one transaction; once that is committed a
// copy of the greetings goes into `outbox` (for counting). Each row is greeted once; a failed
// commit stores nothing. Each greeting goes on the channels set for birthday greetings (SMS
// only while event SMS are switched on); a person no channel takes is not marked. Gives the
// number of greetings stored.
int sendGreetings(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox& outbox);

} // namespace kv::board
