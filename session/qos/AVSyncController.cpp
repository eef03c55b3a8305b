// The process-wide A/V sync controller: per node endpoints found by walking
// the maps in key order, every operation under one recursive lock.
#include <new>

#include "session/qos/AVSyncController.h"
#include "toolkit/CmTrace.h"

using avsync::TraceLevel;

namespace {
// Holds the controller's lock for the life of one operation.
template <class MutexType>
class CAVSyncAutoLocker
{
public:
    // Blocks until the mutex is free. Further guards on the same thread nest, because the
    // controller passes a recursive mutex and each guard undoes just its own Lock.
    explicit CAVSyncAutoLocker(MutexType& aMutex) : m_mutex(aMutex) { m_mutex.Lock(); }
    ~CAVSyncAutoLocker() { m_mutex.UnLock(); }

    // A copied guard would unlock the mutex a second time, so copying is ruled out.
    CAVSyncAutoLocker(const CAVSyncAutoLocker&) = delete;
    CAVSyncAutoLocker& operator=(const CAVSyncAutoLocker&) = delete;

private:
    // Held by reference, so the mutex must outlive the guard. Here it is a member of the
    // controller whose method is running.
    MutexType& m_mutex;
};
} // namespace

// The published pointer that Instance reads without a lock. It goes from null to the object
// through a compare-exchange, and the destructor takes it back only if it still names the object
// being destroyed.
std::atomic<CMmAVSyncController*> CMmAVSyncController::s_pInstance{nullptr};

// A quick atomic load serves the usual call. If it finds null, the function-local static builds
// the object exactly once even when several threads arrive together, and then the pointer is
// published for later callers.
CMmAVSyncController* CMmAVSyncController::Instance()
{
    // The acquire load pairs with the release half of the exchange below, so a thread that sees
    // the pointer also sees the fully constructed object.
    if (CMmAVSyncController* p = s_pInstance.load(std::memory_order_acquire))
        return p;
    // Lives until the process ends, so a late caller still finds it.
    static CMmAVSyncController* const s_pObject = new CMmAVSyncController();
    // The exchange succeeds only while the pointer is still null, so of several first callers one
    // publishes and writes the trace. The others fail the exchange and return the same static
    // object.
    CMmAVSyncController* pExpected = nullptr;
    if (s_pInstance.compare_exchange_strong(pExpected, s_pObject, std::memory_order_acq_rel))
        CM_INFO_TRACE("[AVSync]  create a CMmAVSyncController instance, s_pInstance: " << (void*)s_pObject);
    return s_pObject;
}

IMmAVSyncController* IMmAVSyncController::CreateInstance() { return CMmAVSyncController::Instance(); }

// Writes pPlayController only on success, so a failing call leaves the caller's pointer as it was.
// It adds no reference to the object.
extern "C" CmResult MmGetAVSyncController(IMmAVSyncController*& pPlayController)
{
    IMmAVSyncController* p = IMmAVSyncController::CreateInstance();
    if (!p)
        return CM_ERROR_FAILURE;
    pPlayController = p;
    return CM_OK;
}

// The common source belongs to no map. It gets the node id 0xFFFFFFFF here because
// SetCommonTimeStamp and GetCommonTimestamp address it under that id.
CMmAVSyncController::CMmAVSyncController()
{
    m_commonSource.SetNodeID(0xFFFFFFFF);
    CM_INFO_TRACE_THIS("[AVSync]  CMmAVSyncController::CMmAVSyncController, end");
}

// Since the constructor is public, a controller other than the shared one can exist. The
// compare-exchange withdraws the published pointer only when it names this object, so destroying a
// separate controller leaves the shared one reachable.
CMmAVSyncController::~CMmAVSyncController()
{
    ClearAllMaps();
    CMmAVSyncController* pSelf = this;
    s_pInstance.compare_exchange_strong(pSelf, nullptr);
    CM_INFO_TRACE_THIS("[AVSync]  CMmAVSyncController::~CMmAVSyncController, end");
}

