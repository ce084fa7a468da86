/*
 * Drives the login window, the two credential change screens and the LimitBox input field as a
 * user would, with typed keys and clicks, and checks what they show, store and report. Message
 * boxes go to the prompt held by the test installation, which records each request and gives back
 * answers queued beforehand. A login attempt runs from the typed fields to either the loggedIn
 * signal or one recorded prompt. The last tests ask Qt's accessibility interfaces what an
 * assistive tool could read from a password field.
 */
#include "ui/CredentialScreens.h"
#include "ui/LimitBox.h"
#include "ui/LoginWindow.h"
#include "support/TestInstallation.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFile>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::TestInstallation;

namespace {

// Gives each test a new installation with the login window open on it. The window uses inst.ctx,
// so inst must stay declared first: members are built in order and destroyed in reverse.
struct LoginFixture : ::testing::Test {
    TestInstallation inst{QDate(2026, 12, 15), false};
    LoginWindow login{inst.ctx};
    void SetUp() override
    {
        login.show();
        // Focus moves are reliable just in an active window, and the hints and the masking depend
        // on focus.
        login.activateWindow();
    }
    // Leaves the focus in the password field without submitting, so each test chooses Enter or the
    // button. A failed assertion here ends the helper and not the test.
    void typeCredentials(const QString& user, const QString& pass)
    {
        kvtest::typeInto(login.userField(), user);
        kvtest::pressKey(login.userField(), Qt::Key_Return); // Enter moves to the password
        // The focus is checked just when the window is active, since a platform may refuse to
        // activate it.
        ASSERT_TRUE(login.passwordField()->hasFocus() || !login.isActiveWindow());
        kvtest::typeInto(login.passwordField(), pass);
    }
};

} // namespace

TEST_F(LoginFixture, HintsMaskingAndFieldOrder)
{
    EXPECT_EQ(login.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    // The hint is the field's real text, drawn in grey, so text() cannot tell a hint from typed
    // input. That is what typedUser() and typedPassword() are for.
    EXPECT_EQ(login.passwordField()->text(), "Password");
    EXPECT_TRUE(login.passwordField()->styleSheet().contains("rgb(128, 128, 128)"));
    kvtest::typeInto(login.userField(), "abc");
    EXPECT_EQ(login.userField()->text(), "abc");
    // Typing nothing still enters the field. Entering is what removes the hint and switches to
    // masking, so the word "Password" itself is readable until then.
    kvtest::typeInto(login.passwordField(), "");
    EXPECT_EQ(login.passwordField()->text(), "");
    EXPECT_EQ(login.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(login.passwordField()->styleSheet().contains("176"));
    kvtest::typeInto(login.userField(), "");
    // The field is emptied while it has the focus, and the hint returns once the focus moves on to
    // the password. The typed user is still reported as empty, although the field shows "User
    // Name".
    login.userField()->clear();
    kvtest::typeInto(login.passwordField(), "");
    EXPECT_EQ(login.userField()->text(), "User Name"); // empty field gets its hint back
    EXPECT_EQ(login.typedUser(), "");
}

TEST_F(LoginFixture, FirstLoginOfANewInstallationSucceeds)
{
    QSignalSpy loggedIn(&login, &LoginWindow::loggedIn);
    typeCredentials("administrator", inst.initialPassword());
    kvtest::pressKey(login.passwordField(), Qt::Key_Return);
    EXPECT_TRUE(inst.prompt.shown.empty()) << inst.prompt.texts().join('|').toStdString();
    EXPECT_EQ(loggedIn.count(), 1);
}

TEST_F(LoginFixture, ALostFileIsRecreatedThenLogsIn)
{
    // The first attempt finds the file gone: it writes a new one, explains this in a message,
    // clears the fields and logs nobody in. The same credentials then succeed on the second
    // attempt, and the prompt count staying at 1 shows that no further message came up.
    ASSERT_TRUE(QFile::remove(inst.file("twr.wst")));
    QSignalSpy loggedIn(&login, &LoginWindow::loggedIn);
    typeCredentials("administrator", inst.initialPassword());
    kvtest::pressKey(login.passwordField(), Qt::Key_Return);
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().title, "Login Error");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Critical);
    EXPECT_EQ(inst.prompt.last().text, missingCredentialsText("administrator", false));
    // The message may help the user along, but it must not print the password on the screen.
    EXPECT_FALSE(inst.prompt.last().text.contains(inst.initialPassword()));
    EXPECT_TRUE(QFile::exists(inst.file("twr.wst")));
    EXPECT_EQ(login.typedUser(), "");
    EXPECT_EQ(loggedIn.count(), 0);

    typeCredentials("administrator", inst.initialPassword());
    kvtest::click(login.loginButton());
    EXPECT_EQ(loggedIn.count(), 1);
    EXPECT_EQ(inst.prompt.shown.size(), 1u);
}

