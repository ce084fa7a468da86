/*
 * Sends or lists stored messages from the command line. isAction() tests a raw argument and needs
 * no parser; addOptions() must have registered both options, and the parser must have parsed,
 * before isSet() or run() ask it. run() sends first and lists second, so with both options the
 * list shows what the sending pass left.
 */
#include "OutboxCommands.h"

#include "OutboxSender.h"

#include "core/AppContext.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kv {
namespace {
const QString kSendPending = QStringLiteral("send-pending");
const QString kList = QStringLiteral("outbox");
} // namespace

QString sendPendingLine(int sent, int pending, int failed)
{
    return QStringLiteral("Outbox: %1 sent, %2 still pending, %3 failed.").arg(sent).arg(pending).arg(failed);
}

QStringList outboxListing(Db& db)
{
    QStringList lines;
    for (const OutboxRow& r : outbox::openRows(db)) {
        QStringList cols{QString::number(r.id),
                         r.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         channelName(r.channel),
                         r.recipient,
                         stateName(r.state),
                         QStringLiteral("%1 tries").arg(r.attempts),
                         r.summary()};
        // A message not yet tried shows no next try, even when one is stored.
        if (r.state == OutboxState::Pending && r.nextTry.isValid() && r.attempts > 0)
            cols << QStringLiteral("next try ") + r.nextTry.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // simplified() folds line breaks in the error into blanks, so one message stays one line.
        if (!r.lastError.isEmpty())
            cols << r.lastError.simplified();
        lines << cols.join(QStringLiteral("  |  "));
    }
    return lines;
}

namespace outbox_cli {

bool isAction(const QByteArray& arg) { return arg == "--send-pending" || arg == "--outbox"; }

void addOptions(QCommandLineParser& cli)
{
    cli.addOption({kSendPending, QStringLiteral("Send the stored messages that are due, then exit.")});
    cli.addOption({kList, QStringLiteral("List the messages that wait to be sent or failed.")});
}

bool isSet(const QCommandLineParser& cli) { return cli.isSet(kSendPending) || cli.isSet(kList); }

int run(AppContext& ctx, OutboxSender& sender, const QCommandLineParser& cli)
{
    if (!ctx.db)
        return 1;
    // The SMS channel takes its gateway template from ctx.settings, so they are loaded before the
    // pass; settings already loaded are kept.
    if (!ctx.settings.loaded)
        ctx.settings = SettingsSnapshot::load(*ctx.db, ctx.secrets.passwordKey);
    int status = 0;
    try {
        if (cli.isSet(kSendPending)) {
            const OutboxSender::PassResult pass = sender.sendDueNow();
            // The sent figure counts this pass alone, while pending and failed come from the
            // store: with 3 sent now and 1 failed last week the status is 1.
            const outbox::Counts left = outbox::counts(*ctx.db);
            std::printf("%s\n", qPrintable(sendPendingLine(pass.sent, left.pending, left.failed)));
            status = left.failed == 0 ? 0 : 1;
        }
        if (cli.isSet(kList)) {
            const QStringList lines = outboxListing(*ctx.db);
            for (const QString& line : lines)
                std::printf("%s\n", qPrintable(line));
            const outbox::Counts c = outbox::counts(*ctx.db);
            std::printf("Outbox: %d pending, %d failed.\n", c.pending, c.failed);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "The outbox could not be read: %s\n", e.what());
        status = 1;
    }
    std::fflush(stdout);
    return status;
}

} // namespace outbox_cli
} // namespace kv
