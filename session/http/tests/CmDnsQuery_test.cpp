// Our DNS answer decoder: names with and without compression, hostile
// packets (self pointers, pointer loops, cut labels, counts past the end,
// unexpected records first), table limits and alignment; then the whole
// lookup against dnsmasq, checked against dig, and against a responder that
// sends hostile answers through the system resolver.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <resolv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "session/http/CmDnsQuery.h"
#include "session/http/tests/CmDnsTestServer.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/transport/tests/CmTestPeer.h"

namespace {

// Before any lookup of the program: short resolver waits.
const int s_nQueryResolverWaits = CmTestShortResolverWaits();

typedef std::vector<uint8_t> Bytes;

// A DNS message under construction.
struct CPacket
{
    Bytes m_Bytes;

    CPacket& Raw(const Bytes& aBytes)
    {
        m_Bytes.insert(m_Bytes.end(), aBytes.begin(), aBytes.end());
        return *this;
    }
    CPacket& U16(unsigned aValue) { return Raw({static_cast<uint8_t>(aValue >> 8), static_cast<uint8_t>(aValue)}); }
    CPacket& Name(const std::string& aDotted)
    {
        size_t start = 0;
        while (start < aDotted.size()) {
            size_t dot = aDotted.find('.', start);
            if (dot == std::string::npos)
                dot = aDotted.size();
            m_Bytes.push_back(static_cast<uint8_t>(dot - start));
            m_Bytes.insert(m_Bytes.end(), aDotted.begin() + start, aDotted.begin() + dot);
            start = dot + 1;
        }
        m_Bytes.push_back(0);
        return *this;
    }
    // One label without the terminating zero.
    CPacket& Label(const std::string& aLabel)
    {
        m_Bytes.push_back(static_cast<uint8_t>(aLabel.size()));
        m_Bytes.insert(m_Bytes.end(), aLabel.begin(), aLabel.end());
        return *this;
    }
    CPacket& Pointer(unsigned aOffset) { return U16(0xC000 | aOffset); }
    // Type, class IN, TTL and data length.
    CPacket& Fixed(unsigned aType, unsigned aDataLen)
    {
        return U16(aType).U16(1).U16(0).U16(60).U16(aDataLen);
    }
    CPacket& A(const Bytes& aAddr) { return Fixed(1, 4).Raw(aAddr); }
};

// Header and one question for aName; the answers follow.
CPacket Answer(const std::string& aName, unsigned aAnswers, unsigned aNs = 0, unsigned aAr = 0,
               unsigned aType = CM_DNS_TYPE_A)
{
    CPacket p;
    p.U16(0x1234).U16(0x8180).U16(1).U16(aAnswers).U16(aNs).U16(aAr).Name(aName).U16(aType).U16(1);
    return p;
}

// Offset of the first answer record of Answer(aName, ...).
size_t FirstRecord(const std::string& aName)
{
    return 12 + aName.size() + 2 + 4;
}

std::string Decode(const Bytes& aPacket, size_t aOffset, int* aResult, size_t aMaxLen = CM_DNS_NAME_MAX)
{
    unsigned char name[CM_DNS_NAME_MAX + 1] = {};
    *aResult = __dns_decodename(aPacket.data(), aOffset, name, aMaxLen, aPacket.data() + aPacket.size());
    return reinterpret_cast<char*>(name);
}

TEST(CmDnsDecodeName, TableOfNames)
{
    struct Case
    {
        const char* name;
        Bytes packet;
        size_t offset;
        int result;
        const char* text;
    } const kCases[] = {
        // 12 filler bytes stand for a header, so pointers have room behind them.
        {"plain name, behind its zero", CPacket().Raw(Bytes(12, 0)).Name("www.example.org").m_Bytes, 12, 12 + 17,
         "www.example.org"},
        {"root name is empty", CPacket().Raw(Bytes(12, 0)).Raw({0}).m_Bytes, 12, 13, ""},
        {"label then pointer: behind the pointer",
         CPacket().Raw(Bytes(12, 0)).Name("example.org").Raw({3, 'w', 'w', 'w'}).Pointer(12).m_Bytes, 25, 31,
         "www.example.org"},
        {"pointer to an empty name keeps the dot",
         CPacket().Raw(Bytes(12, 0)).Raw({0, 3, 'w', 'w', 'w'}).Pointer(12).m_Bytes, 13, 19, "www."},
        {"pointer to itself", CPacket().Raw(Bytes(12, 0)).Pointer(12).m_Bytes, 12, -1, ""},
        {"pointer forward", CPacket().Raw(Bytes(12, 0)).Pointer(14).Raw({0}).m_Bytes, 12, -1, ""},
        {"pointer loop before the name",
         CPacket().Raw(Bytes(8, 0)).Pointer(10).Pointer(8).Pointer(8).m_Bytes, 12, -1, ""},
        {"label cut by the end", CPacket().Raw(Bytes(12, 0)).Raw({10, 'a', 'b', 'c'}).m_Bytes, 12, -1, ""},
        {"label reaching the very end", CPacket().Raw(Bytes(12, 0)).Raw({3, 'a', 'b', 'c'}).m_Bytes, 12, -1, ""},
        {"pointer cut in half", CPacket().Raw(Bytes(12, 0)).Raw({0xC0}).m_Bytes, 12, -1, ""},
        {"offset past the end", CPacket().Raw(Bytes(12, 0)).m_Bytes, 12, -1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        const std::string text = Decode(c.packet, c.offset, &result);
        EXPECT_EQ(result, c.result);
        if (c.result >= 0) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(CmDnsDecodeName, BoundsPointersAndOutput)
{
    // 32 backward pointers in a row are followed, a 33rd is not.
    for (int pointers : {32, 33}) {
        SCOPED_TRACE(pointers);
        CPacket p;
        p.Raw(Bytes(12, 0)).Name("end");
        size_t previous = 12;
        for (int i = 0; i < pointers; ++i) {
            const size_t here = p.m_Bytes.size();
            p.Pointer(static_cast<unsigned>(previous));
            previous = here;
        }
        int result = 0;
        const std::string text = Decode(p.m_Bytes, previous, &result);
        EXPECT_EQ(result, pointers == 32 ? static_cast<int>(previous + 2) : -1);
        if (result >= 0) {
            EXPECT_EQ(text, "end");
        }
    }

    // A name of 17 characters needs an output of 18; shorter gives -1
    // rather than a cut text.
    CPacket p;
    p.Raw(Bytes(12, 0)).Name("abcdefgh.ijklmnop");
    int result = 0;
    EXPECT_EQ(Decode(p.m_Bytes, 12, &result, 18), "abcdefgh.ijklmnop");
    EXPECT_EQ(result, 12 + 19);
    Decode(p.m_Bytes, 12, &result, 17);
    EXPECT_EQ(result, -1);
}

// Decodes aPacket into a result over a buffer starting aMisalign bytes into
// an aligned area.
struct CDecoded
{
    int m_nRet = 0;
    int m_nStatus = -1;
    hostent m_He = {};
    hostent* m_pResult = nullptr;
    alignas(8) char m_szBuf[2048];

    CDecoded(const Bytes& aPacket, int aLookfor = CM_DNS_TYPE_A, size_t aMisalign = 0, size_t aLen = 1024)
    {
        m_nRet = CmDnsDecodeAnswer(aPacket.data(), static_cast<int>(aPacket.size()), &m_He, m_szBuf + aMisalign, aLen,
                                   &m_pResult, &m_nStatus, aLookfor);
    }

    std::vector<std::string> Addresses() const
    {
        std::vector<std::string> out;
        for (char** p = m_He.h_addr_list; p && *p; ++p) {
            char text[INET6_ADDRSTRLEN];
            inet_ntop(m_He.h_addrtype, *p, text, sizeof(text));
            out.push_back(text);
        }
        return out;
    }

    std::vector<std::string> Aliases() const
    {
        std::vector<std::string> out;
        for (char** p = m_He.h_aliases; p && *p; ++p)
            out.push_back(*p);
        return out;
    }
};

TEST(CmDnsDecodeAnswer, CanonicalNameThenTwoAddresses)
{
    const std::string q = "alias.test";
    CPacket p = Answer(q, 3);
    const size_t cnameData = FirstRecord(q) + 2 + 10;
    p.Pointer(12).Fixed(5, 9).Label("target").Pointer(12 + 6);  // "target" and the question's "test"
    p.Pointer(static_cast<unsigned>(cnameData)).A({10, 1, 0, 1});
    p.Pointer(static_cast<unsigned>(cnameData)).A({10, 1, 0, 2});

    for (size_t misalign : {0, 3, 5}) {
        SCOPED_TRACE(misalign);
        CDecoded d(p.m_Bytes, CM_DNS_TYPE_A, misalign);
        ASSERT_EQ(d.m_nRet, 0);
        EXPECT_EQ(d.m_nStatus, CM_DNS_STATUS_OK);
        EXPECT_EQ(d.m_pResult, &d.m_He);
        EXPECT_STREQ(d.m_He.h_name, "target.test");
        EXPECT_EQ(d.Aliases(), std::vector<std::string>({"target.test"}));
        EXPECT_EQ(d.Addresses(), std::vector<std::string>({"10.1.0.1", "10.1.0.2"}));
        EXPECT_EQ(d.m_He.h_addrtype, AF_INET);
        EXPECT_EQ(d.m_He.h_length, 4);
        // The pointer tables sit on 8-byte boundaries wherever the buffer starts.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.m_He.h_addr_list) % 8, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.m_He.h_aliases) % 8, 0u);
    }
}

TEST(CmDnsDecodeAnswer, TablesHoldSevenEntries)
{
    // Nine addresses: the first seven are kept.
    CPacket a = Answer("many.test", 9);
    for (uint8_t i = 1; i <= 9; ++i)
        a.Pointer(12).A({10, 2, 0, i});
    CDecoded d(a.m_Bytes);
    ASSERT_EQ(d.m_nRet, 0);
    EXPECT_EQ(d.Addresses(),
              std::vector<std::string>({"10.2.0.1", "10.2.0.2", "10.2.0.3", "10.2.0.4", "10.2.0.5", "10.2.0.6",
                                        "10.2.0.7"}));
    EXPECT_EQ(d.Aliases().size(), 6u);

    // Nine names: the official one and seven aliases.
    CPacket ptr = Answer("1.0.0.10.in-addr.arpa", 9, 0, 0, CM_DNS_TYPE_PTR);
    for (int i = 1; i <= 9; ++i)
        ptr.Pointer(12).Fixed(CM_DNS_TYPE_PTR, 9).Name("n" + std::to_string(i) + ".test");
    CDecoded names(ptr.m_Bytes, CM_DNS_TYPE_PTR);
    ASSERT_EQ(names.m_nRet, 0);
    EXPECT_STREQ(names.m_He.h_name, "n1.test");
    EXPECT_EQ(names.Aliases(), std::vector<std::string>({"n2.test", "n3.test", "n4.test", "n5.test", "n6.test",
                                                          "n7.test", "n8.test"}));
    EXPECT_TRUE(names.Addresses().empty());
}

// Records of a type other than A and AAAA give their owner name and no address,
// however many data bytes they hold.
TEST(CmDnsDecodeAnswer, OnlyAddressRecordsGiveAddresses)
{
    const unsigned kTxt = 16;
    CPacket p = Answer("txt.test", 1, 0, 0, kTxt);
    p.Pointer(12).Fixed(kTxt, 20).Raw(Bytes(20, 'x'));
    CDecoded d(p.m_Bytes, static_cast<int>(kTxt));
    ASSERT_EQ(d.m_nRet, 0);
    EXPECT_EQ(d.m_nStatus, CM_DNS_STATUS_OK);
    EXPECT_STREQ(d.m_He.h_name, "txt.test");
    EXPECT_TRUE(d.Addresses().empty());
}

TEST(CmDnsDecodeAnswer, HostilePacketsFailCleanly)
{
    const std::string q = "x.test";
    const size_t first = FirstRecord(q);
    struct Case
    {
        const char* name;
        Bytes packet;
        int status;
    } const kCases[] = {
        {"shorter than a header", Bytes(11, 0), CM_DNS_STATUS_HOST_NOT_FOUND},
        {"question runs past the end", [&] {
             Bytes b = Answer(q, 1).m_Bytes;
             b.resize(b.size() - 3);
             return b;
         }(), CM_DNS_STATUS_HOST_NOT_FOUND},
        {"two questions announced, one present", [&] {
             CPacket p = Answer(q, 1);
             p.m_Bytes[5] = 2;
             return p.m_Bytes;
         }(), CM_DNS_STATUS_HOST_NOT_FOUND},
        {"no answers", Answer(q, 0).m_Bytes, CM_DNS_STATUS_NO_DATA},
        {"answers announced, none present", Answer(q, 5).m_Bytes, CM_DNS_STATUS_NO_DATA},
        {"owner name points at itself",
         Answer(q, 1).Pointer(static_cast<unsigned>(first)).A({1, 2, 3, 4}).m_Bytes, CM_DNS_STATUS_NO_DATA},
        {"owner name loops through the header",
         Answer(q, 1, 0xC00A, 0xC008).Pointer(8).A({1, 2, 3, 4}).m_Bytes, CM_DNS_STATUS_NO_DATA},
        {"owner label cut", Answer(q, 1).Raw({0x3F, 'a', 'b', 'c'}).m_Bytes, CM_DNS_STATUS_NO_DATA},
        {"record data past the end", Answer(q, 1).Pointer(12).Fixed(1, 40).Raw({1, 2, 3, 4}).m_Bytes,
         CM_DNS_STATUS_NO_DATA},
        {"address shorter than 4 bytes", Answer(q, 1).Pointer(12).Fixed(1, 2).Raw({1, 2}).m_Bytes,
         CM_DNS_STATUS_NO_DATA},
        {"DNAME before the address",
         Answer(q, 2).Pointer(12).Fixed(39, 2).Pointer(12).Pointer(12).A({1, 2, 3, 4}).m_Bytes, CM_DNS_STATUS_NO_DATA},
        {"canonical name that cannot be decoded",
         Answer(q, 2).Pointer(12).Fixed(5, 2).Pointer(200).Pointer(12).A({1, 2, 3, 4}).m_Bytes, CM_DNS_STATUS_NO_DATA},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CDecoded d(c.packet);
        EXPECT_EQ(d.m_nRet, -1);
        EXPECT_EQ(d.m_nStatus, c.status);
        EXPECT_EQ(d.m_pResult, nullptr);
    }

    // A bad record ends decoding; what came before it stands.
    CPacket kept = Answer(q, 2).Pointer(12).A({1, 2, 3, 4});
    kept.Pointer(static_cast<unsigned>(kept.m_Bytes.size())).A({5, 6, 7, 8});
    CDecoded d(kept.m_Bytes);
    ASSERT_EQ(d.m_nRet, 0);
    EXPECT_EQ(d.Addresses(), std::vector<std::string>({"1.2.3.4"}));
}

TEST(CmDnsDecodeAnswer, BufferTooSmall)
{
    CPacket p = Answer("x.test", 1).Pointer(12).A({1, 2, 3, 4});
    // Not even room for the two tables.
    CDecoded tiny(p.m_Bytes, CM_DNS_TYPE_A, 0, 100);
    EXPECT_EQ(tiny.m_nRet, -1);
    EXPECT_EQ(tiny.m_nStatus, CM_DNS_STATUS_NO_RECOVERY);
    // Tables fit, the record does not.
    CDecoded small(p.m_Bytes, CM_DNS_TYPE_A, 0, 16 * sizeof(char*) + 8);
    EXPECT_EQ(small.m_nRet, -1);
    EXPECT_EQ(small.m_nStatus, CM_DNS_STATUS_NO_RECOVERY);
    CDecoded enough(p.m_Bytes, CM_DNS_TYPE_A, 0, 16 * sizeof(char*) + 12);
    EXPECT_EQ(enough.m_nRet, 0);
}

// The lookup as the IPv4 manager makes it, with the resolver set-up
// pointing at a server of the test's own.
class CmDnsLookup : public ::testing::Test
{
protected:
    void TearDown() override { CmTestUseDnsServer(""); }

    void UseServer(const std::string& aServer) { ASSERT_TRUE(CmTestUseDnsServer(aServer)); }

    struct CResult
    {
        int m_nRet = 0;
        int m_nStatus = -1;
        hostent m_He = {};
        hostent* m_pResult = nullptr;
        alignas(8) char m_szBuf[1024 - sizeof(hostent)];

        std::vector<std::string> Addresses() const
        {
            std::vector<std::string> out;
            for (char** p = m_He.h_addr_list; p && *p; ++p) {
                char text[INET_ADDRSTRLEN];
                inet_ntop(AF_INET, *p, text, sizeof(text));
                out.push_back(text);
            }
            return out;
        }
    };

    static void LookUp(const char* aName, CResult& aResult)
    {
        aResult.m_nRet = gethostbyname_dns_r(aName, &aResult.m_He, aResult.m_szBuf, sizeof(aResult.m_szBuf),
                                             &aResult.m_pResult, &aResult.m_nStatus, CM_DNS_TYPE_A);
    }
};

TEST_F(CmDnsLookup, AnswersAgreeWithDigAndTheHostsDatabaseComesFirst)
{
    CmTestDnsmasq dns;
    std::vector<std::string> options = {"--cname=alias.test,target.test", "--host-record=target.test,10.1.0.1",
                                        "--host-record=target.test,10.1.0.2"};
    for (int i = 1; i <= 9; ++i)
        options.push_back("--host-record=many.test,10.2.0." + std::to_string(i));
    // More than 512 bytes of answer: truncated over UDP, whole over TCP.
    for (int i = 1; i <= 40; ++i)
        options.push_back("--host-record=big.test,10.7.0." + std::to_string(i));
    ASSERT_TRUE(dns.Start(options));
    UseServer(dns.Server());

    CResult alias;
    LookUp("alias.test", alias);
    ASSERT_EQ(alias.m_nRet, 0);
    EXPECT_EQ(alias.m_nStatus, 0);
    EXPECT_STREQ(alias.m_He.h_name, "target.test");
    const std::vector<std::string> got = alias.Addresses();
    const std::vector<std::string> dug = dns.Dig("alias.test");
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), std::set<std::string>({"10.1.0.1", "10.1.0.2"}));
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), std::set<std::string>(dug.begin(), dug.end()));

