#pragma once
// The report layer: the text searches and the fixed reports of the report screen, without
// widgets. The report screen, the daily report to the owner and the command line all fill
// their lists from here.

#include "Workbook.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv {
class Db;
} // namespace kv

namespace kv::reports {

// The "Fast Search" list, in its (sorted) order.
enum class Report {
    Bday,
    Booked,
    Collection,
    Doj,
    Due,
    HowManyBookings,
    Intimation,
    Leaving,
    PreBookingDetails,
    Settlement,
    Vacancy,
};
inline constexpr int kReportCount = 11;

// "Bday", "Booked", ... "Vacancy", in list order.
const QStringList& reportNames();
QString reportName(Report report);
// The report of a name, compared without regard to case; nothing for an unknown name.
std::optional<Report> reportByName(const QString& name);
std::vector<Report> allReports();

// The "Search In" list. None: no field chosen (every tenant of the status; the text unused).
enum class SearchField {
    None,
    BookedBy,
    Doj,
    Email,
    FormNo,
    Insurance,
    Mobile,
    Name,
    Ref,
    RoomNo,
    ArNo,
    RrNo
};

// "Booked By", "DOJ", "Email", "Form No", "Insurance", "Mobile", "Name", "Ref", "Room No",
// "AR No", "RR No".
const QStringList& searchFieldNames();
QString searchFieldName(SearchField field);
// Empty text is None; nothing for a name not in the list.
std::optional<SearchField> searchFieldByName(const QString& name);

// The status filter: "&Live" (true) or "Close&d" (false).
struct StatusFilter {
    bool live = true;
    QString tenantStatus() const { return live ? QStringLiteral("Active") : QStringLiteral("De-Activate"); }
    QString flag() const { return live ? QStringLiteral("Yes") : QStringLiteral("No"); }
};

struct ListColumn {
    QString header;
    int width = 1000; // twips
    CellKind kind = CellKind::Text;
};

// One filled result list: the headers over the rows, each row one text per column.
struct ReportList {
    std::vector<ListColumn> columns;
    CellTable rows;
    // False when a read failed: the rows are those filled before the failure.
    bool ok = true;
    QString error;
    // The Due report's range end (the last day of the month); invalid for the others.
    QDate dueRangeEnd;

    QStringList headers() const;
};

// What a report reads besides its own tables.
struct ReportInput {
    QDate today;
    QDate from; // inclusive
    QDate to; // inclusive
    StatusFilter status;
    // The bed list (GetMSCValues, loadBedList); only "Due" uses it.
    std::vector<QString> beds;
};

// The column sets of the lists.
std::vector<ListColumn> tenantColumns();
std::vector<ListColumn> bedColumns();
std::vector<ListColumn> reportColumns(Report report);

// GetMSCValues: every bed's full bed number, ordered by room and bed.
std::vector<QString> loadBedList(Db& db);

// GetNewPartyDetails: the text search. The text is matched literally ("%" and "_" match
// only themselves), inside the chosen column, without regard to case.
ReportList runSearch(Db& db, SearchField field, const QString& text, StatusFilter status);

// gETfASTSearchDeta: one report.
ReportList runReport(Db& db, Report report, const ReportInput& input);

// The list as a sheet for the workbook writer.
Sheet toSheet(const ReportList& list, const QString& title);

// The text a LIKE pattern needs so that "%", "_" and "\" match only themselves, between two
// "%" wildcards (used with ESCAPE '\').
QString containsPattern(const QString& text);

} // namespace kv::reports
