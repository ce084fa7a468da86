#include "Schema.h"

#include <QRegularExpression>
#include <QSet>

#include "BedTotals.h"
#include "Db.h"
#include "MessageChannels.h"
#include "OutboxStore.h"

namespace kv {
namespace {

constexpr ColumnKind T = ColumnKind::Text;
constexpr ColumnKind D = ColumnKind::Date;
constexpr ColumnKind I = ColumnKind::Integer;

std::vector<ColumnDef> textColumns(std::initializer_list<const char*> names)
{
    std::vector<ColumnDef> cols;
    for (const char* n : names)
        cols.push_back({n, T});
    return cols;
}

std::vector<ColumnDef> tenantColumns()
{
    return {{"FormNo", T},
            {"FormDate", D},
            {"StudentName", T},
            {"Sex", T},
            {"Age", T},
            {"DOB", D},
            {"Nationality", T},
            {"Mobile", T},
            {"WhatsappMobile", T},
            {"Tele", T},
            {"EmailID", T},
            {"PerAddress", T},
            {"City", T},
            {"State", T},
            {"Pin", T},
            {"ParentName", T},
            {"Relationship", T},
            {"ParentMobileNo", T},
            {"ParentTele", T},
            {"ParentEmail", T},
            {"ParentAddress", T},
            {"ParentCity", T},
            {"ParentState", T},
            {"ParentPin", T},
            {"LocalGuardian", T},
            {"GuardianRelation", T},
            {"GuardinMobileNo", T},
            {"GuardianTele", T},
            {"GuardianEmail", T},
            {"GuardAddress", T},
            {"GuardianCity", T},
            {"GuardianState", T},
            {"GuardianPin", T},
            {"Reference", T},
            {"RefMobile", T},
            {"BookedBy", T},
            {"MedicalInsurance", T},
            {"MedicalInsuranceName", T},
            {"NameonCard", T},
            {"InsurancePolicyNo", T},
            {"InsuranceCompanyContact", T},
            {"MobileMACID", T},
            {"MobileMACID1", T},
            {"LaptopMacID", T},
            {"LaptopMacID1", T},
            {"PGNo", T},
            {"RoomNo", T},
            {"Rent", T},
            {"SecurityDeposit", T},
            {"DOJ", D},
            {"Remarks", T},
            {"Status", T},
            {"TenantPhoto", T},
            {"IDProof", T},
            {"IDProof1", T},
            {"ADDProof", T},
            {"Addproof1", T},
            {"InsurancePhot", T}};
}

std::vector<ColumnDef> receiptColumns()
{
    return {{"SerialNumber", I}, {"SerialNo", T},    {"Type", T},      {"RoomNo", T},
            {"RecievedFrom", T}, {"MobileNo", T},    {"Amount", T},    {"AmountinWords", T},
            {"PaymentDate", D},  {"FortheMonth", T}, {"Narration", T}, {"Active", T}};
}

std::vector<ColumnDef> settlementColumns()
{
    return {{"RoomNo", T},           {"StudentName", T}, {"Mobile", T},     {"Email", T},
            {"JoingDate", D},        {"Intimatedon", D}, {"LeavingOn", D},  {"TotalRent", T},
            {"SecurityDeposite", T}, {"AmountPaid", T},  {"Deduction", T},  {"Deduction1", T},
            {"FinalPayout", T},      {"ChequeNo", T},    {"ChequeDate", D}, {"ChequeAmount", T},
            {"BankName", T}};
}

std::vector<TableDef> buildTables()
{
    std::vector<TableDef> t;
    t.push_back({"PGDetails",
                 {{"PGName", T},
                  {"PGAddress", T},
                  {"PGCity", T},
                  {"PGTel", T},
                  {"PGMobile", T},
                  {"PGFax", T},
                  {"PGWeb", T},
                  {"PGEmail", T},
                  {"PGUsername", T},
                  {"PGpassword", T},
                  {"PGLogoName", T},
                  {"SMSSend", T},
                  {"SMSUserID", T},
                  {"SMSPassword", T},
                  {"SenderID", T},
                  {"SMSCode", T},
                  {"OwnerMobile", T},
                  {"AccountManagerMobile", T},
                  {"MaintananceManagerMobile", T},
                  {"RoomReadyManagerMobile", T},
                  {"OwnerEmail", T},
                  {"AccountManagerEmail", T},
                  {"MaintananceManagerEmail", T},
                  {"RoomReadyManagerEmail", T},
                  {"SentEmailDuration", T},
                  {"EmailSent", T},
                  {"Emailsenton", D},
                  {"UpdateCheckon", D},
                  {"BirthdayReminder", T},
                  {"intimationdays", T},
                  {"reminder1", T},
                  {"reminder2", T},
                  {"DefaultStay", T},
                  {"VacantShowDays", T},
                  {"BankName", T},
                  {"AccountName", T},
                  {"AccountNo", T},
                  {"Branch", T},
                  {"IFSCCode", T},
                  {"StartFormNo", T},
                  {"StartARNo", T},
                  {"StartRRNo", T},
                  {"PGSMTP", T},
                  {"PGsmtpport", T},
                  {"PGPOP", T},
                  {"PGpopport", T},
                  {"UpiId", T},
                  {"UpiPayeeName", T},
                  {"WhatsappWay", T},
                  {"WhatsappPhoneId", T},
                  {"WhatsappToken", T}}});
    t.push_back({"RoomBasics",
                 textColumns({"MasterRoomNo", "RoomNo", "RoomType", "Rent", "Advance", "Facilities", "Notes",
                              "ImageNo", "ReservedforLadies", "Negotiable"})});
    t.push_back({"RoomGraph",
                 {{"MasterRoomNo", T},
                  {"RoomNo", T},
                  {"RoomType", T},
                  {"Rent", T},
                  {"Advance", T},
                  {"Reservedfor", T},
                  {"Status", T},
                  {"Vacant", T},
                  {"StudentName", T},
                  {"Mobile", T},
                  {"DOB", D},
                  {"SecurityDeposit", T},
                  {"IntimatedOn", D},
                  {"LeavingOn", D},
                  {"PreBooked", T},
                  {"PreName", T},
                  {"PReMobile", T},
                  {"WillJoin", D},
                  {"Amount", T}}});
    t.push_back({"TenantDetails", tenantColumns()});
    t.push_back({"TempTenantDetails", tenantColumns()});
    t.push_back({"RepaymentSchedule",
                 {{"RoomNo", T},
                  {"StudentName", T},
                  {"Mobile", T},
                  {"Email", T},
                  {"Type", T},
                  {"Rent", T},
                  {"DueDate", D},
                  {"Status", T},
                  {"SMSSent", T}}});
    t.push_back({"Reciepts", receiptColumns()});
    t.push_back({"TempReciepts", receiptColumns()});
    t.push_back({"Settelements", settlementColumns()});
    t.push_back({"TempSettelements", settlementColumns()});
    t.push_back(
        {"BDayDetails", textColumns({"BdayName", "BdayMobile", "BDay", "BMonth", "Wished", "RunToday"})});
    return t;
}

// Lookups by bed, schedule, receipt series and form number, and the admission screen's
// choice lists and counts; the dated reports read a range of joining, payment and cheque
// dates; the board's birthdays read one day. A tenant is found by bed and by name and
// mobile, receipts searched among the closed ones in number order, beds listed by vacancy in
// bed order, a settlement found by bed and day, a birthday row by name and mobile: on a
// large house each of these read every row. Form numbers compare without their leading
// zeros: the lookup and the next number read indexes on those very expressions.
//
// The board's dues add up the live rows only: the current schedule rows (Status "Yes") and
// the active receipts. Their partial indexes hold just those rows, with every column the
// sums read, so years of settled tenancies and cancelled receipts cost the board nothing.
// Only queries that name "Yes" in their text use them; the flag leads each index so that the
// planner (without statistics) prefers it to the (Status, RoomNo) and (Active, RoomNo) ones.
// The statement matcher reads the live deposits and the current tenants' numbers the same way,
// and the due reminders a day's live rent rows in name order (their index holds the rows with
// a reminder flag only, so that the dues' range over all live rows keeps its own index).
// The live tenant and receipt searches read theirs the same way: every column the lists show.
constexpr const char* kIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS IX_RoomGraph_Bed ON RoomGraph (MasterRoomNo, RoomNo);
CREATE INDEX IF NOT EXISTS IX_RoomGraph_Board
    ON RoomGraph (MasterRoomNo, RoomNo, StudentName, Mobile, IntimatedOn, LeavingOn, PreName, PReMobile,
                  WillJoin, Amount, Vacant, PreBooked);
CREATE INDEX IF NOT EXISTS IX_RoomBasics_Room ON RoomBasics (MasterRoomNo);
CREATE INDEX IF NOT EXISTS IX_RepaymentSchedule_Room ON RepaymentSchedule (RoomNo);
CREATE INDEX IF NOT EXISTS IX_RepaymentSchedule_Due ON RepaymentSchedule (DueDate);
CREATE INDEX IF NOT EXISTS IX_RepaymentSchedule_Current ON RepaymentSchedule (Status, RoomNo);
CREATE INDEX IF NOT EXISTS IX_Reciepts_Room ON Reciepts (RoomNo);
CREATE INDEX IF NOT EXISTS IX_Reciepts_Active ON Reciepts (Active, RoomNo);
CREATE INDEX IF NOT EXISTS IX_Reciepts_Series ON Reciepts (Type, SerialNo);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_Form ON TenantDetails (FormNo);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_City ON TenantDetails (City);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_State ON TenantDetails (State);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_BookedBy ON TenantDetails (BookedBy);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_Reference ON TenantDetails (Reference);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_Insurer ON TenantDetails (MedicalInsuranceName);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_Joined ON TenantDetails (DOJ);
CREATE INDEX IF NOT EXISTS IX_Reciepts_Paid ON Reciepts (PaymentDate);
CREATE INDEX IF NOT EXISTS IX_Settelements_Cheque ON Settelements (ChequeDate);
CREATE INDEX IF NOT EXISTS IX_BDayDetails_Day ON BDayDetails (BMonth, BDay);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_Bed ON TenantDetails (RoomNo, Status);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_Person ON TenantDetails (StudentName, Mobile);
CREATE INDEX IF NOT EXISTS IX_Reciepts_Number ON Reciepts (Active, Type, SerialNumber, SerialNo);
CREATE INDEX IF NOT EXISTS IX_RoomGraph_Vacancy ON RoomGraph (Vacant, MasterRoomNo, RoomNo);
CREATE INDEX IF NOT EXISTS IX_Settelements_Bed ON Settelements (RoomNo, ChequeDate);
CREATE INDEX IF NOT EXISTS IX_BDayDetails_Person ON BDayDetails (BdayName, BdayMobile);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_FormKey ON TenantDetails (ltrim(FormNo, '0') COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS IX_TenantDetails_FormOrder ON TenantDetails (length(ltrim(FormNo, '0')), ltrim(FormNo, '0'))
    WHERE FormNo <> '' AND FormNo NOT GLOB '*[^0-9]*';
CREATE INDEX IF NOT EXISTS IX_RepaymentSchedule_Live
    ON RepaymentSchedule (Status, RoomNo, DueDate, Rent, StudentName, Mobile, Email) WHERE Status = 'Yes';
CREATE INDEX IF NOT EXISTS IX_Reciepts_Live ON Reciepts (Active, RoomNo, Amount) WHERE Active = 'Yes';
CREATE INDEX IF NOT EXISTS IX_TenantDetails_Live
    ON TenantDetails (Status, StudentName, FormNo, RoomNo, DOJ, DOB, EmailID, Mobile, MedicalInsurance,
                      Reference, BookedBy) WHERE Status = 'Active';
CREATE INDEX IF NOT EXISTS IX_Reciepts_LiveNumber
    ON Reciepts (Active, Type, SerialNumber, SerialNo, PaymentDate, RecievedFrom, MobileNo, RoomNo, Amount)
    WHERE Active = 'Yes';
CREATE INDEX IF NOT EXISTS IX_RepaymentSchedule_Reminders
    ON RepaymentSchedule (Status, DueDate, StudentName, RoomNo, Mobile, Email, Rent, SMSSent)
    WHERE Status = 'Yes' AND SMSSent IS NOT NULL;
CREATE INDEX IF NOT EXISTS IX_RepaymentSchedule_LiveDeposit
    ON RepaymentSchedule (Status, Type, RoomNo, Rent) WHERE Status = 'Yes' AND Type = 'Advance';
CREATE INDEX IF NOT EXISTS IX_TenantDetails_LiveContact
    ON TenantDetails (Status, RoomNo, FormNo, StudentName, Mobile, WhatsappMobile) WHERE Status = 'Active';
)SQL";

// A receipt number is given once per series. Its own statement: a database that already
// holds a repeated number keeps the other indexes.
constexpr const char* kUniqueIndexes = R"SQL(
CREATE UNIQUE INDEX IF NOT EXISTS UX_Reciepts_Number ON Reciepts (Type, SerialNumber);
)SQL";

// Statement lines turned into receipts, one row per line by the hash of its content, with the
// receipt that took it (series and number): a line whose receipt is still active is never
// taken again. Key and columns are plain so that any SQL engine holds them.
constexpr const char* kCollectionTables = R"SQL(
CREATE TABLE IF NOT EXISTS StatementLines (
    LineHash TEXT NOT NULL PRIMARY KEY,
    Reference TEXT COLLATE NOCASE,
    LineDate DATE,
    Amount TEXT,
    Narration TEXT,
    RoomNo TEXT COLLATE NOCASE,
    ReceiptType TEXT COLLATE NOCASE,
    SerialNumber INTEGER,
    SerialNo TEXT,
    TakenOn DATE);
CREATE INDEX IF NOT EXISTS IX_StatementLines_Receipt ON StatementLines (ReceiptType, SerialNumber);
)SQL";

