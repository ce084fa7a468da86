/*
 * Drives the board as an operator would, with clicks, keys and window sizes, and checks what the
 * widgets then show. A shared test class stores a house of four beds and opens the board in the
 * main window; rows and settings that a test adds go in before that opening, because the load
 * reads them. Loading, exit and backup advance from the event loop, so the tests either pump
 * events up to a time limit or stop the timer and take the steps by hand. Prompts are recorded and
 * ending the program is replaced by noting the status.
 */
#include "BoardFixture.h"

#include "board/BoardModel.h"
#include "board/FrmItems.h"
#include "ui/AXScrolling.h"
#include "ui/HeaderBar.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"
#include "support/TestInstallation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QFileInfo>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::board;

namespace {

const QDate kToday(2026, 12, 15);

std::string s(const QString& q) { return q.toStdString(); }

// A board on a temporary installation inside a real main window, so buttons can navigate.
class BoardScreen : public ::testing::Test {
protected:
    // The four beds cover the four coloured states: 101 A vacant, 101 B pre-booked, 102 A
    // occupied, and 102 B leaving on 19 December, within the 15 days set here. Rent of 6000 less a
    // receipt of 1000 leaves 5000 due for 102 A.
    void SetUp() override
    {
        Db& db = inst.db();
        boardtest::setVacantShowDays(db, "15");
        boardtest::addBed(db, {.room = "101", .vacant = "Yes"});
        boardtest::addBed(
            db, {.room = "101", .letter = " B", .vacant = "Yes", .preBooked = "Yes", .preName = "Kiran"});
        boardtest::addBed(db, {.room = "102", .name = "Ravi", .mobile = "9811111111"});
        boardtest::addBed(db,
                          {.room = "102",
                           .letter = " B",
                           .name = "Meena",
                           .mobile = "9822222222",
                           .leaving = kToday.addDays(4)});
        boardtest::addRent(db, "102 A", "6000", QDate(2026, 12, 5), "Yes", "Ravi", "9811111111");
        boardtest::addReceipt(db, "102 A", "1000");
        // Screens are registered as functions that create them. Tests add further entries to this
        // map to decide which other screens can be opened.
        inst.ctx.screens[kv::Screen::Board] = [](AppContext& c) { return new FrmItems(c); };
    }

    // Opens the board and, unless told otherwise, lets its load run to the end.
    FrmItems* openBoard(bool waitForLoad = true)
    {
        // The window is built on the first call, not in SetUp, so a test can still change rows and
        // screens beforehand. Later calls reuse it and go back to the home screen.
        if (!window) {
            window = std::make_unique<MainWindow>(inst.ctx);
            window->load();
            window->show();
        }
        window->showHome();
        // Gives null when the screen shown is not the board; loading is then skipped and the
        // caller receives the null pointer.
        auto* board = qobject_cast<FrmItems*>(window->currentScreen());
        if (board) {
            board->load();
            if (waitForLoad)
                finishLoad(board);
        }
        return board;
    }

