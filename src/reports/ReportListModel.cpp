/*
 * Serves one ReportList, held by value, to a Qt table view, and picks out the few cell texts worth
 * measuring for column widths. setColumns goes through setList, whose model reset makes attached
 * views drop what they knew; the view then asks data and headerData for what it shows.
 * longestTexts uses no model state and reads only the list it is given.
 */
#include "ReportListModel.h"

#include <algorithm>
#include <utility>

#include <QPainter>
#include <QPixmap>

namespace kv::reports {
namespace {

// Drawn once per model and returned for column 0 of every row; a QPixmap needs the GUI application
// to exist first.
QIcon rowIcon()
{
    QPixmap p(12, 12);
    // A new pixmap starts with undefined pixels, so it is cleared before painting.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(70, 130, 180));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(1, 2, 10, 8), 2, 2);
    return QIcon(p);
}

} // namespace

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent), m_icon(rowIcon()) {}

void ReportListModel::setList(ReportList list)
{
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
}

void ReportListModel::setColumns(std::vector<ListColumn> columns)
{
    ReportList empty;
    empty.columns = std::move(columns);
    setList(std::move(empty));
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(m_list.rows.size());
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list.columns.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_list.rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_list.rows.value(size_t(index.row()), index.column());
    if (role == Qt::DecorationRole && index.column() == 0)
        return m_icon;
    return {};
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_list.columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_list.columns[size_t(section)].header;
    return {};
}

std::vector<QStringList> longestTexts(const ReportList& list, int perColumn)
{
    std::vector<QStringList> out(list.columns.size());
    for (size_t c = 0; c < list.columns.size(); ++c) {
        QStringList& keep = out[c];
        auto longer = [](const QString& a, const QString& b) { return a.size() > b.size(); };
        for (size_t r = 0; r < list.rows.size(); ++r) {
            const QStringView cell = list.rows.at(r, int(c));
            // Skips a cell before a QString is made for it: with kept lengths 9, 7, 7, 5 a cell of
            // 5 is passed over, one of 6 pushes the 5 out. perColumn must be at least 1.
            if (keep.size() == perColumn && cell.size() <= keep.last().size())
                continue;
            const QString text = cell.toString();
            keep.insert(std::upper_bound(keep.begin(), keep.end(), text, longer), text);
            if (keep.size() > perColumn)
                keep.removeLast();
        }
        // Added last, the header takes no place from the cells: up to perColumn + 1 texts.
        keep.prepend(list.columns[c].header);
    }
    return out;
}

} // namespace kv::reports
