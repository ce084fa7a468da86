/*
 * Runs the file coder on real files, with a temporary directory created before each test and
 * removed after it. Tests write their inputs as raw bytes, call encodeFile and decodeFile, then
 * compare the status, the bytes read back and the sorted names in the directory. That list of
 * names shows whether a finished or failed call left a temporary behind. The last two tests go
 * further: one starts the command-line tool through the shell, the other checks how abandoned
 * temporaries are told from locked ones.
 */
#include "BackupCoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>

namespace fs = std::filesystem;
using kv::backup::CoderError;
using Bytes = std::vector<std::uint8_t>;

namespace {

class BackupFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "kv-backup-XXXXXX").string();
        // mkdtemp replaces the six X in the buffer itself, so tmpl holds the real name only after
        // this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    static void write(const fs::path& p, const Bytes& b)
    {
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before the coder opens it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    static Bytes read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        // A file that cannot be opened comes back as empty bytes, not as an error.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }

    fs::path dir;
};

// The generator has a constant seed, so equal lengths give equal bytes and a shorter sample is a
// prefix of a longer one. The index runs from 0 to 47 over the 48 characters of the text, which
// leaves out its closing zero byte.
Bytes sample(std::size_t n)
{
    Bytes b(n);
    std::mt19937 rng(5);
    for (auto& x : b)
        x = std::uint8_t("INSERT INTO Reciepts VALUES (1, '101 A', 2500);\n"[rng() % 48]);
    return b;
}

} // namespace

TEST_F(BackupFiles, EncodeThenDecodeGivesTheFileBackAndLeavesNoTemporaries)
{
    const Bytes db = sample(300000);
    write(dir / "kve.mdb", db);
    write(dir / "kve.kve", Bytes(10, 'o')); // an older backup is replaced

    // No percentage is -1, so a callback that is never called fails the check for 100.
    int last = -1;
    ASSERT_TRUE(kv::backup::encodeFile(dir / "kve.mdb", dir / "kve.kve", [&](int p) { last = p; }));
    EXPECT_EQ(last, 100);
    EXPECT_EQ(read(dir / "kve.kve"), kv::backup::encodeBytes(db));

    last = -1;
    ASSERT_TRUE(kv::backup::decodeFile(dir / "kve.kve", dir / "restored", [&](int p) { last = p; }));
    EXPECT_EQ(last, 100);
    EXPECT_EQ(read(dir / "restored"), db);
    EXPECT_EQ(names(), (std::vector<std::string>{"kve.kve", "kve.mdb", "restored"}));
}

TEST_F(BackupFiles, StoredFormGoesThroughFilesToo)
{
    write(dir / "empty", {});
    write(dir / "same", Bytes(5000, 0x55));
    for (const char* name : {"empty", "same"}) {
        ASSERT_TRUE(kv::backup::encodeFile(dir / name, dir / "b"));
        ASSERT_TRUE(kv::backup::decodeFile(dir / "b", dir / "p"));
        EXPECT_EQ(read(dir / "p"), read(dir / name)) << name;
    }
}

TEST_F(BackupFiles, EncodeReportsAMissingSourceAndAMissingFolder)
{
    auto status = kv::backup::encodeFile(dir / "kve.mdb", dir / "kve.kve");
    EXPECT_EQ(status.error, CoderError::SourceMissing);
    EXPECT_EQ(status.message, "2\nSource file does not exist");

    write(dir / "kve.mdb", sample(100));
    // With the source present the failure moves to the target: the error changes from
    // SourceMissing to FileError, though both messages carry errno 2.
    status = kv::backup::encodeFile(dir / "kve.mdb", dir / "no such folder" / "kve.kve");
    EXPECT_EQ(status.error, CoderError::FileError);
    EXPECT_EQ(status.message, "2\nNo such file or directory");
    EXPECT_EQ(names(), std::vector<std::string>{"kve.mdb"});
}

