#include "io/SheetReader.h"
#include "io/XlsxReader.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::io;

namespace {

QString makeWorkbook(const QTemporaryDir& dir)
{
    const QString out = dir.filePath(QStringLiteral("hand.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KV_IO_FIXTURES "/make_xlsx.py"), out});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? out : QString();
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
