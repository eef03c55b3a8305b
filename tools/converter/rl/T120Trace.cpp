// rvntool's T.120 trace files: per-level dated files, buffered lines,
// size rotation through ten sequence numbers and a level filter.
#include "tools/converter/rl/T120Trace.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "t120/T120Diag.h"
#include "t120/TraceRegexFilter.h"
#include "t120/TraceTextFile.h"
#include "toolkit/CmConfig.h"
#include "tools/converter/rl/T120ToolUtil.h"

namespace rvntool {

const char* const kTraceMarker = kTraceTextMarker;

Trace_Map_Entry g_logMapEntry[kT120TraceLevels] = {
    {0, "Error", 1},      {1, "Server", 1},    {2, "NA", 0},        {3, "NA", 0},      {4, "NA", 0},
    {5, "NA", 0},         {6, "NA", 0},        {7, "NA", 0},        {8, "NA", 0},      {9, "NA", 0},
    {10, "Warning", 1},   {11, "Meeting", 1},  {12, "Session", 1},  {13, "User", 1},   {14, "Statistic", 1},
    {15, "NA", 0},        {16, "NA", 0},       {17, "NA", 0},       {18, "NA", 0},     {19, "NA", 0},
    {20, "Info", 1},      {21, "State", 1},    {22, "PDU", 0},      {23, "Func", 0},   {24, "Tick", 0},
    {25, "Detail", 0},    {26, "VBPR", 0},     {27, "NA", 0},       {28, "NA", 0},     {29, "NA", 0},
    {30, "Weblog", 0},    {31, "Analysis", 1}, {32, "Resip", 1},
};

namespace {

constexpr uint32_t kDefaultSizeLimit = 20971520;
constexpr int32_t kDefaultFlushLines = 100;
// A larger setting would ask for buffers beyond what a trace deserves (and
// overflow the 32-bit buffer sizes).
constexpr int32_t kMaxFlushLines = 10000;
constexpr size_t kPathRoom = 512;

const char* const kKindNames[T120_Trace::kKinds] = {"info", "warning", "error", "web", "analysis", "resip"};

void SystemClock(timeval* now)
{
    gettimeofday(now, nullptr);
}

std::atomic<T120_Trace::Clock> g_clock{SystemClock};

void LocalNow(struct tm* tm_now, int* ms)
{
    timeval tv;
    g_clock.load()(&tv);
    const time_t sec = tv.tv_sec;
    localtime_r(&sec, tm_now);
    if (ms)
        *ms = static_cast<int>(tv.tv_usec / 1000);
}

// The tool's own filter, separate from any library's.
CTraceRegexFilter g_filter;

// A path that did not fit is no path: a cut name could be another file's.
void CutAway(char* path, int written)
{
    if (written < 0 || static_cast<size_t>(written) >= kPathRoom)
        path[0] = '\0';
}

void CopyCut(char* dst, size_t room, const char* src)
{
    std::snprintf(dst, room, "%s", src ? src : "");
}

}  // namespace

// ---- the filter ----

int regex_load_pattern(const char* const* patterns, int count)
{
    return g_filter.Load(patterns, count);
}

int regex_match(const char* text)
{
    return g_filter.Match(text);
}

// ---- one file ----

Trace_File::Trace_File(const char* name, uint32_t size_limit, bool shared) : m_lMaxSize(size_limit), m_bShared(shared)
{
    set_buffer(kDefaultFlushLines);
    if (!name)
        return;
    m_pFileName = strdup(name);
    m_pFile = TraceTextOpen(name);
    if (!m_pFile)
        return;
    if (m_bShared)
        lock_file(true);
    write_header(kTraceHeaderSize);
    std::fflush(m_pFile);
    if (m_bShared)
        lock_file(false);
}

Trace_File::~Trace_File()
{
    flush_buffer();
    m_buffer.reset();
    if (m_pFile)
        std::fclose(m_pFile);
    m_nMagicNumber = 0;
    std::free(m_pFileName);
}

bool Trace_File::is_same_file(const char* name) const
{
    return name && m_pFileName && std::strcmp(name, m_pFileName) == 0;
}

void Trace_File::set_buffer(int32_t lines_per_flush)
{
    m_nFlushFreq = lines_per_flush;
    m_nBufferSize = static_cast<uint32_t>(lines_per_flush) * kTraceLineRoom + 1;
    m_nBufferLimit = static_cast<uint32_t>(lines_per_flush) * kTraceLineRoom - 512;
    m_buffer.reset(new (std::nothrow) char[m_nBufferSize]);
    m_pos = 0;
    m_current_line = 0;
}

int Trace_File::refresh_settings(uint32_t size_limit, int32_t lines_per_flush)
{
    flush_buffer();
    m_lMaxSize = size_limit;
    if (lines_per_flush <= 0)
        lines_per_flush = kDefaultFlushLines;
    lines_per_flush = std::min(lines_per_flush, kMaxFlushLines);
    if (lines_per_flush != m_nFlushFreq)
        set_buffer(lines_per_flush);
    return 1;
}

void Trace_File::lock_file(bool lock)
{
    TraceTextLock(m_pFile, lock);
}

long Trace_File::read_offset()
{
    return TraceTextReadOffset(m_pFile);
}

void Trace_File::write_header(long offset)
{
    TraceTextWriteOffset(m_pFile, offset);
}

namespace {

// One line in dst (room bytes); returns the length it wanted.
int FormatLine(char* dst, size_t room, const char* description, const char* text, bool plain)
{
    if (plain)
        return std::snprintf(dst, room, "%s\n", text);
    struct tm now;
    int ms = 0;
    LocalNow(&now, &ms);
    const int pid = static_cast<int>(getpid());
    // The thread is named by its handle, as a signed number.
    const int tid = static_cast<int>(pthread_self());
    if (description)
        return std::snprintf(dst, room, "[%02d/%02d/%04d %02d:%02d:%02d.%03d pid=%d tid=%d] %s:%s\n", now.tm_mon + 1,
                             now.tm_mday, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec, ms, pid, tid,
                             description, text);
    return std::snprintf(dst, room, "[%02d/%02d/%04d %02d:%02d:%02d.%03d pid=%d tid=%d] %s\n", now.tm_mon + 1,
                         now.tm_mday, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec, ms, pid, tid, text);
}

}  // namespace

bool Trace_File::format_line(const char* description, const char* text, bool plain)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const size_t room = m_nBufferSize - m_pos;
        const int n = FormatLine(m_buffer.get() + m_pos, room, description, text, plain);
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < room) {
            m_pos += static_cast<uint32_t>(n);
            return true;
        }
        // A long line near the end of the buffer: write out what is there
        // and format it again at the start; only a line longer than the
        // whole buffer is cut.
        if (m_pos == 0 || attempt == 1) {
            m_pos += static_cast<uint32_t>(room - 1);
            m_buffer[m_pos - 1] = '\n';
            return true;
        }
        flush_buffer();
    }
    return false;
}

