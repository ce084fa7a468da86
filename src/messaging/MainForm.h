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
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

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

    AppContext& ctx_;
    FileChooser chooseFile_;
    QComboBox* receiver_;       // TextBox2
    QLineEdit* receiverMail_;   // TextBox3
    QLineEdit* senderName_;     // TextBox4
    QLineEdit* senderMail_;     // TextBox5
    QLineEdit* cc_;             // TextBox6
    QLineEdit* bcc_;            // TextBox7
    QLineEdit* subject_;        // TextBox8
    QPlainTextEdit* body_;      // TextBox1
    QLineEdit* userName_;       // hidden: the mail account
    QListWidget* attachments_;  // ListBox1
    QLabel* count_;
    QPushButton* attach_;
    QPushButton* remove_;
    QPushButton* send_;
    QPushButton* home_;
    QLabel* sentPicture_;
    QLabel* failedPicture_;
};

QWidget* createMainForm(AppContext& ctx);

} // namespace kv
