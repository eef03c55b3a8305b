// Both ends of a QoS stream over a real UDP transport, for the by-hand check
// through an emulated link (netem_check.sh).
//
//   qos_netem_driver layout
//       prints the offset of the process flag in a data block and the first
//       byte of a data block, for counting resends in a capture.
//   qos_netem_driver send LOCAL PEER SECONDS OFFER
//       registers one service with the QoS manager (the reference filter in
//       front) and offers OFFER bytes per second of 1000-byte retransmittable
//       blocks through the chain; takes the peer's loss requests and reports.
//   qos_netem_driver recv LOCAL PEER SECONDS
//       a feedback generator over the received blocks; sends its loss
//       requests and, for each report it makes, the values the sender needs.
//
// Receiver-to-sender datagrams start with a tag byte: kTagFeedback before a
// QoS PDU, kTagReport before five 32-bit big-endian fields (jitter, loss in
// thousandths, receive rate, latest tick, hold tick). Sender-to-receiver
// datagrams are data blocks, or kTagFeedback before the monitor's own PDUs.
// Everything QoS runs on the network thread, where the transport calls back.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "session/http/CmDns6Manager.h"
#include "session/http/CmDnsManager.h"
#include "session/qos/QoSControlManager.h"
#include "session/qos/bench/QoSBenchPdu.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/ReferenceFilter.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/tests/CmTestEvent.h"
#include "common/HelperCommandLine.h"

namespace {

// CReceiver drops datagrams that open with this byte before counting them, so a data block must
// never start with it.
const BYTE kTagFeedback = 0xF1;
const BYTE kTagReport = 0xF2;
const DWORD kBlockBytes = 1000;

// The caller owns the returned block and deletes it, as Offer and main do.
CCmMessageBlock* MakeBlock(BYTE byFlag) { return MakeStreamingBlock(kBlockBytes - 40, byFlag); }

// Copies a possibly chained block into one contiguous string, so callers can index it and keep it
// after the block is gone.
std::string Bytes(const CCmMessageBlock& aData)
{
    const CCmString s = aData.FlattenChained();
    return std::string(s.data(), s.size());
}

// Puts the tag in front of the body and sends both as one datagram, so the far end can tell its
// kind from the first byte alone.
CmResult SendTagged(ICmTransport* pTransport, BYTE byTag, const std::string& body)
{
    std::string bytes(1, static_cast<char>(byTag));
    bytes += body;
    // The block only points into bytes and does not own them, so the string has to outlive the
    // SendData call.
    CCmMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(bytes.size()));
    return pTransport->SendData(block);
}

// Appends the highest byte first: 1000 (0x3E8) becomes 00 00 03 E8. GetBe32 is its inverse.
void PutBe32(std::string& s, DWORD v)
{
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Needs four readable bytes at p. They are unsigned and widened to DWORD before the shift, so a
// byte of 0x80 or more cannot turn into a sign bit.
DWORD GetBe32(const unsigned char* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}


ACmThread* NetworkThread() { return CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK); }

// Runs aFn on the network thread and waits for it.
void OnNetwork(std::function<void()> aFn)
{
    // The event holds aFn by reference, and callers' lambdas in turn capture their locals by
    // reference. Both hold only because SendEvent returns after the function has run.
    NetworkThread()->GetEventQueue()->SendEvent(new CFnEvent([&aFn] {
        aFn();
        return CM_OK;
    }));
}

// What both ends share: the connected UDP transport and a one-second tick.
class CEnd : public ICmAcceptorConnectorSink, public ICmTransportSink, public CCmTimerWrapperIDSink
{
public:
    // CM_OK means only that the connector exists and the connect was started. Success or failure
    // of the connect itself arrives later in OnConnectIndication.
    CmResult Start(const CCmInetAddr& local, const CCmInetAddr& peer)
    {
        // A UDP connect is reported for the address family the process
        // settled on; both ends here speak IPv4.
        if (CCmDnsManager* pDns = CCmDnsManager::Instance())
            pDns->set_network_type(CCmDnsManager::NET_TYPE_IPV4);
        CmResult rv = CCmConnectionManager::Instance()->CreateConnectionClient(CCmConnectionManager::CTYPE_UDP,
                                                                             m_pConnector);
        if (rv != CM_OK)
            return rv;
        CCmInetAddr addrLocal(local);
        m_pConnector->AsycConnect(this, peer, nullptr, &addrLocal);
        return CM_OK;
    }

