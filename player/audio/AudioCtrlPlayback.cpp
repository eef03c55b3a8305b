// The module's playback thread: recorded blocks paced against the engine's
// clock through the last sync point, channel queues drained into the voice
// engine in 20 or 30 ms steps by the voice time of their packets, volume
// polling, and the play position of each speaker reported to the
// process-wide A/V sync controller. The thread is the kit driver's driving
// thread: it makes every pass, one every 10 ms, each with the driver's timer
// step, whether the module plays or not.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/OXTick.h"
#include "player/audio/AudioCtrl.h"
#include "player/engine/rvn_pse_pdu.h"
#include "session/qos/AVSyncController.h"

namespace {

constexpr uint32_t kLoopMs = 10;
constexpr uint32_t kStartPollMs = 5;
constexpr uint32_t kVolumePollMs = 400;
// The voice time a channel may save up while its queue's first packet is
// longer than what the elapsed steps cover, or its excess is taken.
constexpr uint32_t kMaxDrainSteps = 3;
// The most a late pass makes up: the elapsed time up to this bound drains
// the voice the queues took meanwhile, so that the engine's voice keeps its
// place behind the play clock when the playback thread is sometimes late.
constexpr uint32_t kMaxDrainCatchUpMs = 300;

}  // namespace

void CAudioCtrl::CreatePlaybackThread()
{
    if (m_bPlaybackThreadRunning || m_bPlaybackThread)
        return;
    m_bPlaybackThreadStop = 0;
    const int rc = pthread_create(&m_PlaybackThreadID, nullptr, &CAudioCtrl::PlaybackThread, this);
    if (rc != 0) {
        OX_TRACE(0, "CAudioCtrl::CreatePlaybackThread ===> m_PlaybackThreadID, errno = %d", rc);
        return;
    }
    m_bPlaybackThread = 1;
    OX_TRACE(0, "CAudioCtrl::CreatePlaybackThread ===> m_PlaybackThreadID = %d",
             static_cast<int>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(m_PlaybackThreadID))));
    // The thread sets up the driver before it runs; the wait is bounded so
    // that a driver hanging in its set-up does not hang the host.
    for (uint32_t waited = 0; !m_bPlaybackThreadRunning && waited < m_dwThreadStartWait; waited += kStartPollMs)
        trvaudio::Sleep(kStartPollMs);
    if (!m_bPlaybackThreadRunning)
        OX_TRACE(0, "CAudioCtrl::CreatePlaybackThread ===> not running after %u ms", m_dwThreadStartWait);
}

void* CAudioCtrl::PlaybackThread(void* pArg)
{
    static_cast<CAudioCtrl*>(pArg)->Playback();
    return nullptr;
}

void CAudioCtrl::Playback()
{
    if (m_pGIPSChannel) {
        m_pGIPSChannel->SetSyncThreadID(TrvAudioThreadID());
        m_pGIPSChannel->SetDevices(-1, m_nPlayDeviceID);
        m_dwMaxNumOfPlaybackChannels = std::min<uint32_t>(
            static_cast<uint32_t>(m_pGIPSChannel->CreatePlaybackChannel(m_dwMaxNumOfPlaybackChannels)), kAudioMaxChannels);
        OX_TRACE(0, "CAudioCtrl::Playback ===> m_dwMaxNumOfPlaybackChannels = %d",
                 static_cast<int>(m_dwMaxNumOfPlaybackChannels.load()));
    }
    m_dwLastQueueTick = Tick();
    m_bPlaybackThreadRunning = 1;
    while (!m_bPlaybackThreadStop) {
        PlaybackPass(Tick());
        trvaudio::Sleep(kLoopMs);
    }
    m_bPlaybackThreadRunning = 0;
}

void CAudioCtrl::PlaybackPass(uint32_t dwNow)
{
    if (m_pGIPSChannel)
        m_pGIPSChannel->OnTimer();
    RefreshVolume(dwNow);
    SyncPlayback(dwNow);
    if (m_bPaused) {
        if (m_pGIPSChannel)
            m_pGIPSChannel->StopPlayback();
        if (!m_bPlaying)
            ClearAudioQueue();
        // The drain steps count the time the queues drain: a pause, a
        // stop or the mute is no late pass whose voice is made up after it.
        m_dwLastQueueTick = dwNow;
    } else if (!m_bPlaying || m_bMute) {
        if (m_pGIPSChannel)
            m_pGIPSChannel->StopPlayback();
        ClearAudioQueue();
        m_dwLastQueueTick = dwNow;
    } else {
        CheckAudioQueue(dwNow);
    }
    if (m_pfnLoopStep)
        m_pfnLoopStep(dwNow);
}

