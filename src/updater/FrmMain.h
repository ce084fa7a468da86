#pragma once

#include "UpdateRun.h"

#include <QMainWindow>
#include <QTimer>
#include <QUrl>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvu {

class BusyIndicator;

// The wizard window: "Checking", check list, download page, last page.
class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;

    FrmMain(const QString& programFolder, const InstallationSettings& settings, Prompt& prompt,
            Timings timings = {}, UrlOpener openUrl = {}, QWidget* parent = nullptr);

    UpdateRun& run() { return *run_; }
    void openMakerPage();

signals:
    void quitRequested();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void render();
    void fillCheckList();

    UpdateRun* run_;
    QString makerPage_;
    UrlOpener openUrl_;
    bool filling_ = false;

    QLabel* heading_;
    QStackedWidget* pages_;
    BusyIndicator* checkingBusy_;
    QProgressBar* movingBar_;
    QLabel* checkingLine_;
    QTreeWidget* lvData_;
    BusyIndicator* downloadBusy_;
    QProgressBar* downloadBar_;
    QLabel* downloadLine_;
    QLabel* finishMessage_;
    QLabel* status_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* cancel_;
    QTimer movingTimer_;
};

} // namespace kvu
