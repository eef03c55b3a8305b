// Points both resolvers at a DNS server of the test's own: the resolver
// set-up the library runs after each res_init puts the server into the
// resolving thread's resolver state.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <resolv.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "session/http/CmDnsQuery.h"

namespace cmtest_dns {

struct CServer
{
    std::mutex m_Mutex;
    bool m_bSet = false;
    sockaddr_in m_Addr = {};
    // Seconds the resolver waits for one attempt's answer; 0 keeps its own.
    int m_nAttemptSeconds = 0;
};

inline CServer& Server()
{
    static CServer s_Server;
    return s_Server;
}

inline void SetUpResolver()
{
    CServer& server = Server();
    std::lock_guard<std::mutex> guard(server.m_Mutex);
    if (!server.m_bSet)
        return;
    _res.nscount = 1;
    _res.nsaddr_list[0] = server.m_Addr;
    if (server.m_nAttemptSeconds > 0)
        _res.retrans = server.m_nAttemptSeconds;
}

}  // namespace cmtest_dns

// aServer: "address" or "address:port" (IPv4, port 53 when left out); an
// empty text gives the queries back to the system's servers. False for a
// text that is neither. aAttemptSeconds, when above 0, is how long the
// resolver waits for an answer before it asks again.
inline bool CmTestUseDnsServer(const std::string& aServer, int aAttemptSeconds = 0)
{
    cmtest_dns::CServer& server = cmtest_dns::Server();
    CmDnsSetResolverSetUp(&cmtest_dns::SetUpResolver);
    std::lock_guard<std::mutex> guard(server.m_Mutex);
    server.m_bSet = false;
    server.m_nAttemptSeconds = aAttemptSeconds;
    if (aServer.empty())
        return true;
    const size_t nColon = aServer.find(':');
    long nPort = 53;
    if (nColon != std::string::npos) {
        char* pEnd = nullptr;
        nPort = std::strtol(aServer.c_str() + nColon + 1, &pEnd, 10);
        if (!pEnd || *pEnd != '\0' || nPort <= 0 || nPort > 0xFFFF)
            return false;
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    if (inet_pton(AF_INET, aServer.substr(0, nColon).c_str(), &addr.sin_addr) != 1)
        return false;
    server.m_Addr = addr;
    server.m_bSet = true;
    return true;
}
