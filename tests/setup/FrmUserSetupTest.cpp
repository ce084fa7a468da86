/*
 * Drives the business details screen through its own widgets against a TestInstallation and reads
 * the outcome from three places: the widgets, the prompts recorded in inst.prompt, and the
 * PGDetails row. The fixture tests open the screen on its own; the tests that build a MainWindow
 * need what surrounds it, such as the status bar or the way Home leaves. A stored row has to be
 * inserted before open() when a test is about loading. Recorded prompts pile up, so a test clears
 * them before the step whose messages it counts.
 */
#include "setup/BusinessSettings.h"
#include "setup/FrmUserSetup.h"
#include "setup/WhatsappPanel.h"

#include "ui/LimitBox.h"
#include "ui/MainWindow.h"
#include "ui/ScreenParts.h"
#include "core/SecretBox.h"
#include "support/TestInstallation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::setup;
using kvtest::TestInstallation;

namespace {

// Expected in two situations: when a stored Yes is loaded and when Yes is ticked by hand. The
// whole text is compared, so a change of wording must be made here as well.
const QString kInternet = "You must have Internet access to enable software to send SMS to customers";
const QString kGmail = "As of now I am supporting only Gmail, if you dont have gmail then please do "
                       "open and update me";

// The order of the members matters: screen is declared after inst and so is destroyed first, while
// the context it was built with still exists.
struct UserSetupScreen : ::testing::Test {
    TestInstallation inst;
    std::unique_ptr<FrmUserSetup> screen;

