// The process-wide trace of every library that carries the toolkit, its line
// formatter, and the trace statements the toolkit's code uses.
#pragma once

#include <cstdint>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"

class CCmString;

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
        Text_Formator& operator<<(unsigned long long ull);
        Text_Formator& operator<<(float f);
        Text_Formator& operator<<(double d);
        Text_Formator& operator<<(const char* lpsz);
        Text_Formator& operator<<(const CCmString& str);
        Text_Formator& operator<<(const void* lpv);
        Text_Formator& operator<<(Ordix o);

    private:
        char* m_lpszBuf;
        DWORD m_dwSize;
        DWORD m_dwPos;
        uint8_t m_bHex;
    };

    CCmT120Trace(char* lpszModule, CCmT120TraceMapEntry* mapEntries, char* lpszPrivateInfo, unsigned char bShared);
    virtual ~CCmT120Trace();
    virtual unsigned char load(void* hTrace);

    static CCmT120Trace* instance();

    void trace_string(DWORD dwMask, char* lpsz);
    void log_string(char* lpsz);
    void read_config();
    const char* get_trace_dir();
    const char* get_process_name();
    void Close();

protected:
    char* m_lpszModule;
    DWORD m_nMapEntries;
    CCmT120TraceMapEntry* m_pMapEntries;
    char* m_lpszPrivateInfo;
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

// Trace statements. The line is built on the caller's stack and handed to the
// trace singleton, which decides from its level table whether it goes out.
#define CM_TRACE_LEVEL_ERROR 0
#define CM_TRACE_LEVEL_WARNING 10
#define CM_TRACE_LEVEL_INFO 20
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
