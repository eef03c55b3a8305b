// The extension's link over real loopback sockets: the port range, one
// peer only, packets written in random pieces arriving whole and in order,
// a length of 0 closing the link, the output stream reaching the peer, and
// the link dialling a listener itself.
// gtest before the X11 headers the trace brings (None).
#include <gtest/gtest.h>

#include "appshare/host/XhConnection.h"
#include "appshare/common/AsTrace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

using appshare::CXRelayConnection;
typedef std::vector<uint8_t> Bytes;

struct Sink : appshare::IXRelayConnectionSink {
    int connections = 0;
    int reopens = 0;
    std::vector<Bytes> packets;
    int XcHandleXRelayConnection() override { return ++connections, 0; }
    int XcHandleXRelayPdu(const uint8_t* p, uint32_t n, int priority) override
    {
        EXPECT_EQ(3, priority);
        packets.emplace_back(p, p + n);
        return 0;
    }
    void XcHandleXRelayReopenConnection() override { ++reopens; }
};

int Dial(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Serves the link until done() holds, waiting on the listening and
// connected sockets rather than sleeping; false after 20 s.
template <typename F>
bool ServeUntil(CXRelayConnection& link, F done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        link.OnIdle();
        ::poll(nullptr, 0, 1);
    }
    return true;
}

// True when the peer sees its connection closed within the wait (ms).
bool ClosedByPeer(int fd, int wait = 20000)
{
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, wait) != 1)
        return false;
    char c;
    return recv(fd, &c, 1, 0) == 0;
}

Bytes Packet(int32_t length, uint8_t fill)
{
    Bytes p(size_t(length < 4 ? 4 : length), fill);
    for (int i = 0; i < 4; ++i)
        p[size_t(i)] = uint8_t(uint32_t(length) >> (8 * i));
    return p;
}

TEST(XRelayConnection, ListensOnLoopbackInItsRangeAndTakesOnePeer)
{
    Sink sink;
    CXRelayConnection link(&sink, 32768, 262144);
    ASSERT_EQ(0, link.Listen());
    const int port = link.GetListenedPort();
    EXPECT_GE(port, 6000);
    EXPECT_LT(port, 6200);
    EXPECT_EQ(0x7F000001u, link.GetListenedIP());
    EXPECT_EQ(nullptr, link.GetOutputStream()) << "nothing can be queued before the extension connects";

    const int first = Dial(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(ServeUntil(link, [&] { return sink.connections == 1; }));
    ASSERT_NE(nullptr, link.GetOutputStream());
    const int second = Dial(port);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(ServeUntil(link, [&] { return ClosedByPeer(second, 0); })) << "a second peer is closed at once";
    EXPECT_EQ(1, sink.connections);

    // The output stream reaches the peer.
    const char hello[] = "hello";
    link.GetOutputStream()->Write(hello, 5);
    link.OnIdle();
    char got[5] = {};
    size_t have = 0;
    while (have < 5) {
        pollfd p = {first, POLLIN, 0};
        ASSERT_EQ(1, ::poll(&p, 1, 20000));
        const ssize_t n = recv(first, got + have, 5 - have, 0);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    EXPECT_EQ(0, std::memcmp(got, hello, 5));
    EXPECT_EQ(0, link.GetOutputStream()->GetBufferSize());
    // A length of 3 is a packet of 3 bytes (inside its length field).
    const uint8_t shortPacket[] = {3, 0, 0, 0, 0};
    ASSERT_EQ(5, send(first, shortPacket, 5, 0));
    ASSERT_TRUE(ServeUntil(link, [&] { return !sink.packets.empty(); }));
    EXPECT_EQ((Bytes{3, 0, 0}), sink.packets[0]);
    EXPECT_TRUE(link.IsConnected());
    close(first);
    close(second);

    // A repeated listen moves on to the next port and asks for a reopen.
    link.ReListen();
    EXPECT_EQ(1, sink.reopens);
    // (Another listener may hold the next port: listeners started in the
    // same second start on the same one.)
    EXPECT_NE(port, link.GetListenedPort());
    EXPECT_GE(link.GetListenedPort(), 6000);
    EXPECT_LT(link.GetListenedPort(), 6200);
}

TEST(XRelayConnection, StartPortsComeFromTheSecondOfTheDay)
{
    Sink sink;
    CXRelayConnection link(&sink, 64, 64);
    // The generator seeded with the seconds since midnight UTC (asked again
    // should the second pass meanwhile).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int seed = CXRelayConnection::GetSeedOfTime();
        const int port = link.GetListenPort();
        srand(unsigned(seed));
        const int expected = 6001 + rand() % 200;
        if (CXRelayConnection::GetSeedOfTime() != seed)
            continue;
        EXPECT_EQ(expected, port);
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 86400);
        break;
    }
    CXRelayConnection a(&sink, 64, 64), b(&sink, 64, 64);
    ASSERT_EQ(0, a.Listen());
    ASSERT_EQ(0, b.Listen());
    EXPECT_NE(a.GetListenedPort(), b.GetListenedPort());
}

