#pragma once

#include "core/AppContext.h"
#include "core/Outbox.h"
#include "support/RecordingNavigator.h"

#include <QDate>
#include <QStringList>

#include <utility>
#include <vector>

// Pieces the reminder, sender-window and screen tests share.
namespace msgtest {

using kvtest::RecordingNavigator;

// SendSms that only records what would have gone out, in order.
struct RecordingSms final : kv::SmsSender {
    std::vector<std::pair<QString, QString>> sent; // mobile, text
    void sendSms(const QString& mobile, const QString& message) override
    {
        sent.emplace_back(mobile, message);
    }
    QStringList texts() const;
};

// Hands the SMS of a committed outbox to `sms`, in order, as the program's delivery does.
void sendAll(kv::Outbox& outbox, kv::SmsSender& sms);

// The business settings row, with the values the tests care about.
struct Business {
    QString name = "Sunrise PG";
    QString address = "12, Lake Road";
    QString city = "Pune";
    QString tel = "020-5550100";
    QString email = "desk@sunrise.example";
    QString mailUser = "pg.account@example.com";
    QString mailPassword = "s3cret pass&word";
    QString smsSend = "Yes";
    QString smsCode;
    QString smsUser = "pguser";
    QString smsPassword = "pw";
    QString senderId = "SUNPG";
    QString reminder1 = "7";
    QString reminder2 = "5";
    QString birthdayReminder = "Yes";
};
void writeBusiness(kv::Db& db, const Business& b);

struct RentRow {
    QString room;
    QString name;
    QString mobile;
    QString rent;
    QDate due;
    QString status = "Yes";
    QVariant flag = QString("0"); // a null QVariant for the advance row
    QString type = "Rent";
};
void addRentRow(kv::Db& db, const RentRow& r);
// SMSSent of the rows of one bed, in due date order.
QStringList flagsOf(kv::Db& db, const QString& room);

void addBirthday(kv::Db& db, const QString& name, const QString& mobile, const QString& day,
                 const QString& month, const QString& runToday = "No");

void addTenant(kv::Db& db, const QString& formNo, const QString& name, const QString& email);

} // namespace msgtest
