// Loading the occupancy board on the demo houses (ten admissions behind each bed; with
// KV_BENCH_PER_BED=30, thirty) (the settled tenancies' schedule rows, receipts and
// birthdays): the board's rules alone (grid rows, counters, dues summary and tickers) and the
// whole screen (the same plus the grid model, the tickers and the day's messages, run through
// the event loop as the board runs it). Each figure is the median of several loads of the
// same database.
//
// "dues ms" is the dues ticker's part of "rules ms" (the owing beds, read as the board reads
// them); "all ms" every bed's dues, as the Due report reads them; "us/bed" is the screen's
// figure per bed.
// KV_BENCH_PLANS=1 prints the query plans of the live sums.
//
// "first ms" is the rules on a connection just opened (its page cache empty, as after a
// login); "rules ms" the loads after it.
//
// Beside the program's figures, in the same run on the same file:
//   "before ms"  the rules as they were read before: every bed row into a Row, every current
//                schedule row and active receipt into a Row, added up in the program;
//   "lookup ms"  the dues summary the plain way (one indexed query per bed and table).
// Both are checked to give the same figures as the program's.
//
// Find a tenant (Ctrl+F on the shown board, once per size): a part of a name, a whole name, a
// mobile number and a bed number typed one key at a time, then Enter through the beds found.
// "find ms" is the longest time from a key to the board marked, moved and painted (target < 50),
// with the median; "key cpu" the longest key's own work without the painting, and "paint cpu"
// what one painting of the grid costs with or without a search (thread CPU time).
//
//   board_load_bench [runs] [bed counts...]        (default 7, 2000)
//
// Beyond the demo house's ten admissions a bed the benchmark copies settled history (schedule
// rows with Status "No", cancelled receipts, birthdays) until each bed has the history of the
// admissions asked for.

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "accounts/Dues.h"
#include "board/BoardModel.h"
#include "board/BoardRules.h"
#include "board/FrmItems.h"
#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "demo/DemoData.h"
#include "support/DuesByLookup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kv;

using namespace kvbench;

