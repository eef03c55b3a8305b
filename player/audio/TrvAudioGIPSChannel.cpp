#include "player/audio/TrvAudioGIPSChannel.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr TRV_GIPS_PLAYBACK_CHANNEL_INFO kFreeEntry = {-1, 0, 1, 0};

// Idle time after which a playing channel is silenced, and the gap up to
// which packets count as back to back for the level meter.
constexpr uint32_t kSilenceAfterMs = 1000;
constexpr uint32_t kMeterGapMs = 60;

// Channel queues are bounded as if each packet held 20 ms of audio.
constexpr unsigned long kQueuedPacketMs = 20;

uint32_t SystemTick()
{
    return GetTickCount();
}

}  // namespace

unsigned long CTrvAudioGIPSChannel::IndicatorOf(uint32_t level)
{
    return (level * 100 + 5) / 9;
}

const TrvAudioGIPSKit& TrvAudioSystemKit()
{
    static const TrvAudioGIPSKit s_kit = {
        &GIPSVoiceEngine::Create,       &GIPSVoiceEngine::Delete,      &GIPSVEBase::GIPSVE_GetInterface,
        &GIPSVECodec::GetInterface,     &GIPSVEVQE::GetInterface,      &GIPSVEHardware::GetInterface,
        &GIPSVEVolumeControl::GetInterface, &GIPSVENetwork::GetInterface, &GIPSVEVideoSync::GetInterface,
        &SystemTick,                    0};
    return s_kit;
}

// ---- construction and the kit binding ----

CTrvAudioGIPSChannel::CTrvAudioGIPSChannel(int ossDevice) : CTrvAudioGIPSChannel(ossDevice, TrvAudioSystemKit())
{
}

CTrvAudioGIPSChannel::CTrvAudioGIPSChannel(int ossDevice, const TrvAudioGIPSKit& kit)
    : m_bOSSDevice(ossDevice), m_RecordQueue(0), m_bExternalSoundCard(kit.bExternalSoundCard), m_Kit(kit)
{
    LoadGIPS();
    LoadGIPSExternal();
}

CTrvAudioGIPSChannel::~CTrvAudioGIPSChannel()
{
    DestroyExternalThread();
    ReleaseGIPS();
    ReleaseGIPSExternal();
    delete[] m_pPlaybackChannelInfoList;
    m_pPlaybackChannelInfoList = nullptr;
    if (m_ppPlaybackQueue) {
        for (uint32_t i = 0; i < m_dwNumOfPlaybackQueues; ++i)
            delete m_ppPlaybackQueue[i];
        delete[] m_ppPlaybackQueue;
        m_ppPlaybackQueue = nullptr;
    }
    delete[] m_pCodecList;
    m_pCodecList = nullptr;
    m_pCurrentCodec = nullptr;
}

void CTrvAudioGIPSChannel::TraceError(const char* pchOp, const char* pchKitOp)
{
    OX_TRACE(0, "CTrvAudioGIPSChannel::%s ===> %s, GIPS Error = %d", pchOp, pchKitOp,
             m_pGIPSVoiceBase ? m_pGIPSVoiceBase->GIPSVE_LastError() : -1);
}

void CTrvAudioGIPSChannel::LoadGIPS()
{
    m_pGIPSVoiceEngine = m_Kit.pfnCreate();
    if (!m_pGIPSVoiceEngine)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVoiceEngine = NULL");
    m_pGIPSVoiceBase = m_Kit.pfnBase(m_pGIPSVoiceEngine);
    if (!m_pGIPSVoiceBase)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVoiceBase = NULL");
    m_pGIPSVoiceCodec = m_Kit.pfnCodec(m_pGIPSVoiceEngine);
    if (!m_pGIPSVoiceCodec)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVoiceCodec = NULL");
    m_pGIPSVoiceVQE = m_Kit.pfnVQE(m_pGIPSVoiceEngine);
    if (!m_pGIPSVoiceVQE)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVoiceVQE = NULL");
    m_pGIPSVoiceHardware = m_Kit.pfnHardware(m_pGIPSVoiceEngine);
    if (!m_pGIPSVoiceHardware)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVoiceHardware = NULL");
    m_pGIPSVoiceVolumeControl = m_Kit.pfnVolumeControl(m_pGIPSVoiceEngine);
    if (!m_pGIPSVoiceVolumeControl)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVoiceVolumeControl = NULL");
    m_pGIPSVoiceNetwork = m_Kit.pfnNetwork(m_pGIPSVoiceEngine);
    if (!m_pGIPSVoiceNetwork)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVoiceNetwork = NULL");
    m_pGIPSVideoSync = m_Kit.pfnVideoSync(m_pGIPSVoiceEngine);
    if (!m_pGIPSVideoSync)
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_pGIPSVideoSync = NULL");

    if (m_pGIPSVoiceBase) {
        char achVersion[1024];
        std::memset(achVersion, 0, sizeof(achVersion));
        if (m_pGIPSVoiceBase->GIPSVE_GetVersion(achVersion, 1023) < 0)
            TraceError("LoadGIPS", "GIPSVE_GetVersion");
        if (m_pGIPSVoiceBase->GIPSVE_Init(0, 0, 0, false, m_bOSSDevice == 0 ? 1 : 0) < 0)
            TraceError("LoadGIPS", "GIPSVE_Init");
    }
    if (m_pGIPSVoiceVQE) {
        m_pGIPSVoiceVQE->GIPSVE_SetAGCStatus(m_bAGCEnable != 0, 0);
        m_pGIPSVoiceVQE->GIPSVE_SetECStatus(m_bECEnable != 0, 0, 0, 28);
        m_pGIPSVoiceVQE->GIPSVE_SetNSStatus(m_bNSEnable != 0, 0);
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPS ===> m_bAGCEnable = %d, m_bECEnable = %d, m_bNSEnable = %d",
                 m_bAGCEnable, m_bECEnable, m_bNSEnable);
    }
}

