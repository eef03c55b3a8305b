/*
 * Ties the audio engine's parts together and forwards each public call to the part that does the
 * work. Init builds the AQE module, the capture and playback engines and the mixer, then wires
 * them: captured audio goes to the AQE and on to the record channel, while received packets go to
 * playback channels, whose PCM the mixer passes to the AQE and the playback engine. TearDown
 * undoes this, both for Terminate and for an Init that fails halfway. Channels must be created
 * after Init, because a successful Init deletes earlier ones. m_PlaybackChannelMutex guards the
 * playback channel table, and m_ErrorMutex covers the last error, the sink callbacks and the
 * volume controls. In no-device mode time advances only by the caller's pulls.
 */
#include "audio/object/TrvAudioEngineImpl.h"

#include <cstring>
#include <new>

#include "audio/aqe/TrvAeAQE.h"
#include "audio/device/TRVDeviceEnumerator.h"
#include "audio/device/TrvAeAudioCapture.h"
#include "audio/device/TrvAeAudioPlayback.h"
#include "audio/device/TrvAeVolumeControl.h"
#include "audio/engine/SafeMemLib.h"
#include "audio/engine/TrvAeTrace.h"
#include "audio/engine/TrvAeVoiceMixer.h"
#include "audio/object/TrvAePlaybackChannel.h"
#include "toolkit/CmThreadManager.h"

// Number of live engines in the process. NewEngine raises it after a successful construction and
// DeleteAudioEngineInst lowers it, so that the last engine out can be recognised.
std::atomic<int32_t> g_AEInstNum{0};
// Set once a thread manager is known to exist, whether Init found it or made it. Later Init calls
// then skip the whole ownership decision.
std::atomic<bool> g_bHasLoadThreadManager{false};
// True only when Init itself made the thread manager. If the host program already had one, this
// stays false and the engine leaves that manager alone on deletion.
std::atomic<bool> g_bNeedCallCleanup{false};

namespace {

const char kVersion[] = "1.1.0";
// Counts the five characters of kVersion without its terminating zero, so GetVersion hands out
// text that is delimited by its length.
const unsigned int kVersionLen = 5;
const unsigned int kMaxSpeakerScale = 300;

// Describes mono 16-bit PCM at the given rate. A frame is 1 channel * 16 bits / 8 = 2 bytes, so a
// rate of 16000 gives 32000 bytes per second, and 48000 gives 96000. The channel count, sample
// width, block align and byte rate have to be changed together.
void FillFormat(TRVWAVEFORMAT& f, uint32_t rate)
{
    std::memset(&f, 0, sizeof(f));
    f.dwSize = 20;
    f.nChannels = 1;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = rate * 2u;
}

// Appends the engine's address so that traces of several engines can be told apart. It uses
// "this", so it works only inside member functions.
#define TRVAE_ENGINE_TRACE(str) TRVAE_TRACE(CM_TRACE_LEVEL_INFO, str << " this=" << (const void*)this)
#define TRVAE_ASSERT_TEXT(text) CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << text)

}  // namespace

// Prepares formats and the device enumerator only; the processing objects wait for Init. Channels,
// the mixer and the network side of the AQE use 16000 Hz, while the two device formats ask for
// 48000 Hz. With the enumerator made here, devices can be listed before Init.
CTrvAudioEngineImpl::CTrvAudioEngineImpl(int deviceMode) : m_deviceMode(deviceMode)
{
    FillFormat(m_waveFormat, 16000);
    FillFormat(m_waveFormat_CaptureDevice, 48000);
    FillFormat(m_waveFormat_PLayDevice, 48000);
    CreateDeviceEnumerator(m_pDeviceEnum);
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::CTrvAudioEngineImpl, version = " << kVersion);
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::CTrvAudioEngineImpl, end ");
}

// Shuts down in dependency order: sinks first, then the running engine, the channels, the volume
// controls, and last the enumerator that created those controls.
CTrvAudioEngineImpl::~CTrvAudioEngineImpl()
{
    TraceMembers("CTrvAudioEngineImpl::CTrvAudioEngineImpl, ~CTrvAudioEngineImpl begin!m_pAQE:");
    {
        // Dropping the sinks before Terminate means that errors raised during shutdown no longer
        // reach the application's objects. Taking the mutex also waits for an OnError or
        // OnQosReport call in progress on another thread.
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
        m_pQosSink = nullptr;
        m_pAESink = nullptr;
    }
    Terminate();
    // Channels made before Init or after Terminate are still owned here.
    CleanAllChannel();
    {
        // TearDown does not touch the volume controls, so they survive a Terminate and are
        // released here. Destroy is the release call, and the pointer is nulled after it because
        // the object must not be used again.
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
        if (m_pSpeakerVolumeCtrl)
            m_pSpeakerVolumeCtrl->Destroy();
        m_pSpeakerVolumeCtrl = nullptr;
        if (m_pMicVolumeCtrl)
            m_pMicVolumeCtrl->Destroy();
        m_pMicVolumeCtrl = nullptr;
    }
    if (m_pVoiceMixer) {
        m_pVoiceMixer->CleanReceiver();
        m_pVoiceMixer->Destroy();
        delete m_pVoiceMixer;
        m_pVoiceMixer = nullptr;
    }
    DestroyDeviceEnumerator(m_pDeviceEnum);
    m_pDeviceEnum = nullptr;
    TraceMembers("CTrvAudioEngineImpl::CTrvAudioEngineImpl, ~CTrvAudioEngineImpl end! m_pAQE:");
}

// Writes the engine's member pointers in one trace line. The text in head has to end with the
// label for m_pAQE, since that pointer is printed straight after it.
void CTrvAudioEngineImpl::TraceMembers(const char* head)
{
    TRVAE_ENGINE_TRACE(head << (const void*)m_pAQE << ", m_pCaptureEng:" << (const void*)m_pCaptureEng
                            << ",m_pPlaybackEng :" << (const void*)m_pPlaybackEng
                            << ", m_pDeviceEnum:" << (const void*)m_pDeviceEnum
                            << ", m_pMicVolumeCtrl:" << (const void*)m_pMicVolumeCtrl
                            << ", m_pSpeakerVolumeCtrl:" << (const void*)m_pSpeakerVolumeCtrl
                            << ", m_pVoiceMixer:" << (const void*)m_pVoiceMixer
                            << ", m_pQosSink:" << (const void*)m_pQosSink
                            << ", m_pAESink:" << (const void*)m_pAESink);
}

// ---- identifiers ----

int CTrvAudioEngineImpl::GetPlaybackChannelSeq(int channelID)
{
    // Playback IDs equal their slot numbers, 0 to MAX_PLAYBACK_CHANNEL_NUM - 1. Anything else, the
    // record channel's ID included, gives -1, which lets callers use this as a test of the
    // channel's kind.
    return channelID >= 0 && channelID < MAX_PLAYBACK_CHANNEL_NUM ? channelID : -1;
}

// The record channel takes the first ID after the playback range, so MAX_PLAYBACK_CHANNEL_NUM maps
// to slot 0 and other IDs give -1. The two ranges never overlap, and one ID is enough to pick both
// the kind and the slot.
int CTrvAudioEngineImpl::GetRecordChannelSeq(int channelID)
{
    return channelID == MAX_PLAYBACK_CHANNEL_NUM ? 0 : -1;
}

int CTrvAudioEngineImpl::GetPlaybackChannelID(int seq)
{
    if (seq >= 0 && seq < MAX_PLAYBACK_CHANNEL_NUM)
        return seq;
    TRVAE_ASSERT_TEXT("(seq>=0) &&(seq <MAX_PLAYBACK_CHANNEL_NUM)");
    return -1;
}

// Inverse of GetRecordChannelSeq: slot 0 becomes ID 0 + MAX_PLAYBACK_CHANNEL_NUM. If
// MAX_RECORD_CHANNEL_NUM ever grows, GetRecordChannelSeq must grow with it, as it knows only slot
// 0.
int CTrvAudioEngineImpl::GetRecordChannelID(int seq)
{
    if (seq >= 0 && seq < MAX_RECORD_CHANNEL_NUM)
        return seq + MAX_PLAYBACK_CHANNEL_NUM;
    TRVAE_ASSERT_TEXT("(seq>=0) &&(seq <MAX_RECORD_CHANNEL_NUM)");
    return -1;
}

// Returns null both for a bad slot and for an empty one. The lock is released on return, so a
// caller that goes on using the pointer while another thread may delete the channel has to hold
// the mutex itself; it is recursive, so nesting is fine.
CTrvAePlaybackChannel* CTrvAudioEngineImpl::PlaybackChannelAt(int seq)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    return GetPlaybackChannelSeq(seq) < 0 ? nullptr : m_pPlaybackChannel[seq];
}

