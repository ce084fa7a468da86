#include "CoderInternal.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <stdexcept>
#include <sys/mman.h>

static_assert(std::endian::native == std::endian::little, "the coder packs words little-endian");

namespace kv::backup::detail {

namespace {
constexpr std::size_t kBlock = 256 * 1024; // progress is looked at once per block

// The pending bits: `acc` holds `count` (below 8 between steps) bits not yet written,
// first bit lowest. Each step adds a group of codes built apart from them, so only one
// add and one shift per group wait on the group before; then the whole word is
// written and the last partial byte kept. A group must fit 56 bits, and `out` needs 8
// writable bytes past the data.
struct Pending {
    std::uint64_t acc;
    unsigned count;
    std::uint8_t* out;
    void add(std::uint64_t group, unsigned length)
    {
        acc |= group << count;
        count += length;
        store64(out, acc);
        out += count >> 3;
        acc >>= count & ~7u;
        count &= 7;
    }
};

// One value per table look-up, K values per group: K * longest code <= 56.
template <int K>
void packSingles(const std::uint8_t* in, std::size_t n, const std::uint64_t* __restrict code,
                 const std::uint8_t* __restrict length, Pending& p)
{
    std::size_t i = 0;
    for (; i + K <= n; i += K) {
        std::uint64_t group = 0;
        unsigned bits = 0;
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            group |= code[in[i + k]] << bits;
            bits += length[in[i + k]];
        }
        p.add(group, bits);
    }
    for (; i < n; ++i)
        p.add(code[in[i]], length[in[i]]);
}

// Two values per look-up (the table is indexed by two input bytes, the first one
// lowest), P pairs per group: 2 * P * longest code <= 56.
template <int P>
void packPairs(const std::uint8_t* in, std::size_t n, const std::uint32_t* __restrict pairCode,
               const std::uint8_t* __restrict pairLength, const std::uint64_t* code,
               const std::uint8_t* length, Pending& p)
{
    std::size_t i = 0;
    for (; i + 2 * P <= n; i += 2 * P) {
        std::uint64_t group = 0;
        unsigned bits = 0;
#pragma GCC unroll 4
        for (int k = 0; k < P; ++k) {
            std::uint16_t two;
            std::memcpy(&two, in + i + 2 * k, 2);
            group |= std::uint64_t{pairCode[two]} << bits;
            bits += pairLength[two];
        }
        p.add(group, bits);
    }
    for (; i < n; ++i)
        p.add(code[in[i]], length[in[i]]);
}

// Appends bits one at a time; used for the small code table section.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : m_out(out) {}
    void put(unsigned bit)
    {
        if (bit)
            m_out[m_pos >> 3] |= static_cast<std::uint8_t>(1u << (m_pos & 7));
        ++m_pos;
    }

private:
    std::uint8_t* m_out;
    std::size_t m_pos = 0;
};
} // namespace

void ByteStats::add(std::span<const std::uint8_t> in)
{
    const std::uint8_t* p = in.data();
    std::size_t n = in.size();
    m_size += n;
    std::uint64_t x = m_xor;
    while (n > 0) {
        // 32-bit counters: a piece stays well below 2^32 bytes.
        const std::size_t piece = std::min<std::size_t>(n, std::size_t{1} << 30);
        // Four tables so that runs of one value do not wait on the same counter.
        std::uint32_t c[4][256] = {};
        std::size_t i = 0;
        for (; i + 8 <= piece; i += 8) {
            x ^= load64(p + i);
            ++c[0][p[i]];
            ++c[1][p[i + 1]];
            ++c[2][p[i + 2]];
            ++c[3][p[i + 3]];
            ++c[0][p[i + 4]];
            ++c[1][p[i + 5]];
            ++c[2][p[i + 6]];
            ++c[3][p[i + 7]];
        }
        for (; i < piece; ++i) {
            x ^= p[i];
            ++c[0][p[i]];
        }
        for (int v = 0; v < 256; ++v)
            m_counts[v] += std::uint64_t{c[0][v]} + c[1][v] + c[2][v] + c[3][v];
        p += piece;
        n -= piece;
    }
    m_xor = x;
}

