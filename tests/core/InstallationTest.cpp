/*
 * Checks how a program folder is set up, how its database is opened, and how its settings and
 * secrets are read back. The usual pattern is to build a TestInstallation, change one thing in it,
 * call the function under test, and then look at both the returned result and the files on disk.
 * Folder digests taken before and after a call show that a refused or repeated operation wrote
 * nothing. Settings.ini leads to the database, while the database password and password key sit in
 * a separate secrets file, so the tests can spoil one and leave the other intact.
 */
#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/SecretBox.h"
#include "core/Schema.h"
#include "support/TestInstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Hashes file names as well as contents, so a renamed, added or removed file changes the digest
// just as an edited one does. It looks at the folder's direct, non-hidden files: a change inside a
// subfolder goes unnoticed.
QByteArray digestOf(const QString& folder)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    QDir dir(folder);
    // Sorting by name fixes the order in which files enter the hash. Without it, two digests of an
    // unchanged folder could differ.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile f(fi.filePath());
        f.open(QIODevice::ReadOnly);
        h.addData(fi.fileName().toUtf8());
        h.addData(f.readAll());
    }
    return h.result();
}

// Replaces the whole file, since WriteOnly truncates. The function must return void for
// ASSERT_TRUE to compile, and a failed assertion leaves just this helper: the calling test goes
// on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(Installation, ProvisionCreatesFoldersSettingsAndPrivateSecrets)
{
    kvtest::TestInstallation inst;
    for (const QString& sub : programSubfolders())
        EXPECT_TRUE(QFileInfo(inst.folder() + sub).isDir()) << sub.toStdString();
    for (const char* f : {"Settings.ini", "korvel.ini", "kve.mdb", "klogo.png", "background.png"})
        EXPECT_TRUE(QFileInfo::exists(inst.file(f))) << f;
    EXPECT_EQ(readDataPath(inst.folder()), inst.file("kve.mdb"));

    // Secrets: outside the program folder, readable by the owner only, never in korvel.ini.
    EXPECT_FALSE(inst.secretsPath().startsWith(inst.folder() + "/"));
    const auto perms = QFileInfo(inst.secretsPath()).permissions();
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                    | QFileDevice::WriteOther));
    QFile plain(inst.file("korvel.ini"));
    plain.open(QIODevice::ReadOnly);
    const QByteArray ini = plain.readAll();
    // Neither the database password nor the first password may appear in korvel.ini, though the
    // name of the first user is meant to be there.
    EXPECT_FALSE(ini.contains(inst.ctx.secrets.databasePassword));
    EXPECT_FALSE(ini.contains(inst.initialPassword().toUtf8()));
    EXPECT_TRUE(ini.contains("InitialUser=administrator"));
    EXPECT_EQ(inst.ctx.install.initialUser, "administrator");
    EXPECT_EQ(inst.ctx.secrets.passwordKey.size(), 32);
    EXPECT_GE(inst.initialPassword().size(), 12);
}

TEST(Installation, ProvisionAgainChangesNothing)
{
    kvtest::TestInstallation inst;
    const QByteArray before = digestOf(inst.folder());
    // The secrets are outside the program folder, so they need a digest of their own. The folder
    // digest alone would miss a second provisioning that wrote a new key.
    const QByteArray secretsBefore = digestOf(QFileInfo(inst.secretsPath()).absolutePath());
    const ProvisionResult r = provisionInstallation(inst.folder(), inst.secretsPath());
    EXPECT_FALSE(r.created);
    EXPECT_TRUE(r.alreadyThere);
    EXPECT_TRUE(r.message.contains("nothing was changed"));
    EXPECT_EQ(digestOf(inst.folder()), before);
    EXPECT_EQ(digestOf(QFileInfo(inst.secretsPath()).absolutePath()), secretsBefore);
}

