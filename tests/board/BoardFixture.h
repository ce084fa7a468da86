/*
 * Sets up board states by inserting rows straight into the tables, without the program's own entry
 * screens. The helpers keep no state beyond the database passed in. A rent or receipt row belongs
 * to a bed when its text equals that bed's room and letter joined.
 */
#pragma once
// Rows for board tests: beds, rent rows, receipts and the vacancy setting.

#include "core/Db.h"

#include <QDate>
#include <QString>

namespace boardtest {

// Left unchanged, a bed is occupied, not pre-booked and without dates, so a test names just the
// fields it cares about.
struct Bed {
    QString room;
    // Carries its own leading blank: room "101" with " B" makes the bed "101 B".
    QString letter = QStringLiteral(" A");
    QString vacant = QStringLiteral("No");
    QString name;
    QString mobile;
    QDate intimated;
    QDate leaving;
    QString preBooked = QStringLiteral("No");
    QString preName;
    QString preMobile;
    QDate willJoin;
    QString amount;
};

// The twelve values bind by position, so their order must follow the column list.
inline void addBed(kv::Db& db, const Bed& b)
{
    db.exec("INSERT INTO RoomGraph (MasterRoomNo, RoomNo, Vacant, StudentName, Mobile, IntimatedOn, "
            "LeavingOn, PreBooked, PreName, PReMobile, WillJoin, Amount) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
            {b.room, b.letter, b.vacant, b.name, b.mobile, kv::dateValue(b.intimated),
             kv::dateValue(b.leaving), b.preBooked, b.preName, b.preMobile, kv::dateValue(b.willJoin),
             b.amount});
}

// The e-mail column is derived from the lowercased name, which lets a test check it without
// passing it.
inline void addRent(kv::Db& db, const QString& bed, const QString& rent, const QDate& due,
                    const QString& status = QStringLiteral("Yes"),
                    const QString& name = QStringLiteral("Asha"),
                    const QString& mobile = QStringLiteral("9800000001"))
{
    db.exec("INSERT INTO RepaymentSchedule (RoomNo, StudentName, Mobile, Email, Type, Rent, DueDate, Status, "
            "SMSSent) VALUES (?,?,?,?,?,?,?,?,?)",
            {bed, name, mobile, name.toLower() + QStringLiteral("@example.com"), QStringLiteral("Rent"), rent,
             kv::dateValue(due), status, QStringLiteral("0")});
}

inline void addReceipt(kv::Db& db, const QString& bed, const QString& amount,
                       const QString& active = QStringLiteral("Yes"), const QDate& paid = QDate(2026, 1, 5))
{
    db.exec("INSERT INTO Reciepts (RoomNo, Amount, Active, PaymentDate, Type) VALUES (?,?,?,?,?)",
            {bed, amount, active, kv::dateValue(paid), QStringLiteral("RR")});
}

// Replaces the whole settings row, so other PGDetails columns have to be set after this call.
inline void setVacantShowDays(kv::Db& db, const QString& days)
{
    db.exec("DELETE FROM PGDetails");
    db.exec("INSERT INTO PGDetails (PGName, VacantShowDays) VALUES (?, ?)",
            {QStringLiteral("Lake View PG"), days});
}

} // namespace boardtest
