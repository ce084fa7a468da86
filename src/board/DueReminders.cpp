#include "DueReminders.h"

#include "messaging/MessageText.h"

#include "core/Db.h"
#include "core/SettingsSnapshot.h"
#include "core/MessageRouting.h"
#include "core/Outbox.h"

namespace kv::board {
namespace {

constexpr const char* kRowsDue =
    "SELECT rowid AS RowKey, RoomNo, StudentName, Mobile, Rent, DueDate, SMSSent FROM RepaymentSchedule "
    "WHERE Status = ? AND DueDate = ? ORDER BY StudentName";
constexpr const char* kStoreFlag = "UPDATE RepaymentSchedule SET SMSSent = ? WHERE rowid = ?";

using TextFn = QString (*)(const QString&, const QString&, const QDate&);

ReminderCounts runPass(Db& db, const QDate& target, const char* flagRead, const char* flagWritten,
                       TextFn text, Outbox& outbox, const SettingsSnapshot& settings)
{
    const accounts::Payee payee = accounts::payeeOf(settings);
    ReminderCounts counts;
    Outbox pass(outbox.at());
    try {
        const Rows rows = db.query(kRowsDue, {QStringLiteral("Yes"), dateValue(target)});
        // The flags of one pass are stored together: one commit instead of one per row keeps
        // the board's load short on a day when hundreds of rents fall due.
        Db::Transaction tx(db);
        for (const Row& r : rows) {
            ++counts.examined;
            if (r.isNull(u"SMSSent") || r.text(u"SMSSent") != QLatin1String(flagRead))
                continue; // another pass's row, or the advance row, which is never reminded of
            try {
                db.exec(kStoreFlag, {QString::fromLatin1(flagWritten), r.value(u"RowKey")});
            } catch (const DbError&) {
                continue; // this row keeps its flag and gets its reminder at a later load
            }
            QString message = text(r.text(u"StudentName"), r.text(u"Rent"), r.date(u"DueDate"));
            if (payee.enabled())
                message = withPaymentLink(
                    message, accounts::paymentRequestFor(db, payee, r.text(u"RoomNo"), r.date(u"DueDate")));
            TenantMessage m;
            m.kind = MessageKind::DueReminder;
            m.name = r.text(u"StudentName");
            m.mobile = r.text(u"Mobile");
            m.bed = r.text(u"RoomNo");
            m.text = message;
            m.parameters = {m.name, r.text(u"Rent"), messageDate(r.date(u"DueDate"))};
            addTenantMessage(db, settings, pass, m);
        }
        // The reminders are stored with their flags: a flag is never set for a lost message.
        pass.store(db);
        tx.commit();
    } catch (const DbError&) {
        // Nothing readable, or the flags could not be committed: the pass sends nothing.
        counts.sent = 0;
        return counts;
    }
    counts.sent = pass.size();
    outbox.append(pass);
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

QString withPaymentLink(const QString& text, const std::optional<accounts::PaymentRequest>& request)
{
    if (!request)
        return text;
    const QString linked = text + QStringLiteral(" Pay by UPI: ") + request->link;
    return linked.size() <= kReminderSmsLength ? linked : text;
}

QDate overdueTargetDay(const QDate& today) { return today.addDays(-1); }

int reminderDays(const QString& setting) { return int(amountValue(setting)); }

ReminderCounts sendFirstReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                  Outbox& outbox)
{
    return runPass(db, today.addDays(reminderDays(settings.reminder1)), "0", "1", &dueReminderText, outbox,
                   settings);
}

ReminderCounts sendSecondReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                   Outbox& outbox)
{
    return runPass(db, today.addDays(reminderDays(settings.reminder2)), "1", "2", &dueReminderText, outbox,
                   settings);
}

ReminderCounts sendOverdueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                    Outbox& outbox)
{
    return runPass(db, overdueTargetDay(today), "2", "3", &overdueReminderText, outbox, settings);
}

ReminderCounts runDueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox& outbox)
{
    ReminderCounts all = sendFirstReminders(db, today, settings, outbox);
    all += sendSecondReminders(db, today, settings, outbox);
    all += sendOverdueReminders(db, today, settings, outbox);
    return all;
}

} // namespace kv::board
