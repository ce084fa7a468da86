/*
 * The desktop screen for writing and sending one e-mail with attachments. The constructor builds
 * the fields and fills them from the settings and the database; choosing a receiver looks up the
 * address. send() collects the fields into a MailMessage and hands it to the desktop sender
 * window, and sent() gets the outcome on a later turn of the event loop, or directly when there is
 * no sender. The widgets hold the whole state: the attachment list is also the list of paths that
 * goes out.
 */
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

// Asks for one existing file; an empty path means the user gave up. It is the default of
// m_chooseFile, which addAttachment() calls.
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

MainForm::MainForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx), m_chooseFile(&pickFile)
{
    setObjectName(QStringLiteral("Main_Form"));
    setWindowTitle(QLatin1String(kDesktopMailCaption));

    m_receiver = new QComboBox(this);
    m_receiver->setObjectName(QStringLiteral("TextBox2"));
    m_receiver->setEditable(true);
    // A name typed by hand may be used for a mail but does not join the list of tenants.
    m_receiver->setInsertPolicy(QComboBox::NoInsert);
    m_receiverMail = lineEdit("TextBox3", this);
    m_senderName = lineEdit("TextBox4", this);
    m_senderMail = lineEdit("TextBox5", this);
    m_cc = lineEdit("TextBox6", this);
    m_bcc = lineEdit("TextBox7", this);
    m_subject = lineEdit("TextBox8", this);
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("TextBox1"));
    m_userName = lineEdit("TxtUserName", this);
    m_userName->hide();
    m_attachments = new QListWidget(this);
    m_attachments->setObjectName(QStringLiteral("ListBox1"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LblAttachmentCount"));
    m_attach = new QPushButton(QStringLiteral("&Attachments"), this);
    m_attach->setObjectName(QStringLiteral("CmdAttachments"));
    m_remove = new QPushButton(QStringLiteral("&Remove Attachments"), this);
    m_remove->setObjectName(QStringLiteral("CmdRemoveAttachments"));
    m_send = new QPushButton(QStringLiteral("&Send"), this);
    m_send->setObjectName(QStringLiteral("CmdSend"));
    m_home = new QPushButton(QStringLiteral(" &Home    "), this);
    m_home->setObjectName(QStringLiteral("CmdHome"));
    m_sentPicture = new QLabel(this);
    m_sentPicture->setObjectName(QStringLiteral("PicSent"));
    m_sentPicture->setPixmap(readyMark(true, 40));
    m_sentPicture->setToolTip(QStringLiteral("Sent"));
    // Both pictures stay hidden until sent() shows the one that fits the result.
    m_sentPicture->hide();
    m_failedPicture = new QLabel(this);
    m_failedPicture->setObjectName(QStringLiteral("PicFailed"));
    m_failedPicture->setPixmap(readyMark(false, 40));
    m_failedPicture->setToolTip(QStringLiteral("Failed"));
    m_failedPicture->hide();

    auto* title = new QLabel(QLatin1String(kDesktopMailCaption), this);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 4);
    tf.setBold(true);
    title->setFont(tf);

    auto* fields = new QGridLayout;
    int row = 0;
    const auto addRow = [&](const char* caption, QWidget* field) {
        // Caption and field share a row; the counter moves on only once the field is placed.
        fields->addWidget(new QLabel(QLatin1String(caption), this), row, 0);
        fields->addWidget(field, row++, 1);
    };
    addRow("Receiver's Name :", m_receiver);
    addRow("Email :", m_receiverMail);
    addRow("Sender's Name :", m_senderName);
    addRow("Sender's Email :", m_senderMail);
    addRow("Cc :", m_cc);
    addRow("Bcc :", m_bcc);
    addRow("Subject :", m_subject);
    addRow("Message :", m_body);
    fields->setColumnStretch(1, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Attachments :"), this));
    side->addWidget(m_attachments, 1);
    side->addWidget(m_count);
    side->addWidget(m_attach);
    side->addWidget(m_remove);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(m_sentPicture);
    pictures->addWidget(m_failedPicture);
    pictures->addStretch(1);
    side->addLayout(pictures);

    auto* middle = new QHBoxLayout;
    middle->addLayout(fields, 3);
    middle->addLayout(side, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    buttons->addWidget(m_home);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(1000, 600);

    // Opening: the account, the sender, the receiver list and the signature.
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QLatin1String(kDesktopMailOperation));
    m_userName->setText(m_ctx.settings.mailUser);
    m_senderName->setText(m_ctx.settings.businessName);
    m_senderMail->setText(m_ctx.settings.mailUser);
    m_bcc->setText(m_ctx.settings.mailUser);
    // The button shows only while the list has entries; addAttachment(), removeAttachment() and
    // sent() keep to this.
    m_remove->hide();
    updateCount();
    // Without a database the screen still opens, with no names to pick and an empty body.
    if (m_ctx.db) {
        m_receiver->addItems(receiverNames(*m_ctx.db));
        m_body->setPlainText(signatureBlock(*m_ctx.db));
    }
    // Filling an empty combo box selects its first entry. Undoing that keeps a tenant nobody chose
    // from standing as the receiver.
    m_receiver->setCurrentIndex(-1);
    m_receiver->setEditText(QString());

    // This signal comes only from a choice by the user, so setting the text in code, as send() and
    // sent() do, starts no lookup.
    connect(m_receiver, &QComboBox::textActivated, this, &MainForm::chooseReceiver);
    // The box and its inner line edit are both watched, so Enter is caught whichever of them gets
    // the key press.
    m_receiver->lineEdit()->installEventFilter(this);
    m_receiver->installEventFilter(this);
    // Enter moves on through the fields.
    const std::pair<QLineEdit*, QWidget*> order[] = {
        {m_receiverMail, m_cc},       {m_cc, m_bcc},
        {m_bcc, m_subject},           {m_subject, m_body},
        {m_senderName, m_senderMail}, {m_senderMail, m_receiver}};
    for (const auto& [from, to] : order)
        connect(from, &QLineEdit::returnPressed, to, [to] { to->setFocus(); });
    connect(m_attach, &QPushButton::clicked, this, &MainForm::addAttachment);
    connect(m_remove, &QPushButton::clicked, this, &MainForm::removeAttachment);
    // A long path may be cut off in the narrow list; a double click shows it in full.
    connect(m_attachments, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { m_ctx.prompt->plain(item->text()); });
    connect(m_send, &QPushButton::clicked, this, &MainForm::send);
    connect(m_home, &QPushButton::clicked, this, &MainForm::goHome);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_receiver || watched == m_receiver->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key, Enter the one on the number pad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString name = m_receiver->currentText();
            if (!name.trimmed().isEmpty()) {
                chooseReceiver(name);
                m_receiverMail->setFocus();
            }
            // Taking the event also keeps the combo box from acting on the key itself.
            return true; // with no name the focus stays on the list
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainForm::chooseReceiver(const QString& name)
{
    // The old address is replaced even when none is found, so the address of the previous receiver
    // cannot stay beside a new name.
    m_receiverMail->setText(m_ctx.db ? receiverEmail(*m_ctx.db, name.trimmed()) : QString());
}

void MainForm::addAttachment()
{
    // An unset chooser counts as a cancelled choice. A path already listed is not turned away: it
    // is then listed, counted and handed over twice.
    const QString path = m_chooseFile ? m_chooseFile(this) : QString();
    if (path.isEmpty())
        return;
    m_attachments->addItem(path);
    updateCount();
    m_remove->show();
}

void MainForm::removeAttachment()
{
    QListWidgetItem* item = m_attachments->currentItem();
    // The current item can be one that is no longer selected, so both are asked for; nothing is
    // removed that the user does not see marked.
    if (!item || !item->isSelected())
        return;
    // takeItem() gives the item up to the caller, so it has to be deleted here.
    delete m_attachments->takeItem(m_attachments->row(item));
    updateCount();
    if (m_attachments->count() == 0)
        m_remove->hide();
}

void MainForm::updateCount() { m_count->setText(attachmentCountLine(m_attachments->count())); }

MailMessage MainForm::message() const
{
    MailMessage m;
    m.fromName = m_senderName->text().trimmed();
    m.fromAddress = m_senderMail->text();
    m.toName = m_receiver->currentText().trimmed();
    m.toAddress = m_receiverMail->text().trimmed();
    m.cc = m_cc->text().trimmed();
    m.bcc = m_bcc->text().trimmed();
    m.subject = m_subject->text().trimmed();
    // The body keeps its blanks and line breaks, unlike the trimmed one-line fields.
    m.body = m_body->toPlainText();
    for (int i = 0; i < m_attachments->count(); ++i)
        m.attachments << m_attachments->item(i)->text();
    return m;
}

void MainForm::send()
{
    const MailMessage m = message();
    // The trimmed values go back into the fields, so the screen shows what is being sent.
    m_receiver->setEditText(m.toName);
    m_receiverMail->setText(m.toAddress);
    m_senderName->setText(m.fromName);
    m_cc->setText(m.cc);
    m_bcc->setText(m.bcc);
    m_subject->setText(m.subject);
    // Passing this as context drops the callback if the screen is closed before the send ends.
    if (!handOverMail(m_ctx, MailSender::Desktop, m, this, [this](const MailResult& r) { sent(r); })) {
        MailResult none;
        none.error = QStringLiteral("No mail sender.");
        // Reported like any failed send, with picture and error box. The button has not been
        // disabled yet, so returning here leaves it usable.
        sent(none);
        return;
    }
    // This cannot undo the enabling in sent(): the sender window begins on a timer, so the outcome
    // arrives after this line.
    m_send->setEnabled(false); // one message at a time from this screen
}

void MainForm::sent(const MailResult& result)
{
    m_send->setEnabled(true);
    m_sentPicture->setVisible(result.ok);
    m_failedPicture->setVisible(!result.ok);
    // After a failure the fields and attachments stay as they are, so the user can correct them
    // and send again. The box shows a fixed text; the actual reason is not in it.
    if (!result.ok) {
        m_ctx.prompt->ask({PromptIcon::Critical, QLatin1String(kDesktopMailErrorTitle),
                           QLatin1String(kDesktopMailError), PromptButtons::Ok, PromptAnswer::Ok});
        return;
    }
    // Only the sender's name and e-mail keep their text for the next message.
    m_attachments->clear();
    m_remove->hide();
    m_body->clear();
    // Clearing the selection alone is not relied on for a typed name, so the edit text is emptied
    // too.
    m_receiver->setCurrentIndex(-1);
    m_receiver->setEditText(QString());
    m_receiverMail->clear();
    m_cc->clear();
    m_bcc->clear();
    m_subject->clear();
    updateCount();
}

void MainForm::goHome()
{
    // Without a navigator there is no home screen to go to, so the window closes itself.
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
    else
        close();
}

QWidget* createMainForm(AppContext& ctx) { return new MainForm(ctx); }

} // namespace kv
