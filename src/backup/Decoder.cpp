#include "CoderInternal.h"

#include <algorithm>

namespace kv::backup::detail {

namespace {
constexpr std::size_t kBlock = 1024 * 1024; // progress is looked at once per block
// Table entries are 32 bits, so 2^13 of them take 32 KiB and stay in the first-level cache.
constexpr unsigned kMaxTableBits = 13;

// After a refill at least 56 bits are in hand; each look-up takes at most the table's
// width (every table is kMaxTableBits wide).
constexpr unsigned kLookups = 56 / kMaxTableBits;
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kMaxTableBits) - 1;

// A table entry: bits used (bits 0-5), number of values (6-7), the values (8-31).
constexpr std::uint32_t entryUsed(std::uint32_t e) { return e & 63; }
constexpr std::uint32_t entryCount(std::uint32_t e) { return (e >> 6) & 3; }

// Adds one code to the tree; false when it clashes with a code already added
// (equal to it, a prefix of it, or continuing through it).
bool addCode(std::vector<DecodeTables::Node>& nodes, const std::uint8_t* table, std::size_t firstBit,
             unsigned length, int symbol)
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

// One value the slow way, bit by bit: for codes longer than the table, for codes that
// lead nowhere (to tell why) and near the ends of the data.
CoderError walkOne(const std::vector<DecodeTables::Node>& tree, const std::uint8_t* data, std::size_t bytes,
                   std::uint64_t& pos, std::uint8_t& value)
{
    std::int32_t at = 0;
    while (tree[at].symbol < 0) {
        if (pos >= std::uint64_t{bytes} * 8)
            return CoderError::Truncated;
        const unsigned bit = (data[pos >> 3] >> (pos & 7)) & 1;
        ++pos;
        at = tree[at].child[bit];
        if (at < 0)
            return CoderError::BadCode;
    }
    value = static_cast<std::uint8_t>(tree[at].symbol);
    return CoderError::None;
}

// Up to three codes that fit the table together, from the single-code table
// (value | length << 8, 0 for none).
std::vector<std::uint32_t> multiTable(const std::vector<std::uint16_t>& single, unsigned width)
{
    std::vector<std::uint32_t> table(single.size(), 0);
    for (std::size_t i = 0; i < single.size(); ++i) {
        std::uint32_t values = 0;
        unsigned used = 0, count = 0;
        // Past the codes already taken the index holds real bits, so a code
        // that fits in the rest is sure.
        while (count < 3) {
            const std::uint32_t code = single[i >> used];
            if (code == 0 || used + (code >> 8) > width)
                break;
            values |= (code & 0xFF) << (8 * count);
            used += code >> 8;
            ++count;
        }
        if (count != 0)
            table[i] = used | count << 6 | values << 8;
    }
    return table;
}
} // namespace

HeaderResult readHeader(std::span<const std::uint8_t> in, DecodeTables& t)
{
    HeaderResult r;
    auto need = [&](std::size_t bytes) {
        r.error = CoderError::Truncated;
        r.needBytes = bytes;
        return r;
    };
    if (in.size() < kCompressedFixedSize)
        return need(kCompressedFixedSize);
    t.checksum = in[4];
    const auto length = static_cast<std::int32_t>(std::uint32_t{in[5]} | std::uint32_t{in[6]} << 8
                                                  | std::uint32_t{in[7]} << 16 | std::uint32_t{in[8]} << 24);
    const auto pairs = static_cast<std::int16_t>(std::uint16_t(in[9] | in[10] << 8));
    if (length < 0 || pairs < 0 || pairs > 256) {
        r.error = CoderError::BadHeader;
        return r;
    }
    t.length = static_cast<std::uint32_t>(length);
    t.pairs = pairs;

    std::size_t pos = kCompressedFixedSize;
    if (in.size() - pos < 2u * pairs)
        return need(pos + 2u * pairs);
    std::array<std::uint8_t, 256> codeLength{};
    std::uint64_t tableBits = 0;
    unsigned minLength = 255, maxLength = 0;
    for (int i = 0, previous = -1; i < pairs; ++i, pos += 2) {
        const int value = in[pos];
        const unsigned bits = in[pos + 1];
        if (value <= previous || bits == 0) { // pairs come in ascending order, lengths 1 to 255
            r.error = CoderError::BadHeader;
            return r;
        }
        previous = value;
        codeLength[value] = static_cast<std::uint8_t>(bits);
        tableBits += bits;
        minLength = std::min(minLength, bits);
        maxLength = std::max(maxLength, bits);
    }
    const std::size_t tableBytes = (tableBits + 7) / 8;
    if (in.size() - pos < tableBytes)
        return need(pos + tableBytes);
    t.minLength = pairs ? minLength : 0;
    t.maxLength = maxLength;

    t.tree.assign(1, DecodeTables::Node{});
    t.tree.reserve(tableBits + 1);
    // As wide as the cache allows, whatever the longest code: more values per lookup.
    t.width = kMaxTableBits;
    // Codes no longer than the table, indexed by their bits (first bit lowest).
    std::vector<std::uint16_t> single(std::size_t{1} << t.width, 0);
    std::size_t bit = 0;
    for (int v = 0; v < 256; ++v) {
        const unsigned len = codeLength[v];
        if (len == 0)
            continue;
        if (!addCode(t.tree, in.data() + pos, bit, len, v)) {
            r.error = CoderError::BadHeader;
            return r;
        }
        if (len <= t.width) {
            std::size_t code = 0;
            for (unsigned i = 0; i < len; ++i)
                code |= std::size_t{(in[pos + ((bit + i) >> 3)] >> ((bit + i) & 7)) & 1u} << i;
            if (len == 8)
                t.byteMap[code] = static_cast<std::uint8_t>(v);
            for (; code < single.size(); code += std::size_t{1} << len)
                single[code] = static_cast<std::uint16_t>(v | len << 8);
        }
        bit += len;
    }
    t.byteMapped = pairs == 256 && maxLength == 8;
    t.multi = multiTable(single, t.width);
    t.headerBytes = pos + tableBytes;
    return r;
}

