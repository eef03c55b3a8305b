// The source and listen endpoints of the A/V sync controller and the play
// decision of a video frame against the node's audio clock.
#include <ctime>

#include "session/qos/AVSyncController.h"
#include "toolkit/CmTestClock.h"
#include "toolkit/CmTrace.h"

extern "C" {
// Verbosity knob with C linkage, so it is reachable under its plain name. In this file a level
// above 499 traces failed statistics queries and a level above 999 adds the per-call traces of
// timestamps and play decisions.
int g_avsynctracelevel = 0;
}

namespace avsync {
namespace {
// Milliseconds since an arbitrary start, cut to 32 bits, so the value returns to 0 about every
// 49.7 days. Use it for differences only: unsigned subtraction stays right across the wrap, for
// instance 5 - 0xFFFFFFFB = 10 ms.
DWORD MonotonicMs()
{
    // An installed test clock takes precedence over the system clock. It counts in microseconds,
    // hence the division by 1000.
    if (const CCmTestClock::State* pTest = CCmTestClock::Current())
        return static_cast<DWORD>(static_cast<uint64_t>(pTest->m_nTickUs.load(std::memory_order_acquire) / 1000));
    // CLOCK_MONOTONIC does not jump when the wall-clock time is set, which would otherwise look
    // like a huge gap between two frames. 12 s and 345678901 ns become 12345 ms.
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        CM_ERROR_TRACE("[AVSync] clock_gettime error=" << errno);
        return 0;
    }
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
// Replacement for the time source; null selects MonotonicMs.
std::atomic<CurrentMsSource> g_source{nullptr};
} // namespace

// The one clock that both endpoints read. Stored ticks are later subtracted from new readings, so
// both must come from the same source.
DWORD CurrentMs()
{
    // Loaded once into a local, so that a concurrent SetCurrentMsSource(nullptr) cannot slip in
    // between the null test and the call.
    CurrentMsSource pSource = g_source.load(std::memory_order_acquire);
    return pSource ? pSource() : MonotonicMs();
}

// Passing null brings back the default clock. Changing the source while endpoints hold ticks makes
// their next elapsed times meaningless, because old and new readings have different origins.
void SetCurrentMsSource(CurrentMsSource aSource) { g_source.store(aSource, std::memory_order_release); }

// The variable is a plain int, so the atomic builtin gives an untorn read. Relaxed order is enough
// because no other data is published through the level.
int TraceLevel() { return __atomic_load_n(&g_avsynctracelevel, __ATOMIC_RELAXED); }
} // namespace avsync

using avsync::CurrentMs;
using avsync::TraceLevel;

namespace {
// Whatever is not audio is labelled video, so call it only after the medium has been checked, as
// the Register and UnRegister methods do. The leading comma lets the result be appended in the
// middle of a trace line.
const char* MediumName(AV_SYNC_MEDIA_TYPE t)
{
    return t == AV_SYNC_MEDIA_TYPE_AUDIO ? ", AV_SYNC_MEDIA_TYPE_AUDIO" : ", AV_SYNC_MEDIA_TYPE_VIDEO";
}
// The media clock passes through 90 kHz units as the peers' RTP clock does:
// the product is taken in 64 bits and kept to 32 before coming back.
DWORD Through90kHz(DWORD x) { return static_cast<DWORD>(static_cast<uint64_t>(x) * 90u) / 90u; }
} // namespace

// ---------------------------------------------------------------- source

AVSyncSourceEndpoint::~AVSyncSourceEndpoint() { delete m_pNotifyActiveID; }

// Sends an event in the controller's name to one sink; a null sink is skipped without an error.
// The content is passed by address and is often a local of the caller, so a sink has to read it
// during OnNotify and must not keep the pointer.
void AVSyncSourceEndpoint::Notify(IAVSyncSourceSink* pSink, AV_SYNC_MEDIA_TYPE to, AV_SYNC_NOTIFY_TYPE type,
                                  void* pContent)
{
    if (pSink)
        pSink->OnNotify(AV_SYNC_MEDIA_TYPE_AVSYNC_CONTROLLER, to, type, pContent, nullptr);
}

// Stores the sink and source ID of one medium and, once both media are present, tells each about
// the other. The node ID must already be set, since it is only compared here. Registering the same
// medium again replaces its ID and sink and repeats the notifications.
CmResult AVSyncSourceEndpoint::Register(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType,
                                        IAVSyncSourceSink* pSink)
{
    if (nodeID != m_dwNodeID) {
        CM_ERROR_TRACE_THIS("[AVSync] AVSyncSourceEndpoint::Register,nodeID:" << m_dwNodeID << " nodeID:" << nodeID
                                                                              << " type:" << (int)sessionType
                                                                              << " sink:" << (void*)pSink);
        return CM_ERROR_FAILURE;
    }
    // Lives on the stack; the sinks receive its address and can use it only until Register
    // returns.
    BOOL bOne = TRUE;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO) {
        m_dwAudioSourceID = sourceID;
        m_pAudioSourceSink = pSink;
        m_bIsAudioRegisted = TRUE;
    } else if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO) {
        m_dwVideoSourceID = sourceID;
        m_pVideoSourceSink = pSink;
        m_bIsVideoRegisted = TRUE;
    } else {
        return CM_ERROR_FAILURE;
    }
    CM_INFO_TRACE_THIS("[AVSync] AVSyncSourceEndpoint::Register, nodeID:"
                       << nodeID << ", sourceID:" << sourceID << MediumName(sessionType)
                       << ", audio sink:" << (void*)m_pAudioSourceSink << ", video sink:" << (void*)m_pVideoSourceSink
                       << ", audio registered:" << m_bIsAudioRegisted << ", video registered:" << m_bIsVideoRegisted
                       << ", active id:" << (void*)m_pNotifyActiveID);
    // The state is stored before any sink is called, so a sink that asks back from OnNotify
    // already finds the new registration. With only one medium present nobody is notified.
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO && m_bIsVideoRegisted) {
        Notify(m_pAudioSourceSink, AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_NOTIFY_TYPE_VIDEO_REGISTER, &bOne);
        // Hands over the active ID that video may have set before audio arrived. The pointer is
        // null if none was set, and the object stays owned by this endpoint, which frees it in
        // Reset and in the destructor.
        Notify(m_pAudioSourceSink, AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_NOTIFY_TYPE_ACTIVE_NODEID_SOURCEID,
               m_pNotifyActiveID);
        Notify(m_pVideoSourceSink, AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER, &bOne);
    } else if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO && m_bIsAudioRegisted) {
        Notify(m_pVideoSourceSink, AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER, &bOne);
        Notify(m_pAudioSourceSink, AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_NOTIFY_TYPE_VIDEO_REGISTER, &bOne);
    }
    return CM_OK;
}

