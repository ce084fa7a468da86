#include "BoardRules.h"

#include "accounts/Dues.h"
#include "core/Dates.h"
#include "core/Db.h"
#include "core/Money.h"

#include <QHash>

namespace kv::board {
namespace {

constexpr const char* kSettingsRow = "SELECT VacantShowDays FROM PGDetails ORDER BY PGName";
constexpr const char* kBeds = "SELECT * FROM RoomGraph ORDER BY MasterRoomNo, RoomNo";
constexpr const char* kBedsByVacancy = "SELECT * FROM RoomGraph ORDER BY Vacant, MasterRoomNo, RoomNo";

// A stored date in the board's form; text that is no date is shown as stored.
QString dateCell(const Row& r, QStringView column)
{
    const QDate d = r.date(column);
    return d.isValid() ? dates::message(d) : r.text(column);
}

} // namespace

const std::array<GridColumn, kDataColumns>& dataColumns()
{
    static const std::array<GridColumn, kDataColumns> cols = {{
        {"Room No", 155},
        {"Name", 250},
        {"Mobile No", 150},
        {"Intimated On", 160},
        {"Leaving On", 160},
        {"Pre-Booked By", 160},
        {"Mobile No", 160},
        {"Joining On", 160},
        {"Advance Paid", 160},
    }};
    return cols;
}

QColor stateBackground(BedState s)
{
    switch (s) {
    case BedState::Occupied:
        return QColor(0, 255, 0);
    case BedState::Vacant:
        return QColor(255, 0, 0);
    case BedState::WillBeVacant:
        return QColor(255, 255, 0);
    case BedState::PreBooked:
        return QColor(255, 0, 255);
    case BedState::None:
        break;
    }
    return {};
}

QColor stateText(BedState s)
{
    switch (s) {
    case BedState::Vacant:
        return QColor(Qt::white);
    case BedState::None:
        return {};
    default:
        return QColor(Qt::black);
    }
}

const std::array<LegendEntry, 4>& legend()
{
    static const std::array<LegendEntry, 4> entries = {{
        {BedState::PreBooked, "Pre-Booked"},
        {BedState::Vacant, "Vacant"},
        {BedState::WillBeVacant, "Will be Vacant"},
        {BedState::Occupied, "Occupied"},
    }};
    return entries;
}

int vacantShowDays(Db& db)
{
    try {
        const Row r = db.first(kSettingsRow);
        return r.columnCount() ? int(r.number(u"VacantShowDays")) : 0;
    } catch (const DbError&) {
        return 0;
    }
}

QDate vacancyHorizon(const QDate& today, int days) { return today.addDays(days); }

BoardGrid loadBoardGrid(Db& db, const QDate& horizon, GridView view)
{
    BoardGrid grid;
    Rows rows;
    try {
        rows = db.query(view == GridView::Normal ? kBeds : kBedsByVacancy);
    } catch (const DbError&) {
        return grid;
    }
    const bool full = view == GridView::Normal;
    grid.rows.reserve(rows.size());
    for (const Row& r : rows) {
        BoardRow b;
        b.bed = r.text(u"MasterRoomNo") + r.text(u"RoomNo");
        b.cells[0] = b.bed;
        b.cells[1] = r.text(u"StudentName");
        b.cells[2] = r.text(u"Mobile");
        b.cells[3] = dateCell(r, u"IntimatedOn");
        b.cells[4] = dateCell(r, u"LeavingOn");
        if (full) {
            b.cells[5] = r.text(u"PreName");
            b.cells[6] = r.text(u"PReMobile");
            b.cells[7] = dateCell(r, u"WillJoin");
            b.cells[8] = r.text(u"Amount");
        }

        const QString vacant = r.text(u"Vacant");
        const QDate leavingOn = r.date(u"LeavingOn");
        if (vacant == QLatin1String("No"))
            b.state = BedState::Occupied;
        if (vacant == QLatin1String("Yes"))
            b.state = BedState::Vacant;
        if (leavingOn.isValid() && leavingOn <= horizon) {
            b.state = BedState::WillBeVacant;
            b.leaving = true;
        }
        if (full && r.text(u"PreBooked") == QLatin1String("Yes") && vacant != QLatin1String("No"))
            b.state = BedState::PreBooked;

        ++grid.counts.total;
        if (vacant == QLatin1String("Yes"))
            ++grid.counts.vacant;
        if (b.leaving) {
            ++grid.counts.willBeVacant;
            grid.leavingTicker += QStringLiteral("    ") + b.cells[1] + QStringLiteral(" [ Mobile No : ")
                + b.cells[2] + QStringLiteral(" | Room No : ") + b.bed + QStringLiteral(" ] ");
        }
        grid.rows.push_back(std::move(b));
    }
    return grid;
}

QDate dueWindowStart() { return accounts::duesWindowStart(); }

QDate dueWindowEnd(const QDate& today) { return accounts::duesWindowEnd(today); }

std::vector<DuesRecord> buildDuesSummary(Db& db, const std::vector<QString>& beds, const QDate& today,
                                         const QString& flag, QString* error)
{
    const std::vector<accounts::BedDues> dues = accounts::duesOfBeds(db, beds, today, flag, error);
    std::vector<DuesRecord> summary;
    summary.reserve(dues.size());
    for (const accounts::BedDues& d : dues)
        summary.push_back(
            {d.bed, d.name, d.mobile, d.email, d.hasDue, d.receipts, d.due, d.received, d.balance()});
    return summary;
}

QString duesTickerText(const std::vector<DuesRecord>& summary)
{
    QString text;
    for (const DuesRecord& r : summary) {
        if (r.balance > money::rupees(1))
            text += QStringLiteral(" [ ") + r.bed + QStringLiteral(" | ") + r.name + QStringLiteral(" | ")
                + r.mobile + QStringLiteral(" | Rs. ") + money::text(r.balance) + QStringLiteral(" ] ");
    }
    return text;
}

} // namespace kv::board
