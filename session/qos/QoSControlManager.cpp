// The QoS manager: its registries of monitors, groups and handles, the data
// path, the peer's feedback and reports, options and snapshots.
#include "session/qos/QoSControlManager.h"

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/FlowControl.h"
#include "session/qos/NetworkMonitor.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"
#include "session/qos/ServiceWrapper.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Ties each registered service to a chain of filter, flow control, monitor and wrapper, and passes
// calls made with a handle on to that chain. Three books describe the same services and must
// change together: monitors counted per transport, wrappers grouped by peer host and protocol, and
// handles mapped to filters. Registration fills them and UnregisterService empties them; in
// between, a call takes the recursive lock, checks the handle against the map and delegates to the
// wrapper or its monitor. Feedback generators are kept apart, in their own set, and are destroyed
// one by one.
typedef CCmMutexGuardT<CCmMutexThreadRecursive> CQoSGuard;

CCmMutexThreadRecursive& InstanceMutex()
{
    // A local static is built on first use, so the mutex exists even when Instance is called
    // during static initialisation. It lives outside the manager because Destroy must hold it
    // while the manager is deleted.
    static CCmMutexThreadRecursive s_Mutex;
    return s_Mutex;
}

}  // namespace

CQoSControlMananger* CQoSControlMananger::s_pInstance = nullptr;

CQoSControlMananger::MonitorInfo::MonitorInfo(ICmTransport* pTransport, IMonitor* pMonitor)
    : m_pTransport(pTransport), m_pMonitor(pMonitor), m_dwRef(0)
{
}

CQoSControlMananger::MonitorInfo::~MonitorInfo()
{
    // An entry may go only when its count is zero. UnregisterMonitor gets there by counting down;
    // ReplaceTransport and the manager's destructor set zero by hand before they erase.
    if (m_dwRef != 0)
        QOS_ASSERT_TEXT("m_dwRef == 0");
}

CQoSControlMananger* CQoSControlMananger::Instance()
{
    // The pointer returned is not counted, so it is valid only until Destroy is called on the
    // manager. A later call then builds a fresh, empty one.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(InstanceMutex());
    if (!s_pInstance)
        s_pInstance = new CQoSControlMananger();
    return s_pInstance;
}

void CQoSControlMananger::Destroy()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(InstanceMutex());
    // The pointer is cleared before the delete, under the same lock Instance takes, so no caller
    // can fetch a manager that is being destroyed. A manager other than the current one leaves the
    // pointer alone.
    if (s_pInstance == this)
        s_pInstance = nullptr;
    delete this;
}

CQoSControlMananger::CQoSControlMananger()
{
    CM_INFO_TRACE_THIS("CQoSControlMananger::CQoSControlMananger ()");
}

CQoSControlMananger::~CQoSControlMananger()
{
    CQoSGuard guard(QoSLock());
    CM_INFO_TRACE_THIS("CQoSControlMananger::~CQoSControlMananger, monitor size = "
                       << static_cast<DWORD>(m_Monitors.size()));
    if (!m_Monitors.empty())
        QOS_ASSERT_TEXT("m_Monitors.size() == 0");
    if (!m_Wrappers.empty())
        QOS_ASSERT_TEXT("m_Wrappers.size() == 0");
    // Services should be gone by now; leftovers are reported above and then released, wrappers
    // first because their chains use the monitors.
    m_Wrappers.clear();
    // Zeroing the counts keeps MonitorInfo's destructor from asserting again for entries already
    // reported above.
    for (auto& m : m_Monitors)
        m.second->m_dwRef = 0;
    m_Monitors.clear();
}

CServiceWrapper* CQoSControlMananger::Wrapper(S_HANDLE handle) const
{
    // The handle is looked up purely as a value before it is used as a pointer, so a stale or
    // foreign one yields null without being dereferenced.
    if (!handle || m_HandleFilterMap.find(handle) == m_HandleFilterMap.end())
        return nullptr;
    // RegisterChain stores the handle as an IDataForward pointer, so it has to come back through
    // that same type. Casting straight to CServiceWrapper could give a wrong address if the base
    // does not sit at the start of the object.
    return static_cast<CServiceWrapper*>(static_cast<IDataForward*>(handle));
}

CServiceWrapper* CQoSControlMananger::CheckedWrapper(S_HANDLE handle) const
{
    CServiceWrapper* pWrapper = Wrapper(handle);
    if (!pWrapper)
        QOS_ASSERT_TEXT("pWrapper");
    return pWrapper;
}