TEST_F(LoginFixture, WrongCaseOrPasswordIsRefused)
{
    inst.ctx.account->login("", ""); // creates the file
    // One pair has the right password with a capital in the user name, the other the right name
    // with a wrong password. Both get the same text, so the message does not tell which part was
    // wrong.
    for (const auto& [user, pass] : {std::pair{QString("Administrator"), inst.initialPassword()},
                                     std::pair{QString("administrator"), QString("nope")}}) {
        // Cleared for each pair, so that the size check below counts this attempt alone.
        inst.prompt.clear();
        typeCredentials(user, pass);
        kvtest::click(login.loginButton());
        ASSERT_EQ(inst.prompt.shown.size(), 1u);
        EXPECT_EQ(inst.prompt.last().text, "Invalid User Name or Password!");
        EXPECT_EQ(inst.prompt.last().title, "Login Failure");
        EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
        EXPECT_EQ(login.typedUser(), "");
        EXPECT_EQ(login.typedPassword(), "");
    }
}

TEST_F(LoginFixture, EscapeAsksBeforeQuitting)
{
    // The answer is queued before the key press because the question is asked and answered while
    // the key is being handled.
    inst.prompt.answerNext(PromptAnswer::No);
    kvtest::typeInto(login.userField(), "abc");
    kvtest::pressKey(login.userField(), Qt::Key_Escape);
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    const PromptRequest& q = inst.prompt.last();
    EXPECT_EQ(q.text, "Do you really want to quit kve?");
    EXPECT_EQ(q.title, "DORVL");
    EXPECT_EQ(q.icon, PromptIcon::Question);
    EXPECT_EQ(q.buttons, PromptButtons::YesNo);
    // With No as the default, an Enter pressed by habit keeps the program open.
    EXPECT_EQ(q.defaultAnswer, PromptAnswer::No);
    EXPECT_FALSE(inst.terminatedWith);
    EXPECT_EQ(login.userField()->text(), "abc");
    EXPECT_TRUE(login.isVisible());

    inst.prompt.answerNext(PromptAnswer::Yes);
    // Under test, ending the program throws Terminated, so the test survives a confirmed quit and
    // can check the exit code. Escape is pressed in the other field this time, so both fields are
    // covered.
    EXPECT_THROW(kvtest::pressKey(login.passwordField(), Qt::Key_Escape), kvtest::Terminated);
    EXPECT_EQ(inst.terminatedWith, 0);
}

TEST_F(LoginFixture, LogoFillsOnlyTheUserName)
{
    QTest::mouseClick(login.logo(), Qt::LeftButton);
    EXPECT_EQ(login.typedUser(), "administrator");
    // The logo is a shortcut for the name alone; the password must still be typed.
    EXPECT_EQ(login.typedPassword(), "");
}

namespace {

// What differs between the two change screens. The test body is shared and takes the expected name
// and messages from here.
struct ChangeCase {
    CredentialChangeScreen::Kind kind;
    const char* objectName;
    const char* success;
    const char* failure;
};

class ChangeScreenTest : public ::testing::TestWithParam<ChangeCase> {};

} // namespace

