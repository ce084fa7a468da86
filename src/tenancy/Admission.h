#pragma once
// The admission rules behind FrmNewParty: form numbers, the choice lists and counts, loading
// an admission, and saving one as a single transaction (admission row, birthday row, bed
// row, pre-booking reset, rent schedule, the work table the application prints from).

#include "core/Db.h"
#include "core/MessageRouting.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace kv {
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
    QString whatsappMobile() const { return get(QStringLiteral("WhatsappMobile")); }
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
// Form numbers compare as numbers: "101", "0101" and "00101" are one number. The text a
// form number is compared by (blanks and leading zeros dropped).
QString formNumberKey(const QString& formNo);
// LoadFormNoforChecking: an active admission already has this number.
bool activeFormNoInUse(Db& db, const QString& formNo);
// LoadFormNo: the form numbers of the active admissions, by number then form date.
QStringList activeFormNos(Db& db);
// The admission row of a form number, whatever its status (KvRowId holds its row id): the
// first in form-number order, and of a number stored twice the first stored. The screen (F5)
// and the stored application document take the same row. An empty Row when no admission has
// the number.
Row admissionByFormNo(Db& db, const QString& formNo);
// GetEnteData: that admission as the screen edits it.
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
// A scan picked on the Proofs tab, held in memory until the admission is saved.
struct PickedScan {
    QString pickedName; // the picked file's name; its last four characters give the extension
    QByteArray data; // the picture as read
};
// By kind, in the order of documentKinds(); an empty entry keeps the stored document.
using PickedScans = std::array<std::optional<PickedScan>, 6>;
// Where a save stores the scans: the Documents folder and the document key.
struct ScanStore {
    QString folder;
    QByteArray key;
};

struct SaveOutcome {
    enum Kind { Saved, DuplicateFormNo, BadFormNo, UnknownBed, BedTaken, Settled, Gone, Failed };
    Kind kind = Failed;
    QString message; // for the operator, when not saved
    Admission saved; // the record as stored (form number zero-filled, name in capitals, age)
    qlonglong rowId = 0;
    int scansStored = 0; // picked scans now in place
    QStringList warnings; // saved, but a scan could not be moved into place
    bool ok() const { return kind == Saved; }
};

inline constexpr const char* kDuplicateFormNo =
    " Opppppsssssss Wrong Number Dialed...., This form is already filled up by ME....";

// CmdSave's data steps in one transaction. `loaded` is the admission an update replaces
// (null for a new admission). Status is stored "Active"; the age is the completed years
// from the birth date to the form date; the bed is stored under its own full number. Nothing
// is stored unless everything is. An update rewrites the rent schedule only when the bed, the
// rent, the deposit or the joining day changed; otherwise the rows and their reminder states
// stay and take the tenant's new name, mobile and e-mail.
// Picked scans are sealed into new files beside their places in the same step and moved
// into place only after the commit: a refused or failed save leaves every stored file as it
// was. `alongside` runs inside the same transaction after the rows are written, with the
// record as stored (the admission's messages are stored there); a DbError it throws undoes
// the whole save.
using AlongsideSave = std::function<void(const Admission& saved)>;
SaveOutcome saveAdmission(Db& db, const Admission& record, const LoadedAdmission* loaded, const QDate& today,
                          const PickedScans& scans = {}, const ScanStore& store = {},
                          const AlongsideSave& alongside = {});

// --- Messages ---------------------------------------------------------------------------
QString properCase(const QString& text);
// The welcome e-mail's body, ending with the signature block.
QString welcomeMailBody(const Admission& a, const SettingsSnapshot& s, const QString& signature);
QString welcomeMailSubject(const SettingsSnapshot& s);
QString welcomeSms(const Admission& a, const SettingsSnapshot& s);
// The welcome message for the channels of its kind: the SMS text and, for a WhatsApp template,
// the values it carries (name, business, bed, joining date, rent, deposit and the three
// contact mobiles).
TenantMessage welcomeMessage(const Admission& a, const SettingsSnapshot& s, const RecordRef& record = {});
// The application's file name without ".pdf": form number, a blank, the name.
QString applicationFileBase(const Admission& a);

} // namespace kv::tenancy
