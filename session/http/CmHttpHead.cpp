// Header arrays, request heads and response heads.
#include "session/http/CmHttpHead.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "toolkit/CmTrace.h"

const char* const CCmHttpHeaderArray::s_szHttpHeaderNewLine = "\r\n";

CCmHttpHeaderArray::CCmHttpHeaderArray()
    : m_bHaveAllHeaders(FALSE), m_bHaveFirstLine(FALSE), m_dwHeaderLines(0), m_bContentLengthConflict(FALSE)
{
}

CCmHttpHeaderArray::~CCmHttpHeaderArray() = default;

void CCmHttpHeaderArray::LookupEntry(const CCmHttpAtom& aHeader, CEntry*& aEntry)
{
    aEntry = nullptr;
    for (CEntry& entry : m_Headers) {
        if (entry.m_atomHeader.get() == aHeader.get()) {
            aEntry = &entry;
            return;
        }
    }
}

BOOL CCmHttpHeaderArray::PeekHeader(const CCmHttpAtom& aHeader)
{
    CEntry* pEntry = nullptr;
    LookupEntry(aHeader, pEntry);
    return pEntry != nullptr;
}

BOOL CCmHttpHeaderArray::GetHeader(const CCmHttpAtom& aHeader, CCmString& aValue)
{
    CEntry* pEntry = nullptr;
    LookupEntry(aHeader, pEntry);
    if (!pEntry)
        return FALSE;
    aValue = pEntry->m_strValue;
    return TRUE;
}

BOOL CCmHttpHeaderArray::SetHeader(const CCmHttpAtom& aHeader, const CCmString& aValue, BOOL aMerge)
{
    CEntry* pEntry = nullptr;
    LookupEntry(aHeader, pEntry);
    CCmString strValue(aValue);
    TrimString(strValue, CCmIsSpace());

    if (strValue.empty()) {
        if (!aMerge && pEntry)
            m_Headers.erase(m_Headers.begin() + (pEntry - m_Headers.data()));
        return TRUE;
    }
    if (!pEntry) {
        m_Headers.push_back(CEntry{aHeader, strValue});
        return TRUE;
    }
    if (aMerge && CanAppendToHeader(aHeader)) {
        // Challenges and cookies may hold commas of their own.
        if (aHeader.get() == CCmHttpAtomList::Set_Cookie.get() ||
            aHeader.get() == CCmHttpAtomList::WWW_Authenticate.get() ||
            aHeader.get() == CCmHttpAtomList::Proxy_Authenticate.get())
            pEntry->m_strValue += '\n';
        else
            pEntry->m_strValue += ", ";
        pEntry->m_strValue += strValue;
    }
    else {
        pEntry->m_strValue = strValue;
    }
    return TRUE;
}

BOOL CCmHttpHeaderArray::CanAppendToHeader(const CCmHttpAtom& aHeader)
{
    for (const CCmHttpAtom* pSingle :
         {&CCmHttpAtomList::Accept_Charset, &CCmHttpAtomList::Content_Type, &CCmHttpAtomList::Content_Length,
          &CCmHttpAtomList::User_Agent, &CCmHttpAtomList::Referer, &CCmHttpAtomList::Host,
          &CCmHttpAtomList::Authorization, &CCmHttpAtomList::Proxy_Authorization,
          &CCmHttpAtomList::If_Modified_Since, &CCmHttpAtomList::If_Unmodified_Since, &CCmHttpAtomList::From,
          &CCmHttpAtomList::Location, &CCmHttpAtomList::Max_Forwards}) {
        if (pSingle->get() == aHeader.get())
            return FALSE;
    }
    return TRUE;
}

BOOL CCmHttpHeaderArray::ParseLine(const CCmString& aLine)
{
    if (m_bHaveAllHeaders) {
        CM_ASSERTE(!m_bHaveAllHeaders);
        return TRUE;
    }
    if (aLine.empty()) {
        if (m_bHaveFirstLine) {
            m_bHaveAllHeaders = TRUE;
            return TRUE;
        }
        CM_ERROR_TRACE_THIS("CCmHttpHeaderArray::ParseLine, no first line!");
        return FALSE;
    }
    if (!m_bHaveFirstLine) {
        if (!ParseFirstLine_t(aLine.c_str()))
            return FALSE;
        m_bHaveFirstLine = TRUE;
        return TRUE;
    }
    return ParseHeaderLine(aLine.c_str(), nullptr, nullptr);
}

