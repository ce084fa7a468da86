#include "DueReminders.h"

#include "messaging/MessageText.h"

#include "core/Db.h"
#include "core/FileNames.h"
#include "core/MessageRouting.h"
#include "core/Money.h"
#include "core/Outbox.h"
#include "core/SettingsSnapshot.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace kv::board {
namespace {

constexpr const char* kRowsDue =
    "SELECT rowid AS RowKey, RoomNo, StudentName, Mobile, Email, Rent, DueDate, "
    "SMSSent FROM RepaymentSchedule "
    "WHERE Status = 'Yes' AND SMSSent IS NOT NULL AND DueDate = ? ORDER BY StudentName";
constexpr const char* kStoreFlag = "UPDATE RepaymentSchedule SET SMSSent = ? WHERE rowid = ?";

using TextFn = QString (*)(const QString&, const QString&, const QDate&);

struct Pass {
    QDate target;
    const char* flagRead;
    const char* flagWritten;
    TextFn text;
    const char* mailSubject;
};

// The reminders of rows [from, to) of a pass, in one transaction: the rows' flags and their
// messages (the Outbox table) are stored together, so a flag is never set for a lost message.
// One commit for many rows keeps the board's load short on a day when hundreds fall due.
ReminderCounts remindRows(Db& db, const Pass& p, const Rows& rows, size_t from, size_t to,
                          const SettingsSnapshot& settings, Outbox& outbox, const ReminderMail& mail)
{
    const accounts::Payee payee = accounts::payeeOf(settings);
    ReminderCounts counts;
    Outbox pass(outbox.at());
    try {
        Db::Transaction tx(db);
        QString signature; // read once, for the first e-mail
        for (size_t k = from; k < to; ++k) {
            const Row& r = rows[k];
            ++counts.examined;
            if (r.text(u"SMSSent") != QLatin1String(p.flagRead))
                continue; // another pass's row (the advance row, never reminded of, is not read)
            try {
                db.exec(kStoreFlag, {QString::fromLatin1(p.flagWritten), r.value(u"RowKey")});
            } catch (const DbError&) {
                continue; // this row keeps its flag and gets its reminder at a later load
            }
            const QString text = p.text(r.text(u"StudentName"), r.text(u"Rent"), r.date(u"DueDate"));
            std::optional<accounts::PaymentRequest> request;
            if (payee.enabled())
                request = accounts::paymentRequestFor(db, payee, r.text(u"RoomNo"), r.date(u"DueDate"));
            TenantMessage m;
            m.kind = MessageKind::DueReminder;
            m.name = r.text(u"StudentName");
            m.mobile = r.text(u"Mobile");
            m.bed = r.text(u"RoomNo");
            m.text = withPaymentLink(text, request);
            m.parameters = {m.name, r.text(u"Rent"), messageDate(r.date(u"DueDate"))};
            addTenantMessage(db, settings, pass, m);
            // Without a mail account in business setup there is nothing to send an e-mail
            // from: the SMS goes alone rather than a failed e-mail per tenant.
            const QString email = r.text(u"Email").trimmed();
            if (mail.programFolder.isEmpty() || email.isEmpty() || settings.mailUser.trimmed().isEmpty())
                continue;
            if (signature.isNull())
                signature = signatureBlock(db);
            QStringList pictures;
            RecordRef record;
            if (request) {
                pictures << paymentQrPath(mail.programFolder, *request);
                record = {QLatin1String(kRecordPaymentRequest), request->link};
            }
            MailMessage message =
                automaticMail(settings, r.text(u"StudentName"), email, QString::fromLatin1(p.mailSubject),
                              reminderMailBody(text, request, signature), pictures);
            // No blind copy to the account, unlike the screens' e-mails: on a busy day it would be
            // hundreds of reminders in the business's own inbox.
            message.bcc.clear();
            pass.mail(MailSender::Reminder, message, record);
        }
        counts.sent = pass.store(db);
        tx.commit();
    } catch (const DbError&) {
        // The flags could not be committed (the database is locked by another connection):
        // these rows keep their flags and get their reminders at a later load, once.
        counts.sent = 0;
        return counts;
    }
    outbox.append(pass);
    return counts;
}

Rows rowsDue(Db& db, const Pass& p)
{
    // The flag in the text, not bound: only then does the planner take the live rows' index.
    return db.query(kRowsDue, {dateValue(p.target)});
}

ReminderCounts runPass(Db& db, const Pass& p, const SettingsSnapshot& settings, Outbox& outbox,
                       const ReminderMail& mail)
{
    try {
        const Rows rows = rowsDue(db, p);
        return remindRows(db, p, rows, 0, rows.size(), settings, outbox, mail);
    } catch (const DbError&) {
        return {}; // nothing readable: the pass sends nothing
    }
}

std::array<Pass, 3> passesOf(const QDate& today, const SettingsSnapshot& settings)
{
    return {
        {{today.addDays(reminderDays(settings.reminder1)), "0", "1", &dueReminderText, kReminderMailSubject},
         {today.addDays(reminderDays(settings.reminder2)), "1", "2", &dueReminderText, kReminderMailSubject},
         {overdueTargetDay(today), "2", "3", &overdueReminderText, kOverdueMailSubject}}};
}

} // namespace

