/*
 * A Qt file name becomes a path through the local 8-bit encoding; a status's error code alone
 * picks its message box.
 */
#include "CoderPrompt.h"

#include "core/Prompt.h"

namespace kv::backup {

std::filesystem::path toPath(const QString& p)
{
    return std::filesystem::path(p.toLocal8Bit().toStdString());
}

void showCoderFailure(Prompt& prompt, const CoderStatus& status)
{
    const QString text = QString::fromStdString(status.message);
    if (status.error == CoderError::DriveNotReady)
        prompt.warning(text);
    else
        prompt.plain(text);
}

} // namespace kv::backup
