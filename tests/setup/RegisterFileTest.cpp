// Registers as files: CSV in the encodings spreadsheet programs save and .xlsx made by
// openpyxl, through --import-register on the built program and through the import screen.

#include "support/ProgramRun.h"
#include "setup/FrmImportRegister.h"
#include "setup/RegisterCommand.h"

#include "accounts/Receipts.h"
#include "core/AppContext.h"
#include "support/TestInstallation.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringConverter>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::setup;

namespace {

using Outcome = kvtest::ProgramRun;

// Runs the program as a process of its own, so a test judges it by its exit code and by what it
// wrote to out and err.
Outcome korvel(const QStringList& args) { return kvtest::runProgram(KV_KORVELPG, args); }

// The register every file form holds: a name with an accent (Windows-1252 has it), a title
// line, a blank line, an advance.
const QList<QStringList> kRegister = {
    {"Sunrise PG register"},
    {"Room No", "Bed", "Tenant Name", "Mobile", "DOJ", "Rent", "Deposit", "Balance"},
    {"101", "A", "José Dias", "9811111111", "01-11-2026", "6000", "10000", "1500"},
    {},
    {"101", "B", "Arun Das", "9822222222", "10/09/2026", "5500", "5000", "-500"},
};

// Builds the file with CRLF line ends and quotes a cell only if it holds a comma. Quote marks
// inside a cell are not doubled, so the rows given must not contain any. An empty row becomes a
// blank line, which still counts in the line numbers.
QString csvText(const QList<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& r : rows) {
        QStringList cells;
        for (const QString& c : r)
            cells << (c.contains(u',') ? "\"" + c + "\"" : c);
        lines << cells.join(u',');
    }
    return lines.join("\r\n") + "\r\n";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only if the file opened and took all the bytes. The file is closed when f goes out of
    // scope, so it is complete by the time the caller uses it.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray encoded(const QString& text, QStringConverter::Encoding e, bool bom)
{
    // The encoder puts the byte order mark before the text only when asked to, which gives UTF-8
    // both with and without it.
    QStringEncoder enc(e, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(text);
}

// The register as a workbook, its joining days as real date cells and amounts as numbers.
bool writeXlsx(const QString& path)
{
    // Title, headings and the blank row are appended too, so the tenants land in rows 3 and 5, the
    // ones that get the date format. One mobile is a number and the other a text, and both must
    // read the same. With -c, sys.argv[1] is the path passed after the script.
    const char* script = R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws.append(["Sunrise PG register"])
ws.append(["Room No", "Bed", "Tenant Name", "Mobile", "DOJ", "Rent", "Deposit", "Balance"])
ws.append([101, "A", "José Dias", 9811111111, datetime.date(2026, 11, 1), 6000, 10000, 1500])
ws.append([])
ws.append([101, "B", "Arun Das", "9822222222", datetime.date(2026, 9, 10), 5500, 5000, -500])
for row in (3, 5):
    ws.cell(row=row, column=5).number_format = "dd-mmm-yyyy"
wb.save(sys.argv[1])
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), path});
    // Python not starting, a timeout and a script error, such as openpyxl not being installed, all
    // come back as false.
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

class RegisterCommandLineTest : public ::testing::Test {
protected:
    // Creates a new installation for each test with the program's own --init. If that fails, the
    // assertion ends the set-up and the test body does not run.
    void SetUp() override
    {
        home = dir.filePath("pg");
        secrets = dir.filePath("private/kv.secrets");
        const Outcome init = korvel({"--init", home, "--secrets", secrets});
        ASSERT_EQ(init.exitCode, 0) << init.out.toStdString() << init.err.toStdString();
    }
    Outcome import(const QString& file, bool dryRun)
    {
        QStringList args = {"--home", home, "--secrets", secrets, "--import-register", file};
        if (dryRun)
            args << "--dry-run";
        return korvel(args);
    }
    // Opens the database anew in the test's own process, after the program has ended, so it counts
    // what was really stored. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    int tenants()
    {
        AppContext ctx;
        QString error;
        EXPECT_TRUE(loadInstallation(ctx, home, secrets, &error)) << error.toStdString();
        EXPECT_TRUE(openDatabase(ctx, &error)) << error.toStdString();
        return int(ctx.db->first("SELECT count(*) AS n FROM TenantDetails").integer(u"n"));
    }

    QTemporaryDir dir;
    QString home;
    QString secrets;
};

} // namespace

