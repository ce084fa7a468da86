#pragma once

#include <QString>

#include <atomic>

namespace kv::curl {

// libcurl's process-wide initialisation, done once before the first transfer.
void ensureInitialised();

// Progress hook that lets another thread stop a running transfer: returns non-zero
// (abort) once *flag is true. Use as CURLOPT_XFERINFOFUNCTION with the flag as data.
int abortWhenFlagged(void* flag, long long, long long, long long, long long);

// Write hook that throws the answer away (libcurl writes it to stdout otherwise).
size_t discardBody(char*, size_t size, size_t count, void*);

} // namespace kv::curl
