#pragma once
// "Import statement": the credits of a bank or UPI statement with the proposed bed, tenant,
// amount, kind and reason. The operator takes, changes (bed from the occupied beds, kind) or
// skips each line; "Create receipts" saves every taken line in one go, then the documents
// and messages follow.

#include "StatementReview.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::accounts {

// The review as a list: one row per credit.
class StatementReviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Take, Date, Amount, Bed, Tenant, Kind, Reason, Narration, Reference, ColumnCount };

    explicit StatementReviewModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setReview(StatementReview* review);
    // After the review changed a line.
    void lineChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant asideData(const AsideLine& line, int column, int role) const;

    StatementReview* m_review = nullptr;
};

class FrmStatementReview : public QDialog {
    Q_OBJECT
public:
    using FileChooser = std::function<QString(QWidget* parent)>;

    explicit FrmStatementReview(AppContext& ctx, QWidget* parent = nullptr);

    // Reads and matches a statement; false (with the reason shown) when it cannot be read.
    bool load(const QString& path);
    // Asks for a file through the chooser and loads it.
    bool chooseAndLoad();
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // The operator's actions on the selected line.
    void selectLine(int row);
    void acceptSelected();
    void skipSelected();
    void changeBed(const QString& bed);
    void changeKind(Series kind);
    // Saves the taken lines; the number of receipts made.
    int createReceipts();

    const StatementReview& review() const { return m_review; }
    QTableView* table() const { return m_table; }
    QComboBox* bedBox() const { return m_bed; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* createButton() const { return m_create; }

signals:
    void receiptsCreated(int count);

private:
    bool load(const QString& path, const StatementReview* earlier);
    void refresh();
    int selected() const;

    AppContext& m_ctx;
    FileChooser m_chooser;
    QString m_path;
    std::unique_ptr<StatementMatcher> m_matcher;
    StatementReview m_review;
    StatementReviewModel* m_model;
    QTableView* m_table;
    QLabel* m_file;
    QLabel* m_summary;
    QComboBox* m_bed;
    QComboBox* m_kind;
    QPushButton* m_accept;
    QPushButton* m_skip;
    QPushButton* m_create;
};

} // namespace kv::accounts
