#include "CoderInternal.h"

#include <algorithm>

namespace kv::backup::detail {

namespace {
constexpr std::size_t kBlock = 256 * 1024; // progress is looked at once per block
constexpr unsigned kMaxTableBits = 12;

// The code tree rebuilt from the code table. Node 0 is the root.
struct CodeTree {
    struct Node {
        std::int32_t child[2] = {-1, -1};
        std::int16_t symbol = -1;
    };
    std::vector<Node> nodes{Node{}};

    // Adds one code; false when it clashes with a code already added
    // (equal to it, a prefix of it, or continuing through it).
    bool add(const std::uint8_t* table, std::size_t firstBit, unsigned length, int symbol)
    {
        std::int32_t at = 0;
        for (unsigned i = 0; i < length; ++i) {
            if (nodes[at].symbol >= 0)
                return false;
            const std::size_t b = firstBit + i;
            const unsigned bit = (table[b >> 3] >> (b & 7)) & 1;
            std::int32_t next = nodes[at].child[bit];
            if (next < 0) {
                next = static_cast<std::int32_t>(nodes.size());
                nodes[at].child[bit] = next;
                nodes.emplace_back();
            }
            at = next;
        }
        if (nodes[at].symbol >= 0 || nodes[at].child[0] >= 0 || nodes[at].child[1] >= 0)
            return false;
        nodes[at].symbol = static_cast<std::int16_t>(symbol);
        return true;
    }
};

struct BitSource {
    const std::uint8_t* data;
    std::size_t bytes;
    std::uint64_t pos = 0; // next bit
};

// One symbol the slow way, bit by bit. Used for long codes, for codes that lead
// nowhere (to tell why) and for the last bytes of the data.
CoderError walkOne(const CodeTree& tree, BitSource& src, std::uint8_t& symbol)
{
    std::int32_t at = 0;
    while (tree.nodes[at].symbol < 0) {
        if (src.pos >= std::uint64_t{src.bytes} * 8)
            return CoderError::Truncated;
        const unsigned bit = (src.data[src.pos >> 3] >> (src.pos & 7)) & 1;
        ++src.pos;
        at = tree.nodes[at].child[bit];
        if (at < 0)
            return CoderError::BadCode;
    }
    symbol = static_cast<std::uint8_t>(tree.nodes[at].symbol);
    return CoderError::None;
}


CoderError mapBytes(const std::array<std::uint8_t, 256>& map, BitSource& src, std::vector<std::uint8_t>& out,
                    ProgressReporter& progress)
{
    const std::size_t n = out.size(); // the caller checked that the data holds n bytes
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t end = std::min(n, start + kBlock);
        for (std::size_t i = start; i < end; ++i)
            out[i] = map[src.data[i]];
        progress.phase(0, 89, end, n);
    }
    return CoderError::None;
}

// Up to three codes that fit the table together, from the single-code table:
// bits used | values << 8 | value1 << 16 | value2 << 24 | value3 << 32
// (values 0: walk the tree).
std::vector<std::uint64_t> multiTable(const std::vector<std::uint16_t>& single, unsigned width)
{
    std::vector<std::uint64_t> table(single.size(), 0);
    for (std::size_t i = 0; i < single.size(); ++i) {
        std::uint64_t entry = 0;
        unsigned used = 0, values = 0;
        // Past the codes already taken the index holds real bits, so a code
        // that fits in the rest is sure.
        while (values < 3) {
            const std::uint32_t code = single[i >> used];
            if (code == 0 || used + (code >> 8) > width)
                break;
            entry |= std::uint64_t{code & 0xFF} << (16 + 8 * values);
            used += code >> 8;
            ++values;
        }
        if (values != 0)
            table[i] = entry | used | values << 8;
    }
    return table;
}

CoderError decodeCodes(const CodeTree& tree, const std::vector<std::uint16_t>& single, unsigned width,
                       BitSource& src, std::vector<std::uint8_t>& out, ProgressReporter& progress)
{
    const std::vector<std::uint64_t> multi = multiTable(single, width);
    const std::uint64_t* __restrict const table = multi.data();
    const std::uint8_t* __restrict const data = src.data;
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    // A word load gives at least 57 fresh bits; each lookup needs `width` of them
    // and writes four bytes, of which up to three are values.
    const unsigned lookups = 57 / width;
    std::uint8_t* __restrict o = out.data();
    std::uint8_t* const outEnd = o + out.size();
    while (o < outEnd) {
        std::uint64_t pos = src.pos;
        std::uint8_t* const blockEnd = o + std::min<std::size_t>(kBlock, outEnd - o);
        while (static_cast<std::size_t>(blockEnd - o) >= 4 * lookups && (pos >> 3) + 8 <= src.bytes) {
            std::uint64_t word = load64(data + (pos >> 3)) >> (pos & 7);
            unsigned k = 0;
            for (; k < lookups; ++k) {
                const std::uint64_t e = table[word & mask];
                if (e == 0)
                    break;
                const auto values = static_cast<std::uint32_t>(e >> 16);
                std::memcpy(o, &values, 4);
                o += (e >> 8) & 3;
                pos += e & 0xFF;
                word >>= e & 0xFF;
            }
            if (k < lookups) {
                src.pos = pos;
                if (const CoderError e = walkOne(tree, src, *o); e != CoderError::None)
                    return e;
                pos = src.pos;
                ++o;
            }
        }
        src.pos = pos;
        while (o < blockEnd) {
            if (const CoderError e = walkOne(tree, src, *o); e != CoderError::None)
                return e;
            ++o;
        }
        progress.phase(0, 89, out.size() - (outEnd - o), out.size());
    }
    return CoderError::None;
}
} // namespace

