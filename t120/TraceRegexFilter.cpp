// Compiled level patterns of the text trace files.
#include "t120/TraceRegexFilter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Compiled expressions sit in a fixed array guarded by one mutex, and the entries below m_count
// are exactly the ones that need regfree. LoadFile collects its lines without the lock and leaves
// the locking to Load, because the mutex is not recursive.
CTraceRegexFilter::~CTraceRegexFilter()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    FreeLocked();
}

// The caller holds m_mutex.
void CTraceRegexFilter::FreeLocked()
{
    for (int i = 0; i < m_count; ++i)
        regfree(&m_re[i]);
    m_count = 0;
}

int CTraceRegexFilter::Load(const char* const* patterns, int count)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    FreeLocked();
    if (!patterns)
        return 0;
    for (int i = 0; i < count && i < kMaxPatterns; ++i) {
        if (!patterns[i] || regcomp(&m_re[i], patterns[i], REG_EXTENDED | REG_NOSUB) != 0) {
            FreeLocked();
            return -1;
        }
        // Counted one by one: when the third pattern fails, FreeLocked releases the two before it
        // and not the failed one.
        m_count = i + 1;
    }
    return 0;
}

int CTraceRegexFilter::Match(const char* text)
{
    if (!text)
        return -1;
    std::lock_guard<std::mutex> guard(m_mutex);
    for (int i = 0; i < m_count; ++i) {
        if (regexec(&m_re[i], text, 0, nullptr, 0) == 0)
            return 0;
    }
    return -1;
}

void CTraceRegexFilter::LoadFile(const char* path)
{
    FILE* file = path ? std::fopen(path, "re") : nullptr;
    if (!file)
        return;
    std::vector<std::string> lines;
    char line[1024];
    while (lines.size() < static_cast<size_t>(kMaxPatterns) && std::fgets(line, sizeof(line), file)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (line[0])
            lines.emplace_back(line);
    }
    std::fclose(file);
    // Filled only once lines has stopped growing, as growth could move the strings these pointers
    // refer to.
    std::vector<const char*> patterns;
    for (const std::string& l : lines)
        patterns.push_back(l.c_str());
    if (!patterns.empty())
        Load(patterns.data(), static_cast<int>(patterns.size()));
}
