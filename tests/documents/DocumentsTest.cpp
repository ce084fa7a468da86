/*
 * Checks the making of documents from a saved row to a PDF on disk. makeDocument works from the
 * row in a work table such as TempReciepts, while makeStoredDocument looks a kept record up by its
 * key in a table such as Reciepts. The fixture gives each test a new installation with the
 * business row and a logo; the test adds the records it needs, makes the document and reads the
 * PDF's text back. Besides the content, the tests cover file names, file modes, replacement, the
 * operator's templates and the reasons given on failure.
 */
#include "support/ReadBack.h"

#include "documents/DocumentRender.h"
#include "documents/Documents.h"
#include "support/FileModes.h"
#include "support/TestInstallation.h"

#include "core/Db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::documents;
using reporttest::pdfText;

namespace {

// The values are bound by position, so the list in SetUp has to keep this column order.
constexpr const char* kBusiness =
    "INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGMobile, PGEmail, PGLogoName) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
// Twenty columns and twenty marks: a column added here needs its mark and its value in
// saveApplication at the same position. Spellings such as GuardinMobileNo are the table's own and
// must stay as they are.
constexpr const char* kTempTenant =
    "INSERT INTO TempTenantDetails (FormNo, FormDate, StudentName, Sex, Age, DOB, Mobile, EmailID, "
    "PerAddress, City, ParentName, ParentMobileNo, LocalGuardian, GuardinMobileNo, RoomNo, Rent, "
    "SecurityDeposit, DOJ, Remarks, Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";
// Starts at the column list so that saveReceipt can put either TempReciepts or Reciepts in front
// of it.
constexpr const char* kReceiptColumns =
    " (SerialNumber, SerialNo, Type, RoomNo, RecievedFrom, MobileNo, Amount, AmountinWords, "
    "PaymentDate, FortheMonth, Narration, Active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Names the work table; saveSettlement swaps that name when a test needs the row in Settelements
// instead.
constexpr const char* kTempSettlement =
    "INSERT INTO TempSettelements (RoomNo, StudentName, Mobile, Email, JoingDate, Intimatedon, "
    "LeavingOn, TotalRent, SecurityDeposite, AmountPaid, Deduction, Deduction1, FinalPayout, "
    "ChequeNo, ChequeDate, ChequeAmount, BankName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";

// pdftotext breaks lines and pads table cells: compare with runs of blanks folded.
QString folded(QString s)
{
    // The string is taken by value, so the replacement works on a copy and the caller's text stays
    // as it was. "Bala\n   Krishnan" becomes "Bala Krishnan".
    return s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// GoogleTest builds a new fixture object for each test, so rows and files made by one test are not
// seen by another.
class DocumentsTest : public ::testing::Test {
protected:
    kvtest::TestInstallation inst;

    void SetUp() override
    {
        QImage logo(120, 60, QImage::Format_RGB32);
        // A QImage made from a size alone has undefined pixels, so it is filled before it is
        // saved.
        logo.fill(Qt::darkBlue);
        ASSERT_TRUE(logo.save(inst.file("logo.png")));
        // The address and the city are separate columns; the letterhead is expected to join them
        // as "12, Lake Road, Pune". The logo is given by its bare name, and the file of that name
        // lies in the installation's folder.
        inst.db().exec(kBusiness,
                       {"Sunrise Residency", "12, Lake Road", "Pune", "020-2555 1234", "9822012345",
                        "office@sunrise.example", "logo.png"});
    }

    // The address holds a line break, so its two lines are looked for as separate texts. The dates
    // differ from one another, so a date printed in the wrong field leaves an expected text
    // missing.
    void saveApplication(const QString& name = "Asha Rao")
    {
        inst.db().exec(kTempTenant,
                       {"F-1042",
                        dateValue(QDate(2026, 12, 1)),
                        name,
                        "Female",
                        "19",
                        dateValue(QDate(2007, 5, 14)),
                        "9876543210",
                        "asha@example.net",
                        "4 Hill View\nKothrud",
                        "Pune",
                        "Ramesh Rao",
                        "9811100011",
                        "Meena Iyer",
                        "9833300033",
                        "101 A",
                        "6500",
                        "13000",
                        dateValue(QDate(2026, 12, 2)),
                        "Vegetarian meals",
                        "Active"});
    }
    void saveReceipt(const char* table = "TempReciepts", const QString& name = "Bala Krishnan",
                     const QString& words = "Rupees Seven Thousand Two Hundred Fifty Only.")
    {
        // A table name cannot be bound as a value, so it is joined into the SQL and must come from
        // the test itself. The name and the words are bound, which lets a test store markup or
        // quotes in them unchanged.
        inst.db().exec(std::string("INSERT INTO ") + table + kReceiptColumns,
                       {12, "AR 12", "Advance", "202 B", name, "9000011111", "7250", words,
                        dateValue(QDate(2026, 12, 15)), "Dec-2026", "Cash at desk", "Yes"});
    }
    // The figures agree with one another: 85000 paid, less 71500 rent, less deductions of 1000 and
    // 250, leaves the payout of 12250.
    void saveSettlement(const char* table = "TempSettelements")
    {
        QString sql = kTempSettlement;
        // The name occurs once in the statement, and with the default argument the replacement
        // changes nothing.
        sql.replace("TempSettelements", table);
        inst.db().exec(sql.toStdString(),
                       {"303 C", "Chitra Menon", "9123456780", "chitra@example.org",
                        dateValue(QDate(2026, 1, 5)), dateValue(QDate(2026, 11, 1)),
                        dateValue(QDate(2026, 12, 1)), "71500", "13000", "85000", "1000", "250", "12250",
                        "448812", dateValue(QDate(2026, 12, 15)), "12250", "STATE BANK OF INDIA"});
    }
};

// One row of the table below. relativePath counts from the installation's folder, and progress is
// the full list of values the callback must receive, in order.
struct Expected {
    DocumentKind kind;
    QString fileBase;
    QString relativePath;
    QStringList texts;
    std::vector<int> progress;
};

TEST_F(DocumentsTest, EachDocumentCarriesItsRecordLetterheadAndSignatureLine)
{
    saveApplication();
    saveReceipt();
    saveSettlement();
    // These texts are looked for in each kind of document, along with the texts of its own record.
    const QStringList letterhead = {"Sunrise Residency",
                                    "12, Lake Road, Pune",
                                    "Phone: 020-2555 1234",
                                    "Mobile: 9822012345",
                                    "E-mail: office@sunrise.example",
                                    "Authorised Signatory"};
    // Dates are stored by dateValue and expected on paper as 01-Dec-2026. The settlement's file
    // name carries the cheque date, 15 December, and not the leaving date, 1 December. Its
    // progress values also differ from those of the other two kinds: 65 and 70 in place of 50, 55
    // and 65.
    const std::vector<Expected> cases = {
        {DocumentKind::Application,
         "F-1042 Asha Rao",
         "Documents/Applications/F-1042 Asha Rao.pdf",
         {"APPLICATION FOR ADMISSION",
          "F-1042",
          "01-Dec-2026",
          "Asha Rao",
          "Female",
          "14-May-2007",
          "9876543210",
          "asha@example.net",
          "4 Hill View",
          "Kothrud",
          "Ramesh Rao",
          "9811100011",
          "Meena Iyer",
          "101 A",
          "6500",
          "13000",
          "02-Dec-2026",
          "Vegetarian meals",
          "Signature of the Applicant",
          "Signature of Parent / Guardian"},
         {50, 55, 65}},
        {DocumentKind::Receipt,
         "AR0012",
         "Documents/Receipts/AR0012.pdf",
         {"ADVANCE RECEIPT", "Receipt No: AR0012", "15-Dec-2026", "Bala Krishnan", "202 B", "9000011111",
          "7250", "Rupees Seven Thousand Two Hundred Fifty Only.", "Dec-2026", "Cash at desk",
          "Signature of the Payer"},
         {50, 55, 65}},
        {DocumentKind::Settlement,
         "303 C 15-Dec-2026",
         "Documents/Settlements/303 C 15-Dec-2026.pdf",
         {"SETTLEMENT STATEMENT", "Chitra Menon", "303 C", "9123456780", "chitra@example.org", "05-Jan-2026",
          "01-Nov-2026", "01-Dec-2026", "71500", "85000", "1000", "250", "12250", "448812", "15-Dec-2026",
          "STATE BANK OF INDIA", "Signature of the Tenant"},
         {65, 70}},
    };
    for (const Expected& c : cases) {
        // Collected anew for each document, so a value that is missing, repeated or out of order
        // makes the comparison fail.
        std::vector<int> seen;
        const DocumentResult r =
            makeDocument(inst.ctx, c.kind, c.fileBase, [&](int v) { seen.push_back(v); });
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.path, inst.file(c.relativePath));
        EXPECT_EQ(seen, c.progress) << c.fileBase.toStdString();
        // A long text may be wrapped in the PDF, so the page is folded before the expected texts,
        // written with single blanks, are looked for.
        const QString text = folded(pdfText(r.path));
        for (const QString& t : letterhead + c.texts)
            EXPECT_TRUE(text.contains(t))
                << c.fileBase.toStdString() << ": missing " << t.toStdString() << "\n"
                << text.toStdString();
        EXPECT_EQ(reporttest::pdfPages(r.path), 1) << c.fileBase.toStdString();
        // To look at the pages: KV_KEEP_DOCUMENTS=<folder>.
        if (const QString keep = qEnvironmentVariable("KV_KEEP_DOCUMENTS"); !keep.isEmpty())
            QFile::copy(r.path, QDir(keep).filePath(QFileInfo(r.path).fileName()));
    }
}

TEST_F(DocumentsTest, ReceiptWithoutStoredWordsGetsThemAndRentReceiptsSayRent)
{
    // The words column is left empty, so the words must be worked out from the amount: 1250.50
    // gives one thousand two hundred fifty rupees and fifty paise. The type Rent, not the amount,
    // selects the title.
    inst.db().exec(std::string("INSERT INTO TempReciepts") + kReceiptColumns,
                   {7, "RR 7", "Rent", "202 B", "Bala", "9000011111", "1250.50", "",
                    dateValue(QDate(2026, 12, 15)), "Dec-2026", "", "Yes"});
    const DocumentResult r = makeDocument(inst.ctx, DocumentKind::Receipt, "RR0007");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = folded(pdfText(r.path));
    EXPECT_TRUE(text.contains("RENT RECEIPT")) << text.toStdString();
    EXPECT_TRUE(text.contains("RR0007"));
    EXPECT_TRUE(text.contains("Rupees One Thousand Two Hundred Fifty and Fifty Paise Only."))
        << text.toStdString();
}

TEST_F(DocumentsTest, ValuesAreEscapedAndNeverReadAsPlaceholders)
{
    // The name contains the placeholder of a real field. If filled-in values were searched for
    // placeholders again, it would turn into "Sunrise Residency".
    saveReceipt("TempReciepts", "<b>Ravi & Sons</b> {{PGName}}", "<i>words</i>");
    const QString html = documentHtml(inst.ctx, DocumentKind::Receipt);
    EXPECT_TRUE(html.contains("&lt;b&gt;Ravi &amp; Sons&lt;/b&gt; {{PGName}}")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b>Ravi"));
    const DocumentResult r = makeDocument(inst.ctx, DocumentKind::Receipt, "AR0012");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = folded(pdfText(r.path));
    // On the page the reader sees the characters as they were stored; tags taken as markup would
    // have vanished from the text.
    EXPECT_TRUE(text.contains("<b>Ravi & Sons</b>")) << text.toStdString();
    EXPECT_TRUE(text.contains("{{PGName}}")) << text.toStdString();
    EXPECT_TRUE(text.contains("<i>words</i>")) << text.toStdString();
}

TEST_F(DocumentsTest, HostileFileNamesLandInsideTheirFolder)
{
    saveReceipt();
    const QString folder = inst.file("Documents/Receipts");
    // The names try steps to the parent folder, separators of both kinds, control characters, a
    // bare ".." and an absolute path. The record is the same throughout, so only the name can
    // decide where the file goes.
    for (const QString& base :
         {QStringLiteral("../../x"), QStringLiteral("a/b"), QStringLiteral("c\x01\nd\td"),
          QStringLiteral(".."), QStringLiteral("/etc/passwd"), QStringLiteral("..\\..\\y")}) {
        const DocumentResult r = makeDocument(inst.ctx, DocumentKind::Receipt, base);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The parent must be the receipts folder itself, so "a/b" may not create a folder named a
        // below it either.
        EXPECT_EQ(QFileInfo(r.path).absolutePath(), folder)
            << base.toStdString() << " -> " << r.path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(r.path));
        EXPECT_FALSE(QFileInfo(r.path).fileName().contains(QRegularExpression("[\\x00-\\x1f/\\\\]")));
    }
    // From Documents/Receipts, two steps up would put x.pdf in the installation's folder and one
    // step up in Documents.
    EXPECT_FALSE(QFileInfo::exists(inst.file("x.pdf")));
    EXPECT_FALSE(QFileInfo::exists(inst.file("Documents/x.pdf")));
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_FALSE(
        QDir(inst.file("Documents/Receipts")).entryList(QDir::Files | QDir::Hidden).filter(".tmp").size());
}

TEST_F(DocumentsTest, LongNamesKeepPdfAndEveryDocumentIsPrivate)
{
    // A mask of 0 takes no permission bits away, so the modes 0600 and 0700 checked below must
    // come from the writer and not from the environment.
    const kvtest::ScopedUmask loose(0);
    // A folder that is already there would keep its old mode and prove nothing about the one the
    // writer sets.
    ASSERT_TRUE(QDir(inst.file("Documents")).removeRecursively()); // made again by the writer
    saveApplication();
    QString devanagari;
    // Each character takes three bytes in UTF-8, so 120 of them make 360 bytes. The name must
    // therefore be shortened to stay within 200, and the ending .pdf has to survive the cut.
    for (int i = 0; i < 120; ++i)
        devanagari += QString::fromUtf8("\xe0\xa4\x95");
    for (const QString& base : {"F-1042 " + QString(117, u'a'), "F-1042 " + devanagari, QString("F-1042")}) {
        SCOPED_TRACE(base.toStdString());
        const DocumentResult r = makeDocument(inst.ctx, DocumentKind::Application, base);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString name = QFileInfo(r.path).fileName();
        EXPECT_TRUE(name.endsWith(".pdf")) << name.toStdString();
        EXPECT_TRUE(name.startsWith("F-1042"));
        // The limit counts bytes, not characters: file systems commonly limit a name by its bytes.
        EXPECT_LE(name.toUtf8().size(), 200);
        EXPECT_EQ(kvtest::modeOf(r.path), 0600);
        // documentPath must shorten a name just as the writer does, or a caller would look for the
        // file in the wrong place.
        EXPECT_EQ(r.path, documentPath(inst.folder(), DocumentKind::Application, base));
    }
    EXPECT_EQ(kvtest::modeOf(inst.file("Documents/Applications")), 0700);
    EXPECT_EQ(kvtest::modeOf(inst.file("Documents")), 0700);
}

TEST_F(DocumentsTest, ASecondDocumentOfTheSameNameReplacesTheFirst)
{
    saveReceipt();
    ASSERT_TRUE(makeDocument(inst.ctx, DocumentKind::Receipt, "AR0012").ok);
    inst.db().exec("UPDATE TempReciepts SET RecievedFrom = 'Corrected Name'");
    const DocumentResult r = makeDocument(inst.ctx, DocumentKind::Receipt, "AR0012");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pdfText(r.path).contains("Corrected Name"));
    // The exact list shows that neither a second copy nor a temporary file is left beside the
    // document.
    EXPECT_EQ(QDir(inst.file("Documents/Receipts")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"AR0012.pdf"}));
}