// Clears one medium and tells the remaining one that its partner has gone. The shared time base,
// the refine values and the active ID survive, so the other medium keeps its timeline and an audio
// source that registers later still gets the active ID.
CmResult AVSyncSourceEndpoint::UnRegister(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    CM_INFO_TRACE_THIS("[AVSync] AVSyncSourceEndpoint::UnRegister, nodeID:" << nodeID << ", sourceID:" << sourceID
                                                                             << ",sessionType:" << (int)sessionType);
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    BOOL bZero = FALSE;
    // The departing sink is nulled first and is not notified of its own removal; only the partner
    // hears of it.
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO) {
        m_dwAudioSourceID = 0;
        m_pAudioSourceSink = nullptr;
        m_dwAudioTimestamp = 0;
        m_bIsAudioRegisted = FALSE;
        CM_INFO_TRACE_THIS("[AVSync] AVSyncSourceEndpoint::UnRegister audio, video registered:"
                           << m_bIsVideoRegisted << ", video sink:" << (void*)m_pVideoSourceSink);
        if (m_bIsVideoRegisted)
            Notify(m_pVideoSourceSink, AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER, &bZero);
        return CM_OK;
    }
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO) {
        m_dwVideoSourceID = 0;
        m_pVideoSourceSink = nullptr;
        m_dwVideoTimestamp = 0;
        m_bIsVideoRegisted = FALSE;
        CM_INFO_TRACE_THIS("[AVSync] AVSyncSourceEndpoint::UnRegister video, audio registered:"
                           << m_bIsAudioRegisted << ", audio sink:" << (void*)m_pAudioSourceSink);
        if (m_bIsAudioRegisted)
            Notify(m_pAudioSourceSink, AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_NOTIFY_TYPE_VIDEO_REGISTER, &bZero);
        return CM_OK;
    }
    return CM_ERROR_FAILURE;
}

// Swaps the sink of a medium without touching its registration and without notifying anyone. The
// source ID must match the stored one, so a caller holding an outdated ID cannot replace the
// current sink.
CmResult AVSyncSourceEndpoint::SetSourceSink(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType,
                                             IAVSyncSourceSink* pSink)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO && sourceID == m_dwAudioSourceID) {
        m_pAudioSourceSink = pSink;
        return CM_OK;
    }
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO && sourceID == m_dwVideoSourceID) {
        m_pVideoSourceSink = pSink;
        return CM_OK;
    }
    return CM_ERROR_FAILURE;
}

// Null stands both for a node, source or type that does not match and for a matching source that
// has no sink.
IAVSyncSourceSink* AVSyncSourceEndpoint::GetSourceSink(DWORD nodeID, DWORD sourceID,
                                                       AV_SYNC_MEDIA_TYPE sessionType) const
{
    if (nodeID != m_dwNodeID)
        return nullptr;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO && sourceID == m_dwAudioSourceID)
        return m_pAudioSourceSink;
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO && sourceID == m_dwVideoSourceID)
        return m_pVideoSourceSink;
    return nullptr;
}

// Changes the ID alone: the registered flag stays as it is and no sink is told. From then on,
// lookups that compare the source ID succeed only with the new value.
CmResult AVSyncEndpointIds::SetSourceID(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO)
        m_dwAudioSourceID = sourceID;
    else if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO)
        m_dwVideoSourceID = sourceID;
    else
        return CM_ERROR_FAILURE;
    return CM_OK;
}

// Returns 0 for a wrong node or type. UnRegister also stores 0, so a caller that needs to tell
// these cases apart should ask IsRegister.
DWORD AVSyncEndpointIds::GetSourceID(DWORD nodeID, AV_SYNC_MEDIA_TYPE sessionType) const
{
    if (nodeID != m_dwNodeID)
        return 0;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO)
        return m_dwAudioSourceID;
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO)
        return m_dwVideoSourceID;
    return 0;
}

// A wrong node or an unknown type reads as not registered, with no separate error.
BOOL AVSyncEndpointIds::IsRegister(DWORD nodeID, AV_SYNC_MEDIA_TYPE sessionType) const
{
    if (nodeID != m_dwNodeID)
        return FALSE;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO)
        return m_bIsAudioRegisted;
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO)
        return m_bIsVideoRegisted;
    return FALSE;
}

// Anchors the sender's timeline. Audio and video share a single base, and whichever reports last
// sets it, so timestamps handed out for both media advance on one common clock.
CmResult AVSyncSourceEndpoint::SetTimestamp(DWORD nodeID, DWORD /*sourceID*/, AV_SYNC_MEDIA_TYPE sessionType,
                                            DWORD timestamp)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    CmResult rv = CM_OK;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO) {
        m_dwAudioTimestamp = timestamp;
        m_dwBaseTimetamp = timestamp;
    } else if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO) {
        m_dwVideoTimestamp = timestamp;
        m_dwBaseTimetamp = timestamp;
    } else {
        rv = CM_ERROR_FAILURE;
    }
    // This tick belongs to the base timestamp just stored: GetTimestamp adds the time elapsed
    // since it. Updating one without the other would shift the timeline of both media.
    m_dwBaseTickcont = CurrentMs();
    return rv;
}

// Extrapolates the shared base to the present moment and adds the refine offset of the medium.
// With base 1000 set at tick 5000, a call at tick 5040 with an audio refine of -15 returns 1025. A
// node mismatch or unknown type returns 0, which is also a possible timestamp.
DWORD AVSyncSourceEndpoint::GetTimestamp(DWORD nodeID, DWORD /*sourceID*/, AV_SYNC_MEDIA_TYPE sessionType)
{
    if (nodeID != m_dwNodeID) {
        CM_ERROR_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::GetTimestamp, m_dwNodeID:" << m_dwNodeID
                                                                                         << " nodeID:" << nodeID);
        return 0;
    }
    // Unsigned arithmetic on purpose: the elapsed time stays correct when the tick counter wraps
    // between SetTimestamp and this call.
    const DWORD base = m_dwBaseTimetamp + (CurrentMs() - m_dwBaseTickcont);
    // A negative refine becomes a large unsigned number and the addition wraps, which amounts to a
    // subtraction. The 90 kHz step changes nothing up to 47721858 ms; at 47721859 the product
    // exceeds 32 bits and the result starts again from 0, so this timeline repeats after roughly
    // 13 hours.
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO)
        return Through90kHz(base + static_cast<DWORD>(m_nAudioRefine));
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO) {
        DWORD uTimestamp = Through90kHz(base + static_cast<DWORD>(m_nVideoRefine));
        if (uTimestamp == m_dwPreviousTimestamp) {
            const DWORD old = m_dwPreviousTimestamp;
            ++uTimestamp;
            m_dwPreviousTimestamp = uTimestamp;
            if (TraceLevel() > 999)
                CM_ERROR_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::GetTimestamp, m_dwPreviousTimestamp:"
                                    << old << ", uTimestamp:" << uTimestamp);
        }
        return uTimestamp;
    }
    CM_ERROR_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::GetTimestamp, unknow type:" << (int)sessionType);
    return 0;
}

