// IPv4 resolver: its record with the resolver result in place, the lookup on
// the DNS thread, and the hooks through which the toolkit reaches the
// resolvers and the host proxy getter.
#include "session/http/CmDnsManager.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

#include "session/http/CmDns6Manager.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "toolkit/CmResolverHook.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

const char* const CCmDnsManager::kClassName = "CCmDnsManager";
const char* const CCmDnsManager::kTopic = "DnsManager";
const int CCmDnsManager::kThreadType = CCmThreadManager::TT_DNS;
const int CCmDnsManager::kPendingTraceLevel = CM_TRACE_LEVEL_WARNING;
const int CCmDnsManager::kSpawnFailTraceLevel = CM_TRACE_LEVEL_WARNING;

namespace {

// Error handed to observers when the resolver found nothing.
constexpr int kErrorLookupFailed = 99;
// A result keeps at most this many addresses.
constexpr int kMaxAddresses = 10;
constexpr size_t kIpv4Length = 4;

// Starts a lookup (or finds the name cached) and lets the record go: the
// socket address only warms the caches.
template <class Manager, class Record>
CmResult TryResolveWith(Manager* aManager, const CCmString& aHostName)
{
    if (!aManager)
        return CM_ERROR_NOT_INITIALIZED;
    CCmComAutoPtr<Record> pRecord;
    return aManager->AsyncResolve(pRecord.ParaOut(), aHostName, nullptr, FALSE, nullptr);
}

CmResult TryResolve4(const CCmString& aHostName)
{
    return TryResolveWith<CCmDnsManager, CCmDnsRecord>(CCmDnsManager::Instance(), aHostName);
}

CmResult TryResolve6(const CCmString& aHostName)
{
    return TryResolveWith<CCmDns6Manager, CCmDns6Record>(CCmDns6Manager::Instance(), aHostName);
}

void CloseProxyWait()
{
    if (CCmHttpProxyInfoGetterByUpperLayer* pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance())
        pGetter->Close();
}

void ShutdownDns()
{
    if (CCmDnsManager* pManager = CCmDnsManager::Instance())
        pManager->Shutdown();
}

// Runs when the library is loaded. It lives beside the IPv4 resolver so that
// whenever that resolver (and with it a DNS thread) can exist, the toolkit's
// clean-up knows how to stop it.
struct CCmHttpHookRegistrar
{
    CCmHttpHookRegistrar()
    {
        CmResolverHooks resolvers = {&TryResolve4, &TryResolve6};
        CmSetResolverHooks(resolvers);
        CmUpperLayerHooks hooks = {};
        hooks.pfnCloseProxyWait = &CloseProxyWait;
        hooks.pfnShutdownDns = &ShutdownDns;
        CCmThreadManager::SetUpperLayerHooks(hooks);
    }
} s_HookRegistrar;

// The result as the record carries it: a hostent at the start of the buffer,
// then its address table, the addresses and the official name.
void FillHostent(char* aBuffer, size_t aSize, const CCmString& aName, const in_addr* aAddrs, int aCount)
{
    memset(aBuffer, 0, aSize);
    hostent* pHe = reinterpret_cast<hostent*>(aBuffer);
    char** ppTable = reinterpret_cast<char**>(aBuffer + sizeof(hostent));
    char* pAddr = reinterpret_cast<char*>(ppTable + aCount + 1);
    char* pName = pAddr + aCount * kIpv4Length;
    const size_t nNameRoom = static_cast<size_t>(aBuffer + aSize - pName);

    for (int i = 0; i < aCount; ++i) {
        memcpy(pAddr + i * kIpv4Length, &aAddrs[i], kIpv4Length);
        ppTable[i] = pAddr + i * kIpv4Length;
    }
    ppTable[aCount] = nullptr;
    const size_t nNameLen = aName.size() < nNameRoom ? aName.size() : nNameRoom - 1;
    memcpy(pName, aName.data(), nNameLen);
    pName[nNameLen] = '\0';

    pHe->h_name = pName;
    pHe->h_aliases = nullptr;
    pHe->h_addrtype = AF_INET;
    pHe->h_length = static_cast<int>(kIpv4Length);
    pHe->h_addr_list = ppTable;
}

}  // namespace

static_assert(sizeof(hostent) + (kMaxAddresses + 1) * sizeof(char*) + kMaxAddresses * kIpv4Length + 256 <=
                  CCmDnsRecordBase::kBufferSize,
              "a full result with a 255-byte name fits the record's buffer");

CCmDnsRecord::CCmDnsRecord(const CCmString& aHostName) : CCmDnsRecordT(aHostName) {}

CCmDnsRecord::~CCmDnsRecord() = default;

DWORD CCmDnsRecord::iterator::operator*() const
{
    DWORD dwAddr = 0;
    if (m_ppszAddr && *m_ppszAddr)
        memcpy(&dwAddr, *m_ppszAddr, sizeof(dwAddr));
    return dwAddr;
}

CCmDnsRecord::iterator& CCmDnsRecord::iterator::operator++()
{
    if (m_ppszAddr && *m_ppszAddr)
        ++m_ppszAddr;
    return *this;
}

