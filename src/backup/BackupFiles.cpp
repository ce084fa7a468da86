#include "CoderInternal.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace kv::backup {

namespace {

std::string describe(int err) { return std::generic_category().message(err); }

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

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

constexpr std::size_t kChunk = 1 << 20; // the most of a file held at once

// Folder of `path` flushed to disk, so a rename in it survives a power loss.
int syncFolderOf(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// A new file beside `target`, named "<target>.XXXXXX.kvtmp" so a leftover is recognised,
// locked while it is written; removed unless committed.
class Temporary {
public:
    explicit Temporary(const std::filesystem::path& target) : m_target(target)
    {
        m_name = target.string() + "." + std::string("XXXXXX") + kTemporarySuffix;
        m_fd = ::mkostemps(m_name.data(), static_cast<int>(std::strlen(kTemporarySuffix)), O_CLOEXEC);
        if (m_fd < 0) {
            m_err = errno;
            return;
        }
        m_created = true;
        ::flock(m_fd, LOCK_EX | LOCK_NB); // tells a clean-up at start that it is in use
    }
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_committed)
            ::unlink(m_name.c_str());
    }
    int fd() const { return m_fd; }
    int error() const { return m_err; }
    // Flushes the file, renames it over the target and flushes the folder.
    int commit()
    {
        if (::fsync(m_fd) != 0)
            return errno;
        if (::close(m_fd) != 0) {
            m_fd = -1;
            return errno;
        }
        m_fd = -1;
        if (::rename(m_name.c_str(), m_target.c_str()) != 0)
            return errno;
        m_committed = true;
        return syncFolderOf(m_target);
    }

private:
    std::filesystem::path m_target;
    std::string m_name;
    int m_fd = -1;
    int m_err = 0;
    bool m_created = false;
    bool m_committed = false;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : m_fd(fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0)
            m_size = static_cast<std::uint64_t>(st.st_size);
    }
    std::size_t read(std::span<std::uint8_t> buf) override
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, buf.data(), buf.size());
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throw StreamError(errno);
        }
    }
    void rewind() override
    {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            throw StreamError(errno);
    }
    std::uint64_t sizeHint() const override { return m_size; }

private:
    int m_fd;
    std::uint64_t m_size = 0;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(int fd) : m_fd(fd) {}
    void write(std::span<const std::uint8_t> bytes) override
    {
        if (const int err = writeAll(m_fd, bytes.data(), bytes.size()))
            throw StreamError(err);
    }

private:
    int m_fd;
};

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
        : err == ENOMEDIUM                   ? CoderError::DriveNotReady
                                             : CoderError::FileError;
    s.systemError = err;
    s.message = describe(err);
    return decodeFailure(s);
}

} // namespace

CoderStatus encodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                       const ProgressFn& progress)
{
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return encodeFailure(errno, true);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return encodeFailure(errno, true);
    if (S_ISDIR(st.st_mode))
        return encodeFailure(EISDIR, true);
    detail::ProgressReporter reporter(progress);
    Temporary out(target);
    if (out.fd() < 0)
        return encodeFailure(out.error(), false);
    FileSource src(in.get());
    FileSink sink(out.fd());
    int err = 0;
    try {
        const CoderStatus coded = encodeStream(src, sink, [&](int p) { reporter.report(std::min(p, 99)); });
        if (!coded)
            return coded;
        err = out.commit();
    } catch (const StreamError& e) {
        err = e.systemError;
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
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return decodeFileFailure(errno, true);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return decodeFileFailure(errno, true);
    if (S_ISDIR(st.st_mode))
        return decodeFileFailure(EISDIR, true);
    detail::ProgressReporter reporter(progress);
    Temporary out(target);
    if (out.fd() < 0)
        return decodeFileFailure(out.error(), false);
    FileSource src(in.get());
    FileSink sink(out.fd());
    int err = 0;
    try {
        CoderStatus decoded = decodeStream(src, sink, [&](int p) { reporter.report(std::min(p, 99)); });
        if (!decoded) {
            if (decoded.error == CoderError::FileError)
                return decodeFileFailure(decoded.systemError, false);
            return decodeFailure(std::move(decoded));
        }
        err = out.commit();
    } catch (const StreamError& e) {
        err = e.systemError;
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    if (err)
        return decodeFileFailure(err, false);
    reporter.report(100);
    return {};
}

} // namespace kv::backup
