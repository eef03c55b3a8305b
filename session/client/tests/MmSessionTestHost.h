// What the client session tests share: a host thread that is the toolkit's
// main thread and pumps MmTpHeartBeat every 10 ms (running posted work
// between beats), a sink that logs every callback with whether it came on
// that thread, a test authority whose server certificate names localhost,
// 127.0.0.1 and 127.0.0.2, and the fake KDT and MCS peers in Python.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/client/MmClientSessionExports.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmTestClock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

class CMmTestHost
{
public:
    static CMmTestHost& Instance()
    {
        static CMmTestHost s_host;
        return s_host;
    }

    void Start()
    {
        if (m_Thread.joinable())
            return;
        std::promise<void> started;
        m_Thread = std::thread([this, &started] {
            m_Self = pthread_self();
            MmTpHeartBeat();
            started.set_value();
            Loop();
        });
        started.get_future().wait();
    }

    // Runs aFn on the host thread between two heartbeats and waits for it.
    void Run(const std::function<void()>& aFn)
    {
        std::promise<void> done;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Tasks.push_back([&] {
                aFn();
                done.set_value();
            });
        }
        m_Wake.notify_one();
        done.get_future().wait();
    }

    void Stop()
    {
        if (!m_Thread.joinable())
            return;
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Drain();
        Run([] { MmTpCleanup(); });
        m_bStop = true;
        m_Wake.notify_one();
        m_Thread.join();
    }

    // A few beats with nothing posted: what releases were left in flight
    // (connect results, closes) are delivered and dropped.
    void Drain()
    {
        for (int i = 0; i < 10; ++i)
            Run([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    }

    bool OnHost() const { return pthread_equal(pthread_self(), m_Self) != 0; }
    pthread_t Self() const { return m_Self; }

private:
    void Loop()
    {
        while (!m_bStop) {
            std::deque<std::function<void()>> tasks;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait_for(lock, std::chrono::milliseconds(10),
                                [this] { return m_bStop.load() || !m_Tasks.empty(); });
                tasks.swap(m_Tasks);
            }
            for (auto& task : tasks)
                task();
            MmTpHeartBeat();
        }
    }

    std::thread m_Thread;
    pthread_t m_Self{};
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Tasks;
    std::atomic<bool> m_bStop{false};
};

// Starts the host before any test touches the toolkit, cleans up after the last.
class CMmTestHostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { CMmTestHost::Instance().Start(); }
    void TearDown() override { CMmTestHost::Instance().Stop(); }
};

// The recording sinks alive now, and the sink each session of
// MmCreateSession was made with. A session may call its sink until it is
// destroyed (a join answer still on its way when a test ends, say): a sink
// that went first is called in whatever memory took its place.
class CMmSinkRegistry
{
public:
    static void Born(const IMmClientSessionSink* pSink)
    {
        std::lock_guard<std::mutex> guard(Self().m_Mutex);
        Self().m_Alive.push_back(pSink);
    }
    static void Gone(const IMmClientSessionSink* pSink)
    {
        std::lock_guard<std::mutex> guard(Self().m_Mutex);
        std::vector<const IMmClientSessionSink*>& alive = Self().m_Alive;
        for (auto it = alive.begin(); it != alive.end(); ++it) {
            if (*it == pSink) {
                alive.erase(it);
                return;
            }
        }
    }
    // Remembers the sink of a new session when it is a live recording sink.
    static void Made(const IMmClientSession* pSess, const IMmClientSessionSink* pSink)
    {
        std::lock_guard<std::mutex> guard(Self().m_Mutex);
        Self().m_Made.erase(pSess);
        if (IsAlive(pSink))
            Self().m_Made[pSess] = pSink;
    }
    // Forgets the session; true when the recording sink it was made with has
    // gone while the session still stands.
    static bool OutlivedItsSink(const IMmClientSession* pSess)
    {
        std::lock_guard<std::mutex> guard(Self().m_Mutex);
        auto it = Self().m_Made.find(pSess);
        if (it == Self().m_Made.end())
            return false;
        const bool gone = !IsAlive(it->second);
        Self().m_Made.erase(it);
        return gone;
    }

private:
    static CMmSinkRegistry& Self()
    {
        static CMmSinkRegistry s_registry;
        return s_registry;
    }
    static bool IsAlive(const IMmClientSessionSink* pSink)
    {
        for (const IMmClientSessionSink* p : Self().m_Alive) {
            if (p == pSink)
                return true;
        }
        return false;
    }

