// Tests of the socket address: texts, numeric forms, comparisons and the
// hand-off of host names to installed resolvers.
#include "toolkit/CmInetAddr.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmResolverHook.h"

namespace {

// Records the names given to the resolvers; installed for one test.
struct FakeResolvers
{
    static std::vector<std::string> s_Calls;
    static CmResult s_Result6;

    static CmResult Resolve4(const CCmString& aHost)
    {
        s_Calls.push_back("v4 " + aHost);
        return CM_ERROR_FAILURE;
    }
    static CmResult Resolve6(const CCmString& aHost)
    {
        s_Calls.push_back("v6 " + aHost);
        return s_Result6;
    }

    FakeResolvers()
    {
        s_Calls.clear();
        s_Result6 = CM_ERROR_WOULD_BLOCK;
        CmSetResolverHooks(CmResolverHooks{&Resolve4, &Resolve6});
    }
    ~FakeResolvers() { CmSetResolverHooks(CmResolverHooks{nullptr, nullptr}); }
};
std::vector<std::string> FakeResolvers::s_Calls;
CmResult FakeResolvers::s_Result6;

sockaddr_in6 Loopback6(WORD aPort)
{
    sockaddr_in6 sa = {};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(aPort);
    sa.sin6_addr = in6addr_loopback;
    return sa;
}

TEST(CmInetAddr, SetFromHostAndPortText)
{
    struct Case
    {
        const char* name;
        const char* text;
        CmResult result;
        bool resolved;
        WORD port;
        const char* display;
    } const kCases[] = {
        {"address and port", "10.0.0.1:8080", CM_OK, true, 8080, "10.0.0.1"},
        {"no port", "10.0.0.1", CM_OK, true, 0, "10.0.0.1"},
        {"port only", ":80", CM_OK, true, 80, "0.0.0.0"},
        {"empty", "", CM_OK, true, 0, "0.0.0.0"},
        {"port kept to 16 bits", "127.0.0.1:70000", CM_OK, true, 70000 & 0xFFFF, "127.0.0.1"},
        {"port not a number", "127.0.0.1:http", CM_OK, true, 0, "127.0.0.1"},
        {"second colon is part of the port", "1.2.3.4:5:6", CM_OK, true, 5, "1.2.3.4"},
        // No resolver is installed here, so a name stays unresolved.
        {"host name", "example.invalid:443", CM_ERROR_FAILURE, false, 443, "example.invalid"},
        // IPv6 literals cannot be given in this form: the host is "[".
        {"bracketed IPv6", "[::1]:80", CM_ERROR_FAILURE, false, 0, "["},
        {"dotted but not IPv4", "1.2.3:80", CM_ERROR_FAILURE, false, 80, "1.2.3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmInetAddr addr;
        EXPECT_EQ(addr.Set(c.text), c.result);
        EXPECT_EQ(addr.IsResolved(), c.resolved ? TRUE : FALSE);
        EXPECT_EQ(addr.GetPort(), c.port);
        EXPECT_EQ(addr.GetType(), AF_INET);
        EXPECT_EQ(addr.GetIpDisplayName(), c.display);
        EXPECT_EQ(addr.GetHostName(), c.resolved ? "" : c.display);

        const CCmInetAddr fromText(c.text);
        EXPECT_EQ(fromText.IsResolved(), addr.IsResolved());
        EXPECT_EQ(fromText.GetPort(), c.port);
        EXPECT_EQ(fromText.GetIpDisplayName(), c.display);
    }
}

TEST(CmInetAddr, SetTextEdges)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    CCmInetAddr addr;
    EXPECT_EQ(addr.Set("10.0.0.1"), CM_OK);
    EXPECT_TRUE(trace.Contains("CCmInetAddr::Set, unknow aIpAddrAndPort=10.0.0.1 this="));

    EXPECT_EQ(addr.Set(nullptr), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(addr.Set((std::string(256, 'h') + ":1").c_str()), CM_ERROR_NOT_AVAILABLE);
    EXPECT_EQ(addr.Set((std::string(255, 'h') + ":1").c_str()), CM_ERROR_FAILURE);  // tried as a name
    EXPECT_EQ(addr.GetHostName().size(), 255u);
}

TEST(CmInetAddr, NullOrEmptyHostIsAnyAddress)
{
    const char* const kHosts[] = {nullptr, ""};
    for (const char* host : kHosts) {
        CCmInetAddr addr(host, 1234);
        EXPECT_TRUE(addr.IsResolved());
        EXPECT_EQ(addr.GetIpAddrIn4Bytes(), 0u);
        EXPECT_EQ(addr.GetPort(), 1234);
        EXPECT_EQ(addr.GetSize(), 16);
        const sockaddr_in* sa = reinterpret_cast<const sockaddr_in*>(addr.GetPtr());
        EXPECT_EQ(sa->sin_port, htons(1234));
    }
    EXPECT_TRUE(CCmInetAddr() == CCmInetAddr::s_InetAddrAny);
}

TEST(CmInetAddr, HostNameStartsBothResolvers)
{
    FakeResolvers fake;
    CCmInetAddr addr("media.example.invalid", 80);
    EXPECT_FALSE(addr.IsResolved());
    EXPECT_EQ(addr.GetIpDisplayName(), "media.example.invalid");
    const std::vector<std::string> kCalls = {"v4 media.example.invalid", "v6 media.example.invalid"};
    EXPECT_EQ(FakeResolvers::s_Calls, kCalls);

    // The IPv6 resolver's answer is the result.
    FakeResolvers::s_Result6 = CM_OK;
    EXPECT_EQ(addr.Set("other.invalid", 1), CM_OK);
    EXPECT_EQ(addr.Set("other.invalid:1"), CM_OK);

    // Numeric addresses never reach them.
    FakeResolvers::s_Calls.clear();
    EXPECT_EQ(addr.Set("10.0.0.1:8080"), CM_OK);
    EXPECT_TRUE(FakeResolvers::s_Calls.empty());
    EXPECT_EQ(addr.TryResolve(), CM_OK);  // already resolved: nothing to do
    EXPECT_TRUE(FakeResolvers::s_Calls.empty());

    // Without the IPv6 resolver the IPv4 one still starts, but no lookup
    // counts as started.
    CmSetResolverHooks(CmResolverHooks{&FakeResolvers::Resolve4, nullptr});
    EXPECT_EQ(addr.Set("v4only.invalid", 1), CM_ERROR_FAILURE);
    EXPECT_FALSE(addr.IsResolved());
    const std::vector<std::string> kFour = {"v4 v4only.invalid"};
    EXPECT_EQ(FakeResolvers::s_Calls, kFour);
}

TEST(CmInetAddr, NumericConversions)
{
    struct Case
    {
        const char* text;
        BOOL ok;
        const char* bytes;  // the address in network order
    } const kCases[] = {
        {"1.2.3.4", TRUE, "\x01\x02\x03\x04"}, {"255.255.255.255", TRUE, "\xFF\xFF\xFF\xFF"},
        {nullptr, TRUE, "\0\0\0\0"},           {"", TRUE, "\0\0\0\0"},
        {"1.2.3", FALSE, "\0\0\0\0"},          {"256.1.1.1", FALSE, "\0\0\0\0"},
        {"1.2.3.4 ", FALSE, "\0\0\0\0"},       {"::1", FALSE, "\0\0\0\0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        uint32_t dw = 0xDEADBEEF;
        EXPECT_EQ(CCmInetAddr::IpAddrStringTo4Bytes(c.text, dw), c.ok);
        EXPECT_EQ(std::memcmp(&dw, c.bytes, 4), 0);
    }
    EXPECT_EQ(CCmInetAddr::IpAddr4BytesToString(inet_addr("192.168.1.20")), "192.168.1.20");

    CCmInetAddr addr;
    addr.SetIpAddrBy4Bytes(0x7F000001, FALSE);  // host order
    EXPECT_EQ(addr.GetIpDisplayName(), "127.0.0.1");
}

TEST(CmInetAddr, SocketNamesAndPorts)
{
    const sockaddr_in6 sa6 = Loopback6(5060);

    CCmInetAddr keepPort("127.0.0.1", 9);
    EXPECT_EQ(keepPort.SetIpAddrBySock(reinterpret_cast<const sockaddr*>(&sa6), sizeof(sa6)), CM_OK);
    EXPECT_EQ(keepPort.GetType(), AF_INET6);
    EXPECT_EQ(keepPort.GetSize(), 28);
    EXPECT_EQ(keepPort.GetPort(), 9);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(keepPort.GetPtr())->sin6_port, htons(9));
    EXPECT_EQ(keepPort.GetIpDisplayName(), "::1");

    CCmInetAddr takePort("127.0.0.1", 9);
    EXPECT_EQ(takePort.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&sa6), sizeof(sa6)), CM_OK);
    EXPECT_EQ(takePort.GetPort(), 5060);

