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

class AnswerYes final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& r) override
    {
        return r.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : r.defaultAnswer;
    }
};

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int houseBeds = bedsArgument(argc, argv, 2);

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
    ctx.settings = SettingsSnapshot::load(*ctx.db, QByteArray());
    ctx.settings.smsOn = false; // nothing leaves the machine
    std::printf("%lld schedule rows, %lld receipts\n",
                ctx.db->first("SELECT count(*) AS n FROM RepaymentSchedule").integer(u"n"),
                ctx.db->first("SELECT count(*) AS n FROM Reciepts").integer(u"n"));

    const QStringList beds = tenancy::occupiedBeds(*ctx.db);
    std::vector<double> chooseReceipt, saveReceipt, chooseSettle, saveSettle;
    {
        accounts::FrmReciepts screen(ctx);
        screen.show();
        for (int i = 0; i < runs && i < beds.size(); ++i) {
            screen.reset();
            screen.chooseKind(i % 2 ? accounts::Series::Rent : accounts::Series::Advance);
            const QString bed = beds.at(int(qint64(i) * beds.size() / runs));
            QElapsedTimer t;
            t.start();
            screen.chooseBed(bed);
            chooseReceipt.push_back(ms(t));
            screen.amountBox()->setText(QStringLiteral("4500"));
            t.restart();
            screen.save();
            saveReceipt.push_back(ms(t));
        }
    }
    {
        accounts::FrmSettlement screen(ctx);
        screen.show();
        for (int i = 0; i < runs; ++i) {
            screen.reset();
            const QString bed =
                beds.at(int((qint64(i) * beds.size() / runs + beds.size() / (2 * runs)) % beds.size()));
            QElapsedTimer t;
            t.start();
            screen.chooseBed(bed);
            chooseSettle.push_back(ms(t));
            t.restart();
            screen.save();
            saveSettle.push_back(ms(t));
        }
    }
    std::printf("median of %d beds, ms (target < 200 each)\n", runs);
    std::printf("%-34s %8.1f  (max %.1f)\n", "receipt: choose a bed", median(chooseReceipt),
                *std::max_element(chooseReceipt.begin(), chooseReceipt.end()));
    std::printf("%-34s %8.1f  (max %.1f)\n", "receipt: save up to the document", median(saveReceipt),
                *std::max_element(saveReceipt.begin(), saveReceipt.end()));
    std::printf("%-34s %8.1f  (max %.1f)\n", "settlement: choose a bed", median(chooseSettle),
                *std::max_element(chooseSettle.begin(), chooseSettle.end()));
    std::printf("%-34s %8.1f  (max %.1f)\n", "settlement: save up to the document", median(saveSettle),
                *std::max_element(saveSettle.begin(), saveSettle.end()));
    return 0;
}