TEST(Installation, DatabaseThatCannotBeOpenedIsRefusedAndLeftUntouched)
{
    struct Case {
        const char* name;
        std::function<void(kvtest::TestInstallation&)> spoil;
    };
    // Each case breaks one thing in a fresh installation. The first changes the password in memory
    // and leaves the files alone; the others change or remove a file.
    const std::vector<Case> cases = {
        {"wrong key", [](auto& i) { i.ctx.secrets.databasePassword = "wrong"; }},
        {"missing file", [](auto& i) { QFile::remove(i.file("kve.mdb")); }},
        {"not a database", [](auto& i) { writeFile(i.file("kve.mdb"), QByteArray(8192, 'x')); }},
        {"damaged file",
         [](auto& i) {
             QFile f(i.file("kve.mdb"));
             // ReadWrite keeps the existing contents, so just the first 64 bytes are overwritten
             // and the rest of the database stays. WriteOnly would empty the file and test a
             // different kind of damage.
             f.open(QIODevice::ReadWrite);
             f.seek(0);
             f.write(QByteArray(64, '\0'));
         }},
        {"no DataPath", [](auto& i) { writeFile(i.file("Settings.ini"), "[Options]\nDataPath=\n"); }},
        {"no Settings.ini", [](auto& i) { QFile::remove(i.file("Settings.ini")); }},
        {"garbled Settings.ini",
         [](auto& i) { writeFile(i.file("Settings.ini"), QByteArray("\x01\x02[Opt\xff\nDataPath", 18)); }},
    };
    for (const Case& c : cases) {
        kvtest::TestInstallation inst(QDate(2026, 12, 15), false);
        c.spoil(inst);
        // The digest is taken after the damage is done, so that any difference found later comes
        // from openDatabase itself, such as a new empty database put in place of a missing one.
        const QByteArray before = digestOf(inst.folder());
        EXPECT_FALSE(openDatabase(inst.ctx)) << c.name;
        EXPECT_EQ(inst.ctx.db, nullptr) << c.name;
        EXPECT_EQ(digestOf(inst.folder()), before) << c.name << ": something was written";
    }
}

TEST(Installation, LongDataPathIsReadWhole)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15), false);
    const QString deep = inst.folder() + "/a-rather-long-folder-name-for-the-data/and-deeper-still";
    QDir().mkpath(deep);
    ASSERT_TRUE(QFile::copy(inst.file("kve.mdb"), deep + "/kve.mdb"));
    writeFile(inst.file("Settings.ini"), ("[Options]\nDataPath=" + deep + "/kve.mdb\n").toUtf8());
    // Guards the purpose of the test: the folder path must be long enough for a reader that cuts
    // paths short to be noticed.
    ASSERT_GT(deep.size(), 60);
    EXPECT_TRUE(openDatabase(inst.ctx));
    // Everything that works on "the database" follows DataPath, not the program folder.
    EXPECT_EQ(databasePath(inst.ctx), deep + "/kve.mdb");
    // A relative DataPath is resolved against the program folder, not the working directory. The
    // new answer comes without reopening anything, so databasePath must follow the file as it now
    // stands.
    writeFile(inst.file("Settings.ini"), "[Options]\nDataPath=data/kve.mdb\n");
    EXPECT_EQ(databasePath(inst.ctx), inst.file("data/kve.mdb"));
    // An empty DataPath yields an empty path. It must not turn into the program folder or a
    // default file name.
    writeFile(inst.file("Settings.ini"), "[Options]\nDataPath=\n");
    EXPECT_EQ(databasePath(inst.ctx), QString());
}

TEST(Installation, OnlyAnOpenThatMustBuildIndexesSaysSoFirst)
{
    kvtest::TestInstallation inst;
    int told = 0;
    // Counts the notices, so the test can tell one notice per open from one per index.
    const auto tell = [&told] { ++told; };
    // A current database: nothing to build, nothing said.
    ASSERT_TRUE(openDatabase(inst.ctx, nullptr, tell));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(missingLookupIndexes(inst.db()), 0);

    // A database of an earlier version lacks some: told once, before they are built.
    inst.db().exec("DROP INDEX IX_RepaymentSchedule_LiveDeposit");
    inst.db().exec("DROP INDEX IX_TenantDetails_Person");
    // Two indexes are gone but a single notice is expected. The open also rebuilds them, which is
    // why the next one finds nothing missing and the count stays at 1.
    EXPECT_EQ(missingLookupIndexes(inst.db()), 2);
    ASSERT_TRUE(openDatabase(inst.ctx, nullptr, tell));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(missingLookupIndexes(inst.db()), 0);
    ASSERT_TRUE(openDatabase(inst.ctx, nullptr, tell));
    EXPECT_EQ(told, 1);
}

