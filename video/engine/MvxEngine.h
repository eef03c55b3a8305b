// The video engine object: the listen and source channels of one video
// session, each kept by identifier, and the session's RTCP side (controller
// and RTP monitor manager).
#pragma once

#include <map>

#include "video/engine/MvxChannelDef.h"
#include "video/engine/MvxTranscoder.h"
#include "video/engine/MvxVideoListenChannel.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxTimer.h"
#include "video/platform/MvxUnixCapPerf.h"
#include "video/rtp/MvxClientRtcpController.h"
#include "video/rtp/MvxEngineChannels.h"
#include "video/rtp/MvxEngineInterface.h"
#include "video/rtp/MvxRtpMonitorManager.h"

// Ties the channels of a session to its RTCP traffic by being several things at once: the engine
// its user calls, the host its listen channels call back, the sink through which RTP monitors send
// reports, and a timer sink. Channels are created and destroyed through the engine, which holds a
// reference to each in a map. The two maps have separate mutexes; the RTCP settings and pointers
// have none, so they are best set before traffic starts.
class CMvxEngineImp : public IMvxEngine,
                      public IMvxListenChannelHost,
                      public IMvxRtpMonitorManagerSink,
                      public CMvxTimerSink,
                      public CKbUnknown
{
public:
    CMvxEngineImp();
    ~CMvxEngineImp() override;

    // Several bases declare the reference-counting methods, so these overrides send all of them to
    // the single count in CKbUnknown.
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    int32_t GetVersion(int& major, int& minor) override;
    int32_t SetRtcpTransportSink(IMvxTransportSink* pSink) override;
    // Returned without an added reference; null until a sink has been set.
    IMvxTransportSink* GetRtcpTransportSink() override { return m_pRTCPTransportSink; }
    int32_t EnableRTCP(bool bEnable) override;
    bool IsRTCPEnabled() override { return m_bRtcpEnabled; }
    int32_t InputRTCPPacket(unsigned char* pData, int iLen, uint32_t dwRecvTime) override;
    int32_t SetEngineStatusSink(IMvxEngineStatusSink* pSink) override;
    int32_t CreateVideoListenChannel(uint32_t dwSSRC, MvxListenChannelThreadMode lctm, MvxVideoType type,
                                     MvxVideoCodecType CodecType, MvxAppType dwAppType,
                                     IMvxVideoSampleAllocator* pAlloc,
                                     IMvxVideoListenChannel** ppListenChannel) override;
    int32_t DestroyVideoListenChannel(uint32_t dwSSRC) override;
    int32_t CreateVideoSourceChannel(uint32_t dwID, MvxAppType dwAppType, IMvxTransportSink* pSink,
                                     IMvxVideoSourceChannel** ppSrcChannel) override;
    int32_t DestroyVideoSourceChannel(uint32_t dwID) override;
    int32_t UpdateNetStat(uint32_t dwSSRC, TNetStat& stat) override;
    int32_t KeyFrameLostIndication(uint32_t dwSSRC) override;
    int32_t LTRRecoveryRequestIndication(uint32_t dwSSRC, void* sLTR_Recover_Request) override;
    int32_t LTRMarkingFeedbackIndication(uint32_t dwSSRC, void* sLTR_Marking_Feedback) override;
    int32_t SetStaticPerformanceProfile(MvxPerformanceProfileType profile) override;
    int32_t SetPerformanceStatus(int status) override;

    // IMvxRtpMonitorManagerSink: reports of the monitors go out through the
    // user's RTCP transport.
    int32_t SendRtcpPacket(unsigned char* data, int len, bool bReliable) override;

    // IMvxListenChannelHost: what the listen channels call on the engine
    // that created them.
    int32_t OnKeyFrameLost(int iSrcID) override;
    int32_t OnLTRrecoveryRequest(int iSrcID, void* sLTR_Recover_Request) override;
    int32_t OnLTRMarking(int iSrcID, void* sLTR_Marking_Feedback) override;
    // Erases the entry only if it still names pChannel, so a channel that dies late cannot remove
    // its successor.
    int32_t DelListenChannel(uint32_t dwSSRC, IMvxVideoListenChannel* pChannel) override;
    // At most once per SDES period (5 s, unsigned 32-bit difference).
    int32_t SendSdesPacket(uint32_t ulTimeStamp, uint32_t ulSrcID);
    // Does nothing while RTCP is disabled and reports success.
    int32_t SendByePacket(uint32_t ulSrcID);

    // The engine's 30 ms timer has no work of its own.
    void OnTimer(CMvxTimer*) override {}

    // Called by the constructor; a further call on an initialised engine returns at once.
    int32_t Initialize();
    void Uninitialize();

private:
    // The pointers are raw, but each entry owns one reference: whoever erases an entry also has to
    // release it, except DelListenChannel, whose channel is already being destroyed.
    typedef std::map<uint32_t, IMvxVideoSourceChannel*> CSourceChannelMap;
    typedef std::map<uint32_t, IMvxVideoListenChannel*> CListenChannelMap;

    void DelAllChannels();

    CSourceChannelMap m_mapSrcChannels;
    CListenChannelMap m_mapListenChannels;
    // Guards m_mapSrcChannels and is held while a channel handles feedback.
    CMvxMutex m_SourceChMutex;
    // Guards m_mapListenChannels.
    CMvxMutex m_ListenChMutex;
    IMvxClientRtcpController* m_pRtcpController = nullptr;
    // May be null even when m_bInitialized is true, so it is checked before use.
    IMvxRtpMonitorManager* m_pRtpMonitorMnanger = nullptr;
    CMvxTimer* m_pTimer = nullptr;
    IMvxTransportSink* m_pRTCPTransportSink = nullptr;
    IMvxEngineStatusSink* m_pStatusSink = nullptr;
    bool m_bInitialized = false;
    bool m_bRtcpEnabled = false;
    uint32_t m_ulLastTimeOfSdes = 0;
    // In the unit of the timestamps given to SendSdesPacket, milliseconds.
    uint32_t m_ulSdesPeriod = 5000;
};
