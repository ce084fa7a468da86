/*
 * Writes small sheets to real xlsx files in a temporary folder and reads them back as JSON, keyed
 * by cell reference such as "B4". The tests cover the layout, the type each cell is stored as, the
 * replacing of an older file, its permissions and the errors for folders that cannot be written
 * to. The last test needs no file and checks only how export file names are put together.
 */
#include "support/ReadBack.h"

#include "reports/Workbook.h"
#include "support/FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kv::reports;
using reporttest::workbook;

namespace {

class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name = QStringLiteral("list.xlsx")) const { return dir.filePath(name); }

    // Writes to the same path on each call, so a second call in one test replaces the first file.
    // A failure is recorded but does not stop the test; the caller then gets an empty object.
    QJsonObject written(const Sheet& sheet)
    {
        QString error;
        EXPECT_TRUE(writeWorkbook(sheet, path(), &error)) << error.toStdString();
        const QJsonObject book = workbook(path(), &error);
        EXPECT_FALSE(book.isEmpty()) << error.toStdString();
        return book;
    }
    // A cell that is not in the file comes back as an empty object, which is how the tests check
    // that a place was left blank.
    static QJsonObject cell(const QJsonObject& book, const char* ref)
    {
        return book["cells"].toObject()[QLatin1String(ref)].toObject();
    }
};

TEST_F(WorkbookTest, LaysOutTitleHeadersAndRowsFromRowFourSkippingTickedRows)
{
    Sheet s;
    s.title = exportTitle("", "Due");
    EXPECT_EQ(s.title, "Result for Searched Text -   Due"); // three blanks when nothing was typed
    s.headers = {"Room No", "Student Name", "Rent", "Due Date"};
    // One kind per column, in header order; the skipped flags below go by row in the same way.
    s.kinds = {CellKind::Text, CellKind::Text, CellKind::Number, CellKind::Date};
    s.rows = {QStringList{"101 A", "Asha Rao", "5000", "05-Jan-2027"},
              QStringList{"101 B", "ticked away", "1", "01-Jan-2027"},
              QStringList{"102 A", "Bala Krishnamurthy Venkataraman", "1,250.50", "2027-02-10"}};
    s.skipped = {false, true, false};
    const QJsonObject book = written(s);

    EXPECT_EQ(book["sheets"].toArray().first().toString(), "Student Info");
    const QJsonObject title = cell(book, "A1");
    EXPECT_EQ(title["v"].toString(), s.title);
    EXPECT_TRUE(title["bold"].toBool());
    EXPECT_EQ(title["size"].toDouble(), 11);
    // The title stands in A1 alone; no other cell of row 1 is written.
    EXPECT_TRUE(book["cells"].toObject().keys().filter(QRegularExpression("^[B-Z]1$")).isEmpty());
    for (const char* ref : {"A2", "B2", "C2", "D2"}) {
        const QJsonObject h = cell(book, ref);
        EXPECT_TRUE(h["bold"].toBool()) << ref;
        EXPECT_EQ(h["size"].toDouble(), 10) << ref;
        EXPECT_EQ(h["underline"].toString(), "single") << ref;
    }
    EXPECT_EQ(cell(book, "D2")["v"].toString(), "Due Date");
    EXPECT_TRUE(cell(book, "A3").isEmpty());
    EXPECT_EQ(cell(book, "B4")["v"].toString(), "Asha Rao");
    EXPECT_EQ(cell(book, "B5")["v"].toString(), "Bala Krishnamurthy Venkataraman"); // ticked row took no row
    // Three rows went in and one was ticked, so the data fills rows 4 and 5 with no gap.
    EXPECT_EQ(book["max_row"].toInt(), 5);

    // Amounts typed as numbers and dates as dates, so they add up and sort.
    EXPECT_EQ(cell(book, "C4")["t"].toString(), "n");
    EXPECT_EQ(cell(book, "C4")["v"].toDouble(), 5000);
    // The thousands comma is dropped: "1,250.50" is stored as 1250.5.
    EXPECT_EQ(cell(book, "C5")["v"].toDouble(), 1250.5);
    // Both written forms become real dates: "05-Jan-2027" in D4 and "2027-02-10" in D5.
    EXPECT_TRUE(cell(book, "D4")["date"].toBool());
    EXPECT_EQ(cell(book, "D4")["v"].toString(), "2027-01-05");
    EXPECT_EQ(cell(book, "D5")["v"].toString(), "2027-02-10");

    // Widths follow the texts: the long name's column is wider than the room column.
    const QJsonObject widths = book["widths"].toObject();
    // The long name has 31 characters, so a column fitted to it must be wider than 30.
    EXPECT_GT(widths["B"].toDouble(), 30);
    EXPECT_GT(widths["B"].toDouble(), widths["A"].toDouble());
}

