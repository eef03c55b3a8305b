// The QoS test doubles and packet functions.
#include "session/qos/tests/QoSTestKit.h"

#include <endian.h>

#include <cstring>

#include "session/pdu/MmSessionDataPDU.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

CFakeTransport::CFakeTransport(DWORD aType, const char* aPeer) : m_dwType(aType), m_addrPeer(aPeer) {}

// A null sink is refused before the assignment, so a sink set earlier stays in place. Disconnect
// clears it.
CmResult CFakeTransport::OpenWithSink(ICmTransportSink* aSink)
{
    if (!aSink)
        return CM_ERROR_INVALID_ARG;
    m_pSink = aSink;
    return CM_OK;
}

CmResult CFakeTransport::SendData(CCmMessageBlock& aData, CCmTransportParameter*)
{
    // The bytes are recorded before the configured result is returned, so a send that is set to
    // fail still appears in m_Sent. The data is peeked, and the caller's block keeps its content.
    m_Sent.push_back(QoSBlockBytes(aData));
    return m_rvSend;
}

CmResult CFakeTransport::SetOption(DWORD, void*)
{
    return CM_ERROR_NOT_IMPLEMENTED;
}

// The type behind aArg depends on the command: a CCmInetAddr for the peer address, a DWORD for the
// transport type. An unknown command leaves the argument untouched.
CmResult CFakeTransport::GetOption(DWORD aCommand, void* aArg)
{
    if (!aArg)
        return CM_ERROR_INVALID_ARG;
    switch (aCommand) {
    case CM_OPT_TRANSPORT_PEER_ADDR:
        // When the test sets an error for the address, the caller's variable is not written, so it
        // keeps whatever it held before.
        if (m_rvPeerAddr == CM_OK)
            *static_cast<CCmInetAddr*>(aArg) = m_addrPeer;
        return m_rvPeerAddr;
    case CM_OPT_TRANSPORT_TRAN_TYPE:
        *static_cast<DWORD*>(aArg) = m_dwType;
        return CM_OK;
    default:
        return CM_ERROR_NOT_IMPLEMENTED;
    }
}

CmResult CFakeTransport::Disconnect(CmResult)
{
    m_bDisconnected = TRUE;
    // Dropping the sink means that a later use of this transport has to call OpenWithSink again to
    // have one.
    m_pSink = nullptr;
    return CM_OK;
}

CmResult CRecordingFeedbackSink::OnFeedback(CCmMessageBlock& msg, DWORD dwReserve)
{
    // Stores a copy of the bytes, so the entry stays valid after the caller's block is gone. An
    // error set in m_rvFeedback does not stop the recording.
    m_Entries.push_back(Entry{QoSBlockBytes(msg), dwReserve});
    return m_rvFeedback;
}

int CTestFilter::Filter(CCmMessageBlock&, DWORD dwPriority, BOOL& bDrop, DWORD)
{
    m_FilteredLevels.push_back(dwPriority);
    // Higher numbers are dropped first: with m_dwDropFromLevel at 3, levels 0 to 2 pass and 3 and
    // above are dropped. The flag is written in both cases, so the caller's initial value does not
    // matter.
    bDrop = dwPriority >= m_dwDropFromLevel;
    return 0;
}

void CTestFilter::OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                               DWORD nTotalBandwidth)
{
    m_Adjustments.push_back(Adjustment{aState, nBandwidth, nJitter, fLossRate, nRTT, nTotalBandwidth});
}

DWORD CTestFilter::QueryRequire(BYTE byType, void* pValue)
{
    if (!pValue)
        return 0;
    // Type 0 asks for the maximum bandwidth, and any other value gets the minimum. The answer goes
    // out both through the pointer and as the return value.
    const DWORD dwValue = byType == 0 ? m_dwMaxBandwidth : m_dwMinBandwidth;
    *static_cast<DWORD*>(pValue) = dwValue;
    return dwValue;
}

BOOL CTestFilter::GetDropFlag(BOOL bReallocating)
{
    // Records the argument of each call, so a test can check how often and in which mode it was
    // asked. The answer does not depend on it.
    m_DropFlagAsks.push_back(bReallocating);
    return m_bDropping;
}

CmResult CFakeMonitor::ForwardData(CCmMessageBlock& aData, DWORD)
{
    m_Forwarded.push_back(QoSBlockBytes(aData));
    return CM_OK;
}

// Accepts any option without storing it, so setting a value here does not change what GetOption
// returns.
CmResult CFakeMonitor::SetOption(DWORD, void*)
{
    return CM_OK;
}

