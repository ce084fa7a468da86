/*
 * Declares the wizard window, a thin layer over UpdateRun: the run decides what is shown, and the
 * window displays it and passes input back. The caller must keep the Prompt alive for as long as
 * the run may use it.
 */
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

    // The run belongs to the window, so the reference must not outlive it.
    UpdateRun& run() { return *m_run; }
    void openMakerPage();

signals:
    // Emitted when the run asks to quit and also when the window is closed, so a listener may
    // receive it twice.
    void quitRequested();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void render();
    void fillCheckList();

    UpdateRun* m_run;
    QString m_makerPage;
    UrlOpener m_openUrl;
    // True while fillCheckList() writes to the list.
    bool m_filling = false;

    QLabel* m_heading;
    QStackedWidget* m_pages;
    BusyIndicator* m_checkingBusy;
    QProgressBar* m_movingBar;
    QLabel* m_checkingLine;
    QTreeWidget* m_lvData;
    BusyIndicator* m_downloadBusy;
    QProgressBar* m_downloadBar;
    QLabel* m_downloadLine;
    QLabel* m_finishMessage;
    QLabel* m_status;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_cancel;
    QTimer m_movingTimer;
};

} // namespace kvu
