#pragma once
// The outbox screen: the messages that wait to be sent or failed (time, channel, to, subject
// or first words, state, tries, last error), with Resend and "Cancel message" (asked first);
// the status line says what a Resend came to. Opened from the header
// bar's counts and from the system screen. The rules are in core/OutboxStore.h.

#include "core/OutboxStore.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace kv {
class AppContext;
class ReadConnection;

class OutboxModel;

// With thousands of messages waiting the list must not hold the window: it is read off the
// window's thread through a connection of the screen's own, shown through a model (only the
// rows on view are drawn), and the sender's news after each message is gathered into one
// reload at most every kReloadDelayMs.
class OutboxScreen : public QWidget {
    Q_OBJECT
public:
    explicit OutboxScreen(AppContext& ctx, QWidget* parent = nullptr);
    ~OutboxScreen() override;

    static constexpr int kReloadDelayMs = 500;

    QTableView* table() const { return m_table; }
    QPushButton* resendButton() const { return m_resend; }
    QPushButton* cancelButton() const { return m_cancel; }
    // What the last Resend came to: "Sent", "Will try again at 10:21: <reason>", ...
    QLabel* statusLine() const { return m_status; }
    const std::vector<OutboxRow>& rows() const { return m_rows; }

    // Reads the list again in the background; reloaded() when it is on view. A reload asked for
    // while one is reading runs once that one is done.
    void reload();
    bool isReading() const { return m_reading; }
    // A reload soon (the sender's news): several calls before it runs make one reload.
    void reloadSoon();
    bool reloadPending() const { return m_reloadTimer.isActive(); }
    void resendSelected();
    void cancelSelected();

signals:
    void reloaded();

private:
    struct Read;
    void showRead(Read& read);
    std::optional<qlonglong> selectedId() const;
    void updateButtons();
    void showResendOutcome(qlonglong id, OutboxState state, const QString& reason);

    AppContext& m_ctx;
    OutboxModel* m_model;
    QTableView* m_table;
    QLabel* m_counts;
    QLabel* m_status;
    qlonglong m_resent = 0; // the message a Resend waits to hear of
    QPushButton* m_resend;
    QPushButton* m_cancel;
    std::vector<OutboxRow> m_rows;
    QTimer m_reloadTimer;
    std::shared_ptr<ReadConnection> m_connection;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_columnsSized = false;
};

QWidget* createOutboxScreen(AppContext& ctx);

} // namespace kv
