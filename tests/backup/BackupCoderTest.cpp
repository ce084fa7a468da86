/*
 * Checks the backup coder in both directions against bytes worked out by hand, then with generated
 * data, then with damaged backups. Two forms occur: HE0 and a carriage return followed by the
 * plain bytes, and HE3 with a Huffman-coded body. After its four identification bytes the HE3 form
 * holds one checksum byte, four length bytes and two bytes for the number of codes, low byte
 * first, then pairs of value and code length, the packed codes and the packed data. The helpers
 * build such backups piece by piece, and the rejection cases overwrite or cut one small valid
 * backup at fixed offsets, so a change of layout means changing those offsets too.
 */
#include "BackupCoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string_view>

using kv::backup::CoderError;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A literal is read up to its first zero byte, so contents with zeros must be built as Bytes
// instead.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// `a` is taken by value, so the shared constants passed in stay unchanged.
Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bits are packed from the lowest bit of a byte upwards, while a code is written from its highest
// bit. An 8-bit code equal to its value therefore appears mirrored: 0x01 becomes 0x80.
std::uint8_t reversed(std::uint8_t v)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r |= ((v >> i) & 1) << (7 - i);
    return r;
}

// kAabc further down is built from this during static initialisation, which follows the order of
// definition, so this one has to stay above it.
const Bytes kCompressedHead = {'H', 'E', '3', 13};

// 256 equal counts give a balanced tree: every code is the value itself, highest
// bit first, so both the code table and the data are the bit-reversed values.
Bytes everyValueBackup(const Bytes& input, std::uint32_t length)
{
    // The checksum, the XOR of all plain bytes, is written as a fixed 0. That holds only if
    // `input` has every value equally often, because 0 to 255 XORed together give 0. The last two
    // bytes, 0 and 1, are the count 256.
    Bytes out = cat(kCompressedHead,
                    {0, std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16),
                     std::uint8_t(length >> 24), 0, 1});
    for (int v = 0; v < 256; ++v)
        out.insert(out.end(), {std::uint8_t(v), 8});
    for (int v = 0; v < 256; ++v)
        out.push_back(reversed(std::uint8_t(v)));
    for (std::uint8_t b : input)
        out.push_back(reversed(b));
    return out;
}

struct Vector {
    const char* name;
    Bytes input;
    Bytes backup;
};

// The expected bytes are written out by hand instead of taken from the encoder, so a mistake made
// alike in coding and decoding still shows. An input with fewer than two different values is kept
// in the HE0 form. For "abb" the codes 0 and 1 pack to 0x02 and the data bits 0, 1, 1 to 0x06.
std::vector<Vector> handCheckedVectors()
{
    std::vector<Vector> v;
    v.push_back({"empty", {}, {'H', 'E', '0', 13}});
    v.push_back({"one repeated byte", text("aaaa"), {'H', 'E', '0', 13, 'a', 'a', 'a', 'a'}});
    // a=1, b=2: a gets 0, b gets 1; 3 data bits
    v.push_back({"two symbols", text("abb"),
                 cat(kCompressedHead, {0x61, 3, 0, 0, 0, 2, 0, 0x61, 1, 0x62, 1, 0x02, 0x06})});
    // a=3 b=5 c=1: c is lighter than a and a is lighter than b, so c takes b's
    // place: (a,c) first with a as bit 0; then (b, ac). b=0 a=10 c=11
    v.push_back(
        {"lighter node replaces the heavier pick", text("aaabbbbbc"),
         cat(kCompressedHead, {0x60, 9, 0, 0, 0, 3, 0, 0x61, 2, 0x62, 1, 0x63, 2, 0x19, 0x15, 0x18})});
    // a=2 b=1 c=1: c is lighter than a but not than b, so c replaces a:
    // (c,b) with c as bit 0; then (a, cb). a=0 b=11 c=10
    v.push_back({"equal weights keep the earlier node", text("aabc"),
                 cat(kCompressedHead, {0x01, 4, 0, 0, 0, 3, 0, 0x61, 1, 0x62, 2, 0x63, 2, 0x0E, 0x1C})});

    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    v.push_back({"256 distinct values, coded data as long as the input", all, everyValueBackup(all, 256)});

    Bytes big(1 << 20);
    // 167 is odd, so i * 167 runs through all 256 values in each block of 256, and i / 256 only
    // shifts the whole block. Each value therefore occurs 4096 times.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = std::uint8_t(i * 167 + i / 256);
    v.push_back({"1 MiB of equally frequent values", big, everyValueBackup(big, 1 << 20)});

    // 999999 x and one y: x=0, y=1, one data bit per byte
    Bytes xs(1000000, 'x');
    // With one bit per byte, position 123456 falls on bit 0 of data byte 15432; every other data
    // bit is 0, the code of x. The length 1000000 is 0x0F4240, stored as 40 42 0F 00.
    xs[123456] = 'y';
    Bytes xsBackup = cat(kCompressedHead, {0x01, 0x40, 0x42, 0x0F, 0x00, 2, 0, 'x', 1, 'y', 1, 0x02});
    Bytes data(125000, 0);
    data[123456 / 8] = 1 << (123456 % 8);
    v.push_back({"large file of two symbols", xs, cat(xsBackup, data)});
    return v;
}

} // namespace