TEST_F(WorkbookTest, TextStaysTextEvenWhenItLooksLikeAFormulaOrANumber)
{
    Sheet s;
    // A spreadsheet program would calculate this if it were stored as a formula; type "s" below
    // shows that it went in as a plain string.
    s.title = "=1+1";
    s.headers = {"Name", "Mobile", "Rent"};
    s.kinds = {CellKind::Text, CellKind::Text, CellKind::Number};
    s.rows = {QStringList{"=HYPERLINK(\"http://x.invalid\",\"click\")", "09876543210", "five thousand"},
              QStringList{"@SUM(A1:A2)", "+91 98765", "-"}};
    const QJsonObject book = written(s);
    EXPECT_EQ(cell(book, "A1")["t"].toString(), "s");
    EXPECT_EQ(cell(book, "A1")["v"].toString(), "=1+1");
    EXPECT_EQ(cell(book, "A4")["t"].toString(), "s");
    EXPECT_EQ(cell(book, "A4")["v"].toString(), "=HYPERLINK(\"http://x.invalid\",\"click\")");
    EXPECT_EQ(cell(book, "A5")["v"].toString(), "@SUM(A1:A2)");
    // A mobile number in a text column keeps its leading zero.
    EXPECT_EQ(cell(book, "B4")["v"].toString(), "09876543210");
    // An amount column cell that is not a number is kept as its text.
    EXPECT_EQ(cell(book, "C4")["t"].toString(), "s");
    EXPECT_EQ(cell(book, "C4")["v"].toString(), "five thousand");
}

// Kinds, rows and skipped flags are all left empty here, which the writer has to accept.
TEST_F(WorkbookTest, EmptyListWritesTitleAndHeadersOnly)
{
    Sheet s;
    s.title = "Result for Searched Text -     Vacant";
    s.headers = {"Room No", "Rent"};
    const QJsonObject book = written(s);
    EXPECT_EQ(book["cells"].toObject().keys(), QStringList({"A1", "A2", "B2"}));
    // The blank row 3 is not written as cells, so the sheet ends with the headers.
    EXPECT_EQ(book["max_row"].toInt(), 2);
}

TEST_F(WorkbookTest, ReplacesAnOlderFileAndLeavesNoTemporaryBehind)
{
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    Sheet s;
    s.title = "t";
    s.headers = {"h"};
    s.rows = {QStringList{"v"}};
    written(s);
    // Hidden files are listed too, so a leftover temporary whose name starts with a dot would also
    // show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"list.xlsx"}));
}

TEST_F(WorkbookTest, IsReadableByItsOwnerOnlyWhateverTheUmask)
{
    // A umask of 0 takes no permission bits away, so 0600 can only come from the writer itself.
    const kvtest::ScopedUmask loose(0);
    Sheet s;
    s.title = "t";
    s.headers = {"h"};
    s.rows = {QStringList{"Asha Rao"}};
    written(s);
    EXPECT_EQ(kvtest::modeOf(path()), 0600);
    written(s); // replacing keeps it private
    EXPECT_EQ(kvtest::modeOf(path()), 0600);
}

TEST_F(WorkbookTest, AnUnwritableFolderIsReportedAndNothingIsLeft)
{
    Sheet s;
    s.title = "t";
    s.headers = {"h"};
    QString error;
    // A folder nobody may create files in (a read-only folder for a normal user; /proc for root).
    QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    // Root is not held back by the folder's mode bits, so the 0555 folder would not make the write
    // fail.
    if (::geteuid() == 0)
        locked = "/proc";
    EXPECT_FALSE(writeWorkbook(s, locked + "/x.xlsx", &error));
    // The message has to name the folder, so that the operator can tell which one refused the
    // file.
    EXPECT_TRUE(error.contains(locked)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(locked + "/x.xlsx"));
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0755);
    // The path is built afresh because locked may point to /proc by now.
    EXPECT_TRUE(QDir(dir.filePath("locked")).isEmpty());

    // A missing folder is not created; it gets a message of its own.
    EXPECT_FALSE(writeWorkbook(s, dir.filePath("missing/x.xlsx"), &error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
}

TEST(ExportFileName, FollowsTheListShapeWithTwelveHourTime)
{
    // 21:30:15 becomes 09.30.15 PM, and five past midnight below becomes 12.05.09 AM, not
    // 00.05.09.
    EXPECT_EQ(exportFileName("/data/Expo", QDateTime(QDate(2026, 12, 13), QTime(21, 30, 15))),
              "/data/Expo/KV13-12-2026 - 09.30.15 PM.xlsx");
    EXPECT_EQ(exportFileName("/data/Expo", QDateTime(QDate(2026, 1, 2), QTime(0, 5, 9))),
              "/data/Expo/KV02-01-2026 - 12.05.09 AM.xlsx");
    // The fallback name carries the operator's search text, made safe.
    const QString fallback =
        exportFileName("/data", "../../etc/x", "Due", QDateTime(QDate(2026, 12, 13), QTime(9, 0, 0)));
    EXPECT_TRUE(fallback.startsWith("/data/KV - ")) << fallback.toStdString();
    // The parent folder is still /data, so the slashes and dots in the typed text did not turn
    // into folders.
    EXPECT_EQ(QFileInfo(fallback).absolutePath(), "/data");
    EXPECT_TRUE(fallback.endsWith("Due 13-12-2026 - 09.00.00 AM.xlsx")) << fallback.toStdString();
}

} // namespace
