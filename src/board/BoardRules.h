#pragma once
// The occupancy board's rules, without widgets: the bed rows with their states and colours,
// the counters, the leaving ticker and the dues ticker.

#include "accounts/Dues.h"
#include "core/CellRow.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace kv {
class Db;
} // namespace kv

namespace kv::board {

// Grid columns: each data column is followed by a blank spacer column two units wide.
inline constexpr int kDataColumns = 9;
inline constexpr int kGridColumns = 2 * kDataColumns;
inline constexpr int kSpacerWidth = 2;

struct GridColumn {
    const char* caption;
    int width;
};
const std::array<GridColumn, kDataColumns>& dataColumns();

// Bed states in the order their colours are applied; a later match overrides an earlier one.
enum class BedState { None, Occupied, Vacant, WillBeVacant, PreBooked };

QColor stateBackground(BedState s);
QColor stateText(BedState s);
// The legend, left to right: "Pre-Booked", "Vacant", "Will be Vacant", "Occupied".
struct LegendEntry {
    BedState state;
    const char* caption;
};
const std::array<LegendEntry, 4>& legend();

// One bed's line.
class BoardRow {
public:
    BoardRow() = default;
    explicit BoardRow(const std::array<QString, kDataColumns>& cells);
    explicit BoardRow(CellRow cells) : m_cells(std::move(cells)) {}

    // Cell i (0 to kDataColumns - 1) as shown; cell 0 is the full bed number
    // (MasterRoomNo + RoomNo).
    QStringView cell(int i) const { return m_cells.at(i); }
    QString cellText(int i) const { return m_cells.value(i); }
    QStringView bed() const { return cell(0); }
    bool sameCells(const BoardRow& other) const { return m_cells == other.m_cells; }

    BedState state = BedState::None;
    bool leaving = false; // matched the will-be-vacant rule

private:
    CellRow m_cells;
};

struct BoardCounts {
    int total = 0;
    int vacant = 0;
    int willBeVacant = 0;
    // A bed that is occupied and leaving within the horizon counts only as will-be-vacant.
    int occupied() const { return total - vacant - willBeVacant; }
};

struct BoardGrid {
    std::vector<BoardRow> rows;
    BoardCounts counts;
    QString leavingTicker;
};

// Normal: ordered by room and bed, every column, every colour. SortedByVacancy: occupied
// beds first, only "Room No" to "Leaving On" filled, no pre-booked colour.
enum class GridView { Normal, SortedByVacancy };

// VacantShowDays of the first settings row; 0 when there is none or it is no number.
int vacantShowDays(Db& db);
// Beds leaving on or before this day are shown as will-be-vacant.
QDate vacancyHorizon(const QDate& today, int vacantShowDays);

// The board's rows in its order with every column it shows. It reads one covering index
// (IX_RoomGraph_Board), never the table row by row: a test checks its query plan.
extern const char* const kBoardBeds;

// GetMSCValues: every bed row with its cells, state and the leaving ticker. A failed read
// gives an empty grid.
BoardGrid loadBoardGrid(Db& db, const QDate& horizon, GridView view = GridView::Normal);

// The dues ticker names the beds whose balance exceeds this.
inline constexpr money::Paise kTickerBalance = money::rupees(1);

// getrecivedamo: the beds whose balance is greater than 1, from the dues of the board's beds
// (accounts::duesOfBeds, or accounts::owingBeds with kTickerBalance).
QString duesTickerText(const std::vector<accounts::BedDues>& dues);

} // namespace kv::board