TEST_P(ChangeScreenTest, SavesOnEnterOrRefusesAndClears)
{
    const ChangeCase c = GetParam();
    TestInstallation inst;
    inst.ctx.account->login("", "");
    // The login must succeed first, which proves that the old credentials typed below are the
    // valid ones. A refusal further down is then due to the new values.
    ASSERT_EQ(inst.ctx.account->login("administrator", inst.initialPassword()), AccountOutcome::Success);
    CredentialChangeScreen screen(inst.ctx, c.kind);
    screen.show();
    EXPECT_EQ(screen.objectName(), c.objectName);
    const bool user = c.kind == CredentialChangeScreen::Kind::UserName;
    EXPECT_EQ(screen.field(1)->echoMode(), QLineEdit::Password);
    // Field 2 holds the new value: a new user name may be seen while typing, a new password may
    // not.
    EXPECT_EQ(screen.field(2)->echoMode(), user ? QLineEdit::Normal : QLineEdit::Password);

    // Enter after each value moves on, and Enter in the fourth field submits, so one call to fill
    // is one complete attempt.
    auto fill = [&](const QStringList& values) {
        for (int i = 0; i < 4; ++i) {
            kvtest::typeInto(screen.field(i), values[i]);
            kvtest::pressKey(screen.field(i), Qt::Key_Return);
        }
    };
    // The last two values must agree. "abc" and "abd" differ, so the change is refused and the
    // four fields are emptied, which lets the next fill start clean.
    fill({"administrator", inst.initialPassword(), "abc", "abd"});
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text, c.failure);
    EXPECT_EQ(inst.prompt.last().title, "Changes Unsuccessful");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(screen.field(i)->text().isEmpty());

    fill({"administrator", inst.initialPassword(), "abc", "abc"});
    ASSERT_EQ(inst.prompt.shown.size(), 2u);
    EXPECT_EQ(inst.prompt.last().text, c.success);
    EXPECT_EQ(inst.prompt.last().title, "Changes Successful");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Information);
    // Reads the file again through a new store, so the check covers what was saved and not what
    // the screen holds. The half that was not changed must still be the old one: a new user name
    // keeps the initial password, and a new password keeps "administrator".
    const auto stored = CredentialStore(inst.file("twr.wst")).read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->user, user ? "abc" : "administrator");
    EXPECT_TRUE(CredentialStore::matches(stored->record, user ? inst.initialPassword() : "abc"));
}

// The two failure texts differ by a comma after "successful". They are compared exactly, so they
// cannot be merged into one constant without changing a screen.
INSTANTIATE_TEST_SUITE_P(
    Screens, ChangeScreenTest,
    ::testing::Values(ChangeCase{CredentialChangeScreen::Kind::UserName, "frmUser",
                                 "User Name changed successfully.", "Changes not successful, Please Retry."},
                      ChangeCase{CredentialChangeScreen::Kind::Password, "frmPass",
                                 "Password changed successfully.", "Changes not successful Please Retry."}));

TEST(LimitBox, TakesOnlyListedCharactersUpToItsLength)
{
    LimitBox digits(4, Chars::Digits);
    digits.show();
    kvtest::typeInto(&digits, "1a2-3b45");
    // The letters and the hyphen are dropped one by one, which leaves 12345; the 5 is then refused
    // because the box is full at 4.
    EXPECT_EQ(digits.text(), "1234");
    LimitBox any(5);
    // A box made without a character list takes letters, blanks and marks, but still no control
    // characters such as a tab.
    EXPECT_TRUE(any.accepts("a b!"));
    EXPECT_FALSE(any.accepts(QString("a\tb")));
}