DWORD CQoSControlMananger::GetMonitorRef(ICmTransport* pTransport) const
{
    CQoSGuard guard(QoSLock());
    auto it = m_Monitors.find(pTransport);
    // Zero means the transport has no entry, since an entry whose count reaches zero is erased.
    return it == m_Monitors.end() ? 0 : it->second->m_dwRef;
}

CQoSControlMananger::CWrapperElement CQoSControlMananger::KeyOf(ICmTransport* pTransport)
{
    DWORD dwType = 0;
    pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
    CCmInetAddr addr;
    pTransport->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &addr);
    // With the port cleared, connections to ports 80 and 443 of one host give equal keys and so
    // fall into one group.
    addr.SetPort(0);
    // Only bit 0x2 of the type counts: types 2 and 3 give 1, types 1 and 4 give 0. UDP and other
    // services to one host therefore stay in separate groups.
    return CWrapperElement(addr, (dwType & 0x2) ? 1 : 0);
}

// Must build the same key as the transport overload: wrappers are filed under this one, and
// FindSharingWrapper searches with the other. The address from GetKeyInfo is not used; the key
// takes the full peer address.
CQoSControlMananger::CWrapperElement CQoSControlMananger::KeyOf(const CServiceWrapper& wrapper)
{
    DWORD dwIp4 = 0;
    BOOL bUDP = FALSE;
    wrapper.GetKeyInfo(dwIp4, bUDP);
    CCmInetAddr addr = wrapper.GetPeerAddr();
    addr.SetPort(0);
    return CWrapperElement(addr, bUDP ? 1 : 0);
}

CServiceWrapper* CQoSControlMananger::FindSharingWrapper(ICmTransport* pTransport)
{
    if (!pTransport) {
        QOS_ASSERT_TEXT("pTransport");
        return nullptr;
    }
    auto it = m_Wrappers.find(KeyOf(pTransport));
    if (it == m_Wrappers.end())
        return nullptr;
    const WrapperList& list = it->second->m_WrappeList;
    if (list.empty()) {
        QOS_ASSERT_TEXT("wrapperIter->second->m_WrappeList.size() > 0");
        return nullptr;
    }
    // The front entry is the member that has been in the group longest, and its flow control is
    // the one a newcomer joins. The pointer is borrowed: the list keeps the reference, so use it
    // under the lock.
    return static_cast<CServiceWrapper*>(list.front().Get());
}

CmResult CQoSControlMananger::RegisterService(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth,
                                              IFilter* pFilter, ICmTransport* pTransport, BOOL bEnableSmooth,
                                              IQoSFeedbackSink* pFeedbackSink)
{
    CQoSGuard guard(QoSLock());
    // The group is chosen by the transport's peer. With no group yet, the sharing argument is null
    // and the service gets its own flow control, but it still takes the transport's existing
    // monitor if there is one.
    return RegisterService_ins_b(handle, byPrimaryPriority, nTargetBandwidth, pFilter, pTransport, bEnableSmooth,
                                 FindSharingWrapper(pTransport), pFeedbackSink);
}

CmResult CQoSControlMananger::RegisterService(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth,
                                              IFilter* pFilter, ICmTransport* pTransport, BOOL bEnableSmooth,
                                              S_HANDLE hSharingWrapper, IQoSFeedbackSink* pFeedbackSink)
{
    CM_INFO_TRACE_THIS("CQoSControlMananger::RegisterService byPrimaryPriority = "
                       << byPrimaryPriority << ", nTargetBandwidth = " << nTargetBandwidth
                       << ", pFilter = " << static_cast<const void*>(pFilter)
                       << ", pTransport = " << static_cast<const void*>(pTransport)
                       << ", bEnableSmooth = " << bEnableSmooth << ", hSharingWrapper = " << hSharingWrapper
                       << ", pQoSFeedbackSink = " << static_cast<const void*>(pFeedbackSink));
    CQoSGuard guard(QoSLock());
    CServiceWrapper* pSharing = nullptr;
    // A handle that is given but unknown is refused instead of being treated as no sharing, so a
    // caller never gets a separate bandwidth by mistake. A null handle asks for a chain of its
    // own.
    if (hSharingWrapper) {
        pSharing = Wrapper(hSharingWrapper);
        if (!pSharing) {
            QOS_ASSERT_TEXT("hSharingWrapper");
            return CM_ERROR_INVALID_ARG;
        }
    }
    if (!pSharing)
        return RegisterService_ins(handle, byPrimaryPriority, nTargetBandwidth, pFilter, pTransport, bEnableSmooth,
                                   pFeedbackSink);
    return RegisterService_ins_b(handle, byPrimaryPriority, nTargetBandwidth, pFilter, pTransport, bEnableSmooth,
                                 pSharing, pFeedbackSink);
}

