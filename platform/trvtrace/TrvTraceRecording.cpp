// Sink of the recording trace double: keeps every call in memory for tests to
// read back through TrvTraceDouble_Get.
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/trvtrace/TrvTraceDouble.h"
#include "platform/trvtrace/TrvTraceEntries.h"

namespace {

// A bound on memory for tests that trace a great deal; the oldest calls go first.
constexpr size_t kMaxRecords = 20000;

// Never destroyed: detached threads may still trace while the process exits.
std::mutex& g_lock = *new std::mutex;
std::deque<TrvTraceRecord>& g_records = *new std::deque<TrvTraceRecord>;

template <size_t N>
void CopyCut(char (&dst)[N], const char* src)
{
    std::strncpy(dst, src, N - 1);
    dst[N - 1] = '\0';
}

}  // namespace

int TrvTraceSink(const char* entry, const char* module, const char* format, const char* text, int level, int flags)
{
    TrvTraceRecord r;
    std::memset(&r, 0, sizeof(r));
    r.level = level;
    r.flags = flags;
    CopyCut(r.entry, entry);
    CopyCut(r.module, module);
    CopyCut(r.format, format);
    CopyCut(r.text, text);

    std::lock_guard<std::mutex> guard(g_lock);
    if (g_records.size() >= kMaxRecords)
        g_records.pop_front();
    g_records.push_back(r);
    return 0;
}

extern "C" {

TRV_EXPORT void TrvTraceDouble_Clear(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_records.clear();
}

TRV_EXPORT int TrvTraceDouble_Count(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int>(g_records.size());
}

TRV_EXPORT int TrvTraceDouble_Get(int i, TrvTraceRecord* out)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!out || i < 0 || static_cast<size_t>(i) >= g_records.size())
        return -1;
    *out = g_records[static_cast<size_t>(i)];
    return 0;
}
}