// The maps own their endpoints through raw pointers, so each is deleted before its map is cleared.
// The counters must return to zero together with the maps: RegisterWithReuse takes the count as
// the next key, and a zeroed count beside a filled map would overwrite entry 0. The common source
// keeps its time stamp.
void CMmAVSyncController::ClearAllMaps()
{
    CM_INFO_TRACE_THIS("[AVSync]  CMmAVSyncController::~ClearAllMaps, begin");
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    for (auto& entry : m_AVSyncListenEndpointMap)
        delete entry.second;
    m_AVSyncListenEndpointMap.clear();
    for (auto& entry : m_AVSyncSourceEndpointMap)
        delete entry.second;
    m_AVSyncSourceEndpointMap.clear();
    m_dwAVsyncSoureEndpointCount = 0;
    m_dwAVsyncListenEndpointCount = 0;
    CM_INFO_TRACE_THIS("[AVSync]  CMmAVSyncController::~ClearAllMaps, end");
}

// Runs fn on every endpoint of the node, without stopping at the first, and returns the result of
// the last match in key order, or dflt when none matches. If keys 0 and 2 both carry the node, the
// answer is that of key 2. The caller must hold the lock. A registration made from inside fn
// leaves the std::map iterator valid, but ClearAllMaps must not be reached from there, as it
// deletes the entries being walked.
template <class Map, class Fn>
CmResult CMmAVSyncController::ForEachOfNode(Map& map, DWORD nodeID, CmResult dflt, Fn fn)
{
    CmResult rv = dflt;
    for (auto& entry : map) {
        if (entry.second && entry.second->GetNodeID() == nodeID)
            rv = fn(*entry.second);
    }
    return rv;
}

// The common clock lives in the video slot of m_commonSource. GetCommonTimestamp passes the same
// node, source and medium, so the two calls must be changed together.
CmResult CMmAVSyncController::SetCommonTimeStamp(DWORD timestamp)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return m_commonSource.SetTimestamp(0xFFFFFFFF, 0xFFFFFFFF, AV_SYNC_MEDIA_TYPE_VIDEO, timestamp);
}

DWORD CMmAVSyncController::GetCommonTimestamp()
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return m_commonSource.GetTimestamp(0xFFFFFFFF, 0xFFFFFFFF, AV_SYNC_MEDIA_TYPE_VIDEO);
}

// Returns the first match in key order, where ForEachOfNode takes the last result. In a search by
// source, medium selects which of the endpoint's source ids is compared; in a search by node it
// plays no part. The pointer still belongs to the map, so use it only while the lock is held.
AVSyncListenEndpoint* CMmAVSyncController::FindListen(AV_SYNC_MEDIA_TYPE medium, AV_SYNC_ID_TYPE IDtype, DWORD dwID)
{
    if (IDtype != AV_SYNC_ID_TYPE_SOURCE_ID && IDtype != AV_SYNC_ID_TYPE_NODE_ID)
        return nullptr;
    for (auto& entry : m_AVSyncListenEndpointMap) {
        AVSyncListenEndpoint* p = entry.second;
        if (!p)
            continue;
        if (IDtype == AV_SYNC_ID_TYPE_SOURCE_ID && p->GetSourceID(p->GetNodeID(), medium) == dwID)
            return p;
        if (IDtype == AV_SYNC_ID_TYPE_NODE_ID && p->GetNodeID() == dwID)
            return p;
    }
    return nullptr;
}

namespace {
// The unsigned cast lets one comparison reject both ends: a negative value such as -1 becomes
// 0xFFFFFFFF and fails, just like a value above the video type.
bool IsAudioOrVideo(AV_SYNC_MEDIA_TYPE t) { return static_cast<DWORD>(t) <= AV_SYNC_MEDIA_TYPE_VIDEO; }
} // namespace