    // SetPort on an IPv6 address moves the IPv6 port field only.
    takePort.SetPort(7000);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(takePort.GetPtr())->sin6_port, htons(7000));
    takePort.SetType(AF_INET);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(takePort.GetPtr())->sin_port, htons(9));

    // An address made IPv6 from a socket name is IPv4 again once set from
    // IPv4 text: its pointer names the new address, not the old IPv6 one.
    CCmInetAddr again;
    ASSERT_EQ(again.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&sa6), sizeof(sa6)), CM_OK);
    ASSERT_EQ(again.GetType(), AF_INET6);
    ASSERT_EQ(again.Set("10.0.0.1", 80), CM_OK);
    EXPECT_EQ(again.GetType(), AF_INET);
    const sockaddr_in* in4 = reinterpret_cast<const sockaddr_in*>(again.GetPtr());
    EXPECT_EQ(in4->sin_family, AF_INET);
    EXPECT_EQ(in4->sin_port, htons(80));
    EXPECT_EQ(ntohl(in4->sin_addr.s_addr), 0x0A000001u);

    // A name longer than the family's socket address is refused untouched.
    CCmInetAddr untouched("10.1.1.1", 1);
    sockaddr_storage big = {};
    big.ss_family = AF_INET;
    EXPECT_EQ(untouched.SetIpAddrBySock(reinterpret_cast<const sockaddr*>(&big), sizeof(big)), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(untouched.GetIpDisplayName(), "10.1.1.1");
    EXPECT_EQ(untouched.SetIpAddrBySock(nullptr, 16), CM_ERROR_FAILURE);
}

