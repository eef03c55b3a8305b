// A service's way through the QoS chain: the service wrapper, whose address
// is the service's handle, and the data forwarder, which holds the service's
// filter, its flow control and, with smoothing, its smooth sender.
#pragma once

#include "session/qos/FlowControl.h"
#include "session/qos/QoSInterface.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/TrvObject.h"

class CM_OS_EXPORT CDataForward : public IDataForwardEx
{
public:
    // pForward is the next forwarder (the network monitor); with bSmooth a
    // smooth sender of 131072 bytes per second stands in front of it.
    CDataForward(IFilter* pFilter, BYTE byPriority, CFlowControl* pFlowControl, IDataForward* pForward,
                 BOOL bSmooth);
    ~CDataForward() override;

    CmResult ForwardData(CCmMessageBlock& aData, DWORD dwNow) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;
    CmResult Pause() override;
    CmResult UnPause() override;
    CmResult CreateSnapshot(BOOL bNotify) override;
    CmResult RecoverLatestSnapshot(BOOL bNotify) override;

    IDataForward* GetSmoothSender() const { return m_pSmoothForward.Get(); }

private:
    IDataForward* NextForward() const
    {
        return m_pSmoothForward.Get() ? m_pSmoothForward.Get() : m_pForward.Get();
    }
    CmResult SetPaused(BOOL bPause);
    CmResult WithEvaluator(BOOL bCreate, BOOL bNotify);

    IFilter* m_pFilter;
    BYTE m_byPriority;
    CCmComAutoPtr<CFlowControl> m_pFlowControl;
    f_PeekFlag m_PeekFlag;
    // The monitor lives as long as a service forwards into it, whatever the
    // manager's registry says; the smooth sender, declared after it, goes
    // first.
    CCmComAutoPtr<IDataForward> m_pForward;
    CCmComAutoPtr<IDataForward> m_pSmoothForward;
    BOOL m_bPause;
};

class CM_OS_EXPORT CServiceWrapper : public IDataForward,
                                     public trv::CObject<CServiceWrapper, CCmMutexNullSingleThread>
{
public:
    CServiceWrapper(IDataForwardEx* pDataForward, ICmTransport* pTransport, IQoSFeedbackSink* pQoSFeedbackSink);
    ~CServiceWrapper() override;

    CmResult ForwardData(CCmMessageBlock& aData, DWORD dwNow) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;

    // The peer's IPv4 address (network byte order) and the UDP flag, taken at construction.
    void GetKeyInfo(DWORD& dwIp4Addr, BOOL& bUDP) const;
    CmResult Pause();
    CmResult UnPause();
    CmResult CreateSnapshot(BOOL bNotify);
    CmResult RecoverLatestSnapshot(BOOL bNotify);
    CmResult SetNetType(CQoSControlManangerDefs::QOS_NET_TYPE aType);
    CmResult SetWiFiEng(BYTE nLevel);

    // The whole peer address (IPv4 or IPv6) taken at construction.
    const CCmInetAddr& GetPeerAddr() const { return m_PeerAddr; }
    ICmTransport* GetTransport() const { return m_pTransport; }
    CQoSControlManangerDefs::QOS_NET_TYPE GetNetType() const { return m_NetType; }

private:
    // Sends a notification PDU for the peer through the feedback sink.
    void NotifyPeer(class CQoSPduBase& pdu, DWORD dwLength, const char* pszWhat);

    CCmComAutoPtr<IDataForwardEx> m_pDataForward;
    ICmTransport* m_pTransport;
    DWORD m_dwIp4Addr;
    BOOL m_bUDPMode;
    CCmInetAddr m_PeerAddr;
    IQoSFeedbackSink* m_pQoSFeedbackSink;
    CQoSControlManangerDefs::QOS_NET_TYPE m_NetType;
    BYTE m_nLevel;
};
