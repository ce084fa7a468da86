#include "Dues.h"

#include "core/Db.h"

#include <QHash>

namespace kv::accounts {

// Every bed's totals at once, added up by SQLite: one row per bed that has rows. Name, mobile
// and e-mail come from the bed's last row (the row with the highest rowid: the bed's own
// lookup reads its rows in that order and keeps the last). kv_paise reads an amount exactly
// as kv::money::value does.
//
// The live forms name the flag "Yes" in their text, so that SQLite reads the partial
// indexes that hold only the live rows with every column used here (IX_RepaymentSchedule_Live,
// IX_Reciepts_Live): the settled history is never read. Other flags (the closed records)
// go through (Status, RoomNo) and (Active, RoomNo).
const char* const kLiveRentByBed =
    "SELECT RoomNo, max(rowid) AS LastRow, StudentName, Mobile, Email, sum(kv_paise(Rent)) AS Due "
    "FROM RepaymentSchedule WHERE Status = 'Yes' AND DueDate BETWEEN ? AND ? GROUP BY RoomNo";
const char* const kLiveReceiptsByBed =
    "SELECT RoomNo, count(*) AS Receipts, sum(kv_paise(Amount)) AS Received FROM Reciepts "
    "WHERE Active = 'Yes' GROUP BY RoomNo";

namespace {

constexpr const char* kRentByBed =
    "SELECT RoomNo, max(rowid) AS LastRow, StudentName, Mobile, Email, sum(kv_paise(Rent)) AS Due "
    "FROM RepaymentSchedule WHERE Status = ? AND DueDate BETWEEN ? AND ? GROUP BY RoomNo";
constexpr const char* kReceiptsByBed =
    "SELECT RoomNo, count(*) AS Receipts, sum(kv_paise(Amount)) AS Received FROM Reciepts "
    "WHERE Active = ? GROUP BY RoomNo";

// One bed by its lookups.
constexpr const char* kCurrentRent =
    "SELECT StudentName, Mobile, Email, Rent FROM RepaymentSchedule "
    "WHERE RoomNo = ? AND Status = ? AND DueDate BETWEEN ? AND ? ORDER BY RoomNo";
constexpr const char* kActiveReceipts = "SELECT Amount FROM Reciepts WHERE RoomNo = ? AND Active = ?";

// Bed numbers compare as the text columns do (COLLATE NOCASE): only A to Z fold.
QString bedKey(const QString& bed)
{
    QString k = bed;
    for (QChar& c : k)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return k;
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
    // Only the exact "Yes" takes the live form; the column's NOCASE comparison gives the
    // same rows for any other spelling, through the general form.
    const bool live = flag == QLatin1String("Yes");
    const QVariant from = dateValue(duesWindowStart());
    const QVariant to = dateValue(duesWindowEnd(today));
    try {
        Cursor c = live ? db.cursor(kLiveRentByBed, {from, to}) : db.cursor(kRentByBed, {flag, from, to});
        const int bed = c.column(u"RoomNo");
        const int name = c.column(u"StudentName");
        const int mobile = c.column(u"Mobile");
        const int email = c.column(u"Email");
        const int due = c.column(u"Due");
        while (c.next()) {
            const auto it = byBed.constFind(bedKey(c.text(bed)));
            if (it == byBed.cend())
                continue;
            for (size_t i : *it) {
                BedDues& d = summary[i];
                d.hasDue = true;
                d.due = c.integer(due);
                d.name = c.text(name);
                d.mobile = c.text(mobile);
                d.email = c.text(email);
            }
        }
    } catch (const DbError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    try {
        Cursor c = live ? db.cursor(kLiveReceiptsByBed) : db.cursor(kReceiptsByBed, {flag});
        const int bed = c.column(u"RoomNo");
        const int count = c.column(u"Receipts");
        const int received = c.column(u"Received");
        while (c.next()) {
            const auto it = byBed.constFind(bedKey(c.text(bed)));
            if (it == byBed.cend())
                continue;
            for (size_t i : *it) {
                summary[i].received = c.integer(received);
                summary[i].receipts = int(c.integer(count));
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
                 kCurrentRent, {bed, flag, dateValue(duesWindowStart()), dateValue(duesWindowEnd(today))})) {
            d.hasDue = true;
            d.due += r.paise(u"Rent");
            d.name = r.text(u"StudentName");
            d.mobile = r.text(u"Mobile");
            d.email = r.text(u"Email");
        }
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
