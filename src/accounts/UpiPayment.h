#pragma once
// UPI payment requests: the upi://pay link for a bed's balance due and its QR code, which the
// tenant's payment app reads. The business's UPI ID (payee address) and payee name come from
// business setup; without an ID the requests are not offered anywhere.

#include "core/Money.h"

#include <QDate>
#include <QImage>
#include <QString>

#include <optional>

namespace kv {
class Db;
struct SettingsSnapshot;
} // namespace kv

namespace kv::accounts {

inline constexpr const char* kPaymentRequestTitle = "Payment request";

// The message for a UPI ID that is not of the form name "@" handle (sunrisepg@okbank), or
// nothing when it is (or is empty: no UPI).
std::optional<QString> checkUpiId(const QString& upiId);

// upi://pay?pa=…&pn=…&am=…&cu=INR&tn=… with every value percent-encoded (space as %20, "&"
// as %26; "@" is left as it is, as the query part allows). The amount has two decimals.
QString upiLink(const QString& payeeAddress, const QString& payeeName, money::Paise amount,
                const QString& note);

// The note of a bed's request: "Rent 101 A Dec-2026".
QString paymentNote(const QString& bed, const QDate& month);

struct PaymentRequest {
    QString bed;
    QString tenant;
    QString mobile;
    QString email;
    money::Paise amount = 0; // the balance due
    QString note;
    QString link;
};

// The payee as business setup has it: the UPI ID, and the payee name (the business name
// when no payee name is set). Empty address: UPI is off.
struct Payee {
    QString address;
    QString name;
    bool enabled() const { return !address.trimmed().isEmpty(); }
};
Payee payeeOf(const SettingsSnapshot& settings);

// The request for a bed's balance due today; nothing when UPI is off or nothing is due.
std::optional<PaymentRequest> paymentRequestFor(Db& db, const Payee& payee, const QString& bed,
                                                const QDate& today);
// The same for an amount already worked out (the reminders know the rent of the row).
PaymentRequest paymentRequest(const Payee& payee, const QString& bed, money::Paise amount,
                              const QDate& month);

// The QR code of a text as a black-on-white image, `moduleSize` pixels per module with the
// standard four-module quiet zone. A null image when the text is too long for a QR code.
QImage qrImage(const QString& text, int moduleSize = 8);
// The same as PNG bytes (for e-mail attachments).
QByteArray qrPng(const QString& text, int moduleSize = 8);

} // namespace kv::accounts
