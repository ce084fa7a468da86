/*
 * Checks which rent reminders and birthday greetings go out on a given date, in what order and
 * with what text, and that a repeated load sends nothing twice. The tests write rows into a test
 * database, run the passes for a chosen day and collect the messages in an outbox. That outbox
 * goes to a recording sender or to a gateway talking to a local HTTP peer, or its stored messages
 * are counted. A flag on each row carries the state from one load to the next, so texts and flags
 * are checked together. Settings are a snapshot and must be reloaded after the table changes.
 */
#include "MessagingFixture.h"
#include "support/StoredMessages.h"
#include "support/TestOutbox.h"
#include "support/PeerProcess.h"

#include "board/BoardMessages.h"
#include "ui/AXScrolling.h"
#include "messaging/MessageText.h"
#include "messaging/SmsGateway.h"
#include "core/SmsTemplate.h"
#include "support/TestInstallation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::board;
using namespace msgtest;

namespace {

// Expected text of both the first and the second reminder. Whole strings are compared, so wording,
// spelling and blanks must equal what the pass builds. The rent goes in as stored: "5,000" keeps
// its comma.
QString firstText(const QString& name, const QString& rent, const QString& date)
{
    return "Dear " + name + " Your Rent of Rs. " + rent + " will be duw on " + date
        + " Please pay in time to avoid Late Payment Charges.";
}

QString overdueText(const QString& name, const QString& rent, const QString& date)
{
    return "Dear " + name + " Your Rent of Rs. " + rent + " was duw on " + date
        + " Please pay Immediately to avoid Late Payment Charges, ignore if already paid.";
}

// The passes as the board runs them: flags committed first, then the outbox to the sender.
ReminderCounts remind(Db& db, const QDate& day, const SettingsSnapshot& settings, SmsSender& sms)
{
    Outbox outbox;
    const ReminderCounts counts = runDueReminders(db, day, settings, outbox);
    sendAll(outbox, sms);
    return counts;
}

// The result is the count sendGreetings reports, not what the sender took, so the caller checks
// both.
int greet(Db& db, const QDate& day, const SettingsSnapshot& settings, SmsSender& sms)
{
    Outbox outbox;
    const int n = board::sendGreetings(db, day, settings, outbox);
    sendAll(outbox, sms);
    return n;
}

// Each test gets its own installation and a sender that only records pairs of number and text.
// With the reminder days of a default Business, the first reminder falls 7 days before the due
// date, the second 5 days before it and the overdue one a day after it.
class RemindersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Business b;
        b.smsSend = "No"; // the reminders do not depend on it
        writeBusiness(inst.db(), b);
        // The passes are given the settings snapshot, so the row just written counts only after
        // this reload.
        inst.reloadSettings();
    }
    kvtest::TestInstallation inst; // today is 15-12-2026
    RecordingSms sms;
};