// Records the error, tells the sink and traces expr, then returns the same code so that a caller
// can write it as one return statement. Device and parameter errors use it too, with -1 as the
// channel. The text in expr goes only to the trace; the sink gets an empty message.
int CTrvAudioEngineImpl::ReportBadChannel(int code, int channelID, const char* expr)
{
    SetErrorMessage(code, "", channelID);
    TRVAE_ASSERT_TEXT(expr);
    return code;
}

// ---- life cycle ----

int CTrvAudioEngineImpl::GetDeviceEnumeratorInst(ITRVDeviceEnumerator*& pTrvDeviceEnumerator)
{
    // The engine keeps ownership: the destructor destroys the enumerator, so the pointer must not
    // be used after the engine is deleted.
    pTrvDeviceEnumerator = m_pDeviceEnum;
    return TRVAE_SUCCESS;
}

// Sets the pointer to null before refusing, so a caller that skips the return code does not hold
// an uninitialised pointer.
int CTrvAudioEngineImpl::GetPerformanceInst(CTrvAePerform*& pInst)
{
    pInst = nullptr;
    return TRVAE_ERROR_NOT_PROVIDED;
}

int CTrvAudioEngineImpl::SetAudioEngineSink(ITrvAudioEngineSink* infoSink)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetAudioEngineSink, sink = " << (const void*)infoSink);
    m_pAESink = infoSink;
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::SetQosSink(ITrvAeQosSink* QosSink)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetQosSink, sink = " << (const void*)QosSink);
    m_pQosSink = QosSink;
    return TRVAE_SUCCESS;
}

// Accepts the name and ignores it, so callers see success but no file is set by the engine.
// SetTraceFilter behaves the same way.
int CTrvAudioEngineImpl::SetTraceFileName(const char*, bool)
{
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::SetTraceFilter(enum TrvAeTraceLevel)
{
    return TRVAE_SUCCESS;
}

// Builds the processing objects, connects them and starts the mixer and the AQE. It does not open
// the audio devices; that is left to StartPlayback, StartSend or SetPlaybackDevice. A second call
// on a running engine returns at once and keeps its channels.
int CTrvAudioEngineImpl::Init()
{
    if (m_bInit)
        return TRVAE_SUCCESS;
    // Settles once, for engines sharing the process, who owns the thread manager. One that already
    // exists belongs to the host and must outlive the engine; one created here is marked for
    // cleanup when the last engine is deleted.
    if (!g_bHasLoadThreadManager) {
        if (CCmThreadManager::HaveInstance()) {
            g_bHasLoadThreadManager = true;
            g_bNeedCallCleanup = false;
            CM_WARNING_TRACE("CTrvAudioEngineImpl::Init,bHasThreadManagerInstance = 1, g_bNeedCallCleanup:"
                             << (int)g_bNeedCallCleanup << ", g_AEInstNum:" << g_AEInstNum.load()
                             << ", g_bHasLoadThreadManager:" << (int)g_bHasLoadThreadManager);
        } else {
            const bool bMade = CCmThreadManager::Instance() != nullptr;
            g_bHasLoadThreadManager = bMade;
            g_bNeedCallCleanup = bMade;
            const char* text = "CTrvAudioEngineImpl::Init, after call CCmThreadManager::Instance(), "
                               "bHasThreadManagerInstance = ";
            if (bMade)
                CM_WARNING_TRACE(text << 1 << ", g_bNeedCallCleanup:" << (int)g_bNeedCallCleanup
                                      << ", g_AEInstNum:" << g_AEInstNum.load()
                                      << ", g_bHasLoadThreadManager:" << (int)g_bHasLoadThreadManager);
            else
                CM_ERROR_TRACE(text << 0 << ", g_bNeedCallCleanup:" << (int)g_bNeedCallCleanup
                                    << ", g_AEInstNum:" << g_AEInstNum.load()
                                    << ", g_bHasLoadThreadManager:" << (int)g_bHasLoadThreadManager);
        }
    }
    m_bInit = TRUE;
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::Init()");

    // A failing step reports its code, undoes what was built and clears the
    // flag, so that a later Init starts over.
    auto fail = [this](int code, const char* expr) {
        SetErrorMessage(code, "", -1);
        TRVAE_ASSERT_TEXT(expr);
        TearDown();
        m_bInit = FALSE;
        return code;
    };

    if (!m_pAQE)
        m_pAQE = new (std::nothrow) CTRVAE_AQE();
    if (!m_pAQE)
        return fail(TRVAE_ERROR_CREATE_FAILED, "m_pAQE");
    int rv = m_pAQE->Initial();
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    // The AQE has to deliver network-bound audio at the rate the channels were built for, here
    // 16000 from the constructor. The value is passed by address, so it is copied into an int32_t
    // of the width the parameter interface works with.
    int32_t netOutRate = static_cast<int32_t>(m_waveFormat.nSamplesPerSec);
    rv = m_pAQE->SetModulePara(AQE, NET_OUT_SAMPRATE, AQE_MODULE, &netOutRate);
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    m_pAQE->SetSinkInfoCollector(this);

    // In no-device mode both device engines are still created, but without drivers.
    // GetPlayBackRawData therefore works through the same playback object in either mode.
    const bool bDrivers = !IsNoDevice();
    if (!m_pCaptureEng)
        m_pCaptureEng = new (std::nothrow) CTrvAeAudioCapture(bDrivers);
    if (!m_pCaptureEng)
        return fail(TRVAE_ERROR_CREATE_FAILED, "m_pCaptureEng");
    if (!m_pPlaybackEng)
        m_pPlaybackEng = new (std::nothrow) CTrvAeAudioPlayback(bDrivers);
    if (!m_pPlaybackEng)
        return fail(TRVAE_ERROR_CREATE_FAILED, "m_pPlaybackEng");
    // The mixer gets the engine itself, whose GetSource, GetFrameInterval and AlignSourceList give
    // it access to the started playback channels. It must therefore be gone before the engine is.
    if (!m_pVoiceMixer)
        m_pVoiceMixer = new (std::nothrow) CTrvAeVoiceMixer(this, m_waveFormat);
    if (!m_pVoiceMixer)
        return fail(TRVAE_ERROR_CREATE_FAILED, "m_pVoiceMixer");
    // Both audio directions meet in the AQE: mixed playback arrives from the mixer and microphone
    // audio from the capture engine. The playback engine is then registered as the place where
    // processed playback goes.
    m_pVoiceMixer->AddReceiver(m_pAQE);
    rv = m_pCaptureEng->AddCaptureReceiver(m_pAQE);
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    rv = m_pAQE->SetSinkCaptureStatus(m_pCaptureEng);
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    rv = m_pAQE->SetSinkPlaybackStatus(m_pPlaybackEng);
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    rv = m_pAQE->SetSinkPlaybackData(m_pPlaybackEng);
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    rv = m_pPlaybackEng->SetAQE(m_pAQE);
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    // The timers and sinks are registered before the mixer and then the AQE are started, so the
    // first round of work already finds its connections in place.
    m_pAQE->AddPlaybackTimer(m_pVoiceMixer);
    m_pAQE->AddCaptureTimer(m_pCaptureEng);
    rv = m_pVoiceMixer->Start();
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");
    rv = m_pAQE->StartWork();
    if (rv != TRVAE_SUCCESS)
        return fail(rv, "rv == TRVAE_SUCCESS");

    // Channels made before Init belong to the old set-up: they are deleted.
    CleanAllChannel();
    // No device has been opened by this point. Clearing the flags makes the next StartPlayback and
    // StartSend start their devices, even if an earlier session left a flag set.
    m_bPlaybackStarted = FALSE;
    m_bCaptureStarted = FALSE;
    // Applies a choice made while there was no AQE to take it; SetWriteDebugInfo stores the value
    // for this moment.
    m_pAQE->SetWriteDebugInfo(m_bSetWriteDebugInfo);
    return TRVAE_SUCCESS;
}

// Stops the workers, disconnects them from one another and only then deletes them. Init's failure
// path can call it with part of the objects built, so each one is tested before it is used or
// deleted. Channels are left to CleanAllChannel, and the started flags to the next Init.
void CTrvAudioEngineImpl::TearDown()
{
    // The AQE's work stops first because it holds pointers to the mixer, the capture engine and
    // the playback engine, which are about to go away.
    if (m_pAQE)
        m_pAQE->StopWork();
    if (m_pVoiceMixer)
        m_pVoiceMixer->Stop();
    if (m_pCaptureEng)
        m_pCaptureEng->StopCapture();
    // The AQE must let go of both timer objects while they still exist; they are deleted further
    // down.
    if (m_pAQE) {
        m_pAQE->RmvPlaybackTimer(m_pVoiceMixer);
        m_pAQE->RmvCaptureTimer(m_pCaptureEng);
    }
    if (m_pPlaybackEng)
        m_pPlaybackEng->StopRender();
    if (m_pVoiceMixer) {
        m_pVoiceMixer->CleanReceiver();
        m_pVoiceMixer->EndMixerThread();
        delete m_pVoiceMixer;
        m_pVoiceMixer = nullptr;
    }
    if (m_pCaptureEng) {
        // The link between capture and AQE was made in both directions, so both are undone before
        // the capture engine is deleted. This block needs a live AQE and has to stay ahead of its
        // deletion.
        if (m_pAQE) {
            m_pAQE->RemoveSinkCaptureStatus(m_pCaptureEng);
            m_pCaptureEng->RemoveCaptureReceiver(m_pAQE);
        }
        delete m_pCaptureEng;
        m_pCaptureEng = nullptr;
    }
    // The remaining sinks are removed before Unload and delete, the engine itself among them as
    // information collector. Media hooks set with TRVAE_RECORD_BEFORE_AQE are dropped here as
    // well, so an application has to set them again after the next Init.
    if (m_pAQE) {
        if (m_pRecordChannel[0])
            m_pAQE->RemoveSinkCaptureData(m_pRecordChannel[0]);
        if (m_pPlaybackEng)
            m_pAQE->RemoveSinkPlaybackData(m_pPlaybackEng);
        m_pAQE->RemoveSinkInfoCollector(this);
        m_pAQE->RemoveMediaProcessAll();
        if (m_pPlaybackEng)
            m_pAQE->RemoveSinkPlaybackStatus(m_pPlaybackEng);
        m_pAQE->Unload();
        delete m_pAQE;
        m_pAQE = nullptr;
    }
    // Deleted last, since the AQE was still unregistering it as a data and status sink just above.
    delete m_pPlaybackEng;
    m_pPlaybackEng = nullptr;
}

// Ends the session but leaves the object reusable: Init may be called again afterwards. Channel
// IDs from before are no longer valid, because the channels are deleted. On an engine that is not
// initialised it does nothing and reports success.
int CTrvAudioEngineImpl::Terminate()
{
    if (!m_bInit)
        return TRVAE_SUCCESS;
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::Terminate()");
    m_bInit = FALSE;
    TearDown();
    CleanAllChannel();
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::Terminate() end");
    return TRVAE_SUCCESS;
}

void CTrvAudioEngineImpl::CleanAllChannel()
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::CleanAllChannel()");
    {
        // Deleting and nulling under the lock means that a packet delivery or a GetSource call on
        // another thread sees either a whole channel or an empty slot.
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
        for (CTrvAePlaybackChannel*& p : m_pPlaybackChannel) {
            delete p;
            p = nullptr;
        }
    }
    for (CTrvAeRecordChannel*& p : m_pRecordChannel) {
        // A started record channel may be registered as a sink, so a live AQE has to forget it
        // before the delete. After TearDown the AQE is gone and has already dropped it, hence the
        // null test.
        if (p && m_pAQE)
            m_pAQE->RemoveSinkCaptureData(p);
        delete p;
        p = nullptr;
    }
}

