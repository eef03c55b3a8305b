// rvntool's own T.120 trace: dated per-level text files under the home
// directory's "logs" folder, each with a 32-byte header holding the offset
// at which the next text goes, buffered writes, a size limit and rotation.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "t120/TraceTextFile.h"
#include "toolkit/CmTrace.h"

namespace rvntool {

// One trace level: its number (the entry's index), its description (written
// into each line and part of its configuration key) and its switch.
struct Trace_Map_Entry {
    uint32_t m_dwMask;
    const char* m_lpszMaskDescription;
    uint8_t m_bEnable;
};

constexpr uint32_t kT120TraceLevels = 33;
constexpr uint32_t kT120LevelError = 0;
constexpr uint32_t kT120LevelWarning = 10;
constexpr uint32_t kT120LevelInfo = 20;
constexpr uint32_t kT120LevelFunc = 23;
constexpr uint32_t kT120LevelWeblog = 30;
constexpr uint32_t kT120LevelAnalysis = 31;
constexpr uint32_t kT120LevelResip = 32;

// The built-in level table, changed in place by the configuration.
extern Trace_Map_Entry g_logMapEntry[kT120TraceLevels];

constexpr long kTraceHeaderSize = kTraceTextHeaderSize;
constexpr int32_t kTraceFileMagic = 20050704;
constexpr int kTraceLineRoom = 8192;
extern const char* const kTraceMarker;

// One open trace file. Lines collect in a buffer and reach the file every
// m_nFlushFreq lines; a shared file is written line by line under a lock.
class Trace_File {
public:
    Trace_File(const char* name, uint32_t size_limit, bool shared);
    ~Trace_File();
    Trace_File(const Trace_File&) = delete;
    Trace_File& operator=(const Trace_File&) = delete;

    bool is_same_file(const char* name) const;
    int refresh_settings(uint32_t size_limit, int32_t lines_per_flush);
    void flush_buffer();
    void write(const char* module, const char* description, const char* text);
    void write_weblog(const char* text);
    void write_shared(const char* module, const char* description, const char* text);

    Trace_File* m_pNext = nullptr;
    bool m_bMaxReached = false;
    FILE* m_pFile = nullptr;
    char* m_pFileName = nullptr;
    uint32_t m_lMaxSize;
    int32_t m_nFlushFreq = 100;
    bool m_bShared;

private:
    void lock_file(bool lock);
    long read_offset();
    void write_header(long offset);
    // Formats one line at m_buffer + m_pos; false when it did not fit.
    bool format_line(const char* description, const char* text, bool plain);
    void set_buffer(int32_t lines_per_flush);

    std::unique_ptr<char[]> m_buffer;
    uint32_t m_nBufferSize = 0;
    uint32_t m_pos = 0;
    int32_t m_current_line = 0;
    int32_t m_nMagicNumber = kTraceFileMagic;
    uint32_t m_nBufferLimit = 0;
};

// The process's open trace files, newest first; handles are Trace_File*.
class Trace_File_Mgr {
public:
    Trace_File_Mgr() = default;
    ~Trace_File_Mgr();
    Trace_File_Mgr(const Trace_File_Mgr&) = delete;
    Trace_File_Mgr& operator=(const Trace_File_Mgr&) = delete;

    void* open(const char* name, uint32_t size_limit, bool shared);
    void close(void* handle);
    void write(void* handle, const char* module, const char* description, const char* text);
    void write_weblog(void* handle, const char* text);
    void refresh_settings(uint32_t size_limit, int32_t lines_per_flush);
    // Loads "conf/torvaexp.filter" of the home directory into the filter.
    static void init_reg_filter();

    Trace_File* m_pHead = nullptr;
    int32_t m_cCount = 0;
    std::recursive_mutex m_mutex;
};

Trace_File_Mgr& trace_file_mgr();

void* T120_Open_Trace_Dev(const char* name, uint32_t size_limit, bool shared);
void T120_Close_Trace_Dev(void* handle);
void T120_Write_Trace_Dev(void* handle, const char* module, const char* description, const char* text);
void T120_Refresh_Settings(uint32_t size_limit, int32_t lines_per_flush);

// Filter of at most 100 POSIX extended expressions: a line whose level
// description matches one is not written. 0, or -1 when a pattern does not
// compile (the filter is then empty).
int regex_load_pattern(const char* const* patterns, int count);
// 0 when the text matches an active pattern, -1 otherwise.
int regex_match(const char* text);

class T120_Trace {
public:
    // The line builder is the toolkit trace's: same buffer rules, same forms.
    using Text_Formator = CCmT120Trace::Text_Formator;
    using Ordix = CCmT120Trace::Ordix;
    static constexpr Ordix hex = CCmT120Trace::hex;
    static constexpr Ordix decimal = CCmT120Trace::decimal;