void CTrvAudioGIPSChannel::ReleaseGIPS()
{
    if (m_pPlaybackChannelInfoList) {
        for (uint32_t i = 0; i < m_dwNumOfCreatedPlaybackChannels; ++i) {
            TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
            if (entry.nChannelID == -1)
                continue;
            if (m_pGIPSVoiceBase && m_pGIPSVoiceBase->GIPSVE_DeleteChannel(entry.nChannelID) < 0)
                TraceError("ReleaseGIPS", "GIPSVE_DeleteChannel");
            ResetEntry(entry);
            if (m_ppPlaybackQueue) {
                delete m_ppPlaybackQueue[i];
                m_ppPlaybackQueue[i] = nullptr;
            }
        }
        UpdatePlaying();
    }
    if (m_RecordChannelInfo.nChannelID != -1) {
        if (m_pGIPSVoiceBase && m_pGIPSVoiceBase->GIPSVE_DeleteChannel(m_RecordChannelInfo.nChannelID) < 0)
            TraceError("ReleaseGIPS", "GIPSVE_DeleteChannel");
        m_RecordChannelInfo.nChannelID = -1;
        m_RecordChannelInfo.bStarted = 0;
        m_bRecordStarted = 0;
    }
    if (m_pGIPSVideoSync) {
        m_pGIPSVideoSync->Release();
        m_pGIPSVideoSync = nullptr;
    }
    if (m_pGIPSVoiceNetwork) {
        m_pGIPSVoiceNetwork->Release();
        m_pGIPSVoiceNetwork = nullptr;
    }
    if (m_pGIPSVoiceVolumeControl) {
        m_pGIPSVoiceVolumeControl->Release();
        m_pGIPSVoiceVolumeControl = nullptr;
    }
    if (m_pGIPSVoiceHardware) {
        m_pGIPSVoiceHardware->Release();
        m_pGIPSVoiceHardware = nullptr;
    }
    if (m_pGIPSVoiceVQE) {
        m_pGIPSVoiceVQE->Release();
        m_pGIPSVoiceVQE = nullptr;
    }
    if (m_pGIPSVoiceCodec) {
        m_pGIPSVoiceCodec->Release();
        m_pGIPSVoiceCodec = nullptr;
    }
    if (m_pGIPSVoiceBase) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::ReleaseGIPS ===> GIPSVE_Terminate start");
        if (m_pGIPSVoiceBase->GIPSVE_Terminate() < 0)
            TraceError("ReleaseGIPS", "GIPSVE_Terminate");
        OX_TRACE(0, "CTrvAudioGIPSChannel::ReleaseGIPS ===> GIPSVE_Terminate end");
        m_pGIPSVoiceBase->Release();
        m_pGIPSVoiceBase = nullptr;
    }
    if (m_pGIPSVoiceEngine) {
        m_Kit.pfnDelete(m_pGIPSVoiceEngine, false);
        m_pGIPSVoiceEngine = nullptr;
    }
}

void CTrvAudioGIPSChannel::LoadGIPSExternal()
{
    m_pGIPSExternal = new (std::nothrow) CTrvAudioGIPSExternal();
    if (!m_pGIPSExternal) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::LoadGIPSExternal ===> m_pGIPSExternal, errno = %d", errno);
        return;
    }
    if (m_bExternalSoundCard && m_pGIPSVoiceHardware &&
        m_pGIPSVoiceHardware->GIPSVE_SetSoundCardObject(m_pGIPSExternal) < 0)
        TraceError("LoadGIPSExternal", "GIPSVE_SetSoundCardObject");
    m_pChannel = m_pGIPSExternal->GetChannel();
}

