#pragma once
// Runs the backup coder away from the window thread while the window keeps repainting, and
// shows the coder's failures the way the screens expect them.

#include "BackupCoder.h"

#include <QString>

#include <functional>

namespace kv {
class Prompt;
} // namespace kv

namespace kv::backup {

// Runs `job` on a worker thread and waits for it with the event loop alive. The job's
// progress notices reach `onProgress` on this thread, in order, before the call returns.
// Left as it is for now: its only callers are the backup actions and the restore screen, whose
// path is being rewritten; the rewrite should run the coder with runInBackground
// (core/Background.h) and drop this nested event loop.
CoderStatus runCoderJob(const std::function<CoderStatus(const ProgressFn&)>& job,
                        const std::function<void(int percent)>& onProgress = {});

QString toQString(const std::filesystem::path& p);
std::filesystem::path toPath(const QString& p);

// The coder's own box for a failed status: a missing disk warns, every other failure is a
// plain box with the coder's text.
void showCoderFailure(Prompt& prompt, const CoderStatus& status);

} // namespace kv::backup