// The caller names the endpoint by source or by node, while the endpoint's SetTimestamp takes both
// ids. The one not given is therefore read from the endpoint that was found.
CmResult CMmAVSyncController::SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                               DWORD uPlayTimeStamp)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    if (!IsAudioOrVideo(fromType))
        return CM_ERROR_FAILURE;
    AVSyncListenEndpoint* p = FindListen(fromType, IDtype, dwID);
    if (!p)
        return CM_ERROR_FAILURE;
    // Here dwID is the source id, so the node id comes from the endpoint.
    if (IDtype == AV_SYNC_ID_TYPE_SOURCE_ID)
        return p->SetTimestamp(p->GetNodeID(), dwID, fromType, uPlayTimeStamp);
    // FindListen accepts only two id types, so here dwID is the node id and the source id is
    // looked up for fromType.
    return p->SetTimestamp(dwID, p->GetSourceID(dwID, fromType), fromType, uPlayTimeStamp);
}

// fromType serves to find the endpoint and gettype picks the clock to read, so a video source id
// can be used to fetch the audio time stamp of the same node. Only fromType is checked here.
// uPlayTimeStamp is left unchanged on failure.
CmResult CMmAVSyncController::GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                               AV_SYNC_MEDIA_TYPE gettype, DWORD& uPlayTimeStamp)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    if (!IsAudioOrVideo(fromType))
        return CM_ERROR_FAILURE;
    AVSyncListenEndpoint* p = FindListen(fromType, IDtype, dwID);
    if (!p)
        return CM_ERROR_FAILURE;
    uPlayTimeStamp = p->GetTimestamp(p->GetNodeID(), gettype);
    return CM_OK;
}

// Only video is ever held against a clock. Other media, and video for which no listen endpoint is
// found, get the play answer at once, so a missing registration does not stop playback.
AV_SYNC_PLAY_MODE CMmAVSyncController::DecidePlay(AV_SYNC_MEDIA_TYPE playType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                                  DWORD uTimeStamp)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    if (playType != AV_SYNC_MEDIA_TYPE_VIDEO)
        return AV_SYNC_PLAY_MODE_PLAY;
    AVSyncListenEndpoint* p = FindListen(AV_SYNC_MEDIA_TYPE_VIDEO, IDtype, dwID);
    if (!p)
        return AV_SYNC_PLAY_MODE_PLAY;
    return p->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, uTimeStamp);
}

