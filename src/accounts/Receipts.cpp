/*
 * Reads a bed's account and stores new or corrected receipts. saveReceipt first checks the typed
 * input, then resolves the bed, fixes the number, takes the tenant from loadReceiptAccount and
 * writes one row to both Reciepts and TempReciepts in a single transaction. A correction goes
 * through activeRow, the same lookup that findReceiptForEdit uses, so both settle on the same row.
 * The amount is kept as typed, and its words come from typedAmountWords, whose empty result also
 * marks an amount as not valid.
 */
#include "Receipts.h"

#include "AmountInWords.h"

#include "core/Dates.h"
#include "core/Db.h"
#include "core/SettingsSnapshot.h"
#include "tenancy/BedLookup.h"

namespace kv::accounts {
namespace {

// Cancelled receipts are listed too, since Active is not tested; findReceiptForEdit tells them
// apart.
constexpr const char* kSerials = "SELECT DISTINCT SerialNumber, SerialNo FROM Reciepts "
                                 "WHERE SerialNumber > 0 AND Type = ? ORDER BY SerialNumber, SerialNo";
constexpr const char* kRowsOfSerial =
    "SELECT rowid AS KvRowId, * FROM Reciepts WHERE SerialNo = ? ORDER BY SerialNo, rowid";
constexpr const char* kDeleteReceiptRow = "DELETE FROM Reciepts WHERE rowid = ?";
constexpr const char* kClearWorkTable = "DELETE FROM TempReciepts";
constexpr const char* kAddReceipt =
    "INSERT INTO Reciepts (RoomNo, Amount, Narration, Active, RecievedFrom, MobileNo, FortheMonth, "
    "PaymentDate, AmountinWords, SerialNumber, SerialNo, Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kAddWorkReceipt =
    "INSERT INTO TempReciepts (RoomNo, Amount, Narration, Active, RecievedFrom, MobileNo, FortheMonth, "
    "PaymentDate, AmountinWords, SerialNumber, SerialNo, Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

bool isYes(const QString& t) { return t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0; }

} // namespace

void clearReceiptWorkTable(Db& db) { db.exec(kClearWorkTable); }

QString ReceiptAccount::balanceText() const
{
    // Received 6200 against 5000 due gives -1200, shown as "Advance " and 1200 without the sign.
    const money::Paise b = balance();
    return b < 0 ? QStringLiteral("Advance ") + money::text(-b) : money::text(b);
}

ReceiptAccount loadReceiptAccount(Db& db, const QString& typedBed, const QDate& today)
{
    const std::optional<Row> bedRow = tenancy::readBedRow(db, typedBed);
    const QString bed = bedRow ? tenancy::bedNumberOf(*bedRow) : typedBed;
    // This read and the bed row's lie outside the try below, so their database errors reach the
    // caller; a failed tenant lookup only leaves the contact fields as filled so far.
    const BedDues d = duesOfBed(db, bed, today);
    ReceiptAccount a;
    a.bed = bed;
    a.receivable = d.due;
    a.received = d.received;
    // The tenant from the admission, not from the rent rows: those in the window are none
    // while every row lies in a later month (a tenant who has not joined yet).
    try {
        // The bed row's occupant comes first because it is passed on to the admission lookup,
        // whose own fields then replace it.
        if (bedRow) {
            a.name = bedRow->text(u"StudentName");
            a.mobile = bedRow->text(u"Mobile");
        }
        if (const std::optional<Row> admission = tenancy::occupantAdmission(
                db, bed, a.name, a.mobile, tenancy::AdmissionFallback::ByOccupant)) {
            a.name = admission->text(u"StudentName");
            a.mobile = admission->text(u"Mobile");
            a.email = admission->text(u"EmailID");
        }
    } catch (const DbError&) {
    }
    return a;
}

int startNumberOf(const QString& setting)
{
    bool ok = false;
    const qlonglong n = setting.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return 0;
    // A larger setting is capped, not wrapped. With no receipt stored, nextReceiptNumber then
    // finds no number left and saveReceipt returns SeriesFull.
    return n > kLastReceiptNumber ? kLastReceiptNumber : int(n);
}

int startNumberFor(const SettingsSnapshot& settings, Series s)
{
    return startNumberOf(s == Series::Advance ? settings.startARNo : settings.startRRNo);
}

QString seriesFullMessage(Series s)
{
    return QStringLiteral("The %1 receipt numbers have reached %2, the last number the series can hold. "
                          "No further %1 receipt can be numbered.")
        .arg(s == Series::Advance ? QStringLiteral("advance") : QStringLiteral("rent"))
        .arg(kLastReceiptNumber);
}

QStringList editableSerials(Db& db, Series s)
{
    QStringList serials;
    for (const Row& r : db.query(kSerials, {seriesType(s)})) {
        const QString serial = r.text(u"SerialNo");
        // One SerialNo can return under two SerialNumbers or in another letter case; the first is
        // kept.
        if (!serials.contains(serial, Qt::CaseInsensitive))
            serials << serial;
    }
    return serials;
}

namespace {
// The rowid of the last active row of a SerialNo, or 0.
qlonglong activeRow(Db& db, const QString& serialNo, StoredReceipt* out, bool* anyRow)
{
    qlonglong rowid = 0;
    *anyRow = false;
    for (const Row& r : db.query(kRowsOfSerial, {serialNo})) {
        *anyRow = true;
        if (!isYes(r.text(u"Active")))
            continue;
        // Later active rows overwrite rowid and out: with rows 5 Yes, 9 Yes and 12 No, row 9 is
        // returned. anyRow is set by cancelled rows as well, which lets the caller tell Cancelled
        // from Missing.
        rowid = r.integer(u"KvRowId");
        if (out) {
            out->number = int(r.integer(u"SerialNumber"));
            out->serialNo = r.text(u"SerialNo");
            out->bed = r.text(u"RoomNo");
            out->amount = r.text(u"Amount");
            out->narration = r.text(u"Narration");
            out->paymentDate = r.date(u"PaymentDate");
            out->active = r.text(u"Active");
        }
    }
    return rowid;
}
} // namespace

EditLookup findReceiptForEdit(Db& db, const QString& serialNo, StoredReceipt* out)
{
    bool any = false;
    if (activeRow(db, serialNo, out, &any))
        return EditLookup::Found;
    return any ? EditLookup::Cancelled : EditLookup::Missing;
}

QString typedAmountWords(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return {};
    const std::optional<money::Paise> paise = money::parse(typed);
    return paise && *paise >= 0 ? receiptWords(*paise) : QString();
}

ReceiptStatus checkReceiptInput(const ReceiptInput& input)
{
    if (input.bed.trimmed().isEmpty())
        return ReceiptStatus::NoBed;
    if (input.amount.trimmed().isEmpty())
        return ReceiptStatus::NoAmount;
    if (typedAmountWords(input.amount).isEmpty())
        return ReceiptStatus::BadAmount;
    // Saved only says that the input passed; saveReceipt can still end in NoBed, SeriesFull or
    // EditGone.
    return ReceiptStatus::Saved;
}

ReceiptSaveResult saveReceipt(Db& db, const ReceiptInput& input, int startNumber, const QDate& today)
{
    ReceiptSaveResult result;
    result.status = checkReceiptInput(input);
    if (result.status != ReceiptStatus::Saved)
        return result;
    const QString words = typedAmountWords(input.amount);

    // The number is read inside the transaction that stores it. Each early return below comes
    // before the first write.
    Db::Transaction tx(db);
    const QString bed = tenancy::bedNumber(db, input.bed);
    if (bed.isEmpty()) {
        result.status = ReceiptStatus::NoBed;
        return result;
    }
    SavedReceipt& r = result.receipt;
    r.series = input.series;
    QString active = QStringLiteral("Yes");
    if (input.editing.isEmpty()) {
        const std::optional<int> next = nextReceiptNumber(db, input.series, startNumber);
        if (!next) {
            result.status = ReceiptStatus::SeriesFull;
            return result;
        }
        r.number = *next;
    } else {
        StoredReceipt stored;
        bool any = false;
        const qlonglong rowid = activeRow(db, input.editing, &stored, &any);
        if (!rowid) {
            result.status = ReceiptStatus::EditGone;
            return result;
        }
        r.number = stored.number;
        active = stored.active;
        // The corrected receipt is inserted as a new row, so the old one is removed in the same
        // transaction; otherwise both would stay active under one number.
        db.exec(kDeleteReceiptRow, {rowid});
    }
    // Only name, mobile and e-mail are used from the account; a correction therefore takes the
    // tenant as recorded now, not as on the old row.
    const ReceiptAccount account = loadReceiptAccount(db, bed, today);
    r.serialNo = serialText(input.series, r.number);
    r.documentKey = documentKey(input.series, r.number);
    r.bed = bed;
    r.name = account.name;
    r.mobile = account.mobile;
    r.email = account.email;
    r.amount = input.amount;
    r.words = words;
    r.paymentDate = input.paymentDate;
    // Drops the day: "05-Dec-2026" loses "05-". The month is that of today, not of the payment
    // date.
    const QString month = dates::screen(today).mid(3); // "Dec-2026"
    // One list serves both inserts, so its order must follow the columns of kAddReceipt and
    // kAddWorkReceipt alike.
    const Params row{r.bed,   r.amount, input.narration, active,
                     r.name,  r.mobile, month,           dateValue(r.paymentDate),
                     r.words, r.number, r.serialNo,      seriesType(input.series)};
    db.exec(kAddReceipt, row);
    db.exec(kClearWorkTable);
    db.exec(kAddWorkReceipt, row);
    tx.commit();
    return result;
}

QString receiptSmsText(const SavedReceipt& r)
{
    return QStringLiteral("Dear ") + r.name + QStringLiteral(" We confirmed to have received a sum of Rs.  ")
        + r.amount + QStringLiteral(" , vide Receipt No ") + r.serialNo + QStringLiteral(" Dated : ")
        + dates::message(r.paymentDate) + QStringLiteral(" Thank U.");
}

} // namespace kv::accounts
