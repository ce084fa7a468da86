#pragma once
class QApplication;
namespace kv {
// One look for every screen: font family, colours, buttons and fields.
void applyAppStyle(QApplication& app);
} // namespace kv
