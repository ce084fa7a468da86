#pragma once

#include "MailMessage.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <optional>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace kv {
class AppContext;
class MailSendJob;

// What one sender window shows.
struct SenderTexts {
    QString name; // window name, e.g. "FrmEmailReciept"
    QString captionLine; // the window's caption line, e.g. "Sending Reciept Copy"
    QString statusGoing; // status bar text while it goes
    QString statusGone; // status bar text after a successful send; empty: left as it is
    bool hideOnFailure = false; // the desktop screen shows its own error box instead
    bool fromOutbox = true; // its mail comes from the outbox, where a failed one stays
};

using TransportFactory = std::function<std::shared_ptr<MailTransport>()>;
using MailDone = std::function<void(const MailResult&)>;

// A small window that sends the e-mails handed to it, one after the other, and shows the
// real progress of each: bar 20/30/50/60/75/90/100 with its status line, the server line
// before the first step. The 1000 ms timer starts the send; the sending itself runs on a
// thread of its own, so neither this window nor the screen that handed the mail over waits.
// It hides itself after a good send; a failed one stays on view with its reason in the
// status line and in the main window's status bar.
class MailSenderWindow : public QWidget {
    Q_OBJECT
public:
    MailSenderWindow(AppContext& ctx, SenderTexts texts, TransportFactory transport,
                     QWidget* parent = nullptr);
    ~MailSenderWindow() override;

    // Hands one e-mail over: a bar left at 100 goes back to 0, the timer starts, the window
    // shows. `after` runs once the send has ended, but only while `context` (when given)
    // still exists. A mail handed over while another is going waits for its turn.
    void start(const MailMessage& message, QObject* context = nullptr, MailDone after = {});

    int value() const;
    QString captionLine() const;
    QString serverLine() const;
    QString statusLine() const;
    bool isBusy() const; // a mail is waiting or going
    const QTimer& timer() const { return m_timer; }
    const SenderTexts& texts() const { return m_texts; }

signals:
    // After every send, good or not.
    void finished(const kv::MailResult& result);

private:
    struct Pending {
        MailMessage message;
        QPointer<QObject> context;
        bool hadContext = false;
        MailDone after;
    };

    void onTimer();
    void onProgress(int value, const QString& status);
    void onFinished(const MailResult& result);
    void setOperation(const QString& text);

    AppContext& m_ctx;
    SenderTexts m_texts;
    TransportFactory m_transportFactory;
    std::shared_ptr<MailTransport> m_transport;
    std::unique_ptr<MailSendJob> m_job;
    std::deque<Pending> m_waiting;
    std::optional<Pending> m_current;
    QTimer m_timer;
    QLabel* m_caption;
    QLabel* m_server;
    QLabel* m_status;
    QProgressBar* m_bar;
};

} // namespace kv
