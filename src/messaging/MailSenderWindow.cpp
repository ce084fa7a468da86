/*
 * Queues e-mails and sends them one at a time, showing the progress of the current one. start()
 * adds to the queue and sets the timer; onTimer() moves the front entry to m_current and gives it
 * to the job; the job's signals lead to onProgress() and onFinished(), which sets the timer again
 * while mails wait. m_current marks a send as going, so it must be empty before the next can
 * begin.
 */
#include "MailSenderWindow.h"

#include "MailSendJob.h"
#include "SmtpMailTransport.h"

#include "core/AppContext.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv {

MailSenderWindow::MailSenderWindow(AppContext& ctx, SenderTexts texts, TransportFactory transport,
                                   QWidget* parent)
    : QWidget(parent, Qt::Tool), m_ctx(ctx), m_texts(std::move(texts)),
      m_transportFactory(std::move(transport))
{
    setObjectName(m_texts.name);
    setWindowTitle(m_texts.captionLine);
    // Closing only hides the window: its owner keeps it for later mails, and a send may still be
    // going.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(m_texts.captionLine, this);
    m_caption->setObjectName(QStringLiteral("LblCaption"));
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    m_server = new QLabel(this);
    m_server->setObjectName(QStringLiteral("LblServer"));
    m_server->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblStatus"));
    m_status->setTextFormat(Qt::PlainText); // the server's own words, never markup
    m_status->setWordWrap(true);
    layout->addWidget(m_caption);
    layout->addWidget(m_server);
    layout->addWidget(m_bar);
    layout->addWidget(m_status);
    setMinimumWidth(420);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &MailSenderWindow::onTimer);
}

MailSenderWindow::~MailSenderWindow() = default;

void MailSenderWindow::start(const MailMessage& message, QObject* context, MailDone after)
{
    if (m_bar->value() == 100)
        m_bar->setValue(0);
    // Whether a context was given is noted now, because a QPointer to a destroyed object looks the
    // same as one that was never set.
    m_waiting.push_back(Pending{message, context, context != nullptr, std::move(after)});
    // While a mail is going, onFinished() sets the timer for the next. A timer already running is
    // left alone, as restarting it would put off the mail that waits.
    if (!m_current && !m_timer.isActive())
        m_timer.start();
    setOperation(m_texts.statusGoing);
    show();
    raise();
}

int MailSenderWindow::value() const { return m_bar->value(); }
QString MailSenderWindow::captionLine() const { return m_caption->text(); }
QString MailSenderWindow::serverLine() const { return m_server->text(); }
QString MailSenderWindow::statusLine() const { return m_status->text(); }
bool MailSenderWindow::isBusy() const { return m_current.has_value() || !m_waiting.empty(); }

void MailSenderWindow::onTimer()
{
    // The timer repeats by itself; stopping it here makes each start count for one send.
    m_timer.stop();
    if (m_current || m_waiting.empty())
        return;
    // Transport and job are made at the first send and then kept, so the factory runs once per
    // window.
    if (!m_job) {
        m_transport = m_transportFactory ? m_transportFactory() : nullptr;
        m_job = std::make_unique<MailSendJob>(m_transport);
        connect(m_job.get(), &MailSendJob::progress, this, &MailSenderWindow::onProgress);
        connect(m_job.get(), &MailSendJob::finished, this, &MailSenderWindow::onFinished);
    }
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_bar->setValue(0);
    m_status->clear();
    // Another kind of transport has no server line to offer, and the label stays as it is.
    if (const auto* smtp = dynamic_cast<const SmtpMailTransport*>(m_transport.get()))
        m_server->setText(smtp->serverLine());
    if (!m_job->start(m_current->message)) {
        // start() refuses when the factory gave no transport. Going through onFinished() lets the
        // caller and the queue see this like any failed send.
        MailResult r;
        r.error = QStringLiteral("No mail transport is set up.");
        onFinished(r);
    }
}

void MailSenderWindow::onProgress(int value, const QString& status)
{
    m_bar->setValue(value);
    if (!status.isEmpty())
        m_status->setText(status);
    if (value == 90)
        hide();
}

void MailSenderWindow::onFinished(const MailResult& result)
{
    std::optional<Pending> done = std::move(m_current);
    // Moving from an optional leaves it filled, so it needs the reset. It is done before the
    // signal and the callback, since either may hand over another mail.
    m_current.reset();
    if (result.ok) {
        m_bar->setValue(100);
        hide();
        if (!m_texts.statusGone.isEmpty())
            setOperation(m_texts.statusGone);
    } else {
        QString why = result.summary();
        // The automatic senders send from the outbox: a failed message is kept there.
        if (m_texts.fromOutbox)
            why += QStringLiteral(" The message stays in the outbox.");
        m_status->setText(QStringLiteral("Sending failed: ") + why);
        setOperation(m_texts.captionLine + QStringLiteral(" failed: ") + why);
        if (m_texts.hideOnFailure)
            hide();
    }
    emit finished(result);
    // Without a context the callback always runs; with one, only while that object is still there.
    if (done && done->after && (!done->hadContext || done->context))
        done->after(result);
    if (!m_waiting.empty() && !m_current) {
        if (m_bar->value() == 100)
            m_bar->setValue(0);
        m_timer.start();
    }
}

void MailSenderWindow::setOperation(const QString& text)
{
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(text);
}

} // namespace kv
