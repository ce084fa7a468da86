// The register import on an empty installation: 2,000 tenants in 500 new rooms of four beds,
// read from a CSV file, previewed, then imported in one transaction (rooms, admissions with
// their schedules and birthday rows, opening-balance receipts). Target: at most 5 s for the
// import. Each figure is the median of several runs, each on a fresh database.
//   register_import_bench [runs]        (default 3)

#include "BenchSupport.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "core/SettingsSnapshot.h"
#include "io/SheetReader.h"
#include "setup/RegisterImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kv;

namespace {

// Joining dates are counted back from this day and the import is told that it is today, so the
// data does not shift with the real date.
const QDate kToday(2026, 12, 15);
constexpr int kTenants = 2000;

// Each row is worked out from its index alone, so every run imports the same register. Row 5, for
// example, is room 101, bed B, mobile 9800000005, joined 09/12/2026, rent 4000 and balance -500.
QByteArray registerCsv()
{
    QByteArray out = "Room,Bed,Name,Mobile,Date of birth,Joining date,Rent,Deposit,Balance\r\n";
    for (int i = 0; i < kTenants; ++i) {
        // From 1 to 700 days back, then round again: rows 0 and 700 both joined the day before.
        // Nobody joins today or later.
        const QDate joined = kToday.addDays(-(i % 700) - 1);
        // Four rows share a room, so the rooms run from 100 to 599 with beds A to D. Birth dates
        // are written with dashes and joining dates with slashes, and balances go round zero,
        // positive and negative.
        out += QStringLiteral("%1,%2,Tenant %3,9%4,%5,%6,%7,%8,%9\r\n")
                   .arg(100 + i / 4)
                   .arg(QChar(u'A' + i % 4))
                   .arg(i)
                   .arg(800000000 + i)
                   .arg(QDate(1995, 1, 1).addDays(i * 3).toString("dd-MM-yyyy"))
                   .arg(joined.toString("dd/MM/yyyy"))
                   .arg(4000 + (i % 5) * 500)
                   .arg(5000)
                   .arg(i % 3 == 0 ? 0 : (i % 3 == 1 ? 1500 : -500))
                   .toUtf8();
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString file = dir.filePath("register.csv");
    {
        // The inner block closes the file, and so flushes it, before the first run reads it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(registerCsv()) < 0)
            return 1;
    }

    std::vector<double> read, preview, import, importCpu;
    for (int run = 0; run < runs; ++run) {
        // The run number is part of the name, so each run creates its own database and never meets
        // tenants imported by an earlier one.
        std::unique_ptr<Db> db =
            Db::open(dir.filePath(QStringLiteral("kve%1.mdb").arg(run)), "bench-key", Db::Mode::Create);
        createSchema(*db);
        const SettingsSnapshot settings;

        QElapsedTimer t;
        t.start();
        const io::SheetResult sheet = io::readSheetFile(file);
        read.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!sheet.ok)
            return 1;
        // Working out the layout falls between two timed steps and is counted in neither.
        const setup::RegisterLayout layout = setup::guessLayout(sheet.rows);
        setup::RegisterImportOptions options;
        options.today = kToday;

        // The same call serves for preview and import; commit is set only for the second.
        t.restart();
        const setup::RegisterImportResult p =
            setup::importRegister(*db, settings, sheet.rows, layout, options);
        preview.push_back(double(t.nsecsElapsed()) / 1e6);

        // The import runs on the database the preview has just gone through, with the same rows
        // and layout, so its time includes neither reading the file nor the preview.
        options.commit = true;
        const double cpu0 = kvbench::cpuMs();
        t.restart();
        const setup::RegisterImportResult r =
            setup::importRegister(*db, settings, sheet.rows, layout, options);
        import.push_back(double(t.nsecsElapsed()) / 1e6);
        importCpu.push_back(kvbench::cpuMs() - cpu0);
        // Both results are checked only after the timing is done. The import must have committed
        // and the preview must have been without objection, otherwise the bench stops with exit
        // code 1.
        if (!r.committed || !p.ok()) {
            std::fprintf(stderr, "register import failed:\n%s\n", qPrintable(r.previewLines().join('\n')));
            return 1;
        }
    }
    // Missing the target only changes the word printed; the exit code stays 0. The comparison uses
    // the unrounded median, so 5000.4 prints as 5000 ms and still says SLOW.
    const double importMs = kvbench::median(import);
    std::printf("register import, %d tenants into an empty house: read CSV %.0f ms, preview %.0f ms, "
                "import %.0f ms (CPU %.0f ms; target <= 5000 ms) %s\n",
                kTenants, kvbench::median(read), kvbench::median(preview), importMs,
                kvbench::median(importCpu), importMs <= 5000 ? "OK" : "SLOW");
    return 0;
}
