/*
 * Carries out the --document action of the command line. isAction recognises the argument in its
 * raw form, addOptions declares it to the parser, isSet asks the parsed result, and run does the
 * work. run turns the KIND text into a document kind, checks that there is one key and passes both
 * to makeStoredDocument. Results go to stdout and failures to stderr, with exit code 1 for work
 * that failed and 2 for a wrong call.
 */
#include "DocumentCommand.h"

#include "Documents.h"

#include "core/AppContext.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

namespace kv::documents_cli {

namespace {
const QString kDocument = QStringLiteral("document");
const QString kOut = QStringLiteral("out");
} // namespace

// Tests a raw argument, so it needs no parser. Both --document and --document=receipt match, while
// --documents does not, because the prefix test includes the equals sign.
bool isAction(const QByteArray& arg) { return arg == "--document" || arg.startsWith("--document="); }

void addOptions(QCommandLineParser& cli)
{
    cli.addOption(
        {kDocument,
         QStringLiteral(
             "Make the document of a stored record: KIND is application (KEY: the form "
             "number), receipt (KEY: AR0012 or RR0012) or settlement (KEY: \"<bed>|<yyyy-MM-dd>\", "
             "the bed and the settlement day). KIND templates writes the built-in layouts to DIR/Templates "
             "for editing."),
         QStringLiteral("KIND")});
}

bool isSet(const QCommandLineParser& cli) { return cli.isSet(kDocument); }

int run(AppContext& ctx, const QCommandLineParser& cli)
{
    const QString kindText = cli.value(kDocument).trimmed().toLower();
    // Handled before the kinds below because it takes no key and has no DocumentKind.
    if (kindText == QLatin1String("templates")) {
        // Copies of the built-in layouts for the operator to edit; existing files are kept.
        QString error;
        if (!documents::writeDefaultTemplates(ctx.programFolder, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("Templates ready to edit in %s\n",
                    qPrintable(QDir::toNativeSeparators(
                        QDir(ctx.programFolder).filePath(QStringLiteral("Templates")))));
        return 0;
    }
    documents::DocumentKind kind;
    if (kindText == QLatin1String("application"))
        kind = documents::DocumentKind::Application;
    else if (kindText == QLatin1String("receipt"))
        kind = documents::DocumentKind::Receipt;
    else if (kindText == QLatin1String("settlement"))
        kind = documents::DocumentKind::Settlement;
    else {
        std::fprintf(stderr, "Unknown document \"%s\": use application, receipt or settlement.\n",
                     qPrintable(cli.value(kDocument)));
        return 2;
    }
    const QStringList args = cli.positionalArguments();
    // A key of nothing but spaces counts as missing. A key that holds a space must be quoted in
    // the shell, or it arrives as two arguments and ends here with code 2.
    if (args.size() != 1 || args.first().trimmed().isEmpty()) {
        std::fprintf(stderr, "Name the %s to make after --document %s (one key).\n",
                     qPrintable(documents::documentWord(kind)), qPrintable(kindText));
        return 2;
    }
    const documents::DocumentResult r = documents::makeStoredDocument(ctx, kind, args.first(), cli.value(kOut));
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    QString word = documents::documentWord(kind);
    word[0] = word[0].toUpper();
    std::printf("%s %s written to %s\n", qPrintable(word), qPrintable(args.first().trimmed()),
                qPrintable(QDir::toNativeSeparators(r.path)));
    return 0;
}

} // namespace kv::documents_cli
