// Named trace objects, the library's "Log" object that receives assertion
// lines, and the trace device functions over the process-wide file manager.
#include "base/OXTrace.h"

#include "base/OXConfig.h"
#include "base/OXProcess.h"
#include "base/OXTraceCipher.h"
#include "base/OXTraceFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kDefaultSizeLimit = 1048576;
constexpr int32_t kSmallestSizeLimit = 1024;
constexpr size_t kLevelKeySize = 128;
constexpr uint32_t kAssertLineSize = 512;

TRACE_MAP_ENTRY g_logMapEntry[] = {
    {0, "Log", 1}, {1, "Info", 1}, {2, "Warning", 1}, {3, "Error", 1}, {0, nullptr, 0},
};

}  // namespace

// The manager is constant-initialised, so it exists before any object of the
// process traces; the "Log" object is destroyed before it.
CTraceFileMgr g_traceMgr;
CTraceObj2 g_logObj("Log", g_logMapEntry, "oxlog.log", 1);

char* UnixnlStrCpy(char* lpszDest, unsigned int nSize, const char* lpszSrc)
{
    if (!lpszDest || nSize == 0)
        return lpszDest;
    unsigned int n = 0;
    if (lpszSrc) {
        for (; n + 1 < nSize && lpszSrc[n]; ++n)
            lpszDest[n] = lpszSrc[n];
    }
    lpszDest[n] = '\0';
    return lpszDest + n;
}

TFHandle OXOpenTraceDevice(const char* lpszPath, OXLONG lSizeLimit, int bShared)
{
    // The key is made ready as a file opens, not at its first line.
    OXTraceCipherReady();
    return g_traceMgr.Open(lpszPath, lSizeLimit, bShared);
}

void OXWriteTraceDevice(TFHandle hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText)
{
    OXWriteTraceRecord(hTrace, lpszModule, lpszLevel, lpszText);
}

int OXWriteTraceRecord(TFHandle hTrace, const char* lpszModule, const char* lpszLevel, const char* lpszText)
{
    return g_traceMgr.Write(hTrace, lpszModule, lpszLevel, lpszText);
}

void OXAssert(const char* lpszExpression, const char* lpszFile, int nLine)
{
    char achLine[kAssertLineSize];
    CTraceObj2::CTextFormator formator(achLine, sizeof(achLine));
    formator << "Assertion (" << lpszExpression << ") failed at file " << lpszFile << " line " << nLine;
    g_logObj.LogString(formator);
}

CTraceObj2::CTextFormator::CTextFormator(char* lpszBuf, uint32_t dwSize) : m_lpszBuf(lpszBuf), m_dwSize(dwSize)
{
    Reset();
}

void CTraceObj2::CTextFormator::Reset()
{
    m_dwPos = 0;
    m_bHex = 0;
    if (m_lpszBuf && m_dwSize > 0)
        std::memset(m_lpszBuf, 0, m_dwSize);
}

CTraceObj2::CTextFormator& CTraceObj2::CTextFormator::Advance(const char* lpszText)
{
    if (!lpszText || !m_lpszBuf || m_dwPos + 1 >= m_dwSize)
        return *this;
    char* pEnd = UnixnlStrCpy(m_lpszBuf + m_dwPos, m_dwSize - m_dwPos, lpszText);
    m_dwPos = static_cast<uint32_t>(pEnd - m_lpszBuf);
    return *this;
}

CTraceObj2::CTextFormator& CTraceObj2::CTextFormator::operator<<(const char* lpszText)
{
    return Advance(lpszText);
}

CTraceObj2::CTextFormator& CTraceObj2::CTextFormator::operator<<(int nValue)
{
    char achNumber[16];
    if (m_bHex)
        std::snprintf(achNumber, sizeof(achNumber), "%x", static_cast<unsigned>(nValue));
    else
        std::snprintf(achNumber, sizeof(achNumber), "%d", nValue);
    m_bHex = 0;
    return Advance(achNumber);
}

