/*
 * Moves the business's settings between the first PGDetails row and a form keyed by field name.
 * One table ties a field to its column, limits, default and kind, and both directions walk it:
 * loading turns columns into form texts and opens passwords, saving checks the form, lays its
 * values over the stored row and writes the whole column list back. The statements, the parameters
 * and the starting values all come from that list, so its order keeps them matched. The remaining
 * functions are checks and texts that work without the database.
 */
#include "BusinessSettings.h"

#include "accounts/ReceiptNumbers.h"
#include "accounts/UpiPayment.h"
#include "core/Db.h"
#include "ui/LimitBox.h"
#include "core/SecretBox.h"
#include "core/SettingsSnapshot.h"

#include <QFileInfo>
#include <QStringList>

namespace kv::setup {
namespace {

// Names and addresses take the apostrophe and the hyphen ("D'Souza-Pinto").
const QString kNameChars = Chars::Alnum + QStringLiteral(" .,!@#$%^&*()_+[]{}:'\"<>/-");
const QString kAddressChars = kNameChars;
const QString kPhoneChars = Chars::Alnum + QStringLiteral(" .,/");
const QString kMobileChars = Chars::Digits + QLatin1Char('+');
const QString kEmailChars =
    QStringLiteral("abcdefghijklmnopqrstuvwxyz") + Chars::Digits + QStringLiteral("-_.@");
const QString kSmsChars = Chars::Alnum + QLatin1Char('/');
const QString kUpiChars = Chars::Alnum + QStringLiteral("._-@");
const QString kBankChars = Chars::Capitals + Chars::Digits + QStringLiteral(" ().") + Chars::NameMarks;

// A field's column must also stand in kWriteColumns. saveBusiness puts the value into its map
// under the column name, but only the names in that list are bound, so a column missing there
// would be dropped without an error.
std::vector<BusinessField> buildFields()
{
    using K = FieldKind;
    const QString any;
    const QString digits = Chars::Digits;
    return {
        {"TxtCompanyName", "PGName", 250, kNameChars, {}},
        {"TxtAdd1", "PGAddress", 250, kAddressChars, {}},
        {"TxtAdd2", "PGCity", 145, kAddressChars, {}},
        {"TxtPhone", "PGTel", 145, kPhoneChars, {}},
        {"TxtFax", "PGFax", 145, kPhoneChars, {}},
        {"TxtPGWeb", "PGWeb", 250, any, {}},
        {"TxtPGMobile", "PGMobile", 12, kMobileChars, {}},
        {"TxtCodeIntial", "PGUsername", 250, kEmailChars, {}},
        {"TxtEmailPass", "PGpassword", 250, any, {}, K::Secret},
        {"TxtWebSMSUID", "SMSUserID", 145, kSmsChars, {}, K::Sms},
        {"TxtWebSMSPASS", "SMSPassword", 145, kSmsChars, {}, K::SmsSecret},
        {"TxtWebSMSSID", "SenderID", 6, kSmsChars, {}, K::Sms},
        {"TxtMaintainMobile", "MaintananceManagerMobile", 10, digits, {}},
        {"TxtRoomReadyMobile", "RoomReadyManagerMobile", 10, digits, {}},
        {"TxtAccountMobile", "AccountManagerMobile", 10, digits, {}},
        {"TxtOwnerMobile", "OwnerMobile", 10, digits, {}},
        {"TxtMaintianEmail", "MaintananceManagerEmail", 250, kEmailChars, {}},
        {"TxtRommReadyEmail", "RoomReadyManagerEmail", 250, kEmailChars, {}},
        {"TxtxAccountEmail", "AccountManagerEmail", 250, kEmailChars, {}},
        {"TxtOwnerEmail", "OwnerEmail", 250, kEmailChars, {}},
        {"TxtEmailReport", "SentEmailDuration", 2, digits, QStringLiteral("1")},
        {"TxtIntimationDays", "intimationdays", 2, digits, QStringLiteral("30")},
        {"TxtDueReminder1", "reminder1", 2, digits, QStringLiteral("7")},
        {"TxtDueReminder2", "reminder2", 2, digits, QStringLiteral("5")},
        {"TxtDefaultStay", "DefaultStay", 2, digits, QStringLiteral("11")},
        {"TxtVacat", "VacantShowDays", 2, digits, QStringLiteral("15")},
        {"TxtBankName", "BankName", 250, kBankChars, {}},
        {"TxtAccountName", "AccountName", 250, kBankChars, {}},
        {"TxtAccountNo", "AccountNo", 250, kBankChars, {}},
        {"TxtBranch", "Branch", 250, kBankChars, {}},
        {"TxtIFSCCode", "IFSCCode", 250, kBankChars, {}},
        {"TxtUpiId", "UpiId", 100, kUpiChars, {}},
        {"TxtUpiName", "UpiPayeeName", 100, kNameChars, {}},
        {"TxtFormNo", "StartFormNo", 250, digits, QStringLiteral("0")},
        {"txtARNo", "StartARNo", 250, digits, QStringLiteral("0")},
        {"TxtRRNo", "StartRRNo", 250, digits, QStringLiteral("0")},
    };
}

// Every column the screen writes, in one fixed order; the statements below are built from
// these names once, values are always bound.
const QStringList kWriteColumns = {"PGName",
                                   "PGAddress",
                                   "PGCity",
                                   "PGTel",
                                   "PGMobile",
                                   "PGFax",
                                   "PGWeb",
                                   "PGEmail",
                                   "PGUsername",
                                   "PGpassword",
                                   "PGLogoName",
                                   "SMSSend",
                                   "SMSUserID",
                                   "SMSPassword",
                                   "SenderID",
                                   "SMSCode",
                                   "OwnerMobile",
                                   "AccountManagerMobile",
                                   "MaintananceManagerMobile",
                                   "RoomReadyManagerMobile",
                                   "OwnerEmail",
                                   "AccountManagerEmail",
                                   "MaintananceManagerEmail",
                                   "RoomReadyManagerEmail",
                                   "SentEmailDuration",
                                   "EmailSent",
                                   "UpdateCheckon",
                                   "BirthdayReminder",
                                   "intimationdays",
                                   "reminder1",
                                   "reminder2",
                                   "DefaultStay",
                                   "VacantShowDays",
                                   "BankName",
                                   "AccountName",
                                   "AccountNo",
                                   "Branch",
                                   "IFSCCode",
                                   "StartFormNo",
                                   "StartARNo",
                                   "StartRRNo",
                                   "PGSMTP",
                                   "PGsmtpport",
                                   "PGPOP",
                                   "PGpopport",
                                   "UpiId",
                                   "UpiPayeeName"};

// Built once, on the first call, as "UPDATE PGDetails SET PGName = ?, PGAddress = ?, ... WHERE
// rowid = ?". It takes one value per entry of kWriteColumns, in that order, and then the row id as
// the last one.
const std::string& updateSql()
{
    static const std::string sql = [] {
        QStringList sets;
        for (const QString& c : kWriteColumns)
            sets << c + QStringLiteral(" = ?");
        return (QStringLiteral("UPDATE PGDetails SET ") + sets.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE rowid = ?"))
            .toStdString();
    }();
    return sql;
}

const std::string& insertSql()
{
    static const std::string sql = [] {
        QStringList marks;
        for (int i = 0; i < kWriteColumns.size(); ++i)
            marks << QStringLiteral("?");
        return (QStringLiteral("INSERT INTO PGDetails (") + kWriteColumns.join(QStringLiteral(", "))
                + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'))
            .toStdString();
    }();
    return sql;
}

bool isSecret(FieldKind k) { return k == FieldKind::Secret || k == FieldKind::SmsSecret; }
bool isSms(FieldKind k) { return k == FieldKind::Sms || k == FieldKind::SmsSecret; }

// A kept password is stored protected even when an earlier installation left it plain.
QVariant keptSecret(const QVariant& stored, const QByteArray& key)
{
    const QString text = stored.toString();
    // Null and empty stay as they are, so an unset password is not turned into a protected blank,
    // and text already protected is not wrapped a second time.
    if (stored.isNull() || text.isEmpty() || isProtectedSecret(text))
        return stored;
    return protectSecret(text, key);
}

} // namespace

const std::vector<BusinessField>& businessFields()
{
    static const std::vector<BusinessField> fields = buildFields();
    return fields;
}

const BusinessField* businessField(const QString& name)
{
    for (const BusinessField& f : businessFields())
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

QString exampleWebcode()
{
    return QStringLiteral("https://sms.example.com/sendsms?user=(USERID)&password=(PASSWORD)"
                          "&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)&fl=0");
}

std::optional<StoredBusiness> loadBusiness(Db& db, const QByteArray& passwordKey)
{
    Row r;
    try {
        r = settingsRow(db);
    } catch (const DbError&) {
        return std::nullopt;
    }
    if (r.columnCount() == 0)
        return std::nullopt;
    StoredBusiness s;
    // smsOn must be known before the loop below, which skips the SMS fields by it. Only the exact
    // text "Yes" counts as on; any other, "yes" included, counts as off.
    s.smsOn = r.text(u"SMSSend") == QLatin1String("Yes");
    s.birthday = r.text(u"BirthdayReminder") == QLatin1String("Yes");
    s.logoName = r.text(u"PGLogoName");
    s.bankName = r.text(u"BankName");
    for (const BusinessField& f : businessFields()) {
        const QString column = QLatin1String(f.column);
        // A null column leaves the field at its default; the SMS fields are filled only
        // while SMS is switched on.
        if (r.isNull(column) || (isSms(f.kind) && !s.smsOn))
            continue;
        const QString text = r.text(column);
        s.fields.insert(QLatin1String(f.name), isSecret(f.kind) ? revealSecret(text, passwordKey) : text);
    }
    s.whatsapp = message_channels::load(db, r, passwordKey);
    s.whatsappTokenStored = !r.text(u"WhatsappToken").isEmpty();
    s.whatsapp.accessToken.clear();
    // With SMS off the example is shown even if a template is stored. Saving leaves SMSCode alone
    // unless smsYes is set, so the example does not replace the stored template by itself.
    if (s.smsOn && !r.isNull(u"SMSCode"))
        s.webcode = r.text(u"SMSCode");
    else
        s.webcode = exampleWebcode();
    return s;
}

// The checks return before any transaction is opened. After them the stored row is copied, the
// form laid over the copy and all of kWriteColumns written. form.fields must hold the whole
// screen: a name missing from it reads as empty text and overwrites its column, except for the SMS
// fields while smsYes is false.
BusinessSaveResult saveBusiness(Db& db, const QByteArray& passwordKey, const BusinessForm& form,
                                const QDate& today)
{
    if (form.fields.value(QStringLiteral("TxtCompanyName")).isEmpty())
        return BusinessSaveResult::NameMissing;
    if (checkStartNumbers(form))
        return BusinessSaveResult::StartNumberTooLarge;
    if (accounts::checkUpiId(form.fields.value(QStringLiteral("TxtUpiId"))))
        return BusinessSaveResult::UpiIdInvalid;

    Db::Transaction tx(db);
    const Row stored = settingsRow(db);
    const bool exists = stored.columnCount() > 0;

    QMap<QString, QVariant> v;
    // Start from what is stored, because the statement sets every listed column: without this
    // PGSMTP, EmailSent or, with SMS off, SenderID would be overwritten with null.
    for (const QString& c : kWriteColumns)
        v[c] = exists ? stored.value(c) : QVariant();
    if (!exists) {
        // A new row starts with the mail server defaults that nothing else changes.
        v["PGSMTP"] = QStringLiteral("SMTP");
        v["PGsmtpport"] = QStringLiteral("25");
        v["PGPOP"] = QStringLiteral("POp");
        v["PGpopport"] = QStringLiteral("110");
        v["EmailSent"] = QStringLiteral("No");
    } else {
        v["UpdateCheckon"] = dateValue(today);
    }

    for (const BusinessField& f : businessFields()) {
        // Skipping leaves the values copied from the stored row in place. loadBusiness does not
        // fill these fields while SMS is off, so writing the form's blanks would wipe them.
        if (isSms(f.kind) && !form.smsYes)
            continue;
        const QString text = form.fields.value(QLatin1String(f.name));
        v[QLatin1String(f.column)] = isSecret(f.kind) ? protectSecret(text, passwordKey) : text;
    }
    // Must follow the loop, which has just put the typed address into PGUsername; earlier it would
    // copy the old one.
    v["PGEmail"] = v["PGUsername"];
    // smsYes wins if both flags are set. With neither set SMSSend keeps its stored value, or stays
    // null in a new row.
    if (form.smsYes) {
        v["SMSSend"] = QStringLiteral("Yes");
        v["SMSCode"] = form.webcode;
    } else if (form.smsNo) {
        v["SMSSend"] = QStringLiteral("No");
    }
    // Matters when the loop passed over SMSPassword and the value is still the one from the row.
    // PGpassword needs no such step, as the loop rewrites it on each save.
    v["SMSPassword"] = keptSecret(v["SMSPassword"], passwordKey);
    v["BirthdayReminder"] = form.birthday ? QStringLiteral("Yes") : QStringLiteral("No");
    if (!form.chosenLogo.isEmpty())
        v["PGLogoName"] = form.chosenLogo;

    // Same list and same order as the marks in both statements; the row id, needed by the UPDATE
    // alone, must be pushed last.
    Params params;
    for (const QString& c : kWriteColumns)
        params.push_back(v[c]);
    QVariant rowId;
    if (exists) {
        rowId = stored.value(u"KvRowId");
        params.push_back(rowId);
        db.exec(updateSql(), params);
    } else {
        db.exec(insertSql(), params);
        // Read straight after the insert, since another insert on the connection would change it.
        rowId = db.lastInsertId();
    }
    if (form.whatsapp)
        message_channels::save(db, rowId, *form.whatsapp, passwordKey);
    tx.commit();
    return exists ? BusinessSaveResult::Updated : BusinessSaveResult::Created;
}

// Looks at the advance and then the rent series and returns the first problem only; a second one
// shows once the first is mended. TxtFormNo is not part of this check.
std::optional<StartNumberProblem> checkStartNumbers(const BusinessForm& form)
{
    const struct {
        const char* field;
        const char* kind;
    } series[] = {{"txtARNo", "advance"}, {"TxtRRNo", "rent"}};
    for (const auto& s : series) {
        const QString typed = form.fields.value(QLatin1String(s.field)).trimmed();
        // Digits only reach the field; a long run of them is as much too large as a big value.
        bool ok = false;
        const qlonglong n = typed.toLongLong(&ok);
        // Blank passes. The limit itself fails, because numbering begins at start + 1: a start one
        // below kLastReceiptNumber leaves exactly one receipt, a start equal to it none.
        // 99999999999999999999 does not fit a qlonglong, so ok is false and it is refused too.
        if (typed.isEmpty() || (ok && n < accounts::kLastReceiptNumber))
            continue;
        return StartNumberProblem{
            QLatin1String(s.field),
            QStringLiteral("The %1 receipt start number must be below %2: receipts are numbered from the "
                           "start number + 1 up to %2.")
                .arg(QLatin1String(s.kind))
                .arg(accounts::kLastReceiptNumber)};
    }
    return std::nullopt;
}

// Every result but Created gets the update text, the refusals too, so call this and savedHelpLine
// only after a save that went through.
QString savedMessage(BusinessSaveResult r)
{
    return r == BusinessSaveResult::Created ? QStringLiteral(" New Data Saved.......")
                                            : QStringLiteral(" Data Updation Done .......");
}

QString savedHelpLine(BusinessSaveResult r)
{
    return r == BusinessSaveResult::Created
        ? QStringLiteral("Hoooorrrreeeeyyyyyy New Data is Saved now and its ready to use....")
        : QStringLiteral("Hoooorrrreeeeyyyyyy Data is updated now and its ready to use....");
}

// Searches in table order, not in the order the placeholders stand in the template, and stops at
// the first one missing. For "u=(USERID)&p=(PASS)" the first is found at 2 with length 8, then
// (PASSWORD) is missing: the message names the password and the selection stays on (USERID). When
// all are found the selection ends on (MSG).
WebcodeCheck checkWebcode(const QString& webcode)
{
    static const std::pair<const char*, const char*> kPlaceholders[] = {
        {"(USERID)", "No User ID mentioned, Please mentions (USERID) in the same format"},
        {"(PASSWORD)", "No Password is mentioned, Please mentions (PASSWORD) in the same format"},
        {"(USERMOBILE)", "No User Mobile is mentioned, Please mentions (USERMOBILE) in the same format"},
        {"(SENDERID)", "No Sender ID mentioned, Please mentions (SENDERID) in the same format"},
        {"(MSG)", "No Message is mentioned, Please mentions (MSG) in the same format"},
    };
    WebcodeCheck check;
    // An empty template passes with no message and selStart -1, so a caller that needs one must
    // test for it separately.
    if (webcode.isEmpty())
        return check;
    for (const auto& [placeholder, message] : kPlaceholders) {
        const QString p = QLatin1String(placeholder);
        const int at = webcode.indexOf(p, 0, Qt::CaseSensitive);
        if (at < 0) {
            check.message = QLatin1String(message);
            return check;
        }
        check.selStart = at;
        check.selLength = int(p.size());
    }
    return check;
}

// The chosen name is dropped and only the part after its last dot kept: "shop.front.png" gives
// "logo.png", "picture" gives "logo". Pictures with different suffixes therefore get different
// names.
QString logoFileName(const QString& chosenFile)
{
    const QString suffix = QFileInfo(chosenFile).suffix();
    return suffix.isEmpty() ? QStringLiteral("logo") : QStringLiteral("logo.") + suffix;
}

} // namespace kv::setup
