#pragma once
// Parent: the frame every screen opens in, with the header bar on top and the status bar.

#include "core/AppContext.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSystemTrayIcon;

namespace kv {
class HeaderBar;

inline constexpr const char* kLeaveQuestion =
    "Do you want to leave Korvel Vivirave Zavize V UR? The day's backup is taken before the "
    "program ends.";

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

    // The window's close button asks kLeaveQuestion and, on "Yes", runs `leave`: the same way
    // out as the board's Exit, with the day's backup. Without one, "Yes" ends the program.
    void setLeaveAction(std::function<void()> leave) { m_leave = std::move(leave); }

protected:
    void closeEvent(QCloseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeCurrent();
    void refreshStatus();
    void fitScreen();

    AppContext& m_ctx;
    HeaderBar* m_header;
    QMdiArea* m_area;
    QPointer<QMdiSubWindow> m_current;
    QPointer<QWidget> m_screen;
    std::function<void()> m_leave;
    bool m_leaving = false;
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
