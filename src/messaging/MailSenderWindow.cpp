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
    : QWidget(parent, Qt::Tool), ctx_(ctx), texts_(std::move(texts)),
      transportFactory_(std::move(transport))
{
    setObjectName(texts_.name);
    setWindowTitle(texts_.captionLine);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(texts_.captionLine, this);
    caption_->setObjectName(QStringLiteral("LblCaption"));
    QFont f = caption_->font();
    f.setBold(true);
    caption_->setFont(f);
    server_ = new QLabel(this);
    server_->setObjectName(QStringLiteral("LblServer"));
    server_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LblStatus"));
    status_->setTextFormat(Qt::PlainText); // the server's own words, never markup
    status_->setWordWrap(true);
    layout->addWidget(caption_);
    layout->addWidget(server_);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    setMinimumWidth(420);

    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &MailSenderWindow::onTimer);
}

MailSenderWindow::~MailSenderWindow() = default;

void MailSenderWindow::start(const MailMessage& message, QObject* context, MailDone after)
{
    if (bar_->value() == 100)
        bar_->setValue(0);
    waiting_.push_back(Pending{message, context, context != nullptr, std::move(after)});
    if (!current_ && !timer_.isActive())
        timer_.start();
    setOperation(texts_.statusGoing);
    show();
    raise();
}

int MailSenderWindow::value() const { return bar_->value(); }
QString MailSenderWindow::captionLine() const { return caption_->text(); }
QString MailSenderWindow::serverLine() const { return server_->text(); }
QString MailSenderWindow::statusLine() const { return status_->text(); }
bool MailSenderWindow::isBusy() const { return current_.has_value() || !waiting_.empty(); }

void MailSenderWindow::onTimer()
{
    timer_.stop();
    if (current_ || waiting_.empty())
        return;
    if (!job_) {
        transport_ = transportFactory_ ? transportFactory_() : nullptr;
        job_ = std::make_unique<MailSendJob>(transport_);
        connect(job_.get(), &MailSendJob::progress, this, &MailSenderWindow::onProgress);
        connect(job_.get(), &MailSendJob::finished, this, &MailSenderWindow::onFinished);
    }
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    bar_->setValue(0);
    status_->clear();
    if (const auto* smtp = dynamic_cast<const SmtpMailTransport*>(transport_.get()))
        server_->setText(smtp->serverLine());
    if (!job_->start(current_->message)) {
        MailResult r;
        r.error = QStringLiteral("No mail transport is set up.");
        onFinished(r);
    }
}

void MailSenderWindow::onProgress(int value, const QString& status)
{
    bar_->setValue(value);
    if (!status.isEmpty())
        status_->setText(status);
    if (value == 90)
        hide();
}

void MailSenderWindow::onFinished(const MailResult& result)
{
    std::optional<Pending> done = std::move(current_);
    current_.reset();
    if (result.ok) {
        bar_->setValue(100);
        hide();
        if (!texts_.statusGone.isEmpty())
            setOperation(texts_.statusGone);
    } else {
        const QString why = result.summary();
        status_->setText(QStringLiteral("Sending failed: ") + why);
        setOperation(texts_.captionLine + QStringLiteral(" failed: ") + why);
        if (texts_.hideOnFailure)
            hide();
    }
    emit finished(result);
    if (done && done->after && (!done->hadContext || done->context))
        done->after(result);
    if (!waiting_.empty() && !current_) {
        if (bar_->value() == 100)
            bar_->setValue(0);
        timer_.start();
    }
}

void MailSenderWindow::setOperation(const QString& text)
{
    if (ctx_.navigator)
        ctx_.navigator->setOperation(text);
}

} // namespace kv
