// kv-backup-coder encode IN OUT | decode IN OUT
// Codes a file into a backup or back, for scripts and benchmarks.

#include "BackupCoder.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool encode = argc == 4 && std::strcmp(argv[1], "encode") == 0;
    const bool decode = argc == 4 && std::strcmp(argv[1], "decode") == 0;
    if (!encode && !decode) {
        std::fprintf(stderr, "usage: %s encode IN OUT\n       %s decode IN OUT\n", argv[0], argv[0]);
        return 2;
    }
    const kv::backup::CoderStatus status =
        encode ? kv::backup::encodeFile(argv[2], argv[3]) : kv::backup::decodeFile(argv[2], argv[3]);
    if (status)
        return 0;
    std::fprintf(stderr, "%s\n", status.message.c_str());
    if (!status.detail.empty())
        std::fprintf(stderr, "%s\n", status.detail.c_str());
    return 1;
}