    // The tables hold seven; more than 512 bytes of answer come over TCP.
    for (const auto& named : {std::make_pair("many.test", 9u), std::make_pair("big.test", 40u)}) {
        SCOPED_TRACE(named.first);
        CResult many;
        LookUp(named.first, many);
        ASSERT_EQ(many.m_nRet, 0);
        const std::vector<std::string> seven = many.Addresses();
        ASSERT_EQ(seven.size(), 7u);
        const std::vector<std::string> all = dns.Dig(named.first);
        EXPECT_EQ(all.size(), named.second);
        for (const std::string& addr : seven)
            EXPECT_NE(std::find(all.begin(), all.end(), addr), all.end()) << addr;
    }

    CResult missing;
    LookUp("nosuch.test", missing);
    EXPECT_EQ(missing.m_nRet, -1);
    EXPECT_EQ(missing.m_nStatus, CM_DNS_STATUS_HOST_NOT_FOUND);

    // "localhost" comes from the hosts database: one address, no query.
    CResult local;
    LookUp("LocalHost", local);
    ASSERT_EQ(local.m_nRet, 0);
    EXPECT_EQ(local.Addresses(), std::vector<std::string>({"127.0.0.1"}));
    ASSERT_TRUE(dns.Sync());
    EXPECT_EQ(dns.Queries("LocalHost"), 0);
    EXPECT_EQ(dns.Queries("localhost"), 0);
    EXPECT_EQ(dns.Queries("alias.test"), 2);  // ours and dig's
    EXPECT_EQ(dns.Queries("big.test"), 3);    // ours over UDP, then TCP, and dig's

