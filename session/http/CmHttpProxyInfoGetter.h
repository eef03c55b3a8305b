// Proxy lists that the host application hands over as proxy-auto-configuration
// result texts ("PROXY h:p; SOCKS s:p; DIRECT"), one per host or one for all
// hosts ("ANY"), pushed in advance or in answer to the host callback that asks
// for the proxies of a host. The proxy manager asks this store first; the
// store files each item with the manager through ICmHttpProxyInfoFiler.
//
// Setting (section "Proxy" of the toolkit's configuration file):
//   ProxyListWaitSeconds how long a lookup waits for the host's answer to its
//                        callback (default 30); past it that lookup goes on
//                        without a proxy and the next one asks the host again.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "session/http/CmHttpProxyInfo.h"
#include "toolkit/CmConditionVariable.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmString.h"
#include "toolkit/CmThreadManager.h"

// Every proxy-information getter.
class ICmHttpProxyInfoGetter : public ICmReferenceControl
{
public:
    enum NEXT_RESULT
    {
        NEXT_SUCCESS = 0,
        NEXT_FAILED = 1,
        NEXT_WOULDBLCOK = 2
    };

    // 0 once the getter is ready.
    virtual CmResult StartUp(const CCmString& aData) = 0;
    // Forgets what was handed over for the host ("ANY": for all hosts).
    virtual BOOL Reset(const CCmString& aHost, WORD aPort) = 0;
    // Files the host's proxies with the manager; aPi ends null.
    virtual int GetNextProxyInfo(const CCmString& aHost, WORD aPort, CCmHttpProxyInfo*& aPi) = 0;

protected:
    ~ICmHttpProxyInfoGetter() override {}
};

// What a getter files its items with: the proxy manager's list per host.
// FALSE when the item cannot become a record; a reference handed out in aPi
// belongs to the caller.
class ICmHttpProxyInfoFiler
{
public:
    virtual BOOL CreateProxyInfo(const CCmString& szHost, const CCmString& aProxy,
                                 CCmHttpProxyInfo::PROXY_TYPE aType, CCmHttpProxyInfo*& aPi) = 0;

protected:
    virtual ~ICmHttpProxyInfoFiler() {}
};

// Reads one result text in place, item by item.
class CPacResultAnaly
{
public:
    static const char* const strDirectKey;
    static const char* const strSocksKey;
    static const char* const strProxyKey;

    // bNeedFree: the parser owns the text (allocated with new[]) and frees it.
    CPacResultAnaly(char* pacResult, BOOL bNeedFree);
    virtual ~CPacResultAnaly();

    CPacResultAnaly(const CPacResultAnaly&) = delete;
    CPacResultAnaly& operator=(const CPacResultAnaly&) = delete;

    void Set(char* pacResult);
    // The next usable item, or FALSE at the end of the text.
    BOOL GetAProxy(CCmString& aProxy, CCmHttpProxyInfo::PROXY_TYPE& aType);

private:
    char* m_pPacResult;
    char* m_pPos;
    BOOL m_bNeedFree;
};

// The thread manager's clean-up closes it through the HTTP layer's entry
// point, releasing a thread that waits for the host's answer.
class CCmHttpProxyInfoGetterByUpperLayer : public ICmHttpProxyInfoGetter
{
public:
    // Takes the host name as a C string; answers through SetProxy.
    typedef void (*ProxyRequireFunc)(const char* aHost);
    typedef std::vector<std::pair<CCmString, CCmHttpProxyInfo::PROXY_TYPE>> ItemList;

    static CCmHttpProxyInfoGetterByUpperLayer* Instance();

    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }

    CmResult StartUp(const CCmString& aData) override;
    BOOL Reset(const CCmString& aHost, WORD aPort) override;
    int GetNextProxyInfo(const CCmString& aHost, WORD aPort, CCmHttpProxyInfo*& aPi) override;

    // Replaces the host's list (empty host: the list for all hosts) by the
    // parsed text and wakes a lookup that waits for the host.
    void SetProxy(const CCmString& aHost, const CCmString& szProxy);
    void RegisterProxyRequire(ProxyRequireFunc fRequire);
    // Clears the callback, then every list.
    void UnRegisterProxyRequire();
    void RegisterNotifaction(ICmObserver* aObserver);
    // The manager that items are filed with (null: none).
    void SetProxyFiler(ICmHttpProxyInfoFiler* aFiler);

    // Releases a thread that waits for the host, once; later calls only trace.
    void Close();

    // A thread is waiting for the host.
    BOOL GetPending() const { return m_bPending.load(std::memory_order_acquire); }

    // The items still to hand over for exactly this host key, and the items of
    // its whole list (empty when the key has no list).
    ItemList GetRemainingItems(const CCmString& szHost);
    ItemList GetAllItems(const CCmString& szHost);

    ~CCmHttpProxyInfoGetterByUpperLayer() override;

    CCmHttpProxyInfoGetterByUpperLayer(const CCmHttpProxyInfoGetterByUpperLayer&) = delete;
    CCmHttpProxyInfoGetterByUpperLayer& operator=(const CCmHttpProxyInfoGetterByUpperLayer&) = delete;

private:
    friend class CCmSingletonT<CCmHttpProxyInfoGetterByUpperLayer>;

    struct CEntry
    {
        CCmString strHost;
        size_t nPosition;
        ItemList Items;
    };

    CCmHttpProxyInfoGetterByUpperLayer();

    CEntry* GetProxyList(const CCmString& szHost);
    // Parses aText into the entry of aKey (created when missing) and merges
    // what earlier entries still have to hand over; the caller holds m_Mutex.
    void StoreList(const CCmString& aKey, const CCmString& aText);
    // Files the items of the host's list from its position on.
    void FileItems(const CCmString& aHost, CCmHttpProxyInfo*& aPi);

    std::atomic<ICmObserver*> m_pObserver;
    CCmString m_strCurrentHost;
    std::vector<CEntry> m_ProxyList;
    // Under m_Mutex: the host a lookup waits for now (empty: none), and one
    // key per answer owed to a lookup whose wait ran out.
    CCmString m_strWaitingHost;
    std::vector<CCmString> m_LateAnswers;
    std::atomic<ProxyRequireFunc> m_fProxyRequire;
    CCmEventThread m_Event;
    CCmMutexThreadRecursive m_Mutex;
    std::atomic<BOOL> m_bClose;
    std::atomic<BOOL> m_bPending;
    std::atomic<ICmHttpProxyInfoFiler*> m_pFiler;
};