TEST_F(RegisterCommandLineTest, EveryFileFormGivesTheSamePreviewAndOnlyACleanRegisterIsImported)
{
    const QString text = csvText(kRegister);
    const std::pair<const char*, QByteArray> csvFiles[] = {
        {"utf8.csv", encoded(text, QStringConverter::Utf8, false)},
        {"utf8bom.csv", encoded(text, QStringConverter::Utf8, true)},
        {"utf16.csv", encoded(text, QStringConverter::Utf16LE, true)},
        {"ansi.csv", encoded(text, QStringConverter::Latin1, false)}, // "é" is the same byte in 1252
    };
    // The order is used later: the first file is a CSV and the last one the workbook.
    QStringList files;
    for (const auto& [name, bytes] : csvFiles) {
        files << dir.filePath(name);
        ASSERT_TRUE(writeFile(files.last(), bytes));
    }
    files << dir.filePath("register.xlsx");
    ASSERT_TRUE(writeXlsx(files.last()));

    // The preview of the first file becomes the yardstick for the others.
    QString first;
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const Outcome dry = import(f, true);
        EXPECT_EQ(dry.exitCode, 0) << dry.out.toStdString() << dry.err.toStdString();
        EXPECT_NE(dry.out.indexOf("Line 3: 101 A JOSÉ DIAS: new room with 2 beds, admission 00001"), -1)
            << dry.out.toStdString();
        // Arun's balance of -500 is shown as an advance of 500.
        EXPECT_NE(dry.out.indexOf("advance 500"), -1);
        // Text dates that fit day/month and month/day alike are said to be read as day/month;
        // a workbook's own date cells need no word. The rest is the same for every form.
        QStringList lines = dry.out.split('\n');
        lines.removeIf([](const QString& l) { return l.startsWith("Dates such as 01-11-2026 were read as day/month"); });
        const QString comparable = lines.join('\n');
        if (first.isEmpty())
            first = comparable;
        EXPECT_EQ(comparable, first);
    }
    EXPECT_EQ(tenants(), 0); // --dry-run wrote nothing

    // The real import uses the workbook; the repeat below uses a CSV. The register is thus
    // recognised by its occupied beds, not by its file.
    const Outcome done = import(files.last(), false);
    EXPECT_EQ(done.exitCode, 0) << done.out.toStdString() << done.err.toStdString();
    EXPECT_NE(done.out.indexOf("Imported."), -1);
    EXPECT_EQ(tenants(), 2);
    // The same register again: its beds are taken; nothing is doubled.
    for (bool dryRun : {true, false}) {
        const Outcome again = import(files.front(), dryRun);
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_NE(again.out.indexOf("bed already occupied"), -1) << again.out.toStdString();
    }
    EXPECT_EQ(tenants(), 2);

    // A file that cannot be read is reported on err, whereas problems within a register appear in
    // the preview on out.
    const Outcome missing = import(dir.filePath("nothing.csv"), true);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.indexOf("could not be read"), -1);
}

