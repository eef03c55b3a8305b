// The process-wide trace of every library that carries the toolkit, its line
// formatter, and the trace statements the toolkit's code uses.
#pragma once

#include <cstdint>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"

class CCmString;

// Rows of a trace's level table; a level is a row index.
#define CM_T120TRACE_MAP_ENTRIES 26

struct CCmT120TraceMapEntry
{
    DWORD m_dwMask;
    const char* m_lpszMaskDescription;
    uint8_t m_bEnable;
};

// Function shape of the outside trace library's entry points.
typedef int (*CmTraceOutputFn)(const char* module, const char* format, ...);

class CM_OS_EXPORT CCmT120Trace
{
public:
    enum Ordix { hex = 0, decimal = 1 };

    // Builds one trace line in a caller buffer; the last 64 bytes of the
    // buffer are never written, so the text is always terminated.
    class CM_OS_EXPORT Text_Formator
    {
    public:
        Text_Formator(char* lpszBuf, unsigned long dwBufSize);
        virtual ~Text_Formator();

        void reset();
        operator char*();
        void set_hex_flag(unsigned char bHex);
        unsigned char get_hex_flag();
        void advance(const char* lpsz);

        Text_Formator& operator<<(char c);
        Text_Formator& operator<<(unsigned char uc);
        Text_Formator& operator<<(short s);
        Text_Formator& operator<<(unsigned short us);
        Text_Formator& operator<<(int i);
        Text_Formator& operator<<(unsigned int u);
        Text_Formator& operator<<(long l);
        Text_Formator& operator<<(unsigned long ul);
        Text_Formator& operator<<(long long ll);
        Text_Formator& operator<<(float f);
        Text_Formator& operator<<(double d);
        Text_Formator& operator<<(const char* lpsz);
        Text_Formator& operator<<(const CCmString& str);
        Text_Formator& operator<<(const void* lpv);
        Text_Formator& operator<<(Ordix o);

    private:
        // Appends value in the hexadecimal or the decimal form and uses up the hex flag.
        template <class T>
        Text_Formator& append_integer(T value, const char* lpszDecimal, const char* lpszHex);

        char* m_lpszBuf;
        DWORD m_dwSize;
        DWORD m_dwPos;
        uint8_t m_bHex;
    };

    // mapEntries points at CM_T120TRACE_MAP_ENTRIES rows that outlive the object.
    CCmT120Trace(const char* lpszModule, CCmT120TraceMapEntry* mapEntries, const char* lpszPrivateInfo,
                 unsigned char bShared);
    virtual ~CCmT120Trace();
    virtual unsigned char load(void* hTrace);

    static CCmT120Trace* instance();

    void trace_string(DWORD dwMask, const char* lpsz);
    void log_string(const char* lpsz);
    void read_config();
    const char* get_trace_dir();
    const char* get_process_name();
    void Close();

private:
    friend struct CCmT120TraceTestPeer;

    // Loads the trace library and looks its output functions up, once until
    // Close (the constructor does). After the thread manager's clean-up has
    // closed it, every line is dropped until the process ends; only tests
    // that start the toolkit anew open it again, so the library does not
    // export it.
    __attribute__((visibility("hidden"))) void Open();

protected:
    // load for the main record, under m_mutex: once only for a null hTrace;
    // makes the trace directory, reads the size limit and the switch, closes
    // hTrace when given, opens the record when hTrace is null or the main
    // one, and reads the level settings. Returns 1, or 0 with the trace left
    // off when there was no memory for its texts.
    unsigned char LoadMainRecord(void* hTrace);

private:
    // The body of LoadMainRecord, which catches its failed allocations.
    __attribute__((visibility("hidden"))) unsigned char LoadMainRecordTexts(void* hTrace);

protected:

    const char* m_lpszModule;
    DWORD m_nMapEntries;
    CCmT120TraceMapEntry* m_pMapEntries;
    const char* m_lpszPrivateInfo;
    uint8_t m_bShared;
    uint8_t m_bEnabled;
    void* m_hTrace;
    void* m_hTraceWarning;
    void* m_hTraceError;
    void* m_hTrace_log;
    uint8_t m_bMultiLogs;
    int32_t m_iCurrCount;
    int32_t m_iWarningCount;
    int32_t m_iErrorCount;
    int32_t m_iCurrInfoDay;
    int32_t m_iCurrInfoMonth;
    int32_t m_processid;
    CCmMutexThreadRecursive m_mutex;
    void* m_hTraceHandle;
    CmTraceOutputFn m_fpDebugTrace;
    CmTraceOutputFn m_fpInfoTrace;
    CmTraceOutputFn m_fpWarnTrace;
    CmTraceOutputFn m_fpErrorTrace;

