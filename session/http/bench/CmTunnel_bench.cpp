// Throughput and set-up cost of the proxied and TLS connections, each beside
// a reference measured in the same run:
// - 256 MiB (1 GiB with RVN_BENCH_LONG) through an HTTP CONNECT tunnel (a
//   Python proxy splicing to a discarding sink) sent by our transport,
//   beside a plain socket sending through the same proxy after its own
//   CONNECT;
// - as much over TLS to socat's OPENSSL-LISTEN writing to /dev/null (one
//   way, -u), beside a plain socket to socat's TCP-LISTEN doing the same;
// - the median of 100 set-ups through the HTTP proxy, a SOCKS4 and a SOCKS5
//   proxy, tinyproxy and squid (those two when installed), beside curl's
//   time_pretransfer through the same proxy.
// Counters: MiB/s, and median_ms for the set-ups.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "session/transport/tests/CmProxyTestPeers.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/tests/CmTestEvent.h"
#include "cmake/BenchLong.h"

namespace {

const uint64_t kTotal = RvnBenchLong() ? 1ull << 30 : 256ull << 20;
// How long a run of sends may take before the benchmark stops with an error
// instead of waiting for good.
constexpr auto kSendBound = std::chrono::minutes(2);
constexpr size_t kPiece = 64 * 1024;

// Reads and drops everything, except that an HTTP GET gets an empty answer
// at once (curl's requests); prints its port.
constexpr const char* kDiscard = R"PY(
import socket, threading
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(64)
print(s.getsockname()[1], flush=True)
def drain(c):
    d = c.recv(1 << 20)
    if d.startswith(b'GET '):
        c.sendall(b'HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n'); c.close(); return
    while d:
        d = c.recv(1 << 20)
while True:
    c, _ = s.accept()
    threading.Thread(target=drain, args=(c,), daemon=True).start()
)PY";

ACmThread* Network()
{
    return CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK);
}

void OnNetworkDo(const std::function<void()>& aFn)
{
    Network()->GetEventQueue()->SendEvent(new CFnEvent([&aFn] {
        aFn();
        return CM_OK;
    }));
}

// Connects one connection type and, when asked, sends kTotal bytes over it
// from the network thread, resuming after every partial send.
class CBenchConnection : public ICmAcceptorConnectorSink, public ICmTransportSink
{
public:
    ~CBenchConnection()
    {
        OnNetworkDo([this] {
            if (m_pTransport.Get())
                m_pTransport->Disconnect(CM_OK);
            m_pTransport = nullptr;
            m_pConnector = nullptr;
        });
    }

    bool Connect(DWORD aType, const CCmInetAddr& aAddr)
    {
        OnNetworkDo([&] {
            ICmConnector* pConnector = nullptr;
            CCmConnectionManager::Instance()->CreateConnectionClient(aType, pConnector);
            m_pConnector = pConnector;
            pConnector->ReleaseReference();
            CCmTimeValue timeout(5, 0);
            m_pConnector->AsycConnect(this, aAddr, &timeout);
        });
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cond.wait(lock, [this] { return m_bConnected || m_bFailed; });
        return m_bConnected;
    }

    // Every byte taken by the transport, or an abort naming the failure.
    void SendAll()
    {
        m_Data.assign(kPiece, 'x');
        OnNetworkDo([this] { Pump(); });
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cond.wait_for(lock, kSendBound, [this] { return m_nSent >= kTotal || m_bFailed; });
        if (m_nSent < kTotal) {
            std::fprintf(stderr, "the connection ended after %llu bytes (%d)\n",
                         static_cast<unsigned long long>(m_nSent), m_nFailure);
            std::abort();
        }
    }

    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId*) override
    {
        if (aReason == CM_OK && aTrpt && aTrpt->OpenWithSink(this) == CM_OK)
            m_pTransport = aTrpt;
        std::lock_guard<std::mutex> guard(m_Mutex);
        (m_pTransport.Get() ? m_bConnected : m_bFailed) = true;
        m_Cond.notify_all();
    }
    void OnReceive(CCmMessageBlock&, ICmTransport*, CCmTransportParameter*) override {}
    void OnSend(ICmTransport*, CCmTransportParameter*) override { Pump(); }
    void OnDisconnect(CmResult aReason, ICmTransport*) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_nFailure = aReason;
        m_bFailed = true;
        m_Cond.notify_all();
    }