void CAudioCtrl::DestroyPlaybackThread()
{
    if (m_bPlaybackThread) {
        m_bPlaybackThreadStop = 1;
        pthread_join(m_PlaybackThreadID, nullptr);
        m_bPlaybackThread = 0;
        OX_TRACE(0, "CAudioCtrl::StopPlay ===> m_bPlaybackThreadRunning = %d", m_bPlaybackThreadRunning.load());
    }
    m_PlaybackThreadID = pthread_t{};
}

void CAudioCtrl::RefreshVolume(uint32_t dwNow)
{
    if (dwNow - m_dwLastVolumeTick < kVolumePollMs || !m_pGIPSChannel)
        return;
    m_dwLastVolumeTick = dwNow;
    const uint32_t volume = static_cast<uint32_t>(m_pGIPSChannel->GetSpeakerVolume());
    if (volume != m_dwVolume) {
        m_dwVolume = volume;
        PostMessage(RVN_CC_NOTIFY_VOLUME, volume);
    }
}

void CAudioCtrl::SyncPlayback(uint32_t dwNow)
{
    if (!m_bPlaying)
        return;
    DWORD sessionId = 0;
    uint32_t generation;
    {
        CTrvAudioLock lock(m_dataTableLock);
        generation = m_dwDataTableGeneration;
    }
    // Whether a readable record of time ts waits for its time on the sync point.
    auto waits = [this, dwNow](uint32_t ts) {
        const uint32_t pseSync = m_dwPSESyncTimeStamp;
        const uint32_t localSync = m_dwLocalSyncTimeStamp;
        return ts >= m_dwPlayFromTime && pseSync && localSync &&
               static_cast<int32_t>(dwNow - localSync) < static_cast<int32_t>(ts - pseSync);
    };
    // The front record that waited at an earlier pass is still decoded in
    // the pass's record: it is read once, when it comes to the front.
    CPSESendRawPDU& pdu = m_passPdu;
    bool kept = m_bFrontWaits && m_dwFrontGeneration == generation;
    if (kept && waits(pdu.GetTimeStamp()))
        return;
    m_bFrontWaits = false;
    for (;;) {
        bool decoded = true;
        if (kept) {
            sessionId = m_dwFrontSession;
            kept = false;
        } else {
            // The generation goes with the copy: a table emptied after the
            // last removal and filled again is a new table, whose front
            // record this pass reads once and removes.
            if (m_pfnBeforeRecordCopy)
                m_pfnBeforeRecordCopy();
            RVN_DATA* entry;
            {
                CTrvAudioLock lock(m_dataTableLock);
                generation = m_dwDataTableGeneration;
                entry = m_dataTable.CopyFirst();
            }
            if (!entry)
                break;
            sessionId = entry->sessionId;
            const uint32_t length = entry->length > 0 ? static_cast<uint32_t>(entry->length) : 0;
            int nErrno = 0;
            {
                // Every field and the data are read again from the copy;
                // the trace tells what the reading itself left in errno.
                TRVMemoryInputStream in(entry->data, length);
                TRVDataStream ds(in);
                errno = 0;
                decoded = pdu.SerializeFrom(ds) != 0;
                nErrno = errno;
            }
            delete[] entry->data;
            delete entry;
            if (!decoded)
                OX_TRACE(0, "CAudioCtrl::SyncPlayback ===> CPSESendRawPDU, errno = %d", nErrno);
        }
        const uint32_t ts = pdu.GetTimeStamp();
        const bool late = ts < m_dwPlayFromTime;
        if (decoded && waits(ts)) {
            m_bFrontWaits = true;
            m_dwFrontGeneration = generation;
            m_dwFrontSession = sessionId;
            return;
        }
        // A record that cannot be read is removed like a late one.
        if (decoded && !late && pdu.GetData()) {
            if (sessionId == 20) {
                if (pdu.GetDataFlag() & 0x40)
                    OnReceivedVoice(pdu.GetDataLen(), pdu.GetData());
                else
                    OnReceivedCmd(pdu.GetDataLen(), pdu.GetData());
            } else if (sessionId == 5) {
                OnStoreTelVoiceData(pdu.GetData(), pdu.GetDataLen());
            }
        }
        CTrvAudioLock lock(m_dataTableLock);
        // Emptied meanwhile by stop or skip: what is first now was not played.
        if (generation != m_dwDataTableGeneration)
            return;
        m_dataTable.RemoveFirst();
    }
}

