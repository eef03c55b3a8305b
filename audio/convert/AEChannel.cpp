/*
 * Plays received audio packets through engine channels and hands the sound back as PCM blocks that
 * the caller pulls. Packets go in by slot number: Feed looks the slot up, opens it if needed and
 * passes the packet to the engine that holds its channel. GetPlayBackRawData pulls the engines and
 * mixes their blocks, and its count of pulled time is the clock that arrival times are measured
 * against. Open must succeed before a slot can start, and Close stops the slots and deletes their
 * channels while the engines live on until the destructor. The Opus encoder and decoder pair is
 * separate from this path and has its own init and free calls.
 */
#include "audio/convert/AEChannel.h"

#include <cstring>

#include "audio/convert/AudioConvert.h"
#include "audio/engine/TrvAudioEngine.h"

namespace {

// Fixes the device mode so that the function fits the one-argument create entry of
// AEChannelEngineMaker.
int CreateNoDeviceEngine(ITrvAudioEngine** engine)
{
    return CreateAudioEngineInstEx(engine, TRVAE_DEVICE_MODE_NONE);
}

const AEChannelEngineMaker kNoDeviceEngine = {CreateNoDeviceEngine, DeleteAudioEngineInst};

// Errors go out through the extended trace with this kind.
constexpr int kErrorKind = 2;
// Per-packet detail.
constexpr int kDetail = 20;

} // namespace

CAudioAEChannel::CAudioAEChannel(CAudioRVNConvertCtrl* session) : m_maker(kNoDeviceEngine)
{
    Construct(session);
}

// The maker supplies both create and destroy, and each engine made here, first or extra, is handed
// back to the same maker's destroy.
CAudioAEChannel::CAudioAEChannel(CAudioRVNConvertCtrl* session, const AEChannelEngineMaker& maker) : m_maker(maker)
{
    Construct(session);
}

// Shared by both constructors, which must set m_maker first because the first engine is created
// here. A failed creation does not fail the object: the engine pointer stays null and the other
// methods test for that.
void CAudioAEChannel::Construct(CAudioRVNConvertCtrl* session)
{
    OX_TRACE(0, "CAudioAEChannel:CAudioAEChannel");
    m_pAudioCtrl = session;
    // A constructor that throws runs no destructor: the slot table is had
    // before the engine, which nothing would free after a failed allocation.
    m_slots.assign(AE_CHANNEL_SLOTS, CSlot());
    OX_TRACE(0, "[trvaudioengine]::CreateAudioEngineInst");
    if (m_maker.create(&m_TrvAudioEngine) != 0)
        m_TrvAudioEngine = nullptr;
    SetAudioEngineTraceLevel(OXTraceLevel());
    OX_TRACE(0, "[trvaudioengine]::Init");
    m_pDevice = nullptr;
    m_pVolumeCtrl = nullptr;
    if (m_TrvAudioEngine != nullptr)
        m_TrvAudioEngine->Init();
    std::memset(m_nProcessData, 0, sizeof(m_nProcessData));
    m_bProcessDataInitilized = true;
}

CAudioAEChannel::~CAudioAEChannel()
{
    OX_TRACE(0, "CAudioAEChannel:~CAudioAEChannel");
    // Close has to come before any engine is destroyed, since it stops and deletes channels
    // through them.
    Close();
    OX_TRACE(0, "[trvaudioengine]::Terminate");
    m_pVolumeCtrl = nullptr;
    for (CExtraEngine& extra : m_extraEngines) {
        if (extra.engine->Terminate() != 0)
            OX_TRACE_EX(0, kErrorKind, "ERROR:CAudioAEChannel::Close, applicataion terminate unsuccessfully.");
        m_maker.destroy(extra.engine);
    }
    m_extraEngines.clear();
    if (m_TrvAudioEngine != nullptr) {
        if (m_TrvAudioEngine->Terminate() != 0)
            OX_TRACE_EX(0, kErrorKind, "ERROR:CAudioAEChannel::Close, applicataion terminate unsuccessfully.");
        m_maker.destroy(m_TrvAudioEngine);
        m_TrvAudioEngine = nullptr;
    }
    // The Opus pair is not freed here: its owner frees it with UnInitISAC.
}