    // May be called again in one test to look at a fresh screen. The new screen is built before
    // the assignment destroys the previous one, so a test that must not have two at a time resets
    // screen first.
    FrmUserSetup& open()
    {
        screen = std::make_unique<FrmUserSetup>(inst.ctx);
        screen->show();
        // A widget reports hasFocus() only inside the active window, so the focus checks below
        // depend on this line.
        QApplication::setActiveWindow(screen.get());
        return *screen;
    }
    // Goes through screen, so open() must have run first.
    LimitBox* f(const char* name) { return screen->field(QLatin1String(name)); }
    void leaveTo(QWidget* next)
    {
        // Focus moves for the same reason as with the Tab key. The events are then processed, so
        // that work queued by the change of focus is done before the caller looks at the result.
        next->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // With an empty table the row comes back without columns; a columnCount() of 0 is how a
    // refused save is recognised further down.
    Row row() { return inst.db().first("SELECT * FROM PGDetails"); }
};

} // namespace

// Runs on an empty PGDetails table, so what shows here are the defaults and not loaded values.
TEST_F(UserSetupScreen, FieldsHaveTheirLengthsDefaultsAndMasks)
{
    open();
    for (const BusinessField& def : businessFields()) {
        SCOPED_TRACE(def.name);
        // The field's name in the table is also the object name of its widget. A definition
        // without a box of that name fails here.
        auto* box = kvtest::child<LimitBox>(screen.get(), QLatin1String(def.name));
        EXPECT_EQ(box->maxLength(), def.maxLength);
        EXPECT_EQ(box->text(), def.defaultText);
    }
    // The loop takes its expected values from the table itself, so a default changed there would
    // pass it. These literals pin the values.
    EXPECT_EQ(f("TxtEmailReport")->text(), "1");
    EXPECT_EQ(f("TxtIntimationDays")->text(), "30");
    EXPECT_EQ(f("TxtDueReminder1")->text(), "7");
    EXPECT_EQ(f("TxtDueReminder2")->text(), "5");
    EXPECT_EQ(f("TxtDefaultStay")->text(), "11");
    EXPECT_EQ(f("TxtVacat")->text(), "15");
    EXPECT_EQ(f("TxtEmailPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f("TxtWebSMSPASS")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen->webcode()->toPlainText(), exampleWebcode());
    EXPECT_TRUE(screen->smsNo()->isChecked()); // no stored row: "No" stays ticked
    EXPECT_FALSE(screen->smsYes()->isChecked());
    EXPECT_FALSE(screen->bankLineBlinking());
    // Opening with "No" ticked must not bring up the Internet message that a stored Yes brings.
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_EQ(kvtest::child<QPushButton>(screen.get(), "cmdTestSms"), screen->testSmsButton());
    EXPECT_EQ(kvtest::child<QPushButton>(screen.get(), "cmdTestEmail"), screen->testEmailButton());
    // isHidden() asks about the button's own state; isVisible() would also depend on its parents
    // being shown.
    EXPECT_FALSE(screen->testSmsButton()->isHidden());
    EXPECT_FALSE(screen->testEmailButton()->isHidden());
}

TEST_F(UserSetupScreen, TestSmsUsesTheSavedGatewayAndReportsPlainly)
{
    // A gateway address nothing listens on: the hand-over fails and says so, without freezing.
    QTcpServer probe;
    // Without a port argument the system picks a free one. Closing the probe leaves a port number
    // that was usable a moment ago and now refuses connections.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // Stored before open(), so the gateway is already a saved one when the button is pressed. The
    // (USERMOBILE) and (MSG) marks stay in the template as they are; arg() fills in just the port.
    inst.db().exec(
        "INSERT INTO PGDetails (PGName, SMSCode, OwnerMobile) VALUES (?, ?, ?)",
        {"PG", QString("http://127.0.0.1:%1/send?to=(USERMOBILE)&m=(MSG)").arg(port), "9876543210"});
    open();
    // Drops whatever opening the screen has shown, so that the single prompt awaited below can
    // only be the result of the test message.
    inst.prompt.clear();
    kvtest::click(screen->testSmsButton());
    // Checked before any event is processed. The button is off while the request is under way,
    // which keeps a second click from starting another.
    EXPECT_FALSE(screen->testSmsButton()->isEnabled());
    // Keeps processing events until the answer arrives, for 30 seconds at most. The cast is there
    // because the macro wants both sides to have the same type and size() is unsigned.
    QTRY_COMPARE_WITH_TIMEOUT(int(inst.prompt.shown.size()), 1, 30000);
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
    EXPECT_FALSE(inst.prompt.last().text.isEmpty());
    EXPECT_TRUE(screen->testSmsButton()->isEnabled());
}

TEST_F(UserSetupScreen, FieldsTakeOnlyTheirCharacters)
{
    open();
    struct Case {
        const char* field;
        QString typed;
        QString kept;
    };
    // Each case pairs what is typed with what must remain. In TxtPGMobile "+91 98x45-6" loses the
    // space, the x and the hyphen and becomes "+9198456". Length counts after refusal:
    // "98765-432101" drops the hyphen, and the eleventh digit no longer fits. TxtCodeIntial also
    // turns letters to lower case, while TxtBankName and TxtAccountName turn them to upper case.
    const Case cases[] = {
        {"TxtCompanyName", "D'Souza Sun-rise PG & Co. <1>", "D'Souza Sun-rise PG & Co. <1>"},
        {"TxtAdd1", "12-B, Main Rd. {x}", "12-B, Main Rd. {x}"},
        {"TxtPhone", "080-1234/5, ext.9", "0801234/5, ext.9"},
        {"TxtPGMobile", "+91 98x45-6", "+9198456"},
        {"TxtCodeIntial", "Owner.PG_1@Gmail.com", "owner.pg_1@gmail.com"},
        {"TxtWebSMSUID", "user/1-x", "user/1x"},
        {"TxtWebSMSSID", "SUN/PG12", "SUN/PG"},
        {"TxtOwnerMobile", "98765-432101", "9876543210"},
        {"TxtEmailReport", "1a23", "12"},
        {"TxtBankName", "Kothrud Coop Bank (Main).-", "KOTHRUD COOP BANK (MAIN).-"},
        {"TxtAccountName", "Neil D'Souza-Pinto", "NEIL D'SOUZA-PINTO"},
        {"TxtFormNo", "12a3", "123"},
        {"TxtPGWeb", "https://x.example/a?b=c", "https://x.example/a?b=c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        LimitBox* box = f(c.field);
        // Some fields open with a default, such as "1" in TxtEmailReport, which would otherwise
        // mix with the typed text.
        box->clear();
        kvtest::typeInto(box, c.typed);
        EXPECT_EQ(box->text(), c.kept);
    }
}

TEST_F(UserSetupScreen, LoadFillsTheFieldsAndTicksYesWithItsMessageOnce)
{
    // PGUsername and PGEmail get different values on purpose: TxtCodeIntial must show the first,
    // and a mix-up would show "x". PGpassword is stored protected, SMSPassword as plain text.
    // reminder2 is left out and so is null.
    inst.db().exec("INSERT INTO PGDetails (PGName, PGUsername, PGEmail, PGpassword, SMSSend, SMSUserID, "
                   "SMSPassword, SenderID, SMSCode, BirthdayReminder, BankName, reminder1) VALUES "
                   "('Sunrise', 'me@gmail.com', 'x', ?, 'Yes', 'gw', 'plainsms', 'SUNPG', 'code', 'Yes', "
                   "'SBI', '3')",
                   {protectSecret("mailpw", inst.ctx.secrets.passwordKey)});
    open();
    // The whole list is compared, so this also proves that the message came once and that loading
    // a mail address does not bring up the Gmail message.
    EXPECT_EQ(inst.prompt.texts(), QStringList{kInternet});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::None); // OK only, no icon
    EXPECT_EQ(inst.prompt.last().buttons, PromptButtons::Ok);
    EXPECT_TRUE(screen->smsYes()->isChecked());
    EXPECT_FALSE(screen->smsNo()->isChecked());
    EXPECT_EQ(f("TxtCompanyName")->text(), "Sunrise");
    EXPECT_EQ(f("TxtCodeIntial")->text(), "me@gmail.com");
    EXPECT_EQ(f("TxtEmailPass")->text(), "mailpw");
    EXPECT_EQ(f("TxtWebSMSUID")->text(), "gw");
    // This one was stored without protection and must come up unchanged, while the mail password
    // above had to be revealed with the key first.
    EXPECT_EQ(f("TxtWebSMSPASS")->text(), "plainsms");
    EXPECT_EQ(f("TxtWebSMSSID")->text(), "SUNPG");
    EXPECT_EQ(screen->webcode()->toPlainText(), "code");
    EXPECT_EQ(f("TxtDueReminder1")->text(), "3");
    EXPECT_EQ(f("TxtDueReminder2")->text(), "5"); // null column: default kept
    EXPECT_TRUE(kvtest::child<QCheckBox>(screen.get(), "ChkBdayWish")->isChecked());
    // A bank is stored, so the line has nothing to call attention to.
    EXPECT_FALSE(screen->bankLineBlinking());
}

// A stored "No" differs from having no row at all: without a row "No" is ticked, with it neither
// box is.
TEST_F(UserSetupScreen, SmsSwitchedOffOpensWithNeitherTickAndSaveKeepsIt)
{
    inst.db().exec(
        "INSERT INTO PGDetails (PGName, SMSSend, SMSUserID, SMSCode) VALUES ('A', 'No', 'gw', 'c')");
    open();
    EXPECT_FALSE(screen->smsYes()->isChecked());
    EXPECT_FALSE(screen->smsNo()->isChecked());
    // The row holds 'gw' and 'c', yet the gateway fields stay at their defaults. A save that wrote
    // these fields back would therefore wipe the stored gateway.
    EXPECT_EQ(f("TxtWebSMSUID")->text(), "");
    EXPECT_EQ(screen->webcode()->toPlainText(), exampleWebcode());
    // "Maybe" is a value neither tick box stands for. If it survives the save, the SMS columns
    // were left out of the update; a "No" written back over "No" would have proved nothing.
    inst.db().exec("UPDATE PGDetails SET SMSSend = 'Maybe'");
    // The save goes through because the company name was loaded from the row; an empty name would
    // stop it.
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "CmdSave"));
    EXPECT_EQ(row().text(u"SMSSend"), "Maybe");
    EXPECT_EQ(row().text(u"SMSUserID"), "gw");

    // Ticking one clears the other; clearing one leaves the other alone.
    screen->smsYes()->click();
    EXPECT_EQ(inst.prompt.last().text, kInternet);
    // The boxes are not a radio pair. Ticking "No" clears "Yes", and a second click on "No" leaves
    // both clear, which is a permitted state.
    screen->smsNo()->click();
    EXPECT_FALSE(screen->smsYes()->isChecked());
    screen->smsNo()->click();
    EXPECT_FALSE(screen->smsNo()->isChecked());
    EXPECT_FALSE(screen->smsYes()->isChecked());
}

TEST_F(UserSetupScreen, BankLineBlinksWhileNoBankIsStored)
{
    // The row exists but its BankName is null. With no row at all the line does not blink, as the
    // first test checks.
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('A')");
    open();
    ASSERT_TRUE(screen->bankLineBlinking());
    QElapsedTimer t;
    t.start();
    QStringList seen;
    // Samples the style every 50 ms for up to 2 seconds and stops early once red and the other
    // colour have both been seen. Samples of red, red, white give a list of two entries.
    while (t.elapsed() < 2000 && !(seen.contains("red") && seen.size() > 1)) {
        QTest::qWait(50);
        const QString style = screen->bankLine()->styleSheet();
        // Whatever is not red is recorded as white, so the loop tells apart just two states.
        const QString colour = style.contains("color: red") ? "red" : "white";
        // Adds a colour only when it differs from the last one, so the length of the list counts
        // changes and not samples.
        if (seen.isEmpty() || seen.last() != colour)
            seen << colour;
    }
    EXPECT_TRUE(seen.contains("red"));
    EXPECT_GE(seen.size(), 2);
}

TEST_F(UserSetupScreen, WebcodeIsCheckedOnLeaving)
{
    open();
    QPlainTextEdit* code = screen->webcode();
    screen->webcode()->setFocus(Qt::TabFocusReason);
    // The marks are matched with their case: "(password)" does not count as "(PASSWORD)", and so
    // the template is refused.
    code->setPlainText("https://gw/?u=(USERID)&p=(password)");
    leaveTo(f("TxtWebSMSUID"));
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text,
              "No Password is mentioned, Please mentions (PASSWORD) in the same format");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Information);
    // leaveTo() had moved the focus away, so the screen itself must have brought it back. The
    // refused template stays in place for correcting.
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(code->textCursor().selectedText(), "(USERID)");

    code->setPlainText(exampleWebcode());
    leaveTo(f("TxtWebSMSUID"));
    // The prompts were not cleared, so a count that is still 1 means the valid template raised no
    // message.
    EXPECT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(code->textCursor().selectedText(), "(MSG)");
    EXPECT_TRUE(f("TxtWebSMSUID")->hasFocus());

    // The check runs on leaving the box, so each round has to put the focus back first; otherwise
    // leaveTo() would leave nothing and the test would pass without a check.
    code->setFocus(Qt::TabFocusReason);
    code->setPlainText("");
    leaveTo(f("TxtWebSMSUID"));
    EXPECT_EQ(inst.prompt.shown.size(), 1u); // an empty template passes

    code->setFocus(Qt::TabFocusReason);
    // The limit holds for text set in one go as well as for typing: of 300 characters,
    // kWebcodeLength remain.
    code->setPlainText(QString(300, 'x'));
    EXPECT_EQ(code->toPlainText().size(), kWebcodeLength);
}

