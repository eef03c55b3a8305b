// Proxy records: filling them from host and port texts.
#include "session/http/CmHttpProxyInfo.h"

#include "session/http/CmHttpUrl.h"
#include "toolkit/CmTrace.h"

CmResult CCmHttpProxyInfo::Init(const CCmString& aHost, WORD aPort, PROXY_TYPE aType)
{
    CM_INFO_TRACE_THIS("CCmHttpProxyInfo::Init aHost = " << aHost << ", Port = " << aPort
                                                          << ", aType = " << static_cast<int>(aType));
    if (aType == DIRECT) {
        m_strHostName = aHost;
        m_wPort = aPort;
        m_nType = aType;
        m_strAuthScheme.clear();
        return CM_OK;
    }

    // Stripped of its spaces, a host made only of them is no host.
    const CCmString::size_type nFirst = aHost.find_first_not_of(' ');
    m_strHostName = nFirst == CCmString::npos ? CCmString()
                                              : CCmString(aHost.substr(nFirst, aHost.find_last_not_of(' ') - nFirst + 1));
    if (m_strHostName.empty())
        return CM_ERROR_INVALID_ARG;
    m_nType = aType;
    m_wPort = aPort;
    if (m_wPort == 0)
        m_wPort = aType > HTTPS_PROXY ? 1080 : 80;
    m_strAuthScheme.clear();
    return CM_OK;
}

CmResult CCmHttpProxyInfo::Init(const CCmString& aHostAndPort, PROXY_TYPE aType)
{
    CM_INFO_TRACE_THIS("CCmHttpProxyInfo::Init aHostAndPort = " << aHostAndPort
                                                                << ", aType = " << static_cast<int>(aType));
    if (aType == DIRECT)
        return Init(CCmString("DIRECT"), 0, DIRECT);

    if (aHostAndPort.empty())
        return CM_ERROR_INVALID_ARG;
    // A port outside the port range or an unclosed address bracket leaves the
    // record as it was; a text without a host empties the host as Init does.
    CCmString strText(aHostAndPort);
    TrimString(strText, CCmIsSpace());
    CCmString strHost;
    WORD wPort = 0;
    if (!CmHttpSplitHostAndPort(strText, strHost, wPort))
        return CM_ERROR_INVALID_ARG;
    return Init(strHost, wPort, aType);
}

BOOL CCmHttpProxyInfo::Equal(const CCmHttpProxyInfo& aRight)
{
    if (this == &aRight)
        return TRUE;
    return m_strHostName == aRight.m_strHostName && m_wPort == aRight.m_wPort && m_nType == aRight.m_nType;
}
