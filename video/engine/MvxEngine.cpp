// The video engine object: channel maps, RTCP controller and monitors.
#include "video/engine/MvxEngine.h"

#include <cstring>
#include <new>

#include "video/engine/MvxClient.h"
#include "video/engine/MvxVideoSourceChannel.h"

namespace {
// Keeps the channels of one video session in two maps, listen channels by SSRC and source channels
// by identifier, each map under its own mutex and with one reference per entry. The Create methods
// return an existing channel or build one; the Destroy methods drop the map's reference, so a
// channel lives on while a caller still holds its own. Incoming feedback reaches a source channel
// through the Indication methods, while requests from listen channels leave through the On methods
// and the RTCP controller. Initialize runs in the constructor; Uninitialize releases the channels
// before the controller and the monitor manager.
const int kSdesUserLength = 512;
const int32_t kTimerIntervalUsec = 30000;
} // namespace

CMvxEngineImp::CMvxEngineImp()
{
    MVX_INFO_TRACE("CMvxEngineImp::CMvxEngineImp(),begin." << ",this=" << (void*)this);
    // A constructor has no result to hand back, so a failed Initialize shows as m_bInitialized
    // still being false. Such an engine can still create source channels, but it refuses listen
    // channels because it has no monitor manager.
    Initialize();
    MVX_INFO_TRACE("CMvxEngineImp::CMvxEngineImp(),end." << ",this=" << (void*)this);
}

CMvxEngineImp::~CMvxEngineImp()
{
    // After an explicit Uninitialize this second run skips the timer, controller and monitor
    // manager, as m_bInitialized is false by then, and merely empties the maps again.
    Uninitialize();
}

uint32_t CMvxEngineImp::QueryInterface(const KBIID& iid, void** ppv)
{
    // Nowhere to put the interface: refused before a reference is taken.
    if (!ppv)
        return (uint32_t)MVX_E_POINTER;
    // On success the caller owns a new reference and has to release it. The cast picks out the
    // IMvxEngine part, which in an object with several bases need not start at the address of the
    // whole. Other identifiers are left to CKbUnknown.
    if (KbIsEqualIID(iid, MVXIID_IMvxEngine)) {
        *ppv = static_cast<IMvxEngine*>(this);
        AddRef();
        return MVX_S_OK;
    }
    return CKbUnknown::QueryInterface(iid, ppv);
}

int32_t CMvxEngineImp::Initialize()
{
    // A repeated call has to stop here: going on would overwrite the controller, manager and timer
    // pointers and lose the objects behind them.
    if (m_bInitialized)
        return MVX_S_OK;
    MVX_INFO_TRACE("CMvxEngineImp::Initialize");
    int32_t ret = MvxCreateClientRtcpController(&m_pRtcpController, this);
    // Without a controller the engine stays uninitialised, and the early return leaves the monitor
    // manager and the timer unset.
    MVX_ASSERTE_RETURN(ret == MVX_S_OK, MVX_E_FAIL);
    MVX_ASSERTE_RETURN(m_pRtcpController, MVX_E_FAIL);

    // A missing monitor manager is traced but does not fail the engine. Source channels do not use
    // it, while CreateVideoListenChannel returns MVX_E_FAIL for a new SSRC.
    ret = MvxCreateRtpMonitorManager(this, &m_pRtpMonitorMnanger);
    if (ret != MVX_S_OK)
        MVX_ASSERT_FAILED("MVX_S_OK == ret");
    if (!m_pRtpMonitorMnanger) {
        MVX_ASSERT_FAILED("m_pRtpMonitorMnanger");
        MVX_ERROR_TRACE("CMvxVideoSession::Initialize,MvxCreateRtpMonitorManager failed" << ",this=" << (void*)this);
    }

    // The timer is optional: OnTimer does nothing in this class, so a failed allocation is passed
    // over.
    m_pTimer = new (std::nothrow) CMvxTimer();
    if (m_pTimer)
        m_pTimer->Schedule(this, MVX_::CCmTimeValue(0, kTimerIntervalUsec), 0);

    m_bInitialized = true;
    return MVX_S_OK;
}

