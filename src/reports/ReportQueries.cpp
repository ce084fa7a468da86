#include "ReportQueries.h"

#include "accounts/Dues.h"
#include "accounts/Receipts.h"
#include "core/Dates.h"
#include "core/Db.h"
#include "core/Money.h"

#include <algorithm>

namespace kv::reports {
namespace {

// Ties keep the order the rows were written in, so two runs give the same list.
constexpr const char* kBedList =
    "SELECT MasterRoomNo, RoomNo FROM RoomGraph ORDER BY MasterRoomNo, RoomNo, rowid";

// The list queries name their table, filter and order; fill() reads only the columns the
// list shows (a tenant row holds nearly sixty, the list ten).
//
// The live lists (tenants "Active", receipts "Yes") name their flag in the text: SQLite then
// reads the partial indexes that hold only the live rows with every column the lists show
// (IX_TenantDetails_Live, IX_Reciepts_LiveNumber), never the years of closed records.
struct SearchQuery {
    SearchField field;
    const char* name;
    const char* column; // the searched column; null: no query of its own
    bool date = false; // the column holds a stored date (yyyy-MM-dd)
    bool receipts = false; // a receipt search, else a tenant search
};

// Each searchable column has its own entry; the column never comes from the operator.
constexpr SearchQuery kSearches[] = {
    {SearchField::BookedBy, "Booked By", "BookedBy"},
    {SearchField::Doj, "DOJ", "DOJ", true},
    {SearchField::Email, "Email", "EmailID"},
    {SearchField::FormNo, "Form No", "FormNo"},
    {SearchField::Insurance, "Insurance", "MedicalInsurance"},
    {SearchField::Mobile, "Mobile", "Mobile"},
    {SearchField::Name, "Name", "StudentName"},
    {SearchField::Ref, "Ref", "Reference"},
    {SearchField::RoomNo, "Room No", "RoomNo"},
    {SearchField::ArNo, "AR No", "SerialNo", false, true},
    {SearchField::RrNo, "RR No", "SerialNo", false, true},
};

// The FROM part of a search (column empty: every tenant of the status). The status is bound
// as the last parameter unless the list is the live one.
std::string searchFrom(const char* column, bool receipts, bool live)
{
    std::string sql = receipts ? "FROM Reciepts WHERE " : "FROM TenantDetails WHERE ";
    if (column)
        sql += std::string(column) + " LIKE ? ESCAPE '\\' AND ";
    if (receipts)
        // Receipts by series, then by number: "RR 9999" before "RR 10000". A number is given
        // once per series, so this is the order of the receipts' number indexes and nothing
        // is sorted (ending the order on rowid had SQLite sort every live receipt again).
        return sql + (live ? "Active = 'Yes'" : "Active = ?") + " ORDER BY Type, SerialNumber, SerialNo";
    return sql + (live ? "Status = 'Active'" : "Status = ?") + " ORDER BY StudentName, rowid";
}

constexpr const char* kBirthdaysToday =
    "FROM BDayDetails WHERE BMonth = ? AND BDay = ? ORDER BY BdayName, rowid";
constexpr const char* kBookingsByBooker =
    "FROM TenantDetails WHERE DOJ BETWEEN ? AND ? ORDER BY BookedBy, rowid";
constexpr const char* kBookingsByName =
    "FROM TenantDetails WHERE DOJ BETWEEN ? AND ? ORDER BY StudentName, rowid";
// An opening balance brought in from a register records money paid before the program: it
// was never collected on the day it was written, so the collection leaves it out.
constexpr const char* kCollection = "FROM Reciepts WHERE PaymentDate BETWEEN ? AND ? "
                                    "AND (Narration IS NULL OR Narration <> ?) ORDER BY RecievedFrom, rowid";
constexpr const char* kCollectedAmounts = "SELECT Amount FROM Reciepts WHERE PaymentDate BETWEEN ? AND ? "
                                          "AND (Narration IS NULL OR Narration <> ?) AND Active = 'Yes'";
constexpr const char* kSettlements =
    "FROM Settelements WHERE ChequeDate BETWEEN ? AND ? ORDER BY RoomNo, rowid";
constexpr const char* kBedsOfVacancy = "FROM RoomGraph WHERE Vacant = ? ORDER BY MasterRoomNo, RoomNo, rowid";
constexpr const char* kBedsIntimated =
    "FROM RoomGraph WHERE IntimatedOn BETWEEN ? AND ? ORDER BY IntimatedOn, rowid";
constexpr const char* kBedsLeaving =
    "FROM RoomGraph WHERE LeavingOn BETWEEN ? AND ? ORDER BY LeavingOn, rowid";
constexpr const char* kBedsPreBooked =
    "FROM RoomGraph WHERE PreBooked = ? AND WillJoin BETWEEN ? AND ? ORDER BY WillJoin, rowid";

const QStringList kReportNames = {
    QStringLiteral("Bday"),       QStringLiteral("Booked"),  QStringLiteral("Collection"),
    QStringLiteral("DOJ"),        QStringLiteral("Due"),     QStringLiteral("How Many Bookings"),
    QStringLiteral("Intimation"), QStringLiteral("Leaving"), QStringLiteral("PreBooking Details"),
    QStringLiteral("Settlement"), QStringLiteral("Vacancy"),
};

// How one cell is read from its row.
struct Source {
    const char* column;
    const char* second = nullptr; // a column whose text directly follows the first
};

struct ColumnDef {
    const char* header;
    int width;
    CellKind kind;
    Source source;
};

using Defs = std::vector<ColumnDef>;

const Defs& tenantDefs()
{
    static const Defs d = {
        {"Form No", 1000, CellKind::Text, {"FormNo"}},
        {"Room No", 1000, CellKind::Text, {"RoomNo"}},
        {"Name", 2000, CellKind::Text, {"StudentName"}},
        {"DOJ", 1200, CellKind::Date, {"DOJ"}},
        {"DOB", 1200, CellKind::Date, {"DOB"}},
        {"Email", 1500, CellKind::Text, {"EmailID"}},
        {"Mobile", 1200, CellKind::Text, {"Mobile"}},
        {"Insurance", 1000, CellKind::Text, {"MedicalInsurance"}},
        {"Ref", 1000, CellKind::Text, {"Reference"}},
        {"Booked By", 1000, CellKind::Text, {"BookedBy"}},
    };
    return d;
}

// The text search heads the number column "AR No"; the Collection report "AR/RR No".
const Defs& receiptDefs(bool collection)
{
    static const Defs search = {
        {"AR No", 1000, CellKind::Text, {"SerialNo"}},    {"Date", 1000, CellKind::Date, {"PaymentDate"}},
        {"Name", 2000, CellKind::Text, {"RecievedFrom"}}, {"Mobile ", 1200, CellKind::Text, {"MobileNo"}},
        {"Room No", 1200, CellKind::Text, {"RoomNo"}},    {"Amount", 1500, CellKind::Number, {"Amount"}},
    };
    static const Defs collected = [] {
        Defs d = search;
        d[0].header = "AR/RR No";
        return d;
    }();
    return collection ? collected : search;
}

const Defs& birthdayDefs()
{
    static const Defs d = {
        {"Name", 2000, CellKind::Text, {"BdayName"}},
        {"Mobile", 1200, CellKind::Text, {"BdayMobile"}},
        {"Date", 1200, CellKind::Text, {"BDay", "BMonth"}},
        {"Wished by Me ?", 1000, CellKind::Text, {"Wished"}},
    };
    return d;
}

const Defs& settlementDefs()
{
    static const Defs d = {
        {"Room No", 1000, CellKind::Text, {"RoomNo"}},
        {"Name", 2000, CellKind::Text, {"StudentName"}},
        {"Mobile ", 1200, CellKind::Text, {"Mobile"}},
        {"Email", 1000, CellKind::Text, {"Email"}},
        {"Joined On", 1200, CellKind::Date, {"JoingDate"}},
        {"Intimated By", 1200, CellKind::Date, {"Intimatedon"}},
        {"Left By", 1200, CellKind::Date, {"LeavingOn"}},
        {"Deposit Paid", 1200, CellKind::Number, {"SecurityDeposite"}},
        {"Rent Due", 1200, CellKind::Number, {"TotalRent"}},
        {"Amount Paid", 1200, CellKind::Number, {"AmountPaid"}},
        {"Deduction ", 1200, CellKind::Number, {"Deduction"}},
        {"Deduction ", 1200, CellKind::Number, {"Deduction1"}},
        {"Final Payout", 1200, CellKind::Number, {"FinalPayout"}},
        {"Bank Name", 1200, CellKind::Text, {"BankName"}},
        {"Cheque No", 1200, CellKind::Text, {"ChequeNo"}},
        {"Cheque Date", 1200, CellKind::Date, {"ChequeDate"}},
        {"Cheque Amount", 1200, CellKind::Number, {"ChequeAmount"}},
    };
    return d;
}

const Defs& bedDefs()
{
    static const Defs d = {
        {"Room No", 1000, CellKind::Text, {"MasterRoomNo", "RoomNo"}},
        {"Name", 2000, CellKind::Text, {"StudentName"}},
        {"Mobile", 1200, CellKind::Text, {"Mobile"}},
        {"Rent", 1200, CellKind::Number, {"Rent"}},
        {"Deposit", 1200, CellKind::Number, {"Advance"}},
        {"Leaving On", 1200, CellKind::Date, {"LeavingOn"}},
        {"Intimated On", 1200, CellKind::Date, {"IntimatedOn"}},
        {"Prebooked ", 1000, CellKind::Text, {"PreBooked"}},
        {"Amount", 1000, CellKind::Number, {"Amount"}},
        {"Name", 1000, CellKind::Text, {"PreName"}},
        {"Mobile", 1200, CellKind::Text, {"PReMobile"}},
        {"Joing From", 1200, CellKind::Date, {"WillJoin"}},
    };
    return d;
}

const Defs& dueDefs()
{
    static const Defs d = {
        {"Room No", 1000, CellKind::Text, {}},    {"Name", 2000, CellKind::Text, {}},
        {"Mobile ", 1200, CellKind::Text, {}},    {"Due Amount", 1000, CellKind::Number, {}},
        {"Recieved", 1200, CellKind::Number, {}}, {"Balance", 1200, CellKind::Number, {}},
    };
    return d;
}

std::vector<ListColumn> columnsOf(const Defs& defs)
{
    std::vector<ListColumn> out;
    out.reserve(defs.size());
    for (const ColumnDef& d : defs)
        out.push_back({QString::fromLatin1(d.header), d.width, d.kind});
    return out;
}

// The SELECT of a list: the columns its cells read, once each, then the query's FROM part.
std::string selectOf(const Defs& defs, const char* from)
{
    std::vector<std::string> columns;
    auto add = [&](const char* c) {
        if (c && std::find(columns.begin(), columns.end(), c) == columns.end())
            columns.emplace_back(c);
    };
    for (const ColumnDef& d : defs) {
        add(d.source.column);
        add(d.source.second);
    }
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i];
    return sql + " " + from;
}

// Where a cell's columns stand in the cursor (-1: none).
struct CellColumns {
    int first = -1;
    int second = -1;
};

// A stored value as the list shows it: a date in the screens' form, anything else as stored.
void appendCell(CellTable& rows, const StoredRow& row, const ColumnDef& def, CellColumns at)
{
    if (def.kind == CellKind::Date)
        rows.appendDate(row, at.first);
    else
        rows.appendColumn(row, at.first);
    if (at.second >= 0)
        rows.appendColumn(row, at.second);
    rows.endCell();
}

ReportList startList(const Defs& defs)
{
    ReportList list;
    list.columns = columnsOf(defs);
    return list;
}

// Runs one query into the list. A failed read keeps the headers, marks the list and says why.
void fill(ReportList& list, const Defs& defs, Db& db, const char* from, const Params& params)
{
    try {
        Cursor c = db.cursor(selectOf(defs, from), params);
        std::vector<CellColumns> at;
        at.reserve(defs.size());
        for (const ColumnDef& d : defs)
            at.push_back({c.column(QString::fromLatin1(d.source.column)),
                          d.source.second ? c.column(QString::fromLatin1(d.source.second)) : -1});
        readRows(c, [&](const StoredRow& row) {
            for (size_t i = 0; i < defs.size(); ++i)
                appendCell(list.rows, row, defs[i], at[i]);
            list.rows.endRow();
        });
    } catch (const DbError& e) {
        list.rows.clear();
        list.ok = false;
        list.error = QString::fromUtf8(e.what());
    }
}

ReportList dueReport(Db& db, const ReportInput& input)
{
    ReportList list = startList(dueDefs());
    list.dueRangeEnd = accounts::duesWindowEnd(input.today);
    const std::vector<accounts::BedDues> dues =
        accounts::duesOfBeds(db, input.beds, input.today, input.status.flag(), &list.error);
    list.ok = list.error.isEmpty();
    list.rows.reserve(dues.size(), 48);
    for (const accounts::BedDues& d : dues) {
        // Every line names its bed, a vacant one too; a bed without rent rows in the range
        // has no name, mobile or due amount.
        if (d.hasDue)
            list.rows.appendRow({d.bed, d.name, d.mobile, money::text(d.due), money::text(d.received),
                                 money::text(d.balance())});
        else
            list.rows.appendRow({d.bed, QString(), QString(), QString(), money::text(d.received),
                                 d.receipts > 0 ? money::text(-d.received) : QString()});
    }
    return list;
}

const SearchQuery* searchQuery(SearchField field)
{
    for (const SearchQuery& q : kSearches)
        if (q.field == field)
            return &q;
    return nullptr;
}

} // namespace

