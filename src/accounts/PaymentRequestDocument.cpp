/*
 * Lays out a payment request as a single A4 page with the amount, a QR code and the payment link,
 * and writes it to disk. The page is built completely in memory and only then written to the path
 * the caller gives. That path can be worked out beforehand from the bed and the month, as a
 * separate step.
 */
#include "PaymentRequestDocument.h"

#include "core/Dates.h"
#include "core/FileNames.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

namespace kv::accounts {

QByteArray paymentRequestPdf(const PaymentRequest& request, const QString& businessName, const Payee& payee)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter and then the writer are destroyed at its end, which
        // finishes the PDF before the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QString::fromLatin1(kPaymentRequestTitle) + QLatin1Char(' ') + request.bed);
        QPainter p(&writer);
        const QRect page = p.viewport();
        const int w = page.width();
        int y = 0;
        // Measures the wrapped text from the current y, draws it in that rectangle and moves y 40
        // dots below it, so the order of the calls is the order on the page.
        auto line = [&](const QString& text, int pointSize, bool bold) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSize(pointSize);
            f.setBold(bold);
            p.setFont(f);
            const QRect r =
                p.boundingRect(QRect(0, y, w, page.height()), Qt::AlignHCenter | Qt::TextWordWrap, text);
            p.drawText(r, Qt::AlignHCenter | Qt::TextWordWrap, text);
            y = r.bottom() + 40;
        };
        line(businessName, 20, true);
        line(QString::fromLatin1(kPaymentRequestTitle), 16, true);
        line(QStringLiteral("Bed ") + request.bed
                 + (request.tenant.isEmpty() ? QString() : QStringLiteral(" - ") + request.tenant),
             13, false);
        line(QStringLiteral("Amount: Rs. ") + money::text(request.amount), 16, true);
        line(request.note, 12, false);
        const QImage qr = qrImage(request.link, 1);
        // Two thirds of the width, about 1417 of 2126 dots, or less when the height is short; 600
        // dots, two inches at 300 dpi, stay free for the lines below. Without room or an image the
        // code is left out and the text still carries the link.
        const int side = std::min(w * 2 / 3, page.height() - y - 600);
        if (!qr.isNull() && side > 0) {
            // Smoothing would blur the edges of the squares when the image is scaled.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(QRect((w - side) / 2, y, side, side), qr);
            y += side + 60;
        }
        line(QStringLiteral("Scan with any UPI app, or pay to ") + payee.address + QStringLiteral(" (")
                 + payee.name + QLatin1Char(')'),
             11, false);
        line(request.link, 8, false);
    }
    return buffer.data();
}

QString paymentRequestPath(const QString& programFolder, const PaymentRequest& request, const QDate& today)
{
    const QString folder = QDir(programFolder).filePath(QStringLiteral("Documents/PaymentRequests"));
    // The name holds only bed and month, so a second request for the same bed in that month asks
    // for the same name. When no path comes back, a fixed name in the same folder is used.
    const auto path = files::fileInside(
        folder, request.bed + QLatin1Char(' ') + dates::monthYear(today) + QStringLiteral(".pdf"));
    return path.value_or(QDir(folder).filePath(QStringLiteral("request.pdf")));
}

bool writePaymentRequestPdf(const PaymentRequest& request, const QString& businessName, const Payee& payee,
                            const QString& path, QString* error)
{
    const QByteArray pdf = paymentRequestPdf(request, businessName, payee);
    // The error pointer may be null, in which case only the false result tells of the failure.
    if (pdf.isEmpty()) {
        if (error)
            *error = QStringLiteral("The payment request could not be laid out as a PDF.");
        return false;
    }
    // A request names a tenant and what he owes: private, as every document is.
    return files::writePrivateFile(path, pdf, error);
}

} // namespace kv::accounts