void CMvxEngineImp::Uninitialize()
{
    // Source channels need no controller, so an engine whose Initialize
    // failed may hold some: they go with it all the same.
    if (!m_bInitialized) {
        DelAllChannels();
        return;
    }
    MVX_INFO_TRACE("CMvxEngineImp::Uninitialize begin.");
    // The timer calls back into this object, so it is stopped before anything else is taken down.
    if (m_pTimer) {
        m_pTimer->Cancel();
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    // This has to precede the release of the controller: while RTCP is enabled, DelAllChannels
    // sends a BYE through it for each source channel, and with a null controller SendByePacket
    // would return MVX_E_POINTER instead. Listen channels were built with monitors from the
    // manager, so they are released ahead of it too.
    DelAllChannels();
    if (m_pRtcpController) {
        m_pRtcpController->Release();
        m_pRtcpController = nullptr;
    }
    MvxDestroyRtpMonitorManager(m_pRtpMonitorMnanger);
    m_pRtpMonitorMnanger = nullptr;
    MVX_INFO_TRACE("CMvxEngineImp::Uninitialize end");
    // Cleared last. From here on, a new Initialize builds the controller, manager and timer
    // afresh.
    m_bInitialized = false;
}

int32_t CMvxEngineImp::GetVersion(int& major, int& minor)
{
    major = 3;
    minor = 0;
    return MVX_S_OK;
}

// A sink can be replaced but not removed, since null is refused. The pointer is stored without
// taking a reference, so the sink has to stay alive for as long as reports may be sent.
int32_t CMvxEngineImp::SetRtcpTransportSink(IMvxTransportSink* pSink)
{
    MVX_ASSERTE_RETURN(pSink, MVX_E_INVALIDARG);
    m_pRTCPTransportSink = pSink;
    return MVX_S_OK;
}

// The switch starts off and governs the SDES and BYE packets alone. Incoming packets, monitor
// reports and key frame or LTR requests pass whatever its state.
int32_t CMvxEngineImp::EnableRTCP(bool bEnable)
{
    m_bRtcpEnabled = bEnable;
    return MVX_S_OK;
}

int32_t CMvxEngineImp::InputRTCPPacket(unsigned char* pData, int iLen, uint32_t dwRecvTime)
{
    MVX_ASSERTE_RETURN(pData, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(iLen>0, MVX_E_INVALIDARG); // the trace names it "(iLen>0)"
    // The controller is null after a failed Initialize and after Uninitialize; packets arriving
    // then are refused rather than dereferencing it.
    MVX_ASSERTE_RETURN(m_pRtcpController, MVX_E_POINTER);
    m_pRtcpController->InputRtcpPacket(pData, iLen, dwRecvTime);
    return MVX_S_OK;
}

int32_t CMvxEngineImp::SetEngineStatusSink(IMvxEngineStatusSink* pSink)
{
    m_pStatusSink = pSink;
    return MVX_S_OK;
}

// Until SetRtcpTransportSink has been called there is no way out for a report, and it is refused
// with MVX_E_POINTER. Otherwise the sink's own result goes back to the caller.
int32_t CMvxEngineImp::SendRtcpPacket(unsigned char* data, int len, bool bReliable)
{
    if (!m_pRTCPTransportSink) {
        MVX_ERROR_TRACE("CMvxEngineImp::SendRtcpPacket, m_pRTCPTransportSink == 0.");
        return MVX_E_POINTER;
    }
    return m_pRTCPTransportSink->SendRtcpPacket(data, len, bReliable);
}

// There is one channel per SSRC. The lock covers the lookup, the start and the insertion, so two
// callers asking for the same SSRC at once cannot both build a channel: the second finds the first
// one's entry.
int32_t CMvxEngineImp::CreateVideoListenChannel(uint32_t dwSSRC, MvxListenChannelThreadMode lctm, MvxVideoType type,
                                                MvxVideoCodecType CodecType, MvxAppType dwAppType,
                                                IMvxVideoSampleAllocator* pAlloc,
                                                IMvxVideoListenChannel** ppListenChannel)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ListenChMutex);
    MVX_ASSERTE_RETURN(ppListenChannel, MVX_E_POINTER);

    // A second request for an SSRC shares the running channel. Its thread mode, type, codec,
    // application type and allocator are ignored, and the channel keeps those it was created with.
    CListenChannelMap::iterator iter = m_mapListenChannels.find(dwSSRC);
    if (iter != m_mapListenChannels.end()) {
        MVX_ASSERTE_RETURN(iter->second, MVX_E_POINTER);
        MVX_INFO_TRACE("CMvxEngineImp::CreateVideoListenChannel, channel existed already,dwSSRC="
                       << dwSSRC << ",lctm=" << (int)lctm << ",type=" << (int)type << ",this=" << (void*)this);
        iter->second->AddRef();
        *ppListenChannel = iter->second;
        return MVX_S_OK;
    }
    MVX_ASSERTE_RETURN(m_pRtpMonitorMnanger, MVX_E_FAIL);

    IMvxRtpMonitor* pMonitor = nullptr;
    // A monitor is wanted but not required: if it cannot be added, the channel is built with a
    // null monitor and the creation goes on.
    int32_t lret = m_pRtpMonitorMnanger->AddRtpMonitor(dwSSRC, &pMonitor);
    if (lret != MVX_S_OK) {
        MVX_ERROR_TRACE("IMvxRtpMonitorManager::AddRtpMonitor,failed,lret=" << lret << ",dwSSRC=" << dwSSRC
                        << ",lctm=" << (int)lctm << ",type=" << (int)type);
        pMonitor = nullptr;
    }

    // Null is accepted from the caller and stands for the allocator that
    // MvxSharedVideoSampleAllocator returns.
    if (!pAlloc)
        pAlloc = MvxSharedVideoSampleAllocator();
    CMvxVideoListenChannel* pListenChannel =
        new (std::nothrow) CMvxVideoListenChannel(this, dwSSRC, pMonitor, dwAppType, pAlloc);
    MVX_ASSERTE_RETURN(pListenChannel, MVX_E_FAIL);

    // The map's reference. Unlike the channel found above, a new one would
    // reach the caller without a reference of its own; it gets one here too,
    // so every caller releases what this call handed out.
    pListenChannel->AddRef();
    // The channel is started before it enters the map, so a channel that failed to start can never
    // be found by a later call.
    lret = pListenChannel->StartReceive(type, CodecType, lctm);
    if (lret != MVX_S_OK) {
        // Gives back the reference taken above. No map entry exists yet, so a DelListenChannel
        // call from the destructor would find nothing to erase. The monitor is removed next, so
        // that a retry does not meet a leftover one for this SSRC.
        pListenChannel->Release();
        *ppListenChannel = nullptr;
        // The line names the start's own result, not the monitor removal's.
        if (m_pRtpMonitorMnanger->RemoveRtpMonitor(dwSSRC) != MVX_S_OK)
            MVX_ASSERT_FAILED("MVX_SUCCEEDED(lret)");
        MVX_ERROR_TRACE("CMvxEngineImp::CreateVideoListenChannel,pListenChannel->Initialize failed,lret="
                        << lret << ",this=" << (void*)this);
        // Whatever StartReceive returned, the caller sees MVX_E_FAIL; the precise code is in the
        // trace.
        return MVX_E_FAIL;
    }
    m_mapListenChannels[dwSSRC] = pListenChannel;
    // With the map's reference this makes two: DestroyVideoListenChannel gives back one, and the
    // caller has to release the other.
    pListenChannel->AddRef();
    *ppListenChannel = pListenChannel;
    MVX_INFO_TRACE("CMvxEngineImp::CreateVideoListenChannel end,ssrc_id=" << dwSSRC);
    return MVX_S_OK;
}