TEST(BackupCoder, EncodesHandCheckedVectorsByteForByteAndBack)
{
    for (const Vector& v : handCheckedVectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(kv::backup::encodeBytes(v.input), v.backup);
        Bytes plain;
        ASSERT_TRUE(kv::backup::decodeBytes(v.backup, plain));
        EXPECT_EQ(plain, v.input);
    }
}

TEST(BackupCoder, StoredFormDecodesToEverythingAfterTheHeader)
{
    Bytes plain;
    // Only the first header counts: a second one inside the stored bytes is plain data and comes
    // back untouched.
    ASSERT_TRUE(kv::backup::decodeBytes(text("HE0\rHE3\r anything"), plain));
    EXPECT_EQ(plain, text("HE3\r anything"));
}

TEST(BackupCoder, DecodingABufferIntoItselfReplacesIt)
{
    for (const Bytes& input : {text("HE0\rstored"), kv::backup::encodeBytes(text("compressed form"))}) {
        // The decoder gets the same vector as source and target, so it must not clear the target
        // before it has read the source. `input` stays as the reference.
        Bytes buffer = input;
        ASSERT_TRUE(kv::backup::decodeBytes(buffer, buffer));
        EXPECT_EQ(buffer, input[2] == '0' ? text("stored") : text("compressed form"));
    }
}

TEST(BackupCoder, CodingIntoAVectorInUseReplacesItsContents)
{
    const Bytes input = text("compressed form, compressed form");
    const Bytes expected = kv::backup::encodeBytes(input);
    // A vector holding older, longer contents; then the input's own bytes.
    Bytes backup(5000, 0xAB);
    // All 5000 old bytes must be gone, not merely overwritten at the front.
    kv::backup::encodeBytes(input, backup);
    EXPECT_EQ(backup, expected);
    Bytes buffer = input;
    kv::backup::encodeBytes(buffer, buffer);
    EXPECT_EQ(buffer, expected);
    const Bytes stored = text("aaaa"); // kept in the stored form
    buffer = stored;
    kv::backup::encodeBytes(buffer, buffer);
    EXPECT_EQ(buffer, kv::backup::encodeBytes(stored));

    Bytes plain(7000, 0xCD);
    ASSERT_TRUE(kv::backup::decodeBytes(expected, plain));
    EXPECT_EQ(plain, input);
    Bytes damaged = expected;
    damaged[4] ^= 1; // the checksum
    // The checksum covers the plain bytes, so the mismatch can be known only once they are all
    // decoded. The output must be emptied even then, so that a caller never sees damaged data.
    EXPECT_FALSE(kv::backup::decodeBytes(damaged, plain));
    EXPECT_TRUE(plain.empty());
}