// Registers nodeID in three steps: use the endpoints that already carry the node, else take over a
// reusable one, else create one. Entries leave a map only when ClearAllMaps empties it, so count
// equals the map's size and is also the next free key. Make allocates an endpoint and reg performs
// the registration on it; the caller must hold the lock.
template <class Map, class Make, class Reg>
CmResult CMmAVSyncController::RegisterWithReuse(Map& map, DWORD& count, DWORD nodeID, const char* who, Make make,
                                                Reg reg)
{
    CmResult rv = CM_ERROR_FAILURE;
    bool bFound = false;
    // Wider than the DWORD keys, so -1 can mean "none" without colliding with a real key,
    // 0xFFFFFFFF included.
    int64_t reuseKey = -1;
    // The two maps have different types, so their addresses are compared as void pointers. The
    // result only selects trace texts.
    const bool bListen = (static_cast<void*>(&map) == static_cast<void*>(&m_AVSyncListenEndpointMap));
    for (auto& entry : map) {
        auto* p = entry.second;
        if (!p)
            continue;
        // The walk goes on after a match, so a later endpoint of the same node is registered too
        // and its result replaces the earlier one.
        if (p->GetNodeID() == nodeID) {
            if (bListen)
                CM_INFO_TRACE_THIS("[AVSync]   CMmAVSyncController::RegisterListen, find node("
                                   << p->GetNodeID() << ") for nodeid:" << nodeID
                                   << ", m_dwAVsyncListenEndpointCount:" << count);
            rv = reg(*p);
            bFound = true;
        }
        // Each reusable endpoint met is reset, even when another entry matches the node, and the
        // last one is remembered: with keys 1 and 3 reusable, reuseKey ends as 3. For a matching
        // endpoint this test comes after reg, so it sees the state the registration left.
        if (p->CanBeReuse() == CM_OK) {
            p->Reset();
            reuseKey = entry.first;
        }
    }
    // A known node ends here even if its registration failed; no second endpoint is made for it.
    if (bFound)
        return rv;
    if (reuseKey == -1) {
        auto* p = make();
        if (!p) {
            CM_ERROR_TRACE_THIS("[AVSync]  Low memory to create a " << (bListen ? "AVSyncListenEndpoint"
                                                                                : "AVSyncSourceEndpoint"));
        } else {
            // The node id is set before reg, so Register runs on an endpoint that already carries
            // its node.
            p->SetNodeID(nodeID);
            rv = reg(*p);
            // The new endpoint is not in the map yet, so deleting it leaves neither an entry nor a
            // used key behind.
            if (rv != CM_OK) {
                delete p;
            } else {
                // From here the map owns the endpoint. The first one gets key 0 and raises count
                // to 1, the next gets key 1.
                map[count] = p;
                ++count;
                CM_INFO_TRACE_THIS("[AVSync]   CMmAVSyncController::"
                                   << who << ", create a  node for nodeid:" << nodeID
                                   << (bListen ? ", m_dwAVsyncListenEndpointCount:" : ", m_dwAVsyncSoureEndpointCount:")
                                   << count);
            }
        }
    } else {
        auto it = map.find(static_cast<DWORD>(reuseKey));
        if (it == map.end())
            return rv;
        auto* p = it->second;
        CM_INFO_TRACE_THIS("[AVSync]   CMmAVSyncController::" << who << ", find a re-usable node(" << p->GetNodeID()
                                                              << ") for nodeid:" << nodeID << count);
        p->SetNodeID(nodeID);
        rv = reg(*p);
        // A reused endpoint stays in the map after a failure and is reset instead of deleted,
        // which keeps count in step with the keys.
        if (rv == CM_ERROR_FAILURE)
            p->Reset();
    }
    if (TraceLevel() > 499) {
        CM_INFO_TRACE_THIS("CMmAVSyncController::" << who
                                                   << (bListen ? ", after register listen" : ", after register source"));
        for (auto& entry : map)
            if (entry.second)
                entry.second->PrintInformation();
    }
    return rv;
}

// The nothrow allocation turns low memory into a null pointer, which RegisterWithReuse traces and
// reports as CM_ERROR_FAILURE. The second lambda may capture by reference because it runs before
// this call returns.
CmResult CMmAVSyncController::RegisterSource(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType,
                                             IAVSyncSourceSink* pSink)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return RegisterWithReuse(
        m_AVSyncSourceEndpointMap, m_dwAVsyncSoureEndpointCount, nodeID, "RegisterSource",
        [] { return new (std::nothrow) AVSyncSourceEndpoint(); },
        [&](AVSyncSourceEndpoint& e) { return e.Register(nodeID, sourceID, sessionType, pSink); });
}

// Audio and video of one node share an endpoint. Starting from an empty map, registering node 7
// with an audio source creates key 0; registering node 7 with a video source then finds key 0 and
// adds to it.
CmResult CMmAVSyncController::RegisterListen(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return RegisterWithReuse(
        m_AVSyncListenEndpointMap, m_dwAVsyncListenEndpointCount, nodeID, "RegisterListen",
        [] { return new (std::nothrow) AVSyncListenEndpoint(); },
        [&](AVSyncListenEndpoint& e) { return e.Register(nodeID, sourceID, sessionType); });
}

// The endpoint object stays in the map after its sources are gone. A later RegisterSource may take
// it over through CanBeReuse, so SourceEndpointCount does not fall here.
CmResult CMmAVSyncController::UnRegisterSource(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    CmResult rv = ForEachOfNode(m_AVSyncSourceEndpointMap, nodeID, CM_ERROR_FAILURE,
                                [&](AVSyncSourceEndpoint& e) { return e.UnRegister(nodeID, sourceID, sessionType); });
    if (TraceLevel() > 499) {
        CM_INFO_TRACE_THIS("CMmAVSyncController::UnRegisterSource, after unregister source");
        for (auto& entry : m_AVSyncSourceEndpointMap)
            if (entry.second)
                entry.second->PrintInformation();
    }
    return rv;
}