    static CCmT120Trace* t120_trace;
};

// A second trace with its own level table, where errors and warnings start off.
class CM_OS_EXPORT CCmT120Trace2 : public CCmT120Trace
{
public:
    CCmT120Trace2(const char* lpszModule, CCmT120TraceMapEntry* mapEntries, const char* lpszPrivateInfo,
                  unsigned char bShared);
    ~CCmT120Trace2() override;

    static CCmT120Trace2* instance();

    // The main record only.
    unsigned char load(void* hTrace) override;

protected:
    static CCmT120Trace2* t120_trace;
};

// Writes the decimal text of value, terminated, at the start of pOutBuff;
// CM_OK, or CM_ERROR_FAILURE (buffer untouched) when it is null or too short.
template <class T>
CmResult xtoa_trv(T value, char* pOutBuff, int nOutBuffLen);
template <>
CM_OS_EXPORT CmResult xtoa_trv<long long>(long long value, char* pOutBuff, int nOutBuffLen);
template <>
CM_OS_EXPORT CmResult xtoa_trv<unsigned short>(unsigned short value, char* pOutBuff, int nOutBuffLen);

// Traces "Enter <name>" and, at scope end, "Leave <name>" at level 23 (off by
// default); the name is kept, not copied.
class CM_OS_EXPORT CCmT120FuncTracer
{
public:
    explicit CCmT120FuncTracer(const char* name);
    virtual ~CCmT120FuncTracer();

    CCmT120FuncTracer(const CCmT120FuncTracer&) = delete;
    CCmT120FuncTracer& operator=(const CCmT120FuncTracer&) = delete;

private:
    const char* buffer;
};

// Hooks other builds of the trace fill in; here they do nothing.
CM_OS_EXPORT void Assert_Log(char* expression, char* file_name, int line_no);
CM_OS_EXPORT void output_debug_string(char* lpsz);
namespace trv {
CM_OS_EXPORT void ObjectTracer();
}

// Process-wide server generation, set by the client media session.
extern "C" CM_OS_EXPORT int32_t SetServerType_RL(int32_t lServerType);
// True for the newer server generation (type 1).
CM_OS_EXPORT bool IsKaven_RL();

// Trace statements. The line is built on the caller's stack and handed to the
// trace singleton, which decides from its level table whether it goes out.
#define CM_TRACE_LEVEL_ERROR 0
#define CM_TRACE_LEVEL_WARNING 10
#define CM_TRACE_LEVEL_INFO 20
#define CM_TRACE_LEVEL_STATE 21
#define CM_TRACE_LEVEL_FUNC 23

#define CM_T120TRACE(level, str)                                                  \
    do {                                                                          \
        char cm_trace_buf_[1024];                                                 \
        CCmT120Trace::Text_Formator cm_trace_fmt_(cm_trace_buf_, sizeof(cm_trace_buf_)); \
        cm_trace_fmt_ << str;                                                     \
        CCmT120Trace::instance()->trace_string((level), (char*)cm_trace_fmt_);    \
    } while (0)

#define CM_ERROR_TRACE(str) CM_T120TRACE(CM_TRACE_LEVEL_ERROR, str)
#define CM_WARNING_TRACE(str) CM_T120TRACE(CM_TRACE_LEVEL_WARNING, str)
#define CM_INFO_TRACE(str) CM_T120TRACE(CM_TRACE_LEVEL_INFO, str)
#define CM_ERROR_TRACE_THIS(str) CM_ERROR_TRACE(str << " this=" << (const void*)this)
#define CM_WARNING_TRACE_THIS(str) CM_WARNING_TRACE(str << " this=" << (const void*)this)
#define CM_INFO_TRACE_THIS(str) CM_INFO_TRACE(str << " this=" << (const void*)this)

#ifdef __FILE_NAME__
#define CM_SOURCE_FILE_NAME __FILE_NAME__
#else
#define CM_SOURCE_FILE_NAME __FILE__
#endif

// Assertions never stop the process: they write "file:line Assert failed: expr"
// at level 0 and the caller goes on or returns.
#define CM_ASSERTE(expr)                                                          \
    do {                                                                          \
        if (!(expr))                                                              \
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << #expr); \
    } while (0)

#define CM_ASSERTE_RETURN(expr, rv)                                               \
    do {                                                                          \
        if (!(expr)) {                                                            \
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << #expr); \
            return rv;                                                            \
        }                                                                         \
    } while (0)

#define CM_ASSERTE_RETURN_VOID(expr)                                              \
    do {                                                                          \
        if (!(expr)) {                                                            \
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << #expr); \
            return;                                                               \
        }                                                                         \
    } while (0)