    // Completes the start: takes the transport, makes this object its sink, lets the subclass set
    // up its QoS side, then starts the one-second tick.
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId*) override
    {
        if (aReason != CM_OK || !aTrpt) {
            std::fprintf(stderr, "connect failed: %d\n", static_cast<int>(aReason));
            m_bFailed = true;
            return;
        }
        m_pTransport = aTrpt;
        // This reference belongs to m_pTransport and is given back in Stop.
        m_pTransport->AddReference();
        m_pTransport->OpenWithSink(this);
        OnOpen();
        m_Tick.Schedule(this, CCmTimeValue(1, 0));
        // Set even when OnOpen has just raised m_bFailed, which is why Run looks at both flags
        // before it reports success.
        m_bOpen = true;
    }

    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    // Only logged: neither flag changes, so the run still lasts its full time and prints its
    // totals.
    void OnDisconnect(CmResult aReason, ICmTransport*) override
    {
        std::fprintf(stderr, "disconnected: %d\n", static_cast<int>(aReason));
    }

    virtual void OnOpen() = 0;
    virtual void OnSecond() = 0;
    // Runs on the network thread, like the callbacks. Each pointer is cleared after its release,
    // so a run that never connected, or a second call, passes through without harm. The subclasses
    // undo their QoS setup before calling this, while the transport is still held.
    virtual void Stop()
    {
        m_Tick.Cancel();
        if (m_pTransport) {
            m_pTransport->Disconnect(CM_OK);
            m_pTransport->ReleaseReference();
            m_pTransport = nullptr;
        }
        if (m_pConnector) {
            m_pConnector->ReleaseReference();
            m_pConnector = nullptr;
        }
    }

    // The count goes up before OnSecond, so the first line printed is t=1. The flush makes each
    // line appear at once when stdout is a pipe or a file, where it would otherwise be buffered.
    void OnTimer(CCmTimerWrapperID*) override
    {
        ++m_nSecond;
        OnSecond();
        std::fflush(stdout);
    }

    // These two flags are atomic because the network thread sets them while Run reads them on the
    // main thread. The other members are used on the network thread only and need no lock.
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bFailed{false};

protected:
    ICmConnector* m_pConnector = nullptr;
    ICmTransport* m_pTransport = nullptr;
    CCmTimerWrapperID m_Tick;
    int m_nSecond = 0;
};

// The sending end. A 5 ms timer drives Offer, which pushes blocks into the QoS manager; datagrams
// from the peer go back into the manager as feedback or reports; once a second the manager's
// bandwidth is read, printed and, late in the run, averaged.
class CSender : public CEnd, public IQoSFeedbackSink
{
public:
    CSender(DWORD dwOffer, int nSettleFrom) : m_dwOffer(dwOffer), m_nSettleFrom(nSettleFrom) {}

    // The service is registered first because the options need its handle, and the source timer
    // starts last, so no block is offered before the field functions are in place.
    void OnOpen() override
    {
        CQoSControlMananger* pMgr = CQoSControlMananger::Instance();
        if (pMgr->RegisterService(m_hService, 5, 40000, &m_Filter, m_pTransport, FALSE, this) != CM_OK) {
            std::fprintf(stderr, "RegisterService failed\n");
            m_bFailed = true;
            return;
        }
        pMgr->SetOption(m_hService, QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(BenchUpdateTick));
        pMgr->SetOption(m_hService, QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(BenchUpdateSeq));
        pMgr->SetOption(m_hService, QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(BenchPeekFlag));
        pMgr->SetOption(m_hService, QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(BenchUpdateFlag));
        m_Source.Schedule(&m_SourceSink, CCmTimeValue(0, 5000));
        // Without this the first Offer would measure from the clock's epoch and owe a huge burst
        // of blocks.
        m_LastOffer = std::chrono::steady_clock::now();
    }