CmResult CQoSControlMananger::RegisterService_ins(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth,
                                                  IFilter* pFilter, ICmTransport* pTransport, BOOL bEnableSmooth,
                                                  IQoSFeedbackSink* pFeedbackSink)
{
    CM_INFO_TRACE_THIS("CQoSControlMananger::RegisterService_ins byPrimaryPriority = "
                       << byPrimaryPriority << ", nTargetBandwidth = " << nTargetBandwidth
                       << ", pFilter = " << static_cast<const void*>(pFilter)
                       << ", pTransport = " << static_cast<const void*>(pTransport) << ", bEnableSmooth = "
                       << bEnableSmooth);
    return RegisterChain(handle, byPrimaryPriority, nTargetBandwidth, pFilter, pTransport, bEnableSmooth, nullptr,
                         FALSE, pFeedbackSink);
}

CmResult CQoSControlMananger::RegisterService_ins_b(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth,
                                                    IFilter* pFilter, ICmTransport* pTransport, BOOL bEnableSmooth,
                                                    CServiceWrapper* pSharing, IQoSFeedbackSink* pFeedbackSink)
{
    CM_INFO_TRACE_THIS("CQoSControlMananger::RegisterService_ins_a byPrimaryPriority = "
                       << byPrimaryPriority << ", nTargetBandwidth = " << nTargetBandwidth
                       << ", pFilter = " << static_cast<const void*>(pFilter)
                       << ", pTransport = " << static_cast<const void*>(pTransport) << ", bEnableSmooth = "
                       << bEnableSmooth << ", pFeedbackSink = " << static_cast<const void*>(pFeedbackSink));
    return RegisterChain(handle, byPrimaryPriority, nTargetBandwidth, pFilter, pTransport, bEnableSmooth, pSharing,
                         TRUE, pFeedbackSink);
}

CmResult CQoSControlMananger::RegisterChain(S_HANDLE& handle, BYTE byPrimaryPriority, DWORD nTargetBandwidth,
                                            IFilter* pFilter, ICmTransport* pTransport, BOOL bEnableSmooth,
                                            CServiceWrapper* pSharing, BOOL bReuseMonitor,
                                            IQoSFeedbackSink* pFeedbackSink)
{
    if (!pTransport) {
        QOS_ASSERT_TEXT("pTransport");
        return CM_ERROR_INVALID_ARG;
    }
    if (!pFilter) {
        QOS_ASSERT_TEXT("pFilter");
        return CM_ERROR_INVALID_ARG;
    }
    if (byPrimaryPriority > QoS_MAX_PRI_VALUE) {
        QOS_ASSERT_TEXT("byPrimaryPriority <= (BYTE)QoS_MAX_PRI_VALUE");
        return CM_ERROR_INVALID_ARG;
    }

    // The sharing path reuses the transport's monitor, with or without a
    // group to share: a transport whose peer changed keeps the monitor its
    // first services made. The path without sharing brings its own, which a
    // transport already monitored refuses.
    CCmComAutoPtr<IMonitor> pMonitor(bReuseMonitor ? FindMonitor(pTransport) : nullptr);
    DWORD dwType = 0;
    pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
    const BOOL bUDP = (dwType & 0x2) ? TRUE : FALSE;

    CCmComAutoPtr<CFlowControl> pFlowControl;
    CCmComAutoPtr<IMonitorSink> pMonitorSink;
    // A joining service uses the very flow control and evaluator of the service it joins, so both
    // share one bandwidth. The smart pointers take their own references, which keeps the two alive
    // after the other service unregisters.
    if (pSharing) {
        CFlowControl* pFlow = nullptr;
        IMonitorSink* pSink = nullptr;
        if (pSharing->GetOption(QoS_FLOW_CONTROL_OPT, &pFlow) != CM_OK ||
            pSharing->GetOption(QoS_EVALUATOR_OPT, &pSink) != CM_OK) {
            QOS_ASSERT_TEXT("CM_SUCCEEDED(rv)");
            return CM_ERROR_FAILURE;
        }
        if (!pFlow) {
            QOS_ASSERT_TEXT("pFlowControl");
            return CM_ERROR_FAILURE;
        }
        if (!pSink) {
            QOS_ASSERT_TEXT("pMonitorSink");
            return CM_ERROR_FAILURE;
        }
        pFlowControl = pFlow;
        pMonitorSink = pSink;
    } else {
        // A target of 0 means not given and is replaced by the default, so both the flow control
        // and the evaluator start from the same non-zero choice whenever the caller names none.
        const DWORD dwBW = nTargetBandwidth ? nTargetBandwidth : QoS_DEFAULT_BW;
        pFlowControl = new CFlowControl(dwBW);
        pMonitorSink = new CBandwidthEvaluator(pFlowControl.Get(), dwBW);
    }
    // Only a monitor made here is given this evaluator and feedback sink. One found on the
    // transport is taken as it stands.
    if (!pMonitor.Get())
        pMonitor = new CNetworkMonitor(pMonitorSink.Get(), pTransport, bUDP, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, pFeedbackSink);

    CCmComAutoPtr<IDataForwardEx> pDataForward(
        new CDataForward(pFilter, byPrimaryPriority, pFlowControl.Get(), pMonitor.Get(), bEnableSmooth));
    CCmComAutoPtr<CServiceWrapper> pWrapper(new CServiceWrapper(pDataForward.Get(), pTransport, pFeedbackSink));

    // The monitor is registered first, so a refusal here has nothing to undo: the smart pointers
    // release the new chain and the caller's handle stays untouched.
    CmResult rv = RegisterMonitor(pTransport, pMonitor.Get());
    if (rv != CM_OK) {
        QOS_ASSERT_TEXT("CM_SUCCEEDED(rv)");
        return rv;
    }
    rv = RegisterWrapper(pWrapper.Get());
    if (rv != CM_OK) {
        // Takes back the count added just above, which also removes the entry if this service
        // created it.
        UnregisterMonitor(pTransport);
        return rv;
    }
    // A joining service leaves the group's bandwidth as it is.
    handle = static_cast<IDataForward*>(pWrapper.Get());
    if (!m_FilterSet.insert(pFilter).second)
        QOS_ASSERT_TEXT("false");
    // From here on Wrapper accepts the handle; before this entry exists, calls made with it are
    // refused.
    if (!m_HandleFilterMap.emplace(handle, pFilter).second)
        QOS_ASSERT_TEXT("false");
    return CM_OK;
}

