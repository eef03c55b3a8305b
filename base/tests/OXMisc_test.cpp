// Tick count, sleep, socket calls, Base64 and the executable name.
#include "base/OXBase64.h"
#include "base/OXProcess.h"
#include "base/OXSocket.h"
#include "base/OXTick.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A clock the tests move by hand.
timeval g_fakeNow;

void FakeNow(timeval* ptv)
{
    *ptv = g_fakeNow;
}

void SetFakeNow(long sec, long usec)
{
    g_fakeNow.tv_sec = sec;
    g_fakeNow.tv_usec = usec;
}

TEST(OXTickTest, FirstCallStartsNearZeroAndGoesOn)
{
    const uint32_t dwFirst = GetTickCount();
    EXPECT_LT(dwFirst, 1000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t dwLater = GetTickCount();
    EXPECT_GE(CalcSequenceDistance(dwFirst, dwLater), 20u);
    EXPECT_LT(CalcSequenceDistance(dwFirst, dwLater), 2000u);
}

TEST(OXTickTest, BorrowsASecondWhenMicrosecondsAreSmaller)
{
    COXTickCounter counter(FakeNow);
    SetFakeNow(10, 900000);
    EXPECT_EQ(counter.Tick(), 0u);
    SetFakeNow(12, 100000);
    EXPECT_EQ(counter.Tick(), 1200u);
}

TEST(OXTickTest, RebaseGoesOnFromTheLastValue)
{
    COXTickCounter counter(FakeNow);
    SetFakeNow(1000, 0);
    counter.Tick();
    SetFakeNow(1000 + 2147482, 500000);
    EXPECT_EQ(counter.Tick(), 2147482500u);
    // One more second passes the limit: the count goes on from the latest
    // value, which is above 2147479999, so it starts over at 0.
    SetFakeNow(1000 + 2147483, 0);
    EXPECT_EQ(counter.Tick(), 0u);
    SetFakeNow(1000 + 2147483, 250000);
    EXPECT_EQ(counter.Tick(), 250u);
}

TEST(OXTickTest, RebaseCarriesASmallCountAndSurvivesAClockSetBack)
{
    COXTickCounter counter(FakeNow);
    SetFakeNow(5000, 0);
    counter.Tick();
    SetFakeNow(5003, 0);
    EXPECT_EQ(counter.Tick(), 3000u);
    // The clock is set back below the origin: no huge jump.
    SetFakeNow(4000, 0);
    EXPECT_EQ(counter.Tick(), 3000u);
    SetFakeNow(4001, 0);
    EXPECT_EQ(counter.Tick(), 4000u);

    // Set back by less than a second, within the origin's second: the count
    // stays, it does not wrap to just under 2^32.
    COXTickCounter fine(FakeNow);
    SetFakeNow(10, 900000);
    EXPECT_EQ(fine.Tick(), 0u);
    SetFakeNow(10, 500000);
    EXPECT_EQ(fine.Tick(), 0u);
    SetFakeNow(10, 600000);
    EXPECT_EQ(fine.Tick(), 100u);
}

TEST(OXTickTest, SequenceDistanceAcrossTheWrap)
{
    EXPECT_EQ(CalcSequenceDistance(0xFFFFFF00u, 16), 272u);
    EXPECT_EQ(CalcSequenceDistance(5, 5), 0u);
}

void OnAlarm(int) {}

TEST(OXSleepTest, SplitsTheRequestAndSleepsThroughSignals)
{
    timespec req = OXSleepRequest(1500);
    EXPECT_EQ(req.tv_sec, 1);
    EXPECT_EQ(req.tv_nsec, 500000000);

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = OnAlarm;
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    pthread_t self = pthread_self();
    std::thread interrupter([self] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pthread_kill(self, SIGUSR1);
        }
    });
    auto start = std::chrono::steady_clock::now();
    Sleep(120);
    auto elapsed = std::chrono::steady_clock::now() - start;
    interrupter.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(elapsed, std::chrono::milliseconds(120));
}

// A clock whose sleep calls follow a script: each step fails with its
// errno (leaving its remaining time) or, with errno 0, succeeds.
struct SleepStep {
    int nErrno;
    timespec remaining;
};
std::vector<SleepStep> g_sleepScript;
std::vector<timespec> g_sleepRequests;
std::vector<int> g_sleepFailures;

int ScriptedNanosleep(const timespec* pRequest, timespec* pRemaining)
{
    g_sleepRequests.push_back(*pRequest);
    const SleepStep step = g_sleepScript.at(g_sleepRequests.size() - 1);
    if (step.nErrno == 0)
        return 0;
    *pRemaining = step.remaining;
    errno = step.nErrno;
    return -1;
}