BOOL CAudioAEChannel::Open()
{
    OX_TRACE(0, "CAudioAEChannel:Open");
    if (m_opened)
        return 1;
    if (OpenMediaDevice()) {
        m_opened = 1;
        OX_TRACE(0, " open media Device ");
        return 1;
    }
    OX_TRACE_EX(0, kErrorKind, "ERROR:CAudioAEChannel::Open(), Open mudia device false\n");
    return 0;
}

// Makes one channel on the first engine for each of the fixed slots. Only a failure on slot 0
// makes the open fail. The engine's Init runs here on the first open only, because m_bGIPSInit
// stays set across Close.
BOOL CAudioAEChannel::OpenMediaDevice()
{
    OX_TRACE(0, "CAudioAEChannel:OpenMedaiDevice");
    if (!m_bGIPSInit) {
        if (m_TrvAudioEngine != nullptr) {
            int result = m_TrvAudioEngine->Init();
            OX_TRACE(0, "[trvaudioengine]::Init result = %d", result);
            if (result != 0)
                OX_TRACE(0, "CAudioAEChannel::CAudioAEChannel(), Kestrin initialize unsuccessfully.");
        }
        m_bGIPSInit = 1;
    }
    for (int slot = 0; slot < AE_CHANNEL_SLOTS; ++slot) {
        if (m_TrvAudioEngine != nullptr)
            m_slots[static_cast<size_t>(slot)].channelId = m_TrvAudioEngine->CreatePlaybackChannel();
        if (m_slots[static_cast<size_t>(slot)].channelId < 0) {
            OX_TRACE_EX(0, kErrorKind, "ERROR: Kestrin create channel: \xEF\xBF\xBD\xEF\xBF\xBD%d\xEF\xBF\xBD\xEF\xBF\xBD unsuccessfully.",
                        slot);
            if (slot == 0)
                return 0;
        }
        // A later slot counts even when it could not be made: its id stays
        // negative and the engine refuses its packets.
        m_iCurrentChannelNum = slot + 1;
    }
    // m_opened is still 0 at this point, so this call clears m_bStopPlayback and sets m_started
    // but opens no slot. A slot opens when Feed gets its first packet.
    StartPlayBack();
    return 1;
}

// Gives the engine that holds a slot's channel, or null for a slot that is not made. Index 0
// stands for m_TrvAudioEngine and index n for m_extraEngines[n - 1].
ITrvAudioEngine* CAudioAEChannel::EngineOf(int slot) const
{
    if (!Made(slot))
        return nullptr;
    return EngineAt(m_slots[static_cast<size_t>(slot)].engine);
}

// Makes a channel on the given engine and appends a slot for it, returning the new slot number or
// -1. The slot table is touched only after the channel exists, so a refusal changes nothing.
int CAudioAEChannel::AddSlotOn(int engine)
{
    const int id = EngineAt(engine)->CreatePlaybackChannel();
    if (id < 0)
        return -1;
    CSlot slot;
    slot.engine = engine;
    slot.channelId = id;
    // Reopening resets m_iCurrentChannelNum to the fixed slots but leaves slots added earlier in
    // the table. Cutting the table to the count first makes push_back land exactly at index
    // m_iCurrentChannelNum, which is the number returned.
    m_slots.resize(static_cast<size_t>(m_iCurrentChannelNum));
    m_slots.push_back(slot);
    OX_TRACE(0, "CAudioAEChannel::AddSlot, slot %d on engine %d, channelid = %d", m_iCurrentChannelNum, engine, id);
    return m_iCurrentChannelNum++;
}

