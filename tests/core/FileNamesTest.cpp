#include "core/FileNames.h"
#include "core/Installation.h"
#include "support/FileModes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using kvtest::modeOf;

namespace {

QString repeated(const QString& part, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

TEST(FileNames, LongNamesAreCutByBytesBeforeTheirExtension)
{
    const QString devanagari = repeated(QString::fromUtf8("\xe0\xa4\x95"), 120); // 120 letters, 360 bytes
    const QString emoji = repeated(QString::fromUtf8("\xf0\x9f\x99\x82"), 60); // 4 bytes each
    const struct {
        QString name;
        QString extension; // what the name ends with
    } cases[] = {
        {repeated("a", 117) + ".pdf", ".pdf"},
        {repeated("a", 300) + ".pdf", ".pdf"},
        {devanagari + ".pdf", ".pdf"},
        {"00012 " + devanagari + ".pdf", ".pdf"},
        {emoji + "x.xlsx", ".xlsx"},
        {"EX - " + repeated("b", 250) + " 15-Dec-2026.xlsx", ".xlsx"},
        {repeated("c", 250), "c"}, // no extension: just cut
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString safe = files::safeFileName(c.name);
        EXPECT_LE(safe.toUtf8().size(), files::kMaxNameBytes);
        EXPECT_TRUE(safe.endsWith(c.extension));
        EXPECT_TRUE(c.name.startsWith(safe.left(safe.size() - int(c.extension.size()))));
        EXPECT_EQ(QString::fromUtf8(safe.toUtf8()), safe); // no character cut in half
        EXPECT_EQ(files::safeFileName(safe), safe); // made safe twice: the same name
        // The name the document code builds: the base made safe, then the extension.
        const auto inside = files::fileInside(dir.path(), c.name);
        ASSERT_TRUE(inside);
        EXPECT_EQ(*inside, dir.filePath(safe));
        QFile f(*inside);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
    }
    // Short names are left as they are.
    for (const QString& name : {QStringLiteral("AR0012.pdf"), QStringLiteral("00012 Asha Rao.pdf"),
                                QStringLiteral("Dr. K. Rao"), repeated("d", 196) + ".pdf"})
        EXPECT_EQ(files::safeFileName(name), name);
}

TEST(FileNames, PrivateFilesAndFoldersWhateverTheUmask)
{
    const kvtest::ScopedUmask loose(0);
    QTemporaryDir dir;
    const QString path = dir.filePath("Documents/Receipts/AR0012.pdf");
    QString error;
    ASSERT_TRUE(files::writePrivateFile(path, "data", &error)) << error.toStdString();
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir.filePath("Documents/Receipts")), 0700);
    EXPECT_EQ(modeOf(dir.filePath("Documents")), 0700);
    // A file written over an older, open one becomes private too.
    QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
    ASSERT_TRUE(files::writePrivateFile(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(modeOf(path), 0600);

    // A folder the operator made stays as it is; the program's own folders are repaired.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("chosen")));
    ::chmod(QFile::encodeName(dir.filePath("chosen")).constData(), 0755);
    ASSERT_TRUE(files::makePrivateFolder(dir.filePath("chosen")));
    EXPECT_EQ(modeOf(dir.filePath("chosen")), 0755);
    ASSERT_TRUE(files::makePrivateFolder(dir.filePath("chosen"), nullptr, true));
    EXPECT_EQ(modeOf(dir.filePath("chosen")), 0700);

    // A file where the folder should be: refused with the reason.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(files::writePrivateFile(dir.filePath("blocked/x.pdf"), "x", &error));
    EXPECT_TRUE(error.contains("blocked")) << error.toStdString();
}

TEST(FileNames, TheProgramsDataFoldersArePrivateFromTheStart)
{
    const kvtest::ScopedUmask loose(0);
    QTemporaryDir dir;
    // An older installation's folder, open to everyone, is closed at the next start.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Documents"));
    ::chmod(QFile::encodeName(dir.filePath("Documents")).constData(), 0777);
    ASSERT_TRUE(createProgramFolders(dir.path()));
    for (const char* sub : {"Backup", "Documents", "Documents/Receipts", "Documents/Applications",
                            "Documents/Settlements", "Documents/Expo"})
        EXPECT_EQ(modeOf(dir.filePath(sub)), 0700) << sub;
}

} // namespace
