#pragma once
// Reading the files the program wrote with outside tools: PDFs through pdftotext, workbooks
// through openpyxl (Debian's python3), so a test sees what the owner's programs would see.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace reporttest {

// The text of a PDF in reading order, or an empty string when pdftotext failed.
inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number of pages pdfinfo reports.
inline int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000))
        return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The workbook as JSON: {"sheets": [...], "cells": {"A1": {"t": type, "v": value, "bold":..,
// "size":.., "underline":.., "fmt":..}}, "widths": {"A": w}, "max_row": n}.
inline QJsonObject workbook(const QString& xlsx, QString* error = nullptr)
{
    static const char* script = R"PY(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        v = c.value
        if isinstance(v, (datetime.datetime, datetime.date)):
            v = v.strftime('%Y-%m-%d')
        cells[c.coordinate] = {'t': c.data_type, 'v': v, 'bold': bool(c.font.b),
                               'size': float(c.font.sz or 0), 'underline': c.font.u or '',
                               'fmt': c.number_format, 'date': c.is_date}
widths = {k: d.width for k, d in ws.column_dimensions.items()}
print(json.dumps({'sheets': wb.sheetnames, 'cells': cells, 'widths': widths, 'max_row': ws.max_row}))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), xlsx});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace reporttest
