// IPv4 resolver: its record with the resolver result in place and the lookup
// on the DNS thread.
#include "session/http/CmDnsManager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "session/http/CmDnsQuery.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

// Resolves host names to IPv4 addresses, keeping the whole resolver result inside the record, so
// the result lives as long as the record does. The shared base calls DoLookup_i with m_Mutex
// released, on the DNS thread for queued lookups and on the calling thread for SyncResolve.
// DoLookup_i fills the record's buffer first and then m_addr, the one address to connect to, which
// GetRoundRobinIPAddress may pick. The record's iterator walks the address table in that buffer,
// so it has to be used while the record is still referenced.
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

}  // namespace

// The sum counts the hostent, the longest name, 8 bytes for alignment, the pointer table with its
// closing null and the address bytes. With 8-byte pointers the table takes 11 * 8 = 88 bytes and
// the addresses 10 * 4 = 40. Raising kMaxAddresses grows both parts.
static_assert(sizeof(hostent) + CM_DNS_NAME_MAX + 8 + (kMaxAddresses + 1) * sizeof(char*) +
                      kMaxAddresses * kIpv4Length <=
                  CCmDnsRecordBase::kBufferSize,
              "a full result with the longest name fits the record's buffer");

CCmDnsRecord::CCmDnsRecord(const CCmString& aHostName) : CCmDnsRecordT(aHostName) {}

CCmDnsRecord::~CCmDnsRecord() = default;

// Yields 0 at the end of the list instead of reading through a null pointer. The bytes are copied
// because an address inside the char buffer need not be aligned for a DWORD.
DWORD CCmDnsRecord::iterator::operator*() const
{
    DWORD dwAddr = 0;
    if (m_ppszAddr && *m_ppszAddr)
        memcpy(&dwAddr, *m_ppszAddr, sizeof(dwAddr));
    return dwAddr;
}

// Stays put on the closing null, so stepping past the end cannot leave the table.
CCmDnsRecord::iterator& CCmDnsRecord::iterator::operator++()
{
    if (m_ppszAddr && *m_ppszAddr)
        ++m_ppszAddr;
    return *this;
}

// A default iterator holds no pointer, while a walked one stops on the table's closing null. Both
// count as the end and compare equal, which is what lets a loop against end() finish.
bool CCmDnsRecord::iterator::operator==(const iterator& aOther) const
{
    const bool bEnd = !m_ppszAddr || !*m_ppszAddr;
    const bool bOtherEnd = !aOther.m_ppszAddr || !*aOther.m_ppszAddr;
    if (bEnd || bOtherEnd)
        return bEnd == bOtherEnd;
    return m_ppszAddr == aOther.m_ppszAddr;
}

// Before a lookup has succeeded the buffer holds no usable hostent, so the result is then an end
// iterator and a loop over the record runs zero times.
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

// May block in the resolver, since a cache miss is looked up on this thread. On CM_OK aRecord
// carries a reference that the caller has to release.
CmResult CCmDnsManager::GetLocalIps(CCmDnsRecord*& aRecord)
{
    CM_ASSERTE(!aRecord);
    char szHost[512];
    if (gethostname(szHost, sizeof(szHost)) != 0) {
        CM_WARNING_TRACE_THIS("CCmDnsManager::GetLocalIps, gethostname() failed! err=" << errno);
        return CM_ERROR_FAILURE;
    }
    // gethostname need not terminate a name it had to truncate.
    szHost[sizeof(szHost) - 1] = '\0';
    return SyncResolve(aRecord, szHost, FALSE);
}

// Returns 0 on success; the base takes any other value as a failed lookup. It touches the record
// without the lock, relying on the processing state to keep other lookups off it.
int CCmDnsManager::DoLookup_i(CCmDnsRecord* aRecord)
{
    if (!ipv4_enabled()) {
        CM_ERROR_TRACE_THIS("protocol does not support IPv4");
        return CM_ERROR_FAILURE;
    }

    // The resolver lays its result out in the record's buffer: the hostent at
    // its start, names and addresses behind it. Nobody reads the buffer of a
    // record before its lookup has ended.
    hostent& he = *reinterpret_cast<hostent*>(aRecord->m_szBuffer);
    hostent* pResult = nullptr;
    int nStatus = CM_DNS_STATUS_OK;
    // The text area starts right behind the hostent, so the size passed is reduced by the same
    // amount.
    const int nRet = gethostbyname_dns_r(aRecord->m_strHostName.c_str(), &he, aRecord->m_szBuffer + sizeof(hostent),
                                         sizeof(aRecord->m_szBuffer) - sizeof(hostent), &pResult, &nStatus,
                                         CM_DNS_TYPE_A);
    // The base zeroed the buffer beforehand, so a table the resolver never set reads as null here.
    // A reply without a first address counts as a failure, which lets the code below use entry 0
    // unchecked.
    if (nRet != 0 || !pResult || !he.h_addr_list || !he.h_addr_list[0]) {
        if (nStatus != CM_DNS_STATUS_OK)
            CM_WARNING_TRACE_THIS("CCmDnsManager::DoGetHostByName_l, gethostbyname() failed. host="
                                  << aRecord->m_strHostName << " err=" << nStatus);
        // The resolver's own status goes to the trace only; observers receive this fixed code.
        return kErrorLookupFailed;
    }

    aRecord->m_addr.sin_family = AF_INET;
    // The returned result can be ignored, as its one failure, an empty address list, was ruled out
    // above.
    if (IsKaven_RL())
        GetRoundRobinIPAddress(aRecord);
    else
        memcpy(&aRecord->m_addr.sin_addr, he.h_addr_list[0], kIpv4Length);

    char szAddr[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &aRecord->m_addr.sin_addr, szAddr, sizeof(szAddr));
    CM_INFO_TRACE_THIS("Get IPv4 addr: " << szAddr << " for host: " << aRecord->m_strHostName);
    return 0;
}

