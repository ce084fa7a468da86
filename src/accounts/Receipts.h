#pragma once
// The receipts screen's rules: the occupied beds, a bed's account, saving a new receipt or
// a corrected one in one transaction, and the tenant's SMS and e-mail once it is stored.

#include "Dues.h"
#include "ReceiptNumbers.h"

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv {
class Db;
struct SettingsSnapshot;
} // namespace kv

namespace kv::accounts {

inline constexpr const char* kReceiptsOperation = "Reciepts....";
inline constexpr const char* kUnableToRetrieve = "Unable to retrive data";
inline constexpr const char* kBadAmount =
    "Please type the amount as rupees with at most two decimals and one \".\" (for example 1250 or 1250.50).";
inline constexpr const char* kReceiptMailSubject = "Receipt Copy";
// The narration of a receipt that brings in what a tenant paid before the program was used
// (a register's opening balance): not money collected on the day it is written.
inline constexpr const char* kOpeningNarration = "Opening balance";

// Empties TempReciepts (the screen opens with it empty).
void clearReceiptWorkTable(Db& db);

// The account box of a bed: what it owes now and what it has paid, with the tenant. The
// tenant's name, mobile and e-mail are the bed's active admission's (the bed row's occupant
// when none is recorded), so a tenant whose rent rows all lie in later months is reached too.
struct ReceiptAccount {
    QString bed;
    QString name;
    QString mobile;
    QString email;
    money::Paise receivable = 0;
    money::Paise received = 0;
    money::Paise balance() const { return receivable - received; }
    // Money is owed: the figures blink.
    bool owes() const { return receivable > received; }
    // "Balance": the balance, or "Advance " and the excess when more was received.
    QString balanceText() const;
};
// The bed as typed names its bed row (" 101 A" is bed 101 A); the account is that bed's.
ReceiptAccount loadReceiptAccount(Db& db, const QString& bed, const QDate& today);

// The start number of a series as the settings hold it; anything but digits counts as 0.
int startNumberOf(const QString& setting);
// The start number setting of a series in the snapshot.
int startNumberFor(const SettingsSnapshot& settings, Series s);
// The operator's message when a series has given its last number.
QString seriesFullMessage(Series s);

// Receipts of a series offered for correction: their SerialNo in number order.
QStringList editableSerials(Db& db, Series s);

// A stored receipt loaded for correction.
struct StoredReceipt {
    int number = 0;
    QString serialNo;
    QString bed;
    QString amount;
    QString narration;
    QDate paymentDate;
    QString active;
};
enum class EditLookup { Found, Cancelled, Missing };
// The last active row with that SerialNo; Cancelled when only cancelled rows carry it.
EditLookup findReceiptForEdit(Db& db, const QString& serialNo, StoredReceipt* out);

struct ReceiptInput {
    Series series = Series::Advance;
    QString bed;
    QString amount; // as typed
    QString narration;
    QDate paymentDate;
    // The SerialNo of the receipt being corrected; empty for a new receipt.
    QString editing;
};

enum class ReceiptStatus {
    Saved,
    NoBed, // focus the bed; nothing said
    NoAmount, // focus the amount; nothing said
    BadAmount, // kBadAmount
    SeriesFull, // seriesFullMessage
    EditGone, // the corrected receipt is no longer there, or was cancelled
};

// The receipt's words for a typed amount ("Rupees Twelve Only."); empty when the text is no
// amount a receipt can carry (not a number, more than two decimals, negative, too large).
QString typedAmountWords(const QString& typed);
// Whether the typed receipt can be saved, before anything is read or written: NoBed, NoAmount
// or BadAmount, else Saved. The screen asks it before it starts its progress window.
ReceiptStatus checkReceiptInput(const ReceiptInput& input);

struct SavedReceipt {
    Series series = Series::Advance;
    int number = 0;
    QString serialNo; // "AR 12"
    QString documentKey; // "AR0012"
    QString bed;
    QString name;
    QString mobile;
    QString email;
    QString amount; // as typed
    QString words;
    QDate paymentDate;
};

struct ReceiptSaveResult {
    ReceiptStatus status = ReceiptStatus::Saved;
    SavedReceipt receipt;
};

// PaymentAddes: one transaction. The receipt is stored under the bed's own full number (a bed
// that names no bed row is NoBed). A new receipt takes the next number of its series; a
// corrected one replaces its row under its own number and keeps its Active value. The work
// table holds exactly this receipt afterwards. Throws DbError (nothing written) when the
// database fails.
ReceiptSaveResult saveReceipt(Db& db, const ReceiptInput& input, int startNumber, const QDate& today);

// The tenant's SMS text; the "Receipt Copy" e-mail says the same above the signature.
QString receiptSmsText(const SavedReceipt& r);

} // namespace kv::accounts
