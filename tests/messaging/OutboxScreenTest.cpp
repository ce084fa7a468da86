// The outbox screen as the operator uses it: the list of waiting and failed messages, a click
// on a row, then Resend or Cancel; and the list keeping up with the sender without reading the
// table once per message.

#include "support/TestInstallation.h"

#include "core/Db.h"
#include "core/OutboxStore.h"
#include "messaging/OutboxScreen.h"
#include "support/TestOutbox.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QRegularExpression>
#include <QTest>

#include <deque>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Drives a real OutboxScreen with mouse clicks and checks it from two sides: what the table,
// buttons and status line show, and what state the database holds. Before each test, SetUp stores
// one pending SMS, one failed e-mail and one sent SMS. A click changes the stored row first and
// the list follows with a later read, so a test can check stateOf at once but must call waitFor
// before it looks at cells again. The last test also puts a scripted gateway behind the sender, to
// follow a resend through to its outcome.
class OutboxScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDateTime at(QDate(2026, 12, 15), QTime(9, 30));
        sms = outbox::insert(inst.db(), OutgoingSms{"9800000001", "Dear ASHA We confirmed to have received"},
                             at);
        MailMessage m;
        m.toName = "RAVI";
        m.toAddress = "ravi@example.com";
        m.subject = "Receipt Copy";
        m.body = "Dear RAVI";
        mail = outbox::insert(inst.db(), OutgoingMail{MailSender::Receipt, m, {}}, at.addSecs(60));
        // Claiming and then failing under the same name, "test", leaves the row failed with one
        // attempt, which the list shows as "1".
        ASSERT_TRUE(outbox::claim(inst.db(), mail, "test", at.addSecs(60)));
        outbox::markFailed(inst.db(), mail, "test", "The mail server refused an address: 550");
        const qlonglong sent = outbox::insert(inst.db(), OutgoingSms{"9800000003", "Gone already"}, at);
        outbox::markSent(inst.db(), sent, at);
    }
    // Opens the screen and waits until its first list is on view.
    std::unique_ptr<OutboxScreen> open()
    {
        auto screen = std::make_unique<OutboxScreen>(inst.ctx);
        screen->resize(1100, 500);
        screen->show();
        waitFor(*screen);
        return screen;
    }
    // Returns at once when no read is running, since waiting for a signal that is not coming would
    // use up the ten seconds. ASSERT_TRUE leaves only this helper, so the calling test carries on
    // after a time-out.
    static void waitFor(OutboxScreen& screen)
    {
        QSignalSpy reloaded(&screen, &OutboxScreen::reloaded);
        if (screen.isReading())
            ASSERT_TRUE(reloaded.wait(10000));
    }
    // Columns run from 0 to 6: time, channel, recipient, text or subject, state, attempts, last
    // error.
    static QString cell(const OutboxScreen& screen, int row, int column)
    {
        return screen.table()->model()->index(row, column).data().toString();
    }
    static void clickRow(OutboxScreen& screen, int row)
    {
        QTableView* t = screen.table();
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the table itself.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->visualRect(t->model()->index(row, 2)).center());
    }
    // The result of find is dereferenced directly, so the id must belong to a stored row. A
    // cancelled message still has one.
    QString stateOf(qlonglong id) { return stateName(outbox::find(inst.db(), id)->state); }

    kvtest::TestInstallation inst;
    qlonglong sms = 0;
    qlonglong mail = 0;
};

} // namespace

TEST_F(OutboxScreenTest, ListsWaitingAndFailedMessagesAndResendsOrCancelsTheOneClicked)
{
    auto screen = open();
    ASSERT_EQ(screen->table()->model()->rowCount(), 2); // the sent one is not listed
    const QStringList first = {"15-Dec-2026 09:30",
                               "SMS",
                               "9800000001",
                               "Dear ASHA We confirmed to have received",
                               "pending",
                               "0",
                               ""};
    const QStringList second = {"15-Dec-2026 09:31",
                                "E-mail",
                                "RAVI <ravi@example.com>",
                                "Receipt Copy",
                                "failed",
                                "1",
                                "The mail server refused an address: 550"};
    for (int c = 0; c < first.size(); ++c) {
        EXPECT_EQ(cell(*screen, 0, c), first[c]) << c;
        EXPECT_EQ(cell(*screen, 1, c), second[c]) << c;
    }
    // Nothing chosen: neither button acts.
    EXPECT_FALSE(screen->resendButton()->isEnabled());
    EXPECT_FALSE(screen->cancelButton()->isEnabled());

    clickRow(*screen, 1);
    ASSERT_TRUE(screen->resendButton()->isEnabled());
    QTest::mouseClick(screen->resendButton(), Qt::LeftButton);
    EXPECT_EQ(stateOf(mail), "pending");
    waitFor(*screen);
    EXPECT_EQ(cell(*screen, 1, 4), "pending");
    // The list read again keeps the operator's choice.
    EXPECT_EQ(screen->table()->selectionModel()->selectedRows().value(0).row(), 1);

    // "Cancel message" asks first; "No" (the default) keeps the message.
    clickRow(*screen, 0);
    EXPECT_EQ(screen->cancelButton()->text(), "Cancel &message");
    // Forgets earlier prompts, so the count of 1 below belongs to this click alone.
    inst.prompt.clear();
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text,
              "Cancel the message to 9800000001 (\"Dear ASHA We confirmed to have received\")? It is "
              "deleted and never sent.");
    EXPECT_EQ(inst.prompt.last().defaultAnswer, PromptAnswer::No);
    EXPECT_EQ(stateOf(sms), "pending");
    // Row 0 is still chosen after the "No", so the button can be pressed again without another
    // click on the row.
    inst.prompt.answerNext(PromptAnswer::Yes);
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(stateOf(sms), "cancelled");
    waitFor(*screen);
    ASSERT_EQ(screen->table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(*screen, 0, 3), "Receipt Copy");
    EXPECT_FALSE(screen->cancelButton()->isEnabled()); // the chosen message is gone
}

