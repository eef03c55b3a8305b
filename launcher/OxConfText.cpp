// Text rules of the launcher (see OxConfText.h).
#include "launcher/OxConfText.h"

#include "base/OXConfig.h"
#include "launcher/OxConfShell.h"

#include <climits>
#include <cstring>

namespace {

// Parses and builds the launcher's text: "name = value" lines, user_pref lines and lock targets.
// Parameter files are read through OxReadLine and NextTrimmedLine, which skip overlong lines;
// preference files are read through NextTrimmedPiece, which cuts such lines up. GetParameter and
// CheckProxyInfo open and close the file around their stream counterparts, which do the parsing on
// an open FILE. OxAppendParamLine writes only what passes the name, value and length checks, so
// that OxGetParameterStream can find it again.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Copies at most nSize - 1 characters, blanks and tabs at both ends removed.
void StoreTrimmed(char* pchDest, size_t nSize, const char* pchBegin, size_t nLen)
{
    while (nLen > 0 && IsBlank(*pchBegin)) {
        ++pchBegin;
        --nLen;
    }
    while (nLen > 0 && IsBlank(pchBegin[nLen - 1]))
        --nLen;
    // The cut comes after trimming, so leading blanks use up none of the room; nSize must be at
    // least 1, or nSize - 1 wraps around.
    if (nLen > nSize - 1)
        nLen = nSize - 1;
    std::memcpy(pchDest, pchBegin, nLen);
    pchDest[nLen] = '\0';
}

// The next line that fits its buffer, blanks and tabs removed at both ends.
bool NextTrimmedLine(FILE* pFile, char* pchLine, size_t nSize)
{
    bool bTooLong = false;
    while (OxReadLine(pFile, pchLine, nSize, &bTooLong)) {
        if (bTooLong)
            continue;
        TrimLeft(pchLine);
        TrimRight(pchLine);
        return true;
    }
    return false;
}

// The next piece of at most nSize - 1 characters, blanks and tabs removed at
// both ends: a longer line goes on as the next piece.
bool NextTrimmedPiece(FILE* pFile, char* pchLine, size_t nSize)
{
    int c = std::getc(pFile);
    if (c == EOF)
        return false;
    // A NUL ends the piece's text, not the piece.
    size_t nText = 0;
    bool bText = true;
    for (size_t nRead = 0; c != '\n'; ) {
        bText = bText && c != '\0';
        if (bText)
            pchLine[nText++] = static_cast<char>(c);
        // With nSize 2048 the piece ends after 2047 characters and the next one stays unread in
        // the stream. A line of exactly 2047 characters therefore yields an empty piece for its
        // "\n".
        if (++nRead + 1 == nSize)
            break;
        c = std::getc(pFile);
        if (c == EOF)
            break;
    }
    pchLine[nText] = '\0';
    TrimLeft(pchLine);
    TrimRight(pchLine);
    return true;
}

enum class ValueForm { kToParen, kQuoted };

// One preference to look for; its index in kProxyKeys is also the index of its destination in
// OxCheckProxyStream, so both orders must change together.
struct ProxyKey {
    const char* pchKey;
    ValueForm form;
    size_t nSize;
    // Used as the format of OX_TRACE with the stored value as sole argument, so it must hold
    // exactly one %s.
    const char* pchTrace;
};

// Sought in this order; each key with its quotes, so "network.proxy.http"
// never matches the line of "network.proxy.http_port".
const ProxyKey kProxyKeys[] = {
    {"\"network.proxy.type\"", ValueForm::kToParen, kOxProxyTypeSize, "CheckProxyInfo ===> pchProxyType = %s"},
    {"\"network.proxy.http\"", ValueForm::kQuoted, kOxProxyHostSize, "CheckProxyInfo ===> pchProxyHttpIP = %s"},
    {"\"network.proxy.http_port\"", ValueForm::kToParen, kOxProxyPortSize,
     "CheckProxyInfo ===> pchProxyHttpPort = %s"},
    {"\"network.proxy.ssl\"", ValueForm::kQuoted, kOxProxyHostSize, "CheckProxyInfo ===> pchProxyHttpsIP = %s"},
    {"\"network.proxy.ssl_port\"", ValueForm::kToParen, kOxProxyPortSize,
     "CheckProxyInfo ===> pchProxyHttpsPort = %s"},
};

}  // namespace

void TrimRight(char* pch)
{
    if (!pch)
        return;
    size_t nLen = std::strlen(pch);
    while (nLen > 0 && IsBlank(pch[nLen - 1]))
        pch[--nLen] = '\0';
}