TEST_F(UserSetupScreen, EmailAndMobileCarryIntoTheOwnersFields)
{
    open();
    kvtest::typeInto(f("TxtCodeIntial"), "pg@gmail.com");
    // Typing the address takes twelve key strokes but brings the message once, not once for each
    // stroke.
    EXPECT_EQ(inst.prompt.texts(), QStringList{kGmail});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::None);
    // The owner's address is filled when the field is left, so Enter has to count as leaving it.
    kvtest::pressKey(f("TxtCodeIntial"), Qt::Key_Return); // Enter moves on like Tab
    EXPECT_EQ(f("TxtOwnerEmail")->text(), "pg@gmail.com");
    EXPECT_EQ(inst.prompt.shown.size(), 1u);
    kvtest::typeInto(f("TxtPGMobile"), "9845012345");
    leaveTo(f("TxtAdd1"));
    EXPECT_EQ(f("TxtOwnerMobile")->text(), "9845012345");

    // Passing through an empty business field leaves the owner's values alone.
    f("TxtCodeIntial")->clear();
    // The field has to hold the focus before leaveTo() can make it lose it; clearing alone does
    // not run the copying.
    f("TxtCodeIntial")->setFocus();
    leaveTo(f("TxtAdd1"));
    f("TxtPGMobile")->clear();
    f("TxtPGMobile")->setFocus();
    leaveTo(f("TxtAdd1"));
    EXPECT_EQ(f("TxtOwnerEmail")->text(), "pg@gmail.com");
    EXPECT_EQ(f("TxtOwnerMobile")->text(), "9845012345");
}