TEST_F(OutboxScreenTest, TheSendersNewsIsGatheredIntoOneReload)
{
    auto screen = open();
    // Created after open() has waited out the first read, so that read is not counted.
    QSignalSpy reloaded(screen.get(), &OutboxScreen::reloaded);
    // The sender says "changed" after every message it tries.
    for (int i = 0; i < 50; ++i) {
        outbox::insert(inst.db(), OutgoingSms{"98000001" + QString::number(10 + i), "Dear X"},
                       inst.clock.now());
        screen->reloadSoon();
    }
    // No event loop has run since the first reloadSoon, so the read is still pending and the table
    // keeps its 2 rows.
    EXPECT_TRUE(screen->reloadPending());
    EXPECT_EQ(screen->table()->model()->rowCount(), 2); // not read yet
    ASSERT_TRUE(reloaded.wait(10000));
    QTest::qWait(OutboxScreen::kReloadDelayMs + 200); // nothing more comes of the 50
    EXPECT_EQ(reloaded.count(), 1);
    // The 2 rows listed at the start plus the 50 inserted make 52.
    EXPECT_EQ(screen->table()->model()->rowCount(), 52);

    // Asked again while a read is on its way: one more read after it, which sees the new row.
    reloaded.clear();
    screen->reload();
    outbox::insert(inst.db(), OutgoingSms{"9800000200", "Dear Y"}, inst.clock.now());
    screen->reload();
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_EQ(screen->table()->model()->rowCount(), 53);
    QTest::qWait(200);
    // Two calls to reload give one signal, and it comes when the 53rd row is already in the table.
    EXPECT_EQ(reloaded.count(), 1);
}

namespace {

// A gateway that answers each message with the next scripted outcome.
struct ScriptedChannel final : OutboxChannel {
    std::deque<SendOutcome> answers;
    void send(const OutboxRow&, QObject* context, SendDone done) override
    {
        // With no answer scripted, a message counts as accepted.
        const SendOutcome o = answers.empty() ? SendOutcome(SendOutcome::Accepted) : answers.front();
        if (!answers.empty())
            answers.pop_front();
        // Queued, so done runs from the event loop after send has returned, as a network reply
        // would. Both values are captured by copy because the locals are gone by then, and Qt
        // drops the call if context is destroyed first.
        QMetaObject::invokeMethod(context, [done, o] { done(o); }, Qt::QueuedConnection);
    }
};

} // namespace

TEST_F(OutboxScreenTest, TheStatusLineSaysWhatAResendCameTo)
{
    kvtest::TestOutbox sender(inst.ctx);
    auto channel = std::make_unique<ScriptedChannel>();
    // Ownership moves to the sender on the next line; this plain pointer stays behind to script
    // the answers.
    ScriptedChannel* gateway = channel.get();
    sender.sender().setChannel(Channel::Sms, std::move(channel));
    // A message fails only under a claim of its own.
    const auto fail = [&](const QString& why) {
        // A date this far ahead lies past the wait that a retry sets, so the message can be
        // claimed without moving the clock. Where the claim is refused, nothing is marked.
        if (outbox::claim(inst.db(), sms, "test", QDateTime(QDate(2100, 1, 1), QTime(0, 0))))
            outbox::markFailed(inst.db(), sms, "test", why);
    };
    fail("The gateway refused the login: 401");
    auto screen = open();
    ASSERT_EQ(screen->table()->model()->rowCount(), 2);

    struct Case {
        SendOutcome answer;
        QRegularExpression status;
    };
    // The order matters: a retry leaves the SMS in row 0 for the next round, while an accepted one
    // leaves the list. The time of the next try is matched only by its shape.
    const std::vector<Case> cases = {
        {{SendOutcome::Retry, "No connection to the gateway."},
         QRegularExpression("^Will try again at \\d\\d:\\d\\d: No connection to the gateway\\.$")},
        {{SendOutcome::Accepted}, QRegularExpression("^Sent$")},
    };
    for (const Case& c : cases) {
        gateway->answers = {c.answer};
        clickRow(*screen, 0);
        QTest::mouseClick(screen->resendButton(), Qt::LeftButton);
        // The outcome arrives through the event loop, so the status line is polled until it
        // matches or ten seconds pass.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return c.status.match(screen->statusLine()->text()).hasMatch(); }, 10000))
            << screen->statusLine()->text().toStdString();
        waitFor(*screen);
        // Turns the message waiting for its retry back into a failed one for the next round. This
        // writes to the database behind the screen, which is why a reload has to follow.
        fail("again");
        screen->reload();
        waitFor(*screen);
    }
}
