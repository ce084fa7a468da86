// The coder as a stream: the input is read twice (count, then code) and the backup is
// decoded piece by piece, so memory stays a few MiB whatever the file's size.

#include "CoderInternal.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

namespace kv::backup {

namespace {
constexpr std::size_t kChunk = 1 << 20;

CoderStatus fileFailure(int err)
{
    // The message is the number on its own line, then the system's text for it; systemError keeps
    // the bare number.
    CoderStatus s;
    s.error = CoderError::FileError;
    s.systemError = err;
    s.message = std::to_string(err) + "\n" + std::generic_category().message(err);
    return s;
}

// Fills `buf` as far as the source goes; gives the bytes read.
std::size_t readFull(ByteSource& in, std::uint8_t* buf, std::size_t n)
{
    std::size_t have = 0;
    // A source may give fewer bytes than asked for; only a zero read counts as its end. So a
    // result below `n` tells the caller that the input is finished.
    while (have < n) {
        const std::size_t got = in.read({buf + have, n - have});
        if (got == 0)
            break;
        have += got;
    }
    return have;
}
} // namespace

CoderStatus encodeStream(ByteSource& in, ByteSink& out, const ProgressFn& progress)
{
    using namespace detail;
    ProgressReporter reporter(progress);
    try {
        std::vector<std::uint8_t> buf(kChunk);
        reporter.report(0);
        ByteStats stats;
        const std::uint64_t hint = in.sizeHint();
        for (;;) {
            const std::size_t got = in.read(buf);
            if (got == 0)
                break;
            stats.add({buf.data(), got});
            // A hint smaller than the input would put the count above the total, so the total is
            // raised to at least the bytes counted so far.
            reporter.phase(0, 12, stats.size(), std::max(hint, stats.size()));
        }
        const std::uint64_t n = stats.size();
        const EncodePlan plan = planEncoding(stats);
        // The plan needs the whole input counted and its header goes out before the data, hence
        // the return to the start.
        in.rewind();

        // The second reading must be the first one again, or the header would lie.
        ByteStats again;
        if (!plan.compressed) {
            out.write(kStoredHeader);
            for (;;) {
                const std::size_t got = in.read(buf);
                if (got == 0)
                    break;
                again.add({buf.data(), got});
                out.write({buf.data(), got});
                reporter.phase(12, 99, again.size(), n);
            }
        } else {
            out.write(plan.head);
            BitPacker packer(plan.book);
            std::vector<std::uint8_t> packed(packer.roomFor(kChunk));
            for (;;) {
                const std::size_t got = in.read(buf);
                if (got == 0)
                    break;
                again.add({buf.data(), got});
                out.write({packed.data(), packer.pack({buf.data(), got}, packed.data())});
                reporter.phase(12, 99, again.size(), n);
            }
            out.write({packed.data(), packer.finish(packed.data())});
        }
        // Checked only after the sink has been given everything, so the output of a failed call
        // must be thrown away. An input that grew by one byte between the readings fails here on
        // its size, with EAGAIN.
        if (again.size() != n || again.checksum() != stats.checksum() || again.counts() != stats.counts())
            return fileFailure(EAGAIN);
    } catch (const StreamError& e) {
        return fileFailure(e.systemError);
    }
    reporter.report(99);
    return {};
}

CoderStatus decodeStream(ByteSource& in, ByteSink& out, const ProgressFn& progress)
{
    using namespace detail;
    ProgressReporter reporter(progress);
    try {
        // The window of backup bytes in hand; the header is read whole first.
        std::vector<std::uint8_t> window(std::max(kChunk, kMaxHeaderSize) + DataDecoder::kLookahead);
        // Four bytes decide the form; a stored backup has no further header and is copied from the
        // fifth byte on.
        std::size_t have = readFull(in, window.data(), 4);
        const std::uint8_t* w = window.data();
        if (have < 4 || w[0] != 'H' || w[1] != 'E' || w[3] != 13 || (w[2] != '0' && w[2] != '3'))
            return decoderFailure(CoderError::BadIdentification);
        if (w[2] == '0') {
            for (;;) {
                const std::size_t got = in.read(window);
                if (got == 0)
                    break;
                out.write({window.data(), got});
            }
            reporter.report(99);
            return {};
        }
        DecodeTables tables;
        for (;;) {
            const HeaderResult h = readHeader({window.data(), have}, tables);
            if (h.error == CoderError::None)
                break;
            // Truncated together with a larger needBytes is a request, not a failure: the header
            // is parsed anew once those bytes are there. With 3 pairs it asks for 6 bytes after
            // the fixed part, then for the code table.
            if (h.error != CoderError::Truncated || h.needBytes <= have)
                return decoderFailure(h.error);
            // Only the missing bytes are read, so the window ends with the header and the first
            // pass of the decoding loop has to refill.
            const std::size_t got = readFull(in, window.data() + have, h.needBytes - have);
            if (got < h.needBytes - have)
                return decoderFailure(CoderError::Truncated);
            have += got;
        }
        const std::uint64_t n = tables.length;
        if (n != 0 && tables.pairs == 0)
            return decoderFailure(CoderError::BadCode);
        reporter.report(0);

        const DataDecoder decoder(tables);
        // Eight spare bytes: the decoder stores whole words and can touch bytes past the last
        // value.
        std::vector<std::uint8_t> plain(kChunk + 8);
        std::size_t start = tables.headerBytes; // first unused byte of the window
        std::uint64_t bitPos = 0; // from `start`
        bool last = false;
        std::uint64_t done = 0;
        std::uint8_t sum = 0;
        while (done < n) {
            // Keep the window full, the unused bytes moved to its front.
            const std::size_t skip = static_cast<std::size_t>(bitPos >> 3);
            if (!last && have - start - skip < window.size() / 2) {
                // Used bytes are dropped, but the bits used in the next byte stay counted: bitPos
                // 8005 gives skip 1000 and leaves 5. `have` must shrink before `start` is cleared.
                std::memmove(window.data(), window.data() + start + skip, have - start - skip);
                have -= start + skip;
                start = 0;
                bitPos &= 7;
                const std::size_t got = readFull(in, window.data() + have, window.size() - have);
                have += got;
                // A source that ends exactly at the window's end is noticed one refill later, when
                // nothing more comes. Until `last` is set the decoder holds back its lookahead
                // bytes.
                last = have < window.size();
            }
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, n - done));
            CoderError error = CoderError::None;
            const std::size_t got =
                decoder.run(window.data() + start, have - start, last, bitPos, plain.data(), want, error);
            if (error != CoderError::None)
                return decoderFailure(error);
            // No value and no more input: without this the loop would never end.
            if (got == 0 && last)
                return decoderFailure(CoderError::Truncated);
            sum ^= xorOf({plain.data(), got});
            out.write({plain.data(), got});
            done += got;
            reporter.phase(0, 89, done, n);
        }
        // The sum is complete only now, with every value already written; after a mismatch the
        // caller has to discard the output.
        if (sum != tables.checksum)
            return decoderFailure(CoderError::ChecksumMismatch);
    } catch (const StreamError& e) {
        return fileFailure(e.systemError);
    }
    reporter.report(99);
    return {};
}

} // namespace kv::backup
