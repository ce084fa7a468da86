#pragma once
// The occupancy board's rules, without widgets: the bed rows with their states and colours,
// the counters, the leaving ticker, the dues summary and the dues ticker.

#include "core/Money.h"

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

struct BoardRow {
    QString bed; // full bed number: MasterRoomNo + RoomNo
    std::array<QString, kDataColumns> cells;
    BedState state = BedState::None;
    bool leaving = false; // matched the will-be-vacant rule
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

// GetMSCValues: every bed row with its cells, state and the leaving ticker. A failed read
// gives an empty grid.
BoardGrid loadBoardGrid(Db& db, const QDate& horizon, GridView view = GridView::Normal);

struct DuesRecord {
    QString bed;
    QString name;
    QString mobile;
    QString email;
    bool hasDue = false; // false: no current rent row in the window (an empty due total)
    int receipts = 0; // receipts counted
    money::Paise due = 0;
    money::Paise received = 0;
    money::Paise balance = 0;
};

// Rent counts from the first row on, up to the last day of the current month.
QDate dueWindowStart();
QDate dueWindowEnd(const QDate& today);

// LoadSdfewfdssfefrtgfsdfsd: one record per bed, in the order given. Reads the current rent
// rows and the active receipts once each and adds them up per bed. `flag` is the Status of
// the schedule rows and the Active of the receipts counted: "Yes" for the board (and the live
// reports), "No" for the report screen's closed records. A failed read leaves its figures
// out; `error`, when given, then says why.
std::vector<DuesRecord> buildDuesSummary(Db& db, const std::vector<QString>& beds, const QDate& today,
                                         const QString& flag = QStringLiteral("Yes"),
                                         QString* error = nullptr);
// getrecivedamo: the beds whose balance is greater than 1.
QString duesTickerText(const std::vector<DuesRecord>& summary);

} // namespace kv::board