// ---- channels ----

int CTrvAudioEngineImpl::CreatePlaybackChannel()
{
    // The lowest free slot wins, so the ID of a deleted channel is handed out again: with 0, 1 and
    // 2 in use, deleting 1 makes the next new channel 1. The lock keeps two creating threads from
    // taking the same slot.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    for (int seq = 0; seq < MAX_PLAYBACK_CHANNEL_NUM; ++seq) {
        if (m_pPlaybackChannel[seq])
            continue;
        const int id = GetPlaybackChannelID(seq);
        m_pPlaybackChannel[seq] = new (std::nothrow) CTrvAePlaybackChannel(id, m_waveFormat);
        if (!m_pPlaybackChannel[seq])
            return TRVAE_FAILURE;
        // Without devices the jitter buffer must measure time by the caller's pulls instead of its
        // own clock. The engine is passed as the context pointer that PullClock casts back.
        if (IsNoDevice() && m_pPlaybackChannel[seq]->GetJitterBuffer())
            m_pPlaybackChannel[seq]->GetJitterBuffer()->SetClock(PullClock, this);
        TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::CreatePlaybackChannel(),channelId  = " << id);
        return id;
    }
    SetErrorMessage(TRVAE_ERROR_NO_PLAYBACK_SLOT, "CreatePlaybackChannel() failed", -1);
    CM_ERROR_TRACE("CTrvAudioEngineImpl::CreatePlaybackChannel() failed, no channel can be used this="
                   << (const void*)this);
    return TRVAE_FAILURE;
}

// There is a single record slot, so a second call fails until DeleteRecordChannel has emptied it.
// The new channel has no transport, codec or AQE connection from here; StartSend connects it to
// the AQE.
int CTrvAudioEngineImpl::CreateRecordChannel(unsigned int SsrcId)
{
    if (m_pRecordChannel[0]) {
        SetErrorMessage(TRVAE_ERROR_NO_RECORD_SLOT, "CreateRecordChannel() failed", -1);
        CM_ERROR_TRACE("CTrvAudioEngineImpl::CreateRecordChannel() failed, no channel can be used this="
                       << (const void*)this);
        return TRVAE_FAILURE;
    }
    const int id = GetRecordChannelID(0);
    m_pRecordChannel[0] = new (std::nothrow) CTrvAeRecordChannel(id, m_waveFormat, SsrcId);
    if (!m_pRecordChannel[0])
        return TRVAE_FAILURE;
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::CreateRecordChannel(),channelId = " << id << ", ssrc = " << SsrcId);
    return id;
}

// Stops the channel and frees its slot. The lock is held over both steps, and StopPlayback locks
// the same mutex again, which works only because it is recursive. Deleting an empty slot counts as
// success, while an ID outside the playback range is reported as an error.
int CTrvAudioEngineImpl::DeletePlaybackChannel(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::DeletePlaybackChannel(),channelId  = " << channel);
    const int seq = GetPlaybackChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    if (m_pPlaybackChannel[seq]) {
        StopPlayback(channel);
        delete m_pPlaybackChannel[seq];
        m_pPlaybackChannel[seq] = nullptr;
    }
    return TRVAE_SUCCESS;
}

// Stops sending before the delete. StopSend returns early for a channel that is already stopped,
// so the sink is removed here once more to make certain that the AQE keeps no pointer to the
// deleted object.
int CTrvAudioEngineImpl::DeleteRecordChannel(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::DeleteRecordChannel(),channelId  = " << channel);
    const int seq = GetRecordChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    if (m_pRecordChannel[seq]) {
        StopSend(channel);
        if (m_pAQE)
            m_pAQE->RemoveSinkCaptureData(m_pRecordChannel[seq]);
        delete m_pRecordChannel[seq];
        m_pRecordChannel[seq] = nullptr;
    }
    return TRVAE_SUCCESS;
}

// An ID outside the playback range is reported to the sink, whereas a valid ID with an empty slot
// only returns the error code. The other three pause and resume calls make the same distinction.
int CTrvAudioEngineImpl::PausePlaybackChannel(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::PausePlaybackChannel(),channelId  = " << channel);
    const int seq = GetPlaybackChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    return m_pPlaybackChannel[seq] ? m_pPlaybackChannel[seq]->Pause() : TRVAE_ERROR_BAD_CHANNEL;
}

int CTrvAudioEngineImpl::UnPausePlaybackChannel(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::UnPausePlaybackChannel(),channelId  = " << channel);
    const int seq = GetPlaybackChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!=0xFFFFFFFF)");
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    return m_pPlaybackChannel[seq] ? m_pPlaybackChannel[seq]->UnPause() : TRVAE_ERROR_BAD_CHANNEL;
}

int CTrvAudioEngineImpl::PauseRecordChannel(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::PauseRecordChannel(),channelId  = " << channel);
    const int seq = GetRecordChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    return m_pRecordChannel[seq] ? m_pRecordChannel[seq]->Pause() : TRVAE_ERROR_BAD_CHANNEL;
}

int CTrvAudioEngineImpl::UnPauseRecordChannel(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::UnPauseRecordChannel(),channelId  = " << channel);
    const int seq = GetRecordChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!=0xFFFFFFFF)");
    return m_pRecordChannel[seq] ? m_pRecordChannel[seq]->UnPause() : TRVAE_ERROR_BAD_CHANNEL;
}

