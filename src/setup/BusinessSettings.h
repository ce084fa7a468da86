#pragma once
// The business's settings row (PGDetails): which field edits which column, loading it for the
// setup screen and saving it back, and the gateway template check.

#include "core/MessageChannels.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace kv {
class Db;
} // namespace kv

namespace kv::setup {

// How a field's value reaches its column.
enum class FieldKind {
    Plain, // stored as typed
    Secret, // stored protected
    Sms, // written only while SMS is switched on
    SmsSecret, // both
};

struct BusinessField {
    const char* name; // the field's object name
    const char* column; // PGDetails column
    int maxLength;
    QString allowed; // empty: any printable character
    QString defaultText;
    FieldKind kind = FieldKind::Plain;
};

// Every one-line field of the business setup screen, the bank and serial-number panels
// included. "Email " (TxtCodeIntial) writes PGEmail and PGUsername and is read from PGUsername.
const std::vector<BusinessField>& businessFields();
const BusinessField* businessField(const QString& name);

// The several-line gateway template ("Webcode").
inline constexpr const char* kWebcodeColumn = "SMSCode";
inline constexpr int kWebcodeLength = 250;
QString exampleWebcode();

// What the screen holds, by field name (see businessFields()), plus its ticks and logo.
struct BusinessForm {
    QMap<QString, QString> fields;
    QString webcode;
    bool smsYes = false;
    bool smsNo = true;
    bool birthday = false;
    QString chosenLogo; // file name chosen with Browse during this visit; empty: keep stored
    // The WhatsApp panel: nothing of WhatsApp changes without it. An empty token keeps the
    // stored one.
    std::optional<WhatsappSettings> whatsapp;
};

// The stored row as the screen shows it (passwords opened).
struct StoredBusiness {
    QMap<QString, QString> fields; // by field name; only columns that hold a value
    QString webcode;
    bool smsOn = false;
    bool birthday = false;
    QString logoName;
    QString bankName;
    WhatsappSettings whatsapp; // without the token, which no screen shows
    bool whatsappTokenStored = false;
};

// The first settings row, or nothing when the table has none (or cannot be read).
std::optional<StoredBusiness> loadBusiness(Db& db, const QByteArray& passwordKey);

enum class BusinessSaveResult { NameMissing, StartNumberTooLarge, UpiIdInvalid, Updated, Created };

// A receipt series' start number is the number before its first receipt; it must leave
// room below the last number a receipt can carry. The field's name and the message, or
// nothing when both start numbers are fine.
struct StartNumberProblem {
    QString field;
    QString message;
};
std::optional<StartNumberProblem> checkStartNumbers(const BusinessForm& form);

// Changes the first settings row, or adds it, in one transaction. Throws DbError on failure
// (nothing is written then).
BusinessSaveResult saveBusiness(Db& db, const QByteArray& passwordKey, const BusinessForm& form,
                                const QDate& today);

QString savedMessage(BusinessSaveResult r);
QString savedHelpLine(BusinessSaveResult r);

// The gateway template must name its five placeholders exactly. `message` is empty when it
// does; `selStart`/`selLength` mark the last placeholder found (selStart -1: none found).
struct WebcodeCheck {
    QString message;
    int selStart = -1;
    int selLength = 0;
};
WebcodeCheck checkWebcode(const QString& webcode);

// The logo's file name in the program folder for a chosen picture.
QString logoFileName(const QString& chosenFile);

} // namespace kv::setup
