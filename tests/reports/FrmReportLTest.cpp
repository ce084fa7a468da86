/*
 * Checks that a receipt is written as a PDF and shown in a panel laid over the calling screen. One
 * makeAndShowDocument() call does both and returns the file result together with the viewer. On
 * success the panel follows the screen's size until it is clicked away; on failure the result
 * carries the error text, the viewer is null and no panel may be left among the screen's children.
 */
#include "reports/Documents.h"
#include "reports/FrmReportL.h"
#include "support/TestInstallation.h"

#include "core/Db.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::reports;

namespace {

class FrmReportLTest : public ::testing::Test {
protected:
    // Declared before the screen, so the screen and any panel still on it are destroyed while the
    // installation exists.
    kvtest::TestInstallation inst;
    QWidget screen;

    void SetUp() override
    {
        // The screen has to be shown, because a child widget does not count as visible while its
        // parent is hidden.
        screen.resize(1100, 700);
        screen.show();
        inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Sunrise Residency')");
        // The tests ask for this row as AR0012, which is also the name of the file. Its type gives
        // the title "ADVANCE RECEIPT".
        inst.db().exec(
            "INSERT INTO TempReciepts (SerialNumber, SerialNo, Type, RoomNo, RecievedFrom, Amount, "
            "PaymentDate) VALUES (12, 'AR 12', 'Advance', '202 B', 'Bala Krishnan', '7250', '2026-12-15')");
    }
};

TEST_F(FrmReportLTest, ShowsTheDocumentOverTheScreenAndClosesOnPicFront)
{
    std::vector<int> seen;
    int closed = 0;
    const ShownDocument shown = makeAndShowDocument(
        inst.ctx, DocumentKind::Receipt, "AR0012", &screen, [&] { ++closed; }, [&](int v) { seen.push_back(v); });
    ASSERT_TRUE(shown.file.ok) << shown.file.error.toStdString();
    EXPECT_EQ(shown.file.path, inst.file("Documents/Receipts/AR0012.pdf"));
    EXPECT_TRUE(QFile::exists(shown.file.path));
    // A QPointer turns null when its widget is deleted, which lets the last check see that the
    // panel is really gone.
    QPointer<QWidget> panel = shown.viewer;
    ASSERT_TRUE(panel);
    // The values are compared in full, so a step that is added, dropped or moved fails here.
    EXPECT_EQ(seen, std::vector<int>({50, 55, 65, 75, 85, 90, 95, 100}));
    EXPECT_EQ(panel->objectName(), "FrmReportL");
    EXPECT_EQ(panel->parentWidget(), &screen);
    EXPECT_EQ(panel->geometry(), screen.rect());
    EXPECT_TRUE(panel->isVisible());

    auto* frm = qobject_cast<FrmReportL*>(panel.data());
    ASSERT_TRUE(frm);
    EXPECT_TRUE(kvtest::child<QPrintPreviewWidget>(panel, "CrvDeedFirst"));
    EXPECT_EQ(frm->pageCount(), 1);
    EXPECT_EQ(kvtest::child<QLabel>(panel, "LblPage")->text(), "Page 1 of 1");
    EXPECT_EQ(kvtest::child<QLabel>(panel, "LblTitle")->text(), "ADVANCE RECEIPT");
    const double before = frm->zoom();
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdZoomIn"));
    EXPECT_GT(frm->zoom(), before);
    // One step in and two steps out must end below the starting zoom; a single step out might only
    // return to it.
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdZoomOut"));
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdZoomOut"));
    EXPECT_LT(frm->zoom(), before);
    kvtest::click(kvtest::child<QPushButton>(panel, "CmdNext"));
    EXPECT_EQ(frm->currentPage(), 1); // one page: stays on it
    EXPECT_TRUE(kvtest::child<QPushButton>(panel, "CmdOpenPdf")->isEnabled());
    // When the variable names a folder, a picture of the viewer is kept there; otherwise nothing
    // is saved.
    if (const QString keep = qEnvironmentVariable("KV_KEEP_DOCUMENTS"); !keep.isEmpty())
        screen.grab().save(keep + "/viewer.png");

    // The panel follows the screen's size.
    screen.resize(1200, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->geometry(), screen.rect());

    QTest::mouseClick(kvtest::child<QLabel>(panel, "PicFront"), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // Closing only schedules the deletion, and processEvents() called outside a running event loop
    // does not carry that out. Sending the deferred deletes explicitly makes the panel disappear
    // now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST_F(FrmReportLTest, NothingToShowIsReportedAndNoPanelAppears)
{
    // With the only receipt deleted there is nothing to print. The two callbacks are left out
    // here, as they are optional.
    inst.db().exec("DELETE FROM TempReciepts");
    const ShownDocument shown = makeAndShowDocument(inst.ctx, DocumentKind::Receipt, "AR0012", &screen);
    EXPECT_FALSE(shown.file.ok);
    EXPECT_EQ(shown.viewer, nullptr);
    EXPECT_EQ(shown.file.error, "There is no receipt to print: no record has been saved for it.");
    EXPECT_TRUE(screen.findChildren<FrmReportL*>().isEmpty());
}

// The file is written while the panel is laid out: when writing it fails, the panel that was
// being made goes again and the failure is what the save hears.
TEST_F(FrmReportLTest, AFileThatCannotBeWrittenLeavesNoPanel)
{
    // A folder with something in it now has the PDF's name, so the file can neither be opened for
    // writing nor simply replace what is there.
    ASSERT_TRUE(QDir().mkpath(inst.file("Documents/Receipts/AR0012.pdf/in the way")));
    const ShownDocument shown = makeAndShowDocument(inst.ctx, DocumentKind::Receipt, "AR0012", &screen);
    EXPECT_FALSE(shown.file.ok);
    EXPECT_TRUE(shown.file.error.startsWith("The receipt could not be saved.")) << shown.file.error.toStdString();
    EXPECT_EQ(shown.viewer, nullptr);
    EXPECT_TRUE(screen.findChildren<FrmReportL*>().isEmpty());
}

} // namespace
