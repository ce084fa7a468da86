// Picked scans are held until the admission's save and replace a stored file only once the
// save is committed.

#include "AdmissionFixture.h"

#include "tenancy/FrmNewParty.h"
#include "tenancy/TenantDocuments.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;
using namespace admtest;

namespace {

// A plain 40 by 30 picture as PNG bytes. The same colour is expected to give the same bytes, so
// tests call this again to get the content to compare with; different colours tell one scan from
// another.
QByteArray picture(Qt::GlobalColor colour)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// A missing file reads as empty. Compared with stored, which is known to be a sealed document, a
// deleted file therefore fails as well as a changed one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AdmissionScansTest : public ::testing::Test {
protected:
    // Leaves one admission with one scan on disk and 102 A vacant, the starting point for the
    // tests below.
    void SetUp() override
    {
        addBed(db(), "101", " A");
        addBed(db(), "102", " A");
        // Form 00012 is stored with its ID proof.
        ASSERT_TRUE(saveAdmission(db(), admission("00012", "101 A"), nullptr, inst.ctx.today(),
                                  scans(1, "id.png", picture(Qt::red)), store())
                        .ok());
        // The name is made of the form number, the tag of kind 1 and the picked file's extension.
        // These are the sealed bytes as they lie on disk, not the picture.
        stored = readAll(inst.file("Documents/00012ID1.png"));
        ASSERT_TRUE(isSealedDocument(stored));
    }
    Db& db() { return inst.db(); }
    ScanStore store() { return {inst.file("Documents"), inst.ctx.secrets.documentKey}; }
    // The position in the array is the kind of document: 0 is the photo, 1 the ID proof. The other
    // places stay empty.
    static PickedScans scans(int kind, const QString& name, const QByteArray& data)
    {
        PickedScans s;
        s[size_t(kind)] = PickedScan{name, data};
        return s;
    }
    // Sorted by name, so the result can be compared with a fixed list.
    QStringList documentFiles() { return QDir(inst.file("Documents")).entryList(QDir::Files, QDir::Name); }

    kvtest::TestInstallation inst;
    QByteArray stored;
};

TEST_F(AdmissionScansTest, ASavedScanIsSealedUnderTheSavedFormNumber)
{
    const SaveOutcome o = saveAdmission(db(), admission("13", "102 A"), nullptr, inst.ctx.today(),
                                        scans(0, "face.jpeg", picture(Qt::blue)), store());
    ASSERT_TRUE(o.ok()) << o.message.toStdString();
    EXPECT_EQ(o.scansStored, 1);
    // The photo's name has no dot before the extension: "00013", "Photo" and "jpeg" joined. The
    // table must hold the same name as the folder.
    EXPECT_EQ(o.saved.get("TenantPhoto"), "00013Photojpeg");
    EXPECT_EQ(db().first("SELECT TenantPhoto FROM TenantDetails WHERE FormNo = '00013'").text(u"TenantPhoto"),
              "00013Photojpeg");
    // Opening the file with the document key gives back the picked bytes unchanged.
    EXPECT_EQ(readDocument(inst.file("Documents/00013Photojpeg"), inst.ctx.secrets.documentKey),
              picture(Qt::blue));
    EXPECT_EQ(documentFiles(), (QStringList{"00012ID1.png", "00013Photojpeg"})); // nothing left beside

    // An update with a new scan of the same kind replaces the file.
    const auto loaded = loadAdmission(db(), "00012");
    ASSERT_TRUE(loaded);
    // The picked name id2.png lends only its extension, so the new picture lands on 00012ID1.png
    // again.
    ASSERT_TRUE(saveAdmission(db(), loaded->record, &*loaded, inst.ctx.today(),
                              scans(1, "id2.png", picture(Qt::green)), store())
                    .ok());
    EXPECT_EQ(readDocument(inst.file("Documents/00012ID1.png"), inst.ctx.secrets.documentKey),
              picture(Qt::green));
}