TEST(FrmImportRegisterTest, AColumnAssignedOnTheScreenIsImportedAndRemembered)
{
    kvtest::TestInstallation inst;
    QTemporaryDir dir;
    const QString file = dir.filePath("register.csv");
    ASSERT_TRUE(writeFile(file,
                          csvText({{"Room", "Bed", "Name", "Mobile", "DOJ", "Rent", "Kin"},
                                   {"701", "A", "Lata", "9300000001", "01-11-2026", "4000", "Mohan"}})
                              .toUtf8()));
    // The table has one row for each column of the file, and the choice of its meaning sits in
    // cell column 2. The file's seven headings give seven rows, with "Kin" in row 6.
    auto comboOf = [](FrmImportRegister& s, int row) {
        return qobject_cast<QComboBox*>(s.columns()->cellWidget(row, 2));
    };
    {
        // This screen lives in a block of its own and is gone before the second one is built, so
        // the remembered assignment must come from the installation.
        FrmImportRegister screen(inst.ctx);
        screen.setChooser([&](QWidget*) { return file; });
        kvtest::click(kvtest::child<QPushButton>(&screen, "CmdChoose"));
        ASSERT_EQ(screen.columns()->rowCount(), 7);
        QComboBox* kin = comboOf(screen, 6);
        // "Kin" is not a heading the import recognises, so it is set to "Ignore" until the
        // operator assigns it.
        EXPECT_EQ(kin->currentData().toString(), "Ignore");
        EXPECT_FALSE(screen.importButton()->isEnabled());
        kin->setCurrentIndex(kin->findData("Guardian"));
        kvtest::click(screen.previewButton());
        EXPECT_NE(screen.previewText()->toPlainText().indexOf("Line 2: 701 A LATA: new room with 1 bed"), -1)
            << screen.previewText()->toPlainText().toStdString();
        // A preview must not write anything; the import button becomes available only after it.
        EXPECT_EQ(inst.db().first("SELECT count(*) AS n FROM TenantDetails").integer(u"n"), 0);
        ASSERT_TRUE(screen.importButton()->isEnabled());
        kvtest::click(screen.importButton());
        EXPECT_EQ(inst.prompt.last().text, "1 tenants were imported (1 new room).");
    }
    EXPECT_EQ(inst.db().first("SELECT LocalGuardian FROM TenantDetails").text(u"LocalGuardian"), "Mohan");
    // The file has no balance column, so the new tenant's account starts at 0.
    EXPECT_EQ(accounts::loadReceiptAccount(inst.db(), "701 A", inst.ctx.today()).balance(), 0);

    // The next import of this layout starts with the column as assigned.
    FrmImportRegister again(inst.ctx);
    ASSERT_TRUE(again.loadFile(file));
    EXPECT_EQ(comboOf(again, 6)->currentData().toString(), "Guardian");
    kvtest::click(again.previewButton());
    // Bed 701 A was taken by the first import. The preview finds this out and keeps the import
    // button off.
    EXPECT_FALSE(again.importButton()->isEnabled());
    EXPECT_NE(again.previewText()->toPlainText().indexOf("bed already occupied"), -1);
}

TEST(FrmImportRegisterTest, PreviewReadsTheMendedFileAndKeepsTheColumnsAssigned)
{
    kvtest::TestInstallation inst;
    QTemporaryDir dir;
    const QString file = dir.filePath("register.csv");
    // Writes the same path each time, so a second call plays the part of the operator correcting
    // the file.
    const auto registerWith = [&](const char* mobile) {
        return writeFile(file, csvText({{"Room", "Bed", "Name", "Mobile", "DOJ", "Rent", "Kin"},
                                        {"702", "A", "Uma", mobile, "01-11-2026", "4000", "Gopal"}})
                                   .toUtf8());
    };
    // Two numbers in one cell: the import does not pick one of them but reports the row.
    ASSERT_TRUE(registerWith("98765 22222 / 91234 56789"));
    FrmImportRegister screen(inst.ctx);
    screen.setChooser([&](QWidget*) { return file; });
    kvtest::click(kvtest::child<QPushButton>(&screen, "CmdChoose"));
    auto* kin = qobject_cast<QComboBox*>(screen.columns()->cellWidget(6, 2));
    ASSERT_NE(kin, nullptr);
    kin->setCurrentIndex(kin->findData("Guardian"));
    kvtest::click(screen.previewButton());
    EXPECT_NE(screen.previewText()->toPlainText().indexOf("is not one mobile number"), -1)
        << screen.previewText()->toPlainText().toStdString();
    EXPECT_FALSE(screen.importButton()->isEnabled());

    // The operator mends the row in the file and presses Preview again: no choosing, no
    // assigning again.
    ASSERT_TRUE(registerWith("9876522222"));
    // No new choice is made here, so the preview has to read the file again instead of using the
    // rows it loaded before.
    kvtest::click(screen.previewButton());
    EXPECT_EQ(screen.previewText()->toPlainText().indexOf("PROBLEM"), -1)
        << screen.previewText()->toPlainText().toStdString();
    // The box is fetched again because the table may have been filled anew, and then the earlier
    // pointer would no longer be valid.
    kin = qobject_cast<QComboBox*>(screen.columns()->cellWidget(6, 2));
    EXPECT_EQ(kin->currentData().toString(), "Guardian");
    // Choosing the same file again keeps them too.
    kvtest::click(kvtest::child<QPushButton>(&screen, "CmdChoose"));
    kin = qobject_cast<QComboBox*>(screen.columns()->cellWidget(6, 2));
    EXPECT_EQ(kin->currentData().toString(), "Guardian");
    kvtest::click(screen.previewButton());
    ASSERT_TRUE(screen.importButton()->isEnabled());
    kvtest::click(screen.importButton());
    // The guardian proves that the assignment made before the correction was still in force at the
    // import.
    EXPECT_EQ(inst.db().first("SELECT LocalGuardian, Mobile FROM TenantDetails").text(u"LocalGuardian"), "Gopal");
}
