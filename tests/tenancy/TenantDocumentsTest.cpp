/*
 * Checks how scanned documents of an admission are scrambled, sealed, stored and shown. The first
 * tests work on plain bytes and on files in a temporary folder. The later ones drive the admission
 * screen over a test installation, where a pick comes through a chooser callback and a saved
 * admission is loaded with F2 and then F5. Bytes on disk are compared before and after an action,
 * so a file rewritten without need, or left in the old format, shows up as a failure.
 */
#include "AdmissionFixture.h"
#include "support/FileModes.h"

#include "tenancy/FrmNewParty.h"
#include "tenancy/TenantDocuments.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;

namespace {

// Byte i is (i * 7 + 3) mod 256, so the run starts 3, 10, 17. As 7 is odd, all 256 values come up
// before the run repeats, which puts wrap-around past 255 under test too. A length of 0 gives an
// empty array.
QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + 3) & 0xff);
    return b;
}

// A missing file and an empty one both come back empty, so a test that cares about the difference
// has to ask for existence as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. The assertion leaves just this helper when the file cannot be
// opened; the calling test runs on with the failure recorded. The data is flushed when f goes out
// of scope.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Encodes a small one-colour picture in memory. Tests call it again to compare with what lies on
// disk, so it has to give the same bytes on each call.
QByteArray pngBytes()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

const QByteArray kKey = "Kv#Doc-Key!";

// The third byte of the first check shows the wrap-around: 255 + 64 = 319, and 319 - 256 = 63,
// which is 0x3f. The explicit lengths are needed because the data begins with zero bytes, where a
// plain C string would end.
TEST(LegacyScrambling, ProcessedPartAndRoundTrip)
{
    // Byte n takes key character ((n - 1) mod L) + 1, minus one: "AB" adds 64, 65, 64...
    EXPECT_EQ(scrambleLegacy(QByteArray("\x00\x00\xff", 3), "AB"), QByteArray("\x40\x41\x3f", 3));

    // Whole blocks of 10240 bytes count, so 3 blocks and 5 bytes give 30720. Up to 9999 blocks all
    // are scrambled; in the larger cases the block count is divided by 100 and the rest dropped:
    // 10000 gives 100 and 12345 gives 123.
    EXPECT_EQ(scrambledLength(0), 0);
    EXPECT_EQ(scrambledLength(10240), 10240);
    EXPECT_EQ(scrambledLength(10241), 10240);
    EXPECT_EQ(scrambledLength(10240 * 3 + 5), 10240 * 3);
    EXPECT_EQ(scrambledLength(qint64(10240) * 9999 + 1), qint64(10240) * 9999);
    EXPECT_EQ(scrambledLength(qint64(10240) * 10000), qint64(10240) * 100);
    EXPECT_EQ(scrambledLength(qint64(10240) * 12345 + 9), qint64(10240) * 123);

    // Sizes around the block edge: nothing, less than a block, exactly one, one byte over, and two
    // blocks with a tail of 3 bytes.
    for (int n : {0, 1, 7, 10240, 10241, 10240 * 2 + 3}) {
        SCOPED_TRACE(n);
        const QByteArray plain = pattern(n);
        const QByteArray scrambled = scrambleLegacy(plain, kKey);
        ASSERT_EQ(scrambled.size(), n);
        EXPECT_EQ(unscrambleLegacy(scrambled, kKey), plain);
        const qint64 done = scrambledLength(n);
        EXPECT_EQ(scrambled.mid(done), plain.mid(done)); // the tail is left as it was
        // With no bytes both sides are empty and equal, so the check would fail. For 1 and 7 bytes
        // it also proves that a file shorter than a block is scrambled, since a processed length
        // of 0 would compare two empty parts.
        if (n > 0) {
            EXPECT_NE(scrambled.left(done), plain.left(done));
        }
    }
}

