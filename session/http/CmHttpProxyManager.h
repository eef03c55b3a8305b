// The process-wide authority on proxies: the ordered proxy list per host that
// the proxy-information getters fill, the connect progress through each proxy
// per connection, the GLW hosts whose lists stand apart, the credential prompt
// for proxies and web servers, and the observers that wait for a getter.
#pragma once

#include <utility>
#include <vector>

#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmString.h"

class ACmThread;

// A reader of a browser's own proxy settings; this tree has none.
class ICmHttpProxySetting
{
public:
    enum BrowseType
    {
        BROWSER_IE = 0,
        BROWSER_NETSCAPE1,
        BROWSER_NETSCAPE2,
        BROWSER_FIREFOX,
        BROWSER_OTHER = 4
    };

    virtual BOOL GetProxySetting(CCmString& aHttpProxy, CCmString& aHttpsProxy, CCmString& aSocksProxy,
                                 CCmString& aBypass, BrowseType& aType) = 0;
    virtual ~ICmHttpProxySetting() = default;
};

class CCmHttpProxyManager : public ICmObserver, public ICmHttpProxyInfoFiler
{
public:
    enum PROCESS_STATUS
    {
        IS_NONE = 0,
        IS_CONNECTING = 1,
        IS_CONNECTED = 2,
        IS_AUTHING = 3,
        IS_DONE = 4
    };

    enum
    {
        GETTER_SLOTS = 3
    };

    static CCmHttpProxyManager* Instance();

    // Fills the getter slots; bReload drops every list, else rewinds them.
    // CM_ERROR_FAILURE while the host-pushed getter waits for the host.
    CmResult InitGetterArray(BOOL bReload);

    // NEXT_SUCCESS with a referenced record in aPi (type DIRECT: connect
    // directly), NEXT_FAILED without a proxy, NEXT_WOULDBLCOK when a getter
    // must be restarted first.
    int GetProxyInfo(const CCmString& aHost, WORD aPort, CCmHttpProxyInfo*& aPi);
    BOOL CreateProxyInfo(const CCmString& szHost, const CCmString& aProxy, CCmHttpProxyInfo::PROXY_TYPE aType,
                         CCmHttpProxyInfo*& aPi) override;
    // CM_ERROR_FOUND when another proxy remains, CM_ERROR_NOT_FOUND when the
    // list is used up or the host has none.
    CmResult ClearCacheProxy(const CCmString& aHost, WORD aPort);
    void Rewind();
    void ClearProxyInfoCaches();

    void UpdateProxyProgress(CCmString aProxy, PROCESS_STATUS aStatus, void* Handle);
    PROCESS_STATUS GetProxyProgress(CCmString aProxy, void* Handle);
    void RemoveProxyAccess(void* Handle);

    // The browser whose proxy settings the host says it follows.
    static void SetBrowserType(ICmHttpProxySetting::BrowseType aType) { m_BrowserType = aType; }
    static ICmHttpProxySetting::BrowseType GetBrowserType() { return m_BrowserType; }

    static BOOL IsGLWHost(const CCmString& aHost);
    static void SetGLWHostFlag(const CCmString& aHost, BOOL bGLWFlag);

    // Asks the host for the credentials of a 401 or 407 challenge and stores
    // them in aPi on GETTER_OK.
    ICmHttpAuthInfoGetter::GETTER_RESULT GetAuthInfoFromDialog(const CCmString& aChallenge, CCmHttpProxyInfo* aPi,
                                                               ICmObserver* aObserver, BOOL aIsFirstGetUserName);
    CCmString GetSchemeFromChallenge(const CCmString& aChallenge);
    // The prompt text of a challenge from aPi: "host:port" LF realm.
    static CCmString MakePromptText(const CCmString& aChallenge, const CCmHttpProxyInfo& aPi);
    BOOL IsAuthDialogPopup();
    void ClearAuthDialogFlag();
    void SetGetAuthFromUpper(BOOL bAuth);
    void ClearActiveAuthInfo();
    // A shared, referenced record of a web server's credentials.
    BOOL CreateWwwAuthenticateInfo(const CCmString& aProxy, CCmHttpProxyInfo*& aPi);
    ICmHttpAuthInfoGetter* GetHttpAuthInfoGetter();

    CmResult AddObserver(ICmObserver* aObserver);
    CmResult RemoveObserver(ICmObserver* aObserver);
    CmResult OnObserverEvent(ICmObserver* aObserver);
    // Getter notices: topic "HttpProxyInfoGetterFile", data a pair (getter, code).
    void OnObserve(const char* aTopic, void* aData) override;

    BOOL IsBrowerProxySet();

    ~CCmHttpProxyManager() override;

    CCmHttpProxyManager(const CCmHttpProxyManager&) = delete;
    CCmHttpProxyManager& operator=(const CCmHttpProxyManager&) = delete;

private:
    static inline ICmHttpProxySetting::BrowseType m_BrowserType = ICmHttpProxySetting::BROWSER_IE;
    friend class CCmSingletonT<CCmHttpProxyManager>;

    struct CCacheEntry
    {
        CCmString strHost;
        unsigned int nPosition;
        std::vector<CCmHttpProxyInfo*> Proxies;
    };

    CCmHttpProxyManager();

    CCacheEntry* FindEntry(const CCmString& aHost);
    // The entry a lookup for aHost reads: its own for a GLW host, else the first.
    CCacheEntry* LookupEntry(const CCmString& aHost);

    CCmString m_strProxyArray[GETTER_SLOTS];
    ICmHttpProxyInfoGetter* m_GetterArray[GETTER_SLOTS];
    BOOL m_IsArrayStatus[GETTER_SLOTS];
    CCmMutexThreadRecursive m_Mutex;
    std::vector<CCacheEntry> m_ProxyInfoCaches;
    std::vector<CCmHttpProxyInfo*> m_WwwAuthenticateCaches;
    std::vector<std::pair<ICmObserver*, ACmThread*>> m_Observers;
    CCmHttpAuthInfoGetter* m_pHttpAuthInfoGetter;
    BOOL m_bGetFromUpper;
    BOOL m_bDialogPopup;
    std::vector<std::pair<void*, std::pair<CCmString, PROCESS_STATUS>>> m_ProxyAccessStatus;
};

// The client session's way to the HTTP proxy manager.
// Records whether aHost is a gateway-kind host.
void SetGLWHostFlag(const CCmString& aHost, BOOL bGLWFlag);
// Reloads (bReload) or rewinds the proxy settings; CM_ERROR_UNEXPECTED
// without a proxy manager.
CmResult InitProxy(BOOL bReload);
// Whether a proxy credential prompt of the host is open.
BOOL IsAuthDialogPopup();