// The transport goes to the channel that exists now. With an empty slot the call succeeds but
// nothing is remembered, so the record channel has to be created first.
int CTrvAudioEngineImpl::SetSendTransport(int channel, ITrvAeTransport* pTranport)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetSendTransport,channelId = " << channel << ",transport = "
                                                                           << (const void*)pTranport);
    const int seq = GetRecordChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!=0xFFFFFFFF)");
    if (m_pRecordChannel[seq])
        m_pRecordChannel[seq]->SetTranport(pTranport);
    return TRVAE_SUCCESS;
}

// ---- starting and stopping ----

int CTrvAudioEngineImpl::StartPlayback(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::StartPlayback(),channelId  = " << channel);
    const int seq = GetPlaybackChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    // Undoes the mute that StopPlayback sets when the last channel stops. It has to come before
    // the early returns below, because the device normally keeps rendering between channels and
    // would otherwise stay muted.
    if (m_pAQE) {
        TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::StartPlayback(),   SetPlaybackMuteStatus to FALSE !");
        m_pAQE->SetPlaybackMuteStatus(FALSE);
    }
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    CTrvAePlaybackChannel* pChannel = m_pPlaybackChannel[seq];
    if (!pChannel || pChannel->GetState() == AUDIO_CHANNEL_START)
        return TRVAE_SUCCESS;
    pChannel->Start();
    // Without devices the raw pull is the only consumer of the mixer.
    if (m_bPlaybackStarted || IsNoDevice() || !m_pPlaybackEng)
        return TRVAE_SUCCESS;
    // A missing speaker control means that no playback device has been set up yet, so the system
    // default is chosen.
    if (!m_pSpeakerVolumeCtrl && m_pDeviceEnum) {
        TrvAEdeviceID id;
        m_pDeviceEnum->GetSysDefaultSpeaker(id, 1);
        SetPlaybackDevice(&id);
        // SetPlaybackDevice starts rendering itself and sets the flag, so after a success there is
        // nothing left to start.
        if (m_bPlaybackStarted)
            return TRVAE_SUCCESS;
    }
    // Reached when a device is already set but idle, or when the attempt above failed. On failure
    // the channel stays started and only the device error is returned.
    if (m_pPlaybackEng->StartRender() == 0) {
        m_bPlaybackStarted = TRUE;
        return TRVAE_SUCCESS;
    }
    m_bPlaybackStarted = FALSE;
    return TRVAE_ERROR_START_DEVICE;
}

// Stops one channel and drops its buffered audio and decoder, so a restart does not play
// leftovers. The render device is not stopped: once no channel is active the AQE is only muted,
// and m_bPlaybackStarted stays set, which makes the next StartPlayback cheap.
int CTrvAudioEngineImpl::StopPlayback(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::StopPlayback(),channelId  = " << channel);
    const int seq = GetPlaybackChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    bool bAnyActive = false;
    {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
        CTrvAePlaybackChannel* pChannel = m_pPlaybackChannel[seq];
        if (!pChannel || pChannel->GetState() == AUDIO_CHANNEL_STOP)
            return TRVAE_SUCCESS;
        pChannel->Stop();
        pChannel->ClearBufferedData();
        pChannel->DestroyAudioCodec();
        // Any state other than stopped counts as active, so playback is muted only when the whole
        // table is empty or stopped.
        for (CTrvAePlaybackChannel* p : m_pPlaybackChannel)
            if (p && p->GetState() != AUDIO_CHANNEL_STOP)
                bAnyActive = true;
    }
    if (!bAnyActive && m_pPlaybackEng && m_pAQE) {
        TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::StopPlayback(),   SetPlaybackMuteStatus to TRUE !");
        m_pAQE->SetPlaybackMuteStatus(TRUE);
    }
    return TRVAE_SUCCESS;
}

// Starts the channel, then the capture device if needed, and connects the channel to the AQE last,
// so captured frames reach only a channel that has started. An empty slot or a channel already
// started returns success without doing anything.
int CTrvAudioEngineImpl::StartSend(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::StartSend(),channelId  = " << channel);
    const int seq = GetRecordChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    CTrvAeRecordChannel* pChannel = m_pRecordChannel[seq];
    if (!pChannel || pChannel->GetState() == AUDIO_CHANNEL_START)
        return TRVAE_SUCCESS;
    // Without devices nothing can be captured: refused, the channel stays as it is.
    if (IsNoDevice())
        return TRVAE_ERROR_START_DEVICE;
    const int rvStart = pChannel->Start();
    if (rvStart != TRVAE_SUCCESS)
        return rvStart;
    if (!m_bCaptureStarted && m_pCaptureEng) {
        // A missing microphone control means that no device has been chosen, so the system default
        // is used. The result of SetRecordDevice is not needed here: if no device can be opened,
        // StartCapture just below decides the outcome.
        if (!m_pMicVolumeCtrl && m_pDeviceEnum) {
            TrvAEdeviceID id;
            m_pDeviceEnum->GetSysDefaultMicrophone(id, 1);
            SetRecordDevice(&id);
        }
        if (m_pCaptureEng->StartCapture() != 0) {
            CM_ERROR_TRACE("CTrvAudioEngineImpl::StartSend,Start capture failed,channel = " << channel
                                                                                          << " this=" << (const void*)this);
            m_bCaptureStarted = FALSE;
            // The channel must go back to stopped. Otherwise a retry would meet the started test
            // at the top and return success with no microphone running.
            pChannel->Stop();
            return TRVAE_ERROR_START_DEVICE;
        }
        m_bCaptureStarted = TRUE;
    }
    if (m_pAQE) {
        m_pAQE->SetSinkCaptureData(pChannel);
        TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::StartSend,set Sink to AQE, sink = " << (const void*)pChannel);
    }
    return TRVAE_SUCCESS;
}

// Takes the reverse order of StartSend: the AQE stops delivering to the channel before the channel
// stops. Unlike playback, which is only muted, the capture device is really stopped, so the next
// StartSend has to open it again.
int CTrvAudioEngineImpl::StopSend(int channel)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::StopSend(),channelId  = " << channel);
    const int seq = GetRecordChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!=0xFFFFFFFF)");
    CTrvAeRecordChannel* pChannel = m_pRecordChannel[seq];
    if (!pChannel || pChannel->GetState() == AUDIO_CHANNEL_STOP)
        return TRVAE_SUCCESS;
    if (m_pAQE) {
        m_pAQE->RemoveSinkCaptureData(pChannel);
        TRVAE_ENGINE_TRACE("StopSend,remove Sink from AQE, sink = " << (const void*)pChannel);
    }
    pChannel->Stop();
    if (pChannel->GetState() == AUDIO_CHANNEL_STOP && m_pCaptureEng) {
        m_pCaptureEng->StopCapture();
        m_bCaptureStarted = FALSE;
    }
    return TRVAE_SUCCESS;
}

// ---- devices ----

int CTrvAudioEngineImpl::SetRecordDevice(TrvAEdeviceID* pDeviceID)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SertRecordDevice(),pDeviceId = " << (const void*)pDeviceID);
    if (!pDeviceID)
        return ReportBadChannel(TRVAE_ERROR_MISSING, -1, "pDeviceID");
    if (IsNoDevice() || !m_pCaptureEng)
        return ReportBadChannel(TRVAE_ERROR_SET_CAPTURE_DEVICE, -1, "rv == TRVAE_SUCCESS");
    // SetDevice gets a pointer, so it works on a copy; whatever it writes there, the 48000 Hz
    // request in the member stays intact for the next device change.
    TRVWAVEFORMAT local = m_waveFormat_CaptureDevice;
    if (m_pCaptureEng->SetDevice(pDeviceID, &local) != 0)
        return ReportBadChannel(TRVAE_ERROR_SET_CAPTURE_DEVICE, -1, "rv == TRVAE_SUCCESS");
    if (m_pDeviceEnum) {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
        // The old control belongs to the previous microphone and is released before the new one is
        // created. If creation fails the pointer stays null, the new device stays selected, and a
        // later StartSend that has to start capture will pick the default microphone again.
        if (m_pMicVolumeCtrl)
            m_pMicVolumeCtrl->Destroy();
        m_pMicVolumeCtrl = nullptr;
        if (m_pDeviceEnum->CreateVolumeControl(*pDeviceID, m_pMicVolumeCtrl, 1) != 0)
            return ReportBadChannel(TRVAE_ERROR_MIC_VOLUME, -1, "(rv == TRVAE_SUCCESS)");
    }
    return TRVAE_SUCCESS;
}

