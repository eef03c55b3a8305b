// libmedialink as a host loads it, against hostile servers on 127.0.0.1
// (tests/streaming_peer.py): an SSM server that is silent, sends one byte a
// second, sends interim answers for ever or answers with 10 GB (a streaming
// server that closes at DESCRIBE waits the 150 s rejoin interval between
// joins: tests/SessionJoin_test.cpp checks it on the test clock). Each
// streaming session, all run side by side on this (the toolkit's main)
// thread, ends with status 22 within the bound its settings give, its HTTP
// channel with the time-out reason where the answer never came, in bounded
// memory; joined again, each ends the same way. The HTTP answer's bound is
// set short through the settings; the join's waits are the session's own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "session/streaming/StreamingSessionInterface.h"
#include "session/transport/tests/CmTestPeer.h"
#include "session/transport/tests/CmTestPeakMemory.h"
#include "session/transport/tests/CmTestSettingsHome.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kTicket[] = "VGlja2V0";
// The settings of the run: one second for an HTTP answer (head and body) and a
// body's idle time. The session rejoins after 10 to 19 s (the SSM answer's
// wait too, which the channel's own bound, armed first, comes before); four
// SSM requests without a stream before it gives up.
const char kSettings[] = "[Http]\nAnswerWaitSeconds=1\nBodyIdleSeconds=1\n";
// The documented bound of a join against a server that never lets it come
// to a stream: each of the four attempts waits at most the longest rejoin
// wait for its answer, and its expiry is the rejoin.
constexpr double kRejoinWaitSeconds = 19;
constexpr double kBoundSeconds = 4 * kRejoinWaitSeconds;


// Keeps the notices and when the join failed.
class CHostileHost : public IStreamingSessionSink
{
public:
    int OnJoinSession(int iResultCode) override { return Note("join " + std::to_string(iResultCode)); }
    int OnLeaveSession(int iReason) override { return Note("leave " + std::to_string(iReason)); }
    int OnSessionStatus(int iStatus) override
    {
        if (iStatus == 22)
            m_Failed = Clock::now();
        return Note("status " + std::to_string(iStatus));
    }
    int OnDataIndication(LPBYTE, DWORD) override { return 0; }
    int OnConnectionIndication(int iType) override { return Note("connection " + std::to_string(iType)); }

    size_t Count(const std::string& aNote)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        size_t n = 0;
        for (const std::string& note : m_Notes)
            n += note == aNote;
        return n;
    }
    std::vector<std::string> Notes()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Notes;
    }

    Clock::time_point m_Joined;
    Clock::time_point m_Failed;

private:
    int Note(const std::string& aNote)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Notes.push_back(aNote);
        return 0;
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Notes;
};

struct Case
{
    const char* ssm;
    const char* rtsp;
    // A trace line of each SSM request's end; empty: nothing to look for.
    const char* channelEnd;
};

// The SSM channel's time-out reason, and the bound on the SSM answer's body.
const char kTimedOut[] = "CSSMConnector::OnDisconnect(),reason = 20006";
const char kTooLong[] = "body above 1048576";

const Case kCases[] = {
    {"silent", "udp", kTimedOut},
    {"trickle", "udp", kTimedOut},
    {"continue", "udp", kTimedOut},
    {"huge", "udp", kTooLong},
};

size_t CountIn(const std::string& aText, const std::string& aWhat)
{
    size_t n = 0;
    for (size_t at = aText.find(aWhat); at != std::string::npos; at = aText.find(aWhat, at + 1))
        ++n;
    return n;
}

class MedialinkHostileServers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Home.WriteSettings(kSettings);
        m_strTrace = m_Dir.File("trace.txt");
        setenv("TRVTRACE_FILE", m_strTrace.c_str(), 1);
        m_hLib = dlopen(MEDIALINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hLib, nullptr) << dlerror();
        m_Create = reinterpret_cast<CreateFn>(dlsym(m_hLib, "CreateStreamingSessionInstance"));
        m_Beat = reinterpret_cast<VoidFn>(dlsym(m_hLib, "MmTpHeartBeat"));
        m_Cleanup = reinterpret_cast<VoidFn>(dlsym(m_hLib, "MmTpCleanup"));
        ASSERT_TRUE(m_Create && m_Beat && m_Cleanup);
    }
    void TearDown() override
    {
        for (IStreamingSessionInterface* pSession : m_Sessions)
            pSession->Destroy();
        if (m_Beat)
            m_Beat();
        if (m_Cleanup)
            m_Cleanup();
        if (m_hLib)
            dlclose(m_hLib);
        unsetenv("TRVTRACE_FILE");
    }

    // Heartbeats until aDone holds or aSeconds pass.
    bool BeatUntil(const std::function<bool()>& aDone, double aSeconds)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                               std::chrono::duration<double>(aSeconds));
        while (Clock::now() < deadline) {
            m_Beat();
            if (aDone())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return aDone();
    }

    typedef int (*CreateFn)(IStreamingSessionSink*, const IStreamingSessionInterface*&, BOOL);
    typedef void (*VoidFn)();

    CmTestSettingsHome m_Home;
    CmTestTempDir m_Dir;
    std::string m_strTrace;
    void* m_hLib = nullptr;
    CreateFn m_Create = nullptr;
    VoidFn m_Beat = nullptr;
    VoidFn m_Cleanup = nullptr;
    std::vector<IStreamingSessionInterface*> m_Sessions;
};

