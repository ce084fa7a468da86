/*
 * Wraps libsodium's signing and hashing so that callers handle hex text and plain results instead
 * of raw buffers. Hex input passes through one strict decoder before its bytes reach the library,
 * and the entry points make sure the library has started before they call it. Failures come back
 * as empty results or, for verification, as a SignatureCheck value that describe turns into text.
 */
#include "ListSignature.h"

#include <QFile>

#include <sodium.h>

#include <cctype>

namespace kvu {
namespace {

bool sodiumReady()
{
    // The static runs sodium_init once, on first use. It returns 1 when the library was already
    // set up, so 0 and above both mean ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Decodes hex of exactly `size` bytes; empty on any other input.
QByteArray fromHexExact(const QByteArray& hex, int size)
{
    const QByteArray t = hex.trimmed();
    if (t.size() != size * 2)
        return {};
    // QByteArray::fromHex skips characters that are not hex digits, which would give a shorter
    // array than asked for. libsodium reads a fixed number of bytes from the pointer, so the
    // length must be exact: 32 bytes need 64 digits.
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    return QByteArray::fromHex(t);
}

} // namespace

KeyPair generateSigningKey()
{
    if (!sodiumReady())
        return {};
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    KeyPair kp;
    kp.publicKeyHex = QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex();
    kp.secretKeyHex = QByteArray(reinterpret_cast<const char*>(sk), sizeof sk).toHex();
    // sk is not read again, so a plain memset could be optimised away; sodium_memzero is not.
    sodium_memzero(sk, sizeof sk);
    return kp;
}

QByteArray signDetached(const QByteArray& message, const QByteArray& secretKeyHex)
{
    if (!sodiumReady())
        return {};
    QByteArray sk = fromHexExact(secretKeyHex, crypto_sign_SECRETKEYBYTES);
    if (sk.isEmpty())
        return {};
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(sk.constData()));
    sodium_memzero(sk.data(), static_cast<size_t>(sk.size()));
    return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toHex();
}

SignatureCheck verifyDetached(const QByteArray& message, const QByteArray& signatureHex,
                              const QByteArray& publicKeyHex)
{
    // Tested before decoding, so that a key that was not installed is told apart from a malformed
    // one. BadKey also stands for a library that did not start.
    if (publicKeyHex.trimmed().isEmpty())
        return SignatureCheck::NoKey;
    const QByteArray pk = fromHexExact(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
    if (pk.isEmpty() || !sodiumReady())
        return SignatureCheck::BadKey;
    // A signature that is not hex of the right length gets the same answer as one that does not
    // match.
    const QByteArray sig = fromHexExact(signatureHex, crypto_sign_BYTES);
    if (sig.isEmpty())
        return SignatureCheck::BadSignature;
    const int rc = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                               reinterpret_cast<const unsigned char*>(message.constData()),
                                               static_cast<unsigned long long>(message.size()),
                                               reinterpret_cast<const unsigned char*>(pk.constData()));
    return rc == 0 ? SignatureCheck::Valid : SignatureCheck::BadSignature;
}

QString describe(SignatureCheck check)
{
    switch (check) {
    case SignatureCheck::Valid:
        return QStringLiteral("signature valid");
    case SignatureCheck::NoKey:
        return QStringLiteral("no update public key is installed");
    case SignatureCheck::BadKey:
        return QStringLiteral("the installed update public key is not valid");
    case SignatureCheck::BadSignature:
        return QStringLiteral("the list signature does not verify");
    }
    return {};
}

QString fileSha256(const QString& path)
{
    QFile f(path);
    if (!sodiumReady() || !f.open(QIODevice::ReadOnly))
        return {};
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        // Hashing in blocks of 64 KiB keeps memory use independent of the file's size. A read
        // error gives up instead of returning the hash of a part. An empty file ends the loop at
        // once and still yields a 64-digit hash, so it differs from a failure.
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(buf.constData()),
                                  static_cast<unsigned long long>(n));
    }
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, out);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

} // namespace kvu
