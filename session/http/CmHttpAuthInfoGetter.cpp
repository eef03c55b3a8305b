// Credentials from the host: the cache per host and port, the prompt sent to
// the host's observer on the main thread, and the bounded wait for its answer.
#include "session/http/CmHttpAuthInfoGetter.h"

#include <cctype>
#include <chrono>

#include "toolkit/CmConfig.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

const char kCredentialGroup[] = "Proxy";
const int kDefaultCredentialWaitSeconds = 300;
const char kTopicGet[] = "HttpAuthInfoGetterByUpperLayer_g";
const char kTopicWithdraw[] = "HttpAuthInfoGetterByUpperLayer_i";

// Leading and trailing white space removed, unless nothing else is left.
CCmString TrimUnlessBlank(const CCmString& aText)
{
    size_t first = 0;
    size_t last = aText.size();
    while (first < last && std::isspace(static_cast<unsigned char>(aText[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(aText[last - 1])))
        --last;
    if (first == last)
        return aText;
    return CCmString(aText.substr(first, last - first));
}

bool EqualNoCase(const CCmString& aLeft, const CCmString& aRight)
{
    if (aLeft.size() != aRight.size())
        return false;
    for (size_t i = 0; i < aLeft.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(aLeft[i])) != std::tolower(static_cast<unsigned char>(aRight[i])))
            return false;
    }
    return true;
}

CCmString HostAndPortOf(const CCmString& aShow)
{
    return CProxyHostSplit(aShow, 0).GetHostAndPortStr();
}

} // namespace

CProxyHostSplit::CProxyHostSplit(const CCmString& szHostInfo, int nType)
{
    const size_t lf = nType == 0 ? szHostInfo.find('\n') : CCmString::npos;
    if (lf == CCmString::npos) {
        m_strHostAndPort = TrimUnlessBlank(szHostInfo);
        return;
    }
    m_strHostAndPort = TrimUnlessBlank(CCmString(szHostInfo.substr(0, lf)));
    m_strRealm = TrimUnlessBlank(CCmString(szHostInfo.substr(lf + 1)));
}

void CProxyDialogProperty::Add(int aValue, const CCmString& aProxy, int aProxyType)
{
    m_ProxyArray.emplace_back(aValue, std::make_pair(aProxy, aProxyType));
}

int CProxyDialogProperty::DialogPopup(const CCmString& szProxy, int nProxyType) const
{
    for (const auto& entry : m_ProxyArray) {
        if (entry.second.second == nProxyType && EqualNoCase(entry.second.first, szProxy))
            return entry.first;
    }
    return 0;
}

CAuthInfoGetterEvent::CAuthInfoGetterEvent(ICmObserver* aObserver, const char* aTopic, const CCmString& aShow,
                                           BOOL bFirstDialogRequire)
    : m_pObserver(aObserver), m_pszTopic(aTopic), m_strShow(aShow), m_bFirstDialogRequire(bFirstDialogRequire)
{
}

CmResult CAuthInfoGetterEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pObserver, CM_ERROR_FAILURE);
    m_pObserver->OnObserve(m_pszTopic, this);
    return CM_OK;
}

CCmString CCmHttpAuthInfoGetter::GetShow()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    return m_Show;
}

void CCmHttpAuthInfoGetter::SetShow(const CCmString& aShow)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    m_Show = aShow;
}

BOOL CCmHttpAuthInfoGetter::GetAuthInfo(const CCmString& ProxyInfo, CCmString& aUserName, CCmString& aPassword)
{
    const CCmString key = HostAndPortOf(ProxyInfo);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (const auto& entry : m_AuthList) {
        if (entry.first == key) {
            CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetter::GetAuthInfo proxy = " << key << ", username = ** "
                                                                            << ", password = **");
            aUserName = entry.second.first;
            aPassword = entry.second.second;
            return TRUE;
        }
    }
    CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetter::GetAuthInfo proxy = " << key << ", has not in the cache");
    return FALSE;
}

void CCmHttpAuthInfoGetter::StoreAuthInfo(const CCmString& aShow, const CCmString& aUserName,
                                          const CCmString& aPassword, BOOL bSave)
{
    const CCmString key = HostAndPortOf(aShow);
    CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetter::::SetUserNameAndPassword proxy = "
                       << key << ", User = **" << ", Password = **" << ", save flag = " << bSave);
    if (aUserName.empty())
        return;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (auto& entry : m_AuthList) {
        if (entry.first == key) {
            entry.second = std::make_pair(aUserName, aPassword);
            return;
        }
    }
    m_AuthList.emplace_back(key, std::make_pair(aUserName, aPassword));
}

