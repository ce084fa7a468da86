#pragma once
// The board's grid contents: one row per bed, data columns with blank spacers between them,
// the row picture in front of the first cell and the state colours.

#include "BoardRules.h"

#include <QAbstractTableModel>
#include <QPixmap>

namespace kv::board {

class BoardModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BoardModel(QObject* parent = nullptr);

    // True on every cell of a row a board search found (drawn with a frame, in bold).
    static constexpr int kFoundRole = Qt::UserRole + 1;

    // New rows; no row is marked found.
    void setRows(std::vector<BoardRow> rows);
    const std::vector<BoardRow>& rows() const { return m_rows; }
    // Marks the rows a search found (indexes into rows()); an empty list clears the marks.
    void setFound(const std::vector<int>& rows);
    bool isFound(int row) const { return row >= 0 && size_t(row) < m_found.size() && m_found[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Grid column of data column i (0 to 8), and back (-1 for a spacer).
    static int gridColumn(int dataColumn) { return 2 * dataColumn; }
    static int dataColumn(int gridColumn) { return gridColumn % 2 ? -1 : gridColumn / 2; }

private:
    std::vector<BoardRow> m_rows;
    std::vector<bool> m_found;
    QPixmap m_rowPicture;
};

} // namespace kv::board
