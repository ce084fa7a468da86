#pragma once
// A sheet as the readers give it: rows of text cells, top to bottom, left to right. A row
// keeps its blank cells in place so that a column index means the same column on every row;
// rows may be of different lengths (a missing cell reads as empty).

#include <QString>
#include <QStringList>

#include <vector>

namespace kv::io {

using Sheet = std::vector<QStringList>;

// The text of a cell, empty when the row is shorter.
inline QString cell(const QStringList& row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}

// The outcome of reading a file: the sheet, or why it could not be read.
struct SheetResult {
    bool ok = false;
    QString error;
    Sheet rows;
};

} // namespace kv::io
