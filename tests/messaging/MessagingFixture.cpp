/*
 * Writes the rows that messaging tests start from straight into the database, and reads back what
 * a run left there. Values are bound by position, so the order of each value list must follow its
 * column list.
 */
#include "MessagingFixture.h"

#include "core/Db.h"

namespace msgtest {

QStringList RecordingSms::texts() const
{
    QStringList t;
    for (const auto& [mobile, text] : sent)
        t << text;
    return t;
}

// Empties the outbox and hands its SMS items to the sender in the order taken. Items of another
// kind are taken out as well but dropped.
void sendAll(kv::Outbox& outbox, kv::SmsSender& sms)
{
    for (const kv::Outbox::Item& item : outbox.take())
        if (const auto* m = std::get_if<kv::OutgoingSms>(&item))
            sms.sendSms(m->mobile, m->text);
}

// Old rows are deleted first, so exactly one business row remains however often a test calls this.
void writeBusiness(kv::Db& db, const Business& b)
{
    db.exec("DELETE FROM PGDetails");
    db.exec("INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGEmail, PGUsername, PGpassword, "
            "SMSSend, SMSUserID, SMSPassword, SenderID, SMSCode, reminder1, reminder2, BirthdayReminder) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {b.name, b.address, b.city, b.tel, b.email, b.mailUser, b.mailPassword, b.smsSend, b.smsUser,
             b.smsPassword, b.senderId, b.smsCode, b.reminder1, b.reminder2, b.birthdayReminder});
}

void addRentRow(kv::Db& db, const RentRow& r)
{
    db.exec("INSERT INTO RepaymentSchedule (RoomNo, StudentName, Mobile, Email, Type, Rent, DueDate, Status, "
            "SMSSent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {r.room, r.name, r.mobile, QString(), r.type, r.rent, kv::dateValue(r.due), r.status, r.flag});
}

// Gives the SMSSent value of each rent row of a room, earliest due date first. A database NULL
// becomes the word "null", so a test can tell it from an empty text.
QStringList flagsOf(kv::Db& db, const QString& room)
{
    QStringList out;
    for (const kv::Row& row :
         db.query("SELECT SMSSent FROM RepaymentSchedule WHERE RoomNo = ? ORDER BY DueDate", {room}))
        out << (row.isNull(u"SMSSent") ? QString("null") : row.text(u"SMSSent"));
    return out;
}

// The birthday starts as not yet wished; runToday is left to the caller.
void addBirthday(kv::Db& db, const QString& name, const QString& mobile, const QString& day,
                 const QString& month, const QString& runToday)
{
    db.exec("INSERT INTO BDayDetails (BdayName, BdayMobile, BDay, BMonth, Wished, RunToday) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {name, mobile, day, month, QString("No"), runToday});
}

void addTenant(kv::Db& db, const QString& formNo, const QString& name, const QString& email)
{
    db.exec("INSERT INTO TenantDetails (FormNo, StudentName, EmailID, Status) VALUES (?, ?, ?, ?)",
            {formNo, name, email, QString("Active")});
}

} // namespace msgtest