    std::mutex m_Mutex;
    std::vector<const IMmClientSessionSink*> m_Alive;
    std::map<const IMmClientSession*, const IMmClientSessionSink*> m_Made;
};

// Logs each callback as one line; counts calls off the host thread.
class CMmRecordingSink : public IMmClientSessionSink
{
public:
    CMmRecordingSink() { CMmSinkRegistry::Born(this); }
    virtual ~CMmRecordingSink() { CMmSinkRegistry::Gone(this); }
    CMmRecordingSink(const CMmRecordingSink&) = delete;
    CMmRecordingSink& operator=(const CMmRecordingSink&) = delete;

    CmResult GetUserInfo(BYTE*& pUserInfo, DWORD& dwLength) override
    {
        Log("userinfo");
        pUserInfo = new BYTE[4]{'u', 's', 'e', 'r'};
        dwLength = 4;
        return CM_OK;
    }
    void OnSessionJoin(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID) override
    {
        Log("join " + std::to_string(cmResult) + " " + std::to_string(cmErrCode) + " " +
            std::to_string(SessionID.GetBuffer()) + " " + std::to_string(UserID.GetBuffer()));
    }
    void OnSessionLeave(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID) override
    {
        Log("leave " + std::to_string(cmReason) + " " + std::to_string(cmErrCode) + " " +
            std::to_string(SessionID.GetBuffer()));
    }
    void OnRosterChanged(MM_SESSION_CHANGE_TYPE, const CMmRosterInfo*, DWORD) override { Log("roster"); }
    void OnChannelJoinConfirm(CmResult cmResult, CMmSID ChannelID) override
    {
        Log("channeljoin " + std::to_string(cmResult) + " " + std::to_string(ChannelID.GetBuffer()));
    }
    void OnChannelLeaveNotify(CmResult, CMmSID) override { Log("channelleave"); }
    void OnChannelChanged(MM_SESSION_CHANGE_TYPE, CMmSID, CMmChannelInfo*, DWORD) override { Log("channel"); }
    void OnChannelSubscribe(CMmSID ChannelID, BOOL bUse) override
    {
        Log("subscribe " + std::to_string(ChannelID.GetBuffer()) + " " + std::to_string(bUse));
    }
    void OnPerfRept(const StPerfRept* p) override
    {
        Log("perf " + std::to_string(p->m_wDelay) + " " + std::to_string(p->m_wLossRate));
    }
    void OnBandwidthAdjust(StRecvStatus* p) override
    {
        Log("bandwidth " + std::to_string(p->m_dwUserId) + " " + std::to_string(p->m_wUdpBadNum));
    }
    void OnReceiveCommand(CMmSID ID, DWORD dwLength, BYTE* lpData) override
    {
        Log("command " + std::to_string(ID.GetBuffer()) + " " +
            std::string(reinterpret_cast<const char*>(lpData), dwLength));
    }
    void OnReceiveData(CMmSID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD, BYTE*) override
    {
        Log("data");
    }
    void OnReceiveRTCPData(CMmSID, MM_SESSION_TRAFFIC_TYPE, WORD, BYTE*) override { Log("rtcp"); }
    void OnSessionStatus(CMmSID SessionID, DWORD dwSessionStatus) override
    {
        Log("status " + std::to_string(SessionID.GetBuffer()) + " " + std::to_string(dwSessionStatus));
    }
    void OnIndicateRR(DWORD) override { Log("rr"); }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Lines;
    }
    bool Has(const std::string& aLine)
    {
        for (const std::string& line : Lines()) {
            if (line == aLine)
                return true;
        }
        return false;
    }
    // Waits for the line; the bound is generous for a loaded machine and only
    // reached when something is wrong.
    bool WaitFor(const std::string& aLine, int aMs = 30000)
    {
        return CmTestWaitUntil([&] { return Has(aLine); }, aMs);
    }
    std::string Dump()
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line + "\n";
        return all;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Lines.clear();
    }
    std::atomic<int> m_nOffHost{0};