// Relays information from one medium to the sink of the other; the only routes are audio to video
// and video to audio. Content and reserved pointers are passed through unchanged.
CmResult AVSyncSourceEndpoint::SetSourceInfo(DWORD nodeID, DWORD /*sourceID*/, AV_SYNC_MEDIA_TYPE fromSessionTye,
                                             AV_SYNC_MEDIA_TYPE toSessionType, AV_SYNC_NOTIFY_TYPE dwInfoType,
                                             void* pContent, void* pReserv)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    if (fromSessionTye == AV_SYNC_MEDIA_TYPE_AUDIO) {
        if (toSessionType != AV_SYNC_MEDIA_TYPE_VIDEO)
            return CM_ERROR_FAILURE;
        // In this direction a missing sink is an error, because nothing is stored for later and
        // the information would be lost.
        if (!m_pVideoSourceSink) {
            CM_ERROR_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::SetSourceInfo, m_pVideoSourceSink:"
                                << (void*)m_pVideoSourceSink);
            return CM_ERROR_FAILURE;
        }
        m_pVideoSourceSink->OnNotify(fromSessionTye, toSessionType, dwInfoType, pContent, pReserv);
        return CM_OK;
    }
    if (fromSessionTye == AV_SYNC_MEDIA_TYPE_VIDEO) {
        if (toSessionType != AV_SYNC_MEDIA_TYPE_AUDIO) {
            CM_ERROR_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::SetSourceInfo, rong toSessionType:"
                                << (int)toSessionType << " From is" << (int)fromSessionTye);
            return CM_ERROR_FAILURE;
        }
        // The active ID is copied, so the caller keeps its own object, and Register can deliver
        // the copy to an audio source that arrives later. Null content leaves the stored ID alone
        // but is still forwarded below.
        if (dwInfoType == AV_SYNC_NOTIFY_TYPE_ACTIVE_NODEID_SOURCEID && pContent) {
            // Remembered before the allocation, since afterwards the pointer no longer shows
            // whether it was new. Only the first active ID is traced, which keeps frequent speaker
            // or source changes out of the log.
            const bool bCreated = (m_pNotifyActiveID == nullptr);
            if (bCreated) {
                // The nothrow form returns null when memory runs out, which makes the check below
                // work. On failure the audio sink is not told either.
                m_pNotifyActiveID = new (std::nothrow) NotifyActiveID();
                if (!m_pNotifyActiveID) {
                    CM_ERROR_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::SetSourceInfo, Can't create m_pNotifyActiveID!");
                    return CM_ERROR_FAILURE;
                }
            }
            *m_pNotifyActiveID = *static_cast<const NotifyActiveID*>(pContent);
            if (bCreated)
                CM_INFO_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::SetSourceInfo, video set m_pNotifyActiveID dwNodeID:"
                                   << m_pNotifyActiveID->dwNodeID << ",dwSourceID: " << m_pNotifyActiveID->dwSourceID);
        }
        // Unlike the audio to video route, a missing sink still counts as success here.
        if (m_pAudioSourceSink)
            m_pAudioSourceSink->OnNotify(fromSessionTye, toSessionType, dwInfoType, pContent, pReserv);
        return CM_OK;
    }
    CM_ERROR_TRACE_THIS("[AVSync]  AVSyncSourceEndpoint::SetSourceInfo, unknow type:" << (int)fromSessionTye);
    return CM_ERROR_FAILURE;
}

// The option selects how the untyped pointer is read: both refine options expect an int, in
// milliseconds and possibly negative. The value takes effect with the next GetTimestamp.
CmResult AVSyncSourceEndpoint::SetOption(AV_SYNC_OPTION optionMode, void* pOption, void* /*pReserv*/)
{
    if (!pOption) {
        CM_ERROR_TRACE_THIS("AVSyncSourceEndpoint::SetOption, pOption is null");
        return CM_ERROR_FAILURE;
    }
    if (optionMode == AV_SYNC_OPTION_SOURCE_AUDIO_REFINE) {
        m_nAudioRefine = *static_cast<const int*>(pOption);
        return CM_OK;
    }
    if (optionMode == AV_SYNC_OPTION_SOURCE_VIDEO_REFINE) {
        m_nVideoRefine = *static_cast<const int*>(pOption);
        return CM_OK;
    }
    return CM_ERROR_FAILURE;
}

// Answers with a result code rather than a boolean: CM_OK means that neither medium is registered
// and the endpoint may serve another node.
CmResult AVSyncSourceEndpoint::CanBeReuse() const
{
    return (m_bIsAudioRegisted || m_bIsVideoRegisted) ? CM_ERROR_FAILURE : CM_OK;
}

// Returns the endpoint to a blank state without notifying the sinks. The node ID becomes 0, so
// calls that carry the old node are refused from here on.
CmResult AVSyncSourceEndpoint::Reset()
{
    // The pointer has to be nulled after the delete, as the destructor deletes it again and
    // SetSourceInfo would write through it.
    delete m_pNotifyActiveID;
    m_pNotifyActiveID = nullptr;
    m_dwNodeID = 0;
    m_pAudioSourceSink = m_pVideoSourceSink = nullptr;
    m_dwAudioSourceID = m_dwAudioTimestamp = m_dwVideoSourceID = m_dwVideoTimestamp = 0;
    m_nAudioRefine = m_nVideoRefine = 0;
    m_bIsAudioRegisted = m_bIsVideoRegisted = FALSE;
    m_dwBaseTimetamp = m_dwBaseTickcont = m_dwPreviousTimestamp = 0;
    return CM_OK;
}