int32_t CMvxEngineImp::DestroyVideoListenChannel(uint32_t dwSSRC)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ListenChMutex);
    MVX_INFO_TRACE("DestroyVideoListenChannel begins,dwSSRC=" << dwSSRC << ",this=" << (void*)this);
    CListenChannelMap::iterator iter = m_mapListenChannels.find(dwSSRC);
    // An unknown SSRC counts as success, so destroying twice does no harm.
    // DestroyVideoSourceChannel is stricter and returns MVX_E_FAIL in the same case.
    if (iter == m_mapListenChannels.end()) {
        MVX_INFO_TRACE("CMvxEngineImp::DestroyVideoListenChannel,no listen channel exist,dwSSRC="
                       << dwSSRC << ",m_pRtpMonitorMnanger=" << (void*)m_pRtpMonitorMnanger << ",this=" << (void*)this);
        return MVX_S_OK;
    }
    IMvxVideoListenChannel* pListen = iter->second;
    // The entry goes before the release. If that was the last reference, the channel's destructor
    // calls DelListenChannel, which must not find and erase the entry that iter still points to.
    m_mapListenChannels.erase(iter);
    if (pListen)
        pListen->Release();
    else
        MVX_ASSERT_FAILED("pListen");
    if (m_pRtpMonitorMnanger) {
        m_pRtpMonitorMnanger->RemoveRtpMonitor(dwSSRC);
        MVX_INFO_TRACE("CMvxEngineImp::DestroyVideoListenChannel,RemoveRtpMonitor end,dwSSRC=" << dwSSRC);
    } else {
        MVX_ERROR_TRACE(
            "CMvxEngineImp::DestroyVideoListenChannel,RemoveRtpMonitor error,m_pRtpMonitorMnanger==NULL,dwSSRC="
            << dwSSRC);
    }
    return MVX_S_OK;
}

