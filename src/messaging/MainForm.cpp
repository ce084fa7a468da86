#include "MainForm.h"

#include "DesktopMail.h"
#include "MailWindows.h"
#include "MessageText.h"

#include "core/AppContext.h"
#include "core/Artwork.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

QString pickFile(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Select File to Attach"), QString(),
                       QStringLiteral("All Files (*.*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

MainForm::MainForm(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), chooseFile_(&pickFile)
{
    setObjectName(QStringLiteral("Main_Form"));
    setWindowTitle(QLatin1String(kDesktopMailCaption));

    receiver_ = new QComboBox(this);
    receiver_->setObjectName(QStringLiteral("TextBox2"));
    receiver_->setEditable(true);
    receiver_->setInsertPolicy(QComboBox::NoInsert);
    receiverMail_ = lineEdit("TextBox3", this);
    senderName_ = lineEdit("TextBox4", this);
    senderMail_ = lineEdit("TextBox5", this);
    cc_ = lineEdit("TextBox6", this);
    bcc_ = lineEdit("TextBox7", this);
    subject_ = lineEdit("TextBox8", this);
    body_ = new QPlainTextEdit(this);
    body_->setObjectName(QStringLiteral("TextBox1"));
    userName_ = lineEdit("TxtUserName", this);
    userName_->hide();
    attachments_ = new QListWidget(this);
    attachments_->setObjectName(QStringLiteral("ListBox1"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LblAttachmentCount"));
    attach_ = new QPushButton(QStringLiteral("&Attachments"), this);
    attach_->setObjectName(QStringLiteral("CmdAttachments"));
    remove_ = new QPushButton(QStringLiteral("&Remove Attachments"), this);
    remove_->setObjectName(QStringLiteral("CmdRemoveAttachments"));
    send_ = new QPushButton(QStringLiteral("&Send"), this);
    send_->setObjectName(QStringLiteral("CmdSend"));
    home_ = new QPushButton(QStringLiteral(" &Home    "), this);
    home_->setObjectName(QStringLiteral("CmdHome"));
    sentPicture_ = new QLabel(this);
    sentPicture_->setObjectName(QStringLiteral("PicSent"));
    sentPicture_->setPixmap(readyMark(true, 40));
    sentPicture_->setToolTip(QStringLiteral("Sent"));
    sentPicture_->hide();
    failedPicture_ = new QLabel(this);
    failedPicture_->setObjectName(QStringLiteral("PicFailed"));
    failedPicture_->setPixmap(readyMark(false, 40));
    failedPicture_->setToolTip(QStringLiteral("Failed"));
    failedPicture_->hide();

    auto* title = new QLabel(QLatin1String(kDesktopMailCaption), this);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 4);
    tf.setBold(true);
    title->setFont(tf);

    auto* fields = new QGridLayout;
    int row = 0;
    const auto addRow = [&](const char* caption, QWidget* field) {
        fields->addWidget(new QLabel(QLatin1String(caption), this), row, 0);
        fields->addWidget(field, row++, 1);
    };
    addRow("Receiver's Name :", receiver_);
    addRow("Email :", receiverMail_);
    addRow("Sender's Name :", senderName_);
    addRow("Sender's Email :", senderMail_);
    addRow("Cc :", cc_);
    addRow("Bcc :", bcc_);
    addRow("Subject :", subject_);
    addRow("Message :", body_);
    fields->setColumnStretch(1, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Attachments :"), this));
    side->addWidget(attachments_, 1);
    side->addWidget(count_);
    side->addWidget(attach_);
    side->addWidget(remove_);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(sentPicture_);
    pictures->addWidget(failedPicture_);
    pictures->addStretch(1);
    side->addLayout(pictures);

    auto* middle = new QHBoxLayout;
    middle->addLayout(fields, 3);
    middle->addLayout(side, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send_);
    buttons->addWidget(home_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(1000, 600);

    // Opening: the account, the sender, the receiver list and the signature.
    if (ctx_.navigator)
        ctx_.navigator->setOperation(QLatin1String(kDesktopMailOperation));
    userName_->setText(ctx_.settings.mailUser);
    senderName_->setText(ctx_.settings.businessName);
    senderMail_->setText(ctx_.settings.mailUser);
    bcc_->setText(ctx_.settings.mailUser);
    remove_->hide();
    updateCount();
    if (ctx_.db) {
        receiver_->addItems(receiverNames(*ctx_.db));
        body_->setPlainText(signatureBlock(*ctx_.db));
    }
    receiver_->setCurrentIndex(-1);
    receiver_->setEditText(QString());

    connect(receiver_, &QComboBox::textActivated, this, &MainForm::chooseReceiver);
    receiver_->lineEdit()->installEventFilter(this);
    receiver_->installEventFilter(this);
    // Enter moves on through the fields.
    const std::pair<QLineEdit*, QWidget*> order[] = {
        {receiverMail_, cc_}, {cc_, bcc_}, {bcc_, subject_}, {subject_, body_},
        {senderName_, senderMail_}, {senderMail_, receiver_}};
    for (const auto& [from, to] : order)
        connect(from, &QLineEdit::returnPressed, to, [to] { to->setFocus(); });
    connect(attach_, &QPushButton::clicked, this, &MainForm::addAttachment);
    connect(remove_, &QPushButton::clicked, this, &MainForm::removeAttachment);
    connect(attachments_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        ctx_.prompt->plain(item->text());
    });
    connect(send_, &QPushButton::clicked, this, &MainForm::send);
    connect(home_, &QPushButton::clicked, this, &MainForm::goHome);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == receiver_ || watched == receiver_->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString name = receiver_->currentText();
            if (!name.trimmed().isEmpty()) {
                chooseReceiver(name);
                receiverMail_->setFocus();
            }
            return true;  // with no name the focus stays on the list
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainForm::chooseReceiver(const QString& name)
{
    receiverMail_->setText(ctx_.db ? receiverEmail(*ctx_.db, name.trimmed()) : QString());
}

void MainForm::addAttachment()
{
    const QString path = chooseFile_ ? chooseFile_(this) : QString();
    if (path.isEmpty())
        return;
    attachments_->addItem(path);
    updateCount();
    remove_->show();
}

void MainForm::removeAttachment()
{
    QListWidgetItem* item = attachments_->currentItem();
    if (!item || !item->isSelected())
        return;
    delete attachments_->takeItem(attachments_->row(item));
    updateCount();
    if (attachments_->count() == 0)
        remove_->hide();
}

void MainForm::updateCount()
{
    count_->setText(attachmentCountLine(attachments_->count()));
}

MailMessage MainForm::message() const
{
    MailMessage m;
    m.fromName = senderName_->text().trimmed();
    m.fromAddress = senderMail_->text();
    m.toName = receiver_->currentText().trimmed();
    m.toAddress = receiverMail_->text().trimmed();
    m.cc = cc_->text().trimmed();
    m.bcc = bcc_->text().trimmed();
    m.subject = subject_->text().trimmed();
    m.body = body_->toPlainText();
    for (int i = 0; i < attachments_->count(); ++i)
        m.attachments << attachments_->item(i)->text();
    return m;
}

void MainForm::send()
{
    const MailMessage m = message();
    receiver_->setEditText(m.toName);
    receiverMail_->setText(m.toAddress);
    senderName_->setText(m.fromName);
    cc_->setText(m.cc);
    bcc_->setText(m.bcc);
    subject_->setText(m.subject);
    if (!handOverMail(ctx_, MailSender::Desktop, m, this, [this](const MailResult& r) { sent(r); })) {
        MailResult none;
        none.error = QStringLiteral("No mail sender.");
        sent(none);
        return;
    }
    send_->setEnabled(false);  // one message at a time from this screen
}

void MainForm::sent(const MailResult& result)
{
    send_->setEnabled(true);
    sentPicture_->setVisible(result.ok);
    failedPicture_->setVisible(!result.ok);
    if (!result.ok) {
        ctx_.prompt->ask({PromptIcon::Critical, QLatin1String(kDesktopMailErrorTitle),
                          QLatin1String(kDesktopMailError), PromptButtons::Ok, PromptAnswer::Ok});
        return;
    }
    attachments_->clear();
    remove_->hide();
    body_->clear();
    receiver_->setCurrentIndex(-1);
    receiver_->setEditText(QString());
    receiverMail_->clear();
    cc_->clear();
    bcc_->clear();
    subject_->clear();
    updateCount();
}

void MainForm::goHome()
{
    if (ctx_.navigator)
        ctx_.navigator->showHome();
    else
        close();
}

QWidget* createMainForm(AppContext& ctx) { return new MainForm(ctx); }

} // namespace kv
