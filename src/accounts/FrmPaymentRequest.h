#pragma once
// "Payment request": a bed's UPI link for its balance due, the QR code shown large for the
// tenant at the desk to scan, and the page printed as a PDF.

#include "UpiPayment.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::accounts {

class FrmPaymentRequest : public QDialog {
    Q_OBJECT
public:
    FrmPaymentRequest(AppContext& ctx, const PaymentRequest& request, QWidget* parent = nullptr);

    // Writes the one-page PDF and says where; the path, or empty when it failed.
    QString print();

    const PaymentRequest& request() const { return m_request; }
    QLabel* qrLabel() const { return m_qr; }
    QLabel* linkLabel() const { return m_link; }
    QPushButton* printButton() const { return m_print; }

private:
    AppContext& m_ctx;
    PaymentRequest m_request;
    QLabel* m_qr;
    QLabel* m_link;
    QPushButton* m_print;
};

} // namespace kv::accounts