TEST_F(UserSetupScreen, SaveStoresTheRowWithItsMessagesAndHelpLines)
{
    open();
    // The company name is the one thing a first save insists on. Without it there is no prompt:
    // the focus goes to the empty field and no row is written.
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "CmdSave"));
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_TRUE(f("TxtCompanyName")->hasFocus());
    EXPECT_EQ(inst.db().query("SELECT * FROM PGDetails").size(), 0u);

    kvtest::typeInto(f("TxtCompanyName"), "Sunrise PG");
    kvtest::typeInto(f("TxtEmailPass"), "mail pw");
    screen->smsYes()->click();
    kvtest::typeInto(f("TxtWebSMSPASS"), "gw1");
    // Ticking "Yes" has just shown the Internet message. It is dropped here so that the count
    // below covers the save alone.
    inst.prompt.clear();
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "CmdSave"));
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text, " New Data Saved.......");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::None);
    EXPECT_EQ(screen->helpLine()->text(),
              "Hoooorrrreeeeyyyyyy New Data is Saved now and its ready to use....");
    Row r = row();
    EXPECT_EQ(r.text(u"PGName"), "Sunrise PG");
    EXPECT_EQ(r.text(u"SMSSend"), "Yes");
    // The template was never touched, so the example shown as its default is what gets stored.
    EXPECT_EQ(r.text(u"SMSCode"), exampleWebcode());
    // Both passwords are stored protected under the installation's passwordKey, so a test has to
    // reveal them before comparing.
    EXPECT_EQ(revealSecret(r.text(u"PGpassword"), inst.ctx.secrets.passwordKey), "mail pw");
    EXPECT_EQ(revealSecret(r.text(u"SMSPassword"), inst.ctx.secrets.passwordKey), "gw1");
    EXPECT_FALSE(r.text(u"PGpassword").contains("mail pw"));

    // The row now exists, so the same button updates it and reports with other texts than the
    // first save.
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "CmdSave"));
    EXPECT_EQ(inst.prompt.last().text, " Data Updation Done .......");
    EXPECT_EQ(screen->helpLine()->text(), "Hoooorrrreeeeyyyyyy Data is updated now and its ready to use....");
    // The date comes from the context's today(), not from the system clock, so the expected value
    // must be taken from there too.
    EXPECT_EQ(row().date(u"UpdateCheckon"), inst.ctx.today());
    EXPECT_TRUE(screen->isVisible()); // the screen stays open
}

