#pragma once
// The admission rules behind FrmNewParty: form numbers, the choice lists and counts, loading
// an admission, and saving one as a single transaction (admission row, birthday row, bed
// row, pre-booking reset, rent schedule, the work table the application prints from).

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv {
class Db;
struct SettingsSnapshot;
} // namespace kv

namespace kv::tenancy {

// The text columns of TenantDetails in table order (the three date columns are apart).
const QStringList& admissionTextColumns();

// One admission record as the screen edits it.
struct Admission {
    QHash<QString, QString> text; // text columns by name (see admissionTextColumns)
    QDate formDate;
    QDate dob;
    QDate joining;

    QString get(const QString& column) const { return text.value(column); }
    void set(const QString& column, const QString& value) { text.insert(column, value); }
    QString formNo() const { return get(QStringLiteral("FormNo")); }
    QString name() const { return get(QStringLiteral("StudentName")); }
    QString mobile() const { return get(QStringLiteral("Mobile")); }
    QString email() const { return get(QStringLiteral("EmailID")); }
    QString bed() const { return get(QStringLiteral("RoomNo")); }
    QString rent() const { return get(QStringLiteral("Rent")); }
    QString deposit() const { return get(QStringLiteral("SecurityDeposit")); }
};

// An admission read back for update: the stored row it came from and its values.
struct LoadedAdmission {
    qlonglong rowId = 0;
    Admission record;
    bool settled = false; // Status "De-Activate"
};

// --- Form numbers ---------------------------------------------------------------------
// "12" -> "00012": texts of one to four characters get zeros in front up to five.
QString zeroFill(const QString& formNo);
bool isFormNumber(const QString& text); // digits only, not empty
// LoadFormNoForNew: the largest stored form number read as a number, plus one; with none
// stored, the start number of the settings plus one. Form numbers that are not numbers are
// passed over.
QString proposeFormNo(Db& db, const QString& startFormNo);
// LoadFormNoforChecking: an active admission already has this (zero-filled) number.
bool activeFormNoInUse(Db& db, const QString& formNo);
// LoadFormNo: the form numbers of the active admissions, by number then form date.
QStringList activeFormNos(Db& db);
// GetEnteData: the first admission with this form number, whatever its status.
std::optional<LoadedAdmission> loadAdmission(Db& db, const QString& formNo);

// --- Lists and counts -------------------------------------------------------------------
enum class ChoiceList { City, State, BookedBy, Reference, InsuranceCompany };
QStringList choiceList(Db& db, ChoiceList list); // distinct non-empty values, sorted as text
int admissionCount(Db& db);
int bookedByCount(Db& db, const QString& bookedBy);
int referenceCount(Db& db, const QString& reference);
QString referenceMobile(Db& db, const QString& reference);
QString insuranceContact(Db& db, const QString& company);
// LoadVacantRoom (sex empty: every vacant bed) and LoadVacantRoomLadies ("F" ladies' beds,
// "M" the others).
QStringList vacantBeds(Db& db);
QStringList vacantBedsFor(Db& db, const QString& sex);
// GEtRoomDetails' notice for a pre-booked bed; empty when the bed is not pre-booked.
QString preBookingNotice(Db& db, const QString& fullBed);

// --- Saving -----------------------------------------------------------------------------
// CmdSave's required fields in the order they are checked (Name, Email ID, Mobile, Sex, Room
// No, Deposit, Rent, Booked By): the column of the first empty one, or empty when all are
// filled.
QString firstMissingColumn(const Admission& a);
struct SaveOutcome {
    enum Kind { Saved, DuplicateFormNo, BadFormNo, UnknownBed, BedTaken, Settled, Gone, Failed };
    Kind kind = Failed;
    QString message; // for the operator, when not saved
    Admission saved; // the record as stored (form number zero-filled, name in capitals, age)
    qlonglong rowId = 0;
    bool ok() const { return kind == Saved; }
};

inline constexpr const char* kDuplicateFormNo =
    " Opppppsssssss Wrong Number Dialed...., This form is already filled up by ME....";

// CmdSave's data steps in one transaction. `loaded` is the admission an update replaces
// (null for a new admission). Status is stored "Active"; the age is the completed years
// from the birth date to the form date. Nothing is stored unless everything is.
SaveOutcome saveAdmission(Db& db, const Admission& record, const LoadedAdmission* loaded, const QDate& today);

// --- Messages ---------------------------------------------------------------------------
QString properCase(const QString& text);
// The welcome e-mail's body, ending with the signature block.
QString welcomeMailBody(const Admission& a, const SettingsSnapshot& s, const QString& signature);
QString welcomeMailSubject(const SettingsSnapshot& s);
QString welcomeSms(const Admission& a, const SettingsSnapshot& s);
// The application's file name without ".pdf": form number, a blank, the name.
QString applicationFileBase(const Admission& a);

} // namespace kv::tenancy
