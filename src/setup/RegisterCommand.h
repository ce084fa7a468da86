#pragma once
// The register import without a window: --import-register FILE [--dry-run] prints the
// preview, one line per row, and imports only a register without problem rows.

class QByteArray;
class QCommandLineParser;
class QString;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::register_cli {

// The file the columns assigned at earlier imports are remembered in.
QString layoutsFile(const AppContext& ctx);

bool isAction(const QByteArray& arg);
void addOptions(QCommandLineParser& cli);
bool isSet(const QCommandLineParser& cli);
// 0: imported (or, with --dry-run, a register without problem rows); 1: a row has a problem,
// the file could not be read or the database failed (nothing was written).
int run(AppContext& ctx, const QCommandLineParser& cli);

} // namespace kv::register_cli