// AButton2 closes the bank panel and AButton4 the serial panel; Label44 is the line that opens the
// serial panel.
TEST_F(UserSetupScreen, PanelsOpenFromTheirLinesAndTheirValuesAreSaved)
{
    open();
    EXPECT_FALSE(screen->bankPanel()->isVisible());
    QTest::mouseClick(screen->bankLine(), Qt::LeftButton);
    ASSERT_TRUE(screen->bankPanel()->isVisible());
    EXPECT_TRUE(f("TxtBankName")->hasFocus());
    kvtest::typeInto(f("TxtBankName"), "HDFC BANK");
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "AButton2"));
    // A number field holding "0" takes the typed number in its place.
    QTest::mouseClick(kvtest::child<QLabel>(screen.get(), "Label44"), Qt::LeftButton);
    ASSERT_EQ(f("TxtRRNo")->text(), "0");
    kvtest::typeInto(f("TxtRRNo"), "6000");
    EXPECT_EQ(f("TxtRRNo")->text(), "6000");
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "AButton4"));
    // Opening and closing the serial panel must not bring the bank panel back.
    EXPECT_FALSE(screen->bankPanel()->isVisible());

    QTest::mouseClick(kvtest::child<QLabel>(screen.get(), "Label44"), Qt::LeftButton);
    ASSERT_TRUE(screen->serialPanel()->isVisible());
    EXPECT_TRUE(f("TxtFormNo")->hasFocus());
    f("txtARNo")->clear();
    kvtest::typeInto(f("txtARNo"), "500");
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "AButton4"));
    EXPECT_FALSE(screen->serialPanel()->isVisible());

    kvtest::typeInto(f("TxtCompanyName"), "A");
    // Both panels are closed at this point. Their fields keep their values while hidden, and
    // save() still collects them.
    screen->save();
    EXPECT_EQ(row().text(u"BankName"), "HDFC BANK");
    EXPECT_EQ(row().text(u"StartARNo"), "500");
    // A number nobody touched is stored as its default "0".
    EXPECT_EQ(row().text(u"StartFormNo"), "0");
}

TEST_F(UserSetupScreen, BrowseCopiesTheLogoAndRemembersItsName)
{
    open();
    QTemporaryDir pics;
    const QString chosen = pics.filePath("shop logo.png");
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(chosen));
    QString askedFilter;
    QString answer;
    // Stands in for the file dialog. The lambda captures by reference, so assigning to answer
    // later changes what the next browse picks; an empty answer means the dialog was cancelled.
    screen->setPictureChooser([&](QWidget*, const QString& filter) {
        askedFilter = filter;
        return answer;
    });
    screen->browseLogo(); // cancelled
    EXPECT_TRUE(askedFilter.startsWith("All Picture Files|*.png;*.jpg;*.gif;*.bmp;*.wmf;*.ico|"));
    EXPECT_EQ(screen->chosenLogo(), "");
    EXPECT_FALSE(QFile::exists(inst.file("logo.png")));

    answer = chosen;
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "AButton3"));
    // The file was picked as "shop logo.png" but is kept, and remembered, as "logo.png" in the
    // installation's folder.
    EXPECT_EQ(screen->chosenLogo(), "logo.png");
    QFile copy(inst.file("logo.png")), source(chosen);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    // The picture is copied byte for byte, not loaded and saved again.
    EXPECT_EQ(copy.readAll(), source.readAll());
    // The next browse works on this same path, and some systems refuse to replace a file that is
    // still open.
    copy.close();
    EXPECT_FALSE(kvtest::child<QLabel>(screen.get(), "PGLogo")->pixmap().isNull());

    // Choosing the installed logo itself keeps the file.
    answer = inst.file("logo.png");
    // Source and target are now one file. Removing the target before copying would destroy the
    // only copy, which is why the size is checked as well as the existence.
    screen->browseLogo();
    EXPECT_TRUE(QFile::exists(inst.file("logo.png")));
    EXPECT_GT(QFileInfo(inst.file("logo.png")).size(), 0);

    kvtest::typeInto(f("TxtCompanyName"), "A");
    screen->save();
    EXPECT_EQ(row().text(u"PGLogoName"), "logo.png");
    // A name that differs from "logo.png" is put into the row, so a save that wrote its own idea
    // of the name would be noticed. The screen is then rebuilt, because the old one still
    // remembers the earlier choice.
    inst.db().exec("UPDATE PGDetails SET PGLogoName = 'logo.gif'");
    screen.reset();
    open();
    screen->save(); // nothing chosen in this visit: the stored name stays
    EXPECT_EQ(row().text(u"PGLogoName"), "logo.gif");
}

TEST_F(UserSetupScreen, HelpLineTurnsBetweenItsTwoTexts)
{
    open();
    HelpRotator* r = screen->helpRotator();
    EXPECT_TRUE(r->active());
    EXPECT_EQ(r->nextInterval(), 30000);
    EXPECT_EQ(screen->helpLine()->text(), "");
    const QString texts[] = {HelpRotator::fillText(), HelpRotator::careText(), HelpRotator::fillText()};
    const int waits[] = {60000, 30000, 60000};
    // advance() takes the turn by hand, so nothing waits for a timer. nextInterval() afterwards
    // belongs to the text just shown: 60000 for fillText(), 30000 for careText(). The third round
    // proves that the sequence starts over.
    for (int i = 0; i < 3; ++i) {
        r->advance();
        EXPECT_EQ(screen->helpLine()->text(), texts[i]);
        EXPECT_EQ(r->nextInterval(), waits[i]);
    }
    EXPECT_EQ(HelpRotator::fillText(),
              "Hi, Please note If you left any field blank then software may not "
              "function properly, please fill up all information. ");
}