// As with sources, the listen endpoint remains in its map for later reuse. An unknown node gives
// CM_ERROR_FAILURE.
CmResult CMmAVSyncController::UnregisterListen(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    CmResult rv = ForEachOfNode(m_AVSyncListenEndpointMap, nodeID, CM_ERROR_FAILURE,
                                [&](AVSyncListenEndpoint& e) { return e.UnRegister(nodeID, sourceID, sessionType); });
    if (TraceLevel() > 499) {
        CM_INFO_TRACE_THIS("CMmAVSyncController::UnregisterListen, after unregister listen");
        for (auto& entry : m_AVSyncListenEndpointMap)
            if (entry.second)
                entry.second->PrintInformation();
    }
    return rv;
}

// ForEachOfNode can only return a CmResult, so the time stamp is cast to that type and back; the
// bits survive, also for values with the top bit set. An unknown node gives 0, which a caller
// cannot tell from a time stamp of 0.
DWORD CMmAVSyncController::GetSourceTimeStamp(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return static_cast<DWORD>(
        ForEachOfNode(m_AVSyncSourceEndpointMap, nodeID, 0, [&](AVSyncSourceEndpoint& e) {
            return static_cast<CmResult>(e.GetTimestamp(nodeID, sourceID, sessionType));
        }));
}

// Both accepted kinds need pContent, so null is refused before any endpoint is touched.
CmResult CMmAVSyncController::SetSourceInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom,
                                            AV_SYNC_MEDIA_TYPE dwTo, AV_SYNC_NOTIFY_TYPE dwInfoType, void* pContent,
                                            void* pReserv)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    if (dwInfoType != AV_SYNC_NOTIFY_TYPE_TIMESTAMP && dwInfoType != AV_SYNC_NOTIFY_TYPE_ACTIVE_NODEID_SOURCEID)
        return CM_ERROR_FAILURE;
    if (!pContent)
        return CM_ERROR_FAILURE;
    return ForEachOfNode(m_AVSyncSourceEndpointMap, nodeID, CM_ERROR_FAILURE, [&](AVSyncSourceEndpoint& e) {
        // For a time stamp pContent must point to a DWORD; dwTo and pReserv are not used on this
        // path.
        if (dwInfoType == AV_SYNC_NOTIFY_TYPE_TIMESTAMP)
            return e.SetTimestamp(nodeID, sourceID, dwFrom, *static_cast<const DWORD*>(pContent));
        return e.SetSourceInfo(nodeID, sourceID, dwFrom, dwTo, dwInfoType, pContent, pReserv);
    });
}

// Only time stamps can be read back. pContent must point to the caller's own DWORD: the value is
// written there and the pointer itself is not changed. With a null pContent the call writes
// nothing and still returns CM_OK if the node has a source endpoint.
CmResult CMmAVSyncController::GetSourceInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom,
                                            AV_SYNC_MEDIA_TYPE /*dwTo*/, AV_SYNC_NOTIFY_TYPE dwInfoType,
                                            void*& pContent, void* /*pReserv*/)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    if (dwInfoType != AV_SYNC_NOTIFY_TYPE_TIMESTAMP)
        return CM_ERROR_FAILURE;
    return ForEachOfNode(m_AVSyncSourceEndpointMap, nodeID, CM_ERROR_FAILURE, [&](AVSyncSourceEndpoint& e) {
        if (pContent)
            *static_cast<DWORD*>(pContent) = e.GetTimestamp(nodeID, sourceID, dwFrom);
        return static_cast<CmResult>(CM_OK);
    });
}