bool CCmDnsRecord::iterator::operator==(const iterator& aOther) const
{
    const bool bEnd = !m_ppszAddr || !*m_ppszAddr;
    const bool bOtherEnd = !aOther.m_ppszAddr || !*aOther.m_ppszAddr;
    if (bEnd || bOtherEnd)
        return bEnd == bOtherEnd;
    return m_ppszAddr == aOther.m_ppszAddr;
}

CCmDnsRecord::iterator CCmDnsRecord::begin()
{
    CM_ASSERTE_RETURN(m_State == RSV_SUCCESS, iterator());
    const hostent* pHeResult = reinterpret_cast<const hostent*>(m_szBuffer);
    CM_ASSERTE(pHeResult->h_length == 4);
    return iterator(pHeResult->h_addr_list);
}

CCmDnsRecord::iterator CCmDnsRecord::end()
{
    return iterator();
}

CCmDnsManager::CCmDnsManager() : m_network_type(NET_TYPE_IPV6) {}

CCmDnsManager::~CCmDnsManager()
{
    CM_INFO_TRACE_THIS("CCmDnsManager::~CCmDnsManager()");
}

CCmDnsManager* CCmDnsManager::Instance()
{
    return CCmSingletonT<CCmDnsManager>::Instance();
}

void CCmDnsManager::set_network_type(int type)
{
    CM_ASSERTE(type == NET_TYPE_IPV6 || type == NET_TYPE_IPV4);
    m_network_type = type;
}

int CCmDnsManager::DoLookup_i(CCmDnsRecord* aRecord)
{
    if (!ipv4_enabled()) {
        CM_ERROR_TRACE_THIS("protocol does not support IPv4");
        return CM_ERROR_FAILURE;
    }

    addrinfo* pList = nullptr;
    const int nErr = aRecord->LookUp(AF_INET, &pList);
    if (nErr != 0) {
        CM_WARNING_TRACE_THIS("CCmDnsManager::DoGetHostByName_l, gethostbyname() failed. host="
                              << aRecord->m_strHostName << " err=" << nErr);
        return kErrorLookupFailed;
    }

    in_addr addrs[kMaxAddresses];
    int nCount = 0;
    for (const addrinfo* p = pList; p && nCount < kMaxAddresses; p = p->ai_next) {
        if (p->ai_family != AF_INET || !p->ai_addr || p->ai_addrlen < sizeof(sockaddr_in))
            continue;
        in_addr addr;
        memcpy(&addr, &reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr, sizeof(addr));
        bool bSeen = false;
        for (int i = 0; i < nCount; ++i)
            bSeen = bSeen || addrs[i].s_addr == addr.s_addr;
        if (!bSeen)
            addrs[nCount++] = addr;
    }
    freeaddrinfo(pList);
    if (nCount == 0)
        return kErrorLookupFailed;

    FillHostent(aRecord->m_szBuffer, sizeof(aRecord->m_szBuffer), aRecord->m_strHostName, addrs, nCount);
    aRecord->m_addr.sin_family = AF_INET;
    if (IsKaven_RL())
        GetRoundRobinIPAddress(aRecord);
    else
        aRecord->m_addr.sin_addr = addrs[0];

    char szAddr[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &aRecord->m_addr.sin_addr, szAddr, sizeof(szAddr));
    CM_INFO_TRACE_THIS("Get IPv4 addr: " << szAddr << " for host: " << aRecord->m_strHostName);
    return 0;
}

CmResult CCmDnsManager::GetRoundRobinIPAddress(CCmDnsRecord* aRecord)
{
    const hostent* pHe = reinterpret_cast<const hostent*>(aRecord->m_szBuffer);
    if (!pHe->h_addr_list || !pHe->h_addr_list[0])
        return CM_ERROR_FAILURE;
    int nCount = 0;
    while (pHe->h_addr_list[nCount])
        ++nCount;

    auto dotted = [](const char* aAddr) {
        char szAddr[INET_ADDRSTRLEN] = {0};
        inet_ntop(AF_INET, aAddr, szAddr, sizeof(szAddr));
        return CCmString(szAddr);
    };

    const char* pChosen = pHe->h_addr_list[0];
    if (nCount == 2) {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        auto it = m_CurrentIPAdressForRoundRobin.find(aRecord->m_strHostName);
        if (it == m_CurrentIPAdressForRoundRobin.end()) {
            m_CurrentIPAdressForRoundRobin[aRecord->m_strHostName] = dotted(pChosen);
        } else {
            for (int i = 0; i < nCount; ++i) {
                const CCmString strText = dotted(pHe->h_addr_list[i]);
                if (strText != it->second) {
                    pChosen = pHe->h_addr_list[i];
                    it->second = strText;
                    break;
                }
            }
        }
        CM_INFO_TRACE_THIS("CCmDnsManager::GetRoundRobinIPAddress: host " << aRecord->m_strHostName
                           << " has 2 IP address, do round robin.");
    }
    memcpy(&aRecord->m_addr.sin_addr, pChosen, kIpv4Length);
    return CM_OK;
}
