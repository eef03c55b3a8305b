// The proxy manager: lists per host filled by the getters, moving on after a
// failure, progress per connection, GLW hosts, the credential prompt and the
// observers waiting for a getter.
#include "session/http/CmHttpProxyManager.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>

#include "session/http/CmHttpAuth.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

const char kAnyHost[] = "ANY";
const char kManagerTopic[] = "HttpProxyManager";
const char kGetterTopic[] = "HttpProxyInfoGetterFile";
// Codes of a failed authentication and of a cancelled prompt.
const long kAuthFailed = 20019;
const long kAuthCancelled = 20020;

typedef std::vector<std::pair<CCmString, int>> GlwFlags;

CCmMutexThreadRecursive& GlwMutex()
{
    static CCmMutexThreadRecursive s_Mutex;
    return s_Mutex;
}

GlwFlags& GlwFlagList()
{
    static GlwFlags s_Flags;
    return s_Flags;
}

// Delivers a getter notice to an observer on the thread that registered it.
class CProxyManagerObserverEvent : public ICmEvent
{
public:
    explicit CProxyManagerObserverEvent(ICmObserver* aObserver) : m_pObserver(aObserver) {}
    CmResult OnEventFire() override
    {
        CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance();
        return pManager ? pManager->OnObserverEvent(m_pObserver) : CM_ERROR_NULL_POINTER;
    }

private:
    ICmObserver* m_pObserver;
};

ACmThread* CallingThread()
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    return pManager ? pManager->GetThread(CCmThreadManager::TT_CURRENT) : nullptr;
}

} // namespace

CCmHttpProxyManager::CCmHttpProxyManager()
    : m_GetterArray{nullptr, nullptr, nullptr},
      m_IsArrayStatus{1, 1, 1},
      m_pHttpAuthInfoGetter(nullptr),
      m_bGetFromUpper(TRUE),
      m_bDialogPopup(FALSE)
{
    InitGetterArray(TRUE);
}

CCmHttpProxyManager::~CCmHttpProxyManager()
{
    CCmHttpProxyInfoGetterByUpperLayer* pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    if (pGetter)
        pGetter->SetProxyFiler(nullptr);
    // The caches' references go with them: the toolkit's clean-up may run
    // more than once in a process, and a record nobody else holds is freed.
    ClearProxyInfoCaches();
    for (CCmHttpProxyInfo* pInfo : m_WwwAuthenticateCaches)
        pInfo->ReleaseReference();
    m_WwwAuthenticateCaches.clear();
}

CCmHttpProxyManager* CCmHttpProxyManager::Instance()
{
    return CCmSingletonT<CCmHttpProxyManager>::Instance();
}

CmResult CCmHttpProxyManager::InitGetterArray(BOOL bReload)
{
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::InitGetterArray bReload = " << bReload);
    CCmHttpProxyInfoGetterByUpperLayer* pUpper = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (pUpper && pUpper->GetPending()) {
        CM_WARNING_TRACE_THIS(
            "CCmHttpProxyManager::InitGetterArray, CCmHttpProxyInfoGetterByUpperLayer already pending here, return");
        return CM_ERROR_FAILURE;
    }
    m_GetterArray[0] = pUpper;
    if (pUpper)
        pUpper->SetProxyFiler(this);
    if (bReload) {
        ClearProxyInfoCaches();
        if (pUpper)
            pUpper->Reset(CCmString(kAnyHost), 0);
    } else {
        Rewind();
    }
    for (int i = 0; i < GETTER_SLOTS; ++i) {
        m_IsArrayStatus[i] = 0;
        const CmResult rv = m_GetterArray[i] ? m_GetterArray[i]->StartUp(m_strProxyArray[i]) : CM_ERROR_NOT_AVAILABLE;
        if (rv != CM_OK) {
            if (m_GetterArray[i])
                CM_WARNING_TRACE_THIS("CCmHttpProxyManager::InitGetterArray, StartUp() failed! i=" << i << " rv=" << rv);
            m_GetterArray[i] = nullptr;
            m_IsArrayStatus[i] = 1;
        }
    }
    return CM_OK;
}