TEST_F(MedialinkHostileServers, EachJoinEndsWithItsFailureInBoundedTimeAndMemory)
{
    const size_t nCases = sizeof(kCases) / sizeof(kCases[0]);
    std::vector<std::unique_ptr<CmTestPeer>> peers;
    std::vector<std::unique_ptr<CHostileHost>> hosts;
    std::vector<int> ssmPorts;
    for (const Case& c : kCases) {
        peers.emplace_back(new CmTestPeer);
        ASSERT_TRUE(peers.back()->Start({CmTestPython(), STREAMING_PEER, c.ssm, c.rtsp}));
        std::istringstream ports(peers.back()->ReadLine());
        std::string word;
        int nSsm = 0;
        ports >> word >> nSsm;
        ASSERT_EQ(word, "PORTS");
        ssmPorts.push_back(nSsm);
        hosts.emplace_back(new CHostileHost);
        const IStreamingSessionInterface* pMade = nullptr;
        ASSERT_EQ(m_Create(hosts.back().get(), pMade, FALSE), 0);
        IStreamingSessionInterface* pSession = const_cast<IStreamingSessionInterface*>(pMade);
        m_Sessions.push_back(pSession);
        ASSERT_EQ(pSession->Initialize(reinterpret_cast<LPBYTE>(const_cast<char*>(kTicket)), sizeof(kTicket) - 1,
                                       nullptr, 0, 0, 0, 258, nullptr, 0, 0),
                  0);
    }
    const long lPeakBefore = CmTestPeakKiB();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("join " + std::to_string(round));
        for (size_t i = 0; i < nCases; ++i) {
            char host[] = "127.0.0.1";
            hosts[i]->m_Joined = Clock::now();
            ASSERT_EQ(m_Sessions[i]->JoinSession(host, ssmPorts[i]), 0);
        }
        const size_t nRound = static_cast<size_t>(round);
        BeatUntil(
            [&] {
                for (const auto& pHost : hosts)
                    if (pHost->Count("status 22") < nRound)
                        return false;
                return true;
            },
            kBoundSeconds + 20);
        for (size_t i = 0; i < nCases; ++i) {
            const Case& c = kCases[i];
            SCOPED_TRACE(std::string(c.ssm) + " " + c.rtsp);
            ASSERT_EQ(hosts[i]->Count("status 22"), nRound);
            const double dSeconds = std::chrono::duration<double>(hosts[i]->m_Failed - hosts[i]->m_Joined).count();
            // The bound, and a little for a loaded machine.
            EXPECT_LE(dSeconds, kBoundSeconds + 3) << "joined and failed after " << dSeconds << " s";
            EXPECT_EQ(hosts[i]->Count("join 0"), 0u);
        }
    }
    // Nothing more once the join failed: a rejoin wait later, no notice.
    std::vector<size_t> notes;
    for (const auto& pHost : hosts)
        notes.push_back(pHost->Notes().size());
    BeatUntil([] { return false; }, kRejoinWaitSeconds + 1);
    for (size_t i = 0; i < nCases; ++i)
        EXPECT_EQ(hosts[i]->Notes().size(), notes[i]) << kCases[i].ssm << " " << kCases[i].rtsp;
    // The 10 GB answer was given up after its first MiB: 16 MiB at most for
    // each of its eight requests (four attempts, two joins).
    EXPECT_LT(CmTestPeakKiB() - lPeakBefore, 8 * 16 * 1024);
    std::ifstream traceFile(m_strTrace);
    std::stringstream trace;
    trace << traceFile.rdbuf();
    // Every SSM request of those cases (four attempts, two joins) ended so.
    size_t nTimedOut = 0;
    size_t nTooLong = 0;
    for (const Case& c : kCases) {
        nTimedOut += c.channelEnd == kTimedOut ? 8 : 0;
        nTooLong += c.channelEnd == kTooLong ? 8 : 0;
    }
    EXPECT_GE(CountIn(trace.str(), kTimedOut), nTimedOut);
    EXPECT_GE(CountIn(trace.str(), kTooLong), nTooLong);
    // The ticket stays out of the trace.
    EXPECT_EQ(trace.str().find(kTicket), std::string::npos);
}

} // namespace
