// Socket address: numeric forms, texts and the hand-off of host names to the
// resolvers installed by the HTTP layer.
#include "toolkit/CmInetAddr.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdlib>
#include <cstring>

#include "toolkit/CmResolverHook.h"
#include "toolkit/CmTrace.h"

// Holds an IPv4 and an IPv6 socket structure side by side, and m_family selects which one GetPtr,
// GetSize and the comparisons use. Text enters through Set: dotted IPv4 fills the structure and
// marks the address resolved, while other text is kept as a host name and handed to the resolver
// hooks by TryResolve. A socket name copied in by SetBySock also marks the address resolved. The
// port is kept twice, in host order in m_port and in network order in the structures, so code that
// changes one must change the other.
const CCmInetAddr CCmInetAddr::s_InetAddrAny;

// Set takes the null host as the any-address, so this path ends resolved and never reaches the
// resolver hooks.
CCmInetAddr::CCmInetAddr() : CCmInetAddr(nullptr, 0) {}

// The socket structures are missing from the initialiser list because Set zeroes both first. Set's
// result is dropped here, so a caller learns from IsResolved() whether the text was numeric.
CCmInetAddr::CCmInetAddr(const char* aHostName, WORD aPort)
    : m_port(0), m_family(AF_INET), m_bLock(FALSE), m_bIsResolved(FALSE)
{
    Set(aHostName, aPort);
}

// Both start from the any-address, so every field is defined even when the
// text is refused.
CCmInetAddr::CCmInetAddr(const char* aIpAddrAndPort) : CCmInetAddr()
{
    Set(aIpAddrAndPort);
}

CCmInetAddr::CCmInetAddr(const CCmInetAddr& aRight) : CCmInetAddr()
{
    *this = aRight;
}

CCmInetAddr& CCmInetAddr::operator=(const CCmInetAddr& aRight)
{
    if (this == &aRight)
        return *this;
    m_family = aRight.m_family;
    // Only the structure of the copied family is taken over; the other keeps its earlier bytes,
    // which is why the copy constructor starts from the any-address.
    if (m_family == AF_INET)
        m_SockAddr = aRight.m_SockAddr;
    else
        m_SockAddr6 = aRight.m_SockAddr6;
    m_port = aRight.m_port;
    m_strHostName = aRight.m_strHostName;
    m_strUserData = aRight.m_strUserData;
    m_bLock = aRight.m_bLock;
    m_bIsResolved = aRight.m_bIsResolved;
    return *this;
}

CmResult CCmInetAddr::Set(const char* aHostName, WORD aPort)
{
    std::memset(&m_SockAddr, 0, sizeof(m_SockAddr));
    std::memset(&m_SockAddr6, 0, sizeof(m_SockAddr6));
    // An address that was IPv6 before starts over as IPv4 (IPv6 text makes
    // it IPv6 again), so that GetPtr never names the old address.
    m_family = AF_INET;
    m_SockAddr.sin_family = AF_INET;
    m_SockAddr.sin_port = htons(aPort);
    m_SockAddr6.sin6_family = AF_INET6;
    m_SockAddr6.sin6_port = htons(aPort);
    m_port = aPort;

    // Null and empty texts succeed here as the any-address, so a null pointer never reaches the
    // string assignment below.
    if (SetIpAddrByString(aHostName) == CM_OK) {
        m_strHostName.clear();
        return CM_OK;
    }

    m_strHostName = aHostName;
    // Must be cleared before TryResolve, which returns CM_OK without asking a resolver while the
    // address still counts as resolved.
    m_bIsResolved = FALSE;
    return TryResolve();
}

