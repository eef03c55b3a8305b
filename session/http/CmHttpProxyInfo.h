// The record of one proxy, or of the credentials of one origin server,
// shared by the proxy manager, the connectors and the HTTP channels.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

class CCmHttpProxyInfo : public CCmReferenceControlT<CCmMutexThread>
{
public:
    enum PROXY_TYPE
    {
        HTTP_PROXY = 1,
        HTTPS_PROXY = 2,
        SOCK4_PROXY = 3,
        SOCK5_PROXY = 4,
        // Not a proxy: the credentials of a server that answered 401.
        WWW_AUTHENTICATE = 5,
        DIRECT = 6
    };

    CCmHttpProxyInfo() : m_wPort(0), m_nType(HTTP_PROXY) {}
    ~CCmHttpProxyInfo() override {}

    // A port of 0 becomes 1080 for the SOCKS and server types and 80 for the
    // HTTP ones. CM_ERROR_INVALID_ARG when no host is left after trimming.
    CmResult Init(const CCmString& aHost, WORD aPort, PROXY_TYPE aType);
    // aHostAndPort: a host, or a host, a colon and a port; an IPv6 address
    // goes between brackets. CM_ERROR_INVALID_ARG, with nothing changed, for
    // an empty text or host or a port above 65535.
    CmResult Init(const CCmString& aHostAndPort, PROXY_TYPE aType);

    // Same host (byte for byte), port and type; credentials do not count.
    BOOL Equal(const CCmHttpProxyInfo& aRight);

    CCmString GetHostName() const { return m_strHostName; }
    WORD GetPort() const { return m_wPort; }
    PROXY_TYPE GetProxyType() const { return m_nType; }

    CCmString GetUserName() const { return m_strUserName; }
    void SetUserName(const CCmString& aUserName) { m_strUserName = aUserName; }
    CCmString GetPasswd() const { return m_strPasswd; }
    void SetPasswd(const CCmString& aPasswd) { m_strPasswd = aPasswd; }
    CCmString GetAuthScheme() const { return m_strAuthScheme; }
    void SetAuthScheme(const CCmString& aScheme) { m_strAuthScheme = aScheme; }

private:
    CCmString m_strUserName;
    CCmString m_strPasswd;
    CCmString m_strAuthScheme;
    CCmString m_strHostName;
    WORD m_wPort;
    PROXY_TYPE m_nType;
};