void CCmHttpAuthInfoGetter::SetUserNameAndPassword(const CCmString& aUserName, const CCmString& aPassword,
                                                   BOOL bSave)
{
    StoreAuthInfo(GetShow(), aUserName, aPassword, bSave);
}

void CCmHttpAuthInfoGetter::ClearCurrentAuthInfo()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    const CCmString key = HostAndPortOf(m_Show);
    for (auto it = m_AuthList.begin(); it != m_AuthList.end(); ++it) {
        if (it->first == key) {
            m_AuthList.erase(it);
            CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetter::ClearCurrentAuthInfo aShow = " << key << ", found it and erase");
            return;
        }
    }
    CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetter::ClearCurrentAuthInfo aShow = " << key << ", not found it");
}

CCmHttpAuthInfoGetterByUpperLayer::CCmHttpAuthInfoGetterByUpperLayer()
    : m_nAnswers(0), m_nInterrupts(0), m_pObserver(nullptr), m_nWaiting(0)
{
}

CCmHttpAuthInfoGetterByUpperLayer::~CCmHttpAuthInfoGetterByUpperLayer() = default;

CCmHttpAuthInfoGetterByUpperLayer* CCmHttpAuthInfoGetterByUpperLayer::Instance()
{
    return CCmSingletonT<CCmHttpAuthInfoGetterByUpperLayer>::Instance();
}

void CCmHttpAuthInfoGetterByUpperLayer::RegisterNotifaction(ICmObserver* aObserver)
{
    std::lock_guard<std::mutex> guard(m_StateMutex);
    m_pObserver = aObserver;
}

BOOL CCmHttpAuthInfoGetterByUpperLayer::DialogPopup()
{
    std::lock_guard<std::mutex> guard(m_StateMutex);
    return m_nWaiting > 0;
}

bool CCmHttpAuthInfoGetterByUpperLayer::AnswerFor(const CCmString& aKey, unsigned aSince, CCmString& aUserName,
                                                  CCmString& aPassword) const
{
    if (m_nAnswers == aSince || m_strAnswerKey != aKey)
        return false;
    aUserName = m_strUserName;
    aPassword = m_strPassword;
    return true;
}

ICmHttpAuthInfoGetter::GETTER_RESULT CCmHttpAuthInfoGetterByUpperLayer::Answer(const CCmString& aUserName,
                                                                               const CCmString& aPassword,
                                                                               CCmString& aOutUser,
                                                                               CCmString& aOutPassword) const
{
    aOutUser = aUserName;
    aOutPassword = aPassword;
    return aUserName.empty() ? GETTER_CANCEL : GETTER_OK;
}

