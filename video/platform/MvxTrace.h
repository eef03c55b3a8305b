// The video engine's trace: one process-wide object that hands finished lines
// to the host's sink or to the optional outside trace library, the line
// builder over a caller buffer, and the levelled trace and assertion statements
// every engine class writes through.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxMutex.h"

enum {
    MVX_TRACE_LEVEL_NOTRACE = -1,
    MVX_TRACE_LEVEL_ERROR = 0,
    MVX_TRACE_LEVEL_WARNING = 1,
    MVX_TRACE_LEVEL_INFO = 2,
    MVX_TRACE_LEVEL_STATE = 3,
    MVX_TRACE_LEVEL_ALL = 4
};

// Size of the stack buffer of every trace statement.
#define MVX_MAX_TRACE_LEN 1024

// Implemented by the host to receive every engine line it is given (level 3
// included). It must accept calls from any thread at the same time and stay
// alive until it has been removed again.
class IMvxTraceSink
{
public:
    virtual int32_t Trace(uint32_t level, const char* text, int32_t length) = 0;

protected:
    ~IMvxTraceSink() = default;
};

// Builds one line in a caller-owned buffer. The last 64 bytes of the buffer
// are never written, so the text is always terminated by the zeros reset()
// put there; text that does not fit is cut without a mark.
class MVX_EXPORT CTextFormator
{
public:
    enum Ordix { hex = 0, decimal = 1 };

    CTextFormator(char* lpszBuf, uint32_t dwSize);
    virtual ~CTextFormator();

    void reset();
    void advance(const char* lpsz);

    // One-shot: the next 32-bit or native integer is written in hexadecimal.
    void set_hex_flag(bool bHex) { m_bHex = bHex; }
    bool get_hex_flag() const { return m_bHex; }

    operator char*() { return m_lpszBuf; }

    CTextFormator& operator<<(const char* lpsz);
    CTextFormator& operator<<(const std::string& str);
    CTextFormator& operator<<(char c);
    CTextFormator& operator<<(unsigned char uc);
    CTextFormator& operator<<(short s);
    CTextFormator& operator<<(unsigned short us);
    CTextFormator& operator<<(int i);
    CTextFormator& operator<<(unsigned int u);
    CTextFormator& operator<<(long l);
    CTextFormator& operator<<(unsigned long ul);
    // Always decimal; a pending hexadecimal flag stays for the next integer.
    CTextFormator& operator<<(long long ll);
    CTextFormator& operator<<(float f);
    CTextFormator& operator<<(double d);
    // "0x" and the address in lower-case hexadecimal.
    CTextFormator& operator<<(const void* lpv);
    CTextFormator& operator<<(Ordix o);

private:
    void AppendFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

    char* m_lpszBuf;
    uint32_t m_dwSize;
    uint32_t m_dwPos;
    bool m_bHex;
};

// Decimal text of a value into buf (size bytes, terminator included).
// MVX_E_INVALIDARG for a null buffer or a size below 3, MVX_E_FAIL when the
// digits and sign do not fit. Its namespace keeps it apart from the
// toolkit's template of the same name, for the linker and for a unit that
// sees both headers; callers name it mvxtrace::xtoa_trv<...>(...).
namespace mvxtrace {
template <typename T>
int32_t xtoa_trv(T value, char* buf, int size);
template <>
MVX_EXPORT int32_t xtoa_trv<long long>(long long value, char* buf, int size);
} // namespace mvxtrace

class MVX_EXPORT CMvxTrace
{
public:
    // The single instance, created on first use from any thread; never
    // destroyed, so the outside library stays loaded for the process's life.
    static CMvxTrace* instance();

    // Hands one finished line on: to the sink when one is set, else level 0,
    // 1 or 2 to the outside library's error, warning or info entry. Any other
    // level without a sink, or a missing entry, drops the line.
    void trace_string(uint32_t level, const char* text);

    // Read inline by every deliverable that traces into the engine.
    int32_t GetTraceLevel() const { return m_level; }

    // Null removes the sink; lines then go to the outside library again.
    void SetTraceSink(IMvxTraceSink* pSink);
    void SetDir(const char* lpszDir);

    // The program path as started (empty when /proc cannot be read), and its
    // last path component.
    const char* get_exec_name();
    const char* get_process_name();

