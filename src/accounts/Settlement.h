#pragma once
// The settlement of a leaving tenant, without widgets: the stay's figures for a bed and the
// closing of the tenancy in one transaction.

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv {
class Db;
} // namespace kv

namespace kv::accounts {

inline constexpr const char* kSettlementOperation = "Settelment Procedure";
inline constexpr const char* kSettleQuestion =
    "Dear.... Are you Sure to settle this account ? You cant undo any changes Please note changes "
    "done by this process, ?";
inline constexpr const char* kSettlementMailSubject = "Settelment Copy";
inline constexpr money::Paise kDefaultDeduction = money::rupees(1000);

// name + " is not yet intimated me, ..."
QString notIntimatedMessage(const QString& name);
QString noAdmissionMessage(const QString& bed);

// Empties TempSettelements (the screen opens with it empty).
void clearSettlementWorkTable(Db& db);

// The notice period and the default bank of the settings row.
struct SettlementSettings {
    int intimationDays = 0;
    QString bankName;
};
SettlementSettings loadSettlementSettings(Db& db);

// Everything the screen shows for a bed.
struct SettlementFigures {
    QString bed;
    bool occupied = false;
    QString name;
    QString mobile;
    QString email;
    bool intimated = false; // false: the notice dates are today and today + notice period
    bool hasAdmission = false; // an active admission of this bed was found
    qlonglong admissionRow = 0;
    QDate joining;
    QDate intimatedOn;
    QDate leavingOn; // after the notice rule
    money::Paise deposit = 0;
    money::Paise totalRent = 0;
    money::Paise amountPaid = 0;
    // The day up to which the rent rows charge rent; a stay leaving later is not charged
    // for the days after it (the schedule has twelve rows).
    QDate chargedUntil;
    bool stayOutrunsSchedule() const { return chargedUntil.isValid() && leavingOn > chargedUntil; }
};
QString scheduleOutrunMessage(const SettlementFigures& f);

// The bed as typed names its bed row (" 101 A" is bed 101 A); the figures carry its own number.
SettlementFigures loadSettlement(Db& db, const QString& bed, const QDate& today, int intimationDays);

// amount paid - total rent - both deductions.
money::Paise finalPayout(const SettlementFigures& f, money::Paise deduction, money::Paise deduction1);
// A deduction as typed: empty counts as zero; nullopt when it is no whole number.
std::optional<money::Paise> deductionValue(const QString& typed);

struct SettlementInput {
    QString bed;
    QString deduction; // as typed (empty: 0)
    QString deduction1;
    QString chequeNo;
    QString bankName;
    QString chequeAmount; // what the screen showed as cheque amount
};

enum class SettlementStatus {
    Settled,
    NotOccupied, // the bed is vacant (already settled): nothing happens
    NoAdmission, // noAdmissionMessage
    PayoutChanged, // the figures changed since they were shown: shown again, nothing written
    BadDeduction,
};

struct SettlementResult {
    SettlementStatus status = SettlementStatus::Settled;
    SettlementFigures figures; // as recomputed at save
    money::Paise deduction = 0;
    money::Paise deduction1 = 0;
    money::Paise payout = 0;
};

// CloseRepaySchedu: records the settlement and closes the tenancy (the active admission of
// the bed, its receipts, its rent rows and the bed row) in one transaction; the figures are
// recomputed from the tables. Throws DbError (nothing written) when the database fails.
SettlementResult saveSettlement(Db& db, const SettlementInput& input, const QDate& today, int intimationDays);

QString settlementSmsText(const QString& name, money::Paise payout);
// bed + " " + dd-MMM-yyyy: the settlement document's name.
QString settlementFileBase(const QString& bed, const QDate& today);

} // namespace kv::accounts
