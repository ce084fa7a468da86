// The report screen's reports and the daily report to the owner on a 2,000-bed installation
// with 20,000 admissions: for each report the time to read its rows and fill the result
// list's model (median of several runs), then the whole daily report (eleven workbooks and
// the message, up to the hand-over to the mail sender) run off the user-interface thread as
// the screen runs it, with the longest pause of a user-interface timer meanwhile; last the
// report screen itself, shown, reading its longest lists off the window's thread: the time
// until the list is filled and the window's longest pause (target < 50 ms).
//   reports_bench [runs] [beds]        (default 5, 2000)
//   KV_BENCH_ONLY="Search: AR No \"1\"" reports_bench ...   times that one list alone

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "core/Background.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "core/SettingsSnapshot.h"
#include "demo/DemoData.h"
#include "messaging/MessageText.h"
#include "core/AppContext.h"
#include "reports/DailyReportRun.h"
#include "reports/FrmReport.h"
#include "reports/ReportListModel.h"
#include "core/Clock.h"
#include "reports/ReportQueries.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace kv;
using namespace kv::reports;

using namespace kvbench;

namespace {

const QDate kToday = kBenchToday;
const QByteArray kKey = kDemoKey;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int beds = bedsArgument(argc, argv, 2);

    QTemporaryDir dir;
    const QString path = dir.filePath("kve.mdb");
    std::unique_ptr<Db> db = openDemoHouse(beds, path, kToday);
    std::printf(
        "reports_bench: %d beds, %lld admissions, %lld schedule rows, %lld receipts; median of %d runs\n",
        int(db->first("SELECT count(*) AS n FROM RoomGraph").integer(u"n")),
        db->first("SELECT count(*) AS n FROM TenantDetails").integer(u"n"),
        db->first("SELECT count(*) AS n FROM RepaymentSchedule").integer(u"n"),
        db->first("SELECT count(*) AS n FROM Reciepts").integer(u"n"), runs);