TEST_F(DocumentsTest, AnOperatorsTemplateIsUsedAndAnUnreadableOneIsReported)
{
    saveReceipt();
    ASSERT_TRUE(QDir().mkpath(inst.file("Templates")));
    QFile custom(inst.file("Templates/Receipt.html"));
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
    // "{{ Unknown }}" matches no field, and it is expected on the page as it was typed, not as a
    // blank or an error.
    custom.write("<html><body><h1>{{PGName}} acknowledges</h1><p>{{RecievedFrom}} paid {{Amount}} ({{ "
                 "Unknown }})</p></body></html>");
    // Closing writes out the buffered text, which must be on disk before makeDocument reads the
    // template.
    custom.close();
    DocumentResult r = makeDocument(inst.ctx, DocumentKind::Receipt, "AR0012");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = folded(pdfText(r.path));
    EXPECT_TRUE(text.contains("Sunrise Residency acknowledges")) << text.toStdString();
    EXPECT_TRUE(text.contains("Bala Krishnan paid 7250 ({{ Unknown }})")) << text.toStdString();

    // A template that is there but cannot be read is a failure, not a silent default.
    ASSERT_TRUE(QFile::remove(inst.file("Templates/Receipt.html")));
    // A folder under the template's name exists but cannot be read as a file. Unlike taking read
    // permission away, this also works when the tests run as root.
    ASSERT_TRUE(QDir().mkpath(inst.file("Templates/Receipt.html")));
    // The PDF of the first run is removed so that the last check can tell that the failed run
    // wrote none.
    ASSERT_TRUE(QFile::remove(r.path));
    r = makeDocument(inst.ctx, DocumentKind::Receipt, "AR0012");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("The receipt template")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("Receipt.html")) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inst.file("Documents/Receipts/AR0012.pdf")));
}

