#include "reports/Documents.h"
#include "reports/FrmReportL.h"
#include "support/TestInstallation.h"

#include "core/Db.h"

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
    const DocumentResult pdf = makeDocument(inst.ctx, DocumentKind::Receipt, "AR0012");
    ASSERT_TRUE(pdf.ok) << pdf.error.toStdString();
    std::vector<int> seen;
    int closed = 0;
    ViewerOptions options;
    options.pdfPath = pdf.path;
    options.progress = [&](int v) { seen.push_back(v); };
    QPointer<QWidget> panel = showDocument(
        inst.ctx, DocumentKind::Receipt, &screen, [&] { ++closed; }, options);
    ASSERT_TRUE(panel);
    EXPECT_EQ(seen, std::vector<int>({75, 85, 90, 95, 100}));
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

TEST_F(FrmReportLTest, NothingToShowIsReportedAndNoPanelAppears)
{
    inst.db().exec("DELETE FROM TempReciepts");
    QString error;
    ViewerOptions options;
    options.error = &error;
    EXPECT_EQ(showDocument(inst.ctx, DocumentKind::Receipt, &screen, {}, options), nullptr);
    EXPECT_EQ(error, "There is no receipt to print: no record has been saved for it.");
    EXPECT_TRUE(screen.findChildren<FrmReportL*>().isEmpty());
}

} // namespace
