/*
 * Connects the feature modules to the program: a table of screen factories for the windowed run,
 * and one set of command-line actions for runs without a window. An action passes through four
 * functions in turn: it is recognised in the raw arguments, declared to the parser, found among
 * the parsed options and finally run. A new action group therefore has to be added to all four.
 * The demo data fill stands apart from these and is called directly by main.
 */
#include "Screens.h"

#include "accounts/FrmReciepts.h"
#include "accounts/FrmSettlement.h"
#include "accounts/StatementCommand.h"
#include "backup/BackupActions.h"
#include "backup/FrmBackup.h"
#include "backup/FrmRestore.h"
#include "board/FrmItems.h"
#include "core/AppContext.h"
#include "ui/CredentialScreens.h"
#include "demo/DemoData.h"
#include "messaging/MainForm.h"
#include "messaging/OutboxCommands.h"
#include "messaging/OutboxScreen.h"
#include "messaging/OutboxSender.h"
#include "reports/DailyReportRun.h"
#include "messaging/TestActions.h"
#include "documents/DocumentCommand.h"
#include "reports/FrmEmailtoOwner.h"
#include "reports/FrmReport.h"
#include "reports/ReportActions.h"
#include "setup/FrmImportRegister.h"
#include "setup/RegisterCommand.h"
#include "setup/SetupScreens.h"
#include "tenancy/FrmIntimation.h"
#include "tenancy/FrmPreBook.h"
#include "tenancy/FrmNewParty.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kvapp {

// Stores factories only; no screen is built here. main calls this after the command-line branch,
// so those runs never fill the table.
void registerScreens(kv::AppContext& ctx)
{
    ctx.screens[kv::Screen::UserName] = kv::createUserNameScreen;
    ctx.screens[kv::Screen::Password] = kv::createPasswordScreen;
    ctx.screens[kv::Screen::BusinessSetup] = kv::setup::createUserSetupScreen;
    ctx.screens[kv::Screen::RoomSetup] = kv::setup::createRoomSetupScreen;
    ctx.screens[kv::Screen::ImportRegister] = kv::setup::createImportRegisterScreen;
    // The board has no factory function here, so a lambda around its constructor gives it the same
    // call form as the others.
    ctx.screens[kv::Screen::Board] = [](kv::AppContext& c) { return new kv::board::FrmItems(c); };
    ctx.screens[kv::Screen::DesktopMail] = kv::createMainForm;
    ctx.screens[kv::Screen::System] = kv::backup::createBackupScreen;
    ctx.screens[kv::Screen::Restore] = kv::backup::createRestoreScreen;
    ctx.screens[kv::Screen::PreBook] = kv::tenancy::createPreBookScreen;
    ctx.screens[kv::Screen::Intimation] = kv::tenancy::createIntimationScreen;
    ctx.screens[kv::Screen::Admission] = kv::tenancy::createAdmissionScreen;
    ctx.screens[kv::Screen::Receipts] = kv::accounts::createRecieptsScreen;
    ctx.screens[kv::Screen::Settlement] = kv::accounts::createSettlementScreen;
    ctx.screens[kv::Screen::Reports] = kv::reports::createReportScreen;
    ctx.screens[kv::Screen::DailyReport] = kv::reports::createDailyReportScreen;
    ctx.screens[kv::Screen::Outbox] = kv::createOutboxScreen;
}

// Works on one raw argument, because main must choose the display platform before QApplication and
// the parser exist. Both spellings of the option count: "--backup" with the file as the next
// argument, and "--backup=FILE".
bool isCommandLineAction(const QByteArray& arg)
{
    return arg == "--backup" || arg.startsWith("--backup=") || kv::messaging_cli::isAction(arg)
        || kv::documents_cli::isAction(arg) || kv::reports_cli::isAction(arg) || kv::outbox_cli::isAction(arg)
        || kv::statement_cli::isAction(arg) || kv::register_cli::isAction(arg);
}