BOOL CCmHttpHeaderArray::ParseHeaderLine(const char* aLine, CCmHttpAtom* aAtom, CCmString* aValue)
{
    CM_ASSERTE_RETURN(aLine, FALSE);
    if (m_dwHeaderLines >= CM_HTTP_MAX_HEADER_LINES) {
        CM_ERROR_TRACE_THIS("CCmHttpHeaderArray::ParseHeaderLine, more than " << CM_HTTP_MAX_HEADER_LINES
                                                                              << " header lines");
        return FALSE;
    }
    ++m_dwHeaderLines;

    const char* pSep = nullptr;
    for (const char ch : {':', ' ', '\t', '='}) {
        if ((pSep = std::strchr(aLine, ch)) != nullptr)
            break;
    }
    if (!pSep || pSep == aLine)
        return TRUE;

    CCmString strName(aLine, pSep);
    TrimString(strName, CCmIsSpace());
    CCmHttpAtom atom;
    if (!strName.empty())
        atom = CCmHttpAtomList::Instance()->ResolveAtom(strName, TRUE, TRUE);
    CCmString strValue;
    if (atom.get()) {
        strValue = pSep + 1;
        if (atom.get() == CCmHttpAtomList::Content_Length.get()) {
            CCmString strTrimmed(strValue);
            TrimString(strTrimmed, CCmIsSpace());
            CEntry* pEntry = nullptr;
            LookupEntry(atom, pEntry);
            // An empty one is passed over as any empty header is.
            if (!strTrimmed.empty() && pEntry && pEntry->m_strValue != strTrimmed)
                m_bContentLengthConflict = TRUE;
        }
        SetHeader(atom, strValue, TRUE);
    }
    if (aAtom)
        *aAtom = atom;
    if (aValue)
        *aValue = strValue;
    return TRUE;
}

namespace {

// A value as atoi reads it: white space, one sign, the leading digits (none
// read as 0). FALSE for a value below -2^31 or above 2^32 - 1, which atoi
// cannot give and a 32-bit length cannot hold.
BOOL ReadAtoi(const CCmString& aText, int64_t& aValue)
{
    size_t i = 0;
    while (i < aText.size() && isspace(static_cast<unsigned char>(aText[i])))
        ++i;
    const bool bNegative = i < aText.size() && aText[i] == '-';
    if (i < aText.size() && (aText[i] == '+' || aText[i] == '-'))
        ++i;
    int64_t nValue = 0;
    for (; i < aText.size() && aText[i] >= '0' && aText[i] <= '9'; ++i) {
        nValue = nValue * 10 + (aText[i] - '0');
        if (nValue > (bNegative ? 0x80000000LL : 0xFFFFFFFFLL))
            return FALSE;
    }
    aValue = bNegative ? -nValue : nValue;
    return TRUE;
}

}  // namespace

CmResult CCmHttpHeaderArray::GetContentLengthChecked(DWORD& aLength)
{
    if (m_bContentLengthConflict)
        return CM_ERROR_FAILURE;
    CCmString strValue;
    if (!GetHeader(CCmHttpAtomList::Content_Length, strValue))
        return CM_ERROR_NOT_FOUND;
    int64_t nValue = 0;
    if (!ReadAtoi(strValue, nValue))
        return CM_ERROR_FAILURE;
    // A negative length wraps as it does in a 32-bit field: -1 is the mark
    // of a body without length.
    aLength = static_cast<DWORD>(static_cast<uint64_t>(nValue) & 0xFFFFFFFFu);
    return CM_OK;
}

int32_t CCmHttpHeaderArray::GetContentLength()
{
    CCmString strValue;
    int64_t nValue = 0;
    if (m_bContentLengthConflict || !GetHeader(CCmHttpAtomList::Content_Length, strValue) ||
        !ReadAtoi(strValue, nValue) || nValue > 0x7FFFFFFF)
        return -1;
    return static_cast<int32_t>(nValue);
}

void CCmHttpHeaderArray::Flatten(CCmString& aFlattened)
{
    for (const CEntry& entry : m_Headers) {
        aFlattened += entry.m_atomHeader.get();
        aFlattened += ": ";
        aFlattened += entry.m_strValue;
        aFlattened += s_szHttpHeaderNewLine;
    }
}

