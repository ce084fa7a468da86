// Backup coder throughput and memory on 64 MiB of dump-like text and 64 MiB of
// random bytes, next to gzip -1 and zstd -1 on the same files.
//   backup_coder_bench [--memory] [--runs N] [--big] [MiB] [work folder]
//   (default 64 MiB, 5 runs, files in /dev/shm or /tmp)
// In-memory MB/s is the best of N runs of the coder alone, by the clock and by the
// thread's CPU time (the machine is often shared: compare the CPU figures), next to
// zstd level 1 and zlib level 1 on the same bytes in the same process (libzstd and
// libz loaded at run time, when present), with the coder's ratio to zstd -1.
// The file rows run each program as a child process: wall time, and peak resident
// memory from wait4, read whole file to written whole file (ours includes its fsync).
// --memory leaves the file rows out; --big adds file rows for 1 GiB files.

#include "BackupCoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the children
// inherit the environment, PATH included.
extern char** environ;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

// Rates are in decimal megabytes while sizes are asked for in MiB: 64 MiB counts as 67.1 MB.
constexpr double kMB = 1e6;

// Lines like a database dump of the program's own tables.
Bytes dumpText(std::size_t size)
{
    static const char* first[] = {"Arun",   "Priya", "Rahul",  "Sneha", "Vikram", "Anjali",
                                  "Kiran",  "Meera", "Suresh", "Divya", "Rohan",  "Lakshmi",
                                  "Nikhil", "Pooja", "Arjun",  "Kavya"};
    static const char* last[] = {"Kumar", "Nair", "Sharma", "Reddy", "Menon",  "Iyer",
                                 "Patel", "Das",  "Pillai", "Rao",   "Joseph", "Thomas"};
    static const char* city[] = {"Kochi", "Bengaluru", "Chennai", "Pune", "Hyderabad", "Thrissur", "Mysuru"};
    static const char* status[] = {"Active", "De-Activate"};
    // The fixed seed repeats the same random sequence in every run, so that figures from different
    // days are measured on like data.
    std::mt19937_64 rng(42);
    const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
    std::string out;
    // The loop stops only after a row has passed the size; the spare room takes that last row
    // without a reallocation.
    out.reserve(size + 512);
    // Longer than any row below can get. The append relies on this, because snprintf returns the
    // full length even when it had to cut the text.
    char line[512];
    for (unsigned id = 1; out.size() < size; ++id) {
        int n;
        switch (rng() % 3) {
        case 0:
            // The phone number is a 9 and nine padded digits, so it has ten digits whatever is
            // drawn: 1234 becomes 9000001234.
            n = std::snprintf(
                line, sizeof line,
                "INSERT INTO TenantDetails VALUES(%u,'%u %c','%s %s','9%09llu','%s@example.com',"
                "'2023-%02d-%02d','%s, %s','%s','%u');\n",
                id, 100 + unsigned(rng() % 40), char('A' + rng() % 6), pick(first), pick(last),
                static_cast<unsigned long long>(rng() % 1000000000ull), pick(first), int(1 + rng() % 12),
                int(1 + rng() % 28), pick(city), "Kerala", pick(status), unsigned(3000 + 500 * (rng() % 10)));
            break;
        case 1:
            // The receipt number keeps the last five digits of the id, so it starts over after
            // 99999: id 123456 gives R23456.
            n = std::snprintf(
                line, sizeof line,
                "INSERT INTO Reciepts VALUES(%u,'R%05u','%u %c','2024-%02d-%02d','%u','Rent','Yes');\n", id,
                id % 100000, 100 + unsigned(rng() % 40), char('A' + rng() % 6), int(1 + rng() % 12),
                int(1 + rng() % 28), unsigned(1000 + 250 * (rng() % 20)));
            break;
        default:
            n = std::snprintf(
                line, sizeof line,
                "INSERT INTO RepaymentSchedule VALUES(%u,'%u %c',%d,'2024-%02d-05','%u','Yes');\n", id,
                100 + unsigned(rng() % 40), char('A' + rng() % 6), int(1 + rng() % 12), int(1 + rng() % 12),
                unsigned(3000 + 500 * (rng() % 10)));
        }
        out.append(line, n);
    }
    // Cuts the last row wherever the wanted size falls, so the text is exactly as long as asked.
    out.resize(size);
    return Bytes(out.begin(), out.end());
}

