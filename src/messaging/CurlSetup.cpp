/*
 * Holds the libcurl set-up and two small callbacks for transfers.
 */
#include "CurlSetup.h"

#include <curl/curl.h>

#include <mutex>

namespace kv::curl {

void ensureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int abortWhenFlagged(void* flag, long long, long long, long long, long long)
{
    // A null flag means the transfer cannot be stopped from outside, so it runs on.
    const auto* f = static_cast<const std::atomic<bool>*>(flag);
    return (f && f->load()) ? 1 : 0;
}

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

} // namespace kv::curl
