/*
 * Decides whether the daily report is due and steps the countdown to it; the results tell the
 * caller what to show, start or stop, and the bar and run count are kept between calls.
 */
#include "DailyReport.h"

#include "Db.h"

namespace kv {

ReportCheck checkDailyReport(const QDate& today, const QDate& lastSent, const QString& gapDays)
{
    const qint64 gap = lastSent.isValid() ? lastSent.daysTo(today) : qint64(1) << 40;
    // With gapDays worth 1, a report sent yesterday gives Countdown and one sent today
    // AlreadySent; worth 0, one sent today gives Nothing.
    if (double(gap) >= amountValue(gapDays))
        return gap > 0 ? ReportCheck::Countdown : ReportCheck::Nothing;
    return ReportCheck::AlreadySent;
}

ReportCountdown::TickResult ReportCountdown::countdownTick()
{
    TickResult r;
    // Tested before the bar moves, so the warning comes on the 51st tick of the first run.
    r.showWarning = m_bar == kWarningAt && m_runs == 0 && !m_warned;
    m_warned = m_warned || r.showWarning;
    m_bar = qMin(m_bar + 1, 100);
    r.armReport = true;
    return r;
}

ReportCountdown::ReportResult ReportCountdown::reportFired()
{
    ReportResult r;
    m_bar = 0;
    ++m_runs;
    r.openReport = m_runs == 1;
    r.stopCountdown = m_runs >= 2;
    return r;
}

} // namespace kv
