#pragma once
// --import-statement FILE [--dry-run]: reads a bank or UPI statement and turns its credits
// into receipts without a window. With --dry-run it prints every credit's proposal and writes
// nothing; without it, it saves the strong matches only (one transaction) and leaves the rest
// for the review screen.

class QByteArray;
class QCommandLineParser;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::statement_cli {

bool isAction(const QByteArray& arg);
void addOptions(QCommandLineParser& cli);
bool isSet(const QCommandLineParser& cli);
// Prints the proposals (dry run) or the receipts made, then one summary line; 0 on success,
// 1 when the statement cannot be read or nothing could be saved.
int run(AppContext& ctx, const QCommandLineParser& cli);

} // namespace kv::statement_cli
