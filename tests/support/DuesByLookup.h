#pragma once
// The dues summary by one indexed lookup per bed in each table: the plain form, slower on a
// large encrypted file, kept as the reference the board's one-pass form is checked against
// (board tests and the board load benchmark).

#include "board/BoardRules.h"
#include "core/Db.h"
#include "core/Money.h"

#include <vector>

namespace kvtest {

inline std::vector<kv::board::DuesRecord>
buildDuesSummaryByLookup(kv::Db& db, const std::vector<QString>& beds, const QDate& today)
{
    static constexpr const char* kCurrentRent =
        "SELECT StudentName, Mobile, Email, Rent FROM RepaymentSchedule "
        "WHERE RoomNo = ? AND Status = 'Yes' AND DueDate BETWEEN ? AND ? ORDER BY RoomNo";
    static constexpr const char* kActiveReceipts =
        "SELECT Amount FROM Reciepts WHERE RoomNo = ? AND Active = 'Yes'";
    std::vector<kv::board::DuesRecord> summary;
    summary.reserve(beds.size());
    const QVariant from = kv::dateValue(kv::board::dueWindowStart());
    const QVariant to = kv::dateValue(kv::board::dueWindowEnd(today));
    for (const QString& bed : beds) {
        kv::board::DuesRecord rec;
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
            for (const kv::Row& r : db.query(kActiveReceipts, {bed}))
                rec.received += r.paise(u"Amount");
        } catch (const kv::DbError&) {
        }
        rec.balance = rec.due - rec.received;
        summary.push_back(std::move(rec));
    }
    return summary;
}

} // namespace kvtest
