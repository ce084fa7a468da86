#pragma once
// One reader for .xlsx workbooks: the first sheet (or a sheet by its name) as text cells.
// Shared strings, inline strings and formula results are read as their text; numbers as
// written (exponent forms spelled out); cells whose style is a date or time format give the
// ISO date ("2026-12-05", with " hh:mm:ss" when the serial carries a time of day). Nothing
// is evaluated and no formula is kept. Rows and cells after the last value (formatted but
// empty) are not part of the sheet.

#include "Sheet.h"

#include <QDate>
#include <QString>

namespace kv::io {

// What a workbook may hold to be read. The sheet is built as rows of cells whose positions
// mean columns, so a cell far to the right or far down costs every cell before it: these
// bounds keep what is built (under 200 MB for any workbook they let through) to what a
// statement or a register can be, and a workbook beyond them is refused with what to do.
struct XlsxLimits {
    // The largest part of the workbook that is unpacked (sheet XML, shared strings); parts are
    // read as a stream, never held whole.
    qint64 maxPartBytes = 256 * 1024 * 1024;
    // The most columns a row may span (a cell reference beyond it is refused).
    int maxColumns = 16384;
    // The last row that may hold a value.
    int maxRows = 200000;
    // The most cells built: every row and every cell up to a row's last value (the blank ones
    // between values included), and every shared string of the workbook.
    qint64 maxCells = 1000000;
    // The most characters of text kept, shared strings and cell values together.
    qint64 maxTextChars = 16 * 1024 * 1024;
};

// `sheetName` empty: the first sheet of the workbook.
SheetResult readXlsxFile(const QString& path, const QString& sheetName = QString(),
                         const XlsxLimits& limits = XlsxLimits());

// The date an Excel serial stands for (1900 date system; serial 60, the calendar's
// non-existent 29-Feb-1900, is taken as 1-Mar-1900). Invalid for serials below 1.
QDate excelSerialDate(double serial);

// The zero-based column of a cell reference ("A1" -> 0, "AB12" -> 27); -1 when unreadable.
int columnOfReference(QStringView reference);

} // namespace kv::io