CmResult CQoSControlMananger::RegisterMonitor(ICmTransport* pTransport, IMonitor* pMonitor)
{
    auto it = m_Monitors.find(pTransport);
    if (it == m_Monitors.end()) {
        std::unique_ptr<MonitorInfo> pInfo(new MonitorInfo(pTransport, pMonitor));
        pInfo->m_dwRef = 1;
        m_Monitors[pTransport] = std::move(pInfo);
        return CM_OK;
    }
    // One transport has one monitor, so a later service must bring the same one and only raises
    // the count. Three services on one transport give a count of 3, and the entry goes when the
    // third unregisters.
    if (it->second->m_pMonitor.Get() != pMonitor) {
        QOS_ASSERT_TEXT("pMonitor == iter->second->m_pMonitor");
        return CM_ERROR_FAILURE;
    }
    ++it->second->m_dwRef;
    return CM_OK;
}

IMonitor* CQoSControlMananger::FindMonitor(ICmTransport* pTransport)
{
    auto it = m_Monitors.find(pTransport);
    // Borrowed from the entry: a caller that may outlast the entry must take its own reference, as
    // RegisterChain and ReplaceTransport do.
    return it == m_Monitors.end() ? nullptr : it->second->m_pMonitor.Get();
}

CmResult CQoSControlMananger::UnregisterMonitor(ICmTransport* pTransport)
{
    auto it = m_Monitors.find(pTransport);
    if (it == m_Monitors.end())
        return CM_ERROR_FAILURE;
    if (--it->second->m_dwRef == 0)
        m_Monitors.erase(it);
    return CM_OK;
}

CmResult CQoSControlMananger::RegisterWrapper(CServiceWrapper* pWrapper)
{
    if (!pWrapper) {
        QOS_ASSERT_TEXT("hHandle");
        return CM_ERROR_INVALID_ARG;
    }
    const CWrapperElement key = KeyOf(*pWrapper);
    CM_INFO_TRACE_THIS("CQoSControlMananger::RegisterWrapper wrapper = "
                       << static_cast<const void*>(pWrapper) << ", addr = " << key.first.GetIpDisplayName()
                       << ", IsUDP = " << key.second);
    // A host's first service opens the group, and later ones are appended, which keeps the list in
    // order of registration. A wrapper already in its group is refused, so one removal is enough
    // to take it out.
    auto it = m_Wrappers.find(key);
    if (it == m_Wrappers.end()) {
        m_Wrappers.emplace(key, std::unique_ptr<WrapperInfo>(new WrapperInfo(pWrapper)));
        return CM_OK;
    }
    WrapperList& list = it->second->m_WrappeList;
    for (const auto& p : list) {
        if (p.Get() == pWrapper)
            return CM_ERROR_FAILURE;
    }
    list.push_back(CCmComAutoPtr<IDataForward>(pWrapper));
    return CM_OK;
}

