// The streaming coder: the same bytes as the in-memory one, and memory that does not grow
// with the file.

#include "BackupCoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>

using Bytes = std::vector<std::uint8_t>;
using namespace kv::backup;

namespace {

// Reads a buffer in pieces of changing odd sizes, so codes straddle every kind of seam.
class PieceSource : public ByteSource {
public:
    explicit PieceSource(const Bytes& b) : m_bytes(b) {}
    std::size_t read(std::span<std::uint8_t> buf) override
    {
        const std::size_t n = std::min({buf.size(), m_bytes.size() - m_at, 1 + (m_calls++ * 7919) % 70001});
        std::memcpy(buf.data(), m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }
    void rewind() override { m_at = 0; }

private:
    const Bytes& m_bytes;
    std::size_t m_at = 0, m_calls = 0;
};

struct VectorSink : ByteSink {
    Bytes bytes;
    void write(std::span<const std::uint8_t> b) override { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

Bytes textLike(std::size_t n, unsigned seed, int alphabet)
{
    Bytes b(n);
    std::mt19937 rng(seed);
    std::geometric_distribution<int> skew(0.15);
    for (auto& x : b)
        x = std::uint8_t(32 + skew(rng) % alphabet);
    return b;
}

// Deterministic text-like bytes made on the fly: the input is never held whole.
class GeneratedSource : public ByteSource {
public:
    explicit GeneratedSource(std::uint64_t size) : m_size(size) {}
    std::size_t read(std::span<std::uint8_t> buf) override
    {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), m_size - m_at));
        for (std::size_t i = 0; i < n; ++i)
            buf[i] = byteAt(m_at + i);
        m_at += n;
        return n;
    }
    void rewind() override { m_at = 0; }
    std::uint64_t sizeHint() const override { return m_size; }
    static std::uint8_t byteAt(std::uint64_t i)
    {
        std::uint64_t x = (i / 16) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 29;
        return std::uint8_t("INSERT INTO Reciepts VALUES('101 A',2500);\n"[(x >> (i % 16)) % 43]);
    }

private:
    std::uint64_t m_size, m_at = 0;
};

// Checks that what is written is the generated input again, without keeping it.
struct CheckingSink : ByteSink {
    std::uint64_t at = 0;
    bool same = true;
    void write(std::span<const std::uint8_t> b) override
    {
        for (std::uint8_t v : b)
            same = same && v == GeneratedSource::byteAt(at++);
    }
};

struct FileSink : ByteSink {
    std::FILE* f;
    void write(std::span<const std::uint8_t> b) override
    {
        if (std::fwrite(b.data(), 1, b.size(), f) != b.size())
            throw StreamError{EIO};
    }
};
struct FileSource : ByteSource {
    std::FILE* f;
    std::size_t read(std::span<std::uint8_t> buf) override
    {
        return std::fread(buf.data(), 1, buf.size(), f);
    }
    void rewind() override { std::rewind(f); }
};

long statusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

} // namespace

TEST(CoderStream, WritesTheSameBytesAsTheInMemoryCoderAndReadsThemBack)
{
    Bytes all(3000);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = std::uint8_t(i * 131);
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"empty", {}},
        {"one value", Bytes(100000, 'q')},
        {"short text", textLike(77, 1, 20)},
        {"text over several reads", textLike(3 << 20, 2, 60)},
        {"few values, long runs of one", textLike(2 << 20, 3, 3)},
        {"every value", all},
        {"skewed binary", textLike(1 << 20, 4, 224)},
    };
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        PieceSource src(input);
        VectorSink coded;
        ASSERT_TRUE(encodeStream(src, coded));
        EXPECT_EQ(coded.bytes, encodeBytes(input));

        PieceSource back(coded.bytes);
        VectorSink plain;
        ASSERT_TRUE(decodeStream(back, plain));
        EXPECT_EQ(plain.bytes, input);
    }
}

