/*
 * Works the admission screen as an operator does, with keys, clicks and field values, and checks
 * focus, prompts, field contents and stored rows. Each test adds its beds first and then calls
 * open(), because the screen reads the beds and proposes a form number when it opens. f() finds a
 * field by its name, and enter() presses Return and lets the event loop catch up before focus is
 * checked. The later tests cover typing rules, the names a screen reader gets and the Tab order.
 */
#include "AdmissionFixture.h"
#include "core/Background.h"

#include "tenancy/FrmNewParty.h"
#include "ui/LimitBox.h"
#include "ui/ScreenAccess.h"
#include "support/RecordingNavigator.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace kv;
using namespace kv::tenancy;
using namespace admtest;

namespace {

class AdmissionScreenTest : public ::testing::Test {
protected:
    // The start number 100 makes the first proposal 101, and SMS is off. No beds are added here,
    // as one test needs a screen without any. The navigator is lent to the context and stays owned
    // by the fixture.
    void SetUp() override
    {
        inst.db().exec(
            "INSERT INTO PGDetails (PGName, StartFormNo, SMSSend) VALUES ('Sunrise PG', '100', 'No')");
        inst.reloadSettings();
        inst.ctx.navigator = &nav;
    }
    FrmNewParty& open()
    {
        screen = std::make_unique<FrmNewParty>(inst.ctx);
        screen->show();
        // Focus is given only in an active window, and many checks ask for hasFocus().
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
        return *screen;
    }
    // Gives null when the field is missing or of another type, so a wrong name or type shows up
    // when the result is used.
    template <typename T = QWidget>
    T* f(const char* name)
    {
        return qobject_cast<T*>(screen->field(name));
    }
    void enter(QWidget* w)
    {
        // The key goes straight to the given widget, whether or not it has the focus. The events
        // are then run so that a queued change of focus or page takes place before the next check.
        kvtest::pressKey(w, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString formNo() { return f<QComboBox>("CmbFormNo")->currentText(); }

    kvtest::TestInstallation inst{QDate(2026, 12, 15)};
    kvtest::RecordingNavigator nav;
    // Once the screen is the central widget, the frame is its Qt parent and would delete it too.
    // Members are destroyed in reverse order, so the screen is deleted first and takes itself out
    // of the frame.
    std::unique_ptr<QMainWindow> frame; // before the screen: the screen goes first
    std::unique_ptr<FrmNewParty> screen;
};

TEST_F(AdmissionScreenTest, OpensWithItsStartingValues)
{
    addBed(inst.db(), "101", " A");
    // The last "No" makes 101 B not vacant, so it is missing from the bed list below.
    addBed(inst.db(), "101", " B", "No", "No");
    addBed(inst.db(), "102", " A", "Yes");
    open();
    EXPECT_EQ(nav.operations, QStringList{"New Tenant Addition or Existing Updation "});
    EXPECT_EQ(f<QDateEdit>("DtpFromDate")->date(), QDate(2026, 12, 15));
    EXPECT_EQ(f<QDateEdit>("DTPJoiningDATE")->date(), QDate(2026, 12, 15));
    // 6600 days before 15 December 2026 is 19 November 2008.
    EXPECT_EQ(f<QDateEdit>("DtpDOB")->date(), QDate(2026, 12, 15).addDays(-6600));
    EXPECT_EQ(f<QLineEdit>("TxtNationality")->text(), "INDIAN");
    // The proposal is shown without leading zeros until the field is left.
    EXPECT_EQ(formNo(), "101");
    EXPECT_EQ(screen->totalBookings()->text(), "0");
    EXPECT_EQ(screen->tabs()->currentIndex(), 0);
    QStringList beds;
    for (int i = 0; i < f<QComboBox>("CmballotedRoom")->count(); ++i)
        beds << f<QComboBox>("CmballotedRoom")->itemText(i);
    EXPECT_EQ(beds, (QStringList{"101 A", "102 A"}));
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_EQ(screen->tabs()->tabText(2), "Proofs");
    EXPECT_EQ(screen->findChild<QLabel*>("LblHelp")->text(),
              "Press F2 to get Old Form Number and after selecting press F5 to Retrive data.");

    // Leaving "Form No" zero-fills; the age of 6600 days is 18 completed years.
    kvtest::pressKey(f("CmbFormNo"), Qt::Key_Tab);
    EXPECT_EQ(formNo(), "00101");
    // Enter on the birth date works out the age and moves on to it. The 18th birthday was on 19
    // November 2026, so the age is 18.
    enter(f("DtpDOB"));
    EXPECT_EQ(f<QLineEdit>("TxtAge")->text(), "18");
    EXPECT_TRUE(f("TxtAge")->hasFocus());
}

TEST_F(AdmissionScreenTest, WithoutRoomsItSaysSoAndStaysOpen)
{
    // Opened without a single bed: the operator is told, but the screen is not closed.
    open();
    QApplication::processEvents();
    EXPECT_EQ(inst.prompt.texts(),
              QStringList{"Please add Room Details, without this you can not enroll any one !!!"});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Information);
    EXPECT_TRUE(screen->isVisible());
}

TEST_F(AdmissionScreenTest, EnterMovesThroughTheFieldsWithTheirRules)
{
    addBed(inst.db(), "101", " A");
    addBed(inst.db(), "102", " A", "Yes");
    // The pre-booking is stored before the screen opens and is shown when the operator leaves the
    // bed field.
    preBook(inst.db(), "102", " A");
    open();

    // Characters a field does not take are refused as typed.
    kvtest::typeInto(f("TxtPincode"), "41100a72");
    EXPECT_EQ(f<QLineEdit>("TxtPincode")->text(), "411007");
    // Small letters become capitals and colons stay; the hyphen is refused.
    kvtest::typeInto(f("TxtLapMac1"), "aA:1-B");
    EXPECT_EQ(f<QLineEdit>("TxtLapMac1")->text(), "AA:1B");

    enter(f("TxtName"));
    EXPECT_TRUE(f("TxtName")->hasFocus()); // empty: stays
    kvtest::typeInto(f("TxtName"), "ravi kumar");
    enter(f("TxtName"));
    EXPECT_EQ(f<QLineEdit>("TxtName")->text(), "RAVI KUMAR");
    EXPECT_TRUE(f("TxtNationality")->hasFocus());

    kvtest::typeInto(f("TxtPrimaryMobile"), "987654321");
    enter(f("TxtPrimaryMobile"));
    EXPECT_TRUE(f("TxtPrimaryMobile")->hasFocus()); // nine digits: stays
    // Added to the nine digits already there, which completes the number.
    kvtest::typeInto(f("TxtPrimaryMobile"), "0");
    enter(f("TxtPrimaryMobile"));
    EXPECT_TRUE(f("CmbSex")->hasFocus());
    // The WhatsApp number was empty and is filled from the primary mobile.
    EXPECT_EQ(f<QLineEdit>("TxtWhatsAppMobile")->text(), "9876543210");

    // Sex F lists the ladies' beds only.
    f<QComboBox>("CmbSex")->setCurrentText("F");
    enter(f("CmbSex"));
    EXPECT_TRUE(f("TxtPerAdd")->hasFocus());
    // 101 A is vacant as well, but not a ladies' bed, so one entry is left.
    auto* beds = f<QComboBox>("CmballotedRoom");
    ASSERT_EQ(beds->count(), 1);
    EXPECT_EQ(beds->itemText(0), "102 A");

    // Leaving the bed shows its details and its pre-booking.
    beds->setEditText("102 A");
    // Leaving the field fetches the deposit, rent and sharing from the bed's row.
    kvtest::pressKey(beds, Qt::Key_Tab);
    EXPECT_EQ(f<QLineEdit>("TxtDeposite")->text(), "5000");
    EXPECT_EQ(f<QLineEdit>("TxtRent")->text(), "9125");
    EXPECT_EQ(screen->roomType()->text(), "2 Sharing");
    EXPECT_EQ(screen->preBookingNotice()->text(),
              "This room is Pre-Booked by ASHA | 9000000001 on 20-12-2026");

    // Enter on the last field of a page opens the next page and goes to its first field.
    enter(f("TxtRefMobile"));
    EXPECT_EQ(screen->tabs()->currentIndex(), 1);
    EXPECT_TRUE(f("TxtParentName")->hasFocus());
    enter(f("TxtInsuranceContact"));
    EXPECT_EQ(screen->tabs()->currentIndex(), 2);
}

TEST_F(AdmissionScreenTest, SaveStopsAtTheFirstEmptyRequiredFieldSilently)
{
    addBed(inst.db(), "101", " A");
    open();
    // Name and mobile are filled, so the e-mail is the first required field found empty.
    kvtest::typeInto(f("TxtName"), "RAVI");
    kvtest::typeInto(f("TxtPrimaryMobile"), "9876543210");
    // Saves from the last page, so the screen has to turn back to the page that holds the empty
    // field.
    screen->tabs()->setCurrentIndex(2);
    kvtest::click(screen->findChild<QPushButton*>("CmdSave3"));
    EXPECT_EQ(screen->tabs()->currentIndex(), 0);
    EXPECT_TRUE(f("TxtEmailID")->hasFocus());
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_EQ(rowCount(inst.db(), "TenantDetails"), 0);
}

TEST_F(AdmissionScreenTest, RetrieveLoadAndUpdate)
{
    addBed(inst.db(), "101", " A");
    addBed(inst.db(), "101", " B");
    ASSERT_TRUE(saveAdmission(inst.db(), admission("00012", "101 A"), nullptr, inst.ctx.today()).ok());
    Admission closed = admission("00013", "101 B");
    closed.set("StudentName", "GONE");
    ASSERT_TRUE(saveAdmission(inst.db(), closed, nullptr, inst.ctx.today()).ok());
    inst.db().exec("UPDATE TenantDetails SET Status = 'De-Activate' WHERE FormNo = '00013'");
    open();
    // The highest number, 00013, counts although it is settled, and the start number 100 no longer
    // matters.
    EXPECT_EQ(formNo(), "14");
    EXPECT_EQ(screen->totalBookings()->text(), "2");

    // Enter on an active admission's number warns; on a settled one it does not.
    auto* form = f<QComboBox>("CmbFormNo");
    // Typed without zeros, it still matches the stored 00012.
    form->setEditText("12");
    enter(form);
    EXPECT_EQ(
        inst.prompt.texts(),
        QStringList{" Opppppsssssss Wrong Number Dialed...., This form is already filled up by ME...."});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
    EXPECT_TRUE(form->hasFocus());
    // Emptied so that the check after the next Enter sees new prompts only.
    inst.prompt.clear();
    form->setEditText("13");
    enter(form);
    EXPECT_TRUE(inst.prompt.shown.empty());

    // F5 before F2 does nothing; F2 lists the active numbers; F5 loads.
    nameFieldsByCaptions(screen.get()); // as the main window names a screen it opens
    // Reads the name as a screen reader would get it, without the blanks that pad a caption.
    const auto spokenName = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).trimmed();
    };
    EXPECT_EQ(spokenName(screen->saveButton()), "Save");
    form->setEditText("00012");
    // F5 loads only after F2 has switched the screen to Retrieve, even if the number typed exists.
    kvtest::pressKey(form, Qt::Key_F5);
    EXPECT_EQ(screen->mode(), FrmNewParty::Mode::New);
    kvtest::pressKey(form, Qt::Key_F2);
    EXPECT_EQ(screen->mode(), FrmNewParty::Mode::Retrieve);
    // The settled 00013 is left out.
    ASSERT_EQ(form->count(), 1);
    EXPECT_EQ(form->itemText(0), "00012");
    form->setEditText("12");
    kvtest::pressKey(form, Qt::Key_F5);
    EXPECT_EQ(screen->mode(), FrmNewParty::Mode::Update);
    EXPECT_EQ(f<QLineEdit>("TxtName")->text(), "RAVI KUMAR");
    EXPECT_EQ(f<QComboBox>("CmballotedRoom")->currentText(), "101 A");
    EXPECT_EQ(f<QDateEdit>("DTPJoiningDATE")->date(), QDate(2026, 12, 10));
    // The form number, the bed and the sex are locked during an update.
    EXPECT_FALSE(form->isEnabled());
    EXPECT_FALSE(f("CmballotedRoom")->isEnabled());
    EXPECT_FALSE(f("CmbSex")->isEnabled());
    EXPECT_EQ(screen->saveButton()->text(), "&Update");
    EXPECT_EQ(spokenName(screen->saveButton()), "Update"); // a screen reader says what is shown
    EXPECT_TRUE(screen->tabs()->isEnabled());

