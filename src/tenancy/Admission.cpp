/*
 * Stores tenant admissions and answers the questions the admission form asks about them.
 * saveAdmission normalises a copy of the record, then checks it against the database and writes
 * the tenant, birthday, bed, schedule and work table rows in one transaction; picked scans are
 * staged before the commit and put in place after it. Lookups by form number go through
 * formNumberKey, so "12" and "00012" find the same admission. An update relies on the row id and
 * old values of the LoadedAdmission it is given. The other functions fill choice lists and compose
 * the welcome texts.
 */
#include "Admission.h"

#include "BedLookup.h"
#include "BedRows.h"
#include "RentSchedule.h"
#include "TenantDocuments.h"

#include "core/Dates.h"
#include "core/Db.h"
#include "core/SettingsSnapshot.h"

#include <QRegularExpression>

namespace kv::tenancy {
namespace {

// Every column of TenantDetails (and its work table) in table order.
constexpr const char* kColumnNames =
    "FormNo FormDate StudentName Sex Age DOB Nationality Mobile WhatsappMobile Tele EmailID "
    "PerAddress City State Pin ParentName Relationship ParentMobileNo ParentTele ParentEmail "
    "ParentAddress ParentCity ParentState ParentPin LocalGuardian GuardianRelation GuardinMobileNo "
    "GuardianTele GuardianEmail GuardAddress GuardianCity GuardianState GuardianPin Reference "
    "RefMobile BookedBy MedicalInsurance MedicalInsuranceName NameonCard InsurancePolicyNo "
    "InsuranceCompanyContact MobileMACID MobileMACID1 LaptopMacID LaptopMacID1 PGNo RoomNo Rent "
    "SecurityDeposit DOJ Remarks Status TenantPhoto IDProof IDProof1 ADDProof Addproof1 "
    "InsurancePhot";

// The row id is written too, so an update keeps its row (and its place) and a new
// admission (row id NULL) gets a new one.
constexpr const char* kWriteTenant =
    "INSERT OR REPLACE INTO TenantDetails (rowid, FormNo, FormDate, StudentName, Sex, Age, "
    "DOB, Nationality, Mobile, WhatsappMobile, Tele, EmailID, PerAddress, City, State, "
    "Pin, ParentName, Relationship, ParentMobileNo, ParentTele, ParentEmail, "
    "ParentAddress, ParentCity, ParentState, ParentPin, LocalGuardian, GuardianRelation, "
    "GuardinMobileNo, GuardianTele, GuardianEmail, GuardAddress, GuardianCity, "
    "GuardianState, GuardianPin, Reference, RefMobile, BookedBy, MedicalInsurance, "
    "MedicalInsuranceName, NameonCard, InsurancePolicyNo, InsuranceCompanyContact, "
    "MobileMACID, MobileMACID1, LaptopMacID, LaptopMacID1, PGNo, RoomNo, Rent, "
    "SecurityDeposit, DOJ, Remarks, Status, TenantPhoto, IDProof, IDProof1, ADDProof, "
    "Addproof1, InsurancePhot) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Takes the same values in the same order as kWriteTenant, so rowValues serves both. A new column
// has to go into kColumnNames and both statements at the same position, with one more placeholder
// in each.
constexpr const char* kWriteWorkTable =
    "INSERT INTO TempTenantDetails (rowid, FormNo, FormDate, StudentName, Sex, Age, DOB, "
    "Nationality, Mobile, WhatsappMobile, Tele, EmailID, PerAddress, City, State, Pin, "
    "ParentName, Relationship, ParentMobileNo, ParentTele, ParentEmail, ParentAddress, "
    "ParentCity, ParentState, ParentPin, LocalGuardian, GuardianRelation, GuardinMobileNo, "
    "GuardianTele, GuardianEmail, GuardAddress, GuardianCity, GuardianState, GuardianPin, "
    "Reference, RefMobile, BookedBy, MedicalInsurance, MedicalInsuranceName, NameonCard, "
    "InsurancePolicyNo, InsuranceCompanyContact, MobileMACID, MobileMACID1, LaptopMacID, "
    "LaptopMacID1, PGNo, RoomNo, Rent, SecurityDeposit, DOJ, Remarks, Status, TenantPhoto, "
    "IDProof, IDProof1, ADDProof, Addproof1, InsurancePhot) VALUES (?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kClearWorkTable = "DELETE FROM TempTenantDetails";

// The largest form number made of digits only, compared as a number (no leading zeros, then
// by length, then as text), read from the first entry of its own index
// (IX_TenantDetails_FormOrder, which holds these very expressions and condition).
constexpr const char* kLargestFormNo =
    "SELECT ltrim(FormNo, '0') AS n FROM TenantDetails "
    "WHERE FormNo <> '' AND FormNo NOT GLOB '*[^0-9]*' "
    "ORDER BY length(ltrim(FormNo, '0')) DESC, ltrim(FormNo, '0') DESC LIMIT 1";
// Form numbers compare as numbers: the stored text without its leading zeros.
// The comparison is written as the index IX_TenantDetails_FormKey holds it, so that it is read.
constexpr const char* kActiveFormNoCount = "SELECT count(*) AS n FROM TenantDetails WHERE ltrim(FormNo, '0') "
                                           "COLLATE NOCASE = ? AND Status = 'Active'";
// Counts closed admissions too, unlike the statement above, so a new admission cannot take the
// number of a settled one.
constexpr const char* kAnyFormNoCount =
    "SELECT count(*) AS n FROM TenantDetails WHERE ltrim(FormNo, '0') COLLATE NOCASE = ?";
constexpr const char* kActiveFormNos =
    "SELECT FormNo FROM TenantDetails WHERE Status = 'Active' ORDER BY FormNo, FormDate";
// GetEnteData: the first row ordered by form number; of a repeated number the first stored.
constexpr const char* kLoadByFormNo =
    "SELECT rowid AS KvRowId, * FROM TenantDetails WHERE ltrim(FormNo, '0') COLLATE NOCASE = ? "
    "ORDER BY FormNo, rowid LIMIT 1";
constexpr const char* kStatusOfRow = "SELECT Status FROM TenantDetails WHERE rowid = ?";

// The choice lists: the distinct values of a column in order, without blanks. Each value is
// one step along the column's index (the next value above the last one): a few dozen reads,
// where a DISTINCT reads every admission ever made.
struct ChoiceQuery {
    // Takes no parameter; the comparison with '' passes over both NULL and empty values.
    const char* first;
    // Bound to the value found last. An aggregate without matching rows still returns one row,
    // holding NULL, and that NULL is what ends the walk in values().
    const char* next;
};
constexpr ChoiceQuery kCities = {"SELECT min(City) AS v FROM TenantDetails WHERE City > ''",
                                 "SELECT min(City) AS v FROM TenantDetails WHERE City > ?"};
constexpr ChoiceQuery kStates = {"SELECT min(State) AS v FROM TenantDetails WHERE State > ''",
                                 "SELECT min(State) AS v FROM TenantDetails WHERE State > ?"};
constexpr ChoiceQuery kBookedBy = {"SELECT min(BookedBy) AS v FROM TenantDetails WHERE BookedBy > ''",
                                   "SELECT min(BookedBy) AS v FROM TenantDetails WHERE BookedBy > ?"};
constexpr ChoiceQuery kReferences = {"SELECT min(Reference) AS v FROM TenantDetails WHERE Reference > ''",
                                     "SELECT min(Reference) AS v FROM TenantDetails WHERE Reference > ?"};
constexpr ChoiceQuery kInsurers = {
    "SELECT min(MedicalInsuranceName) AS v FROM TenantDetails WHERE MedicalInsuranceName > ''",
    "SELECT min(MedicalInsuranceName) AS v FROM TenantDetails WHERE MedicalInsuranceName > ?"};
constexpr const char* kCountAll = "SELECT count(*) AS n FROM TenantDetails";
constexpr const char* kCountBookedBy = "SELECT count(*) AS n FROM TenantDetails WHERE BookedBy = ?";
constexpr const char* kCountReference = "SELECT count(*) AS n FROM TenantDetails WHERE Reference = ?";
// When several admissions name the same reference, the one with the lowest row id supplies the
// mobile.
constexpr const char* kReferenceMobile =
    "SELECT RefMobile FROM TenantDetails WHERE Reference = ? ORDER BY rowid LIMIT 1";
constexpr const char* kInsuranceContact = "SELECT InsuranceCompanyContact FROM TenantDetails "
                                          "WHERE MedicalInsuranceName = ? ORDER BY rowid LIMIT 1";
// BdaReminder. An update keeps its one birthday row: the row of the loaded name and mobile
// takes the new values (its greeting state stays when the birthday did not move).
constexpr const char* kInsertBirthday =
    "INSERT INTO BDayDetails (BdayName, BdayMobile, BDay, BMonth, Wished, RunToday) "
    "VALUES (?, ?, ?, ?, 'No', 'No')";
// The expressions in SET see the row as it was before the update, so each CASE compares the old
// birthday with the new one. Parameters run day, month, day, month for the two CASEs, then the new
// name, mobile, day and month, then the old name and mobile. The subquery picks one row even if
// several share that name and mobile.
constexpr const char* kReplaceBirthday =
    "UPDATE BDayDetails SET "
    "Wished = CASE WHEN BDay = ? AND BMonth = ? THEN Wished ELSE 'No' END, "
    "RunToday = CASE WHEN BDay = ? AND BMonth = ? THEN RunToday ELSE 'No' END, "
    "BdayName = ?, BdayMobile = ?, BDay = ?, BMonth = ? "
    "WHERE rowid = (SELECT rowid FROM BDayDetails WHERE BdayName = ? AND BdayMobile = ? "
    "ORDER BY rowid LIMIT 1)";

// These columns are held as dates in members of Admission; the remaining ones go through get and
// set as text.
bool isDateColumn(const QString& c)
{
    return c == QLatin1String("FormDate") || c == QLatin1String("DOB") || c == QLatin1String("DOJ");
}

const QStringList& allColumns()
{
    static const QStringList cols = QString::fromLatin1(kColumnNames).split(u' ');
    return cols;
}

// The values follow the placeholders of both write statements: the row id first, then the columns
// in the order of kColumnNames. A null row id makes SQLite assign a new one.
Params rowValues(const Admission& a, const QVariant& rowId)
{
    Params p;
    p.reserve(size_t(allColumns().size()) + 1);
    p.push_back(rowId);
    for (const QString& c : allColumns()) {
        if (c == QLatin1String("FormDate"))
            p.push_back(dateValue(a.formDate));
        else if (c == QLatin1String("DOB"))
            p.push_back(dateValue(a.dob));
        else if (c == QLatin1String("DOJ"))
            p.push_back(dateValue(a.joining));
        else
            p.push_back(a.get(c));
    }
    return p;
}

// The statement must name its result n.
int count(Db& db, const char* sql, const Params& p = {}) { return int(db.first(sql, p).integer(u"n")); }

QStringList values(Db& db, const ChoiceQuery& q)
{
    QStringList out;
    // Stored cities Agra, Delhi, Delhi and Pune give Agra, Delhi and Pune in three steps; a fourth
    // query returns NULL and ends the loop. Each step asks for a strictly greater value, so
    // repeats are passed over and the walk moves forward.
    for (Row r = db.first(q.first); !r.isNull(u"v"); r = db.first(q.next, {r.value(u"v")}))
        out << r.text(u"v");
    return out;
}

SaveOutcome refused(SaveOutcome::Kind kind, const QString& message)
{
    SaveOutcome o;
    o.kind = kind;
    o.message = message;
    return o;
}

} // namespace

const QStringList& admissionTextColumns()
{
    // Built once, in the order of kColumnNames, by leaving out the date columns. loadAdmission
    // copies exactly these by name and reads the dates separately.
    static const QStringList cols = [] {
        QStringList c;
        for (const QString& n : allColumns())
            if (!isDateColumn(n))
                c << n;
        return c;
    }();
    return cols;
}

QString zeroFill(const QString& formNo)
{
    const int n = int(formNo.size());
    // Numbers shorter than five digits are filled up to five: "12" has two characters and gets 5 -
    // 2 = 3 zeros, giving "00012". An empty text stays empty, so that isFormNumber can still
    // refuse it, and longer numbers are left as they are.
    if (n >= 1 && n <= 4)
        return QString(5 - n, u'0') + formNo;
    return formNo;
}

bool isFormNumber(const QString& text)
{
    // The class names 0 to 9 explicitly, matching the GLOB in kLargestFormNo, and the plus sign
    // refuses an empty text.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

QString proposeFormNo(Db& db, const QString& startFormNo)
{
    const Row r = db.first(kLargestFormNo);
    // The start number counts only while no form number made of digits is stored. A largest stored
    // number of "00041" arrives as "41" and proposes "42"; zeroFill adds the zeros when it is
    // saved. A start text that is not a number counts as 0 and proposes "1".
    const qulonglong largest =
        r.columnCount() > 0 ? r.text(u"n").toULongLong() : startFormNo.trimmed().toULongLong();
    return QString::number(largest + 1);
}

QString formNumberKey(const QString& formNo)
{
    // Must give the same result as ltrim(FormNo, '0') in the statements it is bound to: "00012"
    // becomes "12". A number of zeros only ends up as an empty key.
    const QString t = formNo.trimmed();
    qsizetype zeros = 0;
    while (zeros < t.size() && t.at(zeros) == u'0')
        ++zeros;
    return t.mid(zeros);
}

bool activeFormNoInUse(Db& db, const QString& formNo)
{
    // Only active admissions count here; saveAdmission applies the wider check, which includes
    // closed ones.
    return count(db, kActiveFormNoCount, {formNumberKey(formNo)}) > 0;
}

Row admissionByFormNo(Db& db, const QString& formNo)
{
    return db.first(kLoadByFormNo, {formNumberKey(formNo)});
}

QStringList activeFormNos(Db& db)
{
    QStringList out;
    for (const Row& r : db.query(kActiveFormNos))
        out << r.text(u"FormNo");
    return out;
}

std::optional<LoadedAdmission> loadAdmission(Db& db, const QString& formNo)
{
    const Row r = admissionByFormNo(db, formNo);
    // A row without columns is how a search without a result shows itself.
    if (r.columnCount() == 0)
        return std::nullopt;
    LoadedAdmission l;
    // The star in the statement does not include the row id, hence the alias. A later update
    // writes over exactly this row, even when the form number is repeated in the table.
    l.rowId = r.integer(u"KvRowId");
    for (const QString& c : admissionTextColumns())
        l.record.set(c, r.text(c));
    l.record.formDate = r.date(u"FormDate");
    l.record.dob = r.date(u"DOB");
    l.record.joining = r.date(u"DOJ");
    // A snapshot from the time of loading; saveAdmission reads the status again before it writes.
    l.settled = r.text(u"Status").compare(QLatin1String("De-Activate"), Qt::CaseInsensitive) == 0;
    return l;
}

QStringList choiceList(Db& db, ChoiceList list)
{
    switch (list) {
    case ChoiceList::City:
        return values(db, kCities);
    case ChoiceList::State:
        return values(db, kStates);
    case ChoiceList::BookedBy:
        return values(db, kBookedBy);
    case ChoiceList::Reference:
        return values(db, kReferences);
    case ChoiceList::InsuranceCompany:
        return values(db, kInsurers);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

int admissionCount(Db& db) { return count(db, kCountAll); }
int bookedByCount(Db& db, const QString& v) { return count(db, kCountBookedBy, {v}); }
int referenceCount(Db& db, const QString& v) { return count(db, kCountReference, {v}); }
QString referenceMobile(Db& db, const QString& v)
{
    return db.first(kReferenceMobile, {v}).text(u"RefMobile");
}
QString insuranceContact(Db& db, const QString& v)
{
    return db.first(kInsuranceContact, {v}).text(u"InsuranceCompanyContact");
}

QStringList vacantBeds(Db& db) { return loadBedNumbers(db, BedList::Vacant); }

QStringList vacantBedsFor(Db& db, const QString& sex)
{
    if (sex == QLatin1String("F"))
        return loadBedNumbers(db, BedList::VacantLadies);
    if (sex == QLatin1String("M"))
        return loadBedNumbers(db, BedList::VacantOthers);
    // Any other text, an empty or lower-case one included, offers no beds.
    return {};
}

QString preBookingNotice(Db& db, const QString& fullBed)
{
    const auto bed = findBed(db, fullBed);
    // An unknown bed and a bed without a pre-booking both give an empty text, so the caller has
    // nothing to show.
    if (!bed || !bed->preBooked)
        return {};
    return QStringLiteral("This room is Pre-Booked by ") + bed->preName + QStringLiteral(" | ")
        + bed->preMobile + QStringLiteral(" on ") + dates::message(bed->willJoin);
}

QString firstMissingColumn(const Admission& a)
{
    // The order decides which column is reported when several are empty. Blanks alone count as
    // empty.
    static const char* const required[] = {"StudentName", "EmailID",         "Mobile", "Sex",
                                           "RoomNo",      "SecurityDeposit", "Rent",   "BookedBy"};
    for (const char* column : required)
        if (a.get(QString::fromLatin1(column)).trimmed().isEmpty())
            return QString::fromLatin1(column);
    return {};
}

namespace {

// The schedule is written from the bed, the rent, the deposit and the joining day; an update
// that changes none of them keeps the rows (and their reminder states) as they are.
bool scheduleInputsChanged(const QString& oldBed, const Admission& old, const Admission& now)
{
    // Rent and deposit are compared as trimmed text, so "5000" and "5000.00" count as a change and
    // the schedule is written again. Name, mobile and e-mail are left out on purpose of this test;
    // saveAdmission passes them on to the existing rows.
    return oldBed.compare(now.bed(), Qt::CaseInsensitive) != 0 || old.rent().trimmed() != now.rent().trimmed()
        || old.deposit().trimmed() != now.deposit().trimmed() || old.joining != now.joining;
}

// Meant for staged files that have not been put in place, when a save ends without a commit.
void dropAll(const std::vector<StagedDocument>& staged)
{
    for (const StagedDocument& s : staged)
        dropStagedDocument(s);
}

} // namespace

SaveOutcome saveAdmission(Db& db, const Admission& input, const LoadedAdmission* loaded, const QDate& today,
                          const PickedScans& scans, const ScanStore& store, const AlongsideSave& alongside)
{
    // The caller's record stays untouched; the normalised copy comes back in the saved member of
    // the outcome.
    Admission a = input;
    // Filled up before anything else uses it, so the tenant row and the names of the scan files
    // carry the same form, "00012" for a typed "12".
    a.set(QStringLiteral("FormNo"), zeroFill(a.formNo().trimmed()));
    // The same upper-case name goes into the birthday, bed and schedule rows, where a later update
    // searches by the name it loaded.
    a.set(QStringLiteral("StudentName"), a.name().toUpper());
    // Whatever status came in is replaced. This cannot reopen a closed admission, because an
    // update of a settled row is refused below.
    a.set(QStringLiteral("Status"), QStringLiteral("Active"));
    // The age is the one on the form date, not today's. If either date is missing, the age that
    // was passed in stays.
    if (a.dob.isValid() && a.formDate.isValid())
        a.set(QStringLiteral("Age"), QString::number(dates::age(a.dob, a.formDate)));
    if (!isFormNumber(a.formNo()))
        return refused(SaveOutcome::BadFormNo,
                       QStringLiteral("The form number must be made of digits only (for example 00012)."));
    // A scan picked for this save is stored under the saved form number.
    const auto& kinds = documentKinds();
    // scans and kinds run in parallel: entry i of one belongs to entry i of the other. A kind
    // without a picked scan keeps the file name already in its column.
    for (size_t i = 0; i < kinds.size(); ++i)
        if (scans[i])
            a.set(QString::fromLatin1(kinds[i].column),
                  documentFileName(a.formNo(), QString::fromLatin1(kinds[i].tag), scans[i]->pickedName));

    // Declared outside the try block, so that the catch can still remove the files staged so far.
    std::vector<StagedDocument> staged;
    qlonglong rowId = 0;
    try {
        // The checks share the transaction with the writes they guard, and a refusal returns
        // without reaching the commit.
        Db::Transaction tx(db);
        if (loaded) {
            // Read again because the admission may have been settled or removed since the form
            // loaded it.
            const Row r = db.first(kStatusOfRow, {loaded->rowId});
            if (r.columnCount() == 0)
                return refused(SaveOutcome::Gone,
                               QStringLiteral("This admission is no longer stored; nothing was saved. "
                                              "Please retrieve it again."));
            if (r.text(u"Status").compare(QLatin1String("De-Activate"), Qt::CaseInsensitive) == 0)
                return refused(SaveOutcome::Settled,
                               QStringLiteral("This admission was closed by a settlement and cannot be "
                                              "saved again. Nothing was changed."));
        } else if (count(db, kAnyFormNoCount, {formNumberKey(a.formNo())}) > 0) {
            // Compared without leading zeros, so a new "12" collides with a stored "00012".
            return refused(SaveOutcome::DuplicateFormNo, QString::fromLatin1(kDuplicateFormNo));
        }

        const auto bed = findBed(db, a.bed());
        if (!bed)
            return refused(SaveOutcome::UnknownBed,
                           QStringLiteral("There is no bed \"%1\". Please choose a bed from the Room No "
                                          "list. Nothing was saved.")
                               .arg(a.bed()));
        if (!loaded && !bed->vacant)
            return refused(SaveOutcome::BedTaken,
                           QStringLiteral("The bed \"%1\" is not vacant. Please choose a vacant bed. "
                                          "Nothing was saved.")
                               .arg(a.bed()));
        // Stored under the bed's own number, however it was typed.
        a.set(QStringLiteral("RoomNo"), bed->number);

        // The admission row: an update writes over the row it loaded, nothing else.
        db.exec(kWriteTenant, rowValues(a, loaded ? QVariant(loaded->rowId) : QVariant()));
        // The id of a new row must be taken right here: the birthday insert further down would
        // replace the last insert id with its own.
        rowId = loaded ? loaded->rowId : db.lastInsertId();

        // The birthday row.
        const QString day = dates::dayOfMonth(a.dob);
        const QString month = dates::monthName(a.dob);
        int replaced = 0;
        // Searches with the loaded name and mobile, since the stored birthday row still carries
        // those, and writes the new ones.
        if (loaded)
            replaced = db.exec(kReplaceBirthday,
                               {day, month, day, month, a.name(), a.mobile(), day, month,
                                loaded->record.name(), loaded->record.mobile()});
        // Zero stands for a new admission as well as for an update whose old name and mobile match
        // no birthday row; both get a fresh row.
        if (replaced == 0)
            db.exec(kInsertBirthday, {a.name(), a.mobile(), day, month});

        // The bed row; only a new admission takes up the bed's pre-booking.
        occupyBed(db, a.bed(), Occupant{a.name(), a.dob, a.mobile(), a.deposit(), a.rent()});
        if (!loaded)
            resetPreBooking(db, a.bed());

        // The rent schedule, found by the values it was written with.
        const ScheduleOwner owner{a.bed(), a.name(), a.mobile(), a.email()};
        if (!loaded) {
            // Rows left under the same bed, name and mobile would otherwise mix with the schedule
            // written next.
            deleteLiveSchedule(db, a.bed(), a.name(), a.mobile());
            writeSchedule(db, owner, DraftRepaySchedule(a.deposit(), a.rent(), a.joining, today));
        } else {
            const Admission& old = loaded->record;
            // The loaded bed is brought to its stored spelling before the comparison, so that a
            // mere difference in writing does not look like a move. If no such bed is found, the
            // loaded text itself is compared.
            const QString oldBed = bedNumber(db, old.bed());
            if (scheduleInputsChanged(oldBed.isEmpty() ? old.bed() : oldBed, old, a)) {
                // The reminder states have to be read before the rows that hold them are deleted;
                // writeSchedule then receives them for the new rows. Search and deletion use the
                // old bed, name and mobile, the values the rows were written with.
                const ReminderStates kept = liveReminderStates(db, old.bed(), old.name(), old.mobile());
                deleteLiveSchedule(db, old.bed(), old.name(), old.mobile());
                writeSchedule(db, owner, DraftRepaySchedule(a.deposit(), a.rent(), a.joining, today), kept);
            } else {
                // Name, mobile or e-mail: the rows only take the tenant's new details.
                moveLiveSchedule(db, old.bed(), old.name(), old.mobile(), owner);
            }
        }

        // The work table the application prints from.
        db.exec(kClearWorkTable);
        // After the clearing the table holds this admission alone, with the same values as the
        // tenant row but a row id of its own.
        db.exec(kWriteWorkTable, rowValues(a, QVariant()));

        // The picked scans, sealed into new files beside their places; they replace the files
        // there only once the rows are committed.
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (!scans[i])
                continue;
            QString error;
            // Staged while the transaction is still open, so that a scan that cannot be written
            // refuses the whole save.
            const auto s = stageDocument(store.folder, a.get(QString::fromLatin1(kinds[i].column)),
                                         scans[i]->data, store.key, &error);
            if (!s) {
                // This return does not pass through the catch, so the files of the earlier kinds
                // have to be removed here.
                dropAll(staged);
                return refused(SaveOutcome::Failed,
                               QStringLiteral("The admission could not be saved, so nothing was stored and "
                                              "no message was sent.\n\n%1")
                                   .arg(error));
            }
            staged.push_back(*s);
        }
        // Runs after the other writes and before the commit, with the normalised record. A DbError
        // thrown from it ends in the catch below and refuses the whole save.
        if (alongside)
            alongside(a);
        // From here on the admission stands; trouble with a scan can only add a warning.
        tx.commit();
    } catch (const DbError& e) {
        dropAll(staged);
        return refused(SaveOutcome::Failed,
                       QStringLiteral("The admission could not be saved, so nothing was stored and no "
                                      "message was sent.\n\n%1")
                           .arg(QString::fromUtf8(e.what())));
    }

    SaveOutcome o;
    o.kind = SaveOutcome::Saved;
    o.saved = a;
    o.rowId = rowId;
    // Each file is handled by itself: one that cannot be placed is dropped and reported, while the
    // rest still go to their places and are counted.
    for (const StagedDocument& s : staged) {
        QString error;
        if (placeStagedDocument(s, &error)) {
            ++o.scansStored;
        } else {
            dropStagedDocument(s);
            o.warnings << QStringLiteral("The admission is saved, but a scan could not be stored (the "
                                         "earlier file stays): %1")
                              .arg(error);
        }
    }
    return o;
}

QString properCase(const QString& text)
{
    // Everything is lowered first because names are stored in upper case. Only white space starts
    // a new word: "NEW TENANT" becomes "New Tenant", while "AB-CD" becomes "Ab-cd".
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else {
            if (start)
                c = c.toUpper();
            start = false;
        }
    }
    return out;
}

QString welcomeMailBody(const Admission& a, const SettingsSnapshot& s, const QString& signature)
{
    // The empty entries become blank lines in the mail. The name appears as stored, without the
    // properCase step the SMS applies.
    const QStringList lines = {
        QStringLiteral("Dear ") + a.name(),
        QStringLiteral("Welcome to ") + s.businessName,
        QStringLiteral("Here are your booking details "),
        QString(),
        QStringLiteral("Room Number - ") + a.bed(),
        QStringLiteral("Date of Joining - ") + dates::message(a.joining),
        QStringLiteral("Rent Rs. ") + a.rent() + QStringLiteral(" Per Month"),
        QStringLiteral("Security Deposit Rs. ") + a.deposit(),
        QStringLiteral("Thank you & have Pleasant Stay."),
        QString(),
        QString(),
        QStringLiteral("In case of any issue, please do contact us for"),
        QStringLiteral("Maintenance : ") + s.maintenanceManagerMobile,
        QStringLiteral("Finance : ") + s.accountManagerMobile,
        QStringLiteral("Owner : ") + s.ownerMobile,
        signature,
    };
    return lines.join(QStringLiteral("\r\n"));
}

QString welcomeMailSubject(const SettingsSnapshot& s)
{
    // Trimming removes the blank that would be left at the end when the business name is empty.
    return (QStringLiteral("Welcome to ") + s.businessName).trimmed();
}

QString welcomeSms(const Admission& a, const SettingsSnapshot& s)
{
    // One running text without line breaks, so the blanks and commas between the values are part
    // of the literals.
    return QStringLiteral("Dear ") + properCase(a.name()) + QStringLiteral(" we warmly welcome you to ")
        + s.businessName + QStringLiteral(" , your Booking Details are,  Room no ") + a.bed()
        + QStringLiteral(" & Date of Joining is ") + dates::message(a.joining) + QStringLiteral(", ")
        + QStringLiteral("Rent Rs. ") + a.rent() + QStringLiteral(" Per Month & Security Deposit Rs. ")
        + a.deposit() + QStringLiteral(" Thank you & have pleasant stay.") + QStringLiteral(" ")
        + QStringLiteral("In case of any issue, please do contact us for Maintenance : ")
        + s.maintenanceManagerMobile + QStringLiteral(" Finance : ") + s.accountManagerMobile
        + QStringLiteral(" Owner : ") + s.ownerMobile;
}

TenantMessage welcomeMessage(const Admission& a, const SettingsSnapshot& s, const RecordRef& record)
{
    TenantMessage m;
    m.kind = MessageKind::Welcome;
    m.name = a.name();
    m.mobile = a.mobile();
    m.whatsappMobile = a.whatsappMobile();
    m.bed = a.bed();
    m.text = welcomeSms(a, s);
    // The values stand in the order in which the SMS text names them: name, business, bed, joining
    // day, rent, deposit, then the maintenance, finance and owner numbers. Keep both in step, as
    // text carries the finished wording and parameters the same values one by one.
    m.parameters = {properCase(a.name()),
                    s.businessName,
                    a.bed(),
                    dates::message(a.joining),
                    a.rent(),
                    a.deposit(),
                    s.maintenanceManagerMobile,
                    s.accountManagerMobile,
                    s.ownerMobile};
    m.record = record;
    return m;
}

// The form number comes first, as in "00012 NEW TENANT"; no extension is added.
QString applicationFileBase(const Admission& a) { return a.formNo() + QStringLiteral(" ") + a.name(); }

} // namespace kv::tenancy