void AVSyncSourceEndpoint::PrintInformation() const
{
    CM_INFO_TRACE_THIS("[AVSync] AVSyncSourceEndpoint::PrintInformation(), m_dwNodeID:"
                       << m_dwNodeID << "  m_pAudioSourceSink:" << (void*)m_pAudioSourceSink
                       << "  m_pVideoSourceSink:" << (void*)m_pVideoSourceSink << "  m_dwAudioSourceID:"
                       << m_dwAudioSourceID << "  m_dwAudioTimestamp:" << m_dwAudioTimestamp
                       << "  m_nAudioRefine:" << m_nAudioRefine << "  m_bIsAudioRegisted:" << m_bIsAudioRegisted
                       << "  m_dwVideoSourceID:" << m_dwVideoSourceID << "  m_dwVideoTimestamp:" << m_dwVideoTimestamp
                       << "  m_nVideoRefine:" << m_nVideoRefine << "  m_bIsVideoRegisted:" << m_bIsVideoRegisted
                       << "  m_dwBaseTimetamp:" << m_dwBaseTimetamp << "  m_dwBaseTickcont:" << m_dwBaseTickcont);
}

// ---------------------------------------------------------------- listen

AVSyncListenEndpoint::AVSyncListenEndpoint()
{
    // Shared with Reset; the last play tick is set separately because the two start from different
    // values.
    SetDefaults();
    m_dwLastVideoPlayTickcount = 0;
}

// Sets the state common to a new and a reset endpoint. Thresholds, mode and smoothing options also
// fall back here, so whoever reuses an endpoint after Reset has to configure it again.
void AVSyncListenEndpoint::SetDefaults()
{
    m_dwNodeID = 0;
    m_dwAudioSourceID = m_dwAudioTimestamp = m_dwAudioUpdateTickcount = 0;
    m_nAudioRefine = 0;
    m_bIsAudioRegisted = m_bHasAudioUpdated = FALSE;
    m_audiostatus = AV_SYNC_AUDIO_PLAYING;
    m_dwVideoSourceID = m_dwVideoTimestamp = m_dwVideoUpdateTickcount = 0;
    m_nVideoRefine = 0;
    m_bIsVideoRegisted = m_bHasVideoUpdated = FALSE;
    m_AVSyncMode = AV_SYNC_MODE_BEST_EFFORT;
    // In milliseconds of video minus audio. With these values -100 to 99 is in the window, 100 to
    // 9999 is early, 10000 and above is abnormal, and -101 or less is late.
    m_dwVideoEarly_Threshold = 100;
    m_dwVideoLater_Threshold = 100;
    m_dwVideoAbnormal_Threshold = 10000;
    m_dwActuallyPlayCount = m_dwPreStaticsTickCount = 0;
    m_dwAudioRebufferTimestamp = CurrentMs();
    m_pAVSyncStat = AVSyncStat();
    m_dwLastVideoPlayTimestamp = 0;
    m_bReceiveNeedSmoothPlay = TRUE;
    m_SmoothPlayThreshold.ulSmoothVideoAheadThreshold = 20;
    m_SmoothPlayThreshold.ulSmoothVideoLaterThreshold = 30;
}

CmResult AVSyncListenEndpoint::Reset()
{
    SetDefaults();
    // Pacing after a reset is measured from this moment, where a newly built endpoint measures
    // from tick 0.
    m_dwLastVideoPlayTickcount = CurrentMs();
    return CM_OK;
}

// Records one medium of the node being listened to. No sink is involved, as this side is asked
// through DecidePlay instead of being called back.
CmResult AVSyncListenEndpoint::Register(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO) {
        m_dwAudioSourceID = sourceID;
        m_bIsAudioRegisted = TRUE;
        // Until the new source reports a timestamp, DecidePlay must not compare video with the
        // clock left by the previous one. The old timestamp stays stored but is ignored through
        // this flag.
        m_bHasAudioUpdated = FALSE;
    } else if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO) {
        m_dwVideoSourceID = sourceID;
        m_bIsVideoRegisted = TRUE;
        m_bHasVideoUpdated = FALSE;
    } else {
        return CM_ERROR_FAILURE;
    }
    CM_INFO_TRACE_THIS("[AVSync] AVSyncListenEndpoint::Register, nodeID:" << nodeID << ", sourceID:" << sourceID
                                                                          << MediumName(sessionType));
    return CM_OK;
}

// The source ID must be the current one, so a belated call for a source that has already been
// replaced fails and leaves its successor registered.
CmResult AVSyncListenEndpoint::UnRegister(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO && sourceID == m_dwAudioSourceID) {
        m_dwAudioSourceID = m_dwAudioTimestamp = m_dwAudioUpdateTickcount = 0;
        m_bIsAudioRegisted = m_bHasAudioUpdated = FALSE;
    } else if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO && sourceID == m_dwVideoSourceID) {
        m_dwVideoSourceID = m_dwVideoTimestamp = m_dwVideoUpdateTickcount = 0;
        m_bIsVideoRegisted = m_bHasVideoUpdated = FALSE;
        // The play statistics describe video frames, so they are dropped with the video source and
        // kept when only audio leaves.
        m_pAVSyncStat = AVSyncStat();
    } else {
        return CM_ERROR_FAILURE;
    }
    CM_INFO_TRACE_THIS("[AVSync] AVSyncListenEndpoint::UnRegister, nodeID:" << nodeID << ", sourceID:" << sourceID
                                                                            << MediumName(sessionType));
    return CM_OK;
}

// Returns the last stored timestamp plus refine, without adding elapsed time. The value stands
// still between reports, in contrast to the source endpoint's method of the same name.
DWORD AVSyncListenEndpoint::GetTimestamp(DWORD nodeID, AV_SYNC_MEDIA_TYPE sessionType) const
{
    if (nodeID != m_dwNodeID)
        return 0;
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO)
        return m_dwAudioTimestamp + static_cast<DWORD>(m_nAudioRefine);
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO)
        return m_dwVideoTimestamp + static_cast<DWORD>(m_nVideoRefine);
    return 0;
}