    // The update replaces that admission, nothing else.
    f<QLineEdit>("TxtRent")->setText("9500");
    screen->save();
    // The save also starts document work in the background, which has to end before the fixture
    // goes away.
    ASSERT_TRUE(kv::finishDocumentWork());
    const Rows tenants = inst.db().query("SELECT * FROM TenantDetails ORDER BY rowid");
    ASSERT_EQ(tenants.size(), 2u);
    EXPECT_EQ(tenants[0].text(u"Rent"), "9500");
    EXPECT_EQ(tenants[1].text(u"StudentName"), "GONE");
    // One birthday row for each admission: the update adds no third one.
    EXPECT_EQ(rowCount(inst.db(), "BDayDetails"), 2);
    // 12 rows and not 24, so the schedule of the bed was replaced.
    EXPECT_EQ(int(inst.db()
                      .first("SELECT count(*) AS n FROM RepaymentSchedule WHERE RoomNo = '101 A'")
                      .integer(u"n")),
              12);
}

TEST_F(AdmissionScreenTest, FitsTheSmallestScreen)
{
    // The pre-booking gives the side panel its long notice, which takes part in the size measured
    // below.
    addBed(inst.db(), "101", " A");
    preBook(inst.db(), "101", " A");
    open();
    // The longest texts the side panel shows.
    f<QComboBox>("CmballotedRoom")->setEditText("101 A");
    kvtest::pressKey(f("CmballotedRoom"), Qt::Key_Tab);
    EXPECT_FALSE(screen->preBookingNotice()->text().isEmpty());
    EXPECT_LE(screen->width(), 1366);
    EXPECT_LE(screen->height(), 570); // as the board, below the header bar and status bar
    // Pictures are saved only when the variable names a folder, one for each page: admission1.png
    // to admission3.png.
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
        for (int i = 0; i < 3; ++i) {
            screen->tabs()->setCurrentIndex(i);
            screen->grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR")
                                + QString("/admission%1.png").arg(i + 1));
        }
}

