/*
 * Runs the report actions of the command line: writing one report or search to a workbook, and
 * preparing and mailing the daily report. isAction recognises a raw argument, addOptions declares
 * the options to the parser, and isSet and run work on the parsed result. run does the export
 * first and goes on to the daily report only if that succeeded. The exit code is 0 for success, 1
 * for work that failed and 2 for a wrong argument or a database that is not open.
 */
#include "ReportActions.h"

#include "messaging/OutboxSender.h"

#include "DailyReportRun.h"
#include "ReportQueries.h"

#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/Db.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kv::reports_cli {
namespace {

const QString kExport = QStringLiteral("export-report");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kSearch = QStringLiteral("search");
const QString kSearchIn = QStringLiteral("search-in");
const QString kOut = QStringLiteral("out");
const QString kDaily = QStringLiteral("send-daily-report");

// Writes to the error stream, apart from the results on standard output, and returns the code so
// that a caller can report and leave in one statement.
int badArgument(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::fflush(stderr);
    return 2;
}

// An option that was not given is a success and leaves the caller's default in *date. On a bad
// date *date is also unchanged and *why holds the message.
bool readDate(const QCommandLineParser& cli, const QString& option, QDate* date, QString* why)
{
    if (!cli.isSet(option))
        return true;
    const QString text = cli.value(option);
    const QDate d = dates::fromIso(text);
    if (!d.isValid()) {
        *why = QStringLiteral("Bad date for --%1: \"%2\" (expected yyyy-MM-dd).").arg(option, text);
        return false;
    }
    *date = d;
    return true;
}

// The arguments are checked before the database is used, so a mistyped option costs no query and
// writes no file. The report name is required even for a text search, where it only serves the
// title and the messages.
int exportReport(AppContext& ctx, const QCommandLineParser& cli)
{
    const QString name = cli.value(kExport);
    const std::optional<reports::Report> report = reports::reportByName(name);
    if (!report)
        return badArgument(QStringLiteral("Unknown report \"%1\". Reports: %2.")
                               .arg(name, reports::reportNames().join(QStringLiteral(", "))));
    const QDate today = ctx.today();
    reports::ReportInput in;
    in.today = today;
    // Without --from and --to the range is today and the seven days after it, as on the screen: 29
    // May to 5 June. Giving just one of them keeps the default of the other.
    in.from = today;
    in.to = today.addDays(7);
    QString why;
    if (!readDate(cli, kFrom, &in.from, &why) || !readDate(cli, kTo, &in.to, &why))
        return badArgument(why);
    std::optional<reports::SearchField> field;
    if (cli.isSet(kSearchIn)) {
        field = reports::searchFieldByName(cli.value(kSearchIn));
        if (!field || *field == reports::SearchField::None)
            return badArgument(
                QStringLiteral("Unknown search field \"%1\". Fields: %2.")
                    .arg(cli.value(kSearchIn), reports::searchFieldNames().join(QStringLiteral(", "))));
    }
    const QString out = cli.value(kOut);
    if (out.trimmed().isEmpty())
        return badArgument(QStringLiteral("--export-report needs --out FILE.xlsx."));
    if (!ctx.db)
        return badArgument(QStringLiteral("The database is not open."));

    const QString searchText = cli.value(kSearch);
    reports::ReportList list;
    // A search field takes the place of the report's own query. The date range is then checked but
    // not used.
    if (field) {
        list = reports::runSearch(*ctx.db, *field, searchText, reports::StatusFilter{});
    } else {
        // The bed list is read for the dues only. If that fails, the error left in the list skips
        // the report below and is printed like a failed query.
        if (*report == reports::Report::Due) {
            try {
                in.beds = reports::loadBedList(*ctx.db);
            } catch (const DbError& e) {
                list.ok = false;
                list.error = QString::fromUtf8(e.what());
            }
        }
        if (list.error.isEmpty())
            list = reports::runReport(*ctx.db, *report, in);
    }
    // A list that was not read to the end is not written at all, so no partial workbook is left
    // for a script to pick up.
    if (!list.ok) {
        std::printf("Report %s not exported: %s\n", qPrintable(reports::reportName(*report)),
                    qPrintable(list.error));
        return 1;
    }
    const QString title = reports::exportTitle(searchText, reports::reportName(*report));
    if (!reports::writeWorkbook(reports::toSheet(list, title), out, &why)) {
        std::printf("Report %s not exported: %s\n", qPrintable(reports::reportName(*report)),
                    qPrintable(why));
        return 1;
    }
    std::printf("Exported %s%s: %zu rows to %s\n", qPrintable(reports::reportName(*report)),
                field ? qPrintable(QStringLiteral(" (search in ") + reports::searchFieldName(*field) + u')')
                      : "",
                list.rows.size(), qPrintable(out));
    return 0;
}

} // namespace

// Works on one raw argument, without a parser. Both --export-report Due and --export-report=Due
// are recognised; options such as --from only add to an action and do not count as one.
bool isAction(const QByteArray& arg)
{
    return arg == "--export-report" || arg.startsWith("--export-report=") || arg == "--send-daily-report";
}

void addOptions(QCommandLineParser& cli)
{
    cli.addOption({kExport,
                   QStringLiteral("Write the workbook of report NAME (Bday, Booked, Collection, DOJ, Due, "
                                  "How Many Bookings, Intimation, Leaving, PreBooking Details, "
                                  "Settlement, Vacancy) to the --out file."),
                   QStringLiteral("NAME")});
    cli.addOption({kFrom, QStringLiteral("First day of the report's range (yyyy-MM-dd; default today)."),
                   QStringLiteral("DATE")});
    cli.addOption({kTo, QStringLiteral("Last day of the report's range (yyyy-MM-dd; default today + 7)."),
                   QStringLiteral("DATE")});
    cli.addOption({kSearch, QStringLiteral("Search text (matched literally)."), QStringLiteral("TEXT")});
    cli.addOption({kSearchIn,
                   QStringLiteral("Field to search in (Booked By, DOJ, Email, Form No, Insurance, "
                                  "Mobile, Name, Ref, Room No, AR No, RR No)."),
                   QStringLiteral("FIELD")});
    cli.addOption({kDaily, QStringLiteral("Prepare the daily report to the owner and mail it now.")});
}

bool isSet(const QCommandLineParser& cli) { return cli.isSet(kExport) || cli.isSet(kDaily); }

// With neither action set, nothing is done and the result is 0. After a failed export the daily
// report is not sent, and the export's code is returned.
int run(AppContext& ctx, const QCommandLineParser& cli)
{
    int status = 0;
    if (cli.isSet(kExport))
        status = exportReport(ctx, cli);
    if (status == 0 && cli.isSet(kDaily)) {
        OutboxSender sender(ctx);
        // The report's parts are registered with the sender before the run that uses it; the
        // sender lives only for this block, so the run has to be over when it ends.
        reports::registerOutboxParts(ctx, sender);
        const reports::DailyRunResult r = reports::runDailyReportNow(ctx, sender);
        std::printf("%s\n", qPrintable(r.summary));
        status = r.done ? 0 : 1;
    }
    std::fflush(stdout);
    return status;
}

} // namespace kv::reports_cli
