#pragma once
// Where the program's screens and command-line actions are put together.

#include <QByteArray>

class QCommandLineParser;
namespace kv {
class AppContext;
} // namespace kv

namespace kvapp {

void registerScreens(kv::AppContext& ctx);

bool isCommandLineAction(const QByteArray& arg);
void addCommandLineActions(QCommandLineParser& cli);
bool hasCommandLineAction(const QCommandLineParser& cli);
int runCommandLineAction(kv::AppContext& ctx, const QCommandLineParser& cli);

// Fills the installation with the demo house of `beds` beds; prints one summary line.
int fillDemoData(kv::AppContext& ctx, int beds);

} // namespace kvapp