    // A name longer than the buffer: status ERANGE, result 1.
    CResult tooLong;
    const std::string longName(sizeof(tooLong.m_szBuf) + 10, 'a');
    LookUp(longName.c_str(), tooLong);
    EXPECT_EQ(tooLong.m_nRet, 1);
    EXPECT_EQ(tooLong.m_nStatus, CM_DNS_STATUS_ERANGE);
}

TEST_F(CmDnsLookup, HostileAnswersThroughTheResolverFailWithoutHarm)
{
    CmTestDnsResponder responder;
    ASSERT_TRUE(responder.Start());
    UseServer(responder.Server());

    for (const char* name : {"selfptr.test", "loop.test", "cut.test", "count.test", "dname.test"}) {
        SCOPED_TRACE(name);
        CResult r;
        LookUp(name, r);
        EXPECT_EQ(r.m_nRet, -1);
        EXPECT_EQ(r.m_nStatus, CM_DNS_STATUS_NO_DATA);
        EXPECT_EQ(r.m_pResult, nullptr);
    }
    CResult slow;
    LookUp("slow.test", slow);
    ASSERT_EQ(slow.m_nRet, 0);
    EXPECT_EQ(slow.Addresses(), std::vector<std::string>({"10.3.0.1"}));
}

TEST_F(CmDnsLookup, TruncatedAnswersAreAskedAgainOverTcpWithinTheQueryBound)
{
    CmTestTruncatingDns dns;
    ASSERT_TRUE(dns.Start());
    UseServer(dns.Server());
    // The resolver's time-out times its attempts bounds a query over UDP to
    // a silent server; the exchange over TCP after a truncated answer (or
    // for a resolver told to use TCP only) gets the same two seconds.
    ASSERT_EQ(s_nQueryResolverWaits, 0);
    ASSERT_EQ(res_init(), 0);
    ASSERT_EQ(_res.retrans * _res.retry, 2) << "RES_OPTIONS was not read";
    constexpr double kBound = 2;
    struct Case
    {
        bool tcpOnly;
        const char* name;
        std::vector<std::string> addresses;  // empty: the lookup fails
        bool bounded;                        // ends at the bound, not at once
        std::vector<std::string> asked;      // what the server saw
    };
    const Case cases[] = {
        {false, "plain.test", {"10.6.0.1"}, false, {"udp plain"}},
        {false, "whole.test", {"10.5.0.1", "10.5.0.2", "10.5.0.3"}, false, {"udp whole", "tcp whole"}},
        // TCP closes: what the truncated answer held.
        {false, "part.test", {"10.4.0.1"}, false, {"udp part", "tcp part"}},
        {false, "closed.test", {}, false, {"udp closed", "tcp closed"}},
        {false, "nx.test", {}, false, {"udp nx", "tcp nx"}},
        {false, "silent.test", {}, true, {"udp silent", "udp silent"}},
        {false, "hold.test", {}, true, {"udp hold", "tcp hold"}},
        // Twenty-odd seconds of answer at a byte a second.
        {false, "trickle.test", {}, true, {"udp trickle", "tcp trickle"}},
        {true, "whole.test", {"10.5.0.1", "10.5.0.2", "10.5.0.3"}, false, {"tcp whole"}},
        {true, "hold.test", {}, true, {"tcp hold"}},
    };
    // Side by side, each on a thread (and so a resolver state) of its own.
    const size_t nCases = sizeof(cases) / sizeof(cases[0]);
    std::vector<CResult> results(nCases);
    std::vector<double> seconds(nCases);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < nCases; ++i) {
        threads.emplace_back([&, i] {
            // The resolver keeps the options its caller set before it
            // starts again ("use-vc" of resolv.conf).
            res_init();
            if (cases[i].tcpOnly)
                _res.options |= RES_USEVC;
            const auto start = std::chrono::steady_clock::now();
            LookUp(cases[i].name, results[i]);
            seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::vector<std::string> expectedAsked;
    for (size_t i = 0; i < nCases; ++i) {
        const Case& c = cases[i];
        const CResult& r = results[i];
        SCOPED_TRACE(std::string(c.name) + (c.tcpOnly ? " over TCP only" : ""));
        EXPECT_LE(seconds[i], kBound + 5);
        if (c.bounded)
            EXPECT_GE(seconds[i], kBound - 0.1);
        else
            EXPECT_LT(seconds[i], kBound - 0.5);
        if (c.addresses.empty()) {
            EXPECT_EQ(r.m_nRet, -1);
            EXPECT_EQ(r.m_nStatus, CM_DNS_STATUS_HOST_NOT_FOUND);
            EXPECT_EQ(r.m_pResult, nullptr);
        } else {
            EXPECT_EQ(r.m_nRet, 0);
            EXPECT_EQ(r.Addresses(), c.addresses);
        }
        expectedAsked.insert(expectedAsked.end(), c.asked.begin(), c.asked.end());
    }
    std::vector<std::string> asked = dns.Queries();
    std::sort(asked.begin(), asked.end());
    std::sort(expectedAsked.begin(), expectedAsked.end());
    EXPECT_EQ(asked, expectedAsked);
}

TEST(CmDnsLookupArgs, NullName)
{
    hostent he = {};
    hostent* pResult = nullptr;
    int status = 7;
    char buf[256];
    EXPECT_EQ(gethostbyname_dns_r(nullptr, &he, buf, sizeof(buf), &pResult, &status, CM_DNS_TYPE_A), 1);
    EXPECT_EQ(status, 7);
}

}  // namespace