QStringList ReportList::headers() const
{
    QStringList h;
    for (const ListColumn& c : columns)
        h << c.header;
    return h;
}

const QStringList& reportNames() { return kReportNames; }

QString reportName(Report report) { return kReportNames.value(int(report)); }

std::optional<Report> reportByName(const QString& name)
{
    for (int i = 0; i < kReportNames.size(); ++i)
        if (kReportNames[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return Report(i);
    return std::nullopt;
}

std::vector<Report> allReports()
{
    std::vector<Report> all;
    for (int i = 0; i < kReportCount; ++i)
        all.push_back(Report(i));
    return all;
}

const QStringList& searchFieldNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const SearchQuery& q : kSearches)
            n << QString::fromLatin1(q.name);
        return n;
    }();
    return names;
}

QString searchFieldName(SearchField field)
{
    const SearchQuery* q = searchQuery(field);
    return q ? QString::fromLatin1(q->name) : QString();
}

std::optional<SearchField> searchFieldByName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return SearchField::None;
    for (const SearchQuery& q : kSearches)
        if (n.compare(QLatin1String(q.name), Qt::CaseInsensitive) == 0)
            return q.field;
    return std::nullopt;
}

std::vector<ListColumn> tenantColumns() { return columnsOf(tenantDefs()); }
std::vector<ListColumn> bedColumns() { return columnsOf(bedDefs()); }

