// The engine's diagnostic log. Off unless a switch file "./log.log" exists
// in the working directory when the engine is loaded; its number chooses
// the level written (0, negative or none: every level). Lines go to
// "./RVN2_YYYYMMDD_HHMM.log" (created 0600, appended to, never through a
// link) with the prefix "[level][date_time][module]   ".
#pragma once

#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <mutex>

// Longest message kept whole; a longer one is cut and marked.
constexpr size_t RVN_PSE_LOG_MESSAGE_MAX = 6143;
// What ends a message that was cut.
#define RVN_PSE_LOG_CUT_MARK "[...]"

class rvntrace {
public:
    rvntrace() { Init(); }
    rvntrace(const rvntrace&) = delete;
    rvntrace& operator=(const rvntrace&) = delete;
    ~rvntrace();

    // Reads the switch file and opens the day's log; logging stays off
    // without the switch file.
    void Init();
    // Writes one line; the number of characters of the message written, or
    // 0 when nothing is written.
    int rvnlog(const char* lpszModule, int nLevel, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int vrvnlog(const char* lpszModule, int nLevel, const char* format, va_list args);

    int GetLevelFilter() const { return m_nLevel; }

private:
    void Close();
    // Opens the log file named after the local time, while the switch file
    // is still open.
    void OpenLogFile();

    std::mutex m_lock;
    FILE* m_pStream = nullptr;
    int m_nLevel = -1;
};

// The process's engine log.
rvntrace& RVNPseTrace();
// Writes a line of the engine ("rvn_pse") to the process's log.
int RVNPseLog(int nLevel, const char* format, ...) __attribute__((format(printf, 2, 3)));
