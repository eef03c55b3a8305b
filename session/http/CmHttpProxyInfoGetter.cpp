// Host-pushed proxy lists: the result-text parser and the process-wide store.
#include "session/http/CmHttpProxyInfoGetter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "toolkit/CmConfig.h"
#include "toolkit/CmTrace.h"

namespace {

const char kAnyHost[] = "ANY";
const char kSettingsGroup[] = "Proxy";
const int kDefaultListWaitSeconds = 30;

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// aText starts with the keyword, letters in any case.
bool StartsWithKey(const char* aText, const char* aKey)
{
    const size_t len = std::strlen(aKey);
    for (size_t i = 0; i < len; ++i) {
        if (aText[i] == '\0' || std::toupper(static_cast<unsigned char>(aText[i])) != aKey[i])
            return false;
    }
    return true;
}

bool EqualsNoCase(const CCmString& aText, const char* aKey)
{
    return aText.size() == std::strlen(aKey) && StartsWithKey(aText.c_str(), aKey);
}

} // namespace

const char* const CPacResultAnaly::strDirectKey = "DIRECT";
const char* const CPacResultAnaly::strSocksKey = "SOCKS";
const char* const CPacResultAnaly::strProxyKey = "PROXY";

CPacResultAnaly::CPacResultAnaly(char* pacResult, BOOL bNeedFree)
    : m_pPacResult(nullptr), m_pPos(nullptr), m_bNeedFree(bNeedFree)
{
    Set(pacResult);
}

CPacResultAnaly::~CPacResultAnaly()
{
    if (m_bNeedFree)
        delete[] m_pPacResult;
}

void CPacResultAnaly::Set(char* pacResult)
{
    if (m_bNeedFree && m_pPacResult != pacResult)
        delete[] m_pPacResult;
    m_pPacResult = pacResult;
    m_pPos = pacResult;
}

BOOL CPacResultAnaly::GetAProxy(CCmString& aProxy, CCmHttpProxyInfo::PROXY_TYPE& aType)
{
    if (!m_pPos)
        return FALSE;
    for (;;) {
        while (*m_pPos && (IsSpace(*m_pPos) || *m_pPos == ';'))
            ++m_pPos;
        if (*m_pPos == '\0')
            return FALSE;

        char* item = m_pPos;
        char* end = std::strchr(item, ';');
        if (!end)
            end = item + std::strlen(item);
        // Reading goes on at the item's ";" whatever the item turns out to be.
        m_pPos = end;

        if (StartsWithKey(item, strDirectKey)) {
            char* p = item + std::strlen(strDirectKey);
            while (p < end && IsSpace(*p))
                ++p;
            if (p == end) {
                aProxy = strDirectKey;
                aType = CCmHttpProxyInfo::DIRECT;
                return TRUE;
            }
            continue;
        }

        const bool socks = StartsWithKey(item, strSocksKey);
        const bool proxy = !socks && StartsWithKey(item, strProxyKey);
        if (!socks && !proxy)
            continue;
        char* p = item + std::strlen(strProxyKey);
        if (p >= end || !IsSpace(*p))
            continue;
        while (p < end && IsSpace(*p))
            ++p;
        const char* first = p;
        const char* last = end;
        while (first < last && *first == ' ')
            ++first;
        while (last > first && last[-1] == ' ')
            --last;
        if (first == last)
            continue;
        aProxy.assign(first, static_cast<size_t>(last - first));
        aType = socks ? CCmHttpProxyInfo::SOCK4_PROXY : CCmHttpProxyInfo::HTTP_PROXY;
        if (EqualsNoCase(aProxy, strDirectKey))
            aType = CCmHttpProxyInfo::DIRECT;
        return TRUE;
    }
}

CCmHttpProxyInfoGetterByUpperLayer::CCmHttpProxyInfoGetterByUpperLayer()
    : m_pObserver(nullptr),
      m_fProxyRequire(nullptr),
      m_Event(FALSE, FALSE),
      m_bClose(FALSE),
      m_bPending(FALSE),
      m_pFiler(nullptr)
{
}

CCmHttpProxyInfoGetterByUpperLayer::~CCmHttpProxyInfoGetterByUpperLayer() = default;

CCmHttpProxyInfoGetterByUpperLayer* CCmHttpProxyInfoGetterByUpperLayer::Instance()
{
    return CCmSingletonT<CCmHttpProxyInfoGetterByUpperLayer>::Instance();
}

CCmHttpProxyInfoGetterByUpperLayer::CEntry* CCmHttpProxyInfoGetterByUpperLayer::GetProxyList(const CCmString& szHost)
{
    for (CEntry& entry : m_ProxyList) {
        if (entry.strHost == szHost)
            return &entry;
    }
    return nullptr;
}