// What typing puts into a field, by the characters the field takes: small letters become
// capitals where only capitals are taken, a refused character leaves a word, nothing else.
TEST(LimitBox, TypingKeepsWhatWasTypedOrSaysWhy)
{
    struct Case {
        QString allowed;
        int length;
        QString typed;
        QString shown;
        QString complaint; // part of the status line's word; empty: none
    };
    const QString caps = Chars::Capitals + " ().";
    // A small letter that becomes a capital is no refusal, so the first three cases expect no
    // complaint. In "AB-C" the hyphen is dropped, typing goes on with C, and the complaint names
    // both the character and what the field takes, with a space spelled out as "blank".
    const std::vector<Case> cases = {
        {caps, 250, "Kothrud Coop Bank", "KOTHRUD COOP BANK", {}},
        {Chars::Capitals + "0123456789:", 250, "a4:5e:f0", "A4:5E:F0", {}},
        {Chars::Capitals + " ." + Chars::NameMarks, 250, "Neil D'Souza-Pinto", "NEIL D'SOUZA-PINTO", {}},
        {Chars::Letters + " ." + Chars::NameMarks, 250, "Neil D'Souza", "Neil D'Souza", {}},
        {Chars::Digits, 250, "12a3", "123", "\"a\" is not taken in Pin: it takes digits"},
        {caps, 250, "AB-C", "ABC",
         "\"-\" is not taken in Pin: it takes capital letters, blank and the marks ( ) ."},
        {Chars::Digits, 4, "123456", "1234", "Pin takes at most 4 characters."},
    };
    QMainWindow window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto* box = new LimitBox(c.length, c.allowed);
        box->setAccessibleName("Pin");
        // The window owns its central widget and disposes of the previous box, so the loop does
        // not delete any. The main window is needed because complaints appear in its status bar.
        window.setCentralWidget(box);
        window.show();
        // Removes the previous case's message, which could otherwise satisfy the check for this
        // one.
        window.statusBar()->clearMessage();
        QSignalSpy said(box, &LimitBox::complained);
        kvtest::typeInto(box, c.typed);
        EXPECT_EQ(box->text(), c.shown);
        if (c.complaint.isEmpty()) {
            EXPECT_EQ(said.count(), 0);
        } else {
            // At least one, not exactly one: "123456" in a box of 4 has two characters too many,
            // and each may be complained about.
            ASSERT_GE(said.count(), 1);
            EXPECT_TRUE(window.statusBar()->currentMessage().contains(c.complaint))
                << window.statusBar()->currentMessage().toStdString();
        }
    }
}

TEST(LimitBox, EnteringAFieldSelectsItsTextSoTypingReplacesIt)
{
    QWidget form;
    // This box is there to hold the focus first, so that going to the amount is a real entry into
    // that field.
    auto* before = new LimitBox(9, Chars::Digits, &form);
    auto* amount = new LimitBox(9, Chars::Digits, &form);
    amount->move(0, 40);
    amount->setText("0");
    form.show();
    kvtest::typeInto(before, "1");
    // Without the selection the old "0" would stay and the field would read something like
    // "06000".
    kvtest::typeInto(amount, "6000"); // focus moved by the program, as Enter does
    EXPECT_EQ(amount->text(), "6000");

    amount->setText("101");
    // Moves the focus away again, so the click counts as an entry. A plain click near the left
    // edge would just set the cursor, and the 5 would be added to 101 instead of replacing it.
    before->setFocus();
    QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(2, amount->height() / 2));
    QTest::keyClicks(amount, "5");
    EXPECT_EQ(amount->text(), "5"); // a click into the field selects too

    QTest::keyClicks(amount, "6"); // once in, typing goes on where the cursor is
    EXPECT_EQ(amount->text(), "56");
}

