// The program's windowed session with real message boxes and the real event loop: a box
// over the login window must leave the program running. A recording prompt cannot see this.

#include "Session.h"

#include "support/TestInstallation.h"
#include "ui/LimitBox.h"
#include "ui/LoginWindow.h"
#include "ui/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// One thing the operator does at the login window and how the box it raises is answered. `act`
// must raise a message box that has the `answer` button; `boxText` is compared with the whole text
// of that box.
struct BoxCase {
    const char* name;
    std::function<void(kv::LoginWindow&)> act;
    QMessageBox::StandardButton answer;
    QString boxText;
    int exitCode; // 42: still running when the test ended the loop
    bool loginVisible;
};

} // namespace

TEST(WindowSession, AMessageBoxOverTheLoginLeavesTheProgramRunning)
{
    const std::vector<BoxCase> cases = {
        {"wrong password, OK",
         [](kv::LoginWindow& login) {
             kvtest::typeInto(login.userField(), "administrator");
             kvtest::typeInto(login.passwordField(), "not the password");
             kvtest::click(login.loginButton());
         },
         QMessageBox::Ok, "Invalid User Name or Password!", 42, true},
        {"Escape, No", [](kv::LoginWindow& login) { kvtest::pressKey(login.userField(), Qt::Key_Escape); },
         QMessageBox::No, "Do you really want to quit kve?", 42, true},
        {"Escape, Yes", [](kv::LoginWindow& login) { kvtest::pressKey(login.userField(), Qt::Key_Escape); },
         QMessageBox::Yes, "Do you really want to quit kve?", 100, true},
    };
    for (const BoxCase& c : cases) {
        kvtest::TestInstallation inst(QDate(2026, 12, 15), false);
        kv::MessageBoxPrompt prompt;
        inst.ctx.prompt = &prompt;
        std::optional<int> ended;
        QObject guard; // timers of this case die with it
        // Adding 100 keeps the program's own ending apart from the test's codes: a normal quit
        // with status 0 gives 100, the test's own end gives 42, and the watchdog gives -1.
        kvapp::WindowSession session(inst.ctx, prompt, [&](int status) {
            ended = status;
            QCoreApplication::exit(100 + status);
        });
        QString shownText;
        bool loginVisible = false;
        session.onLoginShown = [&] {
            kv::LoginWindow* login = session.loginWindow();
            // Inside a lambda this leaves only the lambda. The loop then runs on until the
            // watchdog ends it with -1, which fails the exit code check.
            ASSERT_NE(login, nullptr);
            // The box runs its own loop; a timer answers it as the operator would.
            auto* answer = new QTimer(&guard);
            QObject::connect(answer, &QTimer::timeout, &guard, [&, answer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                // Stopped before the click, so exactly one box is answered. The text is also read
                // first, while the box is certain to exist.
                answer->stop();
                shownText = box->text();
                box->button(c.answer)->click();
            });
            // The timer has to run before `act`, because `act` does not return while the box is
            // open.
            answer->start(20);
            c.act(*login);
            // Time for a quit to happen, then end the loop ourselves.
            QTimer::singleShot(400, &guard, [&] {
                // Reached only when nothing has ended the loop since the box closed. The window is
                // checked for null first, since the session may have dropped it by now.
                loginVisible = session.loginWindow() && session.loginWindow()->isVisible();
                QCoreApplication::exit(42);
            });
        };
        session.start(true);
        // Bound to `guard`, so the watchdog of a finished case cannot end the loop of the next
        // one.
        QTimer::singleShot(20000, &guard, [] { QCoreApplication::exit(-1); });
        const int rc = QApplication::exec();
        EXPECT_EQ(rc, c.exitCode) << c.name;
        EXPECT_EQ(shownText, c.boxText) << c.name;
        if (c.exitCode == 42) {
            EXPECT_TRUE(loginVisible) << c.name;
            EXPECT_FALSE(ended) << c.name;
        } else {
            // An empty optional is not equal to 0, so this also fails when the session never
            // reported an ending.
            EXPECT_EQ(ended, 0) << c.name;
        }
    }
}

TEST(WindowSession, MessageBoxesShowTextAsPlainText)
{
    kv::MessageBoxPrompt prompt;
    // Starts as a value other than the expected one, so the test fails if no box ever appears.
    // Under AutoText Qt would take the tags in the warning below for markup.
    Qt::TextFormat format = Qt::AutoText;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            box->accept();
        }
    });
    // Must be started first: the warning holds the test until its box is closed.
    answer.start(20);
    prompt.warning(QStringLiteral("<b>450 mailbox</b> <a href=x>y</a>"), QStringLiteral("t"));
    EXPECT_EQ(format, Qt::PlainText);
}