// The node must have a listen endpoint first; otherwise nothing is stored and the call fails. The
// three thresholds share one type, so the compiler will not notice a swapped order.
CmResult CMmAVSyncController::SetAVSyncThreshold(DWORD nodeID, DWORD VideoEarly_Threshold,
                                                 DWORD VideoLater_Threshold, DWORD Video_abnormal_Threshold)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return ForEachOfNode(m_AVSyncListenEndpointMap, nodeID, CM_ERROR_FAILURE, [&](AVSyncListenEndpoint& e) {
        return e.SetAVSyncThreshold(nodeID, VideoEarly_Threshold, VideoLater_Threshold, Video_abnormal_Threshold);
    });
}

// Like the thresholds, the status lives in the listen endpoint, so one reported before
// RegisterListen is refused and not remembered.
CmResult CMmAVSyncController::SetAVSyncAudioBufferStatus(DWORD nodeID, AudioBufferStatus status)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return ForEachOfNode(m_AVSyncListenEndpointMap, nodeID, CM_ERROR_FAILURE,
                         [&](AVSyncListenEndpoint& e) { return e.SetAVSyncAudioBufferStatus(nodeID, status); });
}

// When the node has no listen endpoint the call fails and statistics is not written, so check the
// result before reading it.
CmResult CMmAVSyncController::GetListenAVSyncStatistics(DWORD nodeID, AVSyncStat& statistics)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return ForEachOfNode(m_AVSyncListenEndpointMap, nodeID, CM_ERROR_FAILURE,
                         [&](AVSyncListenEndpoint& e) { return e.GetListenAVSyncStatistics(nodeID, statistics); });
}

// Finds the highest delayed share over all listen endpoints. Starting at -1 lets a share of 0
// count as a result; if no endpoint gives statistics, the -1 is returned as 0xFFFFFFFF, which
// callers must treat as "none".
DWORD CMmAVSyncController::GetListenMaxDelayPercentage()
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    int32_t nMax = -1;
    DWORD maxNode = 0;
    for (auto& entry : m_AVSyncListenEndpointMap) {
        AVSyncListenEndpoint* p = entry.second;
        if (!p)
            continue;
        // Not initialised here, so it may be read only after the call below has returned CM_OK.
        AVSyncStat s;
        if (p->GetListenAVSyncStatistics(p->GetNodeID(), s) != CM_OK)
            continue;
        // The share is compared as a signed number, because against an unsigned value the starting
        // -1 would turn into the largest one and nothing could exceed it. The strict comparison
        // keeps the first of equals: shares 10, 25, 25 give 25 with the second endpoint's node.
        if (static_cast<int32_t>(s.dwPercentageDelayed) > nMax) {
            nMax = static_cast<int32_t>(s.dwPercentageDelayed);
            maxNode = p->GetNodeID();
        }
        if (TraceLevel() > 499)
            CM_INFO_TRACE_THIS("[AVSync]  CMmAVSyncController::GetListenMaxDelayPercentage, nodeID:"
                               << maxNode << ",dwTotalPlayOutCount :" << s.dwTotalPlayOutCount
                               << ", dwBufferredCount:" << s.dwBufferredCount << ", dwPlayinDurationCount:"
                               << s.dwPlayinDurationCount << ", dwPlayDelayedCount:" << s.dwPlayDelayedCount
                               << ", dwPercentageDelayed:" << s.dwPercentageDelayed << ", dwPercentageDuration:"
                               << s.dwPercentageDuration << ", dwPercentageBufferred:" << s.dwPercentageBufferred);
    }
    if (TraceLevel() > 499)
        CM_INFO_TRACE_THIS("[AVSync]  CMmAVSyncController::GetListenMaxDelayPercentage, max delay percentage:"
                           << nMax << ", nodeID " << maxNode);
    return static_cast<DWORD>(nMax);
}