CCmHttpProxyManager::CCacheEntry* CCmHttpProxyManager::FindEntry(const CCmString& aHost)
{
    for (CCacheEntry& entry : m_ProxyInfoCaches) {
        if (entry.strHost == aHost)
            return &entry;
    }
    return nullptr;
}

CCmHttpProxyManager::CCacheEntry* CCmHttpProxyManager::LookupEntry(const CCmString& aHost)
{
    if (IsGLWHost(aHost))
        return FindEntry(aHost);
    return m_ProxyInfoCaches.empty() ? nullptr : &m_ProxyInfoCaches.front();
}

int CCmHttpProxyManager::GetProxyInfo(const CCmString& aHost, WORD aPort, CCmHttpProxyInfo*& aPi)
{
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::GetProxyInfo aHost = " << aHost << " aPort = " << aPort);
    aPi = nullptr;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (CCacheEntry* pEntry = LookupEntry(aHost)) {
        if (pEntry->nPosition >= pEntry->Proxies.size())
            return ICmHttpProxyInfoGetter::NEXT_FAILED;
        aPi = pEntry->Proxies[pEntry->nPosition];
        aPi->AddReference();
        CM_WARNING_TRACE_THIS("CCmHttpProxyManager::GetProxyInfo, aPi = " << aPi->GetHostName());
        return ICmHttpProxyInfoGetter::NEXT_SUCCESS;
    }

    for (int i = 0; i < GETTER_SLOTS; ++i) {
        ICmHttpProxyInfoGetter* pGetter = m_GetterArray[i];
        if (!pGetter || m_IsArrayStatus[i] == 1)
            continue;
        if (m_IsArrayStatus[i] == 2) {
            m_IsArrayStatus[i] = 0;
            for (int j = 0; j < GETTER_SLOTS; ++j) {
                if (m_strProxyArray[j].empty())
                    continue;
                const CmResult rv = pGetter->StartUp(m_strProxyArray[j]);
                if (rv != CM_OK) {
                    CM_WARNING_TRACE_THIS("CCmHttpProxyManager::GetProxyInfo, StartUp() failed! proxy = "
                                          << m_strProxyArray[j] << " j =" << j << " rv=" << rv);
                    m_GetterArray[i] = nullptr;
                    m_IsArrayStatus[i] = 1;
                    return ICmHttpProxyInfoGetter::NEXT_FAILED;
                }
            }
            return ICmHttpProxyInfoGetter::NEXT_WOULDBLCOK;
        }
        pGetter->Reset(aHost, aPort);
        // The getter may wait for the host: other callers go on meanwhile.
        guard.UnLock();
        CCmHttpProxyInfo* pFiled = nullptr;
        const int rv = pGetter->GetNextProxyInfo(aHost, aPort, pFiled);
        guard.Lock();
        if (pFiled)
            pFiled->ReleaseReference();
        if (rv == ICmHttpProxyInfoGetter::NEXT_WOULDBLCOK)
            return rv;
        if (rv == ICmHttpProxyInfoGetter::NEXT_FAILED)
            m_IsArrayStatus[i] = 1;
    }

    CCacheEntry* pEntry = LookupEntry(aHost);
    if (!pEntry) {
        CM_INFO_TRACE_THIS("CCmHttpProxyManager::GetProxyInfo,that has no proxy for the host");
        return ICmHttpProxyInfoGetter::NEXT_FAILED;
    }
    if (pEntry->Proxies.empty()) {
        CM_INFO_TRACE_THIS("CCmHttpProxyManager::GetProxyInfo, it should be a DIRECT connection for the host");
        return ICmHttpProxyInfoGetter::NEXT_FAILED;
    }
    // What earlier lists are at joins this one.
    for (CCacheEntry& other : m_ProxyInfoCaches) {
        if (&other == pEntry)
            break;
        if (other.nPosition >= other.Proxies.size())
            continue;
        CCmHttpProxyInfo* pOther = other.Proxies[other.nPosition];
        bool present = false;
        for (CCmHttpProxyInfo* pMine : pEntry->Proxies)
            present = present || pMine->Equal(*pOther);
        if (!present) {
            pOther->AddReference();
            pEntry->Proxies.push_back(pOther);
        }
    }
    if (pEntry->nPosition >= pEntry->Proxies.size())
        return ICmHttpProxyInfoGetter::NEXT_FAILED;
    aPi = pEntry->Proxies[pEntry->nPosition];
    aPi->AddReference();
    return ICmHttpProxyInfoGetter::NEXT_SUCCESS;
}

