/*
 * Works the room setup screen with keys, focus changes and clicks, then compares what it shows
 * with what it stored. A room has one row for each person in RoomBasics and in RoomGraph, tied
 * together by MasterRoomNo. Leaving the room number field decides whether the screen stays in
 * new-room mode or loads and locks a stored room, and save() follows that mode. The fixture tests
 * own the screen directly and read its messages from inst.prompt. The navigation tests let a
 * MainWindow create it, because they depend on switching screens and on mouse events sent to the
 * window.
 */
#include "setup/FrmRoomSetup.h"
#include "setup/RoomStore.h"

#include "ui/LimitBox.h"
#include "ui/MainWindow.h"
#include "ui/Style.h"
#include "support/TestInstallation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::setup;
using kvtest::TestInstallation;

namespace {

// Compared in full with the help line after a save, including the blank at the end.
const QString kSaved = "Hoooorrrreeeeyyyyyy new data is saved and ready to use. ";

struct RoomSetupScreen : ::testing::Test {
    // Must stay declared before the screen. Members are destroyed in reverse order, so the screen
    // goes first and the context it was built with is still there while it does.
    TestInstallation inst;
    std::unique_ptr<FrmRoomSetup> screen;

    FrmRoomSetup& open()
    {
        screen = std::make_unique<FrmRoomSetup>(inst.ctx);
        screen->show();
        // hasFocus() is false for widgets in a window that is not active, so without this line the
        // focus checks would fail and focus events would not arrive.
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
        return *screen;
    }
    void enter(QWidget* w)
    {
        kvtest::pressKey(w, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Selecting first lets the first typed character replace the old text. An empty text types
    // nothing and so leaves the old one in place; a caller that wants an empty box clears it as
    // well.
    void replace(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        kvtest::typeInto(box, text);
    }
    // A table name cannot be bound as an SQL parameter, so it is joined in from a literal, while
    // the room number is bound. RoomNo holds a blank and the bed letter, such as " A" or " B", so
    // the rows come in bed order and index 0 is bed A.
    Rows rows(const char* table, const QString& no)
    {
        return inst.db().query(
            std::string("SELECT * FROM ") + table + " WHERE MasterRoomNo = ? ORDER BY RoomNo", {no});
    }
    // Stores a room through RoomStore without the screen, so it has the same rows in both tables
    // as one entered by hand. When the ASSERT fails it leaves only this helper, and the calling
    // test goes on.
    void addRoom(const QString& no, int persons, const QString& image = QString())
    {
        RoomDetails d;
        d.roomNo = no;
        d.roomType = "3 Sharing";
        d.rent = "4000";
        d.advance = "8000";
        d.facilities = "Fan";
        d.notes = "near stairs";
        d.imageRef = image;
        d.negotiable = true;
        ASSERT_EQ(RoomStore(inst.db()).save(d, QString::number(persons), false), RoomSaveResult::Saved);
    }
};

} // namespace

TEST_F(RoomSetupScreen, OpensEmptyInNewRoomMode)
{
    // Stored before the screen opens, because the list of room types comes from the rooms already
    // there. The type is offered but not chosen.
    addRoom("1", 1);
    open();
    EXPECT_EQ(screen->roomNo()->text(), "0");
    EXPECT_EQ(screen->advance()->text(), "0");
    EXPECT_EQ(screen->rent()->text(), "0");
    EXPECT_EQ(screen->persons()->text(), "");
    EXPECT_EQ(screen->saveButton()->text(), " &Save      ");
    EXPECT_TRUE(screen->bedList()->isHidden());
    EXPECT_TRUE(screen->viewImageButton()->isHidden());
    EXPECT_EQ(screen->roomType()->count(), 1);
    EXPECT_EQ(screen->roomType()->itemText(0), "3 Sharing");
    EXPECT_EQ(screen->roomType()->currentText(), "");
    EXPECT_EQ(screen->roomNo()->maxLength(), 10);
    EXPECT_EQ(screen->persons()->maxLength(), 2);
    EXPECT_EQ(screen->advance()->maxLength(), 8);
    EXPECT_EQ(screen->helpRotator()->nextInterval(), 30000);
}

TEST_F(RoomSetupScreen, FieldsTakeOnlyTheirCharacters)
{
    open();
    struct Case {
        QLineEdit* box;
        QString typed, kept;
    };
    // The advance loses its comma and dot, which leaves 12345678901, and is cut at eight
    // characters to 12345678. The room number is full after the ten characters 10/1(a)[b], so the
    // x is stopped by the length and not because it is a letter. The rent keeps six of seven typed
    // digits.
    const Case cases[] = {
        {screen->rent(), "4.5,00000", "450000"}, // before a person count proposes a rent
        {screen->roomNo(), "1-0/1(a)[b]|x.", "10/1(a)[b]"},
        {screen->persons(), "2a5", "25"},
        {screen->advance(), "12,345.678901", "12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        // Some of these boxes open with a 0, which would otherwise remain in the text and use up
        // one of the allowed characters.
        c.box->clear();
        kvtest::typeInto(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.kept);
    }
}

TEST_F(RoomSetupScreen, EnterWalksTheFieldsAndSavesANewRoom)
{
    open();
    replace(screen->roomNo(), "101");
    enter(screen->roomNo());
    EXPECT_TRUE(screen->roomType()->hasFocus());
    EXPECT_EQ(screen->helpLine()->text(), "What is Room Type ? 2 Sharing ? 3 Sharing ? Deluxe ? AC ?");
    kvtest::typeInto(screen->roomType(), "2 Sharing");
    enter(screen->roomType());
    // An ASSERT, not an EXPECT: if Enter had gone to the wrong field, the steps after this one
    // would fill in the wrong boxes and their failures would say little.
    ASSERT_TRUE(screen->persons()->hasFocus());
    kvtest::typeInto(screen->persons(), "3");
    enter(screen->persons());
    ASSERT_TRUE(screen->advance()->hasFocus());
    replace(screen->advance(), "9000");
    enter(screen->advance());
    ASSERT_TRUE(screen->rent()->hasFocus());
    EXPECT_EQ(screen->rent()->text(), "3000"); // proposed from the advance
    enter(screen->rent());
    ASSERT_TRUE(screen->facilities()->hasFocus());
    kvtest::typeInto(screen->facilities(), "AC");
    enter(screen->facilities());
    ASSERT_TRUE(screen->notes()->hasFocus());
    EXPECT_EQ(screen->facilities()->toPlainText(), "AC"); // Enter moved on, no new line
    kvtest::typeInto(screen->notes(), "quiet");
    enter(screen->notes());
    ASSERT_TRUE(screen->ladies()->hasFocus());
    screen->ladies()->setChecked(true);
    enter(screen->ladies());
    ASSERT_TRUE(screen->negotiable()->hasFocus());
    // Enter on the last field saves the room; no button is clicked in this test.
    enter(screen->negotiable());

    const Rows basics = rows("RoomBasics", "101");
    const Rows beds = rows("RoomGraph", "101");
    // Three persons give three rows in both tables, with the bed letters A to C.
    ASSERT_EQ(basics.size(), 3u);
    ASSERT_EQ(beds.size(), 3u);
    EXPECT_EQ(basics[0].text(u"Rent"), "3000");
    EXPECT_EQ(basics[0].text(u"Advance"), "9000");
    EXPECT_EQ(basics[2].text(u"RoomNo"), " C");
    EXPECT_EQ(basics[1].text(u"Notes"), "quiet");
    EXPECT_EQ(basics[1].text(u"ImageNo"), "");
    EXPECT_EQ(beds[2].text(u"Reservedfor"), "Yes");
    EXPECT_EQ(beds[2].text(u"Vacant"), "Yes");
    // The screen starts again, empty, with the saved line and the new type offered.
    EXPECT_EQ(screen->helpLine()->text(), kSaved);
    EXPECT_EQ(screen->roomNo()->text(), "0");
    EXPECT_EQ(screen->persons()->text(), "");
    EXPECT_FALSE(screen->existingRoom());
    // The database held no room before this one, so its type is the only entry and stands at index
    // 0.
    EXPECT_EQ(screen->roomType()->findText("2 Sharing"), 0);
    // Success is told in the help line alone. A message box would have been recorded here.
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST_F(RoomSetupScreen, ZeroOrEmptyRoomNumberKeepsTheCursor)
{
    open();
    // "00" is refused like "0", so comparing the text with "0" alone would not be enough.
    for (const QString& typed : {QString("0"), QString("00"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        replace(screen->roomNo(), typed);
        if (typed.isEmpty())
            screen->roomNo()->clear();
        enter(screen->roomNo());
        QApplication::processEvents();
        EXPECT_TRUE(screen->roomNo()->hasFocus());
    }
    // Saving without a room number stores nothing and says nothing.
    screen->save();
    EXPECT_TRUE(screen->roomNo()->hasFocus());
    EXPECT_TRUE(inst.db().query("SELECT * FROM RoomBasics").empty());
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST_F(RoomSetupScreen, ExistingRoomLoadsAndIsRewrittenWithoutTouchingItsBeds)
{
    addRoom("A12", 2, "\\RoomImage\\A12.png");
    // Puts a real file where the stored reference points: \RoomImage\A12.png stands for
    // RoomImage/A12.png below the installation folder.
    QImage pic(40, 30, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    ASSERT_TRUE(pic.save(inst.file("RoomImage/A12.png")));
    // Gives bed B a resident, so that beds built anew by the update would show up through the lost
    // name. RoomNo alone is enough to find the bed because this is the only room.
    inst.db().exec("UPDATE RoomGraph SET Vacant = 'No', StudentName = 'MEENA' WHERE RoomNo = ' B'");
    open();
    // Typed in lower case, the number must still find the room stored as A12, and the field then
    // shows the stored spelling.
    replace(screen->roomNo(), "a12");
    enter(screen->roomNo());

    ASSERT_TRUE(screen->existingRoom());
    EXPECT_EQ(screen->roomNo()->text(), "A12");
    // A loaded room keeps its number and its person count, since an update rewrites the rows under
    // that number and adds or removes no beds.
    EXPECT_FALSE(screen->roomNo()->isEnabled());
    EXPECT_EQ(screen->persons()->text(), "2");
    EXPECT_FALSE(screen->persons()->isEnabled());
    EXPECT_EQ(screen->saveButton()->text(), "&Update");
    EXPECT_EQ(screen->roomType()->currentText(), "3 Sharing");
    EXPECT_EQ(screen->rent()->text(), "4000");
    EXPECT_EQ(screen->advance()->text(), "8000");
    EXPECT_EQ(screen->notes()->toPlainText(), "near stairs");
    EXPECT_FALSE(screen->ladies()->isChecked());
    EXPECT_TRUE(screen->negotiable()->isChecked());
    EXPECT_FALSE(screen->picture()->pixmap().isNull());
    QTreeWidget* list = screen->bedList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The text is the master number followed by RoomNo, whose leading blank separates the two:
    // "A12" and " B".
    EXPECT_EQ(list->topLevelItem(1)->text(0), "A12 B");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "3 Sharing");
    EXPECT_EQ(list->topLevelItem(1)->text(4), "4000");
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(list->headerItem()->text(2), "Type");

    // "&View Image" turns between the list and the picture.
    ASSERT_TRUE(screen->viewImageButton()->isVisible());
    kvtest::click(screen->viewImageButton());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(screen->picture()->isVisible());
    EXPECT_EQ(screen->viewImageButton()->text(), "View Grid");
    kvtest::click(screen->viewImageButton());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(screen->viewImageButton()->text(), "&View Image");

    // Room Type goes on to Advance while the person count is fixed.
    screen->roomType()->setFocus();
    enter(screen->roomType());
    EXPECT_TRUE(screen->advance()->hasFocus());
    // Set without giving Rent the focus. Entering the field would propose 8000 / 2 = 4000 and
    // replace the value to be saved.
    screen->rent()->setText("4200");
    screen->save();
    const Rows basics = rows("RoomBasics", "A12");
    ASSERT_EQ(basics.size(), 2u);
    EXPECT_EQ(basics[0].text(u"Rent"), "4200");
    EXPECT_EQ(basics[1].text(u"ImageNo"), "\\RoomImage\\A12.png"); // picture kept
    const Rows beds = rows("RoomGraph", "A12");
    ASSERT_EQ(beds.size(), 2u);
    // An update writes the new rent to RoomBasics only. The beds keep their 4000, and with it bed
    // B keeps its resident.
    EXPECT_EQ(beds[0].text(u"Rent"), "4000");
    EXPECT_EQ(beds[1].text(u"StudentName"), "MEENA");
    EXPECT_EQ(screen->helpLine()->text(), kSaved);
    EXPECT_FALSE(screen->existingRoom());
}

TEST_F(RoomSetupScreen, SavingAUsedNumberAsNewLoadsThatRoomInstead)
{
    addRoom("7", 2);
    open();
    screen->roomNo()->setText("7"); // set without leaving the field
    screen->persons()->setText("4");
    // The lookup made on leaving Room No has not run, so the screen still takes 7 for a new room
    // and save() has to find the clash itself. It adds no rows and loads the stored room, whose 2
    // persons replace the typed 4.
    screen->save();
    EXPECT_EQ(rows("RoomBasics", "7").size(), 2u);
    EXPECT_EQ(rows("RoomGraph", "7").size(), 2u);
    EXPECT_TRUE(screen->existingRoom());
    EXPECT_EQ(screen->persons()->text(), "2");
}

TEST_F(RoomSetupScreen, TwentySixPersonsAreRefused)
{
    open();
    replace(screen->roomNo(), "B2");
    kvtest::typeInto(screen->persons(), "26");
    screen->save();
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text, "Sorry Max person in one Room is allowed only 25");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Critical);
    EXPECT_TRUE(inst.db().query("SELECT * FROM RoomBasics").empty());
    EXPECT_TRUE(inst.db().query("SELECT * FROM RoomGraph").empty());
    EXPECT_EQ(screen->roomNo()->text(), "B2"); // nothing is lost

    // 25 is the highest accepted count. The beds then run from A to Y, the 25th letter.
    replace(screen->persons(), "25");
    screen->save();
    const Rows beds = rows("RoomGraph", "B2");
    ASSERT_EQ(beds.size(), 25u);
    EXPECT_EQ(beds.back().text(u"RoomNo"), " Y");
}

TEST_F(RoomSetupScreen, AFailedSaveSaysSoAndKeepsTheScreen)
{
    // Only bed inserts fail, yet RoomBasics must be empty afterwards too: a room may not be left
    // behind without its beds.
    inst.db().exec(
        "CREATE TRIGGER nobeds BEFORE INSERT ON RoomGraph BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    open();
    replace(screen->roomNo(), "9");
    screen->persons()->setText("2");
    screen->save();
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Critical);
    EXPECT_TRUE(inst.prompt.last().text.startsWith("The room could not be saved: "));
    EXPECT_TRUE(inst.db().query("SELECT * FROM RoomBasics").empty());
    EXPECT_EQ(screen->roomNo()->text(), "9");
    EXPECT_EQ(screen->persons()->text(), "2");
}

TEST_F(RoomSetupScreen, RentProposalOnEnteringRent)
{
    open();
    struct Case {
        QString advance, persons, before, after;
    };
    // The proposal is the advance divided by the persons: 6000 / 2 gives 3000, and 6000 / 7 is
    // written with fifteen significant digits. With no count or a count of 0 there is nothing to
    // divide by, so the 4500 already there stays.
    const Case cases[] = {
        {"6000", "2", "0", "3000"},
        {"6000", "7", "0", "857.142857142857"},
        {"6000", "", "4500", "4500"},
        {"6000", "0", "4500", "4500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.advance + "/" + c.persons).toStdString());
        screen->advance()->setText(c.advance);
        screen->persons()->setText(c.persons);
        screen->rent()->setText(c.before);
        // The proposal is made when Rent receives the focus. A box that already has it gets no new
        // focus event, so from the second case on the focus must first go elsewhere.
        screen->advance()->setFocus();
        QApplication::processEvents();
        screen->rent()->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(screen->rent()->text(), c.after);
    }
    // A proposed fraction can be shortened, but no decimal point is typed into a rent.
    screen->persons()->setText("7");
    screen->advance()->setFocus();
    screen->rent()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(screen->rent()->text(), "857.142857142857");
    // Drops a selection, if there is one, and puts the cursor at the end. With the whole text
    // selected, Backspace would empty the box and not shorten the fraction by one digit.
    screen->rent()->end(false);
    kvtest::pressKey(screen->rent(), Qt::Key_Backspace);
    EXPECT_EQ(screen->rent()->text(), "857.14285714285");
    screen->rent()->selectAll();
    QTest::keyClicks(screen->rent(), "857");
    EXPECT_EQ(screen->rent()->text(), "857");
    // The cursor stands behind 857. The dot is dropped and the 5 is added, which makes 8575.
    QTest::keyClicks(screen->rent(), ".5");
    EXPECT_EQ(screen->rent()->text(), "8575");
}

TEST_F(RoomSetupScreen, BrowseCopiesThePictureUnderTheRoomNumber)
{
    open();
    QTemporaryDir pics;
    const QString chosen = pics.filePath("front view.jpg");
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(chosen, "JPG"));
    int asked = 0;
    QString answer = chosen;
    // Takes the place of the file dialog, which would wait for a user. It holds references to the
    // local variables asked and answer, so it may be called only while this test runs; changing
    // answer later changes what the next call returns.
    screen->setPictureChooser([&](QWidget*, const QString& filter) {
        ++asked;
        EXPECT_TRUE(filter.endsWith("|PNG Images (*.png)|*.png"));
        return answer;
    });
    // The picture is named after the room: without a number the dialog does not open.
    screen->roomNo()->clear();
    screen->browsePicture();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(screen->roomNo()->hasFocus());

    replace(screen->roomNo(), "G(1)");
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "AButton3"));
    EXPECT_EQ(asked, 1);
    // The name comes from the room and the extension from the chosen file, so "front view.jpg" is
    // kept as G(1).jpg. The reference is written with backslashes, while the file itself lies in
    // RoomImage below the installation folder.
    EXPECT_EQ(screen->pictureReference(), "\\RoomImage\\G(1).jpg");
    EXPECT_TRUE(QFile::exists(inst.file("RoomImage/G(1).jpg")));
    EXPECT_FALSE(screen->picture()->pixmap().isNull());

    answer.clear(); // cancelled: nothing changes
    screen->browsePicture();
    EXPECT_EQ(screen->pictureReference(), "\\RoomImage\\G(1).jpg");

    screen->persons()->setText("1");
    screen->save();
    EXPECT_EQ(rows("RoomBasics", "G(1)").at(0).text(u"ImageNo"), "\\RoomImage\\G(1).jpg");
}

TEST_F(RoomSetupScreen, HelpTextsAndPictureFollowTheCursor)
{
    open();
    // Several help texts contain the room number, so one is needed before the walk. The texts are
    // compared letter by letter, and a new wording on the screen has to be entered here too.
    replace(screen->roomNo(), "101");
    struct Case {
        QWidget* field;
        QString text;
        int image; // -1: unchanged
    };
    // The order matters. A -1 is compared with the picture left by the step before it, and a step
    // needs a field that does not have the focus yet; Room No has it at the start and therefore
    // comes last.
    const Case cases[] = {
        {screen->roomType(), "What is Room Type ? 2 Sharing ? 3 Sharing ? Deluxe ? AC ?", 1},
        {screen->persons(),
         "How many perosns going to stay in room no 101 I will add Bed Number, you dont worry. "
         "Just provide me how many peoples.",
         0},
        {screen->advance(), "How much Advance you want to take from each person in Room No 101", 1},
        {screen->rent(), "How much Rent you want to take from each person in Room No 101", 0},
        {screen->facilities(), " What are the facilities your going to provide ? AC, TV, Fridge, etc etc ",
         1},
        {screen->notes(),
         " What extra you want me to store in software ? this is only shown here no where else.", 0},
        {screen->ladies(), " Do you want me to resereve Room No 101 for Ladies ? ", -1},
        {screen->negotiable(),
         " You like Negotiation ??? If you allow me to do then will book room in lower rate ..", -1},
        {screen->roomNo(), "Please provide Room No", -1},
    };
    int lastImage = screen->helpImageShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        c.field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(screen->helpLine()->text(), c.text);
        const int expected = c.image < 0 ? lastImage : c.image;
        EXPECT_EQ(screen->helpImageShown(), expected);
        lastImage = expected;
    }
    HelpRotator* r = screen->helpRotator();
    // Moves the rotator on by hand, so the test need not wait. The first step shows the fill text
    // and raises the interval from the 30000 of a new screen to 60000, the second shows the care
    // text.
    r->advance();
    EXPECT_EQ(screen->helpLine()->text(), HelpRotator::fillText());
    EXPECT_EQ(r->nextInterval(), 60000);
    r->advance();
    EXPECT_EQ(screen->helpLine()->text(), HelpRotator::careText());
}

TEST_F(RoomSetupScreen, RefreshEmptiesTheScreen)
{
    addRoom("5", 1);
    open();
    // A stored room is loaded first, because only then are there locked fields, a visible bed list
    // and a changed button for Refresh to undo.
    replace(screen->roomNo(), "5");
    enter(screen->roomNo());
    ASSERT_TRUE(screen->existingRoom());
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "AButton2"));
    EXPECT_FALSE(screen->existingRoom());
    // If the two fields stayed locked, no other room could be entered after a refresh.
    EXPECT_TRUE(screen->roomNo()->isEnabled());
    EXPECT_TRUE(screen->persons()->isEnabled());
    EXPECT_EQ(screen->roomNo()->text(), "0");
    EXPECT_EQ(screen->notes()->toPlainText(), "");
    EXPECT_TRUE(screen->bedList()->isHidden());
    EXPECT_EQ(screen->saveButton()->text(), " &Save      ");
}

