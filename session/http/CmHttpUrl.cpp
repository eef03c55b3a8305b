// URL parsing and printing.
#include "session/http/CmHttpUrl.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "toolkit/CmTrace.h"

const char* const CCmHttpUrl::s_pszSchemeHttp = "http";
const char* const CCmHttpUrl::s_pszSchemeHttps = "https";
const char* const CCmHttpUrl::s_pszSchemeFile = "file";

BOOL CmHttpSplitHostAndPort(const CCmString& aText, CCmString& aHost, WORD& aPort)
{
    CCmString strHost;
    CCmString::size_type nColon;
    if (!aText.empty() && aText[0] == '[') {
        const CCmString::size_type nClose = aText.find(']');
        if (nClose == CCmString::npos)
            return FALSE;
        if (nClose + 1 < aText.size() && aText[nClose + 1] != ':')
            return FALSE;
        strHost = aText.substr(1, nClose - 1);
        // Only an IPv6 address goes between brackets.
        if (strHost.find(':') == CCmString::npos || strHost.find('[') != CCmString::npos)
            return FALSE;
        nColon = nClose + 1 < aText.size() ? nClose + 1 : CCmString::npos;
    }
    else {
        nColon = aText.find(':');
        strHost = aText.substr(0, nColon);
    }

    // The port is read as atoi reads it, but a number outside the port range
    // is refused rather than cut to some other port.
    DWORD dwPort = 0;
    if (nColon != CCmString::npos) {
        CCmString::size_type i = nColon + 1;
        while (i < aText.size() && isspace(static_cast<unsigned char>(aText[i])))
            ++i;
        const bool bNegative = i < aText.size() && aText[i] == '-';
        if (i < aText.size() && (aText[i] == '+' || aText[i] == '-'))
            ++i;
        for (; i < aText.size() && aText[i] >= '0' && aText[i] <= '9'; ++i) {
            dwPort = dwPort * 10 + static_cast<DWORD>(aText[i] - '0');
            if (dwPort > 0xFFFF)
                return FALSE;
        }
        if (bNegative && dwPort != 0)
            return FALSE;
    }
    aHost = strHost;
    aPort = static_cast<WORD>(dwPort);
    return TRUE;
}

CCmString CmHttpUrlForTrace(const CCmString& aUrl)
{
    const CCmString::size_type nQuery = aUrl.find('?');
    if (nQuery == CCmString::npos)
        return aUrl;
    return aUrl.substr(0, nQuery) + "****";
}

BOOL CCmHttpUrl::Init(const CCmString& aSepc)
{
    CM_INFO_TRACE_THIS("CCmHttpUrl::Init aSepc = " << CmHttpUrlForTrace(aSepc));

    CCmString::size_type nPos = 0;
    while (nPos < aSepc.size() && aSepc[nPos] == ' ')
        ++nPos;
    if (nPos == aSepc.size())
        return FALSE;

    struct Prefix
    {
        const char* pszPrefix;
        CCmString::size_type nLen;
        const char* pszScheme;
    };
    static const Prefix kPrefixes[] = {
        {"http://", 7, s_pszSchemeHttp},
        {"https://", 8, s_pszSchemeHttps},
        {"file://", 7, s_pszSchemeFile},
    };
    const Prefix* pFound = nullptr;
    for (const Prefix& prefix : kPrefixes) {
        if (aSepc.size() - nPos >= prefix.nLen && strncasecmp(aSepc.c_str() + nPos, prefix.pszPrefix, prefix.nLen) == 0) {
            pFound = &prefix;
            break;
        }
    }
    if (!pFound) {
        CM_ERROR_TRACE_THIS("CCmHttpUrl::Init error format, scheme = " << CmHttpUrlForTrace(aSepc));
        return FALSE;
    }
    m_strScheme = pFound->pszScheme;
    nPos += pFound->nLen;
    const BOOL bFile = pFound->pszScheme == s_pszSchemeFile;
    if (bFile && nPos < aSepc.size() && aSepc[nPos] == '/')
        ++nPos;

    CCmString strRest = aSepc.substr(nPos);
    TrimString(strRest, CCmIsSpace());
    const CCmString::size_type nSlash = strRest.find('/');

    if (bFile) {
        m_strPath = nSlash == CCmString::npos ? strRest : strRest.substr(nSlash);
        m_strSpec.clear();
        return TRUE;
    }

    if (!SetNameAndPort(strRest.substr(0, nSlash)))
        return FALSE;
    SetPath(nSlash == CCmString::npos ? CCmString() : strRest.substr(nSlash));
    return TRUE;
}

BOOL CCmHttpUrl::SetNameAndPort(const CCmString& aSrvName)
{
    CCmString strHost;
    WORD wPort = 0;
    if (aSrvName.empty() || !CmHttpSplitHostAndPort(aSrvName, strHost, wPort))
        return FALSE;
    // Host and port are taken even when no host is left; the text is refused then.
    m_strHostName = strHost;
    SetPort(wPort);
    return !strHost.empty();
}

CCmString CCmHttpUrl::GetNameAndPort(BOOL bAddPort)
{
    CCmString strName;
    if (m_strHostName.find(':') != CCmString::npos)
        strName = "[" + m_strHostName + "]";
    else
        strName = m_strHostName;
    if (bAddPort || m_wPort != GetDefaultPort()) {
        char szPort[8];
        std::snprintf(szPort, sizeof(szPort), ":%hu", m_wPort);
        strName += szPort;
    }
    return strName;
}

CCmString CCmHttpUrl::GetAsciiSpec()
{
    if (m_strSpec.empty()) {
        m_strSpec.reserve(64);
        m_strSpec = m_strScheme;
        m_strSpec += "://";
        m_strSpec += GetNameAndPort(FALSE);
        if (m_strPath.empty() || m_strPath[0] != '/')
            m_strSpec += '/';
        m_strSpec += m_strPath;
    }
    return m_strSpec;
}

void CCmHttpUrl::SetPort(WORD aPort)
{
    m_wPort = aPort ? aPort : static_cast<WORD>(GetDefaultPort());
    m_strSpec.clear();
}

void CCmHttpUrl::SetPath(const CCmString& aObjName)
{
    m_strPath = aObjName.empty() ? CCmString("/") : aObjName;
    m_strSpec.clear();
}

DWORD CCmHttpUrl::GetDefaultPort() const
{
    if (m_strScheme == s_pszSchemeHttp)
        return 80;
    if (m_strScheme == s_pszSchemeHttps)
        return 443;
    return 0;
}

void replaceCaseMatch(const char* pScriptString, const CCmString& src, const CCmString& target, CCmString& result)
{
    CM_ASSERTE_RETURN_VOID(pScriptString);
    const CCmString strText(pScriptString);
    if (src == target) {
        result = strText;
        return;
    }
    if (src.empty()) {
        result += strText;
        return;
    }
    CCmString::size_type nFrom = 0;
    for (CCmString::size_type nHit = strText.find(src); nHit != CCmString::npos; nHit = strText.find(src, nFrom)) {
        result.append(strText, nFrom, nHit - nFrom);
        result += target;
        nFrom = nHit + src.size();
    }
    result.append(strText, nFrom, CCmString::npos);
}