TEST_F(AdmissionScansTest, ARefusedOrFailedSaveLeavesEveryFileAsItWas)
{
    // The form number of another admission: refused, its ID proof untouched.
    EXPECT_EQ(saveAdmission(db(), admission("12", "102 A"), nullptr, inst.ctx.today(),
                            scans(1, "mine.png", picture(Qt::blue)), store())
                  .kind,
              SaveOutcome::DuplicateFormNo);
    // Compares the sealed bytes, so even the same picture written again in another form would be
    // noticed.
    EXPECT_EQ(readAll(inst.file("Documents/00012ID1.png")), stored);

    // The database fails at the last step: nothing stored, the old file kept.
    db().exec("CREATE TRIGGER fail_work AFTER INSERT ON TempTenantDetails BEGIN SELECT RAISE(ABORT, 'disk "
              "full'); END");
    const auto loaded = loadAdmission(db(), "00012");
    ASSERT_TRUE(loaded);
    // An update of the admission that owns the file, so a wrong order of steps would replace its
    // ID proof before the database fails.
    const SaveOutcome failed = saveAdmission(db(), loaded->record, &*loaded, inst.ctx.today(),
                                             scans(1, "mine.png", picture(Qt::blue)), store());
    EXPECT_EQ(failed.kind, SaveOutcome::Failed);
    EXPECT_EQ(readAll(inst.file("Documents/00012ID1.png")), stored);
    // Removed so that the next failure can come only from the folder.
    db().exec("DROP TRIGGER fail_work");

    // The scan cannot be written: nothing stored at all.
    const int admissions = rowCount(db(), "TenantDetails");
    // The key is the right one and the bed is vacant; only the folder does not exist.
    const SaveOutcome unwritable =
        saveAdmission(db(), admission("14", "102 A"), nullptr, inst.ctx.today(),
                      scans(0, "face.png", picture(Qt::blue)), {inst.file("NoSuchFolder"), store().key});
    EXPECT_EQ(unwritable.kind, SaveOutcome::Failed);
    EXPECT_EQ(rowCount(db(), "TenantDetails"), admissions);
    // The bed is still vacant, so the database part was undone together with the scan.
    EXPECT_EQ(db().first("SELECT Vacant FROM RoomGraph WHERE MasterRoomNo = '102'").text(u"Vacant"), "Yes");
    EXPECT_EQ(documentFiles(), QStringList{"00012ID1.png"});
}

TEST_F(AdmissionScansTest, APickOnTheScreenWritesNothingUntilSave)
{
    // The picture lies outside the Documents folder, so the listing at the end shows only what the
    // program wrote.
    QTemporaryDir pics;
    ASSERT_TRUE(pics.isValid());
    QFile f(pics.filePath("other.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(picture(Qt::blue));
    // Closing flushes the bytes to disk before the screen reads the file.
    f.close();
    {
        // The form number of the stored admission typed, a picture picked, the screen left.
        FrmNewParty screen(inst.ctx);
        static_cast<QComboBox*>(screen.field("CmbFormNo"))->setEditText("12");
        // Answers in place of the file dialog, which would otherwise wait for an operator.
        screen.setFileChooser([&](QWidget*, const QString&) { return pics.filePath("other.png"); });
        screen.pickDocument(1);
        EXPECT_TRUE(screen.hasPickedScan(1));
        EXPECT_TRUE(inst.prompt.shown.empty()) << inst.prompt.texts().join("\n").toStdString();
        EXPECT_EQ(readAll(inst.file("Documents/00012ID1.png")), stored);
    }
    // Checked again after the block has destroyed the screen, so closing it must not store the
    // pick either.
    EXPECT_EQ(readAll(inst.file("Documents/00012ID1.png")), stored);
    EXPECT_EQ(documentFiles(), QStringList{"00012ID1.png"});
}

} // namespace
