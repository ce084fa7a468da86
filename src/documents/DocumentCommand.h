#pragma once
// The reprint from the command line: `--document application|receipt|settlement KEY
// [--out FILE.pdf]` makes the document of a stored record without a window.

class QByteArray;
class QCommandLineParser;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::documents_cli {

bool isAction(const QByteArray& arg);
void addOptions(QCommandLineParser& cli);
bool isSet(const QCommandLineParser& cli);
// Prints one line: where the document went (0), or why there is none (non-zero).
int run(AppContext& ctx, const QCommandLineParser& cli);

} // namespace kv::documents_cli