TEST(RoomSetupNavigation, OpensWithItsOperationAndHomeReturnsToTheSystemScreen)
{
    TestInstallation inst;
    // The window builds its screens through these functions, so they are registered before it is
    // asked to open one. The System entry is a bare widget, since only its object name is checked.
    inst.ctx.screens[kv::Screen::RoomSetup] = createRoomSetupScreen;
    inst.ctx.screens[kv::Screen::System] = [](AppContext&) {
        auto* s = new QWidget;
        s->setObjectName("frmBackup");
        return s;
    };
    MainWindow w(inst.ctx);
    ASSERT_TRUE(w.load());
    ASSERT_TRUE(w.open(kv::Screen::RoomSetup));
    EXPECT_EQ(w.operation(), "Room Additions....");
    kvtest::click(kvtest::child<QPushButton>(w.currentScreen(), "AButton1"));
    // Asked for again after the click, because Home has put another screen in place of the one
    // that held the button.
    ASSERT_NE(w.currentScreen(), nullptr);
    EXPECT_EQ(w.currentScreen()->objectName(), "frmBackup");
}

// Clicks through the window, as the mouse does: the press, the focus change it causes and
// the release all go through the window's own event handling.
static void clickOnWindow(QWidget* top, QWidget* target)
{
    // The event goes to the native window, so the point must be in the coordinates of top.
    // windowHandle() is null until the native window exists, which is why callers show the window
    // and wait for it first.
    const QPoint at = target->mapTo(top, target->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

TEST(RoomSetupNavigation, AfterUpdatingAnExistingRoomTheMouseStillWorks)
{
    TestInstallation inst;
    RoomDetails d;
    d.roomNo = "7";
    d.roomType = "2 Sharing";
    d.rent = "3000";
    ASSERT_EQ(RoomStore(inst.db()).save(d, "2", false), RoomSaveResult::Saved);
    inst.ctx.screens[kv::Screen::RoomSetup] = createRoomSetupScreen;
    inst.ctx.screens[kv::Screen::System] = [](AppContext&) {
        auto* s = new QWidget;
        s->setObjectName("frmBackup");
        return s;
    };
    MainWindow w(inst.ctx);
    ASSERT_TRUE(w.load());
    w.resize(1366, 768);
    w.show();
    QApplication::setActiveWindow(&w);
    // Clicks are sent to the native window at positions taken from the layout, so both have to be
    // ready before the first one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.open(kv::Screen::RoomSetup));
    auto* screen = qobject_cast<FrmRoomSetup*>(w.currentScreen());
    ASSERT_NE(screen, nullptr);

    // The operator types the room number and clicks on "No of Person": the room loads and
    // that very field becomes locked under the mouse.
    screen->roomNo()->setFocus();
    screen->roomNo()->selectAll();
    kvtest::typeInto(screen->roomNo(), "7");
    clickOnWindow(&w, screen->persons());
    QApplication::processEvents();
    ASSERT_TRUE(screen->existingRoom());
    EXPECT_FALSE(screen->persons()->isEnabled());
    EXPECT_FALSE(screen->roomNo()->isEnabled());
    // Locked fields look locked under the program's style.
    const QString styleBefore = qApp->styleSheet();
    kv::applyAppStyle(*qApp);
    // Reads one pixel, six in from the right edge at half height, to compare the inside of the
    // fields and not their borders. Rent stays editable and is the reference for both locked
    // fields.
    auto inside = [](QWidget* f) { return f->grab().toImage().pixelColor(f->width() - 6, f->height() / 2); };
    EXPECT_NE(inside(screen->roomNo()), inside(screen->rent())) << "a locked field looks editable";
    EXPECT_NE(inside(screen->persons()), inside(screen->rent())) << "a locked field looks editable";
    // The style sheet belongs to the whole application, so leaving it set would change how later
    // tests in this process run.
    qApp->setStyleSheet(styleBefore);

    // The field locked during the earlier click must not keep the mouse to itself, or neither this
    // click nor the one on Home would reach its button. The caption going back to Save shows that
    // the update went through and the screen was emptied.
    clickOnWindow(&w, screen->saveButton()); // Update
    EXPECT_EQ(screen->saveButton()->text(), " &Save      ");
    clickOnWindow(&w, kvtest::child<QPushButton>(screen, "AButton1")); // Home
    ASSERT_NE(w.currentScreen(), nullptr);
    EXPECT_EQ(w.currentScreen()->objectName(), "frmBackup");
}

// The first click into a freshly opened screen enters the field as any later click does: its
// text is selected, so typing 6000 over the "0" gives 6000, not 06000.
TEST(RoomSetupNavigation, TheFirstClickIntoAFreshScreenSelectsTheField)
{
    TestInstallation inst;
    inst.ctx.screens[kv::Screen::RoomSetup] = createRoomSetupScreen;
    MainWindow w(inst.ctx);
    ASSERT_TRUE(w.load());
    w.resize(1366, 768);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const char* field : {"TxtRent", "TxtAdvance"}) {
        SCOPED_TRACE(field);
        // Opened again for each field, because only the first click after opening is in question.
        // The boxes are looked up anew for the same reason: they belong to the current screen.
        ASSERT_TRUE(w.open(kv::Screen::RoomSetup));
        QApplication::processEvents();
        auto* box = kvtest::child<QLineEdit>(w.currentScreen(), field);
        // No person count is entered, so entering Rent proposes nothing and this 0 is still there
        // when the click lands.
        box->setText("0");
        // The room number is typed (the screen opens with the cursor there), then the mouse.
        QTest::keyClicks(kvtest::child<QLineEdit>(w.currentScreen(), "TxtRoomNo"), "7");
        clickOnWindow(&w, box);
        ASSERT_TRUE(box->hasFocus());
        // Checked after press and release, so the selection must also survive the click itself,
        // which would normally just place the cursor beside the 0.
        EXPECT_EQ(box->selectedText(), "0");
        QTest::keyClicks(box, "6000");
        EXPECT_EQ(box->text(), "6000");
    }
}