TEST(OXSleepTest, AFailureOtherThanASignalIsReportedAndTheSameTimeAskedAgain)
{
    g_sleepScript = {{EINVAL, {9, 9}}, {EINTR, {0, 250000000}}, {EFAULT, {7, 7}}, {0, {0, 0}}};
    g_sleepRequests.clear();
    g_sleepFailures.clear();
    OXSleep(1500, [](int nErrno) { g_sleepFailures.push_back(nErrno); }, ScriptedNanosleep);

    const std::vector<int> kFailures = {EINVAL, EFAULT};
    EXPECT_EQ(g_sleepFailures, kFailures);
    ASSERT_EQ(g_sleepRequests.size(), 4u);
    const long kNanos[] = {500000000, 500000000, 250000000, 250000000};
    const time_t kSeconds[] = {1, 1, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_sleepRequests[i].tv_sec, kSeconds[i]);
        EXPECT_EQ(g_sleepRequests[i].tv_nsec, kNanos[i]);
    }
}

class OXSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0); }
    void TearDown() override
    {
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    int m_fds[2] = {-1, -1};
};

TEST_F(OXSocketTest, SendAndReceive)
{
    EXPECT_EQ(SockSend(m_fds[0], "hello", 5, 0), 5);
    OXDWORD dwPending = 99;
    EXPECT_EQ(SockIOCtl(m_fds[1], FIONREAD, &dwPending), 0);
    EXPECT_EQ(dwPending, 5u);
    char buf[16] = {};
    EXPECT_EQ(SockRecv(m_fds[1], buf, sizeof(buf), 0), 5);
    EXPECT_STREQ(buf, "hello");
}

TEST_F(OXSocketTest, NothingWaitingAndPeerClosedAreTold)
{
    ASSERT_EQ(fcntl(m_fds[1], F_SETFL, O_NONBLOCK), 0);
    char buf[4];
    EXPECT_EQ(SockRecv(m_fds[1], buf, sizeof(buf), 0), OX_SOCK_WOULD_BLOCK);
    close(m_fds[0]);
    m_fds[0] = -1;
    EXPECT_EQ(SockRecv(m_fds[1], buf, sizeof(buf), 0), 0);
    // A closed pipe fails without a line; MSG_NOSIGNAL keeps SIGPIPE away.
    EXPECT_EQ(SockSend(m_fds[1], "x", 1, MSG_NOSIGNAL), -1);
}

// A negative size is refused before the system call: taken as a size_t it
// would let the kernel write or read past the caller's buffer, as far as the
// data waiting or the room in the socket reaches.
TEST_F(OXSocketTest, NegativeSizesAreRefusedAndMoveNoBytes)
{
    ASSERT_EQ(fcntl(m_fds[0], F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(fcntl(m_fds[1], F_SETFL, O_NONBLOCK), 0);
    struct Case {
        const char* name;
        bool bSend;
        int nSize;
    } const kCases[] = {
        {"receive, -1", false, -1},
        {"receive, the least int", false, INT_MIN},
        {"send, -1", true, -1},
    };
    // Mapped well past what one send takes, so that a send of a size taken
    // as huge copies only bytes of this buffer.
    std::vector<char> large(4 << 20, 'z');
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SockSend(m_fds[0], "hello", 5, 0), 5);
        if (c.bSend)
            EXPECT_EQ(SockSend(m_fds[0], large.data(), c.nSize, 0), -1);
        else
            EXPECT_EQ(SockRecv(m_fds[1], large.data(), c.nSize, 0), -1);
        // Only the five bytes sent before are waiting, untouched.
        char buf[16] = {};
        EXPECT_EQ(SockRecv(m_fds[1], buf, sizeof(buf), 0), 5);
        EXPECT_STREQ(buf, "hello");
        EXPECT_EQ(SockRecv(m_fds[1], buf, sizeof(buf), 0), OX_SOCK_WOULD_BLOCK);
    }
}

std::atomic<int> g_nInterruptions{0};

void CountInterruption(int)
{
    g_nInterruptions.fetch_add(1);
}

// Whether a thread of this process waits in the system call numbered nr.
bool BlockedIn(pid_t tid, long nr)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long current = -1;
    return static_cast<bool>(in >> current) && current == nr;
}

// A receive interrupted by a signal, more often than any fixed count of
// tries, goes on receiving and returns the data that came at last.
TEST_F(OXSocketTest, ReceivingGoesOnThroughEveryInterruption)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = CountInterruption;  // no SA_RESTART: recv fails with EINTR
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    g_nInterruptions = 0;
    std::atomic<pid_t> tid{0};
    int nReceived = 0;
    char buf[16] = {};
    std::thread receiver([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        nReceived = SockRecv(m_fds[1], buf, sizeof(buf), 0);
    });
    ASSERT_TRUE(OXTestEventually([&] { return tid.load() != 0; }));
    constexpr int kInterruptions = 6;
    for (int i = 1; i <= kInterruptions; ++i) {
        ASSERT_TRUE(OXTestEventually([&] { return BlockedIn(tid, SYS_recvfrom); })) << i;
        pthread_kill(receiver.native_handle(), SIGUSR1);
        ASSERT_TRUE(OXTestEventually([&] { return g_nInterruptions.load() == i; })) << i;
    }
    ASSERT_TRUE(OXTestEventually([&] { return BlockedIn(tid, SYS_recvfrom); }));
    EXPECT_EQ(SockSend(m_fds[0], "hello", 5, 0), 5);
    receiver.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(nReceived, 5);
    EXPECT_STREQ(buf, "hello");
}

