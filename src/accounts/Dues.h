#pragma once
// What a bed owes now: the rent rows of its current tenancy due up to the end of this month
// against everything its active receipts hold. The board's dues ticker, the Due report and
// the receipts screen's account box all read it from here, so their figures agree for every bed.

#include "core/Money.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kv {
class Db;
} // namespace kv

namespace kv::accounts {

struct BedDues {
    QString bed;
    QString name; // from the bed's current rent rows
    QString mobile;
    QString email;
    bool hasDue = false; // false: no current rent row in the window
    int receipts = 0; // receipts counted
    money::Paise due = 0;
    money::Paise received = 0;
    money::Paise balance() const { return due - received; }
};

// The window: from the earliest possible day to the last day of today's month.
QDate duesWindowStart();
QDate duesWindowEnd(const QDate& today);

// LoadSdfewfdssfefrtgfsdfsd: one record per bed, in the order given. The live figures come
// from the totals the database keeps per bed (core/BedTotals) when they count through this
// month's end; otherwise, and for closed records, the current rent rows and the active
// receipts are read once each and added up per bed. `flag` is the Status of
// the schedule rows and the Active of the receipts counted: "Yes" for what is owed now, "No"
// for closed tenancies (the report screen's closed records). A failed read leaves its figures
// empty; `error`, when given, then says why.
std::vector<BedDues> duesOfBeds(Db& db, const std::vector<QString>& beds, const QDate& today,
                                const QString& flag = QStringLiteral("Yes"), QString* error = nullptr);
// The beds of `beds` (in that order) whose live balance exceeds `minBalance`, as duesOfBeds
// gives them; reads only those beds' totals when the database keeps them for this month.
std::vector<BedDues> owingBeds(Db& db, const std::vector<QString>& beds, const QDate& today,
                               money::Paise minBalance);
// The statements duesOfBeds runs for the live figures ("Yes"): each reads only its table's
// live partial index (tests and benchmarks check their query plans). Parameters of the rent
// one: the window's first and last day.
extern const char* const kLiveRentByBed;
extern const char* const kLiveReceiptsByBed;

// One bed by its lookups.
BedDues duesOfBed(Db& db, const QString& bed, const QDate& today,
                  const QString& flag = QStringLiteral("Yes"));

} // namespace kv::accounts
