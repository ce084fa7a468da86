#include "Workbook.h"

namespace kv::reports {

// Placeholder until the workbook writer is built.
bool writeWorkbook(const Sheet&, const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("Workbook export is not available in this build.");
    return false;
}

QString exportFileName(const QString& folder, const QDateTime& now)
{
    return folder + QStringLiteral("/KV") + now.toString(QStringLiteral("dd-MM-yyyy - hh.mm.ss AP"))
           + QStringLiteral(".xlsx");
}

} // namespace kv::reports
