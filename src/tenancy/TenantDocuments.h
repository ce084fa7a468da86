#pragma once
// Tenants' scanned documents (photo, identity and address proofs, insurance card). A picked
// picture is stored in the Documents folder under the form number and the kind's tag,
// encrypted and authenticated with a key derived from the installation's document key.
// Files of the older scrambled format are still read, and sealed when read.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace kv::tenancy {

struct DocumentKindInfo {
    const char* caption; // on the Proofs tab
    const char* button; // object name of its "&Browse" button
    const char* picture; // object name of its picture
    const char* tag; // part of the file name
    const char* column; // TenantDetails column holding the file name
};
// Photo, ID Proof, ID Proof (second), Address Proof, Address Proof (second), Medical Policy.
const std::array<DocumentKindInfo, 6>& documentKinds();

inline constexpr const char* kPictureFilter =
    "All Picture Files|*.png;*.jpg;*.gif;*.bmp;*.wmf;*.ico|JPEG Images(*.jpg)|*.jpg|Bitmap Images "
    "(*.bmp)|*.bmp|Word Meta Files (*.wmf)|*.wmf|GIF Images (*.gif)|*.gif|PNG Images (*.png)|*.png";
inline constexpr const char* kNoDocumentKey = "Please set up your Encryption Key before proceeding.";
inline constexpr const char* kPickingText = ".....";
inline constexpr const char* kStoredText = "Yuppppyyyy";
inline constexpr const char* kOpenedText = "Horreeeeeyyy";

// Form number, tag, then the last four characters of the picked file's name ("00012ID1.jpg";
// "photo.jpeg" for the photo of 00012 gives "00012Photojpeg").
QString documentFileName(const QString& formNo, const QString& tag, const QString& pickedPath);

// --- The older scrambled format ------------------------------------------------------------
// Byte n (from 1) of the processed part is stored as (b + k(n) - 1) mod 256, k(n) the code of
// key character ((n - 1) mod L) + 1. The processed part: the whole file up to 10240 bytes,
// else its first B full blocks of 10240 (B = length / 10240, or B / 100 from 10000 blocks).
qint64 scrambledLength(qint64 length);
QByteArray scrambleLegacy(QByteArray data, const QByteArray& key);
QByteArray unscrambleLegacy(QByteArray data, const QByteArray& key);

// --- The current format --------------------------------------------------------------------
// "KVDOC1" header, nonce, then XChaCha20-Poly1305 over the picture (the header is
// authenticated too). The key is derived from the document key.
inline constexpr char kDocumentMagic[8] = {'K', 'V', 'D', 'O', 'C', '1', '\r', '\n'};
bool isSealedDocument(const QByteArray& data);
QByteArray sealDocument(const QByteArray& plain, const QByteArray& documentKey);
std::optional<QByteArray> openSealedDocument(const QByteArray& sealed, const QByteArray& documentKey);

// Reads a stored document into memory in either format. nullopt with a reason when the file
// is missing, cannot be read, fails its authentication, or is an older-format file that does
// not unscramble to a picture or a PDF. An older-format file read this way is sealed in place
// (a new file beside it, renamed over it).
std::optional<QByteArray> readDocument(const QString& path, const QByteArray& documentKey,
                                       QString* error = nullptr);

// A picture Qt can read, or a PDF.
bool isPictureOrPdf(const QByteArray& data);

// A sealed document written to a new file beside its place ("<name>.XXXXXX.kvtmp"), moved
// there only by placeStagedDocument(): until then a file of that name stays as it is.
struct StagedDocument {
    QString temporary;
    QString path;
};
std::optional<StagedDocument> stageDocument(const QString& folder, const QString& fileName,
                                            const QByteArray& plain, const QByteArray& documentKey,
                                            QString* error = nullptr);
// Renames the staged file over its place (the old file is replaced only if this succeeds).
bool placeStagedDocument(const StagedDocument& staged, QString* error = nullptr);
// Removes a staged file that will not be placed.
void dropStagedDocument(const StagedDocument& staged);

// Stores `plain` as `fileName` inside `folder`, sealed, through a temporary file renamed
// into place. Gives the full path, or nullopt with a reason.
std::optional<QString> storeDocument(const QString& folder, const QString& fileName, const QByteArray& plain,
                                     const QByteArray& documentKey, QString* error = nullptr);

} // namespace kv::tenancy