int32_t CMvxEngineImp::DelListenChannel(uint32_t dwSSRC, IMvxVideoListenChannel* pChannel)
{
    // Called from a channel's destructor: the entry, if it still names that
    // channel, holds no live reference any more.
    CMvxMutexGuardT<CMvxMutex> guard(m_ListenChMutex);
    // The pointer is compared as well as the SSRC. Suppose channel A of SSRC 7 was destroyed here
    // while a caller kept a reference, and channel B was then created for SSRC 7: when A finally
    // dies, the entry names B and has to stay.
    CListenChannelMap::iterator iter = m_mapListenChannels.find(dwSSRC);
    if (iter != m_mapListenChannels.end() && iter->second == pChannel)
        m_mapListenChannels.erase(iter);
    return MVX_S_OK;
}

int32_t CMvxEngineImp::CreateVideoSourceChannel(uint32_t dwID, MvxAppType dwAppType, IMvxTransportSink* pSink,
                                                IMvxVideoSourceChannel** ppSrcChannel)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    MVX_ASSERTE_RETURN(ppSrcChannel, MVX_E_POINTER);

    CSourceChannelMap::iterator iter = m_mapSrcChannels.find(dwID);
    // An existing channel is shared as it is: dwAppType and pSink are not applied to it, so a
    // different sink passed here has no effect.
    if (iter != m_mapSrcChannels.end()) {
        MVX_ASSERTE_RETURN(iter->second, MVX_E_FAIL);
        iter->second->AddRef();
        *ppSrcChannel = iter->second;
        MVX_INFO_TRACE("CMvxEngineImp::CreateVideoSourceChannel,AddRef, ssrc_id=" << dwID);
        return MVX_S_OK;
    }

    CMvxVideoSourceChannel* p = new (std::nothrow) CMvxVideoSourceChannel(dwID, this);
    MVX_ASSERTE_RETURN(p, MVX_E_FAIL);
    // This is the map's reference, taken before Initialize so that the Release on the failure path
    // has a counted reference to give back.
    p->AddRef();
    if (p->Initialize(dwAppType) != MVX_S_OK) {
        p->Release();
        return MVX_E_FAIL;
    }
    // The sink is set before the channel is handed out or entered in the map, so nobody can obtain
    // it from here without one having been passed on.
    p->SetRtpTransportSink(pSink);
    // As for listen channels, the caller owns a reference of its own.
    p->AddRef();
    *ppSrcChannel = p;
    m_mapSrcChannels[dwID] = p;
    MVX_INFO_TRACE("CMvxEngineImp::AddSourceChannel end, ssrc_id=" << dwID << ",pSink=" << (void*)pSink);
    return MVX_S_OK;
}