BOOL CCmHttpProxyManager::CreateProxyInfo(const CCmString& szHost, const CCmString& aProxy,
                                          CCmHttpProxyInfo::PROXY_TYPE aType, CCmHttpProxyInfo*& aPi)
{
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::CreateProxyInfo szHost = " << szHost << ", proxy = " << aProxy);
    CCmHttpProxyInfo* pNewProxyInfo = new (std::nothrow) CCmHttpProxyInfo();
    // Out of memory is a refusal: the getter then keeps the item for later.
    CM_ASSERTE_RETURN(pNewProxyInfo, FALSE);
    pNewProxyInfo->AddReference();
    if (pNewProxyInfo->Init(aProxy, aType) != CM_OK) {
        CM_WARNING_TRACE_THIS("CCmHttpProxyManager::CreateProxyInfo, Init() failed!");
        pNewProxyInfo->ReleaseReference();
        return FALSE;
    }
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CCacheEntry* pEntry = FindEntry(szHost);
    if (!pEntry) {
        m_ProxyInfoCaches.push_back(CCacheEntry{szHost, 0, {}});
        pEntry = &m_ProxyInfoCaches.back();
    }
    CCmHttpProxyInfo* pUsed = nullptr;
    for (size_t i = 0; i < pEntry->Proxies.size(); ++i) {
        if (pEntry->Proxies[i]->Equal(*pNewProxyInfo)) {
            pUsed = pEntry->Proxies[i];
            pEntry->nPosition = static_cast<unsigned int>(i);
            break;
        }
    }
    if (pUsed) {
        pNewProxyInfo->ReleaseReference();
    } else {
        // The cache keeps the reference taken at creation.
        pUsed = pNewProxyInfo;
        pEntry->Proxies.push_back(pNewProxyInfo);
        pEntry->nPosition = 0;
    }
    pUsed->AddReference();
    aPi = pUsed;
    return TRUE;
}

CmResult CCmHttpProxyManager::ClearCacheProxy(const CCmString& aHost, WORD aPort)
{
    (void)aPort;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CCacheEntry* pEntry = FindEntry(aHost);
    if (!pEntry) {
        CM_INFO_TRACE_THIS("CCmHttpProxyManager::ClearCacheProxy have no item for the host [" << aHost << "]");
        return CM_ERROR_NOT_FOUND;
    }
    if (pEntry->nPosition < pEntry->Proxies.size())
        ++pEntry->nPosition;
    if (pEntry->nPosition < pEntry->Proxies.size()) {
        CM_INFO_TRACE_THIS("CCmHttpProxyManager::ClearCacheProxy found idx = " << pEntry->nPosition
                                                                             << ", size = " << pEntry->Proxies.size());
        return CM_ERROR_FOUND;
    }
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::ClearCacheProxy already reach tail, size = " << pEntry->Proxies.size());
    return CM_ERROR_NOT_FOUND;
}

void CCmHttpProxyManager::Rewind()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::Rewind(), cache item size = " << m_ProxyInfoCaches.size());
    for (CCacheEntry& entry : m_ProxyInfoCaches) {
        CM_INFO_TRACE_THIS("CCmHttpProxyManager::Rewind() host = " << entry.strHost << ", proxy item number = "
                                                                   << entry.Proxies.size());
        entry.nPosition = 0;
    }
}

void CCmHttpProxyManager::ClearProxyInfoCaches()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::ClearCache(), cache item size = " << m_ProxyInfoCaches.size());
    for (CCacheEntry& entry : m_ProxyInfoCaches) {
        CM_INFO_TRACE_THIS("CCmHttpProxyManager::ClearCache() host = " << entry.strHost << ", proxy item number = "
                                                                       << entry.Proxies.size());
        for (CCmHttpProxyInfo* pInfo : entry.Proxies)
            pInfo->ReleaseReference();
    }
    m_ProxyInfoCaches.clear();
}