void CTrvAudioGIPSChannel::ReleaseGIPSExternal()
{
    m_pChannel = nullptr;
    delete m_pGIPSExternal;
    m_pGIPSExternal = nullptr;
}

// ---- devices ----

int CTrvAudioGIPSChannel::GetDeviceList(TRV_DEVICE_INFO** list, int bPlayback)
{
    if (!list)
        return 0;
    *list = nullptr;
    return ::GetDeviceList(list, bPlayback, 0);
}

void CTrvAudioGIPSChannel::ClearDeviceList(TRV_DEVICE_INFO* list, unsigned long count)
{
    if (list && count)
        ::ClearDeviceList(list, count);
}

int CTrvAudioGIPSChannel::GetWaveID(int bPlayback, int bExcludeBusy)
{
    const int nWaveID = ::GetWaveID(bPlayback, bExcludeBusy, 0);
    OX_TRACE(0, "CTrvAudioGIPSChannel::GetWaveID ===> bPlayback = %d, bExcludeBusy = %d, nWaveID = 0x%03x", bPlayback,
             bExcludeBusy, nWaveID);
    return nWaveID;
}

void CTrvAudioGIPSChannel::SetDevices(int nWaveInID, int nWaveOutID)
{
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetDevices ===> nWaveInID = 0x%03x, nWaveOutID = 0x%03x", nWaveInID,
             nWaveOutID);
    if ((nWaveInID == m_nWaveInID && nWaveOutID == m_nWaveOutID) || !m_pGIPSVoiceHardware)
        return;
    char* pchOutput = nullptr;
    char* pchInput = nullptr;
    GetDeviceFileName(nWaveOutID, &pchOutput);
    GetDeviceFileName(nWaveInID, &pchInput);
    if (m_pChannel)
        m_pChannel->SetDevices(nWaveInID, nWaveOutID);
    const int rv = m_pGIPSVoiceHardware->GIPSVE_SetSoundDevices(pchInput, pchOutput);
    delete[] pchInput;
    delete[] pchOutput;
    if (rv < 0) {
        TraceError("SetDevices", "GIPSVE_SetSoundDevices");
    } else {
        m_nWaveInID = nWaveInID;
        m_nWaveOutID = nWaveOutID;
    }
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetDevices leave");
}

// ---- the driving thread ----

void CTrvAudioGIPSChannel::SetSyncThreadID(unsigned long threadId)
{
    const uint32_t dwThreadID = static_cast<uint32_t>(threadId);
    m_dwThreadID = dwThreadID;
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetSyncThreadID ===> m_dwThreadID = %d", static_cast<int>(dwThreadID));
}

int CTrvAudioGIPSChannel::CheckSync()
{
    return TrvAudioThreadID() == m_dwThreadID.load() ? 1 : 0;
}

void CTrvAudioGIPSChannel::OnTimer()
{
    SilencePlayback();
    // Only a request not yet applied needs the setters (and their locks);
    // this thread is the one that applies them.
    const int32_t playbackMute = m_bReqPlaybackMute.load();
    if (playbackMute != m_bPlaybackMute.load())
        SetPlaybackMute(playbackMute);
    const int32_t recordMute = m_bReqRecordMute.load();
    if (recordMute != m_bRecordMute.load())
        SetRecordMute(recordMute);
}

// ---- playback channels ----

bool CTrvAudioGIPSChannel::InUse(int i) const
{
    return m_pPlaybackChannelInfoList && i >= 0 && static_cast<uint32_t>(i) < m_dwNumOfCreatedPlaybackChannels;
}

void CTrvAudioGIPSChannel::ResetEntry(TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry)
{
    entry = kFreeEntry;
}

void CTrvAudioGIPSChannel::UpdatePlaying()
{
    int32_t bAny = 0;
    for (uint32_t i = 0; m_pPlaybackChannelInfoList && i < m_dwNumOfCreatedPlaybackChannels; ++i)
        bAny |= m_pPlaybackChannelInfoList[i].bPlaying;
    m_bAnyPlaying = bAny;
}