    // Kept apart from openBoard because GoogleTest's ASSERT macros return without a value and so
    // need a void function. A failure here leaves this helper, while the calling test goes on.
    static void finishLoad(FrmItems* board)
    {
        QElapsedTimer waited;
        waited.start();
        // Each pass handles events for at most 20 ms, so the ten-second limit is checked regularly
        // and a load that hangs fails the test instead of blocking it.
        while (board->isLoading() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(board->isLoading());
    }

    // Members are destroyed in reverse order, so the window, which was built on this
    // installation's context, goes before the installation does.
    kvtest::TestInstallation inst{kToday};
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Looks at the board twice: right after load() has started, when the trail holds just 0 and the
// grid is still empty, and again after the steps have run.
TEST_F(BoardScreen, LoadFillsGridCountersAndTickers)
{
    FrmItems* board = openBoard(false);
    ASSERT_NE(board, nullptr);
    // The steps run from the event loop; meanwhile the load window keeps clicks and keys
    // off the board.
    EXPECT_TRUE(board->isLoading());
    ASSERT_NE(board->loadWindow(), nullptr);
    EXPECT_TRUE(board->loadWindow()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), board->loadWindow());
    EXPECT_EQ(board->progressTrail(), QList<int>{0});
    EXPECT_EQ(board->model()->rowCount(), 0);
    // The spy has to be in place before the events are pumped, otherwise it would miss the signal
    // it counts.
    QSignalSpy finished(board, &FrmItems::loadFinished);
    finishLoad(board);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    EXPECT_EQ(s(board->windowTitle()), "Items");
    EXPECT_EQ(board->progressTrail(), (QList<int>{0, 5, 20, 40, 60, 75, 85, 95, 100}));
    // The finished load window may be gone already or merely hidden; either is accepted.
    EXPECT_TRUE(board->loadWindow() == nullptr || !board->loadWindow()->isVisible());
    EXPECT_EQ(s(window->operation()), kBoardOperation);

    EXPECT_EQ(s(board->totalCounter()->text()), "Total : 4");
    // The pre-booked bed counts as vacant, so 101 A and 101 B make 2. With one bed leaving, 4 - 2
    // - 1 = 1 remains occupied.
    EXPECT_EQ(s(board->vacantCounter()->text()), "2");
    EXPECT_EQ(s(board->willBeVacantCounter()->text()), "1");
    EXPECT_EQ(s(board->occupiedCounter()->text()), "1");

    BoardModel* m = board->model();
    ASSERT_EQ(m->rowCount(), 4);
    // Nine data cells are spread over eighteen columns, cell n at column 2n. The amount, cell 8,
    // is therefore headed at column 16, and the pre-booker's name, cell 5, is read from column 10
    // below.
    ASSERT_EQ(m->columnCount(), 18);
    EXPECT_EQ(s(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString()), "Room No");
    EXPECT_EQ(s(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString()), " ");
    EXPECT_EQ(s(m->headerData(16, Qt::Horizontal, Qt::DisplayRole).toString()), "Advance Paid");
    // In row order: red for vacant, magenta for pre-booked, green for occupied and yellow for
    // will-be-vacant.
    const QColor backgrounds[] = {QColor(255, 0, 0), QColor(255, 0, 255), QColor(0, 255, 0),
                                  QColor(255, 255, 0)};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(m->data(m->index(r, 4), Qt::BackgroundRole).value<QColor>(), backgrounds[r]) << r;
    EXPECT_EQ(m->data(m->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_EQ(s(m->data(m->index(1, 10), Qt::DisplayRole).toString()), "Kiran");
    EXPECT_EQ(board->grid()->selectionMode(), QAbstractItemView::ExtendedSelection);

    EXPECT_EQ(s(board->leavingTicker()->text()), "    Meena [ Mobile No : 9822222222 | Room No : 102 B ] ");
    EXPECT_TRUE(board->leavingTicker()->scrolling());
    EXPECT_EQ(s(board->duesTicker()->text()), " [ 102 A | Ravi | 9811111111 | Rs. 5000 ] ");
    EXPECT_TRUE(board->duesTicker()->scrolling());
    // One entry for four beds: 102 A is the bed with rent on record.
    ASSERT_EQ(board->duesSummary().size(), 1u);
    EXPECT_EQ(s(board->duesSummary()[0].bed), "102 A");
}

TEST_F(BoardScreen, BoardClosedDuringItsLoadTakesTheLoadWindowAlong)
{
    inst.ctx.screens[kv::Screen::Receipts] = [](AppContext&) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("FrmReciepts"));
        return w;
    };
    FrmItems* board = openBoard(false);
    // A QPointer turns null when its object is deleted, so the test can watch the window disappear
    // without holding a dangling pointer.
    QPointer<ProgressWindow> loadWindow = board->loadWindow();
    ASSERT_FALSE(loadWindow.isNull());
    // Another screen replaces the board while its load is still under way. A load window left
    // behind would stay modal and block that new screen.
    window->open(kv::Screen::Receipts);
    QElapsedTimer waited;
    waited.start();
    // The deletion may wait for the event loop, so events are pumped for up to five seconds until
    // the pointer is null.
    while (!loadWindow.isNull() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(loadWindow.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(s(window->currentScreen()->objectName()), "FrmReciepts");
}

TEST_F(BoardScreen, EmptyHouseShowsZeros)
{
    // Removes the beds but leaves the rent and receipt of 102 A stored. Without its bed on the
    // board, that balance must not reach the dues ticker either.
    inst.db().exec("DELETE FROM RoomGraph");
    FrmItems* board = openBoard();
    EXPECT_EQ(board->model()->rowCount(), 0);
    EXPECT_EQ(s(board->totalCounter()->text()), "Total : 0");
    for (QLabel* l : {board->vacantCounter(), board->willBeVacantCounter(), board->occupiedCounter()})
        EXPECT_EQ(s(l->text()), "0");
    EXPECT_TRUE(board->duesTicker()->text().isEmpty());
}

TEST_F(BoardScreen, ButtonsOpenOnlyScreensThatExist)
{
    // Receipts is registered before the board opens and is the only target screen available to the
    // listed buttons, so those leading elsewhere must be disabled.
    inst.ctx.screens[kv::Screen::Receipts] = [](AppContext&) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("FrmReciepts"));
        return w;
    };
    FrmItems* board = openBoard();
    for (const BoardButton& b : boardButtons()) {
        auto* btn = kvtest::child<QPushButton>(board, QString::fromLatin1(b.objectName));
        EXPECT_EQ(s(btn->text()), b.caption);
        EXPECT_EQ(btn->isEnabled(), b.screen == kv::Screen::Receipts) << b.objectName;
    }
    // Exit is checked separately because it is not among the listed buttons and depends on no
    // registered screen.
    EXPECT_TRUE(kvtest::child<QPushButton>(board, "CmdExit")->isEnabled());
    kvtest::click(kvtest::child<QPushButton>(board, "CmdReciept"));
    // Stops the test before the next line would call a method on a missing screen.
    ASSERT_NE(window->currentScreen(), nullptr);
    EXPECT_EQ(s(window->currentScreen()->objectName()), "FrmReciepts");
}

TEST_F(BoardScreen, TotalCounterOpensOwnerReportWhenPresent)
{
    FrmItems* board = openBoard();
    kvtest::click(board->totalCounter());
    EXPECT_EQ(window->currentScreen(), board); // nothing to open: the board stays

    inst.ctx.screens[kv::Screen::DailyReport] = [](AppContext&) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("FrmEmailtoOwner"));
        return w;
    };
    // The pointer is taken afresh, since going back to the home screen may have put a new board in
    // place of the old one.
    board = openBoard();
    kvtest::click(board->totalCounter());
    EXPECT_EQ(s(window->currentScreen()->objectName()), "FrmEmailtoOwner");
}

