/*
 * Works out what a leaving tenant is owed and closes the tenancy. loadSettlement gathers the bed
 * row, active admission, rent rows and receipts into SettlementFigures, and finalPayout turns
 * these and two deductions into the payout. saveSettlement runs loadSettlement again inside its
 * transaction and writes only when the payout equals the cheque amount the screen showed. It then
 * closes the records the figures were read from, so the figures must be complete before the first
 * write.
 */
#include "Settlement.h"

#include "Dues.h"

#include "core/Dates.h"
#include "core/Db.h"
#include "core/SettingsSnapshot.h"
#include "tenancy/BedRows.h"

namespace kv::accounts {
namespace {

// The tenant staying in the bed now: its latest admission that is still active.
constexpr const char* kActiveAdmission =
    "SELECT rowid AS KvRowId, EmailID, DOJ FROM TenantDetails WHERE RoomNo = ? AND Status = 'Active' "
    "ORDER BY rowid DESC LIMIT 1";
constexpr const char* kStayRows =
    "SELECT Type, Rent FROM RepaymentSchedule WHERE RoomNo = ? AND Status = 'Yes' "
    "AND DueDate BETWEEN ? AND ? ORDER BY DueDate, rowid";
constexpr const char* kLastRentDue = "SELECT max(DueDate) AS LastDue FROM RepaymentSchedule WHERE RoomNo = ? "
                                     "AND Status = 'Yes' AND Type = 'Rent'";
constexpr const char* kActiveReceipts = "SELECT Amount FROM Reciepts WHERE RoomNo = ? AND Active = 'Yes'";

constexpr const char* kAddSettlement =
    "INSERT INTO Settelements (StudentName, Mobile, Email, RoomNo, JoingDate, Intimatedon, LeavingOn, "
    "SecurityDeposite, TotalRent, AmountPaid, Deduction, Deduction1, FinalPayout, ChequeNo, BankName, "
    "ChequeDate, ChequeAmount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kAddWorkSettlement =
    "INSERT INTO TempSettelements (StudentName, Mobile, Email, RoomNo, JoingDate, Intimatedon, LeavingOn, "
    "SecurityDeposite, TotalRent, AmountPaid, Deduction, Deduction1, FinalPayout, ChequeNo, BankName, "
    "ChequeDate, ChequeAmount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kClearWorkTable = "DELETE FROM TempSettelements";
constexpr const char* kCloseAdmission = "UPDATE TenantDetails SET Status = 'De-Activate' WHERE rowid = ?";
constexpr const char* kCancelReceipts =
    "UPDATE Reciepts SET Active = 'No' WHERE RoomNo = ? AND Active = 'Yes'";
// Every row of the bed ends as "No"; rows that already hold exactly that are left alone, so
// that years of settled tenancies on the bed are not written again.
constexpr const char* kCloseSchedule =
    "UPDATE RepaymentSchedule SET Status = 'No' WHERE RoomNo = ? AND Status COLLATE BINARY IS NOT 'No'";

} // namespace

QString notIntimatedMessage(const QString& name)
{
    return name + QStringLiteral(" is not yet intimated me, that he or she want to leave from here...");
}

QString noAdmissionMessage(const QString& bed)
{
    return QStringLiteral("No active admission is recorded for bed ") + bed
        + QStringLiteral(", so it cannot be settled. Nothing was changed.");
}

void clearSettlementWorkTable(Db& db) { db.exec(kClearWorkTable); }

SettlementSettings loadSettlementSettings(Db& db)
{
    SettlementSettings s;
    // If the settings cannot be read, the caller gets the defaults: no notice days and no bank
    // name.
    try {
        const Row r = settingsRow(db);
        s.intimationDays = int(r.number(u"intimationdays"));
        s.bankName = r.text(u"BankName");
    } catch (const DbError&) {
    }
    return s;
}

QString scheduleOutrunMessage(const SettlementFigures& f)
{
    return QStringLiteral("The stay runs past the rent schedule: its last rent covers up to ")
        + dates::screen(f.chargedUntil) + QStringLiteral(", so no rent after that day is in \"Total Rent\".");
}

SettlementFigures loadSettlement(Db& db, const QString& bed, const QDate& today, int intimationDays)
{
    SettlementFigures f;
    // A bed that names no row gives an empty Row: occupied stays false, and the typed text is kept
    // as the bed.
    const Row b = tenancy::readBedRow(db, bed).value_or(Row());
    f.bed = b.columnCount() > 0 ? tenancy::bedNumberOf(b) : bed;
    f.occupied =
        b.columnCount() > 0 && b.text(u"Vacant").compare(QLatin1String("No"), Qt::CaseInsensitive) == 0;
    f.name = b.text(u"StudentName");
    f.mobile = b.text(u"Mobile");
    f.intimatedOn = b.date(u"IntimatedOn");
    f.intimated = f.intimatedOn.isValid();
    if (f.intimated) {
        f.leavingOn = b.date(u"LeavingOn");
        if (!f.leavingOn.isValid())
            f.leavingOn = f.intimatedOn;
    } else {
        f.intimatedOn = today;
        f.leavingOn = today;
    }
    // Notice is counted from the intimation: told on 1 May and leaving on 10 May, a period of 30
    // days moves the leaving day to 31 May. A later day is kept. Without intimation both dates are
    // today, so the same rule gives today plus the notice period.
    if (f.intimatedOn.daysTo(f.leavingOn) < intimationDays)
        f.leavingOn = f.intimatedOn.addDays(intimationDays);

    const Row a = db.first(kActiveAdmission, {f.bed});
    f.hasAdmission = a.columnCount() > 0;
    f.admissionRow = a.integer(u"KvRowId");
    f.email = a.text(u"EmailID");
    f.joining = f.hasAdmission ? a.date(u"DOJ") : today;
    // An admission without a valid joining date is charged from the start of the dues window.
    const QDate from = f.joining.isValid() ? f.joining : duesWindowStart();

    for (const Row& r : db.query(kStayRows, {f.bed, dateValue(from), dateValue(f.leavingOn)})) {
        // The advance is kept apart from the rent, and a later advance row replaces an earlier
        // one; rows of any other type add to totalRent.
        if (r.text(u"Type").compare(QLatin1String("Advance"), Qt::CaseInsensitive) == 0)
            f.deposit = money::value(r.text(u"Rent"));
        else
            f.totalRent += money::value(r.text(u"Rent"));
    }
    const QDate lastDue = db.first(kLastRentDue, {f.bed}).date(u"LastDue");
    // A rent row covers its whole month: last due on 5 March means charged until 31 March.
    if (lastDue.isValid())
        f.chargedUntil = QDate(lastDue.year(), lastDue.month(), lastDue.daysInMonth());
    // Advance and rent receipts both count, as Type is not tested, so a deposit paid by receipt is
    // part of amountPaid.
    for (const Row& r : db.query(kActiveReceipts, {f.bed}))
        f.amountPaid += money::value(r.text(u"Amount"));
    return f;
}

money::Paise finalPayout(const SettlementFigures& f, money::Paise deduction, money::Paise deduction1)
{
    // Paid 20000, rent 12000, deductions 1000 and 500 give 6500. The deposit is no term of its
    // own. The result is negative when rent and deductions exceed what was paid.
    return f.amountPaid - f.totalRent - deduction - deduction1;
}

std::optional<money::Paise> deductionValue(const QString& typed)
{
    const QString t = typed.trimmed();
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Empty text passes the loop and converts to 0; a sign, point or inner blank has already been
    // refused. Twelve digits fit well within 64 bits.
    if (t.size() > 12)
        return std::nullopt;
    return money::rupees(t.toLongLong());
}

SettlementResult saveSettlement(Db& db, const SettlementInput& input, const QDate& today, int intimationDays)
{
    SettlementResult res;
    Db::Transaction tx(db);
    res.figures = loadSettlement(db, input.bed, today, intimationDays);
    const SettlementFigures& f = res.figures;
    if (!f.occupied) {
        res.status = SettlementStatus::NotOccupied;
        return res;
    }
    if (!f.hasAdmission) {
        res.status = SettlementStatus::NoAdmission;
        return res;
    }
    const auto d = deductionValue(input.deduction);
    const auto d1 = deductionValue(input.deduction1);
    if (!d || !d1) {
        res.status = SettlementStatus::BadDeduction;
        return res;
    }
    res.deduction = *d;
    res.deduction1 = *d1;
    res.payout = finalPayout(f, *d, *d1);
    // Compared as amounts, not as text, so "6500" equals "6500.00". Text that is no amount also
    // ends as PayoutChanged.
    const std::optional<money::Paise> shown = money::parse(input.chequeAmount);
    if (!shown || *shown != res.payout) {
        res.status = SettlementStatus::PayoutChanged;
        return res;
    }
    const QString payout = money::text(res.payout);
    // Both inserts take this list, so it follows their shared column order; payout stands twice,
    // as FinalPayout and as ChequeAmount.
    const Params row{f.name,
                     f.mobile,
                     f.email,
                     f.bed,
                     dateValue(f.joining),
                     dateValue(f.intimatedOn),
                     dateValue(f.leavingOn),
                     money::text(f.deposit),
                     money::text(f.totalRent),
                     money::text(f.amountPaid),
                     money::text(res.deduction),
                     money::text(res.deduction1),
                     payout,
                     input.chequeNo,
                     input.bankName,
                     dateValue(today),
                     payout};
    db.exec(kAddSettlement, row);
    db.exec(kClearWorkTable);
    db.exec(kAddWorkSettlement, row);
    db.exec(kCloseAdmission, {f.admissionRow});
    // Receipts are summed by bed, so active ones left here would count as paid by the next tenant.
    db.exec(kCancelReceipts, {f.bed});
    tenancy::vacateBedRow(db, f.bed);
    db.exec(kCloseSchedule, {f.bed});
    tx.commit();
    return res;
}

QString settlementSmsText(const QString& name, money::Paise payout)
{
    return QStringLiteral("Dear ") + name
        + QStringLiteral(" , we would like to inform you that, we had settled ur account and ur full n final "
                         "amount is Rs. ")
        + money::text(payout) + QStringLiteral(" Thanking you");
}

QString settlementFileBase(const QString& bed, const QDate& today)
{
    // The same bed settled twice on one day gives the same name.
    return bed + QLatin1Char(' ') + dates::screen(today);
}

} // namespace kv::accounts