    // The file kinds, in the order of the sequence numbers.
    enum Kind { kInfo, kWarning, kError, kWeb, kAnalysis, kResip, kKinds };

    T120_Trace(const char* module, Trace_Map_Entry* map, const char* file_name, bool shared);
    virtual ~T120_Trace();
    T120_Trace(const T120_Trace&) = delete;
    T120_Trace& operator=(const T120_Trace&) = delete;

    static T120_Trace* instance();

    // Opens every file (null) or reopens the file of one handle; 1.
    int load(void* handle);
    void read_config();
    void trace_string(uint32_t level, const char* text);
    void web_trace_string(const char* text);
    void analysis_trace_string(const char* text) { trace_string(kT120LevelAnalysis, text); }
    void resip_trace_string(const char* text) { trace_string(kT120LevelResip, text); }
    void log_string(const char*) {}

    // "<home>/logs"; the folder is not created.
    static const char* get_trace_dir();
    static const char* get_process_name();
    // Where the trace takes its local time; tests move the clock.
    using Clock = void (*)(timeval* now);
    static void set_clock(Clock clock);

    const char* m_lpszModule;
    uint32_t m_nMapEntries = kT120TraceLevels;
    Trace_Map_Entry* m_pMapEntries;
    const char* m_lpszPrivateInfo;
    bool m_bShared;
    bool m_bEnabled = true;
    void* m_hTrace = nullptr;
    void* m_hTraceWarning = nullptr;
    void* m_hTraceError = nullptr;
    void* m_hTraceWeb = nullptr;
    void* m_hTraceAnalysis = nullptr;
    void* m_hTraceResip = nullptr;
    bool m_bMultiLogs = false;
    int32_t m_iSeq[kKinds] = {0, 0, 0, 0, 0, 0};
    int32_t m_iCurrInfoDay = 0;
    int32_t m_iCurrInfoMonth = 0;
    int32_t m_processid;
    std::recursive_mutex m_mutex;

    static T120_Trace* t120_trace;

private:
    void*& handle_of(int kind);
    bool date_changed(const struct tm& now);
    uint32_t size_limit(const char* key) const;
    void reload_if_full(int kind);
};

class T120_Trace_Helper {
public:
    static bool is_trace_enable(uint32_t level);
};

void refresh_trace_config();
void Assert_Log(const char* expression, const char* file, int line);

// Enter and Leave lines at level 23 around one scope.
class funcx_tracer {
public:
    funcx_tracer(const char* object_name, const char* function_name);
    virtual ~funcx_tracer();
    funcx_tracer(const funcx_tracer&) = delete;
    funcx_tracer& operator=(const funcx_tracer&) = delete;

private:
    const char* m_pszFunction;
    char m_szObject[64];
};

// "T120 ASSERT <expr> at file <file>, line <n>" at level 0 when that level is on.
void t120_tool_assert(const char* expression, const char* file, int line);

// Sends the T.120 codecs' failed checks and diagnostic lines into this trace.
// The tool calls it first thing at start-up; the trace files themselves open
// with the first line that is on.
void InstallT120Trace();

}  // namespace rvntool

// Builds a line in an 8192-byte formatter and writes it at the level, when on.
#define T120_TOOL_TRACE(level, text)                                                            \
    do {                                                                                        \
        if (rvntool::T120_Trace_Helper::is_trace_enable(level)) {                               \
            char t120_trace_buf_[rvntool::kTraceLineRoom];                                      \
            rvntool::T120_Trace::Text_Formator t120_trace_fmt_(t120_trace_buf_,                 \
                                                               sizeof(t120_trace_buf_));        \
            t120_trace_fmt_ << text;                                                            \
            rvntool::T120_Trace::instance()->trace_string((level), (char*)t120_trace_fmt_);     \
        }                                                                                       \
    } while (0)

#define T120_TOOL_ASSERT(expr)                                                                  \
    do {                                                                                        \
        if (!(expr))                                                                            \
            rvntool::t120_tool_assert(#expr, __FILE__, __LINE__);                              \
    } while (0)