std::uint8_t ByteStats::checksum() const
{
    std::uint64_t acc = m_xor;
    acc ^= acc >> 32;
    acc ^= acc >> 16;
    acc ^= acc >> 8;
    return static_cast<std::uint8_t>(acc);
}

std::uint8_t xorOf(std::span<const std::uint8_t> in)
{
    std::uint64_t acc = 0;
    std::size_t i = 0;
    for (; i + 8 <= in.size(); i += 8)
        acc ^= load64(in.data() + i);
    for (; i < in.size(); ++i)
        acc ^= in[i];
    acc ^= acc >> 32;
    acc ^= acc >> 16;
    acc ^= acc >> 8;
    return static_cast<std::uint8_t>(acc);
}

EncodePlan planEncoding(const ByteStats& stats)
{
    EncodePlan plan;
    const std::uint64_t n = stats.size();
    // Empty, or too long for the compressed form's signed 32-bit length: stored.
    if (n == 0 || n > static_cast<std::uint64_t>(INT32_MAX))
        return plan;
    const auto& counts = stats.counts();
    plan.book = buildCodeBook(counts);
    const CodeBook& book = plan.book;
    std::uint64_t dataBits = 0, tableBits = 0;
    int coded = 0;
    for (int v = 0; v < 256; ++v) {
        dataBits += counts[v] * book.length[v];
        tableBits += book.length[v];
        coded += book.length[v] != 0;
    }
    plan.dataBytes = (dataBits + 7) / 8;
    // Only the data section is weighed against the input.
    if (plan.dataBytes == 0 || plan.dataBytes > n)
        return plan;
    if (book.maxLength > 56)
        throw std::logic_error("backup coder: code too long for the packer");
    plan.compressed = true;

    const std::size_t tableBytes = (tableBits + 7) / 8;
    const std::size_t pairsEnd = kCompressedFixedSize + 2 * coded;
    plan.head.assign(pairsEnd + tableBytes, 0);
    std::uint8_t* o = plan.head.data();
    std::memcpy(o, kCompressedHeader, 4);
    o[4] = stats.checksum();
    const auto len = static_cast<std::uint32_t>(n);
    for (int b = 0; b < 4; ++b)
        o[5 + b] = static_cast<std::uint8_t>(len >> (8 * b));
    o[9] = static_cast<std::uint8_t>(coded);
    o[10] = static_cast<std::uint8_t>(coded >> 8);
    std::size_t pos = kCompressedFixedSize;
    BitWriter table(o + pairsEnd);
    for (int v = 0; v < 256; ++v) {
        if (book.length[v] == 0)
            continue;
        o[pos++] = static_cast<std::uint8_t>(v);
        o[pos++] = book.length[v];
        for (unsigned b = 0; b < book.length[v]; ++b)
            table.put((book.bits[v] >> b) & 1);
    }
    return plan;
}

BitPacker::BitPacker(const CodeBook& book) : m_maxLength(book.maxLength)
{
    bool all8 = true;
    for (int v = 0; v < 256; ++v) {
        m_code[v] = book.bits[v];
        m_length[v] = book.length[v];
        all8 = all8 && book.length[v] == 8;
    }
    m_byteMap = all8;
    if (!m_byteMap && m_maxLength <= 16) {
        m_pairCode.resize(65536);
        m_pairLength.resize(65536);
        for (unsigned two = 0; two < 65536; ++two) {
            const unsigned first = two & 0xFF, second = two >> 8;
            m_pairCode[two] = static_cast<std::uint32_t>(m_code[first] | m_code[second] << m_length[first]);
            m_pairLength[two] = static_cast<std::uint8_t>(m_length[first] + m_length[second]);
        }
    }
}

