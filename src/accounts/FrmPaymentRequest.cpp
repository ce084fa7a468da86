/*
 * Shows one payment request as a dialog with the bed, tenant and amount, a QR image of the link,
 * and the link as text. The constructor builds all of it from the request. The print button writes
 * the same request to a PDF and reports the outcome through the context's prompt, leaving the
 * dialog open; the close button accepts it.
 */
#include "FrmPaymentRequest.h"

#include "PaymentRequestDocument.h"

#include "core/AppContext.h"
#include "ui/ScreenParts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::accounts {

FrmPaymentRequest::FrmPaymentRequest(AppContext& ctx, const PaymentRequest& request, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_request(request)
{
    setObjectName(QStringLiteral("FrmPaymentRequest"));
    setWindowTitle(QString::fromLatin1(kPaymentRequestTitle));
    auto* heading = screenHeading(QString::fromLatin1(kPaymentRequestTitle));
    // The four values go in through one arg call, so a "%1" inside a tenant's name or note is not
    // replaced in turn.
    auto* who = new QLabel(QStringLiteral("Bed %1  %2\nAmount: Rs. %3\n%4")
                               .arg(request.bed, request.tenant, money::text(request.amount), request.note));
    who->setObjectName(QStringLiteral("LblRequest"));
    who->setAlignment(Qt::AlignCenter);
    who->setStyleSheet(QStringLiteral("font-size: 15px;"));
    m_qr = new QLabel;
    m_qr->setObjectName(QStringLiteral("PicQr"));
    m_qr->setAlignment(Qt::AlignCenter);
    // Large enough to scan from across the desk, within a 768-pixel-high screen.
    const QImage qr = qrImage(request.link, 1);
    // Without an image the label stays blank and the link below can still be copied. Fast
    // transformation blends no pixels, which keeps the edges of the QR squares sharp for scanners.
    if (!qr.isNull())
        m_qr->setPixmap(QPixmap::fromImage(qr.scaled(420, 420, Qt::KeepAspectRatio, Qt::FastTransformation)));
    m_link = new QLabel(request.link);
    m_link->setObjectName(QStringLiteral("LblLink"));
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_link->setWordWrap(true);
    m_link->setAlignment(Qt::AlignCenter);
    m_print = new QPushButton(QStringLiteral("&Print"));
    m_print->setObjectName(QStringLiteral("CmdPrint"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("CmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(close);
    // The widgets above are created without a parent; this layout hands them to the dialog, which
    // then deletes them.
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addWidget(who);
    lay->addWidget(m_qr, 1);
    lay->addWidget(m_link);
    lay->addLayout(buttons);
    setMinimumWidth(560);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns the path of the written PDF, or empty text after a failure has been shown to the user.
// The button's handler ignores the result.
QString FrmPaymentRequest::print()
{
    const QString path = paymentRequestPath(m_ctx.programFolder, m_request, m_ctx.today());
    QString error;
    if (!writePaymentRequestPdf(m_request, m_ctx.settings.businessName, payeeOf(m_ctx.settings), path,
                                &error)) {
        m_ctx.prompt->warning(QStringLiteral("The payment request could not be printed: ") + error);
        return {};
    }
    m_ctx.prompt->info(QStringLiteral("The payment request is saved as ") + QDir::toNativeSeparators(path)
                       + QLatin1Char('.'));
    return path;
}

} // namespace kv::accounts
