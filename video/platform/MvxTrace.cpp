// The video engine's trace object, its line formatter and the assertion line.
#include "video/platform/MvxTrace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "video/platform/MvxUtil.h"

namespace {
// Bytes at the end of a formatter's buffer that stay zero.
const uint32_t kReservedTail = 64;
// Scratch size of the number conversions; longer text is cut to it.
const int kScratchLen = 80;
}  // namespace

// A null buffer is given size 0, which turns reset() and advance() into no-ops, so the inserters
// need no check of their own.
CTextFormator::CTextFormator(char* lpszBuf, uint32_t dwSize)
    : m_lpszBuf(lpszBuf), m_dwSize(lpszBuf ? dwSize : 0), m_dwPos(0), m_bHex(false)
{
    reset();
}

CTextFormator::~CTextFormator() = default;

// Zeroes the whole buffer, not just its first byte, because advance() writes no terminator and
// relies on the zeros behind the text.
void CTextFormator::reset()
{
    m_dwPos = 0;
    m_bHex = false;
    if (m_dwSize)
        memset(m_lpszBuf, 0, m_dwSize);
}

void CTextFormator::advance(const char* lpsz)
{
    if (!lpsz)
        return;
    // A 1024-byte buffer holds 960 characters at most: with m_dwPos at 950, a 30-character text is
    // cut to 10. A buffer of 64 bytes or less takes nothing, and returning here also keeps the
    // unsigned subtraction below from wrapping.
    uint32_t used = m_dwPos + kReservedTail;
    if (m_dwSize <= used)
        return;
    size_t room = m_dwSize - used;
    size_t n = strlen(lpsz);
    if (n > room)
        n = room;
    if (n) {
        memcpy(m_lpszBuf + m_dwPos, lpsz, n);
        m_dwPos += static_cast<uint32_t>(n);
    }
}

void CTextFormator::AppendFormatted(const char* format, ...)
{
    char scratch[kScratchLen] = {};
    va_list args;
    va_start(args, format);
    // vsnprintf ends the text within the 80 bytes, so at most 79 characters go on. Integers fit
    // easily; a very large double printed with %f loses its last digits here.
    vsnprintf(scratch, sizeof(scratch), format, args);
    va_end(args);
    advance(scratch);
}

CTextFormator& CTextFormator::operator<<(const char* lpsz)
{
    advance(lpsz);
    return *this;
}

CTextFormator& CTextFormator::operator<<(const std::string& str)
{
    advance(str.c_str());
    return *this;
}

CTextFormator& CTextFormator::operator<<(char c)
{
    // A char is written as its number, not as a letter: 'A' comes out as 65. Text has to go
    // through the string overloads.
    return *this << static_cast<int>(c);
}

CTextFormator& CTextFormator::operator<<(unsigned char uc)
{
    return *this << static_cast<int>(uc);
}

CTextFormator& CTextFormator::operator<<(short s)
{
    return *this << static_cast<int>(s);
}

CTextFormator& CTextFormator::operator<<(unsigned short us)
{
    return *this << static_cast<int>(us);
}

CTextFormator& CTextFormator::operator<<(int i)
{
    // The flag is cleared after use, so hexadecimal covers one integer only. A negative value
    // shows its 32-bit pattern: -1 gives ffffffff.
    AppendFormatted(m_bHex ? "%x" : "%d", i);
    m_bHex = false;
    return *this;
}

CTextFormator& CTextFormator::operator<<(unsigned int u)
{
    AppendFormatted(m_bHex ? "%x" : "%u", u);
    m_bHex = false;
    return *this;
}

CTextFormator& CTextFormator::operator<<(long l)
{
    AppendFormatted(m_bHex ? "%lx" : "%ld", l);
    m_bHex = false;
    return *this;
}

CTextFormator& CTextFormator::operator<<(unsigned long ul)
{
    AppendFormatted(m_bHex ? "%lx" : "%lu", ul);
    m_bHex = false;
    return *this;
}

CTextFormator& CTextFormator::operator<<(long long ll)
{
    // 65 bytes are ample: the longest value needs 19 digits, a sign and the terminator.
    char scratch[65];
    if (mvxtrace::xtoa_trv<long long>(ll, scratch, sizeof(scratch)) == MVX_S_OK)
        advance(scratch);
    return *this;
}

CTextFormator& CTextFormator::operator<<(float f)
{
    return *this << static_cast<double>(f);
}

CTextFormator& CTextFormator::operator<<(double d)
{
    AppendFormatted("%f", d);
    return *this;
}

CTextFormator& CTextFormator::operator<<(const void* lpv)
{
    advance("0x");
    // The unsigned long inserter consumes this flag, so a pointer leaves no hexadecimal mode
    // behind, even one that was pending before it. Null comes out as 0x0.
    m_bHex = true;
    return *this << static_cast<unsigned long>(reinterpret_cast<uintptr_t>(lpv));
}

CTextFormator& CTextFormator::operator<<(Ordix o)
{
    // The setting holds for one integer: hex, 255, 255 inserted in turn give ff and then 255.
    if (o == hex)
        m_bHex = true;
    else if (o == decimal)
        m_bHex = false;
    return *this;
}

namespace mvxtrace {

// Fills the buffer from its end, since the digits come out lowest first, then moves the text to
// the front. With size 8 and value -120, the digits and the sign land at indexes 6 down to 3, pos
// ends at 2, and 5 bytes including the terminator are moved. On MVX_E_FAIL the buffer holds only a
// part of the digits and must not be used as text.
template <>
int32_t xtoa_trv<long long>(long long value, char* buf, int size)
{
    if (!buf || size < 3)
        return MVX_E_INVALIDARG;

    bool negative = value < 0;
    // Unsigned negation keeps the most negative value exact.
    unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);

