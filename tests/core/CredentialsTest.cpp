/*
 * Checks how login credentials are parsed, hashed, stored and changed, from the text of one line
 * up to the rules for an account. CredentialStore's static functions are tried on bare strings;
 * the AccountTest cases run logins and changes against a real file in a temporary folder and
 * compare its bytes. The tests log in before they change a name or password, because a change is
 * checked against what that login read. A new Account on the same path then shows what was really
 * saved.
 */
#include "core/Credentials.h"

#include <QFile>
#include <QTemporaryDir>
#include <sodium.h>

#include <gtest/gtest.h>

using namespace kv;

TEST(Credentials, LineParsingToleratesAnyContent)
{
    struct Case {
        QByteArray content;
        bool ok;
        QString user;
        QString record;
    };
    // The Argon2 record has commas of its own, so splitting at each comma would cut it after
    // "m=65536". Quotes may be left out, but the comma between the fields may not. The binary case
    // passes its length, 6, because its first byte is NUL and would otherwise end the literal.
    const std::vector<Case> cases = {
        {"\"administrator\",\"secret\"\r\n", true, "administrator", "secret"},
        {"\"a\",\"$argon2id$v=19$m=65536,t=2,p=1$abc$def\"\r\n", true, "a",
         "$argon2id$v=19$m=65536,t=2,p=1$abc$def"},
        {"admin,plain\n", true, "admin", "plain"},
        {"\"\",\"\"\r\n", true, "", ""},
        {"\"onlyone\"\r\n", false, "", ""},
        {"noquotesnocomma", false, "", ""},
        {"\r\n", false, "", ""},
        {"", false, "", ""},
        {QByteArray("\x00\xff\xfe\x01,\x02", 6), true, QString(), QString()},
        {"\"unterminated,\"x\"", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto parsed = CredentialStore::parseLine(c.content);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.content.toStdString();
        // A null user marks a case where only acceptance is checked. QString("") is empty but not
        // null, so the line with two empty fields still has its values compared.
        if (parsed && !c.user.isNull()) {
            EXPECT_EQ(parsed->user, c.user);
            EXPECT_EQ(parsed->record, c.record);
        }
    }
}

TEST(Credentials, HashedAndPlainRecords)
{
    const QString hash = CredentialStore::hashPassword("s3cret, with comma");
    EXPECT_TRUE(CredentialStore::isHashed(hash));
    EXPECT_TRUE(CredentialStore::matches(hash, "s3cret, with comma"));
    EXPECT_FALSE(CredentialStore::matches(hash, "S3cret, with comma"));
    EXPECT_FALSE(CredentialStore::isHashed("plain"));
    EXPECT_TRUE(CredentialStore::matches("plain", "plain"));
    EXPECT_FALSE(CredentialStore::matches("plain", "Plain"));
    // A malformed record that merely starts like a hash gives a plain false, not an exception.
    EXPECT_FALSE(CredentialStore::matches("$argon2id$garbage", "x"));
}

class AccountTest : public ::testing::Test {
protected:
    // New for each test and deleted with the fixture, so a test starts with no credentials file
    // until it writes one or a login creates it.
    QTemporaryDir dir;
    QString path() const { return dir.filePath("twr.wst"); }
    // Gives an empty array when the file cannot be opened.
    QByteArray fileBytes() const
    {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // WriteOnly truncates, so the old content is replaced whole; the QFile destructor closes the
    // file before a login reads it.
    void writeFile(const QByteArray& b)
    {
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(b);
    }
    // Each call builds a separate Account with nothing remembered from earlier logins, so its
    // result depends on the file.
    Account account() { return Account(CredentialStore(path()), "administrator", "Init1al-Pass"); }
};

TEST_F(AccountTest, MissingFileIsRecreatedThenInitialCredentialsLogIn)
{
    Account a = account();
    // The right name and password still do not give Success here: the first login only reports
    // that the file was made again, and the user has to log in a second time.
    EXPECT_EQ(a.login("administrator", "Init1al-Pass"), AccountOutcome::FileRecreated);
    const QByteArray content = fileBytes();
    EXPECT_TRUE(content.startsWith("\"administrator\",\"$argon2id$"));
    EXPECT_TRUE(content.endsWith("\"\r\n"));
    EXPECT_EQ(content.count('\n'), 1);
    EXPECT_FALSE(content.contains("Init1al-Pass"));
    EXPECT_EQ(a.login("Administrator", "Init1al-Pass"), AccountOutcome::Refused);
    EXPECT_EQ(a.login("administrator", "wrong"), AccountOutcome::Refused);
    EXPECT_EQ(a.login("administrator", "Init1al-Pass"), AccountOutcome::Success);
}

TEST_F(AccountTest, PlainPasswordLogsInAndIsHashedAtOnce)
{
    writeFile("\"owner\",\"oldpass\"\r\n");
    Account a = account();
    ASSERT_EQ(a.login("owner", "oldpass"), AccountOutcome::Success);
    EXPECT_TRUE(fileBytes().startsWith("\"owner\",\"$argon2id$"));
    EXPECT_FALSE(fileBytes().contains("oldpass"));
    EXPECT_EQ(account().login("owner", "oldpass"), AccountOutcome::Success);
    // Only the name changes; the old password must go on working with the new name.
    ASSERT_EQ(a.changeUserName("owner", "oldpass", "boss", "boss"), AccountOutcome::Success);
    EXPECT_TRUE(fileBytes().startsWith("\"boss\",\"$argon2id$"));
    EXPECT_EQ(account().login("boss", "oldpass"), AccountOutcome::Success);
}

TEST_F(AccountTest, ARecordHashedWithOtherSettingsLogsInAndIsHashedAgain)
{
    // Made by an earlier version with 64 MiB: still good, and brought to the present settings.
    char older[crypto_pwhash_STRBYTES];
    // The length 7 counts "oldpass" without its terminating NUL. The call fails when the memory
    // for hashing cannot be had, hence the ASSERT.
    ASSERT_EQ(crypto_pwhash_str_alg(older, "oldpass", 7, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                    crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_FALSE(CredentialStore::isCurrent(QString::fromLatin1(older)));
    writeFile("\"owner\",\"" + QByteArray(older) + "\"\r\n");
    ASSERT_EQ(account().login("owner", "oldpass"), AccountOutcome::Success);
    const QByteArray now = fileBytes();
    EXPECT_NE(now, "\"owner\",\"" + QByteArray(older) + "\"\r\n");
    // Cuts the bare record out of the line: "owner"," with its opening quote takes 9 bytes, and
    // the closing quote, CR and LF take 3, so the record is the size less 12.
    EXPECT_TRUE(CredentialStore::isCurrent(QString::fromLatin1(now.mid(9, now.size() - 12))));
    EXPECT_EQ(account().login("owner", "oldpass"), AccountOutcome::Success);
    EXPECT_EQ(account().login("owner", "wrong"), AccountOutcome::Refused);
}

TEST_F(AccountTest, ChangesCheckAgainstTheLoginAndTheRetype)
{
    writeFile("\"owner\",\"oldpass\"\r\n");
    Account a = account();
    ASSERT_EQ(a.login("owner", "oldpass"), AccountOutcome::Success);
    // Taken after the login, because that login has already replaced the plain password with a
    // hash.
    const QByteArray before = fileBytes();
    // One thing is wrong in each attempt: the retyped password, the old password, then the letter
    // case of the user name.
    EXPECT_EQ(a.changePassword("owner", "oldpass", "new1", "new2"), AccountOutcome::Refused);
    EXPECT_EQ(a.changePassword("owner", "bad", "new1", "new1"), AccountOutcome::Refused);
    EXPECT_EQ(a.changePassword("Owner", "oldpass", "new1", "new1"), AccountOutcome::Refused);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(a.changePassword("owner", "oldpass", "new1", "new1"), AccountOutcome::Success);
    EXPECT_EQ(account().login("owner", "new1"), AccountOutcome::Success);
    // An empty new name typed twice is accepted as it stands.
    EXPECT_EQ(a.changeUserName("owner", "new1", "", ""), AccountOutcome::Success);
    EXPECT_TRUE(fileBytes().startsWith("\"\",\"$argon2id$"));
}

TEST_F(AccountTest, ChangeScreensSeeTheValuesReadAtLogin)
{
    writeFile("\"owner\",\"oldpass\"\r\n");
    Account a = account();
    ASSERT_EQ(a.login("owner", "oldpass"), AccountOutcome::Success);
    writeFile("\"someone\",\"else\"\r\n"); // changed outside the program
    // The file now names another user, yet the old login's values are still the ones that count.
    EXPECT_EQ(a.changePassword("owner", "oldpass", "n", "n"), AccountOutcome::Success);
    QFile::remove(path());
    // The password is "n" by now, since a successful change also updates what the Account
    // remembers.
    EXPECT_EQ(a.changePassword("owner", "n", "m", "m"), AccountOutcome::FileRecreated);
}

TEST_F(AccountTest, NoEmptyRecordNoBrokenLineAndAPrivateFile)
{
    // An empty record (an old file, or a hash that could not be made) admits nobody.
    writeFile("\"owner\",\"\"\r\n");
    EXPECT_EQ(account().login("owner", ""), AccountOutcome::Refused);
    // Without this rule an empty password would equal an empty plain record and log in.
    EXPECT_FALSE(CredentialStore::matches("", ""));
    // ...and is never written.
    EXPECT_FALSE(CredentialStore(path()).write("owner", ""));
    EXPECT_EQ(fileBytes(), "\"owner\",\"\"\r\n");

    writeFile("\"owner\",\"oldpass\"\r\n");
    Account a = account();
    ASSERT_EQ(a.login("owner", "oldpass"), AccountOutcome::Success);
    const QByteArray before = fileBytes();
    // A quote, comma or line break in the name would upset the quoted, comma-separated line that
    // parseLine has to read back.
    for (const QString bad : {"a\"b", "a,b", "\"", "x\ny"}) {
        EXPECT_EQ(a.changeUserName("owner", "oldpass", bad, bad), AccountOutcome::BadUserName)
            << bad.toStdString();
        EXPECT_EQ(fileBytes(), before);
    }
    ASSERT_EQ(a.changePassword("owner", "oldpass", "n", "n"), AccountOutcome::Success);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Looked at after the program's own write, since writeFile leaves the mode to the umask. The
    // owner's bits are not tested.
    EXPECT_EQ(QFile(path()).permissions() & others, 0);
}

TEST(Credentials, MissingFileMessages)
{
    // The flag selects between two wordings that differ in the space after "valid."; the carriage
    // returns and spelling are part of the expected text.
    EXPECT_EQ(missingCredentialsText("administrator", false),
              "An error has occured due to which\r your old user name & password are\r no longer "
              "valid. The default\r User Name : administrator\r");
    EXPECT_TRUE(missingCredentialsText("administrator", true).contains(" no longer valid.The default\r"));
}
