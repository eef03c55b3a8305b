// The process-wide QoS manager: it registers each outgoing data stream (a
// service) with a chain of a data forwarder, a flow control and bandwidth
// evaluator shared by the services to one peer over one kind of transport,
// and a network monitor per transport; it sends the services' blocks, feeds
// the peer's QoS PDUs and reports back into the chains, and makes the
// feedback generators of received streams.
//
// One recursive lock, QoSLock(), covers every public operation of the
// manager, every call of a generator it made and every QoS timer, so that
// sessions on different threads may share the manager. A session that has a
// send lock of its own takes it before this one, never after.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "session/qos/QoSInterface.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/TrvObject.h"

class CNetworkMonitor;
class CServiceWrapper;
class CMonitorFeedbackGenerator;

class CM_OS_EXPORT CQoSControlMananger : public IDownlinkQuery, public CQoSControlManangerDefs
{
public:
    static const BYTE QoS_MAX_PRI_VALUE = 63;
    static const DWORD QoS_DEFAULT_BW = 92160;

    static CQoSControlMananger* Instance();
    void Destroy();

    CmResult RegisterService(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth, IFilter* pFilter,
                             ICmTransport* pTransport, BOOL bEnableSmooth, IQoSFeedbackSink* pFeedbackSink);
    CmResult RegisterService(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth, IFilter* pFilter,
                             ICmTransport* pTransport, BOOL bEnableSmooth, S_HANDLE hSharingWrapper,
                             IQoSFeedbackSink* pFeedbackSink);
    CmResult UnregisterService(S_HANDLE handle);

    CmResult ForwardData(S_HANDLE handle, CCmMessageBlock& aData, DWORD dwNowTick);
    CmResult Pause(S_HANDLE handle);
    CmResult UnPause(S_HANDLE handle);

    CmResult Feedback(S_HANDLE handle, CCmMessageBlock& msg, DWORD dwReserve);
    CmResult NetworkReport(S_HANDLE handle, DWORD nJitter, float fLossRate, DWORD nReceiveRate, DWORD dwLatestTick,
                           DWORD dwHoldTickcount);
    CmResult GetCaluedRtt(S_HANDLE handle, DWORD& nRttval);
    CmResult SetOption(S_HANDLE handle, DWORD optCmd, void* optVal);
    CmResult GetOption(S_HANDLE handle, DWORD optCmd, void* optVal);
    CmResult CreateSnapshot(S_HANDLE handle);
    CmResult RecoverLatestSnapshot(S_HANDLE handle);

    // The generator's calls and timers run under QoSLock(); the caller owns
    // it and gives it back with DestroyGenerator.
    INetworkFeedbackGenerator* CreateGenerator(f_PeekTick pPeekTick, f_PeekSeq pPeekSeq, f_PeekFlag pPeekFlag,
                                               f_UpdateFlag pUpdateFlag, BOOL bUDPMode,
                                               IQoSFeedbackSink* pFeedbackSink);
    INetworkFeedbackGenerator* CreateGenerator(f_PeekTick pPeekTick, f_PeekSeq pPeekSeq, f_PeekFlag pPeekFlag,
                                               BOOL bUDPMode, IQoSFeedbackSink* pFeedbackSink);
    void DestroyGenerator(INetworkFeedbackGenerator* pGenerator);

    CmResult QueryOverallDownlinkRequire(BYTE byType, std::vector<IFilter::QueryResult>& results) override;

    // Read-only views for tests.
    size_t GetMonitorCount() const { return m_Monitors.size(); }
    size_t GetGroupCount() const { return m_Wrappers.size(); }
    DWORD GetMonitorRef(ICmTransport* pTransport) const;

private:
    struct MonitorInfo : public trv::CObject<MonitorInfo, CCmMutexNullSingleThread>
    {
        explicit MonitorInfo(ICmTransport* pTransport, IMonitor* pMonitor);
        ~MonitorInfo();

        CCmComAutoPtr<ICmTransport> m_pTransport;
        CCmComAutoPtr<IMonitor> m_pMonitor;
        DWORD m_dwRef;
    };
    // The whole peer address (its port left out) and the UDP flag.
    typedef std::pair<CCmInetAddr, DWORD> CWrapperElement;
    typedef std::list<CCmComAutoPtr<IDataForward>> WrapperList;
    // One group's wrappers in the order of their registration.
    struct WrapperInfo : public trv::CObject<WrapperInfo, CCmMutexNullSingleThread>
    {
        explicit WrapperInfo(IDataForward* pFirst) : m_WrappeList{CCmComAutoPtr<IDataForward>(pFirst)} {}

        WrapperList m_WrappeList;
    };

    CQoSControlMananger();
    virtual ~CQoSControlMananger();

    // The wrapper of a registered handle, null for any other value.
    CServiceWrapper* Wrapper(S_HANDLE handle) const;
    // The same, with the assertion line for a null or stale handle.
    CServiceWrapper* CheckedWrapper(S_HANDLE handle) const;
    IMonitor* MonitorOf(CServiceWrapper* pWrapper);
    // The path without sharing: a new flow control, evaluator and monitor.
    CmResult RegisterService_ins(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth, IFilter* pFilter,
                                 ICmTransport* pTransport, BOOL bEnableSmooth, IQoSFeedbackSink* pFeedbackSink);
    // The sharing path; pSharing may be null. The transport's monitor is
    // reused whenever it has one.
    CmResult RegisterService_ins_b(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth, IFilter* pFilter,
                                   ICmTransport* pTransport, BOOL bEnableSmooth, CServiceWrapper* pSharing,
                                   IQoSFeedbackSink* pFeedbackSink);
    // Both paths after their trace: the checks, the chain and the registries.
    CmResult RegisterChain(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth, IFilter* pFilter,
                           ICmTransport* pTransport, BOOL bEnableSmooth, CServiceWrapper* pSharing,
                           BOOL bReuseMonitor, IQoSFeedbackSink* pFeedbackSink);
    CmResult RegisterMonitor(ICmTransport* pTransport, IMonitor* pMonitor);
    IMonitor* FindMonitor(ICmTransport* pTransport);
    CmResult UnregisterMonitor(ICmTransport* pTransport);
    CmResult RegisterWrapper(CServiceWrapper* pWrapper);
    CServiceWrapper* FindSharingWrapper(ICmTransport* pTransport);
    CmResult UnregisterWrapper(CServiceWrapper* pWrapper);
    CmResult ReplaceTransport(CServiceWrapper* pWrapper, ICmTransport* pNew);
    static CWrapperElement KeyOf(ICmTransport* pTransport);
    static CWrapperElement KeyOf(const CServiceWrapper& wrapper);

    std::map<ICmTransport*, std::unique_ptr<MonitorInfo>> m_Monitors;
    std::map<CWrapperElement, std::unique_ptr<WrapperInfo>> m_Wrappers;
    std::map<S_HANDLE, IFilter*> m_HandleFilterMap;
    std::set<IFilter*> m_FilterSet;
    std::set<INetworkFeedbackGenerator*> m_Generators;

    static CQoSControlMananger* s_pInstance;
};
