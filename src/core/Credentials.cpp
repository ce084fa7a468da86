/*
 * Keeps the login name and password record in a one-line file and decides logins and changes
 * against it. A successful login() copies the file's pair into m_memory, and the change methods
 * check the current name and password against that copy, so they refuse until a login has
 * succeeded on the same Account. Each of the three first looks for the file; if it is missing,
 * they write the initial account and return FileRecreated without checking what was typed. After a
 * change, m_memory is replaced only once the file has been written.
 */
#include "Credentials.h"

#include "FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

namespace kv {

bool CredentialStore::exists() const { return QFileInfo(m_path).isFile(); }

// Reads the first line only, with or without its line end. The line "desk","a,b" gives user desk
// and record a,b; an unclosed quote or a missing comma gives nullopt.
std::optional<StoredCredentials> CredentialStore::parseLine(const QByteArray& content)
{
    QByteArray line = content;
    const int eol = line.indexOf('\n');
    if (eol >= 0)
        line.truncate(eol);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    const QString text = QString::fromUtf8(line);

    StoredCredentials c;
    int pos = 0;
    // First field: quoted up to the next quote, or bare up to the first comma.
    if (text.startsWith('"')) {
        const int close = text.indexOf('"', 1);
        if (close < 0)
            return std::nullopt;
        c.user = text.mid(1, close - 1);
        // Steps past the closing quote to where the comma must stand: for "desk" the quote is at
        // 5, the name is 4 characters from 1, and pos becomes 6.
        pos = close + 1;
    } else {
        pos = text.indexOf(',');
        if (pos < 0)
            return std::nullopt;
        c.user = text.left(pos);
    }
    if (pos >= text.size() || text.at(pos) != ',')
        return std::nullopt;
    QString rest = text.mid(pos + 1);
    // The record may hold commas (a hash does): take everything up to the closing quote.
    if (rest.startsWith('"')) {
        // The length is checked because a single quote mark both starts and ends with one.
        if (rest.size() < 2 || !rest.endsWith('"'))
            return std::nullopt;
        rest = rest.mid(1, rest.size() - 2);
    }
    c.record = rest;
    return c;
}

std::optional<StoredCredentials> CredentialStore::read() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The cap keeps a wrong or huge file from being read whole into memory.
    return parseLine(f.read(64 * 1024));
}

bool CredentialStore::validUserName(const QString& user)
{
    // A quote or comma would end the name's field early and spoil the record.
    return !user.contains(u'"') && !user.contains(u',') && !user.contains(u'\r') && !user.contains(u'\n');
}

