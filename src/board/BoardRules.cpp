/*
 * Turns the stored rows of RoomGraph into what the board shows: cells, a state per bed, counters
 * and ticker texts. A caller first gets the day count from vacantShowDays(), makes the last day of
 * interest from it with vacancyHorizon(), and passes that to loadBoardGrid(). That function does
 * its work in one pass over a cursor, so cells, state, counts and ticker come from the same read.
 * The colour and caption tables are built once and handed out by reference.
 */
#include "BoardRules.h"

#include "core/Db.h"
#include "core/SettingsSnapshot.h"
#include "core/Money.h"

namespace kv::board {

const char* const kBoardBeds =
    "SELECT MasterRoomNo, RoomNo, StudentName, Mobile, IntimatedOn, LeavingOn, PreName, PReMobile, "
    "WillJoin, Amount, Vacant, PreBooked FROM RoomGraph ORDER BY MasterRoomNo, RoomNo";

namespace {

// "No" sorts before "Yes", which is what brings the occupied beds to the top.
constexpr const char* kBedsByVacancy =
    "SELECT MasterRoomNo, RoomNo, StudentName, Mobile, IntimatedOn, LeavingOn, PreName, PReMobile, "
    "WillJoin, Amount, Vacant, PreBooked FROM RoomGraph ORDER BY Vacant, MasterRoomNo, RoomNo";

} // namespace

BoardRow::BoardRow(const std::array<QString, kDataColumns>& cells)
    : m_cells(QStringList(cells.begin(), cells.end()))
{
}

const std::array<GridColumn, kDataColumns>& dataColumns()
{
    // The order here is the order in which loadBoardGrid() fills the cells. The widths are shares,
    // not pixels: with nine spacers of 2 they add up to 1533.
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

// White is for the red of a vacant bed; the other state colours are bright and take black.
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
        // A failed read ends as 0 days, which makes the horizon today itself: then just the beds
        // whose leaving day has come are shown as leaving.
        return int(settingsRow(db).number(u"VacantShowDays"));
    } catch (const DbError&) {
        return 0;
    }
}

// With 15 days, 10 June gives 25 June, and a bed leaving on 25 June still counts.
QDate vacancyHorizon(const QDate& today, int days) { return today.addDays(days); }

// Builds each row's nine cells first, then derives its state from the stored columns and the
// parsed leaving date, then adds it to the counters and the ticker. The sorted view uses the other
// query and leaves the last four cells empty.
BoardGrid loadBoardGrid(Db& db, const QDate& horizon, GridView view)
{
    BoardGrid grid;
    const bool full = view == GridView::Normal;
    try {
        // The count only sizes the vector ahead of the loop; it is inside the try, so its failure
        // also gives an empty grid.
        grid.rows.reserve(size_t(db.first("SELECT count(*) AS n FROM RoomGraph").integer(u"n")));
        Cursor c = db.cursor(full ? kBoardBeds : kBedsByVacancy);
        // Column positions are looked up once here instead of by name for every row.
        const int room = c.column(u"MasterRoomNo");
        const int letter = c.column(u"RoomNo");
        const int name = c.column(u"StudentName");
        const int mobile = c.column(u"Mobile");
        const int intimated = c.column(u"IntimatedOn");
        const int leaving = c.column(u"LeavingOn");
        const int preName = c.column(u"PreName");
        const int preMobile = c.column(u"PReMobile");
        const int willJoin = c.column(u"WillJoin");
        const int amount = c.column(u"Amount");
        const int vacantColumn = c.column(u"Vacant");
        const int preBooked = c.column(u"PreBooked");
        CellRowBuilder builder;
        readRows(c, [&](const StoredRow& row) {
            const auto cell = [&](int column) {
                builder.appendColumn(row, column);
                builder.endCell();
            };
            // A stored date in the board's form; text that is no date is shown as stored.
            const auto dateCell = [&](int column) {
                const QDate d = builder.appendDate(row, column, false);
                builder.endCell();
                return d;
            };
            // No endCell() here, so the next column joins the same cell: "101" and "A" become
            // "101A".
            builder.appendColumn(row, room); // the bed: room and letter in one cell
            cell(letter);
            cell(name);
            cell(mobile);
            dateCell(intimated);
            // The parsed date is kept for the horizon rule below; text that is no date gives an
            // invalid one and does not match.
            const QDate leavingOn = dateCell(leaving);
            if (full) {
                cell(preName);
                cell(preMobile);
                dateCell(willJoin);
                cell(amount);
            } else {
                // Closes cells 5 to 8 empty, so that a row has nine cells in either view.
                for (int i = 5; i < kDataColumns; ++i)
                    builder.endCell();
            }
            BoardRow b(builder.finish());

            // "Yes" and "No" as stored, exactly (the states compare case and all).
            const QByteArrayView vacant = row.utf8(vacantColumn);
            const bool vacantNo = vacant == QByteArrayView("No");
            const bool vacantYes = vacant == QByteArrayView("Yes");
            // The order of these tests decides the colour. A bed with Vacant "No" that leaves
            // within the horizon becomes Occupied, then WillBeVacant. Any other spelling, such as
            // "no", sets neither of the first two states.
            if (vacantNo)
                b.state = BedState::Occupied;
            if (vacantYes)
                b.state = BedState::Vacant;
            if (leavingOn.isValid() && leavingOn <= horizon) {
                b.state = BedState::WillBeVacant;
                b.leaving = true;
            }
            // A bed with Vacant "No" keeps its own colour even when someone has booked it ahead.
            if (full && row.is(preBooked, "Yes") && !vacantNo)
                b.state = BedState::PreBooked;

            ++grid.counts.total;
            // Counted from the stored value, not from the state, so a vacant bed shown as
            // pre-booked still counts as vacant.
            if (vacantYes)
                ++grid.counts.vacant;
            // The flag is tested because the pre-booked state may have replaced WillBeVacant by
            // now.
            if (b.leaving) {
                ++grid.counts.willBeVacant;
                grid.leavingTicker.append(QLatin1String("    ")).append(b.cell(1));
                grid.leavingTicker.append(QLatin1String(" [ Mobile No : ")).append(b.cell(2));
                grid.leavingTicker.append(QLatin1String(" | Room No : ")).append(b.bed()).append(QLatin1String(" ] "));
            }
            grid.rows.push_back(std::move(b));
        });
    } catch (const DbError&) {
        // A failed read gives an empty grid, as it did before any row was read.
        return BoardGrid{};
    }
    return grid;
}

QString duesTickerText(const std::vector<accounts::BedDues>& dues)
{
    QString text;
    for (const accounts::BedDues& r : dues) {
        // Strictly greater: a balance of exactly one rupee is left out.
        if (r.balance() > kTickerBalance)
            text += QStringLiteral(" [ ") + r.bed + QStringLiteral(" | ") + r.name + QStringLiteral(" | ")
                + r.mobile + QStringLiteral(" | Rs. ") + money::text(r.balance()) + QStringLiteral(" ] ");
    }
    return text;
}

} // namespace kv::board