// Adds a slot beyond the fixed ones, on the newest engine if it still takes a channel, otherwise
// on a further engine made for it. Returns the slot number, or -1 when not open, at the slot
// limit, at the engine limit or when creation fails.
int CAudioAEChannel::AddSlot()
{
    if (m_TrvAudioEngine == nullptr || !m_opened || m_iCurrentChannelNum >= AE_CHANNEL_MAX_SLOTS)
        return -1;
    // The number of extra engines is also the index of the newest engine: with none it is 0, the
    // first engine, and with two it is 2, which is m_extraEngines[1].
    const int slot = AddSlotOn(static_cast<int>(m_extraEngines.size()));
    if (slot >= 0)
        return slot;
    // The last engine is full: the next one starts its clock at the pull
    // clock's time, where the packets it is handed arrive.
    if (1 + m_extraEngines.size() >= static_cast<size_t>(RVN_MIX_MAX_STREAMS))
        return -1;
    CExtraEngine extra;
    if (m_maker.create(&extra.engine) != 0 || extra.engine == nullptr)
        return -1;
    if (extra.engine->Init() != 0) {
        // The engine is not in m_extraEngines yet, so the destructor would not find it and it must
        // be destroyed here.
        m_maker.destroy(extra.engine);
        return -1;
    }
    extra.pullBase = m_dwPulledMs;
    m_extraEngines.push_back(extra);
    OX_TRACE(0, "CAudioAEChannel::AddSlot, engine %d made at %u ms", static_cast<int>(m_extraEngines.size()),
             extra.pullBase);
    // After push_back the size is the new engine's index. If the channel cannot be made the engine
    // is kept, and the next AddSlot tries it first.
    return AddSlotOn(static_cast<int>(m_extraEngines.size()));
}

// Opens one slot and returns whether it is open. It refuses while m_bStopPlayback is set, so a
// packet that comes after a full stop cannot bring a slot back.
BOOL CAudioAEChannel::StartPlayBack(int i)
{
    if (m_TrvAudioEngine == nullptr)
        return 0;
    if (!m_opened) {
        OX_TRACE(0, "CAudioAEChannel::StartPlayBack(%d) ERROR not open", i);
        return 0;
    }
    if (!Made(i) || m_bStopPlayback)
        return 0;
    CSlot& slot = m_slots[static_cast<size_t>(i)];
    // An open slot returns at once, which lets Feed call this for every packet.
    if (slot.open)
        return 1;
    OX_TRACE(0, "[trvaudioengine]::StartPlayback,channel = %d,channelid = %d", i, slot.channelId);
    if (EngineOf(i)->StartPlayback(slot.channelId) == 0) {
        slot.open = 1;
        OX_TRACE(kDetail,
                 "CAudioAEChannel::StartPlayBack, start playout %d audio data successfully. enable delay %d min Delay %d",
                 i, 1, 200);
    } else {
        OX_TRACE(kDetail, "ERROR:CAudioAEChannel::StartPlayBack, start playout %d audio data unsuccessfully.", i);
    }
    return slot.open;
}

void CAudioAEChannel::StartPlayBack()
{
    OX_TRACE(3, "CAudioAEChannel:StartPlayBcak");
    // Must be cleared before the loop, because the per-slot call refuses while it is set.
    m_bStopPlayback = 0;
    for (int i = 0; i < m_iCurrentChannelNum; ++i) {
        if (!m_slots[static_cast<size_t>(i)].open)
            StartPlayBack(i);
    }
    if (!m_started) {
        OX_TRACE(0, "Kestrin start playout");
        if (m_iCurrentChannelNum > 0)
            m_started = 1;
        else
            OX_TRACE_EX(0, kErrorKind, "ERROR:CAudioAEChannel::Start, channel haven't been created.");
    }
}

// Stops one slot without setting m_bStopPlayback, so the slot's next packet opens it again through
// Feed.
void CAudioAEChannel::StopPlayBack(int i)
{
    if (!m_opened) {
        OX_TRACE(0, "CAudioAEChannel::StopPlayBack_Ex(%d) ERROR not open", i);
        return;
    }
    if (!Made(i) || !m_slots[static_cast<size_t>(i)].open)
        return;
    CSlot& slot = m_slots[static_cast<size_t>(i)];
    // Cleared before the engine answers: even if its stop fails, the slot counts as closed and can
    // be started again.
    slot.open = 0;
    OX_TRACE(0, "[trvaudioengine]::StopPlayback channel = %d,channelid = %d", i, slot.channelId);
    if (EngineOf(i) != nullptr && EngineOf(i)->StopPlayback(slot.channelId) == 0)
        OX_TRACE(kDetail, "CAudioAEChannel::StopPlayBack_Ex, stop playout %d audio data successfully.", i);
    else
        OX_TRACE(kDetail, "ERROR:CAudioAEChannel::StopPlayBack_Ex, stop playout %d audio data unsuccessfully.", i);
}

