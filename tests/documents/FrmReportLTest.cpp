#include "core/Background.h"
#include "documents/Documents.h"
#include "documents/FrmReportL.h"
#include "support/TestInstallation.h"

#include "core/Db.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QThreadPool>
#include "documents/DocumentPages.h"
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::documents;

namespace {

class FrmReportLTest : public ::testing::Test {
protected:
    kvtest::TestInstallation inst;
    QWidget screen;

    void SetUp() override
    {
        screen.resize(1100, 700);
        screen.show();
        inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Sunrise Residency')");
        inst.db().exec(
            "INSERT INTO TempReciepts (SerialNumber, SerialNo, Type, RoomNo, RecievedFrom, Amount, "
            "PaymentDate) VALUES (12, 'AR 12', 'Advance', '202 B', 'Bala Krishnan', '7250', '2026-12-15')");
    }
};

TEST_F(FrmReportLTest, ShowsTheDocumentOverTheScreenAndClosesOnPicFront)
{
    std::vector<int> seen;
    int closed = 0;
    std::vector<DocumentResult> written;
    QPointer<QWidget> panel = showAndWriteDocument(
        inst.ctx, DocumentKind::Receipt, "AR0012", screen, [&] { ++closed; }, [&](int v) { seen.push_back(v); },
        [&](const DocumentResult& r) { written.push_back(r); });
    ASSERT_TRUE(panel);
    EXPECT_EQ(seen, std::vector<int>({50, 55, 65, 75, 85, 90, 95, 100}));
    // The panel is up before its file is told: the file comes back through the event loop,
    // and only then may it be opened in the desktop's viewer.
    EXPECT_TRUE(written.empty());
    ASSERT_TRUE(kv::finishDocumentWork());
    ASSERT_EQ(written.size(), 1u);
    ASSERT_TRUE(written[0].ok) << written[0].error.toStdString();
    EXPECT_EQ(written[0].path, inst.file("Documents/Receipts/AR0012.pdf"));
    EXPECT_TRUE(QFile::exists(written[0].path));
    EXPECT_EQ(panel->objectName(), "FrmReportL");
    EXPECT_EQ(panel->parentWidget(), &screen);
    EXPECT_EQ(panel->geometry(), screen.rect());
    EXPECT_TRUE(panel->isVisible());

    auto* frm = qobject_cast<FrmReportL*>(panel.data());
    ASSERT_TRUE(frm);
    EXPECT_TRUE(kvtest::child<DocumentPages>(panel, "CrvDeedFirst"));
    EXPECT_EQ(frm->pageCount(), 1);
    EXPECT_EQ(kvtest::child<QLabel>(panel, "LblPage")->text(), "Page 1 of 1");
    EXPECT_EQ(kvtest::child<QLabel>(panel, "LblTitle")->text(), "ADVANCE RECEIPT");
    const double before = frm->zoom();
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdZoomIn"));
    EXPECT_GT(frm->zoom(), before);
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdZoomOut"));
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdZoomOut"));
    EXPECT_LT(frm->zoom(), before);
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdNext"));
    EXPECT_EQ(frm->currentPage(), 1); // one page: stays on it
    EXPECT_TRUE(kvtest::child<QPushButton>(panel, "CmdOpenPdf")->isEnabled());
    if (const QString keep = qEnvironmentVariable("KV_KEEP_DOCUMENTS"); !keep.isEmpty())
        screen.grab().save(keep + "/viewer.png");

    // The panel follows the screen's size.
    screen.resize(1200, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->geometry(), screen.rect());

    QTest::mouseClick(kvtest::child<QLabel>(panel, "PicFront"), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

// A long template makes a document of several sheets: the page buttons walk them and the
// label follows; zooming keeps the page on view.
TEST_F(FrmReportLTest, PagesOfALongDocumentAreWalkedOneByOne)
{
    QString body = "<h1>{{Title}}</h1>";
    for (int i = 1; i <= 150; ++i)
        body += QString("<p>Line %1 for {{RecievedFrom}}</p>").arg(i);
    ASSERT_TRUE(QDir().mkpath(inst.file("Templates")));
    QFile templ(inst.file("Templates/" + templateFileName(DocumentKind::Receipt)));
    ASSERT_TRUE(templ.open(QIODevice::WriteOnly));
    templ.write(body.toUtf8());
    templ.close();

    auto* frm = qobject_cast<FrmReportL*>(
        showAndWriteDocument(inst.ctx, DocumentKind::Receipt, "AR0012", screen, {}, {}, {}));
    ASSERT_TRUE(kv::finishDocumentWork());
    ASSERT_TRUE(frm);
    const int pages = frm->pageCount();
    ASSERT_GE(pages, 3);
    auto* label = kvtest::child<QLabel>(frm, "LblPage");
    EXPECT_EQ(label->text(), QString("Page 1 of %1").arg(pages));
    // Fitted to the width: a sheet and its desk fill the view across.
    auto* view = kvtest::child<DocumentPages>(frm, "CrvDeedFirst");
    EXPECT_NEAR(view->zoom() * 210.0 / 25.4 * 96.0, view->viewport()->width() - 24, 0.05 * view->viewport()->width());

    kvtest::click(kvtest::child<QPushButton>(frm, "CmdNext"));
    kvtest::click(kvtest::child<QPushButton>(frm, "CmdNext"));
    EXPECT_EQ(frm->currentPage(), 3);
    EXPECT_EQ(label->text(), QString("Page 3 of %1").arg(pages));
    kvtest::click(kvtest::child<QPushButton>(frm, "CmdZoomIn"));
    EXPECT_EQ(frm->currentPage(), 3);
    kvtest::click(kvtest::child<QPushButton>(frm, "CmdPrevious"));
    EXPECT_EQ(frm->currentPage(), 2);
    for (int i = 0; i < pages + 2; ++i)
        kvtest::click(kvtest::child<QPushButton>(frm, "CmdNext"));
    EXPECT_EQ(frm->currentPage(), pages);
    EXPECT_EQ(label->text(), QString("Page %1 of %1").arg(pages));
    if (const QString keep = qEnvironmentVariable("KV_KEEP_DOCUMENTS"); !keep.isEmpty())
        screen.grab().save(keep + "/viewer-pages.png");
}

TEST_F(FrmReportLTest, NothingToShowIsReportedAndNoPanelAppears)
{
    inst.db().exec("DELETE FROM TempReciepts");
    std::vector<DocumentResult> written;
    EXPECT_EQ(showAndWriteDocument(inst.ctx, DocumentKind::Receipt, "AR0012", screen, {}, {},
                                   [&](const DocumentResult& r) { written.push_back(r); }),
              nullptr);
    EXPECT_TRUE(written.empty()); // told later, as a written file is
    ASSERT_TRUE(kv::finishDocumentWork());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(written[0].ok);
    EXPECT_EQ(written[0].error, "There is no receipt to print: no record has been saved for it.");
    EXPECT_TRUE(screen.findChildren<FrmReportL*>().isEmpty());
}

// The file is written while the panel is on view: when writing it fails, the failure is told
// and the panel never offers a file to open.
TEST_F(FrmReportLTest, AFileThatCannotBeWrittenIsToldAndNeverOffered)
{
    ASSERT_TRUE(QDir().mkpath(inst.file("Documents/Receipts/AR0012.pdf/in the way")));
    std::vector<DocumentResult> written;
    QWidget* panel = showAndWriteDocument(inst.ctx, DocumentKind::Receipt, "AR0012", screen, {}, {},
                                          [&](const DocumentResult& r) { written.push_back(r); });
    ASSERT_TRUE(panel);
    ASSERT_TRUE(kv::finishDocumentWork());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(written[0].ok);
    EXPECT_TRUE(written[0].error.startsWith("The receipt could not be saved.")) << written[0].error.toStdString();
    EXPECT_FALSE(kvtest::child<QPushButton>(panel, "CmdOpenPdf")->isEnabled());
}

// The screens' progress bars let events through while the panel is made, and a small file
// can be written (or fail) by then: its outcome still comes after the panel is up and handed
// back, so a written file is offered in the panel and a failure finds the panel to take down.
TEST_F(FrmReportLTest, AFileDoneBeforeThePanelIsUpIsToldAfterIt)
{
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "written" : "not written");
        const QString base = writable ? "AR0012" : "AR0013";
        if (!writable)
            ASSERT_TRUE(QDir().mkpath(inst.file("Documents/Receipts/AR0013.pdf/in the way")));
        std::vector<DocumentResult> written;
        bool panelSeen = false;
        auto progress = [&](int) {
            // The file's work is let finish, and its outcome through, before the panel is made.
            kv::documentPool()->waitForDone();
            QCoreApplication::processEvents();
        };
        QPointer<QWidget> panel =
            showAndWriteDocument(inst.ctx, DocumentKind::Receipt, base, screen, {}, progress,
                                 [&](const DocumentResult& r) {
                                     written.push_back(r);
                                     panelSeen = !panel.isNull();
                                 });
        ASSERT_TRUE(panel);
        EXPECT_TRUE(written.empty());
        ASSERT_TRUE(kv::finishDocumentWork());
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].ok, writable) << written[0].error.toStdString();
        EXPECT_TRUE(panelSeen);
        EXPECT_EQ(kvtest::child<QPushButton>(panel, "CmdOpenPdf")->isEnabled(), writable);
        delete panel;
    }
}

// A screen closed while its file is being written hears nothing: the file is still made.
TEST_F(FrmReportLTest, AScreenGoneBeforeItsFileIsWrittenHearsNothing)
{
    auto* gone = new QWidget;
    int told = 0;
    ASSERT_TRUE(showAndWriteDocument(inst.ctx, DocumentKind::Receipt, "AR0012", *gone, {}, {},
                                     [&](const DocumentResult&) { ++told; }));
    delete gone;
    ASSERT_TRUE(kv::finishDocumentWork());
    kv::documentPool()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(QFile::exists(inst.file("Documents/Receipts/AR0012.pdf")));
}

} // namespace