void CCmHttpProxyInfoGetterByUpperLayer::StoreList(const CCmString& aKey, const CCmString& aText)
{
    CEntry* pEntry = GetProxyList(aKey);
    if (pEntry) {
        pEntry->nPosition = 0;
        pEntry->Items.clear();
    } else {
        m_ProxyList.push_back(CEntry{aKey, 0, ItemList()});
        pEntry = &m_ProxyList.back();
    }

    // The parser works in place on a copy of its own.
    std::vector<char> text(aText.begin(), aText.end());
    text.push_back('\0');
    CPacResultAnaly parser(text.data(), FALSE);
    CCmString proxy;
    CCmHttpProxyInfo::PROXY_TYPE type = CCmHttpProxyInfo::DIRECT;
    bool direct = false;
    while (parser.GetAProxy(proxy, type)) {
        CM_INFO_TRACE("CCmHttpProxyInfoGetterByUpperLayer::SetProxy proxy item = " << proxy << " type = " << type);
        pEntry->Items.emplace_back(proxy, type);
        direct = direct || type == CCmHttpProxyInfo::DIRECT;
    }
    if (!direct)
        pEntry->Items.emplace_back(CCmString(CPacResultAnaly::strDirectKey), CCmHttpProxyInfo::DIRECT);

    if (aKey == kAnyHost && m_ProxyList.size() != 1)
        CM_ASSERTE(m_ProxyList.size() == 1);

    // What earlier lists still have to hand over joins this one.
    for (CEntry& other : m_ProxyList) {
        if (&other == pEntry)
            break;
        if (other.nPosition >= other.Items.size())
            continue;
        const auto& item = other.Items[other.nPosition];
        bool present = false;
        for (const auto& mine : pEntry->Items)
            present = present || (mine.first == item.first && mine.second == item.second);
        if (present)
            CM_INFO_TRACE("CCmHttpProxyInfoGetterByUpperLayer::SetProxy proxy " << item.first << ", type "
                                                                                << item.second << " already be avaliable");
        else
            pEntry->Items.push_back(item);
    }
}

void CCmHttpProxyInfoGetterByUpperLayer::SetProxy(const CCmString& aHost, const CCmString& szProxy)
{
    CM_INFO_TRACE_THIS("CCmHttpProxyInfoGetterByUpperLayer::SetProxy Host = " << aHost << ", list = " << szProxy);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    const CCmString strKey = aHost.empty() ? CCmString(kAnyHost) : aHost;
    StoreList(strKey, szProxy);
    // The answer to a lookup that stopped waiting for it ends no other
    // lookup's wait; a lookup of the same host waiting now takes it.
    const auto late = std::find(m_LateAnswers.begin(), m_LateAnswers.end(), strKey);
    if (late != m_LateAnswers.end() && strKey != m_strWaitingHost) {
        m_LateAnswers.erase(late);
        return;
    }
    m_Event.Signal();
}

void CCmHttpProxyInfoGetterByUpperLayer::FileItems(const CCmString& aHost, CCmHttpProxyInfo*& aPi)
{
    aPi = nullptr;
    // The items still to file are copied under the lock and filed after it:
    // the filer takes its own lock, which it also holds while it calls us.
    ICmHttpProxyInfoFiler* pFiler = m_pFiler.load();
    CCmString strEntryHost;
    size_t nStart = 0;
    ItemList pending;
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        if (m_ProxyList.empty() || !pFiler)
            return;
        CEntry* pEntry = GetProxyList(aHost);
        if (!pEntry && m_ProxyList.size() == 1)
            pEntry = GetProxyList(CCmString(kAnyHost));
        if (!pEntry)
            return;
        strEntryHost = pEntry->strHost;
        nStart = pEntry->nPosition;
        if (nStart < pEntry->Items.size())
            pending.assign(pEntry->Items.begin() + static_cast<std::ptrdiff_t>(nStart), pEntry->Items.end());
    }
    size_t nFiled = 0;
    for (const auto& item : pending) {
        CCmHttpProxyInfo* pi = nullptr;
        if (!pFiler->CreateProxyInfo(aHost, item.first, item.second, pi))
            break;
        if (pi)
            pi->ReleaseReference();
        ++nFiled;
    }
    if (nFiled == 0)
        return;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    // Only a list nobody reset or advanced meanwhile moves on.
    CEntry* pEntry = GetProxyList(strEntryHost);
    if (pEntry && pEntry->nPosition == nStart)
        pEntry->nPosition = std::min(nStart + nFiled, pEntry->Items.size());
}