// Clicking the legend twice applies the sorted view twice. The ticker text must be set anew each
// time; text added to the old one would show Meena twice.
TEST_F(BoardScreen, VacantLegendShowsSortedViewWithoutDoublingTheTicker)
{
    FrmItems* board = openBoard();
    auto* legend = kvtest::child<QLabel>(board, "LblLegendVacant");
    EXPECT_EQ(s(legend->text()), "Vacant");
    kvtest::click(legend);
    const QString once = board->leavingTicker()->text();
    kvtest::click(legend);
    EXPECT_EQ(board->leavingTicker()->text(), once);
    EXPECT_EQ(s(once), "    Meena [ Mobile No : 9822222222 | Room No : 102 B ] ");
    BoardModel* m = board->model();
    // Beds flagged "No" come first, so the order is 102 A, 102 B, 101 A, 101 B. The last one is
    // pre-booked but shows as plain vacant in this view.
    EXPECT_EQ(s(m->rows()[0].bed().toString()), "102 A");
    EXPECT_EQ(s(m->rows()[3].bed().toString()), "101 B");
    EXPECT_EQ(m->rows()[3].state, BedState::Vacant);
    EXPECT_EQ(s(board->totalCounter()->text()), "Total : 4");
}

TEST_F(BoardScreen, FindMarksTheBedsCyclesWithEnterAndClearsWithEscape)
{
    // Enough beds that the grid has to scroll to show the last ones.
    for (int i = 0; i < 120; ++i)
        boardtest::addBed(inst.db(),
                          {.room = QString::number(300 + i),
                           .name = QStringLiteral("Tenant %1").arg(i, 3, 10, QChar('0')),
                           .mobile = QStringLiteral("97000%1").arg(i, 5, 10, QChar('0'))});
    FrmItems* board = openBoard();
    // A widget reports focus only in the active window, so the window is activated first. The call
    // after it sets the active window directly, for platforms where the request alone has no
    // effect.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    QLineEdit* field = board->findField();
    QTableView* grid = board->grid();
    BoardModel* m = board->model();
    grid->setFocus();

    // Ctrl+F takes the operator to the find field.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->hasFocus());

    // Translates row indexes into bed numbers, because the indexes change with the view while the
    // bed numbers do not.
    auto foundBeds = [&] {
        QStringList beds;
        for (int r : board->foundRows())
            beds << m->rows()[size_t(r)].bed().toString();
        return beds;
    };
    // The whole cell has to be inside the viewport; a row that is cut off at the edge does not
    // count as shown.
    auto onView = [&](int row) {
        const QRect cell = grid->visualRect(m->index(row, 0));
        return cell.isValid() && grid->viewport()->rect().contains(cell);
    };

    // The added tenants are numbered with three digits, so this text matches 110 to 119 but not
    // "Tenant 011". Tenant i lives in room 300 + i, which gives rooms 410 to 419.
    QTest::keyClicks(field, "tenant 11");
    QStringList tenants11x; // "Tenant 110" to "Tenant 119"
    for (int room = 410; room <= 419; ++room)
        tenants11x << QStringLiteral("%1 A").arg(room);
    EXPECT_EQ(foundBeds(), tenants11x);
    EXPECT_EQ(board->findLine()->text(), "1 of 10");
    const int first = board->foundRows().front();
    EXPECT_EQ(grid->currentIndex().row(), first);
    EXPECT_TRUE(onView(first)); // the board moved down to it
    // The mark is asked for on column 4 and the bold font on column 2, so it shows that the row is
    // marked beyond its first cell. Row 0, bed 101 A, serves as the unmarked contrast.
    EXPECT_TRUE(m->data(m->index(first, 4), BoardModel::kFoundRole).toBool());
    EXPECT_FALSE(m->data(m->index(0, 0), BoardModel::kFoundRole).toBool());
    EXPECT_TRUE(m->data(m->index(first, 2), Qt::FontRole).value<QFont>().bold());

    // Enter goes through the beds found and back to the first.
    for (int i = 1; i <= 10; ++i) {
        QTest::keyClick(field, Qt::Key_Return);
        // The first match is current before any key press, so press i leads to match i; the tenth
        // gives 10 % 10 = 0 and is back at the first.
        const int at = board->foundRows()[size_t(i % 10)];
        EXPECT_EQ(board->currentFound(), at);
        EXPECT_EQ(grid->currentIndex().row(), at);
        EXPECT_TRUE(onView(at));
    }
    EXPECT_EQ(board->findLine()->text(), "1 of 10");
    // Focus has to stay in the field, or the next Enter would go to another widget.
    EXPECT_TRUE(field->hasFocus());

    // A mobile number, a bed number, a pre-booker, nothing.
    const std::vector<std::pair<QString, QStringList>> cases = {{"9822222222", {"102 B"}},
                                                                {"102a", {"102 A"}},
                                                                {"101b", {"101 B"}},
                                                                {"kiran", {"101 B"}},
                                                                {"nobody", {}}};
    for (const auto& [text, beds] : cases) {
        // Typed keys add to what is already in the field, so it is emptied before each case.
        field->clear();
        QTest::keyClicks(field, text);
        EXPECT_EQ(foundBeds(), beds) << s(text);
    }
    EXPECT_EQ(board->findLine()->text(), "Not found");

    // Found beds stay found in the sorted view, where they stand elsewhere.
    field->clear();
    QTest::keyClicks(field, "meena");
    // The reload moves 102 B from row 3 to row 1, since the vacant beds of room 101 now come after
    // the occupied ones. The marks and the current cell must follow the bed, not the old row
    // number.
    board->showSortedView();
    EXPECT_EQ(foundBeds(), QStringList({"102 B"}));
    EXPECT_EQ(m->rows()[size_t(grid->currentIndex().row())].bed().toString(), "102 B");

    // Escape clears the text and the marks.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(board->foundRows().empty());
    // -1 stands for no current match.
    EXPECT_EQ(board->currentFound(), -1);
    EXPECT_TRUE(board->findLine()->text().isEmpty());
    // Goes through all rows, because a mark left on a row outside the visible part would not be
    // noticed otherwise.
    for (int r = 0; r < m->rowCount(); ++r)
        ASSERT_FALSE(m->isFound(r)) << r;
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(BoardScreen, GreetingsAndBirthdayBoxes)
{
    FrmItems* board = openBoard();
    board->birthdayTicker()->show(); // hidden while nobody has a birthday
    auto* greetings = kvtest::child<QPushButton>(board, "CmdGreetings");
    EXPECT_FALSE(board->rect().intersects(greetings->geometry())); // out of sight
    // The button lies outside the board's area, yet the click is delivered to the widget directly
    // and so still reaches its handler.
    kvtest::click(greetings);
    EXPECT_EQ(s(inst.prompt.last().text), kGreetingsUnavailable);

    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    // Taking the focus is what brings up the message, so the window has to be active first.
    board->birthdayTicker()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(s(inst.prompt.last().text), kNoBirthdays);
    // Moves the focus away, because a widget that already has it receives no second focus event
    // and the next check would see the old message.
    board->setFocus();
    board->birthdayTicker()->setText(QStringLiteral("Asha 9800000001 | "));
    // With text in the ticker, the message repeats that text. This time the focus arrives by mouse
    // instead of by Tab, so both ways are covered.
    board->birthdayTicker()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(s(inst.prompt.last().text), "Asha 9800000001 | ");
}

TEST_F(BoardScreen, DailyMessagesFillTheBirthdayTickerAndMoveTheBar)
{
    const QDate today = inst.ctx.today();
    // Day and month are stored as text, "15" and "Dec" for 15 December. The English locale is
    // given explicitly so that the month's name does not follow the language of the machine.
    inst.db().exec("INSERT INTO BDayDetails (BdayName, BdayMobile, BDay, BMonth, Wished, RunToday) "
                   "VALUES ('Asha', '9800000001', ?, ?, 'No', 'No')",
                   {today.toString(QStringLiteral("dd")),
                    QLocale(QLocale::English).monthName(today.month(), QLocale::ShortFormat)});
    // An UPDATE is enough because SetUp has already written the settings row. It has to come
    // before the board opens, as the load reads it.
    inst.db().exec("UPDATE PGDetails SET BirthdayReminder = 'Yes'");
    FrmItems* board = openBoard();
    // The trail is the same as in a load without birthdays, so the daily messages must not add or
    // drop a step.
    EXPECT_EQ(board->progressTrail(), (QList<int>{0, 5, 20, 40, 60, 75, 85, 95, 100}));
    EXPECT_EQ(s(board->birthdayTicker()->text()), "Asha 9800000001 | ");
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents.
    EXPECT_FALSE(board->birthdayTicker()->isHidden());
    EXPECT_FALSE(kvtest::child<QLabel>(board, "PicCake1")->isHidden());
}

TEST_F(BoardScreen, ExitStepsThenEnds)
{
    FrmItems* board = openBoard();
    kvtest::click(kvtest::child<QPushButton>(board, "CmdExit"));
    // Were the timer left running, its own steps would mix with the manual ones and the values
    // below would no longer line up.
    board->exitTimer().stop(); // the steps are driven by hand below
    ASSERT_NE(board->exitWindow(), nullptr);
    EXPECT_EQ(s(board->exitWindow()->objectName()), "FrmProLoading");
    EXPECT_TRUE(board->backupPanel()->isVisible());
    EXPECT_EQ(s(kvtest::child<QLabel>(board, "LblBackup")->text()), kBackupPanelLine);
    // Disabled once the exit has begun, so a second click cannot start it again.
    EXPECT_FALSE(kvtest::child<QPushButton>(board, "CmdExit")->isEnabled());
    // The first step brings the bar to 5 and each of the next four adds 10. None of these five may
    // end the program.
    for (int want : {5, 15, 25, 35, 45}) {
        board->advanceExit();
        EXPECT_EQ(board->exitWindow()->value(), want);
    }
    EXPECT_FALSE(inst.terminatedWith.has_value());
    // The backup runs as timed steps after the last one and ends the program.
    inst.ctx.terminate = [this](int status) { inst.terminatedWith = status; };
    // The sixth step starts the backup and returns before it is finished, so no status is there
    // yet right after the call.
    board->advanceExit();
    EXPECT_FALSE(inst.terminatedWith.has_value());
    // The backup needs the event loop to advance; qWaitFor keeps it running until a status arrives
    // or 15 seconds are over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inst.terminatedWith.has_value(); }, 15000));
    EXPECT_EQ(inst.terminatedWith, 0);
}

TEST_F(BoardScreen, ExitWritesTheDayBackupAndShowsItsFile)
{
    FrmItems* board = openBoard();
    // Starts the exit directly instead of through the button, then takes five steps by hand; the
    // sixth, further down, starts the backup.
    board->startExit();
    board->exitTimer().stop();
    for (int i = 0; i < 5; ++i)
        board->advanceExit();
    inst.ctx.terminate = [this](int status) { inst.terminatedWith = status; };
    board->advanceExit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inst.terminatedWith.has_value(); }, 15000));
    // The window is still there after the end was reported, because the replaced terminate
    // function just records the status.
    EXPECT_EQ(board->exitWindow()->value(), 100);
    // The file is named after the installation's day: 15 December 2026 gives 20261215.kve in the
    // Backup folder.
    const QString file = inst.file("Backup/" + inst.ctx.today().toString("yyyyMMdd") + ".kve");
    EXPECT_TRUE(QFileInfo::exists(file));
    // Only the end is compared, so the line may show the full path or a shortened one as long as
    // the file name is whole.
    EXPECT_TRUE(board->backupPathLine()->text().endsWith(QFileInfo(file).fileName()))
        << s(board->backupPathLine()->text());
}

