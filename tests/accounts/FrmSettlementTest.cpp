/*
 * Drives the settlement form for a leaving tenant: choosing a bed loads the stay and its dates,
 * the deductions set the payout, and saving asks before it settles. The payout is the amount paid
 * less the total rent and both deductions, and the cheque amount follows it. A confirmed save
 * writes the Settelements row, sends the message, produces the document and leaves the bed vacant,
 * so the bed can be neither settled again nor offered after a reset.
 */
#include "AccountsFixture.h"
#include "core/Background.h"

#include "accounts/FrmSettlement.h"
#include "board/BoardRules.h"
#include "support/TestInstallation.h"
#include "ui/LimitBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

// Sets up two tenants who differ in what matters here: ASHA in 101 A has given notice and has paid
// 45000 in all, while RAVI in 101 B has given none. The screen is built later by open(), so a test
// can change the rows first.
struct SettlementScreen : ::testing::Test {
    kvtest::TestInstallation inst;
    RecordingSms sms;
    RecordingNavigator nav;
    // Declared last, so it is destroyed before the navigator and installation it uses.
    std::unique_ptr<FrmSettlement> screen;

    void SetUp() override
    {
        writeBusiness(inst.db(), Business{});
        inst.reloadSettings();
        sms.db = &inst.db();
        inst.ctx.navigator = &nav;
        // The two dates mark the notice as given. The second, 10 December, is not what the form
        // shows as leaving: it counts 30 days from the first and shows 31 December.
        addBed(inst.db(), "101", " A", "ASHA", "9800000001", QDate(2026, 12, 1), QDate(2026, 12, 10));
        addBed(inst.db(), "101", " B", "RAVI", "9800000002");
        admit(inst.db(),
              {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
        admit(inst.db(),
              {"101 B", "RAVI", "9800000002", "ravi@example.com", QDate(2026, 12, 1), QDate(2026, 12, 1),
               "2000", "3650", "Active", "2"});
        addReceipt(inst.db(), "101 A", "5000", 1, "Advance");
        addReceipt(inst.db(), "101 A", "40000", 1);
    }
    FrmSettlement& open()
    {
        screen = std::make_unique<FrmSettlement>(inst.ctx);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
        return *screen;
    }
    void chooseBed(const QString& bed)
    {
        QComboBox* room = screen->roomBox();
        room->setFocus();
        room->setCurrentIndex(room->findText(bed));
        // Enter is what confirms the bed and loads the tenant; setting the index only moves the
        // selection to it.
        kvtest::pressKey(room, Qt::Key_Return);
        QApplication::processEvents();
    }
    void replace(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        // Typing an empty text would send no keys and leave the old value selected, so this case
        // clears the box directly.
        if (text.isEmpty())
            box->clear();
        else
            kvtest::typeInto(box, text);
        // The payout is not worked out at once but by a timer after the edit. Reading it without
        // this wait would give the old figure.
        QTest::qWait(150); // the payout timer
    }
};

} // namespace

TEST_F(SettlementScreen, ChoosingABedShowsTheStayAndThePayoutFollowsTheDeductions)
{
    // A leftover row that opening the screen has to clear.
    inst.db().exec("INSERT INTO TempSettelements (RoomNo) VALUES ('9 Z')");
    open();
    EXPECT_EQ(nav.operations, QStringList{"Settelment Procedure"});
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM TempSettelements"), 0);
    EXPECT_EQ(screen->roomBox()->count(), 2);
    EXPECT_EQ(screen->deductionBox()->text(), "1000");
    EXPECT_EQ(screen->deduction1Box()->text(), "0");
    EXPECT_EQ(screen->bankBox()->text(), "STATE BANK OF INDIA");
    EXPECT_EQ(screen->saveButton()->text(), "  &Save");

    chooseBed("101 A");
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_EQ(screen->nameBox()->text(), "ASHA");
    EXPECT_EQ(screen->emailBox()->text(), "asha@example.com");
    EXPECT_EQ(screen->joiningBox()->date(), QDate(2026, 8, 10));
    EXPECT_EQ(screen->intimatedBox()->date(), QDate(2026, 12, 1));
    EXPECT_EQ(screen->leavingBox()->date(), QDate(2026, 12, 31));
    EXPECT_TRUE(screen->leavingBox()->isReadOnly());
    EXPECT_EQ(screen->depositBox()->text(), "5000");
    EXPECT_EQ(screen->totalRentBox()->text(), "43100");
    EXPECT_EQ(screen->amountPaidBox()->text(), "45000");
    // 45000 paid less 43100 rent less the 1000 deduction. The 5000 deposit is already part of the
    // amount paid and is not added again.
    EXPECT_EQ(screen->payoutBox()->text(), "900");
    EXPECT_EQ(screen->chequeAmountBox()->text(), "900");
    EXPECT_FALSE(screen->scheduleNote()->isVisibleTo(screen.get()));

    replace(screen->deduction1Box(), "500");
    // The second deduction of 500 also comes off: 900 - 500 = 400.
    EXPECT_EQ(screen->payoutBox()->text(), "400");
    EXPECT_EQ(screen->chequeAmountBox()->text(), "400");
    replace(screen->deductionBox(), "");
    // An emptied deduction counts as zero, so only the 500 is taken: 45000 - 43100 - 500 = 1400.
    EXPECT_EQ(screen->payoutBox()->text(), "1400");

    // A tenant who gave no notice: the box, then today and the notice period.
    chooseBed("101 B");
    // The full list is compared, so choosing 101 A above must not have raised a prompt.
    EXPECT_EQ(inst.prompt.texts(),
              QStringList{"RAVI is not yet intimated me, that he or she want to leave from here..."});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
    EXPECT_EQ(screen->intimatedBox()->date(), inst.clock.today());
    // Today, 15 December, plus the same 30 days.
    EXPECT_EQ(screen->leavingBox()->date(), QDate(2027, 1, 14));
}

// Answering No must leave the database untouched, and answering Yes must settle exactly once, even
// if save() is called again.
TEST_F(SettlementScreen, SaveAsksThenSettlesOnceAndTheBedLeavesTheList)
{
    open();
    chooseBed("101 A");
    replace(screen->chequeNoBox(), "004512");
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    inst.prompt.answerNext(PromptAnswer::No);
    kvtest::click(screen->saveButton());
    EXPECT_EQ(inst.prompt.last().text, QString::fromLatin1(kSettleQuestion));
    EXPECT_EQ(inst.prompt.last().buttons, PromptButtons::YesNo);
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Settelements"), 0);

    inst.prompt.answerNext(PromptAnswer::Yes);
    kvtest::click(screen->saveButton());
    const Rows s = inst.db().query("SELECT * FROM Settelements");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].text(u"FinalPayout"), "900");
    // Kept as text, so the leading zeros of the cheque number survive.
    EXPECT_EQ(s[0].text(u"ChequeNo"), "004512");
    EXPECT_EQ(s[0].text(u"BankName"), "STATE BANK OF INDIA");
    ASSERT_EQ(sms.sent().size(), 1u);
    EXPECT_EQ(sms.sent()[0].first, "9800000001");
    EXPECT_EQ(sms.sent()[0].second,
              "Dear ASHA , we would like to inform you that, we had settled ur account and ur "
              "full n final amount is Rs. 900 Thanking you");
    EXPECT_EQ(screen->progressSteps(),
              (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 40, 45, 55, 65, 70, 75, 85, 90, 95, 100}));
    // The document is shown and its path told.
    const QString pdf = inst.file("Documents/Settlements/101 A 15-Dec-2026.pdf");
    EXPECT_TRUE(QFile::exists(pdf));
    // This is the last prompt, so the path is told after the settle question.
    EXPECT_EQ(inst.prompt.last().text, pdf);
    ASSERT_NE(screen->viewer(), nullptr);
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM TempSettelements WHERE RoomNo = '101 A'"), 1);

    // Reads the beds as the board does: settling has turned 101 A vacant, and 101 B is unaffected.
    const board::BoardGrid grid = board::loadBoardGrid(inst.db(), inst.clock.today());
    ASSERT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.rows[0].state, board::BedState::Vacant);
    EXPECT_EQ(grid.rows[1].state, board::BedState::Occupied);

    // Whatever the screen shows next, the bed is no longer offered and a second save
    // writes nothing.
    screen->save();
    // Document work is finished before counting, so a row written late could not be missed.
    ASSERT_TRUE(kv::finishDocumentWork());
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Settelements"), 1);
    // The reset reads the bed list again, which leaves the one occupied bed.
    screen->reset();
    EXPECT_EQ(screen->roomBox()->count(), 1);
    EXPECT_EQ(screen->roomBox()->itemText(0), "101 B");
}

// A stay that outlasts the rent schedule still loads, but the form shows a note, because "Total
// Rent" stops at the schedule's last covered day.
TEST_F(SettlementScreen, ALongStayIsShownToTheOperator)
{
    // Both dates lie after 30 June 2027, where the schedule ends. RoomNo holds only the bed part
    // with its leading space, so ' A' picks out 101 A, the one such bed here.
    inst.db().exec(
        "UPDATE RoomGraph SET IntimatedOn = '2027-07-01', LeavingOn = '2027-08-01' WHERE RoomNo = ' A'");
    open();
    chooseBed("101 A");
    EXPECT_TRUE(screen->scheduleNote()->isVisibleTo(screen.get()));
    EXPECT_EQ(
        screen->scheduleNote()->text(),
        "The stay runs past the rent schedule: its last rent covers up to 30-Jun-2027, so no rent after that "
        "day is in \"Total Rent\".");
}