// What the operator types is what the admission stores: small letters become capitals where
// a field takes capitals, names take the apostrophe and the hyphen, and a character a field
// cannot take is refused with a word, never silently.
TEST_F(AdmissionScreenTest, TypingKeepsWhatWasTyped)
{
    addBed(inst.db(), "101", " A");
    open();
    // refused is false unless a row says otherwise, so only the cases with a character the field
    // does not take need to set it.
    struct Case {
        const char* field;
        QString typed;
        QString stored; // the column's value after the save
        const char* column;
        bool refused = false;
    };
    // The values cover the different rules: capitals for names, the policy number and the MAC
    // address, text kept as typed for the address, and digits only for the pin and the mobile.
    // "98765-43210" loses its hyphen and still makes ten digits.
    const std::vector<Case> cases = {
        {"TxtName", "Neil D'Souza-Pinto", "NEIL D'SOUZA-PINTO", "StudentName"},
        {"TxtParentName", "Suresh Mehta", "SURESH MEHTA", "ParentName"},
        {"TxtGuardianName", "o'brien-shah", "O'BRIEN-SHAH", "LocalGuardian"},
        {"TxtParentRetion", "father", "FATHER", "Relationship"},
        {"TxtLapMac1", "a4:5e:f0:11:2b:c3", "A4:5E:F0:11:2B:C3", "LaptopMacID"},
        {"TxtPolicyNo", "pol/22-a", "POL/22-A", "InsurancePolicyNo"},
        {"TxtPerAdd", "12, D'Souza Lane - East", "12, D'Souza Lane - East", "PerAddress"},
        {"TxtPincode", "41100x7", "411007", "Pin", true},
        {"TxtPrimaryMobile", "98765-43210", "9876543210", "Mobile", true},
        {"TxtNationality", "indian", "INDIAN", "Nationality"},
    };
    // In a main window, whose status line gets the refusals.
    frame = std::make_unique<QMainWindow>();
    // The screen gets a new parent here, so the frame is shown and made active afterwards for
    // focus to work again.
    frame->setCentralWidget(screen.get());
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QMainWindow& window = *frame;
    // Gives the fields the names of their captions, as the main window does for a screen it opens.
    nameFieldsByCaptions(screen.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Turns to the page that holds the field, so that the typing goes into a field on view.
        screen->tabs()->setCurrentIndex(QString(c.field).startsWith("TxtParent")
                                                || QString(c.field).startsWith("TxtGuardian")
                                                || QString(c.field) == "TxtPolicyNo"
                                            ? 1
                                            : 0);
        // Cleared for each field, or the refusal of an earlier one could pass for this one.
        window.statusBar()->clearMessage();
        auto* box = f<LimitBox>(c.field);
        kvtest::typeInto(box, c.typed);
        // A complaint must appear exactly for the cases marked as refused.
        EXPECT_EQ(!box->lastComplaint().isEmpty(), c.refused);
        if (c.refused)
            EXPECT_TRUE(window.statusBar()->currentMessage().contains("it takes digits"))
                << window.statusBar()->currentMessage().toStdString();
    }
    screen->tabs()->setCurrentIndex(0);
    // The required fields that are not in the table are filled here, or the save would stop at the
    // first empty one.
    kvtest::typeInto(f("TxtEmailID"), "neil@example.com");
    f<QComboBox>("CmbSex")->setCurrentText("M");
    f<QComboBox>("CmballotedRoom")->setEditText("101 A");
    kvtest::typeInto(f("TxtDeposite"), "5000");
    kvtest::typeInto(f("TxtRent"), "9125");
    f<QComboBox>("CmbBookedBy")->setEditText("DESK");
    screen->save();
    const Row saved = inst.db().first("SELECT * FROM TenantDetails");
    // Without a stored row the comparisons below would say little, so the test ends here in that
    // case.
    ASSERT_GT(saved.columnCount(), 0);
    for (const Case& c : cases)
        EXPECT_EQ(saved.text(QString::fromLatin1(c.column)), c.stored) << c.field;

    // The admission's viewer opens the saved application in the desktop's PDF viewer once its
    // file is written.
    ASSERT_NE(screen->viewer(), nullptr);
    // The button that opens the PDF is checked only once the background work has written the file.
    ASSERT_TRUE(kv::finishDocumentWork());
    EXPECT_TRUE(kvtest::child<QPushButton>(screen->viewer(), "CmdOpenPdf")->isEnabled());
}