void Trace_File::write(const char* module, const char* description, const char* text)
{
    if (!m_buffer || m_nMagicNumber != kTraceFileMagic || !text)
        return;
    if (m_bShared) {
        write_shared(module, description, text);
        return;
    }
    if (regex_match(description) == 0 || m_pos >= m_nBufferLimit)
        return;
    if (format_line(module && description ? description : nullptr, text, false))
        ++m_current_line;
    if (m_current_line >= m_nFlushFreq)
        flush_buffer();
}

void Trace_File::write_weblog(const char* text)
{
    if (!m_buffer || m_nMagicNumber != kTraceFileMagic || !text || m_pos >= m_nBufferLimit)
        return;
    if (format_line(nullptr, text, true))
        ++m_current_line;
    if (m_current_line >= m_nFlushFreq)
        flush_buffer();
}

void Trace_File::flush_buffer()
{
    if (m_pos == 0)
        return;
    // A file that could not be opened drops its lines.
    if (m_pFile) {
        long offset = read_offset();
        if (m_lMaxSize != 0 && offset >= static_cast<long>(m_lMaxSize)) {
            std::fflush(m_pFile);
            if (ftruncate(fileno(m_pFile), offset) != 0) {
                // The file is replaced all the same; stale text beyond is harmless.
            }
            m_bMaxReached = true;
        }
        std::fseek(m_pFile, offset, SEEK_SET);
        std::fwrite(m_buffer.get(), 1, m_pos, m_pFile);
        std::fputs(kTraceMarker, m_pFile);
        offset += m_pos;
        write_header(offset);
        std::fflush(m_pFile);
    }
    m_pos = 0;
    m_current_line = 0;
}