// One-time upgrade steps that have run on this database, by name. A database made by this
// version holds every step at creation; one from before a step lacks its row (or the table)
// and runs the step once at its next open.
constexpr const char* kUpgradeTable = R"SQL(
CREATE TABLE IF NOT EXISTS SchemaUpgrades (
    Step TEXT NOT NULL PRIMARY KEY,
    DoneOn DATE);
)SQL";

constexpr const char* kUpgradeDone = "SELECT count(*) AS n FROM SchemaUpgrades WHERE Step = ?";
constexpr const char* kMarkUpgrade = "INSERT INTO SchemaUpgrades (Step, DoneOn) VALUES (?, ?)";

// Every one-time step; a new database needs none of them.
constexpr const char* kUpgradeSteps[] = {kUpgradeBedNumbers};

std::string columnSql(const ColumnDef& c)
{
    std::string sql = c.name;
    // Text compares without regard to case everywhere, as the lookups expect.
    switch (c.kind) {
    case ColumnKind::Text:
        sql += " TEXT COLLATE NOCASE";
        break;
    case ColumnKind::Date:
        sql += " DATE";
        break;
    case ColumnKind::Integer:
        sql += " INTEGER";
        break;
    }
    return sql;
}

} // namespace

const std::vector<TableDef>& schemaTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

