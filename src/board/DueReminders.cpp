#include "DueReminders.h"

#include "messaging/MessageText.h"

#include "core/Db.h"
#include "core/SettingsSnapshot.h"
#include "core/SmsSender.h"

#include <optional>

namespace kv {
namespace {

constexpr const char* kRowsDue =
    "SELECT rowid AS RowKey, StudentName, Mobile, Rent, DueDate, SMSSent FROM RepaymentSchedule "
    "WHERE Status = ? AND DueDate = ? ORDER BY StudentName";
constexpr const char* kStoreFlag = "UPDATE RepaymentSchedule SET SMSSent = ? WHERE rowid = ?";

using TextFn = QString (*)(const QString&, const QString&, const QDate&);

ReminderCounts runPass(Db& db, const QDate& target, const char* flagRead, const char* flagWritten,
                       TextFn text, SmsSender& sms)
{
    ReminderCounts counts;
    Rows rows;
    try {
        rows = db.query(kRowsDue, {QStringLiteral("Yes"), dateValue(target)});
    } catch (const DbError&) {
        return counts;  // nothing readable: the pass has nothing to do
    }
    // The flags of one pass are stored together: one commit instead of one per row keeps the
    // board's load short on a day when hundreds of rents fall due.
    std::optional<Db::Transaction> tx;
    try {
        tx.emplace(db);
    } catch (const DbError&) {
    }
    for (const Row& r : rows) {
        ++counts.examined;
        if (r.isNull(u"SMSSent") || r.text(u"SMSSent") != QLatin1String(flagRead))
            continue;  // another pass's row, or the advance row, which is never reminded of
        sms.sendSms(r.text(u"Mobile"), text(r.text(u"StudentName"), r.text(u"Rent"), r.date(u"DueDate")));
        ++counts.sent;
        try {
            db.exec(kStoreFlag, {QString::fromLatin1(flagWritten), r.value(u"RowKey")});
        } catch (const DbError&) {
            // This row keeps its flag; the pass goes on with the next one.
        }
    }
    if (tx) {
        try {
            tx->commit();
        } catch (const DbError&) {
        }
    }
    return counts;
}

} // namespace

QString dueReminderText(const QString& name, const QString& rent, const QDate& dueDate)
{
    return QStringLiteral("Dear ") + name + QStringLiteral(" Your Rent of Rs. ") + rent
           + QStringLiteral(" will be duw on ") + messageDate(dueDate)
           + QStringLiteral(" Please pay in time to avoid Late Payment Charges.");
}

QString overdueReminderText(const QString& name, const QString& rent, const QDate& dueDate)
{
    return QStringLiteral("Dear ") + name + QStringLiteral(" Your Rent of Rs. ") + rent
           + QStringLiteral(" was duw on ") + messageDate(dueDate)
           + QStringLiteral(" Please pay Immediately to avoid Late Payment Charges, ignore if already paid.");
}

QDate overdueTargetDay(const QDate& today) { return today.addDays(-1); }

int reminderDays(const QString& setting)
{
    return int(amountValue(setting));
}

ReminderCounts SendDueSMS(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms)
{
    return runPass(db, today.addDays(reminderDays(settings.reminder1)), "0", "1", &dueReminderText, sms);
}

ReminderCounts SendDueSMS5(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms)
{
    return runPass(db, today.addDays(reminderDays(settings.reminder2)), "1", "2", &dueReminderText, sms);
}

ReminderCounts SendDueSMS5Post(Db& db, const QDate& today, const SettingsSnapshot&, SmsSender& sms)
{
    return runPass(db, overdueTargetDay(today), "2", "3", &overdueReminderText, sms);
}

ReminderCounts runDueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms)
{
    ReminderCounts all = SendDueSMS(db, today, settings, sms);
    all += SendDueSMS5(db, today, settings, sms);
    all += SendDueSMS5Post(db, today, settings, sms);
    return all;
}

} // namespace kv
