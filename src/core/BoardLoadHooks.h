#pragma once
// What the occupancy board hands to the day's automatic work at the end of its load: the
// birthday ticker with its cake pictures, and the load window's bar.

#include <QWidget>

#include <array>
#include <functional>

namespace kv {
class AXScrolling;

struct BoardLoadHooks {
    // Today's birthdays: its text, scrolling and visibility are the birthday work's to set.
    AXScrolling* birthdayTicker = nullptr;
    // The four cake pictures beside the birthday ticker; hidden until someone has a birthday.
    std::array<QWidget*, 4> cakes{};
    // Moves the board's load window: 75 after the birthday ticker, 85 after the greetings.
    // The board itself sets 95 and 100 once the hook returns.
    std::function<void(int)> setProgress;
};

} // namespace kv
