#include "CoderJob.h"

#include "core/Prompt.h"

#include <QEventLoop>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kv::backup {

CoderStatus runCoderJob(const std::function<CoderStatus(const ProgressFn&)>& job,
                        const std::function<void(int percent)>& onProgress)
{
    QEventLoop loop;
    CoderStatus result;
    // Notices and the final quit are queued to this thread in the order they were made, so
    // every notice has been handled by the time the loop ends.
    auto future = QtConcurrent::run([&] {
        const ProgressFn notify = [&](int percent) {
            if (onProgress)
                QMetaObject::invokeMethod(
                    &loop, [&onProgress, percent] { onProgress(percent); }, Qt::QueuedConnection);
        };
        try {
            result = job(notify);
        } catch (const std::exception& e) {
            result.error = CoderError::FileError;
            result.message = e.what();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    future.waitForFinished();
    return result;
}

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
