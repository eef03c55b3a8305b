// The point-to-point connection against real peers on 127.0.0.1: plain
// sockets and socat echoing through cat.
#include <gtest/gtest.h>

#include "docshare/common/net/P2PSocketConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

const uint32_t kLoopback = P2PNetAddr(INADDR_LOOPBACK);

// A plain socket bound to a port the kernel chose; held until destroyed.
struct HeldPort {
    int fd = -1;
    uint16_t port = 0;
    explicit HeldPort(bool listening)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        socklen_t len = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        if (listening) {
            EXPECT_EQ(0, listen(fd, 5));
        }
    }
    ~HeldPort() { close(fd); }
};

// Starts the connection listening on a port the kernel just gave out and
// answers that port (0 when it cannot). Another program may take the port
// between its release and the connection's bind; a few ports are tried.
uint16_t ListenOnAFreePort(CP2PSocketConnection& server)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        uint16_t port = HeldPort(false).port;
        if (server.Listen(kLoopback, P2PNetPort(port)) == P2P_OK)
            return port;
    }
    return 0;
}

int ConnectPlain(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
    return fd;
}

// Waits for the accepting side: polled with a deadline, the object keeps
// its listening descriptor to itself.
int AcceptWithin(CP2PSocketConnection& c, int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int fd = c.CheckIncomingConnection();
        if (fd != -1 || std::chrono::steady_clock::now() > end)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ReadableWithin(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

} // namespace

TEST(P2PSocketConnection, WithoutConnectionEverythingAnswersNothing)
{
    CP2PSocketConnection c;
    uint8_t buf[4] = {};
    EXPECT_FALSE(c.IsConnected());
    EXPECT_FALSE(c.IsListening());
    EXPECT_EQ(-1, c.GetConnectionSocket());
    EXPECT_EQ(0, c.Read(buf, sizeof buf));
    EXPECT_EQ(0, c.Write(buf, sizeof buf));
    EXPECT_EQ(0, c.GetReadableSize());
    EXPECT_EQ(-1, c.CheckIncomingConnection());
    EXPECT_EQ(0, c.Disconnect());
}

TEST(P2PSocketConnection, ListenOnAHeldPortFailsAndLeavesNothingOpen)
{
    HeldPort held(true);
    CP2PSocketConnection c;
    EXPECT_EQ(P2P_ERR_BIND_CONNECT, c.Listen(kLoopback, P2PNetPort(held.port)));
    EXPECT_FALSE(c.IsListening());
    EXPECT_FALSE(c.IsConnected());
}

TEST(P2PSocketConnection, ConnectToAClosedPortFails)
{
    CP2PSocketConnection c;
    HeldPort closed(false); // bound, never listening: it refuses
    EXPECT_EQ(P2P_ERR_BIND_CONNECT, c.Connect(kLoopback, P2PNetPort(closed.port)));
    EXPECT_FALSE(c.IsConnected());
}

TEST(P2PSocketConnection, OnePeerIsKeptASecondIsClosedAtOnce)
{
    CP2PSocketConnection server;
    uint16_t port = ListenOnAFreePort(server);
    ASSERT_NE(0, port);
    EXPECT_TRUE(server.IsListening());
    EXPECT_EQ(-1, server.CheckIncomingConnection()); // nobody yet: does not block

    int first = ConnectPlain(port);
    int fd = AcceptWithin(server, 10);
    ASSERT_NE(-1, fd);
    EXPECT_EQ(fd, server.GetConnectionSocket());
    EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);

    int second = ConnectPlain(port);
    EXPECT_EQ(-1, AcceptWithin(server, 0));
    // The newcomer sees the end of the stream once it is taken and closed.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char c = 0;
    ssize_t got = 1;
    while (std::chrono::steady_clock::now() < end) {
        server.CheckIncomingConnection();
        if (ReadableWithin(second, 20)) {
            got = recv(second, &c, 1, 0);
            break;
        }
    }
    EXPECT_EQ(0, got);

    // The first one still talks both ways.
    ASSERT_EQ(3, send(first, "abc", 3, 0));
    ASSERT_TRUE(ReadableWithin(fd, 10000));
    EXPECT_EQ(3, server.GetReadableSize());
    uint8_t buf[8] = {};
    EXPECT_EQ(3, server.Read(buf, sizeof buf));
    EXPECT_EQ(0, std::memcmp(buf, "abc", 3));
    EXPECT_EQ(2, server.Write("xy", 2));
    ASSERT_TRUE(ReadableWithin(first, 10000));
    EXPECT_EQ(2, recv(first, buf, sizeof buf, 0));

    // The peer leaving reads as 0; writing to it fails without SIGPIPE.
    close(first);
    ASSERT_TRUE(ReadableWithin(fd, 10000));
    EXPECT_EQ(0, server.Read(buf, sizeof buf));
    long written = 1;
    for (int i = 0; i < 100 && written != 0; ++i)
        written = server.Write("z", 1);
    EXPECT_EQ(0, written);

    EXPECT_EQ(0, server.Disconnect());
    EXPECT_FALSE(server.IsConnected());
    EXPECT_FALSE(server.IsListening());
    close(second);
}

// socat connects to us and echoes through cat.
TEST(P2PSocketConnection, EchoThroughSocat)
{
    CP2PSocketConnection server;
    uint16_t port = ListenOnAFreePort(server);
    ASSERT_NE(0, port);
    std::string target = "TCP:127.0.0.1:" + std::to_string(port);
    pid_t pid = fork();
    if (pid == 0) {
        execlp("socat", "socat", target.c_str(), "EXEC:cat", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int fd = AcceptWithin(server, 20);
    ASSERT_NE(-1, fd);
    const char msg[] = "hello over loopback";
    EXPECT_EQ(static_cast<long>(sizeof msg), server.Write(msg, sizeof msg));
    std::string back;
    while (back.size() < sizeof msg && ReadableWithin(fd, 10000)) {
        uint8_t buf[64];
        long n = server.Read(buf, sizeof buf);
        if (n == 0)
            break;
        back.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    EXPECT_EQ(std::string(msg, sizeof msg), back);
    server.Disconnect();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
}

// Our Connect against our Listen, the way two local processes meet. Both
// the listening and the connecting socket are closed on exec: a program the
// host starts later holds neither the port nor the peer.
TEST(P2PSocketConnection, ConnectReachesListen)
{
    CP2PSocketConnection server, client;
    uint16_t port = ListenOnAFreePort(server);
    ASSERT_NE(0, port);
    ASSERT_EQ(P2P_OK, client.Connect(kLoopback, P2PNetPort(port)));
    EXPECT_TRUE(client.IsConnected());
    for (int socketFd : {server.GetListeningSocket(), client.GetConnectionSocket()})
        EXPECT_NE(0, fcntl(socketFd, F_GETFD) & FD_CLOEXEC) << socketFd;
    int fd = AcceptWithin(server, 10);
    ASSERT_NE(-1, fd);
    EXPECT_EQ(4, client.Write("ping", 4));
    ASSERT_TRUE(ReadableWithin(fd, 10000));
    uint8_t buf[4];
    EXPECT_EQ(4, server.Read(buf, 4));
    // Listen again drops what was open.
    ASSERT_EQ(P2P_OK, server.Listen(kLoopback, P2PNetPort(port)));
    EXPECT_FALSE(server.IsConnected());
}