// Switches the speaker in a fixed order: drop buffered audio, stop rendering, set the device,
// start rendering, tell the AQE the rate and replace the volume control. Rendering is started even
// if no channel is playing; StartPlayback counts on that. A failed start is traced and recorded in
// m_bPlaybackStarted, not returned.
int CTrvAudioEngineImpl::SetPlaybackDevice(TrvAEdeviceID* pDeviceID)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetPlaybackDevice(),pDeviceId = " << (const void*)pDeviceID);
    if (!pDeviceID)
        return ReportBadChannel(TRVAE_ERROR_MISSING, -1, "pDeviceID");
    if (IsNoDevice())
        return ReportBadChannel(TRVAE_ERROR_START_DEVICE, -1, "rv == TRVAE_SUCCESS");
    // Audio queued for the old device is thrown away, so the new one does not begin with stale
    // sound.
    ClearPlaybackBufferData();
    TRVWAVEFORMAT local = m_waveFormat_PLayDevice;
    if (m_bPlaybackStarted && m_pPlaybackEng)
        m_pPlaybackEng->StopRender();
    if (m_pPlaybackEng) {
        m_pPlaybackEng->SetDevice(pDeviceID, &local);
        if (m_pPlaybackEng->StartRender() == 0) {
            m_bPlaybackStarted = TRUE;
            TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetPlaybackDevice(), StartRender successfully! m_bPlaybackStarted = "
                               << m_bPlaybackStarted);
        } else {
            m_bPlaybackStarted = FALSE;
            CM_ERROR_TRACE("CTrvAudioEngineImpl::SetPlaybackDevice(),StartRender failed! m_bPlaybackStarted = "
                           << m_bPlaybackStarted << " this=" << (const void*)this);
        }
    }
    if (m_pAQE) {
        // Read from the local copy after SetDevice had its address, so the AQE gets the rate that
        // SetDevice left there and not necessarily the 48000 that was asked for.
        int32_t rate = static_cast<int32_t>(local.nSamplesPerSec);
        m_pAQE->SetModulePara(AQE, SPK_OUT_SAMPRATE, AQE_MODULE, &rate);
    }
    if (m_pDeviceEnum) {
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
        if (m_pSpeakerVolumeCtrl)
            m_pSpeakerVolumeCtrl->Destroy();
        m_pSpeakerVolumeCtrl = nullptr;
        if (m_pDeviceEnum->CreateVolumeControl(*pDeviceID, m_pSpeakerVolumeCtrl, 1) != 0)
            return ReportBadChannel(TRVAE_ERROR_SPEAKER_VOLUME, -1, "(rv == TRVAE_SUCCESS)");
    }
    return TRVAE_SUCCESS;
}

void CTrvAudioEngineImpl::ClearPlaybackBufferData()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    for (CTrvAePlaybackChannel* p : m_pPlaybackChannel)
        if (p)
            p->ClearBufferedData();
}

// ---- data paths ----

int CTrvAudioEngineImpl::ReceivedRTPPacket(int channel, const void* data, unsigned int length)
{
    return DeliverRtp(channel, data, length, nullptr);
}

// An arrival time makes sense only on the pull clock, and that clock runs only without devices. In
// system mode the call is therefore refused instead of being treated as an ordinary packet.
int CTrvAudioEngineImpl::ReceivedRTPPacketAt(int channel, const void* data, unsigned int length, uint32_t arrivalMs)
{
    if (!IsNoDevice())
        return ReportBadChannel(TRVAE_ERROR_NOT_PROVIDED, channel, "ReceivedRTPPacketAt needs the pull clock");
    return DeliverRtp(channel, data, length, &arrivalMs);
}

// Shared path for both packet calls. The arrival time comes as a pointer because 0 is a valid
// time; null means that there is none. A packet for an empty slot is dropped with success, while
// null data, zero length or a bad ID is reported. The lock is held during input, so the channel
// cannot be deleted meanwhile.
int CTrvAudioEngineImpl::DeliverRtp(int channel, const void* data, unsigned int length, const uint32_t* pArrivalMs)
{
    if (!data || length == 0)
        return ReportBadChannel(TRVAE_ERROR_MISSING, channel, "(data && length)");
    const int seq = GetPlaybackChannelSeq(channel);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq!= 0xFFFFFFFF)");
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    CTrvAePlaybackChannel* pChannel = m_pPlaybackChannel[seq];
    if (!pChannel)
        return TRVAE_SUCCESS;
    return pArrivalMs ? pChannel->InputRtpDataAt(data, length, *pArrivalMs) : pChannel->InputRtpData(data, length);
}

// Pulls mixed PCM from the playback engine. Each call in no-device mode moves the clock on by 10
// ms before any audio is made, so the caller must ask for 10 ms at a time: after 100 pulls the
// clock reads 1000. The clock advances even when the pull then fails, and neither Init nor
// Terminate rewinds it.
int CTrvAudioEngineImpl::GetPlayBackRawData(unsigned char* buffer, int bufferSize, int& outSize)
{
    if (!m_pPlaybackEng)
        return TRVAE_FAILURE;
    if (IsNoDevice())
        m_dwPullClockMs.fetch_add(10);
    return m_pPlaybackEng->GetPlayBackRawData(buffer, bufferSize, outSize) ? TRVAE_SUCCESS : TRVAE_FAILURE;
}

// Needs both a device mode and a finished Init. The listener is stored in the playback engine,
// which TearDown deletes, so it has to be set again after each Terminate and Init.
int CTrvAudioEngineImpl::SetPullListener(ITrvAePullListener* listener)
{
    if (IsNoDevice())
        return TRVAE_ERROR_START_DEVICE;
    if (!m_pPlaybackEng)
        return TRVAE_FAILURE;
    m_pPlaybackEng->SetPullListener(listener);
    return TRVAE_SUCCESS;
}

// Collects dwLen bytes of PCM from each started channel. The caller's two arrays need room for
// MAX_PLAYBACK_CHANNEL_NUM entries. The table stays locked throughout, so packets and channel
// changes wait until the collection is done. If one channel fails the call ends there, and
// dwChannelNum counts the sources already filled.
AeResult CTrvAudioEngineImpl::GetSource(BYTE** pSrc, DWORD dwLen, CTrvAeMediaBlock** pMediaBlock, DWORD& dwChannelNum)
{
    dwChannelNum = 0;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    for (CTrvAePlaybackChannel* p : m_pPlaybackChannel) {
        if (!p || p->GetState() != AUDIO_CHANNEL_START)
            continue;
        // The channel first prepares enough PCM for the request; only then is there something for
        // GetRawData to return.
        AeResult rv = p->PrepareRawData(dwLen);
        if (rv == TRVAE_SUCCESS) {
            pSrc[dwChannelNum] = nullptr;
            pMediaBlock[dwChannelNum] = nullptr;
            rv = p->GetRawData(pSrc[dwChannelNum], dwLen, pMediaBlock[dwChannelNum]);
        }
        if (rv != TRVAE_SUCCESS) {
            TRVAE_ASSERT_TEXT("rv== TRVAE_SUCCESS");
            return rv;
        }
        // Advancing only when data came back keeps the arrays free of gaps. If the second of three
        // started channels has nothing, its entry 1 is reused by the third and the count ends at
        // 2.
        if (pSrc[dwChannelNum])
            ++dwChannelNum;
    }
    return TRVAE_SUCCESS;
}

// Derives the frame length in milliseconds from the codec of the first started channel and keeps
// it within 20 to 30. A packet of 480 samples at 16000 Hz gives 480 * 1000 / 16000 = 30; 160
// samples at 16000 Hz give 10, raised to 20. With no started channel, or a zero rate, the answer
// is 20.
DWORD CTrvAudioEngineImpl::GetFrameInterval()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    DWORD interval = 20;
    for (CTrvAePlaybackChannel* p : m_pPlaybackChannel) {
        if (!p || p->GetState() != AUDIO_CHANNEL_START)
            continue;
        const tagTrvAECodecInst* row = p->GetCodecType();
        if (row->plfreq != 0)
            interval = static_cast<DWORD>(row->pacsize * 1000 / row->plfreq);
        break;
    }
    if (interval < 20)
        interval = 20;
    if (interval > 30)
        interval = 30;
    return interval;
}

AeResult CTrvAudioEngineImpl::AlignSourceList()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    for (CTrvAePlaybackChannel* p : m_pPlaybackChannel)
        if (p && p->GetState() == AUDIO_CHANNEL_START)
            p->AlignSrcList();
    return TRVAE_SUCCESS;
}