TEST(UserSetupNavigation, OpensFromItsNameAndHomeReturnsToTheSystemScreen)
{
    TestInstallation inst;
    // The window builds its screens from this map of factories, so the entry must be there before
    // open() asks for it.
    inst.ctx.screens[kv::Screen::BusinessSetup] = createUserSetupScreen;
    MainWindow w(inst.ctx);
    ASSERT_TRUE(w.load());
    ASSERT_TRUE(w.open(kv::Screen::BusinessSetup));
    EXPECT_EQ(w.operation(), "Business Details >> Add or Modify");
    QWidget* screen = w.currentScreen();
    ASSERT_EQ(screen->objectName(), "FrmUserSetup");
    // No system screen registered: Home goes to the board's place.
    kvtest::click(kvtest::child<QPushButton>(screen, "AButton1"));
    // No current screen is how the window shows that it is back at the board.
    EXPECT_EQ(w.currentScreen(), nullptr);

    // A bare widget is enough here: the test recognises the destination by its object name.
    inst.ctx.screens[kv::Screen::System] = [](AppContext&) {
        auto* s = new QWidget;
        s->setObjectName("frmBackup");
        return s;
    };
    ASSERT_TRUE(w.open(kv::Screen::BusinessSetup));
    kvtest::click(kvtest::child<QPushButton>(w.currentScreen(), "AButton1"));
    ASSERT_NE(w.currentScreen(), nullptr);
    EXPECT_EQ(w.currentScreen()->objectName(), "frmBackup");
    EXPECT_TRUE(inst.prompt.shown.empty());
}

TEST_F(UserSetupScreen, ALogoThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    open();
    QTemporaryDir pics;
    const QString chosen = pics.filePath("new.png");
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(chosen));
    screen->setPictureChooser([&](QWidget*, const QString&) { return chosen; });
    // Something that cannot be replaced stands where the logo goes (as a full disk would).
    ASSERT_TRUE(QDir().mkpath(inst.file("logo.png/old")));
    // The path of the logo is now a folder with another folder inside, so it can neither be
    // removed like a file nor be replaced by one. The copy has to fail without help from disk
    // space or access rights.
    screen->browseLogo();
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_TRUE(inst.prompt.last().text.startsWith("The logo could not be copied; the old one is kept."));
    // The failed choice must not be remembered, or the next save would store a name for a logo
    // that was not copied.
    EXPECT_EQ(screen->chosenLogo(), "");
    EXPECT_TRUE(QFileInfo(inst.file("logo.png/old")).isDir());
}

TEST_F(UserSetupScreen, TheUpiIdIsCheckedForItsFormAndSavedWithThePayeeName)
{
    open();
    kvtest::typeInto(f("TxtCompanyName"), "Sunrise PG");
    QTest::mouseClick(screen->bankLine(), Qt::LeftButton);
    kvtest::typeInto(f("TxtUpiId"), "sunrisepg");
    kvtest::click(kvtest::child<QPushButton>(screen.get(), "AButton2"));
    // The panel's own button has already objected to the ID. That message is dropped so that the
    // one counted below comes from save().
    inst.prompt.clear();
    screen->save();
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
    EXPECT_TRUE(
        inst.prompt.last().text.startsWith("The UPI ID \"sunrisepg\" is not of the form name@handle"));
    // Save leads the operator to the mistake: the panel with the field is open and the focus is in
    // it.
    EXPECT_TRUE(screen->bankPanel()->isVisible());
    EXPECT_TRUE(f("TxtUpiId")->hasFocus());
    // One wrong ID stops the whole save; the company name is not stored without it.
    EXPECT_EQ(row().columnCount(), 0);

    // The wrong ID is selected: typing replaces it.
    kvtest::typeInto(f("TxtUpiId"), "sunrisepg@okbank");
    // The payee's name takes spaces and "&", which the ID does not.
    kvtest::typeInto(f("TxtUpiName"), "Sunrise PG & Hostel");
    inst.prompt.clear();
    screen->save();
    EXPECT_EQ(inst.prompt.texts(), QStringList{" New Data Saved......."});
    EXPECT_EQ(row().text(u"UpiId"), "sunrisepg@okbank");
    EXPECT_EQ(row().text(u"UpiPayeeName"), "Sunrise PG & Hostel");
}

