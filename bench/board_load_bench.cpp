// Loading the occupancy board on installations of 500, 1,000 and 2,000 beds with years of
// rent schedules and receipts: the board's rules alone (grid rows, counters, dues summary and
// tickers) and the whole screen (the same plus the grid model and ticker images). Each figure
// is the median of several loads of the same database. "lookup ms" is the dues summary done
// the plain way (one indexed query per bed and table), checked to give the same figures.
//   board_load_bench [runs] [bed counts...]        (default 7, 500 1000 2000)
// KV_BENCH_FLAG_INDEXES=1 first adds indexes on (Status, RoomNo) of RepaymentSchedule and
// (Active, RoomNo) of Reciepts.

#include "board/BoardRules.h"
#include "board/FrmItems.h"
#include "core/AppContext.h"
#include "core/Db.h"
#include "core/Schema.h"
#ifdef KV_HAVE_DEMO_DATA
#include "core/DemoData.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <random>
#include <vector>

using namespace kv;

namespace {

const QDate kToday(2026, 12, 15);

// The machine is often shared: thread CPU time is reported next to the clock.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class NoPrompt final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& r) override { return r.defaultAnswer; }
};

#ifndef KV_HAVE_DEMO_DATA
// Stand-in for the project's demo data: five beds a room; each bed had three earlier
// tenancies of a year (settled: schedule rows "No", receipts cancelled) and most have a
// current one with rent paid month by month. Rows are written in date order, as they would
// have been entered, so one bed's rows lie scattered through the tables.
void fillBeds(Db& db, int beds)
{
    std::mt19937 rng(20240601);
    struct Pending {
        QDate when;
        const char* sql;
        Params values;
    };
    std::vector<Pending> rows;
    const char* schedule = "INSERT INTO RepaymentSchedule (RoomNo, StudentName, Mobile, Email, Type, Rent, "
                           "DueDate, Status, SMSSent) VALUES (?,?,?,?,?,?,?,?,?)";
    const char* receipt = "INSERT INTO Reciepts (Type, RoomNo, RecievedFrom, MobileNo, Amount, "
                          "PaymentDate, Active) VALUES (?,?,?,?,?,?,?)";
    Db::Transaction tx(db);
    db.exec("INSERT INTO PGDetails (PGName, VacantShowDays) VALUES ('Bench PG', '15')");
    for (int i = 0; i < beds; ++i) {
        const QString room = QString::number(101 + i / 5);
        const QString letter = QStringLiteral(" ") + QChar('A' + i % 5);
        const QString bed = room + letter;
        const bool vacant = rng() % 10 == 0;
        const QString name = QStringLiteral("Tenant %1").arg(i);
        const QString mobile = QStringLiteral("98%1").arg(10000000 + i);
        const QDate leaving = !vacant && rng() % 12 == 0 ? kToday.addDays(int(rng() % 40) - 10) : QDate();
        db.exec("INSERT INTO RoomGraph (MasterRoomNo, RoomNo, RoomType, Rent, Advance, Vacant, StudentName, "
                "Mobile, LeavingOn, PreBooked) VALUES (?,?,?,?,?,?,?,?,?,?)",
                {room, letter, QStringLiteral("Double"), QStringLiteral("6000"), QStringLiteral("12000"),
                 vacant ? "Yes" : "No", vacant ? QString() : name, vacant ? QString() : mobile,
                 dateValue(leaving), vacant && rng() % 3 == 0 ? "Yes" : "No"});
        const int tenancies = vacant ? 3 : 4;
        for (int t = 0; t < tenancies; ++t) {
            const bool current = !vacant && t == tenancies - 1;
            const QString flag = current ? QStringLiteral("Yes") : QStringLiteral("No");
            const QDate start = kToday.addMonths(-12 * (tenancies - t) + (current ? 6 : 0));
            const QString who = current ? name : QStringLiteral("Former %1-%2").arg(i).arg(t);
            const QString rent = QString::number(5000 + 500 * int(rng() % 4));
            rows.push_back({start, schedule, {bed, who, mobile, who + "@example.com", QStringLiteral("Advance"),
                                              QStringLiteral("12000"), dateValue(start), flag, QVariant()}});
            rows.push_back({start, receipt, {QStringLiteral("AR"), bed, who, mobile, QStringLiteral("12000"),
                                             dateValue(start), flag}});
            for (int m = 0; m < 12; ++m) {
                const QDate due = start.addMonths(m);
                rows.push_back({start, schedule, {bed, who, mobile, who + "@example.com", QStringLiteral("Rent"),
                                                  rent, dateValue(due), flag, QStringLiteral("0")}});
                if (due <= kToday && rng() % 8 != 0)
                    rows.push_back({due, receipt, {QStringLiteral("RR"), bed, who, mobile, rent,
                                                   dateValue(due.addDays(int(rng() % 5))), flag}});
            }
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Pending& a, const Pending& b) { return a.when < b.when; });
    for (const Pending& p : rows)
        db.exec(p.sql, p.values);
    tx.commit();
}
#endif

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
#ifdef KV_HAVE_DEMO_DATA
    DemoOptions options;
    options.beds = beds;
    options.admissions = beds * 10;
    options.today = kToday;
    fillDemoData(*db, options);
#else
    fillBeds(*db, beds);
#endif
    // What the board would gain from indexes on the two flags it filters by.
    if (qEnvironmentVariableIsSet("KV_BENCH_FLAG_INDEXES"))
        db->script("CREATE INDEX IX_Bench_Status ON RepaymentSchedule (Status, RoomNo);"
                   "CREATE INDEX IX_Bench_Active ON Reciepts (Active, RoomNo);");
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
        r.dueBeds = int(std::count_if(summary.begin(), summary.end(),
                                      [](const board::DuesRecord& d) { return d.balance > 1; }));

        // The plain form, one lookup per bed and table, must give the same figures.
        t.restart();
        const auto plain = board::buildDuesSummaryByLookup(*db, bedNumbers, kToday);
        lookup.push_back(t.nsecsElapsed() / 1e6);
        r.identical = r.identical && plain.size() == summary.size()
                      && std::equal(plain.begin(), plain.end(), summary.begin(),
                                    [](const board::DuesRecord& a, const board::DuesRecord& b) {
                                        return a.bed == b.bed && a.name == b.name && a.mobile == b.mobile
                                               && a.email == b.email && a.hasDue == b.hasDue
                                               && a.due == b.due && a.received == b.received;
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

#ifdef KV_HAVE_DEMO_DATA
    std::printf("board load (project demo data, 10 admissions per bed), median of %d\n", runs);
#else
    std::printf("board load (bench filler: 3-4 year-long tenancies per bed), median of %d\n", runs);
#endif
    std::printf("%6s %9s %9s %6s %15s %15s %14s %10s\n", "beds", "schedule", "receipts", "owing",
                "rules ms (cpu)", "screen ms (cpu)", "screen us/bed", "lookup ms");
    for (int n : sizes) {
        const Result r = measure(n, runs);
        std::printf("%6d %9lld %9lld %6d %7.1f (%5.1f) %7.1f (%5.1f) %14.1f %10.1f%s\n", r.beds,
                    r.scheduleRows, r.receiptRows, r.dueBeds, r.rules, r.rulesCpu, r.screen, r.screenCpu,
                    r.screenCpu * 1000 / std::max(1, r.beds), r.lookup, r.identical ? "" : "  DIFFERENT DUES");
        std::fflush(stdout);
    }
    return 0;
}
