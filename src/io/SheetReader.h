#pragma once
// Reads a sheet from a file of either kind: a workbook when the file is a zip archive (the
// .xlsx form), CSV text otherwise.

#include "Sheet.h"

#include <QString>

namespace kv::io {

SheetResult readSheetFile(const QString& path);

} // namespace kv::io
