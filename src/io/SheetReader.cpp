#include "SheetReader.h"

#include "CsvReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QFileInfo>

namespace kv::io {

SheetResult readSheetFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        SheetResult r;
        r.error = QStringLiteral("%1 cannot be opened: %2").arg(path, f.errorString());
        return r;
    }
    const QByteArray head = f.peek(4096);
    const bool empty = f.size() == 0 || (f.size() <= head.size() && head.trimmed().isEmpty());
    f.close();
    SheetResult r;
    if (empty) {
        r.error = QStringLiteral("The file %1 is empty.").arg(QFileInfo(path).fileName());
        return r;
    }
    // A workbook is a zip archive whatever its name says.
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return readXlsxFile(path);
    // Text has no NUL bytes unless it is UTF-16 with its byte order mark; a picture or a PDF
    // renamed to .csv is no sheet at all.
    const bool utf16 = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    if ((!utf16 && head.contains('\0')) || head.startsWith("%PDF") || head.startsWith("\xFF\xD8\xFF")) {
        r.error = QStringLiteral("%1 is not a CSV or Excel file.").arg(QFileInfo(path).fileName());
        return r;
    }
    return readCsvFile(path);
}

} // namespace kv::io
