// Loading the occupancy board on installations of 500, 1,000 and 2,000 beds with years of
// rent schedules and receipts: the board's rules alone (grid rows, counters, dues summary and
// tickers) and the whole screen (the same plus the grid model and ticker images). Each figure
// is the median of several loads of the same database. "lookup ms" is the dues summary done
// the plain way (one indexed query per bed and table), checked to give the same figures.
//   board_load_bench [runs] [bed counts...]        (default 7, 500 1000 2000)

#include "BenchSupport.h"
#include "board/BoardRules.h"
#include "board/FrmItems.h"
#include "core/AppContext.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "demo/DemoData.h"
#include "support/DuesByLookup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <random>
#include <vector>

using namespace kv;

using namespace kvbench;

namespace {

const QDate kToday(2026, 12, 15);

// The machine is often shared: thread CPU time is reported next to the clock.

struct Result {
    int beds = 0;
    qlonglong scheduleRows = 0;
    qlonglong receiptRows = 0;
    double rules = 0;
    double rulesCpu = 0;
    double screen = 0;
    double screenCpu = 0;
    double lookup = 0; // wall clock
    bool identical = true;
    int dueBeds = 0;
};

Result measure(int beds, int runs)
{
    QTemporaryDir dir;
    std::unique_ptr<Db> db = Db::open(dir.filePath("kve.mdb"), "bench-key", Db::Mode::Create);
    createSchema(*db);
    DemoOptions options;
    options.beds = beds;
    options.admissions = beds * 10;
    options.today = kToday;
    fillDemoData(*db, options);
    Result r;
    r.beds = int(db->first("SELECT count(*) AS n FROM RoomGraph").integer(u"n"));
    r.scheduleRows = db->first("SELECT count(*) AS n FROM RepaymentSchedule").integer(u"n");
    r.receiptRows = db->first("SELECT count(*) AS n FROM Reciepts").integer(u"n");

    std::vector<double> rules, screen, lookup, rulesCpu, screenCpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        double cpu = cpuMs();
        const QDate horizon = board::vacancyHorizon(kToday, board::vacantShowDays(*db));
        const board::BoardGrid grid = board::loadBoardGrid(*db, horizon);
        std::vector<QString> bedNumbers;
        for (const board::BoardRow& row : grid.rows)
            bedNumbers.push_back(row.bed);
        const auto summary = board::buildDuesSummary(*db, bedNumbers, kToday);
        const QString dues = board::duesTickerText(summary);
        rules.push_back(t.nsecsElapsed() / 1e6);
        rulesCpu.push_back(cpuMs() - cpu);
        r.dueBeds = int(std::count_if(summary.begin(), summary.end(), [](const board::DuesRecord& d) {
            return d.balance > kv::money::rupees(1);
        }));

        // The plain form, one lookup per bed and table, must give the same figures.
        t.restart();
        const auto plain = kvtest::buildDuesSummaryByLookup(*db, bedNumbers, kToday);
        lookup.push_back(t.nsecsElapsed() / 1e6);
        r.identical = r.identical && plain.size() == summary.size()
            && std::equal(plain.begin(), plain.end(), summary.begin(),
                          [](const board::DuesRecord& a, const board::DuesRecord& b) {
                              return a.bed == b.bed && a.name == b.name && a.mobile == b.mobile
                                  && a.email == b.email && a.hasDue == b.hasDue && a.due == b.due
                                  && a.received == b.received;
                          })
            && board::duesTickerText(plain) == dues;
    }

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
        screenUnderTest.load();
        screen.push_back(t.nsecsElapsed() / 1e6);
        screenCpu.push_back(cpuMs() - cpu);
    }
    r.rules = median(rules);
    r.screen = median(screen);
    r.rulesCpu = median(rulesCpu);
    r.screenCpu = median(screenCpu);
    r.lookup = median(lookup);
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
        sizes = {500, 1000, 2000};

    std::printf("board load (project demo data, 10 admissions per bed), median of %d\n", runs);
    std::printf("%6s %9s %9s %6s %15s %15s %14s %10s\n", "beds", "schedule", "receipts", "owing",
                "rules ms (cpu)", "screen ms (cpu)", "screen us/bed", "lookup ms");
    for (int n : sizes) {
        const Result r = measure(n, runs);
        std::printf("%6d %9lld %9lld %6d %7.1f (%5.1f) %7.1f (%5.1f) %14.1f %10.1f%s\n", r.beds,
                    r.scheduleRows, r.receiptRows, r.dueBeds, r.rules, r.rulesCpu, r.screen, r.screenCpu,
                    r.screenCpu * 1000 / std::max(1, r.beds), r.lookup,
                    r.identical ? "" : "  DIFFERENT DUES");
        std::fflush(stdout);
    }
    return 0;
}
