#pragma once
// Stored passwords (mail account, SMS gateway, WhatsApp access token) are kept encrypted with the
// installation's password key. A stored value without the prefix is a plain value from an earlier
// installation: it is still read as it is and gets encrypted at the next save.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

inline constexpr const char* kSecretPrefix = "kvsb1:";

bool isProtectedSecret(const QString& stored);
// key: 32 bytes. An empty plain text stays empty.
QString protectSecret(const QString& plain, const QByteArray& key);
// Gives the plain value; a protected value that cannot be opened gives an empty text.
QString revealSecret(const QString& stored, const QByteArray& key);
// The plain value, or nullopt when a protected value cannot be opened (sealed under another
// key, for example a database from another installation).
std::optional<QString> openSecret(const QString& stored, const QByteArray& key);

inline constexpr const char* kUnreadablePassword =
    "the stored password cannot be read; enter it again in business setup";
QByteArray randomBytes(int n);

} // namespace kv