// Static so that it can serve as the jitter buffer's plain function callback; pEngine is the
// engine pointer given to SetClock. It reads an atomic and takes no lock, so it can be called from
// code that already holds the channel mutex.
uint32_t CTrvAudioEngineImpl::PullClock(void* pEngine)
{
    return static_cast<CTrvAudioEngineImpl*>(pEngine)->m_dwPullClockMs.load();
}

// ---- reports ----

int CTrvAudioEngineImpl::SetErrorMessage(int errCode, const char* errorMessage, int channelID)
{
    // The sink is called with this mutex held. The callback may call GetLastError from the same
    // thread, as the mutex is recursive, but other threads that need it wait until the callback
    // returns, so a sink should be quick.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
    m_iLastErrorCode = errCode;
    if (m_pAESink)
        m_pAESink->OnError(errCode, errorMessage, channelID);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetLastError()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
    return m_iLastErrorCode;
}

// Passes a quality report on to the sink with -1 as the channel, under the same mutex as the error
// callbacks. Without a sink the report is dropped and the call still succeeds.
int CTrvAudioEngineImpl::SetQosInfo(TRVAE_QosType type, void* pParam)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
    if (m_pQosSink)
        m_pQosSink->OnQosReport(type, pParam, -1);
    return TRVAE_SUCCESS;
}

// The control exists only after a microphone has been set. Before that the request is ignored with
// success, and GetMicVolume likewise leaves its output as the caller had it.
int CTrvAudioEngineImpl::AdjustMicVolume(DWORD volume)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
    if (m_pMicVolumeCtrl)
        m_pMicVolumeCtrl->SetVolume(volume, TRVAE_VOL_APPLICATION);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetMicVolume(DWORD& volume)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
    if (m_pMicVolumeCtrl)
        volume = m_pMicVolumeCtrl->GetVolume(TRVAE_VOL_APPLICATION);
    return TRVAE_SUCCESS;
}

// A negative volume turns into a huge unsigned number, for example -1 into 4294967295, and is then
// refused by the upper limit in SetSpeakerDVolumeScale. No separate test for negative values is
// needed.
int CTrvAudioEngineImpl::AdjustDSpeakerVolume(int volume)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_ErrorMutex);
    return SetSpeakerDVolumeScale(static_cast<unsigned int>(volume));
}

// ---- processing controls ----

void CTrvAudioEngineImpl::SetModuleValue(int type, int para, int place, int32_t value)
{
    // Without an AQE the value is silently dropped. The processing setters built on this therefore
    // succeed before Init but have no effect, and such settings have to be made after it.
    if (m_pAQE)
        m_pAQE->SetModulePara(static_cast<ModuleType>(type), static_cast<ParaType>(para),
                              static_cast<PlaceType>(place), &value);
}

// GetModulePara hands back a pointer to the value instead of the value itself. A null pointer
// counts as a failure even if the call reports success, and on failure the output is left
// unchanged.
int CTrvAudioEngineImpl::GetModuleValue(int type, int para, int place, int32_t& value)
{
    void* p = nullptr;
    if (!m_pAQE || m_pAQE->GetModulePara(static_cast<ModuleType>(type), static_cast<ParaType>(para),
                                         static_cast<PlaceType>(place), p) != 0 ||
        !p)
        return TRVAE_FAILURE;
    // Copied bytewise because p is untyped and nothing here vouches for its alignment.
    std::memcpy(&value, p, sizeof(value));
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::SetECStatus(BOOL enable, TRV_ECmode mode)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetECStatus,enable = " << enable << ",mode = " << (int)mode);
    SetModuleValue(AEC, STATUS, IN_AEC, enable);
    SetModuleValue(AEC, LEVEL, IN_AEC, mode);
    return TRVAE_SUCCESS;
}

// Reads an on/off state and a level for one module at one place. Both outputs are zeroed first, so
// a failed status read yields off and 0. If only the level read fails, the status already read is
// kept along with the failure code.
int CTrvAudioEngineImpl::GetStatusAndLevel(int type, int place, BOOL& enabled, int32_t& level, int failCode,
                                           const char* statusFail, const char* levelFail)
{
    int32_t status = 0;
    enabled = 0;
    level = 0;
    if (GetModuleValue(type, STATUS, place, status) != 0) {
        CM_ERROR_TRACE(statusFail << " this=" << (const void*)this);
        return failCode;
    }
    enabled = status;
    if (GetModuleValue(type, LEVEL, place, level) != 0) {
        level = 0;
        CM_ERROR_TRACE(levelFail << " this=" << (const void*)this);
        return failCode;
    }
    return TRVAE_SUCCESS;
}

// Without an AQE this returns success and leaves both outputs untouched, so callers should
// initialise them. On a failed read the mode is still written, as the zero that GetStatusAndLevel
// leaves. GetNSStatus follows the same pattern.
int CTrvAudioEngineImpl::GetECStatus(BOOL& enabled, TRV_ECmode& mode)
{
    if (!m_pAQE)
        return TRVAE_SUCCESS;
    int32_t level = 0;
    const int rv = GetStatusAndLevel(AEC, IN_AEC, enabled, level, TRVAE_ERROR_GET_EC,
                                     "CTrvAudioEngineImpl::GetECStatus failed to get enable status",
                                     "CTrvAudioEngineImpl::GetECStatus failed to get mode");
    mode = static_cast<TRV_ECmode>(level);
    return rv;
}

int CTrvAudioEngineImpl::SetNSStatus(BOOL enable, TRV_NSLevel level)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetNSStatus,enable = " << enable << ",level = " << (int)level);
    // The enum may have been cast from any number, so the range test is done on a plain int before
    // anything reaches the AQE. A refused level leaves the on/off state unchanged too.
    const int nLevel = static_cast<int>(level);
    if (nLevel < TRVAE_NS_NONE || nLevel > TRVAE_NS_HIGH)
        return ReportBadChannel(TRVAE_ERROR_OUT_OF_RANGE, -1, "(level >=TRVAE_NS_NONE)&&(level <=TRVAE_NS_HIGH)");
    SetModuleValue(NR, STATUS, PRE_PROC_AFTER_AEC, enable);
    SetModuleValue(NR, LEVEL, PRE_PROC_AFTER_AEC, nLevel);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetNSStatus(BOOL& enabled, TRV_NSLevel& level)
{
    if (!m_pAQE)
        return TRVAE_SUCCESS;
    int32_t value = 0;
    const int rv = GetStatusAndLevel(NR, PRE_PROC_AFTER_AEC, enabled, value, TRVAE_ERROR_GET_NS,
                                     "CTrvAudioEngineImpl::GetNSStatus() failed to get enable status",
                                     "CTrvAudioEngineImpl::GetNSStatus() failed to get level");
    level = static_cast<TRV_NSLevel>(value);
    return rv;
}

// The mode selects which of two separate modules is switched; turning one on does not turn the
// other off. A mode other than these two is ignored with success, whereas GetMicAGCStatus answers
// it with an error.
int CTrvAudioEngineImpl::SetMicAGCStatus(BOOL enable, TRV_AGCMode mode)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetMicAGCStatus,enable = " << enable << ",mode = " << (int)mode);
    if (mode == TRVAE_AGC_ANALOG)
        SetModuleValue(AAGC, STATUS, PRE_PROC_AFTER_AEC, enable);
    else if (mode == TRVAE_AGC_DIGITAL)
        SetModuleValue(DAGC, STATUS, PRE_PROC_AFTER_AEC, enable);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetMicAGCStatus(BOOL& enabled, TRV_AGCMode mode)
{
    if (!m_pAQE)
        return TRVAE_SUCCESS;
    int32_t status = 0;
    // Starts as a failure, so an unknown mode falls into the error branch without a test of its
    // own.
    int rv = TRVAE_FAILURE;
    if (mode == TRVAE_AGC_ANALOG)
        rv = GetModuleValue(AAGC, STATUS, PRE_PROC_AFTER_AEC, status);
    else if (mode == TRVAE_AGC_DIGITAL)
        rv = GetModuleValue(DAGC, STATUS, PRE_PROC_AFTER_AEC, status);
    if (rv != 0) {
        enabled = 0;
        CM_ERROR_TRACE("CTrvAudioEngineImpl::GetMicAGCStatus() failed this=" << (const void*)this);
        return TRVAE_ERROR_GET_MIC_AGC;
    }
    enabled = status;
    return TRVAE_SUCCESS;
}