CmResult CCmInetAddr::Set(const char* aIpAddrAndPort)
{
    CM_ASSERTE_RETURN(aIpAddrAndPort, CM_ERROR_INVALID_ARG);

    WORD wPort = 0;
    size_t nAddrLen;
    const char* pColon = std::strchr(aIpAddrAndPort, ':');
    if (pColon) {
        nAddrLen = static_cast<size_t>(pColon - aIpAddrAndPort);
        // The number is cut to its low 16 bits, without atoi's undefined
        // overflow.
        wPort = static_cast<WORD>(std::strtol(pColon + 1, nullptr, 10));
    } else {
        nAddrLen = std::strlen(aIpAddrAndPort);
        CM_WARNING_TRACE_THIS("CCmInetAddr::Set, unknow aIpAddrAndPort=" << aIpAddrAndPort);
    }

    char szBuf[256];
    // Strictly less, so that the terminator written at szBuf[nAddrLen] still fits.
    CM_ASSERTE_RETURN((size_t)nAddrLen < sizeof(szBuf), CM_ERROR_NOT_AVAILABLE);
    std::memcpy(szBuf, aIpAddrAndPort, nAddrLen);
    szBuf[nAddrLen] = '\0';
    return Set(szBuf, wPort);
}

CmResult CCmInetAddr::SetIpAddrByString(const char* aIpAddr)
{
    uint32_t dwIp = 0;
    if (!IpAddrStringTo4Bytes(aIpAddr, dwIp))
        return CM_ERROR_FAILURE;
    return SetIpAddrBy4Bytes(dwIp, TRUE);
}

// Zero is the value both for the any-address and for refused text, so only the return value tells
// them apart. "::1" is refused, because inet_pton is asked for AF_INET only.
BOOL CCmInetAddr::IpAddrStringTo4Bytes(const char* aIpStr, uint32_t& aIpDword)
{
    aIpDword = 0;
    if (!aIpStr || !*aIpStr)
        return TRUE;
    in_addr addr;
    if (inet_pton(AF_INET, aIpStr, &addr) != 1)
        return FALSE;
    aIpDword = addr.s_addr;
    return TRUE;
}

CCmString CCmInetAddr::IpAddr4BytesToString(uint32_t aIpDword)
{
    in_addr addr;
    addr.s_addr = aIpDword;
    char szBuf[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &addr, szBuf, sizeof(szBuf)))
        return CCmString();
    return CCmString(szBuf);
}

CmResult CCmInetAddr::SetIpAddrBy4Bytes(uint32_t aIpAddr, BOOL aIsNetworkOrder)
{
    CM_ASSERTE(m_family == AF_INET);
    m_SockAddr.sin_addr.s_addr = aIsNetworkOrder ? aIpAddr : htonl(aIpAddr);
    m_bIsResolved = TRUE;
    return CM_OK;
}

CmResult CCmInetAddr::SetBySock(const sockaddr* aSock, int aLen, bool aTakePort)
{
    if (!aSock)
        return CM_ERROR_FAILURE;
    const bool bIpv4 = aSock->sa_family == AF_INET;
    // The target and its size limit are picked together from the name's family, before any field
    // of this address changes; a refused length leaves the address as it was.
    void* pTarget = bIpv4 ? static_cast<void*>(&m_SockAddr) : static_cast<void*>(&m_SockAddr6);
    const int nMax = bIpv4 ? static_cast<int>(sizeof(m_SockAddr)) : static_cast<int>(sizeof(m_SockAddr6));
    // A longer name would overrun the socket address; the copy is refused.
    CM_ASSERTE_RETURN(aLen >= 0 && aLen <= nMax, CM_ERROR_INVALID_ARG);

    m_family = aSock->sa_family;
    std::memcpy(pTarget, aSock, static_cast<size_t>(aLen));
    // The copy has just overwritten the port in the structure, so one of the two copies must be
    // brought back in line. With m_port 443 and a name carrying port 80, SetIpAddrBySock ends with
    // 443 in both places and SetIpAddrPortBySock with 80 in both.
    in_port_t& portField = bIpv4 ? m_SockAddr.sin_port : m_SockAddr6.sin6_port;
    if (aTakePort)
        m_port = ntohs(portField);
    else
        portField = htons(m_port);
    m_bIsResolved = TRUE;
    return CM_OK;
}

CmResult CCmInetAddr::SetIpAddrBySock(const sockaddr* aSock, int aLen)
{
    return SetBySock(aSock, aLen, false);
}