namespace {

// True when all of `w` lies inside what the screen's scroll area shows.
bool inView(QWidget* w, QAbstractScrollArea* scroll)
{
    // mapTo gives the widget's corner in viewport coordinates, so the current scroll position is
    // taken into account. The widget has to be a descendant of the viewport for this to work.
    const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    return scroll->viewport()->rect().contains(r);
}

} // namespace

TEST_F(BoardScreen, WindowAndBoardFollowTheWindowSize)
{
    // A logo far wider than high must fit its box in the header, proportions kept.
    QImage logo(600, 200, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(inst.file("logo.png")));
    // The long name puts pressure on the header, where logo, name and state icons share one line.
    // SetUp has already created the settings row, so an UPDATE reaches it.
    inst.db().exec("UPDATE PGDetails SET PGName = 'Sunrise Residency for Working Professionals', "
                   "PGAddress = 'Plot 12, Karve Road', PGCity = 'Pune', PGLogoName = 'logo.png'");
    FrmItems* board = openBoard();
    auto* scroll = window->findChild<QScrollArea*>("ScreenScroll");
    ASSERT_NE(scroll, nullptr);
    // Zero means that no fitting size has been measured yet, so the first size is not compared.
    // The second, 1000 wide, must then give a narrower grid than 1366 did.
    int lastGridWidth = 0;
    // 1366x768 and 1000x650 show the whole board; below its least size scroll bars appear.
    for (const QSize size : {QSize(1366, 768), QSize(1000, 650), QSize(640, 400)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        window->resize(size);
        // Events are handled twice, since the layout work of the first pass can post further
        // events.
        QApplication::processEvents();
        QApplication::processEvents();
        // If the window did not take the requested size, the checks below would judge a different
        // one, so the test stops here.
        ASSERT_EQ(window->size(), size);
        HeaderBar* header = window->header();
        // The name never runs into the state icons, nor the logo into the name.
        EXPECT_LT(header->nameLine()->geometry().right(), header->stateIconLabel(0)->x());
        const QPixmap shown = header->logo()->pixmap();
        ASSERT_FALSE(shown.isNull());
        EXPECT_LE(shown.height(), header->height());
        EXPECT_GE(shown.height(), header->height() / 2);
        // The tolerance covers the rounding of the scaled logo to whole pixels.
        EXPECT_NEAR(double(shown.width()) / shown.height(), 3.0, 0.05);
        EXPECT_LT(header->logo()->geometry().right(), header->nameLine()->x());

        // Saves a picture of each size when this environment variable names a folder; without it
        // the test writes no screenshots.
        if (qEnvironmentVariableIsSet("KV_SCREENSHOT_DIR"))
            window->grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR")
                                + QString("/board-%1x%2.png").arg(size.width()).arg(size.height()));
        const bool fits = size.width() >= 1000;
        // At 640 by 400 one of the two scroll bars is enough; at the larger sizes neither may be
        // visible.
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible(),
                  !fits);
        if (fits) {
            for (const BoardButton& b : boardButtons())
                EXPECT_TRUE(inView(kvtest::child<QPushButton>(board, b.objectName), scroll)) << b.objectName;
            EXPECT_TRUE(inView(kvtest::child<QPushButton>(board, "CmdExit"), scroll));
            EXPECT_TRUE(inView(board->birthdayTicker(), scroll));
            // The grid takes the room: the board is as wide as the frame shows.
            EXPECT_GE(board->width(), scroll->viewport()->width() - 2);
            if (lastGridWidth)
                EXPECT_LT(board->grid()->width(), lastGridWidth);
            lastGridWidth = board->grid()->width();
        }
    }
    // Growing again brings the board back to the window's size.
    window->resize(1366, 768);
    QApplication::processEvents();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_GE(board->width(), scroll->viewport()->width() - 2);
}