// Uses the same digital gain module as the microphone, but at the place where playback is
// processed, so the two states are independent. Its level at this place holds the speaker scale.
int CTrvAudioEngineImpl::SetSpeakerAGCStatus(BOOL enable)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetSpeakerAGCStatus,enable = " << enable);
    SetModuleValue(DAGC, STATUS, POST_PROC_BEFORE_AEC, enable);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetSpeakerAGCStatus(BOOL& enabled)
{
    if (!m_pAQE)
        return TRVAE_SUCCESS;
    int32_t status = 0;
    if (GetModuleValue(DAGC, STATUS, POST_PROC_BEFORE_AEC, status) != 0) {
        enabled = 0;
        CM_ERROR_TRACE("CTrvAudioEngineImpl::GetSpeakerAGCStatus() failed this=" << (const void*)this);
        return TRVAE_ERROR_GET_SPEAKER_AGC;
    }
    enabled = status;
    return TRVAE_SUCCESS;
}

// Stores the scale, 0 to 300, as the level of the playback gain module; 301 is reported as out of
// range. It only sets the level, and the module's on/off state belongs to SetSpeakerAGCStatus.
int CTrvAudioEngineImpl::SetSpeakerDVolumeScale(unsigned int volumeScale)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetSpeakerVolumeScale,volume = " << volumeScale);
    if (volumeScale > kMaxSpeakerScale)
        return ReportBadChannel(TRVAE_ERROR_OUT_OF_RANGE, -1, "volumeScale <= 300");
    SetModuleValue(DAGC, LEVEL, POST_PROC_BEFORE_AEC, static_cast<int32_t>(volumeScale));
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetSpeakerDVolumeScale(unsigned int& volumeScale)
{
    if (!m_pAQE)
        return TRVAE_SUCCESS;
    int32_t value = 0;
    if (GetModuleValue(DAGC, LEVEL, POST_PROC_BEFORE_AEC, value) != 0) {
        // Lies far outside the 0 to 300 that the setter accepts, so a failed read cannot be
        // mistaken for a real scale.
        volumeScale = 0xFFFFFFFFu;
        CM_ERROR_TRACE("CTrvAudioEngineImpl::GetSpeakerVolumeScale() failed this=" << (const void*)this);
        return TRVAE_ERROR_GET_SPEAKER_SCALE;
    }
    volumeScale = static_cast<unsigned int>(value);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::SetVADStatus(int channel, bool enable, int level)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetVADStatus, channel:" << channel << ", enable = " << enable
                                                                    << ",level = " << level);
    // A wrong ID gives a plain failure and is not reported to the sink, unlike in most other
    // channel calls.
    if (GetRecordChannelSeq(channel) < 0)
        return TRVAE_FAILURE;
    // The channel's refusal is the caller's answer.
    return m_pRecordChannel[0] ? m_pRecordChannel[0]->SetVadStatus(enable ? 1 : 0, level) : TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetVADStatus(int channel, bool& enabled, int& level)
{
    if (GetRecordChannelSeq(channel) < 0)
        return TRVAE_FAILURE;
    // Stays 0 when there is no record channel, so the caller gets "disabled" with success, and
    // level keeps the caller's value.
    BOOL flag = 0;
    if (m_pRecordChannel[0])
        m_pRecordChannel[0]->GetVadStatus(flag, level);
    enabled = flag == 1;
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::GetVADStatus,channel = " << channel << ", enabled=" << enabled);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::EnableDropSeconds(int channelID, int nMilSec, BOOL bEnable)
{
    // Here an empty slot is a failure, while SetVADStatus treats it as success. Callers can thus
    // tell that the setting did not take hold.
    if (GetRecordChannelSeq(channelID) < 0 || !m_pRecordChannel[0])
        return TRVAE_FAILURE;
    return m_pRecordChannel[0]->EnableDropSeconds(nMilSec, bEnable);
}

int CTrvAudioEngineImpl::GetDropSeconds(int channelID, int& nMilSec, BOOL& bEnable)
{
    if (GetRecordChannelSeq(channelID) < 0 || !m_pRecordChannel[0])
        return TRVAE_FAILURE;
    return m_pRecordChannel[0]->GetDropSeconds(nMilSec, bEnable);
}

// Applies to the existing record channel only. With an empty slot the call succeeds but the choice
// is not kept for a channel created later.
int CTrvAudioEngineImpl::EnableRedCoding(int channelID, BOOL enable)
{
    if (GetRecordChannelSeq(channelID) < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channelID, "(iSeq!= 0xFFFFFFFF)");
    if (m_pRecordChannel[0])
        m_pRecordChannel[0]->EnableRedFeature(enable);
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::SetSendCodec(int channel, const tagTrvAECodecInst& codec)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetSendCodec,channel = " << channel << ",codec payload type = "
                                                                     << (int)codec.pltype);
    if (GetRecordChannelSeq(channel) < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, -1, "(iSeq != 0xFFFFFFFF)");
    // The channel's refusal (10021 while started) is the caller's answer.
    return m_pRecordChannel[0] ? m_pRecordChannel[0]->SetSendCodec(codec) : TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetSendCodec(int channel, tagTrvAECodecInst& codec)
{
    if (GetRecordChannelSeq(channel) < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channel, "(iSeq != 0xFFFFFFFF)");
    if (m_pRecordChannel[0])
        m_pRecordChannel[0]->GetSendCodec(codec);
    return TRVAE_SUCCESS;
}

// Only the sender's uplink report has an effect, and pParam must then point to a
// TRVAE_QOS_NETWORK_PARAM, since the cast cannot check it. The receiver type is accepted quietly,
// other types leave a warning, and the call returns success in each case.
int CTrvAudioEngineImpl::SetQosOption(TRVAE_QosType type, void* pParam, int)
{
    if (!pParam)
        return TRVAE_SUCCESS;
    if (type == TRVAE_QOS_SENDER_UPLINK_NETWORK) {
        if (m_pRecordChannel[0])
            m_pRecordChannel[0]->SetSenderNetWorkSatus(static_cast<const TRVAE_QOS_NETWORK_PARAM*>(pParam));
    } else if (type != TRVAE_QOS_RECEIVER_NETWORK) {
        CM_WARNING_TRACE("CTrvAudioEngineImpl::SetQosOption, Unknown type = " << (int)type
                                                                             << " this=" << (const void*)this);
    }
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetQosOption(TRVAE_QosType, void*&, int)
{
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetNumberOfCodecs()
{
    uint32_t ulNum = 0;
    TrvAEGetSupportedCodecNum(ulNum);
    return static_cast<int>(ulNum);
}

// The result of the table lookup is not passed on and the call returns success, so callers should
// keep index below GetNumberOfCodecs.
int CTrvAudioEngineImpl::GetCodec(int index, tagTrvAECodecInst& codec)
{
    // A negative index is past the table's end, like any other outside it.
    EnumerateTrvAECodec(codec, index < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(index));
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::SetEncryptor(int channelID, ITrvAe_Encryptor* pEncryptor)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetEncryptor,channelId = " << channelID << ", encryptor = "
                                                                       << (const void*)pEncryptor);
    // The ID alone decides between the playback and the record side, as their ranges do not
    // overlap. Either way the channel must exist and must not be started: stop it, set the cipher,
    // then start it again.
    const int seq = GetPlaybackChannelSeq(channelID);
    if (seq >= 0) {
        // Locked: InputRtpData starts an unstarted channel itself and then
        // reads the cipher, and packets may be fed from the pull thread, so a
        // swap of the cipher on another thread waits for the packet in hand.
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
        CTrvAePlaybackChannel* p = m_pPlaybackChannel[seq];
        if (!p)
            return TRVAE_ERROR_BAD_CHANNEL;
        if (p->GetState() == AUDIO_CHANNEL_START)
            return TRVAE_ERROR_CHANNEL_STARTED;
        p->SetEncryptor(pEncryptor);
        return TRVAE_SUCCESS;
    }
    if (GetRecordChannelSeq(channelID) < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channelID, "(iSeq!= 0xFFFFFFFF)");
    CTrvAeRecordChannel* r = m_pRecordChannel[0];
    if (!r)
        return TRVAE_ERROR_BAD_CHANNEL;
    if (r->GetState() == AUDIO_CHANNEL_START)
        return TRVAE_ERROR_CHANNEL_STARTED;
    r->SetEncryptor(pEncryptor);
    return TRVAE_SUCCESS;
}

// Installs or removes an application's audio hook at one of four points. The two per-channel
// points go to the channel, the mixed one to the mixer and the one before the AQE to the AQE
// itself. Hooks in the mixer and the AQE end with TearDown and must be set again after the next
// Init.
int CTrvAudioEngineImpl::SetExternalMediaProcessing(TRVAE_ProcessingTypes type, int channelID, bool enable,
                                                    ITrvMediaProcess* proccessObject)
{
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetExternalMediaProcessing,type = " << (int)type << ",channelId = "
                                                                                 << channelID << ",enable = " << enable);
    switch (type) {
    case TRVAE_PLAYBACK_PER_CHANNEL: {
        const int seq = GetPlaybackChannelSeq(channelID);
        if (seq < 0)
            return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channelID, "(iSeq != 0xFFFFFFFF)");
        // Locked as in SetEncryptor: a channel started by an incoming packet
        // runs the media hook on the pull thread.
        CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
        CTrvAePlaybackChannel* p = m_pPlaybackChannel[seq];
        if (!p)
            return TRVAE_ERROR_BAD_CHANNEL;
        if (p->GetState() == AUDIO_CHANNEL_START)
            return TRVAE_ERROR_CHANNEL_STARTED;
        p->SetMediaProcess(enable ? 1 : 0, proccessObject);
        return TRVAE_SUCCESS;
    }
    case TRVAE_PLAYBACK_ALL_CHANNELS_MIXED:
        // The channel ID has no meaning for the mix and is not looked at. Before Init there is no
        // mixer, and the request is dropped with success.
        if (m_pVoiceMixer)
            m_pVoiceMixer->SetMediaProcess(enable ? 1 : 0, proccessObject);
        return TRVAE_SUCCESS;
    case TRVAE_RECORD_BEFORE_AQE:
        if (m_pAQE) {
            // Removal finds the hook by the object and its place, so disabling needs the same
            // proccessObject that was enabled. The channel ID is used only when adding.
            if (enable)
                m_pAQE->SetSinkMediaProcess(channelID, proccessObject, SA, PRE_PROC_BEFORE_AEC, TRUE);
            else
                m_pAQE->RemoveMediaProcess(proccessObject, SA, PRE_PROC_BEFORE_AEC, TRUE);
        }
        return TRVAE_SUCCESS;
    case TRVAE_RECORD_BEFORE_ENCODER:
        if (GetRecordChannelSeq(channelID) < 0)
            return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, channelID, "(index!= 0xFFFFFFFF)");
        if (m_pRecordChannel[0])
            m_pRecordChannel[0]->SetExternalMediaProcess(enable ? 1 : 0, proccessObject);
        return TRVAE_SUCCESS;
    default:
        CM_ERROR_TRACE("CTrvAudioEngineImpl::SetExternalMediaProcessing,invalid value = " << (int)type
                                                                                         << " this=" << (const void*)this);
        return TRVAE_ERROR_OUT_OF_RANGE;
    }
}

