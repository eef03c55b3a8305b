// The process-wide resolver of host names to IPv4 addresses, with its
// short-lived cache and its own DNS thread.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "session/http/CmDnsManagerT.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmThreadManager.h"

class CCmDnsRecord : public CCmDnsRecordT<sockaddr_in>
{
public:
    explicit CCmDnsRecord(const CCmString& aHostName);
    ~CCmDnsRecord() override;

    // Reads the IPv4 addresses of a successful lookup (network byte order).
    class iterator
    {
    public:
        iterator() : m_ppszAddr(nullptr) {}
        explicit iterator(char** aAddrList) : m_ppszAddr(aAddrList) {}

        DWORD operator*() const;
        iterator& operator++();
        bool operator==(const iterator& aOther) const;
        bool operator!=(const iterator& aOther) const { return !(*this == aOther); }

    private:
        char** m_ppszAddr;
    };

    iterator begin();
    iterator end();

private:
    friend class CCmDnsManager;
};

// The thread manager's clean-up leaves this resolver's thread (TT_DNS) to it:
// the HTTP layer's clean-up entry point shuts it down then.
class CCmDnsManager : public CCmDnsManagerT<CCmDnsManager, CCmDnsRecord>
{
public:
    enum
    {
        NET_TYPE_IPV4 = 4,
        NET_TYPE_IPV6 = 6
    };

    // Null, with an assertion line, when the thread manager has no singleton lock.
    static CCmDnsManager* Instance();

    using CCmDnsManagerT<CCmDnsManager, CCmDnsRecord>::SyncResolve;

    // Resolves this machine's host name on the calling thread: as
    // SyncResolve, or CM_ERROR_FAILURE when the host name cannot be read.
    CmResult GetLocalIps(CCmDnsRecord*& aRecord);

    int get_network_type() const { return m_network_type; }
    void set_network_type(int type);

    ~CCmDnsManager() override;

private:
    friend class CCmSingletonT<CCmDnsManager>;
    friend class CCmDnsManagerT<CCmDnsManager, CCmDnsRecord>;

    CCmDnsManager();

    static const char* const kClassName;
    static const char* const kTopic;
    static const int kThreadType;
    static const int kPendingTraceLevel;
    static const int kSpawnFailTraceLevel;

    // The lookup itself, run on the DNS thread without the manager's lock.
    int DoLookup_i(CCmDnsRecord* aRecord);
    // Picks the address to connect to from the record's result.
    CmResult GetRoundRobinIPAddress(CCmDnsRecord* aRecord);
    // Copies a resolver result into the record's buffer: the hostent at its
    // start, the official name, no aliases, at most 10 addresses.
    void CopyHostent_i(CCmDnsRecord* aRecord, const hostent* aHostent);

    int m_network_type;
};
