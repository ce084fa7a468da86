#pragma once
// The rent schedule an admission writes (DraftRepaySchedule): twelve rows, the deposit, the
// prorated first rent from the joining day, then ten monthly rents on the first of each month.

#include "core/Money.h"

#include <QDate>
#include <QString>

#include <QMap>

#include <array>

namespace kv {
class Db;
} // namespace kv

namespace kv::tenancy {

struct ScheduleRow {
    bool advance = false; // the deposit row ("Advance"); the others are "Rent"
    QString rent; // the amount as stored
    QDate due;
};

using Schedule = std::array<ScheduleRow, 12>;

// The first rent: monthly rent x 12 / 365 x days from the joining day to the end of the
// month it is charged for, rounded to whole rupees with halves to even.
qint64 proratedFirstRent(qint64 monthlyRent, const QDate& joining, const QDate& firstFullMonth);

// The twelve rows for a joining day, written on `today`. The full rents start with the month
// after today's month; a joining day in a later month than today's takes its own month
// instead (its first rent covers the rest of that month, the full rents follow it).
// `deposit` and `monthlyRent` are the texts typed; the rent rows carry the rent text.
Schedule DraftRepaySchedule(const QString& deposit, const QString& monthlyRent, const QDate& joining,
                            const QDate& today);

// The bed and tenant a schedule belongs to (copied into every row).
struct ScheduleOwner {
    QString bed; // full bed number
    QString name;
    QString mobile;
    QString email;
};

// Reminder state of the live rent rows of a tenant, by due date (what a rewrite keeps).
using ReminderStates = QMap<QDate, QString>;
ReminderStates liveReminderStates(Db& db, const QString& bed, const QString& name, const QString& mobile);

// Appends the twelve rows, Status "Yes", SMSSent "0" on rent rows and empty on the deposit.
// A rent row whose due date is in `kept` takes that reminder state instead of "0", so a
// rewritten schedule does not remind twice about the same month.
// Runs inside the caller's transaction.
void writeSchedule(Db& db, const ScheduleOwner& owner, const Schedule& rows, const ReminderStates& kept = {});

// The live rows of that bed and tenant take the owner's bed, name, mobile and e-mail; their
// amounts, due dates and reminder states stay. Returns the rows changed.
int moveLiveSchedule(Db& db, const QString& bed, const QString& name, const QString& mobile,
                     const ScheduleOwner& owner);

// Removes the live rows (Status "Yes") of that bed and tenant; settled history stays.
int deleteLiveSchedule(Db& db, const QString& bed, const QString& name, const QString& mobile);

} // namespace kv::tenancy