uint32_t CAudioCtrl::DrainStepMs() const
{
    return m_bTelSessionInfo ? 20 : 30;
}

void CAudioCtrl::CheckAudioQueue(uint32_t dwNow)
{
    const uint32_t step = DrainStepMs();
    const uint32_t elapsed = dwNow - m_dwLastQueueTick;
    // A late pass drains every step it missed, up to the catch-up bound;
    // later than that, the step clock goes on from now.
    const uint32_t steps = std::min(elapsed, kMaxDrainCatchUpMs) / step;
    if (steps == 0)
        return;
    if (elapsed <= kMaxDrainCatchUpMs)
        m_dwLastQueueTick += steps * step;
    else
        m_dwLastQueueTick = dwNow;
    const uint32_t channels = std::min<uint32_t>(m_dwMaxNumOfPlaybackChannels, kAudioMaxChannels);
    for (uint32_t ch = 0; ch < channels; ++ch) {
        CTrvAudioQueue* queue = m_pAudioQueue[ch].get();
        if (!queue)
            continue;
        uint32_t& credit = m_dwDrainCreditUs[ch];
        const uint32_t count = queue->GetCount();
        if (!count || queue->IsMinCount()) {
            // Waiting for its fill: no voice time is saved up meanwhile.
            credit = 0;
            continue;
        }
        // Above its fill a queue passes its excess, at or below it what it
        // holds; how many of those go is the voice time the elapsed steps
        // cover, so the engine gets voice as fast as it plays it whatever
        // the packets' length (a packet of unknown length counts as a step).
        // A thin queue spends its fill at that pace too: held to a packet a
        // pass, 20 ms packets went at two thirds of their pace, and at the
        // end of each recorded block the voice engine's jitter buffer ran
        // dry a pass before the next block came.
        const uint32_t most = count > kAudioQueueMinFill ? count - kAudioQueueMinFill : count;
        const uint32_t stepUs = step * 1000;
        credit += steps * stepUs;
        uint32_t cap = kMaxDrainSteps * stepUs;
        for (uint32_t k = 0; k < most; ++k) {
            // The packet itself leaves the queue, no copy of it.
            uint32_t duration = 0;
            AUDIO_DATA* item = queue->TakeFirstWithin(credit, stepUs, duration);
            if (!item) {
                // A packet longer than the saved-up limit still goes in time.
                cap = std::max(cap, duration);
                break;
            }
            credit -= duration;
            if (m_pGIPSChannel) {
                m_pGIPSChannel->StartPlayback(static_cast<int>(ch));
                m_pGIPSChannel->Playback(static_cast<int>(ch), item->pData, item->dwLength);
            }
            TrvAudioFreeNode(item);
        }
        // What the queue did not take is not saved up beyond the steps'
        // limit.
        credit = std::min(credit, cap);
    }
}

void CAudioCtrl::ReportAVSync(uint32_t dwSyncSource, uint32_t dwSyncTimeStamp)
{
    if (!m_pAVSyncCtrl)
        return;
    DWORD nodeId = 0;
    std::string name;
    {
        CTrvAudioLock lock(m_indexLock);
        if (!m_pIndexMng || !m_pIndexMng->GetMeetingUserInfo(dwSyncSource, nodeId, name))
            return;
    }
    const uint32_t channel = GetValidChannelID(dwSyncSource);
    int delay = 0;
    if (channel < std::min<uint32_t>(m_dwMaxNumOfPlaybackChannels, kAudioMaxChannels)) {
        {
            CTrvAudioLock lock(m_channelLock);
            m_channelInfo[channel].dwSyncTimeStamp = dwSyncTimeStamp;
        }
        if (m_pGIPSChannel)
            delay = m_pGIPSChannel->GetPlaybackDelay(static_cast<int>(channel));
    }
    const uint32_t total = static_cast<uint32_t>(delay) + kAudioAVSyncExtraDelay;
    m_pAVSyncCtrl->SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, nodeId,
                                    dwSyncTimeStamp - total);
}
