#pragma once
// FrmLogo: the bar across the top of the main window with the business lines, logo, clock,
// date, version and state icons. It loads the settings snapshot and runs the daily-report
// countdown.

#include "core/DailyReport.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {
class AppContext;
class InternetCheck;

inline constexpr int kTwipsPerPixel = 15;

class HeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBar(AppContext& ctx, QWidget* parent = nullptr);

    // The load sequence: date and version, clock, settings (and the report check), SMS
    // template, layout. Each step's faults are ignored.
    void load();
    void layoutBar(int widthPx);
    // Styles and places the outbox counts in their room, in a smaller type when a large count
    // would reach into the report caption beside them.
    void placeOutbox();

    QLabel* logo() const { return m_logo; }
    QLabel* nameLine() const { return m_name; }
    QLabel* addressLine() const { return m_address; }
    QLabel* contactLine() const { return m_contact; }
    QLabel* dateLine() const { return m_date; }
    QLabel* versionLine() const { return m_version; }
    QLabel* clockLabel(int i) const { return m_clock[size_t(i)]; }
    QString clockText() const;
    QProgressBar* reportBar() const { return m_reportBar; }
    QLabel* reportCaption() const { return m_reportCaption; }
    QLabel* stateIconLabel(int i) const { return m_icons[size_t(i)]; } // bday, email, sms, net
    QLabel* readyLabel(int i) const { return m_ready[size_t(i)]; } // bday, email, sms
    bool internetConnected() const { return m_connected; }
    bool statesShown() const { return m_statesShown; }
    const ReportCountdown& countdown() const { return m_countdown; }
    QTimer& countdownTimer() { return m_countdownTimer; }
    QTimer& reportTimer() { return m_reportTimer; }
    QTimer& internetTimer() { return m_internetTimer; }

    void showTime(const QTime& t);
    void countdownTick();
    void reportFired();
    void applyInternetState(bool connected);
    // The daily report's outcome: sent today, waiting in the outbox (which sends it when the
    // server takes it), or to be tried again at the next start.
    enum class ReportOutcome { Sent, InOutbox, NotSent };
    void showReportOutcome(ReportOutcome outcome);
    // True from the report timer's first run until the board was free to give way to it.
    bool reportWaiting() const { return m_waitTimer.isActive(); }
    QTimer& reportWaitTimer() { return m_waitTimer; }
    // "Outbox: 2 pending, 1 failed"; a click opens the outbox screen.
    void showOutboxCounts(int pending, int failed);
    QPushButton* outboxButton() const { return m_outbox; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void loadSettings();
    // The business lines, logo and ready marks from the settings as they are now.
    void showSettings();
    void runReportCheck();
    void openReportWhenIdle();
    void showCaption(const QString& text, const QString& tip = {});
    void placeCaption();

    AppContext& m_ctx;
    QPixmap m_background;
    QLabel* m_logo;
    QPixmap m_logoPicture; // as read from the file; scaled into its box at each layout
    QString m_logoName; // the file m_logoPicture was read from
    QLabel* m_name;
    QLabel* m_address;
    QLabel* m_contact;
    QLabel* m_version;
    QLabel* m_date;
    QProgressBar* m_reportBar;
    QLabel* m_reportCaption;
    QPushButton* m_outbox;
    QRect m_captionRoom; // under the clock, to the bar's right edge
    QRect m_outboxRoom; // where the outbox counts may stand: under the icons, left of the date
    int m_outboxFailed = 0;
    std::array<QLabel*, 8> m_clock{};
    std::array<QLabel*, 4> m_icons{};
    std::array<QLabel*, 3> m_ready{};
    QTimer m_clockTimer;
    QTimer m_internetTimer;
    QTimer m_countdownTimer;
    QTimer m_reportTimer;
    QTimer m_waitTimer;
    InternetCheck* m_check;
    ReportCountdown m_countdown;
    bool m_reportOpened = false;
    bool m_reportChecked = false; // the daily-report check is made once per start
    bool m_connected = false;
    bool m_statesShown = false;
};

} // namespace kv
