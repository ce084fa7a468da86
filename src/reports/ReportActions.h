#pragma once
// Command-line actions of the reports: --export-report NAME (with --from, --to, --search,
// --search-in, --out) writes one report's workbook; --send-daily-report prepares and mails
// the daily report to the owner now.

class QByteArray;
class QCommandLineParser;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::reports_cli {

bool isAction(const QByteArray& arg);
void addOptions(QCommandLineParser& cli);
bool isSet(const QCommandLineParser& cli);
// Prints one summary line; 0 on success, 1 when the work failed, 2 for bad arguments (with
// the reason on standard error).
int run(AppContext& ctx, const QCommandLineParser& cli);

} // namespace kv::reports_cli
