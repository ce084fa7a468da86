/*
 * Encrypts tenant documents on disk and reads them back, including files in an older scrambled
 * format. New files go through sealDocument into a temporary file and then replace the target,
 * either in one call with storeDocument or in separate steps with stageDocument and
 * placeStagedDocument. readDocument tells the two formats apart by the header and rewrites an
 * older file in the sealed format once its content proves to be a picture or a PDF. The same
 * document key serves both formats.
 */
#include "TenantDocuments.h"

#include "core/FileNames.h"

#include <QFile>
#include <QImage>
#include <QTemporaryFile>

#include <unistd.h>

#include <sodium.h>

namespace kv::tenancy {
namespace {

constexpr qint64 kBlock = 10240;
constexpr int kMagicSize = int(sizeof(kDocumentMagic));
constexpr int kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kMacSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Part of the key derivation: with a different text, files already sealed could no longer be
// opened.
constexpr const char* kKeyContext = "KorvelPG tenant documents v1";

bool sodiumReady()
{
    // sodium_init returns 1 when the library was already initialised, so just a negative value is
    // a failure. The static keeps the first result for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Hashes the document key, which may have any length, to the exact key size the cipher takes. The
// zero byte separates the context from the key.
QByteArray fileKey(const QByteArray& documentKey)
{
    QByteArray key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\0');
    const QByteArray input = QByteArray(kKeyContext) + '\0' + documentKey;
    crypto_generichash(reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()),
                       reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size()),
                       nullptr, 0);
    return key;
}

// Shifts each byte by the matching key byte minus 1, modulo 256, repeating the key as needed. With
// key byte 65 the shift is 64: 200 becomes 8, and sign -1 turns 8 back into 200. The length does
// not change, so both directions cover the same range.
QByteArray transform(QByteArray data, const QByteArray& key, int sign)
{
    if (key.isEmpty())
        return data;
    const qint64 n = scrambledLength(data.size());
    const qint64 l = key.size();
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    for (qint64 i = 0; i < n; ++i) {
        const int k = static_cast<unsigned char>(key[int(i % l)]);
        p[i] = static_cast<unsigned char>(int(p[i]) + sign * (k - 1));
    }
    return data;
}

} // namespace

const std::array<DocumentKindInfo, 6>& documentKinds()
{
    static const std::array<DocumentKindInfo, 6> kinds = {{
        {"Photo", "CmdPhoto", "PGPhoto", "Photo", "TenantPhoto"},
        {"ID Proof", "CmdID1", "PGID1", "ID1", "IDProof"},
        {"ID Proof", "CmdID2", "PGID2", "ID2", "IDProof1"},
        {"Address Proof", "CmdAD1", "PGADD1", "ADD1", "ADDProof"},
        {"Address Proof", "CmdAD2", "PGADD2", "ADD2", "Addproof1"},
        {"Medical Policy", "CmdMEDI", "PGMEDI", "Medi", "InsurancePhot"},
    }};
    return kinds;
}

// The last four characters of the picked name serve as the extension: form 12 with tag ID1 and
// "scan.jpg" gives "12ID1.jpg".
QString documentFileName(const QString& formNo, const QString& tag, const QString& pickedPath)
{
    const QString name = pickedPath.section(u'/', -1);
    return formNo + tag + name.right(4);
}

// How many leading bytes the older format scrambles; the rest is stored as it is. Up to 10240
// bytes that is the whole file, and 25000 bytes give 2 blocks, or 20480. From 10000 blocks on the
// count is divided by 100, so 102400000 bytes give 1024000. Existing files depend on these exact
// figures.
qint64 scrambledLength(qint64 length)
{
    if (length <= kBlock)
        return length;
    qint64 blocks = length / kBlock;
    if (blocks >= 10000)
        blocks /= 100;
    return blocks * kBlock;
}

QByteArray scrambleLegacy(QByteArray data, const QByteArray& key)
{
    return transform(std::move(data), key, +1);
}
QByteArray unscrambleLegacy(QByteArray data, const QByteArray& key)
{
    return transform(std::move(data), key, -1);
}

bool isSealedDocument(const QByteArray& data)
{
    return data.size() >= kMagicSize
        && std::equal(kDocumentMagic, kDocumentMagic + kMagicSize, data.constData());
}

// The layout is magic, nonce, then ciphertext with its tag. An empty result means failure and
// cannot be mistaken for an empty document, which still yields header, nonce and tag.
QByteArray sealDocument(const QByteArray& plain, const QByteArray& documentKey)
{
    if (!sodiumReady() || documentKey.isEmpty())
        return {};
    QByteArray out(kMagicSize + kNonceSize + plain.size() + kMacSize, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::copy(kDocumentMagic, kDocumentMagic + kMagicSize, out.data());
    // Each call draws a new nonce, so sealing the same document twice gives different bytes.
    // Reusing a nonce under one key would break the encryption.
    randombytes_buf(o + kMagicSize, kNonceSize);
    const QByteArray key = fileKey(documentKey);
    unsigned long long written = 0;
    // The magic is passed as additional data: it stays readable but is covered by the tag, so
    // openSealedDocument must pass the same bytes.
    crypto_aead_xchacha20poly1305_ietf_encrypt(o + kMagicSize + kNonceSize, &written,
                                               reinterpret_cast<const unsigned char*>(plain.constData()),
                                               size_t(plain.size()), o, kMagicSize, nullptr, o + kMagicSize,
                                               reinterpret_cast<const unsigned char*>(key.constData()));
    return out;
}

std::optional<QByteArray> openSealedDocument(const QByteArray& sealed, const QByteArray& documentKey)
{
    // The length check comes before the subtraction below, which would otherwise give a negative
    // size for a truncated file.
    if (!sodiumReady() || documentKey.isEmpty() || !isSealedDocument(sealed)
        || sealed.size() < kMagicSize + kNonceSize + kMacSize)
        return std::nullopt;
    const auto* s = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - kMagicSize - kNonceSize - kMacSize, '\0');
    const QByteArray key = fileKey(documentKey);
    unsigned long long length = 0;
    // A non-zero return means the tag did not match, through a wrong key or changed bytes; nothing
    // of the output is handed out then.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr, s + kMagicSize + kNonceSize,
            size_t(sealed.size() - kMagicSize - kNonceSize), s, kMagicSize, s + kMagicSize,
            reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return std::nullopt;
    plain.resize(qsizetype(length));
    return plain;
}