CmResult CQoSControlMananger::UnregisterWrapper(CServiceWrapper* pWrapper)
{
    if (!pWrapper) {
        QOS_ASSERT_TEXT("hHandle");
        return CM_ERROR_INVALID_ARG;
    }
    // Erasing the list entry can release a reference to the wrapper. This one keeps it from being
    // destroyed in the middle of the erase and keeps it usable in the traces below.
    CCmComAutoPtr<IDataForward> hold(pWrapper);
    const CWrapperElement key = KeyOf(*pWrapper);
    CM_INFO_TRACE_THIS("CQoSControlMananger::UnregisterWrapper wrapper = "
                       << static_cast<const void*>(pWrapper) << ", addr = " << key.first.GetIpDisplayName()
                       << ", IsUDP = " << key.second);
    // Removes the wrapper from one group, and the group too once it is empty, which keeps the rule
    // FindSharingWrapper relies on that no empty group stays in the map. Success makes the
    // iterator unusable, so the callers return at once.
    auto remove = [&](std::map<CWrapperElement, std::unique_ptr<WrapperInfo>>::iterator it) {
        WrapperList& list = it->second->m_WrappeList;
        for (auto w = list.begin(); w != list.end(); ++w) {
            if (w->Get() == pWrapper) {
                list.erase(w);
                if (list.empty())
                    m_Wrappers.erase(it);
                return true;
            }
        }
        return false;
    };
    auto it = m_Wrappers.find(key);
    if (it != m_Wrappers.end() && remove(it))
        return CM_OK;
    CM_WARNING_TRACE_THIS("CQoSControlMananger::UnregisterWrapper cannot found wrapper "
                          << static_cast<const void*>(pWrapper) << "'s key in the map!, addr = "
                          << key.first.GetIpDisplayName() << ", IsUDP = " << key.second);
    // The key comes from the wrapper's present peer address, while the wrapper was filed under the
    // address it had at registration. After SetOption gives it a transport to another host the two
    // can differ, so the other groups are searched before giving up.
    for (auto g = m_Wrappers.begin(); g != m_Wrappers.end(); ++g) {
        if (remove(g))
            return CM_OK;
    }
    CM_ERROR_TRACE_THIS("CQoSControlMananger::UnregisterWrapper cannot found wrapper "
                        << static_cast<const void*>(pWrapper) << " in the list!, addr = "
                        << key.first.GetIpDisplayName() << ", IsUDP = " << key.second);
    return CM_ERROR_FAILURE;
}

CmResult CQoSControlMananger::UnregisterService(S_HANDLE handle)
{
    CQoSGuard guard(QoSLock());
    if (!handle) {
        QOS_ASSERT_TEXT("handle");
        return CM_ERROR_FAILURE;
    }
    CM_INFO_TRACE_THIS("CQoSControlMananger::UnregisterService handle = " << handle);
    // Holds a reference until the end, because the steps below remove the service from the books
    // that keep it alive.
    CCmComAutoPtr<CServiceWrapper> pWrapper(Wrapper(handle));
    if (!pWrapper.Get()) {
        QOS_ASSERT_TEXT("pWrapper.Get()");
        return CM_ERROR_INVALID_ARG;
    }
    // The transport is read before anything is changed, so a failure here leaves the service fully
    // registered.
    ICmTransport* pTransport = nullptr;
    if (pWrapper->GetOption(QoS_TRANSPORT, &pTransport) != CM_OK || !pTransport) {
        QOS_ASSERT_TEXT("pTransport");
        return CM_ERROR_FAILURE;
    }
    // The service's chain holds its monitor until the wrapper goes.
    UnregisterMonitor(pTransport);
    // Once this entry is erased the handle is dead, and a second UnregisterService with it gets
    // CM_ERROR_INVALID_ARG. The filter leaves the set at the same time, so it can be registered
    // again.
    auto it = m_HandleFilterMap.find(handle);
    if (it != m_HandleFilterMap.end()) {
        if (!m_FilterSet.erase(it->second))
            QOS_ASSERT_TEXT("false");
        m_HandleFilterMap.erase(it);
    } else {
        QOS_ASSERT_TEXT("false");
    }
    return UnregisterWrapper(pWrapper.Get());
}

CmResult CQoSControlMananger::ForwardData(S_HANDLE handle, CCmMessageBlock& aData, DWORD dwNowTick)
{
    CQoSGuard guard(QoSLock());
    // Reports an unknown handle as CM_ERROR_FAILURE, unlike the calls that go through
    // CheckedWrapper and return CM_ERROR_INVALID_ARG. Callers that compare codes should know the
    // difference.
    CServiceWrapper* pWrapper = Wrapper(handle);
    if (!pWrapper) {
        QOS_ASSERT_TEXT("handle");
        return CM_ERROR_FAILURE;
    }
    return pWrapper->ForwardData(aData, dwNowTick);
}

