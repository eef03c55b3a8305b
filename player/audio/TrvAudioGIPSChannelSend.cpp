// The kit driver's send side (a record channel whose encoded packets come
// back through the driver's transport into its record queue) and the two
// pumps of the external sound-card mode.
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "player/audio/TrvAudioGIPSChannel.h"

namespace {

// The driver's codec types by the kit's codec names.
struct KitCodecName
{
    // Compared by TrvStrCmp, so case counts: a kit entry named iLBC matches, one named ILBC would
    // not.
    const char* pchName;
    int32_t nCodecType;
};
// A kit codec whose name is missing here keeps type -1 in the driver's list. CheckSupportCodec and
// SetRecordCodec both pass over such entries, so it can't be chosen for sending.
constexpr KitCodecName kKitCodecs[] = {{"ISAC", 10}, {"G723", 1}, {"G729", 12}, {"iLBC", 11}, {"PCMU", 7}};

constexpr int kCodecG723 = 1;
constexpr int kCodecILBC = 11;
constexpr int kCodecISAC = 10;
// GetSupportCodec writes this rate over the kit's own in the ISAC entry, and SetRecordCodec hands
// that entry to the kit.
constexpr int32_t kISACSendRate = 20480;

// Paces both StartPump's wait for a loop to begin and a loop that has nothing to do. A longer
// pause also lengthens StopPump, which joins a loop that reads its flag only between passes.
constexpr int kPumpPollMs = 5;

}  // namespace

// ---- send side ----

int CTrvAudioGIPSChannel::CreateRecordChannel()
{
    OX_TRACE(0, "CTrvAudioGIPSChannel::CreateRecordChannel enter");
    // -1 marks that there is no channel, so a second call is turned away before it could overwrite
    // the ID of a channel already made.
    if (m_RecordChannelInfo.nChannelID != -1)
        return -1;
    if (!m_pGIPSVoiceBase) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::CreateRecordChannel ===> m_pGIPSVoiceBase = NULL");
        return -1;
    }
    if (!m_pGIPSVoiceNetwork) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::CreateRecordChannel ===> m_pGIPSVoiceNetwork = NULL");
        return -1;
    }
    m_RecordChannelInfo.nChannelID = m_pGIPSVoiceBase->GIPSVE_CreateChannel();
    if (m_RecordChannelInfo.nChannelID < 0) {
        TraceError("CreateRecordChannel", "GIPSVE_CreateChannel");
        // A failed creation leaves no record channel behind, so a later call may try again.
        const int nResult = m_RecordChannelInfo.nChannelID;
        m_RecordChannelInfo.nChannelID = -1;
        OX_TRACE(0, "CTrvAudioGIPSChannel::CreateRecordChannel leave");
        return nResult;
    }
    // Registering the driver here is what makes the kit hand this channel's encoded packets to
    // SendPacket. A failure is only traced: the channel is kept and its ID is still returned.
    if (m_pGIPSVoiceNetwork->GIPSVE_SetExternalTransport(m_RecordChannelInfo.nChannelID, true, this) < 0)
        TraceError("CreateRecordChannel", "GIPSVE_SetExternalTransport");
    OX_TRACE(0, "CTrvAudioGIPSChannel::CreateRecordChannel ===> m_RecordChannelInfo.nChannelID = %d",
             m_RecordChannelInfo.nChannelID);
    // Has an effect only in external sound-card mode. The pump then idles until StartRecord raises
    // m_bRecordStarted.
    CreateExternalRecordThread();
    OX_TRACE(0, "CTrvAudioGIPSChannel::CreateRecordChannel leave");
    return m_RecordChannelInfo.nChannelID;
}

void CTrvAudioGIPSChannel::StartRecord()
{
    if (!m_pGIPSVoiceBase || m_RecordChannelInfo.bStarted)
        return;
    const int ch = m_RecordChannelInfo.nChannelID;
    // A refused start leaves both started flags down, so the next call tries again.
    if (m_pGIPSVoiceBase->GIPSVE_StartSend(ch) < 0) {
        TraceError("StartRecord", "GIPSVE_StartSend");
        return;
    }
    // m_bRecordStarted is the atomic twin of bStarted, for SendPacket and the record pump, which
    // run on other threads. Both rise only after the kit accepted the start, so SendPacket drops a
    // packet delivered earlier.
    m_RecordChannelInfo.bStarted = 1;
    m_bRecordStarted = 1;
    if (m_pGIPSVoiceVolumeControl && m_pGIPSVoiceVolumeControl->GIPSVE_SetInputMute(ch, false) < 0)
        TraceError("StartRecord", "GIPSVE_SetInputMute");
    OX_TRACE(0, "CTrvAudioGIPSChannel::StartRecord ===> m_RecordChannelInfo.nChannelID = %d", ch);
}