int CTrvAudioEngineImpl::SetWriteDebugInfo(BOOL enable)
{
    // Stored before the AQE test on purpose of order: a call before Init returns
    // TRVAE_ERROR_MISSING, yet the value is kept and Init applies it.
    m_bSetWriteDebugInfo = enable;
    if (!m_pAQE) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CTrvAudioEngineImpl::SetWriteDebugInfo, m_pAQE:" << (const void*)m_pAQE
                                                                                              << " this=" << (const void*)this);
        return TRVAE_ERROR_MISSING;
    }
    TRVAE_ENGINE_TRACE("CTrvAudioEngineImpl::SetWriteDebugInfo, m_pAQE:" << (const void*)m_pAQE << ", enable:" << enable);
    m_pAQE->SetWriteDebugInfo(enable);
    return TRVAE_SUCCESS;
}

// Adds the channel's buffering to the AQE's playback delay: 120 ms in the channel and 40 ms in the
// AQE give 160. With a valid ID but an empty slot the answer is the AQE part alone. A channel that
// is not started is an error and leaves 0.
int CTrvAudioEngineImpl::GetCurrentPlaybackDelay(int channelID, uint32_t& lDelayMs)
{
    lDelayMs = 0;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_PlaybackChannelMutex);
    const int seq = GetPlaybackChannelSeq(channelID);
    if (seq < 0)
        return ReportBadChannel(TRVAE_ERROR_BAD_CHANNEL, -1, "(iSeq!= 0xFFFFFFFF)");
    if (CTrvAePlaybackChannel* p = m_pPlaybackChannel[seq]) {
        if (p->GetState() != AUDIO_CHANNEL_START)
            return TRVAE_ERROR_CHANNEL_STATE;
        lDelayMs = p->GetChannelDelay();
    }
    if (m_pAQE)
        lDelayMs += static_cast<uint32_t>(m_pAQE->GetPlaybackDelay());
    return TRVAE_SUCCESS;
}

// Without an AQE the output is not written although the call succeeds; the two speech level
// getters below do the same. Callers should set a starting value.
int CTrvAudioEngineImpl::GetCurrentCaptureDelay(int, uint32_t& lDelayMs)
{
    if (m_pAQE)
        lDelayMs = static_cast<uint32_t>(m_pAQE->GetCaptureDelay());
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetInputSpeechLevel(unsigned int& level)
{
    if (m_pAQE)
        level = static_cast<unsigned int>(m_pAQE->GetInputLevel());
    return TRVAE_SUCCESS;
}

int CTrvAudioEngineImpl::GetOutputSpeechLevel(unsigned int& level)
{
    if (m_pAQE)
        level = static_cast<unsigned int>(m_pAQE->GetOutputLevel());
    return TRVAE_SUCCESS;
}

// On input length is the size of the buffer, on output the number of characters written. Five
// bytes are enough for "1.1.0", and no terminating zero is added, so the caller must go by the
// returned length or terminate the text. A null or shorter buffer sets length to 0 and reports an
// error.
int CTrvAudioEngineImpl::GetVersion(char* version, unsigned int& length)
{
    if (version && length > 4) {
        memcpy_s(version, length, kVersion, kVersionLen);
        length = kVersionLen;
        return TRVAE_SUCCESS;
    }
    length = 0;
    SetErrorMessage(TRVAE_ERROR_BUFFER_TOO_SMALL, "Buffer size too small", -1);
    return TRVAE_ERROR_BUFFER_TOO_SMALL;
}

// ---- entry points ----

namespace {

// Common factory behind both entry points. The output is nulled first, so a refused device mode or
// a failed allocation leaves no stray pointer. The instance is counted only once it exists. The
// caller still has to call Init and later DeleteAudioEngineInst.
int NewEngine(ITrvAudioEngine** audioEngine, int deviceMode)
{
    CM_ASSERTE_RETURN(audioEngine, TRVAE_ERROR_MISSING);
    *audioEngine = nullptr;
    if (deviceMode != TRVAE_DEVICE_MODE_SYSTEM && deviceMode != TRVAE_DEVICE_MODE_NONE)
        return TRVAE_ERROR_MISSING;
    *audioEngine = new (std::nothrow) CTrvAudioEngineImpl(deviceMode);
    TRVAE_ASSERTE_RETURN_NAMED(*audioEngine, "audioEngine", TRVAE_ERROR_MISSING);
    g_AEInstNum.fetch_add(1);
    return TRVAE_SUCCESS;
}

}  // namespace

int CreateAudioEngineInstEx(ITrvAudioEngine** audioEngine, int deviceMode)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "create an AudioEngine");
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CreateAudioEngineInstEx, device mode " << deviceMode);
    return NewEngine(audioEngine, deviceMode);
}

int CreateAudioEngineInst(ITrvAudioEngine** audioEngine)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "create an AudioEngine");
    return NewEngine(audioEngine, TRVAE_DEVICE_MODE_SYSTEM);
}

// Deletes the engine and, with the last one, the thread manager that Init may have made. The
// delete has to come first, because the destructor still stops the engine's workers.
int DeleteAudioEngineInst(ITrvAudioEngine* audioEngine)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "destroy an AudioEngine");
    const bool bHadEngine = audioEngine != nullptr;
    delete audioEngine;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "destroy an AudioEngine, g_AEInstNum:" << g_AEInstNum.load()
                                         << ", g_bNeedCallCleanup:" << (int)g_bNeedCallCleanup.load());
    // A null pointer made nothing, so nothing is counted down.
    if (!bHadEngine)
        return TRVAE_SUCCESS;
    int32_t nCount = g_AEInstNum.load();
    // Lowers the count without ever going below zero, even when engines are deleted on several
    // threads at once. A failed exchange reloads nCount, so the loop tries again with the current
    // value.
    while (nCount > 0 && !g_AEInstNum.compare_exchange_weak(nCount, nCount - 1)) {
    }
    // After a successful exchange nCount still holds the value from before, so 1 means that this
    // was the last engine. With two engines alive it is 2, and the thread manager stays.
    if (nCount <= 1 && g_bNeedCallCleanup.load() && g_bHasLoadThreadManager.load())
        CCmThreadManager::CleanupOnlyOne();
    return TRVAE_SUCCESS;
}