    // The source: the offered rate in whole blocks, by the elapsed time.
    void Offer()
    {
        const auto now = std::chrono::steady_clock::now();
        const double dSec = std::chrono::duration<double>(now - m_LastOffer).count();
        m_LastOffer = now;
        // Bytes below a whole block stay owed for the next call. With an offer of 100000 bytes per
        // second, a 5 ms tick adds 500, so one block goes out every second tick. A late timer
        // loses nothing: the missed time is made up in one burst.
        m_dOwed += dSec * m_dwOffer;
        CQoSControlMananger* pMgr = CQoSControlMananger::Instance();
        while (m_dOwed >= kBlockBytes) {
            m_dOwed -= kBlockBytes;
            CCmMessageBlock* pBlock = MakeBlock(QOS_FLAG_RETRANSMITTABLE);
            // A block the manager does not accept is not counted and not offered again; its bytes
            // have already been taken off m_dOwed.
            if (pMgr->ForwardData(m_hService, *pBlock, QoSNowMs()) == CM_OK)
                ++m_nForwarded;
            // Deleted whatever ForwardData answered, since the block stays the caller's.
            delete pBlock;
        }
    }

    // Sorts the peer's datagrams by tag. An empty datagram, an unknown tag or a report of the
    // wrong length is ignored without a message.
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        const std::string bytes = Bytes(aData);
        if (bytes.empty())
            return;
        const BYTE byTag = static_cast<BYTE>(bytes[0]);
        CQoSControlMananger* pMgr = CQoSControlMananger::Instance();
        if (byTag == kTagFeedback && bytes.size() > 1) {
            // A view of the bytes after the tag, without a copy; bytes lives until Feedback has
            // returned.
            CCmMessageBlock block(static_cast<DWORD>(bytes.size() - 1), bytes.data() + 1,
                                  CCmMessageBlock::DONT_DELETE, static_cast<DWORD>(bytes.size() - 1));
            // Peeking the type leaves the block whole for the Feedback call below.
            if (CQoSPduBase::PeekType(block) == CQoSPduBase::QoS_LOST_REQ)
                ++m_nRequests;
            pMgr->Feedback(m_hService, block, 0);
        } else if (byTag == kTagReport && bytes.size() == 21) {
            // The 21 bytes are the tag and five fields of four bytes; p steps over the tag.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 1;
            // The offsets follow the order in which CReceiver::OnReceive writes the fields. Loss
            // travels in thousandths, so 20 on the wire becomes 0.02 here.
            pMgr->NetworkReport(m_hService, GetBe32(p), static_cast<float>(GetBe32(p + 4)) / 1000, GetBe32(p + 8),
                                GetBe32(p + 12), GetBe32(p + 16));
            ++m_nReports;
        }
    }

    // The monitor's PDUs for the peer (probe control).
    CmResult OnFeedback(CCmMessageBlock& msg, DWORD) override
    {
        return m_pTransport ? SendTagged(m_pTransport, kTagFeedback, Bytes(msg)) : CM_ERROR_FAILURE;
    }

    void OnSecond() override
    {
        // Starts at zero so that a GetOption that fills in nothing prints 0 and not a stray value.
        DWORD dwBw = 0;
        CQoSControlMananger::Instance()->GetOption(m_hService, QoS_BW_OPT, &dwBw);
        std::printf("t=%d bandwidth=%u forwarded_blocks=%u lost_requests=%u reports=%u\n", m_nSecond, dwBw,
                    m_nForwarded, m_nRequests, m_nReports);
        // Leaves out the time the estimate needs to settle. In a 60 second run m_nSettleFrom is
        // 40, so samples count from t=41.
        if (m_nSecond > m_nSettleFrom) {
            m_dBwSum += dwBw;
            ++m_nBwSamples;
        }
    }

    // The order matters: first the source, so no Offer uses a dead handle; then the service, which
    // was given m_pTransport and so goes before the transport is released; the manager goes last.
    void Stop() override
    {
        m_Source.Cancel();
        if (m_hService) {
            CQoSControlMananger::Instance()->UnregisterService(m_hService);
            m_hService = nullptr;
        }
        CEnd::Stop();
        CQoSControlMananger::Instance()->Destroy();
        std::printf("settled_bandwidth=%.0f samples=%d lost_requests=%u forwarded_blocks=%u\n",
                    m_nBwSamples ? m_dBwSum / m_nBwSamples : 0.0, m_nBwSamples, m_nRequests, m_nForwarded);
    }