BOOL CCmHttpHeaderArray::Clear()
{
    m_Headers.clear();
    m_bHaveAllHeaders = FALSE;
    m_bHaveFirstLine = FALSE;
    m_dwHeaderLines = 0;
    m_bContentLengthConflict = FALSE;
    return TRUE;
}

BOOL CCmHttpHeaderArray::ParseFirstLine_t(const char* /*aLine*/)
{
    CM_ASSERTE(FALSE);
    return FALSE;
}

namespace {

// "1.0" or "1.1" for the version, or nothing (with an assertion line);
// aTail follows the digits.
CCmString VersionDigits(CCmHttpVersion aVersion, const char* aTail)
{
    if (aVersion == HttpVersion_1_0)
        return CCmString("1.0") + aTail;
    if (aVersion == HttpVersion_1_1)
        return CCmString("1.1") + aTail;
    CM_ASSERTE(FALSE);
    return CCmString();
}

// Whether the Connection header, or without it Proxy-Connection, is present,
// and its value.
BOOL GetConnectionValue(CCmHttpHeaderArray& aHead, CCmString& aValue)
{
    return aHead.GetHeader(CCmHttpAtomList::Connection, aValue) ||
           aHead.GetHeader(CCmHttpAtomList::Proxy_Connection, aValue);
}

}  // namespace

CCmHttpRequestHead::CCmHttpRequestHead() : m_nVersion(HttpVersion_Unknow) {}

CCmHttpRequestHead::~CCmHttpRequestHead() = default;

BOOL CCmHttpRequestHead::SetMethod(const CCmHttpAtom& aAtom)
{
    for (const CCmHttpAtom* pMethod :
         {&CCmHttpAtomList::Options, &CCmHttpAtomList::Head, &CCmHttpAtomList::Post, &CCmHttpAtomList::Put,
          &CCmHttpAtomList::Get, &CCmHttpAtomList::Index, &CCmHttpAtomList::Delete, &CCmHttpAtomList::Trace,
          &CCmHttpAtomList::Connect, &CCmHttpAtomList::M_Post}) {
        if (pMethod->get() == aAtom.get()) {
            m_atMethod = aAtom;
            return TRUE;
        }
    }
    return FALSE;
}

CCmString CCmHttpRequestHead::Flatten()
{
    CCmString strHead;
    strHead.reserve(256);
    CM_ASSERTE(m_atMethod.get());
    strHead += m_atMethod.get();
    strHead += ' ';
    strHead += m_strRequestURI;
    strHead += " HTTP/";
    strHead += VersionDigits(m_nVersion, "");
    strHead += s_szHttpHeaderNewLine;
    CCmHttpHeaderArray::Flatten(strHead);
    return strHead;
}

BOOL CCmHttpRequestHead::Clear()
{
    m_atMethod = nullptr;
    m_nVersion = HttpVersion_Unknow;
    m_strRequestURI.clear();
    return CCmHttpHeaderArray::Clear();
}

BOOL CCmHttpRequestHead::IsPersistent()
{
    CCmString strValue;
    if (m_nVersion <= HttpVersion_1_0 || !GetConnectionValue(*this, strValue))
        return FALSE;
    return strcasecmp(strValue.c_str(), "keep-alive") == 0;
}

BOOL CCmHttpRequestHead::ParseFirstLine_t(const char* aLine)
{
    const char* pSpace = std::strchr(aLine, ' ');
    CCmHttpAtom method;
    if (pSpace)
        method = CCmHttpAtomList::Instance()->ResolveAtom(CCmString(aLine, pSpace), TRUE, TRUE);
    if (!method.get()) {
        CM_ERROR_TRACE_THIS("CCmHttpRequestHead::ParseFirstLine_t, unknow method. aLine=" << aLine);
        return FALSE;
    }
    const char* pUri = pSpace + 1;
    const char* pSpace2 = std::strchr(pUri, ' ');
    if (!pSpace2 || pSpace2 == pUri) {
        CM_ERROR_TRACE_THIS("CCmHttpRequestHead::ParseFirstLine_t, no request URI. aLine=" << aLine);
        return FALSE;
    }
    CCmHttpVersion version;
    if (strcasecmp(pSpace2 + 1, "HTTP/1.1") == 0)
        version = HttpVersion_1_1;
    else if (strcasecmp(pSpace2 + 1, "HTTP/1.0") == 0)
        version = HttpVersion_1_0;
    else {
        CM_ERROR_TRACE_THIS("CCmHttpRequestHead::ParseFirstLine_t, unknow HTTP version. aLine=" << aLine);
        return FALSE;
    }
    m_atMethod = method;
    m_strRequestURI = CCmString(pUri, pSpace2);
    m_nVersion = version;
    return TRUE;
}

