// Hosts database scan, the DNS query through the system resolver and our own
// decoder of its answer. Every table the result points at lies in the
// caller's buffer, aligned for the pointers it holds.
#include "session/http/CmDnsQuery.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <poll.h>
#include <resolv.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "common/BigEndian.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

namespace {

constexpr size_t kHeaderSize = 12;
// Type, class, TTL and data length of a resource record.
constexpr size_t kRecordFixedSize = 10;
// The zero byte, type and class behind a question's labels.
constexpr size_t kQuestionTail = 5;
constexpr int kClassIn = 1;
// Aliases of a hosts entry that are compared.
constexpr int kHostsAliasesMax = 16;
// What a test runs before each query (CmDnsSetResolverSetUp).
std::atomic<CmDnsResolverSetUp> s_pfnResolverSetUp{nullptr};

// The hosts database is read through the C library's one iteration state;
// two scans at once would skip each other's entries.
std::mutex s_HostsMutex;

size_t RoundUp(size_t aValue, size_t aTo)
{
    return (aValue + aTo - 1) / aTo * aTo;
}

size_t AddressLength(int lookfor)
{
    return lookfor == CM_DNS_TYPE_A ? 4 : 16;
}

// Hands out pieces of the caller's buffer, each aligned as asked.
class CCmDnsArea
{
public:
    CCmDnsArea(char* aBuf, size_t aLen) : m_pPos(aBuf), m_pEnd(aBuf + aLen) {}

    char* Take(size_t aLen, size_t aAlign)
    {
        const uintptr_t pos = reinterpret_cast<uintptr_t>(m_pPos);
        const uintptr_t start = RoundUp(pos, aAlign);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_pEnd);
        if (start > end || aLen > end - start)
            return nullptr;
        m_pPos = reinterpret_cast<char*>(start + aLen);
        return reinterpret_cast<char*>(start);
    }

    // A copy of aText with its zero, or null when it does not fit.
    char* Copy(const char* aText)
    {
        const size_t nLen = strlen(aText) + 1;
        char* pAt = Take(nLen, 1);
        if (pAt)
            memcpy(pAt, aText, nLen);
        return pAt;
    }

private:
    char* m_pPos;
    char* m_pEnd;
};

bool HostsEntryMatches(const hostent& aEntry, const char* aName)
{
    if (aEntry.h_name && strcasecmp(aEntry.h_name, aName) == 0)
        return true;
    for (int i = 0; aEntry.h_aliases && i < kHostsAliasesMax && aEntry.h_aliases[i]; ++i) {
        if (strcasecmp(aEntry.h_aliases[i], aName) == 0)
            return true;
    }
    return false;
}

// The entry's first address, official name and aliases, copied into the
// caller's buffer so the result outlives the database's next read.
bool CopyHostsEntry(const hostent& aEntry, int lookfor, hostent* result, char* buf, size_t buflen)
{
    const size_t nAddrLen = AddressLength(lookfor);
    CCmDnsArea area(buf, buflen);
    char** ppAddrs = reinterpret_cast<char**>(area.Take(2 * sizeof(char*), alignof(char*)));
    char* pAddr = area.Take(nAddrLen, 1);
    char* pName = area.Copy(aEntry.h_name ? aEntry.h_name : "");
    char** ppAliases = reinterpret_cast<char**>(area.Take((CM_DNS_TABLE_ENTRIES + 1) * sizeof(char*), alignof(char*)));
    if (!ppAddrs || !pAddr || !pName || !ppAliases)
        return false;

    memcpy(pAddr, aEntry.h_addr_list[0], nAddrLen);
    ppAddrs[0] = pAddr;
    ppAddrs[1] = nullptr;
    int nAliases = 0;
    for (int i = 0; aEntry.h_aliases && aEntry.h_aliases[i] && nAliases < CM_DNS_TABLE_ENTRIES; ++i) {
        char* pAlias = area.Copy(aEntry.h_aliases[i]);
        if (!pAlias)
            break;
        ppAliases[nAliases++] = pAlias;
    }
    ppAliases[nAliases] = nullptr;

    result->h_name = pName;
    result->h_aliases = ppAliases;
    result->h_addrtype = aEntry.h_addrtype;
    result->h_length = static_cast<int>(nAddrLen);
    result->h_addr_list = ppAddrs;
    return true;
}