void TrimLeft(char* pch)
{
    if (!pch)
        return;
    size_t nSkip = 0;
    while (IsBlank(pch[nSkip]))
        ++nSkip;
    // The regions overlap, hence memmove; the + 1 carries the terminator along.
    if (nSkip > 0)
        std::memmove(pch, pch + nSkip, std::strlen(pch + nSkip) + 1);
}

int FindString(char* pchSrc, char* pchDes, const char* pchFlag)
{
    if (!pchSrc || !pchDes || !pchFlag || !*pchSrc)
        return -1;
    const char* pchAt = std::strchr(pchSrc, pchFlag[0]);
    // strchr finds the terminator when asked for '\0', so an empty pchFlag needs its own test to
    // count as "no separator".
    if (!pchAt || pchFlag[0] == '\0') {
        std::memmove(pchDes, pchSrc, std::strlen(pchSrc) + 1);
        pchSrc[0] = '\0';
        return 0;
    }
    const size_t nBefore = static_cast<size_t>(pchAt - pchSrc);
    // pchDes is filled before pchSrc is shifted over the text it comes from: "host:123" with ":"
    // leaves "host" in pchDes and "123" in pchSrc.
    std::memmove(pchDes, pchSrc, nBefore);
    pchDes[nBefore] = '\0';
    std::memmove(pchSrc, pchAt + 1, std::strlen(pchAt + 1) + 1);
    return 0;
}

int OxReadLockPid(const char* pchTarget)
{
    if (!pchTarget)
        return 0;
    char achSrc[kOxPathSize];
    char achAddress[kOxPathSize];
    std::snprintf(achSrc, sizeof(achSrc), "%s", pchTarget);
    // Without a ":" the whole target moves to achAddress and achSrc becomes empty, so the digit
    // loop reads nothing and the result is 0.
    if (FindString(achSrc, achAddress, ":") != 0)
        return 0;
    TrimLeft(achSrc);
    TrimRight(achSrc);
    const char* p = achSrc;
    if (*p == '+')
        ++p;
    long long llValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        llValue = llValue * 10 + (*p - '0');
        // Tested after each digit, so llValue never grows far past INT_MAX and cannot overflow
        // however many digits follow.
        if (llValue > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(llValue);
}

bool OxIsParamName(const char* pchName)
{
    if (!pchName || !*pchName)
        return false;
    const size_t nLen = std::strlen(pchName);
    // What would break its "name = value" line or come back other than it
    // went in: a line end, an "=", blanks the reader trims.
    if (nLen > kOxNameMax || std::strpbrk(pchName, "\n\r=") || IsBlank(pchName[0]) || IsBlank(pchName[nLen - 1]))
        return false;
    return true;
}

bool OxIsParamValue(const char* pchValue)
{
    if (!pchValue)
        return false;
    // Read as unsigned, so bytes from 0x80 up, as in UTF-8 text, pass instead of comparing as
    // negative. A tab is refused, an empty value accepted.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pchValue); *p; ++p) {
        if (*p < 0x20 || *p == 0x7f)
            return false;
    }
    return true;
}

bool OxIsLauncherKey(const char* pchName)
{
    static const char* const kKeys[] = {"browserclientname", "browserexecname", "proxyhttpip",
                                        "proxyhttpport",     "proxyhttpsip",    "proxyhttpsport"};
    if (!pchName)
        return false;
    for (const char* pchKey : kKeys) {
        if (std::strcmp(pchName, pchKey) == 0)
            return true;
    }
    return false;
}

bool OxAppendParamLine(std::string& strOut, const char* pchName, const char* pchValue)
{
    if (!OxIsParamName(pchName) || !OxIsParamValue(pchValue))
        return false;
    // Name, " = ", value and "\n": "a" and "b" give 1 + 3 + 1 + 1 = 6. Checked before appending,
    // so a refusal leaves strOut unchanged.
    const size_t nLine = std::strlen(pchName) + 3 + std::strlen(pchValue) + 1;
    if (nLine > kOxLineSize - 1)
        return false;
    OxAppendLine(strOut, pchName, pchValue);
    return true;
}

void OxAppendLine(std::string& strOut, const char* pchName, const char* pchValue)
{
    strOut.append(pchName).append(" = ").append(pchValue).append("\n");
}

bool OxReadLine(FILE* pFile, char* pchLine, size_t nSize, bool* pbTooLong)
{
    // Byte by byte rather than fgets: a NUL inside a line must not hide
    // where the line ends (the text stops at the NUL, the line at "\n").
    *pbTooLong = false;
    size_t nLen = 0;
    int c = std::getc(pFile);
    if (c == EOF)
        return false;
    // Characters beyond the buffer are still consumed, so the next call starts on a new line. A
    // last line without "\n" is returned like the others.
    for (; c != EOF && c != '\n'; c = std::getc(pFile)) {
        if (nLen + 1 < nSize)
            pchLine[nLen++] = static_cast<char>(c);
        else
            *pbTooLong = true;
    }
    pchLine[nLen] = '\0';
    return true;
}

