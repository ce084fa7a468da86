/*
 * Checks the board's rules on stored rows without opening a window: the fixture helpers fill a
 * test installation, a loader turns the rows into grid states, counters, ticker text or dues, and
 * the results are compared with figures worked out by hand. Dates are built around one fixed day,
 * so the expected months and horizons do not move. Two dues tests also compare the one-pass sums
 * with a separate lookup per bed. The search test at the end builds its rows directly and needs no
 * database.
 */
#include "BoardFixture.h"

#include "accounts/Dues.h"
#include "board/BoardRules.h"
#include "board/BoardSearch.h"
#include "core/Schema.h"
#include "core/Dates.h"
#include "support/DuesByLookup.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::board;
using boardtest::Bed;

namespace {

const QDate kToday(2026, 12, 15);
// 15 December plus 15 days is 30 December 2026, the last leaving date that still turns a bed into
// will-be-vacant. It is computed from kToday and so has to be defined after it.
const QDate kHorizon = kToday.addDays(15);

// GoogleTest prints a std::string as readable text when a comparison fails, which is why most text
// checks go through this conversion.
std::string s(const QString& q) { return q.toStdString(); }

// Reads each cell through cellText, the same way for filled and empty ones, so that a test can
// check columns by index.
std::array<QString, kDataColumns> cellsOf(const BoardRow& row)
{
    std::array<QString, kDataColumns> cells;
    for (int i = 0; i < kDataColumns; ++i)
        cells[size_t(i)] = row.cellText(i);
    return cells;
}

} // namespace