TEST_F(AdmissionScreenTest, NumberFieldsTakeTheTypedNumberAndEmailSaysWhatItExpects)
{
    addBed(inst.db(), "101", " A");
    open();
    // Enter moves into "Deposit" with the bed's amount in it: typing replaces it.
    f<QComboBox>("CmballotedRoom")->setEditText("101 A");
    kvtest::pressKey(f("CmballotedRoom"), Qt::Key_Tab);
    ASSERT_EQ(f<QLineEdit>("TxtDeposite")->text(), "5000");
    // Enter, unlike a click, is expected to select the amount, so that the first digit typed
    // replaces it.
    enter(f("CmballotedRoom"));
    ASSERT_TRUE(f("TxtDeposite")->hasFocus());
    // Plain key presses, so the result depends on that selection: without it, 6000 would be added
    // to the 5000 already there.
    QTest::keyClicks(f("TxtDeposite"), "6000");
    EXPECT_EQ(f<QLineEdit>("TxtDeposite")->text(), "6000");
    enter(f("TxtDeposite"));
    // The rent came with the bed as well and is replaced in the same way.
    QTest::keyClicks(f("TxtRent"), "101");
    EXPECT_EQ(f<QLineEdit>("TxtRent")->text(), "101");

    // The e-mail check keeps the cursor and says why, in the status line and the tool tip.
    nameFieldsByCaptions(screen.get());
    auto* email = f<LimitBox>("TxtEmailID");
    EXPECT_TRUE(email->toolTip().contains("an e-mail address such as name@example.com"));
    kvtest::typeInto(email, "neil");
    kvtest::pressKey(email, Qt::Key_Tab);
    // Lets the focus come back to the field before it is checked.
    QApplication::processEvents();
    EXPECT_TRUE(email->hasFocus());
    EXPECT_EQ(email->lastComplaint(), "Email ID: expected an e-mail address such as name@example.com");
    EXPECT_EQ(email->selectedText(), "neil"); // back in the field, ready to be typed over
}

