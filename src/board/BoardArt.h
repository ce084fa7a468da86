#pragma once
// The board's small pictures, drawn by the program: the bed in front of each grid row and
// the birthday cake beside the birthday ticker.

#include <QPixmap>

namespace kv::board {

QPixmap bedPicture(int size = 16);
QPixmap cakePicture(int size = 28);

} // namespace kv::board
