/*
 * Runs the statement import from the command line: it reads the file, matches its credits to
 * tenants and saves receipts for the strong matches. run takes the credits from readStatement to
 * StatementMatcher, sorts the proposals into four counts and passes the accepted lines to
 * saveStatementReceipts. A dry run stops before that save and prints the proposals instead.
 * Results go to standard output and errors to standard error. The parser must have been through
 * addOptions before isSet or run looks at it.
 */
#include "StatementCommand.h"

#include "ReceiptHandOver.h"
#include "StatementMatch.h"
#include "StatementReceipts.h"

#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/Outbox.h"
#include "messaging/MessageText.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kv::statement_cli {
namespace {

const QString kImport = QStringLiteral("import-statement");
// Only read here: addOptions does not declare it, so the parser given to run must already know it.
const QString kDryRun = QStringLiteral("dry-run");

// The state is looked at before the strength, so a credit already receipted or left for the
// operator is never shown as strong or weak.
QString strengthWord(const accounts::Proposal& p)
{
    switch (p.state) {
    case accounts::MatchState::AlreadyReceipted:
        return QStringLiteral("receipted");
    case accounts::MatchState::LeftForOperator:
        return QStringLiteral("left");
    case accounts::MatchState::Proposed:
        break;
    }
    return p.strength == accounts::MatchStrength::Strong ? QStringLiteral("strong") : QStringLiteral("weak");
}

void printProposal(const accounts::Proposal& p)
{
    // One line of tab-separated fields, with "-" for an empty bed or tenant so that the columns
    // keep their places. The series is shown only with a bed. The texts go into one arg call, so a
    // "%3" inside a name or reason is not taken for a placeholder.
    const QString line = QStringLiteral("row %1\t%2\t%3\t%4\t%5\t%6\t%7\t%8")
                             .arg(p.line.row)
                             .arg(dates::screen(p.line.date), money::text(p.line.amount),
                                  p.bed.isEmpty() ? QStringLiteral("-") : p.bed,
                                  p.tenant.isEmpty() ? QStringLiteral("-") : p.tenant,
                                  p.bed.isEmpty() ? QStringLiteral("-") : accounts::seriesType(p.kind),
                                  strengthWord(p), p.reason);
    std::printf("%s\n", qPrintable(line));
}

// A line that gives no receipt, and why: never left out without a word.
void printAside(const accounts::AsideLine& a)
{
    const QString line = QStringLiteral("row %1\t%2\t%3\tno receipt: %4")
                             .arg(a.row)
                             .arg(a.date.isEmpty() ? QStringLiteral("-") : a.date,
                                  a.amount.isEmpty() ? QStringLiteral("-") : a.amount, a.reason);
    std::printf("%s\n", qPrintable(line));
}

} // namespace

// Tests a raw argument without a parser, in both the "--import-statement FILE" and
// "--import-statement=FILE" forms. The name is written out again here and has to stay in step with
// kImport.
bool isAction(const QByteArray& arg)
{
    return arg == "--import-statement" || arg.startsWith("--import-statement=");
}

void addOptions(QCommandLineParser& cli)
{
    cli.addOption(
        {kImport, QStringLiteral("Turn the credits of a bank or UPI statement (CSV or .xlsx) into receipts."),
         QStringLiteral("FILE")});
}

bool isSet(const QCommandLineParser& cli) { return cli.isSet(kImport); }

// Returns 1 when the statement cannot be read or matched or the receipts cannot be saved, and 0
// otherwise, also after a dry run or when handing over some receipts failed.
int run(AppContext& ctx, const QCommandLineParser& cli)
{
    const QString path = cli.value(kImport);
    const accounts::Statement st = accounts::readStatement(path);
    if (!st.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(st.error));
        return 1;
    }
    // Loads the settings only when they are not there yet, since the save below needs them.
    if (!ctx.settings.loaded)
        ctx.settings = SettingsSnapshot::load(*ctx.db, ctx.secrets.passwordKey);
    std::vector<accounts::Proposal> proposals;
    try {
        const accounts::StatementMatcher matcher(*ctx.db, ctx.today());
        proposals = matcher.matchAll(st.credits);
    } catch (const DbError& e) {
        std::fprintf(stderr, "The statement cannot be matched: %s\n", e.what());
        return 1;
    }
    int strong = 0, weak = 0, left = 0, receipted = 0;
    std::vector<accounts::AcceptedLine> accepted;
    for (const accounts::Proposal& p : proposals) {
        if (p.state == accounts::MatchState::AlreadyReceipted) {
            ++receipted;
        } else if (p.state == accounts::MatchState::LeftForOperator) {
            ++left;
        } else if (p.strength == accounts::MatchStrength::Strong) {
            ++strong;
            // Only a proposed strong match gets here. Weak ones are counted but not saved, because
            // nobody confirms them on the command line.
            accepted.push_back({p.line, p.bed, p.kind});
        } else {
            ++weak;
        }
    }
    // Built before the dry run branches off, so both endings report the same figures.
    const QString counts =
        QStringLiteral("%1 credits: %2 strong, %3 weak, %4 left for the operator, %5 already "
                       "receipted; %6 lines give no receipt (listed); %7 debits and %8 balance or total rows")
            .arg(st.credits.size())
            .arg(strong)
            .arg(weak)
            .arg(left)
            .arg(receipted)
            .arg(st.aside.size())
            .arg(st.debits)
            .arg(st.skipped);
    if (!st.dateNote.isEmpty())
        std::printf("%s\n", qPrintable(st.dateNote));
    for (const accounts::AsideLine& a : st.aside)
        printAside(a);
    if (cli.isSet(kDryRun)) {
        for (const accounts::Proposal& p : proposals)
            printProposal(p);
        std::printf("Dry run, nothing written. %s.\n", qPrintable(counts));
        return 0;
    }
    accounts::StatementSave saved;
    // Gathers the messages of all the receipts in one Outbox and stores them together. It holds
    // ctx by reference, so it must not be kept beyond this call of run.
    const auto storeMessages = [&ctx](const std::vector<accounts::SavedReceipt>& receipts) {
        const QString signature = AutoTextLoa(*ctx.db);
        Outbox outbox(ctx.clock->now());
        for (const accounts::SavedReceipt& r : receipts)
            accounts::addReceiptMessages(ctx, r, signature, outbox);
        outbox.store(*ctx.db);
    };
    try {
        saved = accounts::saveStatementReceipts(*ctx.db, accepted, ctx.settings, ctx.today(), storeMessages);
    } catch (const DbError& e) {
        std::fprintf(stderr, "No receipt was saved: %s\n", e.what());
        return 1;
    }
    // A refusal without an exception is reported through saved.error, so both this test and the
    // catch above are needed.
    if (!saved.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.error));
        return 1;
    }
    for (const accounts::SavedReceipt& r : saved.receipts)
        std::printf("%s\t%s\t%s\t%s\t%s\n", qPrintable(r.serialNo), qPrintable(dates::screen(r.paymentDate)),
                    qPrintable(r.amount), qPrintable(r.bed), qPrintable(r.name));
    // Comes after the save has succeeded. A failure here is printed, but the receipts stay saved
    // and the exit code stays 0.
    const accounts::HandOverResult handed = accounts::handOverReceipts(ctx, saved.receipts);
    for (const QString& f : handed.failures)
        std::fprintf(stderr, "%s\n", qPrintable(f));
    std::printf("%d receipts saved from %s (strong matches only). %s.\n", int(saved.receipts.size()),
                qPrintable(path), qPrintable(counts));
    return 0;
}

} // namespace kv::statement_cli