// Long inputs are decoded along several chains at once, all but the first started at a
// guessed bit; shapes where they never meet a true boundary (codes all of one length),
// meet codes longer than the decoder's table, or find more values than wanted must come
// out whole.
TEST(CoderStream, LongInputsOfEveryCodeShapeComeBackWhole)
{
    std::mt19937 rng(11);
    const auto uniform = [&](std::size_t n, int values) {
        Bytes b(n);
        for (auto& x : b)
            x = std::uint8_t(rng() % values);
        return b;
    };
    // Fibonacci counts: codes up to 26 bits, beyond the decoder's table.
    Bytes deep;
    for (std::size_t v = 0, a = 1, c = 1; v < 27; ++v, c = std::exchange(a, a + c))
        deep.insert(deep.end(), a, std::uint8_t(100 + v));
    std::shuffle(deep.begin(), deep.end(), rng);
    // Values of about 8 bits, a long stretch of one-bit codes from `from` to `to`, then
    // 8-bit values again: the chains find far more values than the first part led to expect.
    const auto uneven = [&](std::size_t from, std::size_t to, std::size_t n) {
        Bytes b(n, 'a');
        for (std::size_t i = 0; i < n; i = i == from ? to : i + 1)
            b[i] = std::uint8_t(rng() % 200);
        return b;
    };
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"16 values, every code 4 bits", uniform(700001, 16)},
        {"128 values, every code 7 bits", uniform(500003, 128)},
        {"40 values, codes of 5 and 6 bits", uniform(900007, 40)},
        {"text", textLike(1300000, 6, 60)},
        {"codes longer than the table", deep},
        {"two values, one far more frequent", textLike(800000, 7, 2)},
        {"bits per value changing in a later part", uneven(995000, 2995000, 3100000)},
        {"bits per value changing in the first part", uneven(100000, 1600000, 2400000)},
    };
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        const Bytes backup = encodeBytes(input);
        ASSERT_EQ(backup[2], '3');
        Bytes plain;
        ASSERT_TRUE(decodeBytes(backup, plain));
        EXPECT_TRUE(plain == input);
        PieceSource src(backup);
        VectorSink streamed;
        ASSERT_TRUE(decodeStream(src, streamed));
        EXPECT_TRUE(streamed.bytes == input);
    }
}

TEST(CoderStream, RejectsDamagedStreamsLikeTheInMemoryDecoder)
{
    const Bytes input = textLike(200000, 5, 40);
    const Bytes good = encodeBytes(input);
    Bytes flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"cut short", Bytes(good.begin(), good.end() - 100)},
        {"flipped bit", flipped},
        {"header only", Bytes(good.begin(), good.begin() + 20)},
        {"not a backup", Bytes(50, 'x')},
    };
    for (const auto& [name, backup] : cases) {
        SCOPED_TRACE(name);
        Bytes inMemory;
        const CoderStatus expected = decodeBytes(backup, inMemory);
        PieceSource src(backup);
        VectorSink sink;
        const CoderStatus got = decodeStream(src, sink);
        EXPECT_FALSE(got.ok());
        EXPECT_EQ(got.error, expected.error);
    }
}

TEST(CoderStream, ALargeInputIsCodedAndDecodedInBoundedMemory)
{
    constexpr std::uint64_t kSize = std::uint64_t{192} << 20; // three times the bound
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The peak is measured from here: /proc/self/clear_refs 5 resets it.
    {
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    const long before = statusKiB("VmRSS:");

    GeneratedSource src(kSize);
    FileSink coded;
    coded.f = f;
    ASSERT_TRUE(encodeStream(src, coded));
    std::fflush(f);
    const long codedBytes = std::ftell(f);
    EXPECT_LT(codedBytes, long(kSize));
    std::rewind(f);
    FileSource back;
    back.f = f;
    CheckingSink check;
    ASSERT_TRUE(decodeStream(back, check));
    EXPECT_TRUE(check.same);
    EXPECT_EQ(check.at, kSize);
    const long peak = statusKiB("VmHWM:");
    std::fclose(f);
    EXPECT_LT(peak - before, 32 * 1024) << "peak " << peak << " KiB, at start " << before << " KiB";
}
