/*
 * A small window that runs the daily report by itself, step by step, and then returns to the home
 * screen. Single-shot timers and callbacks move m_stage from Opened through Preparing, Composing,
 * Sending and Finishing to Done, and the stage tests drop calls that come out of turn. The
 * workbooks are made in the background over a separate database connection, with an atomic counter
 * as the only progress link to the window. The mail goes through the outbox, and m_outboxId, 0
 * until a message is known there, tells finish() who stores the outcome.
 */
#include "FrmEmailtoOwner.h"

#include "core/AppContext.h"
#include "core/Background.h"
#include "core/Db.h"
#include "core/OutboxStore.h"
#include "messaging/MailWindows.h"
#include "messaging/MessageText.h"
#include "messaging/OutboxSender.h"
#include "ui/HeaderBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv::reports {

// The counter is held by a shared pointer because the background work keeps a copy: it can go on
// counting even if the window is destroyed first.
FrmEmailtoOwner::FrmEmailtoOwner(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_reached(std::make_shared<std::atomic<int>>(0))
{
    setObjectName(QStringLiteral("FrmEmailtoOwner"));
    setWindowTitle(QStringLiteral("Daily Report"));
    m_heading = new QLabel(QString::fromLatin1(kDailyHeading));
    m_heading->setObjectName(QStringLiteral("LblHeading"));
    QFont f = m_heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    m_heading->setFont(f);
    m_line = new QLabel;
    m_line->setObjectName(QStringLiteral("LblLine"));
    m_line->setWordWrap(true);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_line);
    layout->addWidget(m_bar);
    setFixedSize(520, 150);

    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kDailyOperation));
    if (m_ctx.db)
        m_signature = AutoTextLoa(*m_ctx.db);

    // Counts from the opening, while preparing starts after 2 seconds, so the text appears once
    // the preparation has taken about 8 seconds.
    m_stillWorking.setInterval(10000);
    m_stillWorking.setSingleShot(true);
    connect(&m_stillWorking, &QTimer::timeout, this,
            [this] { m_line->setText(QString::fromLatin1(kDailyStillWorking)); });
    m_startTimer.setInterval(2000);
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, &FrmEmailtoOwner::prepare);
    m_composeTimer.setInterval(2000);
    m_composeTimer.setSingleShot(true);
    connect(&m_composeTimer, &QTimer::timeout, this, &FrmEmailtoOwner::compose);
    m_finishTimer.setSingleShot(true);
    connect(&m_finishTimer, &QTimer::timeout, this, &FrmEmailtoOwner::finish);
    m_progressPoll.setInterval(100);
    connect(&m_progressPoll, &QTimer::timeout, this, &FrmEmailtoOwner::showProgress);
    m_stillWorking.start();
    m_startTimer.start();
}

FrmEmailtoOwner::~FrmEmailtoOwner() = default;

void FrmEmailtoOwner::showProgress()
{
    // The counter holds the number of reports begun, with 0 for none yet, so the list index is one
    // less. At 3 the line names the report at index 2, and with steps of 9 the bar stands at 27.
    const int reached = m_reached->load();
    if (reached <= 0)
        return;
    m_bar->setValue(dailyProgressValue(reached - 1));
    // Once the "still working" text is shown it stays, and only the bar moves on.
    if (m_line->text() != QString::fromLatin1(kDailyStillWorking))
        m_line->setText(QStringLiteral("Preparing reports for ") + reportNames().value(reached - 1));
}

void FrmEmailtoOwner::prepare()
{
    if (m_stage != Stage::Opened)
        return;
    m_stage = Stage::Preparing;
    m_bar->setValue(0);
    // Even without a database the run goes on through prepared(), so it still reaches the failure
    // text and finish().
    if (!m_ctx.db) {
        DailyWorkbooks none;
        none.problems << QStringLiteral("the database is not open");
        prepared(none);
        return;
    }
    // The work reads through a connection of its own: the board's connection stays with the
    // user-interface thread.
    const QString dbPath = m_ctx.db->path();
    const QByteArray key = m_ctx.secrets.databasePassword;
    const QString folder = m_ctx.programFolder;
    const QDate today = m_ctx.today();
    // Everything the work needs is copied into locals first: the background lambda must use
    // neither `this` nor a widget.
    const auto reached = m_reached;
    m_progressPoll.start();
    // The first callable is the background work; the second touches widgets, so it has to run on
    // the user-interface thread.
    runInBackground(
        this,
        [dbPath, key, folder, today, reached] {
            QString why;
            std::unique_ptr<Db> db = Db::open(dbPath, key, Db::Mode::OpenExisting, &why);
            if (!db) {
                DailyWorkbooks none;
                none.problems << QStringLiteral("the database could not be opened: ") + why;
                return none;
            }
            return prepareDailyWorkbooks(*db, folder, today,
                                         [reached](int index, const QString&) { reached->store(index + 1); });
        },
        [this](const DailyWorkbooks& books) { prepared(books); });
}

void FrmEmailtoOwner::prepared(const DailyWorkbooks& books)
{
    m_progressPoll.stop();
    // One last reading after the poll has stopped, so the bar shows the final count even if the
    // work ended between two ticks.
    showProgress();
    m_books = books;
    // Stopped before the new text is set, or a late tick would write "still working" over the
    // later messages.
    m_stillWorking.stop();
    m_line->setText(QString::fromLatin1(kDailyPrepared));
    m_stage = Stage::Composing;
    m_composeTimer.start();
}

