#pragma once
// Rows and stand-ins the pre-booking and intimation tests share: beds, admissions, the
// business settings, a navigator without a main window and the bed's state on the board.

#include "board/BoardRules.h"
#include "core/AppContext.h"
#include "core/Db.h"
#include "support/TestInstallation.h"
#include "support/RecordingNavigator.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QString>

namespace tenancytest {

using kvtest::RecordingNavigator;

inline void addBed(kv::Db& db, const QString& room, const QString& letter,
                   const QString& vacant = QStringLiteral("Yes"), const QString& name = {},
                   const QString& mobile = {}, const QDate& intimated = {}, const QDate& leaving = {})
{
    db.exec(
        "INSERT INTO RoomGraph (MasterRoomNo, RoomNo, RoomType, Rent, Advance, Reservedfor, Status, Vacant, "
        "StudentName, Mobile, IntimatedOn, LeavingOn) VALUES (?, ?, '2 Sharing', '5000', '10000', 'No', "
        "'Active', ?, ?, ?, ?, ?)",
        {room, letter, vacant, name, mobile, kv::dateValue(intimated), kv::dateValue(leaving)});
}

// An occupied bed with its admission record.
inline void addTenant(kv::Db& db, const QString& room, const QString& letter, const QString& name,
                      const QString& mobile, const QString& email, const QDate& joined)
{
    addBed(db, room, letter, QStringLiteral("No"), name, mobile);
    db.exec("INSERT INTO TenantDetails (FormNo, StudentName, Mobile, EmailID, RoomNo, DOJ, Status) "
            "VALUES ('1', ?, ?, ?, ?, ?, 'Active')",
            {name, mobile, email, room + letter, kv::dateValue(joined)});
}

inline void addAdmission(kv::Db& db, const QString& bed, const QString& name, const QString& mobile,
                         const QString& email, const QDate& joined, const QString& status)
{
    db.exec("INSERT INTO TenantDetails (FormNo, StudentName, Mobile, EmailID, RoomNo, DOJ, Status) "
            "VALUES ('1', ?, ?, ?, ?, ?, ?)",
            {name, mobile, email, bed, kv::dateValue(joined), status});
}

// The business settings row: notice period, SMS switch and gateway address, vacancy horizon.
inline void writeBusiness(kvtest::TestInstallation& inst, const QString& noticeDays = QStringLiteral("30"),
                          const QString& smsSend = QStringLiteral("No"), const QString& smsCode = {},
                          const QString& vacantShowDays = QStringLiteral("30"))
{
    kv::Db& db = inst.db();
    db.exec("DELETE FROM PGDetails");
    db.exec(
        "INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGEmail, PGUsername, SMSSend, SMSUserID, "
        "SenderID, SMSCode, intimationdays, VacantShowDays) "
        "VALUES ('Sunrise PG', '12, Lake Road', 'Pune', '020-5550100', 'desk@sunrise.example', "
        "'pg.account@example.com', ?, 'pguser', 'SUNPG', ?, ?, ?)",
        {smsSend, smsCode, noticeDays, vacantShowDays});
    inst.reloadSettings();
}

inline kv::Row bedRow(kv::Db& db, const QString& room, const QString& letter = QStringLiteral(" A"))
{
    return db.first("SELECT * FROM RoomGraph WHERE MasterRoomNo = ? AND RoomNo = ?", {room, letter});
}

// The bed's state as the board shows it today.
inline kv::board::BedState boardState(kv::Db& db, const QDate& today, const QString& bed)
{
    const QDate horizon = kv::board::vacancyHorizon(today, kv::board::vacantShowDays(db));
    for (const kv::board::BoardRow& r : kv::board::loadBoardGrid(db, horizon).rows)
        if (r.bed() == bed)
            return r.state;
    return kv::board::BedState::None;
}

// Chooses a bed in a list as the operator does: into the list, arrow keys to the bed (the
// list reports each step), Enter.
inline void chooseBed(QComboBox* list, const QString& bed)
{
    const int target = list->findText(bed);
    if (target < 0)
        throw std::runtime_error("no bed " + bed.toStdString() + " in the list");
    if (list->currentIndex() < 0 || list->currentIndex() > target)
        kvtest::pressKey(list, Qt::Key_Home);
    while (list->currentIndex() < target)
        kvtest::pressKey(list, Qt::Key_Down);
    kvtest::pressKey(list, Qt::Key_Return);
    QApplication::processEvents();
}

// A day picked from the field's calendar.
inline void pickDate(QDateEdit* field, const QDate& day)
{
    field->setFocus();
    field->setDate(day);
    QApplication::processEvents();
}

} // namespace tenancytest
