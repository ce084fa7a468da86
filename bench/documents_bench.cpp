// Making the three printed documents and exporting a long list on the demo house (2,000 beds unless told;
// ten admissions a bed): each document from its work table to a finished PDF file in the
// Documents folder, and a 20,000-row report list to a workbook. Figures are medians of
// several runs; "first" is the first document of the process (fonts are loaded then).
//   documents_bench [runs] [beds]        (default 9, 2000)

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "core/AppContext.h"
#include "core/Db.h"
#include "core/Installation.h"
#include "core/Schema.h"
#include "demo/DemoData.h"
#include "documents/Documents.h"
#include "reports/Workbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace kv;
using namespace kv::documents;
using namespace kv::reports;

using namespace kvbench;

namespace {

const QDate kToday = kBenchToday;

// The machine is often shared: thread CPU time is reported next to the clock.

// The newest stored record of each kind goes into its work table, as the screens leave it.
constexpr const char* kFillWork =
    "INSERT INTO TempTenantDetails SELECT * FROM TenantDetails WHERE rowid = (SELECT max(rowid) FROM "
    "TenantDetails);"
    "INSERT INTO TempReciepts SELECT * FROM Reciepts WHERE rowid = (SELECT max(rowid) FROM Reciepts);"
    "INSERT INTO TempSettelements SELECT * FROM Settelements WHERE rowid = (SELECT max(rowid) FROM "
    "Settelements);";

// The column order is a contract: the headers and cell kinds below are matched to it by position,
// and the date is picked out as column 6. The limit is only a ceiling, so a small house gives a
// shorter list.
constexpr const char* kList = "SELECT SerialNo, Type, RoomNo, RecievedFrom, MobileNo, Amount, PaymentDate, "
                              "FortheMonth, Narration, Active "
                              "FROM Reciepts ORDER BY rowid LIMIT 20000";

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen while QApplication is being constructed, so the variable has
    // to be set before that. A value already in the environment wins, which lets the run use a
    // real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the medians below have at least
    // one value to work on.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int beds = bedsArgument(argc, argv, 2);

    // Declared before the context so that it is destroyed after it: the folder is removed only
    // once the context, with its database, is gone.
    QTemporaryDir dir;
    createProgramFolders(dir.path());
    AppContext ctx;
    // The clock stands still at 9:00 on the same day that the demo data is built for, so the date
    // the code sees does not depend on when the bench is run.
    FixedClock clock(QDateTime(kToday, QTime(9, 0)));
    NoPrompt prompt;
    ctx.programFolder = dir.path();
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    ctx.db = openDemoHouse(beds, dir.filePath("kve.mdb"), kToday);
    ctx.db->exec("INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGEmail) VALUES "
                 "('Sunrise Residency', '12, Lake Road', 'Pune', '020-2555 1234', 'office@sunrise.example')");
    // This must follow the filling of the house, because each insert copies the row with the
    // highest rowid. From an empty table max(rowid) is null, which matches no row, and the work
    // table would simply get nothing.
    ctx.db->script(kFillWork);

    std::printf("documents on the demo data, median of %d runs\n", runs);
    std::printf("%-12s %9s %16s %9s\n", "document", "first ms", "median ms (cpu)", "PDF KB");
    struct Doc {
        const char* name;
        DocumentKind kind;
        const char* base;
    };
    bool firstOfProcess = true;
    for (const Doc& d : {Doc{"application", DocumentKind::Application, "F-1 Bench"},
                         Doc{"receipt", DocumentKind::Receipt, "AR0001"},
                         Doc{"settlement", DocumentKind::Settlement, "101 A 15-Dec-2026"}}) {
        std::vector<double> times, cpus;
        double first = 0;
        QString path;
        // One pass more than asked for: pass 0 goes to the "first" column and stays out of the
        // medians. With 9 runs, ten documents are made and the medians are over nine.
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuMs();
            const DocumentResult r = makeDocument(ctx, d.kind, QString::fromLatin1(d.base));
            // The clock is read before the result is checked, so the check and the bookkeeping
            // stay out of the figure.
            const double ms = t.nsecsElapsed() / 1e6;
            // A failed document ends the whole bench with exit code 1, so no median is ever
            // printed over a mix of good and failed runs.
            if (!r.ok) {
                std::fprintf(stderr, "%s failed: %s\n", d.name, qPrintable(r.error));
                return 1;
            }
            path = r.path;
            if (i == 0)
                first = ms;
            else {
                times.push_back(ms);
                cpus.push_back(cpuMs() - cpu);
            }
        }
        // The size is that of the file from the last pass, in units of 1024 bytes.
        std::printf("%-12s %9.1f %8.1f (%5.1f) %9.1f%s\n", d.name, first, median(times), median(cpus),
                    QFileInfo(path).size() / 1024.0,
                    firstOfProcess ? "  (first includes loading the fonts)" : "");
        // Cleared after the first kind, so the note about fonts stands on the application line
        // only; the other two kinds find them already loaded.
        firstOfProcess = false;
        std::fflush(stdout);
    }

    Sheet sheet;
    sheet.title = QStringLiteral("Result for Searched Text -    Receipts");
    sheet.headers = {"Serial No", "Type",         "Room No",       "Received From", "Mobile",
                     "Amount",    "Payment Date", "For the Month", "Narration",     "Active"};
    // One kind for each header, in the same order: Amount, at index 5, is the number and Payment
    // Date, at index 6, is the date. A column added to the query needs an entry in both lists.
    sheet.kinds = {CellKind::Text,   CellKind::Text, CellKind::Text, CellKind::Text, CellKind::Text,
                   CellKind::Number, CellKind::Date, CellKind::Text, CellKind::Text, CellKind::Text};
    for (const Row& row : ctx.db->query(kList)) {
        QStringList cells;
        // The payment date is turned into text such as 15-Dec-2026 here, while the other columns
        // go in as their stored text. All of this happens before the timer starts, so the export
        // figure covers the writing of the workbook and not the query.
        for (int c = 0; c < row.columnCount(); ++c)
            cells << (c == 6 ? row.date(u"PaymentDate").toString(QStringLiteral("dd-MMM-yyyy"))
                             : row.at(c).toString());
        sheet.rows.appendRow(cells);
    }
    std::vector<double> times, cpus;
    const QString out = dir.filePath("Documents/Expo/list.xlsx");
    // A third of the runs, but at least three: 9 runs give 3 exports and 12 give 4. Every pass
    // writes to the same path, so the size printed at the end is that of the last one.
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        QString error;
        if (!writeWorkbook(sheet, out, &error)) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return 1;
        }
        times.push_back(t.nsecsElapsed() / 1e6);
        cpus.push_back(cpuMs() - cpu);
    }
    std::printf("workbook export: %zu rows x %lld columns in %.1f ms (cpu %.1f; median of %zu), %.1f KB\n",
                sheet.rows.size(), qlonglong(sheet.headers.size()), median(times), median(cpus), times.size(),
                QFileInfo(out).size() / 1024.0);
    return 0;
}
