#pragma once
// Small pieces every benchmark uses: the thread's CPU time, the median of a run, and a prompt
// that answers every box with its default.

#include "core/Prompt.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace kvbench {

inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Answers every message box with its default; KV_BENCH_PROMPTS=1 prints each box's text, to
// see why a timed step did not do what it should.
class NoPrompt final : public kv::Prompt {
public:
    kv::PromptAnswer ask(const kv::PromptRequest& r) override
    {
        if (qEnvironmentVariableIsSet("KV_BENCH_PROMPTS"))
            std::fprintf(stderr, "prompt: %s\n", qPrintable(r.text));
        return r.defaultAnswer;
    }
};

} // namespace kvbench
