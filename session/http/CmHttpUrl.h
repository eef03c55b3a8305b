// Parsed "http://", "https://" and "file://" addresses, the splitting of a
// host-and-port text they share with the proxy records, and a text
// replacement helper.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

// Splits "host", "host:port", "[v6-address]" or "[v6-address]:port". The port
// is the run of digits after the colon and any white space (0 when there is
// none, so "h:abc" and "h:" ask for the default port); the host comes
// back without brackets and may be empty. FALSE, with the outputs untouched,
// for a port above 65535, or brackets that are not closed, hold no colon or
// are followed by anything but a colon.
BOOL CmHttpSplitHostAndPort(const CCmString& aText, CCmString& aHost, WORD& aPort);

// A text safe to trace: the query of a URI, from its "?" on, becomes "****".
CCmString CmHttpUrlForTrace(const CCmString& aUrl);

class CCmHttpUrl : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    static const char* const s_pszSchemeHttp;
    static const char* const s_pszSchemeHttps;
    static const char* const s_pszSchemeFile;

    CCmHttpUrl() : m_wPort(0) {}
    ~CCmHttpUrl() override {}

    // Used on new objects only; TRUE when the text parsed.
    BOOL Init(const CCmString& aSepc);

    CCmString GetAsciiSpec();
    BOOL SetNameAndPort(const CCmString& aSrvName);
    // The host (an IPv6 address between brackets), then ":" and the port
    // when bAddPort is TRUE or the port is not the scheme's default.
    CCmString GetNameAndPort(BOOL bAddPort);

    WORD GetPort() const { return m_wPort; }
    CCmString GetHostName() const { return m_strHostName; }
    CCmString GetPath() const { return m_strPath; }
    CCmString GetScheme() const { return m_strScheme; }

    // 0 selects the scheme's default port.
    void SetPort(WORD aPort);
    // An empty text sets "/"; any other text is stored as given.
    void SetPath(const CCmString& aObjName);
    DWORD GetDefaultPort() const;

private:
    CCmString m_strSpec;
    CCmString m_strScheme;
    CCmString m_strPath;
    CCmString m_strHostName;
    WORD m_wPort;
};

// Appends to result the text with every occurrence of src (exact, case
// sensitive) replaced by target; an empty src matches nowhere. When src
// equals target, result becomes the text.
void replaceCaseMatch(const char* pScriptString, const CCmString& src, const CCmString& target, CCmString& result);
