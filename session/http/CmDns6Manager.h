// The process-wide resolver of host names to IPv6 addresses; independent of
// the IPv4 resolver, with its own cache and DNS thread.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "session/http/CmDnsManagerT.h"
#include "toolkit/CmSingleton.h"

class CCmDns6Record : public CCmDnsRecordT<sockaddr_in6>
{
public:
    explicit CCmDns6Record(const CCmString& aHostName);
    ~CCmDns6Record() override;

private:
    friend class CCmDns6Manager;
};

class CCmDns6Manager : public CCmDnsManagerT<CCmDns6Manager, CCmDns6Record>
{
public:
    // Null, with an assertion line, when the thread manager has no singleton lock.
    static CCmDns6Manager* Instance();

    ~CCmDns6Manager() override;

private:
    friend class CCmSingletonT<CCmDns6Manager>;
    friend class CCmDnsManagerT<CCmDns6Manager, CCmDns6Record>;

    CCmDns6Manager();

    static const char* const kClassName;
    static const char* const kTopic;
    static const int kThreadType;
    static const int kPendingTraceLevel;
    static const int kSpawnFailTraceLevel;

    int DoLookup_i(CCmDns6Record* aRecord);
    CmResult GetRoundRobinIPAddress(CCmDns6Record* aRecord, const addrinfo* aList);

    // Copies one entry's address into the record and traces its text.
    void TakeAddress_i(CCmDns6Record* aRecord, const addrinfo* aEntry, const CCmString& aText);
};
