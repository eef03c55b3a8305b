// INI lookups in torva.cfg: every read opens the file, scans it from the top
// and closes it, so edits take effect at the next read.
#include "base/OXConfig.h"

#include "base/OXTrace.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kUnit[] = "oxconfig";
constexpr size_t kLineSize = 2048;
constexpr size_t kValueSize = 256;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads a number the way "%d" does (white space, sign, digits), clamped to
// the int range; false when no digit follows.
bool ParseDecimal(const char* lpszText, int* pnValue)
{
    const char* p = lpszText;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool bNegative = false;
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long long llValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (llValue <= static_cast<long long>(INT_MAX) + 1)
            llValue = llValue * 10 + (*p - '0');
    }
    if (bNegative)
        llValue = -llValue;
    if (llValue > INT_MAX)
        llValue = INT_MAX;
    if (llValue < INT_MIN)
        llValue = INT_MIN;
    *pnValue = static_cast<int>(llValue);
    return true;
}

// Removes one pair of matching quotes around the value and trims again.
char* Unquote(char* lpszValue)
{
    size_t nLen = std::strlen(lpszValue);
    if (nLen >= 2 && (lpszValue[0] == '\'' || lpszValue[0] == '"') && lpszValue[nLen - 1] == lpszValue[0]) {
        lpszValue[nLen - 1] = '\0';
        return TrimString(lpszValue + 1);
    }
    return lpszValue;
}

}  // namespace

char* GetTorvaConfigFileName(char* lpszBuf)
{
    if (!lpszBuf)
        return lpszBuf;
    const char* lpszHome = GetTorvaHomeDir();
    char achFallback[kOXConfigPathSize];
    const char* lpszSuffix = "conf/torva.cfg";
    if (!lpszHome) {
        if (!OXGetFallbackHome(achFallback, sizeof(achFallback), 0)) {
            lpszBuf[0] = '\0';
            return lpszBuf;
        }
        lpszHome = achFallback;
        lpszSuffix = "torva.cfg";
    }
    size_t nHome = std::strlen(lpszHome);
    const char* lpszSep = (nHome > 0 && lpszHome[nHome - 1] == '/') ? "" : "/";
    int n = std::snprintf(lpszBuf, kOXConfigPathSize, "%s%s%s", lpszHome, lpszSep, lpszSuffix);
    if (n < 0 || static_cast<size_t>(n) >= kOXConfigPathSize)
        lpszBuf[0] = '\0';
    return lpszBuf;
}

int IsCommentLine(char* lpszLine)
{
    if (!lpszLine)
        return 0;
    const char* p = lpszLine;
    while (IsBlank(*p))
        ++p;
    return *p == '#';
}

char* TrimString(char* lpszString)
{
    OX_ASSERT(kUnit, lpszString);
    if (!lpszString)
        return lpszString;
    size_t nLen = std::strlen(lpszString);
    while (nLen > 0 && IsBlank(lpszString[nLen - 1]))
        lpszString[--nLen] = '\0';
    while (IsBlank(*lpszString))
        ++lpszString;
    return lpszString;
}

int ReadIni(FILE* pFile, const char* lpszSection, const char* lpszKey, char* lpszBuf, uint32_t dwSize)
{
    if (!pFile || !lpszSection || !lpszKey || !lpszBuf)
        return 0;
    char achLine[kLineSize];
    bool bInSection = false;
    while (std::fgets(achLine, sizeof(achLine), pFile)) {
        if (IsCommentLine(achLine))
            continue;
        char* pOpen = std::strchr(achLine, '[');
        char* pClose = std::strchr(achLine, ']');
        if (pOpen && pClose) {
            if (bInSection)
                return 0;
            *pClose = '\0';
            if (strcasecmp(TrimString(pOpen + 1), lpszSection) == 0)
                bInSection = true;
            continue;
        }
        if (!bInSection)
            continue;
        char* pEqual = std::strchr(achLine, '=');
        if (!pEqual)
            continue;
        *pEqual = '\0';
        if (strcasecmp(TrimString(achLine), lpszKey) != 0)
            continue;
        char* lpszValue = Unquote(TrimString(pEqual + 1));
        if (dwSize > 0)
            UnixnlStrCpy(lpszBuf, dwSize, lpszValue);
        return 1;
    }
    return 0;
}

uint32_t GetPrivateProfileString(const char* lpszSection, const char* lpszKey, const char* lpszDefault,
                                 char* lpszBuf, uint32_t dwSize, const char* lpszFile)
{
    if (!lpszBuf || dwSize == 0)
        return 0;
    FILE* pFile = OXOpenRegularFile(lpszFile);
    int bFound = pFile && ReadIni(pFile, lpszSection, lpszKey, lpszBuf, dwSize);
    if (pFile)
        std::fclose(pFile);
    if (!bFound)
        UnixnlStrCpy(lpszBuf, dwSize, lpszDefault ? lpszDefault : "");
    return static_cast<uint32_t>(std::strlen(lpszBuf));
}

int GetPrivateProfileInt(const char* lpszSection, const char* lpszKey, int nDefault, const char* lpszFile)
{
    char achValue[kValueSize];
    FILE* pFile = OXOpenRegularFile(lpszFile);
    int bFound = pFile && ReadIni(pFile, lpszSection, lpszKey, achValue, sizeof(achValue));
    if (pFile)
        std::fclose(pFile);
    int nValue = nDefault;
    if (bFound && !ParseDecimal(achValue, &nValue))
        nValue = nDefault;
    return nValue;
}

int OXGetParamString(const char* lpszSection, const char* lpszKey, char* lpszBuf, int nSize)
{
    if (!lpszBuf || nSize <= 0)
        return 0;
    char achPath[kOXConfigPathSize];
    GetTorvaConfigFileName(achPath);
    lpszBuf[0] = '\0';
    uint32_t dwLen =
        GetPrivateProfileString(lpszSection, lpszKey, "", lpszBuf, static_cast<uint32_t>(nSize), achPath);
    if (dwLen > 0 && lpszBuf[dwLen - 1] == ';')
        lpszBuf[dwLen - 1] = '\0';
    return dwLen > 0 ? 1 : 0;
}

int OXGetParamBool(const char* lpszSection, const char* lpszKey, int bDefault)
{
    char achValue[kValueSize];
    if (!OXGetParamString(lpszSection, lpszKey, achValue, sizeof(achValue)))
        return bDefault;
    return strcasecmp(achValue, "TRUE") == 0 ? 1 : 0;
}

int OXGetParamInt(const char* lpszSection, const char* lpszKey)
{
    char achValue[kValueSize];
    int nValue = 0;
    if (OXGetParamString(lpszSection, lpszKey, achValue, sizeof(achValue)) && !ParseDecimal(achValue, &nValue))
        nValue = 0;
    return nValue;
}
