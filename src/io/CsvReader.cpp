/*
 * Turns the bytes of a separated text file into rows of cells. readCsvFile checks the size, reads
 * everything, has decodeText choose the encoding, and passes the text to parseCsv, which asks
 * guessSeparator when it was given no separator. Both text passes follow double quotes, so
 * separators and line breaks inside quotes count as content. Failures to open or read come back as
 * a message in the result; odd quoting is never an error.
 */
#include "CsvReader.h"

#include <QFile>
#include <QStringDecoder>

namespace kv::io {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their C1 code.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One byte gives exactly one character, so the string is sized first and every place is filled.
// Byte 0x85 takes table entry 5; 0xE9 lies outside the table's range and becomes U+00E9 directly.
QString fromWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *d++ = QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// Compared as unsigned, since a plain char may be signed and 0xEF would then be negative and never
// match.
bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char m : mark)
        if (static_cast<unsigned char>(bytes[i++]) != m)
            return false;
    return true;
}

} // namespace

QString decodeText(const QByteArray& bytes)
{
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    // The marks are looked at before the UTF-8 test because FF FE is not valid UTF-8, and such a
    // file would otherwise be read as Windows-1252.
    if (startsWith(bytes, {0xFF, 0xFE})) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (startsWith(bytes, {0xFE, 0xFF})) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes, so such text falls through to Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

QChar guessSeparator(const QString& text)
{
    static const QChar kCandidates[] = {u',', u';', u'\t', u'|'};
    int counts[4] = {0, 0, 0, 0};
    bool quoted = false;
    int lines = 0;
    for (qsizetype i = 0; i < text.size() && lines < 30; ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            // A doubled quote flips the state twice and so leaves it as it was.
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            // "\r\n" counts as two here, so the limit of 30 covers 15 lines of such a file.
            ++lines;
        } else if (!quoted) {
            for (int k = 0; k < 4; ++k)
                if (c == kCandidates[k])
                    ++counts[k];
        }
    }
    int best = 0;
    // Strictly greater, so a tie goes to the earlier candidate: two commas against two semicolons
    // gives the comma.
    for (int k = 1; k < 4; ++k)
        if (counts[k] > counts[best])
            best = k;
    return counts[best] > 0 ? kCandidates[best] : QChar(u',');
}

// A quote may also open in the middle of a cell: ab"c,d"e reads as abc,de. A quote that is never
// closed takes the rest of the text into one cell. A blank line gives a row with one empty cell.
Sheet parseCsv(const QString& text, QChar separator)
{
    if (separator.isNull())
        separator = guessSeparator(text);
    Sheet rows;
    QStringList row;
    QString cellText;
    bool quoted = false; // inside a quoted part
    bool rowHasData = false;
    const qsizetype n = text.size();
    auto endCell = [&] {
        row << cellText;
        cellText.clear();
    };
    auto endRow = [&] {
        endCell();
        rows.push_back(std::move(row));
        // A moved-from list has no defined content, so it is set anew.
        row = QStringList();
        rowHasData = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cellText += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cellText += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            // Lets a last line holding just "" count as a row although its cell text is empty.
            rowHasData = true;
        } else if (c == separator) {
            endCell();
            rowHasData = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            cellText += c;
            rowHasData = true;
        }
    }
    // The last line needs no line end; a final line end makes no empty row.
    if (rowHasData || !cellText.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

SheetResult readCsvFile(const QString& path, qint64 maxBytes)
{
    SheetResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("%1 cannot be opened: %2").arg(path, f.errorString());
        return r;
    }
    // Tested before reading, so an oversized file is never loaded; the shift by 20 turns bytes
    // into MB, 67108864 into 64.
    if (f.size() > maxBytes) {
        r.error = QStringLiteral("%1 is too large to read (%2 MB at most).").arg(path).arg(maxBytes >> 20);
        return r;
    }
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it got, so a read that broke off shows only in the file's error
    // state.
    if (f.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString());
        return r;
    }
    r.rows = parseCsv(decodeText(bytes));
    r.ok = true;
    return r;
}

} // namespace kv::io
