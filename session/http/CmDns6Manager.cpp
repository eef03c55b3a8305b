// IPv6 resolver: its record and the lookup through getaddrinfo on its own
// DNS thread.
#include "session/http/CmDns6Manager.h"

#include <resolv.h>

#include <cstring>

#include "session/http/CmDnsQuery.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

const char* const CCmDns6Manager::kClassName = "CCmDns6Manager";
const char* const CCmDns6Manager::kTopic = "Dns6Manager";
const int CCmDns6Manager::kThreadType = 2003;
const int CCmDns6Manager::kPendingTraceLevel = CM_TRACE_LEVEL_INFO;
const int CCmDns6Manager::kSpawnFailTraceLevel = CM_TRACE_LEVEL_ERROR;

namespace {

// The stream-socket IPv6 addresses of aHostName: getaddrinfo's result, with
// *aList set (to be freed) only on success.
int LookUp(const CCmString& aHostName, addrinfo** aList)
{
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    int nErr = getaddrinfo(aHostName.c_str(), nullptr, &hints, &pList);
    if (nErr == 0 && !pList)
        nErr = EAI_NONAME;
    if (nErr != 0) {
        if (pList)
            freeaddrinfo(pList);
        return nErr;
    }
    *aList = pList;
    return 0;
}

// Numeric text of one entry's address; empty when it cannot be formed.
CCmString NumericText(const addrinfo* aEntry)
{
    char szHost[46] = {0};
    char szService[32] = {0};
    if (getnameinfo(aEntry->ai_addr, aEntry->ai_addrlen, szHost, sizeof(szHost), szService, sizeof(szService),
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return CCmString();
    return CCmString(szHost);
}

}  // namespace

CCmDns6Record::CCmDns6Record(const CCmString& aHostName) : CCmDnsRecordT(aHostName) {}

CCmDns6Record::~CCmDns6Record()
{
    CM_INFO_TRACE_THIS("Dns Record is released");
}

CCmDns6Manager::CCmDns6Manager() = default;

CCmDns6Manager::~CCmDns6Manager()
{
    CM_INFO_TRACE_THIS("CCmDns6Manager::~CCmDns6Manager()");
}

CCmDns6Manager* CCmDns6Manager::Instance()
{
    return CCmSingletonT<CCmDns6Manager>::Instance();
}

int CCmDns6Manager::DoLookup_i(CCmDns6Record* aRecord)
{
    if (!ipv6_enabled()) {
        CM_ERROR_TRACE_THIS("protocol does not support IPv6");
        return CM_ERROR_FAILURE;
    }

    // A truncated answer is taken for what it holds: the resolver's exchange over TCP after
    // one waits without end for a server that takes the connection and
    // then holds it, and getaddrinfo has no bound to give it.
    res_init();
    CmDnsRunResolverSetUp();
    _res.options |= RES_IGNTC;
    addrinfo* pList = nullptr;
    const int nErr = LookUp(aRecord->m_strHostName, &pList);
    if (nErr != 0) {
        CM_ERROR_TRACE_THIS("getaddrinfo failed for host: " << aRecord->m_strHostName << ", errno: " << nErr);
        return nErr;
    }

    if (IsKaven_RL())
        GetRoundRobinIPAddress(aRecord, pList);
    else
        TakeAddress_i(aRecord, pList, NumericText(pList));
    freeaddrinfo(pList);
    return 0;
}

void CCmDns6Manager::TakeAddress_i(CCmDns6Record* aRecord, const addrinfo* aEntry, const CCmString& aText)
{
    if (!aText.empty())
        CM_INFO_TRACE_THIS("Get IPv6 addr: " << aText << " for host: " << aRecord->m_strHostName);
    if (!aEntry->ai_addr)
        return;
    const size_t nLen = aEntry->ai_addrlen < sizeof(aRecord->m_addr) ? aEntry->ai_addrlen : sizeof(aRecord->m_addr);
    memcpy(&aRecord->m_addr, aEntry->ai_addr, nLen);
}

CmResult CCmDns6Manager::GetRoundRobinIPAddress(CCmDns6Record* aRecord, const addrinfo* aList)
{
    if (!aList)
        return CM_ERROR_FAILURE;
    int nCount = 0;
    for (const addrinfo* p = aList; p; p = p->ai_next)
        ++nCount;

    if (nCount != 2) {
        TakeAddress_i(aRecord, aList, CCmString());
        return CM_OK;
    }

    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        auto it = m_CurrentIPAdressForRoundRobin.find(aRecord->m_strHostName);
        const addrinfo* pChosen = aList;
        // The first entry taken again because none differs goes untraced.
        CCmString strChosen;
        if (it == m_CurrentIPAdressForRoundRobin.end()) {
            strChosen = NumericText(aList);
            m_CurrentIPAdressForRoundRobin[aRecord->m_strHostName] = strChosen;
        } else {
            for (const addrinfo* p = aList; p; p = p->ai_next) {
                const CCmString strText = NumericText(p);
                if (strText != it->second) {
                    pChosen = p;
                    strChosen = strText;
                    it->second = strText;
                    break;
                }
            }
        }
        TakeAddress_i(aRecord, pChosen, strChosen);
    }
    CM_INFO_TRACE_THIS("CCmDns6Manager::GetRoundRobinIPAddress: host " << aRecord->m_strHostName
                       << " has 2 IP address, do round robin.");
    return CM_OK;
}