// Takes over the source ID together with the timestamp and does not ask for a prior Register. The
// audio branch feeds the clock that DecidePlay measures video against.
CmResult AVSyncListenEndpoint::SetTimestamp(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType,
                                            DWORD timestamp)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    const DWORD now = CurrentMs();
    if (sessionType == AV_SYNC_MEDIA_TYPE_AUDIO) {
        m_dwAudioSourceID = sourceID;
        if (TraceLevel() > 999)
            CM_INFO_TRACE_THIS("[AVSync] AVSyncListenEndpoint::SetTimestamp,nodeID:"
                               << sourceID << m_dwAudioTimestamp << m_dwAudioUpdateTickcount << "  timestamp diff:"
                               << static_cast<DWORD>(timestamp - m_dwAudioTimestamp)
                               << ", tickcount diff:" << (now - m_dwAudioUpdateTickcount));
        // A repeated timestamp must not refresh the tick. If 8000 is reported at ticks 100 and
        // 160, the audio clock reads 8060 at 160; a refresh would throw it back to 8000 and hide
        // from DecidePlay that audio has stalled. The flag lets a first report through even when
        // it equals the stored value, such as 0.
        if (timestamp != m_dwAudioTimestamp || !m_bHasAudioUpdated) {
            m_dwAudioTimestamp = timestamp;
            m_dwAudioUpdateTickcount = now;
            m_bHasAudioUpdated = TRUE;
        }
        return CM_OK;
    }
    if (sessionType == AV_SYNC_MEDIA_TYPE_VIDEO) {
        // Video is stored on every report, repeated or not. SmoothHold measures the next frame
        // from this value, which RecordPlayed also overwrites.
        m_dwVideoTimestamp = timestamp;
        m_dwVideoSourceID = sourceID;
        m_dwVideoUpdateTickcount = now;
        m_bHasVideoUpdated = TRUE;
        return CM_OK;
    }
    return CM_ERROR_FAILURE;
}

CmResult AVSyncListenEndpoint::SetAVSyncMode(DWORD nodeID, AV_SYNC_MODE mode)
{
    if (nodeID != m_dwNodeID)
        return CM_ERROR_FAILURE;
    m_AVSyncMode = mode;
    return CM_OK;
}

// Sets the three limits that sort a frame into abnormal, early, in the window or late. DecidePlay
// tests abnormal before early, so an abnormal limit at or below the early one means that frames
// are never held for being early.
CmResult AVSyncListenEndpoint::SetAVSyncThreshold(DWORD nodeID, DWORD VideoEarly_Threshold,
                                                  DWORD VideoLater_Threshold, DWORD Video_abnormal_Threshold)
{
    // The distance between video and audio is a signed 32-bit number, at most 0x7FFFFFFF. A larger
    // limit could not be reached and would turn negative in signed comparisons.
    if (VideoEarly_Threshold >= 0x80000000u || VideoLater_Threshold >= 0x80000000u ||
        Video_abnormal_Threshold >= 0x80000000u)
        return CM_ERROR_FAILURE;
    // At least one medium has to be registered, so set the thresholds after Register.
    if (nodeID != m_dwNodeID || !(m_bIsAudioRegisted || m_bIsVideoRegisted))
        return CM_ERROR_FAILURE;
    m_dwVideoEarly_Threshold = VideoEarly_Threshold;
    m_dwVideoLater_Threshold = VideoLater_Threshold;
    m_dwVideoAbnormal_Threshold = Video_abnormal_Threshold;
    CM_INFO_TRACE_THIS("AVSyncListenEndpoint::SetAVSyncThreshold,  VideoEarly_Threshold : "
                       << VideoEarly_Threshold << ", VideoLater_Threshold:" << VideoLater_Threshold
                       << ", Video_abnormal_Threshold:" << Video_abnormal_Threshold);
    return CM_OK;
}

// Delivers the mode as the return value and the limits through the references. A node mismatch
// reads as AV_SYNC_MODE_NO_SYNC, which is also a mode that can be set, so the return value alone
// does not reveal the mismatch.
AV_SYNC_MODE AVSyncListenEndpoint::GetAVSyncThreshold(DWORD nodeID, DWORD& VideoEarly_Threshold,
                                                      DWORD& VideoLater_Threshold,
                                                      DWORD& Video_abnormal_Threshold) const
{
    if (nodeID != m_dwNodeID) {
        VideoEarly_Threshold = 0;
        VideoLater_Threshold = 0;
        return AV_SYNC_MODE_NO_SYNC;
    }
    VideoEarly_Threshold = m_dwVideoEarly_Threshold;
    VideoLater_Threshold = m_dwVideoLater_Threshold;
    Video_abnormal_Threshold = m_dwVideoAbnormal_Threshold;
    return m_AVSyncMode;
}

// Records the state of audio playout, which decides whether video waits for audio or runs on. It
// requires a registered audio source.
CmResult AVSyncListenEndpoint::SetAVSyncAudioBufferStatus(DWORD nodeID, AudioBufferStatus status)
{
    if (nodeID != m_dwNodeID || !m_bIsAudioRegisted)
        return CM_ERROR_FAILURE;
    switch (status) {
    case AV_SYNC_AUDIO_PLAYING:
        m_audiostatus = status;
        return CM_OK;
    // Each rebuffer report restarts the timestamp, even if the status is unchanged. The 2000 ms
    // that DecidePlay grants video when audio has no data therefore count from the latest report,
    // not from the first.
    case AV_SYNC_AUDIO_REBUFFER_HASNODATA:
    case AV_SYNC_AUDIO_REBUFFER_WITHDATA:
        m_audiostatus = status;
        m_dwAudioRebufferTimestamp = CurrentMs();
        return CM_OK;
    // An unknown status is refused and the previous one stays in force.
    default:
        CM_INFO_TRACE_THIS("[AVSync] AVSyncListenEndpoint::SetAVSyncAudioBufferStatus, unknown status:" << (int)status);
        return CM_ERROR_FAILURE;
    }
}

// Each option reads the untyped pointer as its own type: int for the refines, BOOL for the
// smoothing switch, SmoothPlayThreshold for the limits and DWORD for the mode. A pointer to
// another type is not detected.
CmResult AVSyncListenEndpoint::SetOption(AV_SYNC_OPTION optionMode, void* pOption, void* /*pReserv*/)
{
    if (!pOption) {
        CM_ERROR_TRACE_THIS("AVSyncListenEndpoint::SetOption, pOption is NULL");
        return CM_ERROR_FAILURE;
    }
    switch (optionMode) {
    case AV_SYNC_OPTION_RECEIVE_AUDIO_REFINE:
        m_nAudioRefine = *static_cast<const int*>(pOption);
        return CM_OK;
    case AV_SYNC_OPTION_RECEIVE_VIDEO_REFINE:
        m_nVideoRefine = *static_cast<const int*>(pOption);
        return CM_OK;
    // With FALSE, SmoothHold never holds a frame back.
    case AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY:
        m_bReceiveNeedSmoothPlay = *static_cast<const BOOL*>(pOption);
        return CM_OK;
    case AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY_THRESHOLD:
        m_SmoothPlayThreshold = *static_cast<const SmoothPlayThreshold*>(pOption);
        CM_INFO_TRACE_THIS("AVSyncListenEndpoint::SetOption, ulSmoothVideoAheadThreshold:"
                           << m_SmoothPlayThreshold.ulSmoothVideoAheadThreshold << ", ulSmoothVideoLaterThreshold: "
                           << m_SmoothPlayThreshold.ulSmoothVideoLaterThreshold);
        return CM_OK;
    case AV_SYNC_OPTION_RECEIVE_SYNC_MODE: {
        const DWORD mode = *static_cast<const DWORD*>(pOption);
        // AV_SYNC_MODE_NO_SYNC is the highest mode, 2, so 3 and above are refused. Reading the
        // value as unsigned makes a negative number large and catches it with the same test.
        if (mode > AV_SYNC_MODE_NO_SYNC)
            return CM_ERROR_FAILURE;
        m_AVSyncMode = static_cast<AV_SYNC_MODE>(mode);
        return CM_OK;
    }
    default:
        return CM_ERROR_FAILURE;
    }
}