    ReportInput in;
    in.today = kToday;
    in.from = kToday;
    in.to = kToday.addDays(7);
    in.beds = loadBedList(*db);
    ReportListModel model;
    bool allUnder = true;
    std::printf("%-22s %8s %10s %10s\n", "list", "rows", "ms", "cpu ms");
    // KV_BENCH_ONLY=<list name> times that list alone (to profile it) and stops there.
    const QString only = qEnvironmentVariable("KV_BENCH_ONLY");
    auto measure = [&](const QString& name, const std::function<ReportList()>& run) {
        if (!only.isEmpty() && name != only)
            return;
        std::vector<double> wall, cpu;
        size_t rows = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const double c0 = cpuMs();
            ReportList l = run();
            rows = l.rows.size();
            model.setList(std::move(l));
            cpu.push_back(cpuMs() - c0);
            wall.push_back(t.nsecsElapsed() / 1e6);
            // The list it replaced is let go of on the background pool; that is done before
            // the next run, as it is long before an operator's next search.
            backgroundPool()->waitForDone();
        }
        const double ms = median(wall);
        allUnder = allUnder && ms < 150;
        std::printf("%-22s %8zu %10.1f %10.1f%s\n", qPrintable(name), rows, ms, median(cpu),
                    ms < 150 ? "" : "  (over 150 ms)");
    };
    for (Report r : allReports())
        measure(reportName(r), [&] { return runReport(*db, r, in); });
    measure("Search: all live", [&] { return runSearch(*db, SearchField::None, {}, {}); });
    measure("Search: Name \"a\"", [&] { return runSearch(*db, SearchField::Name, "a", {}); });
    measure("Search: AR No \"1\"", [&] { return runSearch(*db, SearchField::ArNo, "1", {}); });
    // A number as an operator types it: the same scan of every live receipt, few lines.
    measure("Search: AR No \"4001\"", [&] { return runSearch(*db, SearchField::ArNo, "4001", {}); });
    if (!only.isEmpty())
        return 0;

    // The daily report as the screen runs it: the work on a pool thread with its own
    // connection; the user-interface thread keeps a 5 ms timer and notes its longest gap.
    const QString folder = dir.filePath("home");
    const QString signature = AutoTextLoa(*db);
    std::vector<double> daily, gaps;
    int attached = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t, sinceTick;
        t.start();
        sinceTick.start();
        double longest = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        tick.start();
        QFutureWatcher<DailyWorkbooks> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run([path, folder] {
            std::unique_ptr<Db> own = Db::open(path, kKey, Db::Mode::OpenExisting);
            return prepareDailyWorkbooks(*own, folder, kToday);
        }));
        loop.exec();
        const DailyWorkbooks books = watcher.result();
        SettingsSnapshot s;
        s.mailUser = "pg@example.com";
        const MailMessage m = dailyReportMail(s, signature, kToday, books);
        attached = int(m.attachments.size());
        daily.push_back(t.nsecsElapsed() / 1e6);
        gaps.push_back(longest);
        if (!books.complete())
            std::printf("  not prepared: %s\n", qPrintable(books.problems.join("; ")));
    }
    const double dailyMs = median(daily);
    std::printf("daily report: %d workbooks attached, %.0f ms (target < 3000), longest user-interface pause "
                "%.1f ms (target < 50)\n",
                attached, dailyMs, *std::max_element(gaps.begin(), gaps.end()));
    std::printf("every list under 150 ms: %s\n", allUnder ? "yes" : "no");

    // The report screen, shown, as the operator runs its longest lists.
    AppContext ctx;
    FixedClock clock(QDateTime(kToday, QTime(9, 0)));
    NoPrompt prompt;
    ctx.db = Db::open(path, kKey, Db::Mode::OpenExisting);
    ctx.secrets.databasePassword = kKey;
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    struct ScreenList {
        const char* name;
        std::function<void(FrmReport&)> start;
    };
    const std::vector<ScreenList> lists = {
        {"Search: all closed",
         [](FrmReport& s) {
             s.closed()->setChecked(true);
             s.runSearch();
         }},
        {"Search: all live", [](FrmReport& s) { s.runSearch(); }},
        {"Due",
         [](FrmReport& s) {
             s.product()->setCurrentText("Due");
             s.runChosenReport();
         }},
        {"Collection",
         [](FrmReport& s) {
             s.from()->setDate(kToday.addYears(-5));
             s.product()->setCurrentText("Collection");
             s.runChosenReport();
         }},
    };
    std::printf("%-22s %8s %10s %16s %18s\n", "report screen", "rows", "ms", "longest pause ms",
                "its window cpu ms");
    double worstPause = 0, worstCpu = 0;
    for (const ScreenList& l : lists) {
        std::vector<double> wall, pauses, busy;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            FrmReport screen(ctx);
            screen.show();
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 300) // the screen's connection opens, its bed list is read
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The longest pause between two ticks, and the window thread's own CPU time in the
            // longest one: on a busy machine a pause may be the thread waiting for a core.
            QElapsedTimer t, sinceTick;
            double longest = 0, longestCpu = 0, cpuAtTick = cpuMs();
            QTimer tick;
            tick.setInterval(5);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                const double cpu = cpuMs();
                longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
                longestCpu = std::max(longestCpu, cpu - cpuAtTick);
                cpuAtTick = cpu;
                sinceTick.restart();
            });
            QEventLoop loop;
            QObject::connect(&screen, &FrmReport::listFilled, &loop, &QEventLoop::quit);
            tick.start();
            sinceTick.start();
            cpuAtTick = cpuMs();
            t.start();
            l.start(screen);
            if (screen.reading())
                loop.exec();
            wall.push_back(t.nsecsElapsed() / 1e6);
            // The filled list painted, with the timer still watching.
            QElapsedTimer after;
            after.start();
            while (after.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pauses.push_back(longest);
            busy.push_back(longestCpu);
            rows = screen.model()->rowCount();
        }
        const double worst = *std::max_element(pauses.begin(), pauses.end());
        const double worstBusy = *std::max_element(busy.begin(), busy.end());
        worstPause = std::max(worstPause, worst);
        worstCpu = std::max(worstCpu, worstBusy);
        std::printf("%-22s %8d %10.1f %16.1f %18.1f%s\n", l.name, rows, median(wall), worst, worstBusy,
                    worst < 50 ? "" : "  (over 50 ms)");
    }
    std::printf("report screen: longest pause %.1f ms, the window's own work in it %.1f ms (target < 50)\n",
                worstPause, worstCpu);
    return 0;
}