void CCmHttpProxyManager::UpdateProxyProgress(CCmString aProxy, PROCESS_STATUS aStatus, void* Handle)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (auto& record : m_ProxyAccessStatus) {
        if (record.first == Handle && record.second.first == aProxy) {
            CM_INFO_TRACE_THIS("CCmHttpProxyManager::UpdateProxyProgress aProxy = "
                               << aProxy << ", Active Proxy = " << record.second.first << ", pre status = "
                               << record.second.second << ", now status = " << aStatus << ", Handle = " << Handle);
            record.second.second = aStatus;
            return;
        }
    }
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::UpdateProxyProgress aProxy = "
                       << aProxy << ", new Active Proxy, status = " << aStatus << ", Handle = " << Handle);
    m_ProxyAccessStatus.emplace_back(Handle, std::make_pair(aProxy, aStatus));
}

CCmHttpProxyManager::PROCESS_STATUS CCmHttpProxyManager::GetProxyProgress(CCmString aProxy, void* Handle)
{
    (void)Handle;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (const auto& record : m_ProxyAccessStatus) {
        if (record.second.first == aProxy) {
            CM_INFO_TRACE_THIS("CCmHttpProxyManager::GetProxyProgress aProxy = "
                               << aProxy << ", Active Proxy = " << record.second.first
                               << ", status = " << record.second.second);
            return record.second.second;
        }
    }
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::GetProxyProgress aProxy = " << aProxy << ", has no find Active Proxy");
    return IS_NONE;
}

void CCmHttpProxyManager::RemoveProxyAccess(void* Handle)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::RemoveProcssAccess handle = " << Handle);
    for (auto it = m_ProxyAccessStatus.begin(); it != m_ProxyAccessStatus.end();) {
        if (it->first == Handle) {
            CM_INFO_TRACE_THIS("CCmHttpProxyManager::RemoveProcssAccess handle = "
                               << Handle << ", Proxy = " << it->second.first << ", status = " << it->second.second);
            it = m_ProxyAccessStatus.erase(it);
        } else {
            ++it;
        }
    }
}

BOOL CCmHttpProxyManager::IsGLWHost(const CCmString& aHost)
{
    CM_INFO_TRACE("CCmHttpProxyManager::IsGLWHost host = " << aHost);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(GlwMutex());
    for (const auto& flag : GlwFlagList()) {
        if (flag.first == aHost)
            return flag.second;
    }
    return FALSE;
}

void CCmHttpProxyManager::SetGLWHostFlag(const CCmString& aHost, BOOL bGLWFlag)
{
    CM_INFO_TRACE("CCmHttpProxyManager::SetGLWHostFlag host = " << aHost << ", flag = " << bGLWFlag);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(GlwMutex());
    for (auto& flag : GlwFlagList()) {
        if (flag.first == aHost) {
            flag.second = bGLWFlag;
            return;
        }
    }
    GlwFlagList().emplace_back(aHost, bGLWFlag);
}

CCmString CCmHttpProxyManager::GetSchemeFromChallenge(const CCmString& aChallenge)
{
    const CCmString scheme = ACmHttpAuthenticator::GetSchemeFromChallenge(aChallenge);
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::GetSchemeFromChallenge aChallenge = " << aChallenge
                                                                                 << " strScheme = " << scheme);
    return scheme;
}

CCmString CCmHttpProxyManager::MakePromptText(const CCmString& aChallenge, const CCmHttpProxyInfo& aPi)
{
    CCmString text = aPi.GetHostName();
    text += ":" + std::to_string(aPi.GetPort()) + "\n";
    // The last "realm=" in any letter case.
    size_t at = CCmString::npos;
    for (size_t i = 0; i + 6 <= aChallenge.size(); ++i) {
        if (strncasecmp(aChallenge.c_str() + i, "realm=", 6) == 0)
            at = i;
    }
    if (at == CCmString::npos)
        return text;
    size_t start = at + 6;
    if (start < aChallenge.size() && aChallenge[start] == '"')
        ++start;
    size_t end = aChallenge.find('"', start);
    if (end == CCmString::npos)
        end = aChallenge.find(' ', start);
    if (end == CCmString::npos)
        end = aChallenge.size();
    text += aChallenge.substr(start, end - start);
    return text;
}