bool CredentialStore::write(const QString& user, const QString& record) const
{
    // An empty record (a hash that could not be made) is never stored.
    if (record.isEmpty() || !validUserName(user))
        return false;
    const QByteArray line = "\"" + user.toUtf8() + "\",\"" + record.toUtf8() + "\"\r\n";
    return files::writeAtomically(m_path, line, nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString CredentialStore::hashPassword(const QString& plain)
{
    // sodium_init() may be called repeatedly: it gives 1 when already set up, and only a negative
    // result is a failure.
    if (sodium_init() < 0)
        return {};
    const QByteArray p = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The text written to out is zero-terminated and carries its own random salt and settings. The
    // same password therefore gives a different record each time, and records must be compared
    // through matches(), not as strings.
    if (crypto_pwhash_str_alg(out, p.constData(), size_t(p.size()), kHashPasses, kHashMemory,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool CredentialStore::isHashed(const QString& record)
{
    return record.startsWith(QLatin1String("$argon2id$"));
}

bool CredentialStore::isCurrent(const QString& record)
{
    if (!isHashed(record) || sodium_init() < 0)
        return false;
    const QByteArray r = record.toLatin1();
    // Zero means the settings agree; both other settings and a record libsodium cannot read give
    // another value, so either counts as not current.
    return crypto_pwhash_str_needs_rehash(r.constData(), kHashPasses, kHashMemory) == 0;
}

bool CredentialStore::matches(const QString& record, const QString& typed)
{
    // An empty record logs nobody in, not even with an empty password.
    if (record.isEmpty())
        return false;
    if (!isHashed(record))
        return record == typed;
    if (sodium_init() < 0)
        return false;
    const QByteArray r = record.toLatin1();
    const QByteArray t = typed.toUtf8();
    // The salt and settings come from the record itself, so a hash made with other settings still
    // verifies. Zero is a match.
    return crypto_pwhash_str_verify(r.constData(), t.constData(), size_t(t.size())) == 0;
}

Account::Account(CredentialStore store, QString initialUser, QString initialPassword)
    : m_store(std::move(store)), m_initialUser(std::move(initialUser)),
      m_initialPassword(std::move(initialPassword))
{
}

// True tells that the file was missing, and the callers then stop with FileRecreated.
bool Account::recreateIfMissing()
{
    if (m_store.exists())
        return false;
    m_store.write(m_initialUser, CredentialStore::hashPassword(m_initialPassword));
    return true;
}

AccountOutcome Account::login(const QString& user, const QString& password)
{
    if (recreateIfMissing())
        return AccountOutcome::FileRecreated;
    const auto stored = m_store.read();
    if (stored && stored->user == user && CredentialStore::matches(stored->record, password)) {
        // Set before any new hash is tried, so the old record stays in memory if that fails.
        m_memory = *stored;
        // A password an earlier installation kept in plain, or hashed with other settings, is
        // hashed now; when that cannot be done the old record stays and the login still succeeds.
        if (!CredentialStore::isCurrent(stored->record)) {
            const QString hashed = CredentialStore::hashPassword(password);
            // A failed hash is an empty text, which write() refuses, so memory takes the new
            // record only when the file has it too.
            if (m_store.write(stored->user, hashed))
                m_memory.record = hashed;
        }
        return AccountOutcome::Success;
    }
    return AccountOutcome::Refused;
}

bool Account::matchesMemory(const QString& name, const QString& password) const
{
    // The record is empty until a login succeeds, which makes every earlier check fail.
    return !m_memory.record.isEmpty() && name == m_memory.user
        && CredentialStore::matches(m_memory.record, password);
}

AccountOutcome Account::changeUserName(const QString& currentName, const QString& currentPassword,
                                       const QString& newName, const QString& retype)
{
    if (recreateIfMissing())
        return AccountOutcome::FileRecreated;
    // A wrong current login and a retype that differs give the same outcome; a name with forbidden
    // characters is told apart only after both have passed.
    if (!matchesMemory(currentName, currentPassword) || newName != retype)
        return AccountOutcome::Refused;
    if (!CredentialStore::validUserName(newName))
        return AccountOutcome::BadUserName;
    // The hash does not depend on the name, so it can be kept under the new one. A plain record is
    // hashed here, from the password just checked against it.
    const QString record = CredentialStore::isHashed(m_memory.record)
        ? m_memory.record
        : CredentialStore::hashPassword(currentPassword);
    if (!m_store.write(newName, record))
        return AccountOutcome::Refused;
    m_memory = {newName, record};
    return AccountOutcome::Success;
}

AccountOutcome Account::changePassword(const QString& currentName, const QString& currentPassword,
                                       const QString& newPassword, const QString& retype)
{
    if (recreateIfMissing())
        return AccountOutcome::FileRecreated;
    if (!matchesMemory(currentName, currentPassword) || newPassword != retype)
        return AccountOutcome::Refused;
    const QString record = CredentialStore::hashPassword(newPassword);
    // currentName equals the stored name by now, so only the record changes. An empty hash is
    // refused here and leaves file and memory as they were.
    if (!m_store.write(currentName, record))
        return AccountOutcome::Refused;
    m_memory = {currentName, record};
    return AccountOutcome::Success;
}

QString missingCredentialsText(const QString& initialUser, bool changeScreen)
{
    return QStringLiteral("An error has occured due to which\r")
        + QStringLiteral(" your old user name & password are\r")
        + (changeScreen ? QStringLiteral(" no longer valid.The default\r")
                        : QStringLiteral(" no longer valid. The default\r"))
        + QStringLiteral(" User Name : ") + initialUser + QStringLiteral("\r");
}

} // namespace kv
