#pragma once
// The printed payment request: one A4 page with the business name, the bed, tenant and
// amount, the QR code large in the middle and the link under it.

#include "UpiPayment.h"

#include <QByteArray>
#include <QString>

namespace kv::accounts {

// The PDF's bytes.
QByteArray paymentRequestPdf(const PaymentRequest& request, const QString& businessName, const Payee& payee);

// Documents/PaymentRequests/<bed> <Mon-yyyy>.pdf under the program folder, the name made safe.
QString paymentRequestPath(const QString& programFolder, const PaymentRequest& request, const QDate& today);

// Writes the page at `path` (replacing an older file atomically, the folder made when
// missing). False with the reason.
bool writePaymentRequestPdf(const PaymentRequest& request, const QString& businessName, const Payee& payee,
                            const QString& path, QString* error);

} // namespace kv::accounts
