#pragma once
// The result list's model: the headers and rows of one ReportList, each row with the list's
// small icon.

#include "ReportQueries.h"

#include <QAbstractTableModel>
#include <QIcon>

namespace kv::reports {

class ReportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportListModel(QObject* parent = nullptr);

    // Replaces headers and rows at once (the list is emptied, then filled).
    void setList(ReportList list);
    // Only the headers; no rows.
    void setColumns(std::vector<ListColumn> columns);
    const ReportList& list() const { return m_list; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ReportList m_list;
    QIcon m_icon;
};

// For each column its header and the few longest cell texts (by characters), widest first:
// the screen measures only these to fit its columns, so a list of many thousand rows costs
// the window a handful of measurements. Runs anywhere (no widgets, no fonts).
std::vector<QStringList> longestTexts(const ReportList& list, int perColumn = 4);

} // namespace kv::reports