unsigned long CTrvAudioGIPSChannel::SetMaxNumOfPlaybackChannels(unsigned long n)
{
    OX_TRACE(0,
             "CTrvAudioGIPSChannel::SetMaxNumOfPlaybackChannels ===> dwMaxNumOfPlaybackChannels = %d, "
             "m_dwNumOfCreatedPlaybackChannels = %d",
             static_cast<int>(n), static_cast<int>(m_dwNumOfCreatedPlaybackChannels));
    if (m_dwMaxNumOfGIPSChannels == 0 && m_pGIPSVoiceBase) {
        const int nMax = m_pGIPSVoiceBase->GIPSVE_MaxNumOfChannels();
        if (nMax < 0) {
            TraceError("SetMaxNumOfPlaybackChannels", "GIPSVE_MaxNumOfChannels");
        } else {
            m_dwMaxNumOfGIPSChannels = static_cast<uint32_t>(nMax);
            OX_TRACE(0, "CTrvAudioGIPSChannel::SetMaxNumOfPlaybackChannels ===> m_dwMaxNumOfGIPSChannels = %d", nMax);
        }
    }
    // One kit channel stays free for the record channel.
    uint32_t dwCapacity = m_dwMaxNumOfGIPSChannels > 0 ? m_dwMaxNumOfGIPSChannels - 1 : 0;
    if (n < dwCapacity)
        dwCapacity = static_cast<uint32_t>(n);
    if (dwCapacity == 0) {
        m_dwMaxNumOfPlaybackChannels = 0;
        return 0;
    }

    TRV_GIPS_PLAYBACK_CHANNEL_INFO* pList = new (std::nothrow) TRV_GIPS_PLAYBACK_CHANNEL_INFO[dwCapacity];
    CTrvAudioQueue** ppQueues = new (std::nothrow) CTrvAudioQueue*[dwCapacity];
    if (!pList || !ppQueues) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::SetMaxNumOfPlaybackChannels ===> m_dwMaxNumOfPlaybackChannels = %d, errno = %d",
                 static_cast<int>(dwCapacity), ENOMEM);
        delete[] pList;
        delete[] ppQueues;
        return 0;
    }
    // Entries beyond the new capacity give up their kit channels.
    for (uint32_t i = dwCapacity; i < m_dwNumOfCreatedPlaybackChannels; ++i) {
        TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
        if (entry.nChannelID != -1) {
            StopPlayback(static_cast<int>(i));
            if (m_pGIPSVoiceBase && m_pGIPSVoiceBase->GIPSVE_DeleteChannel(entry.nChannelID) < 0)
                TraceError("SetMaxNumOfPlaybackChannels", "GIPSVE_DeleteChannel");
            ResetEntry(entry);
        }
    }
    const uint32_t dwOld = m_dwNumOfPlaybackQueues;
    for (uint32_t i = dwCapacity; m_ppPlaybackQueue && i < dwOld; ++i)
        delete m_ppPlaybackQueue[i];
    const uint32_t dwKept = m_dwNumOfCreatedPlaybackChannels < dwCapacity ? m_dwNumOfCreatedPlaybackChannels : dwCapacity;
    for (uint32_t i = 0; i < dwCapacity; ++i) {
        if (i < dwKept)
            pList[i] = m_pPlaybackChannelInfoList[i];
        else
            ResetEntry(pList[i]);
        if (m_ppPlaybackQueue && i < dwOld) {
            ppQueues[i] = m_ppPlaybackQueue[i];
            continue;
        }
        ppQueues[i] = new (std::nothrow) CTrvAudioQueue(0);
        if (!ppQueues[i])
            OX_TRACE(0, "CTrvAudioGIPSChannel::SetMaxNumOfPlaybackChannels ===> i = %d, errno = %d", static_cast<int>(i),
                     ENOMEM);
        else
            ppQueues[i]->SetMaxDuration(kTrvAudioQueueMaxMs, kQueuedPacketMs);
    }
    delete[] m_pPlaybackChannelInfoList;
    delete[] m_ppPlaybackQueue;
    m_pPlaybackChannelInfoList = pList;
    m_ppPlaybackQueue = ppQueues;
    m_dwNumOfPlaybackQueues = dwCapacity;
    m_dwMaxNumOfPlaybackChannels = dwCapacity;
    if (m_dwNumOfCreatedPlaybackChannels > dwCapacity)
        m_dwNumOfCreatedPlaybackChannels = dwCapacity;
    UpdatePlaying();
    return dwCapacity;
}

unsigned long CTrvAudioGIPSChannel::CreatePlaybackChannel(unsigned long n)
{
    if (m_dwNumOfCreatedPlaybackChannels == n)
        return n;
    const unsigned long dwCapacity = SetMaxNumOfPlaybackChannels(n);
    if (dwCapacity == 0)
        return 0;
    const unsigned long dwCalls = dwCapacity > m_dwNumOfCreatedPlaybackChannels ? dwCapacity - m_dwNumOfCreatedPlaybackChannels : 0;
    for (unsigned long k = 0; k < dwCalls; ++k)
        CreatePlaybackChannel();
    OX_TRACE(0, "CTrvAudioGIPSChannel::CreatePlaybackChannel leave");
    return dwCapacity;
}

