// The level filter of the text trace files: up to 100 POSIX extended
// expressions; a line whose level description matches one is not written.
#pragma once

#include <regex.h>

#include <mutex>

class CTraceRegexFilter {
public:
    static constexpr int kMaxPatterns = 100;

    CTraceRegexFilter() = default;
    ~CTraceRegexFilter();
    CTraceRegexFilter(const CTraceRegexFilter&) = delete;
    CTraceRegexFilter& operator=(const CTraceRegexFilter&) = delete;

    // Replaces the set with the first 100 patterns; 0, or -1 when one does
    // not compile (the set is then empty). Null patterns empty the set.
    int Load(const char* const* patterns, int count);
    // 0 when the text matches a pattern, -1 otherwise (also for null).
    int Match(const char* text);
    // One pattern a line of the file, its line end dropped and blank lines
    // skipped (a blank pattern would match every level); a missing or empty
    // file leaves the set as it was.
    void LoadFile(const char* path);

private:
    void FreeLocked();

    std::mutex m_mutex;
    regex_t m_re[kMaxPatterns];
    int m_count = 0;
};
