/*
 * Works out the rent rows of an admission and keeps them in RepaymentSchedule. DraftRepaySchedule
 * computes without the database; the other functions work on the live rows, found by bed, name,
 * mobile and Status 'Yes'. To rewrite a schedule, read liveReminderStates before
 * deleteLiveSchedule, which removes the rows holding them, then pass them to writeSchedule.
 */
#include "RentSchedule.h"

#include "core/Db.h"

#include <cmath>

namespace kv::tenancy {

namespace {

constexpr const char* kInsertRow =
    "INSERT INTO RepaymentSchedule (RoomNo, StudentName, Mobile, Email, Type, Rent, Status, SMSSent, "
    "DueDate) VALUES (?, ?, ?, ?, ?, ?, 'Yes', ?, ?)";
constexpr const char* kLiveReminders =
    "SELECT DueDate, SMSSent FROM RepaymentSchedule WHERE RoomNo = ? AND StudentName = ? AND "
    "Mobile = ? AND Status = 'Yes' AND Type = 'Rent' ORDER BY rowid";
// The new values are bound first and the old bed, name and mobile last. There is no filter on
// Type, so the deposit row moves too.
constexpr const char* kMoveLive =
    "UPDATE RepaymentSchedule SET RoomNo = ?, StudentName = ?, Mobile = ?, Email = ? WHERE RoomNo = ? AND "
    "StudentName = ? AND Mobile = ? AND Status = 'Yes'";
constexpr const char* kDeleteLive =
    "DELETE FROM RepaymentSchedule WHERE RoomNo = ? AND StudentName = ? AND Mobile = ? AND Status = 'Yes'";

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

} // namespace

qint64 proratedFirstRent(qint64 monthlyRent, const QDate& joining, const QDate& firstFullMonth)
{
    // firstFullMonth is the exclusive end, so the joining day is counted. Joining on 10 June with
    // 1 July gives 21 days; at 6000 a month that is 4142.47, stored as 4142.
    const double days = double(joining.daysTo(firstFullMonth));
    // Default rounding mode: to nearest, halves to even.
    return qint64(std::nearbyint(double(monthlyRent) * 12 / 365 * days));
}

Schedule DraftRepaySchedule(const QString& deposit, const QString& monthlyRent, const QDate& joining,
                            const QDate& today)
{
    // The month the first rent is charged up to: today's, or the joining day's when later.
    QDate month = firstOfMonth(today);
    if (joining.isValid() && firstOfMonth(joining) > month)
        month = firstOfMonth(joining);
    // Joining on 25 April with today 3 May gives 1 June, so the first rent covers 37 days. An
    // invalid joining day counts 0 days and gives a first rent of 0.
    const QDate next = month.addMonths(1);
    const qint64 rent = money::value(monthlyRent) / 100;

    Schedule rows;
    rows[0] = {true, deposit, joining};
    rows[1] = {false, QString::number(proratedFirstRent(rent, joining, next)), joining};
    // Fills rows 2 to 11; counting months from the first of a month keeps each due date on the
    // first.
    for (int k = 1; k <= 10; ++k)
        rows[size_t(k + 1)] = {false, monthlyRent, month.addMonths(k)};
    return rows;
}

ReminderStates liveReminderStates(Db& db, const QString& bed, const QString& name, const QString& mobile)
{
    ReminderStates states;
    for (const Row& r : db.query(kLiveReminders, {bed, name, mobile})) {
        const QDate due = r.date(u"DueDate");
        // Rows without a state are left out, so writeSchedule falls back to "0" for them. When two
        // rows share a due date, the later rowid wins.
        if (due.isValid() && !r.text(u"SMSSent").isEmpty())
            states.insert(due, r.text(u"SMSSent"));
    }
    return states;
}

void writeSchedule(Db& db, const ScheduleOwner& owner, const Schedule& rows, const ReminderStates& kept)
{
    for (const ScheduleRow& r : rows) {
        // Left unset for the deposit, which binds NULL.
        QVariant reminder;
        if (!r.advance)
            reminder = kept.value(r.due, QStringLiteral("0"));
        db.exec(kInsertRow,
                {owner.bed, owner.name, owner.mobile, owner.email,
                 QString::fromLatin1(r.advance ? "Advance" : "Rent"), r.rent, reminder, dateValue(r.due)});
    }
}

int moveLiveSchedule(Db& db, const QString& bed, const QString& name, const QString& mobile,
                     const ScheduleOwner& owner)
{
    return db.exec(kMoveLive, {owner.bed, owner.name, owner.mobile, owner.email, bed, name, mobile});
}

int deleteLiveSchedule(Db& db, const QString& bed, const QString& name, const QString& mobile)
{
    return db.exec(kDeleteLive, {bed, name, mobile});
}

} // namespace kv::tenancy
