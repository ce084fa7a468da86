/*
 * Seals short texts with libsodium's secret-key box and opens them again. A sealed value is the
 * prefix followed by the base64 of nonce, authentication tag and ciphertext, so the one string
 * carries all that opening needs except the key. Sealing and opening rely on the same layout and
 * must change together. The prefix alone decides whether a stored value is opened or passed
 * through as plain.
 */
#include "SecretBox.h"

#include <sodium.h>

namespace kv {

static bool sodiumReady()
{
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

bool isProtectedSecret(const QString& stored) { return stored.startsWith(QLatin1String(kSecretPrefix)); }

QByteArray randomBytes(int n)
{
    sodiumReady();
    QByteArray b(n, Qt::Uninitialized);
    randombytes_buf(b.data(), size_t(n));
    return b;
}

QString protectSecret(const QString& plain, const QByteArray& key)
{
    if (plain.isEmpty() || key.size() != crypto_secretbox_KEYBYTES || !sodiumReady())
        return QString();
    const QByteArray msg = plain.toUtf8();
    // A 5-byte text needs 24 + 16 + 5 = 45 bytes, which base64 turns into 60 characters.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(msg.constData()), size_t(msg.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QLatin1String(kSecretPrefix) + QString::fromLatin1(out.toBase64());
}

QString revealSecret(const QString& stored, const QByteArray& key)
{
    return openSecret(stored, key).value_or(QString());
}

std::optional<QString> openSecret(const QString& stored, const QByteArray& key)
{
    if (!isProtectedSecret(stored))
        return stored;
    if (key.size() != crypto_secretbox_KEYBYTES || !sodiumReady())
        return std::nullopt;
    const QByteArray box = QByteArray::fromBase64(stored.mid(int(qstrlen(kSecretPrefix))).toLatin1());
    // Exactly 40 bytes is a sealed empty text; anything shorter would make the plain size below
    // negative.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, size_t(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace kv
