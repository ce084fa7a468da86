/*
 * Works the mail screen as a user would, with real sends to local SMTP servers. The fixture fills
 * a test database with a business and four tenants, builds the mail windows and then the screen on
 * top of them. Tests find the widgets by object name, fill them, press Send through sendAndWait()
 * and compare the screen with the record the server stored. File choices come from the list
 * `chosen` and message boxes are read from inst.prompt, so no dialog waits for a person.
 */
#include "MessagingFixture.h"
#include "support/SmtpTestServers.h"

#include "messaging/DesktopMail.h"
#include "messaging/MailWindows.h"
#include "messaging/MainForm.h"
#include "messaging/MessageText.h"
#include "messaging/SmtpMailTransport.h"
#include "support/TestInstallation.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kv;
using namespace msgtest;

namespace {

QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

// Header names are compared without regard to case and the first match wins. "(none)" keeps a
// missing header apart from one that is there but empty.
QString header(const QJsonObject& record, const QString& name)
{
    for (const QJsonValue& h : record["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return "(none)";
}

class MainFormTest : public WithSmtpServers<MainFormTest> {
protected:
    // The tenants are made for the list tests: Zoya goes in first although she sorts last, two
    // rows share the name Ravi Kumar, and Anu has no address. The screen is built last because it
    // has to find the settings, tenants and navigator in place.
    void SetUp() override
    {
        requireServers();
        writeBusiness(inst.db(), Business{});
        inst.reloadSettings();
        addTenant(inst.db(), "3", "Zoya Khan", "zoya@example.com");
        addTenant(inst.db(), "1", "Ravi Kumar", "ravi@example.com");
        addTenant(inst.db(), "2", "Ravi Kumar", "other.ravi@example.com");
        addTenant(inst.db(), "4", "Anu", "");
        inst.ctx.navigator = &nav;
        useSettings(servers->settings());
    }
    // Can be called again within a test to change the server or password. The old screen is
    // dropped before the windows are replaced, and inst.ctx.mail is set before the new screen is
    // made from the context. Widget pointers fetched before the call are dangling after it.
    void useSettings(const SmtpSettings& s)
    {
        screen.reset();
        // The settings are captured by value because the factory may run long after `s` is gone.
        windows =
            std::make_unique<MailWindows>(inst.ctx, [s] { return std::make_shared<SmtpMailTransport>(s); });
        inst.ctx.mail = windows.get();
        screen.reset(static_cast<MainForm*>(createMainForm(inst.ctx)));
        // Each call takes the next path from `chosen`; once the list is empty it returns an empty
        // string, which counts as a cancelled dialog.
        screen->setFileChooser(
            [this](QWidget*) { return chosen.isEmpty() ? QString() : chosen.takeFirst(); });
        screen->show();
    }
    template <typename T>
    T* get(const char* name)
    {
        return kvtest::child<T>(screen.get(), name);
    }
    // Opened without text mode, so the bytes land on disk exactly as given, line ends included.
    // The file is closed when `f` goes out of scope, before the caller uses the path.
    QString attachmentFile(const QString& name, const QByteArray& data)
    {
        const QString path = inst.file("Documents/" + name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }
    // Presses Send and waits until the send window has finished.
    void sendAndWait()
    {
        QSignalSpy done(&windows->window(MailSender::Desktop), &MailSenderWindow::finished);
        kvtest::click(get<QPushButton>("CmdSend"));
        // On a timeout ASSERT_TRUE leaves only this helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(done.wait(30000));
        // Lets events still queued after the finish be handled before the test looks at the
        // screen.
        QCoreApplication::processEvents();
    }

    // Members are destroyed from the bottom up: the screen goes first, then the mail windows, then
    // the navigator and the installation they use. Keep this order when adding members.
    kvtest::TestInstallation inst;
    RecordingNavigator nav;
    std::unique_ptr<MailWindows> windows;
    std::unique_ptr<MainForm> screen;
    QStringList chosen;
};

TEST_F(MainFormTest, OpensWithTheAccountReceiversAndSignature)
{
    EXPECT_EQ(screen->windowTitle(), "Desktop Email (SMTP) Client For Gmail");
    EXPECT_EQ(nav.last(), "Sending Emails......");
    EXPECT_EQ(get<QLineEdit>("TxtUserName")->text(), "pg.account@example.com");
    EXPECT_FALSE(get<QLineEdit>("TxtUserName")->isVisible());
    EXPECT_EQ(get<QLineEdit>("TextBox4")->text(), "Sunrise PG");
    EXPECT_EQ(get<QLineEdit>("TextBox5")->text(), "pg.account@example.com");
    EXPECT_EQ(get<QLineEdit>("TextBox7")->text(), "pg.account@example.com");
    // The signature has CRLF line ends, while the edit box gives its text back with plain
    // newlines.
    EXPECT_EQ(get<QPlainTextEdit>("TextBox1")->toPlainText(),
              QString(signatureBlock(inst.db())).replace("\r\n", "\n"));
    EXPECT_FALSE(get<QPushButton>("CmdRemoveAttachments")->isVisible());
    EXPECT_EQ(get<QLabel>("LblAttachmentCount")->text(), "0 File (s) attached at this time.");
    QComboBox* names = get<QComboBox>("TextBox2");
    QStringList listed;
    for (int i = 0; i < names->count(); ++i)
        listed << names->itemText(i);
    // Four tenants give three entries: sorted by name, with the two Ravi Kumars shown once.
    EXPECT_EQ(listed, QStringList({"Anu", "Ravi Kumar", "Zoya Khan"}));
    EXPECT_TRUE(names->currentText().isEmpty());
}

TEST_F(MainFormTest, ChoosingAReceiverFillsTheAddress)
{
    QComboBox* names = get<QComboBox>("TextBox2");
    QLineEdit* email = get<QLineEdit>("TextBox3");
    // Enter with no name keeps the focus on the list.
    kvtest::pressKey(names, Qt::Key_Return);
    EXPECT_TRUE(names->hasFocus());
    EXPECT_TRUE(email->text().isEmpty());

    const struct {
        const char* typed;
        const char* email;
    } cases[] = {{"Ravi Kumar", "ravi@example.com"}, // the first row of that name
                 {"Zoya Khan", "zoya@example.com"},
                 {"Anu", ""},
                 {"Nobody", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // An old address is put in first, so Anu and Nobody prove that the field is cleared and
        // not merely left empty.
        email->setText("stale@example.com");
        names->setEditText(QString());
        kvtest::typeInto(names, c.typed);
        kvtest::pressKey(names, Qt::Key_Return);
        EXPECT_EQ(email->text(), c.email);
        EXPECT_TRUE(email->hasFocus());
    }
    // A click in the list does the same.
    names->textActivated("Zoya Khan");
    EXPECT_EQ(email->text(), "zoya@example.com");
}

TEST_F(MainFormTest, AttachmentsCanBeAddedShownAndRemoved)
{
    QListWidget* list = get<QListWidget>("ListBox1");
    QPushButton* remove = get<QPushButton>("CmdRemoveAttachments");
    QLabel* count = get<QLabel>("LblAttachmentCount");
    const QString a = attachmentFile("a.pdf", "A"), b = attachmentFile("b.txt", "B");

    // Two paths for three clicks: the third finds the list empty.
    chosen = {a, b};
    kvtest::click(get<QPushButton>("CmdAttachments"));
    kvtest::click(get<QPushButton>("CmdAttachments"));
    kvtest::click(get<QPushButton>("CmdAttachments")); // cancelled: nothing added
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(count->text(), "2 File (s) attached at this time.");
    EXPECT_TRUE(remove->isVisible());

    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(inst.prompt.last().text, b);

    // Both the selection and the current row are cleared, so that Remove has no row left to act
    // on.
    list->clearSelection();
    list->setCurrentItem(nullptr);
    kvtest::click(remove); // nothing selected: nothing removed
    EXPECT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    kvtest::click(remove);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), b);
    EXPECT_EQ(count->text(), "1 File (s) attached at this time.");
    EXPECT_TRUE(remove->isVisible());
    list->setCurrentRow(0);
    kvtest::click(remove);
    EXPECT_EQ(count->text(), "0 File (s) attached at this time.");
    EXPECT_FALSE(remove->isVisible());
}

TEST_F(MainFormTest, SendingWithAttachmentsClearsTheMessageAndShowsTheSentPicture)
{
    // 70000 bytes running through the values 0 to 250, zero bytes, CR and LF among them, so a
    // transfer that treats the file as text would change it.
    QByteArray pdf;
    for (int i = 0; i < 70000; ++i)
        pdf += char(i % 251);
    chosen = {attachmentFile("Settlement 7.pdf", pdf), attachmentFile("note.txt", "line\r\nnext\n")};
    kvtest::click(get<QPushButton>("CmdAttachments"));
    kvtest::click(get<QPushButton>("CmdAttachments"));
    // The blanks around name, addresses and subject are there on purpose; the checks below expect
    // them trimmed.
    get<QComboBox>("TextBox2")->setEditText("  Ravi Kumar ");
    get<QLineEdit>("TextBox3")->setText(" ravi@example.com ");
    get<QLineEdit>("TextBox6")->setText(" copy@example.com ");
    get<QLineEdit>("TextBox8")->setText("  Your documents ");
    get<QPlainTextEdit>("TextBox1")->setPlainText("Dear Ravi,\nPlease find attached.");

    const int before = servers->storedCount();
    sendAndWait();

    ASSERT_EQ(servers->storedCount(), before + 1);
    const QJsonObject rec = servers->storedRecord(before + 1);
    EXPECT_EQ(header(rec, "To"), "Ravi Kumar<ravi@example.com>");
    EXPECT_EQ(header(rec, "Cc"), "copy@example.com");
    EXPECT_EQ(header(rec, "Subject"), "Your documents");
    // The blind copy from TextBox7 shows up only among the envelope recipients below, never as a
    // header the others could read.
    EXPECT_EQ(header(rec, "Bcc"), "(none)");
    EXPECT_EQ(strings(rec["rcpt_tos"]),
              QStringList({"ravi@example.com", "copy@example.com", "pg.account@example.com"}));
    const QJsonArray parts = rec["parts"].toArray();
    // The body is part 0, and the two files follow in the order they were attached.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), "Settlement 7.pdf");
    EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()["data_b64"].toString().toLatin1()), pdf);
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toObject()["data_b64"].toString().toLatin1()),
              "line\r\nnext\n");

    EXPECT_TRUE(get<QLabel>("PicSent")->isVisible());
    EXPECT_FALSE(get<QLabel>("PicFailed")->isVisible());
    EXPECT_EQ(get<QListWidget>("ListBox1")->count(), 0);
    EXPECT_FALSE(get<QPushButton>("CmdRemoveAttachments")->isVisible());
    EXPECT_EQ(get<QLabel>("LblAttachmentCount")->text(), "0 File (s) attached at this time.");
    for (const char* cleared : {"TextBox3", "TextBox6", "TextBox7", "TextBox8"})
        EXPECT_TRUE(get<QLineEdit>(cleared)->text().isEmpty()) << cleared;
    EXPECT_TRUE(get<QComboBox>("TextBox2")->currentText().isEmpty());
    EXPECT_TRUE(get<QPlainTextEdit>("TextBox1")->toPlainText().isEmpty());
    // The sender name is not part of the message and stays for the next one.
    EXPECT_EQ(get<QLineEdit>("TextBox4")->text(), "Sunrise PG");
    EXPECT_TRUE(inst.prompt.shown.empty());
    EXPECT_FALSE(windows->window(MailSender::Desktop).isVisible());

    // The blind copy was emptied with the rest: the next message goes without it.
    get<QLineEdit>("TextBox3")->setText("zoya@example.com");
    get<QLineEdit>("TextBox8")->setText("Second");
    sendAndWait();
    ASSERT_EQ(servers->storedCount(), before + 2);
    EXPECT_EQ(strings(servers->storedRecord(before + 2)["rcpt_tos"]), QStringList{"zoya@example.com"});
    // A single part, the body, shows that the earlier attachments were not sent again.
    EXPECT_EQ(servers->storedRecord(before + 2)["parts"].toArray().size(), 1);
}

