/*
 * Drives the statement import from end to end: through the command line as a separate process,
 * through the review screen's methods, and through real windows with real message boxes. One more
 * test covers the payment request, from the receipts screen to the printed PDF. Each test starts
 * from the Collection fixture's five tenants, and where receipts are made they are looked up in
 * the Reciepts table as well as in what the program reports. The fixture's deposits are already in
 * that table as Advance receipts, so the counts filter on the type.
 */
#include "support/FileModes.h"
#include "support/ProgramRun.h"
#include "CollectionFixture.h"

#include "accounts/FrmPaymentRequest.h"
#include "accounts/FrmReciepts.h"
#include "accounts/FrmStatementReview.h"
#include "accounts/PaymentRequestDocument.h"
#include "ui/MessageBoxPrompt.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

using ProgramRun = kvtest::ProgramRun;

ProgramRun korvel(const QStringList& args) { return kvtest::runProgram(KV_KORVELPG, args); }

// Returns the PDF's text as pdftotext prints it; the final dash sends it to standard output
// instead of a file, and -layout keeps words in their places on the page. If the tool prints
// nothing, the result is empty and the text checks fail.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Finds the line of pdfinfo's output that begins with Pages: and reads the number after those six
// characters. Without such a line the result is -1, which cannot be mistaken for a page count.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(30000);
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (l.startsWith("Pages:"))
            return l.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

