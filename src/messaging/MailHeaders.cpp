/*
 * Turns names, subjects and address fields into text fit for mail headers and the envelope. The
 * functions that build or split fields pass their input through clean() first, so line breaks are
 * gone before any quoting, encoding or splitting.
 */
#include "MailHeaders.h"

#include <QRegularExpression>

namespace kv::mailheaders {
namespace {

// Control characters and DEL count as not plain, so a text with a tab gets encoded. An empty text
// is plain.
bool isPlainAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

} // namespace

QString clean(const QString& field)
{
    // Nothing takes the place of a line break: "A\r\nB" becomes "AB".
    QString s = field;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s.trimmed();
}

QByteArray encodeText(const QString& text)
{
    const QString s = clean(text);
    if (isPlainAscii(s))
        return s.toLatin1();
    // Encoded words stay under 76 characters: at most 45 bytes each, never cutting a
    // character in two.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Readers drop the blank between neighbouring encoded words, so the text joins up again
        // without a gap.
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        qsizetype n = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        const QByteArray bytes = s.mid(i, n).toUtf8();
        // 45 bytes make 60 base64 characters, 72 with the 12 of the frame. With 44 bytes
        // collected, a 3-byte character would give 47, so the 44 go out first.
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += n - 1;
    }
    flush();
    return out;
}

QByteArray mailbox(const QString& name, const QString& address)
{
    const QString n = clean(name);
    QByteArray phrase;
    static const QRegularExpression specials(QStringLiteral("[()<>\\[\\]:;@\\\\,\"]"));
    if (isPlainAscii(n) && n.contains(specials)) {
        QString q = n;
        // Backslashes come first; otherwise those added before the quotes would be doubled too.
        q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        phrase = '"' + q.toLatin1() + '"';
    } else {
        phrase = encodeText(n);
    }
    return phrase + '<' + clean(address).toUtf8() + '>';
}

QStringList envelopeAddresses(const QString& field)
{
    // Split at "," and ";" outside quotes and angle brackets.
    QStringList parts;
    QString cur;
    bool quoted = false;
    bool angle = false;
    for (QChar c : clean(field)) {
        if (c == QLatin1Char('"') && !angle)
            quoted = !quoted;
        else if (c == QLatin1Char('<') && !quoted)
            angle = true;
        else if (c == QLatin1Char('>') && !quoted)
            angle = false;
        // A separator inside quotes or brackets belongs to the entry: "B, A" <x>; y gives two
        // parts, not three.
        if (!quoted && !angle && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;

    QStringList out;
    for (const QString& p : parts) {
        QString a = p.trimmed();
        // The last bracket counts, so a "<" within the quoted name does no harm.
        const qsizetype lt = a.lastIndexOf(QLatin1Char('<'));
        const qsizetype gt = a.lastIndexOf(QLatin1Char('>'));
        if (lt >= 0 && gt > lt)
            a = a.mid(lt + 1, gt - lt - 1).trimmed();
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

} // namespace kv::mailheaders