    // Kept for the hosts that call them; the trace has nothing to load or write.
    bool load();
    void Write(DWORD dwLevel, const char* lpsz);

    virtual ~CMvxTrace();

private:
    // Entry points of the outside trace library: module, format, arguments.
    typedef int (*TraceEntry)(const char* module, const char* format, ...);

    CMvxTrace();

    // The instance, null until the first instance() call, and the lock its
    // creation takes (built as the library loads).
    static std::atomic<CMvxTrace*> s_ptrace;
    static CMvxMutex s_Mutex;

    std::string m_pszDir;
    void* m_hTraceHandle;
    TraceEntry m_fpInfoTrace;
    TraceEntry m_fpWarnTrace;
    TraceEntry m_fpErrorTrace;
    int32_t m_level;
    std::atomic<IMvxTraceSink*> m_pSink;
};

// The statement of level L formats its arguments only when the current level
// is at least L, so a statement above the level costs one comparison.
#define MVX_TRACE_STATEMENT_(level, prefix, str)                                   \
    do {                                                                           \
        if (CMvxTrace::instance()->GetTraceLevel() >= (level)) {                   \
            char mvx_trace_buf_[MVX_MAX_TRACE_LEN];                                \
            CTextFormator mvx_trace_fmt_(mvx_trace_buf_, MVX_MAX_TRACE_LEN);       \
            mvx_trace_fmt_ << prefix << str;                                       \
            CMvxTrace::instance()->trace_string((level), (char*)mvx_trace_fmt_);   \
        }                                                                          \
    } while (0)

#define MVX_ERROR_TRACE(str) MVX_TRACE_STATEMENT_(MVX_TRACE_LEVEL_ERROR, "MVX Error: ", str)
#define MVX_WARNING_TRACE(str) MVX_TRACE_STATEMENT_(MVX_TRACE_LEVEL_WARNING, "MVX Warning: ", str)
#define MVX_INFO_TRACE(str) MVX_TRACE_STATEMENT_(MVX_TRACE_LEVEL_INFO, "MVX Info: ", str)
#define MVX_STATE_TRACE(str) MVX_TRACE_STATEMENT_(MVX_TRACE_LEVEL_STATE, "MVX State: ", str)

// The source path as the build gives it, without its extension, copied into
// aBuf (cut to aSize - 1 characters); aBuf.
inline const char* MvxAssertPath(const char* aFile, char* aBuf, size_t aSize)
{
    size_t len = 0;
    if (aFile) {
        len = strlen(aFile);
        const char* slash = strrchr(aFile, '/');
        const char* dot = strrchr(aFile, '.');
        if (dot && (!slash || dot > slash))
            len = static_cast<size_t>(dot - aFile);
        if (len >= aSize)
            len = aSize - 1;
        memcpy(aBuf, aFile, len);
    }
    aBuf[len] = '\0';
    return aBuf;
}

// The assertion line of this source line: the source path without its
// extension, ":", the line, " Assert failed: " and the text.
#define MVX_ASSERT_FAILED(text)                                                                  \
    do {                                                                                         \
        char mvx_assert_path_[MVX_MAX_TRACE_LEN];                                                \
        MVX_ERROR_TRACE(MvxAssertPath(__FILE__, mvx_assert_path_, sizeof(mvx_assert_path_))     \
                        << ":" << __LINE__ << " Assert failed: " << text);                       \
    } while (0)

// Assertions never stop the process: they write an error line and the caller
// goes on. The returning forms put the expression text in parentheses.
#define MVX_ASSERTE(expr)             \
    do {                              \
        if (!(expr))                  \
            MVX_ASSERT_FAILED(#expr); \
    } while (0)

#define MVX_ASSERTE_RETURN(expr, rv)            \
    do {                                        \
        if (!(expr)) {                          \
            MVX_ASSERT_FAILED("(" #expr ")");   \
            return rv;                          \
        }                                       \
    } while (0)

#define MVX_ASSERTE_RETURN_VOID(expr)           \
    do {                                        \
        if (!(expr)) {                          \
            MVX_ASSERT_FAILED("(" #expr ")");   \
            return;                             \
        }                                       \
    } while (0)
