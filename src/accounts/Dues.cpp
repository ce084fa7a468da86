#include "Dues.h"

#include "core/BedTotals.h"
#include "core/Db.h"

#include <algorithm>
#include <limits>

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
char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

bool sameBed(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (folded(a[i].unicode()) != folded(b[i].unicode()))
            return false;
    return true;
}

size_t bedHash(QStringView bed)
{
    size_t h = 14695981039346656037ull;
    for (QChar c : bed)
        h = (h ^ folded(c.unicode())) * 1099511628211ull;
    return h;
}

// The positions of the beds asked for, by bed number: an open-addressed table over the list,
// built without a copy of any bed (a board of 20,000 beds is looked up at every load). A bed
// asked for twice is found at each of its positions.
class BedIndex {
public:
    explicit BedIndex(const std::vector<QString>& beds) : m_beds(beds), m_next(beds.size(), kNone)
    {
        size_t size = 16;
        while (size < 2 * beds.size())
            size *= 2;
        m_slots.assign(size, kNone);
        for (size_t i = beds.size(); i-- > 0;) {
            size_t& slot = m_slots[slotAt(beds[i])];
            m_next[i] = slot; // kNone, or the bed's later position
            slot = i;
        }
    }

    // Calls f(position) for every position of `bed` in the list, in list order.
    template <typename F>
    void forEach(QStringView bed, F&& f) const
    {
        for (size_t i = m_slots[slotAt(bed)]; i != kNone; i = m_next[i])
            f(i);
    }

private:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    // The slot that holds `bed`, or the free slot where it would go.
    size_t slotAt(QStringView bed) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = bedHash(bed) & mask;; at = (at + 1) & mask)
            if (m_slots[at] == kNone || sameBed(m_beds[m_slots[at]], bed))
                return at;
    }

    const std::vector<QString>& m_beds;
    std::vector<size_t> m_slots;
    std::vector<size_t> m_next;
};

} // namespace

QDate duesWindowStart() { return bed_totals::firstDueDay(); }

QDate duesWindowEnd(const QDate& today) { return bed_totals::monthEnd(today); }

namespace {

// The beds' figures read from the totals the database keeps, when they count through the
// window's end: one row per bed instead of every live row. Only beds whose balance exceeds
// `minBalance` are read; `take` gets each with every position it has in the list.
template <typename Take>
bool fromTotals(Db& db, const BedIndex& byBed, const QDate& windowEnd, money::Paise minBalance, Take&& take)
{
    if (bed_totals::through(db) != windowEnd)
        return false;
    Cursor c = db.cursor(bed_totals::kRead, {qlonglong(minBalance)});
    const int bed = c.column(u"RoomNo");
    const int rows = c.column(u"DueRows");
    const int due = c.column(u"Due");
    const int name = c.column(u"StudentName");
    const int mobile = c.column(u"Mobile");
    const int email = c.column(u"Email");
    const int receipts = c.column(u"Receipts");
    const int received = c.column(u"Received");
    while (c.next()) {
        BedDues d;
        d.hasDue = c.integer(rows) > 0;
        if (d.hasDue) {
            d.due = c.integer(due);
            d.name = c.text(name);
            d.mobile = c.text(mobile);
            d.email = c.text(email);
        }
        d.receipts = int(c.integer(receipts));
        d.received = c.integer(received);
        byBed.forEach(c.text(bed), [&](size_t i) { take(i, d); });
    }
    return true;
}

constexpr money::Paise kEveryBed = std::numeric_limits<money::Paise>::min() / 2;

std::vector<BedDues> dues(Db& db, const std::vector<QString>& beds, const QDate& today, const QString& flag,
                          QString* error)
{
    std::vector<BedDues> summary(beds.size());
    for (size_t i = 0; i < beds.size(); ++i)
        summary[i].bed = beds[i];
    const BedIndex byBed(beds);
    // Only the exact "Yes" takes the live form; the column's NOCASE comparison gives the
    // same rows for any other spelling, through the general form.
    const bool live = flag == QLatin1String("Yes");
    if (live) {
        try {
            const auto take = [&](size_t i, const BedDues& d) {
                const QString bed = summary[i].bed;
                summary[i] = d;
                summary[i].bed = bed;
            };
            if (fromTotals(db, byBed, duesWindowEnd(today), kEveryBed, take))
                return summary;
        } catch (const DbError&) {
            // Added up from the rows below.
        }
    }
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
            byBed.forEach(c.text(bed), [&](size_t i) {
                BedDues& d = summary[i];
                d.hasDue = true;
                d.due = c.integer(due);
                d.name = c.text(name);
                d.mobile = c.text(mobile);
                d.email = c.text(email);
            });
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
            byBed.forEach(c.text(bed), [&](size_t i) {
                summary[i].received = c.integer(received);
                summary[i].receipts = int(c.integer(count));
            });
        }
    } catch (const DbError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return summary;
}

} // namespace

std::vector<BedDues> duesOfBeds(Db& db, const std::vector<QString>& beds, const QDate& today,
                                const QString& flag, QString* error)
{
    return dues(db, beds, today, flag, error);
}

std::vector<BedDues> owingBeds(Db& db, const std::vector<QString>& beds, const QDate& today,
                               money::Paise minBalance)
{
    std::vector<std::pair<size_t, BedDues>> found;
    try {
        const BedIndex byBed(beds);
        const auto take = [&](size_t i, const BedDues& d) { found.emplace_back(i, d); };
        if (fromTotals(db, byBed, duesWindowEnd(today), minBalance, take)) {
            std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<BedDues> owing;
            owing.reserve(found.size());
            for (auto& [i, d] : found) {
                d.bed = beds[i];
                owing.push_back(std::move(d));
            }
            return owing;
        }
    } catch (const DbError&) {
        found.clear(); // added up from the rows below
    }
    std::vector<BedDues> owing;
    for (BedDues& d : dues(db, beds, today, QStringLiteral("Yes"), nullptr))
        if (d.balance() > minBalance)
            owing.push_back(std::move(d));
    return owing;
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