// The caller must pass a variable of the type the option uses: DWORD for the packet rate and the
// data type, BOOL for the pause state, and an IMonitor pointer for the monitor itself.
CmResult CFakeMonitor::GetOption(DWORD optCmd, void* optVal)
{
    if (!optVal)
        return CM_ERROR_FAILURE;
    switch (optCmd) {
    case QoS_PKTS_RATE_OPT:
        *static_cast<DWORD*>(optVal) = m_dwPktsRate;
        return CM_OK;
    case QoS_APPDATA_TYPE_OPT:
        *static_cast<DWORD*>(optVal) = m_dwDataType;
        return CM_OK;
    case QoS_PAUSE_OPT:
        *static_cast<BOOL*>(optVal) = m_bPaused;
        return CM_OK;
    // Writing through IMonitor** converts this to the interface pointer, which need not have the
    // same address as the whole object.
    case QoS_MONITOR_OPT:
        *static_cast<IMonitor**>(optVal) = this;
        return CM_OK;
    default:
        return CM_ERROR_FAILURE;
    }
}

int CFakeMonitor::StartNetworkProbe(int, int nBandwidthToProbe, int, int)
{
    // Of the four arguments only the bandwidth to probe is kept. It is recorded even when
    // m_rvStartProbe is set to report a failure.
    m_ProbeStarts.push_back(nBandwidthToProbe);
    return m_rvStartProbe;
}

int CFakeMonitor::EnterProbeMode(unsigned)
{
    // Counts nesting together with LeaveProbeMode: matching calls bring the depth back to where it
    // started, and a missing Leave stays visible to the test.
    ++m_nProbeModeDepth;
    return 0;
}

int CFakeMonitor::LeaveProbeMode(unsigned)
{
    --m_nProbeModeDepth;
    return 0;
}

int CFakeMonitor::GetCurrentDataSendRate(int& nRate, int& nPackets)
{
    nRate = m_nSendRate;
    nPackets = m_nSendPackets;
    return 0;
}

int CFakeMonitor::GetCurrentDataReceiveRate(int& nRate, int& nPackets)
{
    // Unlike the send rate, the receive rate cannot be set by a test and reads as zero.
    nRate = 0;
    nPackets = 0;
    return 0;
}

void CRecordingEvaluatorSink::OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                                           DWORD nReceivedRate)
{
    // The time is taken at the moment of the call, so tests can check when a decision came as well
    // as what it was.
    m_Decisions.push_back(Decision{aState, nBandwidth, nJitter, fLossRate, nRTT, nReceivedRate, QoSNowMs()});
}

void CRecordingEvaluatorSink::OpenEvaluator(void* pEvaluator, BOOL bConfirmed, DWORD dwLatestBW)
{
    // The evaluator pointer is stored without being dereferenced, so it serves to compare
    // identities.
    m_Links.push_back(Link{pEvaluator, bConfirmed, dwLatestBW});
}

CmResult CRecordingEvaluatorSink::SetOption(DWORD optCmd, void*)
{
    m_Options.push_back(optCmd);
    return CM_OK;
}

CmResult CFakeForward::ForwardData(CCmMessageBlock& aData, DWORD)
{
    ++m_dwBlocks;
    // Adds the length of the whole chain, and does so before the result is returned, so blocks
    // answered with an error are counted too.
    m_dwBytes += aData.GetChainedLength();
    return m_rvForward;
}

CmResult CFakeForward::SetOption(DWORD optCmd, void* optVal)
{
    // The value is read before the option is checked, so a non-null optVal must point to a
    // readable DWORD even for options ignored below. Null counts as 0.
    const DWORD dwValue = optVal ? *static_cast<DWORD*>(optVal) : 0;
    if (optCmd == QoS_THROUGHPUT_OPT)
        m_dwThroughput = dwValue;
    else if (optCmd == QoS_MAX_CACHE_OPT)
        m_dwMaxCache = dwValue;
    else if (optCmd == QoS_BW_SAMPLE_OPT)
        m_dwBandwidthSample = dwValue;
    return CM_OK;
}

CmResult CFakeForward::GetOption(DWORD optCmd, void* optVal)
{
    // The monitor is the one option that can be read, and only after a test has set one; otherwise
    // optVal is left unwritten.
    if (optCmd != QoS_MONITOR_OPT || !optVal || !m_pMonitor)
        return CM_ERROR_FAILURE;
    *static_cast<IMonitor**>(optVal) = m_pMonitor;
    return CM_OK;
}