CmResult CQoSControlMananger::Pause(S_HANDLE handle)
{
    CQoSGuard guard(QoSLock());
    CM_INFO_TRACE_THIS("CQoSControlMananger::Pause handle = " << handle);
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    return pWrapper->Pause();
}

CmResult CQoSControlMananger::UnPause(S_HANDLE handle)
{
    CQoSGuard guard(QoSLock());
    CM_INFO_TRACE_THIS("CQoSControlMananger::UnPause handle = " << handle);
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    return pWrapper->UnPause();
}

// Null stands both for a failed query and for a chain without a monitor, so callers need only the
// one test. The pointer is borrowed and is meant for use under the lock the caller already holds.
IMonitor* CQoSControlMananger::MonitorOf(CServiceWrapper* pWrapper)
{
    IMonitor* pMonitor = nullptr;
    if (pWrapper->GetOption(QoS_MONITOR_OPT, &pMonitor) != CM_OK) {
        QOS_ASSERT_TEXT("CM_OK == rv");
        return nullptr;
    }
    if (!pMonitor)
        QOS_ASSERT_TEXT("pMonitor");
    return pMonitor;
}

CmResult CQoSControlMananger::Feedback(S_HANDLE handle, CCmMessageBlock& msg, DWORD)
{
    CQoSGuard guard(QoSLock());
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    const BYTE byType = CQoSPduBase::PeekType(msg);
    // Types above the highest known one and type 0 are errors. A type within the range that has no
    // case below is accepted and ignored with CM_OK.
    if (byType > CQoSPduBase::QoS_AWARELOG) {
        CM_ERROR_TRACE_THIS(" CQoSControlMananger::Feedback the type [" << byType << "] has not be supported.");
        return CM_ERROR_FAILURE;
    }
    switch (byType) {
    case 0:
        CM_ERROR_TRACE_THIS(" CQoSControlMananger::Feedback the type is invalid");
        return CM_ERROR_FAILURE;
    case CQoSPduBase::QoS_LOST_REQ: {
        IMonitor* pMonitor = MonitorOf(pWrapper);
        if (!pMonitor)
            return CM_ERROR_FAILURE;
        CQoSLostReq req;
        if (req.Decode(msg) != CM_OK)
            return CM_ERROR_FAILURE;
        return pMonitor->RequireLost(req.GetID());
    }
    case CQoSPduBase::QoS_SNAPSHOT: {
        CQoSSnapShot snap;
        if (snap.Decode(msg) != CM_OK)
            return CM_ERROR_FAILURE;
        // A non-zero flag creates a snapshot and zero recovers the latest. FALSE is passed because
        // the peer asked for it; the manager's own CreateSnapshot and RecoverLatestSnapshot pass
        // TRUE.
        return snap.GetFlag() ? pWrapper->CreateSnapshot(FALSE) : pWrapper->RecoverLatestSnapshot(FALSE);
    }
    case CQoSPduBase::QoS_NETWORK_PROBE: {
        IMonitor* pMonitor = MonitorOf(pWrapper);
        if (!pMonitor)
            return CM_ERROR_FAILURE;
        CQoSNetworkProbe probe;
        if (probe.Decode(msg) != CM_OK)
            return CM_ERROR_FAILURE;
        return pMonitor->OnReceiveProbeControlPacket(&probe);
    }
    default:
        return CM_OK;
    }
}

CmResult CQoSControlMananger::NetworkReport(S_HANDLE handle, DWORD nJitter, float fLossRate, DWORD nReceiveRate,
                                            DWORD dwLatestTick, DWORD dwHoldTickcount)
{
    CQoSGuard guard(QoSLock());
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    IMonitor* pMonitor = MonitorOf(pWrapper);
    if (!pMonitor)
        return CM_ERROR_FAILURE;
    // CM_OK means only that the report reached the monitor; what the monitor makes of it is not
    // returned.
    pMonitor->NotifyFeedback(nJitter, fLossRate, nReceiveRate, dwLatestTick, dwHoldTickcount);
    return CM_OK;
}

CmResult CQoSControlMananger::GetCaluedRtt(S_HANDLE handle, DWORD& nRttval)
{
    CQoSGuard guard(QoSLock());
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    IMonitor* pMonitor = MonitorOf(pWrapper);
    if (!pMonitor)
        return CM_ERROR_FAILURE;
    // Written only on success, so on an error the caller's variable keeps its old value.
    nRttval = pMonitor->GetRTT();
    return CM_OK;
}