int CTrvAudioGIPSChannel::CreatePlaybackChannel()
{
    if (m_dwNumOfCreatedPlaybackChannels >= m_dwMaxNumOfPlaybackChannels)
        return -1;
    if (!m_pGIPSVoiceBase) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::CreatePlaybackChannel ===> m_pGIPSVoiceBase = NULL");
        return -1;
    }
    if (!m_pGIPSVoiceNetwork) {
        OX_TRACE(0, "CTrvAudioGIPSChannel::CreatePlaybackChannel ===> m_pGIPSVoiceNetwork = NULL");
        return -1;
    }
    const int ch = m_pGIPSVoiceBase->GIPSVE_CreateChannel();
    if (ch < 0) {
        TraceError("CreatePlaybackChannel", "GIPSVE_CreateChannel");
        return ch;
    }
    if (m_pGIPSVoiceNetwork->GIPSVE_SetExternalTransport(ch, true, this) < 0)
        TraceError("CreatePlaybackChannel", "GIPSVE_SetExternalTransport");
    const uint32_t i = m_dwNumOfCreatedPlaybackChannels;
    m_pPlaybackChannelInfoList[i].nChannelID = ch;
    OX_TRACE(0, "CTrvAudioGIPSChannel::CreatePlaybackChannel ===> m_pPlaybackChannelInfoList[%d].nChannelID = %d",
             static_cast<int>(i), ch);
    ++m_dwNumOfCreatedPlaybackChannels;
    CreateExternalPlaybackThread();
    return ch;
}

void CTrvAudioGIPSChannel::StartPlayback(int i)
{
    if (!m_pGIPSVoiceBase || !InUse(i) || m_bPlaybackMute)
        return;
    TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
    if (entry.bPlaying) {
        SilencePlayback(i, 0);
        return;
    }
    if (m_pGIPSVoiceBase->GIPSVE_StartPlayout(entry.nChannelID) < 0)
        return;
    entry.bPlaying = 1;
    m_bAnyPlaying = 1;
    SilencePlayback(i, 0);
    const int delay = m_bEnablePlaybackDelay ? nDelay : 0;
    OX_TRACE(0, "CTrvAudioGIPSChannel::StartPlayback ===> m_pPlaybackChannelInfoList[%d].nChannelID = %d", i,
             entry.nChannelID);
    OX_TRACE(0, "CTrvAudioGIPSChannel::StartPlayback ===> m_bEnablePlaybackDelay = %d, nDelay = %d",
             m_bEnablePlaybackDelay, nDelay);
    if (m_pGIPSVideoSync)
        m_pGIPSVideoSync->GIPSVE_SetMinimumPlayoutDelay(entry.nChannelID, delay);
}

void CTrvAudioGIPSChannel::StartPlayback()
{
    if (!m_pGIPSVoiceBase || !m_pPlaybackChannelInfoList || m_bPlaybackMute)
        return;
    const int delay = m_bEnablePlaybackDelay ? nDelay : 0;
    OX_TRACE(0, "CTrvAudioGIPSChannel::StartPlayback ===> m_bEnablePlaybackDelay = %d, nDelay = %d",
             m_bEnablePlaybackDelay, nDelay);
    for (uint32_t i = 0; i < m_dwNumOfCreatedPlaybackChannels; ++i) {
        TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
        if (entry.bPlaying) {
            SilencePlayback(static_cast<int>(i), 0);
            continue;
        }
        if (m_pGIPSVoiceBase->GIPSVE_StartPlayout(entry.nChannelID) < 0)
            continue;
        entry.bPlaying = 1;
        m_bAnyPlaying = 1;
        SilencePlayback(static_cast<int>(i), 0);
        OX_TRACE(0, "CTrvAudioGIPSChannel::StartPlayback ===> m_pPlaybackChannelInfoList[%d].nChannelID = %d",
                 static_cast<int>(i), entry.nChannelID);
        if (m_pGIPSVideoSync)
            m_pGIPSVideoSync->GIPSVE_SetMinimumPlayoutDelay(entry.nChannelID, delay);
    }
}

void CTrvAudioGIPSChannel::StopPlayback(int i)
{
    if (!m_pGIPSVoiceBase || !InUse(i))
        return;
    TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
    if (entry.bPlaying) {
        if (m_pGIPSVoiceBase->GIPSVE_StopPlayout(entry.nChannelID) < 0) {
            TraceError("StopPlayback", "GIPSVE_StopPlayout");
            return;
        }
        entry.bPlaying = 0;
        UpdatePlaying();
        SilencePlayback(i, 1);
        OX_TRACE(0, "CTrvAudioGIPSChannel::StopPlayback ===> m_pPlaybackChannelInfoList[%d].nChannelID = %d", i,
                 entry.nChannelID);
        return;
    }
    SilencePlayback(i, 1);
}

void CTrvAudioGIPSChannel::StopPlayback()
{
    for (uint32_t i = 0; m_pPlaybackChannelInfoList && i < m_dwNumOfCreatedPlaybackChannels; ++i)
        StopPlayback(static_cast<int>(i));
}