void createSchema(Db& db)
{
    Db::Transaction tx(db);
    for (const TableDef& table : schemaTables()) {
        std::string sql = std::string("CREATE TABLE ") + table.name + " (";
        bool firstCol = true;
        for (const ColumnDef& c : table.columns) {
            if (!firstCol)
                sql += ", ";
            firstCol = false;
            sql += columnSql(c);
        }
        sql += ")";
        db.exec(sql);
    }
    db.script(kCollectionTables);
    db.script(kIndexes);
    db.script(kUniqueIndexes);
    outbox::ensureTable(db);
    message_channels::ensureTable(db);
    bed_totals::ensureTable(db);
    bed_totals::bringTo(db, bed_totals::monthEnd(QDate::currentDate())); // nothing to add up yet
    db.script(kUpgradeTable);
    for (const char* step : kUpgradeSteps)
        markUpgradeDone(db, step);
    tx.commit();
}

void upgradeSchema(Db& db)
{
    Db::Transaction tx(db);
    for (const TableDef& table : schemaTables()) {
        // The statement only names the columns; it reads no row.
        Cursor c = db.cursor(std::string("SELECT * FROM ") + table.name + " WHERE 1 = 0");
        std::vector<std::string> missing;
        for (const ColumnDef& col : table.columns)
            if (c.column(QString::fromLatin1(col.name)) < 0)
                missing.push_back(std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + columnSql(col));
        c.next();
        for (const std::string& sql : missing)
            db.exec(sql);
    }
    db.script(kCollectionTables);
    message_channels::ensureTable(db);
    bed_totals::ensureTable(db);
    db.script(kUpgradeTable);
    tx.commit();
}