namespace {

// One chain of table look-ups through the data bits. buf holds bits [pos, pos + count)
// of the data at its low end; above them only further data bits or zeros, so a refill
// can simply OR new bytes in. ptr is the byte that starts at bit pos + count. A refill's
// load does not wait for the look-ups before it: its address is known one refill ahead.
struct Lane {
    const std::uint8_t* ptr;
    std::uint64_t buf;
    unsigned count;
    std::uint8_t* o;

    Lane(const std::uint8_t* data, std::uint64_t pos, std::uint8_t* out)
        : ptr(data + (pos >> 3) + 7), buf(load64(data + (pos >> 3)) >> (pos & 7)),
          count(56 - static_cast<unsigned>(pos & 7)), o(out)
    {
    }
    std::uint64_t position(const std::uint8_t* data) const
    {
        return static_cast<std::uint64_t>(ptr - data) * 8 - count;
    }
    // A refill and kLookups look-ups (at most 56 bits, 3 values each); false when a code
    // is longer than the table (the lane then stands before it). Needs 8 bytes at ptr.
    bool step(const std::uint32_t* __restrict table)
    {
        buf |= load64(ptr) << count;
        ptr += (63 - count) >> 3;
        count |= 56;
#pragma GCC unroll 4
        for (unsigned k = 0; k < kLookups; ++k) {
            const std::uint32_t e = table[buf & kIndexMask];
            if (e == 0)
                return false;
            store32(o, e >> 8);
            o += entryCount(e);
            buf >>= entryUsed(e);
            count -= entryUsed(e);
        }
        return true;
    }
    // Room for a step's values before `room`, and the lane not past `limit`.
    bool can(const std::uint8_t* data, const std::uint8_t* room, std::uint64_t limit) const
    {
        return room - o >= static_cast<std::ptrdiff_t>(3 * kLookups) && position(data) <= limit;
    }
    // A step in a round, bit by bit past a code longer than the table; false when the lane
    // is done. Forced inline: the two lanes' state must stay in registers.
    [[gnu::always_inline]] inline bool advance(const std::vector<DecodeTables::Node>& tree,
                                               const std::uint32_t* table, const std::uint8_t* data,
                                               std::size_t bytes, const std::uint8_t* room,
                                               std::uint64_t limit)
    {
        if (!step(table)) {
            // A code longer than the table (or, off the true path, no code at all).
            std::uint64_t at = position(data);
            if (walkOne(tree, data, bytes, at, *o) != CoderError::None)
                return false;
            *this = Lane(data, at, o + 1);
        }
        return can(data, room, limit);
    }
};

// Codes are self-synchronising: a chain started at a guessed bit soon falls onto the true
// code boundaries. A round decodes two parts of the data side by side: lane A from the
// true position into the output, lane B from the start of the second part into a side
// buffer, noting the boundaries of its first kSyncBits bits one value at a time. Then A
// walks on value by value until it stands on a boundary B noted: B's values from there
// on are the true ones, and the true position is B's end. Two lanes only: with a third,
// the lanes' state no longer fits x86-64's registers and the rounds get slower.
constexpr unsigned kSyncBits = 1024;
constexpr std::size_t kSideValues = 512 * 1024;

} // namespace

