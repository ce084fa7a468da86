/*
 * Drives the report screen with simulated key presses and clicks, then checks what its model, its
 * widgets and the exported workbook show. Each test builds its own installation with three
 * tenants, two beds and one rent row, and a navigator that records the requests made to it.
 * Searches and reports are read in the background, so a test starts one, waits until reading()
 * turns false and only then looks at the rows. The tests that lock the database go through the
 * same steps but hold the read open on purpose.
 */
#include "ReportFixture.h"

#include "reports/FrmReport.h"
#include "reports/ReportListModel.h"
#include "support/TestInstallation.h"
#include "support/RecordingNavigator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>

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
        // The two active names differ only in their last character, so a "%" taken as a wildcard
        // would match both and one taken literally matches just the first. The third tenant is
        // de-activated, for the "Closed" option.
        tenant(db, "F1", "Meena 50%", QDate(2026, 12, 15), "Active");
        tenant(db, "F2", "Meena 500", QDate(2026, 12, 16), "Active");
        tenant(db, "F3", "Closed One", QDate(2026, 12, 16), "De-Activate");
        bed(db, "101", " A", {{"Vacant", "No"}, {"StudentName", "Meena 50%"}});
        bed(db, "101", " B");
        rent(db, "101 A", "Meena 50%", "5000", QDate(2026, 12, 1));
        nav.screensOpen = true;
        // The navigator has to be in the context before the screen is built, so that what the
        // screen reports while opening lands in nav.operations.
        inst.ctx.navigator = &nav;
        screen = std::make_unique<FrmReport>(inst.ctx);
        screen->show();
    }
    // Column 2 holds the name only in the tenant lists; in the Vacancy columns it is the mobile
    // number, so use this after a tenant search.
    QStringList names() const
    {
        QStringList out;
        for (const CellTable::Line r : screen->model()->list().rows)
            out << r.value(2);
        return out;
    }
    // Changing the text only moves the choice; the Return key starts the run. If the box is
    // disabled the key has no effect, no read begins and the wait ends at once.
    void chooseReport(const QString& name)
    {
        screen->product()->setCurrentText(name);
        kvtest::pressKey(screen->product(), Qt::Key_Return);
        waitForList();
    }
    void search()
    {
        kvtest::pressKey(screen->searchIn(), Qt::Key_Return);
        waitForList();
    }
    // Searches and reports read off the window's thread; the list is filled when they end.
    void waitForList()
    {
        // ASSERT_TRUE returns from the function it stands in, so this helper must be void. The 20
        // seconds are only an upper limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->reading(); }, 20000));
    }

    kvtest::TestInstallation inst;
    kvtest::RecordingNavigator nav;
    std::unique_ptr<FrmReport> screen;
};

TEST_F(ReportScreenTest, OpensWithItsDefaultsAndSearchesByEnter)
{
    EXPECT_EQ(nav.operations.value(0), "Search - Export Reports");
    EXPECT_EQ(screen->from()->date(), QDate(2026, 12, 15));
    // To starts seven days after From: 15-Dec plus 7 gives 22-Dec.
    EXPECT_EQ(screen->to()->date(), QDate(2026, 12, 22));
    EXPECT_EQ(screen->from()->displayFormat(), "dd-MMM-yyyy");
    EXPECT_TRUE(screen->live()->isChecked());
    EXPECT_EQ(screen->list()->toolTip(), "Double click to Export in Excel");

    kvtest::typeInto(screen->searchText(), "%");
    kvtest::pressKey(screen->searchText(), Qt::Key_Return);
    // Enter in the text box only moves on to the field box; the search itself starts with Enter
    // there.
    EXPECT_TRUE(screen->searchIn()->hasFocus());
    screen->searchIn()->setCurrentText("Name");
    search();
    EXPECT_EQ(names(), QStringList({"Meena 50%"}));

    kvtest::click(screen->closed());
    screen->searchText()->clear();
    search();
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
    // Due counts up to the end of the current month, so To jumps from 22-Dec to 31-Dec.
    EXPECT_EQ(screen->to()->date(), QDate(2026, 12, 31));
    ASSERT_EQ(screen->model()->rowCount(), 2);
    // One rent row of 5000 and no receipts: due 5000, received 0, balance 5000.
    EXPECT_EQ(screen->model()->list().rows[0],
              QStringList({"101 A", "Meena 50%", "9111111111", "5000", "0", "5000"}));
    // The vacant bed is named too.
    EXPECT_EQ(screen->model()->list().rows[1], QStringList({"101 B", "", "", "", "0", ""}));
    // Enter again does nothing while the box is disabled.
    chooseReport("DOJ");
    // Still the six Due columns; a DOJ run would have brought ten.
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
    // The export ends later, through this callback. The separate finished flag lets the wait end
    // even when the path comes back empty, so a failed export stops at the isEmpty check and not
    // at the 30 second limit.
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
    // Six rows: title, headers, one blank row and the three tenants.
    ASSERT_EQ(cells.rows.size(), 6u);
    EXPECT_EQ(cells.rows[0], QStringList({"Result for Searched Text -   MeenaDOJ"}));
    EXPECT_EQ(cells.rows[1], screen->model()->list().headers());
    EXPECT_TRUE(cells.rows[2].isEmpty());
    // The rows are in name order, and "%" sorts before "0", so "Meena 50%" comes ahead of "Meena
    // 500".
    EXPECT_EQ(cells.rows[3].value(2), "Closed One");
    EXPECT_EQ(cells.rows[4].mid(0, 4), QStringList({"F1", "101 A", "Meena 50%", "15-Dec-2026"}));
    EXPECT_EQ(cells.rows[5].value(2), "Meena 500");
}

