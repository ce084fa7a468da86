#pragma once
// File names from Qt for the coder, and the coder's failures shown the way the screens expect
// them. (The coder runs off the window thread through runInBackground, core/Background.h.)

#include "BackupCoder.h"

#include <QString>

#include <functional>

namespace kv {
class Prompt;
} // namespace kv

namespace kv::backup {

std::filesystem::path toPath(const QString& p);

// The coder's own box for a failed status: a missing disk warns, every other failure is a
// plain box with the coder's text.
void showCoderFailure(Prompt& prompt, const CoderStatus& status);

} // namespace kv::backup