TEST(IniFile, ReadsWhatItCanFromAnyText)
{
    // One text holds several oddities: a line outside any section, names in another case, blanks
    // around key and value, a carriage return, quotes, and a line with no key. Reading goes on
    // past the bad lines, so [Other] is still found after the junk.
    const IniFile ini = IniFile::parse(
        "junk line\n[options]\n dataPATH = C:\\pg\\kve.mdb \r\n[Other]\nKey=\"quoted\"\n=novalue\n");
    EXPECT_EQ(ini.value("Options", "DataPath"), "C:\\pg\\kve.mdb");
    EXPECT_EQ(ini.value("other", "key"), "quoted");
    EXPECT_EQ(ini.value("Options", "Missing", "fallback"), "fallback");
}

TEST(SecretBox, ProtectsAndStillReadsPlainValues)
{
    const QByteArray key = randomBytes(32);
    const QString sealed = protectSecret("gmail-app-pass", key);
    EXPECT_TRUE(isProtectedSecret(sealed));
    EXPECT_FALSE(sealed.contains("gmail"));
    EXPECT_EQ(revealSecret(sealed, key), "gmail-app-pass");
    // A value without the protected prefix comes back unchanged, so settings that hold a plain
    // secret still work.
    EXPECT_EQ(revealSecret("plain-old", key), "plain-old");
    // A wrong key, or a prefix followed by text that cannot be decoded, gives an empty string and
    // not garbled text that might be used as a password.
    EXPECT_EQ(revealSecret(sealed, randomBytes(32)), QString());
    EXPECT_EQ(revealSecret(QString(kSecretPrefix) + "!!!", key), QString());
    EXPECT_EQ(protectSecret(QString(), key), QString());
}

TEST(Installation, SecretsFolderIsLeftAsItIsAndMustBePrivate)
{
    QTemporaryDir tmp;
    // A shared folder (like /tmp): refused, and its mode is not touched.
    const QString shared = tmp.filePath("shared");
    QDir().mkpath(shared);
    // Qt keeps one hex digit each for owner, user, group and others, so this gives read, write and
    // execute to everyone.
    const auto sharedMode = QFileDevice::Permissions(0x7777);
    ASSERT_TRUE(QFile::setPermissions(shared, sharedMode));
    // The mode is read back here, because what the file system reports need not equal the flags
    // that were set.
    const auto before = QFileInfo(shared).permissions();
    const ProvisionResult refused = provisionInstallation(tmp.filePath("pg1"), shared + "/pg.secrets");
    EXPECT_FALSE(refused.created);
    EXPECT_TRUE(refused.message.contains("can be written by other users")) << refused.message.toStdString();
    EXPECT_EQ(QFileInfo(shared).permissions(), before);
    EXPECT_FALSE(QFileInfo::exists(shared + "/pg.secrets"));

    // The program's own default folder is created private.
    qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());
    const QString home = tmp.filePath("pg2");
    const QString own = defaultSecretsPath(home);
    const ProvisionResult made = provisionInstallation(home, own);
    qunsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(made.created) << made.message.toStdString();
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(QFileInfo(own).absolutePath()).permissions() & others, 0);
    EXPECT_EQ(QFileInfo(own).permissions() & others, 0);
    // The path (never the content) is recorded, so the installation finds its secrets alone.
    EXPECT_EQ(InstallationSettings::load(home).secretsFile, own);
    EXPECT_EQ(resolveSecretsPath(home), own);
}

TEST(Installation, SecretsWithAKeyOfTheWrongLengthAreRefused)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15), false);
    QFile f(inst.secretsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // 12 is the length of "PasswordKey=", so the position is that of the key's first character.
    const int at = text.indexOf("PasswordKey=") + 12;
    text.remove(at, 2); // one byte short
    writeFile(inst.secretsPath(), text);
    QString error;
    EXPECT_FALSE(Secrets::load(inst.secretsPath(), &error));
    EXPECT_TRUE(error.contains("PasswordKey of the wrong length")) << error.toStdString();
    // The message has to name the file, so that an operator knows which one to look at.
    EXPECT_TRUE(error.contains(inst.secretsPath()));
}
