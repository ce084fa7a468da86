#pragma once
// When the daily report to the owner is due, and the countdown that leads to it.
// Plain state, driven by the header bar's timers, so the timing can be tested without waiting.

#include <QDate>
#include <QString>

namespace kv {

enum class ReportCheck {
    Countdown, // due: show the bar at 0 without its caption and count down
    Nothing, // due but nothing to wait for today: bar and caption hidden
    AlreadySent // not due: bar hidden, caption "Today I had sent all reports"
};

// gap = today - last report day. No last day counts as never sent, so the report is due.
ReportCheck checkDailyReport(const QDate& today, const QDate& lastSent, const QString& gapDays);

inline constexpr int kCountdownIntervalMs = 700;
inline constexpr int kReportIntervalMs = 60000;
inline constexpr int kWarningAt = 50;
inline constexpr const char* kReportWarning =
    "Please close all the work and wait till I send email to Boss, Thank you";
inline constexpr const char* kReportsSentCaption = "Today I had sent all reports";
// The captions stand under the clock, in a room about 145 pixels wide at any window width:
// short, with the whole sentence in their tool tip.
inline constexpr const char* kReportRetryCaption = "Report not sent";
inline constexpr const char* kReportRetryTip = "The daily report was not sent; it is tried again at the next start.";
inline constexpr const char* kReportWaitingCaption = "Report in the outbox";
inline constexpr const char* kReportWaitingTip =
    "The daily report waits in the outbox and goes when the mail server takes it.";
inline constexpr const char* kReportNoAccountCaption = "Report: no mail account";
inline constexpr const char* kReportNoAccountTip =
    "The daily report goes from the e-mail account of business setup; none is saved, so it is not "
    "prepared.";

class ReportCountdown {
public:
    struct TickResult {
        bool showWarning = false;
        bool armReport = false; // start the report timer if it is not running
    };
    struct ReportResult {
        bool openReport = false; // first run: close the board, open the report screen
        bool stopCountdown = false; // second run: stop counting and hide the bar
    };

    TickResult countdownTick();
    ReportResult reportFired();
    int bar() const { return m_bar; }
    int runs() const { return m_runs; }

private:
    int m_bar = 0;
    int m_runs = 0;
    bool m_warned = false; // the warning is shown once, even while its box is still open
};

} // namespace kv