void FrmEmailtoOwner::compose()
{
    m_message = dailyReportMail(m_ctx.settings, m_signature, m_ctx.today(), m_books);
    m_heading->setText(QStringLiteral("Please Wait"));
    m_line->setText(QStringLiteral("Please Wait"));
    m_bar->hide();
    // Set before the sender is started, because the slot below ignores results in any other stage.
    m_stage = Stage::Sending;
    // The message goes through the outbox, stored with the outcome "Retry"; the outcome turns
    // "Ok" when the server accepts it with every workbook. With none, no mail goes. A report still waiting
    // there is not queued twice.
    QString why;
    if (!m_books.worthSending())
        why = QStringLiteral("no report could be prepared: ") + m_books.problems.join(u'\n');
    else if (m_ctx.settings.mailUser.trimmed().isEmpty())
        why = QStringLiteral("no e-mail account is set in business setup");
    else if (!m_ctx.db || !m_ctx.outbox)
        why = QStringLiteral("this program has no outbox sender");
    else {
        try {
            // If a report is already waiting, its id is followed and the message just built is not
            // stored. On a DbError the id stays 0, which leaves the outcome to finish().
            m_outboxId = outbox::firstUnsentOfKind(*m_ctx.db, QLatin1String(kRecordDailyReport));
            if (!m_outboxId)
                m_outboxId = queueDailyReport(*m_ctx.db, m_message, m_ctx.today(), m_ctx.clock->now(),
                                              m_books.complete());
        } catch (const DbError& e) {
            why = QString::fromUtf8(e.what());
        }
    }
    // Every case that put nothing in the outbox ends here, through the same mailDone as a real
    // result.
    if (!why.isEmpty()) {
        MailResult none;
        none.error = why;
        mailDone(none);
        return;
    }
    // Connected before kick(), so that a result reported at once is not missed.
    connect(m_ctx.outbox, &OutboxSender::messageFinished, this,
            [this](qlonglong id, OutboxState state, const QString& reason) {
                // The signal comes for other messages too. The stage test also drops a repeated
                // result, since mailDone has by then moved on to Finishing.
                if (id != m_outboxId || m_stage != Stage::Sending)
                    return;
                MailResult r;
                // Any state other than Sent counts as not sent for this window; only Failed is
                // final, so the other texts add that the report stays in the outbox.
                r.ok = state == OutboxState::Sent;
                if (!r.ok)
                    r.error = state == OutboxState::Failed ? reason
                                                           : reason
                            + QStringLiteral(" The report stays in the outbox and goes when the server "
                                             "takes it.");
                mailDone(r);
            });
    m_ctx.outbox->kick();
}

void FrmEmailtoOwner::mailDone(const MailResult& result)
{
    // m_sent means accepted with every workbook. A partial mail therefore has result.ok true and
    // m_sent false, and takes the middle branch.
    m_sent = dailyReportDone(m_books, result.ok);
    m_stage = Stage::Finishing;
    m_heading->setText(QString());
    if (m_sent) {
        m_line->setText(QString::fromLatin1(kDailyAllSet));
        if (m_ctx.navigator)
            m_ctx.navigator->setOperation(QString::fromLatin1(kDailyGone));
        // The closing text stays 2 seconds after success and 3 seconds when there is a failure to
        // read.
        m_finishTimer.start(2000);
    } else if (result.ok) {
        // Gone without some workbooks: the run is tried again.
        m_line->setText(QString::fromLatin1(kDailyFailed) + QStringLiteral("\nSent without: ")
                        + m_books.problems.join(u'\n'));
        m_finishTimer.start(3000);
    } else {
        m_line->setText(QString::fromLatin1(kDailyFailed) + QStringLiteral("\n") + result.summary());
        m_finishTimer.start(3000);
    }
}

void FrmEmailtoOwner::finish()
{
    if (m_stage != Stage::Finishing)
        return;
    m_stage = Stage::Done;
    const QDate today = m_ctx.today();
    // A queued report has its outcome stored by the outbox ("Retry" with it, "Ok" when it
    // went); one that never reached the outbox is stored as "Retry" here.
    if (m_ctx.db && !m_outboxId) {
        try {
            recordDailyOutcome(*m_ctx.db, false, today);
        } catch (const DbError& e) {
            m_ctx.prompt->warning(QStringLiteral("The daily report's outcome could not be stored: ")
                                  + QString::fromUtf8(e.what()));
        }
    }
    // A report left in the outbox is the outbox's to send: the header says so, and nothing
    // here comes back for it.
    HeaderBar::ReportOutcome outcome = m_sent ? HeaderBar::ReportOutcome::Sent : HeaderBar::ReportOutcome::NotSent;
    // The outbox is asked again because m_outboxId alone does not tell: a partial report already
    // accepted no longer waits there and is shown as NotSent.
    if (!m_sent && m_outboxId && m_ctx.db) {
        try {
            if (dailyReportWaiting(*m_ctx.db))
                outcome = HeaderBar::ReportOutcome::InOutbox;
        } catch (const DbError&) {
        }
    }
    if (m_ctx.navigator)
        if (QWidget* frame = m_ctx.navigator->frame())
            if (auto* header = frame->findChild<HeaderBar*>())
                header->showReportOutcome(outcome);
    // m_ctx is still read after the signal, so a listener must not delete this window directly.
    emit finished(m_sent);
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

// Created without a parent, so the caller has to take ownership.
QWidget* createDailyReportScreen(AppContext& ctx) { return new FrmEmailtoOwner(ctx); }

} // namespace kv::reports
