#include "DailyReportRun.h"

#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/Db.h"
#include "core/FileNames.h"
#include "messaging/MailWindows.h"
#include "messaging/MessageText.h"
#include "messaging/SmtpMailTransport.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace kv::reports {
namespace {

constexpr const char* kRecordSent = "UPDATE PGDetails SET EmailSent = ?, Emailsenton = ? "
                                    "WHERE rowid = (SELECT rowid FROM PGDetails ORDER BY PGName LIMIT 1)";
constexpr const char* kRecordRetry = "UPDATE PGDetails SET EmailSent = ? "
                                     "WHERE rowid = (SELECT rowid FROM PGDetails ORDER BY PGName LIMIT 1)";

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString dailyWorkbookPath(const QString& programFolder, Report report, const QDate& today)
{
    // The report names are fixed texts; the name still goes through the file-name rule.
    const QString name =
        QStringLiteral("EX - ") + reportName(report) + u' ' + dates::screen(today) + QStringLiteral(".xlsx");
    const QString folder = QDir(programFolder).filePath(QString::fromLatin1(kDailyFolder));
    return files::fileInside(folder, name).value_or(QDir(folder).filePath(files::safeFileName(name)));
}

ReportInput dailyReportInput(const QDate& today, const std::vector<QString>& beds)
{
    ReportInput in;
    in.today = today;
    in.from = today;
    in.to = today.addDays(7);
    in.status.live = true;
    in.beds = beds;
    return in;
}

int dailyProgressValue(int index)
{
    const int step = int(std::lround(100.0 / kReportCount));
    return qMin(100, step * (index + 1));
}

DailyWorkbooks prepareDailyWorkbooks(Db& db, const QString& programFolder, const QDate& today,
                                     const DailyProgress& progress)
{
    DailyWorkbooks out;
    files::makePrivateFolder(QDir(programFolder).filePath(QString::fromLatin1(kDailyFolder)));
    std::vector<QString> beds;
    QString bedsError;
    try {
        beds = loadBedList(db);
    } catch (const DbError& e) {
        bedsError = QString::fromUtf8(e.what());
    }
    // Every report gets the same fresh range: none of them moves another's dates.
    const ReportInput input = dailyReportInput(today, beds);
    int index = 0;
    for (Report r : allReports()) {
        if (progress)
            progress(index, reportName(r));
        ++index;
        const QString path = dailyWorkbookPath(programFolder, r, today);
        auto failed = [&](const QString& why) {
            out.problems << reportName(r) + QStringLiteral(": ") + why;
            QFile::remove(path);
        };
        if (r == Report::Due && !bedsError.isEmpty()) {
            failed(bedsError);
            continue;
        }
        const ReportList list = runReport(db, r, input);
        if (!list.ok) {
            failed(list.error);
            continue;
        }
        QString why;
        if (!writeWorkbook(toSheet(list, exportTitle(QString(), reportName(r))), path, &why)) {
            failed(why);
            continue;
        }
        out.attachments << path;
    }
    return out;
}

MailMessage dailyReportMail(const SettingsSnapshot& settings, const QString& signature, const QDate& today,
                            const DailyWorkbooks& workbooks)
{
    MailMessage m;
    m.fromName = QString::fromLatin1(kDailyFromName);
    m.fromAddress = settings.mailUser.trimmed();
    m.toName = QString::fromLatin1(kDailyToName);
    m.toAddress = settings.mailUser.trimmed();
    m.cc = settings.ownerEmail.trimmed();
    m.bcc = settings.mailUser.trimmed();
    m.subject =
        (QStringLiteral("Korvel Vivirave - Daily Report") + QStringLiteral(" - ") + dates::screen(today))
            .trimmed();
    QString body = QStringLiteral("Dear Sir, ") + kCrLf + kCrLf
        + QStringLiteral("As per your Order, I had prepared reports and attached with this email. "
                         "please have a look.")
        + kCrLf + kCrLf + QStringLiteral(" In case of any corrections, please contact respective Staff")
        + kCrLf + kCrLf;
    if (!workbooks.problems.isEmpty()) {
        body += QStringLiteral("These reports could not be prepared and are not attached:") + kCrLf;
        for (const QString& p : workbooks.problems)
            body += QStringLiteral("  ") + p + kCrLf;
        body += kCrLf;
    }
    body += QStringLiteral("Thank you & Have a Good Day") + kCrLf + signature;
    m.body = body;
    m.attachments = workbooks.attachments;
    return m;
}

void recordDailyOutcome(Db& db, bool sent, const QDate& today)
{
    if (sent)
        db.exec(kRecordSent, {QString::fromLatin1(kOutcomeOk), dateValue(today)});
    else
        db.exec(kRecordRetry, {QString::fromLatin1(kOutcomeRetry)});
}

DailyRunResult runDailyReportNow(AppContext& ctx)
{
    DailyRunResult result;
    if (!ctx.db) {
        result.summary = QStringLiteral("Daily report not sent: the database is not open.");
        return result;
    }
    if (!ctx.settings.loaded)
        ctx.settings = SettingsSnapshot::load(*ctx.db, ctx.secrets.passwordKey);
    const QDate today = ctx.today();
    if (ctx.settings.mailUser.trimmed().isEmpty()) {
        result.summary = QStringLiteral("Daily report not sent: no e-mail account is set in business setup.");
        try {
            recordDailyOutcome(*ctx.db, false, today);
        } catch (const DbError&) {
        }
        return result;
    }
    const DailyWorkbooks books = prepareDailyWorkbooks(*ctx.db, ctx.programFolder, today);
    const QString missing = QStringLiteral("not prepared: ") + books.problems.join(QStringLiteral("; "));
    MailMessage mail;
    MailResult sent;
    if (books.worthSending()) {
        mail = dailyReportMail(ctx.settings, AutoTextLoa(*ctx.db), today, books);
        sent = sendEmail(mail, smtpSettingsFor(ctx));
    }
    result.sent = sent.ok;
    result.done = dailyReportDone(books, sent.ok);
    QString recordError;
    try {
        recordDailyOutcome(*ctx.db, result.done, today);
    } catch (const DbError& e) {
        recordError = QString::fromUtf8(e.what());
    }
    if (!books.worthSending()) {
        result.summary = QStringLiteral("Daily report not sent: no workbook could be prepared (") + missing
            + QStringLiteral(").");
    } else if (sent.ok) {
        result.summary = QStringLiteral("Daily report sent to %1 with %2 of %3 workbooks")
                             .arg(mail.cc.isEmpty() ? mail.toAddress : mail.cc)
                             .arg(books.attachments.size())
                             .arg(kReportCount);
        if (!books.complete())
            result.summary += QStringLiteral(" (") + missing + QStringLiteral("); it will be sent again");
        result.summary += u'.';
    } else {
        result.summary = QStringLiteral("Daily report not sent: ") + sent.summary();
    }
    if (!recordError.isEmpty())
        result.summary += QStringLiteral(" The outcome could not be stored: ") + recordError;
    return result;
}

} // namespace kv::reports