TEST_F(ReportScreenTest, AClickOnAReportNameRunsItWhileArrowsOnlyMoveTheChoice)
{
    QComboBox* box = screen->product();
    box->setFocus();
    // Passing over the names with the arrows runs nothing (not even "Due", which runs once).
    for (int i = 0; i < 5; ++i)
        kvtest::pressKey(box, Qt::Key_Down);
    // Due is the fifth report name, so five steps down from the empty choice end on it.
    EXPECT_EQ(box->currentText(), "Due");
    EXPECT_FALSE(screen->reading());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(screen->model()->columnCount(), 10); // still the tenant columns

    box->showPopup();
    QAbstractItemView* names = box->view();
    // The popup must be on screen before visualRect gives a usable place to click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return names->isVisible(); }, 5000));
    const QModelIndex vacancy = names->model()->index(box->findText("Vacancy"), 0);
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualRect(vacancy).center());
    EXPECT_EQ(box->currentText(), "Vacancy");
    waitForList();
    EXPECT_EQ(screen->model()->columnCount(), 12);
    // Only 101 B is vacant; 101 A was set up with a tenant.
    ASSERT_EQ(screen->model()->rowCount(), 1);
    EXPECT_EQ(screen->model()->list().rows[0].value(0), "101 B");
}

TEST_F(ReportScreenTest, ColumnsFitTheirTextAndTheListScrollsSideways)
{
    tenant(inst.db(), "F4", "Venkataraghavan Subramaniam Iyer-Krishnamurthy", QDate(2026, 12, 15), "Active");
    search();
    ASSERT_EQ(screen->model()->rowCount(), 3);
    QTableView* list = screen->list();
    for (int c = 0; c < screen->model()->columnCount(); ++c) {
        const QString header = screen->model()->list().columns[size_t(c)].header;
        // The widest cell as the list itself measures it, and the header's text.
        EXPECT_GE(list->columnWidth(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c))
            << header.toStdString();
        EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c)) << header.toStdString();
    }

    // The settlement's seventeen columns are wider than the list: it scrolls to the payout.
    chooseReport("Settlement");
    ASSERT_EQ(screen->model()->columnCount(), 17);
    // Lets the pending layout work finish, so that the scroll bar's range matches the new columns.
    QApplication::processEvents();
    EXPECT_GT(list->horizontalHeader()->length(), list->viewport()->width());
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    const int payout = 12;
    EXPECT_EQ(screen->model()->list().columns[payout].header, "Final Payout");
    // The section position already takes the scrolling into account, so this checks that the
    // column's right edge lies inside the visible part.
    EXPECT_LE(list->horizontalHeader()->sectionViewportPosition(payout) + list->columnWidth(payout),
              list->viewport()->width());
}

TEST_F(ReportScreenTest, ReadsOffTheWindowThreadAndFillsTheListWhenReady)
{
    search(); // the screen's own connection is open
    ASSERT_EQ(screen->model()->rowCount(), 2);
    // Another connection holds the database: the read waits for it, the window does not.
    inst.db().script("BEGIN EXCLUSIVE");
    screen->searchIn()->setCurrentText("Name");
    kvtest::pressKey(screen->searchIn(), Qt::Key_Return);
    EXPECT_TRUE(screen->reading());
    // The old rows go as soon as a read starts, not when it ends.
    EXPECT_EQ(screen->model()->rowCount(), 0);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QTest::qWait(400);
    // A 10 ms timer could tick about 40 times in 400 ms; half of that is enough to show that the
    // event loop kept running, with room for a slow machine.
    EXPECT_GE(ticks, 20);
    EXPECT_TRUE(screen->reading());
    EXPECT_FALSE(screen->grab().isNull());
    // A second search while the first runs is not started.
    QSignalSpy filled(screen.get(), &FrmReport::listFilled);
    kvtest::pressKey(screen->searchIn(), Qt::Key_Return);
    inst.db().script("COMMIT");
    waitForList();
    // Gives a wrongly started second read time to report, which would raise the count to 2.
    QTest::qWait(100);
    EXPECT_EQ(filled.count(), 1);
    EXPECT_EQ(names(), QStringList({"Meena 50%", "Meena 500"}));

    // Leaving the screen while a read runs drops its rows, nothing more.
    inst.db().script("BEGIN EXCLUSIVE");
    kvtest::pressKey(screen->searchIn(), Qt::Key_Return);
    EXPECT_TRUE(screen->reading());
    // The read is still waiting for the lock here. The COMMIT lets it end after the screen is
    // gone, and the wait leaves time for a late result to arrive.
    screen.reset();
    inst.db().script("COMMIT");
    QTest::qWait(300);
}

// Also leaves a picture of the screen in /tmp for a person to look at.
TEST_F(ReportScreenTest, FitsTheScreenAndRendersOffscreen)
{
    chooseReport("Vacancy");
    const QString path = QDir::temp().filePath("kv_report_screen.png");
    EXPECT_TRUE(screen->grab().save(path));
    // Measured after a run, so the filled twelve-column list must not push the window past 1366 by
    // 768.
    EXPECT_LE(screen->width(), 1366);
    EXPECT_LE(screen->height(), 768);
}

} // namespace
