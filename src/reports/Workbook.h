#pragma once
// The workbook export (Data_Export): one sheet "Student Info" with the title in A1, the
// headers in row 2, row 3 empty and the rows from row 4, written with libxlsxwriter.

#include "core/CellRow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace kv::reports {

// How a column's cells are stored: text always stays text (never a formula); numbers and
// dates are stored typed so the owner can add them up and sort them.
enum class CellKind { Text, Number, Date };

struct Sheet {
    QString title;
    QStringList headers;
    std::vector<CellKind> kinds; // one per header; missing entries count as Text
    CellTable rows; // the list's texts, in list order
    std::vector<bool> skipped; // rows ticked in the list (not written); may be empty
};

// The export's title: "Result for Searched Text -  " (two trailing blanks), one more blank,
// the search box's text, then directly the report's name.
QString exportTitle(const QString& searchText, const QString& reportName);

// Writes the workbook through a temporary file renamed into place. False with a reason.
bool writeWorkbook(const Sheet& sheet, const QString& path, QString* error = nullptr);

// "KV13-12-2026 - 09.30.15 PM.xlsx" in `folder`.
QString exportFileName(const QString& folder, const QDateTime& now);

// The name used when no export folder is known: "KV - <search text><report> 13-12-2026 -
// 09.30.15 PM.xlsx" in the program folder, made safe (the search text is the operator's).
// Empty when no safe name inside the folder can be made.
QString exportFileName(const QString& programFolder, const QString& searchText, const QString& reportName,
                       const QDateTime& now);

} // namespace kv::reports
