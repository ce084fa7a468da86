/*
 * Runs the built program against a temporary installation and checks what a caller sees of it: the
 * exit code, the printed text and the files left on disk. The test puts rows in through the
 * installation's database, then hands each run the same home folder and secrets file so that the
 * program works on those rows. All runs share one installation, so what one run writes is still
 * there for the next.
 */
#include "support/ProgramRun.h"
#include "support/ReadBack.h"

#include "support/TestInstallation.h"

#include "core/Db.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ProgramRun = kvtest::ProgramRun;

ProgramRun korvel(const QStringList& args) { return kvtest::runProgram(KV_KORVELPG, args); }

// The reprint as a script would run it, on the built program.
TEST(DocumentCommand, ReprintsAStoredReceiptAndRefusesAnUnknownKey)
{
    kvtest::TestInstallation inst;
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Sunrise Residency')");
    // The row holds number 12 and the text "AR 12"; the command line, the message and the file
    // name use AR0012, the series letters with the number padded to four digits.
    inst.db().exec(
        "INSERT INTO Reciepts (SerialNumber, SerialNo, Type, RoomNo, RecievedFrom, Amount, "
        "AmountinWords, PaymentDate, Active) VALUES (12, 'AR 12', 'Advance', '202 B', 'Bala Krishnan', "
        "'7250', 'Rupees Seven Thousand Two Hundred Fifty Only.', '2026-12-15', 'Yes')");
    const QStringList base = {"--home", inst.folder(), "--secrets", inst.secretsPath()};
    const QString out = inst.file("reprint.pdf");

    ProgramRun r = korvel(base + QStringList{"--document", "receipt", "AR0012", "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Receipt AR0012 written to " + out);
    const QString text = reporttest::pdfText(out);
    EXPECT_TRUE(text.contains("Bala Krishnan")) << text.toStdString();
    EXPECT_TRUE(text.contains("AR0012"));

    // Without --out the document goes to its place in the Documents folder.
    r = korvel(base + QStringList{"--document", "receipt", "AR0012"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(inst.file("Documents/Receipts/AR0012.pdf")));

    const QString missing = inst.file("missing.pdf");
    // The number is unused in Reciepts, so the run has to fail before it creates the file named by
    // --out.
    r = korvel(base + QStringList{"--document", "receipt", "RR0099", "--out", missing});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.trimmed().endsWith("No receipt is stored under \"RR0099\".")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));

    // Numbers past the 16-bit range, up to the last a series gives, are reprinted too.
    inst.db().exec(
        "INSERT INTO Reciepts (SerialNumber, SerialNo, Type, RoomNo, RecievedFrom, Amount, PaymentDate, "
        "Active) VALUES (2147483647, 'RR 2147483647', 'Rent', '202 B', 'Bala Krishnan', '9125', "
        "'2026-12-15', 'Yes')");
    // A key in small letters still finds the row, and the file name comes out in capitals. The
    // number is the largest signed 32-bit value and has ten digits, so no padding is added.
    r = korvel(base + QStringList{"--document", "receipt", "rr2147483647"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(inst.file("Documents/Receipts/RR2147483647.pdf")));

    r = korvel(base + QStringList{"--document", "templates"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(inst.file("Templates/Receipt.html")));

    r = korvel(base + QStringList{"--document", "invoice", "X"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Unknown document \"invoice\"")) << r.err.toStdString();
    // The kind is known here but its key is left out, which is told apart from an unknown kind by
    // its own message.
    r = korvel(base + QStringList{"--document", "application"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Name the application")) << r.err.toStdString();
}

} // namespace
