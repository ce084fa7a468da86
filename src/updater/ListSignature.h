#pragma once

#include <QByteArray>
#include <QString>

namespace kvu {

// Ed25519 signatures over the update list (libsodium) and SHA-256 of files.
// Keys and signatures travel as hex text.

struct KeyPair {
    QByteArray publicKeyHex;
    QByteArray secretKeyHex;
};

KeyPair generateSigningKey();
// Empty result when the secret key is not a valid hex Ed25519 secret key.
QByteArray signDetached(const QByteArray& message, const QByteArray& secretKeyHex);

enum class SignatureCheck { Valid, NoKey, BadKey, BadSignature };
SignatureCheck verifyDetached(const QByteArray& message, const QByteArray& signatureHex,
                              const QByteArray& publicKeyHex);
QString describe(SignatureCheck check);

// Lower-case hex SHA-256 of a file's contents; empty when it cannot be read.
QString fileSha256(const QString& path);

} // namespace kvu
