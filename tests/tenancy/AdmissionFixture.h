/*
 * Fills the RoomGraph table and builds a filled-in admission, so that a test states only the
 * values it is about. A bed has to be added before it can be pre-booked, as preBook() updates an
 * existing row. admission() touches no database; its default bed, 101 A, exists only if the test
 * adds it.
 */
#pragma once
// Beds and admissions for the admission tests.

#include "tenancy/Admission.h"

#include "core/Db.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

namespace admtest {

inline void addBed(kv::Db& db, const QString& room, const QString& bed, const QString& ladies = "No",
                   const QString& vacant = "Yes")
{
    db.exec(
        "INSERT INTO RoomGraph (MasterRoomNo, RoomNo, RoomType, Rent, Advance, Reservedfor, Status, "
        "Vacant, PreBooked, Amount) VALUES (?, ?, '2 Sharing', '9125', '5000', ?, 'Active', ?, 'No', '0')",
        {room, bed, ladies, vacant});
}

inline void preBook(kv::Db& db, const QString& room, const QString& bed)
{
    // Matches on room and bed together; with no such row the update changes nothing and raises no
    // SQL error.
    db.exec("UPDATE RoomGraph SET PreBooked = 'Yes', PreName = 'ASHA', PReMobile = '9000000001', "
            "WillJoin = '2026-12-20', Amount = '2000' WHERE MasterRoomNo = ? AND RoomNo = ?",
            {room, bed});
}

inline kv::tenancy::Admission admission(const QString& formNo = "00012", const QString& bed = "101 A")
{
    // Every text column is first set to an empty string, so those not named below are present but
    // blank.
    kv::tenancy::Admission a;
    for (const QString& c : kv::tenancy::admissionTextColumns())
        a.set(c, QString());
    a.set("FormNo", formNo);
    a.set("StudentName", "ravi kumar");
    a.set("EmailID", "ravi@example.com");
    a.set("Mobile", "9876543210");
    a.set("WhatsappMobile", "9876543210");
    a.set("Sex", "M");
    a.set("Nationality", "INDIAN");
    a.set("City", "Pune");
    a.set("RoomNo", bed);
    a.set("SecurityDeposit", "5000");
    a.set("Rent", "9125");
    a.set("BookedBy", "DESK");
    a.set("MedicalInsurance", "No");
    a.formDate = QDate(2026, 12, 10);
    a.dob = QDate(2009, 5, 3); // 17 years 7 months on the form date
    a.joining = QDate(2026, 12, 10);
    return a;
}

inline int rowCount(kv::Db& db, const char* table)
{
    // A placeholder cannot stand for a table name, so it is joined into the SQL text; pass a fixed
    // name.
    return int(db.first(std::string("SELECT count(*) AS n FROM ") + table).integer(u"n"));
}

} // namespace admtest