TEST_F(BoardScreen, FormsStayWholeAndCentred)
{
    inst.ctx.screens[kv::Screen::Receipts] = [](AppContext&) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("FrmReciepts"));
        // A fixed size is what separates such a form from the board, which stretches with the
        // window.
        w->setFixedSize(900, 500);
        return w;
    };
    openBoard();
    window->resize(1366, 768);
    window->open(kv::Screen::Receipts);
    QApplication::processEvents();
    QWidget* form = window->currentScreen();
    auto* scroll = window->findChild<QScrollArea*>("ScreenScroll");
    EXPECT_EQ(form->size(), QSize(900, 500));
    const QPoint at = form->mapTo(scroll->viewport(), QPoint(0, 0));
    // The space left over is shared equally on both sides; one pixel is allowed for the halving of
    // an odd number.
    EXPECT_NEAR(at.x(), (scroll->viewport()->width() - 900) / 2, 1);
    EXPECT_NEAR(at.y(), (scroll->viewport()->height() - 500) / 2, 1);
    // The form is wider than this window, and the header takes part of the 500 pixels of height,
    // so scroll bars are needed both ways while the form keeps its size.
    window->resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(900, 500));
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
}

// The window's close button: the question, then the board's Exit with the day's backup,
// from the board or from any other screen.
TEST_F(BoardScreen, CloseButtonTakesTheBoardsExit)
{
    inst.ctx.screens[kv::Screen::Receipts] = [](AppContext&) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("FrmReciepts"));
        return w;
    };
    openBoard();
    // Closing the window now runs this action, which asks the question and, on Yes, takes the
    // board's exit.
    window->setLeaveAction([this] { leaveThroughExit(*window, inst.ctx); });
    inst.ctx.terminate = [this](int status) { inst.terminatedWith = status; };

    // The answer has to be queued before close(), because the question is asked during that call.
    inst.prompt.answerNext(PromptAnswer::No);
    // close() returns false when the window refuses to close. After No, the window stays open and
    // no exit begins.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(s(inst.prompt.last().text), kLeaveQuestion);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(inst.terminatedWith.has_value());

    window->open(kv::Screen::Receipts);
    inst.prompt.answerNext(PromptAnswer::Yes);
    EXPECT_FALSE(window->close()); // the window stays until the backup ends the program
    // Receipts was open when the close was confirmed, so finding the board here shows that it was
    // brought back to run the exit.
    auto* board = qobject_cast<FrmItems*>(window->currentScreen());
    ASSERT_NE(board, nullptr);
    // Here the timer takes all the steps before the backup as well, so the limit is longer than in
    // the tests that drive them by hand.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inst.terminatedWith.has_value(); }, 20000));
    EXPECT_EQ(inst.terminatedWith, 0);
    ASSERT_NE(board->exitWindow(), nullptr);
    EXPECT_TRUE(board->backupPanel()->isVisible());
    const QString file = inst.file("Backup/" + inst.ctx.today().toString("yyyyMMdd") + ".kve");
    EXPECT_TRUE(QFileInfo::exists(file));
    // A second click on the close button while the backup runs asks nothing more.
    const size_t asked = inst.prompt.shown.size();
    window->close();
    EXPECT_EQ(inst.prompt.shown.size(), asked);
}
