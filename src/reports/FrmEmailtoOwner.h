#pragma once
// FrmEmailtoOwner: prepares the day's workbooks of every report off the user-interface
// thread, hands the one message to the owner's sender window (FrmEmailOwner), stores the
// outcome and goes back to the board.

#include "DailyReportRun.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;

namespace kv {
class AppContext;
struct MailResult;
} // namespace kv

namespace kv::reports {

inline constexpr const char* kDailyOperation = "Emailing to Boss.... ";
inline constexpr const char* kDailyHeading = "Please wait.... I am Preparing reports.... ";
inline constexpr const char* kDailyStillWorking =
    "I am still working... Its taking long time for prepartion...";
inline constexpr const char* kDailyPrepared = "Preparing of all report is completed, Preparing Email .... ";
inline constexpr const char* kDailyAllSet = "All Set, Every thing done properly...";
inline constexpr const char* kDailyFailed = "There is some thing wrong with your computer, please check...";
inline constexpr const char* kDailyGone = "Daily Report Gone...Back to Home...";

class FrmEmailtoOwner : public QWidget {
    Q_OBJECT
public:
    enum class Stage { Opened, Preparing, Composing, Sending, Finishing, Done };

    explicit FrmEmailtoOwner(AppContext& ctx, QWidget* parent = nullptr);
    ~FrmEmailtoOwner() override;

    Stage stage() const { return m_stage; }
    QLabel* heading() const { return m_heading; }
    QLabel* line() const { return m_line; }
    QProgressBar* bar() const { return m_bar; }
    const DailyWorkbooks& workbooks() const { return m_books; }
    const MailMessage& message() const { return m_message; }
    bool outcomeSent() const { return m_sent; }
    // The one-shot timers of the stages, so tests need not wait for them.
    QTimer& startTimer() { return m_startTimer; }
    QTimer& composeTimer() { return m_composeTimer; }
    QTimer& finishTimer() { return m_finishTimer; }

signals:
    // After the outcome is stored, just before the board is shown again.
    void finished(bool sent);

private:
    void prepare();
    void prepared(const DailyWorkbooks& books);
    void compose();
    void mailDone(const MailResult& result);
    void finish();
    void showProgress();

    AppContext& m_ctx;
    QLabel* m_heading;
    QLabel* m_line;
    QProgressBar* m_bar;
    QTimer m_stillWorking;
    QTimer m_startTimer;
    QTimer m_composeTimer;
    QTimer m_finishTimer;
    QTimer m_progressPoll;
    std::shared_ptr<std::atomic<int>> m_reached; // reports begun by the background work
    QString m_signature;
    DailyWorkbooks m_books;
    MailMessage m_message;
    Stage m_stage = Stage::Opened;
    bool m_sent = false;
    qlonglong m_outboxId = 0; // the report's message in the outbox, once queued
};

QWidget* createDailyReportScreen(AppContext& ctx);

} // namespace kv::reports