void CTrvAudioGIPSChannel::SilencePlayback(int i, int silence)
{
    if (!m_pGIPSVoiceVolumeControl || !InUse(i))
        return;
    TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
    const int32_t bSilence = silence ? 1 : 0;
    if (entry.bSilenced == bSilence)
        return;
    if (m_pGIPSVoiceVolumeControl->GIPSVE_SetChannelOutputVolumeScaling(entry.nChannelID, bSilence ? 0.0f : 1.0f) < 0) {
        TraceError("SilencePlayback", "GIPSVE_SetChannelOutputVolumeScaling");
        return;
    }
    entry.bSilenced = bSilence;
}

void CTrvAudioGIPSChannel::SilencePlayback()
{
    if (!m_pPlaybackChannelInfoList)
        return;
    const uint32_t dwNow = m_Kit.pfnTickCount();
    for (uint32_t i = 0; i < m_dwNumOfCreatedPlaybackChannels; ++i) {
        const TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
        if (entry.bPlaying && !entry.bSilenced && static_cast<uint32_t>(dwNow - entry.dwLastPacketTime) > kSilenceAfterMs)
            SilencePlayback(static_cast<int>(i), 1);
    }
}

void CTrvAudioGIPSChannel::MeterLevel(TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry)
{
    const uint32_t dwNow = m_Kit.pfnTickCount();
    const uint32_t dwGap = dwNow - entry.dwLastPacketTime;
    entry.dwLastPacketTime = dwNow;
    if (dwGap > kMeterGapMs || !m_pGIPSVoiceVolumeControl)
        return;
    unsigned int level = 0;
    if (m_pGIPSVoiceVolumeControl->GIPSVE_GetSpeechOutputLevel(entry.nChannelID, level) < 0) {
        TraceError("Playback", "GIPSVE_GetSpeechOutputLevel");
        return;
    }
    if (level > m_dwPlaybackLevel.load())
        m_dwPlaybackLevel = level;
}

void CTrvAudioGIPSChannel::Playback(int i, unsigned char* data, unsigned long len)
{
    if (!data || len == 0 || !InUse(i) || m_bPlaybackMute)
        return;
    TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
    if (entry.nChannelID == -1 || !entry.bPlaying)
        return;
    // An RTP packet is far below 2 GB; a length that does not fit is refused
    // rather than cut.
    if (len > 0x7FFFFFFFul)
        return;
    if (m_pGIPSVoiceNetwork &&
        m_pGIPSVoiceNetwork->GIPSVE_ReceivedRTPPacket(entry.nChannelID, data, static_cast<int>(len)) < 0)
        TraceError("Playback", "GIPSVE_ReceivedRTPPacket");
    MeterLevel(entry);
}

void CTrvAudioGIPSChannel::Playback(int i)
{
    CTrvAudioQueue* pQueue = GetPlaybackQueue(i);
    if (!pQueue)
        return;
    TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
    if (m_bPlaybackMute || entry.nChannelID == -1 || !entry.bPlaying) {
        pQueue->RemoveAll();
        return;
    }
    bool bAny = false;
    for (AUDIO_DATA* p = pQueue->GetFirst(); p; p = pQueue->GetFirst()) {
        if (m_pGIPSVoiceNetwork && p->pData && p->dwLength > 0 &&
            m_pGIPSVoiceNetwork->GIPSVE_ReceivedRTPPacket(entry.nChannelID, p->pData, static_cast<int>(p->dwLength)) < 0)
            TraceError("Playback", "GIPSVE_ReceivedRTPPacket");
        pQueue->RemoveFirst();
        bAny = true;
    }
    if (bAny)
        MeterLevel(entry);
}

void CTrvAudioGIPSChannel::Playback()
{
    for (uint32_t i = 0; m_pPlaybackChannelInfoList && i < m_dwNumOfCreatedPlaybackChannels; ++i)
        Playback(static_cast<int>(i));
}

CTrvAudioQueue* CTrvAudioGIPSChannel::GetPlaybackQueue(int i)
{
    if (!InUse(i) || !m_ppPlaybackQueue)
        return nullptr;
    return m_ppPlaybackQueue[i];
}

unsigned long CTrvAudioGIPSChannel::GetPlaybackIndicatorVolume()
{
    const uint32_t level = m_dwPlaybackLevel.exchange(0);
    if (!m_bAnyPlaying || m_bPlaybackMute)
        return 0;
    return IndicatorOf(level);
}

// ---- playout delay ----

void CTrvAudioGIPSChannel::SetPlaybackDelay(int delay)
{
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetPlaybackDelay ===> nDelay = %d", delay);
    if (delay >= 0)
        nDelay = delay;
}

int CTrvAudioGIPSChannel::GetPlaybackDelay() const
{
    return m_bEnablePlaybackDelay ? nDelay : 0;
}