CoderStatus decoderFailure(CoderError error)
{
    CoderStatus s;
    s.error = error;
    switch (error) {
    case CoderError::BadIdentification: s.message = messages::kBadIdentification; break;
    case CoderError::ChecksumMismatch: s.message = messages::kChecksumMismatch; break;
    case CoderError::Truncated: s.message = messages::kTruncated; break;
    case CoderError::BadHeader: s.message = messages::kBadHeader; break;
    default: s.message = messages::kBadCode; break;
    }
    return s;
}

CoderStatus decodeInto(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, bool& stored,
                       ProgressReporter& progress)
{
    out.clear();
    stored = false;
    // Only the two identifications are accepted: anything else read as the
    // compressed form could pass for an (empty or garbage) backup.
    if (in.size() < 4 || in[0] != 'H' || in[1] != 'E' || in[3] != 13 || (in[2] != '0' && in[2] != '3'))
        return decoderFailure(CoderError::BadIdentification);
    if (in[2] == '0') {
        stored = true;
        return {};
    }
    if (in.size() < kCompressedFixedSize)
        return decoderFailure(CoderError::Truncated);

    const std::uint8_t checksum = in[4];
    const auto length = static_cast<std::int32_t>(std::uint32_t{in[5]} | std::uint32_t{in[6]} << 8 |
                                                  std::uint32_t{in[7]} << 16 | std::uint32_t{in[8]} << 24);
    const auto pairs = static_cast<std::int16_t>(std::uint16_t(in[9] | in[10] << 8));
    if (length < 0 || pairs < 0 || pairs > 256)
        return decoderFailure(CoderError::BadHeader);

    std::size_t pos = kCompressedFixedSize;
    if (in.size() - pos < 2u * pairs)
        return decoderFailure(CoderError::Truncated);
    std::array<std::uint8_t, 256> codeLength{};
    std::uint64_t tableBits = 0;
    unsigned minLength = 255, maxLength = 0;
    for (int i = 0, previous = -1; i < pairs; ++i, pos += 2) {
        const int value = in[pos];
        const unsigned bits = in[pos + 1];
        if (value <= previous || bits == 0) // pairs come in ascending order, lengths 1 to 255
            return decoderFailure(CoderError::BadHeader);
        previous = value;
        codeLength[value] = static_cast<std::uint8_t>(bits);
        tableBits += bits;
        minLength = std::min(minLength, bits);
        maxLength = std::max(maxLength, bits);
    }
    const std::size_t tableBytes = (tableBits + 7) / 8;
    if (in.size() - pos < tableBytes)
        return decoderFailure(CoderError::Truncated);

    CodeTree tree;
    tree.nodes.reserve(tableBits + 1);
    const unsigned tableWidth = std::min(maxLength, kMaxTableBits);
    // Codes no longer than the table, indexed by their bits (first bit lowest):
    // value | length << 8, or 0 when the code is longer or leads nowhere.
    std::vector<std::uint16_t> single(std::size_t{1} << tableWidth, 0);
    std::array<std::uint8_t, 256> byteMap{}; // used when every value has an 8-bit code
    std::size_t bit = 0;
    for (int v = 0; v < 256; ++v) {
        const unsigned len = codeLength[v];
        if (len == 0)
            continue;
        if (!tree.add(in.data() + pos, bit, len, v))
            return decoderFailure(CoderError::BadHeader);
        if (len <= tableWidth) {
            std::size_t code = 0;
            for (unsigned i = 0; i < len; ++i)
                code |= std::size_t{(in[pos + ((bit + i) >> 3)] >> ((bit + i) & 7)) & 1u} << i;
            if (len == 8)
                byteMap[code] = static_cast<std::uint8_t>(v);
            for (; code < single.size(); code += std::size_t{1} << len)
                single[code] = static_cast<std::uint16_t>(v | len << 8);
        }
        bit += len;
    }
    pos += tableBytes;

    BitSource src{in.data() + pos, in.size() - pos};
    const auto n = static_cast<std::size_t>(length);
    if (n == 0) {
        if (checksum != 0)
            return decoderFailure(CoderError::ChecksumMismatch);
        return {};
    }
    if (pairs == 0)
        return decoderFailure(CoderError::BadCode);
    // Every byte takes at least minLength bits: refuse lengths the data cannot hold
    // before making room for them.
    if (std::uint64_t{n} * minLength > std::uint64_t{src.bytes} * 8)
        return decoderFailure(CoderError::Truncated);

    progress.report(0);
    out.resize(n);
    // 256 codes of 8 bits (near-random input such as an encrypted database):
    // each data byte is one code.
    CoderError result = pairs == 256 && maxLength == 8
                                  ? mapBytes(byteMap, src, out, progress)
                                  : decodeCodes(tree, single, tableWidth, src, out, progress);
    if (result == CoderError::None && xorChecksum(out, progress, 89, 99) != checksum)
        result = CoderError::ChecksumMismatch;
    if (result != CoderError::None) {
        std::vector<std::uint8_t>().swap(out); // give the room back, not just the bytes
        return decoderFailure(result);
    }
    return {};
}

} // namespace kv::backup::detail

namespace kv::backup {

CoderStatus decodeBytes(std::span<const std::uint8_t> backup, std::vector<std::uint8_t>& output,
                        const ProgressFn& progress)
{
    detail::ProgressReporter reporter(progress);
    bool stored = false;
    // Decoded aside first: `backup` may be the very bytes of `output`.
    std::vector<std::uint8_t> result;
    CoderStatus status = detail::decodeInto(backup, result, stored, reporter);
    if (status && stored)
        result.assign(backup.begin() + 4, backup.end());
    output = std::move(result);
    if (status)
        reporter.report(100);
    return status;
}

} // namespace kv::backup