void CAudioAEChannel::StopPlayBack()
{
    OX_TRACE(3, "CAudioAEChannel:StopPlayBcak");
    // Stays set until StartPlayBack() clears it. Until then Feed drops packets instead of
    // reopening slots one by one.
    m_bStopPlayback = 1;
    for (int i = 0; i < m_iCurrentChannelNum; ++i)
        StopPlayBack(i);
    if (m_started) {
        OX_TRACE(0, "GIPS stop PlayOut");
        m_started = 0;
    }
}

// Restarts a slot, and also opens one that was closed. After a full stop the second call refuses,
// so the slot stays closed.
void CAudioAEChannel::ResetOneChannel(int channel)
{
    StopPlayBack(channel);
    StartPlayBack(channel);
}

// Meant to be called at intervals; it closes slots that have gone quiet. Feed sets idleSweeps back
// to 0, so a slot without packets counts 1, 2, 3 on three sweeps and is stopped on the fourth.
void CAudioAEChannel::ResetPlaybackChannel()
{
    if (m_bStopPlayback)
        return;
    for (int i = 0; i < m_iCurrentChannelNum; ++i) {
        CSlot& slot = m_slots[static_cast<size_t>(i)];
        if (!slot.open) {
            slot.idleSweeps = 0;
            continue;
        }
        if (++slot.idleSweeps > 3) {
            OX_TRACE(kDetail, "CAudioAEChannel::ResetPlaybackChannel() %d", i);
            StopPlayBack(i);
        }
    }
}

void CAudioAEChannel::OnRecvData(const BYTE* lpData, DWORD dwLength, BYTE channelID)
{
    // A null arrival time makes Feed use the engine call that takes no time.
    Feed(lpData, dwLength, channelID, nullptr);
}

void CAudioAEChannel::OnRecvDataAt(const BYTE* lpData, DWORD dwLength, BYTE channelID, DWORD dwArrivalMs)
{
    Feed(lpData, dwLength, channelID, &dwArrivalMs);
}

// Common path for timed and untimed packets. Packets for a slot that is not made, or that come
// after a full stop, are dropped.
void CAudioAEChannel::Feed(const BYTE* lpData, DWORD dwLength, BYTE channelID, const DWORD* pArrivalMs)
{
    if (!Made(channelID) || m_bStopPlayback)
        return;
    StartPlayBack(channelID);
    CSlot& slot = m_slots[channelID];
    // Done before the check for an empty packet, so an empty one also keeps the slot from being
    // closed as idle.
    slot.idleSweeps = 0;
    OX_TRACE(kDetail, "[trvaudioengine]::ReceivedRTPPacket channelid = %d,channel = %d", channelID, slot.channelId);
    ITrvAudioEngine* engine = EngineOf(channelID);
    // A record of one packet leaves its second block empty: the slot is
    // started all the same, but the engine is given only what it can play
    // (it refuses an empty block with an error line).
    if (engine == nullptr || lpData == nullptr || dwLength == 0)
        return;
    if (pArrivalMs) {
        // A later engine's clock started when the engine was made.
        const DWORD base = slot.engine == 0 ? 0 : m_extraEngines[static_cast<size_t>(slot.engine - 1)].pullBase;
        // Turns the arrival time into the engine's own time. With a base of 5000, an arrival at
        // 5030 is passed as 30. One at 4990 is passed as 0, since the unsigned subtraction would
        // otherwise wrap to a huge value.
        engine->ReceivedRTPPacketAt(slot.channelId, lpData, dwLength, *pArrivalMs > base ? *pArrivalMs - base : 0);
    } else {
        engine->ReceivedRTPPacket(slot.channelId, lpData, dwLength);
    }
    unsigned int level = 0;
    engine->GetOutputSpeechLevel(level);
    OX_TRACE(kDetail, "[trvaudioengine]::GetOutputSpeechLevel %d", static_cast<int>(level));
}

