// Doubles for testing the QoS classes at their borders: a transport that
// records what it is asked to send, a feedback sink that records the QoS
// PDUs meant for the peer, a filter with a settable verdict, and the six
// packet functions over a tiny data-PDU layout of the tests' own.
#pragma once

#include <string>
#include <vector>

#include "session/qos/QoSInterface.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"

// Counted like the real transports; a test keeps it on the stack or holds a
// reference, and the count only matters to the code under test.
class CFakeTransport : public ICmTransport
{
public:
    // aType is the transport type word of option 107: 1 TCP, 2 UDP.
    explicit CFakeTransport(DWORD aType = 2, const char* aPeer = "192.0.2.7:5004");

    DWORD AddReference() override { return ++m_dwRef; }
    DWORD ReleaseReference() override { return --m_dwRef; }
    DWORD GetReference() const { return m_dwRef; }

    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override { return m_pSink; }
    // Records the unread bytes of the whole chain and leaves the block as it was.
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    // 105: the peer address; 107: the type word; other codes: CM_ERROR_NOT_IMPLEMENTED.
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;

    std::vector<std::string> m_Sent;
    CmResult m_rvSend = CM_OK;
    CmResult m_rvPeerAddr = CM_OK;
    DWORD m_dwType;
    CCmInetAddr m_addrPeer;
    BOOL m_bDisconnected = FALSE;

private:
    DWORD m_dwRef = 0;
    ICmTransportSink* m_pSink = nullptr;
};

class CRecordingFeedbackSink : public IQoSFeedbackSink
{
public:
    struct Entry
    {
        std::string m_bytes;
        DWORD m_dwReserve;
    };

    CmResult OnFeedback(CCmMessageBlock& msg, DWORD dwReserve) override;

    std::vector<Entry> m_Entries;
    CmResult m_rvFeedback = CM_OK;
};

// Drops every block whose priority level is at or above m_dwDropFromLevel
// and records each call.
class CTestFilter : public IFilter
{
public:
    struct Adjustment
    {
        WORD m_wState;
        DWORD m_dwBandwidth;
        DWORD m_dwJitter;
        float m_fLossRate;
        DWORD m_dwRTT;
        DWORD m_dwTotal;
    };

    int Filter(CCmMessageBlock& aData, DWORD dwPriority, BOOL& bDrop, DWORD dwNow) override;
    void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                      DWORD nTotalBandwidth) override;
    DWORD QueryRequire(BYTE byType, void* pValue) override;
    BOOL GetDropFlag(BOOL bReallocating) override;

    DWORD m_dwDropFromLevel = 0xFFFFFFFF;
    DWORD m_dwMaxBandwidth = 200000;
    DWORD m_dwMinBandwidth = 8000;
    BOOL m_bDropping = FALSE;
    std::vector<DWORD> m_FilteredLevels;
    std::vector<Adjustment> m_Adjustments;
    std::vector<BOOL> m_DropFlagAsks;
};

// The tests' data PDU: type 0x50 at offset 0, the process flag at 1, the
// sequence number (big-endian) at 2, the send time stamp (big-endian) at 4,
// then the payload.
const BYTE kTestDataPduType = 0x50;
const DWORD kTestDataPduHeader = 8;

class CTestDataPdu
{
public:
    CTestDataPdu(WORD wSeq, DWORD dwTick, BYTE byFlag, DWORD dwPayload);

    CCmMessageBlock m_Block;
};

// 0 on success; -1 for an empty block, -2 for another type or a block too short.
int TestPeekTick(CCmMessageBlock& aData, DWORD& dwTick);
int TestUpdateTick(CCmMessageBlock& aData, DWORD dwTick);
int TestPeekSeq(CCmMessageBlock& aData, WORD& wSeq);
int TestUpdateSeq(CCmMessageBlock& aData, WORD wSeq);
int TestPeekFlag(CCmMessageBlock& aData, BYTE& byFlag);
int TestUpdateFlag(CCmMessageBlock& aData, BYTE byFlag);

// The unread bytes of a block chain.
std::string QoSBlockBytes(const CCmMessageBlock& aData);