// aHostent must not lie in this record's own buffer, because the buffer is cleared before the
// source is read.
void CCmDnsManager::CopyHostent_i(CCmDnsRecord* aRecord, const hostent* aHostent)
{
    CM_ASSERTE_RETURN_VOID(aRecord);
    CM_ASSERTE_RETURN_VOID(aHostent);
    char* const pBuffer = aRecord->m_szBuffer;
    const size_t nSize = sizeof(aRecord->m_szBuffer);
    memset(pBuffer, 0, nSize);
    hostent* pCopy = reinterpret_cast<hostent*>(pBuffer);
    pCopy->h_addrtype = aHostent->h_addrtype;
    pCopy->h_length = aHostent->h_length;

    int nCount = 0;
    if (aHostent->h_addr_list) {
        CM_ASSERTE(aHostent->h_length == 4);
        while (nCount < kMaxAddresses && aHostent->h_addr_list[nCount])
            ++nCount;
    }
    // Name first, then the pointer table on an 8-byte boundary, then the
    // addresses; a name too long for what is left is cut.
    const size_t nTail = (nCount + 1) * sizeof(char*) + nCount * kIpv4Length;
    // The pointer alignment is reserved as padding, so rounding the table's offset up cannot push
    // the addresses past the buffer.
    const size_t nNameRoom = nSize - sizeof(hostent) - nTail - alignof(char*);
    const char* pName = aHostent->h_name ? aHostent->h_name : "";
    size_t nNameLen = strlen(pName);
    // One byte is kept for the terminator, which the memset already supplied.
    if (nNameLen >= nNameRoom)
        nNameLen = nNameRoom - 1;
    char* pNameCopy = pBuffer + sizeof(hostent);
    memcpy(pNameCopy, pName, nNameLen);
    pCopy->h_name = pNameCopy;
    pCopy->h_aliases = nullptr;
    if (!aHostent->h_addr_list) {
        pCopy->h_addr_list = nullptr;
        return;
    }

    // Rounds up to the next pointer boundary. With a 32-byte hostent, 8-byte pointers and an
    // 11-character name, (32 + 11 + 1 + 7) / 8 * 8 gives 48; for two addresses the table then
    // fills 48 to 71 and the addresses start at 72 and 76.
    const size_t nTableAt = (sizeof(hostent) + nNameLen + 1 + alignof(char*) - 1) / alignof(char*) * alignof(char*);
    char** ppTable = reinterpret_cast<char**>(pBuffer + nTableAt);
    char* pAddr = reinterpret_cast<char*>(ppTable + nCount + 1);
    for (int i = 0; i < nCount; ++i) {
        memcpy(pAddr + i * kIpv4Length, aHostent->h_addr_list[i], kIpv4Length);
        ppTable[i] = pAddr + i * kIpv4Length;
    }
    ppTable[nCount] = nullptr;
    pCopy->h_addr_list = ppTable;
}

// Alternates only between exactly two addresses; with any other count the first one is taken. The
// last choice per host is remembered as text, so the rotation does not depend on the order in
// which the resolver lists them.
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
        // The lookup runs with m_Mutex released, yet the map is shared with lookups on other
        // threads and with Shutdown, so the lock is taken again here.
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
        auto it = m_CurrentIPAdressForRoundRobin.find(aRecord->m_strHostName);
        if (it == m_CurrentIPAdressForRoundRobin.end()) {
            m_CurrentIPAdressForRoundRobin[aRecord->m_strHostName] = dotted(pChosen);
        } else {
            // Takes the first address that differs from the last choice. If the first was used
            // last time, the second is chosen now and the first again next time. If both read the
            // same, pChosen stays at the first and the stored text is unchanged.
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