TEST_F(RemindersTest, ThreePassesPickTheirRowsByDayAndFlagInNameOrder)
{
    const QDate first(2026, 12, 22), second(2026, 12, 20), overdue(2026, 12, 14);
    // The flag tells how many reminders a row has had: the first pass wants 0, the second 1, the
    // overdue pass 2. A row given no flag starts at 0. So 102 B, still at 0 on its second day, and
    // 103 B, at 1 on its overdue day, get nothing. Zed has the lower room but Amit the earlier
    // name, which tells the two orders apart.
    const RentRow rows[] = {
        {"101 A", "Zed", "9000000001", "5000", first},
        {"101 B", "Amit", "9000000002", "5000", first},
        {"101 C", "Bina", "9000000003", "4000", first, "Yes", QString("1")}, // first already sent
        {"102 A", "Chetan", "9000000004", "4500", second, "Yes", QString("1")},
        {"102 B", "Dev", "9000000005", "4500", second}, // missed its first day
        {"103 A", "Esha", "9000000006", "4500", overdue, "Yes", QString("2")},
        {"103 B", "Farah", "9000000007", "4500", overdue, "Yes", QString("1")},
        {"104 A", "Gita", "9000000008", "6000", first, "No"}, // settled tenancy
        {"104 B", "Hari", "9000000009", "6000", first, "Yes", QVariant(), "Advance"},
        {"105 A", "Ivan", "9000000010", "6000", first.addDays(1)},
        {"105 B", "Jaya", "9000000011", "6000", overdue, "Yes", QString("3")},
    };
    for (const RentRow& r : rows)
        addRentRow(inst.db(), r);

    const ReminderCounts counts = remind(inst.db(), inst.clock.today(), inst.ctx.settings, sms);

    const std::vector<std::pair<QString, QString>> expected{
        {"9000000002", firstText("Amit", "5000", "22-12-2026")},
        {"9000000001", firstText("Zed", "5000", "22-12-2026")},
        {"9000000004", firstText("Chetan", "4500", "20-12-2026")},
        {"9000000006", overdueText("Esha", "4500", "14-12-2026")},
    };
    EXPECT_EQ(sms.sent, expected);
    EXPECT_EQ(counts.sent, 4);
    // Only the four rows that got a message move up by one. A NULL flag reads as "null" and must
    // stay NULL.
    const std::pair<QString, QString> flags[] = {
        {"101 A", "1"}, {"101 B", "1"}, {"101 C", "1"},    {"102 A", "2"}, {"102 B", "0"}, {"103 A", "3"},
        {"103 B", "1"}, {"104 A", "0"}, {"104 B", "null"}, {"105 A", "0"}, {"105 B", "3"}};
    for (const auto& [room, flag] : flags)
        EXPECT_EQ(flagsOf(inst.db(), room), QStringList{flag}) << room.toStdString();

    // Loading the board again the same day sends nothing more.
    sms.sent.clear();
    remind(inst.db(), inst.clock.today(), inst.ctx.settings, sms);
    EXPECT_TRUE(sms.sent.empty());
}

TEST_F(RemindersTest, ARentDueOnTheTenthIsRemindedOnTheThirdFifthAndEleventhOnly)
{
    addRentRow(inst.db(), {"201 A", "Ravi Kumar", "9876543210", "5000", QDate(2027, 1, 10)});
    // For rent due on the 10th, 7 days before is the 3rd, 5 days before the 5th and a day after
    // the 11th. The loads run on the same row, so each starts from the flag the last one left; a
    // day listed twice shows that its second load is silent.
    const struct {
        int day;
        int newMessages;
        const char* flag;
    } loads[] = {{2, 0, "0"}, {3, 1, "1"},  {3, 0, "1"},  {4, 0, "1"},  {5, 1, "2"},
                 {5, 0, "2"}, {10, 0, "2"}, {11, 1, "3"}, {11, 0, "3"}, {12, 0, "3"}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.day);
        const size_t before = sms.sent.size();
        remind(inst.db(), QDate(2027, 1, load.day), inst.ctx.settings, sms);
        EXPECT_EQ(int(sms.sent.size() - before), load.newMessages);
        EXPECT_EQ(flagsOf(inst.db(), "201 A"), QStringList{load.flag});
    }
    ASSERT_EQ(sms.sent.size(), 3u);
    EXPECT_EQ(sms.sent[0].second, firstText("Ravi Kumar", "5000", "10-01-2027"));
    EXPECT_EQ(sms.sent[1].second, firstText("Ravi Kumar", "5000", "10-01-2027"));
    EXPECT_EQ(sms.sent[2].second, overdueText("Ravi Kumar", "5000", "10-01-2027"));
}

TEST_F(RemindersTest, EqualReminderDaysSendBothRemindersInOneLoad)
{
    Business b;
    // Both passes now look for rent due 5 days ahead, on 20-12-2026. The first moves the flag from
    // 0 to 1; the second, in the same run, finds 1 and moves it to 2, so the same text goes twice.
    b.reminder1 = b.reminder2 = "5";
    writeBusiness(inst.db(), b);
    inst.reloadSettings();
    addRentRow(inst.db(), {"301 A", "Meera", "9000000001", "3000", QDate(2026, 12, 20)});
    remind(inst.db(), inst.clock.today(), inst.ctx.settings, sms);
    EXPECT_EQ(sms.texts(), QStringList(2, firstText("Meera", "3000", "20-12-2026")));
    EXPECT_EQ(flagsOf(inst.db(), "301 A"), QStringList{"2"});
}