TEST_F(Collection, CommandDryRunPrintsProposalsAndTheRunSavesStrongMatchesOnce)
{
    const QStringList base = {"--home",           inst.folder(),        "--secrets",
                              inst.secretsPath(), "--import-statement", kSamples + "/upi_app_crdr.csv"};
    ProgramRun r = korvel(base + QStringList{"--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("101 A\tRavi Kumar\tRent\tstrong\tthe narration names bed 101 A"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("105 E\tSita Rao\tRent\tweak")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Dry run, nothing written. 2 credits: 1 strong, 1 weak"))
        << r.out.toStdString();
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent'"), 0);

    r = korvel(base);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("1 receipts saved")) << r.out.toStdString();
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent' AND RoomNo = '101 A'"), 1);
    // Together with the count before it, this shows that the weak match on 105 E was left unsaved.
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent'"), 1);
    EXPECT_TRUE(QFileInfo::exists(inst.file("Documents/Receipts/RR0001.pdf")));

    // Importing the same file again must save nothing: the credit receipted by the run before is
    // recognised and reported.
    r = korvel(base);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("0 receipts saved")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("1 already receipted")) << r.out.toStdString();
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent'"), 1);

    // Lines that give no receipt are named, each with why.
    r = korvel({"--home", inst.folder(), "--secrets", inst.secretsPath(), "--import-statement",
                kSamples + "/private_bank_glued_marks.csv", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("row 11\t10-12-2026\tabc\tno receipt: the amount \"abc\" cannot be read"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("2 lines give no receipt (listed)")) << r.out.toStdString();

    const QString unreadable = inst.file("notes.csv");
    QFile f(unreadable);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Neither line names any columns, so the file can be opened but not read as a statement. It is
    // closed before the run so that the other process sees its contents.
    f.write("hello,world\n1,2\n");
    f.close();
    r = korvel({"--home", inst.folder(), "--secrets", inst.secretsPath(), "--import-statement", unreadable});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no row names its columns")) << r.err.toStdString();
}

TEST_F(Collection, ReviewScreenTakesChangesSkipsAndCreatesInOneGo)
{
    FrmStatementReview screen(inst.ctx);
    // Checks the model's consistency as it changes during the test. In Warning mode a broken rule
    // is logged and does not fail the test.
    QAbstractItemModelTester tester(screen.table()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(screen.load(kSamples + "/bank_withdrawal_deposit.csv"));
    ASSERT_EQ(screen.review().size(), 3);
    // The dates fit day/month and month/day alike: the review says how they were read.
    EXPECT_EQ(screen.summaryLabel()->text(),
              "3 credits: 2 to receipt (Rs. 18250), 1 skipped, 0 already receipted.\nDates such as 01/12/26 "
              "were read as day/month (01-Dec-2026): no line of the file says otherwise.");
    auto* model = screen.table()->model();
    EXPECT_EQ(model->data(model->index(0, StatementReviewModel::Bed)).toString(), "101 A");
    EXPECT_EQ(model->data(model->index(0, StatementReviewModel::Tenant)).toString(), "Ravi Kumar");
    EXPECT_EQ(model->data(model->index(2, StatementReviewModel::Take)).toString(), "Skip");

    // Accepting a line with no bed asks for one; then the operator picks it from the list.
    screen.selectLine(2);
    screen.acceptSelected();
    EXPECT_EQ(inst.prompt.last().text, "Choose the bed this payment is for first.");
    EXPECT_EQ(screen.bedBox()->count(), 5); // the occupied beds only
    screen.changeBed("104 D");
    // 104 D is the fixture's one bed whose tenant has not paid the deposit, and the line turns
    // into an Advance.
    EXPECT_EQ(model->data(model->index(2, StatementReviewModel::Kind)).toString(), "Advance");
    EXPECT_EQ(model->data(model->index(2, StatementReviewModel::Reason)).toString(),
              "chosen by the operator");
    screen.selectLine(1);
    screen.skipSelected();
    EXPECT_EQ(screen.review().takenCount(), 2);

    ASSERT_EQ(screen.createReceipts(), 2);
    EXPECT_TRUE(inst.prompt.last().text.startsWith("2 receipts saved ("))
        << inst.prompt.last().text.toStdString();
    EXPECT_EQ(count(db(),
                    "SELECT count(*) AS n FROM Reciepts WHERE RoomNo = '104 D' AND Type = 'Advance' AND "
                    "Amount = '777' AND Narration = 'UPI 634511112222'"),
              1);
    EXPECT_TRUE(QFileInfo::exists(inst.file("Documents/Receipts/RR0001.pdf")));
    // Read again at once: the two taken lines show as receipted with their beds and tenants
    // (the one the operator assigned too), and the skipped one stays skipped.
    EXPECT_EQ(screen.review().receiptedCount(), 2);
    // No line is left to take, so the create button goes off and a second press cannot receipt the
    // same lines twice.
    EXPECT_EQ(screen.review().takenCount(), 0);
    EXPECT_EQ(model->data(model->index(0, StatementReviewModel::Take)).toString(), "Receipted");
    EXPECT_EQ(model->data(model->index(0, StatementReviewModel::Bed)).toString(), "101 A");
    EXPECT_EQ(model->data(model->index(0, StatementReviewModel::Tenant)).toString(), "Ravi Kumar");
    EXPECT_EQ(model->data(model->index(1, StatementReviewModel::Take)).toString(), "Skip");
    EXPECT_EQ(model->data(model->index(2, StatementReviewModel::Bed)).toString(), "104 D");
    EXPECT_EQ(model->data(model->index(2, StatementReviewModel::Tenant)).toString(), "Rohit Verma");
    EXPECT_FALSE(screen.createButton()->isEnabled());
}

TEST_F(Collection, ReviewListsEveryLineItReadWithItsState)
{
    FrmStatementReview screen(inst.ctx);
    QAbstractItemModelTester tester(screen.table()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(screen.load(kSamples + "/private_bank_glued_marks.csv"));
    auto* model = screen.table()->model();
    // Four credits, then the two lines that cannot be read, each with why.
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(model->data(model->index(4, StatementReviewModel::Take)).toString(), "No receipt");
    // Shown as the file has it, since there is no parsed amount to display. The same goes for the
    // date of row 5, a day that February does not have.
    EXPECT_EQ(model->data(model->index(4, StatementReviewModel::Amount)).toString(), "abc");
    EXPECT_EQ(model->data(model->index(4, StatementReviewModel::Reason)).toString(),
              "the amount \"abc\" cannot be read");
    EXPECT_EQ(model->data(model->index(5, StatementReviewModel::Date)).toString(), "31-02-2026");
    EXPECT_TRUE(screen.summaryLabel()->text().contains("2 other lines give no receipt"))
        << screen.summaryLabel()->text().toStdString();
    // A line set aside cannot be taken.
    screen.selectLine(4);
    screen.acceptSelected();
    EXPECT_EQ(screen.review().takenCount(), 4);
    EXPECT_FALSE(screen.bedBox()->isEnabled());

    // An amount-only match is offered, never ticked.
    ASSERT_TRUE(screen.load(kSamples + "/upi_app_crdr.csv"));
    // The model pointer taken before the second load is used again here, so load must refill the
    // same model and not replace it. This is the credit the command line lists as weak: it keeps
    // its proposed bed but starts as Skip.
    EXPECT_EQ(model->data(model->index(1, StatementReviewModel::Bed)).toString(), "105 E");
    EXPECT_EQ(model->data(model->index(1, StatementReviewModel::Take)).toString(), "Skip");
}

TEST_F(Collection, ReceiptScreenOffersThePaymentRequestOnlyWithAUpiId)
{
    {
        FrmReciepts screen(inst.ctx);
        // Asks isHidden because the screen is never shown: isVisible would be false whether or not
        // the button was hidden.
        EXPECT_TRUE(screen.requestButton()->isHidden());
    }
    db().exec("UPDATE PGDetails SET UpiId = 'sunrisepg@okbank', UpiPayeeName = 'Sunrise PG & Hostel'");
    // The update reaches only the database; the settings in the context must be read again before
    // the next screen is built.
    inst.reloadSettings();
    FrmReciepts screen(inst.ctx);
    screen.chooseKind(Series::Rent);
    EXPECT_FALSE(screen.requestButton()->isHidden());
    ASSERT_TRUE(screen.chooseBed("101 A"));
    screen.showPaymentRequest();
    auto* dialog = qobject_cast<FrmPaymentRequest*>(screen.collectionDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->request().amount, 930000);
    // The payee name must be percent-encoded: a bare ampersand would end the pn value after
    // Sunrise PG and start a new parameter.
    EXPECT_EQ(dialog->linkLabel()->text(),
              "upi://"
              "pay?pa=sunrisepg@okbank&pn=Sunrise%20PG%20%26%20Hostel&am=9300.00&cu=INR&tn=Rent%20101%20A%"
              "20Dec-2026");
    EXPECT_GE(dialog->qrLabel()->pixmap().width(), 400);

    // Private like every document, whatever the umask, its folder made again when gone.
    const kvtest::ScopedUmask loose(0);
    ASSERT_TRUE(QDir(inst.file("Documents/PaymentRequests")).removeRecursively());
    const QString pdf = dialog->print();
    ASSERT_FALSE(pdf.isEmpty()) << inst.prompt.last().text.toStdString();
    EXPECT_EQ(pdf, inst.file("Documents/PaymentRequests/101 A Dec-2026.pdf"));
    // With a umask of 0 nothing is masked off, so these modes are the ones the program sets
    // itself.
    EXPECT_EQ(kvtest::modeOf(pdf), 0600);
    EXPECT_EQ(kvtest::modeOf(inst.file("Documents/PaymentRequests")), 0700);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Payment request")) << text.toStdString();
    EXPECT_TRUE(text.contains("Amount: Rs. 9300"));
    EXPECT_TRUE(text.contains("Ravi Kumar"));
}

// The review through the real windows: the receipts screen's button, the review and the real
// message box after "Create receipts" (the file is chosen as the open-file dialog would). A box closing must leave the
// review and the receipts screen on view, and the skip made before it must stay.
TEST_F(Collection, ReviewThroughTheRealWindowsAndBoxes)
{
    // Declared before the receipts screen, so it is destroyed after it; the context is given just
    // a pointer.
    kv::MessageBoxPrompt prompt;
    inst.ctx.prompt = &prompt;
    FrmReciepts receipts(inst.ctx);
    receipts.setStatementChooser([](QWidget*) { return kSamples + "/bank_withdrawal_deposit.csv"; });
    receipts.resize(1000, 650);
    receipts.show();
    QStringList boxes;
    // Plays the operator. A modal box runs its own event loop and holds up the code that opened
    // it, so the answer has to come from a timer firing inside that loop. Other modal windows are
    // left alone.
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
        }
    });
    operatorHand.start(30);
    kvtest::click(kvtest::child<QPushButton>(&receipts, "CmdImportStatement"));
    auto* review = receipts.findChild<FrmStatementReview*>();
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->review().size() == 3; }, 10000));
    review->selectLine(1);
    kvtest::click(kvtest::child<QPushButton>(review, "CmdSkip"));
    kvtest::click(review->createButton());
    // The box's text is recorded just before it is closed, so one entry means one box was opened
    // and answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 1; }, 20000));
    EXPECT_TRUE(boxes.front().startsWith("1 receipts saved (RR 1 to RR 1).")) << boxes.front().toStdString();
    // Gives events still pending after the box a chance to run, so a window that closes late is
    // caught by the checks below.
    QTest::qWait(200);
    EXPECT_TRUE(review->isVisible());
    EXPECT_TRUE(receipts.isVisible());
    auto* model = review->table()->model();
    EXPECT_EQ(model->data(model->index(0, StatementReviewModel::Take)).toString(), "Receipted");
    EXPECT_EQ(model->data(model->index(1, StatementReviewModel::Take)).toString(), "Skip");
    EXPECT_FALSE(review->createButton()->isEnabled());
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent'"), 1);
    kvtest::click(kvtest::child<QPushButton>(review, "CmdClose"));
    // The review may go away only once the event loop has run after the click, so the test waits
    // until the receipts screen no longer has it as a child.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !receipts.findChild<FrmStatementReview*>(); }, 5000));
    EXPECT_TRUE(receipts.isVisible());
}