TEST(BackupCoder, RoundTripsEveryLengthUpToFourThousand)
{
    // The fixed seed makes a failing length come back on the next run.
    std::mt19937 rng(7);
    for (std::size_t n = 0; n <= 4100; ++n) {
        // Alphabet and skew change with the length, from one value to all 256.
        std::geometric_distribution<int> skewed(0.02 + (n % 13) * 0.07);
        // Goes from 1 to 256 and starts again. At n = 256 it is 1, so the input is a single value
        // repeated 256 times.
        const int alphabet = 1 + static_cast<int>(n % 256);
        Bytes input(n);
        for (auto& b : input)
            b = std::uint8_t(skewed(rng) % alphabet + (n % 7) * 31);
        Bytes plain;
        const Bytes backup = kv::backup::encodeBytes(input);
        ASSERT_TRUE(kv::backup::decodeBytes(backup, plain)) << "length " << n;
        ASSERT_EQ(plain, input) << "length " << n;
    }
}

TEST(BackupCoder, RoundTripsCodesLongerThanTheDecoderTable)
{
    // Fibonacci counts give the deepest tree: 30 values, codes up to 29 bits.
    std::vector<std::size_t> counts = {1, 1};
    // Each count exceeds the sum of all those at least two places before it, so every merge joins
    // the tree built so far with one new leaf. The 29 merges of 30 values give the rarest ones 29
    // bits.
    while (counts.size() < 30)
        counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    Bytes input;
    for (std::size_t v = 0; v < counts.size(); ++v)
        input.insert(input.end(), counts[v], std::uint8_t(200 + v));
    std::shuffle(input.begin(), input.end(), std::mt19937(3));

    const Bytes backup = kv::backup::encodeBytes(input);
    // The offsets read below exist only in the compressed form.
    ASSERT_EQ(backup[2], '3');
    // The low byte of the count is enough here, as 30 fits in it.
    const int pairs = backup[9];
    int longest = 0;
    for (int i = 0; i < pairs; ++i)
        longest = std::max<int>(longest, backup[11 + 2 * i + 1]);
    EXPECT_EQ(longest, 29);
    Bytes plain;
    ASSERT_TRUE(kv::backup::decodeBytes(backup, plain));
    EXPECT_EQ(plain, input);
}

TEST(BackupCoder, ProgressRisesThroughEachPhaseToOneHundred)
{
    Bytes input(3 << 20);
    std::mt19937 rng(1);
    // The literal has 14 characters without its closing zero, matching the remainder.
    for (auto& b : input)
        b = std::uint8_t("etaoin shrdlu\n"[rng() % 14]);

    std::vector<int> seen;
    const auto record = [&](int p) { seen.push_back(p); };
    // Sorted and without equal neighbours together mean strictly rising. Each pair asks for at
    // least one value strictly between its bounds, so a phase that jumps straight from start to
    // end fails.
    const auto check = [&](std::initializer_list<std::pair<int, int>> phases) {
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a value repeated";
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        for (auto [from, to] : phases)
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int p) { return p > from && p < to; }))
                << "nothing between " << from << " and " << to;
    };

    const Bytes backup = kv::backup::encodeBytes(input, record);
    check({{0, 7}, {7, 12}, {12, 100}});
    // Without this the decoder's first 0 would follow the encoder's 100 and the order check would
    // fail.
    seen.clear();
    Bytes plain;
    ASSERT_TRUE(kv::backup::decodeBytes(backup, plain, record));
    check({{0, 89}, {89, 100}});
}

namespace {
// A damaged backup and the error the decoder must give for it.
struct Rejection {
    const char* name;
    Bytes backup;
    CoderError error;
};

// "aabc": a=0 b=11 c=10, checksum 01, 6 data bits in one byte
const Bytes kAabc = cat(kCompressedHead, {0x01, 4, 0, 0, 0, 3, 0, 0x61, 1, 0x62, 2, 0x63, 2, 0x0E, 0x1C});

// Overwrites without changing the size, so `at` plus the number of new bytes must not go past the
// end of `b`.
Bytes with(Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), b.begin() + at);
    return b;
}

// Cuts kAabc after `n` of its 19 bytes: the fixed header ends at 11, the pairs at 17 and the code
// table at 18.
Bytes head(std::size_t n) { return Bytes(kAabc.begin(), kAabc.begin() + n); }
} // namespace

