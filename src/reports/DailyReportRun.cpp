/*
 * Makes the day's workbooks, mails them through the outbox and keeps the outcome on the business
 * record. runDailyReportNow drives the path: it looks for a message still unsent, or else prepares
 * the workbooks, builds the mail and queues it, then lets the sender run and reads the result back
 * from the stored row. Queueing stores "Retry"; the sent hook turns it to "Ok", so
 * registerOutboxParts has to be called on the sender before it sends. Whether the report was
 * complete travels in the record key, so a later run can tell without the workbooks.
 */
#include "DailyReportRun.h"

#include "accounts/UpiPayment.h"
#include "documents/Documents.h"

#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/OutboxStore.h"
#include "core/Db.h"
#include "core/FileNames.h"
#include "messaging/MailWindows.h"
#include "messaging/MessageText.h"
#include "messaging/OutboxSender.h"
#include "messaging/SmtpMailTransport.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace kv::reports {
namespace {

// The recorded day only moves forward: an older report accepted late (resent from the
// outbox) changes nothing once a newer one is recorded, or today's would be made again.
constexpr const char* kRecordSent =
    "UPDATE PGDetails SET EmailSent = ?, Emailsenton = ? "
    "WHERE rowid = (SELECT rowid FROM PGDetails ORDER BY PGName LIMIT 1) "
    "AND (Emailsenton IS NULL OR Emailsenton = '' OR Emailsenton <= ?)";
// The test is strict here, unlike the one above: a "Retry" for the day already recorded changes
// nothing, so a second run cannot undo that day's "Ok". Emailsenton itself is not written.
constexpr const char* kRecordRetry = "UPDATE PGDetails SET EmailSent = ? "
                                     "WHERE rowid = (SELECT rowid FROM PGDetails ORDER BY PGName LIMIT 1) "
                                     "AND (Emailsenton IS NULL OR Emailsenton = '' OR Emailsenton < ?)";

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString dailyWorkbookPath(const QString& programFolder, Report report, const QDate& today)
{
    // The report names are fixed texts; the name still goes through the file-name rule.
    const QString name =
        QStringLiteral("EX - ") + reportName(report) + u' ' + dates::screen(today) + QStringLiteral(".xlsx");
    const QString folder = QDir(programFolder).filePath(QString::fromLatin1(kDailyFolder));
    // When fileInside gives no path, the name is made safe and joined to the same folder, so the
    // caller gets a usable path in either case.
    return files::fileInside(folder, name).value_or(QDir(folder).filePath(files::safeFileName(name)));
}

ReportInput dailyReportInput(const QDate& today, const std::vector<QString>& beds)
{
    ReportInput in;
    in.today = today;
    in.from = today;
    // A run on 13 December asks for dates up to 20 December.
    in.to = today.addDays(7);
    in.status.live = true;
    in.beds = beds;
    return in;
}

int dailyProgressValue(int index)
{
    // The rounded step is multiplied, not the exact share: with 11 reports 100 / 11 = 9.09 gives
    // 9, so index 0 shows 9 and index 10 shows 99. qMin matters for counts that round up: with 15
    // the step is 7 and the last value would be 105.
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
    // A failed bed list does not end the run. Its text is kept and charged to the Due report alone
    // in the loop; the others run with an empty list.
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
        // Counted up before any of the `continue`s below, so a failed report still moves the
        // progress on by one.
        ++index;
        const QString path = dailyWorkbookPath(programFolder, r, today);
        // Shared by the three failure exits: one problem line and no file under the day's name. It
        // must be called before `continue`, never together with the append to attachments.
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
        // Reached only after a successful write, so each report ends up in exactly one of the two
        // lists. complete() and worthSending() depend on that.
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
    // With no owner address set the copy is blank, and the mail is still addressed to the mail
    // account.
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
    // The failures are named in the mail itself, so the reader can tell a missing workbook from a
    // forgotten one.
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
    // The day is bound twice for "Ok": as the new value and as the limit of the comparison. With
    // 13 December recorded, "Ok" for the 12th changes nothing and "Ok" for the 14th moves the day
    // on; "Retry" for the 14th changes only the outcome and leaves the 13th as the last report
    // day.
    if (sent)
        db.exec(kRecordSent, {QString::fromLatin1(kOutcomeOk), dateValue(today), dateValue(today)});
    else
        db.exec(kRecordRetry, {QString::fromLatin1(kOutcomeRetry), dateValue(today)});
}

// Gives keys such as "2026-12-13" or "2026-12-13 partial". The day has to stay in the first ten
// characters, because the sent hook cuts it out there.
RecordRef dailyReportRecord(const QDate& day, bool complete)
{
    // A report sent without some workbooks is marked, so that its acceptance leaves "Retry".
    return {QLatin1String(kRecordDailyReport),
            day.toString(Qt::ISODate) + (complete ? QString() : QStringLiteral(" partial"))};
}

bool dailyReportRecordComplete(const RecordRef& record)
{
    // The suffix must match the one written by dailyReportRecord, leading space included; a key
    // without it counts as complete.
    return !record.key.endsWith(QLatin1String(" partial"));
}

bool dailyReportWaiting(Db& db)
{
    // A key of 0 means that no unsent message of this kind was found.
    return outbox::firstUnsentOfKind(db, QLatin1String(kRecordDailyReport)) != 0;
}

qlonglong queueDailyReport(Db& db, const MailMessage& message, const QDate& today, const QDateTime& now,
                           bool complete)
{
    // Both writes belong to one transaction: a queued message without its "Retry", or the reverse,
    // would mislead the next start. A DbError from either one leaves before the commit.
    Db::Transaction tx(db);
    recordDailyOutcome(db, false, today);
    const qlonglong id =
        outbox::insert(db, OutgoingMail{MailSender::Owner, message, dailyReportRecord(today, complete)}, now);
    tx.commit();
    return id;
}

void registerOutboxParts(AppContext& ctx, OutboxSender& sender)
{
    // The lambda keeps a reference to ctx, so ctx must outlive the sender's use of it. Its answer
    // decides what becomes of the message: Never when no later try could make the attachment,
    // Failed when the cause may pass, such as a file that could not be written.
    sender.setAttachmentMaker([&ctx](const RecordRef& record, const QString& path) {
        // These are the kinds of documents/Documents.h; kv::reports has a DocumentKind of its own,
        // so the qualifier is needed.
        static const std::pair<const char*, documents::DocumentKind> kinds[] = {
            {kRecordApplication, documents::DocumentKind::Application},
            {kRecordReceipt, documents::DocumentKind::Receipt},
            {kRecordSettlement, documents::DocumentKind::Settlement},
        };
        if (record.kind == QLatin1String(kRecordPaymentRequest)) {
            // The picture of a payment request is its link's QR code: the record is the link.
            QString error;
            const QByteArray png = accounts::qrPng(record.key);
            if (png.isEmpty())
                return AttachmentResult{AttachmentResult::Never,
                                        QStringLiteral("The payment link is too long for a QR code.")};
            if (!files::writePrivateFile(path, png, &error))
                return AttachmentResult{AttachmentResult::Failed, error};
            return AttachmentResult{AttachmentResult::Made, {}};
        }
        for (const auto& [name, kind] : kinds) {
            if (record.kind != QLatin1String(name))
                continue;
            // record.key names the stored record to print from. If that record is gone the answer
            // is Never, since trying again cannot bring it back; other errors give Failed.
            const documents::DocumentResult made = documents::makeStoredDocument(ctx, kind, record.key, path);
            if (made.ok)
                return AttachmentResult{AttachmentResult::Made, {}};
            return AttachmentResult{made.noRecord ? AttachmentResult::Never : AttachmentResult::Failed,
                                    made.error};
        }
        // The daily report's workbooks and pictures of other kinds are not made again: the
        // message can never go as it is.
        return AttachmentResult{
            AttachmentResult::Never,
            QStringLiteral("The attachment %1 is missing and cannot be made again.").arg(path)};
    });
    // Runs for an accepted daily report. For "2026-12-13 partial" the day is read as 13 December
    // and "Retry" is stored, so the day is not closed; for "2026-12-13" the outcome is "Ok". The
    // day comes from the key and not from the clock, because a message may be accepted days after
    // it was queued.
    sender.setSentHook(QLatin1String(kRecordDailyReport), [&ctx](Db& db, const OutboxRow& message) {
        const QDate day = QDate::fromString(message.record.key.left(10), Qt::ISODate);
        const bool complete = dailyReportRecordComplete(message.record);
        recordDailyOutcome(db, complete, day);
        // The loaded settings follow the same forward-only rule as the SQL, so an old report
        // accepted late does not pull the day back. The second test covers settings that hold no
        // day yet.
        if (complete && (day > ctx.settings.lastReportDay || !ctx.settings.lastReportDay.isValid()))
            ctx.settings.lastReportDay = day;
    });
}

DailyRunResult runDailyReportNow(AppContext& ctx, OutboxSender& sender)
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
    qlonglong id = 0; // the report's message: today's, or one still waiting from an earlier run
    bool waiting = false;
    bool complete = true;
    QString prepared;
    try {
        // Asked before any workbook is made: a message still waiting is followed instead of
        // queueing a second one, even if it is from an earlier day.
        id = outbox::firstUnsentOfKind(*ctx.db, QLatin1String(kRecordDailyReport));
        waiting = id != 0;
        if (!waiting) {
            const DailyWorkbooks books = prepareDailyWorkbooks(*ctx.db, ctx.programFolder, today);
            const QString missing =
                QStringLiteral("not prepared: ") + books.problems.join(QStringLiteral("; "));
            if (!books.worthSending()) {
                // Nothing to attach: no mail goes, and the next start tries again.
                recordDailyOutcome(*ctx.db, false, today);
                result.summary = QStringLiteral("Daily report not sent: no workbook could be prepared (")
                    + missing + u')' + u'.';
                return result;
            }
            complete = books.complete();
            const MailMessage mail = dailyReportMail(ctx.settings, AutoTextLoa(*ctx.db), today, books);
            // From here on the message is stored, so a failure to send it loses nothing: it stays
            // in the outbox.
            id = queueDailyReport(*ctx.db, mail, today, ctx.clock->now(), complete);
            prepared =
                QStringLiteral(" with %1 of %2 workbooks").arg(books.attachments.size()).arg(kReportCount);
            if (!complete)
                prepared += QStringLiteral(" (") + missing + QStringLiteral("); it will be sent again");
        }
    } catch (const DbError& e) {
        result.summary =
            QStringLiteral("Daily report not sent: it could not be stored: ") + QString::fromUtf8(e.what());
        return result;
    }
    // The report's message goes with whatever else is due, in order.
    QString reason;
    // The slot writes to locals by reference and has no receiver object to end it, so it must be
    // disconnected before this function returns. Other messages finish in the same pass, hence the
    // test on the id.
    const auto conn = QObject::connect(&sender, &OutboxSender::messageFinished,
                                       [&](qlonglong done, OutboxState, const QString& why) {
                                           if (done == id)
                                               reason = why;
                                       });
    sender.sendDueNow();
    QObject::disconnect(conn);
    // The stored row decides the result, not the signal. It stays empty if the row is not found or
    // cannot be read, and the summary then says the report is not sent yet.
    std::optional<OutboxState> state;
    try {
        if (const auto row = outbox::find(*ctx.db, id)) {
            state = row->state;
            // For a message from an earlier run this is the only source of completeness, as its
            // workbooks were not prepared here.
            complete = dailyReportRecordComplete(row->record);
            if (reason.isEmpty())
                reason = row->lastError;
        }
    } catch (const DbError& e) {
        reason = QString::fromUtf8(e.what());
    }
    // An empty state compares unequal to Sent, so an unknown outcome is never reported as sent.
    result.sent = state == OutboxState::Sent;
    result.done = result.sent && complete;
    const QString to =
        ctx.settings.ownerEmail.trimmed().isEmpty() ? ctx.settings.mailUser : ctx.settings.ownerEmail;
    const QString which =
        waiting ? QStringLiteral("The daily report waiting in the outbox") : QStringLiteral("Daily report");
    // `prepared` is empty for a waiting message. For a new one it adds, for example, " with 10 of
    // 11 workbooks" and, when some are missing, the reasons.
    if (result.sent)
        result.summary = which + QStringLiteral(" sent to %1").arg(to) + prepared + u'.';
    else if (state == OutboxState::Failed)
        result.summary = which + QStringLiteral(" failed for good: ") + reason;
    else
        result.summary = which + QStringLiteral(" is not sent yet and stays in the outbox")
            + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + u'.';
    return result;
}

} // namespace kv::reports