// Reads and clears: a successful call returns the counts since the previous one and starts a new
// interval. If no frame has been played it fails, returns zeros and keeps the counters running.
CmResult AVSyncListenEndpoint::GetListenAVSyncStatistics(DWORD nodeID, AVSyncStat& statistics)
{
    // Cleared first, so that the caller gets zeros and not old figures when the call fails.
    statistics = AVSyncStat();
    // A reference to the live counters, not a copy. Everything must be taken from it before the
    // member is cleared below.
    const AVSyncStat& s = m_pAVSyncStat;
    if ((m_bIsAudioRegisted || m_bIsVideoRegisted) && s.dwTotalPlayOutCount != 0 && nodeID == m_dwNodeID) {
        statistics.dwTotalPlayOutCount = s.dwTotalPlayOutCount;
        statistics.dwBufferredCount = s.dwBufferredCount;
        statistics.dwPlayinDurationCount = s.dwPlayinDurationCount;
        statistics.dwPlayDelayedCount = s.dwPlayDelayedCount;
        // Counts played frames only and is known to be nonzero here, which the divisions rely on.
        const long double total = s.dwTotalPlayOutCount;
        // Percentage relative to the played frames, with the fraction cut off: 1 of 3 gives 33.
        // Held decisions are not part of the total, so 25 of them against 10 played frames give
        // 250.
        auto share = [total](DWORD n) {
            return static_cast<DWORD>(static_cast<uint64_t>(static_cast<long double>(n) / total * 100));
        };
        statistics.dwPercentageBufferred = share(s.dwBufferredCount);
        statistics.dwPercentageDuration = share(s.dwPlayinDurationCount);
        statistics.dwPercentageDelayed = share(s.dwPlayDelayedCount);
        m_pAVSyncStat = AVSyncStat();
        return CM_OK;
    }
    if (TraceLevel() > 499)
        CM_ERROR_TRACE_THIS("[AVSync] AVSyncListenEndpoint::GetListenAVSyncStatistics, m_dwNodeID:"
                            << m_dwNodeID << " nodeID:" << nodeID << ", can be reused:" << CanBeReuse()
                            << ",dwTotalPlayOutCount :" << s.dwTotalPlayOutCount << ", dwBufferredCount:"
                            << s.dwBufferredCount << ", dwPlayinDurationCount:" << s.dwPlayinDurationCount
                            << ", dwPlayDelayedCount:" << s.dwPlayDelayedCount << ", dwPercentageDelayed:"
                            << s.dwPercentageDelayed << ", dwPercentageDuration:" << s.dwPercentageDuration
                            << ", dwPercentageBufferred:" << s.dwPercentageBufferred);
    return CM_ERROR_FAILURE;
}

// CM_OK, not TRUE, says that the endpoint is free for another node.
CmResult AVSyncListenEndpoint::CanBeReuse() const
{
    return (m_bIsAudioRegisted || m_bIsVideoRegisted) ? CM_ERROR_FAILURE : CM_OK;
}

void AVSyncListenEndpoint::PrintInformation() const
{
    CM_INFO_TRACE_THIS("[AVSync] AVSyncListenEndpoint::PrintInformation(), m_dwNodeID:"
                       << m_dwNodeID << "  m_dwAudioSourceID:" << m_dwAudioSourceID
                       << "  m_dwAudioTimestamp:" << m_dwAudioTimestamp << "  m_nAudioRefine:" << m_nAudioRefine
                       << "  m_dwAudioUpdateTickcount:" << m_dwAudioUpdateTickcount
                       << "  m_bIsAudioRegisted:" << m_bIsAudioRegisted << "  m_dwVideoSourceID:" << m_dwVideoSourceID
                       << "  m_dwVideoTimestamp:" << m_dwVideoTimestamp << "  m_nVideoRefine:" << m_nVideoRefine
                       << "  m_dwVideoUpdateTickcount:" << m_dwVideoUpdateTickcount
                       << "  m_bIsVideoRegisted:" << m_bIsVideoRegisted
                       << "  m_AVSyncMode(0: strict, 1: besteffort, 2: no sync):" << (int)m_AVSyncMode
                       << "  m_dwVideoEarly_Threshold:" << m_dwVideoEarly_Threshold
                       << "  m_dwVideoLater_Threshold:" << m_dwVideoLater_Threshold
                       << "  m_dwVideoAbnormal_Threshold:" << m_dwVideoAbnormal_Threshold);
}

// ---------------------------------------------------------------- decision

bool AVSyncListenEndpoint::SmoothHold(DWORD V, DWORD now) const
{
    // Reached by frames whose pace matters more than the audio clock; with smoothing off they are
    // not held.
    if (!m_bReceiveNeedSmoothPlay)
        return false;
    // How far the media time has run ahead of real time since the last played frame. After playing
    // 1000 at tick 5000, a frame stamped 1100 that is offered at tick 5030 gives 100 - 30 = 70.
    // The unsigned subtractions survive a wrap, and the cast turns a frame that is behind into a
    // negative number.
    const int32_t d = static_cast<int32_t>((V - m_dwVideoTimestamp) - (now - m_dwLastVideoPlayTickcount));
    // Using the default limit of 20, that frame is held at 70 and released at tick 5080, when the
    // distance has shrunk to 20. More than 200 ms is taken as a jump in the stream and not waited
    // out, or one odd timestamp would freeze the picture.
    return static_cast<int32_t>(m_SmoothPlayThreshold.ulSmoothVideoAheadThreshold) < d && d <= 200;
}