std::size_t DataDecoder::run(const std::uint8_t* data, std::size_t bytes, bool last, std::uint64_t& bitPos,
                             std::uint8_t* out, std::size_t want, CoderError& error) const
{
    error = CoderError::None;
    // While more data can follow, keep kLookahead bytes in hand: enough for the longest code.
    const std::size_t usable = last ? bytes : (bytes > kLookahead ? bytes - kLookahead : 0);
    std::uint8_t* o = out;
    std::uint8_t* const oEnd = out + want;
    std::uint64_t pos = bitPos;

    if (m_t.byteMapped) {
        // 256 codes of 8 bits (near-random input such as an encrypted database): each data
        // byte is one value, and every code starts on a byte.
        const std::size_t at = static_cast<std::size_t>(pos >> 3);
        const std::size_t have = usable > at ? usable - at : 0;
        const std::size_t n = std::min(want, have);
        const std::uint8_t* p = data + at;
        for (std::size_t i = 0; i < n; ++i)
            o[i] = m_t.byteMap[p[i]];
        bitPos = pos + 8 * std::uint64_t{n};
        if (n < want && last)
            error = CoderError::Truncated;
        return n;
    }

    const std::uint32_t* __restrict const table = m_t.multi.data();
    const std::uint8_t* const loadEnd = data + usable; // refills read 8 bytes from ptr

    // One lane alone up to `limit` values: the look-ups, then bit by bit past a code
    // longer than the table or near an end. False when the caller must bring more data
    // or `error` is set.
    const auto alone = [&](std::uint8_t* limit) {
        for (;;) {
            if (limit - o >= static_cast<std::ptrdiff_t>(3 * kLookups) && (pos >> 3) + 16 <= usable) {
                Lane a(data, pos, o);
                while (limit - a.o >= static_cast<std::ptrdiff_t>(3 * kLookups) && a.ptr + 8 <= loadEnd)
                    if (!a.step(table))
                        break;
                pos = a.position(data);
                o = a.o;
            }
            if (o == limit)
                return true;
            if (!last && (pos >> 3) + kLookahead > bytes)
                return false; // the caller brings more data
            if (CoderError e = walkOne(m_t.tree, data, bytes, pos, *o); e != CoderError::None) {
                error = e;
                return false;
            }
            ++o;
        }
    };

    // Two lanes side by side while the stretch left is long: first a few values alone to
    // learn how many bits a value takes here.
    constexpr std::size_t kWarmUp = 4096;
    if (want >= 8 * kWarmUp) {
        if (!alone(out + kWarmUp)) {
            bitPos = pos;
            return static_cast<std::size_t>(o - out);
        }
        const double bitsPerValue = static_cast<double>(pos - bitPos) / kWarmUp;
        if (m_side.empty()) {
            m_side.resize(kSideValues + 16);
            m_syncIndex.resize(kSyncBits);
        }
        while (runRound(data, bytes, usable, pos, o, oEnd, bitsPerValue)) {
        }
    }
    alone(oEnd);
    bitPos = pos;
    return static_cast<std::size_t>(o - out);
}

bool DataDecoder::runRound(const std::uint8_t* data, std::size_t bytes, std::size_t usable,
                           std::uint64_t& pos, std::uint8_t*& o, std::uint8_t* oEnd,
                           double bitsPerValue) const
{
    const std::uint32_t* __restrict const table = m_t.multi.data();
    const std::uint64_t dataEnd = usable >= 16 ? (usable - 16) * std::uint64_t{8} : 0;
    // Each part about 45% of the values still wanted, B's within its side buffer.
    const double wanted = static_cast<double>(oEnd - o);
    const auto part = static_cast<std::uint64_t>(
        std::min(0.45 * wanted, 0.9 * static_cast<double>(kSideValues)) * bitsPerValue);
    if (part < 8 * kSyncBits || pos + 2 * part > dataEnd)
        return false;
    const std::uint64_t split = pos + part, end = split + part, notedEnd = split + kSyncBits;

    // B's first bits one value at a time, each boundary noted with B's count there.
    std::uint32_t* const noted = m_syncIndex.data();
    std::fill(m_syncIndex.begin(), m_syncIndex.end(), UINT32_MAX);
    std::uint8_t* const side = m_side.data();
    std::uint8_t* const sideEnd = side + kSideValues;
    std::uint64_t bPos = split;
    std::uint32_t bCount = 0;
    while (bPos < notedEnd) {
        noted[bPos - split] = bCount;
        if (walkOne(m_t.tree, data, bytes, bPos, side[bCount]) != CoderError::None)
            return false; // B leads nowhere: the part is left to the true chain alone
        ++bCount;
    }

    // Both lanes: A up to the split (a step takes at most 56 bits), B to the end.
    Lane a(data, pos, o), b(data, bPos, side + bCount);
    const std::uint64_t aLimit = split - 56, bLimit = end - 64;
    bool aOn = a.can(data, oEnd, aLimit), bOn = b.can(data, sideEnd, bLimit);
    while (aOn || bOn) {
        if (aOn)
            aOn = a.advance(m_t.tree, table, data, bytes, oEnd, aLimit);
        if (bOn)
            bOn = b.advance(m_t.tree, table, data, bytes, sideEnd, bLimit);
    }

    // A on, value by value, until it stands on a boundary B noted.
    std::uint64_t at = a.position(data);
    std::uint8_t* ao = a.o;
    std::uint32_t from = UINT32_MAX;
    while (at + 512 >= split) { // else A stopped short: no walking that far bit by bit
        if (at >= split) {
            if (at >= notedEnd)
                break;
            if (noted[at - split] != UINT32_MAX) {
                from = noted[at - split];
                break;
            }
        }
        std::uint64_t next = at; // left on the code's start when it fails
        if (ao == oEnd || walkOne(m_t.tree, data, bytes, next, *ao) != CoderError::None)
            break;
        at = next;
        ++ao;
    }
    pos = at;
    o = ao;
    const std::size_t values = static_cast<std::size_t>(b.o - side);
    if (from == UINT32_MAX || values - from > static_cast<std::size_t>(oEnd - ao))
        return false; // no common boundary, or more values than wanted: B's are dropped
    std::memcpy(ao, side + from, values - from);
    o = ao + (values - from);
    pos = b.position(data);
    return true;
}