CCmHttpResponseHead::CCmHttpResponseHead() : m_nVersion(HttpVersion_Unknow), m_nStatus(-1) {}

CCmHttpResponseHead::~CCmHttpResponseHead() = default;

BOOL CCmHttpResponseHead::HasNoBody() const
{
    return m_nStatus == 204 || m_nStatus == 205 || m_nStatus == 304;
}

int32_t CCmHttpResponseHead::GetContentLength()
{
    return HasNoBody() ? 0 : CCmHttpHeaderArray::GetContentLength();
}

CmResult CCmHttpResponseHead::GetContentLengthChecked(DWORD& aLength)
{
    if (HasNoBody()) {
        aLength = 0;
        return CM_OK;
    }
    return CCmHttpHeaderArray::GetContentLengthChecked(aLength);
}

CCmString CCmHttpResponseHead::Flatten()
{
    CCmString strHead;
    strHead.reserve(256);
    strHead += "HTTP/";
    strHead += VersionDigits(m_nVersion, " ");
    char szStatus[16];
    std::snprintf(szStatus, sizeof(szStatus), "%ld ", static_cast<long>(m_nStatus));
    strHead += szStatus;
    strHead += m_strStatusText;
    strHead += s_szHttpHeaderNewLine;
    CCmHttpHeaderArray::Flatten(strHead);
    return strHead;
}

BOOL CCmHttpResponseHead::Clear()
{
    m_nStatus = -1;
    m_nVersion = HttpVersion_Unknow;
    m_strStatusText.clear();
    return CCmHttpHeaderArray::Clear();
}

BOOL CCmHttpResponseHead::IsPersistent()
{
    CCmString strValue;
    if (!GetConnectionValue(*this, strValue))
        return FALSE;
    if (m_nVersion > HttpVersion_1_0)
        return strcasecmp(strValue.c_str(), "close") != 0;
    return strcasecmp(strValue.c_str(), "keep-alive") == 0;
}

BOOL CCmHttpResponseHead::ParseFirstLine_t(const char* aLine)
{
    const size_t nLen = std::strlen(aLine);
    if (nLen < 4 || strncasecmp(aLine, "HTTP", 4) != 0) {
        CM_ERROR_TRACE_THIS("CCmHttpResponseHead::ParseFirstLine_t, no HTTP ahead. aLine=" << aLine);
        return FALSE;
    }
    CCmHttpVersion version = HttpVersion_1_0;
    size_t nPlace = 5;
    if (nLen > 4 && aLine[4] == '/') {
        if (nLen >= 8 && std::strncmp(aLine + 5, "1.0", 3) == 0)
            version = HttpVersion_1_0;
        else if (nLen >= 8 && std::strncmp(aLine + 5, "1.1", 3) == 0)
            version = HttpVersion_1_1;
        else {
            CM_ERROR_TRACE_THIS("CCmHttpResponseHead::ParseFirstLine_t, unknow HTTP version. aLine=" << aLine + 5);
            return FALSE;
        }
        nPlace = 9;
    }
    if (nPlace >= nLen) {
        CM_ERROR_TRACE_THIS("CCmHttpResponseHead::ParseFirstLine_t, no status code. aLine=" << aLine);
        return FALSE;
    }

    // The status code as atoi reads it (none read as 0); a code beyond 32
    // bits is refused, not wrapped.
    int64_t nStatus = 0;
    if (!ReadAtoi(CCmString(aLine + nPlace), nStatus) || nStatus > 0x7FFFFFFF) {
        CM_ERROR_TRACE_THIS("CCmHttpResponseHead::ParseFirstLine_t, status code out of range. aLine=" << aLine);
        return FALSE;
    }
    // The text follows the first space from the code's place on.
    const char* pSpace = std::strchr(aLine + nPlace, ' ');
    m_nVersion = version;
    m_nStatus = static_cast<int32_t>(nStatus);
    m_strStatusText = pSpace ? CCmString(pSpace + 1) : CCmString("OK");
    return TRUE;
}