// Makes this frame the reference for the pace of the next one. Call it only for frames that are
// really played: recording a held or dropped frame would shift the reference and distort the
// following decisions.
void AVSyncListenEndpoint::RecordPlayed(DWORD V, DWORD now)
{
    m_dwVideoTimestamp = V;
    ++m_dwActuallyPlayCount;
    ++m_pAVSyncStat.dwTotalPlayOutCount;
    // Counts each played frame as in the window at first; DecidePlay takes one off again when the
    // frame was late.
    ++m_pAVSyncStat.dwPlayinDurationCount;
    m_dwLastVideoPlayTickcount = now;
    m_dwLastVideoPlayTimestamp = V;
}

void AVSyncListenEndpoint::TraceCounters(AV_SYNC_PLAY_MODE answer) const
{
    const AVSyncStat& s = m_pAVSyncStat;
    CM_INFO_TRACE_THIS("[AVSync]   AVSyncListenEndpoint::DecidePlay, get nodeID:"
                       << m_dwNodeID << ",dwTotalPlayOutCount :" << s.dwTotalPlayOutCount
                       << ", dwBufferredCount:" << s.dwBufferredCount << ", dwPlayinDurationCount:"
                       << s.dwPlayinDurationCount << ", dwPlayDelayedCount:" << s.dwPlayDelayedCount
                       << ", dwPercentageDelayed:" << s.dwPercentageDelayed << ", dwPercentageDuration:"
                       << s.dwPercentageDuration << ", dwPercentageBufferred:" << s.dwPercentageBufferred
                       << ", current frame play status:" << (int)answer);
}

// Expects a local bVerbose and a member function around it. The argument is a chain of stream
// operands, evaluated only when verbose, so it must have no side effects. The do/while form makes
// it a single statement that fits an unbraced if or else.
#define AVSYNC_DECIDE_TRACE(text)                                                                              \
    do {                                                                                                       \
        if (bVerbose)                                                                                          \
            CM_INFO_TRACE_THIS("[AVSync]  AVSyncListenEndpoint::DecidePlay,nodeID" << m_dwNodeID << text);     \
    } while (0)

