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
    explicit Temporary(const std::filesystem::path& target) : target_(target)
    {
        name_ = target.string() + "." + std::string("XXXXXX") + kTemporarySuffix;
        fd_ = ::mkostemps(name_.data(), static_cast<int>(std::strlen(kTemporarySuffix)), O_CLOEXEC);
        if (fd_ < 0) {
            err_ = errno;
            return;
        }
        created_ = true;
        ::flock(fd_, LOCK_EX | LOCK_NB); // tells a clean-up at start that it is in use
    }
    ~Temporary()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (created_ && !committed_)
            ::unlink(name_.c_str());
    }
    int fd() const { return fd_; }
    int error() const { return err_; }
    // Flushes the file, renames it over the target and flushes the folder.
    int commit()
    {
        if (::fsync(fd_) != 0)
            return errno;
        if (::close(fd_) != 0) {
            fd_ = -1;
            return errno;
        }
        fd_ = -1;
        if (::rename(name_.c_str(), target_.c_str()) != 0)
            return errno;
        committed_ = true;
        return syncFolderOf(target_);
    }

private:
    std::filesystem::path target_;
    std::string name_;
    int fd_ = -1;
    int err_ = 0;
    bool created_ = false;
    bool committed_ = false;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : fd_(fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0)
            size_ = static_cast<std::uint64_t>(st.st_size);
    }
    std::size_t read(std::span<std::uint8_t> buf) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_, buf.data(), buf.size());
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throw StreamError(errno);
        }
    }
    void rewind() override
    {
        if (::lseek(fd_, 0, SEEK_SET) != 0)
            throw StreamError(errno);
    }
    std::uint64_t sizeHint() const override { return size_; }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    void write(std::span<const std::uint8_t> bytes) override
    {
        if (const int err = writeAll(fd_, bytes.data(), bytes.size()))
            throw StreamError(err);
    }

private:
    int fd_;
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