void Trace_File::write_shared(const char* module, const char* description, const char* text)
{
    if (!text || !m_pFile)
        return;
    lock_file(true);
    long offset = read_offset();
    if (m_lMaxSize != 0 && offset >= static_cast<long>(m_lMaxSize)) {
        std::fflush(m_pFile);
        if (ftruncate(fileno(m_pFile), offset) != 0) {
            // Wrapping goes on; stale text beyond is harmless.
        }
        offset = kTraceHeaderSize;
    }
    std::fseek(m_pFile, offset, SEEK_SET);
    std::vector<char> line(kTraceLineRoom + 256);
    int n = 0;
    if (regex_match(description) != 0) {
        n = FormatLine(line.data(), line.size(), module && description ? description : nullptr, text, false);
        n = std::max(0, std::min(n, static_cast<int>(line.size()) - 1));
        std::fwrite(line.data(), 1, static_cast<size_t>(n), m_pFile);
    }
    std::fputs(kTraceMarker, m_pFile);
    write_header(offset + n);
    std::fflush(m_pFile);
    lock_file(false);
}

// ---- the manager ----

Trace_File_Mgr::~Trace_File_Mgr()
{
    // Lets lines of other threads still on their way land first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (m_pHead) {
        Trace_File* next = m_pHead->m_pNext;
        delete m_pHead;
        m_pHead = next;
    }
}

void* Trace_File_Mgr::open(const char* name, uint32_t size_limit, bool shared)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    for (Trace_File* f = m_pHead; f; f = f->m_pNext) {
        if (f->is_same_file(name))
            return f;
    }
    Trace_File* file = new (std::nothrow) Trace_File(name, size_limit, shared);
    if (!file)
        return nullptr;
    ++m_cCount;
    file->m_pNext = m_pHead;
    m_pHead = file;
    return file;
}

void Trace_File_Mgr::close(void* handle)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    for (Trace_File** link = &m_pHead; *link; link = &(*link)->m_pNext) {
        if (*link == handle) {
            Trace_File* file = *link;
            *link = file->m_pNext;
            delete file;
            return;
        }
    }
}

void Trace_File_Mgr::write(void* handle, const char* module, const char* description, const char* text)
{
    if (handle)
        static_cast<Trace_File*>(handle)->write(module, description, text);
}

void Trace_File_Mgr::write_weblog(void* handle, const char* text)
{
    if (handle)
        static_cast<Trace_File*>(handle)->write_weblog(text);
}

void Trace_File_Mgr::refresh_settings(uint32_t size_limit, int32_t lines_per_flush)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    for (Trace_File* f = m_pHead; f; f = f->m_pNext)
        f->refresh_settings(size_limit, lines_per_flush);
}

void Trace_File_Mgr::init_reg_filter()
{
    std::string path = rvntool::get_torva_home_dir();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "conf/torvaexp.filter";
    g_filter.LoadFile(path.c_str());
}

Trace_File_Mgr& trace_file_mgr()
{
    static Trace_File_Mgr g_trace_mgr;
    return g_trace_mgr;
}

void* T120_Open_Trace_Dev(const char* name, uint32_t size_limit, bool shared)
{
    return trace_file_mgr().open(name, size_limit, shared);
}

void T120_Close_Trace_Dev(void* handle)
{
    trace_file_mgr().close(handle);
}

void T120_Write_Trace_Dev(void* handle, const char* module, const char* description, const char* text)
{
    trace_file_mgr().write(handle, module, description, text);
}

void T120_Refresh_Settings(uint32_t size_limit, int32_t lines_per_flush)
{
    trace_file_mgr().refresh_settings(size_limit, lines_per_flush);
}

// ---- the trace object ----

T120_Trace* T120_Trace::t120_trace = nullptr;

T120_Trace::T120_Trace(const char* module, Trace_Map_Entry* map, const char* file_name, bool shared)
    : m_lpszModule(module), m_pMapEntries(map), m_lpszPrivateInfo(file_name), m_bShared(shared),
      m_processid(static_cast<int32_t>(getpid()))
{
    // The file manager must outlive the trace object's last line.
    trace_file_mgr();
    struct tm now;
    LocalNow(&now, nullptr);
    m_iCurrInfoDay = now.tm_mday;
    m_iCurrInfoMonth = now.tm_mon + 1;
    load(nullptr);
}

T120_Trace::~T120_Trace()
{
    m_hTrace = nullptr;
}

T120_Trace* T120_Trace::instance()
{
    // Published once, inside the thread-safe initialisation: threads that
    // trace at once would otherwise all write it.
    static T120_Trace* const s_trace = t120_trace = new T120_Trace("Log", g_logMapEntry, nullptr, false);
    return s_trace;
}