TEST_F(RemindersTest, TheBoardsStepsRemindEachRowOnceWhateverTheStepSize)
{
    // Both reminders on the same day: the second pass must see every row the first one flagged,
    // however the rows fall into steps.
    Business b;
    b.reminder1 = b.reminder2 = "5";
    writeBusiness(inst.db(), b);
    inst.reloadSettings();
    // The names are already in alphabetical order, so the expected texts can be built by a plain
    // loop. Seven rows do not divide by the step size of 3, which leaves a short step at the end
    // of each pass.
    const QStringList names = {"Asha", "Bina", "Chetan", "Dev", "Esha", "Farah", "Gita"};
    for (int i = 0; i < names.size(); ++i)
        addRentRow(
            inst.db(),
            {QString("40%1 A").arg(i), names[i], QString("900000010%1").arg(i), "3000", QDate(2026, 12, 20)});
    QStringList once;
    for (const QString& n : names)
        once << firstText(n, "3000", "20-12-2026");

    // The run keeps its place in the passes between calls and adds up its counts, so counts()
    // gives the total of all steps.
    ReminderRun run(inst.db(), inst.clock.today(), inst.ctx.settings);
    int steps = 0;
    Outbox stored;
    // step returns true once nothing is left, so the body sees only calls that did work. take()
    // empties the outbox before the next call, which keeps messages from being appended twice.
    for (Outbox step; !run.step(step, 3); step.take()) {
        ++steps;
        EXPECT_LE(step.size(), 3);
        stored.append(step);
    }
    EXPECT_EQ(steps, 6); // 3 + 3 + 1 rows of each pass
    sendAll(stored, sms);
    // All seven first reminders come before the seven second ones: a pass ends before the next
    // begins, even across steps.
    EXPECT_EQ(sms.texts(), once + once);
    EXPECT_EQ(run.counts().sent, 14);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(flagsOf(inst.db(), QString("40%1 A").arg(i)), QStringList{"2"});
    // Nothing more that day.
    Outbox again;
    EXPECT_EQ(runDueReminders(inst.db(), inst.clock.today(), inst.ctx.settings, again).sent, 0);
    EXPECT_TRUE(again.empty());
}

TEST_F(RemindersTest, WithAUpiIdTheReminderCarriesThePaymentLinkWhenItFits)
{
    inst.db().exec("UPDATE PGDetails SET UpiId = 'sunrisepg@okbank', UpiPayeeName = 'Sunrise PG'");
    inst.reloadSettings();
    addRentRow(inst.db(), {"101 A", "Amit", "9000000002", "5000", QDate(2026, 12, 22)});
    // A name so long that the link would make a third SMS part: the plain text goes.
    const QString longName = QString("Venkataraghavan ").repeated(12).trimmed();
    // The name has 191 characters, which makes a plain text of 294; the link would add 105 and
    // give 399. Amit's text is 107 plus 105, so 212.
    addRentRow(inst.db(), {"101 B", longName, "9000000003", "5000", QDate(2026, 12, 22)});
    remind(inst.db(), inst.clock.today(), inst.ctx.settings, sms);
    ASSERT_EQ(sms.sent.size(), 2u);
    // The link asks for the balance due on the due date: the bed's rent rows up to December.
    EXPECT_EQ(sms.sent[0].second,
              firstText("Amit", "5000", "22-12-2026")
                  + " Pay by UPI: upi://pay?pa=sunrisepg@okbank&pn=Sunrise%20PG&am=5000.00"
                    "&cu=INR&tn=Rent%20101%20A%20Dec-2026");
    EXPECT_LE(sms.sent[0].second.size(), kReminderSmsLength);
    EXPECT_EQ(sms.sent[1].second, firstText(longName, "5000", "22-12-2026"));
}

