/*
 * Fills the tables the report tests read and reads finished workbooks back as text. The row
 * helpers give each column a fixed default and pass everything to insert(), so a test states only
 * the values it cares about. readWorkbook() hands the file to a Python script and turns the JSON
 * it prints into rows of strings, which keeps the check independent of the code that wrote the
 * workbook. workbookWriterReady() lets a test skip itself when no workbook can be written.
 */
#pragma once
// A small hand-made data set for the report tests: rows whose right place in each report is
// known, and the workbook reader.

#include "core/Db.h"
#include "reports/Workbook.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>

#include <utility>
#include <vector>

namespace rptest {

using Values = std::vector<std::pair<const char*, QVariant>>;

// Test data only: table and column names are the test's own constants.
inline void insert(kv::Db& db, const char* table, const Values& values)
{
    // Builds one placeholder for each column, so three values give "?, ?, ?". The values are bound
    // in the same order as the columns.
    std::string cols, marks;
    kv::Params params;
    for (const auto& [column, value] : values) {
        cols += (cols.empty() ? "" : ", ") + std::string(column);
        marks += marks.empty() ? "?" : ", ?";
        // Dates go through dateValue() to get the form the database stores; everything else is
        // bound unchanged, including the empty QVariant that stands for "never sent".
        params.push_back(value.typeId() == QMetaType::QDate ? kv::dateValue(value.toDate()) : value);
    }
    db.exec("INSERT INTO " + std::string(table) + " (" + cols + ") VALUES (" + marks + ")", params);
}

inline void business(kv::Db& db, const QString& mailUser, const QString& mailPassword, const QString& owner,
                     const QVariant& lastSent = QVariant())
{
    // Clears the table first, so exactly one business row remains however often this is called.
    db.exec("DELETE FROM PGDetails");
    insert(db, "PGDetails",
           {{"PGName", "Sunrise PG"},
            {"PGAddress", "12, Lake Road"},
            {"PGCity", "Pune"},
            {"PGTel", "020-5550100"},
            {"PGEmail", "desk@sunrise.example"},
            {"PGUsername", mailUser},
            {"PGpassword", mailPassword},
            {"OwnerEmail", owner},
            {"SentEmailDuration", "1"},
            {"EmailSent", "Ok"},
            {"Emailsenton", lastSent}});
}

// The letter carries its leading space, so room "101" with " A" matches the "101 A" used by
// tenants and rents.
inline void bed(kv::Db& db, const QString& room, const QString& letter, const Values& extra = {})
{
    Values v = {{"MasterRoomNo", room}, {"RoomNo", letter}, {"Vacant", "Yes"},
                {"PreBooked", "No"},    {"Rent", "5000"},   {"Advance", "10000"}};
    // A value in `extra` replaces the default of the same name and is added otherwise: {"Vacant",
    // "No"} overwrites "Yes", while "StudentName" is appended. Simply appending both would name
    // the Vacant column twice in the INSERT. The names are C strings, so qstrcmp compares their
    // text and not their addresses.
    for (const auto& e : extra) {
        bool replaced = false;
        for (auto& x : v)
            if (qstrcmp(x.first, e.first) == 0) {
                x.second = e.second;
                replaced = true;
            }
        if (!replaced)
            v.push_back(e);
    }
    insert(db, "RoomGraph", v);
}

inline void tenant(kv::Db& db, const QString& form, const QString& name, const QDate& doj,
                   const QString& status, const QString& bookedBy = "Desk", const QString& room = "101 A")
{
    insert(db, "TenantDetails",
           {{"FormNo", form},
            {"StudentName", name},
            {"DOJ", doj},
            {"Status", status},
            {"BookedBy", bookedBy},
            {"RoomNo", room},
            {"Mobile", "98450" + form},
            {"EmailID", name.toLower().remove(' ') + "@ex.com"}});
}

inline void receipt(kv::Db& db, const QString& serial, const QString& room, const QString& from,
                    const QString& amount, const QDate& paid, const QString& active = "Yes")
{
    // The type is the first two characters of the serial, so "RR 7" is stored with type "RR".
    insert(db, "Reciepts",
           {{"SerialNo", serial},
            {"Type", serial.left(2)},
            {"RoomNo", room},
            {"RecievedFrom", from},
            {"MobileNo", "9000000000"},
            {"Amount", amount},
            {"PaymentDate", paid},
            {"Active", active}});
}

inline void rent(kv::Db& db, const QString& room, const QString& name, const QString& amount,
                 const QDate& due, const QString& status = "Yes")
{
    // The mobile number is the same for every rent, so tests can expect it as a constant in the
    // Due report.
    insert(db, "RepaymentSchedule",
           {{"RoomNo", room},
            {"StudentName", name},
            {"Mobile", "9111111111"},
            {"Rent", amount},
            {"DueDate", due},
            {"Status", status},
            {"Type", "Rent"}});
}

// The cells of a workbook's first sheet, read back with openpyxl: one list per row (rows 1..n),
// each cell as text ("" for an empty cell), plus the sheet name first.
struct WorkbookCells {
    QString sheet;
    std::vector<QStringList> rows;
    // Empty when the workbook was read. Check it before indexing the rows, which stay empty after
    // a failure.
    QString error;
};

inline WorkbookCells readWorkbook(const QString& path)
{
    // Values are turned into the text a test would write: a date becomes "15-Dec-2026", a whole
    // number held as 5000.0 becomes "5000", and an empty cell becomes "".
    static const char* script = R"PY(
import json, sys, datetime
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def text(v):
    if v is None: return ""
    if isinstance(v, datetime.datetime): return v.strftime("%d-%b-%Y")
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
rows = [[text(c) for c in row] for row in ws.iter_rows(values_only=True)]
print(json.dumps({"sheet": ws.title, "rows": rows}))
)PY";
    WorkbookCells out;
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    // This is also false when Python could not be started, so the message covers both cases.
    if (!p.waitForFinished(60000)) {
        out.error = "python3 did not finish";
        return out;
    }
    // If openpyxl or the workbook cannot be loaded, the script ends with a nonzero code and its
    // traceback becomes the error.
    if (p.exitCode() != 0) {
        out.error = QString::fromUtf8(p.readAllStandardError());
        return out;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    out.sheet = o["sheet"].toString();
    for (const QJsonValue& r : o["rows"].toArray()) {
        QStringList cells;
        for (const QJsonValue& c : r.toArray())
            cells << c.toString();
        // Rows are read at the full width of the sheet, so short ones end in empty cells. Those
        // are dropped, but empty cells between filled ones stay and keep the columns in place.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        // A blank row is kept as an empty list, so the indexes still match the rows of the sheet.
        out.rows.push_back(cells);
    }
    return out;
}

// Whether this build writes workbooks at all (the writer may still be a placeholder).
inline bool workbookWriterReady()
{
    // Finds out by really writing a small workbook; the temporary folder and the probe file vanish
    // on return.
    QTemporaryDir dir;
    kv::reports::Sheet s;
    s.title = "t";
    return kv::reports::writeWorkbook(s, dir.filePath("probe.xlsx"));
}

} // namespace rptest