protected:
    void Log(const std::string& aLine)
    {
        if (!CMmTestHost::Instance().OnHost())
            ++m_nOffHost;
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Lines.push_back(aLine);
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

// Sinks that last as long as the fixture that makes them: its TearDown
// destroys the sessions, which may call their sinks up to then.
class CMmSinkKeeper
{
public:
    template <class TSink, class... TArgs>
    TSink& Make(TArgs&&... aArgs)
    {
        TSink* pSink = new TSink(std::forward<TArgs>(aArgs)...);
        m_Sinks.emplace_back(pSink);
        return *pSink;
    }

private:
    std::vector<std::unique_ptr<CMmRecordingSink>> m_Sinks;
};

// A test authority made once per program with the openssl command line.
class CMmTestPki
{
public:
    bool Make()
    {
        if (!m_strCa.empty())
            return true;
        const std::string d = m_Dir.Path();
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        m_Dir.Write("san.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2\n");
        std::string script = "set -e; cd '" + d + "'\n";
        script += "openssl req -x509 " + ec + "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Session Test CA' "
                  "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign\n";
        script += "openssl req -x509 " + ec + "-keyout other.key -out other.pem -days 2 -subj '/CN=Stranger'\n";
        script += "openssl req " + ec + "-keyout server.key -out server.csr -subj /CN=localhost\n";
        script += "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 2 "
                  "-extfile san.ext -out server.pem\n";
        m_Dir.Write("make.sh", script);
        CmTestRun("sh '" + d + "/make.sh' >'" + d + "/make.log' 2>&1");
        if (access((d + "/server.pem").c_str(), R_OK) != 0)
            return false;
        m_strCa = d + "/ca.pem";
        return true;
    }
    std::string Ca() const { return m_strCa; }
    std::string Cert() const { return m_Dir.File("server.pem"); }
    std::string Key() const { return m_Dir.File("server.key"); }
    // A certificate of an authority nobody trusts, with its key.
    std::string StrangerCert() const { return m_Dir.File("other.pem"); }
    std::string StrangerKey() const { return m_Dir.File("other.key"); }

private:
    CmTestTempDir m_Dir;
    std::string m_strCa;
};

// The fake KDT: its answer file and the requests it saw.
class CMmFakeKdt
{
public:
    // aExtra: "--tls CERT KEY" and "--bind ADDR PORT" options.
    bool Start(const std::vector<std::string>& aExtra = {})
    {
        Answer("200\n");
        std::vector<std::string> argv = {CmTestPython(), KDT_PEER, m_Dir.File("answer")};
        argv.insert(argv.end(), aExtra.begin(), aExtra.end());
        if (!m_Peer.Start(argv))
            return false;
        m_wPort = static_cast<WORD>(std::atoi(m_Peer.ReadLine().c_str()));
        return m_wPort != 0;
    }
    void Answer(const std::string& aText) { m_Dir.Write("answer", aText); }
    // The next request target, or empty after aMs.
    std::string NextGet(int aMs = 30000)
    {
        for (std::string line = m_Peer.ReadLine(aMs); !line.empty(); line = m_Peer.ReadLine(aMs)) {
            if (line.rfind("GET ", 0) == 0)
                return line.substr(4);
            if (line.rfind("redir ", 0) == 0)
                m_Redirs.push_back(line.substr(6));
        }
        return std::string();
    }
    std::string NextRedir(int aMs = 30000)
    {
        if (m_Redirs.empty()) {
            std::string line = m_Peer.ReadLine(aMs);
            if (line.rfind("redir ", 0) == 0)
                return line.substr(6);
            return std::string();
        }
        std::string r = m_Redirs.front();
        m_Redirs.erase(m_Redirs.begin());
        return r;
    }
    WORD Port() const { return m_wPort; }

private:
    CmTestTempDir m_Dir;
    CmTestPeer m_Peer;
    WORD m_wPort = 0;
    std::vector<std::string> m_Redirs;
};

// The fake MCS: its event lines and its command file.
class CMmFakeMcs
{
public:
    bool Start(const std::vector<std::string>& aExtra = {})
    {
        m_Dir.Write("cmd", "");
        std::vector<std::string> argv = {CmTestPython(), MCS_PEER, m_Dir.Path()};
        argv.insert(argv.end(), aExtra.begin(), aExtra.end());
        if (!m_Peer.Start(argv))
            return false;
        m_wPort = static_cast<WORD>(std::atoi(m_Peer.ReadLine().c_str()));
        for (const std::string& arg : aExtra) {
            if (arg == "--tls") {
                const std::string line = m_Peer.ReadLine();
                m_wTlsPort = static_cast<WORD>(std::atoi(line.substr(line.find(' ') + 1).c_str()));
            }
        }
        return m_wPort != 0;
    }
    WORD TlsPort() const { return m_wTlsPort; }
    // Appends a command and waits until the peer has taken it (its "done"
    // line), so that what the client does next meets the new setting. The
    // peer reads its command file every few milliseconds: without the wait a
    // client quick enough could be answered by the old one. Lines the peer
    // printed meanwhile stay for the next WaitLine.
    bool Command(const std::string& aLine, int aMs = 30000)
    {
        m_strCmds += aLine + "\n";
        ++m_nCommands;
        m_Dir.Write("cmd", m_strCmds);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        while (m_nDone < m_nCommands) {
            const std::string line = ReadFromPeer(deadline);
            if (line.empty())
                return false;
            m_Backlog.push_back(line);
            m_nBacklogDone += IsDone(line) ? 1 : 0;
        }
        return true;
    }
    // The command, with the lines the peer printed up to its "done" passed
    // by (they stay in Seen()).
    bool CommandSync(const std::string& aLine, int aMs = 30000)
    {
        if (!Command(aLine, aMs))
            return false;
        while (!m_Backlog.empty() && m_nBacklogDone > 0) {
            m_nBacklogDone -= IsDone(m_Backlog.front()) ? 1 : 0;
            m_Backlog.pop_front();
        }
        return true;
    }
    // Waits for a line starting with aPrefix; the lines before it are kept in Seen().
    std::string WaitLine(const std::string& aPrefix, int aMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        for (;;) {
            std::string line;
            if (!m_Backlog.empty()) {
                line = m_Backlog.front();
                m_Backlog.pop_front();
                m_nBacklogDone -= IsDone(line) ? 1 : 0;
            } else {
                line = ReadFromPeer(deadline);
            }
            if (line.empty())
                return std::string();
            if (line.rfind(aPrefix, 0) == 0)
                return line;
        }
    }
    const std::vector<std::string>& Seen() const { return m_Seen; }
    WORD Port() const { return m_wPort; }

private:
    CmTestTempDir m_Dir;
    CmTestPeer m_Peer;
    WORD m_wPort = 0;
    WORD m_wTlsPort = 0;
    static bool IsDone(const std::string& aLine) { return aLine.rfind("done ", 0) == 0; }
    // The peer's next line (kept in Seen(), its "done" counted), or empty
    // once aDeadline passed.
    std::string ReadFromPeer(std::chrono::steady_clock::time_point aDeadline)
    {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(aDeadline - std::chrono::steady_clock::now())
                .count());
        if (left <= 0)
            return std::string();
        const std::string line = m_Peer.ReadLine(left);
        if (line.empty())
            return line;
        m_Seen.push_back(line);
        m_nDone += IsDone(line) ? 1 : 0;
        return line;
    }

    std::string m_strCmds;
    size_t m_nCommands = 0;
    size_t m_nDone = 0;
    // Lines read while a command was waited for, not yet handed to WaitLine,
    // and how many of them are "done" lines.
    std::deque<std::string> m_Backlog;
    size_t m_nBacklogDone = 0;
    std::vector<std::string> m_Seen;
};