int OxGetParameterStream(FILE* pFile, const char* pchName, char* pchValue)
{
    if (!pFile || !pchName || !pchValue)
        return 0;
    char achLine[kOxLineSize];
    while (NextTrimmedLine(pFile, achLine, sizeof(achLine))) {
        // Only the first "=" splits, so "a = b=c" gives the name "a" and the value "b=c".
        char* pchEq = std::strchr(achLine, '=');
        if (!pchEq)
            continue;
        *pchEq = '\0';
        char* pchValueAt = pchEq + 1;
        TrimRight(achLine);
        TrimLeft(pchValueAt);
        if (std::strlen(achLine) > kOxNameMax || std::strcmp(achLine, pchName) != 0)
            continue;
        // pchValue is written only on a match, so a caller's default survives a missing name; an
        // empty value still counts as found.
        std::memmove(pchValue, pchValueAt, std::strlen(pchValueAt) + 1);
        return 1;
    }
    return 0;
}

int GetParameter(const char* pchFileName, const char* pchName, char* pchValue)
{
    FILE* pFile = pchFileName ? std::fopen(pchFileName, "r") : nullptr;
    if (!pFile)
        return 0;
    const int bFound = OxGetParameterStream(pFile, pchName, pchValue);
    std::fclose(pFile);
    return bFound;
}

void OxCheckProxyStream(FILE* pFile, char* pchProxyType, char* pchProxyHttpIP, char* pchProxyHttpPort,
                        char* pchProxyHttpsIP, char* pchProxyHttpsPort)
{
    // Same order as kProxyKeys. The pointers are not checked here; CheckProxyInfo does that before
    // calling.
    char* const apchFields[] = {pchProxyType, pchProxyHttpIP, pchProxyHttpPort, pchProxyHttpsIP, pchProxyHttpsPort};
    char achLine[kOxLineSize];
    while (NextTrimmedPiece(pFile, achLine, sizeof(achLine))) {
        static const char kPrefix[] = "user_pref(";
        if (std::strncmp(achLine, kPrefix, sizeof(kPrefix) - 1) != 0)
            continue;
        const char* pchRest = achLine + sizeof(kPrefix) - 1;
        for (size_t i = 0; i < sizeof(kProxyKeys) / sizeof(kProxyKeys[0]); ++i) {
            const ProxyKey& key = kProxyKeys[i];
            const char* pchAt = std::strstr(pchRest, key.pchKey);
            if (!pchAt)
                continue;
            // One character past the key's closing quote: past the comma.
            const char* pchStart = pchAt + std::strlen(key.pchKey);
            if (*pchStart)
                ++pchStart;
            const char* pchBegin = nullptr;
            const char* pchEnd = nullptr;
            // For "network.proxy.http_port", 8080) the text between the comma and ")" is " 8080",
            // stored as "8080". The quoted form takes what lies between the next two quotes, so a
            // host is stored without them.
            if (key.form == ValueForm::kToParen) {
                pchBegin = pchStart;
                pchEnd = std::strchr(pchStart, ')');
            } else {
                const char* pchOpen = std::strchr(pchStart, '"');
                if (pchOpen) {
                    pchBegin = pchOpen + 1;
                    pchEnd = std::strchr(pchBegin, '"');
                }
            }
            // A value without its end is left out rather than guessed.
            if (pchBegin && pchEnd) {
                StoreTrimmed(apchFields[i], key.nSize, pchBegin, static_cast<size_t>(pchEnd - pchBegin));
                OX_TRACE(0, key.pchTrace, apchFields[i]);
            }
            // A line sets at most one field, that of the first key in table order. Reading then
            // goes on, so a later line for the same key overwrites the earlier value.
            break;
        }
    }
}

void CheckProxyInfo(const char* pchFileName, char* pchProxyType, char* pchProxyHttpIP, char* pchProxyHttpPort,
                    char* pchProxyHttpsIP, char* pchProxyHttpsPort)
{
    if (!pchProxyType || !pchProxyHttpIP || !pchProxyHttpPort || !pchProxyHttpsIP || !pchProxyHttpsPort)
        return;
    // Only a regular file: a FIFO named prefs.js would hold the browser's
    // thread for ever.
    FILE* pFile = OXOpenRegularFile(pchFileName);
    if (!pFile)
        return;
    OxCheckProxyStream(pFile, pchProxyType, pchProxyHttpIP, pchProxyHttpPort, pchProxyHttpsIP, pchProxyHttpsPort);
    std::fclose(pFile);
}
