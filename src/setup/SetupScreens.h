#pragma once
// The setup screens as the program registers them: FrmUserSetup and FrmRoomSetup.

#include <QWidget>

namespace kv {
class AppContext;
} // namespace kv

namespace kv::setup {

QWidget* createUserSetupScreen(AppContext& ctx);
QWidget* createRoomSetupScreen(AppContext& ctx);

} // namespace kv::setup
