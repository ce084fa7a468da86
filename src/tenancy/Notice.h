#pragma once
// The notice of leaving (intimation): the occupied beds, the latest recorded notice, the date
// rules of Save, the write of the bed row and the confirmation messages. No widget here.

#include "core/MessageRouting.h"
#include "core/Prompt.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv {
class Db;
} // namespace kv

namespace kv::tenancy {

inline constexpr const char* kIntimationOperation = "Intimation Procedure";
inline constexpr const char* kBackDated = "Heyyyyy Dear... Dont make me fool... this is not allowed";
inline constexpr const char* kChangedToToday = "Intimation Date has been changed to Todays Date";
inline constexpr const char* kLateNotice = "Oppppppssss you are intimating me very late buddy....";
inline constexpr const char* kLateDeduction =
    "Please note I may deduct some amount from your security deposite, how much that I will let you "
    "know later...";
inline constexpr const char* kNoticePeriodMissing =
    "The notice period (Intimation Days) is not set in Business Setup, so this notice was not checked "
    "for being late.";
inline constexpr const char* kNoBedChosen = "Please choose the Room No first. Nothing was saved.";
inline constexpr const char* kIntimationSubject = "Intimation Copy";
// An intimation date this many days or more away from today becomes today.
inline constexpr int kIntimationWindowDays = 8;

// The notice period as the settings hold it (intimationdays of the first settings row).
QString noticeDaysSetting(Db& db);
// The notice period in days; nullopt when the setting is empty or not a whole number.
std::optional<int> noticeDays(const QString& setting);

// LoadLastIntimationdate: the latest IntimatedOn over all beds; today minus 8 days when no bed
// has one.
QDate LoadLastIntimationdate(Db& db, const QDate& today);

// The leaving day the screen proposes: the intimation date plus the notice period; `current`
// when the period is not a number.
QDate proposedLeavingDay(const QDate& intimation, const QString& noticeDaysSetting, const QDate& current);

// The back-dating rule: no intimation date earlier than the latest recorded one (read now).
// A back-dated date becomes the later of today and that latest date; nullopt when the date
// stands.
std::optional<QDate> backDatingCorrection(Db& db, const QDate& intimation, const QDate& today);
// An intimation date 8 or more days before or after today.
bool outsideIntimationWindow(const QDate& intimation, const QDate& today);
// The notice is short when the leaving day comes before the intimation date plus the period.
bool isLateNotice(const QDate& intimation, const QDate& leaving, int noticeDays);

// The chosen bed (GEtRoomDetails of this screen).
struct NoticeBed {
    bool found = false;
    QString bed; // full bed number
    QString name; // the bed row's StudentName
    QString mobile; // the bed row's Mobile
    QString email; // EmailID of the occupant's admission
    QDate recordedIntimation; // IntimatedOn when the bed already has a notice
    QDate recordedLeaving; // LeavingOn of that notice
};
NoticeBed noticeBed(Db& db, const QString& fullBedNo);

// One box the operator is shown, in order.
struct NoticeNote {
    PromptIcon icon;
    QString text;
};

struct NoticeRequest {
    QString bed;
    QDate intimation;
    QDate leaving;
    // The bed already had a notice: its recorded day stays and the date rules do not apply
    // to it; only the leaving day is new.
    bool keepsRecordedDay = false;
    QString noticeDaysSetting;
};

struct NoticeCheck {
    QDate intimation; // after the corrections
    std::vector<NoticeNote> notes;
};

// The date rules of Save, in order: the intimation date 8 or more days away from today becomes
// today; a date earlier than the latest recorded intimation (read now) becomes the later of
// today and that date; a leaving day short of the notice period is told twice but kept; a
// notice period that is no number is told and the late check skipped.
NoticeCheck checkNotice(Db& db, const QDate& today, const NoticeRequest& request);

// The confirmation, the same for SMS and e-mail.
QString intimationMessage(const QString& fullBedNo, const QDate& intimation);

// What the bed row holds once the notice is committed; the confirmation is built from it.
struct SavedNotice {
    NoticeBed bed;
    QString message; // intimationMessage of the stored bed and day
};
// The confirmation for the channels of its kind; a template gets the bed and the day.
TenantMessage intimationTenantMessage(const SavedNotice& saved);

// Writes IntimatedOn and LeavingOn of the bed (as typed: " 101 A" is bed 101 A) in one
// transaction and reads the row back.
// nullopt (nothing written) when no bed is chosen or the bed does not exist. Throws DbError
// (nothing written) when the database fails. The caller sends the confirmation only after this
// returned a value: the SMS (when SMS are on) to the occupant's mobile and the "Intimation Copy"
// e-mail to the occupant's address.
std::optional<SavedNotice> saveNotice(Db& db, const QString& fullBedNo, const QDate& intimation,
                                      const QDate& leaving);

} // namespace kv::tenancy