TEST_F(MainFormTest, AFailedSendShowsTheErrorBoxAndKeepsTheFields)
{
    SmtpSettings s = servers->settings();
    s.password = "wrong";
    // Builds a new screen, so the file and the fields are filled in only after it.
    useSettings(s);
    chosen = {attachmentFile("a.pdf", "A")};
    kvtest::click(get<QPushButton>("CmdAttachments"));
    get<QLineEdit>("TextBox3")->setText("ravi@example.com");
    get<QLineEdit>("TextBox8")->setText("Hello");
    sendAndWait();

    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().title, "Error");
    EXPECT_EQ(inst.prompt.last().text,
              "An error occoured when sending email. Please try again.\n"
              "And please also check for right gmail address & password.");
    EXPECT_TRUE(get<QLabel>("PicFailed")->isVisible());
    EXPECT_FALSE(get<QLabel>("PicSent")->isVisible());
    EXPECT_FALSE(windows->window(MailSender::Desktop).isVisible());
    // The fields and the attachment must survive a failure and Send must be enabled again, so the
    // user can retry without typing anything twice.
    EXPECT_EQ(get<QLineEdit>("TextBox3")->text(), "ravi@example.com");
    EXPECT_EQ(get<QLineEdit>("TextBox8")->text(), "Hello");
    EXPECT_EQ(get<QListWidget>("ListBox1")->count(), 1);
    EXPECT_TRUE(get<QPushButton>("CmdSend")->isEnabled());
}

TEST_F(MainFormTest, HomeShowsTheBoard)
{
    kvtest::click(get<QPushButton>("CmdHome"));
    // One click must ask the navigator for the board exactly once.
    EXPECT_EQ(nav.homeShown, 1);
}

} // namespace