void CTrvAudioGIPSChannel::StopRecord()
{
    if (!m_pGIPSVoiceBase || !m_RecordChannelInfo.bStarted)
        return;
    const int ch = m_RecordChannelInfo.nChannelID;
    // When the kit refuses to stop, both flags stay up: SendPacket goes on queueing, and a later
    // StopRecord can try again.
    if (m_pGIPSVoiceBase->GIPSVE_StopSend(ch) < 0) {
        TraceError("StopRecord", "GIPSVE_StopSend");
    } else {
        m_RecordChannelInfo.bStarted = 0;
        m_bRecordStarted = 0;
        if (m_pGIPSVoiceVolumeControl && m_pGIPSVoiceVolumeControl->GIPSVE_SetInputMute(ch, true) < 0)
            TraceError("StopRecord", "GIPSVE_SetInputMute");
        OX_TRACE(0, "CTrvAudioGIPSChannel::StopRecord ===> m_RecordChannelInfo.nChannelID = %d", ch);
    }
    // Reached on both outcomes, to discard the packets nobody has fetched yet.
    m_RecordQueue.RemoveAll();
}

bool CTrvAudioGIPSChannel::BuildCodecList()
{
    return m_pCodecList != nullptr || GetSupportCodec() > 0;
}

int CTrvAudioGIPSChannel::GetSupportCodec()
{
    OX_TRACE(0, "CTrvAudioGIPSChannel::GetSupportCodec enter");
    if (!m_pGIPSVoiceCodec)
        return 0;
    // The list is built once and kept, so m_pCurrentCodec may point into it.
    if (m_pCodecList)
        return static_cast<int>(m_dwNumOfCodecs);
    const int nCodecs = m_pGIPSVoiceCodec->GIPSVE_NumOfCodecs();
    if (nCodecs <= 0)
        return 0;
    OX_TRACE(0, "CTrvAudioGIPSChannel::GetSupportCodec ===> m_dwNumOfCodecs = %d", nCodecs);
    TRV_GIPS_CODEC_INFO* pList = new (std::nothrow) TRV_GIPS_CODEC_INFO[nCodecs];
    if (!pList) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::GetSupportCodec ===> errno = %d", errno);
        return 0;
    }
    // An entry the kit can't describe stays zeroed with type -1 but keeps its place. The count
    // therefore remains the kit's own: with 5 codecs and one failure the result is still 5.
    for (int i = 0; i < nCodecs; ++i) {
        TRV_GIPS_CODEC_INFO& entry = pList[i];
        std::memset(&entry, 0, sizeof(entry));
        entry.nCodecType = -1;
        if (m_pGIPSVoiceCodec->GIPSVE_GetCodec(i, entry.Codec) < 0) {
            TraceError("GetSupportCodec", "GIPSVE_GetCodec");
            continue;
        }
        // TrvStrCmp measures its arguments with strlen, so the name must end inside its array.
        entry.Codec.plname[sizeof(entry.Codec.plname) - 1] = '\0';
        for (const KitCodecName& k : kKitCodecs) {
            if (TrvStrCmp(entry.Codec.plname, k.pchName) == 0) {
                entry.nCodecType = k.nCodecType;
                if (k.nCodecType == kCodecISAC)
                    entry.Codec.rate = kISACSendRate;
                break;
            }
        }
    }
    // Stored only when fully filled, since a non-null list is what later calls take as finished.
    m_pCodecList = pList;
    m_dwNumOfCodecs = static_cast<uint32_t>(nCodecs);
    OX_TRACE(0, "CTrvAudioGIPSChannel::GetSupportCodec leave");
    return nCodecs;
}

int CTrvAudioGIPSChannel::CheckSupportCodec(int nCodecType)
{
    if (!BuildCodecList())
        return 0;
    for (uint32_t i = 0; i < m_dwNumOfCodecs; ++i) {
        // The test for -1 keeps a query for type -1 from matching the entries that have no driver
        // type.
        if (m_pCodecList[i].nCodecType != -1 && m_pCodecList[i].nCodecType == nCodecType)
            return 1;
    }
    return 0;
}