TEST_F(BackupFiles, FailedDecodeLeavesTheTargetAlone)
{
    const Bytes current = sample(1000);
    write(dir / "kve.mdb", current);
    Bytes backup = kv::backup::encodeBytes(sample(5000));
    // One flipped bit behind the first four bytes leaves the identification intact, so decoding
    // fails at the checksum instead.
    backup[4] ^= 1;
    write(dir / "bad.kve", backup);
    write(dir / "notes.txt", sample(200));

    const struct {
        const char* source;
        CoderError error;
        const char* detail;
    } cases[] = {
        {"bad.kve", CoderError::ChecksumMismatch, kv::backup::messages::kChecksumMismatch},
        {"notes.txt", CoderError::BadIdentification, kv::backup::messages::kBadIdentification},
        {"missing.kve", CoderError::SourceMissing, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto status = kv::backup::decodeFile(dir / c.source, dir / "kve.mdb");
        EXPECT_EQ(status.error, c.error);
        // The message is the same whatever went wrong; the cause is told by error and detail.
        EXPECT_EQ(status.message, "Unable to get the backup file please choose the drive properly");
        EXPECT_EQ(status.detail, c.detail);
    }
    EXPECT_EQ(read(dir / "kve.mdb"), current);
    EXPECT_EQ(names(), (std::vector<std::string>{"bad.kve", "kve.mdb", "notes.txt"}));
}

TEST_F(BackupFiles, CommandLineToolCodesFilesAndFailsWithTheMessage)
{
    write(dir / "in", sample(20000));
    const std::string tool = KV_BACKUP_CODER_TOOL;
    const auto run = [&](const std::string& args) {
        const int rc = std::system((tool + " " + args + " 2>" + (dir / "err").string()).c_str());
        // A tool ended by a signal gives -1, which matches none of the expected statuses.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    const std::string d = dir.string() + "/";

    EXPECT_EQ(run("encode " + d + "in " + d + "in.kve"), 0);
    EXPECT_EQ(run("decode " + d + "in.kve " + d + "out"), 0);
    EXPECT_EQ(read(dir / "out"), read(dir / "in"));

    EXPECT_EQ(run("decode " + d + "in " + d + "out2"), 1);
    const Bytes err = read(dir / "err");
    EXPECT_EQ(std::string(err.begin(), err.end()),
              std::string("Unable to get the backup file please choose the drive properly\n")
                  + kv::backup::messages::kBadIdentification + "\n");
    EXPECT_FALSE(fs::exists(dir / "out2"));

    // Leaving out the target gives status 2, told apart from the 1 of a failed decode.
    EXPECT_EQ(run("encode " + d + "in"), 2);
}

// At start only temporaries nobody writes any more go: a live one is locked by its writer.
TEST_F(BackupFiles, StaleTemporariesGoLiveOnesAndOtherFilesStay)
{
    write(dir / "20261201.kve", {1});
    write(dir / "20261201.kve.Ab12Cd.kvtmp", {2});
    write(dir / "kve.kve.Ef34Gh.kvtmp", {3});
    write(dir / "notes.kvtmp.txt", {4});
    kv::backup::LockedTemporary live(dir / "20261202.kve");
    ASSERT_TRUE(live.ok());
    const std::string liveName = fs::path(live.path()).filename().string();

    EXPECT_EQ(kv::backup::removeStaleTemporaries(dir, "kve.kve."), 1); // only that target's
    // The live temporary is locked and notes.kvtmp.txt does not end in .kvtmp, so just
    // 20261201.kve.Ab12Cd.kvtmp goes.
    EXPECT_EQ(kv::backup::removeStaleTemporaries(dir), 1);
    std::vector<std::string> left = names();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"20261201.kve", liveName, "notes.kvtmp.txt"}));
    EXPECT_EQ(kv::backup::removeStaleTemporaries(dir / "missing"), 0);
    // Once its writer is gone (crashed: the lock goes with the process) it is stale too.
    live.close();
    EXPECT_EQ(kv::backup::removeStaleTemporaries(dir), 1);
}