void CTrvAudioGIPSChannel::EnablePlaybackDelay(int enable)
{
    if (!m_pGIPSVideoSync)
        return;
    m_bEnablePlaybackDelay = enable;
    OX_TRACE(0, "CTrvAudioGIPSChannel::EnablePlaybackDelay ===> m_bEnablePlaybackDelay = %d, nDelay = %d",
             m_bEnablePlaybackDelay, nDelay);
    const int delay = GetPlaybackDelay();
    for (uint32_t i = 0; m_pPlaybackChannelInfoList && i < m_dwNumOfCreatedPlaybackChannels; ++i) {
        if (m_pPlaybackChannelInfoList[i].nChannelID != -1)
            m_pGIPSVideoSync->GIPSVE_SetMinimumPlayoutDelay(m_pPlaybackChannelInfoList[i].nChannelID, delay);
    }
}

int CTrvAudioGIPSChannel::GetPlaybackDelay(int i)
{
    if (!InUse(i) || m_bPlaybackMute || !m_pGIPSVideoSync)
        return 0;
    const TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry = m_pPlaybackChannelInfoList[i];
    if (entry.nChannelID == -1 || !entry.bPlaying)
        return 0;
    int value = 0;
    if (m_pGIPSVideoSync->GIPSVE_GetDelayEstimate(entry.nChannelID, value) < 0) {
        TraceError("GetPlaybackDelay", "GIPSVE_GetDelayEstimate");
        return 0;
    }
    return value;
}

// ---- volumes ----

void CTrvAudioGIPSChannel::SetSpeakerVolume(unsigned long v)
{
    if (!m_pChannel)
        return;
    const uint32_t dwVolume = v > 100 ? 100 : static_cast<uint32_t>(v);
    CTrvAudioLock lock(m_SpeakerVolumeLock);
    if (dwVolume == m_dwSpeakerVolume)
        return;
    m_pChannel->SetSpeakerVolume(static_cast<int>(dwVolume));
    m_dwSpeakerVolume = dwVolume;
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetSpeakerVolume ===> m_dwSpeakerVolume = %d", static_cast<int>(dwVolume));
}

unsigned long CTrvAudioGIPSChannel::GetSpeakerVolume()
{
    CTrvAudioLock lock(m_SpeakerVolumeLock);
    if (m_pChannel)
        m_dwSpeakerVolume = static_cast<uint32_t>(m_pChannel->GetSpeakerVolume());
    return m_dwSpeakerVolume;
}

void CTrvAudioGIPSChannel::SetMicrophoneVolume(unsigned long v)
{
    if (!m_pChannel)
        return;
    const uint32_t dwVolume = v > 100 ? 100 : static_cast<uint32_t>(v);
    CTrvAudioLock lock(m_MicrophoneVolumeLock);
    if (dwVolume == m_dwMicrophoneVolume)
        return;
    m_pChannel->SetMicrophoneVolume(static_cast<int>(dwVolume));
    m_dwMicrophoneVolume = dwVolume;
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetMicrophoneVolume ===> m_dwMicrophoneVolume = %d", static_cast<int>(dwVolume));
}

unsigned long CTrvAudioGIPSChannel::GetMicrophoneVolume()
{
    CTrvAudioLock lock(m_MicrophoneVolumeLock);
    if (m_pChannel)
        m_dwMicrophoneVolume = static_cast<uint32_t>(m_pChannel->GetMicrophoneVolume());
    return m_dwMicrophoneVolume;
}

// ---- deferred settings ----
//
// A setter stores the request under its own lock; only the driving thread
// makes the kit call, and the applied values follow the request whether or
// not the kit accepted it.

void CTrvAudioGIPSChannel::SetPlaybackMute(int mute)
{
    if (!m_pGIPSVoiceVolumeControl || !m_pPlaybackChannelInfoList)
        return;
    const int bSync = CheckSync();
    CTrvAudioLock lock(m_PlaybackMuteLock);
    m_bReqPlaybackMute = mute;
    if (!bSync || m_bReqPlaybackMute == m_bPlaybackMute)
        return;
    for (uint32_t i = 0; i < m_dwNumOfCreatedPlaybackChannels; ++i) {
        const int ch = m_pPlaybackChannelInfoList[i].nChannelID;
        if (ch != -1 && m_pGIPSVoiceVolumeControl->GIPSVE_SetChannelOutputVolumeScaling(ch, mute ? 0.0f : 1.0f) < 0)
            TraceError("SetPlaybackMute", "GIPSVE_SetChannelOutputVolumeScaling");
    }
    m_bPlaybackMute = m_bReqPlaybackMute.load();
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetPlaybackMute ===> m_bPlaybackMute = %d", m_bPlaybackMute.load());
}