CTraceObj2::CTraceObj2(const char* lpszModule, TRACE_MAP_ENTRY* pMapEntries, const char* lpszPrivateInfo,
                       int bShared)
    : m_lpszModule(lpszModule),
      m_pMapEntries(pMapEntries),
      m_lpszPrivateInfo(lpszPrivateInfo),
      m_bShared(bShared),
      m_bEnabled(1),
      m_hTrace(nullptr)
{
    Load();
}

CTraceObj2::~CTraceObj2()
{
    m_hTrace = nullptr;
}

const char* CTraceObj2::GetTraceDir()
{
    static char s_achDir[kOXConfigPathSize];
    OXGetLogsDir(s_achDir, sizeof(s_achDir));
    return s_achDir;
}

const char* CTraceObj2::GetProcessName()
{
    const char* lpszExec = getexecname();
    if (!lpszExec || !*lpszExec)
        return "oxtrace";
    const char* lpszSlash = std::strrchr(lpszExec, '/');
    return lpszSlash ? lpszSlash + 1 : lpszExec;
}

int CTraceObj2::Load()
{
    if (m_hTrace)
        return 1;
    char achPath[kOXConfigPathSize];
    int32_t lSizeLimit = kDefaultSizeLimit;
    // Without a safe folder or with a path too long for its buffer the object
    // stays without a file and traces nothing.
    if (OXGetTraceTarget(m_lpszPrivateInfo, m_bShared, achPath, sizeof(achPath), &lSizeLimit))
        m_hTrace = OXOpenTraceDevice(achPath, lSizeLimit, m_bShared);
    m_bEnabled = OXLoadTraceSwitches(m_lpszModule, m_pMapEntries);
    return 1;
}

int OXGetTraceTarget(const char* lpszName, int bShared, char* lpszPath, size_t nSize, int32_t* plSizeLimit)
{
    const char* lpszFile = lpszName ? lpszName : CTraceObj2::GetProcessName();
    // A folder of its own: the shared one of GetTraceDir is rewritten by
    // every caller, and an object loaded on another thread meanwhile would
    // read it empty or half written.
    char achDir[kOXConfigPathSize];
    OXGetLogsDir(achDir, sizeof(achDir));
    if (!achDir[0] || !lpszPath || nSize == 0)
        return 0;
    const int n = (lpszName && bShared)
                      ? std::snprintf(lpszPath, nSize, "%s/%s", achDir, lpszFile)
                      : std::snprintf(lpszPath, nSize, "%s/%s.%d", achDir, lpszFile, static_cast<int>(getpid()));
    if (n < 0 || static_cast<size_t>(n) >= nSize)
        return 0;
    const int nConfigured = OXGetParamInt("Trace", lpszFile);
    if (plSizeLimit)
        *plSizeLimit = nConfigured > kSmallestSizeLimit ? nConfigured : kDefaultSizeLimit;
    return 1;
}

int OXLoadTraceSwitches(const char* lpszModule, TRACE_MAP_ENTRY* pMapEntries)
{
    for (TRACE_MAP_ENTRY* p = pMapEntries; p && p->m_lpszMaskDescription; ++p) {
        char achKey[kLevelKeySize];
        int nKey = std::snprintf(achKey, sizeof(achKey), "%s.%s", lpszModule ? lpszModule : "",
                                 p->m_lpszMaskDescription);
        if (nKey >= 0 && static_cast<size_t>(nKey) < sizeof(achKey))
            p->m_bEnable = OXGetParamBool("Trace", achKey, p->m_bEnable);
    }
    return OXGetParamBool("Trace", "Enable", 1);
}

void CTraceObj2::LogString(const char* lpszText)
{
    if (m_hTrace)
        OXWriteTraceDevice(m_hTrace, m_lpszModule ? m_lpszModule : "", "", lpszText);
}
