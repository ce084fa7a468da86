#pragma once
// One reader for .xlsx workbooks: the first sheet (or a sheet by its name) as text cells.
// Shared strings, inline strings and formula results are read as their text; numbers as
// written (exponent forms spelled out); cells whose style is a date or time format give the
// ISO date ("2026-12-05", with " hh:mm:ss" when the serial carries a time of day). Nothing
// is evaluated and no formula is kept.

#include "Sheet.h"

#include <QDate>
#include <QString>

namespace kv::io {

struct XlsxLimits {
    // The largest part of the workbook that is unpacked (sheet XML, shared strings).
    qint64 maxPartBytes = 256 * 1024 * 1024;
    // The most columns a row may span (a cell reference beyond it is refused).
    int maxColumns = 16384;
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