std::optional<QByteArray> readDocument(const QString& path, const QByteArray& documentKey, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Checked first because unscrambling with an empty key returns the data unchanged.
    if (documentKey.isEmpty())
        return fail(QString::fromLatin1(kNoDocumentKey));
    QFile f(path);
    if (!f.exists())
        return fail(QStringLiteral("The document file %1 is missing.").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The document file %1 cannot be read: %2").arg(path, f.errorString()));
    const QByteArray data = f.readAll();
    f.close();
    const QString damaged = QStringLiteral("The document file %1 has been changed or damaged, or was stored "
                                           "with another key; it is not shown.")
                                .arg(path);
    if (isSealedDocument(data)) {
        auto plain = openSealedDocument(data, documentKey);
        // A file with the sealed header that does not open fails here and is not tried as the
        // older format.
        return plain ? plain : fail(damaged);
    }
    // Anything without the sealed header is taken for the older format; it counts only when it
    // unscrambles to a picture or a PDF. A sealed file with a changed header, or another file
    // put in its place, ends here.
    QByteArray plain = unscrambleLegacy(data, documentKey);
    // Unscrambling has no failure of its own and a wrong key just yields other bytes, so the
    // content is the test.
    if (!isPictureOrPdf(plain))
        return fail(damaged);
    // The older format gives its key away to anyone who can guess a picture's first bytes:
    // sealed in place once read. When that fails the file stays as it was and is read again.
    const QByteArray sealed = sealDocument(plain, documentKey);
    if (!sealed.isEmpty())
        files::writeAtomically(path, sealed, nullptr, files::kPrivateFile);
    return plain;
}

std::optional<StagedDocument> stageDocument(const QString& folder, const QString& fileName,
                                            const QByteArray& plain, const QByteArray& documentKey,
                                            QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<StagedDocument> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (documentKey.isEmpty())
        return fail(QString::fromLatin1(kNoDocumentKey));
    const auto path = files::fileInside(folder, fileName);
    // A name that safeFileName would alter is refused, not silently stored under another name.
    if (!path || files::safeFileName(fileName) != fileName)
        return fail(QStringLiteral("\"%1\" cannot be used as a document file name.").arg(fileName));
    const QByteArray sealed = sealDocument(plain, documentKey);
    if (sealed.isEmpty())
        return fail(QStringLiteral("The document could not be encrypted."));
    // The template extends the final path, which puts the temporary file in the same folder as the
    // document it will replace.
    QTemporaryFile f(*path + QStringLiteral(".XXXXXX.kvtmp"));
    // The file has to outlive this function. After success the caller must either place it or drop
    // it.
    f.setAutoRemove(false);
    if (!f.open())
        return fail(QStringLiteral("%1 could not be written: %2").arg(*path, f.errorString()));
    // Taken after open(), which settles the actual name.
    const StagedDocument staged{f.fileName(), *path};
    // flush hands Qt's buffer to the system, and fsync then asks for it to reach the disk; in the
    // other order buffered bytes would be missed.
    if (f.write(sealed) != sealed.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        // The text is built before close(), which clears the error string.
        const QString why = QStringLiteral("%1 could not be written: %2").arg(*path, f.errorString());
        f.close();
        dropStagedDocument(staged);
        return fail(why);
    }
    f.close();
    return staged;
}

bool placeStagedDocument(const StagedDocument& staged, QString* error)
{
    return files::replaceWith(staged.temporary, staged.path, error);
}

void dropStagedDocument(const StagedDocument& staged) { QFile::remove(staged.temporary); }

// A PDF is recognised by its first bytes alone, while a picture must decode in full with the image
// formats Qt has available.
bool isPictureOrPdf(const QByteArray& data)
{
    if (data.startsWith("%PDF-"))
        return true;
    return !data.isEmpty() && !QImage::fromData(data).isNull();
}

std::optional<QString> storeDocument(const QString& folder, const QString& fileName, const QByteArray& plain,
                                     const QByteArray& documentKey, QString* error)
{
    const auto staged = stageDocument(folder, fileName, plain, documentKey, error);
    if (!staged)
        return std::nullopt;
    // When the replacement fails the temporary file is removed, and error keeps the reason given
    // by placeStagedDocument.
    if (!placeStagedDocument(*staged, error)) {
        dropStagedDocument(*staged);
        return std::nullopt;
    }
    return staged->path;
}

} // namespace kv::tenancy
