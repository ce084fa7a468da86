// The receipts and settlement screens on the demo house (2,000 beds unless told): choosing a bed (the
// account box or the settlement figures filled) and saving, up to the document shown.
// Each figure is the median over several beds of one database.
//   accounts_bench [runs] [beds]        (default 9, 2000)

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "accounts/FrmReciepts.h"
#include "accounts/FrmSettlement.h"
#include "accounts/Receipts.h"
#include "accounts/Settlement.h"
#include "core/AppContext.h"
#include "core/Background.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "demo/DemoData.h"
#include "tenancy/BedLookup.h"
#include "ui/LimitBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kv;

using namespace kvbench;

namespace {

const QDate kToday = kBenchToday;

// Says Yes to a yes/no box even where its default is No, so that a question asked during a save
// does not stop the timed step; other boxes get their default.
class AnswerYes final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& r) override
    {
        return r.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : r.defaultAnswer;
    }
};

// Taken from nanoseconds, since QElapsedTimer::elapsed() would round down to whole milliseconds.
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, which picks its platform then. A value already in
    // the environment is kept, so the screens can be watched.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int houseBeds = bedsArgument(argc, argv, 2);

    // Declared before ctx so that it is destroyed after it: the database is closed by the time its
    // folder is deleted.
    QTemporaryDir dir;
    for (const char* sub : {"Documents/Receipts", "Documents/Settlements", "Templates"})
        QDir(dir.path()).mkpath(QLatin1String(sub));
    AppContext ctx;
    ctx.programFolder = dir.path() + QLatin1Char('/');
    ctx.db = openDemoHouse(houseBeds, dir.filePath("kve.mdb"), kToday);
    FixedClock clock(QDateTime(kToday, QTime(9, 0)));
    AnswerYes prompt;
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    // The settings are read from the house, so the database has to be open by now.
    ctx.settings = SettingsSnapshot::load(*ctx.db, QByteArray());
    ctx.settings.smsOn = false; // nothing leaves the machine
    std::printf("%lld schedule rows, %lld receipts\n",
                ctx.db->first("SELECT count(*) AS n FROM RepaymentSchedule").integer(u"n"),
                ctx.db->first("SELECT count(*) AS n FROM Reciepts").integer(u"n"));

    const QStringList beds = tenancy::occupiedBeds(*ctx.db);
    // Wall time and the thread's CPU time of each step (the machine is often shared).
    struct Step {
        std::vector<double> wall, cpu;
        QElapsedTimer t;
        double c0 = 0;
        void start()
        {
            // The CPU clock is read before the wall clock starts, and in stop() after the wall
            // clock is read, so the wall figure does not include the cost of reading the CPU time.
            c0 = cpuMs();
            t.start();
        }
        void stop()
        {
            wall.push_back(ms(t));
            cpu.push_back(cpuMs() - c0);
        }
    };
    // The two "File" steps start together with their save step and stop later, so each includes
    // the save's own time.
    Step chooseReceipt, saveReceipt, receiptFile, chooseSettle, saveSettle, settleFile;
    {
        accounts::FrmReciepts screen(ctx);
        screen.show();
        for (int i = 0; i < runs && i < beds.size(); ++i) {
            screen.reset();
            // Even runs save an advance and odd runs a rent receipt, so the median mixes both
            // kinds.
            screen.chooseKind(i % 2 ? accounts::Series::Rent : accounts::Series::Advance);
            // Spreads the runs evenly over the list: with 1800 occupied beds and 9 runs, run 4
            // takes bed 800. The product is made in 64 bits so that it cannot overflow an int.
            const QString bed = beds.at(int(qint64(i) * beds.size() / runs));
            chooseReceipt.start();
            screen.chooseBed(bed);
            chooseReceipt.stop();
            // Filled in between the two timed steps, so that it counts in neither.
            screen.amountBox()->setText(QStringLiteral("4500"));
            saveReceipt.start();
            receiptFile.start();
            screen.save();
            saveReceipt.stop();
            // Waits for the document work that save() leaves behind; only then does the file step
            // stop. It also keeps one run's leftover work out of the next run's timing.
            kv::finishDocumentWork();
            receiptFile.stop();
        }
    }
    {
        accounts::FrmSettlement screen(ctx);
        screen.show();
        for (int i = 0; i < runs; ++i) {
            screen.reset();
            // The same even spread moved on by half a step, to land on other beds than the
            // receipts did: with 1800 beds and 9 runs, run 4 takes bed 800 + 100 = 900. The
            // remainder keeps the index inside the list.
            const QString bed =
                beds.at(int((qint64(i) * beds.size() / runs + beds.size() / (2 * runs)) % beds.size()));
            chooseSettle.start();
            screen.chooseBed(bed);
            chooseSettle.stop();
            saveSettle.start();
            settleFile.start();
            screen.save();
            saveSettle.stop();
            kv::finishDocumentWork();
            settleFile.stop();
        }
    }
    std::printf("median of %d beds, ms: wall (max), thread cpu\n", runs);
    // The first entry spells out the pair type and the others take it from there. Pointers are
    // stored so that the vectors of timings are not copied.
    for (const auto& [name, step] :
         {std::pair<const char*, const Step*>{"receipt: choose a bed", &chooseReceipt},
          {"receipt: save up to the document", &saveReceipt},
          {"receipt: save until its file is written", &receiptFile},
          {"settlement: choose a bed", &chooseSettle},
          {"settlement: save up to the document", &saveSettle},
          {"settlement: save until its file is written", &settleFile}})
        std::printf("%-44s %8.1f  (max %6.1f)  cpu %7.1f\n", name, median(step->wall),
                    *std::max_element(step->wall.begin(), step->wall.end()), median(step->cpu));
    return 0;
}