namespace {

const QDate kToday = kBenchToday;
constexpr int kRowsPerAdmission = 12; // the deposit, the first part month and ten rents

// ---- The reading as it was before, kept here as the comparison -------------------------

QString beforeDateCell(const Row& r, QStringView column)
{
    const QDate d = r.date(column);
    return d.isValid() ? dates::message(d) : r.text(column);
}

board::BoardGrid beforeGrid(Db& db, const QDate& horizon)
{
    board::BoardGrid grid;
    const Rows rows = db.query("SELECT * FROM RoomGraph ORDER BY MasterRoomNo, RoomNo");
    grid.rows.reserve(rows.size());
    for (const Row& r : rows) {
        const QString bed = r.text(u"MasterRoomNo") + r.text(u"RoomNo");
        board::BoardRow b({bed, r.text(u"StudentName"), r.text(u"Mobile"), beforeDateCell(r, u"IntimatedOn"),
                           beforeDateCell(r, u"LeavingOn"), r.text(u"PreName"), r.text(u"PReMobile"),
                           beforeDateCell(r, u"WillJoin"), r.text(u"Amount")});
        const QString vacant = r.text(u"Vacant");
        const QDate leavingOn = r.date(u"LeavingOn");
        if (vacant == QLatin1String("No"))
            b.state = board::BedState::Occupied;
        if (vacant == QLatin1String("Yes"))
            b.state = board::BedState::Vacant;
        if (leavingOn.isValid() && leavingOn <= horizon) {
            b.state = board::BedState::WillBeVacant;
            b.leaving = true;
        }
        if (r.text(u"PreBooked") == QLatin1String("Yes") && vacant != QLatin1String("No"))
            b.state = board::BedState::PreBooked;
        ++grid.counts.total;
        if (vacant == QLatin1String("Yes"))
            ++grid.counts.vacant;
        if (b.leaving) {
            ++grid.counts.willBeVacant;
            grid.leavingTicker += QStringLiteral("    ") + b.cellText(1) + QStringLiteral(" [ Mobile No : ")
                + b.cellText(2) + QStringLiteral(" | Room No : ") + bed + QStringLiteral(" ] ");
        }
        grid.rows.push_back(std::move(b));
    }
    return grid;
}

QString foldedBed(const QString& bed)
{
    QString k = bed;
    for (QChar& c : k)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return k;
}

std::vector<accounts::BedDues> beforeDues(Db& db, const std::vector<QString>& beds, const QDate& today)
{
    std::vector<accounts::BedDues> summary(beds.size());
    QHash<QString, std::vector<size_t>> byBed;
    for (size_t i = 0; i < beds.size(); ++i) {
        summary[i].bed = beds[i];
        byBed[foldedBed(beds[i])].push_back(i);
    }
    for (const Row& r : db.query("SELECT RoomNo, StudentName, Mobile, Email, Rent FROM RepaymentSchedule "
                                 "WHERE Status = ? AND +DueDate BETWEEN ? AND ?",
                                 {QStringLiteral("Yes"), dateValue(accounts::duesWindowStart()),
                                  dateValue(accounts::duesWindowEnd(today))})) {
        const auto it = byBed.constFind(foldedBed(r.text(u"RoomNo")));
        if (it == byBed.cend())
            continue;
        for (size_t i : *it) {
            summary[i].hasDue = true;
            summary[i].due += r.paise(u"Rent");
            summary[i].name = r.text(u"StudentName");
            summary[i].mobile = r.text(u"Mobile");
            summary[i].email = r.text(u"Email");
        }
    }
    for (const Row& r :
         db.query("SELECT RoomNo, Amount FROM Reciepts WHERE Active = ?", {QStringLiteral("Yes")})) {
        const auto it = byBed.constFind(foldedBed(r.text(u"RoomNo")));
        if (it == byBed.cend())
            continue;
        for (size_t i : *it) {
            summary[i].received += r.paise(u"Amount");
            ++summary[i].receipts;
        }
    }
    return summary;
}

// ---- The installation ------------------------------------------------------------------

// Copies settled rows of `table` (those matching `settled`) until it holds `want` of them.
void growSettled(Db& db, const char* table, const char* settled, const char* copy, qlonglong want)
{
    const std::string count = std::string("SELECT count(*) AS n FROM ") + table + " WHERE " + settled;
    for (;;) {
        const qlonglong have = db.first(count).integer(u"n");
        if (have == 0 || have >= want)
            return;
        db.exec(std::string(copy) + " WHERE " + settled + " LIMIT ?", {want - have});
    }
}

void addHistory(Db& db, int beds, int admissionsPerBed)
{
    Db::Transaction tx(db);
    const qlonglong settledSchedule = db.first("SELECT count(*) AS n FROM RepaymentSchedule "
                                               "WHERE Status = 'No'")
                                          .integer(u"n");
    const qlonglong wantSchedule = qlonglong(beds) * (admissionsPerBed - 1) * kRowsPerAdmission;
    if (settledSchedule == 0 || settledSchedule >= wantSchedule)
        return;
    const double factor = double(wantSchedule) / double(settledSchedule);
    const qlonglong settledReceipts =
        db.first("SELECT count(*) AS n FROM Reciepts WHERE Active = 'No'").integer(u"n");
    const qlonglong people = db.first("SELECT count(*) AS n FROM BDayDetails").integer(u"n");
    // Shift moves the copies' receipt numbers above every number in use; the LIMIT is the
    // number of rows still wanted.
    growSettled(db, "RepaymentSchedule", "Status = 'No'",
                "INSERT INTO RepaymentSchedule (RoomNo, StudentName, Mobile, Email, Type, Rent, DueDate, "
                "Status, SMSSent) SELECT RoomNo, StudentName, Mobile, Email, Type, Rent, DueDate, Status, "
                "SMSSent FROM RepaymentSchedule",
                wantSchedule);
    growSettled(
        db, "Reciepts", "Active = 'No'",
        "INSERT INTO Reciepts (SerialNumber, SerialNo, Type, RoomNo, RecievedFrom, MobileNo, Amount, "
        "AmountinWords, PaymentDate, FortheMonth, Narration, Active) SELECT SerialNumber + Shift, "
        "SerialNo, Type, RoomNo, RecievedFrom, MobileNo, Amount, AmountinWords, PaymentDate, "
        "FortheMonth, Narration, Active FROM Reciepts, (SELECT max(SerialNumber) AS Shift FROM Reciepts)",
        qlonglong(settledReceipts * factor));
    growSettled(db, "BDayDetails", "1",
                "INSERT INTO BDayDetails (BdayName, BdayMobile, BDay, BMonth, Wished, RunToday) SELECT "
                "BdayName, BdayMobile, BDay, BMonth, Wished, 'Yes' FROM BDayDetails",
                qlonglong(people * factor));
    tx.commit();
}

// The plans of the live sums (KV_BENCH_PLANS=1): each should read its covering live index.
void printPlans(Db& db)
{
    const Params window = {dateValue(accounts::duesWindowStart()),
                           dateValue(accounts::duesWindowEnd(kToday))};
    for (const auto& [sql, params] :
         {std::pair{accounts::kLiveRentByBed, window}, std::pair{accounts::kLiveReceiptsByBed, Params{}}})
        for (const Row& row : db.query(std::string("EXPLAIN QUERY PLAN ") + sql, params))
            std::printf("    plan: %s\n", qPrintable(row.text(u"detail")));
}

struct Result {
    int beds = 0;
    int perBed = 0;
    qlonglong scheduleRows = 0;
    qlonglong receiptRows = 0;
    int dueBeds = 0;
    double rules = 0;
    double rulesCpu = 0;
    double first = 0; // the rules on a connection just opened
    double dues = 0; // the dues ticker's part of the rules
    double every = 0; // every bed's dues (the Due report's read)
    double before = 0;
    double screen = 0;
    double screenCpu = 0;
    double lookup = 0;
    double findWorst = 0; // longest key of the find field, painting included
    double findMedian = 0;
    double findCpu = 0; // longest key without the painting, thread CPU time
    double paintCpu = 0; // the grid painted once, thread CPU time
    bool identical = true;
};

// Types each text into the board's find field one key at a time, then presses Enter through
// the beds found. Gives for every key the wall time from the key to the grid painted, and
// the thread's CPU time for the key without the painting.
struct KeyTimes {
    std::vector<double> wall;
    std::vector<double> cpuWithoutPaint;
    std::vector<double> paintOnly; // the same grid painted again with no key: what any repaint costs
};

KeyTimes timeFind(board::FrmItems& screen, const QStringList& texts)
{
    KeyTimes times;
    QLineEdit* field = screen.findField();
    QWidget* grid = screen.grid()->viewport();
    auto timed = [&](const std::function<void()>& key) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        key();
        times.cpuWithoutPaint.push_back(cpuMs() - c0);
        grid->repaint();
        QCoreApplication::processEvents();
        times.wall.push_back(t.nsecsElapsed() / 1e6);
        const double p0 = cpuMs();
        grid->repaint();
        times.paintOnly.push_back(cpuMs() - p0);
    };
    for (const QString& text : texts) {
        field->clear();
        QCoreApplication::processEvents();
        for (QChar c : text)
            timed([&] { field->insert(QString(c)); });
        for (int i = 0; i < 20; ++i)
            timed([&] { screen.findNext(); });
    }
    return times;
}