CoderStatus decoderFailure(CoderError error)
{
    CoderStatus s;
    s.error = error;
    switch (error) {
    case CoderError::BadIdentification:
        s.message = messages::kBadIdentification;
        break;
    case CoderError::ChecksumMismatch:
        s.message = messages::kChecksumMismatch;
        break;
    case CoderError::Truncated:
        s.message = messages::kTruncated;
        break;
    case CoderError::BadHeader:
        s.message = messages::kBadHeader;
        break;
    default:
        s.message = messages::kBadCode;
        break;
    }
    return s;
}

CoderStatus decodeInto(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, bool& stored,
                       ProgressReporter& progress)
{
    // `out` keeps its bytes until the values are written over them (a vector used again
    // costs no clearing pass); every other way out empties it.
    const auto fail = [&](CoderError error) {
        out.clear();
        return decoderFailure(error);
    };
    stored = false;
    // Only the two identifications are accepted: anything else read as the
    // compressed form could pass for an (empty or garbage) backup.
    if (in.size() < 4 || in[0] != 'H' || in[1] != 'E' || in[3] != 13 || (in[2] != '0' && in[2] != '3'))
        return fail(CoderError::BadIdentification);
    if (in[2] == '0') {
        stored = true;
        out.clear();
        return {};
    }
    DecodeTables tables;
    if (const HeaderResult h = readHeader(in, tables); h.error != CoderError::None)
        return fail(h.error);

    const std::uint8_t* data = in.data() + tables.headerBytes;
    const std::size_t bytes = in.size() - tables.headerBytes;
    const std::size_t n = tables.length;
    if (n == 0) {
        if (tables.checksum != 0)
            return fail(CoderError::ChecksumMismatch);
        out.clear();
        return {};
    }
    if (tables.pairs == 0)
        return fail(CoderError::BadCode);
    // Every byte takes at least minLength bits: refuse lengths the data cannot hold
    // before making room for them.
    if (std::uint64_t{n} * tables.minLength > std::uint64_t{bytes} * 8)
        return fail(CoderError::Truncated);

    progress.report(0);
    resizeForOutput(out, n + 8); // the decoder writes whole words
    const DataDecoder decoder(tables);
    std::uint64_t pos = 0;
    CoderError result = CoderError::None;
    for (std::size_t done = 0; done < n && result == CoderError::None;) {
        const std::size_t want = std::min(kBlock, n - done);
        const std::size_t got = decoder.run(data, bytes, true, pos, out.data() + done, want, result);
        done += got;
        if (got < want && result == CoderError::None)
            result = CoderError::Truncated;
        progress.phase(0, 89, done, n);
    }
    out.resize(n);
    if (result == CoderError::None) {
        std::uint8_t sum = 0;
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t end = std::min(n, start + kBlock);
            sum ^= xorOf(std::span(out).subspan(start, end - start));
            progress.phase(89, 99, end, n);
        }
        if (sum != tables.checksum)
            result = CoderError::ChecksumMismatch;
    }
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
    CoderStatus status;
    if (detail::overlaps(backup, output)) {
        // Decoded aside first: `backup` is the very bytes of `output`.
        std::vector<std::uint8_t> result;
        status = detail::decodeInto(backup, result, stored, reporter);
        if (status && stored)
            result.assign(backup.begin() + 4, backup.end());
        output = std::move(result);
    } else {
        status = detail::decodeInto(backup, output, stored, reporter);
        if (status && stored)
            output.assign(backup.begin() + 4, backup.end());
    }
    if (status)
        reporter.report(100);
    return status;
}

} // namespace kv::backup
