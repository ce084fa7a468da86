/*
 * Turns the one business settings row into a plain value object. Both entry points run the same
 * read: one reports an unreadable table as nullopt, the other flattens that into an empty
 * snapshot. Stored passwords are opened on the way, and the SMS template is prepared from the
 * opened password, so the password has to be dealt with before the template.
 */
#include "SettingsSnapshot.h"

#include "Db.h"
#include "SecretBox.h"
#include "SmsTemplate.h"

namespace kv {

Row settingsRow(Db& db)
{
    // In SQLite the star leaves out an implicit rowid, so it is selected by name.
    return db.first("SELECT rowid AS KvRowId, * FROM PGDetails ORDER BY PGName, rowid LIMIT 1");
}

SettingsSnapshot SettingsSnapshot::load(Db& db, const QByteArray& passwordKey)
{
    return read(db, passwordKey).value_or(SettingsSnapshot{});
}

std::optional<SettingsSnapshot> SettingsSnapshot::read(Db& db, const QByteArray& passwordKey)
{
    SettingsSnapshot s;
    Row r;
    try {
        r = settingsRow(db);
    } catch (const DbError&) {
        return std::nullopt;
    }
    // No row is a successful read: the caller gets a snapshot with loaded still false, not
    // nullopt.
    if (r.columnCount() == 0 || r.text(u"PGName").isEmpty())
        return s;
    s.loaded = true;
    s.businessName = r.text(u"PGName");
    s.address = r.text(u"PGAddress");
    s.city = r.text(u"PGCity");
    s.tel = r.text(u"PGTel");
    s.email = r.text(u"PGEmail");
    s.logoName = r.text(u"PGLogoName");
    s.smsOn = r.text(u"SMSSend") == QLatin1String("Yes");
    s.smsUserId = r.text(u"SMSUserID");
    const auto sms = openSecret(r.text(u"SMSPassword"), passwordKey);
    s.smsPassword = sms.value_or(QString());
    // An empty or plain stored password still gives a value, so the flag is set only when a sealed
    // one failed to open.
    s.smsPasswordUnreadable = !sms;
    s.senderId = r.text(u"SenderID");
    // A gateway address that needs a password which cannot be read is no address: the queued
    // messages (reminders, greetings) would otherwise go out with an empty password.
    const QString smsCode = r.text(u"SMSCode");
    if (!(s.smsPasswordUnreadable && smsCode.contains(QLatin1String(sms::kPasswordPlaceholder))))
        s.smsTemplate = sms::prepareTemplate(smsCode, s.smsUserId, s.smsPassword, s.senderId);
    s.reminder1 = r.text(u"reminder1");
    s.reminder2 = r.text(u"reminder2");
    s.maintenanceManagerMobile = r.text(u"MaintananceManagerMobile");
    s.accountManagerMobile = r.text(u"AccountManagerMobile");
    s.ownerMobile = r.text(u"OwnerMobile");
    s.birthdayOn = r.text(u"BirthdayReminder") == QLatin1String("Yes");
    s.mailUser = r.text(u"PGUsername");
    const auto mail = openSecret(r.text(u"PGpassword"), passwordKey);
    s.mailPassword = mail.value_or(QString());
    s.mailPasswordUnreadable = !mail;
    s.ownerEmail = r.text(u"OwnerEmail");
    s.reportGapDays = r.text(u"SentEmailDuration");
    s.lastReportDay = r.date(u"Emailsenton");
    s.startFormNo = r.text(u"StartFormNo");
    s.startARNo = r.text(u"StartARNo");
    s.startRRNo = r.text(u"StartRRNo");
    s.upiId = r.text(u"UpiId").trimmed();
    s.upiPayeeName = r.text(u"UpiPayeeName").trimmed();
    // Hands over the row already fetched, so the channel settings come from the same row as the
    // rest.
    s.whatsapp = message_channels::load(db, r, passwordKey);
    return s;
}

} // namespace kv