TEST(CmInetAddr, ComparisonsAndCopies)
{
    CCmInetAddr a("10.0.0.1", 80), samePlace("10.0.0.1", 80), otherPort("10.0.0.1", 81), otherHost("10.0.0.2", 80);
    EXPECT_TRUE(a == samePlace);
    EXPECT_FALSE(a == otherPort);
    EXPECT_FALSE(a == otherHost);

    // An IPv6 address whose stale IPv4 part looks the same is not equal.
    CCmInetAddr any80(nullptr, 80), six(nullptr, 80);
    const sockaddr_in6 sa6 = Loopback6(80);
    six.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&sa6), sizeof(sa6));
    EXPECT_FALSE(any80 == six);
    EXPECT_FALSE(six == any80);

    std::vector<CCmInetAddr> sorted = {otherHost, six, otherPort, a};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(sorted[0] == a);
    EXPECT_TRUE(sorted[1] == otherPort);
    EXPECT_TRUE(sorted[2] == otherHost);
    EXPECT_TRUE(sorted[3] == six);

    CCmInetAddr withData("10.9.8.7", 1);
    withData.SetUserData("room 7");
    withData.Lock();
    CCmInetAddr copy(withData);
    EXPECT_TRUE(copy == withData);
    EXPECT_EQ(copy.GetUserData(), "room 7");
    EXPECT_TRUE(copy.IsLock());
    CCmInetAddr assigned;
    assigned = six;
    EXPECT_TRUE(assigned == six);
    EXPECT_EQ(assigned.GetIpDisplayName(), "::1");
    const CCmInetAddr& self = assigned;
    assigned = self;
    EXPECT_TRUE(assigned == six);
}

}  // namespace
