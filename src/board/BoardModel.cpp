/*
 * Serves the bed rows to a Qt table view as text, colours, font and header captions. setRows()
 * replaces the rows, while setFound() touches only the marks, which lie in a second vector beside
 * them. data() draws on both, using the row number for either vector and dataColumn() to tell data
 * columns from spacers.
 */
#include "BoardModel.h"

#include "BoardArt.h"

#include <QFont>

namespace kv::board {

BoardModel::BoardModel(QObject* parent) : QAbstractTableModel(parent), m_rowPicture(bedPicture()) {}

void BoardModel::setRows(std::vector<BoardRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Keeps m_found exactly as long as m_rows, which setFound() and isFound() rely on.
    m_found.assign(m_rows.size(), false);
    endResetModel();
}

void BoardModel::setFound(const std::vector<int>& rows)
{
    std::vector<bool> found(m_rows.size(), false);
    for (int r : rows)
        if (r >= 0 && size_t(r) < found.size())
            found[size_t(r)] = true;
    // Unchanged marks send no signal, so the view has nothing to repaint.
    if (found == m_found)
        return;
    m_found = std::move(found);
    // An empty model has no valid corner cells to name. Text and colours do not depend on the
    // marks, so two roles are enough.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kGridColumns - 1), {kFoundRole, Qt::FontRole});
}

int BoardModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BoardModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kGridColumns; }

QVariant BoardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const BoardRow& row = m_rows[size_t(index.row())];
    // Grid column 6 gives data column 3; grid column 7 gives -1, a spacer.
    const int col = dataColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return col < 0 ? QVariant() : QVariant(row.cellText(col));
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(m_rowPicture) : QVariant();
    case Qt::BackgroundRole:
        // Rows without a state keep the grid's alternating colours.
        return row.state == BedState::None ? QVariant() : QVariant(stateBackground(row.state));
    case Qt::ForegroundRole:
        return row.state == BedState::None ? QVariant() : QVariant(stateText(row.state));
    case kFoundRole:
        return isFound(index.row());
    case Qt::FontRole:
        if (isFound(index.row())) {
            // Only the weight is set; the delegate takes family and size from the view's font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant BoardModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kGridColumns)
        return {};
    const int col = dataColumn(section);
    return col < 0 ? QStringLiteral(" ") : QString::fromLatin1(dataColumns()[size_t(col)].caption);
}

} // namespace kv::board
