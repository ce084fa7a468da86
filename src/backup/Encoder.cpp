#include "CoderInternal.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little, "the coder packs words little-endian");

namespace kv::backup::detail {

namespace {
constexpr std::size_t kBlock = 256 * 1024; // progress is looked at once per block

std::array<std::uint64_t, 256> countBytes(std::span<const std::uint8_t> in, ProgressReporter& progress)
{
    std::array<std::uint64_t, 256> counts{};
    const std::size_t n = in.size();
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t end = std::min(n, start + kBlock);
        // Four tables so that runs of one value do not wait on the same counter.
        std::uint32_t c[4][256] = {};
        std::size_t i = start;
        for (; i + 4 <= end; i += 4) {
            ++c[0][in[i]];
            ++c[1][in[i + 1]];
            ++c[2][in[i + 2]];
            ++c[3][in[i + 3]];
        }
        for (; i < end; ++i)
            ++c[0][in[i]];
        for (int v = 0; v < 256; ++v)
            counts[v] += std::uint64_t{c[0][v]} + c[1][v] + c[2][v] + c[3][v];
        progress.phase(0, 7, end, n);
    }
    return counts;
}

// Appends bits one at a time; used for the small code table section.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}
    void put(unsigned bit)
    {
        if (bit)
            out_[pos_ >> 3] |= static_cast<std::uint8_t>(1u << (pos_ & 7));
        ++pos_;
    }
    std::size_t bytesUsed() const { return (pos_ + 7) / 8; }

private:
    std::uint8_t* out_;
    std::size_t pos_ = 0;
};

struct Packer {
    std::uint64_t acc = 0; // pending bits, first bit lowest
    unsigned count = 0;    // pending bit count, below 8 between groups
    std::uint8_t* out;
};

// Adds K codes, then writes the whole pending word and keeps the last partial
// byte. Needs 7 + K * longest code <= 63 and 8 writable bytes past the data.
template <int K>
void packCodes(const std::uint8_t* in, std::size_t n, const CodeBook& book, Packer& p)
{
    std::uint64_t acc = p.acc;
    unsigned count = p.count;
    std::uint8_t* out = p.out;
    std::size_t i = 0;
    for (; i + K <= n; i += K) {
        for (int k = 0; k < K; ++k) {
            const std::uint8_t v = in[i + k];
            acc |= book.bits[v] << count;
            count += book.length[v];
        }
        store64(out, acc);
        out += count >> 3;
        acc >>= count & ~7u;
        count &= 7;
    }
    for (; i < n; ++i) {
        const std::uint8_t v = in[i];
        acc |= book.bits[v] << count;
        count += book.length[v];
        store64(out, acc);
        out += count >> 3;
        acc >>= count & ~7u;
        count &= 7;
    }
    p.acc = acc;
    p.count = count;
    p.out = out;
}

using PackFn = void (*)(const std::uint8_t*, std::size_t, const CodeBook&, Packer&);

PackFn packerFor(unsigned maxLength)
{
    switch (std::clamp(56u / maxLength, 1u, 8u)) {
    case 1: return packCodes<1>;
    case 2: return packCodes<2>;
    case 3: return packCodes<3>;
    case 4: return packCodes<4>;
    case 5: return packCodes<5>;
    case 6: return packCodes<6>;
    case 7: return packCodes<7>;
    default: return packCodes<8>;
    }
}
} // namespace

std::uint8_t xorChecksum(std::span<const std::uint8_t> in, ProgressReporter& progress, int from, int to)
{
    std::uint64_t acc = 0;
    const std::size_t n = in.size();
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t end = std::min(n, start + kBlock);
        std::size_t i = start;
        for (; i + 8 <= end; i += 8)
            acc ^= load64(in.data() + i);
        for (; i < end; ++i)
            acc ^= in[i];
        progress.phase(from, to, end, n);
    }
    acc ^= acc >> 32;
    acc ^= acc >> 16;
    acc ^= acc >> 8;
    return static_cast<std::uint8_t>(acc);
}

bool encodeCompressed(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out,
                      ProgressReporter& progress)
{
    const std::size_t n = input.size();
    if (n == 0)
        return false;
    progress.report(0);
    const auto counts = countBytes(input, progress);
    if (n > static_cast<std::size_t>(INT32_MAX))
        return false; // the compressed form cannot state this length

    const CodeBook book = buildCodeBook(counts);
    std::uint64_t dataBits = 0, tableBits = 0;
    int coded = 0;
    for (int v = 0; v < 256; ++v) {
        dataBits += counts[v] * book.length[v];
        tableBits += book.length[v];
        coded += book.length[v] != 0;
    }
    const std::uint64_t dataBytes = (dataBits + 7) / 8;
    if (dataBytes == 0 || dataBytes > n)
        return false;
    if (book.maxLength > 56)
        throw std::logic_error("backup coder: code too long for the packer");

    const std::uint8_t checksum = xorChecksum(input, progress, 7, 12);

    const std::size_t tableBytes = (tableBits + 7) / 8;
    const std::size_t head = kCompressedFixedSize + 2 * coded;
    const std::size_t total = head + tableBytes + dataBytes;
    out.assign(total + 8, 0); // 8 spare bytes for the packer's word writes

    std::uint8_t* o = out.data();
    std::memcpy(o, kCompressedHeader, 4);
    o[4] = checksum;
    const auto len = static_cast<std::uint32_t>(n);
    for (int b = 0; b < 4; ++b)
        o[5 + b] = static_cast<std::uint8_t>(len >> (8 * b));
    o[9] = static_cast<std::uint8_t>(coded);
    o[10] = static_cast<std::uint8_t>(coded >> 8);
    std::size_t pos = kCompressedFixedSize;
    BitWriter table(o + head);
    for (int v = 0; v < 256; ++v) {
        if (book.length[v] == 0)
            continue;
        o[pos++] = static_cast<std::uint8_t>(v);
        o[pos++] = book.length[v];
        for (unsigned b = 0; b < book.length[v]; ++b)
            table.put((book.bits[v] >> b) & 1);
    }

    std::uint8_t* const data = o + head + tableBytes;
    if (coded == 256 && book.maxLength == 8) {
        // Every code is 8 bits (near-random input such as an encrypted
        // database): each input byte becomes one data byte.
        std::array<std::uint8_t, 256> map{};
        for (int v = 0; v < 256; ++v)
            map[v] = static_cast<std::uint8_t>(book.bits[v]);
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t end = std::min(n, start + kBlock);
            for (std::size_t i = start; i < end; ++i)
                data[i] = map[input[i]];
            progress.phase(12, 99, end, n);
        }
    } else {
        Packer packer{0, 0, data};
        const PackFn pack = packerFor(book.maxLength);
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t end = std::min(n, start + kBlock);
            pack(input.data() + start, end - start, book, packer);
            progress.phase(12, 99, end, n);
        }
        if (packer.count != 0)
            *packer.out = static_cast<std::uint8_t>(packer.acc);
    }
    out.resize(total);
    return true;
}

} // namespace kv::backup::detail

namespace kv::backup {

std::vector<std::uint8_t> encodeBytes(std::span<const std::uint8_t> input, const ProgressFn& progress)
{
    detail::ProgressReporter reporter(progress);
    std::vector<std::uint8_t> out;
    if (!detail::encodeCompressed(input, out, reporter)) {
        out.reserve(4 + input.size());
        out.assign(std::begin(detail::kStoredHeader), std::end(detail::kStoredHeader));
        out.insert(out.end(), input.begin(), input.end());
    }
    reporter.report(100);
    return out;
}

} // namespace kv::backup