ICmHttpAuthInfoGetter::GETTER_RESULT CCmHttpProxyManager::GetAuthInfoFromDialog(const CCmString& aChallenge,
                                                                                CCmHttpProxyInfo* aPi,
                                                                                ICmObserver* aObserver,
                                                                                BOOL aIsFirstGetUserName)
{
    (void)aIsFirstGetUserName;
    CM_ASSERTE_RETURN(aPi, ICmHttpAuthInfoGetter::GETTER_FAILURE);
    const CCmString scheme = GetSchemeFromChallenge(aChallenge);
    if (strcasecmp(scheme.c_str(), CCmHttpBasicAuth::s_szBasicAuth.c_str()) != 0 &&
        strcasecmp(scheme.c_str(), CCmHttpDigestAuth::s_szDigestAuth.c_str()) != 0) {
        CM_ERROR_TRACE_THIS("CCmHttpProxyManager::GetAuthInfoFromDialog, unknown scheme " << scheme);
        return ICmHttpAuthInfoGetter::GETTER_FAILURE;
    }
    const CCmString text = MakePromptText(aChallenge, *aPi);

    CCmHttpAuthInfoGetter* pGetter = nullptr;
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        if (!m_pHttpAuthInfoGetter)
            m_pHttpAuthInfoGetter = CCmHttpAuthInfoGetterByUpperLayer::Instance();
        pGetter = m_pHttpAuthInfoGetter;
        if (!pGetter) {
            CM_ERROR_TRACE_THIS("CCmHttpProxyManager::GetAuthInfoFromDialog, can't init dialog.");
            return ICmHttpAuthInfoGetter::GETTER_FAILURE;
        }
        m_bDialogPopup = TRUE;
    }
    CCmString user;
    CCmString password;
    const ICmHttpAuthInfoGetter::GETTER_RESULT wr = pGetter->GetAuthInfoBlocked(text, 0, user, password, aObserver);
    if (wr != ICmHttpAuthInfoGetter::GETTER_WOULDBLOCK) {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        m_bDialogPopup = FALSE;
    }
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::GetAuthInfoFromUser, wr = " << wr);
    if (wr == ICmHttpAuthInfoGetter::GETTER_OK) {
        aPi->SetUserName(user);
        aPi->SetPasswd(password);
    }
    return wr;
}

BOOL CCmHttpProxyManager::IsAuthDialogPopup()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::IsAuthDialogPopup() m_bDialogPopup = " << m_bDialogPopup);
    return m_bDialogPopup;
}

void CCmHttpProxyManager::ClearAuthDialogFlag()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    m_bDialogPopup = FALSE;
}

void CCmHttpProxyManager::SetGetAuthFromUpper(BOOL bAuth)
{
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::SetGetAuthFromUpper() bAuth = " << bAuth);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    m_bGetFromUpper = bAuth;
}

void CCmHttpProxyManager::ClearActiveAuthInfo()
{
    CCmHttpAuthInfoGetter* pGetter = nullptr;
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        pGetter = m_pHttpAuthInfoGetter;
    }
    CM_INFO_TRACE_THIS("CCmHttpProxyManager::ClearActiveAuthInfo() m_pHttpAuthInfoGetter = "
                       << static_cast<const void*>(pGetter));
    if (pGetter)
        pGetter->ClearCurrentAuthInfo();
}

BOOL CCmHttpProxyManager::CreateWwwAuthenticateInfo(const CCmString& aProxy, CCmHttpProxyInfo*& aPi)
{
    CCmHttpProxyInfo* pNew = new (std::nothrow) CCmHttpProxyInfo();
    CM_ASSERTE_RETURN(pNew, FALSE);
    pNew->AddReference();
    if (pNew->Init(aProxy, CCmHttpProxyInfo::WWW_AUTHENTICATE) != CM_OK) {
        CM_ERROR_TRACE_THIS("CCmHttpProxyManager::CreateWwwAuthenticateInfo, Init() failed!");
        pNew->ReleaseReference();
        return FALSE;
    }
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CCmHttpProxyInfo* pUsed = nullptr;
    for (CCmHttpProxyInfo* pCached : m_WwwAuthenticateCaches) {
        if (pCached->Equal(*pNew))
            pUsed = pCached;
    }
    if (pUsed) {
        pNew->ReleaseReference();
    } else {
        pUsed = pNew;
        m_WwwAuthenticateCaches.push_back(pNew);
    }
    pUsed->AddReference();
    aPi = pUsed;
    return TRUE;
}