TEST_F(DocumentsTest, DefaultTemplatesCanBeWrittenForEditingAndAreThenUsed)
{
    QString error;
    ASSERT_TRUE(writeDefaultTemplates(inst.folder(), &error)) << error.toStdString();
    for (DocumentKind k : {DocumentKind::Application, DocumentKind::Receipt, DocumentKind::Settlement}) {
        QFile f(inst.file("Templates/" + templateFileName(k)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The written files must equal the built-in templates exactly, so writing them out does
        // not by itself change a document.
        EXPECT_EQ(QString::fromUtf8(f.readAll()), defaultTemplate(k));
    }
    saveSettlement();
    EXPECT_TRUE(makeDocument(inst.ctx, DocumentKind::Settlement, "303 C 15-Dec-2026").ok);
}

TEST_F(DocumentsTest, FailuresAreReportedWithAClearReason)
{
    // Nothing saved in the work table.
    DocumentResult r = makeDocument(inst.ctx, DocumentKind::Application, "F-1 X");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "There is no application to print: no record has been saved for it.");

    // The documents folder cannot be written (a file stands where the folder should be).
    saveApplication();
    const QString folder = inst.file("Documents/Applications");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // An empty file takes the folder's name, so the folder cannot be made again and the save fails
    // after the record has been read.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::vector<int> seen;
    r = makeDocument(inst.ctx, DocumentKind::Application, "F-1042 Asha Rao",
                     [&](int v) { seen.push_back(v); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("Applications")) << r.error.toStdString();
    EXPECT_EQ(seen, std::vector<int>({50, 55})); // the last value only once the file is there
    // The saved record stays.
    EXPECT_EQ(inst.db().first("SELECT count(*) AS n FROM TempTenantDetails").integer(u"n"), 1);
}

TEST_F(DocumentsTest, StoredRecordsAreFoundByTheirKeys)
{
    // Only the permanent tables are filled here, so a lookup that went to the work tables would
    // find nothing.
    saveReceipt("Reciepts");
    saveSettlement("Settelements");
    inst.db().exec(
        "INSERT INTO TenantDetails (FormNo, StudentName, RoomNo) VALUES ('F-77', 'Dev Patel', '404 D')");
    const QString out = inst.file("out.pdf");
    struct Case {
        DocumentKind kind;
        QString key;
        QString expected; // text in the PDF, or the start of the error
        bool ok;
    };
    // Receipt keys may differ in case, blanks and padding, but RR0012 has the right number in the
    // wrong series and must not match. A plain 12 names no series and gets a different message. A
    // settlement is found by room and cheque date, either as "303 C|2026-12-15" or in the form of
    // its file name.
    const std::vector<Case> cases = {
        {DocumentKind::Receipt, "AR0012", "Bala Krishnan", true},
        {DocumentKind::Receipt, "ar 12", "Bala Krishnan", true},
        {DocumentKind::Receipt, "RR0012", "No receipt is stored under \"RR0012\".", false},
        {DocumentKind::Receipt, "12", "\"12\" names no receipt.", false},
        {DocumentKind::Settlement, "303 C|2026-12-15", "Chitra Menon", true},
        {DocumentKind::Settlement, "303 C 15-Dec-2026", "Chitra Menon", true},
        {DocumentKind::Settlement, "303 C|2026-12-16", "No settlement statement is stored", false},
        {DocumentKind::Application, "F-77", "Dev Patel", true},
        {DocumentKind::Application, "F-78", "No application is stored under \"F-78\".", false},
    };
    for (const Case& c : cases) {
        // All cases write to the same file, so the last one is removed first; otherwise an old PDF
        // could satisfy the text check.
        QFile::remove(out);
        const DocumentResult r = makeStoredDocument(inst.ctx, c.kind, c.key, out);
        EXPECT_EQ(r.ok, c.ok) << c.key.toStdString() << ": " << r.error.toStdString();
        if (c.ok)
            EXPECT_TRUE(folded(pdfText(out)).contains(c.expected)) << c.key.toStdString();
        else
            EXPECT_TRUE(r.error.startsWith(c.expected))
                << c.key.toStdString() << ": " << r.error.toStdString();
    }
    // Without an output file the document goes to its own place; the work tables stay empty.
    const DocumentResult r = makeStoredDocument(inst.ctx, DocumentKind::Settlement, "303 C|2026-12-15");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.path, inst.file("Documents/Settlements/303 C 15-Dec-2026.pdf"));
    // The stored record must reach the page without being copied into the work table, where it
    // could displace an entry in progress.
    EXPECT_EQ(inst.db().first("SELECT count(*) AS n FROM TempSettelements").integer(u"n"), 0);
}

} // namespace