CmResult CQoSControlMananger::GetOption(S_HANDLE handle, DWORD optCmd, void* optVal)
{
    CQoSGuard guard(QoSLock());
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    return pWrapper->GetOption(optCmd, optVal);
}

// Moves the monitor's entry to the new transport, one call per service. With three services on the
// old transport, the first call erases the old entry and registers the monitor under the new one
// with count 1. The second and third no longer find the old entry, pick the monitor up from the
// new transport and raise the count to 2 and 3. The count is right again only after each service
// has been switched.
CmResult CQoSControlMananger::ReplaceTransport(CServiceWrapper* pWrapper, ICmTransport* pNew)
{
    ICmTransport* pOld = nullptr;
    const CmResult rv = pWrapper->GetOption(QoS_TRANSPORT, &pOld);
    CM_INFO_TRACE_THIS("CQoSControlMananger::SetOption handle = "
                       << static_cast<const void*>(pWrapper) << ", replace the transport "
                       << static_cast<const void*>(pOld) << " with transport " << static_cast<const void*>(pNew));
    if (rv != CM_OK) {
        QOS_ASSERT_TEXT("CM_SUCCEEDED(rv)");
        return rv;
    }
    // Going on with the same transport would erase its entry and register it again with count 1,
    // so the counts of the other services on it would be lost.
    if (pOld == pNew) {
        CM_ERROR_TRACE_THIS("CQoSControlMananger::SetOption handle  = "
                            << static_cast<const void*>(pWrapper) << ", the new transport should different to before."
                            << " Transport handle = " << static_cast<const void*>(pNew));
        return CM_ERROR_INVALID_ARG;
    }
    // The entry goes; the monitor stays alive through the services that
    // forward into it, whether or not the new transport takes it.
    CCmComAutoPtr<IMonitor> pMonitor;
    auto it = m_Monitors.find(pOld);
    if (it != m_Monitors.end()) {
        // Takes a reference before the entry, which holds one too, is erased.
        pMonitor = it->second->m_pMonitor.Get();
        it->second->m_dwRef = 0;
        m_Monitors.erase(it);
    } else {
        // Reached when another service on the old transport was switched first and has already
        // moved the monitor.
        pMonitor = FindMonitor(pNew);
        if (!pMonitor.Get()) {
            CM_ERROR_TRACE_THIS("CQoSControlMananger::SetOption handle  = "
                                << static_cast<const void*>(pWrapper) << ", has no monitor registed."
                                << " Transport handle = " << static_cast<const void*>(pNew));
            return CM_ERROR_INVALID_ARG;
        }
    }
    // Accepted when the new transport has no monitor yet or already has this one; a different
    // monitor there is refused.
    const CmResult rvReg = RegisterMonitor(pNew, pMonitor.Get());
    if (rvReg != CM_OK)
        QOS_ASSERT_TEXT("CM_SUCCEEDED(rv)");
    return rvReg;
}

CmResult CQoSControlMananger::SetOption(S_HANDLE handle, DWORD optCmd, void* optVal)
{
    CQoSGuard guard(QoSLock());
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    switch (optCmd) {
    case QoS_TRANSPORT: {
        if (!optVal)
            return CM_ERROR_INVALID_ARG;
        // The books move first, because ReplaceTransport asks the wrapper for its old transport.
        // The wrapper learns the new one only if that succeeds.
        const CmResult rv = ReplaceTransport(pWrapper, static_cast<ICmTransport*>(optVal));
        if (rv != CM_OK)
            return rv;
        return pWrapper->SetOption(optCmd, optVal);
    }
    case QoS_PEEK_FLAG_OPT:
    case QoS_UPDATE_FLAG_OPT: {
        // These options go to both the monitor and the wrapper. A missing monitor does not stop
        // the call, and the result is the wrapper's.
        IMonitor* pMonitor = MonitorOf(pWrapper);
        if (pMonitor)
            pMonitor->SetOption(optCmd, optVal);
        return pWrapper->SetOption(optCmd, optVal);
    }
    case QoS_PAUSE_OPT: {
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        // Pause and UnPause take the lock again, which works because it is recursive. The monitor
        // is told after the wrapper, so both halves of the chain learn of the change.
        if (*static_cast<BOOL*>(optVal))
            Pause(handle);
        else
            UnPause(handle);
        IMonitor* pMonitor = MonitorOf(pWrapper);
        if (!pMonitor)
            return CM_ERROR_FAILURE;
        pMonitor->SetOption(optCmd, optVal);
        return CM_OK;
    }
    case QoS_SNAPSHOT_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        // The sense is the reverse of the flag in a peer's snapshot message: here non-zero
        // recovers and zero creates.
        if (*static_cast<DWORD*>(optVal))
            RecoverLatestSnapshot(handle);
        else
            CreateSnapshot(handle);
        return CM_OK;
    case QoS_NET_TYPE_OPT:
    case QoS_WIFI_LEVEL_OPT: {
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        const DWORD dwValue = *static_cast<DWORD*>(optVal);
        if (optCmd == QoS_NET_TYPE_OPT) {
            // Checked before the cast, so SetNetType receives only one of these two values.
            if (dwValue != LAN_NET && dwValue != WIFI_NET)
                return CM_ERROR_INVALID_ARG;
            return pWrapper->SetNetType(static_cast<QOS_NET_TYPE>(dwValue));
        }
        // Clamped before narrowing to a byte: 300 becomes 255, where a plain cast would give 44.
        return pWrapper->SetWiFiEng(static_cast<BYTE>(dwValue > 255 ? 255 : dwValue));
    }
    case QoS_PROBER_OPT:
    case QoS_APPDATA_TYPE_OPT: {
        // These two concern the monitor alone, so the wrapper is not told and a missing monitor is
        // an error.
        IMonitor* pMonitor = MonitorOf(pWrapper);
        if (!pMonitor)
            return CM_ERROR_FAILURE;
        return pMonitor->SetOption(optCmd, optVal);
    }
    default:
        return pWrapper->SetOption(optCmd, optVal);
    }
}