int32_t CMvxEngineImp::DestroyVideoSourceChannel(uint32_t dwID)
{
    // The BYE goes out under the lock, before a channel of the same
    // identifier can be made again.
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    CSourceChannelMap::iterator iter = m_mapSrcChannels.find(dwID);
    MVX_ASSERTE_RETURN(iter != m_mapSrcChannels.end(), MVX_E_FAIL);
    IMvxVideoSourceChannel* pChannel = iter->second;
    MVX_ASSERTE_RETURN(pChannel, MVX_E_POINTER);
    // The iterator is not used after this line; pChannel carries the map's reference on to the
    // Release.
    m_mapSrcChannels.erase(iter);
    pChannel->Release();
    // The BYE is sent even if a caller's reference keeps the channel alive, and its result is
    // ignored: the channel has left the map either way. With RTCP disabled nothing is sent.
    SendByePacket(dwID);
    return MVX_S_OK;
}

namespace {

// The source channel of dwSSRC under its map's lock; the result says why
// there is none.
template <class Map>
int32_t FindChannel(Map& map, uint32_t id, typename Map::mapped_type& out)
{
    // The caller must hold the map's mutex for as long as it uses the result, because no reference
    // is added: the pointer is borrowed from the entry.
    typename Map::iterator iter = map.find(id);
    if (iter == map.end())
        return MVX_E_FAIL;
    // A null entry gives MVX_E_POINTER and an absent one MVX_E_FAIL, so callers can trace a
    // missing channel separately. In both cases out is left as it was.
    MVX_ASSERTE_RETURN(iter->second, MVX_E_POINTER);
    out = iter->second;
    return MVX_S_OK;
}

} // namespace

int32_t CMvxEngineImp::UpdateNetStat(uint32_t dwSSRC, TNetStat& stat)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    CSourceChannelMap::iterator iter = m_mapSrcChannels.find(dwSSRC);
    MVX_ASSERTE_RETURN(iter != m_mapSrcChannels.end(), MVX_E_FAIL);
    IMvxVideoSourceChannel* pSourceChannel = iter->second;
    MVX_ASSERTE_RETURN(pSourceChannel, MVX_E_POINTER);
    // The caller's figures are copied into the larger uplink structure. No bandwidth estimate or
    // congestion state comes with them, so both fields are set to zero explicitly.
    TUpLinkNetStat upLink;
    upLink.NetStat = stat;
    upLink.dwEvaluateBandwidth = 0;
    upLink.nCongestStatus = 0;
    // The downcast holds because CreateVideoSourceChannel alone fills this map, and it inserts
    // nothing but CMvxVideoSourceChannel objects. Another class in the map would break this and
    // the casts in the methods below.
    return static_cast<CMvxVideoSourceChannel*>(pSourceChannel)->UpdateUpLinkStat(upLink, 1);
}

int32_t CMvxEngineImp::KeyFrameLostIndication(uint32_t dwSSRC)
{
    // Held until the channel has handled the request, so DestroyVideoSourceChannel cannot release
    // it in the middle of the call.
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    IMvxVideoSourceChannel* pSourceChannel = nullptr;
    int32_t ret = FindChannel(m_mapSrcChannels, dwSSRC, pSourceChannel);
    if (ret == MVX_E_FAIL) {
        MVX_WARNING_TRACE("CMvxEngineImp::HandleKeyFrameLost(ssrc="
                          << dwSSRC << "), received key frame reqest, but no source channel.");
        return ret;
    }
    if (ret != MVX_S_OK)
        return ret;
    int32_t lret = static_cast<CMvxVideoSourceChannel*>(pSourceChannel)->HandleKeyFrameLost();
    if (lret != MVX_S_OK)
        MVX_ERROR_TRACE("CMvxEngineImp::HandleKeyFrameLost Fail, lret=" << lret);
    else
        MVX_INFO_TRACE("CMvxEngineImp::HandleKeyFrameLost SUCCEEDED.");
    return lret;
}