// Ports 6000 to 6199 of an address of its own held by the test: after the
// last port comes the first; with all of them taken, Listen fails.
TEST(XRelayConnection, PortsWrapAndAllTakenFails)
{
    constexpr uint32_t kAddress = 0x7F000421;  // 127.0.4.33
    std::vector<int> held;
    auto hold = [&held](int port) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kAddress);
        a.sin_port = htons(uint16_t(port));
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 1) == 0) {
            held.push_back(fd);
            return true;
        }
        if (fd >= 0)
            close(fd);
        return false;
    };
    for (int port = 6001; port < 6200; ++port)
        ASSERT_TRUE(hold(port)) << port;
    Sink sink;
    CXRelayConnection link(&sink, 64, 64);
    link.m_dwListenedIP = kAddress;
    link.m_nListenedPort = 6199;
    EXPECT_EQ(0, link.Listen());
    EXPECT_EQ(6000, link.GetListenedPort()) << "6200 wraps to 6000";
    link.Disconnect();
    ASSERT_TRUE(hold(6000));
    link.m_nListenedPort = 6199;
    EXPECT_EQ(1, link.Listen());
    EXPECT_EQ(0, link.GetListenedPort());
    for (int fd : held)
        close(fd);
}

TEST(XRelayConnection, PacketsWrittenInRandomPiecesArriveWholeInOrder)
{
    Sink sink;
    CXRelayConnection link(&sink, 32768, 262144);
    ASSERT_EQ(0, link.Listen());
    const int fd = Dial(link.GetListenedPort());
    ASSERT_GE(fd, 0);
    std::mt19937 rng(113);
    std::vector<Bytes> sent;
    Bytes wire;
    for (int i = 0; i < 200; ++i) {
        Bytes p = Packet(int32_t(6 + rng() % 5000), uint8_t(i));
        sent.push_back(p);
        wire.insert(wire.end(), p.begin(), p.end());
    }
    size_t at = 0;
    while (at < wire.size()) {
        const size_t n = std::min(wire.size() - at, size_t(1 + rng() % 3000));
        ASSERT_EQ(ssize_t(n), send(fd, wire.data() + at, n, 0));
        at += n;
        link.OnIdle();
    }
    ASSERT_TRUE(ServeUntil(link, [&] { return sink.packets.size() == sent.size(); }));
    EXPECT_EQ(sent, sink.packets);
    EXPECT_EQ(0, link.GetStream().GetBufferSize());
    // Three bytes of a length field stay at the head, no length read; with
    // the fifth byte the length is known and the packet waits for the rest.
    const Bytes next = Packet(9, 0x77);
    ASSERT_EQ(3, send(fd, next.data(), 3, 0));
    ASSERT_TRUE(ServeUntil(link, [&] { return link.GetStream().GetBufferSize() == 3; }));
    EXPECT_EQ(0, link.GetPacketSize());
    ASSERT_EQ(2, send(fd, next.data() + 3, 2, 0));
    ASSERT_TRUE(ServeUntil(link, [&] { return link.GetStream().GetBufferSize() == 5; }));
    EXPECT_EQ(9, link.GetPacketSize());
    ASSERT_EQ(4, send(fd, next.data() + 5, 4, 0));
    ASSERT_TRUE(ServeUntil(link, [&] { return sink.packets.size() == sent.size() + 1; }));
    EXPECT_EQ(next, sink.packets.back());
    EXPECT_EQ(0, link.GetPacketSize());
    close(fd);
}

TEST(XRelayConnection, ALengthOfZeroClosesTheLink)
{
    for (int32_t bad : {0, -5}) {
        Sink sink;
        CXRelayConnection link(&sink, 64, 64);
        ASSERT_EQ(0, link.Listen());
        const int fd = Dial(link.GetListenedPort());
        ASSERT_GE(fd, 0);
        Bytes wire = Packet(6, 1);
        const Bytes tail = {uint8_t(bad), uint8_t(uint32_t(bad) >> 8), uint8_t(uint32_t(bad) >> 16),
                            uint8_t(uint32_t(bad) >> 24), 9, 9};
        wire.insert(wire.end(), tail.begin(), tail.end());
        ASSERT_EQ(ssize_t(wire.size()), send(fd, wire.data(), wire.size(), 0));
        ASSERT_TRUE(ServeUntil(link, [&] { return sink.connections == 1 && !link.IsConnected(); })) << bad;
        EXPECT_EQ(1u, sink.packets.size()) << "the packet before it was delivered";
        EXPECT_TRUE(ClosedByPeer(fd));
        EXPECT_EQ(0, link.GetStream().GetBufferSize());
        close(fd);
    }
}