CmResult CQoSControlMananger::CreateSnapshot(S_HANDLE handle)
{
    CQoSGuard guard(QoSLock());
    CM_INFO_TRACE_THIS("CQoSControlMananger::CreateSnapshot handle = " << handle);
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    return pWrapper->CreateSnapshot(TRUE);
}

CmResult CQoSControlMananger::RecoverLatestSnapshot(S_HANDLE handle)
{
    CQoSGuard guard(QoSLock());
    CM_INFO_TRACE_THIS("CQoSControlMananger::RecoverLatestSnapshot handle = " << handle);
    CServiceWrapper* pWrapper = CheckedWrapper(handle);
    if (!pWrapper)
        return CM_ERROR_INVALID_ARG;
    return pWrapper->RecoverLatestSnapshot(TRUE);
}

INetworkFeedbackGenerator* CQoSControlMananger::CreateGenerator(f_PeekTick pPeekTick, f_PeekSeq pPeekSeq,
                                                                f_PeekFlag pPeekFlag, f_UpdateFlag pUpdateFlag,
                                                                BOOL bUDPMode, IQoSFeedbackSink* pFeedbackSink)
{
    CQoSGuard guard(QoSLock());
    // Built without an evaluator or a transport, so it belongs to no service and does not appear
    // in m_Monitors. The caller gives it back through DestroyGenerator.
    CNetworkMonitor* pGenerator = new CNetworkMonitor(nullptr, nullptr, bUDPMode, pPeekTick, nullptr, pPeekSeq,
                                                      nullptr, pPeekFlag, pFeedbackSink);
    if (pUpdateFlag)
        pGenerator->SetOption(QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(pUpdateFlag));
    // The set stores the interface pointer, the same value the caller receives. DestroyGenerator
    // searches by that value, and a CNetworkMonitor pointer could hold a different address.
    INetworkFeedbackGenerator* pFace = pGenerator;
    m_Generators.insert(pFace);
    return pFace;
}

INetworkFeedbackGenerator* CQoSControlMananger::CreateGenerator(f_PeekTick pPeekTick, f_PeekSeq pPeekSeq,
                                                                f_PeekFlag pPeekFlag, BOOL bUDPMode,
                                                                IQoSFeedbackSink* pFeedbackSink)
{
    // Passing null for the update function leaves QoS_UPDATE_FLAG_OPT unset on the generator.
    return CreateGenerator(pPeekTick, pPeekSeq, pPeekFlag, nullptr, bUDPMode, pFeedbackSink);
}

void CQoSControlMananger::DestroyGenerator(INetworkFeedbackGenerator* pGenerator)
{
    CQoSGuard guard(QoSLock());
    if (!pGenerator)
        return;
    // Only a generator this manager made and has not destroyed yet.
    if (!m_Generators.erase(pGenerator)) {
        QOS_ASSERT_TEXT("pGenerator");
        return;
    }
    // The object is a CNetworkMonitor deleted through its interface, which therefore needs a
    // virtual destructor.
    delete pGenerator;
}

CmResult CQoSControlMananger::QueryOverallDownlinkRequire(BYTE, std::vector<IFilter::QueryResult>&)
{
    QOS_ASSERT_TEXT("false");
    return CM_ERROR_FAILURE;
}