int32_t CMvxEngineImp::LTRRecoveryRequestIndication(uint32_t dwSSRC, void* sLTR_Recover_Request)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    IMvxVideoSourceChannel* pSourceChannel = nullptr;
    int32_t ret = FindChannel(m_mapSrcChannels, dwSSRC, pSourceChannel);
    if (ret == MVX_E_FAIL) {
        MVX_WARNING_TRACE("CMvxEngineImp::LTRRecoveryRequestIndication(ssrc="
                          << dwSSRC << "), received LTR recovery frame request, but no source channel.");
        return ret;
    }
    if (ret != MVX_S_OK)
        return ret;
    // The request is handed on as an untyped pointer without being looked at or checked for null
    // here; reading it is up to the channel.
    int32_t lret =
        static_cast<CMvxVideoSourceChannel*>(pSourceChannel)->HandleLTRrecoveryRequest(sLTR_Recover_Request);
    if (lret != MVX_S_OK)
        MVX_ERROR_TRACE("CMvxEngineImp::LTRRecoveryRequestIndication Fail, lret=" << lret);
    return lret;
}

int32_t CMvxEngineImp::LTRMarkingFeedbackIndication(uint32_t dwSSRC, void* sLTR_Marking_Feedback)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    IMvxVideoSourceChannel* pSourceChannel = nullptr;
    // The same lookup as for recovery requests: an SSRC without a source channel gives a warning
    // and MVX_E_FAIL, and the feedback is dropped.
    int32_t ret = FindChannel(m_mapSrcChannels, dwSSRC, pSourceChannel);
    if (ret == MVX_E_FAIL) {
        MVX_WARNING_TRACE("CMvxEngineImp::LTRMarkingFeedbackIndication(ssrc="
                          << dwSSRC << "), received LTR recovery frame reqest, but no source channel.");
        return ret;
    }
    if (ret != MVX_S_OK)
        return ret;
    int32_t lret = static_cast<CMvxVideoSourceChannel*>(pSourceChannel)->HandleLTRMarking(sLTR_Marking_Feedback);
    if (lret != MVX_S_OK)
        MVX_ERROR_TRACE("CMvxEngineImp::LTRMarkingFeedbackIndication Fail, lret=" << lret);
    return lret;
}

int32_t CMvxEngineImp::SetStaticPerformanceProfile(MvxPerformanceProfileType profile)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    // With no source channel there is nothing to apply the profile to, which counts as success.
    // The profile is not stored, so a channel created later does not receive it from here.
    if (m_mapSrcChannels.empty())
        return MVX_S_OK;
    // The map is ordered by identifier, so begin() is the channel with the smallest one: with
    // channels 12 and 5 the profile goes to 5.
    IMvxVideoSourceChannel* pSourceChannel = m_mapSrcChannels.begin()->second;
    MVX_ASSERTE_RETURN(pSourceChannel, MVX_E_POINTER);
    int32_t lret = static_cast<CMvxVideoSourceChannel*>(pSourceChannel)->SetStaticPerformanceProfile(profile);
    if (lret != MVX_S_OK)
        MVX_ERROR_TRACE("CMvxEngineImp::SetStaticPerformanceProfile Fail, lret=" << lret);
    return MVX_S_OK;
}

int32_t CMvxEngineImp::SetPerformanceStatus(int status)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
    if (m_mapSrcChannels.empty())
        return MVX_S_OK;
    // As with the profile, the status goes to the channel with the smallest identifier; here the
    // channel's own result is returned to the caller.
    IMvxVideoSourceChannel* pSourceChannel = m_mapSrcChannels.begin()->second;
    MVX_ASSERTE_RETURN(pSourceChannel, MVX_E_POINTER);
    int32_t lret = static_cast<CMvxVideoSourceChannel*>(pSourceChannel)->SetPerformanceStatus(status);
    if (lret != MVX_S_OK)
        MVX_ERROR_TRACE("CMvxEngineImp::SetPerformanceStatus Fail, lret=" << lret);
    return lret;
}

// The opposite direction to KeyFrameLostIndication: a listen channel has lost a key frame, and the
// controller is asked to request a new one for that source. No channel map is touched, so no lock
// is taken.
int32_t CMvxEngineImp::OnKeyFrameLost(int iSrcID)
{
    MVX_ASSERTE_RETURN(m_pRtcpController, MVX_E_POINTER);
    return m_pRtcpController->RequestKeyFrame(0, iSrcID);
}

int32_t CMvxEngineImp::OnLTRrecoveryRequest(int iSrcID, void* sLTR_Recover_Request)
{
    MVX_ASSERTE_RETURN(m_pRtcpController, MVX_E_POINTER);
    // Unlike the Indication methods, the outgoing requests refuse a null payload before it reaches
    // the controller.
    MVX_ASSERTE_RETURN(sLTR_Recover_Request, MVX_E_POINTER);
    return m_pRtcpController->RequestLTRrecovery(0, iSrcID, sLTR_Recover_Request);
}

