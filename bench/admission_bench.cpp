// The admission screen on the demo house (2,000 beds unless told): opening it (every choice list, the bed
// list, the form-number proposal and the counts filled) and saving one admission (the rules'
// transaction, then the application document and its viewer; the messages are handed to an
// outbox with no sender, so nothing leaves the machine). Each figure is the median of
// several runs; every save admits a new tenant into a vacant bed.
//   admission_bench [runs] [beds]        (default 7, 2000)

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "core/AppContext.h"
#include "core/Background.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "demo/DemoData.h"
#include "tenancy/Admission.h"
#include "tenancy/FrmNewParty.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace kv;

using namespace kvbench;

namespace {

const QDate kToday = kBenchToday;

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which chooses its platform when built. It is set whatever
    // the environment says, so this benchmark never opens a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int houseBeds = bedsArgument(argc, argv, 2);

    // Outlives ctx, which is declared later and so destroyed first: the database closes before its
    // folder is removed.
    QTemporaryDir dir;
    for (const char* sub : {"/Documents", "/Documents/Applications", "/Templates"})
        QDir().mkpath(dir.path() + sub);
    std::unique_ptr<Db> db = openDemoHouse(houseBeds, dir.filePath("kve.mdb"), kToday);
    // Printed while db still owns the database; it is moved into ctx below and is null from then
    // on.
    std::printf("admission on %s\n", qPrintable(houseLine(*db)));

    AppContext ctx;
    FixedClock clock(QDateTime(kToday, QTime(9, 0)));
    NoPrompt prompt;
    ctx.programFolder = dir.path();
    ctx.db = std::move(db);
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    ctx.secrets.documentKey = "bench document key";
    ctx.settings = SettingsSnapshot::load(*ctx.db, QByteArray(32, '\0'));
    // Both counts are taken before any save, so the closing report names the house as it was at
    // the start.
    const qlonglong tenants = ctx.db->first("SELECT count(*) AS n FROM TenantDetails").integer(u"n");
    const qlonglong beds = ctx.db->first("SELECT count(*) AS n FROM RoomGraph").integer(u"n");

    // What opening asks of the database, one query at a time.
    {
        // Each query runs once and its result is dropped. These lines are a breakdown to read
        // beside the median opening time, not medians themselves.
        auto timeIt = [](const char* what, auto&& f) {
            QElapsedTimer t;
            t.start();
            f();
            std::printf("  %-28s %8.1f ms\n", what, t.nsecsElapsed() / 1e6);
        };
        Db& d = *ctx.db;
        timeIt("cities", [&] { tenancy::choiceList(d, tenancy::ChoiceList::City); });
        timeIt("states", [&] { tenancy::choiceList(d, tenancy::ChoiceList::State); });
        timeIt("booked by", [&] { tenancy::choiceList(d, tenancy::ChoiceList::BookedBy); });
        timeIt("references", [&] { tenancy::choiceList(d, tenancy::ChoiceList::Reference); });
        timeIt("insurers", [&] { tenancy::choiceList(d, tenancy::ChoiceList::InsuranceCompany); });
        timeIt("vacant beds", [&] { tenancy::vacantBeds(d); });
        timeIt("form number proposal", [&] { tenancy::proposeFormNo(d, "0"); });
        timeIt("admission count", [&] { tenancy::admissionCount(d); });
    }
    std::vector<double> open, openCpu, save, saveCpu, saveFile, rules;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        double c = cpuMs();
        t.start();
        // The constructor is the whole of the timed opening. The screen is held by pointer so that
        // it can be destroyed at a chosen point, outside the timings.
        auto screen = std::make_unique<tenancy::FrmNewParty>(ctx);
        open.push_back(t.nsecsElapsed() / 1e6);
        openCpu.push_back(cpuMs() - c);