// Pulls one block of mixed 16-bit samples into buffer. The first engine sets the block size and
// the result; an extra engine that fails or returns another size is left out of this block.
bool CAudioAEChannel::GetPlayBackRawData(unsigned char* buffer, int bufferSize, int& outSize)
{
    if (m_TrvAudioEngine == nullptr)
        return false;
    // Each pull counts as 10 ms whatever the engine returns, so 100 calls move the clock by 1000
    // ms. AddSlot takes a new engine's base from this count.
    m_dwPulledMs += 10;
    const bool got = m_TrvAudioEngine->GetPlayBackRawData(buffer, bufferSize, outSize) == 0;
    // With a single engine its block is already in buffer and needs no mixing. An odd byte count
    // cannot be whole 16-bit samples.
    if (m_extraEngines.empty() || !got || outSize <= 0 || outSize % 2 != 0)
        return got;
    // Every engine is pulled, so that its clock keeps pace; those that hand
    // out a block of the first one's size are mixed into it.
    const size_t samples = static_cast<size_t>(outSize) / 2;
    // The extra sample covers an odd bufferSize: 961 bytes give 481 samples, or 962 bytes, so an
    // engine can fill the whole size without running into the next block.
    const size_t room = static_cast<size_t>(bufferSize) / 2 + 1;
    // Sized once for all engines before any pointer is taken, because a later resize could move
    // the storage under the stream pointers.
    m_mixScratch.resize(room * (1 + m_extraEngines.size()));
    short* streams[RVN_MIX_MAX_STREAMS];
    int count = 0;
    // The first block is copied out because buffer is also where the mix is written.
    std::memcpy(m_mixScratch.data(), buffer, static_cast<size_t>(outSize));
    streams[count++] = m_mixScratch.data();
    for (size_t i = 0; i < m_extraEngines.size(); ++i) {
        short* block = m_mixScratch.data() + room * (i + 1);
        int got2 = 0;
        if (m_extraEngines[i].engine->GetPlayBackRawData(reinterpret_cast<unsigned char*>(block), bufferSize, got2) ==
                0 &&
            got2 == outSize && count < RVN_MIX_MAX_STREAMS)
            streams[count++] = block;
    }
    // With one stream left, buffer still holds the first engine's block unchanged.
    if (count > 1)
        MixStream(reinterpret_cast<short*>(buffer), streams, static_cast<int>(samples), count);
    return true;
}

// The answer is in delay, which is 0 for a slot that is closed, stopped or not made. The return
// value is 0 in every case and says nothing about success.
BOOL CAudioAEChannel::GetPlaybackDelay(int channelID, DWORD& delay)
{
    delay = 0;
    if (Made(channelID) && !m_bStopPlayback && m_slots[static_cast<size_t>(channelID)].open &&
        EngineOf(channelID) != nullptr) {
        const int id = m_slots[static_cast<size_t>(channelID)].channelId;
        uint32_t value = 0;
        EngineOf(channelID)->GetCurrentPlaybackDelay(id, value);
        delay = value;
        OX_TRACE(kDetail, "CAudioAEChannel::GetPlaybackDelay,channel:%d,  delay is %d", id, static_cast<int>(delay));
    }
    return 0;
}

// Registers or removes this object as the processor of the first engine's mixed playback; extra
// engines are not touched. Asking for the state already held returns true without calling the
// engine.
bool CAudioAEChannel::EnableExternalProcess(bool bEnabled)
{
    if (bEnabled == m_bExternalProcessEnabled)
        return true;
    bool ok = m_TrvAudioEngine != nullptr &&
              m_TrvAudioEngine->SetExternalMediaProcessing(TRVAE_PLAYBACK_ALL_CHANNELS_MIXED, -1, bEnabled,
                                                           static_cast<ITrvMediaProcess*>(this)) == 0;
    if (bEnabled) {
        if (!ok) {
            OX_TRACE_EX(0, kErrorKind,
                        "ERROR: Kestrin GIPSVE_EnableExternalMediaProcessing(TRUE) PLAYBACK_ALL_CHANNELS_MIXED failure");
            m_bExternalProcessEnabled = false;
            return false;
        }
        OX_TRACE(0, "Kestrin GIPSVE_EnableExternalMediaProcessing(TRUE) PLAYBACK_ALL_CHANNELS_MIXED OK");
        m_bExternalProcessEnabled = true;
        return true;
    }
    // Cleared even if the engine refuses, so a second call to disable returns true without trying
    // again.
    m_bExternalProcessEnabled = false;
    if (!ok) {
        OX_TRACE(0, "ERROR: Kestrin GIPSVE_EnableExternalMediaProcessing(FALSE) PLAYBACK_ALL_CHANNELS_MIXED failure");
        return false;
    }
    OX_TRACE(0, "Kestrin GIPSVE_EnableExternalMediaProcessing(FALSE) PLAYBACK_ALL_CHANNELS_MIXED OK");
    return true;
}

