/*
 * Paths cross between Qt and the standard library as strings here, and a failed status picks its
 * message box by error code, with its message as text.
 */
#include "CoderJob.h"

#include "core/Prompt.h"

namespace kv::backup {

QString toQString(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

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
