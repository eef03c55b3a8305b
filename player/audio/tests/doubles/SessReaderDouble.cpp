// Stands in for the session reader beside the audio module in tests: it
// records every key hand-over; the test reads them through
// SessDoubleCalls while it holds the library loaded.
#include <cstdint>
#include <string>

namespace {

struct Call
{
    uint32_t conf, site, key;
    std::string random;
};
Call g_last;
int g_calls = 0;
int32_t g_result = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t SetMmEncryInfo(uint32_t conf, uint32_t site, uint32_t key,
                                                                         const char* random, uint32_t len)
{
    if (!random || !len)
        return 1;
    g_last = Call{conf, site, key, std::string(random, len)};
    ++g_calls;
    return g_result;
}

// Calls so far, and the last one's arguments.
extern "C" __attribute__((visibility("default"))) int SessDoubleCalls(uint32_t* conf, uint32_t* site, uint32_t* key,
                                                                      char* random, uint32_t* len)
{
    *conf = g_last.conf;
    *site = g_last.site;
    *key = g_last.key;
    *len = static_cast<uint32_t>(g_last.random.size());
    g_last.random.copy(random, g_last.random.size());
    return g_calls;
}

extern "C" __attribute__((visibility("default"))) void SessDoubleSetResult(int32_t result)
{
    g_result = result;
}