// The cases fix which rule wins when several could apply. A leaving date up to the horizon beats a
// pre-booking; a pre-booking changes the state of a bed flagged vacant or not flagged at all, but
// not of one flagged "No".
TEST(BoardGrid, StateRulesApplyInOrder)
{
    kvtest::TestInstallation inst(kToday);
    struct Case {
        const char* name;
        QString vacant;
        QString preBooked;
        QDate leaving;
        BedState want;
        bool leavingTicker;
    };
    // The leaving dates probe both sides of the limit: 30 December is will-be-vacant, 31 December
    // is still occupied. There is no lower limit, so a date 40 days past counts as well.
    const std::vector<Case> cases = {
        {"occupied", "No", "No", {}, BedState::Occupied, false},
        {"vacant", "Yes", "No", {}, BedState::Vacant, false},
        {"vacant and pre-booked", "Yes", "Yes", {}, BedState::PreBooked, false},
        {"occupied and pre-booked", "No", "Yes", {}, BedState::Occupied, false},
        {"leaving and pre-booked", "No", "Yes", kToday.addDays(3), BedState::WillBeVacant, true},
        {"leaving on the horizon", "No", "No", kHorizon, BedState::WillBeVacant, true},
        {"leaving a day after it", "No", "No", kHorizon.addDays(1), BedState::Occupied, false},
        {"leaving date passed", "No", "No", kToday.addDays(-40), BedState::WillBeVacant, true},
        {"no vacancy flag", "", "No", {}, BedState::None, false},
        {"no flag, pre-booked", "", "Yes", {}, BedState::PreBooked, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Bed b;
        // Rooms 100 to 109 have equal length, so they come back in the order of the cases and row
        // i can be compared with case i.
        b.room = QStringLiteral("%1").arg(100 + i);
        b.vacant = cases[i].vacant;
        b.preBooked = cases[i].preBooked;
        b.leaving = cases[i].leaving;
        b.name = QString::fromLatin1(cases[i].name);
        boardtest::addBed(inst.db(), b);
    }
    const BoardGrid g = loadBoardGrid(inst.db(), kHorizon);
    // The loop below indexes the rows by the number of cases, so a wrong count has to stop the
    // test here.
    ASSERT_EQ(g.rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(g.rows[i].state, cases[i].want) << cases[i].name;
        EXPECT_EQ(g.rows[i].leaving, cases[i].leavingTicker) << cases[i].name;
    }
    EXPECT_EQ(stateBackground(BedState::PreBooked), QColor(255, 0, 255));
    EXPECT_EQ(stateText(BedState::Vacant), QColor(Qt::white));
    // An invalid QColor means no colour is set, which is how a bed without a vacancy flag differs
    // from the coloured states.
    EXPECT_FALSE(stateBackground(BedState::None).isValid());
}

TEST(BoardGrid, CountersAndLeavingTicker)
{
    kvtest::TestInstallation inst(kToday);
    // An empty RoomGraph table has to load as a grid with zero counts rather than fail.
    EXPECT_EQ(loadBoardGrid(inst.db(), kHorizon).counts.total, 0);

    // Designated initialisers must follow the order of Bed's fields, and the fields left out keep
    // their defaults. Leaving out vacant therefore makes an occupied bed.
    boardtest::addBed(inst.db(), {.room = "101", .vacant = "Yes"});
    boardtest::addBed(inst.db(), {.room = "101", .letter = " B", .vacant = "Yes", .preBooked = "Yes"});
    boardtest::addBed(inst.db(), {.room = "102", .name = "Ravi", .mobile = "9811111111"});
    boardtest::addBed(inst.db(),
                      {.room = "102",
                       .letter = " B",
                       .name = "Meena Rao",
                       .mobile = "9822222222",
                       .leaving = kToday.addDays(2)});
    boardtest::addBed(
        inst.db(), {.room = "103", .name = "Joseph", .mobile = "9833333333", .leaving = kToday.addDays(-1)});
    const BoardGrid g = loadBoardGrid(inst.db(), kHorizon);
    // The five beds split without overlap: 101 A and the pre-booked 101 B are vacant, 102 B and
    // 103 A will be vacant, and 102 A remains, so occupied is 5 - 2 - 2 = 1.
    EXPECT_EQ(g.counts.total, 5);
    EXPECT_EQ(g.counts.vacant, 2);
    EXPECT_EQ(g.counts.willBeVacant, 2);
    EXPECT_EQ(g.counts.occupied(), 1); // the leaving occupants count only as will-be-vacant
    // Each entry begins with four blanks and ends with one, so five blanks stand between two
    // neighbours. Joseph's leaving date was yesterday, yet he is still listed.
    EXPECT_EQ(s(g.leavingTicker),
              "    Meena Rao [ Mobile No : 9822222222 | Room No : 102 B ]     Joseph [ Mobile No : "
              "9833333333 | Room No : 103 A ] ");
}

TEST(BoardGrid, RowsInRoomOrderWithEveryCell)
{
    kvtest::TestInstallation inst(kToday);
    // The rows go in as 201 B, 201 A, 105 A, the reverse of the expected order, so a loader that
    // kept insertion order would fail.
    boardtest::addBed(inst.db(),
                      {.room = "201",
                       .letter = " B",
                       .vacant = "Yes",
                       .preBooked = "Yes",
                       .preName = "Kiran",
                       .preMobile = "9844444444",
                       .willJoin = QDate(2027, 1, 2),
                       .amount = "2500"});
    boardtest::addBed(inst.db(),
                      {.room = "201",
                       .name = "Anil",
                       .mobile = "9855555555",
                       .intimated = QDate(2026, 12, 1),
                       .leaving = QDate(2026, 12, 31)});
    boardtest::addBed(inst.db(), {.room = "105", .vacant = "Yes"});
    const BoardGrid g = loadBoardGrid(inst.db(), kHorizon);
    ASSERT_EQ(g.rows.size(), 3u);
    EXPECT_EQ(s(g.rows[0].bed().toString()), "105 A");
    EXPECT_EQ(s(g.rows[1].bed().toString()), "201 A");
    EXPECT_EQ(s(g.rows[2].bed().toString()), "201 B");
    // Cells 0 to 4 hold the bed, the occupant's name and mobile, the date notice was given and the
    // leaving date. Cells 5 to 8 hold the pre-booker's name and mobile, the joining date and the
    // amount.
    const auto anil = cellsOf(g.rows[1]);
    EXPECT_EQ(s(anil[0]), "201 A");
    EXPECT_EQ(s(anil[1]), "Anil");
    EXPECT_EQ(s(anil[2]), "9855555555");
    // The expected text comes from dates::message, so this checks which date lands in the cell and
    // leaves the date format to that function.
    EXPECT_EQ(anil[3], dates::message(QDate(2026, 12, 1)));
    EXPECT_EQ(anil[4], dates::message(QDate(2026, 12, 31)));
    const auto pre = cellsOf(g.rows[2]);
    EXPECT_EQ(s(pre[5]), "Kiran");
    EXPECT_EQ(s(pre[6]), "9844444444");
    EXPECT_EQ(pre[7], dates::message(QDate(2027, 1, 2)));
    EXPECT_EQ(s(pre[8]), "2500");
}

// A row's cells are kept in one string; letters beyond ASCII (several bytes as stored) must
// not move the cells' bounds.
TEST(BoardGrid, CellsBeyondAsciiKeepTheirBounds)
{
    kvtest::TestInstallation inst(kToday);
    // The emoji takes two UTF-16 units but four bytes in UTF-8. Bounds counted in one unit and
    // applied in the other would shift the mobile and the leaving date that follow the name.
    boardtest::addBed(inst.db(), {.room = QString::fromUtf8("3é"),
                                  .name = QString::fromUtf8("Zoë Ḑ'Souza 😀"),
                                  .mobile = "9811111111",
                                  .leaving = QDate(2026, 12, 20)});
    const BoardGrid g = loadBoardGrid(inst.db(), kHorizon);
    ASSERT_EQ(g.rows.size(), 1u);
    const auto cells = cellsOf(g.rows[0]);
    EXPECT_EQ(cells[0], QString::fromUtf8("3é A"));
    EXPECT_EQ(cells[1], QString::fromUtf8("Zoë Ḑ'Souza 😀"));
    EXPECT_EQ(s(cells[2]), "9811111111");
    // No notice date was given, so this cell is empty while both neighbours are filled; it must
    // not pick up text from either.
    EXPECT_EQ(cells[3], QString());
    EXPECT_EQ(cells[4], dates::message(QDate(2026, 12, 20)));
    // The search folds case beyond ASCII too, so "ZOË" finds "Zoë". The dues matching further down
    // differs: there "É" and "é" are separate letters.
    EXPECT_EQ(findBeds(g.rows, QString::fromUtf8("ZOË")), std::vector<int>{0});
    EXPECT_EQ(findBeds(g.rows, QString::fromUtf8("3 é")), std::vector<int>{0});
    EXPECT_EQ(s(g.leavingTicker), QString::fromUtf8("    Zoë Ḑ'Souza 😀 [ Mobile No : 9811111111 | Room No : 3é A ] ")
                                      .toStdString());
}

// Beds flagged "No" come first and beds flagged "Yes" after them, in room order within each group.
// That gives 102 A, 104 A, then 101 A, 103 A.
TEST(BoardGrid, SortedViewPutsOccupiedFirstWithoutPreBookings)
{
    kvtest::TestInstallation inst(kToday);
    boardtest::addBed(inst.db(), {.room = "101", .vacant = "Yes", .preBooked = "Yes", .preName = "Kiran"});
    boardtest::addBed(inst.db(), {.room = "102", .name = "Ravi"});
    boardtest::addBed(inst.db(), {.room = "103", .vacant = "Yes"});
    // A bed left today is within the horizon but still flagged "No", so it sorts with the occupied
    // beds while its state and counter say will-be-vacant.
    boardtest::addBed(inst.db(), {.room = "104", .name = "Meena", .leaving = kToday});
    const BoardGrid g = loadBoardGrid(inst.db(), kHorizon, GridView::SortedByVacancy);
    ASSERT_EQ(g.rows.size(), 4u);
    const std::vector<std::string> order = {s(g.rows[0].bed().toString()), s(g.rows[1].bed().toString()), s(g.rows[2].bed().toString()),
                                            s(g.rows[3].bed().toString())};
    EXPECT_EQ(order, (std::vector<std::string>{"102 A", "104 A", "101 A", "103 A"}));
    EXPECT_EQ(g.rows[2].state, BedState::Vacant); // no pre-booked colour in this view
    EXPECT_TRUE(g.rows[2].cell(5).isEmpty()); // and no pre-booking columns
    EXPECT_EQ(g.rows[1].state, BedState::WillBeVacant);
    EXPECT_EQ(g.counts.willBeVacant, 1);
}

TEST(BoardGrid, VacancyHorizonFromSettings)
{
    kvtest::TestInstallation inst(kToday);
    EXPECT_EQ(vacantShowDays(inst.db()), 0); // no settings row yet
    boardtest::setVacantShowDays(inst.db(), "15");
    EXPECT_EQ(vacantShowDays(inst.db()), 15);
    // An empty setting reads as 0 days, the same as a missing settings row.
    boardtest::setVacantShowDays(inst.db(), "");
    EXPECT_EQ(vacantShowDays(inst.db()), 0);
    EXPECT_EQ(vacancyHorizon(kToday, 15), QDate(2026, 12, 30));
}

TEST(Dues, SummaryCountsCurrentRentToMonthEndAndActiveReceipts)
{
    kvtest::TestInstallation inst(kToday);
    Db& db = inst.db();
    const QString bed = QStringLiteral("101 A");
    // The November and December rows make up the due amount, 5000 + 5000 = 10000 rupees. The rent
    // window reaches back over earlier months and ends with the last day of the current one.
    boardtest::addRent(db, bed, "5000", QDate(2026, 11, 10));
    boardtest::addRent(db, bed, "5000", QDate(2026, 12, 31)); // last day of the month counts
    boardtest::addRent(db, bed, "5000", QDate(2027, 1, 1)); // next month does not
    boardtest::addRent(db, bed, "4000", QDate(2025, 3, 10), "No", "Old Tenant"); // earlier tenancy
    boardtest::addReceipt(db, bed, "3000");
    // Rent is limited by date but receipts are not: 3000 + 1500.50 gives 4500.50 rupees, or 450050
    // paise.
    boardtest::addReceipt(db, bed, "1500.5", "Yes", QDate(2027, 2, 1)); // any date counts
    boardtest::addReceipt(db, bed, "9000", "No"); // cancelled
    boardtest::addReceipt(db, QStringLiteral("101 B"), "700");

    // The result has one entry per bed asked for, in the same order, even for 102 A, which has no
    // rent or receipt at all.
    const auto summary =
        accounts::duesOfBeds(db, {bed, QStringLiteral("101 B"), QStringLiteral("102 A")}, kToday);
    ASSERT_EQ(summary.size(), 3u);
    const accounts::BedDues& a = summary[0];
    EXPECT_TRUE(a.hasDue);
    EXPECT_EQ(a.due, money::rupees(10000));
    EXPECT_EQ(a.received, 450050); // in paise
    // 1000000 paise due less 450050 received leaves 549950. Working in whole paise keeps the half
    // rupee exact.
    EXPECT_EQ(a.balance(), 549950);
    // The closed row of the earlier tenancy must not supply the tenant's details either, so the
    // name stays that of the open rent rows.
    EXPECT_EQ(s(a.name), "Asha");
    EXPECT_EQ(s(a.mobile), "9800000001");
    EXPECT_EQ(s(a.email), "asha@example.com");

    const accounts::BedDues& b = summary[1]; // receipts but no rent rows: nothing due
    EXPECT_FALSE(b.hasDue);
    // A receipt without rent still enters the balance, 0 - 700 = -700 rupees, so a negative
    // balance can go with hasDue being false.
    EXPECT_EQ(b.balance(), money::rupees(-700));
    EXPECT_FALSE(summary[2].hasDue);
    EXPECT_EQ(summary[2].balance(), 0);
    // 2028 is a leap year, so the window for February has to end on the 29th.
    EXPECT_EQ(accounts::duesWindowEnd(QDate(2028, 2, 3)), QDate(2028, 2, 29));
}

// A balance has to be above one rupee to be listed; exactly one rupee is left out.
TEST(Dues, TickerListsBalancesAboveOne)
{
    kvtest::TestInstallation inst(kToday);
    Db& db = inst.db();
    struct Case {
        const char* bed;
        const char* rent;
        const char* paid;
    };
    const std::vector<Case> cases = {
        {"101 A", "5000", "4999"}, // balance 1: left out
        {"101 B", "5000", "4998"}, // balance 2: listed
        {"102 A", "6500", ""}, // nothing paid
        {"102 B", "3000", "3000"}, // settled up
        {"103 A", "2000.75", "1000"}, // paise stay as they are
    };
    std::vector<QString> beds;
    for (const Case& c : cases) {
        beds.push_back(QString::fromLatin1(c.bed));
        // The tenant's name is built from the room, "T" and the first three characters, so 102 A
        // belongs to "T102" and each entry shows which row it came from.
        boardtest::addRent(db, beds.back(), c.rent, QDate(2026, 12, 5), "Yes", "T" + beds.back().left(3));
        // An empty paid text means no receipt row is written at all, unlike a receipt over zero.
        if (*c.paid)
            boardtest::addReceipt(db, beds.back(), c.paid);
    }
    // The bed number matches the stored one without regard to case.
    boardtest::addReceipt(db, QStringLiteral("102 a"), "500");
    // The extra receipt for "102 a" lowers that bed from 6500 to 6000. For 103 A, 2000.75 less
    // 1000 shows as 1000.75, while whole rupees appear without decimals.
    const QString text = duesTickerText(accounts::duesOfBeds(db, beds, kToday));
    EXPECT_EQ(s(text),
              " [ 101 B | T101 | 9800000001 | Rs. 2 ]  [ 102 A | T102 | 9800000001 | Rs. 6000 ] "
              " [ 103 A | T103 | 9800000001 | Rs. 1000.75 ] ");
}

// The same beds are summed by duesOfBeds in one pass and by the test support's lookup per bed.
// Agreement over awkward keys shows that both match bed numbers by the same rules.
TEST(Dues, OnePassGivesTheSameFiguresAsOneLookupPerBed)
{
    kvtest::TestInstallation inst(kToday);
    Db& db = inst.db();
    // Keys that differ only in letter case match; other differences do not (as COLLATE NOCASE).
    boardtest::addRent(db, "101 A", "5000", QDate(2026, 10, 1), "Yes", "First");
    // This row belongs to the same bed as "101 A", so the due amount is 5000 + 5000. It is the
    // later row of the two, and its name "Second" is the one reported.
    boardtest::addRent(db, "101 a", "5000", QDate(2026, 11, 1), "Yes", "Second");
    // The trailing blank makes this a different bed, so its 7000 must stay out of the figures for
    // "101 A".
    boardtest::addRent(db, "101 A ", "7000", QDate(2026, 11, 1));
    boardtest::addRent(db, QString::fromUtf8("1É A"), "3000", QDate(2026, 11, 1));
    boardtest::addRent(db, "102 B", "4500", QDate(2026, 12, 1), "yes"); // flag compares without case
    // Due in March 2027, after the window ends on 31 December 2026, so 103 C has no due although
    // its receipt of 50 counts.
    boardtest::addRent(db, "103 C", "2000", QDate(2027, 3, 1));
    boardtest::addReceipt(db, "101 A", "2500");
    boardtest::addReceipt(db, "101 A", "2500", "YES");
    boardtest::addReceipt(db, QString::fromUtf8("1é A"), "100");
    boardtest::addReceipt(db, "103 C", "50");
    // "101 A" is asked for twice on purpose: both positions must carry the full figures, not just
    // the first or the last one.
    const std::vector<QString> beds = {"101 A", "101 A", QString::fromUtf8("1é A"),
                                       "102 B", "103 C", "104 D"};
    const auto scan = accounts::duesOfBeds(db, beds, kToday);
    const auto lookup = kvtest::duesOfBedsByLookup(db, beds, kToday);
    ASSERT_EQ(scan.size(), lookup.size());
    for (size_t i = 0; i < scan.size(); ++i) {
        // The index is added to the trace because two entries have the same bed name.
        SCOPED_TRACE(s(beds[i]) + " #" + std::to_string(i));
        EXPECT_EQ(s(scan[i].bed), s(lookup[i].bed));
        EXPECT_EQ(s(scan[i].name), s(lookup[i].name));
        EXPECT_EQ(scan[i].hasDue, lookup[i].hasDue);
        EXPECT_EQ(scan[i].due, lookup[i].due);
        EXPECT_EQ(scan[i].received, lookup[i].received);
    }
    EXPECT_EQ(scan[0].due, money::rupees(10000));
    EXPECT_EQ(scan[0].received, money::rupees(5000));
    EXPECT_EQ(s(scan[0].name), "Second");
    EXPECT_FALSE(scan[2].hasDue); // "1É A" is another bed: only A to Z fold
    EXPECT_EQ(scan[2].received, money::rupees(100));
}

// Takes the figures once with live rows alone, then again after adding settled history and again
// after adding the indexes. All runs must agree, which shows that neither closed rows nor the
// choice of index changes a result.
TEST(Dues, SettledHistoryChangesNoFigureAndIsNotRead)
{
    kvtest::TestInstallation inst(kToday);
    Db& db = inst.db();
    // An installation from before the live indexes: the program adds them when it opens it.
    db.exec("DROP INDEX IX_RepaymentSchedule_Live");
    db.exec("DROP INDEX IX_Reciepts_Live");
    boardtest::addRent(db, "101 A", "5000", QDate(2026, 11, 1), "Yes", "Ravi");
    boardtest::addRent(db, "101 A", "5000", QDate(2026, 12, 1), "Yes", "Ravi K", "9811111111");
    // The January row lies outside the window and carries the default mobile number. It must
    // therefore add nothing to the due amount and must not replace the number from the December
    // row.
    boardtest::addRent(db, "101 A", "5000", QDate(2027, 1, 1), "Yes", "Ravi K");
    boardtest::addRent(db, "102 A", "4500.50", QDate(2026, 12, 5), "Yes", "Meena");
    boardtest::addReceipt(db, "101 A", "3000");
    boardtest::addReceipt(db, "101 A", "2000.25");
    // 103 A gets closed rows but no live ones, so it must keep showing no due after the history is
    // added.
    const std::vector<QString> beds = {"101 A", "102 A", "103 A"};
    const auto live = accounts::duesOfBeds(db, beds, kToday);

    // Years of earlier tenancies on the same beds, settled: their rent rows closed, their
    // receipts cancelled, in the window and out of it, in either letter case.
    for (int year = 2019; year <= 2025; ++year)
        for (const QString& bed : beds) {
            for (int month = 1; month <= 12; ++month)
                boardtest::addRent(db, bed, "9999", QDate(year, month, 1), month % 2 ? "No" : "no", "Old");
            boardtest::addReceipt(db, bed, "9999", "No", QDate(year, 6, 1));
            boardtest::addReceipt(db, bed, "123", "no", QDate(year, 7, 1));
        }
    const auto withHistory = accounts::duesOfBeds(db, beds, kToday);
    ensureLookupIndexes(db);
    const auto indexed = accounts::duesOfBeds(db, beds, kToday);
    const auto lookup = kvtest::duesOfBedsByLookup(db, beds, kToday);
    // Pointers to the three results are looped over, so no vector is copied and one set of checks
    // serves them all.
    for (const auto* other : {&withHistory, &indexed, &lookup}) {
        ASSERT_EQ(other->size(), live.size());
        for (size_t i = 0; i < live.size(); ++i) {
            SCOPED_TRACE(s(beds[i]));
            const accounts::BedDues& a = live[i];
            const accounts::BedDues& b = (*other)[i];
            EXPECT_EQ(s(a.name), s(b.name));
            EXPECT_EQ(s(a.mobile), s(b.mobile));
            EXPECT_EQ(s(a.email), s(b.email));
            EXPECT_EQ(a.hasDue, b.hasDue);
            EXPECT_EQ(a.due, b.due);
            EXPECT_EQ(a.received, b.received);
            EXPECT_EQ(a.balance(), b.balance());
        }
    }
    EXPECT_EQ(live[0].due, money::rupees(10000));
    // 3000 + 2000.25 rupees is 5000.25, which is 500025 in paise.
    EXPECT_EQ(live[0].received, 500025);
    EXPECT_EQ(s(live[0].name), "Ravi K");
    EXPECT_EQ(s(live[0].mobile), "9811111111");
    EXPECT_EQ(live[1].due, 450050);
    EXPECT_FALSE(live[2].hasDue);

    // The closed records add up the settled rows alone, as each bed's own lookup does.
    const auto closed = accounts::duesOfBeds(db, beds, kToday, QStringLiteral("No"));
    for (size_t i = 0; i < beds.size(); ++i) {
        // The same "No" flag selects closed rent rows and cancelled receipts, and the single-bed
        // function must give what the one-pass function gives for that bed.
        const accounts::BedDues one = accounts::duesOfBed(db, beds[i], kToday, QStringLiteral("No"));
        EXPECT_EQ(closed[i].due, one.due);
        EXPECT_EQ(closed[i].received, one.received);
        EXPECT_EQ(closed[i].receipts, one.receipts);
        EXPECT_EQ(s(closed[i].name), s(one.name));
    }
    // Seven years of twelve rows at 9999 rupees, 84 rows in all. Reaching this sum also needs the
    // window to start no later than 1 January 2019.
    EXPECT_EQ(closed[0].due, money::rupees(9999) * 7 * 12);
    // Two cancelled receipts a year over seven years make 14, so "No" and "no" both count.
    EXPECT_EQ(closed[0].receipts, 14);

    // The live sums read only the live rows' own indexes, never the history.
    const Params window = {dateValue(accounts::duesWindowStart()),
                           dateValue(accounts::duesWindowEnd(kToday))};
    // Pairs each query with the index its plan has to name. The window's start and end bind in
    // that order to the rent query; the other two take no parameters.
    const struct {
        const char* sql;
        Params params;
        const char* index;
    } plans[] = {{accounts::kLiveRentByBed, window, "COVERING INDEX IX_RepaymentSchedule_Live"},
                 {accounts::kLiveReceiptsByBed, {}, "COVERING INDEX IX_Reciepts_Live"},
                 {board::kBoardBeds, {}, "COVERING INDEX IX_RoomGraph_Board"}};
    for (const auto& p : plans) {
        QString plan;
        // EXPLAIN QUERY PLAN returns SQLite's strategy as rows instead of running the query. The
        // detail texts are joined so that one search covers every step of the plan.
        for (const Row& r : db.query(std::string("EXPLAIN QUERY PLAN ") + p.sql, p.params))
            plan += r.text(u"detail") + QLatin1Char('\n');
        // SQLite says "COVERING INDEX" when the index alone holds all the columns needed, so the
        // table itself is not read.
        EXPECT_TRUE(plan.contains(QLatin1String(p.index))) << s(plan);
        // A temporary B-tree appears in the plan when SQLite has to sort or group by itself; its
        // absence shows that the index already delivers the needed order.
        EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << s(plan);
    }
}

TEST(BoardSearch, FindsNamesMobilesAndBedNumbers)
{
    // Builds a row from its nine cells in grid order. The fixed date in cell 7 is there so that a
    // search for "15-12" can prove that dates are left out.
    auto row = [](const QString& bed, const QString& name, const QString& mobile, const QString& preName = {},
                  const QString& preMobile = {}) {
        // Dates and amounts are not searched.
        return BoardRow({bed, name, mobile, QString(), QString(), preName, preMobile, "15-12-2026", QString()});
    };
    const std::vector<BoardRow> rows = {
        row("101 A", "Asha Rao", "9811100001"),   row("101 B", "", "", "Kiran D'Souza", "9822200002"),
        row("102 A", "Ravi Kumar", "9811100003"), row("1101 A", "Meena", "9833300004"),
        row("210 C", "Arun 101", "9844400005"),
    };
    // The numbers are indexes into the rows above. "101" must not find 1101 A, so a match in the
    // middle of a bed number does not count, while names and mobiles match anywhere. Empty or
    // blank text finds nothing rather than everything.
    const std::vector<std::pair<QString, std::vector<int>>> cases = {
        {"asha", {0}}, // part of a name, any case
        {"  RAO ", {0}}, // blanks around the text do not count
        {"kiran d'", {1}}, // the pre-booker's name
        {"98222", {1}}, // the pre-booker's mobile
        {"00003", {2}}, // part of a tenant's mobile
        {"101", {0, 1, 4}}, // room 101's beds (not 1101 A), and a name holding "101"
        {"101b", {1}}, // a bed without its blank
        {"101 b", {1}}, // and with it
        {"1101 A", {3}},    {"15-12", {}}, // a date cell
        {"zzz", {}},        {"", {}},      {"   ", {}},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(findBeds(rows, text), want) << s(text);
}
