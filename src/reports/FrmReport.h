#pragma once
// frmReport: the text searches and the fixed reports, one result list at a time; a
// double-click on the list exports it as a workbook.

#include "ReportQueries.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace kv {
class AppContext;
class Db;
} // namespace kv

namespace kv::reports {
class ReportListModel;
struct ReportSource;

inline constexpr const char* kReportsOperation = "Search - Export Reports";

class FrmReport : public QWidget {
    Q_OBJECT
public:
    explicit FrmReport(AppContext& ctx, QWidget* parent = nullptr);
    ~FrmReport() override;

    QLineEdit* searchText() const { return m_text; }
    QComboBox* searchIn() const { return m_searchIn; }
    QComboBox* product() const { return m_product; }
    QDateEdit* from() const { return m_from; }
    QDateEdit* to() const { return m_to; }
    QRadioButton* live() const { return m_live; }
    QRadioButton* closed() const { return m_closed; }
    QTableView* list() const { return m_list; }
    ReportListModel* model() const { return m_model; }
    QLabel* exportLine() const { return m_exportLine; }

    // GetNewPartyDetails: the text search of the "Search In" field.
    void runSearch();
    // gETfASTSearchDeta: the report chosen in "Fast Search" (Enter in the box, or a click on
    // a report name in its open list).
    void runChosenReport();
    // Searches and reports read off the user-interface thread: the list is emptied at once
    // and filled when the rows are in (listFilled). Meanwhile another one does not start.
    bool reading() const { return m_reading; }
    // Data_Export: the list as a workbook in the program folder; returns at once, the file
    // is written off the user-interface thread. `done` gets the path, or an empty path.
    void exportList(std::function<void(const QString& path, const QString& error)> done = {});
    // The file the last export wrote (empty before one).
    QString lastExport() const { return m_lastExport; }
    bool exporting() const { return m_exporting; }

    void goHome();
    void refresh();

signals:
    void listFilled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    StatusFilter status() const;
    struct Filled;
    void readList(std::function<ReportList(Db& db, const std::vector<QString>& beds)> read);
    void showList(Filled filled);
    void fitColumns(const std::vector<QStringList>& longest);
    void setBusy(bool busy);

    AppContext& m_ctx;
    QLineEdit* m_text;
    QComboBox* m_searchIn;
    QComboBox* m_product;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QRadioButton* m_live;
    QRadioButton* m_closed;
    QTableView* m_list;
    ReportListModel* m_model;
    QLabel* m_exportLine;
    QPushButton* m_home;
    QPushButton* m_refresh;
    // The screen's own read connection and the bed list (GetMSCValues, read once when the
    // screen opens); shared with the reads still running when the screen closes.
    std::shared_ptr<ReportSource> m_source;
    QString m_lastExport;
    bool m_exporting = false;
    bool m_reading = false;
};

QWidget* createReportScreen(AppContext& ctx);

} // namespace kv::reports
