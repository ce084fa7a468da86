/*
 * Fills a test database by direct SQL, so a test can start from rows it has chosen without going
 * through the screens. The bed, the admission and the receipt are written by separate calls that
 * do not check each other, so a test makes the calls it needs and gives them matching bed and
 * person values.
 */
#pragma once
// Rows for the receipt and settlement tests: the business row, beds, admissions with the
// rent schedule an admission writes, and receipts.

#include "core/Db.h"
#include "support/RecordingNavigator.h"
#include "tenancy/RentSchedule.h"

#include <QDate>
#include <QString>

namespace acctest {

using kvtest::RecordingNavigator;

struct Business {
    QString name = "Sunrise PG";
    QString mailUser = "pg.account@example.com";
    QString mailPassword = "s3cret pass&word";
    QString smsSend = "Yes";
    QString smsCode;
    QString intimationDays = "30";
    QString bankName = "STATE BANK OF INDIA";
    QString startAR = "0";
    QString startRR = "0";
};

// Leaves exactly one business row however often a test calls this. mailUser fills both PGEmail and
// PGUsername.
inline void writeBusiness(kv::Db& db, const Business& b)
{
    db.exec("DELETE FROM PGDetails");
    db.exec(
        "INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGEmail, PGUsername, PGpassword, SMSSend, "
        "SMSUserID, SMSPassword, SenderID, SMSCode, intimationdays, BankName, StartARNo, StartRRNo) "
        "VALUES (?, '12, Lake Road', 'Pune', '020-5550100', ?, ?, ?, ?, 'pguser', 'pw', 'SUNPG', ?, ?, ?, ?, "
        "?)",
        {b.name, b.mailUser, b.mailUser, b.mailPassword, b.smsSend, b.smsCode, b.intimationDays, b.bankName,
         b.startAR, b.startRR});
}

// A bed row; occupied when a name is given. A pre-booked bed carries the next person.
inline void addBed(kv::Db& db, const QString& room, const QString& letter, const QString& name = {},
                   const QString& mobile = {}, const QDate& intimated = {}, const QDate& leaving = {},
                   bool preBooked = false)
{
    // The parameters follow the question marks, not the column list, since Status and
    // SecurityDeposit are fixed in the SQL. An empty name gives Vacant Yes and no birth date;
    // without a pre-booking the next person's name and mobile are a single space, WillJoin is null
    // and the amount is 0.
    db.exec("INSERT INTO RoomGraph (MasterRoomNo, RoomNo, Vacant, Status, StudentName, Mobile, DOB, "
            "SecurityDeposit, "
            "IntimatedOn, LeavingOn, PreBooked, PreName, PReMobile, WillJoin, Amount) "
            "VALUES (?, ?, ?, 'Active', ?, ?, ?, '5000', ?, ?, ?, ?, ?, ?, ?)",
            {room, letter, name.isEmpty() ? QString("Yes") : QString("No"), name, mobile,
             name.isEmpty() ? QVariant() : QVariant(QString("2001-05-05")), kv::dateValue(intimated),
             kv::dateValue(leaving), preBooked ? "Yes" : "No", preBooked ? "NEXT PERSON" : " ",
             preBooked ? "9811111111" : " ", preBooked ? QVariant("2027-01-10") : QVariant(),
             preBooked ? "2000" : "0"});
}

// The bed, the person and both dates have no useful default and are left to the test. joining and
// written are separate, so a schedule can be saved on another day than the joining.
struct Stay {
    QString bed;
    QString name;
    QString mobile;
    QString email;
    QDate joining;
    QDate written; // the day the schedule was written (the admission's save)
    QString deposit = "5000";
    QString rent = "9125";
    QString status = "Active";
    QString formNo = "1";
};

// The admission row and its twelve-row schedule, as the admission screen leaves them.
inline void admit(kv::Db& db, const Stay& s)
{
    db.exec(
        "INSERT INTO TenantDetails (FormNo, StudentName, Mobile, EmailID, RoomNo, Rent, SecurityDeposit, "
        "DOJ, "
        "Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {s.formNo, s.name, s.mobile, s.email, s.bed, s.rent, s.deposit, kv::dateValue(s.joining), s.status});
    // Built by the program's own scheduling code, so the rows follow its rules for this deposit,
    // rent and pair of dates.
    kv::tenancy::writeSchedule(db, {s.bed, s.name, s.mobile, s.email},
                               kv::tenancy::DraftRepaySchedule(s.deposit, s.rent, s.joining, s.written));
}

inline void addReceipt(kv::Db& db, const QString& bed, const QString& amount, int number,
                       const QString& type = "Rent", const QString& active = "Yes",
                       const QDate& paid = QDate(2026, 11, 5))
{
    // Any type other than Advance counts as RR: number 7 gives "RR 7" for Rent and "AR 7" for
    // Advance.
    const QString prefix = type == "Advance" ? "AR" : "RR";
    db.exec(
        "INSERT INTO Reciepts (SerialNumber, SerialNo, Type, RoomNo, Amount, Active, PaymentDate, Narration, "
        "RecievedFrom) VALUES (?, ?, ?, ?, ?, ?, ?, 'cash', 'X')",
        {number, prefix + " " + QString::number(number), type, bed, amount, active, kv::dateValue(paid)});
}

// The query must name its result n, as in SELECT COUNT(*) AS n FROM Reciepts.
inline qlonglong count(kv::Db& db, const std::string& sql, const kv::Params& p = {})
{
    return db.first(sql, p).integer(u"n");
}

} // namespace acctest

#include "core/AppContext.h"
#include "support/StoredMessages.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace acctest {

// The SMS a save stored in the outbox.
using RecordingSms = kvtest::StoredSms;

} // namespace acctest
