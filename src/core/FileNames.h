#pragma once
// File names made from operator text (a tenant's name, a bed, a search text) and files that
// replace older ones without a moment where neither is whole.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace kv::files {

// The text with folder separators, control characters and characters that no file system
// takes (<>:"|?* and the backslash) replaced by "_", leading dots removed, blanks at both
// ends trimmed; "_" when nothing is left. A long name is cut to at most kMaxNameBytes bytes
// of UTF-8, on a character boundary, before its extension (a last ".pdf", ".xlsx", ...),
// which is always kept. Making a safe name safe again changes nothing.
inline constexpr int kMaxNameBytes = 200;
QString safeFileName(const QString& text);

// Files holding tenants' data (documents, workbooks, scans, backups) are readable by their
// owner only, in folders only the owner can open, whatever the umask.
inline constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes `folder` and any missing folder above it; the folders made here are private. With
// `repair` an existing `folder` is made private too (for the program's own folders, never for
// a folder the operator chose). False with a reason when it cannot be done.
bool makePrivateFolder(const QString& folder, QString* error = nullptr, bool repair = false);

// writeAtomically as a private file, its folder made (private) when missing.
bool writePrivateFile(const QString& path, const QByteArray& data, QString* error = nullptr);

// `folder`/`name` when the result lies inside `folder` (name made safe first); nullopt when
// it would not.
std::optional<QString> fileInside(const QString& folder, const QString& name);

// Writes `data` to a temporary file beside `path`, flushes and
// syncs it, renames it over `path`, then syncs the folder. False with a reason on failure;
// the old file is then untouched. With `permissions` the file gets them before anything is
// written into it (a private file is never readable by others, not even for a moment).
bool writeAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                     QFileDevice::Permissions permissions = {});

// Moves a finished temporary file over `path` and syncs the folder.
bool replaceWith(const QString& temporary, const QString& path, QString* error = nullptr);

// Flushes the folder holding `path` to disk, so a rename or a new name in it survives a power
// loss. False with a reason when it cannot be done.
bool syncFolderOf(const QString& path, QString* error = nullptr);

} // namespace kv::files
