#include "SheetReader.h"

#include "CsvReader.h"
#include "XlsxReader.h"

#include <QFile>

namespace kv::io {

SheetResult readSheetFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        SheetResult r;
        r.error = QStringLiteral("%1 cannot be opened: %2").arg(path, f.errorString());
        return r;
    }
    // A workbook is a zip archive whatever its name says.
    const bool zip = f.peek(4) == QByteArray("PK\x03\x04", 4);
    f.close();
    return zip ? readXlsxFile(path) : readCsvFile(path);
}

} // namespace kv::io