// Big-endian fields of hand-made PDUs.
inline std::string MmBe32(uint32_t v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    return std::string(b, 4);
}

inline std::string MmBe16(uint16_t v)
{
    const char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    return std::string(b, 2);
}

inline std::string HexOf(const std::string& aBytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : aBytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// The traced lines that contain aText, one per line, for failure messages.
inline std::string TraceLines(const TrvTraceDoubleClient& aTrace, const std::string& aText)
{
    std::string all;
    for (const TrvTraceRecord& r : aTrace.Records()) {
        if (std::string(r.text).find(aText) != std::string::npos)
            all += std::string(r.text) + "\n";
    }
    return all;
}

// Two turns of the network thread: what a release there left for its
// deletion timer goes.
inline void MmFlushNetwork()
{
    // Asking a thread manager that does not exist would make one here.
    CCmThreadManager* pThreads = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr;
    ACmThread* pNet = pThreads ? pThreads->GetThread(CCmThreadManager::TT_NETWORK) : nullptr;
    for (int i = 0; pNet && i < 2; ++i)
        pNet->GetEventQueue()->SendEvent(new CFnEvent([] { return CM_OK; }));
}

// A turn of each shared thread of the split sessions (the task thread, 2000,
// and the forward thread, 2002) that exists. Their timers see the test clock
// only when they wake: a deletion that a timer of theirs hands over, timed at
// a clock moved while they ran, waits for such a turn.
inline void MmTurnSplitThreads()
{
    // Asking a thread manager that does not exist would make one here.
    CCmThreadManager* pThreads = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr;
    for (int nType : {2000, 2002}) {
        ACmThread* pThread = pThreads ? pThreads->GetThread(nType) : nullptr;
        if (pThread)
            pThread->GetEventQueue()->SendEvent(new CFnEvent([] { return CM_OK; }));
    }
}

inline void MmHost(const std::function<void()>& aFn)
{
    CMmTestHost::Instance().Run(aFn);
}

// Asks the KDT on 127.0.0.1:wKdtPort for the session's MCS with the ticket
// "TK" (site 2, conference dwConfID); the join's result.
inline CmResult MmJoinWithTicket(IMmClientSession* pSess, WORD wKdtPort, DWORD dwMeetingKey = 1,
                                 DWORD dwConfID = 123456)
{
    BYTE ticket[] = "TK";
    return pSess->JoinSession(const_cast<char*>("127.0.0.1"), wKdtPort, 0, ticket, 2, nullptr, 0, nullptr, 0,
                              dwMeetingKey, 2, dwConfID);
}

// A session in the shared manager with direct connections; option 10 (plain
// HTTP to the KDT) as asked.
inline IMmClientSession* MmCreateSession(MM_SESSION_TYPE aType, IMmClientSessionSink* aSink, DWORD dwPlainHttp)
{
    IMmClientSession* pSess = nullptr;
    MmHost([&] {
        if (MMCreateClientSession(aType, aSink, pSess, FALSE) != CM_OK)
            return;
        CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
        CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(), CCmString("DIRECT"));
        if (dwPlainHttp)
            pSess->SetOpt(10, &dwPlainHttp);
    });
    if (pSess)
        CMmSinkRegistry::Made(pSess, aSink);
    return pSess;
}