// Opens no input device: recording here means hooking into the mixed playback. A call while
// already enabled only replaces m_OutCode and returns 0.
int CAudioAEChannel::StartRecording(WORD outCode)
{
    m_OutCode = outCode;
    bool result = EnableExternalProcess(true);
    OX_TRACE(0, "CAudioAEChannel::StartRecording, outCode:%d, enable externalprocess result:%d", outCode,
             result ? 1 : 0);
    return result ? 0 : -1;
}

int CAudioAEChannel::StopRecording()
{
    EnableExternalProcess(false);
    OX_TRACE(0, "CAudioAEChannel::StopRecording");
    return 0;
}

void CAudioAEChannel::EchoCancellation(BOOL bEnabled)
{
    OX_TRACE(0, "CAudioAEChannel::EchoCancellation, bEnabled:%d\n", bEnabled);
    OX_TRACE(0, "[trvaudioengine]::SetECStatus");
    if (m_TrvAudioEngine != nullptr)
        m_TrvAudioEngine->SetECStatus(bEnabled, TRVAE_EC_NONE);
}

// Only traces the request; no engine setting changes.
void CAudioAEChannel::SilenceDetect(BOOL bEnabled)
{
    OX_TRACE(0, "CAudioAEChannel::SilenceDetect, bEnabled:%d", bEnabled);
}

// Reports the full-stop flag, so it turns false again after StartPlayBack(). Stopping a single
// slot does not affect it.
BOOL CAudioAEChannel::IsTerminated()
{
    OX_TRACE(3, "CAudioAEChannel:IsTerminated");
    return m_bStopPlayback;
}

BOOL CAudioAEChannel::Initialize()
{
    OX_TRACE(3, "CAudioAEChannel:Initialize");
    return 1;
}

BOOL CAudioAEChannel::UnInitialize()
{
    OX_TRACE(3, "CAudioAEChannel:UnInitialize");
    return 1;
}

int CAudioAEChannel::SetSoundDevices(int, int)
{
    OX_TRACE(0, "CAudioAEChannel:SetSoundDevices");
    return 1;
}

void CAudioAEChannel::Close()
{
    OX_TRACE(0, "CAudioAEChannel:Close begin");
    if (!m_opened)
        return;
    // m_opened must still be set here, since the per-slot stop returns early when it is 0.
    StopPlayBack();
    CloseMediaDevice();
    m_opened = 0;
    OX_TRACE(0, "close media Device");
}

// Deletes the channels but keeps the extra engines, which AddSlot can use again after a reopen.
// The slots keep their old channel ids; the flag set by StopPlayBack in Close makes Feed refuse
// packets meanwhile.
void CAudioAEChannel::CloseMediaDevice()
{
    OX_TRACE(0, "CAudioAEChannel::CloseMedaiDevice");
    for (int i = 0; i < m_iCurrentChannelNum; ++i) {
        ITrvAudioEngine* engine = EngineOf(i);
        if (engine == nullptr)
            break;
        CSlot& slot = m_slots[static_cast<size_t>(i)];
        OX_TRACE(0, "[trvaudioengine]::StopPlayback channel = %d,channelid = %d", i, slot.channelId);
        if (engine->StopPlayback(slot.channelId) != 0)
            OX_TRACE(0, "ERROR:CAudioAEChannel::Stop,  stop record unsuccessfully. %d", slot.channelId);
        OX_TRACE(0, "[trvaudioengine]::DeletePlaybackChannel,channel = %d,channelid = %d", i, slot.channelId);
        if (engine->DeletePlaybackChannel(slot.channelId) != 0)
            OX_TRACE(0, "ERROR:CAudioAEChannel::Stop,  stop record unsuccessfully. %d", slot.channelId);
        slot.open = 0;
    }
    // Removes the processing hook while the first engine still exists.
    StopRecording();
}

