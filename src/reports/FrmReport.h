#pragma once
// frmReport: the text searches and the fixed reports, one result list at a time; a
// double-click on the list exports it as a workbook.

#include "ReportQueries.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::reports {
class ReportListModel;

inline constexpr const char* kReportsOperation = "Search - Export Reports";

class FrmReport : public QWidget {
    Q_OBJECT
public:
    explicit FrmReport(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* searchText() const { return m_text; }
    QComboBox* searchIn() const { return m_searchIn; }
    QComboBox* product() const { return m_product; }
    QDateEdit* from() const { return m_from; }
    QDateEdit* to() const { return m_to; }
    QRadioButton* live() const { return m_live; }
    QRadioButton* closed() const { return m_closed; }
    QTreeView* list() const { return m_list; }
    ReportListModel* model() const { return m_model; }
    QLabel* exportLine() const { return m_exportLine; }

    // GetNewPartyDetails: the text search of the "Search In" field.
    void runSearch();
    // gETfASTSearchDeta: the report chosen in "Fast Search".
    void runChosenReport();
    // Data_Export: the list as a workbook in the program folder; returns at once, the file
    // is written off the user-interface thread. `done` gets the path, or an empty path.
    void exportList(std::function<void(const QString& path, const QString& error)> done = {});
    // The file the last export wrote (empty before one).
    QString lastExport() const { return m_lastExport; }
    bool exporting() const { return m_exporting; }

    void goHome();
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    StatusFilter status() const;
    void showList(ReportList list);
    void setBusy(bool busy);

    AppContext& m_ctx;
    QLineEdit* m_text;
    QComboBox* m_searchIn;
    QComboBox* m_product;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QRadioButton* m_live;
    QRadioButton* m_closed;
    QTreeView* m_list;
    ReportListModel* m_model;
    QLabel* m_exportLine;
    QPushButton* m_home;
    QPushButton* m_refresh;
    std::vector<QString> m_beds; // GetMSCValues, read once when the screen opens
    QString m_lastExport;
    bool m_exporting = false;
};

QWidget* createReportScreen(AppContext& ctx);

} // namespace kv::reports
