#pragma once
// FrmItems ("Items"): the occupancy board, the home screen. Every bed in one grid coloured
// by its state, the counters and legend above it, the leaving, dues and birthday tickers
// below it and the buttons that open every other screen. Rebuilt from the database each time
// it is shown.

#include "Birthdays.h"
#include "BoardRules.h"
#include "DueReminders.h"

#include "core/AppContext.h"
#include "core/Outbox.h"
#include "ui/ProgressWindow.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kv {
class AXScrolling;
class MainWindow;
} // namespace kv

namespace kv::board {
class BoardModel;

inline constexpr const char* kBoardOperation = "Gate way of Korvel Vivirave Zavize V UR";
inline constexpr const char* kNoBirthdays = "No Happy Bday Today...:((";
inline constexpr const char* kGreetingsUnavailable = "Opppppss this feature is not available in this version";
inline constexpr const char* kBackupPanelLine = "Please Wait While System Takes Backup of Your Database";

// The board's buttons and the screens they open, left to right.
struct BoardButton {
    const char* objectName;
    const char* caption;
    Screen screen;
};
const std::array<BoardButton, 8>& boardButtons();

class FrmItems : public QWidget {
    Q_OBJECT
public:
    explicit FrmItems(AppContext& ctx, QWidget* parent = nullptr);
    ~FrmItems() override;

    // Starts the load sequence (once; the constructor queues it for when the board is shown).
    // Its steps follow one by one from the event loop, so the load window paints between
    // them; loadFinished() tells when the last has run.
    void load();
    bool isLoading() const { return m_loading; }
    // Loaded and not loading again: its buttons answer.
    bool isReady() const { return m_loaded && !m_loading; }
    // The grid again with occupied beds first (a click on the "Vacant" legend caption).
    void showSortedView();
    // Find a tenant (Ctrl+F): the text typed in the find field marks the beds it finds and
    // shows the first; Enter moves to the next (after the last, the first again); Escape
    // clears the field and the marks.
    QLineEdit* findField() const { return m_find; }
    QLabel* findLine() const { return m_findLine; }
    const std::vector<int>& foundRows() const { return m_foundRows; }
    // The found row on view (an index into the grid's rows), -1 when nothing is found.
    int currentFound() const;
    void findNext();
    void clearFind();
    // "&Exit  ": the backup window and panel, then five 100 ms steps of its bar.
    void startExit();
    // One step of the exit chain; after the fifth the exit backup runs and the program ends.
    void advanceExit();

    // "WhatsApp tenant" of the bed in grid row `row` (the bed's right-click menu): opens a chat
    // with its tenant in the desktop's browser, with the greeting or reminder made for them
    // today. False (with a message) when the bed has no tenant with a number.
    bool whatsappTenant(int row);
    const std::vector<ChatOffer>& chatOffers() const { return m_chatOffers; }

    QTableView* grid() const { return m_grid; }
    BoardModel* model() const { return m_model; }
    QLabel* totalCounter() const { return m_counters[0]; }
    QLabel* vacantCounter() const { return m_counters[1]; }
    QLabel* willBeVacantCounter() const { return m_counters[2]; }
    QLabel* occupiedCounter() const { return m_counters[3]; }
    AXScrolling* leavingTicker() const { return m_leaving; }
    AXScrolling* duesTicker() const { return m_dues; }
    AXScrolling* birthdayTicker() const { return m_birthdays; }
    // The beds the dues ticker names (balance over kTickerBalance), in board order.
    const std::vector<accounts::BedDues>& duesSummary() const { return m_summary; }
    // The values the load window's bar went through, in order.
    const QList<int>& progressTrail() const { return m_trail; }
    ProgressWindow* loadWindow() const { return m_loadWindow; }
    ProgressWindow* exitWindow() const { return m_exitWindow; }
    QWidget* backupPanel() const { return m_panel; }
    QLabel* backupPathLine() const { return m_panelPath; }
    QTimer& exitTimer() { return m_exitTimer; }

signals:
    void loadFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bedMenu(const QPoint& at);
    void buildCounters(QHBoxLayout* row);
    void fillGrid(GridView view);
    void find();
    void showFound();
    void runLoadStep(int step);
    void queueLoadStep(int step);
    void setProgress(int value);
    void openScreen(Screen name);
    void showBirthdays(const board::BirthdayTicker& birthdays);
    void birthdayFocus();
    void finishExit();

    AppContext& m_ctx;
    QDate m_today;
    QDate m_horizon;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_exiting = false;
    int m_exitStep = 0;

    QTableView* m_grid;
    BoardModel* m_model;
    std::array<QLabel*, 4> m_counters{};
    QLabel* m_legendVacant = nullptr;
    AXScrolling* m_leaving;
    AXScrolling* m_dues;
    AXScrolling* m_birthdays;
    std::array<QWidget*, 4> m_cakes{};
    std::vector<QPushButton*> m_buttons;
    QWidget* m_panel;
    QLabel* m_panelPath;
    QPointer<ProgressWindow> m_loadWindow;
    QPointer<ProgressWindow> m_exitWindow;
    QTimer m_exitTimer;
    QList<int> m_trail;
    std::vector<accounts::BedDues> m_summary;
    std::vector<ChatOffer> m_chatOffers; // click-to-chat messages of the day
    std::unique_ptr<board::ReminderRun> m_reminders; // the load's reminders, while they run
    QLineEdit* m_find = nullptr;
    QLabel* m_findLine = nullptr;
    std::vector<int> m_foundRows;
    size_t m_foundAt = 0;
};

// The main window's close button: the board's Exit, from whatever screen is open (the board
// is shown first and takes its Exit once loaded).
void leaveThroughExit(MainWindow& window, AppContext& ctx);

} // namespace kv::board