// The option decides which map is searched. The trace level is process-wide and ignores nodeID;
// the other options go to the source or listen endpoints of that node and fail if it has none.
CmResult CMmAVSyncController::SetOption(DWORD nodeID, AV_SYNC_OPTION optionMode, void* pOption, void* pReserv)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    switch (static_cast<DWORD>(optionMode)) {
    case AV_SYNC_OPTION_TRACE_LEVEL:
        if (!pOption) {
            CM_ERROR_TRACE_THIS(
                "[AVSync]   CMmAVSyncController::SetOption,AV_SYNC_OPTION_TRACE_LEVEL,pOption is NULL ");
            return CM_ERROR_FAILURE;
        }
        // pOption must point to an int. The store is atomic because the level is a global that can
        // be read without this controller's lock; relaxed order is enough, as no other data is
        // published through it.
        __atomic_store_n(&g_avsynctracelevel, *static_cast<const int*>(pOption), __ATOMIC_RELAXED);
        CM_INFO_TRACE_THIS("[AVSync]   CMmAVSyncController::SetOption,AV_SYNC_OPTION_TRACE_LEVEL,g_avsynctracelevel:"
                           << TraceLevel());
        return CM_OK;
    case AV_SYNC_OPTION_SOURCE_AUDIO_REFINE:
    case AV_SYNC_OPTION_SOURCE_VIDEO_REFINE:
        return ForEachOfNode(m_AVSyncSourceEndpointMap, nodeID, CM_ERROR_FAILURE,
                             [&](AVSyncSourceEndpoint& e) { return e.SetOption(optionMode, pOption, pReserv); });
    case AV_SYNC_OPTION_RECEIVE_SYNC_MODE:
    case AV_SYNC_OPTION_RECEIVE_AUDIO_REFINE:
    case AV_SYNC_OPTION_RECEIVE_VIDEO_REFINE:
    case AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY:
    case AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY_THRESHOLD:
        return ForEachOfNode(m_AVSyncListenEndpointMap, nodeID, CM_ERROR_FAILURE,
                             [&](AVSyncListenEndpoint& e) { return e.SetOption(optionMode, pOption, pReserv); });
    default:
        return CM_ERROR_FAILURE;
    }
}

// Prints at any trace level, unlike the dumps after a registration. Endpoints that are
// unregistered and waiting for reuse are listed and counted too.
void CMmAVSyncController::PrintAllEndPointInfo()
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    CM_INFO_TRACE_THIS("[AVSync]  CMMAVSyncController::PrintAllEndPointInfo");
    CM_INFO_TRACE_THIS("[AVSync]  Total source Endpoints:" << m_AVSyncSourceEndpointMap.size());
    for (auto& entry : m_AVSyncSourceEndpointMap)
        if (entry.second)
            entry.second->PrintInformation();
    for (auto& entry : m_AVSyncListenEndpointMap)
        if (entry.second)
            entry.second->PrintInformation();
}

// Counts endpoint objects, not registered sources, so one node with both audio and video adds one.
size_t CMmAVSyncController::SourceEndpointCount()
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return m_AVSyncSourceEndpointMap.size();
}

size_t CMmAVSyncController::ListenEndpointCount()
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    return m_AVSyncListenEndpointMap.size();
}

// The key is the order of creation, not a node id. From an empty map, registering nodes 7 and 9
// makes key 1 answer 9 and key 2 answer 0xFFFFFFFF. The pointer needs no null test, since
// RegisterWithReuse inserts an endpoint only after checking it.
DWORD CMmAVSyncController::ListenNodeAt(DWORD key)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    auto it = m_AVSyncListenEndpointMap.find(key);
    return it == m_AVSyncListenEndpointMap.end() ? 0xFFFFFFFF : it->second->GetNodeID();
}

// Source endpoints have their own key sequence, so the same key may stand for different nodes here
// and in ListenNodeAt.
DWORD CMmAVSyncController::SourceNodeAt(DWORD key)
{
    CAVSyncAutoLocker<CCmMutexThreadRecursive> guard(m_ThreadMutex);
    auto it = m_AVSyncSourceEndpointMap.find(key);
    return it == m_AVSyncSourceEndpointMap.end() ? 0xFFFFFFFF : it->second->GetNodeID();
}
