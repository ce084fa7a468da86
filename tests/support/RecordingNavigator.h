#pragma once
// A navigator without a main window: it records the status bar's operation texts, the screens
// asked for and how often the board was shown again.

#include "core/AppContext.h"

#include <QStringList>

#include <vector>

namespace kvtest {

struct RecordingNavigator final : kv::Navigator {
    QStringList operations;
    std::vector<kv::Screen> opened;
    int homeShown = 0;
    bool screensOpen = false; // what open() and canOpen() answer

    void showHome() override { ++homeShown; }
    bool open(kv::Screen s) override
    {
        opened.push_back(s);
        return screensOpen;
    }
    bool canOpen(kv::Screen) const override { return screensOpen; }
    void setOperation(const QString& text) override { operations << text; }
    QWidget* frame() override { return nullptr; }
    QString last() const { return operations.isEmpty() ? QString() : operations.last(); }
};

} // namespace kvtest
