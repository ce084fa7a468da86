#include "Screens.h"

#include "board/FrmItems.h"
#include "core/AppContext.h"
#include "core/CredentialScreens.h"
#include "setup/SetupScreens.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kvapp {

void registerScreens(kv::AppContext& ctx)
{
    ctx.screens[QStringLiteral("frmUser")] = kv::createUserNameScreen;
    ctx.screens[QStringLiteral("frmPass")] = kv::createPasswordScreen;
    ctx.screens[QStringLiteral("FrmUserSetup")] = kv::setup::createUserSetupScreen;
    ctx.screens[QStringLiteral("FrmRoomSetup")] = kv::setup::createRoomSetupScreen;
    ctx.screens[QStringLiteral("FrmItems")] = [](kv::AppContext& c) { return new kv::board::FrmItems(c); };
}

bool isCommandLineAction(const QByteArray&) { return false; }

void addCommandLineActions(QCommandLineParser&) {}

bool hasCommandLineAction(const QCommandLineParser&) { return false; }

int runCommandLineAction(kv::AppContext&, const QCommandLineParser&) { return 2; }

int fillDemoData(kv::AppContext&)
{
    std::fprintf(stderr, "The demo data generator is not part of this build.\n");
    return 2;
}

} // namespace kvapp
