#pragma once
// Finding a tenant on the board: which bed rows a typed text points at.

#include "BoardRules.h"

#include <QString>

#include <vector>

namespace kv::board {

// The rows (indexes into `rows`, in grid order) that `text` finds: part of the tenant's or the
// pre-booker's name, part of either one's mobile number, or the start of a full bed number,
// all without regard to case. Blanks inside a bed number do not count, so "101a" and "101 A"
// both find bed "101 A" and "101" finds every bed of room 101. Blank text finds nothing.
std::vector<int> findBeds(const std::vector<BoardRow>& rows, const QString& text);

} // namespace kv::board