// Must run before the command line is parsed, since the parser ends the program on an option it
// does not know. Options used by several groups are declared here once: the parser refuses a name
// it already has.
void addCommandLineActions(QCommandLineParser& cli)
{
    cli.addOption({QStringLiteral("backup"), QStringLiteral("Write a backup of the database to FILE."),
                   QStringLiteral("FILE")});
    // One --out for the actions that write a file: --document (a PDF; default the Documents
    // folder) and --export-report (a workbook).
    cli.addOption({QStringLiteral("out"), QStringLiteral("The file --document or --export-report writes."),
                   QStringLiteral("FILE")});
    kv::messaging_cli::addOptions(cli);
    kv::outbox_cli::addOptions(cli);
    kv::documents_cli::addOptions(cli);
    kv::reports_cli::addOptions(cli);
    kv::statement_cli::addOptions(cli);
    kv::register_cli::addOptions(cli);
    // One option shared by the imports: show what would be done, write nothing.
    cli.addOption({QStringLiteral("dry-run"),
                   QStringLiteral("With --import-statement or --import-register: print what would be done, "
                                  "write nothing.")});
}

// The parsed counterpart of isCommandLineAction. The shared "out" and "dry-run" are not tested
// here, as they only modify an action.
bool hasCommandLineAction(const QCommandLineParser& cli)
{
    return cli.isSet(QStringLiteral("backup")) || kv::messaging_cli::isSet(cli)
        || kv::documents_cli::isSet(cli) || kv::reports_cli::isSet(cli) || kv::outbox_cli::isSet(cli)
        || kv::statement_cli::isSet(cli) || kv::register_cli::isSet(cli);
}

// Runs one action and returns its result as the exit status. The order of the tests decides when
// several are set: with a backup and a report both asked for, only the backup runs. main has
// opened the database before this call.
int runCommandLineAction(kv::AppContext& ctx, const QCommandLineParser& cli)
{
    if (cli.isSet(QStringLiteral("backup")))
        return kv::backup::runBackupCommand(ctx, cli.value(QStringLiteral("backup")));
    if (kv::messaging_cli::isSet(cli))
        return kv::messaging_cli::run(ctx, cli);
    if (kv::documents_cli::isSet(cli))
        return kv::documents_cli::run(ctx, cli);
    if (kv::reports_cli::isSet(cli))
        return kv::reports_cli::run(ctx, cli);
    if (kv::outbox_cli::isSet(cli)) {
        // This run has no WindowSession to supply a sender, so it makes its own, which lives until
        // the action returns. The report parts are registered before the run so that the sender
        // has them when it starts work.
        kv::OutboxSender sender(ctx);
        kv::reports::registerOutboxParts(ctx, sender);
        return kv::outbox_cli::run(ctx, sender, cli);
    }
    if (kv::statement_cli::isSet(cli))
        return kv::statement_cli::run(ctx, cli);
    if (kv::register_cli::isSet(cli))
        return kv::register_cli::run(ctx, cli);
    // Reached only when no test above matched, for example when a group was added to
    // hasCommandLineAction but not here. main uses the same status for wrong usage.
    return 2;
}

// Needs an open database, as ctx.db is dereferenced without a test. main has already limited
// `beds` to 1 up to kDemoMaxBeds.
int fillDemoData(kv::AppContext& ctx, int beds)
{
    const kv::DemoOptions options = kv::demoHouse(beds, ctx.today());
    std::printf("Filling %s with demo data (%d beds)...\n", qPrintable(ctx.programFolder), beds);
    // Output to a pipe or file is buffered; without the flush this line would appear only once the
    // fill is over.
    std::fflush(stdout);
    // An exception from the fill becomes a message and status 1 here instead of leaving main and
    // aborting the program.
    try {
        const kv::DemoSummary s = kv::fillDemoData(*ctx.db, options);
        std::printf("Demo data: %d rooms with %d beds; %d admissions (%d staying now, %d settled); "
                    "%d advance and %d rent receipts; %d notices of leaving; %d pre-bookings; "
                    "%d birthdays today.\n",
                    s.rooms, s.beds, s.admissions, s.currentTenants, s.settlements, s.advanceReceipts,
                    s.rentReceipts, s.notices, s.preBookings, s.birthdaysToday);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "No demo data was written: %s\n", e.what());
        return 1;
    }
}

} // namespace kvapp
