#include "CoderInternal.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace kv::backup {

namespace {

std::string describe(int err) { return std::generic_category().message(err); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Reads the whole file; returns 0 or an errno value.
int readWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& out)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    try {
        out.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
        std::size_t have = 0;
        for (;;) {
            if (have == out.size())
                out.resize(out.size() + 65536); // a file still growing, or a pipe
            const ssize_t got = ::read(fd.get(), out.data() + have, out.size() - have);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (got == 0)
                break;
            have += static_cast<std::size_t>(got);
        }
        out.resize(have);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (const std::length_error&) {
        return ENOMEM;
    }
    return 0;
}

int writeAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t put = ::write(fd, p, std::min<std::size_t>(n, std::size_t{1} << 30));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return 0;
}

// Writes head + body under a temporary name next to `target`, flushes it and
// renames it over the target, so the target is either the old file or the
// complete new one. Returns 0 or an errno value.
int writeInPlace(const std::filesystem::path& target, std::span<const std::uint8_t> head,
                 std::span<const std::uint8_t> body)
{
    std::string name = target.string() + ".XXXXXX";
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    int err = writeAll(fd.get(), head.data(), head.size());
    if (err == 0)
        err = writeAll(fd.get(), body.data(), body.size());
    if (err == 0 && ::fsync(fd.get()) != 0)
        err = errno;
    if (::close(fd.release()) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(name.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(name.c_str());
    return err;
}

CoderStatus encodeFailure(int err, bool readingSource)
{
    CoderStatus s;
    s.systemError = err;
    if (readingSource && err == ENOENT) {
        s.error = CoderError::SourceMissing;
        s.message = std::to_string(err) + "\n" + messages::kSourceMissing;
    } else if (err == ENOMEDIUM) {
        s.error = CoderError::DriveNotReady;
        s.message = std::string(messages::kNoDisk) + "\n" + describe(err);
    } else {
        s.error = CoderError::FileError;
        s.message = std::to_string(err) + "\n" + describe(err);
    }
    return s;
}

CoderStatus decodeFailure(CoderStatus reason)
{
    reason.detail = reason.message;
    reason.message = messages::kUnableToGetBackup;
    return reason;
}

CoderStatus decodeFileFailure(int err, bool readingSource)
{
    CoderStatus s;
    s.error = readingSource && err == ENOENT ? CoderError::SourceMissing
              : err == ENOMEDIUM             ? CoderError::DriveNotReady
                                             : CoderError::FileError;
    s.systemError = err;
    s.message = describe(err);
    return decodeFailure(s);
}

} // namespace

CoderStatus encodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                       const ProgressFn& progress)
{
    std::vector<std::uint8_t> input;
    if (const int err = readWhole(source, input))
        return encodeFailure(err, true);
    detail::ProgressReporter reporter(progress);
    std::vector<std::uint8_t> packed;
    int err = 0;
    try {
        if (detail::encodeCompressed(input, packed, reporter))
            err = writeInPlace(target, packed, {});
        else
            err = writeInPlace(target, detail::kStoredHeader, input);
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    if (err)
        return encodeFailure(err, false);
    reporter.report(100);
    return {};
}

CoderStatus decodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                       const ProgressFn& progress)
{
    std::vector<std::uint8_t> backup;
    if (const int err = readWhole(source, backup))
        return decodeFileFailure(err, true);
    detail::ProgressReporter reporter(progress);
    std::vector<std::uint8_t> plain;
    bool stored = false;
    int err = 0;
    try {
        CoderStatus status = detail::decodeInto(backup, plain, stored, reporter);
        if (!status)
            return decodeFailure(std::move(status));
        err = stored ? writeInPlace(target, {}, std::span(backup).subspan(4)) : writeInPlace(target, {}, plain);
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    if (err)
        return decodeFileFailure(err, false);
    reporter.report(100);
    return {};
}

} // namespace kv::backup