void T120_Trace::set_clock(Clock clock)
{
    g_clock.store(clock ? clock : SystemClock);
}

const char* T120_Trace::get_trace_dir()
{
    static char s_dir[kPathRoom];
    CutAway(s_dir, std::snprintf(s_dir, sizeof(s_dir), "%s/logs", get_torva_home_dir()));
    return s_dir;
}

const char* T120_Trace::get_process_name()
{
    return ::get_process_name();
}

void*& T120_Trace::handle_of(int kind)
{
    switch (kind) {
    case kWarning: return m_hTraceWarning;
    case kError: return m_hTraceError;
    case kWeb: return m_hTraceWeb;
    case kAnalysis: return m_hTraceAnalysis;
    case kResip: return m_hTraceResip;
    default: return m_hTrace;
    }
}

bool T120_Trace::date_changed(const struct tm& now)
{
    if (now.tm_mday == m_iCurrInfoDay && now.tm_mon + 1 == m_iCurrInfoMonth)
        return false;
    m_iCurrInfoDay = now.tm_mday;
    m_iCurrInfoMonth = now.tm_mon + 1;
    for (int32_t& seq : m_iSeq)
        seq = 0;
    return true;
}

uint32_t T120_Trace::size_limit(const char* key) const
{
    const int value = get_int_param("Trace", key);
    return value > 1024 ? static_cast<uint32_t>(value) : kDefaultSizeLimit;
}

int T120_Trace::load(void* handle)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!handle && m_hTrace)
        return 1;
    struct tm now;
    LocalNow(&now, nullptr);
    char paths[kKinds][kPathRoom] = {};
    bool wanted[kKinds] = {};
    uint32_t limit;
    const char* dir = get_trace_dir();
    if (m_lpszPrivateInfo) {
        wanted[kInfo] = !handle || handle == m_hTrace;
        const int n = m_bShared ? std::snprintf(paths[kInfo], kPathRoom, "%s/%s", dir, m_lpszPrivateInfo)
                                : std::snprintf(paths[kInfo], kPathRoom, "%s/%s.%d", dir, m_lpszPrivateInfo,
                                                m_processid);
        CutAway(paths[kInfo], n);
        limit = size_limit(m_lpszPrivateInfo);
    } else {
        date_changed(now);
        for (int k = 0; k < kKinds; ++k) {
            if (handle && handle_of(k) != handle)
                continue;
            wanted[k] = true;
            const int n = std::snprintf(paths[k], kPathRoom, "%s/%s_%s_%02d%02d%04d_%d.%d.log", dir,
                                        get_process_name(), kKindNames[k], now.tm_mon + 1, now.tm_mday,
                                        now.tm_year + 1900, m_iSeq[k], m_processid);
            CutAway(paths[k], n);
            m_iSeq[k] = (m_iSeq[k] + 1) % 10;
        }
        m_bMultiLogs = true;
        limit = size_limit(get_process_name());
    }
    if (handle) {
        T120_Close_Trace_Dev(handle);
        for (int k = 0; k < kKinds; ++k) {
            if (handle_of(k) == handle)
                handle_of(k) = nullptr;
        }
    }
    if (wanted[kInfo])
        m_hTrace = T120_Open_Trace_Dev(paths[kInfo], limit, m_bShared);
    if (m_bMultiLogs) {
        if (wanted[kWeb] && m_pMapEntries[kT120LevelWeblog].m_bEnable)
            m_hTraceWeb = T120_Open_Trace_Dev(paths[kWeb], limit, m_bShared);
        if (wanted[kAnalysis] && m_pMapEntries[kT120LevelAnalysis].m_bEnable && std::strstr(paths[kAnalysis], "trvcb"))
            m_hTraceAnalysis = T120_Open_Trace_Dev(paths[kAnalysis], limit, m_bShared);
        if (wanted[kResip] && m_pMapEntries[kT120LevelResip].m_bEnable && std::strstr(paths[kResip], "trvrlgw"))
            m_hTraceResip = T120_Open_Trace_Dev(paths[kResip], limit, m_bShared);
        if (wanted[kWarning])
            m_hTraceWarning = T120_Open_Trace_Dev(paths[kWarning], limit, m_bShared);
        if (wanted[kError])
            m_hTraceError = T120_Open_Trace_Dev(paths[kError], limit, m_bShared);
    }
    read_config();
    return 1;
}

