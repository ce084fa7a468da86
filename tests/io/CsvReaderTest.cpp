/*
 * Checks the way from raw bytes to rows of cells. decodeText turns bytes of several encodings into
 * text, parseCsv splits text into a Sheet, and readSheetFile gives the rows of a file on disk or
 * an error that names it. The first two are tested on values in memory, the last on files in a
 * temporary folder.
 */
#include "io/CsvReader.h"
#include "io/SheetReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::io;

namespace {

// Writes the byte order mark and then both bytes of each 16-bit unit. For é, U+00E9, that is E9 00
// in little-endian order and 00 E9 in big-endian.
QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

TEST(CsvReader, DecodesTheEncodingsStatementsComeIn)
{
    // The rupee sign does not exist in Windows-1252, so that case has a text of its own. Its lone
    // E9 byte is not valid UTF-8, which rules that encoding out.
    const QString text = QStringLiteral("Name,Amount\nRené Müller – ₹,1\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        {"UTF-16 LE with mark", utf16(text, true), text},
        {"UTF-16 BE with mark", utf16(text, false), text},
        // Windows-1252: é, ü, the en dash and the euro sign from the 0x80 row.
        {"Windows-1252", QByteArray("Ren\xE9 M\xFCller \x96 \x80"), QStringLiteral("René Müller – €")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeText(c.bytes), c.expected) << c.name;
}

TEST(CsvReader, QuotesSeparatorsAndLineEnds)
{
    // The separator must be found from the text: in "1.500,00" and in "2,000" the comma belongs to
    // the amount. A separator at the end of a line adds an empty cell, while a final line end adds
    // no row.
    struct Case {
        const char* name;
        QString text;
        Sheet expected;
    } cases[] = {
        {"quoted separator, doubled quote, line break inside",
         "a,\"b,1\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",x,\n",
         {{"a", "b,1", "say \"hi\""}, {"two\nlines", "x", ""}}},
        {"semicolons",
         "Date;Amount\n01/12/2026;1.500,00\n",
         {{"Date", "Amount"}, {"01/12/2026", "1.500,00"}}},
        {"tabs with commas in amounts",
         "Date\tAmount\n01/12/2026\t\"1,500.00\"\n1/1/26\t2,000\n",
         {{"Date", "Amount"}, {"01/12/2026", "1,500.00"}, {"1/1/26", "2,000"}}},
        {"old Mac line ends, no final line end", "a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
        {"blank line kept as an empty row", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCsv(c.text), c.expected) << c.name;
}

TEST(CsvReader, ReadsAFileAndSaysWhyItCannot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Narration;Cr\n\"UPI/1/RAVI\";500\n").toUtf8());
    f.close();
    const SheetResult r = readSheetFile(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, (Sheet{{"Narration", "Cr"}, {"UPI/1/RAVI", "500"}}));

    const SheetResult missing = readSheetFile(dir.filePath(QStringLiteral("none.csv")));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("none.csv")));

    // The second argument is the size limit in bytes; the file has 33, so a limit of 4 refuses it.
    const SheetResult tooLarge = readCsvFile(path, 4);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_TRUE(tooLarge.error.contains(QStringLiteral("too large")));
}

TEST(CsvReader, AnEmptyFileOrAPictureIsNamedForWhatItIs)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so the bytes are on disk before the path is
    // used. EXPECT is needed because ASSERT cannot stand in a function that returns a value.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The picture bytes contain zeros, so their lengths, 16 and 10, are given; without them the
    // array would end at the first zero. The content decides the message, not the ending:
    // blank.xlsx holds only blanks and line ends and counts as empty.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty.csv", QByteArray(), "The file empty.csv is empty."},
        {"blank.xlsx", QByteArray("\r\n  \n"), "The file blank.xlsx is empty."},
        {"photo.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "photo.csv is not a CSV or Excel file."},
        {"scan.xlsx", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "scan.xlsx is not a CSV or Excel file."},
        {"statement.csv", QByteArray("%PDF-1.7\n1 0 obj"), "statement.csv is not a CSV or Excel file."},
    };
    for (const auto& c : cases) {
        const SheetResult r = readSheetFile(write(c.name, c.bytes));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, QString::fromLatin1(c.says)) << c.name;
    }
}
