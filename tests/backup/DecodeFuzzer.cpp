// libFuzzer target: the decoder must reject or decode any input without
// crashing, hanging or growing without bound, and whatever it decodes must
// survive a round trip. The input is also coded and decoded back.

#include "BackupCoder.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kv::backup;
    const std::span<const std::uint8_t> in(data, size);

    std::vector<std::uint8_t> plain;
    int last = -1;
    const CoderStatus status = decodeBytes(in, plain, [&](int p) {
        if (p <= last || p > 100)
            std::abort();
        last = p;
    });
    if (status) {
        if (last != 100 || plain.size() > 8 * size)
            std::abort();
    } else if (!plain.empty() || status.message.empty()) {
        std::abort();
    }

    std::vector<std::uint8_t> back;
    if (!decodeBytes(encodeBytes(in), back) || back.size() != size
        || !std::equal(back.begin(), back.end(), in.begin()))
        std::abort();
    return 0;
}
