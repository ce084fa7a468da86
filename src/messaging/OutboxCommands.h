#pragma once
// Command-line actions on the outbox, for an installation where the program is not left open:
// --send-pending sends what is due and prints one line; --outbox lists what waits or failed.

#include <QString>

class QByteArray;
class QCommandLineParser;

namespace kv {
class AppContext;
class Db;
class OutboxSender;

namespace outbox_cli {
bool isAction(const QByteArray& arg);
void addOptions(QCommandLineParser& cli);
bool isSet(const QCommandLineParser& cli);
// --send-pending: 0 when the outbox holds no failed message afterwards, 1 otherwise.
// --outbox: 0 (1 when the database cannot be read). `sender` is set up by the caller.
int run(AppContext& ctx, OutboxSender& sender, const QCommandLineParser& cli);
} // namespace outbox_cli

// "Outbox: 3 sent, 1 still pending, 0 failed."
QString sendPendingLine(int sent, int pending, int failed);
// The lines of --outbox: one per pending, sending or failed message, oldest first.
QStringList outboxListing(Db& db);

} // namespace kv