std::vector<ListColumn> reportColumns(Report report)
{
    switch (report) {
    case Report::Bday:
        return columnsOf(birthdayDefs());
    case Report::HowManyBookings:
    case Report::Doj:
        return columnsOf(tenantDefs());
    case Report::Collection:
        return columnsOf(receiptDefs(true));
    case Report::Settlement:
        return columnsOf(settlementDefs());
    case Report::Due:
        return columnsOf(dueDefs());
    case Report::Booked:
    case Report::Vacancy:
    case Report::Intimation:
    case Report::Leaving:
    case Report::PreBookingDetails:
        break;
    }
    return columnsOf(bedDefs());
}

std::vector<QString> loadBedList(Db& db)
{
    std::vector<QString> beds;
    const Rows rows = db.query(kBedList);
    beds.reserve(rows.size());
    for (const Row& r : rows)
        beds.push_back(r.text(u"MasterRoomNo") + r.text(u"RoomNo"));
    return beds;
}

QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

ReportList runSearch(Db& db, SearchField field, const QString& text, StatusFilter status)
{
    const SearchQuery* q = searchQuery(field);
    const bool receipts = q && q->receipts;
    const Defs& defs = receipts ? receiptDefs(false) : tenantDefs();
    ReportList list = startList(defs);
    Params params;
    if (q) {
        // Dates are stored as yyyy-MM-dd; a whole date typed as the lists show it
        // (18-Feb-2026) or as the screens take it (18-02-2026) is looked for in that form.
        QString wanted = text;
        if (q->date) {
            if (const QDate d = dates::fromAnyForm(text); d.isValid())
                wanted = dates::iso(d);
        }
        params.push_back(containsPattern(wanted));
    }
    if (!status.live)
        params.push_back(receipts ? status.flag() : status.tenantStatus());
    const std::string from = searchFrom(q ? q->column : nullptr, receipts, status.live);
    fill(list, defs, db, from.c_str(), params);
    return list;
}