private:
    // A sink of its own, because CEnd::OnTimer already serves the one-second tick and the two
    // timers must not end up in the same handler.
    class CSourceSink : public CCmTimerWrapperIDSink
    {
    public:
        explicit CSourceSink(CSender& s) : m_Sender(s) {}
        void OnTimer(CCmTimerWrapperID*) override { m_Sender.Offer(); }
        CSender& m_Sender;
    };

    DWORD m_dwOffer;
    int m_nSettleFrom;
    // Registered by address, so it has to live until UnregisterService.
    CQoSReferenceFilter m_Filter{10000, 1000000, 32};
    S_HANDLE m_hService = nullptr;
    CSourceSink m_SourceSink{*this};
    CCmTimerWrapperID m_Source;
    std::chrono::steady_clock::time_point m_LastOffer;
    double m_dOwed = 0;
    DWORD m_nForwarded = 0;
    DWORD m_nRequests = 0;
    DWORD m_nReports = 0;
    double m_dBwSum = 0;
    int m_nBwSamples = 0;
};

// The receiving end. Each data block is counted and passed to the generator, whose answer decides
// when a report goes back; the generator's own PDUs leave through OnFeedback.
class CReceiver : public CEnd, public IQoSFeedbackSink
{
public:
    explicit CReceiver(int nSettleFrom) : m_nSettleFrom(nSettleFrom) {}

    void OnOpen() override
    {
        m_pGen = CQoSControlMananger::Instance()->CreateGenerator(BenchPeekTick, BenchPeekSeq, BenchPeekFlag,
                                                                  BenchUpdateFlag, TRUE, this);
    }

    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        const DWORD dwLen = aData.GetChainedLength();
        BYTE byFirst = 0;
        // Drops datagrams that arrive after Stop has cleared the generator, empty ones, and those
        // tagged as control and not data.
        if (!m_pGen || aData.Peek(&byFirst, 1, 0) != CM_OK || byFirst == kTagFeedback)
            return;
        BYTE byFlag = 0;
        // Read before the generator sees the block, because it was given BenchUpdateFlag and may
        // change the flag. Resends also count as blocks and bytes, so received_rate includes them.
        if (BenchPeekFlag(aData, byFlag) == 0 && (byFlag & QOS_FLAG_RETRANSMITTED))
            ++m_nResends;
        ++m_nBlocks;
        m_dwBytes += dwLen;
        if (m_pGen->OnReceive(aData, QoSNowMs()) != INetworkFeedbackGenerator::MONITOR_FEEDBACK)
            return;
        std::string body;
        PutBe32(body, m_pGen->GetJitter());
        // The fraction is cut, not rounded: a loss of 0.0234 is sent as 23 and read by the sender
        // as 0.023.
        PutBe32(body, static_cast<DWORD>(m_pGen->GetLossRate() * 1000));
        PutBe32(body, m_pGen->GetReceiveRate());
        PutBe32(body, m_pGen->GetLatestTick());
        PutBe32(body, m_pGen->GetHoldTick());
        SendTagged(m_pTransport, kTagReport, body);
    }

    // The generator's loss requests.
    CmResult OnFeedback(CCmMessageBlock& msg, DWORD) override
    {
        if (CQoSPduBase::PeekType(msg) == CQoSPduBase::QoS_LOST_REQ)
            ++m_nRequests;
        return m_pTransport ? SendTagged(m_pTransport, kTagFeedback, Bytes(msg)) : CM_ERROR_FAILURE;
    }

    void OnSecond() override
    {
        // The unsigned difference stays right when the byte count wraps: from 4294967000 to 704
        // gives 1000.
        const DWORD dwRate = m_dwBytes - m_dwBytesLast;
        m_dwBytesLast = m_dwBytes;
        std::printf("t=%d received_rate=%u blocks=%u lost_requests=%u resends_received=%u\n", m_nSecond, dwRate,
                    m_nBlocks, m_nRequests, m_nResends);
        if (m_nSecond > m_nSettleFrom) {
            m_dRateSum += dwRate;
            ++m_nRateSamples;
        }
    }

    // The generator goes first, since it holds this object as its sink and has to be destroyed
    // through the manager, which is itself destroyed at the end.
    void Stop() override
    {
        if (m_pGen) {
            CQoSControlMananger::Instance()->DestroyGenerator(m_pGen);
            m_pGen = nullptr;
        }
        CEnd::Stop();
        CQoSControlMananger::Instance()->Destroy();
        std::printf("settled_received_rate=%.0f lost_requests=%u resends_received=%u blocks=%u\n",
                    m_nRateSamples ? m_dRateSum / m_nRateSamples : 0.0, m_nRequests, m_nResends, m_nBlocks);
    }