void CTrvAudioGIPSChannel::SetRecordCodec(int nCodecType)
{
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetRecordCodec ===> nCodecType = %d, m_nCodecType = %d", nCodecType,
             m_nCodecType);
    // Choosing the type already in force is a no-op and doesn't reach the kit.
    if (nCodecType == m_nCodecType || !m_pGIPSVoiceCodec)
        return;
    BuildCodecList();
    m_pCurrentCodec = nullptr;
    TRV_GIPS_CODEC_INFO* pEntry = nullptr;
    for (uint32_t i = 0; m_pCodecList && i < m_dwNumOfCodecs; ++i) {
        if (m_pCodecList[i].nCodecType != -1 && m_pCodecList[i].nCodecType == nCodecType) {
            pEntry = &m_pCodecList[i];
            break;
        }
    }
    if (pEntry) {
        if (m_pGIPSVoiceCodec->GIPSVE_SetSendCodec(m_RecordChannelInfo.nChannelID, pEntry->Codec) < 0) {
            TraceError("SetRecordCodec", "GIPSVE_SetSendCodec");
            OX_TRACE(0, "CTrvAudioGIPSChannel::SetRecordCodec ===> Don't support this codec, nCodecType = %d",
                     nCodecType);
        } else {
            // Recorded only once the kit has accepted the codec. After a refusal the requested
            // type still differs from m_nCodecType, so repeating the call asks the kit again.
            m_nCodecType = nCodecType;
            m_pCurrentCodec = pEntry;
        }
    }
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetRecordCodec leave");
}

// Corrects the measured level by packet size. A packet no longer than nSilence is forced to 0, and
// a full frame measured as 0 is raised to 1. For type 1, 16 bytes give 0, 36 bytes give at least
// 1, and 20 bytes keep the measured level. For other types than 1 and 11 only an empty packet
// changes the level, because the full-frame size stays -1.
void CTrvAudioGIPSChannel::AdjustLevel(int len, int nCodecType, unsigned long& level)
{
    int nSilence = 0;
    int nFullFrame = -1;
    if (nCodecType == kCodecG723) {
        nSilence = 16;
        nFullFrame = 36;
    } else if (nCodecType == kCodecILBC) {
        nSilence = 25;
        // The full-frame size for this type depends on the packet size of the codec in use: 160
        // gives 50 bytes, 240 gives 62. With no current codec it stays -1 and no level is raised.
        if (m_pCurrentCodec && m_pCurrentCodec->Codec.pacsize == 160)
            nFullFrame = 50;
        else if (m_pCurrentCodec && m_pCurrentCodec->Codec.pacsize == 240)
            nFullFrame = 62;
    }
    if (len <= nSilence)
        level = 0;
    else if (len == nFullFrame && level == 0)
        level = 1;
}

// Runs on a kit thread and turns one encoded packet into a queue node carrying the speech level of
// that moment. It returns 0 on each path, so the kit isn't told about a packet dropped here.
int CTrvAudioGIPSChannel::SendPacket(int, const void* data, int len)
{
    if (len < 0 || !m_bRecordStarted.load())
        return 0;
    // Only the kit's volume control measures speech: without it the record
    // level stays as it was.
    unsigned long level = m_dwRecordLevel.load();
    if (m_pGIPSVoiceVolumeControl) {
        unsigned int nKitLevel = 0;
        level = 0;
        if (m_pGIPSVoiceVolumeControl->GIPSVE_GetSpeechInputLevel(nKitLevel) < 0)
            TraceError("SendPacket", "GIPSVE_GetSpeechInputLevel");
        else
            level = nKitLevel;
        // Also runs after a failed measurement, when level is 0, so a full-size frame is still
        // marked 1.
        AdjustLevel(len, m_nCodecType, level);
        m_dwRecordLevel = static_cast<uint32_t>(level);
    }

    // The payload is an array of its own here, not part of the node, and TrvAudioFreeNode releases
    // it with delete[] as long as byDataInNode is unset. An empty packet gets a node with a null
    // payload.
    AUDIO_DATA* pNode = new (std::nothrow) AUDIO_DATA();
    unsigned char* pData = (pNode && len > 0) ? new (std::nothrow) unsigned char[static_cast<size_t>(len)] : nullptr;
    if (!pNode || (len > 0 && (!pData || !data))) {
        // A packet that claims bytes it does not carry is no allocation failure.
        OX_TRACE(0, "CTrvAudioGIPSChannel::SendPacket ===> errno = %d", (!pNode || !pData) ? errno : EINVAL);
        delete[] pData;
        delete pNode;
        return 0;
    }
    if (len > 0)
        std::memcpy(pData, data, static_cast<size_t>(len));
    pNode->pData = pData;
    pNode->dwLength = static_cast<uint32_t>(len);
    pNode->byLevel = static_cast<uint8_t>(level);
    // Append and not Add: no source or sequence number is filled in, so arrival order is the order
    // to keep. The queue owns the node from here and may free it at once when trimming, so it must
    // not be touched afterwards.
    m_RecordQueue.Append(pNode);
    return 0;
}

