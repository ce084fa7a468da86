#pragma once
// The dues of the beds by one indexed lookup per bed in each table: the plain form, slower on
// a large encrypted file, kept as the reference the one-pass accounts::duesOfBeds is checked
// against (dues tests and the board load benchmark).

#include "accounts/Dues.h"
#include "core/Db.h"
#include "core/Money.h"

#include <vector>

namespace kvtest {

inline std::vector<kv::accounts::BedDues> duesOfBedsByLookup(kv::Db& db, const std::vector<QString>& beds,
                                                             const QDate& today)
{
    static constexpr const char* kCurrentRent =
        "SELECT StudentName, Mobile, Email, Rent FROM RepaymentSchedule "
        "WHERE RoomNo = ? AND Status = 'Yes' AND DueDate BETWEEN ? AND ? ORDER BY RoomNo";
    static constexpr const char* kActiveReceipts =
        "SELECT Amount FROM Reciepts WHERE RoomNo = ? AND Active = 'Yes'";
    std::vector<kv::accounts::BedDues> summary;
    summary.reserve(beds.size());
    const QVariant from = kv::dateValue(kv::accounts::duesWindowStart());
    const QVariant to = kv::dateValue(kv::accounts::duesWindowEnd(today));
    for (const QString& bed : beds) {
        kv::accounts::BedDues rec;
        rec.bed = bed;
        // Each bed's lookups stand alone: a failed read leaves that bed's figures empty.
        try {
            for (const kv::Row& r : db.query(kCurrentRent, {bed, from, to})) {
                rec.hasDue = true;
                rec.due += r.paise(u"Rent");
                rec.name = r.text(u"StudentName");
                rec.mobile = r.text(u"Mobile");
                rec.email = r.text(u"Email");
            }
        } catch (const kv::DbError&) {
        }
        try {
            for (const kv::Row& r : db.query(kActiveReceipts, {bed})) {
                rec.received += r.paise(u"Amount");
                ++rec.receipts;
            }
        } catch (const kv::DbError&) {
        }
        summary.push_back(std::move(rec));
    }
    return summary;
}

} // namespace kvtest