int32_t CMvxEngineImp::OnLTRMarking(int iSrcID, void* sLTR_Marking_Feedback)
{
    MVX_ASSERTE_RETURN(m_pRtcpController, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(sLTR_Marking_Feedback, MVX_E_POINTER);
    return m_pRtcpController->LTRMarkingFeedback(0, iSrcID, sLTR_Marking_Feedback);
}

int32_t CMvxEngineImp::SendSdesPacket(uint32_t ulTimeStamp, uint32_t ulSrcID)
{
    if (!m_bRtcpEnabled)
        return MVX_S_OK;
    // The difference is unsigned, so it stays right when the clock wraps: with the last packet at
    // 4294966296 and the time now 4000, it is 5000, which is not below the period, and the packet
    // goes out. The last time is kept for the engine as a whole, so a packet for one source also
    // delays those for the others.
    if ((uint32_t)(ulTimeStamp - m_ulLastTimeOfSdes) < m_ulSdesPeriod)
        return MVX_S_OK;
    // Noted before the send, so a failed attempt also uses up the period and the next try comes 5
    // s later.
    m_ulLastTimeOfSdes = ulTimeStamp;
    MVX_ASSERTE_RETURN(m_pRtcpController, MVX_E_POINTER);
    MVX_INFO_TRACE("CMvxEngineImp::SendSdesPacket,ulSrcID=" << ulSrcID);
    char user[kSdesUserLength];
    // The controller is given the full 512 bytes, so the buffer is cleared first; otherwise
    // leftover stack contents would be passed on.
    memset(user, 0, sizeof(user));
    return m_pRtcpController->SendSdesPacket(ulSrcID, user, kSdesUserLength);
}

// Unlike SDES packets, BYEs have no minimum interval, so that several channels destroyed in quick
// succession each get one.
int32_t CMvxEngineImp::SendByePacket(uint32_t ulSrcID)
{
    if (!m_bRtcpEnabled)
        return MVX_S_OK;
    MVX_ASSERTE_RETURN(m_pRtcpController, MVX_E_POINTER);
    MVX_INFO_TRACE("CMvxEngineImp::SendByePacket,ulSrcID=" << ulSrcID);
    return m_pRtcpController->SendByePacket(ulSrcID);
}

void CMvxEngineImp::DelAllChannels()
{
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_SourceChMutex);
        // Take the map over first: a channel's release may call back into the
        // engine, which must not find it half walked.
        CSourceChannelMap channels;
        channels.swap(m_mapSrcChannels);
        for (CSourceChannelMap::iterator it = channels.begin(); it != channels.end(); ++it) {
            if (it->second)
                it->second->Release();
            // The identifier comes from the map key, because after the Release the channel may no
            // longer exist. A null entry still gets its BYE.
            SendByePacket(it->first);
        }
    }
    {
        // The source lock has been given up by now: the two mutexes are taken one after the other,
        // never nested. Monitors are not removed one by one as in DestroyVideoListenChannel, since
        // Uninitialize destroys their manager afterwards.
        CMvxMutexGuardT<CMvxMutex> guard(m_ListenChMutex);
        CListenChannelMap channels;
        channels.swap(m_mapListenChannels);
        for (CListenChannelMap::iterator it = channels.begin(); it != channels.end(); ++it) {
            if (it->second)
                it->second->Release();
        }
    }
}

int32_t MvxCreateEngine(IMvxEngine** ppEngine)
{
    MVX_ASSERTE_RETURN(ppEngine, MVX_E_INVALIDARG);
    CMvxEngineImp* p = new (std::nothrow) CMvxEngineImp();
    *ppEngine = p;
    // The pointer was stored before this check, so after a failed allocation the caller's variable
    // is null rather than stale.
    MVX_ASSERTE_RETURN((*ppEngine), MVX_E_OUTOFMEMORY);
    // The caller's reference; releasing it is the caller's job.
    p->AddRef();
    return MVX_S_OK;
}
