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

    void setRows(std::vector<BoardRow> rows);
    const std::vector<BoardRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Grid column of data column i (0 to 8), and back (-1 for a spacer).
    static int gridColumn(int dataColumn) { return 2 * dataColumn; }
    static int dataColumn(int gridColumn) { return gridColumn % 2 ? -1 : gridColumn / 2; }

private:
    std::vector<BoardRow> m_rows;
    QPixmap m_rowPicture;
};

} // namespace kv::board