ICmHttpAuthInfoGetter* CCmHttpProxyManager::GetHttpAuthInfoGetter()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    return m_pHttpAuthInfoGetter;
}

CmResult CCmHttpProxyManager::AddObserver(ICmObserver* aObserver)
{
    CM_ASSERTE_RETURN(aObserver, CM_ERROR_INVALID_ARG);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (const auto& observer : m_Observers) {
        if (observer.first == aObserver)
            return CM_ERROR_FOUND;
    }
    m_Observers.emplace_back(aObserver, CallingThread());
    return CM_OK;
}

CmResult CCmHttpProxyManager::RemoveObserver(ICmObserver* aObserver)
{
    CM_ASSERTE_RETURN(aObserver, CM_ERROR_INVALID_ARG);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it) {
        if (it->first == aObserver) {
            m_Observers.erase(it);
            return CM_OK;
        }
    }
    return CM_ERROR_NOT_FOUND;
}

CmResult CCmHttpProxyManager::OnObserverEvent(ICmObserver* aObserver)
{
    const CmResult rv = RemoveObserver(aObserver);
    if (rv == CM_OK)
        aObserver->OnObserve(kManagerTopic, nullptr);
    return rv;
}

void CCmHttpProxyManager::OnObserve(const char* aTopic, void* aData)
{
    CM_ASSERTE(aTopic && !strcmp(aTopic, kGetterTopic));
    auto* pNotice = static_cast<std::pair<ICmHttpProxyInfoGetter*, long>*>(aData);
    std::vector<std::pair<ICmObserver*, ACmThread*>> observers;
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        if (pNotice && (pNotice->second == kAuthFailed || pNotice->second == kAuthCancelled)) {
            CM_INFO_TRACE_THIS("CCmHttpProxyManager::OnObserve topic = " << (aTopic ? aTopic : "")
                                                                       << " aData = " << aData);
            for (int i = 0; i < GETTER_SLOTS; ++i) {
                if (m_GetterArray[i] == pNotice->first)
                    m_IsArrayStatus[i] = 2;
            }
        } else {
            CM_WARNING_TRACE_THIS("CCmHttpProxyManager::OnObserve topic = " << (aTopic ? aTopic : "")
                                                                          << " aData = " << aData);
        }
        observers = m_Observers;
    }
    for (const auto& observer : observers) {
        ACmThread* pThread = observer.second;
        if (!pThread || CCmThreadManager::IsEqualCurrentThread(pThread->GetThreadId())) {
            CM_ASSERTE_RETURN_VOID(pNotice);
            if (RemoveObserver(observer.first) == CM_OK) {
                long code = pNotice->second;
                observer.first->OnObserve(kManagerTopic, &code);
            }
        } else if (ICmEventQueue* pQueue = pThread->GetEventQueue()) {
            pQueue->PostEvent(new CProxyManagerObserverEvent(observer.first));
        }
    }
}

BOOL CCmHttpProxyManager::IsBrowerProxySet()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (ICmHttpProxyInfoGetter* pGetter : m_GetterArray) {
        if (pGetter)
            return TRUE;
    }
    return FALSE;
}

void SetGLWHostFlag(const CCmString& aHost, BOOL bGLWFlag)
{
    CM_INFO_TRACE("Global::SetGLWHostFlag() host = " << aHost << ", flag = " << bGLWFlag);
    CCmHttpProxyManager::SetGLWHostFlag(aHost, bGLWFlag);
}

CmResult InitProxy(BOOL bReload)
{
    CM_INFO_TRACE("Global::InitProxy() Reload = " << bReload);
    CCmHttpProxyManager* pInstance = CCmHttpProxyManager::Instance();
    CM_ASSERTE_RETURN(pInstance, CM_ERROR_UNEXPECTED);
    if (bReload)
        return pInstance->InitGetterArray(TRUE);
    pInstance->Rewind();
    return CM_OK;
}

BOOL IsAuthDialogPopup()
{
    CM_INFO_TRACE("Global::IsAuthDialogPopup()");
    CCmHttpProxyManager* pInstance = CCmHttpProxyManager::Instance();
    return pInstance ? pInstance->IsAuthDialogPopup() : FALSE;
}
