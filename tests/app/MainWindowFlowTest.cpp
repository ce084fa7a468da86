// Screens reached as an operator reaches them: in the program's main window, one after the
// other, without a restart; the receipt's "Send on WhatsApp" in the real windowed session.

#include "Screens.h"
#include "Session.h"

#include "AccountsFixture.h"

#include "accounts/FrmReciepts.h"
#include "core/MessageChannels.h"
#include "core/MessageRouting.h"
#include "setup/FrmImportRegister.h"
#include "setup/FrmUserSetup.h"
#include "support/LinkCatcher.h"
#include "support/StoredMessages.h"
#include "support/TestInstallation.h"
#include "ui/ChatOfferButton.h"
#include "ui/HeaderBar.h"
#include "ui/LimitBox.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kv;
using namespace acctest;

namespace {

// One tenant on 101 A; business setup as a new installation has it: no SMS, no UPI, and the
// day's report already sent (no countdown while the test runs).
void smallHouse(kvtest::TestInstallation& inst, const QString& smsSend)
{
    Business b;
    b.name = "Old Name";
    b.smsSend = smsSend;
    writeBusiness(inst.db(), b);
    inst.db().exec("UPDATE PGDetails SET SentEmailDuration = '1', Emailsenton = ?", {dateValue(inst.ctx.today())});
    addBed(inst.db(), "101", " A", "ASHA", "9800000001");
    admit(inst.db(), {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
    inst.reloadSettings();
}

template <typename T>
T* screenOf(MainWindow& main)
{
    return qobject_cast<T*>(main.currentScreen());
}

void saveRentReceipt(accounts::FrmReciepts& receipts, const QString& amount)
{
    receipts.chooseKind(accounts::Series::Rent);
    ASSERT_TRUE(receipts.chooseBed("101 A"));
    receipts.amountBox()->clear();
    kvtest::typeInto(receipts.amountBox(), amount);
    receipts.save();
}

// What a run of the real session came to: the message boxes answered on the way, and why
// it stopped short when it did.
struct SessionRun {
    QStringList boxes;
    QString failure; // empty: the operator's steps all went through
};

// Starts the real windowed session with real message boxes (each answered with its default
// button), logs in, and once the board is up and idle runs `atHome`, which returns why it
// could not go on, or nothing.
SessionRun runFromHome(kvtest::TestInstallation& inst, const std::function<QString(MainWindow&)>& atHome)
{
    MessageBoxPrompt prompt;
    inst.ctx.prompt = &prompt;
    SessionRun run;
    QObject guard; // timers of this run die with it
    kvapp::WindowSession session(inst.ctx, prompt, [](int status) { QCoreApplication::exit(100 + status); });
    auto* answer = new QTimer(&guard);
    QObject::connect(answer, &QTimer::timeout, &guard, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            run.boxes << box->text();
            if (QPushButton* b = box->defaultButton())
                b->click();
            else
                box->accept();
        }
    });
    answer->start(20);
    session.onLoginShown = [&] {
        LoginWindow* login = session.loginWindow();
        kvtest::typeInto(login->userField(), "administrator");
        kvtest::typeInto(login->passwordField(), inst.initialPassword());
        kvtest::click(login->loginButton());
        // Once the board is up and idle, as the operator would find it.
        auto* ready = new QTimer(&guard);
        QObject::connect(ready, &QTimer::timeout, &guard, [&, ready] {
            MainWindow* main = session.mainWindow();
            if (!main || !main->isIdleAtHome())
                return;
            ready->stop();
            run.failure = atHome(*main);
            QCoreApplication::exit(run.failure.isEmpty() ? 42 : 1);
        });
        ready->start(50);
    };
    session.start(true);
    QTimer::singleShot(60000, &guard, [] { QCoreApplication::exit(-1); });
    const int rc = QApplication::exec();
    if (rc != 42 && run.failure.isEmpty())
        run.failure = QStringLiteral("the session ended with %1").arg(rc);
    inst.ctx.prompt = &inst.prompt;
    return run;
}

} // namespace

TEST(MainWindowFlow, BusinessSetupHoldsFromTheNextScreenWithoutARestart)
{
    kvtest::TestInstallation inst;
    smallHouse(inst, "No");
    kvapp::registerScreens(inst.ctx);
    MainWindow main(inst.ctx);
    ASSERT_TRUE(main.load());
    EXPECT_EQ(main.header()->nameLine()->text(), "Old Name");

    ASSERT_TRUE(main.open(Screen::BusinessSetup));
    auto* setup = screenOf<setup::FrmUserSetup>(main);
    ASSERT_NE(setup, nullptr);
    setup->field("TxtCompanyName")->clear();
    kvtest::typeInto(setup->field("TxtCompanyName"), "Sunrise PG");
    setup->smsYes()->click();
    setup->showBankPanel();
    kvtest::typeInto(setup->field("TxtUpiId"), "sunrisepg@okbank");
    inst.prompt.clear();
    setup->save();
    ASSERT_EQ(inst.prompt.texts(), QStringList{" Data Updation Done ......."});
    EXPECT_EQ(main.header()->nameLine()->text(), "Sunrise PG");

    // The receipts screen: the payment request is offered, and the receipt's SMS is stored.
    ASSERT_TRUE(main.open(Screen::Receipts));
    auto* receipts = screenOf<accounts::FrmReciepts>(main);
    ASSERT_NE(receipts, nullptr);
    receipts->chooseKind(accounts::Series::Rent);
    EXPECT_FALSE(receipts->requestButton()->isHidden());
    saveRentReceipt(*receipts, "2500");
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Reciepts WHERE Amount = '2500'"), 1);
    ASSERT_EQ(kvtest::storedSms(inst.db()).size(), 1u);
    EXPECT_EQ(kvtest::storedSms(inst.db())[0].first, "9800000001");

    // Another desk switches the SMS off: the next screen reads it so.
    {
        QString why;
        auto other = Db::open(inst.db().path(), inst.ctx.secrets.databasePassword, Db::Mode::OpenExisting, &why);
        ASSERT_TRUE(other) << why.toStdString();
        other->exec("UPDATE PGDetails SET SMSSend = 'No', PGName = 'Sunrise PG & Hostel'");
    }
    ASSERT_TRUE(main.open(Screen::Receipts));
    EXPECT_EQ(main.header()->nameLine()->text(), "Sunrise PG & Hostel");
    saveRentReceipt(*screenOf<accounts::FrmReciepts>(main), "100");
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM Reciepts WHERE Amount = '100'"), 1);
    EXPECT_EQ(kvtest::storedSms(inst.db()).size(), 1u);
}

