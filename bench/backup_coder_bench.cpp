// Backup coder throughput and memory on 64 MiB of dump-like text and 64 MiB of
// random bytes, next to gzip -1 and zstd -1 on the same files.
//   backup_coder_bench [MiB] [work folder]   (default 64, /dev/shm or /tmp)
// In-memory MB/s is the best of three runs of the coder alone, by the clock and
// by the thread's CPU time (the machine is often shared). The file rows run
// each program as a child process: wall time, and peak resident memory from
// wait4, read whole file to written whole file (ours includes its fsync).

#include "BackupCoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

extern char** environ;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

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
    std::mt19937_64 rng(42);
    const auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
    std::string out;
    out.reserve(size + 512);
    char line[512];
    for (unsigned id = 1; out.size() < size; ++id) {
        int n;
        switch (rng() % 3) {
        case 0:
            n = std::snprintf(
                line, sizeof line,
                "INSERT INTO TenantDetails VALUES(%u,'%u %c','%s %s','9%09llu','%s@example.com',"
                "'2023-%02d-%02d','%s, %s','%s','%u');\n",
                id, 100 + unsigned(rng() % 40), char('A' + rng() % 6), pick(first), pick(last),
                static_cast<unsigned long long>(rng() % 1000000000ull), pick(first), int(1 + rng() % 12),
                int(1 + rng() % 28), pick(city), "Kerala", pick(status), unsigned(3000 + 500 * (rng() % 10)));
            break;
        case 1:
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
    out.resize(size);
    return Bytes(out.begin(), out.end());
}

Bytes randomBytes(std::size_t size)
{
    Bytes b(size);
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(b.data() + i, &v, 8);
    }
    return b;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Timing {
    double wall = 1e9; // best of three
    double cpu = 1e9; // best of three, this thread's CPU time: steadier on a busy machine
};

template <class F>
Timing bestOfThree(F&& f)
{
    Timing best;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        const double c0 = threadCpuSeconds();
        f();
        best.cpu = std::min(best.cpu, threadCpuSeconds() - c0);
        best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs argv with stdout sent to `out` (when given) and measures it.
ChildRun spawnAndWait(const std::vector<std::string>& args, const std::string& out)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ChildRun r;
    pid_t pid;
    const auto t0 = Clock::now();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage ru {};
        wait4(pid, &status, 0, &ru);
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
            close(toChild[1]);
            close(fromChild[0]);
            serve(fdopen(toChild[0], "r"), fdopen(fromChild[1], "w"));
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_requests = fdopen(toChild[1], "w");
        m_replies = fdopen(fromChild[0], "r");
    }
    ~Launcher()
    {
        std::fclose(m_requests);
        std::fclose(m_replies);
        waitpid(m_pid, nullptr, 0);
    }
    ChildRun run(const std::vector<std::string>& args, const std::string& out = {})
    {
        std::string line = out;
        for (const auto& a : args)
            line += '\x1f' + a;
        std::fprintf(m_requests, "%s\n", line.c_str());
        std::fflush(m_requests);
        ChildRun r;
        int ok = 0;
        if (std::fscanf(m_replies, "%d %lf %ld", &ok, &r.seconds, &r.peakKiB) == 3)
            r.ok = ok != 0;
        return r;
    }

private:
    static void serve(FILE* in, FILE* out)
    {
        char buf[8192];
        while (std::fgets(buf, sizeof buf, in)) {
            std::string line(buf);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t at; (at = line.find('\x1f', start)) != std::string::npos; start = at + 1)
                fields.push_back(line.substr(start, at - start));
            fields.push_back(line.substr(start));
            const std::string stdoutPath = fields.front();
            fields.erase(fields.begin());
            const ChildRun r = spawnAndWait(fields, stdoutPath);
            std::fprintf(out, "%d %.6f %ld\n", r.ok ? 1 : 0, r.seconds, r.peakKiB);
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
    std::printf("  %-28s %8.1f MB/s %9.1f MiB peak (%.2fx file) %12ju bytes out\n", what,
                size / kMB / r.seconds, r.peakKiB / 1024.0, r.peakKiB * 1024.0 / size, outSize);
}

void benchOne(Launcher& launcher, const char* name, const Bytes& data, const fs::path& dir)
{
    const std::size_t n = data.size();
    std::printf("\n%s, %zu bytes\n", name, n);

    Bytes backup, plain;
    const Timing enc = bestOfThree([&] { backup = kv::backup::encodeBytes(data); });
    const Timing dec = bestOfThree([&] {
        if (!kv::backup::decodeBytes(backup, plain))
            std::abort();
    });
    if (plain != data)
        std::abort();
    std::printf("  coder in memory: backup %zu bytes (%.1f%%, %s form)\n", backup.size(),
                100.0 * backup.size() / n, backup[2] == '3' ? "compressed" : "stored");
    std::printf("  %-28s %8.1f MB/s wall %8.1f MB/s cpu\n", "encode in memory", n / kMB / enc.wall,
                n / kMB / enc.cpu);
    std::printf("  %-28s %8.1f MB/s wall %8.1f MB/s cpu\n", "decode in memory", n / kMB / dec.wall,
                n / kMB / dec.cpu);
    Bytes().swap(backup);
    Bytes().swap(plain);

    const fs::path in = dir / "input", kve = dir / "input.kve", out = dir / "output", gz = dir / "input.gz",
                   zst = dir / "input.zst";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), n);
    const std::string tool = KV_BACKUP_CODER_TOOL;
    ChildRun r = launcher.run({tool, "encode", in, kve});
    fileRow("kv-backup-coder encode", r, n, r.ok ? fs::file_size(kve) : 0);
    r = launcher.run({tool, "decode", kve, out});
    fileRow("kv-backup-coder decode", r, n, r.ok ? fs::file_size(out) : 0);
    r = launcher.run({"gzip", "-1", "-c", in}, gz);
    fileRow("gzip -1", r, n, r.ok ? fs::file_size(gz) : 0);
    r = launcher.run({"gzip", "-d", "-c", gz}, "/dev/null");
    fileRow("gzip -d", r, n, n);
    r = launcher.run({"zstd", "-q", "-1", "-c", in}, zst);
    fileRow("zstd -1", r, n, r.ok ? fs::file_size(zst) : 0);
    r = launcher.run({"zstd", "-q", "-d", "-c", zst}, "/dev/null");
    fileRow("zstd -d", r, n, n);
    for (const auto& p : {in, kve, out, gz, zst})
        fs::remove(p);
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    fs::path base = argc > 2     ? fs::path(argv[2])
        : fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                 : fs::temp_directory_path();
    std::string tmpl = (base / "kv-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = tmpl;
    std::printf("backup coder benchmark: %zu MiB per file, files in %s (MB = 10^6 bytes)\n", mib,
                dir.c_str());
    Launcher launcher;
    benchOne(launcher, "dump-like text", dumpText(mib << 20), dir);
    benchOne(launcher, "random bytes", randomBytes(mib << 20), dir);
    fs::remove_all(dir);
    return 0;
}