int CCmHttpProxyInfoGetterByUpperLayer::GetNextProxyInfo(const CCmString& aHost, WORD aPort, CCmHttpProxyInfo*& aPi)
{
    bool asked = false;
    for (;;) {
        CM_INFO_TRACE_THIS("CCmHttpProxyInfoGetterByUpperLayer::GetNextProxyInfo aHost = " << aHost
                                                                                       << ", aPort = " << aPort);
        FileItems(aHost, aPi);

        const ProxyRequireFunc fRequire = m_fProxyRequire.load();
        if (!fRequire)
            return NEXT_FAILED;
        if (asked)
            return NEXT_SUCCESS;

        // A list pushed or a close made while nobody waited left the event
        // set and ends this wait at once.
        {
            CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
            m_strWaitingHost = aHost;
        }
        fRequire(aHost.c_str());
        m_bClose.store(FALSE, std::memory_order_release);
        m_bPending.store(TRUE, std::memory_order_release);
        int seconds = get_int_param(kSettingsGroup, "ProxyListWaitSeconds");
        if (seconds <= 0)
            seconds = kDefaultListWaitSeconds;
        const CCmTimeValue limit(seconds);
        const CmResult rv = m_Event.Wait(&limit);
        {
            CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
            m_strWaitingHost.clear();
            // The host still owes its answer, which must not end the wait of
            // the next lookup; a signal set since the time-out (by that
            // answer, or a close) is taken here.
            if (rv == CM_ERROR_TIMEOUT && m_Event.Wait(&CCmTimeValue::s_tvZero) != CM_OK)
                m_LateAnswers.push_back(aHost);
        }
        m_bPending.store(FALSE, std::memory_order_release);
        asked = true;

        if (m_bClose.load(std::memory_order_acquire)) {
            CM_INFO_TRACE_THIS("CCmHttpProxyInfoGetterByUpperLayer::GetNextProxyInfo close and end");
            return NEXT_SUCCESS;
        }
        // A host that answers late costs this lookup only: the getter stays
        // usable, and what came in meanwhile is still filed.
        if (rv == CM_ERROR_TIMEOUT)
            CM_WARNING_TRACE_THIS("CCmHttpProxyInfoGetterByUpperLayer::GetNextProxyInfo the host did not answer for "
                                  << aHost << " within " << seconds << " s, no proxy");
    }
}

BOOL CCmHttpProxyInfoGetterByUpperLayer::Reset(const CCmString& aHost, WORD aPort)
{
    (void)aPort;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (aHost == kAnyHost) {
        m_ProxyList.clear();
        return TRUE;
    }
    // A list pushed in advance is handed over again from its start; the list
    // for all hosts is left where it is.
    CEntry* pEntry = GetProxyList(aHost);
    if (pEntry)
        pEntry->nPosition = 0;
    return TRUE;
}

CmResult CCmHttpProxyInfoGetterByUpperLayer::StartUp(const CCmString& aData)
{
    (void)aData;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    m_ProxyList.clear();
    return CM_OK;
}

void CCmHttpProxyInfoGetterByUpperLayer::RegisterProxyRequire(ProxyRequireFunc fRequire)
{
    m_fProxyRequire.store(fRequire);
}

void CCmHttpProxyInfoGetterByUpperLayer::UnRegisterProxyRequire()
{
    m_fProxyRequire.store(nullptr);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    m_ProxyList.clear();
    // Whatever a host that is no longer asked still sends signals again.
    m_LateAnswers.clear();
}

void CCmHttpProxyInfoGetterByUpperLayer::RegisterNotifaction(ICmObserver* aObserver)
{
    m_pObserver.store(aObserver);
}

void CCmHttpProxyInfoGetterByUpperLayer::SetProxyFiler(ICmHttpProxyInfoFiler* aFiler)
{
    m_pFiler.store(aFiler);
}

CCmHttpProxyInfoGetterByUpperLayer::ItemList CCmHttpProxyInfoGetterByUpperLayer::GetRemainingItems(
    const CCmString& szHost)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CEntry* pEntry = GetProxyList(szHost);
    if (!pEntry)
        return ItemList();
    return ItemList(pEntry->Items.begin() + static_cast<std::ptrdiff_t>(pEntry->nPosition), pEntry->Items.end());
}

CCmHttpProxyInfoGetterByUpperLayer::ItemList CCmHttpProxyInfoGetterByUpperLayer::GetAllItems(const CCmString& szHost)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    CEntry* pEntry = GetProxyList(szHost);
    return pEntry ? pEntry->Items : ItemList();
}

void CCmHttpProxyInfoGetterByUpperLayer::Close()
{
    // The flag is set before the signal so that the woken thread sees it.
    if (m_bClose.exchange(TRUE, std::memory_order_acq_rel)) {
        CM_INFO_TRACE_THIS("CCmHttpProxyInfoGetterByUpperLayer::Close() event has not in waiting status");
        return;
    }
    m_Event.Signal();
}