int CTrvAudioGIPSChannel::SendRTCPPacket(int, const void*, int)
{
    return 0;
}

unsigned long CTrvAudioGIPSChannel::GetRecordIndicatorVolume()
{
    // Reading takes the level away, so a second call before the next packet yields 0. It is taken
    // even while stopped or muted, which keeps an old level from showing up later.
    const uint32_t level = m_dwRecordLevel.exchange(0);
    if (!m_RecordChannelInfo.bStarted || m_bRecordMute)
        return 0;
    return IndicatorOf(level);
}

// ---- external sound-card pumps ----

void CTrvAudioGIPSChannel::StartPump(pthread_t& threadID, std::atomic<int32_t>& bRunning, PumpState& state,
                                     void* (*entry)(void*), const char* pchName, const char* pchField)
{
    // bThread is checked beside the running flag because a loop may have ended while its thread
    // still waits to be joined. Starting then would overwrite the only handle to it.
    if (!m_bExternalSoundCard || bRunning || state.bThread)
        return;
    // Must be cleared before the thread exists. Cleared later, it could wipe out the new thread's
    // own mark and leave the wait below without an end.
    state.bEnded = 0;
    const int rc = pthread_create(&threadID, nullptr, entry, this);
    if (rc != 0) {
        // pthread_create returns its error code and doesn't set errno, hence rc in the trace.
        OX_TRACE(0, "CTrvAudioGIPSChannel::%s ===> %s, errno = %d", pchName, pchField, rc);
        return;
    }
    state.bThread = 1;
    OX_TRACE(0, "CTrvAudioGIPSChannel::%s ===> %s = %d", pchName, pchField,
             static_cast<int>(static_cast<uintptr_t>(threadID)));
    // Until the loop runs; a loop that lacks what it needs ends without
    // running, which ends the wait too. Once the wait is over the flag is
    // the loop's, so a stop that clears it is never overtaken by the loop's
    // own setting.
    while (!bRunning && !state.bEnded)
        trvaudio::Sleep(kPumpPollMs);
    // A loop that returned early is joined at once, which brings bThread back to 0 so that a later
    // create call can try again.
    if (!bRunning && state.bEnded) {
        pthread_join(threadID, nullptr);
        state.bThread = 0;
    }
}

void CTrvAudioGIPSChannel::StopPump(pthread_t& threadID, std::atomic<int32_t>& bRunning, PumpState& state,
                                    const char* pchRunningField)
{
    // Clearing the flag ends the loop; then the thread is joined.
    const int32_t bWasRunning = bRunning.exchange(0);
    // The join depends on bThread, not on the old flag, so a thread whose loop is already over is
    // collected too. A pump must not get here on its own thread, as it would be joining itself.
    if (state.bThread) {
        pthread_join(threadID, nullptr);
        state.bThread = 0;
        if (bWasRunning)
            OX_TRACE(0, "CTrvAudioGIPSChannel::DestroyExternalThread ===> %s = %d", pchRunningField, 0);
    }
    threadID = pthread_t{};
}

void CTrvAudioGIPSChannel::CreateExternalPlaybackThread()
{
    StartPump(m_PlaybackThreadID, m_bPlaybackThreadRunning, m_PlaybackPump, &CTrvAudioGIPSChannel::ExternalPlaybackThread,
              "CreateExternalPlaybackThread", "m_PlaybackThreadID");
}

void CTrvAudioGIPSChannel::CreateExternalRecordThread()
{
    StartPump(m_RecordThreadID, m_bRecordThreadRunning, m_RecordPump, &CTrvAudioGIPSChannel::ExternalRecordThread,
              "CreateExternalRecordThread", "m_RecordThreadID");
}

void CTrvAudioGIPSChannel::DestroyExternalThread()
{
    // Each call returns after its thread is joined, so once both are done neither pump uses the
    // driver any longer.
    StopPump(m_RecordThreadID, m_bRecordThreadRunning, m_RecordPump, "m_bRecordThreadRunning");
    StopPump(m_PlaybackThreadID, m_bPlaybackThreadRunning, m_PlaybackPump, "m_bPlaybackThreadRunning");
}

