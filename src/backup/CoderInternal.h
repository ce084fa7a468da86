#pragma once
// Pieces shared by the in-memory coder and the streaming one. Both go through the same
// counting, planning, packing and decoding steps, so their files are the same bytes.

#include "BackupCoder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace kv::backup::detail {

inline constexpr std::uint8_t kStoredHeader[4] = {'H', 'E', '0', 13};
inline constexpr std::uint8_t kCompressedHeader[4] = {'H', 'E', '3', 13};
inline constexpr std::size_t kCompressedFixedSize = 11; // header, checksum, length, S
// The largest header: the fixed part, 256 pairs and 256 codes of up to 255 bits.
inline constexpr std::size_t kMaxHeaderSize = kCompressedFixedSize + 2 * 256 + (256 * 255 + 7) / 8;

// Hands out percent values, each only once and only upwards.
class ProgressReporter {
public:
    explicit ProgressReporter(const ProgressFn& fn) : m_fn(fn) {}
    void report(int percent)
    {
        if (m_fn && percent > m_last) {
            m_last = percent;
            m_fn(percent);
        }
    }
    // from + (to - from) * done / total
    void phase(int from, int to, std::uint64_t done, std::uint64_t total)
    {
        if (!m_fn)
            return;
        if (done > total)
            done = total;
        report(total == 0 ? to : from + static_cast<int>((to - from) * done / total));
    }

private:
    const ProgressFn& m_fn;
    int m_last = -1;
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

// The first pass over an input: how often each value occurs, and the checksum. Fed in
// pieces of any size.
class ByteStats {
public:
    void add(std::span<const std::uint8_t> in);
    const std::array<std::uint64_t, 256>& counts() const { return m_counts; }
    std::uint64_t size() const { return m_size; }
    std::uint8_t checksum() const;

private:
    std::array<std::uint64_t, 256> m_counts{};
    std::uint64_t m_xor = 0; // eight lanes; folded by checksum()
    std::uint64_t m_size = 0;
};

// The checksum of `in` alone: all its bytes combined by exclusive or.
std::uint8_t xorOf(std::span<const std::uint8_t> in);

// What a counted input becomes.
struct EncodePlan {
    bool compressed = false; // false: the stored form
    CodeBook book;
    std::vector<std::uint8_t> head; // compressed form: header, pairs and code table bits
    std::uint64_t dataBytes = 0; // compressed form: length of the data section
};
EncodePlan planEncoding(const ByteStats& stats);

// Writes the data bits of the input, piece after piece, into caller-given memory.
class BitPacker {
public:
    explicit BitPacker(const CodeBook& book);
    // Room `pack` needs after `out` for `n` input bytes.
    std::size_t roomFor(std::size_t n) const { return n * m_maxLength / 8 + 16; }
    // Codes `in` to `out` and gives the number of whole bytes written; the bits of a last
    // partial byte stay pending and lead the next piece.
    std::size_t pack(std::span<const std::uint8_t> in, std::uint8_t* out);
    // Writes the pending partial byte (zero-padded), if any; gives 0 or 1.
    std::size_t finish(std::uint8_t* out);
    // Total data bits written so far, pending ones included.
    std::uint64_t bitsWritten() const { return m_bits; }

private:
    std::array<std::uint64_t, 256> m_code{};
    std::array<std::uint8_t, 256> m_length{};
    // Codes of every two bytes (the first lowest) when the longest code is at most 16 bits.
    std::vector<std::uint32_t> m_pairCode;
    std::vector<std::uint8_t> m_pairLength;
    std::uint64_t m_acc = 0; // pending bits, first bit lowest
    unsigned m_count = 0; // pending bit count, below 8 between pieces
    unsigned m_maxLength = 0;
    std::uint64_t m_bits = 0;
    bool m_byteMap = false; // every value has an 8-bit code: one input byte, one data byte
};

// The decoding tables of a compressed backup, read from its header.
struct DecodeTables {
    std::uint8_t checksum = 0;
    std::uint32_t length = 0;
    int pairs = 0;
    unsigned minLength = 0, maxLength = 0;
    std::size_t headerBytes = 0; // where the data section starts

    // The code tree rebuilt from the code table; node 0 is the root. Child -1: no code.
    struct Node {
        std::int32_t child[2] = {-1, -1};
        std::int16_t symbol = -1;
    };
    std::vector<Node> tree;
    // Indexed by the next `width` bits: up to three whole codes and how many bits they
    // take (see Decoder.cpp); 0 where the first code is longer than the table.
    std::vector<std::uint32_t> multi;
    unsigned width = 0;
    bool byteMapped = false; // 256 codes of 8 bits: each data byte is one value
    std::array<std::uint8_t, 256> byteMap{};
};

struct HeaderResult {
    CoderError error = CoderError::None;
    std::size_t needBytes = 0; // Truncated with needBytes > 0: the header goes on past the input
};

// Reads the header of a compressed backup (the identification already checked) from the
// start of `in`.
HeaderResult readHeader(std::span<const std::uint8_t> in, DecodeTables& tables);

// Turns data bits into values, from whatever window of the data the caller holds.
class DataDecoder {
public:
    explicit DataDecoder(const DecodeTables& tables) : m_t(tables) {}
    // Lookahead a window needs past the reading position while more data can follow.
    static constexpr std::size_t kLookahead = 48;
    // Decodes from bit `bitPos` of `data` (which holds `bytes` bytes) into `out` until
    // `want` values are written or, when `last` is false, until fewer than kLookahead bytes
    // are left. `out` needs 8 writable bytes past `want`. Gives the number of values
    // written; `error` is set when the data ends early or leads nowhere.
    std::size_t run(const std::uint8_t* data, std::size_t bytes, bool last, std::uint64_t& bitPos,
                    std::uint8_t* out, std::size_t want, CoderError& error) const;

private:
    // Decodes two stretches of the data side by side (see Decoder.cpp); false when no
    // round could be run, pos and o then stand on a true boundary all the same.
    bool runRound(const std::uint8_t* data, std::size_t bytes, std::size_t usable, std::uint64_t& pos,
                  std::uint8_t*& o, std::uint8_t* oEnd, double bitsPerValue) const;

    const DecodeTables& m_t;
    mutable std::vector<std::uint8_t> m_side; // lane B's values
    mutable std::vector<std::uint32_t> m_syncIndex; // lane B's count at each noted boundary
};

CoderStatus decoderFailure(CoderError error);

// Decodes `backup`. For the stored form sets `stored` and leaves `out` empty: the
// result is then backup[4..]. Returns the decoder's status (message set on failure).
CoderStatus decodeInto(std::span<const std::uint8_t> backup, std::vector<std::uint8_t>& out, bool& stored,
                       ProgressReporter& progress);

// Makes `v` hold `n` bytes (their values unspecified), in the room it has when that is
// enough. New room of several MiB is asked for in huge pages where the system offers
// them: touching a large new buffer page by page can cost more than the coding itself.
void resizeForOutput(std::vector<std::uint8_t>& v, std::size_t n);

// True when `bytes` lies (partly) in the room of `v`.
inline bool overlaps(std::span<const std::uint8_t> bytes, const std::vector<std::uint8_t>& v)
{
    const auto* a = bytes.data();
    const auto* b = v.data();
    return !bytes.empty() && v.capacity() != 0 && std::less<>{}(a, b + v.capacity())
        && std::less<>{}(b, a + bytes.size());
}

inline std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // little-endian host (x86-64, aarch64)
}

inline void store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
inline void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

} // namespace kv::backup::detail