void CRecordingMonitorSink::OnNetworkAdjustment(WORD aStat, DWORD nJitter, float fLossRate, float fInsLossRate,
                                                DWORD nRTT, DWORD nReceivedRate, IMonitor*)
{
    m_Adjustments.push_back(Adjustment{aStat, nJitter, fLossRate, fInsLossRate, nRTT, nReceivedRate});
}

CmResult CRecordingMonitorSink::Register(IMonitor*)
{
    // Registrations and removals have separate counters, so a test can tell "never registered"
    // from "registered and removed".
    ++m_nRegistered;
    return CM_OK;
}

CmResult CRecordingMonitorSink::Unregister(IMonitor*)
{
    ++m_nUnregistered;
    return CM_OK;
}

CmResult CRecordingMonitorSink::SetOption(DWORD optCmd, void*)
{
    m_Options.push_back(optCmd);
    return CM_OK;
}

CmResult CRecordingMonitorSink::GetOption(DWORD optCmd, void* optVal)
{
    if (!optVal)
        return CM_ERROR_FAILURE;
    if (optCmd == QoS_BW_OPT) {
        *static_cast<DWORD*>(optVal) = m_dwBandwidth;
        return CM_OK;
    }
    // This option is written as an int, while the bandwidth above is a DWORD; callers must pass a
    // matching variable.
    if (optCmd == QoS_OTHERS_SEND_RATE_OPT) {
        *static_cast<int*>(optVal) = m_nOthersRate;
        return CM_OK;
    }
    return CM_ERROR_FAILURE;
}

int CRecordingMonitorSink::OnRecvProbeResult(int nMaxBandwidth, int nSupporttedBandwidth, float fLossRate)
{
    m_ProbeResults.push_back(ProbeResult{nMaxBandwidth, nSupporttedBandwidth, fLossRate});
    return 0;
}

// This and the next five functions wrap the AppMediaStreamingData accessors in the same signatures
// as the Test... functions further down, so either set can be given to code that takes such
// functions.
int StreamingPeekTick(CCmMessageBlock& aData, DWORD& dwTick)
{
    return AppMediaStreamingData::PeekTimeStamp(aData, dwTick);
}

int StreamingUpdateTick(CCmMessageBlock& aData, DWORD dwTick)
{
    return AppMediaStreamingData::SetTimeStamp(aData, dwTick);
}

int StreamingPeekSeq(CCmMessageBlock& aData, WORD& wSeq)
{
    return AppMediaStreamingData::PeekSeqID(aData, wSeq);
}

int StreamingUpdateSeq(CCmMessageBlock& aData, WORD wSeq)
{
    return AppMediaStreamingData::SetSeqID(aData, wSeq);
}

int StreamingPeekFlag(CCmMessageBlock& aData, BYTE& byFlag)
{
    return AppMediaStreamingData::PeekProcessFlag(aData, byFlag);
}

int StreamingUpdateFlag(CCmMessageBlock& aData, BYTE byFlag)
{
    return AppMediaStreamingData::SetProcessFlag(aData, byFlag);
}

std::unique_ptr<CCmMessageBlock> MakeStreamingPdu(DWORD dwPayload, BYTE byFlag)
{
    const std::vector<BYTE> payload(dwPayload, 0);
    const CMmSID zero;
    // The payload size is narrowed to a WORD, so dwPayload must not exceed 65535; 65536 would be
    // passed as 0.
    AppMediaStreamingData pdu(0, 201, zero, zero, zero, 4, static_cast<WORD>(dwPayload), payload.data(), byFlag, 0);
    // The PDU has to exist before the block, because its GetLength() decides how much room Encode
    // gets.
    auto block = std::make_unique<CCmMessageBlock>(pdu.GetLength());
    pdu.Encode(*block);
    return block;
}