ICmHttpAuthInfoGetter::GETTER_RESULT CCmHttpAuthInfoGetterByUpperLayer::GetAuthInfoBlocked(
    const CCmString& aShow, int aType, CCmString& aUserName, CCmString& aPassword, ICmObserver* aObserver)
{
    (void)aObserver;
    CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetterByUpperLayer::GetAuthInfoBlocked, aShow=" << aShow
                                                                                      << " aType=" << aType);
    SetShow(aShow);
    const CCmString key = HostAndPortOf(aShow);
    CCmString user;
    CCmString password;
    const BOOL cached = GetAuthInfo(aShow, user, password);
    if (aType == -1)
        return cached ? Answer(user, password, aUserName, aPassword) : GETTER_FAILURE;
    if (cached) {
        CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetterByUpperLayer::GetAuthInfoBlocked, from cache aShow="
                           << aShow << " aType=" << aType << " aUserName = " << "**");
        return Answer(user, password, aUserName, aPassword);
    }

    std::unique_lock<std::mutex> lock(m_StateMutex);
    BOOL repeated = FALSE;
    for (const CCmString& asked : m_ProxiesAuthList)
        repeated = repeated || asked == key;
    if (!repeated)
        m_ProxiesAuthList.push_back(key);
    ICmObserver* pObserver = m_pObserver;

    if (!pObserver) {
        // Nobody to ask: what the host set beforehand.
        user = m_strUserName;
        password = m_strPassword;
        lock.unlock();
        return Answer(user, password, aUserName, aPassword);
    }

    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ACmThread* pMain = pManager ? pManager->GetThread(CCmThreadManager::TT_MAIN) : nullptr;
    if (!pMain) {
        CM_ERROR_TRACE_THIS("CCmHttpAuthInfoGetterByUpperLayer::GetAuthInfoBlocked, main thread cannot got");
        return GETTER_CANCEL;
    }
    const unsigned answersBefore = m_nAnswers;
    const unsigned interruptsBefore = m_nInterrupts;

    if (CCmThreadManager::IsEqualCurrentThread(static_cast<int>(CCmThreadManager::TT_MAIN))) {
        // The host answers inside its callback or not at all.
        lock.unlock();
        CAuthInfoGetterEvent event(pObserver, kTopicGet, aShow, repeated);
        event.OnEventFire();
        lock.lock();
        if (!AnswerFor(key, answersBefore, user, password))
            return GETTER_CANCEL;
        lock.unlock();
        return Answer(user, password, aUserName, aPassword);
    }

    // A queue that refuses the request drops it; the wait below still ends on
    // an answer the host gives by itself, an interrupt or its bound.
    if (ICmEventQueue* pQueue = pMain->GetEventQueue())
        pQueue->PostEvent(new CAuthInfoGetterEvent(pObserver, kTopicGet, aShow, repeated));
    int seconds = get_int_param(kCredentialGroup, "CredentialWaitSeconds");
    if (seconds <= 0)
        seconds = kDefaultCredentialWaitSeconds;
    ++m_nWaiting;
    const bool done = m_Event.wait_for(lock, std::chrono::seconds(seconds), [&] {
        return m_nInterrupts != interruptsBefore || AnswerFor(key, answersBefore, user, password);
    });
    --m_nWaiting;
    if (done && AnswerFor(key, answersBefore, user, password)) {
        lock.unlock();
        return Answer(user, password, aUserName, aPassword);
    }
    lock.unlock();
    if (done)
        CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetterByUpperLayer::GetAuthInfoBlocked, interrupted aShow=" << aShow);
    else
        CM_WARNING_TRACE_THIS("CCmHttpAuthInfoGetterByUpperLayer::GetAuthInfoBlocked, no answer within "
                              << seconds << " s aShow=" << aShow);
    return GETTER_CANCEL;
}

void CCmHttpAuthInfoGetterByUpperLayer::SetUserNameAndPassword(const CCmString& aUserName,
                                                               const CCmString& aPassword, BOOL bSave)
{
    CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetterByUpperLayer::SetUserNameAndPassword, aUserName = "
                       << "****" << ", Password =** " << ", bSave = " << bSave);
    const CCmString show = GetShow();
    StoreAuthInfo(show, aUserName, aPassword, bSave);
    {
        std::lock_guard<std::mutex> guard(m_StateMutex);
        m_strUserName = aUserName;
        m_strPassword = aPassword;
        m_strAnswerKey = HostAndPortOf(show);
        ++m_nAnswers;
    }
    m_Event.notify_all();
}

void CCmHttpAuthInfoGetterByUpperLayer::InterruptGetAuthInfoBlocked(ICmObserver* aObserver, BOOL bCancelDialog)
{
    ICmObserver* pObserver = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_StateMutex);
        CM_INFO_TRACE_THIS("CCmHttpAuthInfoGetterByUpperLayer::InterruptGetAuthInfoBlocked aObserver = "
                           << static_cast<const void*>(aObserver) << ", bCancelDialog = " << bCancelDialog
                           << ", m_bNeedInterrupt = " << (m_nWaiting > 0));
        if (m_nWaiting == 0 || !bCancelDialog)
            return;
        ++m_nInterrupts;
        pObserver = m_pObserver;
    }
    m_Event.notify_all();
    CCmThreadManager* pManager = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr;
    ICmEventQueue* pQueue = pManager ? pManager->GetThreadEventQueue(CCmThreadManager::TT_MAIN) : nullptr;
    if (pObserver && pQueue)
        pQueue->PostEvent(new CAuthInfoGetterEvent(pObserver, kTopicWithdraw, CCmString(), FALSE));
}