// A screen reader (or an automation tool) finds every field by its caption, and Tab visits
// the fields in the order they are laid out.
TEST_F(AdmissionScreenTest, FieldsAreNamedByTheirCaptionsAndTabFollowsTheLayout)
{
    open();
    nameFieldsByCaptions(screen.get());
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(screen.get());
    ASSERT_NE(root, nullptr);
    // Walk the accessible tree as an assistive tool does.
    std::map<QString, QObject*> byName;
    // The tree is walked with a list of open nodes instead of recursion. The node added last is
    // taken first.
    std::vector<QAccessibleInterface*> todo{root};
    while (!todo.empty()) {
        QAccessibleInterface* at = todo.back();
        todo.pop_back();
        const QString name = at->text(QAccessible::Name).trimmed(); // a caption's padding blanks
        // Fields and buttons on view, as a tool looking for a control sees them.
        const bool control = at->role() != QAccessible::StaticText && !at->state().invisible;
        // The first control found under a name keeps it.
        if (control && !name.isEmpty() && !byName.count(name))
            byName[name] = at->object();
        for (int i = 0; i < at->childCount(); ++i)
            if (QAccessibleInterface* c = at->child(i))
                todo.push_back(c);
    }
    // A name that was not found gives a null object here, so the comparison fails and nothing is
    // read through it.
    EXPECT_EQ(byName["Mobile"], screen->field("TxtPrimaryMobile"));
    EXPECT_EQ(byName["Email ID"], screen->field("TxtEmailID"));
    EXPECT_EQ(byName["Pin"], screen->field("TxtPincode"));
    EXPECT_EQ(byName["Save"], screen->findChild<QPushButton*>("CmdSave"));
    for (const char* name : {"Date", "Name", "Birth Date", "Tele", "Permanent Address", "Laptop MAC",
                             "Remarks", "Deposit", "Rent", "Joining On", "Ref Mobile", "Next", "Home"})
        EXPECT_TRUE(byName.count(name)) << name;
    // On Linux a list's name is its current text; its caption comes as its "labelled by".
    for (const auto& [list, caption] :
         std::vector<std::pair<const char*, QString>>{{"CmbFormNo", "Form No"},
                                                      {"CmbSex", "Sex"},
                                                      {"CmballotedRoom", "Room No"},
                                                      {"CmbBookedBy", "Booked By"},
                                                      {"CmbRef", "Ref"}}) {
        QAccessibleInterface* at = QAccessible::queryAccessibleInterface(screen->field(list));
        QStringList labels;
        // Collects the labels tied to the list. Exactly one is expected, with the caption as its
        // text.
        for (const auto& [label, relation] : at->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        EXPECT_EQ(labels, QStringList{caption}) << list;
        EXPECT_EQ(screen->field(list)->accessibleName(), caption);
    }
    // Looks at each widget that takes input and can get the focus. The edit line inside a list or
    // a date field is skipped, since its parent is the one that carries the name.
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        const bool needsName = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QAbstractButton*>(w) || qobject_cast<QDateEdit*>(w);
        if (needsName && !qobject_cast<QComboBox*>(w->parentWidget())
            && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) && w->focusPolicy() != Qt::NoFocus)
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty())
                << w->objectName().toStdString();
    }

    // Tab: each page's fields in their order on the page, then its buttons.
    const std::vector<QWidget*> order = screen->tabOrder();
    // The walk below starts here, so the form number has to be the first stop.
    ASSERT_EQ(order.front(), screen->field("CmbFormNo"));
    std::vector<QWidget*> walked;
    QWidget* at = order.front();
    // Qt's focus chain is a ring that also holds labels and containers. Widgets outside the order
    // and those met before are skipped, and 400 steps end the walk if something is missing, which
    // leaves walked too short.
    for (size_t i = 0; i < 400 && walked.size() < order.size(); ++i) {
        if (std::find(order.begin(), order.end(), at) != order.end()
            && std::find(walked.begin(), walked.end(), at) == walked.end())
            walked.push_back(at);
        at = at->nextInFocusChain();
    }
    // Compares the whole sequence, so one field out of place is enough to fail.
    EXPECT_EQ(walked, order);
    // Gives the place of a field in the order; a field that is not in it gets order.size(), behind
    // the rest.
    const auto pos = [&](const char* name) {
        return std::find(order.begin(), order.end(), screen->field(name)) - order.begin();
    };
    EXPECT_LT(pos("TxtEmailID"), pos("TxtTele"));
    EXPECT_LT(pos("TxtTele"), pos("TxtPrimaryMobile"));
    // The buttons of a page come after its fields, and the fields of the next page after those
    // buttons.
    EXPECT_LT(pos("TxtRefMobile"), pos("CmdNext1"));
    EXPECT_LT(pos("CmdHome"), pos("TxtParentName"));
    EXPECT_LT(pos("TxtParentPin"), pos("TxtGuardianName"));
}

} // namespace
