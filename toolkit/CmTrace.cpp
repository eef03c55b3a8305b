// The process-wide trace: its level table and settings, the outside trace
// library it hands lines to, and the line formatter every caller builds with.
#include "toolkit/CmTrace.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>

#include "toolkit/CmConfig.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTraceFile.h"

CCmT120Trace* CCmT120Trace::t120_trace = nullptr;
CCmT120Trace2* CCmT120Trace2::t120_trace = nullptr;

namespace {

// Its address tells the loader which file holds this code.
const char s_cLocator = 0;

// Size limit of a trace file when the configuration gives none above 1024.
constexpr int32_t kDefaultMaxSize = 20971520;

// The level table as it stands at load; the second trace starts with errors
// and warnings off.
void FillLevelTable(CCmT120TraceMapEntry (&table)[CM_T120TRACE_MAP_ENTRIES], bool bErrorsOn)
{
    struct Row
    {
        const char* name;
        uint8_t on;
    };
    static const Row kRows[CM_T120TRACE_MAP_ENTRIES] = {
        {"Error", 1},   {"Server", 1},                                                      // 0-1
        {"NA", 0},      {"NA", 0},      {"NA", 0},    {"NA", 0},   {"NA", 0},               // 2-6
        {"NA", 0},      {"NA", 0},      {"NA", 0},                                          // 7-9
        {"Warning", 1}, {"Meeting", 1}, {"Session", 1}, {"User", 1}, {"Statistic", 1},      // 10-14
        {"NA", 0},      {"NA", 0},      {"NA", 0},    {"NA", 0},   {"NA", 0},               // 15-19
        {"Info", 1},    {"State", 1},   {"PDU", 0},   {"Func", 0}, {"Tick", 0}, {"Detail", 0},  // 20-25
    };
    for (DWORD i = 0; i < CM_T120TRACE_MAP_ENTRIES; ++i) {
        table[i].m_dwMask = i;
        table[i].m_lpszMaskDescription = kRows[i].name;
        table[i].m_bEnable = kRows[i].on;
    }
    if (!bErrorsOn) {
        table[CM_TRACE_LEVEL_ERROR].m_bEnable = 0;
        table[CM_TRACE_LEVEL_WARNING].m_bEnable = 0;
    }
}

// Directory of the file that holds this code, with a trailing "/".
std::string OwnDirectory()
{
    Dl_info info;
    std::string path;
    if (dladdr(&s_cLocator, &info) && info.dli_fname)
        path = info.dli_fname;
    // The main program is named by argv[0], which need not hold a "/".
    if (path.find('/') == std::string::npos) {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        path.assign(exe, n > 0 ? static_cast<size_t>(n) : 0);
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

template <class T>
T LoadRelaxed(const T& field)
{
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

template <class T>
void StoreRelaxed(T& field, T value)
{
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

// Creates a directory for the trace's own use; one that exists is fine, and a
// failure only means no record directory, which nothing writes to anyway.
void MakePrivateDir(const char* path)
{
    mkdir(path, 0700);
}

// Builds one trace of a class the first time, and hands it back from then on.
// The creating thread gets the object while it loads, so a line traced during
// loading finds it; other threads wait until loading is over.
template <class Trace>
class CCmTraceSingleton
{
public:
    template <class Create>
    Trace* Get(Create create)
    {
        if (Trace* p = m_pReady.load(std::memory_order_acquire))
            return p;
        if (t_pLoading)
            return t_pLoading;
        std::call_once(m_once, [&] {
            Trace* p = create();
            t_pLoading = p;
            p->load(nullptr);
            t_pLoading = nullptr;
            m_pReady.store(p, std::memory_order_release);
        });
        return m_pReady.load(std::memory_order_acquire);
    }

private:
    std::atomic<Trace*> m_pReady{nullptr};
    std::once_flag m_once;
    static thread_local Trace* t_pLoading;
};

template <class Trace>
thread_local Trace* CCmTraceSingleton<Trace>::t_pLoading = nullptr;

// The singleton of one trace class, with a level table of its own that lives
// as long as the process; slot is the class's published pointer.
template <class Trace>
Trace* TraceInstance(Trace*& slot, bool bErrorsOn)
{
    static CCmTraceSingleton<Trace> s_singleton;
    return s_singleton.Get([&] {
        static CCmT120TraceMapEntry s_table[CM_T120TRACE_MAP_ENTRIES];
        // Kept for the process in storage of its own, so that making it
        // takes nothing from the heap and every caller finds one.
        alignas(Trace) static unsigned char s_storage[sizeof(Trace)];
        FillLevelTable(s_table, bErrorsOn);
        slot = new (s_storage) Trace("Log", s_table, nullptr, 0);
        return slot;
    });
}

std::atomic<int32_t> g_lServerType_RL{0};

}  // namespace

CCmT120Trace::CCmT120Trace(const char* lpszModule, CCmT120TraceMapEntry* mapEntries, const char* lpszPrivateInfo,
                           unsigned char bShared)
    : m_lpszModule(lpszModule),
      m_nMapEntries(CM_T120TRACE_MAP_ENTRIES),
      m_pMapEntries(mapEntries),
      m_lpszPrivateInfo(lpszPrivateInfo),
      m_bShared(bShared),
      m_bEnabled(1),
      m_hTrace(nullptr),
      m_hTraceWarning(nullptr),
      m_hTraceError(nullptr),
      m_hTrace_log(nullptr),
      m_bMultiLogs(0),
      m_iCurrCount(0),
      m_iWarningCount(0),
      m_iErrorCount(0),
      m_iCurrInfoDay(0),
      m_iCurrInfoMonth(0),
      m_processid(static_cast<int32_t>(getpid())),
      m_hTraceHandle(nullptr),
      m_fpDebugTrace(nullptr),
      m_fpInfoTrace(nullptr),
      m_fpWarnTrace(nullptr),
      m_fpErrorTrace(nullptr)
{
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) {
        m_iCurrInfoDay = local.tm_mday;
        m_iCurrInfoMonth = local.tm_mon + 1;
    }

    Open();
}

void CCmT120Trace::Open()
{
    if (__atomic_load_n(&m_hTraceHandle, __ATOMIC_ACQUIRE))
        return;
    void* handle = nullptr;
    // Without memory for the library's path the trace stays without output.
    try {
        const std::string dir = OwnDirectory();
        if (dir.empty())
            return;
        handle = dlopen((dir + "libtrvtrace.so").c_str(), RTLD_LAZY);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!handle)
        return;
    void* none = nullptr;
    // Another thread opened it meanwhile: its handle stands.
    if (!__atomic_compare_exchange_n(&m_hTraceHandle, &none, handle, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        dlclose(handle);
        return;
    }
    StoreRelaxed(m_fpDebugTrace, reinterpret_cast<CmTraceOutputFn>(dlsym(handle, "TRVDEBUG2")));
    StoreRelaxed(m_fpInfoTrace, reinterpret_cast<CmTraceOutputFn>(dlsym(handle, "TRVINFO2")));
    StoreRelaxed(m_fpWarnTrace, reinterpret_cast<CmTraceOutputFn>(dlsym(handle, "TRVWARN2")));
    StoreRelaxed(m_fpErrorTrace, reinterpret_cast<CmTraceOutputFn>(dlsym(handle, "TRVERROR2")));
}

CCmT120Trace::~CCmT120Trace()
{
    // The trace-file record stays registered; the registry outlives every trace.
    m_hTrace = nullptr;
    m_hTrace_log = nullptr;
    Close();
}

CCmT120Trace* CCmT120Trace::instance()
{
    return TraceInstance(t120_trace, true);
}

unsigned char CCmT120Trace::load(void* hTrace)
{
    // The warning and error records would be opened the same way, but their
    // names are always empty: only the main record is.
    return LoadMainRecord(hTrace);
}

unsigned char CCmT120Trace::LoadMainRecord(void* hTrace)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    if (!hTrace && m_hTrace)
        return 1;
    // The directory, name and settings are texts: without memory for them
    // the trace is left off rather than half read.
    try {
        return LoadMainRecordTexts(hTrace);
    } catch (const std::bad_alloc&) {
        __atomic_store_n(&m_hTrace, nullptr, __ATOMIC_RELEASE);
        return 0;
    }
}

unsigned char CCmT120Trace::LoadMainRecordTexts(void* hTrace)
{

    // Both private to the user; the home directory may be missing the first time.
    MakePrivateDir(get_torva_home_dir());
    const char* dir = get_trace_dir();
    MakePrivateDir(dir);

    char name[512];
    if (m_lpszPrivateInfo) {
        if (m_bShared)
            std::snprintf(name, sizeof(name), "%s/%s", dir, m_lpszPrivateInfo);
        else
            std::snprintf(name, sizeof(name), "%s/%s.%d", dir, m_lpszPrivateInfo, static_cast<int>(m_processid));
    } else {
        std::snprintf(name, sizeof(name), "%s/%s_Trace.txt", dir, get_process_name());
    }

    int32_t maxSize = kDefaultMaxSize;
    const int configured = get_int_param("Trace", m_lpszPrivateInfo ? m_lpszPrivateInfo : get_process_name());
    if (configured > 1024)
        maxSize = configured;

    StoreRelaxed(m_bEnabled, get_bool_param("Trace", "Enable", 1));

    if (hTrace)
        T120_Close_Trace_Dev(hTrace);
    if (name[0] && (!hTrace || hTrace == m_hTrace)) {
        __atomic_store_n(&m_hTrace, T120_Open_Trace_Dev(name, static_cast<DWORD>(maxSize), m_bShared, m_bEnabled),
                         __ATOMIC_RELEASE);
    }

    read_config();
    return 1;
}

void CCmT120Trace::read_config()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    const std::string process = get_process_name();

    int freq = get_int_param("Trace", "FlushPerLines");
    if (freq < 1)
        freq = 1;
    int size = get_int_param("Trace", process.c_str());
    if (size <= 1024)
        size = kDefaultMaxSize;
    T120_Refresh_Settings(static_cast<DWORD>(size), freq);

    StoreRelaxed(m_bEnabled, get_bool_param("Trace", "Enable", 1));

    char key[128];
    for (DWORD i = 0; i < m_nMapEntries; ++i) {
        CCmT120TraceMapEntry& row = m_pMapEntries[i];
        if (!row.m_lpszMaskDescription)
            continue;
        std::snprintf(key, sizeof(key), "%s.%s", process.c_str(), row.m_lpszMaskDescription);
        StoreRelaxed(row.m_bEnable, get_bool_param("Trace", key, LoadRelaxed(row.m_bEnable)));
    }
}

void CCmT120Trace::trace_string(DWORD dwMask, const char* lpsz)
{
    if (!lpsz || !__atomic_load_n(&m_hTrace, __ATOMIC_ACQUIRE) || !LoadRelaxed(m_bEnabled))
        return;
    if (dwMask >= m_nMapEntries || !LoadRelaxed(m_pMapEntries[dwMask].m_bEnable))
        return;

    CmTraceOutputFn fn;
    switch (m_pMapEntries[dwMask].m_dwMask) {
    case CM_TRACE_LEVEL_WARNING:
        fn = LoadRelaxed(m_fpWarnTrace);
        break;
    case CM_TRACE_LEVEL_INFO:
        fn = LoadRelaxed(m_fpInfoTrace);
        break;
    case CM_TRACE_LEVEL_ERROR:
        fn = LoadRelaxed(m_fpErrorTrace);
        break;
    default:
        return;
    }
    if (!fn)
        return;
    char module[10] = "UNIX";
    fn(module, "%s", lpsz);
}

void CCmT120Trace::log_string(const char* /*lpsz*/) {}

const char* CCmT120Trace::get_trace_dir()
{
    thread_local std::string s_dir;
    s_dir = get_torva_home_dir();
    s_dir += "/logs";
    return s_dir.c_str();
}

const char* CCmT120Trace::get_process_name()
{
    const char* name = ::get_process_name();
    return *get_exec_name() ? name : "oxtrace";
}

void CCmT120Trace::Close()
{
    void* handle = __atomic_exchange_n(&m_hTraceHandle, nullptr, __ATOMIC_ACQ_REL);
    if (!handle)
        return;
    StoreRelaxed(m_fpDebugTrace, static_cast<CmTraceOutputFn>(nullptr));
    StoreRelaxed(m_fpInfoTrace, static_cast<CmTraceOutputFn>(nullptr));
    StoreRelaxed(m_fpWarnTrace, static_cast<CmTraceOutputFn>(nullptr));
    StoreRelaxed(m_fpErrorTrace, static_cast<CmTraceOutputFn>(nullptr));
    dlclose(handle);
}

CCmT120Trace2::CCmT120Trace2(const char* lpszModule, CCmT120TraceMapEntry* mapEntries,
                             const char* lpszPrivateInfo, unsigned char bShared)
    : CCmT120Trace(lpszModule, mapEntries, lpszPrivateInfo, bShared)
{
}

CCmT120Trace2::~CCmT120Trace2() = default;

unsigned char CCmT120Trace2::load(void* hTrace)
{
    return LoadMainRecord(hTrace);
}

CCmT120Trace2* CCmT120Trace2::instance()
{
    return TraceInstance(t120_trace, false);
}

// Formatter

CCmT120Trace::Text_Formator::Text_Formator(char* lpszBuf, unsigned long dwBufSize)
    : m_lpszBuf(lpszBuf), m_dwSize(lpszBuf ? static_cast<DWORD>(dwBufSize) : 0), m_dwPos(0), m_bHex(0)
{
    reset();
}

CCmT120Trace::Text_Formator::~Text_Formator() = default;

void CCmT120Trace::Text_Formator::reset()
{
    if (m_lpszBuf)
        std::memset(m_lpszBuf, 0, m_dwSize);
    m_dwPos = 0;
    m_bHex = 0;
}

CCmT120Trace::Text_Formator::operator char*()
{
    return m_lpszBuf;
}

void CCmT120Trace::Text_Formator::set_hex_flag(unsigned char bHex)
{
    m_bHex = bHex;
}

unsigned char CCmT120Trace::Text_Formator::get_hex_flag()
{
    return m_bHex;
}

void CCmT120Trace::Text_Formator::advance(const char* lpsz)
{
    // The last 64 bytes stay zero, so the text is always terminated.
    if (!lpsz || m_dwSize <= m_dwPos + 64)
        return;
    const size_t n = strnlen(lpsz, m_dwSize - m_dwPos - 64);
    std::memcpy(m_lpszBuf + m_dwPos, lpsz, n);
    m_dwPos += static_cast<DWORD>(n);
}

namespace {

// Scratch room of one number; a "%f" text longer than this is cut.
constexpr size_t kNumberLen = 80;

}  // namespace

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(char c)
{
    return *this << static_cast<int>(c);
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(unsigned char uc)
{
    return *this << static_cast<int>(uc);
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(short s)
{
    return *this << static_cast<int>(s);
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(unsigned short us)
{
    return *this << static_cast<int>(us);
}

template <class T>
CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::append_integer(T value, const char* lpszDecimal,
                                                                         const char* lpszHex)
{
    char num[kNumberLen];
    std::snprintf(num, sizeof(num), m_bHex ? lpszHex : lpszDecimal, value);
    m_bHex = 0;
    advance(num);
    return *this;
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(int i)
{
    return append_integer(i, "%d", "%x");
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(unsigned int u)
{
    return append_integer(u, "%u", "%x");
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(long l)
{
    return append_integer(l, "%ld", "%lx");
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(unsigned long ul)
{
    return append_integer(ul, "%lu", "%lx");
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(long long ll)
{
    char num[65];
    if (xtoa_trv<long long>(ll, num, sizeof(num)) == CM_OK)
        advance(num);
    return *this;
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(float f)
{
    return *this << static_cast<double>(f);
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(double d)
{
    char num[kNumberLen];
    std::snprintf(num, sizeof(num), "%f", d);
    advance(num);
    return *this;
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(const char* lpsz)
{
    advance(lpsz);
    return *this;
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(const CCmString& str)
{
    advance(str.c_str());
    return *this;
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(const void* lpv)
{
    advance("0x");
    m_bHex = 1;
    return *this << static_cast<unsigned long>(reinterpret_cast<uintptr_t>(lpv));
}

CCmT120Trace::Text_Formator& CCmT120Trace::Text_Formator::operator<<(Ordix o)
{
    if (o == hex)
        m_bHex = 1;
    else if (o == decimal)
        m_bHex = 0;
    return *this;
}

template <>
CmResult xtoa_trv<unsigned short>(unsigned short value, char* pOutBuff, int nOutBuffLen)
{
    return xtoa_trv<long long>(value, pOutBuff, nOutBuffLen);
}

template <>
CmResult xtoa_trv<long long>(long long value, char* pOutBuff, int nOutBuffLen)
{
    if (!pOutBuff || nOutBuffLen < 3)
        return CM_ERROR_FAILURE;
    // Work on the magnitude unsigned, so the most negative value has one too.
    uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag);
    const int need = n + (value < 0 ? 1 : 0) + 1;
    if (need > nOutBuffLen)
        return CM_ERROR_FAILURE;
    char* out = pOutBuff;
    if (value < 0)
        *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
    return CM_OK;
}

CCmT120FuncTracer::CCmT120FuncTracer(const char* name) : buffer(name)
{
    CM_T120TRACE(CM_TRACE_LEVEL_FUNC, "Enter " << buffer);
}

CCmT120FuncTracer::~CCmT120FuncTracer()
{
    CM_T120TRACE(CM_TRACE_LEVEL_FUNC, "Leave " << buffer);
}

void Assert_Log(char* /*expression*/, char* /*file_name*/, int /*line_no*/) {}

void output_debug_string(char* /*lpsz*/) {}

namespace trv {
void ObjectTracer() {}
}  // namespace trv

int32_t SetServerType_RL(int32_t lServerType)
{
    g_lServerType_RL.store(lServerType, std::memory_order_relaxed);
    return lServerType;
}

bool IsKaven_RL()
{
    return g_lServerType_RL.load(std::memory_order_relaxed) == 1;
}
