#pragma once
// Parent: the frame every screen opens in, with the header bar on top and the status bar.

#include "core/AppContext.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSystemTrayIcon;

namespace kv {
class HeaderBar;

class MainWindow : public QMainWindow, public Navigator {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Opens the database, shows the header bar and tray icon, creates missing folders.
    // False (after the database box and terminate) when the database cannot be opened.
    bool load();

    void showHome() override;
    bool open(Screen screen) override;
    bool canOpen(Screen screen) const override;
    void setOperation(const QString& text) override;
    QWidget* frame() override { return this; }
    bool isIdleAtHome() const override;

    HeaderBar* header() const { return m_header; }
    QMdiArea* area() const { return m_area; }
    QWidget* currentScreen() const;
    QString operation() const;
    QLabel* statusPanel(int i) const { return m_panels[i]; }

protected:
    void closeEvent(QCloseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeCurrent();
    void refreshStatus();

    AppContext& m_ctx;
    HeaderBar* m_header;
    QMdiArea* m_area;
    QPointer<QMdiSubWindow> m_current;
    Screen m_currentScreen = Screen::Board;
    // 1 "Zavize V UR", 2 spare, 3 current operation, 4-6 Caps/Num/Insert, 7 time, 8 date.
    QLabel* m_panels[8];
    QSystemTrayIcon* m_tray = nullptr;
    QTimer m_statusTimer;
    bool m_caps = false;
    bool m_num = false;
    bool m_insert = true;
};

} // namespace kv