// Creates the Opus encoder and decoder from the same codec row and sets both up. An existing
// encoder ends the call at once; if only the encoder failed before, a new call tries it again and
// keeps the decoder it has.
void CAudioAEChannel::InitISAC()
{
    if (m_pOpusCodecEnc != nullptr)
        return;
    tagTrvAECodecInst row = {};
    if (EnumerateTrvAECodec(row, 3) != 0)
        return;
    if (CreateTrvAECodecInstance(&m_pOpusCodecEnc, row) != 0)
        m_pOpusCodecEnc = nullptr;
    if (m_pOpusCodecDec == nullptr && CreateTrvAECodecInstance(&m_pOpusCodecDec, row) != 0)
        m_pOpusCodecDec = nullptr;
    if (m_pOpusCodecEnc != nullptr) {
        tagTrvAEEncodePara para = {};
        para.ulInputChannelNumber = 1;
        para.ulInputBitsPerSample = 16;
        para.ulInputSampleRate = 48000;
        para.ulmaxInternalSampleRate = 16000;
        para.ulEncodeBitrate = 35000;
        para.ulEncodeComplex = 1;
        para.ulEncodeFrameInterval = 10;
        para.ulMaxLostRate = 0;
        para.bVadEnabled = false;
        para.ulVadLevel = 0;
        para.bFECEnabled = false;
        para.opusMode = TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUTO;
        para.opusBandwidthMode = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_AUTO;
        para.nOpusUseVBR = 0;
        m_pOpusCodecEnc->InitializeEncode(para);
    }
    if (m_pOpusCodecDec != nullptr) {
        tagTrvAEDecodePara para = {1, 16, 16000};
        m_pOpusCodecDec->InitializeDecode(para);
    }
}

// Clearing the pointers makes a second call harmless and lets InitISAC build a new pair.
// ConvertPCM and ConvertCompress return 0 in between.
void CAudioAEChannel::UnInitISAC()
{
    if (m_pOpusCodecEnc != nullptr) {
        DestroyTrvAECodecInstance(m_pOpusCodecEnc);
        m_pOpusCodecEnc = nullptr;
    }
    if (m_pOpusCodecDec != nullptr) {
        DestroyTrvAECodecInstance(m_pOpusCodecDec);
        m_pOpusCodecDec = nullptr;
    }
}

// Encodes a fixed 1280 bytes, so in must hold 640 samples and out must have room for 1280 bytes.
// Returns the encoded length in bytes, or 0 without an encoder.
short CAudioAEChannel::ConvertPCM(short* in, short* out)
{
    if (m_pOpusCodecEnc == nullptr)
        return 0;
    uint32_t outLen = 0;
    TRVAE_AUDIO_CODEC_ENCODED_TYPE type = TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME;
    m_pOpusCodecEnc->EncodeFrame(reinterpret_cast<unsigned char*>(in), 1280, reinterpret_cast<unsigned char*>(out),
                                 1280, outLen, type);
    return static_cast<short>(outLen);
}

// Decodes inLen bytes into out, which must have room for 1280 bytes, and returns the length in
// bytes rather than samples.
short CAudioAEChannel::ConvertCompress(short* in, short inLen, short* out)
{
    // A negative length would turn into a huge unsigned one in the cast below: -1 becomes
    // 4294967295.
    if (m_pOpusCodecDec == nullptr || inLen < 0)
        return 0;
    uint32_t outLen = 0;
    uint32_t rate = 0;
    m_pOpusCodecDec->DecodeFrame(reinterpret_cast<unsigned char*>(in), static_cast<uint32_t>(inLen),
                                 reinterpret_cast<unsigned char*>(out), 1280, outLen, rate, false, nullptr, 0);
    return static_cast<short>(outLen);
}

// Sends nothing and reports 0, as does SendRTCPPacket.
int CAudioAEChannel::SendPacket(int, const void*, int)
{
    return 0;
}

int CAudioAEChannel::SendRTCPPacket(int, const void*, int)
{
    return 0;
}

// Leaves the block it is given unchanged.
void CAudioAEChannel::Process(int, char*, int, TRVWAVEFORMAT)
{
}