void CTrvAudioGIPSChannel::SetRecordMute(int mute)
{
    if (!m_pGIPSVoiceVolumeControl)
        return;
    const int bSync = CheckSync();
    CTrvAudioLock lock(m_RecordMuteLock);
    m_bReqRecordMute = mute;
    if (!bSync || m_bReqRecordMute == m_bRecordMute)
        return;
    if (m_pGIPSVoiceVolumeControl->GIPSVE_SetInputMute(m_RecordChannelInfo.nChannelID, mute != 0) < 0)
        TraceError("SetRecordMute", "GIPSVE_SetInputMute");
    m_bRecordMute = m_bReqRecordMute.load();
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetRecordMute ===> m_bRecordMute = %d", m_bRecordMute.load());
}

void CTrvAudioGIPSChannel::SetNSMode(int enable, unsigned long level)
{
    if (!m_pGIPSVoiceVQE)
        return;
    if (level > 6)
        level = 0;
    const int bSync = CheckSync();
    CTrvAudioLock lock(m_NSLock);
    m_bReqNSEnable = enable;
    m_dwReqNSLevel = static_cast<uint32_t>(level);
    if (!bSync || (m_bReqNSEnable == m_bNSEnable && m_dwReqNSLevel == m_dwNSLevel))
        return;
    if (m_pGIPSVoiceVQE->GIPSVE_SetNSStatus(enable != 0, static_cast<int>(level)) < 0)
        TraceError("SetNSMode", "GIPSVE_SetNSStatus");
    m_bNSEnable = m_bReqNSEnable;
    m_dwNSLevel = m_dwReqNSLevel;
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetNSMode ===> m_bNSEnable = %d, m_dwNSLevel = %d", m_bNSEnable,
             static_cast<int>(m_dwNSLevel));
}

void CTrvAudioGIPSChannel::SetECMode(int enable, unsigned long level)
{
    if (!m_pGIPSVoiceVQE)
        return;
    if (level > 6)
        level = 0;
    const int bSync = CheckSync();
    CTrvAudioLock lock(m_ECLock);
    m_bReqECEnable = enable;
    m_dwReqECLevel = static_cast<uint32_t>(level);
    if (!bSync || (m_bReqECEnable == m_bECEnable && m_dwReqECLevel == m_dwECLevel))
        return;
    if (m_pGIPSVoiceVQE->GIPSVE_SetECStatus(enable != 0, static_cast<int>(level), 0, 28) < 0)
        TraceError("SetECMode", "GIPSVE_SetECStatus");
    m_bECEnable = m_bReqECEnable;
    m_dwECLevel = m_dwReqECLevel;
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetECMode ===> m_bECEnable = %d, m_dwECLevel = %d", m_bECEnable,
             static_cast<int>(m_dwECLevel));
}

void CTrvAudioGIPSChannel::SetAGCMode(int enable, unsigned long level)
{
    if (!m_pGIPSVoiceVQE)
        return;
    if (level > 5)
        level = 0;
    const int bSync = CheckSync();
    CTrvAudioLock lock(m_AGCLock);
    m_bReqAGCEnable = enable;
    m_dwReqAGCLevel = static_cast<uint32_t>(level);
    // Gain control follows its enable flag only: a new level alone stays requested.
    if (!bSync || m_bReqAGCEnable == m_bAGCEnable)
        return;
    if (m_pGIPSVoiceVQE->GIPSVE_SetAGCStatus(enable != 0, static_cast<int>(level)) < 0)
        TraceError("SetAGCMode", "GIPSVE_SetAGCStatus");
    m_bAGCEnable = m_bReqAGCEnable;
    m_dwAGCLevel = m_dwReqAGCLevel;
    OX_TRACE(0, "CTrvAudioGIPSChannel::SetAGCMode ===> m_bAGCEnable = %d, m_dwAGCLevel = %d", m_bAGCEnable,
             static_cast<int>(m_dwAGCLevel));
}

void CTrvAudioGIPSChannel::SetVADMode(int enable, unsigned long level)
{
    if (!m_pGIPSVoiceCodec)
        return;
    if (level > 3)
        level = 0;
    const int bSync = CheckSync();
    CTrvAudioLock lock(m_VADLock);
    m_bReqVADEnable = enable;
    m_dwReqVADLevel = static_cast<uint32_t>(level);
    if (!bSync || (m_bReqVADEnable == m_bVADEnable && m_dwReqVADLevel == m_dwVADLevel))
        return;
    if (m_pGIPSVoiceCodec->GIPSVE_SetVADStatus(m_RecordChannelInfo.nChannelID, enable != 0, static_cast<int>(level),
                                               false) < 0)
        TraceError("SetVADMode", "GIPSVE_SetVADStatus");
    m_bVADEnable = m_bReqVADEnable;
    m_dwVADLevel = m_dwReqVADLevel;
}