void* CTrvAudioGIPSChannel::ExternalPlaybackThread(void* driver)
{
    if (driver) {
        auto* self = static_cast<CTrvAudioGIPSChannel*>(driver);
        self->ExternalPlayback();
        // Set after ExternalPlayback returns by whichever path, including its early returns.
        // StartPump's wait relies on this when the loop never ran.
        self->m_PlaybackPump.bEnded = 1;
    }
    return nullptr;
}

void* CTrvAudioGIPSChannel::ExternalRecordThread(void* driver)
{
    if (driver) {
        auto* self = static_cast<CTrvAudioGIPSChannel*>(driver);
        self->ExternalRecord();
        self->m_RecordPump.bEnded = 1;
    }
    return nullptr;
}

void CTrvAudioGIPSChannel::ExternalPlayback()
{
    if (!m_pPlaybackChannelInfoList || !m_pGIPSVoiceHardware || !m_pChannel)
        return;
    // The format is copied once, so a change made while the loop runs isn't picked up.
    const TRV_AUDIO_FORMAT fmt = *m_pChannel->GetPlaybackFormat();
    // One pass handles a hundredth of a second: mono at 8000 Hz and 16 bits gives 80 samples and
    // 160 bytes.
    const int nSamples = fmt.nChannels * fmt.nRates / 100;
    const int nBytes = fmt.nBits * nSamples / 8;
    if (nSamples <= 0 || nBytes <= 0)
        return;
    // Room for 16-bit samples whatever the byte count of the format.
    std::vector<int16_t> buffer(static_cast<size_t>(nSamples) + static_cast<size_t>(nBytes) / 2 + 1);
    // Raised only after the checks and the allocation, since StartPump takes the flag as proof
    // that the loop is running.
    m_bPlaybackThreadRunning = 1;
    while (m_bPlaybackThreadRunning) {
        // The flag in the loop condition is read again after each pause, so a stop is noticed
        // while muted or idle too.
        if (!m_bAnyPlaying || m_bPlaybackMute) {
            trvaudio::Sleep(kPumpPollMs);
            continue;
        }
        int samples = nSamples;
        if (m_pGIPSVoiceHardware->GIPSVE_NeedMorePlayData(buffer.data(), fmt.nRates, 0, 0, samples) < 0) {
            OX_TRACE(0, "CTrvAudioGIPSChannel::ExternalPlayback ===> GIPSVE_NeedMorePlayData, GIPS Error = %d",
                     m_pGIPSVoiceBase ? m_pGIPSVoiceBase->GIPSVE_LastError() : -1);
            trvaudio::Sleep(kPumpPollMs);
            continue;
        }
        m_pChannel->Playback(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<unsigned long>(nBytes));
    }
}

void CTrvAudioGIPSChannel::ExternalRecord()
{
    if (!m_pGIPSVoiceHardware || !m_pChannel)
        return;
    const TRV_AUDIO_FORMAT fmt = *m_pChannel->GetRecordFormat();
    // 800 joins the division by 100 for ten milliseconds and by 8 for bits to bytes: 1 × 8000 × 16
    // / 800 = 160.
    const int nBytes = fmt.nChannels * fmt.nRates * fmt.nBits / 800;
    if (nBytes <= 0)
        return;
    std::vector<int16_t> buffer(static_cast<size_t>(nBytes) / 2 + 1);
    m_bRecordThreadRunning = 1;
    while (m_bRecordThreadRunning) {
        if (!m_bRecordStarted || m_bRecordMute) {
            trvaudio::Sleep(kPumpPollMs);
            continue;
        }
        const long nRetVal = m_pChannel->Record(reinterpret_cast<unsigned char*>(buffer.data()),
                                                static_cast<unsigned long>(nBytes));
        if (nRetVal > 0) {
            int zero = 0;
            // A block the kit refuses is traced and dropped, and the loop goes straight on to
            // record the next one without a pause.
            if (m_pGIPSVoiceHardware->GIPSVE_RecordedDataIsAvailable(buffer.data(), fmt.nRates, 0, 0, zero) < 0)
                OX_TRACE(0,
                         "CTrvAudioGIPSChannel::ExternalRecord ===> GIPSVE_RecordedDataIsAvailable, GIPS Error = %d",
                         m_pGIPSVoiceBase ? m_pGIPSVoiceBase->GIPSVE_LastError() : -1);
            continue;
        }
        // Zero or a negative result means there is no block to pass on. The pause keeps a failing
        // device from turning this into a busy loop.
        OX_TRACE(0, "CTrvAudioGIPSChannel::ExternalRecord ===> nRetVal = %d", static_cast<int>(nRetVal));
        trvaudio::Sleep(kPumpPollMs);
    }
}
