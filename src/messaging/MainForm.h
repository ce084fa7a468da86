#pragma once

#include "MailMessage.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kv {
class AppContext;

// Main_Form: the desktop e-mail screen. The operator writes a free message to a tenant,
// with attachments, and sends it through the desktop send window.
class MainForm : public QWidget {
    Q_OBJECT
public:
    explicit MainForm(AppContext& ctx, QWidget* parent = nullptr);

    // Asks for the file to attach; empty when the operator cancels. Tests replace it.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // The message as the send window gets it (fields trimmed as on Send).
    MailMessage message() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseReceiver(const QString& name);
    void addAttachment();
    void removeAttachment();
    void updateCount();
    void send();
    void sent(const MailResult& result);
    void goHome();

    AppContext& m_ctx;
    FileChooser m_chooseFile;
    QComboBox* m_receiver; // TextBox2
    QLineEdit* m_receiverMail; // TextBox3
    QLineEdit* m_senderName; // TextBox4
    QLineEdit* m_senderMail; // TextBox5
    QLineEdit* m_cc; // TextBox6
    QLineEdit* m_bcc; // TextBox7
    QLineEdit* m_subject; // TextBox8
    QPlainTextEdit* m_body; // TextBox1
    QLineEdit* m_userName; // hidden: the mail account
    QListWidget* m_attachments; // ListBox1
    QLabel* m_count;
    QPushButton* m_attach;
    QPushButton* m_remove;
    QPushButton* m_send;
    QPushButton* m_home;
    QLabel* m_sentPicture;
    QLabel* m_failedPicture;
};

QWidget* createMainForm(AppContext& ctx);

} // namespace kv
