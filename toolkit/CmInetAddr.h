// The socket address passed between connectors, transports and sessions:
// IPv4 or IPv6 with a port, the host name it was made from (resolved later
// by a connector) and a free user string.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

class CM_OS_EXPORT CCmInetAddr
{
public:
    // IPv4 0.0.0.0 port 0, resolved.
    CCmInetAddr();
    // A numeric IPv4 text (or a null or empty one, meaning any address) is
    // resolved at once; any other text is kept as a host name to resolve.
    CCmInetAddr(const char* aHostName, WORD aPort);
    // From "host:port" text, as Set(aIpAddrAndPort).
    explicit CCmInetAddr(const char* aIpAddrAndPort);
    CCmInetAddr(const CCmInetAddr& aRight);
    CCmInetAddr& operator=(const CCmInetAddr& aRight);

    // 0 for a numeric address; otherwise the address stays unresolved and
    // the result is TryResolve()'s.
    CmResult Set(const char* aHostName, WORD aPort);
    // The first ":" separates host and decimal port (IPv6 literals cannot be
    // given this way); without one the port is 0. A host of 256 characters
    // or more is refused with CM_ERROR_NOT_AVAILABLE.
    CmResult Set(const char* aIpAddrAndPort);

    CmResult SetIpAddrByString(const char* aIpAddr);
    CmResult SetIpAddrBy4Bytes(uint32_t aIpAddr, BOOL aIsNetworkOrder = TRUE);
    // Copy aLen bytes of a socket name (at most 16 for IPv4, 28 otherwise).
    // The first keeps this address's port, the second takes the name's.
    CmResult SetIpAddrBySock(const sockaddr* aSock, int aLen);
    CmResult SetIpAddrPortBySock(const sockaddr* aSock, int aLen);
    CmResult SetPort(WORD aPort);
    void SetType(int aFamily);
    void SetUserData(const CCmString& aUserData) { m_strUserData = aUserData; }
    void Lock() { m_bLock = TRUE; }
    void UnLock() { m_bLock = FALSE; }
    // Keeps the socket address but asks a connector to resolve the host name again.
    void SetUnResolve() { m_bIsResolved = FALSE; }

    // Asks the IPv4 and then the IPv6 resolver to start a lookup of the host
    // name (their caches serve a connector later) and returns the IPv6
    // resolver's answer; CM_ERROR_FAILURE when no IPv6 resolver is installed
    // (the IPv4 one is asked all the same).
    CmResult TryResolve();

    WORD GetPort() const { return m_port; }
    int GetType() const { return m_family; }
    // Bytes of the socket address GetPtr() points at.
    int GetSize() const;
    BOOL IsResolved() const { return m_bIsResolved; }
    BOOL IsLock() const { return m_bLock; }
    const CCmString& GetHostName() const { return m_strHostName; }
    const CCmString& GetUserData() const { return m_strUserData; }
    const sockaddr* GetPtr() const;
    uint32_t GetIpAddrIn4Bytes() const;
    // The host name while unresolved, else the numeric address text.
    CCmString GetIpDisplayName() const;

    // Addresses of different families are never equal.
    bool operator==(const CCmInetAddr& aRight) const;
    // A strict order (family, address bytes, port) for keyed containers.
    bool operator<(const CCmInetAddr& aRight) const;

    // A null or empty text is 0 (any address); otherwise only dotted IPv4
    // is accepted, giving the address in network order.
    static BOOL IpAddrStringTo4Bytes(const char* aIpStr, uint32_t& aIpDword);
    static CCmString IpAddr4BytesToString(uint32_t aIpDword);

    static const CCmInetAddr s_InetAddrAny;

private:
    CmResult SetBySock(const sockaddr* aSock, int aLen, bool aTakePort);

    sockaddr_in m_SockAddr;
    sockaddr_in6 m_SockAddr6;
    WORD m_port;
    int m_family;
    CCmString m_strHostName;
    CCmString m_strUserData;
    BOOL m_bLock;
    BOOL m_bIsResolved;
};