private:
    void Pump()
    {
        while (m_nSent < kTotal) {
            if (!m_pBlock) {
                m_pBlock.reset(new CCmMessageBlock(static_cast<DWORD>(kPiece), m_Data.data(),
                                                   CCmMessageBlock::DONT_DELETE, static_cast<DWORD>(kPiece)));
            }
            const DWORD before = m_pBlock->GetChainedLength();
            const CmResult rv = m_pTransport->SendData(*m_pBlock);
            m_nSent += before - m_pBlock->GetChainedLength();
            if (CmIsSendPending(rv))
                return;
            if (rv != CM_OK) {
                OnDisconnect(rv, nullptr);
                return;
            }
            m_pBlock.reset();
        }
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Cond.notify_all();
    }

    CCmComAutoPtr<ICmConnector> m_pConnector;
    CCmComAutoPtr<ICmTransport> m_pTransport;
    std::string m_Data;
    std::unique_ptr<CCmMessageBlock> m_pBlock;
    uint64_t m_nSent = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bConnected = false;
    bool m_bFailed = false;
    CmResult m_nFailure = CM_OK;
};

int PlainConnect(WORD aPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(aPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void PlainSend(int aFd)
{
    // A peer that stops reading ends the run with an error, not a wait for
    // good.
    const timeval bound = {std::chrono::duration_cast<std::chrono::seconds>(kSendBound).count(), 0};
    setsockopt(aFd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
    std::vector<char> buf(kPiece, 'x');
    for (uint64_t put = 0; put < kTotal;) {
        const ssize_t n = write(aFd, buf.data(), buf.size());
        if (n <= 0) {
            std::fprintf(stderr, "the plain connection ended after %llu bytes\n", static_cast<unsigned long long>(put));
            std::abort();
        }
        put += static_cast<uint64_t>(n);
    }
}

// The peers every throughput case shares, started once.
struct CPeers
{
    CPeers()
    {
        pki.Make();
        home.WriteSettings("[Tls]\nCaFile=" + pki.Ca() + "\n");
        wDiscard = StartScriptPeer(discard, kDiscard, {});
        wProxy = StartScriptPeer(proxy, kHttpProxy, {"tunnel", std::to_string(wDiscard)});
        wSocks = StartScriptPeer(socks, kSocksProxy, {"grant", std::to_string(wDiscard)});
        wTlsSink = Port(tlsSink.StartOnFreePort([this](int aPort) {
            return std::vector<std::string>{"socat", "-u", "-b", "262144",
                                            "OPENSSL-LISTEN:" + std::to_string(aPort) +
                                                ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + pki.Cert("good") +
                                                ",key=" + pki.Key("good"),
                                            "OPEN:/dev/null"};
        }));
        wTcpSink = Port(tcpSink.StartOnFreePort([](int aPort) {
            return std::vector<std::string>{"socat", "-u", "-b", "262144",
                                            "TCP-LISTEN:" + std::to_string(aPort) + ",bind=127.0.0.1,reuseaddr,fork",
                                            "OPEN:/dev/null"};
        }));
        StartDaemons();
        CCmHttpProxyManager::Instance();
    }
    // tinyproxy and squid without credentials, when installed.
    void StartDaemons()
    {
        const std::string tinyproxyPath = CmTestFindProgram("tinyproxy");
        if (!tinyproxyPath.empty()) {
            wTinyproxy = Port(tinyproxy.StartOnFreePort([&](int aPort) {
                dir.Write("tinyproxy.conf", "Port " + std::to_string(aPort) + "\nListen 127.0.0.1\nMaxClients 64\n"
                                            "Allow 127.0.0.1\nConnectPort " + std::to_string(wDiscard) +
                                            "\nLogFile \"" + dir.File("tinyproxy.log") +
                                            "\"\nLogLevel Warning\nPidFile \"" + dir.File("tinyproxy.pid") + "\"\n");
                return std::vector<std::string>{tinyproxyPath, "-d", "-c", dir.File("tinyproxy.conf")};
            }));
        }
        const std::string squidPath = CmTestFindProgram("squid");
        if (!squidPath.empty()) {
            std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
            wSquid = Port(squid.StartOnFreePort([&](int aPort) {
                dir.Write("squid.conf", "http_port 127.0.0.1:" + std::to_string(aPort) + "\nacl all src all\n"
                                        "http_access allow all\ncache deny all\ncache_mem 8 MB\npid_filename " +
                                        dir.File("squid.pid") + "\naccess_log none\ncache_log " +
                                        dir.File("cache.log") + "\ncoredump_dir " + dir.Path() +
                                        "\nshutdown_lifetime 0 seconds\n");
                return std::vector<std::string>{squidPath, "-N", "-f", dir.File("squid.conf")};
            }));
        }
    }
    // A peer that did not start has no port: its cases end with an error.
    static WORD Port(int aPort) { return static_cast<WORD>(aPort > 0 ? aPort : 0); }
    void UseProxies(const std::string& aList)
    {
        CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
        CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(), CCmString(aList));
    }

    CmTestPki pki;
    CmTestSettingsHome home;
    CmTestTempDir dir;
    CmTestPeer discard, proxy, socks, tlsSink, tcpSink, tinyproxy, squid;
    WORD wDiscard = 0, wProxy = 0, wSocks = 0, wTlsSink = 0, wTcpSink = 0, wTinyproxy = 0, wSquid = 0;
};

CPeers& Peers()
{
    static CPeers s_Peers;
    return s_Peers;
}

void Throughput(benchmark::State& aState, const std::function<void()>& aRun)
{
    for (auto _ : aState)
        aRun();
    aState.counters["MiB/s"] = benchmark::Counter(static_cast<double>(kTotal) / (1 << 20) * aState.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_PlainThroughHttpProxy(benchmark::State& aState)
{
    Throughput(aState, [] {
        const int fd = PlainConnect(Peers().wProxy);
        const std::string req = "CONNECT 127.0.0.1:1 HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n";
        write(fd, req.data(), req.size());
        char answer[256];
        read(fd, answer, sizeof(answer));
        PlainSend(fd);
        close(fd);
    });
}

void BM_TransportThroughHttpTunnel(benchmark::State& aState)
{
    Peers().UseProxies("PROXY 127.0.0.1:" + std::to_string(Peers().wProxy));
    Throughput(aState, [] {
        CBenchConnection conn;
        if (!conn.Connect(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", 1)))
            std::abort();
        conn.SendAll();
    });
}

void BM_PlainToSocat(benchmark::State& aState)
{
    Throughput(aState, [] {
        const int fd = PlainConnect(Peers().wTcpSink);
        PlainSend(fd);
        close(fd);
    });
}

void BM_TlsToSocat(benchmark::State& aState)
{
    Throughput(aState, [] {
        CCmInetAddr addr("localhost", Peers().wTlsSink);
        addr.SetIpAddrByString("127.0.0.1");
        addr.Lock();
        CBenchConnection conn;
        if (!conn.Connect(CCmConnectionManager::CTYPE_SSL_DIRECT, addr))
            std::abort();
        conn.SendAll();
    });
}

// The median of aRuns set-up times in milliseconds.
double Median(std::vector<double> aTimes)
{
    std::sort(aTimes.begin(), aTimes.end());
    return aTimes.empty() ? 0 : aTimes[aTimes.size() / 2];
}

void SetUpLatency(benchmark::State& aState, const std::string& aList, const char* aHost)
{
    Peers().UseProxies(aList);
    std::vector<double> times;
    for (auto _ : aState) {
        for (int i = 0; i < 100; ++i) {
            const auto start = std::chrono::steady_clock::now();
            CBenchConnection conn;
            if (!conn.Connect(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr(aHost, Peers().wDiscard)))
                std::abort();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    aState.counters["median_ms"] = Median(times);
}

void CurlLatency(benchmark::State& aState, const std::string& aProxyOption)
{
    std::vector<double> times;
    for (auto _ : aState) {
        for (int i = 0; i < 100; ++i) {
            const std::string out = CmTestRun("curl -s -o /dev/null --max-time 1 " + aProxyOption +
                                              " -w '%{time_pretransfer}' http://127.0.0.1:" +
                                              std::to_string(Peers().wDiscard) + "/");
            times.push_back(std::atof(out.c_str()) * 1000);
        }
    }
    aState.counters["median_ms"] = Median(times);
}

void BM_SetUpHttpTunnel(benchmark::State& aState)
{
    SetUpLatency(aState, "PROXY 127.0.0.1:" + std::to_string(Peers().wProxy), "127.0.0.1");
}
void BM_CurlHttpTunnel(benchmark::State& aState)
{
    CurlLatency(aState, "-p -x http://127.0.0.1:" + std::to_string(Peers().wProxy));
}
void BM_SetUpSocks4(benchmark::State& aState)
{
    SetUpLatency(aState, "SOCKS 127.0.0.1:" + std::to_string(Peers().wSocks), "127.0.0.1");
}
void BM_CurlSocks4(benchmark::State& aState)
{
    CurlLatency(aState, "--socks4 127.0.0.1:" + std::to_string(Peers().wSocks));
}
void BM_SetUpSocks5(benchmark::State& aState)
{
    // A name makes the connector speak SOCKS5.
    SetUpLatency(aState, "SOCKS 127.0.0.1:" + std::to_string(Peers().wSocks), "localhost");
}
void BM_CurlSocks5(benchmark::State& aState)
{
    CurlLatency(aState, "--socks5-hostname 127.0.0.1:" + std::to_string(Peers().wSocks));
}

void BM_SetUpTinyproxy(benchmark::State& aState)
{
    if (!Peers().wTinyproxy)
        return aState.SkipWithError("tinyproxy is not installed or did not start");
    SetUpLatency(aState, "PROXY 127.0.0.1:" + std::to_string(Peers().wTinyproxy), "127.0.0.1");
}
void BM_CurlTinyproxy(benchmark::State& aState)
{
    if (!Peers().wTinyproxy)
        return aState.SkipWithError("tinyproxy is not installed or did not start");
    CurlLatency(aState, "-p -x http://127.0.0.1:" + std::to_string(Peers().wTinyproxy));
}
void BM_SetUpSquid(benchmark::State& aState)
{
    if (!Peers().wSquid)
        return aState.SkipWithError("squid is not installed or did not start");
    SetUpLatency(aState, "PROXY 127.0.0.1:" + std::to_string(Peers().wSquid), "127.0.0.1");
}
void BM_CurlSquid(benchmark::State& aState)
{
    if (!Peers().wSquid)
        return aState.SkipWithError("squid is not installed or did not start");
    CurlLatency(aState, "-p -x http://127.0.0.1:" + std::to_string(Peers().wSquid));
}

}  // namespace

BENCHMARK(BM_PlainThroughHttpProxy)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransportThroughHttpTunnel)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainToSocat)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TlsToSocat)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetUpHttpTunnel)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlHttpTunnel)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetUpSocks4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlSocks4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetUpSocks5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlSocks5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetUpTinyproxy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlTinyproxy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetUpSquid)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlSquid)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
