/*
 * Drives the receipt form as an operator would, with real widgets and key or mouse events, and
 * reads the results back from the database, the recorded messages and prompts, and the document on
 * disk. A test opens the screen, picks Advance or Rent, then a bed and an amount, and saves.
 * Saving writes the receipt and shows a viewer over the form, while the document itself is made by
 * work that finishDocumentWork() waits for. Closing the viewer, or failing to write the document,
 * brings the screen back to the kind panel with its work table empty.
 */
#include "AccountsFixture.h"
#include "core/Background.h"

#include "accounts/FrmReciepts.h"
#include "support/TestInstallation.h"
#include "ui/LimitBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

// Holds a scratch installation with three occupied beds, one vacant bed and a single admitted
// tenant, ASHA in 101 A. The screen is not built here but by open(), so a test can first add the
// rows the screen must find when it starts.
struct RecieptsScreen : ::testing::Test {
    kvtest::TestInstallation inst;
    RecordingSms sms;
    RecordingNavigator nav;
    // Declared last, so it is destroyed first, while the navigator and the installation it was
    // given still exist.
    std::unique_ptr<FrmReciepts> screen;

    void SetUp() override
    {
        Business b;
        // Rent numbers start after this value, so the first rent receipt is 101. Advance receipts
        // count on their own.
        b.startRR = "100";
        writeBusiness(inst.db(), b);
        // Needed after writeBusiness: the context's settings have to be loaded again before the
        // screen sees the new start number.
        inst.reloadSettings();
        sms.db = &inst.db();
        inst.ctx.navigator = &nav;
        // Added out of order on purpose: the bed list must come out sorted, whatever the order of
        // the rows.
        addBed(inst.db(), "102", " A", "MEERA", "9800000003");
        addBed(inst.db(), "101", " B", "RAVI", "9800000002");
        addBed(inst.db(), "101", " A", "ASHA", "9800000001");
        // No tenant, so the bed is vacant and must not be offered.
        addBed(inst.db(), "103", " A");
        admit(inst.db(),
              {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
        // Receipt AR 1, which makes the next Advance number 2. Counts of Reciepts in the tests
        // below include this row.
        addReceipt(inst.db(), "101 A", "5000", 1, "Advance");
    }
    FrmReciepts& open()
    {
        screen = std::make_unique<FrmReciepts>(inst.ctx);
        screen->show();
        // Focus checks depend on this: hasFocus() is true only in the active window. Processing
        // events then lets the show and focus changes take effect.
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
        return *screen;
    }
    void key(QWidget* w, Qt::Key k)
    {
        kvtest::pressKey(w, k);
        // Lets a focus move or a queued reaction to the key happen before the test looks at the
        // screen.
        QApplication::processEvents();
    }
    // Picks a bed with the keyboard: Down until it is current, then Enter.
    void chooseBed(const QString& bed)
    {
        QComboBox* room = screen->roomBox();
        room->setFocus();
        // Limited to one press per list entry, so a bed that is not offered ends the loop and
        // fails the check below instead of looping forever. That check leaves this helper only;
        // the calling test goes on.
        for (int i = 0; i < room->count() && room->currentText() != bed; ++i)
            key(room, Qt::Key_Down);
        ASSERT_EQ(room->currentText(), bed);
        // Enter confirms the bed, fills in the tenant's figures and moves the focus to the amount.
        key(room, Qt::Key_Return);
    }
};

} // namespace

TEST_F(RecieptsScreen, OpensOnTheKindPanelWithTheOccupiedBedsAndAnEmptyWorkTable)
{
    // A row left over from earlier work: opening the screen must clear it.
    inst.db().exec("INSERT INTO TempReciepts (SerialNo) VALUES ('RR 1')");
    open();
    EXPECT_EQ(nav.operations, QStringList{"Reciepts...."});
    EXPECT_TRUE(screen->kindPanel()->isVisible());
    EXPECT_EQ(screen->advanceButton()->text(), "&Advance");
    EXPECT_EQ(screen->rentButton()->text(), "&Rent");
    EXPECT_EQ(screen->saveButton()->text(), " &Save");
    EXPECT_EQ(screen->editButton()->text(), " &Edit");
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM TempReciepts"), 0);
    QStringList beds;
    for (int i = 0; i < screen->roomBox()->count(); ++i)
        beds << screen->roomBox()->itemText(i);
    // Sorted, and without the vacant 103 A.
    EXPECT_EQ(beds, QStringList({"101 A", "101 B", "102 A"}));
    EXPECT_EQ(screen->dateBox()->date(), inst.clock.today());
    EXPECT_EQ(screen->dateBox()->displayFormat(), "dd-MMM-yyyy");
    EXPECT_EQ(screen->amountBox()->maxLength(), 9);
    EXPECT_EQ(screen->narrationBox()->maxLength(), 150);

    kvtest::click(screen->rentButton());
    EXPECT_FALSE(screen->kindPanel()->isVisible());
    // Start number 100 plus one, padded to four digits. The Advance number below is 0002, because
    // AR 1 exists and the start number for rent does not affect it.
    EXPECT_EQ(screen->numberBox()->text(), "0101");
    // Returns to the kind panel, where the other kind can be chosen.
    screen->reset();
    kvtest::click(screen->advanceButton());
    EXPECT_EQ(screen->numberBox()->text(), "0002");

    // Home goes back to the board.
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "CmdHome"));
    EXPECT_EQ(nav.homeShown, 1);
}

