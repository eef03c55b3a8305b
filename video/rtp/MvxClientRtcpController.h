// The engine's client RTCP controller: turns received RTCP (picture-loss
// indications, long-term-reference feedback, congestion feedback) into
// actions on the engine, and builds and sends key-frame requests, LTR
// feedback, SDES and BYE through the engine's RTCP transport.
#pragma once

#include <cstdint>

#include "video/platform/KbUnknown.h"
#include "video/platform/MvxTickClock.h"
#include "video/rtp/MvxEngineInterface.h"
#include "video/rtp/MvxFBMsg.h"
#include "video/rtp/MvxRtcpStack.h"

// Reference counted; the slot order after the root's three is part of the
// contract.
class IMvxClientRtcpController : public IKbUnknown
{
public:
    // One received RTCP (compound) packet and its receive time in ms; the
    // RTCP stack's walk result (0, -1, -2 or -3).
    virtual int32_t InputRtcpPacket(BYTE* data, int len, uint32_t dwRecvTime) = 0;
    // A picture-loss indication (PLI) from iUserID about source iSrcID.
    virtual int32_t RequestKeyFrame(int iUserID, int iSrcID) = 0;
    // sLTR_Recover_Request: the 16 bytes of an encoded CMvxFBMsgLTRRequest.
    virtual int32_t RequestLTRrecovery(int iUserID, int iSrcID, void* sLTR_Recover_Request) = 0;
    // sLTR_Marking_Feedback: the 12 bytes of an encoded CMvxFBMsgLTRMark.
    virtual int32_t LTRMarkingFeedback(int iUserID, int iSrcID, void* sLTR_Marking_Feedback) = 0;
    // CNAME "user_name=<user>@ssrc_id=<id>:media_type=VIDEO_CAMERA"; the user
    // name ends at its terminating zero or after iUserLen bytes.
    virtual int32_t SendSdesPacket(uint32_t ulUserID, char* pszUser, int iUserLen) = 0;
    virtual int32_t SendByePacket(uint32_t ulUserID) = 0;

protected:
    ~IMvxClientRtcpController() = default;
};

// ppController receives the controller with one reference for the caller.
// MVX_E_INVALIDARG for a null argument, MVX_E_POINTER when it cannot be made.
extern "C" MVX_EXPORT int32_t MvxCreateClientRtcpController(IMvxClientRtcpController** ppController,
                                                            IMvxEngine* pEngine);

class MVX_EXPORT CMvxClientRtcpController : public IMvxClientRtcpController,
                                            public IMvxRTCPStackSink,
                                            public CKbUnknown
{
public:
    // Borrows the engine, which owns the controller.
    explicit CMvxClientRtcpController(IMvxEngine* pEngine);
    ~CMvxClientRtcpController() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    int32_t InputRtcpPacket(BYTE* data, int len, uint32_t dwRecvTime) override;
    int32_t RequestKeyFrame(int iUserID, int iSrcID) override;
    int32_t RequestLTRrecovery(int iUserID, int iSrcID, void* sLTR_Recover_Request) override;
    int32_t LTRMarkingFeedback(int iUserID, int iSrcID, void* sLTR_Marking_Feedback) override;
    int32_t SendSdesPacket(uint32_t ulUserID, char* pszUser, int iUserLen) override;
    int32_t SendByePacket(uint32_t ulUserID) override;

    // One packet of the compound packet given to InputRtcpPacket.
    long OnReceivedSingleRtcpData(unsigned char* data, int len) override;

    // Creates the RTCP stack unless there is one; MVX_E_OUTOFMEMORY when it
    // cannot.
    int32_t Initialize();
    // Drops the stack and the congestion-feedback state; 0.
    int32_t Uninitialize();

    CMvxClientRtcpController(const CMvxClientRtcpController&) = delete;
    CMvxClientRtcpController& operator=(const CMvxClientRtcpController&) = delete;

private:
    friend struct CMvxClientRtcpControllerTestPeer;
    // Replaces the tick clock (ms) that round-trip times are measured on.
    void SetClock(MvxMsClock clock) { m_pClock = clock; }

    // Sources and FCI of a received RTPFB or PSFB packet.
    struct FeedbackView
    {
        unsigned int sender = 0;
        unsigned int media = 0;
        unsigned char* fci = nullptr;
        int fciLen = 0;
    };
    // False, with a trace naming the packet kind, when the packet is too
    // short to hold both sources.
    bool ReadFeedback(const char* kind, unsigned char* data, int len, FeedbackView& view);

    // The received packet's handlers by type.
    long OnReceiverReport(unsigned char* data, int len, uint32_t ssrc);
    long OnSdes(unsigned char* data, int len);
    long OnBye(unsigned char* data, int len);
    long OnTransportFeedback(unsigned char* data, int len);
    long OnPayloadFeedback(unsigned char* data, int len);
    long OnCongestionFeedback(unsigned char* fci, int fciLen, uint32_t senderSsrc, uint32_t mediaSsrc);
    long OnApplicationFeedback(unsigned char* fci, int fciLen, uint32_t mediaSsrc);

    // Builds a PSFB of the given format with fciLen bytes of FCI and sends it;
    // `who` names the operation in the failure trace. The build's result, or
    // that of SendPacket.
    int32_t SendPayloadFeedback(const char* who, int iUserID, int iSrcID, unsigned char fmt, void* fci, int fciLen,
                                int32_t& sent);
    // Hands one built packet to the engine's RTCP transport, whose result goes
    // to sent; MVX_E_POINTER when the engine has no transport.
    int32_t SendPacket(unsigned char* packet, int len, int32_t& sent);

    IMvxRTCPStack* m_pRtcpStack;
    IMvxEngine* m_pEngine;
    // The local user; kept for the application, no operation reads them.
    uint32_t m_ulUserId;
    char m_chUserInfo[1024];
    int m_nUserInfoLen;
    // Send time plus delay of the last congestion feedback taken, 0 at start.
    uint32_t m_ulPrevReportTimestamp;
    // Last round-trip time computed, ms.
    DWORD m_dwCaledRTT;
    // Cleared at construction and by Uninitialize; nothing reads it.
    MVX_BOOL m_bLaunched;
    // Allocated with the controller, refilled for every LTR feedback
    // received and lent to the engine; null when the allocation failed.
    LTR_Recover_Request_s* m_pLTR_Recover_Request;
    LTR_Marking_Feedback_s* m_pLTR_Marking_Feedback;
    // Receive time given with the last InputRtcpPacket.
    uint32_t m_dwRecvTime;
    MvxMsClock m_pClock;
};