        // The cast gives null when the field is absent or no combo box; that and an empty list
        // both end the benchmark, as no admission can be made without a bed.
        auto* bedList = qobject_cast<QComboBox*>(screen->field("CmballotedRoom"));
        if (!bedList || bedList->count() == 0) {
            std::fprintf(stderr, "no vacant bed left\n");
            return 1;
        }
        // Fills a field by name, whether line edit or combo box. An unknown name is passed over
        // silently, so a renamed field would show only through the row count checked after the
        // save. The mobile number is padded to keep ten digits: run 3 gives 90000 followed by
        // 00003.
        auto set = [&](const char* name, const QString& text) {
            if (auto* e = qobject_cast<QLineEdit*>(screen->field(name)))
                e->setText(text);
            else if (auto* cb = qobject_cast<QComboBox*>(screen->field(name)))
                cb->setEditText(text);
        };
        set("TxtName", QString("BENCH TENANT %1").arg(i));
        set("TxtEmailID", "bench@example.com");
        set("TxtPrimaryMobile", QString("90000%1").arg(i, 5, 10, QChar('0')));
        // setCurrentText also selects the matching entry of a combo box that is not editable,
        // where the setEditText used by set() would do nothing.
        qobject_cast<QComboBox*>(screen->field("CmbSex"))->setCurrentText("M");
        set("CmballotedRoom", bedList->itemText(0));
        set("TxtDeposite", "5000");
        set("TxtRent", "9125");
        set("CmbBookedBy", "DESK");

        // Counted before the clocks start, so that this query is not charged to the save.
        const qlonglong before = ctx.db->first("SELECT count(*) AS n FROM TenantDetails").integer(u"n");
        c = cpuMs();
        t.restart();
        screen->save();
        save.push_back(t.nsecsElapsed() / 1e6);
        saveCpu.push_back(cpuMs() - c);
        // The timer is not restarted, so the figure taken after this wait covers the save as well
        // as the writing of the file.
        kv::finishDocumentWork();
        saveFile.push_back(t.nsecsElapsed() / 1e6);
        // The row count is the proof of success: NoPrompt answers any message box unseen, so a
        // refusal would otherwise pass as a very fast save.
        if (ctx.db->first("SELECT count(*) AS n FROM TenantDetails").integer(u"n") != before + 1) {
            std::fprintf(stderr, "the admission was not saved\n");
            return 1;
        }
        // Destroying the screen and handling the queued events here keeps that work out of the
        // next run's opening time.
        screen.reset();
        app.processEvents();
    }
    // The rules' transaction alone, for comparison.
    for (int i = 0; i < runs; ++i) {
        tenancy::Admission a;
        // Every text column gets an empty value first, so that the columns not set below are still
        // present in the admission.
        for (const QString& col : tenancy::admissionTextColumns())
            a.set(col, QString());
        // Read anew in each run, since the run before has just filled the first vacant bed. Like
        // the form number, it is looked up before the timer starts, so only saveAdmission is
        // measured.
        const QStringList vacant = tenancy::vacantBeds(*ctx.db);
        a.set("FormNo", tenancy::proposeFormNo(*ctx.db, "0"));
        a.set("StudentName", QString("RULES TENANT %1").arg(i));
        a.set("Mobile", "9111100000");
        a.set("RoomNo", vacant.value(0));
        a.set("SecurityDeposit", "5000");
        a.set("Rent", "9125");
        a.formDate = a.joining = kToday;
        a.dob = QDate(2005, 1, 1);
        QElapsedTimer t;
        t.start();
        const auto o = tenancy::saveAdmission(*ctx.db, a, nullptr, kToday);
        rules.push_back(t.nsecsElapsed() / 1e6);
        // A refused save would be timed without having done the work, so it stops the benchmark
        // instead of entering the median.
        if (!o.ok()) {
            std::fprintf(stderr, "rules save refused: %s\n", qPrintable(o.message));
            return 1;
        }
    }
    std::printf("admission screen, %lld beds, %lld admissions, median of %d runs:\n", beds, tenants, runs);
    std::printf("  open (lists filled)        %8.1f ms wall  %8.1f ms cpu   (target < 200 ms)\n",
                median(open), median(openCpu));
    std::printf("  save to the document shown %8.1f ms wall  %8.1f ms cpu   (target < 100 ms)\n",
                median(save), median(saveCpu));
    std::printf("  save until its file is written %8.1f ms wall\n", median(saveFile));
    std::printf("  save, rules' transaction   %8.1f ms wall\n", median(rules));
    return 0;
}
