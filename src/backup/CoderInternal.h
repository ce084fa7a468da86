#pragma once
// Pieces shared by the in-memory coder and the file functions.

#include "BackupCoder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kv::backup::detail {

inline constexpr std::uint8_t kStoredHeader[4] = {'H', 'E', '0', 13};
inline constexpr std::uint8_t kCompressedHeader[4] = {'H', 'E', '3', 13};
inline constexpr std::size_t kCompressedFixedSize = 11; // header, checksum, length, S

// Hands out percent values, each only once and only upwards.
class ProgressReporter {
public:
    explicit ProgressReporter(const ProgressFn& fn) : fn_(fn) {}
    void report(int percent)
    {
        if (fn_ && percent > last_) {
            last_ = percent;
            fn_(percent);
        }
    }
    // from + (to - from) * done / total
    void phase(int from, int to, std::uint64_t done, std::uint64_t total)
    {
        if (!fn_)
            return;
        report(total == 0 ? to : from + static_cast<int>((to - from) * done / total));
    }

private:
    const ProgressFn& fn_;
    int last_ = -1;
};

// Code of every byte value. bits holds the code with its first bit in bit 0.
struct CodeBook {
    std::array<std::uint8_t, 256> length{};
    std::array<std::uint64_t, 256> bits{};
    unsigned maxLength = 0;
};

// Builds the Huffman codes from byte counts exactly as the format fixes them
// (ties included), so that every writer produces the same file. The counts must
// add up to less than 2^32: that keeps every code within 46 bits.
CodeBook buildCodeBook(const std::array<std::uint64_t, 256>& counts);

// Writes the compressed form of `input` into `out` and returns true, or returns
// false (out untouched) when the input belongs in the stored form. Reports up
// to 99; the caller gives 100 once the result is delivered.
bool encodeCompressed(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out,
                      ProgressReporter& progress);

// Decodes `backup`. For the stored form sets `stored` and leaves `out` empty: the
// result is then backup[4..]. Returns the decoder's status (message set on failure).
CoderStatus decodeInto(std::span<const std::uint8_t> backup, std::vector<std::uint8_t>& out,
                       bool& stored, ProgressReporter& progress);

CoderStatus decoderFailure(CoderError error);

// All bytes combined by exclusive or, reporting progress from `from` to `to`.
std::uint8_t xorChecksum(std::span<const std::uint8_t> in, ProgressReporter& progress, int from, int to);

inline std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // little-endian host (x86-64, aarch64)
}

inline void store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

} // namespace kv::backup::detail
