#pragma once
// Each bed's running totals, kept by the database itself: the rent of the bed's live schedule
// rows due up to a month's end, and its active receipts. Triggers on RepaymentSchedule and
// Reciepts bring a bed's row up to date in the transaction that writes its schedule or
// receipts, whichever screen, import or repair writes them, so the board and the Due report
// read one row per bed instead of adding up every live row of the house at each load.
//
// The rent side counts rows due on or before the totals' month end ("through"). It moves once
// a month (bringTo); a reader asking for another month end adds up the rows itself.

#include <QDate>

#include <optional>
#include <string>

namespace kv {
class Db;
} // namespace kv

namespace kv::bed_totals {

// The paise of a stored amount (`value`: an SQL expression such as a column) in built-in SQL
// only, the same figure as money::value of its text: the triggers use it, so that any
// SQLCipher client can write the tables they watch.
std::string paiseSql(const std::string& value);

// The tables and triggers (kept if they exist and are of this version; bodies made by an
// earlier version are replaced). A database without a month end recorded has
// totals nobody reads until bringTo builds them.
void ensureTable(Db& db);

// The board's dues window: from the first day any rent can fall due to the last day of the
// month of `day`.
QDate firstDueDay();
QDate monthEnd(const QDate& day);

// The month end the totals count rent through; none when they were never built.
std::optional<QDate> through(Db& db);

// Rebuilds every bed's totals through `monthEnd`, in one transaction, unless they already
// count through it. Throws DbError.
void bringTo(Db& db, const QDate& monthEnd);

// Always rebuilds them (and the triggers) through `monthEnd`, in one transaction.
void rebuild(Db& db, const QDate& monthEnd);

// For a bulk load that writes a whole house in one transaction: the triggers go and the
// totals count through no month, so nothing reads them, until rebuild() in the same
// transaction. Throws DbError.
void dropTriggers(Db& db);

// The read of the totals: RoomNo, DueRows (rent rows counted), Due and Received in paise,
// Receipts, and the StudentName, Mobile and Email of the bed's last rent row counted. Takes
// one parameter: the least balance (Due - Received, paise) a row must exceed; pass a very low
// number for every bed.
extern const char* const kRead;

} // namespace kv::bed_totals
