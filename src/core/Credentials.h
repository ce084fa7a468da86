#pragma once
// The one operator account, kept in twr.wst in the program folder as one CRLF-ended line
// "user","record". The record is an Argon2id hash; a record of another shape is a password
// stored in plain by an earlier installation and is compared as it is.

#include <QString>

#include <cstddef>
#include <optional>

namespace kv {

// Argon2id settings of the login password: two passes over 19 MiB, the commonly recommended
// minimum for Argon2id. The login waits for one check (about 50 ms here, against about 170 ms
// with 64 MiB). A record keeps its own settings, so records made with others still log in and
// are hashed again with these at their next login.
inline constexpr unsigned long long kHashPasses = 2;
inline constexpr std::size_t kHashMemory = std::size_t{19} << 20;

struct StoredCredentials {
    QString user;
    QString record;
};

inline constexpr const char* kCredentialsFile = "twr.wst";

class CredentialStore {
public:
    explicit CredentialStore(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }
    bool exists() const;
    // nullopt when the file is missing or holds no line of two fields.
    std::optional<StoredCredentials> read() const;
    // False (nothing written) for an empty record or a name validUserName refuses; the
    // file is readable by its owner only.
    bool write(const QString& user, const QString& record) const;
    static bool validUserName(const QString& user);

    static std::optional<StoredCredentials> parseLine(const QByteArray& content);
    // Empty when the hash cannot be made (for example when its memory cannot be had).
    static QString hashPassword(const QString& plain);
    static bool isHashed(const QString& record);
    // Hashed with the present settings (kHashPasses, kHashMemory).
    static bool isCurrent(const QString& record);
    static bool matches(const QString& record, const QString& typed);

private:
    QString m_path;
};

enum class AccountOutcome { FileRecreated, Success, Refused, BadUserName };

inline constexpr const char* kBadUserNameText =
    "A User Name cannot contain a double quote (\") or a comma (,). Please choose another one.";

// What the login and change screens decide; the screens only show the outcome.
class Account {
public:
    Account(CredentialStore store, QString initialUser, QString initialPassword);

    AccountOutcome login(const QString& user, const QString& password);
    AccountOutcome changeUserName(const QString& currentName, const QString& currentPassword,
                                  const QString& newName, const QString& retype);
    AccountOutcome changePassword(const QString& currentName, const QString& currentPassword,
                                  const QString& newPassword, const QString& retype);

    const StoredCredentials& inMemory() const { return m_memory; }
    const QString& initialUser() const { return m_initialUser; }
    const QString& initialPassword() const { return m_initialPassword; }
    const CredentialStore& store() const { return m_store; }

private:
    bool recreateIfMissing();
    bool matchesMemory(const QString& name, const QString& password) const;

    CredentialStore m_store;
    QString m_initialUser;
    QString m_initialPassword;
    StoredCredentials m_memory;
};

// The missing-file box text; the change screens word the third line without the blank.
QString missingCredentialsText(const QString& initialUser, bool changeScreen);

} // namespace kv