// The real session: log in, open the receipts, save one for a tenant reached by click to chat,
// and send it from the receipt on view, as the operator's mouse would.
TEST(MainWindowFlow, TheReceiptOnViewOffersSendOnWhatsapp)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15), true);
    smallHouse(inst, "No");
    WhatsappSettings wa;
    wa.way = WhatsappWay::ClickToChat;
    wa.of(MessageKind::Receipt) = KindChannels::fromChannelsText("WhatsApp");
    message_channels::save(inst.db(), inst.db().first("SELECT rowid AS R FROM PGDetails").value(u"R"), wa,
                           inst.ctx.secrets.passwordKey);
    inst.db().exec("UPDATE TenantDetails SET WhatsappMobile = '9123456789' WHERE RoomNo = '101 A'");
    inst.reloadSettings();
    kvapp::registerScreens(inst.ctx);

    kvtest::LinkCatcher catcher;
    const SessionRun run = runFromHome(inst, [](MainWindow& main) -> QString {
        if (!main.open(Screen::Receipts))
            return "the receipts screen did not open";
        auto* receipts = screenOf<accounts::FrmReciepts>(main);
        saveRentReceipt(*receipts, "2500");
        if (!receipts->viewer())
            return "the receipt is not on view";
        QApplication::processEvents();
        // The button the operator can see and reach: what lies under its middle is itself.
        ChatOfferButton* send = nullptr;
        for (ChatOfferButton* b : main.findChildren<ChatOfferButton*>())
            if (b->isVisible())
                send = b;
        if (!send)
            return "no Send on WhatsApp on view";
        const QPoint middle = send->mapTo(&main, send->rect().center());
        QWidget* under = main.childAt(middle);
        if (under != send)
            return "Send on WhatsApp lies under " + (under ? under->objectName() : QString("nothing"));
        QTest::mouseClick(under, Qt::LeftButton, {}, send->rect().center());
        QApplication::processEvents();
        if (send->isVisible())
            return "Send on WhatsApp is still offered once used";
        return {};
    });
    EXPECT_TRUE(run.failure.isEmpty()) << run.failure.toStdString() << " | boxes: " << run.boxes.join(" / ").toStdString();
    ASSERT_EQ(catcher.links.size(), 1);
    EXPECT_TRUE(catcher.links[0].startsWith("https://wa.me/919123456789?text=")) << catcher.links[0].toStdString();
    EXPECT_TRUE(kvtest::storedSms(inst.db()).empty()); // SMS off: the chat is the only message
}

// The register import as the operator reaches it from the main window, with the real message
// box after the import: the box closing leaves the screen and the program as they were.
TEST(MainWindowFlow, ARegisterIsImportedThroughTheRealWindows)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15), true);
    smallHouse(inst, "No");
    kvapp::registerScreens(inst.ctx);
    QTemporaryDir dir;
    const QString file = dir.filePath("register.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Sunrise PG register\nRoom,Bed,Name,Mobile,DOJ,Rent,Deposit,Balance\n"
              "201,A,Lata Rao,+91 93000 00001,01/11/26,4000,4000,-\n"
              "201,B,Uma Devi,9300000002,15/11/26,4000,4000,1500\n");
    out.close();

    const SessionRun run = runFromHome(inst, [&](MainWindow& main) -> QString {
        if (!main.open(Screen::ImportRegister))
            return "the register import did not open";
        auto* screen = screenOf<setup::FrmImportRegister>(main);
        screen->setChooser([&](QWidget*) { return file; });
        kvtest::click(kvtest::child<QPushButton>(screen, "CmdChoose"));
        kvtest::click(screen->previewButton());
        if (!screen->importButton()->isEnabled())
            return "the preview refused: " + screen->previewText()->toPlainText();
        kvtest::click(screen->importButton());
        QApplication::processEvents();
        if (!main.isVisible() || main.currentScreen() != screen)
            return "the screen went away with the box";
        return {};
    });
    const QStringList& boxes = run.boxes;
    EXPECT_TRUE(run.failure.isEmpty()) << run.failure.toStdString() << " | boxes: " << boxes.join(" / ").toStdString();
    EXPECT_TRUE(boxes.contains("2 tenants were imported (1 new room).")) << boxes.join(" / ").toStdString();
    EXPECT_EQ(inst.db().first("SELECT count(*) AS n FROM TenantDetails WHERE RoomNo LIKE '201 %'").integer(u"n"), 2);
}
