#include "Dues.h"

#include "core/Db.h"

#include <QHash>

namespace kv::accounts {
namespace {

constexpr const char* kCurrentRent =
    "SELECT StudentName, Mobile, Email, Rent FROM RepaymentSchedule "
    "WHERE RoomNo = ? AND Status = ? AND DueDate BETWEEN ? AND ? ORDER BY RoomNo";
constexpr const char* kActiveReceipts = "SELECT Amount FROM Reciepts WHERE RoomNo = ? AND Active = ?";
// The same rows for every bed at once. "+DueDate" keeps the planner on a plain pass over
// the table: the date index would visit nearly every row out of order.
constexpr const char* kAllCurrentRent =
    "SELECT RoomNo, StudentName, Mobile, Email, Rent FROM RepaymentSchedule "
    "WHERE Status = ? AND +DueDate BETWEEN ? AND ?";
constexpr const char* kAllActiveReceipts = "SELECT RoomNo, Amount FROM Reciepts WHERE Active = ?";

// Bed numbers compare as the text columns do (COLLATE NOCASE): only A to Z fold.
QString bedKey(const QString& bed)
{
    QString k = bed;
    for (QChar& c : k)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return k;
}

void addRentRow(BedDues& d, const Row& r)
{
    d.hasDue = true;
    d.due += money::value(r.text(u"Rent"));
    // Table order within a bed is the order of its own lookup, so the last row's name wins
    // in both forms.
    d.name = r.text(u"StudentName");
    d.mobile = r.text(u"Mobile");
    d.email = r.text(u"Email");
}

} // namespace

QDate duesWindowStart() { return QDate(1800, 1, 1); }

QDate duesWindowEnd(const QDate& today) { return QDate(today.year(), today.month(), today.daysInMonth()); }

std::vector<BedDues> duesOfBeds(Db& db, const std::vector<QString>& beds, const QDate& today,
                                const QString& flag, QString* error)
{
    std::vector<BedDues> summary(beds.size());
    QHash<QString, std::vector<size_t>> byBed;
    byBed.reserve(qsizetype(beds.size()));
    for (size_t i = 0; i < beds.size(); ++i) {
        summary[i].bed = beds[i];
        byBed[bedKey(beds[i])].push_back(i);
    }
    try {
        for (const Row& r : db.query(kAllCurrentRent,
                                     {flag, dateValue(duesWindowStart()), dateValue(duesWindowEnd(today))})) {
            const auto it = byBed.constFind(bedKey(r.text(u"RoomNo")));
            if (it != byBed.cend())
                for (size_t i : *it)
                    addRentRow(summary[i], r);
        }
    } catch (const DbError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    try {
        for (const Row& r : db.query(kAllActiveReceipts, {flag})) {
            const auto it = byBed.constFind(bedKey(r.text(u"RoomNo")));
            if (it == byBed.cend())
                continue;
            const money::Paise amount = money::value(r.text(u"Amount"));
            for (size_t i : *it) {
                summary[i].received += amount;
                ++summary[i].receipts;
            }
        }
    } catch (const DbError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return summary;
}

BedDues duesOfBed(Db& db, const QString& bed, const QDate& today, const QString& flag)
{
    BedDues d;
    d.bed = bed;
    // Each lookup stands alone: a failed read leaves its figure empty.
    try {
        for (const Row& r : db.query(
                 kCurrentRent, {bed, flag, dateValue(duesWindowStart()), dateValue(duesWindowEnd(today))}))
            addRentRow(d, r);
    } catch (const DbError&) {
    }
    try {
        for (const Row& r : db.query(kActiveReceipts, {bed, flag})) {
            d.received += money::value(r.text(u"Amount"));
            ++d.receipts;
        }
    } catch (const DbError&) {
    }
    return d;
}

} // namespace kv::accounts