bool sameDues(const std::vector<accounts::BedDues>& a, const std::vector<accounts::BedDues>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
                      [](const accounts::BedDues& x, const accounts::BedDues& y) {
                          return x.bed == y.bed && x.name == y.name && x.mobile == y.mobile
                              && x.email == y.email && x.hasDue == y.hasDue && x.due == y.due
                              && x.received == y.received && x.balance() == y.balance();
                      });
}

bool sameGrid(const board::BoardGrid& a, const board::BoardGrid& b)
{
    return a.counts.total == b.counts.total && a.counts.vacant == b.counts.vacant
        && a.counts.willBeVacant == b.counts.willBeVacant && a.leavingTicker == b.leavingTicker
        && a.rows.size() == b.rows.size()
        && std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), [](const auto& x, const auto& y) {
               return x.sameCells(y) && x.state == y.state && x.leaving == y.leaving;
           });
}

Result measure(int beds, int perBed, int runs)
{
    QTemporaryDir dir;
    std::unique_ptr<Db> db = openDemoHouse(beds, dir.filePath("kve.mdb"), kToday);
    addHistory(*db, beds, perBed);

    Result r;
    r.perBed = perBed;
    r.beds = int(db->first("SELECT count(*) AS n FROM RoomGraph").integer(u"n"));
    r.scheduleRows = db->first("SELECT count(*) AS n FROM RepaymentSchedule").integer(u"n");
    r.receiptRows = db->first("SELECT count(*) AS n FROM Reciepts").integer(u"n");

    // The program's rules first, load after load as the board runs them; the first is read
    // on a connection just opened, its page cache empty, as after a login.
    db.reset();
    db = Db::open(dir.filePath("kve.mdb"), kDemoKey, Db::Mode::OpenExisting);
    std::vector<double> rules, rulesCpu, dues, every, before, lookup, screen, screenCpu;
    board::BoardGrid grid;
    std::vector<QString> bedNumbers;
    QString duesText;
    for (int i = 0; i < runs + 1; ++i) {
        QElapsedTimer t;
        t.start();
        double cpu = cpuMs();
        // The previous load's rows are let go before the clock starts: a board loads once.
        grid = {};
        bedNumbers = {};
        t.restart();
        cpu = cpuMs();
        const QDate horizon = board::vacancyHorizon(kToday, board::vacantShowDays(*db));
        grid = board::loadBoardGrid(*db, horizon);
        bedNumbers.reserve(grid.rows.size());
        for (const board::BoardRow& row : grid.rows)
            bedNumbers.push_back(row.bed().toString());
        const double gridMs = t.nsecsElapsed() / 1e6;
        // The board reads only the beds its dues ticker names.
        const auto owing = accounts::owingBeds(*db, bedNumbers, kToday, board::kTickerBalance);
        duesText = board::duesTickerText(owing);
        if (i == 0) {
            r.first = t.nsecsElapsed() / 1e6;
            continue;
        }
        dues.push_back(t.nsecsElapsed() / 1e6 - gridMs);
        rules.push_back(t.nsecsElapsed() / 1e6);
        rulesCpu.push_back(cpuMs() - cpu);
    }
    // Every bed's dues (the Due report's read), then the comparisons, which read the whole
    // history and so are kept out of the loop above.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const auto summary = accounts::duesOfBeds(*db, bedNumbers, kToday);
        every.push_back(t.nsecsElapsed() / 1e6);
        r.dueBeds = int(std::count_if(summary.begin(), summary.end(), [](const accounts::BedDues& d) {
            return d.balance() > kv::money::rupees(1);
        }));

        const QDate horizon = board::vacancyHorizon(kToday, board::vacantShowDays(*db));
        t.restart();
        const board::BoardGrid oldGrid = beforeGrid(*db, horizon);
        std::vector<QString> oldBeds;
        oldBeds.reserve(oldGrid.rows.size());
        for (const board::BoardRow& row : oldGrid.rows)
            oldBeds.push_back(row.bed().toString());
        const auto oldSummary = beforeDues(*db, oldBeds, kToday);
        const QString oldDues = board::duesTickerText(oldSummary);
        before.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        const auto plain = kvtest::duesOfBedsByLookup(*db, bedNumbers, kToday);
        lookup.push_back(t.nsecsElapsed() / 1e6);

        r.identical = r.identical && sameGrid(grid, oldGrid) && sameDues(summary, oldSummary)
            && sameDues(summary, plain) && oldDues == duesText && board::duesTickerText(plain) == duesText;
    }

    if (qEnvironmentVariableIsSet("KV_BENCH_PLANS"))
        printPlans(*db);

    AppContext ctx;
    FixedClock clock(QDateTime(kToday, QTime(9, 0)));
    NoPrompt prompt;
    ctx.db = std::move(db);
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        board::FrmItems screenUnderTest(ctx);
        QEventLoop loop;
        QObject::connect(&screenUnderTest, &board::FrmItems::loadFinished, &loop, &QEventLoop::quit);
        screenUnderTest.load();
        if (screenUnderTest.isLoading())
            loop.exec();
        screen.push_back(t.nsecsElapsed() / 1e6);
        screenCpu.push_back(cpuMs() - cpu);
    }
    {
        board::FrmItems shown(ctx);
        shown.resize(1340, 570);
        shown.show();
        QEventLoop loop;
        QObject::connect(&shown, &board::FrmItems::loadFinished, &loop, &QEventLoop::quit);
        shown.load();
        if (shown.isLoading())
            loop.exec();
        // Texts from a bed in the middle of the board: its tenant's name, then a part of a name
        // common to many, a mobile number and the bed number.
        const auto& rows = shown.model()->rows();
        const board::BoardRow* middle = &rows[rows.size() / 2];
        for (size_t i = rows.size() / 2; i < rows.size() && middle->cell(1).isEmpty(); ++i)
            middle = &rows[i];
        const KeyTimes keys =
            timeFind(shown, {middle->cellText(1), QStringLiteral("a"), middle->cellText(2).left(6),
                             middle->bed().toString()});
        r.findWorst = *std::max_element(keys.wall.begin(), keys.wall.end());
        r.findMedian = median(keys.wall);
        r.findCpu = *std::max_element(keys.cpuWithoutPaint.begin(), keys.cpuWithoutPaint.end());
        r.paintCpu = median(keys.paintOnly);
    }
    r.rules = median(rules);
    r.dues = median(dues);
    r.every = median(every);
    r.rulesCpu = median(rulesCpu);
    r.before = median(before);
    r.lookup = median(lookup);
    r.screen = median(screen);
    r.screenCpu = median(screenCpu);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {2000};
    std::vector<int> perBeds = {kDemoAdmissionsPerBed};
    if (qEnvironmentVariableIsSet("KV_BENCH_PER_BED"))
        perBeds = {qEnvironmentVariableIntValue("KV_BENCH_PER_BED")};

    std::printf("board load (demo data plus settled history), median of %d; wall ms, thread cpu ms in ()\n",
                runs);
    std::printf("%6s %4s %9s %9s %6s %8s %15s %8s %7s %10s %15s %9s %9s %17s %8s %9s\n", "beds", "adm", "schedule",
                "receipts", "owing", "first ms", "rules ms (cpu)", "dues ms", "all ms", "before ms", "screen ms (cpu)", "us/bed",
                "lookup ms", "find ms (median)", "key cpu", "paint cpu");
    for (int n : sizes) {
        for (int perBed : perBeds) {
            const Result r = measure(n, perBed, runs);
            std::printf("%6d %4d %9lld %9lld %6d %8.1f %7.1f (%5.1f) %8.1f %7.1f %10.1f %7.1f (%5.1f) %9.1f %9.1f %8.1f "
                        "(%5.1f) %8.1f %9.1f%s%s\n",
                        r.beds, r.perBed, r.scheduleRows, r.receiptRows, r.dueBeds, r.first, r.rules, r.rulesCpu,
                        r.dues, r.every, r.before, r.screen, r.screenCpu, r.screen * 1000 / std::max(1, r.beds),
                        r.lookup, r.findWorst, r.findMedian, r.findCpu, r.paintCpu,
                        r.identical ? "" : "  DIFFERENT FIGURES",
                        r.findWorst < 50 ? "" : "  (find over 50 ms)");
            std::fflush(stdout);
        }
    }
    return 0;
}