TEST_F(UserSetupScreen, WhatsappPanelSavesTheChannelsAndNeverShowsTheToken)
{
    open();
    QTest::mouseClick(screen->whatsappLine(), Qt::LeftButton);
    WhatsappPanel* panel = screen->whatsappPanel();
    ASSERT_TRUE(panel->isVisible());
    // Click to chat needs no id, token or template.
    EXPECT_FALSE(panel->token()->isEnabled());
    EXPECT_FALSE(panel->testButton()->isEnabled());
    panel->way()->setCurrentIndex(1); // Business API
    ASSERT_TRUE(panel->token()->isEnabled());
    EXPECT_EQ(panel->token()->echoMode(), QLineEdit::Password);
    // The x is refused, so "10987x65432" becomes "1098765432".
    kvtest::typeInto(panel->phoneNumberId(), "10987x65432");
    EXPECT_EQ(panel->phoneNumberId()->text(), "1098765432");
    kvtest::typeInto(panel->token(), "EAAGsecretToken42");
    panel->channels(MessageKind::Receipt)->setCurrentText("Both");
    kvtest::typeInto(panel->templateName(MessageKind::Receipt), "Receipt Copy");
    EXPECT_EQ(panel->templateName(MessageKind::Receipt)->text(), "receiptcopy"); // names take a-z, 0-9, _
    // The box starts unticked; one click turns the PDF on, which shows as sendDocument after the
    // reload.
    kvtest::click(panel->document(MessageKind::Receipt));
    EXPECT_EQ(panel->document(MessageKind::Welcome), nullptr); // only receipts and settlements have a PDF
    kvtest::click(kvtest::child<QPushButton>(panel, "AButton5"));
    EXPECT_FALSE(panel->isVisible());

    kvtest::typeInto(f("TxtCompanyName"), "Sunrise PG");
    kvtest::typeInto(f("TxtOwnerMobile"), "9876543210");
    screen->save();
    // The token leaves the screen as soon as it is stored, even while the same screen stays open.
    EXPECT_TRUE(panel->token()->text().isEmpty());
    // The settings in the context are read anew from what was stored, so the checks below compare
    // stored values and not the contents of the panel.
    inst.reloadSettings();
    const WhatsappSettings& s = inst.ctx.settings.whatsapp;
    EXPECT_EQ(s.way, WhatsappWay::CloudApi);
    EXPECT_EQ(s.phoneNumberId, "1098765432");
    EXPECT_EQ(s.accessToken, "EAAGsecretToken42");
    EXPECT_EQ(s.of(MessageKind::Receipt).channelsText(), "Both");
    EXPECT_EQ(s.of(MessageKind::Receipt).templateName, "receiptcopy");
    EXPECT_TRUE(s.of(MessageKind::Receipt).sendDocument);
    // A kind of message nobody touched keeps plain SMS.
    EXPECT_EQ(s.of(MessageKind::DueReminder).channelsText(), "SMS");
    EXPECT_FALSE(row().text(u"WhatsappToken").contains("EAAGsecretToken42"));

    // "Send test WhatsApp" goes through the saved settings, off the window's thread; the API
    // address of this installation is the built-in one, which plain http would never replace.
    inst.ctx.install.whatsappApiBase = "http://127.0.0.1:1/v21.0";
    inst.prompt.clear();
    kvtest::click(panel->testButton());
    QTRY_COMPARE_WITH_TIMEOUT(int(inst.prompt.shown.size()), 1, 30000);
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
    EXPECT_TRUE(inst.prompt.last().text.contains("must start with https://"))
        << inst.prompt.last().text.toStdString();
    // A failure text may quote settings, but it must not carry the token.
    EXPECT_FALSE(inst.prompt.last().text.contains("EAAGsecretToken42"));

    // Opened again: everything but the token, which stays stored when its field is left empty.
    open();
    EXPECT_TRUE(screen->whatsappPanel()->token()->text().isEmpty());
    EXPECT_EQ(screen->whatsappPanel()->channels(MessageKind::Receipt)->currentText(), "Both");
    // The token field is empty at this save. Empty means "unchanged" here: writing the field as it
    // stands would erase the stored token.
    screen->save();
    inst.reloadSettings();
    EXPECT_EQ(inst.ctx.settings.whatsapp.accessToken, "EAAGsecretToken42");
}