TEST(DocumentFiles, OldFormatIsSealedWhenReadAndNewFormatIsSealed)
{
    // A umask of 0 takes no permission bits away from new files, so the mode 0600 expected below
    // must be set by the document code itself.
    const kvtest::ScopedUmask loose(0);
    QTemporaryDir dir;
    const QByteArray png = pngBytes();
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";

    // An old scrambled picture or PDF opens, and is sealed in place for good.
    QString error;
    // The PDF is stored under a .png name as well, so the content and not the extension has to
    // decide whether the unscrambled bytes are accepted.
    for (const QByteArray& plain : {png, pdf}) {
        const QString old = dir.filePath("00007Photo.png");
        writeFile(old, scrambleLegacy(plain, kKey));
        auto read = readDocument(old, kKey, &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(*read, plain);
        const QByteArray now = readAll(old);
        EXPECT_TRUE(isSealedDocument(now));
        EXPECT_EQ(openSealedDocument(now, kKey), plain);
        EXPECT_EQ(kvtest::modeOf(old), 0600);
        // The second read meets the sealed file and must give the same bytes as the first, which
        // met the scrambled one.
        read = readDocument(old, kKey, &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(*read, plain);
        ASSERT_TRUE(QFile::remove(old));
    }

    // A new file: sealed with a marked header, nothing of the picture in the clear.
    auto stored = storeDocument(dir.path(), "00012ID1.png", png, kKey, &error);
    ASSERT_TRUE(stored) << error.toStdString();
    EXPECT_EQ(*stored, dir.filePath("00012ID1.png"));
    EXPECT_EQ(kvtest::modeOf(*stored), 0600);
    // Kept as the good copy from which the damaged variants below are cut.
    const QByteArray sealed = readAll(*stored);
    EXPECT_TRUE(sealed.startsWith(QByteArray(kDocumentMagic, sizeof kDocumentMagic)));
    // The first 16 bytes of a PNG are its signature, the length of the first chunk and the chunk
    // name IHDR, so they would give away a picture stored in the clear.
    EXPECT_FALSE(sealed.contains(png.left(16)));
    EXPECT_FALSE(sealed.contains("IHDR"));
    auto read = readDocument(*stored, kKey, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(*read, png);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left

    // Another key, a changed byte anywhere (the header too), a cut file, or another file put
    // in its place: refused as changed or damaged, never shown, left as it is.
    EXPECT_FALSE(readDocument(*stored, "another key", &error));
    EXPECT_TRUE(error.contains("changed or damaged")) << error.toStdString();
    // Works on a copy and turns over the lowest bit of one byte, the smallest change a file can
    // suffer.
    const auto flipped = [&](int at) {
        QByteArray tampered = sealed;
        tampered[at] = char(tampered[at] ^ 0x01);
        return tampered;
    };
    // The first six rows damage the sealed bytes at the place their label names. The last four
    // hold no sealed data at all; text scrambled with the right key is refused too, because what
    // comes out is neither a picture nor a PDF.
    const struct {
        const char* what;
        QByteArray onDisk;
    } damaged[] = {
        {"header", flipped(3)},
        {"last header byte", flipped(int(sizeof kDocumentMagic) - 1)},
        {"nonce", flipped(int(sizeof kDocumentMagic) + 2)},
        {"middle", flipped(int(sealed.size()) / 2)},
        {"tag", flipped(int(sealed.size()) - 1)},
        {"cut", sealed.left(sealed.size() - 5)},
        {"plain picture", png},
        {"text", "just some text"},
        {"empty", ""},
        {"old format of no picture", scrambleLegacy("just some text", kKey)},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        writeFile(*stored, d.onDisk);
        // Cleared so that the message of the previous row cannot pass for this one.
        error.clear();
        EXPECT_FALSE(readDocument(*stored, kKey, &error));
        EXPECT_EQ(error,
                  "The document file " + *stored
                      + " has been changed or damaged, or was stored with another key; it is not shown.");
        // A refused file must not be resealed, unlike a good file in the old format, or the damage
        // would be sealed in as if it were the document.
        EXPECT_EQ(readAll(*stored), d.onDisk);
    }

    // No key: nothing is stored or read.
    EXPECT_FALSE(storeDocument(dir.path(), "00013ID1.png", png, QByteArray(), &error));
    EXPECT_EQ(error, "Please set up your Encryption Key before proceeding.");
    EXPECT_FALSE(QFile::exists(dir.filePath("00013ID1.png")));
    // A name that would leave the folder is refused.
    EXPECT_FALSE(storeDocument(dir.path(), "../x.png", png, kKey, &error));
}

// The name is the form number, the tag and the last four characters of the picked name. For
// scan.jpg these are ".jpg", but for me.jpeg they are "jpeg", so the dot is missing there. Upper
// case is kept.
TEST(DocumentFiles, NamesFromFormNumberTagAndExtension)
{
    EXPECT_EQ(documentFileName("00012", "ID1", "/home/op/scan.jpg"), "00012ID1.jpg");
    EXPECT_EQ(documentFileName("00012", "Photo", "/home/op/me.jpeg"), "00012Photojpeg");
    EXPECT_EQ(documentFileName("00012", "Medi", "/x/card.PNG"), "00012Medi.PNG");
}

// Each test gets a fresh installation and a picture in a folder outside it. A failed assertion in
// SetUp keeps the test body from running. Screens are local to the tests, so they are gone before
// the installation whose context they use.
class ProofsTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pics.isValid());
        picked = pics.filePath("photo.png");
        writeFile(picked, pngBytes());
    }
    kvtest::TestInstallation inst;
    QTemporaryDir pics;
    QString picked;
};