// The HTTP server records each request; the pass's order and texts must arrive as built,
// whatever characters the names hold.
TEST_F(RemindersTest, APassReachesTheRealGatewayInRowOrder)
{
    // Declared before the peer, so the peer is destroyed before the directory that holds its log
    // is removed.
    QTemporaryDir dir;
    const QString log = dir.filePath("requests.log");
    PeerProcess peer;
    ASSERT_TRUE(peer.start("http_peer.py", {"--log", log})) << peer.error().toStdString();
    const QDate first(2026, 12, 22);
    // The names hold &, #, = and %, which have a meaning in a URL, and letters outside ASCII, so
    // msg comes back whole only if they are percent-encoded. Zoë has the first room but comes
    // after Anand by name.
    addRentRow(inst.db(), {"1 A", "Zoë & Co", "9000000001", "5,000", first});
    addRentRow(inst.db(), {"1 B", "Anand #2 = 100%", "09000000002", "4000", first});
    addRentRow(inst.db(),
               {"1 C", "Śrī Gaṇeśa", "9000000003", "4500", QDate(2026, 12, 14), "Yes", QString("2")});
    {
        SmsGateway gateway(sms::prepareTemplate(
            QString("http://127.0.0.1:%1/send?user=(USERID)&msisdn=(USERMOBILE)&msg=(MSG)").arg(peer.port()),
            "pg", "", ""));
        remind(inst.db(), inst.clock.today(), inst.ctx.settings, gateway);
        // The gateway sends in the background, so the log is complete only after this wait.
        ASSERT_TRUE(gateway.waitUntilIdle(20000));
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeAll(QByteArray());
    ASSERT_EQ(lines.size(), 3);
    // The number gets 91 in front and is otherwise left alone: 09000000002 becomes 9109000000002.
    const std::pair<QString, QString> expected[] = {
        {"9109000000002", firstText("Anand #2 = 100%", "4000", "22-12-2026")},
        {"919000000001", firstText("Zoë & Co", "5,000", "22-12-2026")},
        {"919000000003", overdueText("Śrī Gaṇeśa", "4500", "14-12-2026")},
    };
    for (int i = 0; i < 3; ++i) {
        const QByteArray target = lines[i].split(' ').value(1);
        QMap<QString, QString> query;
        // The cuts at & and at the first = come before decoding, so an encoded %26 or %3D stays
        // part of its value.
        for (const QByteArray& pair : target.mid(target.indexOf('?') + 1).split('&')) {
            const qsizetype eq = pair.indexOf('=');
            query.insert(QString::fromLatin1(pair.left(eq)),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
        }
        EXPECT_EQ(query.value("msisdn"), expected[i].first);
        EXPECT_EQ(query.value("msg"), expected[i].second);
    }
}

// Adds birthdays around today, 15 December: Anil and Zara are due, Bob has another day, Cara
// another month, and Old Friend has today's date but is already marked as greeted.
class BirthdaysTest : public RemindersTest {
protected:
    void SetUp() override
    {
        // The base goes first because its reload takes the settings from the table and would undo
        // the smsOn set below.
        RemindersTest::SetUp();
        // Greetings go by SMS only while event SMS are on (the due reminders do not care).
        inst.ctx.settings.smsOn = true;
        addBirthday(inst.db(), "Zara", "9000000002", "15", "Dec");
        addBirthday(inst.db(), "Anil", "9000000001", "15", "Dec");
        addBirthday(inst.db(), "Bob", "9000000003", "16", "Dec");
        addBirthday(inst.db(), "Cara", "9000000004", "15", "Nov");
        addBirthday(inst.db(), "Old Friend", "9000000005", "15", "Dec", "Yes");
    }
};

TEST_F(BirthdaysTest, TickerListsTodaysPeopleInNameOrder)
{
    const board::BirthdayTicker t = board::birthdayTicker(inst.db(), inst.clock.today());
    EXPECT_TRUE(t.visible);
    // The ticker does not look at the greeted mark, so Old Friend is listed too. The last entry
    // also ends with the separator.
    EXPECT_EQ(t.text, "Anil 9000000001 | Old Friend 9000000005 | Zara 9000000002 | ");

    const board::BirthdayTicker none = board::birthdayTicker(inst.db(), QDate(2026, 12, 17));
    EXPECT_FALSE(none.visible);
    EXPECT_TRUE(none.text.isEmpty());
}

TEST_F(BirthdaysTest, TwentyNinthOfFebruaryIsFoundInLeapYearsOnly)
{
    addBirthday(inst.db(), "Leap", "9000000009", "29", "Feb");
    // In 2027, which has no such day, the birthday moves neither to 28 February nor to 1 March.
    for (const auto& [day, found] :
         {std::pair{QDate(2028, 2, 29), true}, {QDate(2027, 2, 28), false}, {QDate(2027, 3, 1), false}}) {
        SCOPED_TRACE(day.toString().toStdString());
        EXPECT_EQ(board::birthdayTicker(inst.db(), day).text.contains("Leap"), found);
    }
}

TEST_F(BirthdaysTest, EachPersonIsGreetedOnce)
{
    EXPECT_EQ(greet(inst.db(), inst.clock.today(), inst.ctx.settings, sms), 2);
    const std::vector<std::pair<QString, QString>> expected{
        {"9000000001",
         "Dear Anil Many Many Happy Returns of the day, Have Wonderful Year ahead... From Sunrise PG"},
        {"9000000002",
         "Dear Zara Many Many Happy Returns of the day, Have Wonderful Year ahead... From Sunrise PG"},
    };
    EXPECT_EQ(sms.sent, expected);
    // RunToday is the mark that keeps the second run below silent. Old Friend had it from the
    // start, which is why only two people were greeted.
    const Rows rows = inst.db().query("SELECT BdayName, RunToday FROM BDayDetails ORDER BY BdayName");
    QStringList marked;
    for (const Row& r : rows)
        marked << r.text(u"BdayName") + "=" + r.text(u"RunToday");
    EXPECT_EQ(marked, QStringList({"Anil=Yes", "Bob=No", "Cara=No", "Old Friend=Yes", "Zara=Yes"}));

    sms.sent.clear();
    EXPECT_EQ(greet(inst.db(), inst.clock.today(), inst.ctx.settings, sms), 0);
    EXPECT_TRUE(sms.sent.empty());
}

TEST_F(BirthdaysTest, BoardLoadRunsTickerGreetingsAndRemindersUnderTheirSwitches)
{
    addRentRow(inst.db(), {"101 A", "Amit", "9000000020", "5000", QDate(2026, 12, 22)});
    // The ticker follows birthdayOn alone and the greetings follow smsOn alone. Amit's rent is due
    // in 7 days, so one reminder is expected in each case.
    const struct {
        bool birthdayOn;
        bool smsOn;
        bool ticker;
        int greetings;
        int reminders;
    } cases[] = {
        {true, true, true, 2, 1},
        {false, true, false, 2, 1}, // greetings go out while the ticker stays empty
        {true, false, true, 0, 1}, // reminders go out whatever the SMS switch says
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.birthdayOn << c.smsOn);
        // Puts every case back to the same start: nothing stored, nobody but Old Friend greeted,
        // no reminder sent. Otherwise the marks of one case would silence the next.
        inst.db().exec("DELETE FROM Outbox");
        inst.db().exec("UPDATE BDayDetails SET RunToday = 'No' WHERE BdayName <> 'Old Friend'");
        inst.db().exec("UPDATE RepaymentSchedule SET SMSSent = '0'");
        // The reload comes before the switches are set, since it would replace them with the
        // values from the table.
        inst.reloadSettings();
        inst.ctx.settings.birthdayOn = c.birthdayOn;
        inst.ctx.settings.smsOn = c.smsOn;
        std::vector<int> bar;
        const BoardMessages out = runBoardMessages(inst.ctx, [&](int v) { bar.push_back(v); });
        EXPECT_EQ(bar, (std::vector<int>{75, 85}));
        EXPECT_EQ(out.birthdays.visible, c.ticker);
        EXPECT_EQ(out.birthdays.text.isEmpty(), !c.ticker);
        EXPECT_EQ(out.greetings, c.greetings);
        EXPECT_EQ(out.reminders.sent, c.reminders);
        // Stored with their flags, for the outbox sender.
        EXPECT_EQ(int(kvtest::storedSms(inst.db()).size()), c.greetings + c.reminders);
        EXPECT_EQ(flagsOf(inst.db(), "101 A"), QStringList{"1"});
    }
}

// Another connection holding the write lock past the busy timeout keeps the board from storing
// its flags: no flag changes, no message is stored and no SMS reaches the gateway. The next load, with the
// database free again, sends each message once.
TEST_F(BirthdaysTest, AFailedCommitSendsNothingAndTheNextLoadSendsEachMessageOnce)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("requests.log");
    PeerProcess peer;
    ASSERT_TRUE(peer.start("http_peer.py", {"--log", log})) << peer.error().toStdString();
    addRentRow(inst.db(), {"101 A", "Amit", "9000000020", "5000", QDate(2026, 12, 22)});
    addRentRow(inst.db(), {"101 B", "Bina", "9000000021", "4000", QDate(2026, 12, 14), "Yes", QString("2")});
    inst.ctx.settings.smsTemplate = sms::prepareTemplate(
        QString("http://127.0.0.1:%1/send?user=(USERID)&msisdn=(USERMOBILE)&msg=(MSG)").arg(peer.port()),
        "pg", "", "");
    kvtest::TestOutbox gateway(inst.ctx);
    inst.ctx.settings.smsOn = true;
    // Lists the numbers in order of arrival; 7 is the length of "msisdn=". A log that cannot be
    // opened counts as no requests.
    const auto requests = [&] {
        QFile f(log);
        QStringList numbers;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (const qsizetype at = line.indexOf("msisdn="); at >= 0)
                    numbers << QString::fromLatin1(line.mid(at + 7, line.indexOf('&', at) - at - 7));
        return numbers;
    };

    {
        std::unique_ptr<Db> writer =
            Db::open(inst.db().path(), inst.ctx.secrets.databasePassword, Db::Mode::OpenExisting);
        ASSERT_TRUE(writer);
        writer->script("BEGIN IMMEDIATE"); // its write lock lasts until COMMIT
        // The load gives up on the lock after 100 ms instead of holding up the test. The longer
        // wait is put back before the load that must succeed.
        inst.db().setBusyTimeout(100);
        const BoardMessages out = runBoardMessages(inst.ctx);
        EXPECT_EQ(out.greetings, 0);
        EXPECT_EQ(out.reminders.sent, 0);
        writer->script("COMMIT");
    }
    ASSERT_TRUE(gateway.waitUntilSent(20000));
    EXPECT_EQ(requests(), QStringList());
    EXPECT_EQ(flagsOf(inst.db(), "101 A"), QStringList{"0"});
    EXPECT_EQ(flagsOf(inst.db(), "101 B"), QStringList{"2"});
    // The four are Anil, Zara, Bob and Cara, so the failed load left no mark behind.
    EXPECT_EQ(inst.db().first("SELECT count(*) AS n FROM BDayDetails WHERE RunToday = 'No'").integer(u"n"),
              4);

    inst.db().setBusyTimeout(5000);
    const BoardMessages next = runBoardMessages(inst.ctx);
    EXPECT_EQ(next.greetings, 2);
    EXPECT_EQ(next.reminders.sent, 2);
    const BoardMessages again = runBoardMessages(inst.ctx);
    EXPECT_EQ(again.greetings + again.reminders.sent, 0);
    ASSERT_TRUE(gateway.waitUntilSent(20000));
    // Greetings come first in name order, then Amit's first reminder, then Bina's overdue one.
    EXPECT_EQ(requests(), QStringList({"919000000001", "919000000002", "919000000020", "919000000021"}));
    EXPECT_EQ(flagsOf(inst.db(), "101 A"), QStringList{"1"});
    EXPECT_EQ(flagsOf(inst.db(), "101 B"), QStringList{"3"});
}

// Both blocks have seven lines because an empty field keeps its line: the cleared city leaves a
// blank one between street and telephone. signatureBlock is given the database itself, so no
// settings reload is needed after writeBusiness.
TEST(SignatureTest, SevenLinesFromTheSettingsRow)
{
    kvtest::TestInstallation inst;
    EXPECT_EQ(signatureBlock(inst.db()), "   \r\nThanking you \r\nRegards \r\n\r\n\r\n\r\nTel:  Email: ");
    Business b;
    b.city.clear();
    writeBusiness(inst.db(), b);
    EXPECT_EQ(signatureBlock(inst.db()),
              "   \r\nThanking you \r\nRegards \r\nSunrise PG\r\n12, Lake Road\r\n"
              "\r\nTel: 020-5550100 Email: desk@sunrise.example");
    EXPECT_EQ(messageDate(QDate(2027, 3, 5)), "05-03-2027");
}

} // namespace