bool upgradeDone(Db& db, const char* step)
{
    try {
        return db.first(kUpgradeDone, {QString::fromLatin1(step)}).integer(u"n") > 0;
    } catch (const DbError&) {
        return false; // a database from before the steps were kept
    }
}

void markUpgradeDone(Db& db, const char* step)
{
    db.script(kUpgradeTable);
    if (db.first(kUpgradeDone, {QString::fromLatin1(step)}).integer(u"n") == 0)
        db.exec(kMarkUpgrade, {QString::fromLatin1(step), dateValue(QDate::currentDate())});
}

int missingLookupIndexes(Db& db)
{
    static const QRegularExpression name(QStringLiteral("CREATE (?:UNIQUE )?INDEX IF NOT EXISTS (\\w+)"));
    QSet<QString> present;
    try {
        for (const Row& r : db.query("SELECT name FROM sqlite_master WHERE type = 'index'"))
            present.insert(r.text(u"name"));
    } catch (const DbError&) {
        return 0;
    }
    int missing = 0;
    for (const char* script : {kIndexes, kUniqueIndexes}) {
        auto it = name.globalMatch(QString::fromLatin1(script));
        while (it.hasNext())
            missing += present.contains(it.next().captured(1)) ? 0 : 1;
    }
    return missing;
}

void ensureLookupIndexes(Db& db)
{
    try {
        Db::Transaction tx(db);
        db.script(kIndexes);
        tx.commit();
    } catch (const DbError&) {
        // A database restored from an older installation works without them, only slower.
    }
    try {
        Db::Transaction tx(db);
        db.script(kUniqueIndexes);
        tx.commit();
    } catch (const DbError&) {
        // Repeated numbers stored by an earlier version: the save's transaction still
        // allocates each new number once.
    }
}

} // namespace kv
