#pragma once
// The daily report to the owner, without widgets: the day's workbooks of every report under
// Documents/Expo, the one message that carries them, and the outcome on the business record.

#include "ReportQueries.h"

#include "core/Outbox.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv {
class AppContext;
class OutboxSender;
class Db;
struct SettingsSnapshot;
} // namespace kv

namespace kv::reports {

inline constexpr const char* kDailyFolder = "Documents/Expo";
inline constexpr const char* kDailyFromName = "Korvel Vivirave";
inline constexpr const char* kDailyToName = "Boss";

// "EX - Due 13-Dec-2026.xlsx" in the installation's Documents/Expo folder.
QString dailyWorkbookPath(const QString& programFolder, Report report, const QDate& today);

// The ranges of the daily run: each report from today to today + 7 days (the Due report
// keeps its own month-end range), live records only.
ReportInput dailyReportInput(const QDate& today, const std::vector<QString>& beds = {});

struct DailyWorkbooks {
    QStringList attachments; // the written workbooks, in list order
    QStringList problems; // one line per report that could not be prepared, with why
    bool complete() const { return problems.isEmpty(); }
    // With no workbook at all no mail goes out.
    bool worthSending() const { return !attachments.isEmpty(); }
};

// The run is done ("Ok") only when the mail went out carrying every workbook; a mail with
// some of them missing still goes, but the run is tried again ("Retry").
inline bool dailyReportDone(const DailyWorkbooks& books, bool mailed) { return mailed && books.complete(); }

// Called before each report: its place in the list (0-based) and its name.
using DailyProgress = std::function<void(int index, const QString& report)>;

// Runs every report and writes its workbook (an older file of the day is replaced). A report
// whose read or write failed is named in `problems` instead, and its file of the day is
// removed, so the folder never holds an earlier run's workbook under today's name. Any
// thread may call this with a connection of its own.
DailyWorkbooks prepareDailyWorkbooks(Db& db, const QString& programFolder, const QDate& today,
                                     const DailyProgress& progress = {});

// The bar value after report number `index` (0-based): steps of 9, ending at 99.
int dailyProgressValue(int index);

// The message: from "Korvel Vivirave" and to "Boss" at the mail account, a copy to the
// owner, a blind copy to the mail account, the day's subject, the body ending with the
// signature, and the workbooks attached in list order.
MailMessage dailyReportMail(const SettingsSnapshot& settings, const QString& signature, const QDate& today,
                            const DailyWorkbooks& workbooks);

inline constexpr const char* kOutcomeOk = "Ok";
inline constexpr const char* kOutcomeRetry = "Retry";

// Stores the outcome of the report of `today` on the first business row: "Ok" with that day as
// the last report day, or "Retry" leaving the last report day as it was so that the next start
// tries again. A report older than the recorded day changes neither: the day only moves forward.
void recordDailyOutcome(Db& db, bool sent, const QDate& today);

// The record the day's message belongs to in the outbox: "daily-report" and the ISO day,
// followed by " partial" when some workbooks could not be attached.
RecordRef dailyReportRecord(const QDate& day, bool complete = true);
// False for the record of a report that went without some of its workbooks: its acceptance
// leaves the outcome "Retry", so the full report is prepared again at the next start.
bool dailyReportRecordComplete(const RecordRef& record);
// True while a daily report's message waits in the outbox: the report is not prepared again.
bool dailyReportWaiting(Db& db);

// Stores the outcome "Retry" and the day's message in the outbox, in one transaction: the
// outcome turns "Ok" (with the day) only once the server has accepted the message (see
// registerOutboxParts). Returns the message's key. Throws DbError.
qlonglong queueDailyReport(Db& db, const MailMessage& message, const QDate& today, const QDateTime& now,
                           bool complete = true);

// What the outbox sender needs of the reports: the documents made again from their stored
// records when an attachment is missing, and the daily report's outcome stored when its
// message is accepted.
void registerOutboxParts(AppContext& ctx, OutboxSender& sender);

struct DailyRunResult {
    bool sent = false; // the mail went out
    bool done = false; // ... with every workbook: the outcome stored is "Ok"
    QString summary; // one line for an operator
};

// The whole run without a window, blocking: prepare, queue, let `sender` go through what is
// due, and say whether the report's message was accepted (the outcome is "Retry" until it
// is). A report whose message still waits in the outbox is not prepared again: it is tried
// again instead. For the command line.
DailyRunResult runDailyReportNow(AppContext& ctx, OutboxSender& sender);

} // namespace kv::reports
