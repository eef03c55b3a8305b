// Tests of the TCP and UDP socket wrappers, the wake-up socket pair and the
// address-family probes, all on the loopback interface.
#include "toolkit/CmSocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmPipe.h"

namespace {

// A listening TCP socket on 127.0.0.1 with a system-chosen port.
struct Listener
{
    CCmSocketTcp sock;
    CCmInetAddr addr;

    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    explicit Listener(const CCmInetAddr& aLocal)
    {
        EXPECT_EQ(sock.Open(TRUE, aLocal), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(sock.GetHandle(), 4), 0);
        // With port 0 the kernel picks the port at bind time. Reading the address back gives the
        // real one, which Connect then uses.
        EXPECT_EQ(sock.GetLocalAddr(addr), 0);
    }

    // Connects a client of the listener's family and accepts it into aServer.
    void Connect(CCmSocketTcp& aClient, CCmSocketTcp& aServer)
    {
        ASSERT_EQ(aClient.Open(FALSE, addr.GetType()), 0);
        // The kernel completes the handshake into the listen queue, so this blocking connect
        // returns before accept is called and one thread can play both sides.
        ASSERT_EQ(::connect(aClient.GetHandle(), addr.GetPtr(), static_cast<socklen_t>(addr.GetSize())), 0)
            << std::strerror(errno);
        const int fd = ::accept(sock.GetHandle(), nullptr, nullptr);
        ASSERT_GE(fd, 0);
        aServer.SetHandle(fd);
    }
};

bool IsNonBlocking(CM_HANDLE aFd)
{
    // Meant for an open descriptor: when fcntl fails it returns -1, which has the O_NONBLOCK bit
    // set too.
    return (::fcntl(aFd, F_GETFL) & O_NONBLOCK) != 0;
}

TEST(CmSocketTcp, LoopbackConnectSendAndHalfClose)
{
    Listener listener(CCmInetAddr("127.0.0.1", 0));
    EXPECT_NE(listener.addr.GetPort(), 0);
    EXPECT_EQ(listener.addr.GetIpDisplayName(), "127.0.0.1");

    CCmSocketTcp client, server;
    listener.Connect(client, server);

    CCmInetAddr clientName, peerName;
    EXPECT_EQ(client.GetLocalAddr(clientName), 0);
    EXPECT_EQ(server.GetRemoteAddr(peerName), 0);
    // The client's own address and the peer address seen by the server are the same end of the
    // connection.
    EXPECT_TRUE(clientName == peerName);

    EXPECT_EQ(client.Send("hello", 5), 5);
    char head[] = "two ";
    char tail[] = "parts";
    // The lengths 4 and 5 leave out the terminating zeros, so 9 bytes are sent.
    const iovec kOut[] = {{head, 4}, {tail, 5}};
    EXPECT_EQ(client.SendV(kOut, 2), 9);

    char buf[32] = {};
    int got = 0;
    // TCP keeps no message borders, so the 5 + 9 = 14 bytes may arrive in pieces of any size. The
    // last byte of the zeroed buffer is never filled and ends the string compared below. An end or
    // error fails the assertion, so the loop cannot spin.
    while (got < 14) {
        const int n = server.Recv(buf + got, sizeof(buf) - 1 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_STREQ(buf, "hellotwo parts");

    // The reader sees the end once the writer half-closes.
    EXPECT_EQ(client.CloseWriter(), 0);
    // Zero is the end of the stream. Just the client's sending side is closed, so the server can
    // still answer.
    EXPECT_EQ(server.Recv(buf, sizeof(buf)), 0);
    EXPECT_EQ(server.Send("back", 4), 4);
    char in1[2], in2[2];
    iovec kIn[] = {{in1, 2}, {in2, 2}};
    EXPECT_EQ(client.RecvV(kIn, 2), 4);
    EXPECT_EQ(std::string(in1, 2) + std::string(in2, 2), "back");

    EXPECT_EQ(client.Close(CM_ERROR_FAILURE), 0);
    EXPECT_EQ(client.GetHandle(), CM_INVALID_HANDLE);
    EXPECT_EQ(client.Close(), 0);  // nothing held
}

TEST(CmSocketTcp, Ipv6LoopbackRemoteAddress)
{
    if (!ipv6_enabled())
        GTEST_SKIP() << "no IPv6 on this machine";
    sockaddr_in6 sa = {};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    CCmInetAddr local;
    local.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    // IPv6 sockets may exist while ::1 is not configured. Trying a bind first skips the test in
    // that case, where the Listener would report failures.
    CCmSocketTcp probe;
    if (probe.Open(TRUE, local) != 0)
        GTEST_SKIP() << "no IPv6 loopback: " << std::strerror(errno);
    probe.Close();

    Listener listener(local);
    CCmSocketTcp client, server;
    listener.Connect(client, server);
    CCmInetAddr peer;
    ASSERT_EQ(client.GetRemoteAddr(peer), 0);
    EXPECT_EQ(peer.GetType(), AF_INET6);
    EXPECT_EQ(peer.GetIpDisplayName(), "::1");
    EXPECT_EQ(peer.GetPort(), listener.addr.GetPort());
    EXPECT_TRUE(peer == listener.addr);
}

TEST(CmSocketTcp, FailedOpenLeavesNothingOpenAndKeepsErrno)
{
    Listener listener(CCmInetAddr("127.0.0.1", 0));
    CCmSocketTcp second;
    // The address is in use, so the failure comes at bind, after a socket has been created. That
    // socket has to be released without the clean-up changing errno.
    EXPECT_EQ(second.Open(FALSE, listener.addr), -1);
    EXPECT_EQ(errno, EADDRINUSE);
    EXPECT_EQ(second.GetHandle(), CM_INVALID_HANDLE);

    // Here creating the socket itself fails, an earlier step than the bind above.
    EXPECT_EQ(second.Open(TRUE, 12345), -1);  // no such family
    EXPECT_EQ(errno, EAFNOSUPPORT);
    EXPECT_EQ(second.GetHandle(), CM_INVALID_HANDLE);
}

TEST(CmSocketUdp, LoopbackDatagrams)
{
    CCmSocketUdp a, b;
    ASSERT_EQ(a.Open(CCmInetAddr("127.0.0.1", 0)), 0);
    ASSERT_EQ(b.Open(CCmInetAddr("127.0.0.1", 0)), 0);
    CCmInetAddr aName, bName;
    ASSERT_EQ(a.GetLocalAddr(aName), 0);
    ASSERT_EQ(b.GetLocalAddr(bName), 0);

    EXPECT_EQ(a.SendTo("ping", 4, bName), 4);
    char part1[] = "po";
    char part2[] = "ng";
    const iovec kOut[] = {{part1, 2}, {part2, 2}};
    // The two buffers travel as one datagram, which is why a single RecvFrom below returns all of
    // "pong".
    EXPECT_EQ(a.SendVTo(kOut, 2, bName), 4);

    char buf[16];
    CCmInetAddr from;
    EXPECT_EQ(b.RecvFrom(buf, sizeof(buf), from), 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_TRUE(from == aName);
    EXPECT_EQ(b.RecvFrom(buf, sizeof(buf), from), 4);
    EXPECT_EQ(std::string(buf, 4), "pong");

    // A datagram socket is bound without address reuse.
    CCmSocketUdp c;
    EXPECT_EQ(c.Open(bName), -1);
    EXPECT_EQ(errno, EADDRINUSE);
}

TEST(CmIPCBase, NonBlockingSwitchAndControl)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();

    CCmSocketUdp s;
    ASSERT_EQ(s.Open(CCmInetAddr("127.0.0.1", 0)), 0);
    EXPECT_EQ(s.Enable(CCmIPCBase::NON_BLOCK), 0);
    // Enabling a mode that is already on succeeds and changes nothing.
    EXPECT_EQ(s.Enable(CCmIPCBase::NON_BLOCK), 0);
    EXPECT_TRUE(IsNonBlocking(s.GetHandle()));

    char buf[4];
    // Nothing has been sent to this socket yet, so a blocking read would hang here; this has to
    // come before the datagram sent below.
    EXPECT_EQ(s.Recv(buf, sizeof(buf)), -1);
    EXPECT_EQ(errno, EAGAIN);

    EXPECT_EQ(s.Disable(CCmIPCBase::NON_BLOCK), 0);
    EXPECT_FALSE(IsNonBlocking(s.GetHandle()));

    // The unknown option's line ends with the value: it names no object.
    const auto endsLine = [&trace](const std::string& aText) {
        for (const TrvTraceRecord& r : trace.Records()) {
            const std::string line(r.text);
            const size_t at = line.find(aText);
            if (at != std::string::npos && line.find_first_not_of("\r\n", at + aText.size()) == std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_EQ(s.Enable(1), -1);
    EXPECT_TRUE(endsLine("CCmIPCBase::Enable, aValue=1"));
    EXPECT_EQ(s.Disable(2), -1);
    EXPECT_TRUE(endsLine("CCmIPCBase::Disable, aValue=2"));

    CCmInetAddr self;
    ASSERT_EQ(s.GetLocalAddr(self), 0);
    ASSERT_EQ(s.SendTo("abc", 3, self), 3);
    int pending = 0;
    // For a datagram socket Linux reports the size of the next datagram, here the 3 bytes the
    // socket sent to itself.
    EXPECT_EQ(s.Control(FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 3);

    CCmSocketUdp closed;
    EXPECT_EQ(closed.Enable(CCmIPCBase::NON_BLOCK), -1);
    EXPECT_EQ(errno, EBADF);
}

int BufferSize(CM_HANDLE aFd, int aOption)
{
    int n = 0;
    socklen_t len = sizeof(n);
    EXPECT_EQ(::getsockopt(aFd, SOL_SOCKET, aOption, &n, &len), 0);
    return n;
}

TEST(CmPipe, OpenCapsBuffersAndCarriesBytes)
{
    // Sizes are compared between pipes because Linux reports twice the size that was set. 100000
    // must give the same as 65535, which shows the cap, and the 4096 pair shows that the requested
    // size has an effect at all.
    CCmPipe capped, max, small;
    ASSERT_EQ(capped.Open(100000), 0);
    ASSERT_EQ(max.Open(65535), 0);
    ASSERT_EQ(small.Open(4096), 0);
    EXPECT_EQ(BufferSize(capped.GetReadHandle(), SO_RCVBUF), BufferSize(max.GetReadHandle(), SO_RCVBUF));
    EXPECT_EQ(BufferSize(capped.GetWriteHandle(), SO_SNDBUF), BufferSize(max.GetWriteHandle(), SO_SNDBUF));
    EXPECT_NE(BufferSize(capped.GetReadHandle(), SO_RCVBUF), BufferSize(small.GetReadHandle(), SO_RCVBUF));

    const char kRecord[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(::write(capped.GetWriteHandle(), kRecord, sizeof(kRecord)), 8);
    char in[8];
    EXPECT_EQ(::read(capped.GetReadHandle(), in, sizeof(in)), 8);
    EXPECT_EQ(std::memcmp(in, kRecord, 8), 0);

    EXPECT_EQ(capped.Close(), 0);
    EXPECT_EQ(capped.GetReadHandle(), CM_INVALID_HANDLE);
    EXPECT_EQ(capped.GetWriteHandle(), CM_INVALID_HANDLE);
    EXPECT_EQ(capped.Close(), 0);

    // Closing an end someone else already closed is reported, not hidden.
    ::close(max.GetWriteHandle());
    EXPECT_EQ(max.Close(), 20001);
    // The handle is cleared although closing it failed, so a later Close cannot hit a descriptor
    // number that has been reused.
    EXPECT_EQ(max.GetWriteHandle(), CM_INVALID_HANDLE);
}

// Descriptors the process has open.
int OpenDescriptors()
{
    int n = 0;
    // F_GETFD fails on a number that is not open, so each success adds one. Descriptors from 4096
    // up are not counted.
    for (int fd = 0; fd < 4096; ++fd)
        n += ::fcntl(fd, F_GETFD) != -1;
    return n;
}

TEST(CmPipe, OpenAgainReplacesThePair)
{
    const int before = OpenDescriptors();
    CCmPipe pipe;
    ASSERT_EQ(pipe.Open(4096), 0);
    EXPECT_EQ(OpenDescriptors(), before + 2);
    ASSERT_EQ(pipe.Open(4096), 0);
    // The first pair must have been closed by the second Open; if it were kept, the count would be
    // before + 4.
    EXPECT_EQ(OpenDescriptors(), before + 2);
    EXPECT_EQ(pipe.Close(), 0);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(CmIpProbe, ProbesOnceAndRemembers)
{
    // -1 stands for not probed yet; the probe replaces it with 0 or 1.
    std::atomic<int> unknown{-1};
    EXPECT_EQ(ip_check(unknown, AF_INET), 1);
    EXPECT_EQ(unknown.load(), 1);

    // A probe of AF_INET would give 1, as just seen, so getting 0 back shows that the stored
    // answer is used.
    std::atomic<int> remembered{0};
    EXPECT_EQ(ip_check(remembered, AF_INET), 0);  // not probed again

    std::atomic<int> bogus{-1};
    EXPECT_EQ(ip_check(bogus, 12345), 0);

    EXPECT_EQ(ipv4_enabled(), 1);
    const int v6 = ipv6_enabled();
    // The shared variable holds the answer after the first call, and the second call must agree
    // with it.
    EXPECT_EQ(cm_ipv6_enabled.load(), v6);
    EXPECT_EQ(ipv6_enabled(), v6);
}

}  // namespace