    int pos = size - 2;
    buf[size - 1] = '\0';
    // The loop body runs at least once, so zero yields the single digit 0.
    do {
        if (pos < 0)
            return MVX_E_FAIL;
        buf[pos--] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        if (pos < 0)
            return MVX_E_FAIL;
        buf[pos--] = '-';
    }
    // Source and target can overlap, which memcpy does not allow.
    memmove(buf, buf + pos + 1, static_cast<size_t>(size - 1 - pos));
    return MVX_S_OK;
}

} // namespace mvxtrace

std::atomic<CMvxTrace*> CMvxTrace::s_ptrace{nullptr};
CMvxMutex CMvxTrace::s_Mutex;

CMvxTrace* CMvxTrace::instance()
{
    // Checked without the lock first, then again under it; the object is
    // published only once it is built. It lives in the library's own
    // storage, not on the heap, and is never destroyed: a module that
    // carries the engine and is unloaded takes it along instead of leaving an
    // unreachable block behind.
    if (CMvxTrace* p = s_ptrace.load(std::memory_order_acquire))
        return p;
    CMvxMutexGuardT<CMvxMutex> guard(s_Mutex);
    // A relaxed load is enough here, because the mutex already orders this thread after the one
    // that stored the pointer.
    CMvxTrace* p = s_ptrace.load(std::memory_order_relaxed);
    if (!p) {
        alignas(CMvxTrace) static unsigned char s_storage[sizeof(CMvxTrace)];
        p = new (s_storage) CMvxTrace();
        // The release pairs with the acquire load at the top: a thread that sees the pointer
        // without taking the lock also sees the finished object.
        s_ptrace.store(p, std::memory_order_release);
    }
    return p;
}

// Runs with s_Mutex held and s_ptrace still null, so no trace statement may be added here: it
// would enter instance() again before the object exists. The level starts at info, so error,
// warning and info statements format their lines.
CMvxTrace::CMvxTrace()
    : m_hTraceHandle(nullptr),
      m_fpInfoTrace(nullptr),
      m_fpWarnTrace(nullptr),
      m_fpErrorTrace(nullptr),
      m_level(MVX_TRACE_LEVEL_INFO),
      m_pSink(nullptr)
{
    std::string path;
    GetModulePathName(path);
    path += "libtrvtrace.so";
    m_hTraceHandle = dlopen(path.c_str(), RTLD_LAZY);
    // The library is optional. Without it, or without one of its symbols, the entry stays null and
    // trace_string() drops the lines of that level.
    if (m_hTraceHandle) {
        m_fpInfoTrace = reinterpret_cast<TraceEntry>(dlsym(m_hTraceHandle, "TRVINFO2"));
        m_fpWarnTrace = reinterpret_cast<TraceEntry>(dlsym(m_hTraceHandle, "TRVWARN2"));
        m_fpErrorTrace = reinterpret_cast<TraceEntry>(dlsym(m_hTraceHandle, "TRVERROR2"));
    }
}

CMvxTrace::~CMvxTrace()
{
    // The entries point into the library's code, so they are cleared before it is closed.
    m_fpInfoTrace = nullptr;
    m_fpWarnTrace = nullptr;
    m_fpErrorTrace = nullptr;
    if (m_hTraceHandle)
        dlclose(m_hTraceHandle);
    m_hTraceHandle = nullptr;
}

void CMvxTrace::trace_string(uint32_t level, const char* text)
{
    // Read once into a local, so the null test and the call use the same pointer even if
    // SetTraceSink() runs in between.
    IMvxTraceSink* sink = m_pSink.load(std::memory_order_acquire);
    if (sink) {
        sink->Trace(level, text, MvxStrLength(text));
        return;
    }

    TraceEntry entry = nullptr;
    switch (level) {
    case MVX_TRACE_LEVEL_ERROR:
        entry = m_fpErrorTrace;
        break;
    case MVX_TRACE_LEVEL_WARNING:
        entry = m_fpWarnTrace;
        break;
    case MVX_TRACE_LEVEL_INFO:
        entry = m_fpInfoTrace;
        break;
    default:
        break;
    }
    // The line is an argument behind a fixed format, never a format itself.
    if (entry && text)
        entry("Engine", "%s", text);
}

void CMvxTrace::SetTraceSink(IMvxTraceSink* pSink)
{
    // The release pairs with the acquire in trace_string(), so a tracing thread sees the sink's
    // contents as they were before it was set.
    m_pSink.store(pSink, std::memory_order_release);
}

void CMvxTrace::SetDir(const char* lpszDir)
{
    // A null directory is the empty text rather than a copy from null.
    m_pszDir = lpszDir ? lpszDir : "";
}

const char* CMvxTrace::get_exec_name()
{
    struct ExecName {
        char text[1025] = {};
        ExecName()
        {
            char procPath[64];
            snprintf(procPath, sizeof(procPath), "/proc/%d/cmdline", static_cast<int>(getpid()));
            int fd = open(procPath, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            // At most 256 bytes; the buffer's zeros end the first argument.
            ssize_t got = read(fd, text, 256);
            (void)got;
            close(fd);
        }
    };
    // The static local is built once, under the language's own guard against concurrent first
    // calls. A failed open is kept as well: the name then stays empty for later calls.
    static const ExecName s_name;
    return s_name.text;
}

const char* CMvxTrace::get_process_name()
{
    const char* name = get_exec_name();
    // For /usr/bin/app the result is app; a name without a slash is returned whole. The pointer
    // leads into the static text above, so the caller must not free it.
    const char* slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

bool CMvxTrace::load()
{
    return true;
}

void CMvxTrace::Write(DWORD, const char*) {}
