#pragma once

#include "accounts/UpiPayment.h"
#include "core/Db.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace kv {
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
// A pass stores its flags and its messages (the Outbox table) in one transaction, or one per
// step of ReminderRun; once that is committed it adds a copy of what it stored to `outbox`
// (for counting: the box is not to be stored again), and the caller wakes the outbox sender.
// When a commit fails (the database is locked by another connection) it stores and adds
// nothing and its rows keep their flags, so the next load sends them, once.

struct ReminderCounts {
    int examined = 0; // rent rows read
    int sent = 0; // messages stored in the outbox with their flags (SMS and e-mails)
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

// Beside each reminder SMS, a tenant whose schedule row has an e-mail address gets the same
// text by e-mail (like the other messages, whatever the SMS switch says). With a UPI ID set it
// adds the balance due, the payment link and the link's QR code as an attached picture, which
// the outbox sender draws again from the link when the file is missing.
inline constexpr const char* kReminderMailSubject = "Rent Due Reminder";
inline constexpr const char* kOverdueMailSubject = "Rent Overdue Reminder";
QString reminderMailBody(const QString& text, const std::optional<accounts::PaymentRequest>& request,
                         const QString& signature);
// Documents/PaymentRequests/<bed> <month> Rs <amount>.png: one picture per distinct request.
QString paymentQrPath(const QString& programFolder, const accounts::PaymentRequest& request);

// The day the overdue reminder looks at: the rent fell due yesterday.
QDate overdueTargetDay(const QDate& today);
// A reminder setting as a day count; empty or unreadable counts as zero.
int reminderDays(const QString& setting);

// What the reminder e-mails need besides the settings: the program folder their QR pictures
// go under. Without one (rules tested alone) the passes store SMS only.
struct ReminderMail {
    QString programFolder;
};

// SendDueSMS: rows due on today + reminder1 with flag "0".
ReminderCounts sendFirstReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                  Outbox& outbox, const ReminderMail& mail = {});
// SendDueSMS5: rows due on today + reminder2 with flag "1".
ReminderCounts sendSecondReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                   Outbox& outbox, const ReminderMail& mail = {});
// SendDueSMS5Post: rows due yesterday with flag "2".
ReminderCounts sendOverdueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                    Outbox& outbox, const ReminderMail& mail = {});

// The three passes a bounded number of rows at a time, for the board's load, which goes back
// to the event loop between steps so that its window keeps painting: on a large house a busy
// day has thousands of reminders, each a page of the schedule read and written. Each step is
// one transaction (its rows' flags and their messages together). A pass reads its rows when
// it begins, so a row the first pass flags is seen by the second.
inline constexpr int kReminderStepRows = 200;

class ReminderRun {
public:
    ReminderRun(Db& db, const QDate& today, const SettingsSnapshot& settings, const ReminderMail& mail = {});
    ~ReminderRun();
    ReminderRun(const ReminderRun&) = delete;
    ReminderRun& operator=(const ReminderRun&) = delete;

    // Works through up to `rows` more rows, adding what it stored to `outbox`; true (having
    // done nothing) once the three passes are done.
    bool step(Outbox& outbox, int rows = kReminderStepRows);
    const ReminderCounts& counts() const { return m_counts; }

private:
    struct Passes;
    Db& m_db;
    const SettingsSnapshot& m_settings;
    ReminderMail m_mail;
    std::unique_ptr<Passes> m_passes;
    int m_pass = 0;
    std::optional<Rows> m_rows;
    size_t m_next = 0;
    ReminderCounts m_counts;
};

// The three passes, one after the other, each to its end, a step at a time.
ReminderCounts runDueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox& outbox,
                               const ReminderMail& mail = {});

} // namespace kv::board
