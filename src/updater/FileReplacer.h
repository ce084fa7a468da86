#pragma once

#include <QString>

namespace kvu {

struct ReplaceResult {
    bool ok = false;
    QString error;
};

// Puts the downloaded file in place of the target. The download (already next
// to the target) is renamed over it, so the target is either the old or the new
// file, never a half-written one; on failure the download stays.
// A target marked read-only is left alone (the file is protected, as a file
// in use would be). A new file gets the old file's permissions, or those of a
// program when `isProgram` and there was no old file.
ReplaceResult replaceWithDownload(const QString& downloadPath, const QString& targetPath, bool isProgram);

} // namespace kvu
