#include "UpiPayment.h"

#include "Dues.h"

#include "core/Dates.h"
#include "core/SettingsSnapshot.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QUrl>

#include <qrencode.h>

#include <memory>

namespace kv::accounts {
namespace {

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("@")));
}

} // namespace

std::optional<QString> checkUpiId(const QString& upiId)
{
    const QString id = upiId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    // The name part as payment apps issue it (letters, digits, ".", "-", "_"), one "@", and
    // the bank's handle (letters and digits, a letter first).
    static const QRegularExpression nameForm(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    static const QRegularExpression handleForm(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    // Splits at the first "@", so a second one lands in the handle: "a@b@c" gives the handle
    // "b@c", which the second test below reports.
    const qsizetype at = id.indexOf(u'@');
    const QString name = at < 0 ? id : id.left(at);
    const QString handle = at < 0 ? QString() : id.mid(at + 1);
    QString wrong;
    // The first failing test gives the reason, so lengths are tested before characters: "@okbank"
    // is told its name is too short, not that it holds wrong characters.
    if (at < 0)
        wrong = QStringLiteral("it has no \"@\"");
    else if (handle.contains(u'@'))
        wrong = QStringLiteral("it has more than one \"@\"");
    else if (name.size() < 2)
        wrong = QStringLiteral("the name before \"@\" needs at least 2 characters");
    else if (name.size() > 256)
        wrong = QStringLiteral("the name before \"@\" is longer than 256 characters");
    else if (!nameForm.match(name).hasMatch())
        wrong = QStringLiteral("the name before \"@\" may hold only letters, digits, \".\", \"-\" and "
                               "\"_\", and starts with a letter or digit");
    else if (handle.size() < 2 || handle.size() > 64)
        wrong = QStringLiteral("the bank's handle after \"@\" needs 2 to 64 characters");
    else if (!handleForm.match(handle).hasMatch())
        wrong = QStringLiteral("the bank's handle after \"@\" may hold only letters and digits, a letter first");
    if (wrong.isEmpty())
        return std::nullopt;
    // Both values go into one arg() call: with two chained calls, a "%2" typed inside the ID would
    // be replaced by the reason.
    return QStringLiteral("The UPI ID \"%1\" is not of the form name@handle (for example sunrisepg@okbank): %2.")
        .arg(id, wrong);
}

QString upiLink(const QString& payeeAddress, const QString& payeeName, money::Paise amount,
                const QString& note)
{
    // Whole rupees and a two-digit, zero-filled rest: 725050 paise gives "7250.50" and 5 paise
    // gives "0.05". The amount must not be negative, as the remainder would bring its own minus
    // sign.
    const QString am = QStringLiteral("%1.%2").arg(amount / 100).arg(amount % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("upi://pay?pa=") + encoded(payeeAddress.trimmed()) + QStringLiteral("&pn=")
        + encoded(payeeName.trimmed()) + QStringLiteral("&am=") + encoded(am) + QStringLiteral("&cu=INR&tn=")
        + encoded(note);
}

QString paymentNote(const QString& bed, const QDate& month)
{
    return QStringLiteral("Rent ") + bed + QLatin1Char(' ') + dates::monthYear(month);
}

Payee payeeOf(const SettingsSnapshot& settings)
{
    Payee p;
    p.address = settings.upiId.trimmed();
    p.name =
        settings.upiPayeeName.trimmed().isEmpty() ? settings.businessName : settings.upiPayeeName.trimmed();
    return p;
}

PaymentRequest paymentRequest(const Payee& payee, const QString& bed, money::Paise amount, const QDate& month)
{
    PaymentRequest r;
    r.bed = bed;
    r.amount = amount;
    r.note = paymentNote(bed, month);
    r.link = upiLink(payee.address, payee.name, amount, r.note);
    return r;
}

std::optional<PaymentRequest> paymentRequestFor(Db& db, const Payee& payee, const QString& bed,
                                                const QDate& today)
{
    if (!payee.enabled())
        return std::nullopt;
    const BedDues d = duesOfBed(db, bed, today);
    // A balance of zero or below, such as rent paid ahead, gives no request.
    if (d.balance() <= 0)
        return std::nullopt;
    PaymentRequest r = paymentRequest(payee, bed, d.balance(), today);
    r.tenant = d.name;
    r.mobile = d.mobile;
    r.email = d.email;
    return r;
}

QImage qrImage(const QString& text, int moduleSize)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest code that fits. The code is the library's
    // allocation, so it is released with QRcode_free on every return.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || moduleSize < 1)
        return {};
    const int quiet = 4;
    const int width = code->width;
    // The quiet zone counts on both sides: a code 21 modules wide at 8 pixels gives (21 + 8) * 8 =
    // 232 pixels.
    const int side = (width + 2 * quiet) * moduleSize;
    QImage img(side, side, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the lowest bit of a module's byte tells dark from light; the others describe
            // its role in the code.
            if (!(code->data[y * width + x] & 1))
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                // Each pixel row is fetched by itself because QImage may pad its rows, so the next
                // row need not start `side` bytes later.
                uchar* line = img.scanLine((y + quiet) * moduleSize + dy);
                std::fill_n(line + (x + quiet) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    return img;
}

QByteArray qrPng(const QString& text, int moduleSize)
{
    const QImage img = qrImage(text, moduleSize);
    if (img.isNull())
        return {};
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace kv::accounts