CmResult CCmInetAddr::SetIpAddrPortBySock(const sockaddr* aSock, int aLen)
{
    return SetBySock(aSock, aLen, true);
}

CmResult CCmInetAddr::SetPort(WORD aPort)
{
    m_port = aPort;
    if (m_family == AF_INET)
        m_SockAddr.sin_port = htons(aPort);
    else
        m_SockAddr6.sin6_port = htons(aPort);
    return CM_OK;
}

// Switches the selector alone: no address bytes, port or resolved state are converted or cleared.
void CCmInetAddr::SetType(int aFamily)
{
    CM_ASSERTE(aFamily == AF_INET || aFamily == AF_INET6);
    m_family = aFamily;
}

CmResult CCmInetAddr::TryResolve()
{
    CM_ASSERTE_RETURN(!IsResolved(), CM_OK);

    // Both lookups start; the IPv6 one's result is the answer, and without
    // an IPv6 resolver none could be started.
    const CmResolverHooks hooks = CmGetResolverHooks();
    if (hooks.pfnTryResolve4)
        hooks.pfnTryResolve4(m_strHostName);
    if (!hooks.pfnTryResolve6)
        return CM_ERROR_FAILURE;
    return hooks.pfnTryResolve6(m_strHostName);
}

int CCmInetAddr::GetSize() const
{
    return m_family == AF_INET ? static_cast<int>(sizeof(m_SockAddr)) : static_cast<int>(sizeof(m_SockAddr6));
}

const sockaddr* CCmInetAddr::GetPtr() const
{
    CM_ASSERTE(IsResolved());
    if (m_family == AF_INET)
        return reinterpret_cast<const sockaddr*>(&m_SockAddr);
    return reinterpret_cast<const sockaddr*>(&m_SockAddr6);
}

uint32_t CCmInetAddr::GetIpAddrIn4Bytes() const
{
    CM_ASSERTE(m_family == AF_INET);
    return m_SockAddr.sin_addr.s_addr;
}

CCmString CCmInetAddr::GetIpDisplayName() const
{
    if (!IsResolved())
        return m_strHostName;
    if (m_family == AF_INET)
        return IpAddr4BytesToString(m_SockAddr.sin_addr.s_addr);
    char szHost[NI_MAXHOST];
    char szServ[NI_MAXSERV];
    // The numeric flags make getnameinfo format the address instead of looking up a name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&m_SockAddr6), sizeof(m_SockAddr6), szHost, sizeof(szHost),
                    szServ, sizeof(szServ), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return CCmString();
    return CCmString(szHost);
}

// Host name, user string and lock state take no part. IPv4 is compared field by field, which
// leaves out the structure's padding.
bool CCmInetAddr::operator==(const CCmInetAddr& aRight) const
{
    CM_ASSERTE(IsResolved());
    if (m_family != aRight.m_family)
        return false;
    if (m_family == AF_INET)
        return m_SockAddr.sin_family == aRight.m_SockAddr.sin_family &&
               m_SockAddr.sin_port == aRight.m_SockAddr.sin_port &&
               m_SockAddr.sin_addr.s_addr == aRight.m_SockAddr.sin_addr.s_addr;
    return m_port == aRight.m_port &&
           std::memcmp(&m_SockAddr6.sin6_addr, &aRight.m_SockAddr6.sin6_addr, sizeof(m_SockAddr6.sin6_addr)) == 0;
}

bool CCmInetAddr::operator<(const CCmInetAddr& aRight) const
{
    if (m_family != aRight.m_family)
        return m_family < aRight.m_family;
    int nCmp;
    if (m_family == AF_INET)
        nCmp = std::memcmp(&m_SockAddr.sin_addr, &aRight.m_SockAddr.sin_addr, sizeof(m_SockAddr.sin_addr));
    else
        nCmp = std::memcmp(&m_SockAddr6.sin6_addr, &aRight.m_SockAddr6.sin6_addr, sizeof(m_SockAddr6.sin6_addr));
    if (nCmp != 0)
        return nCmp < 0;
    return m_port < aRight.m_port;
}