// Answers play, buffer or drop for one frame. The tests run from the least usable audio clock to
// the most usable: audio rebuffering with data, no sync wanted or no audio yet, stalled audio,
// abnormal distance, and only then early, late or in the window. Reordering them would compare
// frames with a clock that does not run.
AV_SYNC_PLAY_MODE AVSyncListenEndpoint::DecidePlay(AV_SYNC_MEDIA_TYPE playType, DWORD uTimeStamp)
{
    const bool bVerbose = TraceLevel() > 999;
    const DWORD V = uTimeStamp;
    DWORD now = CurrentMs();
    // The audio clock extended to now: last reported timestamp, refine and the time since that
    // report. A timestamp of 8000 stored at tick 500 reads 8040 at tick 540. Without the
    // extension, video would advance in steps the size of the audio reports.
    const DWORD A = m_dwAudioTimestamp + static_cast<DWORD>(m_nAudioRefine) + (now - m_dwAudioUpdateTickcount);

    if (m_dwActuallyPlayCount == 0) {
        // Holds the start of the frame rate measurement at the present until the first frame has
        // been played.
        m_dwPreStaticsTickCount = now;
    } else if (m_dwActuallyPlayCount == 300) {
        // After 300 played frames the rate is traced and the count starts again. An elapsed time
        // of 9999 ms gives 300 / 10.0 = 30 fps; the added 1 avoids a division by zero.
        const DWORD elapsed = now - m_dwPreStaticsTickCount;
        m_dwPreStaticsTickCount = now;
        CM_INFO_TRACE_THIS("[AVSync] AVSyncListenEndpoint::DecidePlay,nodeID:"
                           << m_dwNodeID << " Playout 300 frames need" << elapsed << "ms, fps"
                           << 300 / ((elapsed + 1) / 1000.0));
        m_dwActuallyPlayCount = 0;
    }

    AV_SYNC_PLAY_MODE answer = AV_SYNC_PLAY_MODE_PLAY;
    bool bLate = false;
    const int32_t dVA = avsync::Distance(V, A);
    if (playType == AV_SYNC_MEDIA_TYPE_VIDEO) {
        now = CurrentMs();
        m_dwVideoUpdateTickcount = now;
        // Time since the audio timestamp last changed, not since it was last reported, because
        // SetTimestamp ignores repeats.
        const DWORD audioStill = now - m_dwAudioUpdateTickcount;

        // Audio is refilling and will resume, so video waits for it, whatever the distance between
        // the clocks. This branch returns on its own and leaves the buffered count untouched.
        if (m_audiostatus == AV_SYNC_AUDIO_REBUFFER_WITHDATA) {
            // The wait is bounded: up to 4500 ms without audio movement the frame is buffered,
            // from 4501 ms SmoothDecision takes over so that the picture does not stand still for
            // good.
            if (audioStill > 4500) {
                answer = SmoothDecision(V, now);
                AVSYNC_DECIDE_TRACE(" audio rebuffer, playout  result(1:play, 2: rebuffer) :" << (int)answer);
            } else {
                answer = AV_SYNC_PLAY_MODE_BUFFER;
            }
            // Needed here because the return bypasses the recording at the end of the method.
            if (answer == AV_SYNC_PLAY_MODE_PLAY)
                RecordPlayed(V, now);
            return answer;
        }
        // Without a first audio report the audio clock is built from an unset or outdated
        // timestamp, so the distance says nothing and pacing decides alone.
        if (m_AVSyncMode == AV_SYNC_MODE_NO_SYNC || !m_bHasAudioUpdated) {
            answer = SmoothDecision(V, now);
            AVSYNC_DECIDE_TRACE(" result(1:play, 2: rebuffer) :" << (int)answer << " audio doesn't updated m_bHasAudioUpdated:"
                                                                 << m_bHasAudioUpdated);
            if (answer == AV_SYNC_PLAY_MODE_PLAY)
                RecordPlayed(V, now);
            return answer;
        }

        // The two clocks at opposite ends of the 32-bit range and far apart
        // on the circle: the video clock has restarted, not wrapped.
        const bool bOppositeEnds = V > 0xF0000000u && m_dwAudioTimestamp <= 0x0FFFFFFEu &&
                                   static_cast<DWORD>(dVA < 0 ? -static_cast<int64_t>(dVA) : dVA) >=
                                       m_dwVideoAbnormal_Threshold;
        // After 300 ms without change the extended audio clock is only a guess and is no longer
        // followed. As for the opposite ends, V = 0xFFFFFFF0 against audio at 10 is just 26 ms
        // apart and stays with the normal tests, while 0xF0000010 against 5000 is far beyond the
        // abnormal limit and ends up here.
        if (bOppositeEnds || audioStill > 299) {
            answer = SmoothDecision(V, now);
            AVSYNC_DECIDE_TRACE(" audio timestamp deosn't update after 300ms,playout  result(1:play, 2: rebuffer) :"
                                << (int)answer);
        } else if (dVA >= static_cast<int64_t>(m_dwVideoAbnormal_Threshold)) {
            // Waiting for audio to catch up would freeze the picture for the whole distance, at
            // least 10 seconds by default, so the audio clock is disregarded for this frame.
            answer = SmoothDecision(V, now);
            AVSYNC_DECIDE_TRACE(",  Video Abnormal Threshold:" << m_dwVideoAbnormal_Threshold
                                                               << " Too ahead video,playout  result(1:play, 2: rebuffer) :"
                                                               << (int)answer);
        } else if (dVA >= static_cast<int64_t>(m_dwVideoEarly_Threshold)) {
            // If audio has run dry, holding early video would stop both, so for the first 2000 ms
            // after the rebuffer report SmoothDecision may let it run on. After that, or while
            // audio is playing, the frame waits.
            if (m_audiostatus == AV_SYNC_AUDIO_REBUFFER_HASNODATA && now - m_dwAudioRebufferTimestamp <= 2000)
                answer = SmoothDecision(V, now);
            else
                answer = AV_SYNC_PLAY_MODE_BUFFER;
            if (answer == AV_SYNC_PLAY_MODE_BUFFER) {
                // Counts decisions, not frames: a frame that is offered again while still early is
                // counted each time.
                ++m_pAVSyncStat.dwBufferredCount;
                AVSYNC_DECIDE_TRACE("  video ahead , buffer it,audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ): "
                                    << (int)m_audiostatus << " V:" << V << " A:" << A << " V-A:" << dVA);
            } else {
                AVSYNC_DECIDE_TRACE("  video ahead , play it,audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ): "
                                    << (int)m_audiostatus << " V:" << V << " A:" << A << " V-A:" << dVA);
            }
        } else if (-static_cast<int64_t>(dVA) > static_cast<int64_t>(m_dwVideoLater_Threshold)) {
            // The distance is widened to 64 bits before it is negated in the test above, because
            // the lowest 32-bit value has no positive counterpart.
            bLate = true;
            // Counts the frame as late whatever the answer turns out to be.
            ++m_pAVSyncStat.dwPlayDelayedCount;
            if (m_dwVideoLater_Threshold > A) {
                // The audio clock is younger than the late threshold.
                if (static_cast<DWORD>(V - A) > m_dwVideoEarly_Threshold) {
                    answer = AV_SYNC_PLAY_MODE_BUFFER;
                    AVSYNC_DECIDE_TRACE("  buffer it, video timestamp:" << V << " A:" << A);
                } else if (m_audiostatus == AV_SYNC_AUDIO_REBUFFER_WITHDATA) {
                    answer = AV_SYNC_PLAY_MODE_BUFFER;
                    AVSYNC_DECIDE_TRACE("  video later, but buffer it,audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ): "
                                        << (int)m_audiostatus);
                } else {
                    answer = AV_SYNC_PLAY_MODE_PLAY;
                    AVSYNC_DECIDE_TRACE(" video later, play it,audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ): "
                                        << (int)m_audiostatus);
                }
            } else if (m_AVSyncMode == AV_SYNC_MODE_STRICT) {
                // Strict mode gives up late frames to catch up with audio. A dropped frame is not
                // recorded, so pacing still refers to the last one that was played.
                answer = AV_SYNC_PLAY_MODE_DROP;
            } else if (m_AVSyncMode == AV_SYNC_MODE_BEST_EFFORT || m_AVSyncMode == AV_SYNC_MODE_NO_SYNC) {
                // Best effort shows late frames and does not drop them, trading exact sync for a
                // continuous picture.
                answer = m_audiostatus == AV_SYNC_AUDIO_REBUFFER_WITHDATA ? AV_SYNC_PLAY_MODE_BUFFER
                                                                          : AV_SYNC_PLAY_MODE_PLAY;
                AVSYNC_DECIDE_TRACE("  video later, playout  result(1:play, 2: rebuffer) :" << (int)answer);
            }
        } else if (m_audiostatus == AV_SYNC_AUDIO_REBUFFER_HASNODATA) {
            // The frame is in the window but audio has no data. Video plays on for 2000 ms counted
            // from the last rebuffer report, then waits for audio; 2000 still plays and 2001
            // buffers.
            const DWORD sinceRebuffer = now - m_dwAudioRebufferTimestamp;
            if (sinceRebuffer <= 2000) {
                answer = AV_SYNC_PLAY_MODE_PLAY;
                CM_INFO_TRACE_THIS("  in duration but play it,audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ): "
                                   << (int)m_audiostatus << " V:" << V << " A:" << A << " V-A:" << dVA
                                   << ", this frame is ahead of rebuffertimestamp:" << sinceRebuffer);
            } else {
                answer = AV_SYNC_PLAY_MODE_BUFFER;
                AVSYNC_DECIDE_TRACE("  in duration but buffer it,audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ): "
                                    << (int)m_audiostatus);
            }
        } else if (m_audiostatus == AV_SYNC_AUDIO_REBUFFER_WITHDATA) {
            answer = AV_SYNC_PLAY_MODE_BUFFER;
            AVSYNC_DECIDE_TRACE("  in duration but buffer it,audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ): "
                                << (int)m_audiostatus);
        } else {
            AVSYNC_DECIDE_TRACE("  in duration, play it , audiostatus(0:Rebuf_NoDATA,1:Play, 2:Rebuffer_WithData ):"
                                << (int)m_audiostatus);
        }
    }
    // Common recording for the branches that did not return earlier. Held and dropped frames leave
    // the last played timestamp and tick as they were.
    if (answer == AV_SYNC_PLAY_MODE_PLAY)
        RecordPlayed(V, now);
    // A late frame takes one off the in-window count: a played one so
    // leaves it unchanged, one that is not played lowers it, down to 0.
    if (bLate && m_pAVSyncStat.dwPlayinDurationCount > 0)
        --m_pAVSyncStat.dwPlayinDurationCount;
    // Traced last, so the counters shown already include this decision.
    if (bVerbose)
        TraceCounters(answer);
    return answer;
}
