#pragma once
// The backup coder: turns a whole file into the compressed backup format and back.
//
// Layout of a backup ("HE" files, all numbers little-endian):
//   stored form      'H' 'E' '0' 13, then the input bytes unchanged
//   compressed form  'H' 'E' '3' 13, xor checksum (1), input length (int32),
//                    S (int16), S pairs (byte value, code length), the code bits
//                    of every coded value in ascending order, then the data bits.
//   Bits are packed from the lowest bit of each byte upwards.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kv::backup {

// Percent done, 0 to 100. Called only when the value changes (so never twice
// with the same value), never decreasing, on the caller's thread from inside
// the coder. 100 comes once, last, and only when the work succeeded (for the
// file functions: once the target is in place).
//   encoding: 0-7 counting the bytes, 7-12 checksum, 12-99 writing the codes
//   decoding: 0-89 decoding the data, 89-99 checksum
// A backup in the stored form goes straight to 100 when decoded.
using ProgressFn = std::function<void(int percent)>;

enum class CoderError {
    None,
    SourceMissing, // the file to read does not exist
    DriveNotReady, // no medium in the drive (ENOMEDIUM)
    FileError, // any other failure reading or writing a file
    BadIdentification, // the file does not start like a backup
    ChecksumMismatch, // decoded bytes differ from the stored checksum
    Truncated, // the file ends before its stated contents
    BadHeader, // a length, count or code table that makes no sense
    BadCode, // data bits that do not lead to a byte value
};

struct CoderStatus {
    CoderError error = CoderError::None;
    int systemError = 0; // errno of the failed file operation, else 0
    std::string message; // the text to show the operator
    std::string detail; // decodeFile only: the decoder's own reason
    bool ok() const noexcept { return error == CoderError::None; }
    explicit operator bool() const noexcept { return ok(); }
};

namespace messages {
inline constexpr const char* kBadIdentification =
    "The data either was not compressed with HE3 or is corrupt (identification string not found)";
inline constexpr const char* kChecksumMismatch =
    "The data might be corrupted (checksum did not match expected value)";
inline constexpr const char* kTruncated = "The data is corrupt (the file ends before its stated contents)";
inline constexpr const char* kBadHeader = "The data is corrupt (a length, count or code table is not valid)";
inline constexpr const char* kBadCode = "The data is corrupt (a code does not lead to a byte value)";
inline constexpr const char* kUnableToGetBackup =
    "Unable to get the backup file please choose the drive properly";
inline constexpr const char* kSourceMissing = "Source file does not exist";
inline constexpr const char* kNoDisk =
    "There is no discette in drive A:\nPlease insert a disk to backup your data";
} // namespace messages

// Codes `input` into a backup. Never fails. Inputs longer than the compressed
// form's signed 32-bit length are kept in the stored form.
std::vector<std::uint8_t> encodeBytes(std::span<const std::uint8_t> input, const ProgressFn& progress = {});
// The same into `backup`, reusing its room (a caller coding many inputs keeps one
// vector); `input` may view `backup` itself, which is then replaced by the result.
void encodeBytes(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& backup,
                 const ProgressFn& progress = {});

// Decodes a backup into `output` (emptied on failure), reusing its room; `backup` may
// view `output` itself, which is then replaced by the result. The message of a failed
// status is the decoder's own (one of messages::kBadIdentification ... kBadCode).
// Output is never larger than eight times the backup, whatever the header says.
CoderStatus decodeBytes(std::span<const std::uint8_t> backup, std::vector<std::uint8_t>& output,
                        const ProgressFn& progress = {});

// Streams for the coder. read() fills up to buf.size() bytes and gives how many, 0 only
// at the end; rewind() starts again from the first byte (the encoder reads its input
// twice: once to count, once to code). Both throw StreamError on a failure.
struct StreamError {
    int systemError = 0; // errno
};
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(std::span<std::uint8_t> buf) = 0;
    virtual void rewind() = 0;
    virtual std::uint64_t sizeHint() const { return 0; } // for progress; 0 when unknown
};
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

// Temporaries of the coder and of the backups end in this, so a leftover can be told
// from a backup and removed.
inline constexpr const char* kTemporarySuffix = ".kvtmp";

// A new file "<base>.XXXXXX.kvtmp" (mode 0600), held open and locked (flock) for as long as
// this object lives, so a clean-up at start can tell it from a leftover. Removed when the
// object goes unless commit() renamed it.
class LockedTemporary {
public:
    explicit LockedTemporary(const std::filesystem::path& base);
    ~LockedTemporary();
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;

    bool ok() const { return m_fd >= 0; }
    int error() const { return m_err; } // errno when it could not be made
    int fd() const { return m_fd; }
    const std::string& path() const { return m_name; }
    // Closes the file and gives up its lock, keeping the name (for a file another component
    // opens next; the database's locks would go with any descriptor of it this process closes).
    void close();
    // Flushes the file to disk, renames it over `target` and flushes the folder: 0 or errno.
    // The lock is held until the rename is done.
    int commit(const std::filesystem::path& target);

private:
    std::string m_name;
    int m_fd = -1;
    int m_err = 0;
    bool m_committed = false;
};

// Removes every "<prefix>*.kvtmp" file of `folder` that no live process holds locked
// (temporaries left by a crash); gives how many went. A missing folder removes nothing.
int removeStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix = {});

// Decodes the backup `source` into `out` (an open, empty temporary), flushed to disk; the
// caller renames it into place. Messages as decodeFile.
CoderStatus decodeInto(const std::filesystem::path& source, LockedTemporary& out,
                       const ProgressFn& progress = {});

// The streaming coder: the same bytes as encodeBytes / decodeBytes, holding only a few
// MiB whatever the size. encodeStream fails (FileError, systemError EAGAIN) when the
// second reading differs from the first. Source and sink errors come back as FileError
// with their errno. Progress stops at 99; the caller gives 100.
CoderStatus encodeStream(ByteSource& in, ByteSink& out, const ProgressFn& progress = {});
CoderStatus decodeStream(ByteSource& in, ByteSink& out, const ProgressFn& progress = {});

// Codes `source` as a stream and puts the backup at `target` (written to a temporary
// name in the target's folder, flushed to disk and renamed into place, the folder
// flushed after, so an existing target is only replaced by a complete file). Failure messages:
//   source missing:  "<errno>\nSource file does not exist"            (SourceMissing)
//   no medium:       messages::kNoDisk + "\n" + system description   (DriveNotReady, a warning)
//   anything else:   "<errno>\n" + system description                (FileError)
CoderStatus encodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                       const ProgressFn& progress = {});

// Decodes the backup `source` as a stream and puts the result at `target`
// the same way. On any failure the target is untouched, message is
// messages::kUnableToGetBackup and detail says why.
CoderStatus decodeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                       const ProgressFn& progress = {});

} // namespace kv::backup