TEST_F(RecieptsScreen, AltHGoesHomeFromTheKindPanelAndFromTheForm)
{
    // Two " &Home" buttons on one screen make the mnemonic ambiguous: Qt then only moves the
    // focus between them and neither is pressed.
    FrmReciepts& s = open();
    // The key events go to QApplication::focusWidget(), which is null until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    QTest::qWait(300); // a mnemonic presses its button after a short animation
    EXPECT_EQ(nav.homeShown, 1);
    s.chooseKind(Series::Rent);
    QApplication::processEvents();
    // The focus widget is read again, because choosing a kind moved the focus into the form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    QTest::qWait(300);
    EXPECT_EQ(nav.homeShown, 2);
}

// Walks the whole form with Enter: date, bed, amount, narration, and Enter in the narration box
// saves. It then follows the receipt into the database, the message, the document and the viewer,
// up to the moment the viewer is closed.
TEST_F(RecieptsScreen, TheOperatorSavesARentReceiptWithTheKeyboard)
{
    open();
    kvtest::click(screen->rentButton());
    ASSERT_TRUE(screen->dateBox()->hasFocus());
    key(screen->dateBox(), Qt::Key_Return);
    ASSERT_TRUE(screen->roomBox()->hasFocus());
    chooseBed("101 A");
    ASSERT_TRUE(screen->amountBox()->hasFocus());
    EXPECT_EQ(screen->nameLabel()->text(), "ASHA");
    EXPECT_EQ(screen->mobileLabel()->text(), "9800000001");
    // Deposit 5000 and the rents due up to December against the 5000 paid.
    EXPECT_EQ(screen->receivableLabel()->text(), "48100");
    EXPECT_EQ(screen->receivedLabel()->text(), "5000");
    // 48100 receivable less 5000 received. The receivable is the 5000 deposit plus 43100 of rent.
    EXPECT_EQ(screen->balanceLabel()->text(), "43100");
    EXPECT_TRUE(screen->blinking());

    // The box filters while typing: the comma and the x are dropped, which leaves 1250.50.
    kvtest::typeInto(screen->amountBox(), "12,50.5x0");
    EXPECT_EQ(screen->amountBox()->text(), "1250.50");
    key(screen->amountBox(), Qt::Key_Return);
    ASSERT_TRUE(screen->narrationBox()->hasFocus());
    EXPECT_EQ(screen->wordsLabel()->text(), "Rupees One Thousand Two Hundred Fifty and Fifty Paise Only.");
    kvtest::typeInto(screen->narrationBox(), "December rent, cash!");
    EXPECT_EQ(screen->narrationBox()->text(), "December rent cash");
    // No button is pressed: this Enter is what saves the receipt.
    key(screen->narrationBox(), Qt::Key_Return);

    const Rows rows = inst.db().query("SELECT * FROM Reciepts WHERE Type = 'Rent'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"SerialNo"), "RR 101");
    EXPECT_EQ(rows[0].text(u"Amount"), "1250.50");
    EXPECT_EQ(rows[0].text(u"Narration"), "December rent cash");
    EXPECT_EQ(rows[0].text(u"AmountinWords"), "Rupees One Thousand Two Hundred Fifty and Fifty Paise Only.");
    ASSERT_EQ(sms.sent().size(), 1u);
    EXPECT_EQ(sms.sent()[0].first, "9800000001");
    // Compared in full, so the wording and even the two spaces after "Rs." are fixed by this test.
    EXPECT_EQ(sms.sent()[0].second,
              "Dear ASHA We confirmed to have received a sum of Rs.  1250.50 , vide Receipt No "
              "RR 101 Dated : 15-12-2026 Thank U.");
    EXPECT_EQ(screen->progressSteps(),
              (std::vector<int>{0, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 65, 75, 85, 90, 95, 100}));
    // The printed receipt stays over the screen, made from the work table, until closed.
    ASSERT_NE(screen->viewer(), nullptr);
    EXPECT_TRUE(screen->viewer()->isVisible());
    // The file name pads the number to four digits and has no space, while the serial number in
    // the row is "RR 101".
    EXPECT_TRUE(QFile::exists(inst.file("Documents/Receipts/RR0101.pdf")));
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM TempReciepts WHERE SerialNo = 'RR 101'"), 1);
    EXPECT_TRUE(inst.prompt.shown.empty());
    // Save stays disabled while the viewer is up, so the same receipt cannot be saved a second
    // time from behind it.
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    // The viewer closes on the release of the left button over PicFront, so a hand-made release
    // event is enough and no press is sent.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(kvtest::child<QWidget>(screen->viewer(), "PicFront"), &release);
    QApplication::processEvents();
    EXPECT_EQ(screen->viewer(), nullptr);
    EXPECT_TRUE(screen->kindPanel()->isVisible());
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM TempReciepts"), 0);
}

// The receipt is shown while its file is written: when the file cannot be written, the
// operator is told, the panel goes and the screen is fresh again; the receipt stays saved.
TEST_F(RecieptsScreen, AReceiptWhoseFileCannotBeWrittenIsToldAndItsPanelGoes)
{
    // A directory that is not empty now stands where the PDF should go, so no file can be written
    // under that name.
    ASSERT_TRUE(QDir().mkpath(inst.file("Documents/Receipts/RR0101.pdf/in the way")));
    open();
    kvtest::click(screen->rentButton());
    chooseBed("101 A");
    kvtest::typeInto(screen->amountBox(), "1000");
    screen->save();
    EXPECT_NE(screen->viewer(), nullptr); // on view before the file is there
    // Waits for the document work. The failure is reported during this call, which is why the
    // viewer exists before it and is gone after it.
    ASSERT_TRUE(kv::finishDocumentWork());
    EXPECT_EQ(screen->viewer(), nullptr);
    ASSERT_EQ(inst.prompt.texts().size(), 1);
    EXPECT_TRUE(inst.prompt.texts()[0].startsWith("Receipt RR 101 is saved, but its document could not be made: "))
        << inst.prompt.texts()[0].toStdString();
    EXPECT_TRUE(screen->kindPanel()->isVisible());
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Reciepts WHERE SerialNo = 'RR 101'"), 1);
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM TempReciepts"), 0);
}

// The three saves fail in turn: no bed, no amount, then an amount with three decimals. The first
// two just move the focus without a message; only the bad amount raises a prompt, so exactly one
// is recorded at the end.
TEST_F(RecieptsScreen, EmptyBedOrAmountMovesTheCursorAndBadAmountsAreRefused)
{
    open();
    kvtest::click(screen->advanceButton());
    screen->save();
    EXPECT_TRUE(screen->roomBox()->hasFocus());
    chooseBed("101 B");
    screen->save();
    EXPECT_TRUE(screen->amountBox()->hasFocus());
    kvtest::typeInto(screen->amountBox(), "12.345");
    screen->save();
    EXPECT_EQ(inst.prompt.texts(), QStringList{QString::fromLatin1(kBadAmount)});
    // The one row is the fixture's AR 1; nothing was added.
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Reciepts"), 1);
    EXPECT_TRUE(inst.prompt.shown.size() == 1 && sms.sent().empty());
}

// The edit list offers each Advance receipt, even a cancelled one or one whose bed is vacant; the
// refusal comes when it is loaded. Update is enabled only once a receipt has loaded together with
// its own bed.
TEST_F(RecieptsScreen, EditLoadsAReceiptOfItsOwnBedOnly)
{
    addReceipt(inst.db(), "101 A", "700", 12, "Advance", "No");
    addReceipt(inst.db(), "103 A", "900", 13, "Advance"); // its bed is vacant now
    open();
    kvtest::click(screen->advanceButton());
    kvtest::click(screen->editButton());
    EXPECT_TRUE(screen->serialList()->isVisible());
    EXPECT_FALSE(screen->numberBox()->isVisible());
    EXPECT_EQ(screen->saveButton()->text(), "&Update");
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    QStringList serials;
    for (int i = 0; i < screen->serialList()->count(); ++i)
        serials << screen->serialList()->itemText(i);
    EXPECT_EQ(serials, QStringList({"AR 1", "AR 12", "AR 13"}));

    // A cancelled receipt is not loaded.
    screen->serialList()->setCurrentIndex(1);
    // Emitted by hand, because setCurrentIndex() does not send activated(); Qt keeps that signal
    // for choices made by the user.
    emit screen->serialList()->activated(1);
    EXPECT_EQ(inst.prompt.last().text,
              "Receipt AR 12 was cancelled when its tenant settled; a cancelled receipt cannot be edited.");
    EXPECT_FALSE(screen->saveButton()->isEnabled());

    // A receipt whose bed is vacant: the box, the data shown, no update.
    emit screen->serialList()->activated(2);
    EXPECT_EQ(inst.prompt.last().text, "Unable to retrive data");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Critical);
    EXPECT_EQ(screen->amountBox()->text(), "900");
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    // Otherwise a receipt of 103 A could be moved to another tenant by picking a new bed.
    chooseBed("101 A"); // another bed does not take the receipt
    EXPECT_FALSE(screen->saveButton()->isEnabled());

    // An earlier refusal does not block the form: a valid receipt still loads and enables Update.
    emit screen->serialList()->activated(0);
    EXPECT_EQ(screen->roomBox()->currentText(), "101 A");
    EXPECT_EQ(screen->numberBox()->text(), "0001");
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    screen->amountBox()->setText("5500");
    screen->save();
    ASSERT_TRUE(kv::finishDocumentWork());
    const Rows rows = inst.db().query("SELECT * FROM Reciepts WHERE SerialNo = 'AR 1'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"Amount"), "5500");
    // The row was changed in place: one row, the same number, and the words made anew from 5500.
    EXPECT_EQ(rows[0].integer(u"SerialNumber"), 1);
    EXPECT_EQ(rows[0].text(u"AmountinWords"), "Rupees Five Thousand Five Hundred Only.");
    // AR 12 belongs to the same bed, so an update that went by bed instead of serial number would
    // show here.
    EXPECT_EQ(inst.db().first("SELECT Amount FROM Reciepts WHERE SerialNo = 'AR 12'").text(u"Amount"), "700");
}

// Numbers run on past 32767: the receipt, its row and its document name carry 32768.
TEST_F(RecieptsScreen, NumbersRunOnPastTheSixteenBitRange)
{
    // The highest number in use counts, not the start number: 32767 is followed by 32768 although
    // rent starts at 100.
    addReceipt(inst.db(), "101 A", "10", 32767);
    open();
    kvtest::click(screen->rentButton());
    EXPECT_EQ(screen->numberBox()->text(), "32768");
    chooseBed("101 A");
    kvtest::typeInto(screen->amountBox(), "10");
    screen->save();
    ASSERT_TRUE(kv::finishDocumentWork());
    // Looked up by the numeric column, which shows that 32768 is stored whole there and not just
    // in the serial text.
    const Row r = inst.db().first("SELECT * FROM Reciepts WHERE SerialNumber = 32768");
    EXPECT_EQ(r.text(u"SerialNo"), "RR 32768");
    EXPECT_EQ(r.text(u"Type"), "Rent");
    EXPECT_TRUE(QFile::exists(inst.file("Documents/Receipts/RR32768.pdf")));
    ASSERT_EQ(sms.sent().size(), 1u);
    EXPECT_TRUE(sms.sent()[0].second.contains("vide Receipt No RR 32768 Dated"))
        << sms.sent()[0].second.toStdString();
}

TEST_F(RecieptsScreen, AFullSeriesIsToldAndNothingIsSaved)
{
    // Uses up the last number of the rent series. Choosing Rent then shows the message and leaves
    // the number box empty, and a save from that state must do nothing.
    addReceipt(inst.db(), "101 A", "10", kLastReceiptNumber);
    open();
    kvtest::click(screen->rentButton());
    EXPECT_EQ(inst.prompt.last().text, seriesFullMessage(Series::Rent));
    EXPECT_EQ(screen->numberBox()->text(), "");
    chooseBed("101 A");
    kvtest::typeInto(screen->amountBox(), "10");
    screen->save();
    ASSERT_TRUE(kv::finishDocumentWork());
    // The fixture's AR 1 and the row added above.
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Reciepts"), 2);
    EXPECT_TRUE(sms.sent().empty());
}