// Destroys what is left and lets whatever was in flight go, with the test
// clock moving when one is installed.
inline void MmDestroySessions(std::vector<IMmClientSession*>& aSessions)
{
    for (IMmClientSession* p : aSessions) {
        if (p && CMmSinkRegistry::OutlivedItsSink(p))
            ADD_FAILURE() << "a session outlived the sink it calls: keep the sink until the session is destroyed";
    }
    MmHost([&] {
        for (IMmClientSession*& p : aSessions) {
            if (p)
                MMDestroyClientSession(8, p);
        }
    });
    for (int i = 0; i < 5; ++i) {
        if (CCmTestClock::IsInstalled())
            CCmTestClock::AdvanceMs(1000);
        CMmTestHost::Instance().Drain();
        MmTurnSplitThreads();
        MmFlushNetwork();
    }
}

// Tests of sessions joined on the fake KDT and MCS, on the test clock.
class CMmFakePeersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Kdt.Start());
        ASSERT_TRUE(m_Mcs.Start());
        m_pClock.reset(new CCmTestClock::Scope);
    }
    void TearDown() override
    {
        MmDestroySessions(m_Sessions);
        m_pClock.reset();
    }

    // A session of aType joined as user 2001 in session 1001; its data
    // transports are about to connect.
    IMmClientSession* JoinOnFakes(MM_SESSION_TYPE aType, CMmRecordingSink& aSink)
    {
        IMmClientSession* pSess = MmCreateSession(aType, &aSink, 1);
        EXPECT_NE(pSess, nullptr);
        m_Sessions.push_back(pSess);
        m_Kdt.Answer("200\nhttp://127.0.0.1:" + std::to_string(m_Mcs.Port()) + "/mcs?sequenceid=42");
        MmHost([&] { EXPECT_EQ(MmJoinWithTicket(pSess, m_Kdt.Port()), CM_OK); });
        EXPECT_TRUE(aSink.WaitFor("status 0 55001")) << aSink.Dump();
        MmHost([] {});
        // The TCP command candidate is held back 5 s beside SSL.
        CCmTestClock::AdvanceMs(5000);
        EXPECT_NE(m_Mcs.WaitLine("conn tcp"), "");
        EXPECT_EQ(m_Mcs.WaitLine("join "), "join 1 " + std::to_string(aType));
        EXPECT_TRUE(aSink.WaitFor("join 0 0 1001 2001")) << aSink.Dump();
        return pSess;
    }

    // Outlive the sessions, which go in TearDown.
    CMmSinkKeeper m_Sinks;
    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    CMmFakeKdt m_Kdt;
    CMmFakeMcs m_Mcs;
    std::vector<IMmClientSession*> m_Sessions;
};