// A listener of the test's own on a loopback port the system picks.
struct Listener {
    int fd = -1;
    int port = 0;
    explicit Listener(uint32_t hostOrderAddr = INADDR_LOOPBACK, int wantPort = 0)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(wantPort));
        sa.sin_addr.s_addr = htonl(hostOrderAddr);
        socklen_t len = sizeof(sa);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd, 5) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        port = ntohs(sa.sin_port);
    }
    ~Listener()
    {
        if (fd >= 0)
            close(fd);
    }
    // The next peer, its address in network order; -1 after 20 s.
    int Accept(uint32_t* pPeer = nullptr) const
    {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1)
            return -1;
        sockaddr_in sa{};
        socklen_t len = sizeof(sa);
        const int peer = accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
        if (pPeer)
            *pPeer = sa.sin_addr.s_addr;
        return peer;
    }
};

bool ReadAll(int fd, uint8_t* p, size_t n)
{
    size_t have = 0;
    while (have < n) {
        pollfd q = {fd, POLLIN, 0};
        if (::poll(&q, 1, 20000) != 1)
            return false;
        const ssize_t got = recv(fd, p + have, n - have, 0);
        if (got <= 0)
            return false;
        have += size_t(got);
    }
    return true;
}

// Dialling a listener: the address and port given become the listened ones
// (host order); packets come in and the output stream goes out as on an
// accepted link; a port nobody listens on gives 2 and leaves no link.
TEST(XRelayConnection, ConnectDialsTheAddressAndPortGiven)
{
    Sink sink;
    CXRelayConnection link(&sink, 32768, 262144);
    Listener server;
    ASSERT_GE(server.fd, 0);
    ASSERT_EQ(0, link.Connect(htonl(INADDR_LOOPBACK), int(htons(uint16_t(server.port)))));
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(0x7F000001u, link.GetListenedIP());
    EXPECT_EQ(server.port, link.GetListenedPort());
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);

    const Bytes packet = Packet(9, 0x5A);
    ASSERT_EQ(ssize_t(packet.size()), send(peer, packet.data(), packet.size(), 0));
    ASSERT_TRUE(ServeUntil(link, [&] { return sink.packets.size() == 1; }));
    EXPECT_EQ(packet, sink.packets[0]);
    EXPECT_EQ(0, sink.connections) << "dialled, not accepted";
    ASSERT_NE(nullptr, link.GetOutputStream());
    const uint8_t reply[3] = {1, 2, 3};
    link.GetOutputStream()->Write(reply, 3);
    link.OnIdle();
    uint8_t got[3] = {};
    ASSERT_TRUE(ReadAll(peer, got, 3));
    EXPECT_EQ(0, std::memcmp(got, reply, 3));
    close(peer);

    // A port that was just given back has nobody listening.
    int freed = 0;
    {
        Listener gone;
        ASSERT_GE(gone.fd, 0);
        freed = gone.port;
    }
    EXPECT_EQ(2, link.Connect(htonl(INADDR_LOOPBACK), int(htons(uint16_t(freed)))));
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(nullptr, link.GetOutputStream());
}

// The local host address is the first up interface's, else 127.0.0.1; the
// plain Connect dials port 6000 there. A listener of the test's own takes
// the call when port 6000 is free; otherwise whatever listens there does.
TEST(XRelayConnection, ConnectDialsPort6000OfTheLocalHost)
{
    Sink sink;
    CXRelayConnection link(&sink, 64, 64);
    const uint32_t local = appshare::XAsGetLocalIPAddress();
    const uint32_t addr = link.GetLocalHostAddr();
    EXPECT_EQ(local ? local : htonl(INADDR_LOOPBACK), addr);
    Listener server(INADDR_ANY, 6000);
    if (server.fd < 0) {
        EXPECT_EQ(0, link.Connect()) << "port 6000 is held: something listens there";
        return;
    }
    ASSERT_EQ(0, link.Connect());
    uint32_t from = 0;
    const int peer = server.Accept(&from);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(addr, from) << "the call comes from the local host address";
    const Bytes packet = Packet(5, 7);
    ASSERT_EQ(ssize_t(packet.size()), send(peer, packet.data(), packet.size(), 0));
    ASSERT_TRUE(ServeUntil(link, [&] { return sink.packets.size() == 1; }));
    EXPECT_EQ(packet, sink.packets[0]);
    close(peer);
}

}  // namespace