ReportList runReport(Db& db, Report report, const ReportInput& input)
{
    const QVariant from = dateValue(input.from);
    const QVariant to = dateValue(input.to);
    auto simple = [&](const Defs& defs, const char* sql, const Params& params) {
        ReportList list = startList(defs);
        fill(list, defs, db, sql, params);
        return list;
    };
    switch (report) {
    case Report::Bday:
        return simple(birthdayDefs(), kBirthdaysToday,
                      {dates::monthName(input.today), dates::dayOfMonth(input.today)});
    case Report::HowManyBookings:
        return simple(tenantDefs(), kBookingsByBooker, {from, to});
    case Report::Doj:
        return simple(tenantDefs(), kBookingsByName, {from, to});
    case Report::Collection: {
        const QVariant opening = QString::fromLatin1(accounts::kOpeningNarration);
        ReportList list = simple(receiptDefs(true), kCollection, {from, to, opening});
        if (!list.ok || list.rows.empty())
            return list;
        // The total of what was collected: cancelled receipts stay listed but count nothing.
        money::Paise total = 0;
        for (const Row& r : db.query(kCollectedAmounts, {from, to, opening}))
            total += r.paise(u"Amount");
        list.rows.appendRow({QStringLiteral("Total"), QString(), QStringLiteral("cancelled receipts not counted"),
                             QString(), QString(), money::text(total)});
        return list;
    }
    case Report::Settlement:
        return simple(settlementDefs(), kSettlements, {from, to});
    case Report::Booked:
        return simple(bedDefs(), kBedsOfVacancy, {QStringLiteral("No")});
    case Report::Vacancy:
        return simple(bedDefs(), kBedsOfVacancy, {input.status.flag()});
    case Report::Intimation:
        return simple(bedDefs(), kBedsIntimated, {from, to});
    case Report::Leaving:
        return simple(bedDefs(), kBedsLeaving, {from, to});
    case Report::PreBookingDetails:
        return simple(bedDefs(), kBedsPreBooked, {input.status.flag(), from, to});
    case Report::Due:
        return dueReport(db, input);
    }
    return startList(bedDefs());
}

Sheet toSheet(const ReportList& list, const QString& title)
{
    Sheet s;
    s.title = title;
    for (const ListColumn& c : list.columns) {
        s.headers << c.header;
        s.kinds.push_back(c.kind);
    }
    s.rows = list.rows;
    return s;
}

} // namespace kv::reports