std::size_t BitPacker::pack(std::span<const std::uint8_t> in, std::uint8_t* out)
{
    if (in.empty())
        return 0;
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    if (m_byteMap) {
        // Every code is 8 bits (near-random input such as an encrypted database): each
        // input byte becomes one data byte, and nothing is ever left pending.
        std::uint8_t map[256];
        for (int v = 0; v < 256; ++v)
            map[v] = static_cast<std::uint8_t>(m_code[v]);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = map[p[i]];
        m_bits += 8 * std::uint64_t{n};
        return n;
    }
    const std::uint64_t before = m_bits - m_count;
    Pending pending{m_acc, m_count, out};
    const unsigned longest = std::max(m_maxLength, 1u);
    if (!m_pairCode.empty()) {
        const std::uint32_t* pc = m_pairCode.data();
        const std::uint8_t* pl = m_pairLength.data();
        switch (std::clamp(28u / longest, 1u, 4u)) {
        case 1:
            packPairs<1>(p, n, pc, pl, m_code.data(), m_length.data(), pending);
            break;
        case 2:
            packPairs<2>(p, n, pc, pl, m_code.data(), m_length.data(), pending);
            break;
        case 3:
            packPairs<3>(p, n, pc, pl, m_code.data(), m_length.data(), pending);
            break;
        default:
            packPairs<4>(p, n, pc, pl, m_code.data(), m_length.data(), pending);
            break;
        }
    } else {
        switch (std::clamp(56u / longest, 1u, 3u)) {
        case 1:
            packSingles<1>(p, n, m_code.data(), m_length.data(), pending);
            break;
        case 2:
            packSingles<2>(p, n, m_code.data(), m_length.data(), pending);
            break;
        default:
            packSingles<3>(p, n, m_code.data(), m_length.data(), pending);
            break;
        }
    }
    m_acc = pending.acc;
    m_count = pending.count;
    const std::size_t whole = static_cast<std::size_t>(pending.out - out);
    m_bits = before + 8 * std::uint64_t{whole} + m_count;
    return whole;
}

std::size_t BitPacker::finish(std::uint8_t* out)
{
    if (m_count == 0)
        return 0;
    *out = static_cast<std::uint8_t>(m_acc);
    m_acc = 0;
    m_count = 0;
    return 1;
}

void resizeForOutput(std::vector<std::uint8_t>& v, std::size_t n)
{
    if (v.capacity() < n) {
        std::vector<std::uint8_t> fresh;
        fresh.reserve(n);
#ifdef MADV_HUGEPAGE
        constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
        const auto from = (reinterpret_cast<std::uintptr_t>(fresh.data()) + kHuge - 1) & ~(kHuge - 1);
        const auto to = (reinterpret_cast<std::uintptr_t>(fresh.data()) + n) & ~(kHuge - 1);
        if (to > from) // only advice: where it is refused, small pages do
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
        v.swap(fresh);
    }
    v.resize(n);
}

} // namespace kv::backup::detail

namespace kv::backup {

std::vector<std::uint8_t> encodeBytes(std::span<const std::uint8_t> input, const ProgressFn& progress)
{
    std::vector<std::uint8_t> out;
    encodeBytes(input, out, progress);
    return out;
}

void encodeBytes(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& backup,
                 const ProgressFn& progress)
{
    using namespace detail;
    if (overlaps(input, backup)) { // coded aside: the input is the very bytes of `backup`
        std::vector<std::uint8_t> out;
        encodeBytes(input, out, progress);
        backup = std::move(out);
        return;
    }
    std::vector<std::uint8_t>& out = backup;
    ProgressReporter reporter(progress);
    const std::size_t n = input.size();
    reporter.report(0);
    ByteStats stats;
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t end = std::min(n, start + kBlock);
        stats.add(input.subspan(start, end - start));
        reporter.phase(0, 12, end, n); // counting 0-7, the checksum (same pass) 7-12
    }
    const EncodePlan plan = planEncoding(stats);
    if (!plan.compressed) {
        resizeForOutput(out, 4 + n);
        std::memcpy(out.data(), kStoredHeader, 4);
        if (n != 0)
            std::memcpy(out.data() + 4, input.data(), n);
    } else {
        const std::size_t total = plan.head.size() + plan.dataBytes;
        resizeForOutput(out, total + 16); // spare bytes for the packer's word writes
        std::memcpy(out.data(), plan.head.data(), plan.head.size());
        std::uint8_t* o = out.data() + plan.head.size();
        BitPacker packer(plan.book);
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t end = std::min(n, start + kBlock);
            o += packer.pack(input.subspan(start, end - start), o);
            reporter.phase(12, 99, end, n);
        }
        o += packer.finish(o);
        out.resize(total);
    }
    reporter.report(100);
}

} // namespace kv::backup