Bytes randomBytes(std::size_t size)
{
    Bytes b(size);
    std::mt19937_64 rng(7);
    // Fills whole groups of eight bytes. A size that is no multiple of eight would leave its last
    // bytes zero, which sizes in whole MiB never do.
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(b.data() + i, &v, 8);
    }
    return b;
}

double threadCpuSeconds()
{
    // Counts the calling thread alone, so work that f() gave to other threads would show in the
    // wall time only.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Timing {
    // Starts far above any real run, so the first run always replaces it.
    double wall = 1e9; // best of the runs
    double cpu = 1e9; // best of the runs, this thread's CPU time: steadier on a busy machine
};

// Set from --runs in main before the first measurement and held at 1 or more, so that bestOf
// always has a run to report.
int g_runs = 5;

template <class F>
Timing bestOf(F&& f)
{
    // The two minimums are kept apart and may come from different runs: runs of 10 s wall with 9 s
    // CPU and 12 s wall with 8 s CPU give 10 and 8.
    Timing best;
    for (int i = 0; i < g_runs; ++i) {
        const auto t0 = Clock::now();
        const double c0 = threadCpuSeconds();
        f();
        best.cpu = std::min(best.cpu, threadCpuSeconds() - c0);
        best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

std::string loadAverage()
{
    // Where this Linux file cannot be read the strings stay empty and the heading merely shows
    // blanks.
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// zstd and zlib from their shared libraries, found at run time so that the benchmark
// builds without their headers. Only long-stable functions are used.
struct OtherCoders {
    using ZstdBound = std::size_t (*)(std::size_t);
    using ZstdCompress = std::size_t (*)(void*, std::size_t, const void*, std::size_t, int);
    using ZstdDecompress = std::size_t (*)(void*, std::size_t, const void*, std::size_t);
    using ZstdIsError = unsigned (*)(std::size_t);
    using ZlibBound = unsigned long (*)(unsigned long);
    using ZlibCompress = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int);
    using ZlibUncompress = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
    // These stay null when the library or the function is not found; haveZstd() and haveZlib()
    // test them before any call.
    ZstdBound zstdBound = nullptr;
    ZstdCompress zstdCompress = nullptr;
    ZstdDecompress zstdDecompress = nullptr;
    ZstdIsError zstdIsError = nullptr;
    ZlibBound zlibBound = nullptr;
    ZlibCompress zlibCompress = nullptr;
    ZlibUncompress zlibUncompress = nullptr;

    OtherCoders()
    {
        // The name with its version number is the one installed for running programs, with no
        // development package needed. The handle is never closed, as the function pointers are
        // used until the program ends.
        if (void* z = dlopen("libzstd.so.1", RTLD_NOW)) {
            zstdBound = reinterpret_cast<ZstdBound>(dlsym(z, "ZSTD_compressBound"));
            zstdCompress = reinterpret_cast<ZstdCompress>(dlsym(z, "ZSTD_compress"));
            zstdDecompress = reinterpret_cast<ZstdDecompress>(dlsym(z, "ZSTD_decompress"));
            zstdIsError = reinterpret_cast<ZstdIsError>(dlsym(z, "ZSTD_isError"));
        }
        if (void* z = dlopen("libz.so.1", RTLD_NOW)) {
            zlibBound = reinterpret_cast<ZlibBound>(dlsym(z, "compressBound"));
            zlibCompress = reinterpret_cast<ZlibCompress>(dlsym(z, "compress2"));
            zlibUncompress = reinterpret_cast<ZlibUncompress>(dlsym(z, "uncompress"));
        }
    }
    // All or nothing: a library that lacks one of the functions counts as absent, so no caller has
    // to test a single pointer.
    bool haveZstd() const { return zstdBound && zstdCompress && zstdDecompress && zstdIsError; }
    bool haveZlib() const { return zlibBound && zlibCompress && zlibUncompress; }
};

struct MemoryResult {
    Timing encode, decode;
    std::size_t coded = 0;
    // Set only after a full round trip has given back the input; memoryRows prints no figures
    // without it.
    bool ok = false;
};

MemoryResult zstdInMemory(const OtherCoders& lib, const Bytes& data)
{
    MemoryResult r;
    if (!lib.haveZstd())
        return r;
    // The bound is the largest output zstd can need, so compression cannot fail for lack of room.
    // Building the vectors fills them with zeros, which touches their memory before the timing
    // starts.
    Bytes packed(lib.zstdBound(data.size())), plain(data.size());
    r.encode = bestOf(
        [&] { r.coded = lib.zstdCompress(packed.data(), packed.size(), data.data(), data.size(), 1); });
    // zstd reports an error through the returned size itself, so it must be tested before it is
    // used as a length.
    if (lib.zstdIsError(r.coded))
        return r;
    std::size_t got = 0;
    r.decode = bestOf([&] { got = lib.zstdDecompress(plain.data(), plain.size(), packed.data(), r.coded); });
    // The error test comes first because an error code is no byte count; the comparison of the
    // contents is outside the timed part.
    r.ok = !lib.zstdIsError(got) && got == data.size() && plain == data;
    return r;
}

MemoryResult zlibInMemory(const OtherCoders& lib, const Bytes& data)
{
    MemoryResult r;
    if (!lib.haveZlib())
        return r;
    Bytes packed(lib.zlibBound(data.size())), plain(data.size());
    unsigned long packedSize = 0;
    int status = 0;
    r.encode = bestOf([&] {
        // The length is both input and output: capacity before the call, bytes written after it.
        // It must be set again in each run, or the second would be offered only the size the first
        // one produced.
        packedSize = packed.size();
        status = lib.zlibCompress(packed.data(), &packedSize, data.data(), data.size(), 1);
    });
    if (status != 0)
        return r;
    r.coded = packedSize;
    unsigned long plainSize = 0;
    r.decode = bestOf([&] {
        // Reset for the same reason as in the compression above: the call overwrites it with the
        // decoded length.
        plainSize = plain.size();
        status = lib.zlibUncompress(plain.data(), &plainSize, packed.data(), packedSize);
    });
    r.ok = status == 0 && plainSize == data.size() && plain == data;
    return r;
}

void memoryRows(const char* what, const MemoryResult& r, std::size_t n)
{
    if (!r.ok) {
        std::printf("  %-28s not available\n", what);
        return;
    }
    // Rates use the uncompressed size for both directions: 64 MiB coded in 0.05 s is 67.1 / 0.05 =
    // 1342 MB/s. The closing percentage is coded size over original size, so smaller is better.
    std::printf("  %-28s encode %8.1f MB/s cpu (%8.1f wall), decode %8.1f MB/s cpu (%8.1f wall), %.1f%%\n",
                what, n / kMB / r.encode.cpu, n / kMB / r.encode.wall, n / kMB / r.decode.cpu,
                n / kMB / r.decode.wall, 100.0 * r.coded / n);
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs argv with stdout sent to `out` (when given) and measures it.
ChildRun spawnAndWait(const std::vector<std::string>& args, const std::string& out)
{
    // The pointers lead into the strings of args, which outlive the call. The const_cast is needed
    // only for the parameter type of posix_spawnp, and the list has to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened on the file in the child alone; an existing file is emptied first.
    // Without a path the child keeps the stdout it inherits.
    if (!out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ChildRun r;
    pid_t pid;
    const auto t0 = Clock::now();
    // The p variant searches PATH, which is how gzip and zstd are found by bare name. When nothing
    // can be started, r keeps ok = false and the row reads "failed".
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage ru {};
        // wait4 reports the usage of this one child, whereas getrusage over all children would
        // give the largest peak of every child so far.
        wait4(pid, &status, 0, &ru);
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Linux gives ru_maxrss in KiB, hence the field's name.
        r.peakKiB = ru.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

// A child's peak memory starts from its parent's at exec, so the programs are
// started by a small launcher forked before the test data exists. Requests go
// over a pipe as "stdout path \x1f arg \x1f arg ... \n".
class Launcher {
public:
    Launcher()
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            std::abort();
        if ((m_pid = fork()) == 0) {
            // The child must drop its copy of the write end: while it held one, its own read of
            // the requests would never reach the end of the file and serve() would not return.
            close(toChild[1]);
            close(fromChild[0]);
            serve(fdopen(toChild[0], "r"), fdopen(fromChild[1], "w"));
            // _exit skips the flushing of stdio buffers copied by the fork; otherwise text the
            // parent had printed but not yet flushed could appear twice.
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_requests = fdopen(toChild[1], "w");
        m_replies = fdopen(fromChild[0], "r");
    }
    ~Launcher()
    {
        // Closing this pipe is what ends the loop in serve(). It has to come before waitpid, which
        // would otherwise wait for a child that is itself waiting for requests.
        std::fclose(m_requests);
        std::fclose(m_replies);
        waitpid(m_pid, nullptr, 0);
    }
    ChildRun run(const std::vector<std::string>& args, const std::string& out = {})
    {
        // The line begins with the stdout path even when that is empty: {"gzip", "-1"} with output
        // "o" is sent as o, gzip and -1 with \x1f between them. Paths and arguments must hold
        // neither \x1f nor a newline.
        std::string line = out;
        for (const auto& a : args)
            line += '\x1f' + a;
        std::fprintf(m_requests, "%s\n", line.c_str());
        // Without the flush the request would stay in this process's buffer and both sides would
        // wait for each other.
        std::fflush(m_requests);
        ChildRun r;
        int ok = 0;
        // Blocks until the program has finished. If the launcher is gone, fewer than three values
        // are read and ok stays false. The newline left unread is skipped by the next %d.
        if (std::fscanf(m_replies, "%d %lf %ld", &ok, &r.seconds, &r.peakKiB) == 3)
            r.ok = ok != 0;
        return r;
    }

private:
    static void serve(FILE* in, FILE* out)
    {
        // A request has to fit in this buffer together with its newline, since each fgets is taken
        // as one whole request.
        char buf[8192];
        while (std::fgets(buf, sizeof buf, in)) {
            std::string line(buf);
            // A newline left in place would become part of the last argument.
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            std::vector<std::string> fields;
            std::size_t start = 0;
            // Each round cuts off the text before the next separator; the piece after the last one
            // is added below. So there is always a first field, and an empty one means no
            // redirection.
            for (std::size_t at; (at = line.find('\x1f', start)) != std::string::npos; start = at + 1)
                fields.push_back(line.substr(start, at - start));
            fields.push_back(line.substr(start));
            const std::string stdoutPath = fields.front();
            fields.erase(fields.begin());
            const ChildRun r = spawnAndWait(fields, stdoutPath);
            // The order and types must match the fscanf in run().
            std::fprintf(out, "%d %.6f %ld\n", r.ok ? 1 : 0, r.seconds, r.peakKiB);
            // The parent is blocked on this reply, so it must leave the buffer now.
            std::fflush(out);
        }
    }

    pid_t m_pid = -1;
    FILE* m_requests = nullptr;
    FILE* m_replies = nullptr;
};

void fileRow(const char* what, const ChildRun& r, std::size_t size, std::uintmax_t outSize)
{
    if (!r.ok) {
        std::printf("  %-28s failed\n", what);
        return;
    }
    // size is the uncompressed size, for decoding too, so both directions share one scale. A peak
    // of 16 MiB on a 64 MiB file shows as 0.25x.
    std::printf("  %-28s %8.1f MB/s %9.1f MiB peak (%.2fx file) %12ju bytes out\n", what,
                size / kMB / r.seconds, r.peakKiB / 1024.0, r.peakKiB * 1024.0 / size, outSize);
}

void memoryBench(const OtherCoders& lib, const char* name, const Bytes& data)
{
    const std::size_t n = data.size();
    std::printf("\n%s, %zu bytes, in memory, best of %d (load %s)\n", name, n, g_runs, loadAverage().c_str());

    // Output vectors reused from run to run, as zstd's below; then new vectors each run,
    // as a caller coding one file would have them.
    Bytes backup, plain;
    MemoryResult ours;
    // The first run has to grow the vectors; with more than one run, the best is one that found
    // them large enough already.
    ours.encode = bestOf([&] { kv::backup::encodeBytes(data, backup); });
    ours.decode = bestOf([&] {
        // A failure of the coder under test stops the program, while a library that fails only
        // loses its row.
        if (!kv::backup::decodeBytes(backup, plain))
            std::abort();
    });
    if (plain != data)
        std::abort();
    ours.coded = backup.size();
    ours.ok = true;
    // Copies the size and the ok mark as well; only the two timings are replaced below.
    MemoryResult fresh = ours;
    // The returned vector replaces the old one inside the timed call, so allocating the new memory
    // and freeing the old are both counted.
    fresh.encode = bestOf([&] { backup = kv::backup::encodeBytes(data); });
    fresh.decode = bestOf([&] {
        Bytes out;
        if (!kv::backup::decodeBytes(backup, out))
            std::abort();
    });
    // The third byte of the coded data tells the form: '3' when compressed, otherwise stored.
    std::printf("  backup: %s form\n", backup[2] == '3' ? "compressed" : "stored");
    // Swapping with an empty vector gives the memory back, which clear() would not, before the
    // other coders allocate their own buffers.
    Bytes().swap(backup);
    Bytes().swap(plain);
    memoryRows("backup coder", ours, n);
    memoryRows("backup coder, new vectors", fresh, n);
    const MemoryResult zstd = zstdInMemory(lib, data);
    memoryRows("zstd level 1", zstd, n);
    memoryRows("zlib level 1", zlibInMemory(lib, data), n);
    // Time of zstd over time of ours, so above 1 means ours is faster: 0.4 s against 0.2 s prints
    // 2.00x.
    if (zstd.ok)
        std::printf("  %-28s encode %.2fx zstd -1 (target 2x), decode %.2fx zstd -1 (target 0.7x), cpu\n",
                    "backup coder / zstd", zstd.encode.cpu / ours.encode.cpu,
                    zstd.decode.cpu / ours.decode.cpu);
}

// The file is `data` written `repeat` times (the coders see no further than a few MiB
// back, so a repeated piece costs them as much as fresh bytes).
void fileBench(Launcher& launcher, const char* name, const Bytes& data, const fs::path& dir, int repeat = 1)
{
    const std::size_t n = data.size() * repeat;
    std::printf("\n%s, %zu bytes, files (load %s)\n", name, n, loadAverage().c_str());
    const fs::path in = dir / "input", kve = dir / "input.kve", out = dir / "output", gz = dir / "input.gz",
                   zst = dir / "input.zst";
    {
        // The block closes the stream, and so writes out its buffer, before the first child opens
        // the file.
        std::ofstream file(in, std::ios::binary);
        for (int i = 0; i < repeat; ++i)
            file.write(reinterpret_cast<const char*>(data.data()), data.size());
    }
    const std::string tool = KV_BACKUP_CODER_TOOL;
    // Each encoder's output is the input of the decoder after it, so the order of these calls
    // matters. A size is asked for only after success, because file_size throws when the file is
    // missing.
    ChildRun r = launcher.run({tool, "encode", in, kve});
    fileRow("kv-backup-coder encode", r, n, r.ok ? fs::file_size(kve) : 0);
    r = launcher.run({tool, "decode", kve, out});
    fileRow("kv-backup-coder decode", r, n, r.ok ? fs::file_size(out) : 0);
    // With -c the program writes to stdout, which the launcher sends to the file given as second
    // argument.
    r = launcher.run({"gzip", "-1", "-c", in}, gz);
    fileRow("gzip -1", r, n, r.ok ? fs::file_size(gz) : 0);
    r = launcher.run({"gzip", "-d", "-c", gz}, "/dev/null");
    // The output went to /dev/null, so the size printed is the expected n and not a measured one.
    fileRow("gzip -d", r, n, n);
    r = launcher.run({"zstd", "-q", "-1", "-c", in}, zst);
    fileRow("zstd -1", r, n, r.ok ? fs::file_size(zst) : 0);
    r = launcher.run({"zstd", "-q", "-d", "-c", zst}, "/dev/null");
    fileRow("zstd -d", r, n, n);
    // The next call uses the same names. Removing a file that a failed program never made is no
    // error here.
    for (const auto& p : {in, kve, out, gz, zst})
        fs::remove(p);
}

} // namespace

int main(int argc, char** argv)
{
    bool filesToo = true, big = false;
    std::vector<std::string> rest;
    // Options may stand anywhere; whatever is left is read by position, first the size in MiB and
    // then the work folder.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--memory")
            filesToo = false;
        else if (a == "--big")
            big = true;
        else if (a == "--runs" && i + 1 < argc)
            g_runs = std::max(1, std::atoi(argv[++i]));
        else
            rest.push_back(a);
    }
    const std::size_t mib = !rest.empty() ? std::strtoul(rest[0].c_str(), nullptr, 10) : 64;
    // Without a folder given, /dev/shm is preferred because it is held in memory, so the speed of
    // a disk does not enter the file rows.
    fs::path base = rest.size() > 1 ? fs::path(rest[1])
        : fs::exists("/dev/shm")    ? fs::path("/dev/shm")
                                    : fs::temp_directory_path();
    // mkdtemp replaces the six X in place with a unique ending, so it needs this writable string,
    // which afterwards holds the real folder name.
    std::string tmpl = (base / "kv-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = tmpl;
    std::printf("backup coder benchmark: %zu MiB per file, files in %s (MB = 10^6 bytes)\n", mib,
                dir.c_str());
    // Keep this ahead of the test data: forked later, the launcher would carry those large vectors
    // and raise the peak of every program it starts.
    Launcher launcher;
    const OtherCoders lib;
    // Shifting by 20 turns MiB into bytes: 64 becomes 67108864.
    const Bytes text = dumpText(mib << 20);
    const Bytes random = randomBytes(mib << 20);
    memoryBench(lib, "dump-like text", text);
    memoryBench(lib, "random bytes", random);
    if (filesToo) {
        fileBench(launcher, "dump-like text", text, dir);
        fileBench(launcher, "random bytes", random, dir);
    }
    if (big) {
        // Repeats the data up to about 1 GiB: 64 MiB gives 1024 / 64 = 16 times. The inner max
        // avoids a division by zero, and the outer one still writes the data once when it is
        // larger than 1 GiB.
        const int repeat = static_cast<int>(std::max<std::size_t>(1, 1024 / std::max<std::size_t>(mib, 1)));
        fileBench(launcher, "dump-like text (1 GiB)", text, dir, repeat);
        fileBench(launcher, "random bytes (1 GiB)", random, dir, repeat);
    }
    fs::remove_all(dir);
    return 0;
}
