#pragma once
// The demo house a benchmark runs on, generated once per size and kept under the build
// folder (bench-cache/), so that a run spends its time on the figures, not on the data.
// The kept file is named by its size, the generator's version and its day; each benchmark
// works on its own copy, since most of them save into it.

#include <QDate>
#include <QString>

#include <memory>

namespace kv {
class Db;
} // namespace kv

namespace kvbench {

// The day every demo house of the benchmarks is made for.
inline const QDate kBenchToday(2026, 12, 15);
// The database key of the kept houses and of their copies.
inline constexpr const char* kDemoKey = "bench-key";

// The size asked on a benchmark's command line (`argv[index]`), else `fallback`.
int bedsArgument(int argc, char** argv, int index, int fallback = 2000);

// The kept house of `beds` beds (made now when missing, with a line saying so).
QString keptDemoHouse(int beds, const QDate& today = kBenchToday);

// A copy of the kept house at `path` (replacing any file there), opened with kDemoKey.
std::unique_ptr<kv::Db> openDemoHouse(int beds, const QString& path, const QDate& today = kBenchToday);

// The counts a figure is read against: "20000 beds, 200000 admissions, ... receipts".
QString houseLine(kv::Db& db);

} // namespace kvbench