void T120_Trace::read_config()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    int lines = get_int_param("Trace", "FlushPerLines");
    if (lines <= 0)
        lines = kDefaultFlushLines;
    T120_Refresh_Settings(size_limit(get_process_name()), lines);
    m_bEnabled = get_bool_param("Trace", "Enable", true);
    char key[kPathRoom];
    for (uint32_t i = 0; i < m_nMapEntries; ++i) {
        Trace_Map_Entry& entry = m_pMapEntries[i];
        std::snprintf(key, sizeof(key), "%s.%s", get_process_name(), entry.m_lpszMaskDescription);
        entry.m_bEnable = get_bool_param("Trace", key, entry.m_bEnable != 0);
    }
}

void T120_Trace::reload_if_full(int kind)
{
    void* handle = handle_of(kind);
    if (handle && static_cast<Trace_File*>(handle)->m_bMaxReached)
        load(handle);
}

void T120_Trace::trace_string(uint32_t level, const char* text)
{
    if (level >= m_nMapEntries || !m_hTrace || !m_bEnabled || !m_pMapEntries[level].m_bEnable)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const char* description = m_pMapEntries[level].m_lpszMaskDescription;
    if (level < kT120LevelWeblog)
        T120_Write_Trace_Dev(m_hTrace, m_lpszModule, description, text);
    struct tm now;
    LocalNow(&now, nullptr);
    // The first line of a new day still went to the old day's file.
    if (date_changed(now)) {
        for (int k = 0; k < kKinds; ++k) {
            if (void* handle = handle_of(k))
                load(handle);
        }
    }
    for (int k = 0; k < kKinds; ++k)
        reload_if_full(k);
    if (!m_bMultiLogs)
        return;
    if (m_hTraceWarning && level < kT120LevelInfo) {
        T120_Write_Trace_Dev(m_hTraceWarning, m_lpszModule, description, text);
        reload_if_full(kWarning);
    }
    if (m_hTraceError && level < kT120LevelWarning) {
        T120_Write_Trace_Dev(m_hTraceError, m_lpszModule, description, text);
        reload_if_full(kError);
    }
    if (m_hTraceWeb && level == kT120LevelWeblog) {
        trace_file_mgr().write_weblog(m_hTraceWeb, text);
        reload_if_full(kWeb);
    }
    if (m_hTraceAnalysis && level == kT120LevelAnalysis) {
        T120_Write_Trace_Dev(m_hTraceAnalysis, m_lpszModule, "", text);
        reload_if_full(kAnalysis);
    }
    if (m_hTraceResip && level == kT120LevelResip) {
        T120_Write_Trace_Dev(m_hTraceResip, m_lpszModule, "", text);
        reload_if_full(kResip);
    }
}

void T120_Trace::web_trace_string(const char* text)
{
    T120_TOOL_TRACE(kT120LevelInfo, "web_trace_string:" << text);
    trace_string(kT120LevelWeblog, text);
}

bool T120_Trace_Helper::is_trace_enable(uint32_t level)
{
    T120_Trace* trace = T120_Trace::instance();
    return level < trace->m_nMapEntries && trace->m_pMapEntries[level].m_bEnable && trace->m_hTrace &&
           trace->m_bEnabled;
}

void refresh_trace_config()
{
    T120_Trace::instance()->read_config();
}

void Assert_Log(const char*, const char*, int) {}

funcx_tracer::funcx_tracer(const char* object_name, const char* function_name) : m_pszFunction(function_name)
{
    CopyCut(m_szObject, sizeof(m_szObject), object_name);
    T120_TOOL_TRACE(kT120LevelFunc, m_szObject << ":: " << "Enter " << m_pszFunction);
}

funcx_tracer::~funcx_tracer()
{
    T120_TOOL_TRACE(kT120LevelFunc, m_szObject << ":: " << "Leave " << m_szObject << "::" << m_pszFunction);
}

void t120_tool_assert(const char* expression, const char* file, int line)
{
    T120_TOOL_TRACE(kT120LevelError, "T120 ASSERT " << expression << " at file " << file << ", line " << line);
}

namespace {

// The T.120 library's failed checks and diagnostics land in this trace.
bool HookEnabled(uint32_t level)
{
    return T120_Trace_Helper::is_trace_enable(level);
}

void HookWrite(uint32_t level, const char* text)
{
    T120_Trace::instance()->trace_string(level, text);
}

const T120_Trace_Hooks kHooks = {HookEnabled, HookWrite};

}  // namespace

void InstallT120Trace()
{
    t120_set_trace_hooks(&kHooks);
}

}  // namespace rvntool