TEST_F(ProofsTabTest, APickShowsThePictureAndHoldsIt)
{
    FrmNewParty screen(inst.ctx);
    static_cast<QComboBox*>(screen.field("CmbFormNo"))->setEditText("12");
    QString filterSeen;
    // The status is read inside the chooser, which proves that it is set before the operator is
    // asked for a file.
    screen.setFileChooser([&](QWidget*, const QString& filter) {
        filterSeen = filter;
        EXPECT_EQ(screen.proofsStatus()->text(), ".....");
        return picked;
    });
    screen.pickDocument(0);
    EXPECT_EQ(filterSeen, kPictureFilter);
    EXPECT_TRUE(inst.prompt.shown.empty()) << inst.prompt.texts().join("\n").toStdString();
    // Shown and held for the save (AdmissionScansTest); nothing written yet.
    EXPECT_TRUE(screen.hasPickedScan(0));
    EXPECT_EQ(screen.documentName(0), "");
    EXPECT_FALSE(screen.findChild<QLabel*>("PGPhoto")->pixmap().isNull());
    EXPECT_TRUE(QDir(inst.file("Documents")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(readAll(picked), pngBytes()); // the picked file is not touched

    // Not a picture: said plainly, nothing stored.
    writeFile(pics.filePath("notes.jpg"), "just text");
    // Replaces the first chooser; the file has a picture's extension but holds text, so the
    // refusal rests on the content.
    screen.setFileChooser([&](QWidget*, const QString&) { return pics.filePath("notes.jpg"); });
    screen.pickDocument(1);
    EXPECT_EQ(inst.prompt.texts(),
              QStringList{"The file notes.jpg is not a picture that can be shown. Nothing was stored."});
    EXPECT_FALSE(screen.hasPickedScan(1));
}

// Three documents are named in one admission: one scrambled, one sealed, one without a file.
TEST_F(ProofsTabTest, ALoadedAdmissionShowsItsDocumentsOfBothFormatsAndSealsTheOldOne)
{
    admtest::addBed(inst.db(), "101", " A");
    Admission a = admtest::admission("00012", "101 A");
    a.set("TenantPhoto", "00012Photo.png"); // the older scrambled format
    a.set("IDProof", "00012ID1.png"); // sealed
    a.set("ADDProof", "00012ADD1.png"); // named but missing: skipped, not created
    ASSERT_TRUE(saveAdmission(inst.db(), a, nullptr, inst.ctx.today()).ok());
    const QString photo = inst.file("Documents/00012Photo.png");
    writeFile(photo, scrambleLegacy(pngBytes(), inst.ctx.secrets.documentKey));
    ASSERT_TRUE(
        storeDocument(inst.file("Documents"), "00012ID1.png", pngBytes(), inst.ctx.secrets.documentKey));
    // Both files are read before the screen loads them, as loading is what may rewrite them.
    const QByteArray photoOnDisk = readAll(photo);
    const QByteArray idOnDisk = readAll(inst.file("Documents/00012ID1.png"));

    FrmNewParty screen(inst.ctx);
    screen.show();
    auto* form = static_cast<QComboBox*>(screen.field("CmbFormNo"));
    form->setEditText("00012");
    // The two keys must come in this order after the number is typed. The assertion on the mode
    // stops the test if the admission was not loaded, as the checks on the pictures would then say
    // nothing.
    kvtest::pressKey(form, Qt::Key_F2);
    kvtest::pressKey(form, Qt::Key_F5);
    ASSERT_EQ(screen.mode(), FrmNewParty::Mode::Update);
    EXPECT_TRUE(inst.prompt.shown.empty()) << inst.prompt.texts().join("\n").toStdString();
    EXPECT_FALSE(screen.findChild<QLabel*>("PGPhoto")->pixmap().isNull());
    EXPECT_FALSE(screen.findChild<QLabel*>("PGID1")->pixmap().isNull());
    // The missing file leaves its picture blank without a prompt and does not hold back the final
    // status text, while its name stays with the admission.
    EXPECT_TRUE(screen.findChild<QLabel*>("PGADD1")->pixmap().isNull());
    EXPECT_EQ(screen.proofsStatus()->text(), "Horreeeeeyyy");
    EXPECT_EQ(screen.documentName(3), "00012ADD1.png");
    // The old-format photo is sealed now; the sealed proof is left as it was.
    EXPECT_NE(readAll(photo), photoOnDisk);
    EXPECT_TRUE(isSealedDocument(readAll(photo)));
    EXPECT_EQ(readAll(inst.file("Documents/00012ID1.png")), idOnDisk);
    EXPECT_FALSE(QFile::exists(inst.file("Documents/00012ADD1.png")));
}

// The plain picture carries no seal, so it is taken for the old format, and unscrambling it yields
// no picture. It must be reported although any viewer could open it.
TEST_F(ProofsTabTest, AReplacedScanIsReportedNotShownBlank)
{
    admtest::addBed(inst.db(), "101", " A");
    Admission a = admtest::admission("00012", "101 A");
    a.set("TenantPhoto", "00012Photo.png");
    ASSERT_TRUE(saveAdmission(inst.db(), a, nullptr, inst.ctx.today()).ok());
    const QString photo = inst.file("Documents/00012Photo.png");
    writeFile(photo, pngBytes()); // a plain picture put in place of the sealed scan

    FrmNewParty screen(inst.ctx);
    screen.show();
    auto* form = static_cast<QComboBox*>(screen.field("CmbFormNo"));
    form->setEditText("00012");
    kvtest::pressKey(form, Qt::Key_F2);
    kvtest::pressKey(form, Qt::Key_F5);
    ASSERT_EQ(screen.mode(), FrmNewParty::Mode::Update);
    EXPECT_EQ(
        inst.prompt.texts(),
        QStringList{"The document file " + photo
                    + " has been changed or damaged, or was stored with another key; it is not shown."});
    EXPECT_TRUE(screen.findChild<QLabel*>("PGPhoto")->pixmap().isNull());
    EXPECT_NE(screen.proofsStatus()->text(), "Horreeeeeyyy");
    EXPECT_EQ(readAll(photo), pngBytes());
}

TEST_F(ProofsTabTest, WithoutAKeyNothingIsPicked)
{
    // Cleared before the screen is built, so the screen never sees a key.
    inst.ctx.secrets.documentKey.clear();
    FrmNewParty screen(inst.ctx);
    bool asked = false;
    screen.setFileChooser([&](QWidget*, const QString&) {
        asked = true;
        return picked;
    });
    screen.pickDocument(0);
    // The key is checked before the chooser opens, so the operator does not pick a file in vain.
    EXPECT_FALSE(asked);
    ASSERT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(inst.prompt.last().text, "Please set up your Encryption Key before proceeding.");
    EXPECT_EQ(inst.prompt.last().title, "Information");
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Information);
    EXPECT_TRUE(QDir(inst.file("Documents")).entryList(QDir::Files).isEmpty());
}

} // namespace