// The UPI ID follows the typing rules of every field (a refused character is named in the
// status line, never dropped silently), is checked where it is typed (the panel's Update) as
// well as on Save, and a refusal says what is wrong.
TEST(UserSetupInTheWindow, TheUpiIdIsCheckedWhereItIsTypedAndSaysWhatIsWrong)
{
    TestInstallation inst;
    inst.ctx.screens[kv::Screen::BusinessSetup] = createUserSetupScreen;
    MainWindow w(inst.ctx);
    ASSERT_TRUE(w.load());
    w.resize(1366, 768);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(w.open(kv::Screen::BusinessSetup));
    auto* screen = qobject_cast<FrmUserSetup*>(w.currentScreen());
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->bankLine(), Qt::LeftButton);
    LimitBox* upi = screen->field("TxtUpiId");
    // The space is refused while typing, so "a@b c" becomes "a@bc". The refusal shows in the main
    // window's status bar, which is why this test needs the window around the screen.
    kvtest::typeInto(upi, "a@b c");
    EXPECT_EQ(upi->text(), "a@bc");
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "\" \" is not taken in UPI ID: it takes letters, digits and the marks . _ - @");

    inst.prompt.clear();
    kvtest::click(kvtest::child<QPushButton>(screen, "AButton2"));
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
    // "a@bc" has its "@" and still fails: there is one character before the mark and two are
    // needed. The message names that rule, not just the general form.
    EXPECT_EQ(inst.prompt.last().text,
              "The UPI ID \"a@bc\" is not of the form name@handle (for example sunrisepg@okbank): the name "
              "before \"@\" needs at least 2 characters.");
    EXPECT_TRUE(screen->bankPanel()->isVisible()); // the panel stays, the ID selected to be typed over
    EXPECT_TRUE(upi->hasFocus());
    EXPECT_EQ(upi->selectedText(), "a@bc");

    // The refused ID is still selected, so typing replaces it and no clearing is needed.
    kvtest::typeInto(upi, "sunrisepg@okbank");
    inst.prompt.clear();
    kvtest::click(kvtest::child<QPushButton>(screen, "AButton2"));
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_FALSE(screen->bankPanel()->isVisible());
    // Update stores nothing, and says so.
    EXPECT_EQ(screen->helpLine()->text(), "Bank details kept on the screen: press Save to store them.");
    EXPECT_EQ(inst.db().query("SELECT * FROM PGDetails").size(), 0u);
}

// Update and Escape close a panel and keep its values for Save; Home with values not saved
// asks first: Cancel stays, No leaves them, Yes saves and leaves.
TEST(UserSetupInTheWindow, PanelsCloseOnEscapeAndHomeAsksBeforeDroppingWhatWasTyped)
{
    TestInstallation inst;
    inst.ctx.screens[kv::Screen::BusinessSetup] = createUserSetupScreen;
    MainWindow w(inst.ctx);
    ASSERT_TRUE(w.load());
    w.resize(1366, 768);
    w.show();
    QApplication::setActiveWindow(&w);
    struct Case {
        const char* name;
        PromptAnswer answer;
        bool leaves;
        bool stored;
    };
    // The rounds share one installation and one window. "Yes" comes last because it leaves a row
    // behind, and the rounds before it must find none of their own.
    for (const Case& c : {Case{"cancel", PromptAnswer::Cancel, false, false},
                          Case{"no", PromptAnswer::No, true, false}, Case{"yes", PromptAnswer::Yes, true, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(w.open(kv::Screen::BusinessSetup));
        auto* screen = qobject_cast<FrmUserSetup*>(w.currentScreen());
        ASSERT_NE(screen, nullptr);
        // Each round types its own name, "Sunrise cancel" for example, so a row can be traced to
        // the round that stored it.
        kvtest::typeInto(screen->field("TxtCompanyName"), QString("Sunrise ") + c.name);
        QTest::mouseClick(screen->whatsappLine(), Qt::LeftButton);
        WhatsappPanel* panel = screen->whatsappPanel();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->phoneNumberId()->toolTip().contains("Meta's WhatsApp Business settings"));
        panel->way()->setCurrentIndex(1);
        kvtest::typeInto(panel->phoneNumberId(), "1098765432");
        // Escape is pressed inside the field. It has to close the panel without undoing what was
        // typed there.
        kvtest::pressKey(panel->phoneNumberId(), Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(screen->helpLine()->text(), "WhatsApp settings kept on the screen: press Save to store them.");
        EXPECT_EQ(panel->phoneNumberId()->text(), "1098765432");

        inst.prompt.clear();
        // The answer is queued before the click, since the question is asked and answered while
        // the click is being handled.
        inst.prompt.answerNext(c.answer);
        kvtest::click(kvtest::child<QPushButton>(screen, "AButton1"));
        ASSERT_GE(inst.prompt.shown.size(), 1u);
        // The question is looked for at the front and the count is "at least one", because after
        // Yes the save adds a message of its own.
        EXPECT_EQ(inst.prompt.shown.front().text, QString(kUnsavedQuestion));
        EXPECT_EQ(inst.prompt.shown.front().buttons, PromptButtons::YesNoCancel);
        // Only the pointers are compared. Once the window has left the screen, the object may be
        // gone and must not be used.
        EXPECT_EQ(w.currentScreen() == screen, !c.leaves);
        const Rows rows = inst.db().query("SELECT PGName FROM PGDetails");
        EXPECT_EQ(!rows.empty() && rows[0].text(u"PGName") == QString("Sunrise ") + c.name, c.stored);
        if (c.stored) {
            // The phone number id was typed in a panel closed with Escape; finding it after a
            // reload proves that it reached the stored row.
            inst.reloadSettings();
            EXPECT_EQ(inst.ctx.settings.whatsapp.phoneNumberId, "1098765432");
        }
    }
    // Nothing typed: Home leaves without a question.
    ASSERT_TRUE(w.open(kv::Screen::BusinessSetup));
    inst.prompt.clear();
    kvtest::click(kvtest::child<QPushButton>(w.currentScreen(), "AButton1"));
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_EQ(w.currentScreen(), nullptr);
}