TEST(LimitBox, TheFirstClickIntoAWindowNotYetActiveSelectsToo)
{
    // A window manager delivers the press before the window's focus: the field gets the
    // press unfocused, then its focus as the window's, then the release.
    QWidget form;
    auto* rent = new LimitBox(9, Chars::Digits, &form);
    rent->setText("0");
    form.show();
    const QPointF at(2, rent->height() / 2.0);
    // The events are built and sent by hand because a simulated click would not give this order.
    // The selection is checked after the release, as it has to outlast the whole click.
    QMouseEvent press(QEvent::MouseButtonPress, at, rent->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(rent, &press);
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(rent, &focus);
    QMouseEvent release(QEvent::MouseButtonRelease, at, rent->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(rent, &release);
    EXPECT_EQ(rent->selectedText(), "0");

    // Back from a message box without a click into the field, the cursor stays where it was.
    rent->setText("6000");
    // Position 2 lies inside the text, so it differs from the end, where setText leaves the
    // cursor. A cursor that was moved would therefore show.
    rent->setCursorPosition(2);
    // The same focus reason as above but with no press before it. The press is what tells a click
    // into the field from a mere return to the window.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(rent, &back);
    EXPECT_FALSE(rent->hasSelectedText());
    EXPECT_EQ(rent->cursorPosition(), 2);
}

TEST(LimitBox, ExpectedTextIsTheToolTipAndTheStatusWord)
{
    QMainWindow window;
    auto* box = new LimitBox(250);
    box->setAccessibleName("Email ID");
    box->setExpected("an e-mail address such as name@example.com");
    window.setCentralWidget(box);
    window.show();
    EXPECT_TRUE(box->toolTip().contains("an e-mail address such as name@example.com"));
    // Shows the hint on request, with the accessible name in front. It is also kept as the last
    // complaint, so both must hold the same text.
    box->tellExpected();
    EXPECT_EQ(window.statusBar()->currentMessage(),
              "Email ID: expected an e-mail address such as name@example.com");
    EXPECT_EQ(box->lastComplaint(), window.statusBar()->currentMessage());
}

TEST(LoginWindow, PasswordIsNeverReadThroughAccessibility)
{
    TestInstallation inst;
    LoginWindow login(inst.ctx);
    login.show();
    QApplication::setActiveWindow(&login);
    kvtest::typeInto(login.passwordField(), "s3cret-Pass");
    // Makes sure the field really holds the secret. If typing had failed, the checks below would
    // pass without proving anything.
    ASSERT_EQ(login.passwordField()->text(), "s3cret-Pass");
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(login.passwordField());
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->text(QAccessible::Value).contains("s3cret"));
    EXPECT_FALSE(field->text(QAccessible::Name).contains("s3cret"));
    EXPECT_FALSE(field->text(QAccessible::Description).contains("s3cret"));
    if (QAccessibleTextInterface* text = field->textInterface())
        EXPECT_FALSE(text->text(0, 100).contains("s3cret"));
    // The field still says that it is a password field and what it is called, so a screen reader
    // can announce it without its contents.
    EXPECT_TRUE(field->state().passwordEdit);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), "Password");
}

// Every masked field offers assistive tools no text: the platform bridge sends each typed
// insertion with its text (the letter itself) for any field that has a text interface.
// The whole path is tried over AT-SPI by the LoginPasswordOverAtSpi test.
TEST(PasswordFields, OfferNoTextToAssistiveTools)
{
    TestInstallation inst;
    LoginWindow login(inst.ctx);
    CredentialChangeScreen user(inst.ctx, CredentialChangeScreen::Kind::UserName);
    CredentialChangeScreen password(inst.ctx, CredentialChangeScreen::Kind::Password);
    int masked = 0;
    for (QWidget* screen : std::initializer_list<QWidget*>{&login, &user, &password}) {
        for (LimitBox* box : screen->findChildren<LimitBox*>()) {
            box->setText("x"); // the login's password turns masked once it is entered
            box->setFocus();
            // Plain fields are skipped. The login password is checked even if it still shows as
            // unmasked, since its masking depends on the focus having arrived.
            if (box->echoMode() == QLineEdit::Normal && box != login.passwordField())
                continue;
            ++masked;
            QAccessibleInterface* at = QAccessible::queryAccessibleInterface(box);
            ASSERT_NE(at, nullptr);
            EXPECT_EQ(at->textInterface(), nullptr) << box->objectName().toStdString();
            EXPECT_EQ(at->editableTextInterface(), nullptr) << box->objectName().toStdString();
        }
    }
    // One on the login, one on the user name screen (the current password) and three on the
    // password screen (the current one, the new one and its repeat). The count also fails if the
    // loop finds no boxes at all.
    EXPECT_EQ(masked, 1 + 1 + 3);
}