// 1: found and copied; 0: not in the database; -1: found, no room.
int LookUpHosts(const char* aName, int lookfor, hostent* result, char* buf, size_t buflen)
{
    const int nFamily = lookfor == CM_DNS_TYPE_A ? AF_INET : AF_INET6;
    std::lock_guard<std::mutex> guard(s_HostsMutex);
    sethostent(0);
    int nFound = 0;
    while (const hostent* pEntry = gethostent()) {
        if (pEntry->h_addrtype != nFamily || !pEntry->h_addr_list || !pEntry->h_addr_list[0] ||
            pEntry->h_length != static_cast<int>(AddressLength(lookfor)) || !HostsEntryMatches(*pEntry, aName))
            continue;
        nFound = CopyHostsEntry(*pEntry, lookfor, result, buf, buflen) ? 1 : -1;
        break;
    }
    endhostent();
    return nFound;
}

}  // namespace

void CmDnsSetResolverSetUp(CmDnsResolverSetUp aSetUp)
{
    s_pfnResolverSetUp.store(aSetUp);
}

void CmDnsRunResolverSetUp()
{
    if (const CmDnsResolverSetUp pfnSetUp = s_pfnResolverSetUp.load())
        pfnSetUp();
}

namespace {

// The result's two tables, each CM_DNS_TABLE_ENTRIES entries and a null one,
// and the data area behind them.
struct CCmDnsTables
{
    char** m_ppAddrs = nullptr;
    char** m_ppAliases = nullptr;
    int m_nAddrs = 0;
    int m_nAliases = 0;
};

bool SetUpTables(hostent* result, char* buf, size_t buflen, int lookfor, CCmDnsArea& aArea, CCmDnsTables& aTables)
{
    aArea = CCmDnsArea(buf, buflen);
    const size_t nTable = (CM_DNS_TABLE_ENTRIES + 1) * sizeof(char*);
    aTables.m_ppAddrs = reinterpret_cast<char**>(aArea.Take(nTable, alignof(char*)));
    aTables.m_ppAliases = reinterpret_cast<char**>(aArea.Take(nTable, alignof(char*)));
    if (!aTables.m_ppAddrs || !aTables.m_ppAliases)
        return false;
    aTables.m_ppAddrs[0] = nullptr;
    aTables.m_ppAliases[0] = nullptr;
    result->h_addrtype = lookfor == CM_DNS_TYPE_A ? AF_INET : AF_INET6;
    result->h_length = static_cast<int>(AddressLength(lookfor));
    result->h_addr_list = aTables.m_ppAddrs;
    result->h_aliases = aTables.m_ppAliases;
    return true;
}

int QuestionFailure(int* h_errnop)
{
    *h_errnop = CM_DNS_STATUS_HOST_NOT_FOUND;
    CM_ERROR_TRACE("res_query failed, errno: " << h_errno);
    return -1;
}

using DnsClock = std::chrono::steady_clock;

// Whether aFd is ready for aEvents (or has failed, which the next call on it
// says) before aDeadline.
bool WaitReady(int aFd, short aEvents, DnsClock::time_point aDeadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(aDeadline - DnsClock::now());
        if (left.count() <= 0)
            return false;
        pollfd pfd = {aFd, aEvents, 0};
        const int n = poll(&pfd, 1, static_cast<int>(left.count()));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Sends (aSend) or receives exactly aLen bytes before aDeadline; false when
// the peer closes or fails, or the deadline passes.
bool TransferAll(int aFd, unsigned char* aBuf, size_t aLen, bool aSend, DnsClock::time_point aDeadline)
{
    while (aLen > 0) {
        const ssize_t n = aSend ? send(aFd, aBuf, aLen, MSG_NOSIGNAL) : recv(aFd, aBuf, aLen, 0);
        if (n > 0) {
            aBuf += n;
            aLen -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitReady(aFd, aSend ? POLLOUT : POLLIN, aDeadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// One query over TCP to aServer: the query behind its two-byte length, then
// the answer's length and as much of the answer as aMax holds. The answer's
// whole length (it may be more than was read), or -1 when the server could
// not be reached, closed, answered another query or let aDeadline pass.
int ExchangeOverTcp(const sockaddr* aServer, socklen_t aServerLen, const unsigned char* aQuery, size_t aQueryLen,
                    unsigned char* aAnswer, size_t aMax, DnsClock::time_point aDeadline)
{
    const int fd = socket(aServer->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int nLen = -1;
    unsigned char framed[2 + CM_DNS_ANSWER_MAX];
    BeWrite16(framed, static_cast<uint16_t>(aQueryLen));
    memcpy(framed + 2, aQuery, aQueryLen);
    int nError = 0;
    socklen_t nErrorLen = sizeof(nError);
    unsigned char length[2];
    if ((connect(fd, aServer, aServerLen) == 0 || errno == EINPROGRESS) && WaitReady(fd, POLLOUT, aDeadline) &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nErrorLen) == 0 && nError == 0 &&
        TransferAll(fd, framed, aQueryLen + 2, true, aDeadline) &&
        TransferAll(fd, length, sizeof(length), false, aDeadline)) {
        const size_t nWhole = BeRead16(length);
        const size_t nTake = nWhole < aMax ? nWhole : aMax;
        // The same query id, and a response.
        if (nTake >= kHeaderSize && TransferAll(fd, aAnswer, nTake, false, aDeadline) &&
            BeRead16(aAnswer) == BeRead16(aQuery) && (aAnswer[2] & 0x80) != 0)
            nLen = static_cast<int>(nWhole);
    }
    close(fd);
    return nLen;
}

// The resolver's server aIndex as it would address it: an IPv6 server sits
// in the extension, its IPv4 slot left empty.
const sockaddr* ServerAddress(int aIndex, socklen_t& aLen)
{
    if (_res.nsaddr_list[aIndex].sin_family == 0 && _res._u._ext.nsaddrs[aIndex]) {
        aLen = sizeof(sockaddr_in6);
        return reinterpret_cast<const sockaddr*>(_res._u._ext.nsaddrs[aIndex]);
    }
    aLen = sizeof(sockaddr_in);
    return reinterpret_cast<const sockaddr*>(&_res.nsaddr_list[aIndex]);
}

// The query asked again over TCP after a truncated answer, as the resolver
// itself would, but within the time the query over UDP may wait for one
// server (the resolver's time-out times its attempts), shared by the
// servers in the resolver's order. The length of the answer in aAnswer, or
// -1.
int QueryOverTcp(const char* aName, int lookfor, unsigned char* aAnswer, size_t aMax)
{
    unsigned char query[CM_DNS_ANSWER_MAX];
    const int nQuery = res_mkquery(ns_o_query, aName, kClassIn, lookfor, nullptr, 0, nullptr, query, sizeof(query));
    if (nQuery < static_cast<int>(kHeaderSize))
        return -1;
    const int nSeconds = (_res.retrans > 0 ? _res.retrans : 1) * (_res.retry > 0 ? _res.retry : 1);
    const DnsClock::time_point end = DnsClock::now() + std::chrono::seconds(nSeconds);
    const int nServers = _res.nscount < MAXNS ? _res.nscount : MAXNS;
    for (int i = 0; i < nServers; ++i) {
        const DnsClock::time_point now = DnsClock::now();
        if (now >= end)
            break;
        const DnsClock::time_point deadline = now + (end - now) / (nServers - i);
        socklen_t nAddrLen = 0;
        const sockaddr* pServer = ServerAddress(i, nAddrLen);
        const int nLen = ExchangeOverTcp(pServer, nAddrLen, query, static_cast<size_t>(nQuery), aAnswer, aMax,
                                         deadline);
        if (nLen >= 0)
            return nLen;
        CM_WARNING_TRACE("QueryOverTcp, no answer over TCP from DNS server " << i << " within its share of "
                         << nSeconds << " s");
    }
    return -1;
}

// What the resolver checks of an answer before it hands it out: no error
// code, and records in its answer section.
bool AnswerHasRecords(const unsigned char* aAnswer)
{
    return (aAnswer[3] & 0x0F) == 0 && BeRead16(aAnswer + 6) != 0;
}

// A response whose truncation bit is set: the header is read even when the
// resolver refused the answer (no records in it), as the buffer holds it.
bool IsTruncated(const unsigned char* aAnswer)
{
    return (aAnswer[2] & 0x80) != 0 && (aAnswer[2] & 0x02) != 0;
}

}  // namespace

int __dns_decodename(const unsigned char* packet, size_t offset, unsigned char* dest, size_t maxlen,
                     const unsigned char* behindpacket)
{
    if (!packet || !dest || behindpacket < packet)
        return -1;
    const size_t nLen = static_cast<size_t>(behindpacket - packet);
    size_t nPos = offset;
    size_t nAfter = offset;
    size_t nUsed = 0;
    int nPointers = 0;
    bool bLastPointer = false;
    for (;;) {
        if (nPos >= nLen)
            return -1;
        const unsigned char cByte = packet[nPos];
        if (cByte == 0)
            break;
        if ((cByte & 0xC0) == 0xC0) {
            if (nPos + 1 >= nLen)
                return -1;
            const size_t nTarget = static_cast<size_t>(cByte & 0x3F) << 8 | packet[nPos + 1];
            // Only backwards, and only so often: a loop among earlier
            // positions ends here too.
            if (nTarget >= offset || ++nPointers > CM_DNS_POINTERS_MAX)
                return -1;
            if (nPos + 2 > nAfter)
                nAfter = nPos + 2;
            nPos = nTarget;
            bLastPointer = true;
            continue;
        }
        const size_t nLabel = cByte;
        if (nUsed + nLabel + 1 > maxlen || nPos + nLabel + 1 >= nLen)
            return -1;
        memcpy(dest + nUsed, packet + nPos + 1, nLabel);
        nUsed += nLabel;
        dest[nUsed++] = '.';
        nPos += nLabel + 1;
        if (nPos > nAfter)
            nAfter = nPos;
        bLastPointer = false;
    }
    // The terminating zero of the name as it stands in the message.
    if (nPos >= nAfter)
        nAfter = nPos + 1;
    if (bLastPointer || nUsed == 0)
        dest[nUsed] = '\0';
    else
        dest[nUsed - 1] = '\0';
    return static_cast<int>(nAfter);
}

int CmDnsDecodeAnswer(const unsigned char* aAnswer, int aLen, hostent* result, char* buf, size_t buflen,
                      hostent** RESULT, int* h_errnop, int lookfor)
{
    CCmDnsArea area(buf, buflen);
    CCmDnsTables tables;
    if (!SetUpTables(result, buf, buflen, lookfor, area, tables)) {
        *h_errnop = CM_DNS_STATUS_NO_RECOVERY;
        return -1;
    }
    if (!aAnswer || aLen < static_cast<int>(kHeaderSize))
        return QuestionFailure(h_errnop);
    const size_t nLen = static_cast<size_t>(aLen);
    const unsigned char* pEnd = aAnswer + nLen;
    const unsigned nQuestions = BeRead16(aAnswer + 4);
    const unsigned nAnswers = BeRead16(aAnswer + 6);

    // The questions are expected uncompressed: every byte up to the zero
    // is a label length.
    size_t nPos = kHeaderSize;
    for (unsigned q = 0; q < nQuestions; ++q) {
        if (nPos >= nLen)
            return QuestionFailure(h_errnop);
        while (aAnswer[nPos] != 0) {
            nPos += static_cast<size_t>(aAnswer[nPos]) + 1;
            if (nPos >= nLen)
                return QuestionFailure(h_errnop);
        }
        nPos += kQuestionTail;
    }
    if (nPos > nLen)
        return QuestionFailure(h_errnop);
    if (nAnswers == 0) {
        *h_errnop = CM_DNS_STATUS_NO_DATA;
        return -1;
    }

    // Only address records carry an address; any other type gives names alone.
    const size_t nAddrLen = lookfor == CM_DNS_TYPE_A ? 4 : lookfor == CM_DNS_TYPE_AAAA ? 16 : 0;
    unsigned char szName[CM_DNS_NAME_MAX + 1];
    bool bStored = false;
    for (unsigned a = 0; a < nAnswers; ++a) {
        const int nBehindName = __dns_decodename(aAnswer, nPos, szName, CM_DNS_NAME_MAX, pEnd);
        if (nBehindName < 0)
            break;
        nPos = static_cast<size_t>(nBehindName);
        if (nPos + kRecordFixedSize > nLen)
            break;
        const unsigned nType = BeRead16(aAnswer + nPos);
        const unsigned nClass = BeRead16(aAnswer + nPos + 2);
        const size_t nDataLen = BeRead16(aAnswer + nPos + 8);
        const size_t nData = nPos + kRecordFixedSize;
        if (nData + nDataLen > nLen)
            break;
        nPos = nData + nDataLen;

        if (nType != static_cast<unsigned>(lookfor) || nClass != kClassIn) {
            // A canonical name is followed: the records of its target come next.
            if (nType == CM_DNS_TYPE_CNAME &&
                __dns_decodename(aAnswer, nData, szName, CM_DNS_NAME_MAX, pEnd) >= 0)
                continue;
            break;
        }
        if (lookfor == CM_DNS_TYPE_PTR && __dns_decodename(aAnswer, nData, szName, CM_DNS_NAME_MAX, pEnd) < 0)
            break;
        if (nDataLen < nAddrLen)
            break;
        // Records beyond the tables are dropped.
        if ((nAddrLen && tables.m_nAddrs == CM_DNS_TABLE_ENTRIES) ||
            (bStored && tables.m_nAliases == CM_DNS_TABLE_ENTRIES))
            continue;

        const size_t nNameLen = strlen(reinterpret_cast<const char*>(szName));
        char* pName = area.Take(RoundUp(nNameLen + 1, 4) + nAddrLen, 1);
        if (!pName) {
            *h_errnop = CM_DNS_STATUS_NO_RECOVERY;
            return -1;
        }
        memset(pName, 0, RoundUp(nNameLen + 1, 4));
        memcpy(pName, szName, nNameLen);
        if (!bStored) {
            result->h_name = pName;
        } else {
            tables.m_ppAliases[tables.m_nAliases++] = pName;
            tables.m_ppAliases[tables.m_nAliases] = nullptr;
        }
        if (nAddrLen) {
            char* pAddr = pName + RoundUp(nNameLen + 1, 4);
            memcpy(pAddr, aAnswer + nData, nAddrLen);
            tables.m_ppAddrs[tables.m_nAddrs++] = pAddr;
            tables.m_ppAddrs[tables.m_nAddrs] = nullptr;
        }
        bStored = true;
    }

    if (!bStored) {
        *h_errnop = CM_DNS_STATUS_NO_DATA;
        return -1;
    }
    *h_errnop = CM_DNS_STATUS_OK;
    *RESULT = result;
    return 0;
}

int __dns_gethostbyx_r(const char* name, hostent* result, char* buf, size_t buflen, hostent** RESULT,
                       int* h_errnop, int lookfor)
{
    const int rt = res_init();
    if (rt != 0) {
        CM_ERROR_TRACE("__dns_gethostbyx_r, res_init failed, rt = " << rt << ", errno = " << errno);
        return -1;
    }
    CM_INFO_TRACE("__dns_gethostbyx_r, res_init successful, rt = " << rt << ", errno = " << errno);
    CmDnsRunResolverSetUp();

    // Room for the tables is checked before anything is asked.
    CCmDnsArea area(buf, buflen);
    CCmDnsTables tables;
    if (!SetUpTables(result, buf, buflen, lookfor, area, tables)) {
        *h_errnop = CM_DNS_STATUS_NO_RECOVERY;
        return -1;
    }

    // The resolver's own exchange over TCP (after a truncated answer, or for
    // a resolver told to use TCP only) waits without end for a server that
    // takes the connection and then holds it: ours, bounded, takes its place.
    alignas(8) unsigned char aAnswer[CM_DNS_ANSWER_MAX];
    int nLen = -1;
    if ((_res.options & RES_USEVC) != 0) {
        nLen = QueryOverTcp(name, lookfor, aAnswer, sizeof(aAnswer));
        if (nLen >= 0 && !AnswerHasRecords(aAnswer))
            return QuestionFailure(h_errnop);
    } else {
        // A truncated answer comes back as it is.
        _res.options |= RES_IGNTC;
        memset(aAnswer, 0, kHeaderSize);
        nLen = res_query(name, kClassIn, lookfor, aAnswer, sizeof(aAnswer));
        if (IsTruncated(aAnswer)) {
            alignas(8) unsigned char aWhole[CM_DNS_ANSWER_MAX];
            const int nWhole = QueryOverTcp(name, lookfor, aWhole, sizeof(aWhole));
            if (nWhole >= 0) {
                if (!AnswerHasRecords(aWhole))
                    return QuestionFailure(h_errnop);
                memcpy(aAnswer, aWhole, sizeof(aAnswer));
                nLen = nWhole;
            } else {
                // The records the truncated answer holds, if any, are taken.
                CM_WARNING_TRACE("__dns_gethostbyx_r, the answer was truncated and TCP brought none");
            }
        }
    }
    if (nLen < 0)
        return QuestionFailure(h_errnop);
    // A cut answer reports the length it would have had.
    if (nLen > static_cast<int>(sizeof(aAnswer)))
        nLen = static_cast<int>(sizeof(aAnswer));
    return CmDnsDecodeAnswer(aAnswer, nLen, result, buf, buflen, RESULT, h_errnop, lookfor);
}

int gethostbyname_dns_r(const char* name, hostent* result, char* buf, size_t buflen, hostent** RESULT,
                        int* h_errnop, int lookfor)
{
    CM_ASSERTE_RETURN(name, 1);
    switch (LookUpHosts(name, lookfor, result, buf, buflen)) {
    case 1:
        *h_errnop = CM_DNS_STATUS_OK;
        *RESULT = result;
        return 0;
    case -1:
        *h_errnop = CM_DNS_STATUS_ERANGE;
        return 1;
    default:
        break;
    }

    *h_errnop = CM_DNS_STATUS_OK;
    const size_t nNameLen = strlen(name) + 1;
    const size_t nPadded = RoundUp(nNameLen, 4);
    if (buflen < nPadded) {
        *h_errnop = CM_DNS_STATUS_ERANGE;
        return 1;
    }
    memset(buf, 0, nPadded);
    memcpy(buf, name, nNameLen);
    result->h_name = buf;
    return __dns_gethostbyx_r(name, result, buf + nPadded, buflen - nPadded, RESULT, h_errnop, lookfor);
}
