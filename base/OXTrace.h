// Named trace objects of the player modules, the trace device functions over
// the enciphered trace files, and the library's assertion report.
#pragma once

#include "base/OXDef.h"

#include <cstddef>
#include <cstdint>

// Untyped handle to one trace file of the process-wide trace file manager.
typedef void* TFHandle;

// Reports a failed check to the library's "Log" trace object and returns:
// the function that asserted goes on.
OX_C_EXPORT void OXAssert(const char* lpszExpression, const char* lpszFile, int nLine);

// Checks expr and reports its text with the unit's name when it fails.
#define OX_ASSERT(unit, expr) ((expr) ? (void)0 : OXAssert(#expr, (unit), __LINE__))

// The trace file for path, opened now or shared with an earlier opener.
OX_C_EXPORT TFHandle OXOpenTraceDevice(const char* lpszPath, OXLONG lSizeLimit, int bShared);
// Appends one record, or drops it (null handle or argument, no cipher key,
// file not writable) without a word.
OX_C_EXPORT void OXWriteTraceDevice(TFHandle hTrace, const char* lpszModule, const char* lpszLevel,
                                    const char* lpszText);
// The same, saying which: 1 when the record reached the file, 0 when it was
// dropped.
int OXWriteTraceRecord(TFHandle hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText);
// Copies at most size - 1 characters and always terminates (when size > 0);
// returns the terminator's address.
OX_C_EXPORT char* UnixnlStrCpy(char* lpszDest, unsigned int nSize, const char* lpszSrc);

// One level of a trace object; a table ends with a null description.
struct TRACE_MAP_ENTRY {
    uint32_t m_dwMask;
    const char* m_lpszMaskDescription;
    int32_t m_bEnable;
};

// Sets each level's switch of a table from the "<module>.<level>" entry of
// the configuration's "Trace" section (kept when the entry is missing) and
// returns the section's "Enable" switch (1 when missing).
int OXLoadTraceSwitches(const char* lpszModule, TRACE_MAP_ENTRY* pMapEntries);
// The description of a level a table has switched on, else null. The
// level indexes the table; one past its end is never read.
inline const char* OXTraceLevelOn(const TRACE_MAP_ENTRY* pMapEntries, uint32_t dwLevel)
{
    if (!pMapEntries)
        return nullptr;
    for (uint32_t i = 0; i < dwLevel; ++i) {
        if (!pMapEntries[i].m_lpszMaskDescription)
            return nullptr;
    }
    const TRACE_MAP_ENTRY& entry = pMapEntries[dwLevel];
    return entry.m_bEnable ? entry.m_lpszMaskDescription : nullptr;
}
// Where a named trace object's file goes: "<logs>/<name>" for a named
// shared object, else "<logs>/<name>.<pid>" (the process's name when there
// is none), up to the size the "Trace" entry of that name gives when above
// 1024, else 1 MiB. 1 with both set; 0 without a safe logs folder or when the
// path does not fit.
int OXGetTraceTarget(const char* lpszName, int bShared, char* lpszPath, size_t nSize, int32_t* plSizeLimit);

class OX_EXPORT CTraceObj2 {
public:
    // Text builder over a caller's buffer; the text is always terminated.
    class OX_EXPORT CTextFormator {
    public:
        CTextFormator(char* lpszBuf, uint32_t dwSize);
        ~CTextFormator() {}

        void Reset();
        CTextFormator& Advance(const char* lpszText);
        CTextFormator& operator<<(const char* lpszText);
        CTextFormator& operator<<(int nValue);
        void SetHexFlag(int bHex) { m_bHex = bHex; }
        int GetHexFlag() const { return m_bHex; }
        operator const char*() const { return m_lpszBuf; }

    private:
        char* m_lpszBuf;
        uint32_t m_dwSize;
        uint32_t m_dwPos;
        int m_bHex;
    };

    // The module name, level table and file name are kept by pointer and
    // must outlive the object.
    CTraceObj2(const char* lpszModule, TRACE_MAP_ENTRY* pMapEntries, const char* lpszPrivateInfo,
               int bShared);
    ~CTraceObj2();

    int Load();
    // Defined here, so that it is compiled into the modules that trace.
    void TraceString(uint32_t dwLevel, const char* lpszText)
    {
        if (!m_hTrace || !m_bEnabled)
            return;
        if (const char* level = OXTraceLevelOn(m_pMapEntries, dwLevel))
            OXWriteTraceDevice(m_hTrace, m_lpszModule, level, lpszText);
    }
    // Lines without a level (assertions, socket errors): recorded with the
    // object's module name and an empty level.
    void LogString(const char* lpszText);

    // "<home>/logs", or the private per-user folder when the home variable
    // is unset; empty when that folder is not safe to use. Static buffer.
    static const char* GetTraceDir();
    static const char* GetProcessName();

    int IsEnabled() const { return m_bEnabled; }
    TFHandle GetHandle() const { return m_hTrace; }

private:
    CTraceObj2(const CTraceObj2&) = delete;
    CTraceObj2& operator=(const CTraceObj2&) = delete;

    const char* m_lpszModule;
    TRACE_MAP_ENTRY* m_pMapEntries;
    const char* m_lpszPrivateInfo;
    int32_t m_bShared;
    int32_t m_bEnabled;
    TFHandle m_hTrace;
};

// The library's own trace object "Log" (file "oxlog.log", shared), which
// receives the assertion and socket error lines.
extern CTraceObj2 g_logObj;