TEST_F(OXSocketTest, FailuresGiveMinusOneAndIoctlClearsTheValue)
{
    char buf[4];
    EXPECT_EQ(SockRecv(-1, buf, sizeof(buf), 0), -1);
    EXPECT_EQ(SockSend(-1, buf, sizeof(buf), 0), -1);
    int fdFile = open("/dev/null", O_RDONLY);
    ASSERT_GE(fdFile, 0);
    EXPECT_EQ(SockRecv(fdFile, buf, sizeof(buf), 0), -1);
    close(fdFile);
    OXDWORD dwValue = 77;
    EXPECT_EQ(SockIOCtl(-1, FIONREAD, &dwValue), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(dwValue, 0u);
    EXPECT_EQ(SockIOCtl(m_fds[0], 0x7FFF, &dwValue), -1);  // no such request
}

std::string Encode(const std::vector<uint8_t>& data)
{
    std::vector<unsigned char> in(data.begin(), data.end());
    std::vector<unsigned char> out(XBase64CalcEncodeBufSize(in.data(), static_cast<uint32_t>(in.size())));
    uint32_t n = XBase64Encode(in.data(), static_cast<uint32_t>(in.size()), out.data(),
                               static_cast<uint32_t>(out.size()));
    return std::string(out.begin(), out.begin() + n);
}

TEST(OXBase64Test, MatchesPythonForEveryLengthUpTo100)
{
    std::mt19937 rng(20240501);
    std::vector<std::vector<uint8_t>> inputs;
    std::string lines;
    for (size_t len = 0; len <= 100; ++len) {
        std::vector<uint8_t> data(len);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
        lines += OXTestHex(data.data(), data.size()) + "\n";
        inputs.push_back(std::move(data));
    }
    const std::string path = OXTestHome() + "/base64.txt";
    ASSERT_TRUE(OXTestWriteFile(path, lines.data(), lines.size()));
    std::string out;
    ASSERT_EQ(OXTestRun("python3 " + OXTestScript("oxbase_vectors.py") + " base64 " + path, &out), 0);

    std::istringstream expected(out);
    for (const auto& data : inputs) {
        SCOPED_TRACE(data.size());
        std::string line;
        ASSERT_TRUE(std::getline(expected, line));
        EXPECT_EQ(Encode(data), line);

        // Decoding Python's text gives the data back in a buffer of exactly
        // its size, so any write past it would be caught.
        std::unique_ptr<unsigned char[]> decoded(new unsigned char[data.size() + 1]);
        uint32_t n = XBase64Decode(reinterpret_cast<unsigned char*>(line.data()), static_cast<uint32_t>(line.size()),
                                   decoded.get(), static_cast<uint32_t>(data.size()));
        ASSERT_EQ(n, data.size());
        EXPECT_EQ(std::vector<uint8_t>(decoded.get(), decoded.get() + n), data);
    }
}

TEST(OXBase64Test, EncodeSizesAndShortBuffer)
{
    unsigned char data[3] = {'a', 'b', 'c'};
    EXPECT_EQ(XBase64CalcEncodeBufSize(data, 3), 8u);
    EXPECT_EQ(XBase64CalcEncodeBufSize(data, 0), 4u);
    unsigned char out[8];
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(XBase64Encode(data, 3, out, 7), 0u);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(XBase64Encode(nullptr, 3, out, 8), 0u);
}

TEST(OXBase64Test, DecodeGroups)
{
    struct Case {
        const char* name;
        const char* text;
        uint32_t count;
        std::vector<uint8_t> written;  // what lands in a 3-byte-per-group buffer
    } const kCases[] = {
        {"two pads", "QQ==", 1, {'A', 0, 0}},
        {"one pad", "QUI=", 2, {'A', 'B', 0}},
        {"full", "QUJD", 3, {'A', 'B', 'C'}},
        {"pad then group", "QQ==QUJD", 4, {'A', 'A', 'B', 'C', 0xEE, 0xEE}},
        {"outside alphabet is 0", "!!!!", 3, {0, 0, 0}},
        {"partial group ignored", "QUJDQQ", 3, {'A', 'B', 'C'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> text(c.text, c.text + std::strlen(c.text));
        std::vector<unsigned char> out(c.written.size(), 0xEE);
        EXPECT_EQ(XBase64Decode(text.data(), static_cast<uint32_t>(text.size()), out.data(),
                                static_cast<uint32_t>(out.size())),
                  c.count);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.written);
    }
}

TEST(OXBase64Test, DecodeRefusesAShortBuffer)
{
    unsigned char text[] = "QUJDREVG";
    unsigned char out[5];
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(XBase64Decode(text, 8, out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], 0xEE);
}

TEST(OXProcessTest, ExecutableNameIsThisProgram)
{
    std::string name = getexecname();
    EXPECT_NE(name.find("base_misc_tests"), std::string::npos) << name;
    EXPECT_EQ(getexecname(), getexecname());
}

}  // namespace