TEST(BackupCoder, RejectsBadBackupsWithTheirMessage)
{
    // In kAabc the checksum is at 4, the length at 5, the count at 9, the pairs from 11, the code
    // table at 17 and the data at 18. Table byte 0b00100 reads, lowest bit first, as a=0 b=01
    // c=00, so a begins both others; 0x1E gives b and c the same 11. Length 9 needs at least 9
    // bits and one data byte has 8. Length 8 could fit by that measure, but the bits run out after
    // aabcaa. Data 0x1D decodes to cbca, whose checksum is 3 instead of 1.
    const std::vector<Rejection> cases = {
        {"empty file", {}, CoderError::BadIdentification},
        {"shorter than the identification", text("HE3"), CoderError::BadIdentification},
        {"unknown third character", text("HE1\rabcdefghijk"), CoderError::BadIdentification},
        {"fourth byte not 13", text("HE3\nabcdefghijk"), CoderError::BadIdentification},
        {"some other file", text("PK\3\4 not a backup at all"), CoderError::BadIdentification},
        {"zeros", Bytes(64, 0), CoderError::BadIdentification},
        {"ends inside the header", head(9), CoderError::Truncated},
        {"negative length", with(kAabc, 5, {0xFF, 0xFF, 0xFF, 0xFF}), CoderError::BadHeader},
        {"negative S", with(kAabc, 9, {0xFF, 0xFF}), CoderError::BadHeader},
        {"S above 256", with(kAabc, 9, {0x01, 0x01}), CoderError::BadHeader},
        {"ends inside the pairs", head(15), CoderError::Truncated},
        {"pairs out of order", with(kAabc, 11, {0x62, 2, 0x61, 1}), CoderError::BadHeader},
        {"value twice", with(kAabc, 13, {0x61}), CoderError::BadHeader},
        {"code length 0", with(kAabc, 12, {0}), CoderError::BadHeader},
        {"ends inside the code table", head(17), CoderError::Truncated},
        {"code is a prefix of another", with(kAabc, 17, {0b00100}), CoderError::BadHeader},
        {"two equal codes", with(kAabc, 17, {0x1E}), CoderError::BadHeader},
        {"length the data cannot hold", with(kAabc, 5, {9, 0, 0, 0}), CoderError::Truncated},
        {"huge length", with(kAabc, 5, {0xFF, 0xFF, 0xFF, 0x7F}), CoderError::Truncated},
        {"data ends early", with(kAabc, 5, {8, 0, 0, 0}), CoderError::Truncated},
        {"no data section", head(18), CoderError::Truncated},
        {"code leads nowhere", cat(kCompressedHead, {0, 2, 0, 0, 0, 1, 0, 0x61, 1, 0x00, 0x02}),
         CoderError::BadCode},
        {"bytes but no codes", cat(kCompressedHead, {0, 1, 0, 0, 0, 0, 0, 0}), CoderError::BadCode},
        {"checksum byte changed", with(kAabc, 4, {0x02}), CoderError::ChecksumMismatch},
        {"one data bit flipped", with(kAabc, 18, {0x1D}), CoderError::ChecksumMismatch},
        {"empty with a checksum", cat(kCompressedHead, {7, 0, 0, 0, 0, 0, 0}), CoderError::ChecksumMismatch},
    };
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that the check for an empty result shows the decoder really
        // cleared it.
        Bytes plain{1, 2, 3};
        int last = -1;
        const auto status = kv::backup::decodeBytes(c.backup, plain, [&](int p) { last = p; });
        EXPECT_EQ(status.error, c.error);
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(status.message.empty());
        EXPECT_TRUE(plain.empty());
        // A failed decode must not end by reporting completion; -1 remains where no progress was
        // reported at all.
        EXPECT_NE(last, 100);
    }
}

TEST(BackupCoder, RejectionMessagesAreTheOperatorTexts)
{
    // The texts are compared in full, so a changed wording in the decoder has to be changed here
    // as well.
    Bytes plain;
    EXPECT_EQ(kv::backup::decodeBytes(text("HE5\rxxxxxxx"), plain).message,
              "The data either was not compressed with HE3 or is corrupt (identification string not found)");
    EXPECT_EQ(kv::backup::decodeBytes(with(kAabc, 4, {0x02}), plain).message,
              "The data might be corrupted (checksum did not match expected value)");
}