QString dueReminderText(const QString& name, const QString& rent, const QDate& dueDate)
{
    return QStringLiteral("Dear ") + name + QStringLiteral(" Your Rent of Rs. ") + rent
        + QStringLiteral(" will be duw on ") + messageDate(dueDate)
        + QStringLiteral(" Please pay in time to avoid Late Payment Charges.");
}

QString overdueReminderText(const QString& name, const QString& rent, const QDate& dueDate)
{
    return QStringLiteral("Dear ") + name + QStringLiteral(" Your Rent of Rs. ") + rent
        + QStringLiteral(" was duw on ") + messageDate(dueDate)
        + QStringLiteral(" Please pay Immediately to avoid Late Payment Charges, ignore if already paid.");
}

QString withPaymentLink(const QString& text, const std::optional<accounts::PaymentRequest>& request)
{
    if (!request)
        return text;
    const QString linked = text + QStringLiteral(" Pay by UPI: ") + request->link;
    return linked.size() <= kReminderSmsLength ? linked : text;
}

QString reminderMailBody(const QString& text, const std::optional<accounts::PaymentRequest>& request,
                         const QString& signature)
{
    QString body = text + QStringLiteral("\r\n");
    if (request)
        body += QStringLiteral("\r\nBalance due: Rs. ") + money::text(request->amount)
            + QStringLiteral("\r\nPay by UPI: ") + request->link
            + QStringLiteral("\r\nOr scan the attached QR code with any UPI app.\r\n");
    return body + signature;
}

QString paymentQrPath(const QString& programFolder, const accounts::PaymentRequest& request)
{
    const QString folder = QDir(programFolder).filePath(QStringLiteral("Documents/PaymentRequests"));
    return files::fileInside(folder,
                             request.note + QStringLiteral(" Rs ") + money::text(request.amount)
                                 + QStringLiteral(".png"))
        .value_or(QString());
}

QDate overdueTargetDay(const QDate& today) { return today.addDays(-1); }

int reminderDays(const QString& setting) { return int(amountValue(setting)); }

ReminderCounts sendFirstReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                  Outbox& outbox, const ReminderMail& mail)
{
    return runPass(db, passesOf(today, settings)[0], settings, outbox, mail);
}

ReminderCounts sendSecondReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                   Outbox& outbox, const ReminderMail& mail)
{
    return runPass(db, passesOf(today, settings)[1], settings, outbox, mail);
}

ReminderCounts sendOverdueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings,
                                    Outbox& outbox, const ReminderMail& mail)
{
    return runPass(db, passesOf(today, settings)[2], settings, outbox, mail);
}

struct ReminderRun::Passes {
    std::array<Pass, 3> passes;
};

ReminderRun::ReminderRun(Db& db, const QDate& today, const SettingsSnapshot& settings,
                         const ReminderMail& mail)
    : m_db(db), m_settings(settings), m_mail(mail),
      m_passes(std::make_unique<Passes>(Passes{passesOf(today, settings)}))
{
}

ReminderRun::~ReminderRun() = default;

bool ReminderRun::step(Outbox& outbox, int rows)
{
    while (m_pass < int(m_passes->passes.size())) {
        const Pass& p = m_passes->passes[size_t(m_pass)];
        if (!m_rows) {
            // A pass reads its rows when it begins: the rows an earlier pass has just flagged
            // are seen with their new flags.
            try {
                m_rows = rowsDue(m_db, p);
            } catch (const DbError&) {
                m_rows = Rows{}; // nothing readable: the pass sends nothing
            }
            m_next = 0;
        }
        if (m_next >= m_rows->size()) {
            ++m_pass;
            m_rows.reset();
            continue;
        }
        const size_t to = std::min(m_rows->size(), m_next + size_t(std::max(1, rows)));
        m_counts += remindRows(m_db, p, *m_rows, m_next, to, m_settings, outbox, m_mail);
        m_next = to;
        return false;
    }
    return true;
}

ReminderCounts runDueReminders(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox& outbox,
                               const ReminderMail& mail)
{
    ReminderRun run(db, today, settings, mail);
    while (!run.step(outbox))
        ;
    return run.counts();
}

} // namespace kv::board
