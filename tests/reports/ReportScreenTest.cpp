#include "ReportFixture.h"

#include "reports/FrmReport.h"
#include "reports/ReportListModel.h"
#include "support/TestInstallation.h"
#include "support/RecordingNavigator.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::reports;
using namespace rptest;

namespace {

class ReportScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Db& db = inst.db();
        tenant(db, "F1", "Meena 50%", QDate(2026, 12, 15), "Active");
        tenant(db, "F2", "Meena 500", QDate(2026, 12, 16), "Active");
        tenant(db, "F3", "Closed One", QDate(2026, 12, 16), "De-Activate");
        bed(db, "101", " A", {{"Vacant", "No"}, {"StudentName", "Meena 50%"}});
        bed(db, "101", " B");
        rent(db, "101 A", "Meena 50%", "5000", QDate(2026, 12, 1));
        nav.screensOpen = true;
        inst.ctx.navigator = &nav;
        screen = std::make_unique<FrmReport>(inst.ctx);
        screen->show();
    }
    QStringList names() const
    {
        QStringList out;
        for (const QStringList& r : screen->model()->list().rows)
            out << r.value(2);
        return out;
    }
    void chooseReport(const QString& name)
    {
        screen->product()->setCurrentText(name);
        kvtest::pressKey(screen->product(), Qt::Key_Return);
    }

    kvtest::TestInstallation inst;
    kvtest::RecordingNavigator nav;
    std::unique_ptr<FrmReport> screen;
};

TEST_F(ReportScreenTest, OpensWithItsDefaultsAndSearchesByEnter)
{
    EXPECT_EQ(nav.operations.value(0), "Search - Export Reports");
    EXPECT_EQ(screen->from()->date(), QDate(2026, 12, 15));
    EXPECT_EQ(screen->to()->date(), QDate(2026, 12, 22));
    EXPECT_EQ(screen->from()->displayFormat(), "dd-MMM-yyyy");
    EXPECT_TRUE(screen->live()->isChecked());
    EXPECT_EQ(screen->list()->toolTip(), "Double click to Export in Excel");

    kvtest::typeInto(screen->searchText(), "%");
    kvtest::pressKey(screen->searchText(), Qt::Key_Return);
    EXPECT_TRUE(screen->searchIn()->hasFocus());
    screen->searchIn()->setCurrentText("Name");
    kvtest::pressKey(screen->searchIn(), Qt::Key_Return);
    EXPECT_EQ(names(), QStringList({"Meena 50%"}));

    kvtest::click(screen->closed());
    screen->searchText()->clear();
    kvtest::pressKey(screen->searchIn(), Qt::Key_Return);
    EXPECT_EQ(names(), QStringList({"Closed One"}));

    // No report chosen: the bed columns over an empty list.
    chooseReport("");
    EXPECT_EQ(screen->model()->columnCount(), 12);
    EXPECT_EQ(screen->model()->rowCount(), 0);
}

TEST_F(ReportScreenTest, DueRunsOnceMovesToAndIsBackAfterRefresh)
{
    chooseReport("Due");
    EXPECT_FALSE(screen->product()->isEnabled());
    EXPECT_EQ(screen->to()->date(), QDate(2026, 12, 31));
    ASSERT_EQ(screen->model()->rowCount(), 2);
    EXPECT_EQ(screen->model()->list().rows[0],
              QStringList({"101 A", "Meena 50%", "9111111111", "5000", "0", "5000"}));
    // Enter again does nothing while the box is disabled.
    chooseReport("DOJ");
    EXPECT_EQ(screen->model()->columnCount(), 6);
    kvtest::click(screen->findChild<QPushButton*>("CmdCan"));
    ASSERT_EQ(nav.opened.size(), 1u);
    EXPECT_EQ(nav.opened[0], Screen::Reports);
    kvtest::click(screen->findChild<QPushButton*>("CmdExit"));
    EXPECT_EQ(nav.homeShown, 1);
}

TEST_F(ReportScreenTest, DoubleClickExportsTheListAsShown)
{
    if (!workbookWriterReady())
        GTEST_SKIP() << "this build has no workbook writer";
    kvtest::typeInto(screen->searchText(), "Meena");
    chooseReport("DOJ");
    // The typed text goes into the title only; DOJ lists closed records too.
    ASSERT_EQ(screen->model()->rowCount(), 3);
    QString written;
    bool finished = false;
    screen->exportList([&](const QString& path, const QString&) {
        written = path;
        finished = true;
    });
    EXPECT_TRUE(screen->exporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(inst.folder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(written).fileName(), "KV15-12-2026 - 10.00.00 AM.xlsx");
    const WorkbookCells cells = readWorkbook(written);
    ASSERT_TRUE(cells.error.isEmpty()) << cells.error.toStdString();
    EXPECT_EQ(cells.sheet, "Student Info");
    ASSERT_EQ(cells.rows.size(), 6u);
    EXPECT_EQ(cells.rows[0], QStringList({"Result for Searched Text -   MeenaDOJ"}));
    EXPECT_EQ(cells.rows[1], screen->model()->list().headers());
    EXPECT_TRUE(cells.rows[2].isEmpty());
    EXPECT_EQ(cells.rows[3].value(2), "Closed One");
    EXPECT_EQ(cells.rows[4].mid(0, 4), QStringList({"F1", "101 A", "Meena 50%", "15-Dec-2026"}));
    EXPECT_EQ(cells.rows[5].value(2), "Meena 500");
}

// Also leaves a picture of the screen in /tmp for a person to look at.
TEST_F(ReportScreenTest, FitsTheScreenAndRendersOffscreen)
{
    chooseReport("Vacancy");
    const QString path = QDir::temp().filePath("kv_report_screen.png");
    EXPECT_TRUE(screen->grab().save(path));
    EXPECT_LE(screen->width(), 1366);
    EXPECT_LE(screen->height(), 768);
}

} // namespace