namespace {

// The offset of a field after checking the block's type and length.
int CheckTestPdu(CCmMessageBlock& aData, DWORD dwEnd)
{
    // The result is a status: 0 when the field can be accessed, -1 when not even the type byte can
    // be read, and -2 for another type or a block that ends before dwEnd. For the tick, at offset
    // 4 with 4 bytes, dwEnd is 8.
    BYTE byType = 0;
    if (aData.Peek(&byType, 1, 0) != CM_OK)
        return -1;
    if (byType != kTestDataPduType || aData.GetChainedLength() < dwEnd)
        return -2;
    return 0;
}

template <class T>
int PeekBigEndian(CCmMessageBlock& aData, DWORD dwOffset, T& value)
{
    // Checking up to the end of the field means that the Peek below stays inside the block. On an
    // error the caller's value is left unchanged.
    const int rv = CheckTestPdu(aData, dwOffset + sizeof(T));
    if (rv != 0)
        return rv;
    unsigned char bytes[sizeof(T)];
    aData.Peek(bytes, sizeof(T), dwOffset);
    T v = 0;
    // Each step shifts the earlier bytes up and adds the next: 0x5A, then 0x3C gives 0x5A3C. The
    // cast is needed because a shift on BYTE or WORD is carried out in int.
    for (unsigned char b : bytes)
        v = static_cast<T>((v << 8) | b);
    value = v;
    return 0;
}

template <class T>
int UpdateBigEndian(CCmMessageBlock& aData, DWORD dwOffset, T value)
{
    const int rv = CheckTestPdu(aData, dwOffset + sizeof(T));
    if (rv != 0)
        return rv;
    unsigned char bytes[sizeof(T)];
    // The first byte gets the largest shift: 8 for a WORD, 24 for a DWORD and 0 for a BYTE. This
    // mirrors PeekBigEndian, so a value written here reads back unchanged.
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * (sizeof(T) - 1 - i)));
    return aData.Update(bytes, sizeof(T), dwOffset) == CM_OK ? 0 : -2;
}

}  // namespace

// Lays out the type at offset 0, the flag at 1, the sequence at 2 and the tick at 4, high byte
// first. The offsets in the functions below repeat this layout and must change together with it.
// The block has exactly the room for header and payload.
CTestDataPdu::CTestDataPdu(WORD wSeq, DWORD dwTick, BYTE byFlag, DWORD dwPayload)
    : m_Block(kTestDataPduHeader + dwPayload)
{
    const unsigned char header[kTestDataPduHeader] = {
        kTestDataPduType, byFlag, static_cast<unsigned char>(wSeq >> 8), static_cast<unsigned char>(wSeq),
        static_cast<unsigned char>(dwTick >> 24), static_cast<unsigned char>(dwTick >> 16),
        static_cast<unsigned char>(dwTick >> 8), static_cast<unsigned char>(dwTick)};
    m_Block.Write(header, kTestDataPduHeader);
    const std::string payload(dwPayload, 'p');
    m_Block.Write(payload.data(), dwPayload);
}

int TestPeekTick(CCmMessageBlock& aData, DWORD& dwTick)
{
    return PeekBigEndian<DWORD>(aData, 4, dwTick);
}

int TestUpdateTick(CCmMessageBlock& aData, DWORD dwTick)
{
    return UpdateBigEndian<DWORD>(aData, 4, dwTick);
}

int TestPeekSeq(CCmMessageBlock& aData, WORD& wSeq)
{
    return PeekBigEndian<WORD>(aData, 2, wSeq);
}

int TestUpdateSeq(CCmMessageBlock& aData, WORD wSeq)
{
    return UpdateBigEndian<WORD>(aData, 2, wSeq);
}

int TestPeekFlag(CCmMessageBlock& aData, BYTE& byFlag)
{
    return PeekBigEndian<BYTE>(aData, 1, byFlag);
}

int TestUpdateFlag(CCmMessageBlock& aData, BYTE byFlag)
{
    return UpdateBigEndian<BYTE>(aData, 1, byFlag);
}

// Joins a chain into one string without consuming it. The doubles above rely on this to record
// data they do not own.
std::string QoSBlockBytes(const CCmMessageBlock& aData)
{
    const DWORD dwLen = aData.GetChainedLength();
    std::string bytes(dwLen, '\0');
    if (dwLen)
        aData.Peek(&bytes[0], dwLen, 0);
    return bytes;
}

// Drives the reference count to zero, runs the main thread's pending work once in the calling
// thread, then restores the count. Without a main thread it returns false and leaves the object
// alone. The object must survive the run, because references are taken on it afterwards.
bool ReleaseToZeroAndRunMainTimers(CCmReferenceControlT<CCmMutexThread>& aObject)
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ACmThread* pMain = pManager ? pManager->GetThread(CCmThreadManager::TT_MAIN) : nullptr;
    if (!pMain)
        return false;
    const DWORD dwHeld = aObject.GetReference();
    // The extra reference makes sure that there is a release that reaches zero even if none was
    // held. With two held, the count goes from 2 to 3, then three releases bring it to 0.
    aObject.AddReference();
    for (DWORD n = dwHeld + 1; n > 0; --n)
        aObject.ReleaseReference();
    pMain->OnThreadRun();
    // Gives back the references the holders still believe they own, so their own later releases
    // balance.
    for (DWORD n = 0; n < dwHeld; ++n)
        aObject.AddReference();
    return true;
}
