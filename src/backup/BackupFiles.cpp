/*
 * Runs files through the streaming coder and gets results onto disk by a single rename, so a
 * target is never seen half written. The source and a temporary beside the target are wrapped as
 * FileSource and FileSink, the coder pumps bytes between them, and commit() then renames the
 * temporary; decodeInto stops before that step and leaves it to its caller. Returning early
 * destroys the LockedTemporary, which unlinks its file. The lock it holds is what
 * removeStaleTemporaries tests to tell a running writer from a leftover. Failures travel as errno
 * values and become a CoderStatus at the end.
 */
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

// Owns one descriptor and closes it at scope end, which covers the early returns below. Copying is
// barred because two owners would close the same number twice; a negative value, from a failed
// open, is left alone.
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

// Gives 0 or errno. One write() may take fewer bytes than asked, so the pointer and the rest move
// on by what was really taken until nothing is left; a call broken by a signal is repeated.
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
    // A bare name such as "a.kve" has no parent part and means the current folder, while
    // "Backup/a.kve" gives "Backup".
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// Borrows the descriptor: the Fd that opened it must outlive this object.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd) : m_fd(fd)
    {
        // If the size can't be read, or is 0, m_size stays 0, which sizeHint() passes on as
        // unknown.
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
        // Needs a seekable file; on a pipe the seek fails and the coder's second reading ends in a
        // StreamError.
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

// ENOENT means a missing source only while the source is being opened. With error 2 that gives
// "2\nSource file does not exist"; the same number from making the temporary in a missing folder
// becomes a FileError with the system's text.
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

// Moves the specific reason into detail and puts the general text in message; error and
// systemError stay as they were.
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

LockedTemporary::LockedTemporary(const std::filesystem::path& base)
{
    m_name = base.string() + ".XXXXXX" + kTemporarySuffix;
    // mkostemps fills in the six X's inside m_name itself and has to be told how many characters
    // follow them, here the 6 of ".kvtmp".
    m_fd = ::mkostemps(m_name.data(), static_cast<int>(std::strlen(kTemporarySuffix)), O_CLOEXEC);
    if (m_fd < 0) {
        m_err = errno;
        // An empty name tells the destructor there is no file to unlink.
        m_name.clear();
        return;
    }
    ::flock(m_fd, LOCK_EX | LOCK_NB); // a fresh file: nobody else can hold it yet
}

LockedTemporary::~LockedTemporary()
{
    // Removed before the lock goes, so no clean-up can take a file that is still named.
    if (!m_committed && !m_name.empty())
        ::unlink(m_name.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
}

void LockedTemporary::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // The name is kept, so the destructor still removes the file, but ok() is now false and
    // commit() gives EBADF.
    m_fd = -1;
}

int LockedTemporary::commit(const std::filesystem::path& target)
{
    if (m_fd < 0)
        return m_err ? m_err : EBADF;
    // Contents go to disk before the rename; otherwise a power loss could leave the target's name
    // on a file with missing data.
    if (::fsync(m_fd) != 0)
        return errno;
    if (::rename(m_name.c_str(), target.c_str()) != 0)
        return errno;
    // Set as soon as the rename succeeds, whatever the folder flush gives: the temporary name is
    // gone and the destructor must not unlink it.
    m_committed = true;
    const int err = syncFolderOf(target);
    ::close(m_fd);
    m_fd = -1;
    return err;
}

int removeStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    const std::string suffix = kTemporarySuffix;
    int removed = 0;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const auto& entry = *it;
        const std::string name = entry.path().filename().string();
        // Something must stand before the suffix, so a file named just ".kvtmp" is passed over. An
        // empty prefix matches any name.
        if (name.size() <= suffix.size()
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0
            || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps the open from hanging on a named
        // pipe; the check below then lets regular files alone through.
        Fd fd(::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A live writer holds its lock until the file is renamed or removed.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    // syncFolderOf flushes the parent of its argument, so "Backup/." is passed to have "Backup"
    // itself flushed.
    if (removed > 0)
        syncFolderOf(folder / ".");
    return removed;
}

CoderStatus encodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                       const ProgressFn& progress)
{
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return encodeFailure(errno, true);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return encodeFailure(errno, true);
    // A directory can be opened for reading, so it is turned away here, before a temporary is
    // made.
    if (S_ISDIR(st.st_mode))
        return encodeFailure(EISDIR, true);
    detail::ProgressReporter reporter(progress);
    // Named after the target and so in the same folder, which keeps the rename within one file
    // system.
    LockedTemporary out(target);
    if (!out.ok())
        return encodeFailure(out.error(), false);
    FileSource src(in.get());
    FileSink sink(out.fd());
    int err = 0;
    try {
        // Held at 99 because the flush and rename are still to come; 100 is reported after
        // commit() has succeeded.
        const CoderStatus coded = encodeStream(src, sink, [&](int p) { reporter.report(std::min(p, 99)); });
        if (!coded)
            return coded;
        err = out.commit(target);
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

// Flushes the result but doesn't rename it, leaving `out` open and locked for the caller to commit
// or drop.
CoderStatus decodeInto(const std::filesystem::path& source, LockedTemporary& out, const ProgressFn& progress)
{
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return decodeFileFailure(errno, true);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return decodeFileFailure(errno, true);
    if (S_ISDIR(st.st_mode))
        return decodeFileFailure(EISDIR, true);
    if (!out.ok())
        return decodeFileFailure(out.error(), false);
    detail::ProgressReporter reporter(progress);
    FileSource src(in.get());
    FileSink sink(out.fd());
    int err = 0;
    try {
        CoderStatus decoded = decodeStream(src, sink, [&](int p) { reporter.report(std::min(p, 99)); });
        if (!decoded) {
            // A FileError carries an errno, so its status is rebuilt from that number: detail
            // becomes the system's text, and ENOMEDIUM turns into DriveNotReady. Other errors keep
            // the decoder's own message as detail.
            if (decoded.error == CoderError::FileError)
                return decodeFileFailure(decoded.systemError, false);
            return decodeFailure(std::move(decoded));
        }
        if (::fsync(out.fd()) != 0)
            err = errno;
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

CoderStatus decodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                       const ProgressFn& progress)
{
    {
        // The source is checked before a temporary is made beside the target.
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0)
            return decodeFileFailure(errno, true);
    }
    LockedTemporary out(target);
    CoderStatus st = decodeInto(source, out, [&](int p) {
        if (p < 100 && progress) // 100 only once the target is in place
            progress(p);
    });
    if (!st)
        return st;
    if (const int err = out.commit(target))
        return decodeFileFailure(err, false);
    if (progress)
        progress(100);
    return {};
}

} // namespace kv::backup
