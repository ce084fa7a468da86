/*
 * Runs the register import from the command line and turns its outcome into an exit code. run()
 * reads the sheet, guesses a layout, lets a remembered layout replace the guess, and prints the
 * preview of importRegister(). The layout is stored again after a real import.
 */
#include "RegisterCommand.h"

#include "RegisterImport.h"

#include "core/AppContext.h"
#include "io/SheetReader.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kv::register_cli {

namespace {
const QString kImport = QStringLiteral("import-register");
const QString kDryRun = QStringLiteral("dry-run");
} // namespace

QString layoutsFile(const AppContext& ctx) { return ctx.path(QStringLiteral("/RegisterLayouts.ini")); }

bool isAction(const QByteArray& arg)
{
    // Looks at one raw argument, before a parser exists, in both forms: the option alone or with
    // "=FILE" attached. A longer name such as "--import-registers" does not match.
    return arg == "--import-register" || arg.startsWith("--import-register=");
}

void addOptions(QCommandLineParser& cli)
{
    cli.addOption({kImport,
                   QStringLiteral("Import the rooms, tenants and balances of a register (CSV or .xlsx); "
                                  "only a register without problem rows is imported."),
                   QStringLiteral("FILE")});
}

bool isSet(const QCommandLineParser& cli) { return cli.isSet(kImport); }

int run(AppContext& ctx, const QCommandLineParser& cli)
{
    const QString path = cli.value(kImport);
    const io::SheetResult read = io::readSheetFile(path);
    if (!read.ok) {
        std::fprintf(stderr, "The register %s could not be read: %s\n", qPrintable(path),
                     qPrintable(read.error));
        return 1;
    }
    const setup::SheetRows& sheet = read.rows;
    setup::RegisterLayout layout = setup::guessLayout(sheet);
    // The result can be ignored: a failed recall leaves the guessed columns as they are.
    setup::recallLayout(layoutsFile(ctx), layout);
    setup::RegisterImportOptions options;
    options.today = ctx.today();
    options.commit = !cli.isSet(kDryRun);
    const setup::RegisterImportResult result =
        setup::importRegister(*ctx.db, ctx.settings, sheet, layout, options);
    for (const QString& line : result.previewLines())
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    if (result.committed)
        setup::rememberLayout(layoutsFile(ctx), layout);
    // A wanted import that was not committed gives 1, even for a sheet without rows; a dry run
    // needs only a result without problems.
    return result.ok() && (result.committed || !options.commit) ? 0 : 1;
}

} // namespace kv::register_cli
