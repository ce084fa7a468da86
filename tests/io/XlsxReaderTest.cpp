#include "io/SheetReader.h"
#include "io/XlsxReader.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::io;

namespace {

// The hand-made workbook, or one of its hostile sheets (`kind`, see make_xlsx.py).
QString makeWorkbook(const QTemporaryDir& dir, const QString& kind = QString())
{
    const QString out = dir.filePath((kind.isEmpty() ? QStringLiteral("hand") : kind) + QStringLiteral(".xlsx"));
    QStringList args{QStringLiteral(KV_IO_FIXTURES "/make_xlsx.py"), out};
    if (!kind.isEmpty())
        args << kind;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? out : QString();
}

// The most memory this process held at once (kB) since resetPeakMemory().
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
qint64 peakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

TEST(XlsxReader, ReadsEveryCellFormOfTheFirstSheet)
{
    QTemporaryDir dir;
    const QString path = makeWorkbook(dir);
    ASSERT_FALSE(path.isEmpty());
    const SheetResult r = readSheetFile(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const Sheet expected = {
        {"Txn Date", "", "Deposit"},
        // Built-in date style 14; a currency format is a number, not a date; runs joined,
        // the phonetic run left out.
        {"2026-12-05", "UPI/RAVI & SONS", "1500"},
        {},
        {"2026-12-06 18:00:00", "inline text", "2500.5"},
        {"", "Txn Datex", "", "TRUE"},
    };
    EXPECT_EQ(r.rows, expected);

    const SheetResult other = readXlsxFile(path, QStringLiteral("other"));
    ASSERT_TRUE(other.ok) << other.error.toStdString();
    EXPECT_EQ(other.rows, (Sheet{{"second", "2"}}));
    const SheetResult none = readXlsxFile(path, QStringLiteral("Missing"));
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.error.contains(QStringLiteral("Missing")));
}

TEST(XlsxReader, RefusesWhatIsNoWorkbookOrTooLarge)
{
    QTemporaryDir dir;
    const QString bogus = dir.filePath(QStringLiteral("bogus.xlsx"));
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 this is no archive");
    f.close();
    EXPECT_FALSE(readSheetFile(bogus).ok);

    const QString path = makeWorkbook(dir);
    ASSERT_FALSE(path.isEmpty());
    XlsxLimits small;
    small.maxPartBytes = 100;
    const SheetResult r = readXlsxFile(path, QString(), small);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("too large")));
}

TEST(XlsxReader, SerialsAndReferences)
{
    EXPECT_EQ(excelSerialDate(1), QDate(1900, 1, 1));
    EXPECT_EQ(excelSerialDate(59), QDate(1900, 2, 28));
    EXPECT_EQ(excelSerialDate(61), QDate(1900, 3, 1));
    EXPECT_EQ(excelSerialDate(46361), QDate(2026, 12, 5));
    EXPECT_FALSE(excelSerialDate(0).isValid());
    EXPECT_EQ(columnOfReference(u"A1"), 0);
    EXPECT_EQ(columnOfReference(u"Z9"), 25);
    EXPECT_EQ(columnOfReference(u"AB12"), 27);
    EXPECT_EQ(columnOfReference(u"12"), -1);
}

// A sheet of a few kilobytes that names rows a million apart or cells at column XFD: what is
// built stays bounded by the cells the file really holds, a sheet beyond the limits is refused
// with what to do, and formatted empty cells after the last value cost nothing.
TEST(XlsxReader, HostileSheetsAreBoundedOrRefused)
{
    QTemporaryDir dir;
    const struct {
        const char* kind;
        const char* error; // empty: read
    } cases[] = {
        {"row-jumps", "The sheet has a value in row 1000000; at most 200000 rows can be read."},
        {"far-columns", "The sheet is too large to read: it spans more than 1000000 cells"},
        {"formatted-tail", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString path = makeWorkbook(dir, QString::fromLatin1(c.kind));
        ASSERT_FALSE(path.isEmpty());
        resetPeakMemory();
        const SheetResult r = readSheetFile(path);
        const qint64 peak = peakMemoryKb();
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 200 * 1024);
        if (*c.error) {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.startsWith(QString::fromLatin1(c.error))) << r.error.toStdString();
            EXPECT_TRUE(r.rows.empty());
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // Row numbers are kept (row 1000 is the 1000th), rows end at their last value.
        ASSERT_EQ(r.rows.size(), 1000u);
        EXPECT_EQ(r.rows[0], (QStringList{"Txn Date", "Deposit"}));
        EXPECT_EQ(r.rows[1], (QStringList{"5", "five"}));
        EXPECT_TRUE(r.rows[2].isEmpty());
        EXPECT_EQ(r.rows[999], (QStringList{"", "7"}));
    }
    // The same limits at a smaller size: every row up to the last value counts.
    XlsxLimits small;
    small.maxCells = 999;
    const SheetResult r = readXlsxFile(makeWorkbook(dir, QStringLiteral("formatted-tail")), QString(), small);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("more than 999 cells"))) << r.error.toStdString();
}