private:
    int m_nSettleFrom;
    INetworkFeedbackGenerator* m_pGen = nullptr;
    DWORD m_nBlocks = 0;
    DWORD m_dwBytes = 0;
    DWORD m_dwBytesLast = 0;
    DWORD m_nRequests = 0;
    DWORD m_nResends = 0;
    double m_dRateSum = 0;
    int m_nRateSamples = 0;
};

const char kUsage[] =
    "usage: qos_netem_driver layout\n"
    "       qos_netem_driver send LOCAL PEER SECONDS OFFER_BYTES_PER_SECOND\n"
    "       qos_netem_driver recv LOCAL PEER SECONDS\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Runs on the main thread and hands Start and Stop to the network thread. Once Start has succeeded
// it does not return: the process ends here, with 0 only if the connection opened and nothing
// failed.
int Run(CEnd& end, const char* szLocal, const char* szPeer, int nSeconds)
{
    const CCmInetAddr local(szLocal);
    const CCmInetAddr peer(szPeer);
    CmResult rv = CM_OK;
    OnNetwork([&] { rv = end.Start(local, peer); });
    if (rv != CM_OK) {
        std::fprintf(stderr, "cannot create the UDP connector: %d\n", static_cast<int>(rv));
        return 1;
    }
    // Waits in steps of 100 ms so that a failure ends the run early. The time counts from Start,
    // so connecting uses up part of it.
    for (int i = 0; i < nSeconds * 10 && !end.m_bFailed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool bOk = end.m_bOpen && !end.m_bFailed;
    OnNetwork([&] { end.Stop(); });
    // _exit does not flush stdio, so the totals printed by Stop could be lost without this.
    std::fflush(stdout);
    // The toolkit's threads are left to the process exit.
    _exit(bOk ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv)
{
    // A negative answer means the helper did not handle the command line and the driver goes on;
    // any other value is the exit code.
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    // The two blocks differ in the flag they were built with, so the first byte that differs marks
    // the flag's offset. If no byte differs the exit code is 1.
    if (argc >= 2 && std::strcmp(argv[1], "layout") == 0) {
        CCmMessageBlock* pPlain = MakeBlock(0);
        CCmMessageBlock* pResend = MakeBlock(QOS_FLAG_RETRANSMITTED);
        const std::string a = Bytes(*pPlain);
        const std::string b = Bytes(*pResend);
        delete pPlain;
        delete pResend;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] != b[i]) {
                std::printf("flag_offset=%zu first_byte=%u resend_bit=%u block_bytes=%zu\n", i,
                            static_cast<unsigned>(static_cast<unsigned char>(a[0])), unsigned(QOS_FLAG_RETRANSMITTED),
                            a.size());
                return 0;
            }
        }
        return 1;
    }
    if (argc == 6 && std::strcmp(argv[1], "send") == 0) {
        const int nSeconds = std::atoi(argv[4]);
        // The last third of the run is averaged, in whole seconds: 10 seconds gives 20 / 3 = 6, so
        // sampling starts at t=7.
        CSender sender(static_cast<DWORD>(std::strtoul(argv[5], nullptr, 10)), nSeconds * 2 / 3);
        return Run(sender, argv[2], argv[3], nSeconds);
    }
    if (argc == 5 && std::strcmp(argv[1], "recv") == 0) {
        const int nSeconds = std::atoi(argv[4]);
        CReceiver receiver(nSeconds * 2 / 3);
        return Run(receiver, argv[2], argv[3], nSeconds);
    }
    return Usage();
}
