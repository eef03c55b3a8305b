/*
 * Keeps a queue of 16-bit sound blocks between the side that delivers them and the side that pulls
 * them. OnPlaybackData fits a block to the device's channel count and appends it; OnNeedData asks
 * the quality engine for more while the queue is short, then copies out the bytes wanted or gives
 * silence. GetPlayBackRawData pulls along the same path without needing a driver. m_Mutex guards
 * the list and the processing hook, m_lDelay counts the unread bytes in the list, and m_bPulling
 * keeps pulls from overlapping. With a driver, SetDevice has to succeed before StartRender, and
 * StopRender shuts out new blocks before it empties the queue.
 */
#include "audio/device/TrvAeAudioPlayback.h"

#include <cstring>

#include "audio/engine/TrvAeTrace.h"

namespace {
int16_t SampleAt(const BYTE* p, size_t i)
{
    int16_t s;
    // Copied bytewise because a block's read pointer need not be aligned for a 16-bit load.
    std::memcpy(&s, p + 2 * i, 2);
    return s;
}

// A block of the unread 16-bit samples of pBlock for a device of `channels`:
// for one channel each pair of samples averaged, for more each sample
// repeated on every channel. Written straight into the new block.
CTrvAeMediaBlock* AdaptChannels(CTrvAeMediaBlock* pBlock, int channels)
{
    // Whole samples only: an odd last byte is left out, and for one channel an odd last sample
    // too. 1920 unread bytes of stereo are 960 samples, giving 480 samples or 960 bytes for a mono
    // device; 960 bytes of mono give 1920 for a stereo one.
    const size_t in = pBlock->GetLeftLength() / 2;
    const size_t out = channels == 1 ? in / 2 : in * static_cast<size_t>(channels);
    const DWORD bytes = static_cast<DWORD>(out * 2);
    // With nothing to convert the block is still made, with room for one sample, and returned
    // unfilled. OnNeedData discards such an empty block when it reaches the head of the queue.
    CTrvAeMediaBlock* pOut = new CTrvAeMediaBlock(bytes ? bytes : 2);
    if (!bytes || !pOut->GetWritePtr())
        return pOut;
    const BYTE* src = pBlock->GetReadPtr();
    int16_t* dst = reinterpret_cast<int16_t*>(pOut->GetWritePtr());
    if (channels == 1) {
        // The sum is formed in int, so two samples of 32767 add to 65534 and halve to 32767
        // without wrapping. The division rounds toward zero: -3 and 0 give -1.
        for (size_t i = 0; i < out; ++i)
            dst[i] = static_cast<int16_t>((SampleAt(src, 2 * i) + SampleAt(src, 2 * i + 1)) / 2);
    } else {
        for (size_t i = 0; i < in; ++i) {
            const int16_t x = SampleAt(src, i);
            for (int c = 0; c < channels; ++c)
                *dst++ = x;
        }
    }
    // The samples were stored through a raw pointer, so the block has to be told how many bytes it
    // now holds.
    pOut->AdvanceWritePtr(bytes);
    return pOut;
}

void ZeroFormat(TRVWAVEFORMAT& f)
{
    std::memset(&f, 0, sizeof(f));
}
}  // namespace

// Without a driver, whether by choice or because its creation failed, the object still serves
// GetPlayBackRawData, while SetDevice refuses. The zeroed format is what later tells
// GetPlayBackRawData that no format has been chosen. The interval of 960 bytes, 10 ms of 48 kHz
// mono, stands until a pull sets another.
CTrvAeAudioPlayback::CTrvAeAudioPlayback(bool bWithDriver)
    : m_pAudioPlaybackPlatform(nullptr),
      m_bDeviceSet(false),
      m_bStarted(false),
      m_lDelay(0),
      m_nodes(64),
      m_PlaybackMediaList(CTrvAeNodeAllocator<CTrvAeMediaBlock*>(&m_nodes)),
      m_pPlayProcess(nullptr),
      m_pAQE(nullptr),
      m_nInterval(960),
      m_bPulling(false),
      m_nDropped(0),
      m_pPullListener(nullptr)
{
    CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::CTrvAeAudioPlayback new instance");
    ZeroFormat(m_format);
    if (bWithDriver && TrvAeCreatePlaybackPlatform(&m_pAudioPlaybackPlatform) != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::CTrvAeAudioPlayback TrvAeCreatePlaybackPlatform erro");
        m_pAudioPlaybackPlatform = nullptr;
    }
    if (m_pAudioPlaybackPlatform)
        m_pAudioPlaybackPlatform->SetSink(this);
}

// The driver is stopped before the queue goes and is destroyed last, since it holds this object as
// its sink. The queue is released here as well because StopRender returns early, before emptying
// it, when there is no driver.
CTrvAeAudioPlayback::~CTrvAeAudioPlayback()
{
    CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::~CTrvAeAudioPlayback delete instance");
    if (m_bStarted)
        StopRender();
    CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::~CTrvAeAudioPlayback release media list");
    ReleaseQueue();
    if (m_pAudioPlaybackPlatform) {
        TrvAeDestroyPlaybackPlatform(m_pAudioPlaybackPlatform);
        m_pAudioPlaybackPlatform = nullptr;
    }
}

// Gives back the queue's reference on the blocks and zeroes the byte count under the same lock, so
// that no pull sees a count without its blocks.
void CTrvAeAudioPlayback::ReleaseQueue()
{
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    for (CTrvAeMediaBlock* pBlock : m_PlaybackMediaList)
        pBlock->Release();
    m_PlaybackMediaList.clear();
    m_lDelay = 0;
}

// The engine is neither owned nor referenced here, and pulls read the pointer without a lock. Set
// it before pulling starts and keep the engine alive while pulls can run.
int CTrvAeAudioPlayback::SetAQE(ITrvAeAQEBase* pAQE)
{
    m_pAQE = pAQE;
    return 0;
}

long CTrvAeAudioPlayback::GetPlaybackStatus(CAPTUREPLAYBACKSTATUS& status)
{
    status = m_bStarted ? TRVStarted : TRVNOTStarted;
    CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::GetPlaybackStatus status = " << status);
    return 0;
}

// One hook is held whatever the type, which is only traced; disabling clears it whichever object
// is passed. The lock matches the one under which OnNeedData reads the pointer.
int CTrvAeAudioPlayback::SetExternalMediaProcess(TRVAE_ProcessingTypes type, bool enable,
                                                 ITrvMediaProcess* proccessObject)
{
    CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::SetExternalMediaProcessing,type = " << type << ",enable = " << enable);
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    m_pPlayProcess = enable ? proccessObject : nullptr;
    return 0;
}

// Returns -1 for a null block or while not started, and 0 otherwise, so 0 does not prove that the
// block was queued: it may have been dropped.
int CTrvAeAudioPlayback::OnPlaybackData(CTrvAeMediaBlock* pMediaBlock)
{
    if (!pMediaBlock || !m_bStarted) {
        if (TrvAeTraceLevel() >= 100) {
            CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnPlaybackData not started or  pMediaBlock null");
            if (pMediaBlock)
                CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnPlaybackData not started datalength = "
                                   << pMediaBlock->GetLeftLength());
        }
        return -1;
    }
    const DWORD length = pMediaBlock->GetLeftLength();
    // Both values are read once, without the queue lock, so the two tests and the trace below
    // agree with one another even if a pull changes them meanwhile.
    const int32_t delay = m_lDelay.load();
    const int32_t interval = m_nInterval.load();
    if (TrvAeTraceLevel() >= 100)
        CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnPlaybackData receive length =  " << length << "m_lDelay = "
                                                                                    << delay);
    // Bounds of the queue: above 5 pulls' worth every block is dropped, from
    // 4 pulls' worth every block quieter than -60 dB.
    const bool overflow = static_cast<int64_t>(delay) > 5LL * interval;
    // The level is in hundredths of a decibel: -6500 means -65 dB and counts as quiet, -6000 does
    // not. With pulls of 960 bytes, quiet blocks go from 3840 queued bytes on and all blocks above
    // 4800, so silence is shed first and the delay shrinks with little audible loss.
    const float energy = pMediaBlock->GetProperty()->dwEnerge;
    const bool quiet = static_cast<int64_t>(delay) >= 4LL * interval && energy / 100.0 < -60.0;
    if (overflow || quiet) {
        ++m_nDropped;
        if (TrvAeTraceLevel() >= 0) {
            if (overflow)
                CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnPlaybackData receive length =  "
                                   << length << "droped" << "m_lDelay = " << delay);
            else
                CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnPlaybackData receive length =  "
                                   << length << "droped" << "m_lDelay = " << delay
                                   << "pMediaBlock->GetProperty()->dwEnerge = " << energy);
        }
        return 0;
    }
    const int channels = m_format.nChannels;
    CTrvAeMediaBlock* pQueued = nullptr;
    if (pMediaBlock->GetWaveFormat()->nChannels == channels) {
        // A block that already fits is queued itself, not copied, so OnNeedData later moves the
        // read pointer of the very block the caller passed.
        pQueued = pMediaBlock;
    } else if (channels >= 1 && channels <= 8) {
        pQueued = AdaptChannels(pMediaBlock, channels);
    } else {
        // Reached when the device's channel count is outside 1 to 8, for instance 0 before a
        // format is set; the block is ignored without being counted as dropped.
        return 0;
    }
    // The queue's own reference, given back when OnNeedData removes the block or ReleaseQueue
    // clears the list.
    pQueued->AddRef();
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    m_PlaybackMediaList.push_back(pQueued);
    // Counted from the adapted block, in device bytes, because pulls are measured in those. The
    // count changes under the same lock as the list, which keeps it equal to the unread bytes
    // queued.
    m_lDelay += static_cast<int32_t>(pQueued->GetLeftLength());
    return 0;
}

// Waits for a notification in progress, so once this returns the former listener is no longer
// called and may be destroyed.
void CTrvAeAudioPlayback::SetPullListener(ITrvAePullListener* pListener)
{
    std::lock_guard<std::mutex> lock(m_ListenerMutex);
    m_pPullListener = pListener;
}

// The listener runs with m_ListenerMutex held. It must not call SetPullListener from OnBeforePull,
// as this mutex cannot be locked twice by one thread.
void CTrvAeAudioPlayback::NotifyPull()
{
    std::lock_guard<std::mutex> lock(m_ListenerMutex);
    if (m_pPullListener)
        m_pPullListener->OnBeforePull();
}

// Returns nLen when the buffer was filled from the queue, and 0 when it holds silence or the
// arguments were unusable. The listener is told first, even of a pull that is then turned away.
int CTrvAeAudioPlayback::OnNeedData(unsigned char* pData, int nLen)
{
    NotifyPull();
    if (!pData || nLen <= 0)
        return 0;
    // One puller at a time: a second one gets silence and leaves the queue
    // and the quality engine alone.
    bool expected = false;
    if (!m_bPulling.compare_exchange_strong(expected, true)) {
        CM_WARNING_TRACE_THIS("CTrvAeAudioPlayback::OnNeedData another pull is running, nLen = " << nLen);
        std::memset(pData, 0, static_cast<size_t>(nLen));
        return 0;
    }
    // Clears the flag on every way out. The queue guard is declared later and so destroyed
    // earlier, which means the mutex is free before another pull can get in.
    struct PullFlag
    {
        std::atomic<bool>& flag;
        ~PullFlag() { flag = false; }
    } pulling{m_bPulling};

    // Works out how many 10 ms requests cover the pull, rounded up: for 48 kHz 16-bit mono, 960
    // bytes give 960000 / 960000 = 1, and 1000 bytes give 2. A zero byte rate, before a format is
    // set, leaves one request.
    const uint32_t divisor = m_format.nAvgBytesPerSec * 10u;
    uint32_t times = 1;
    if (divisor != 0) {
        const uint32_t numerator = static_cast<uint32_t>(m_format.nChannels) * static_cast<uint32_t>(nLen) * 1000u;
        times = numerator / divisor + (numerator % divisor ? 1 : 0);
    }
    if (TrvAeTraceLevel() >= 30)
        CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnNeedData times = " << times << ", nLen = " << nLen
                                                                       << ", m_format.nAvgBytesPerSec = "
                                                                       << m_format.nAvgBytesPerSec);
    if (times > 200 && TrvAeTraceLevel() >= 0)
        CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnNeedData times = " << times);
    // The queue is tested again each round, so requests end once enough is waiting. m_Mutex is not
    // held here, because blocks that arrive in answer need it in OnPlaybackData.
    for (uint32_t i = 0; i < times; ++i)
        if (m_lDelay < nLen && m_pAQE)
            m_pAQE->RequestData(10);
    if (TrvAeTraceLevel() >= 30)
        CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnNeedData m_lDelay = " << m_lDelay.load() << ", nLen = " << nLen);

    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    // Sets the unit for the queue bounds in OnPlaybackData. Pulls of 80 bytes or less fall back to
    // 960, since bounds of a few hundred bytes would drop nearly everything.
    if (nLen != m_nInterval)
        m_nInterval = nLen <= 80 ? 960 : nLen;
    // A short queue is not played in part. With 600 bytes waiting for a pull of 960, the caller
    // gets 960 bytes of silence and the 600 stay for a later pull.
    if (m_lDelay < nLen) {
        if (TrvAeTraceLevel() >= 30)
            CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::OnNeedData no data, m_lDelay" << m_lDelay.load()
                                                                                    << ", nLen:" << nLen);
        // The hook is read under the lock but called after it is released, so delivery is not held
        // up. It may write its own sound over the silence.
        ITrvMediaProcess* pHook = m_pPlayProcess;
        guard.UnLock();
        std::memset(pData, 0, static_cast<size_t>(nLen));
        if (pHook)
            pHook->Process(0, reinterpret_cast<char*>(pData), nLen, m_format);
        return 0;
    }
    int need = nLen;
    unsigned char* pos = pData;
    while (need > 0) {
        // Cannot happen while the count matches the list; if it does, the bytes copied so far are
        // reported.
        if (m_PlaybackMediaList.empty()) {
            CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::OnNeedData size zero ");
            return nLen - need;
        }
        CTrvAeMediaBlock* pHead = m_PlaybackMediaList.front();
        const int unread = static_cast<int>(pHead->GetLeftLength());
        // A pull of 960 over blocks of 600 and 800 takes the first whole and releases it, then 360
        // from the second, leaving 440 unread. A block used up exactly stays at the head with
        // nothing unread, and the next pull removes it through the other branch.
        if (unread >= need) {
            std::memcpy(pos, pHead->GetReadPtr(), static_cast<size_t>(need));
            m_lDelay -= need;
            pHead->AdvanceReadPtr(static_cast<DWORD>(need));
            need = 0;
        } else {
            if (unread > 0) {
                std::memcpy(pos, pHead->GetReadPtr(), static_cast<size_t>(unread));
                m_lDelay -= unread;
                need -= unread;
                pos += unread;
                pHead->AdvanceReadPtr(static_cast<DWORD>(unread));
            }
            m_PlaybackMediaList.pop_front();
            pHead->Release();
        }
    }
    if (m_pPlayProcess)
        m_pPlayProcess->Process(0, reinterpret_cast<char*>(pData), nLen, m_format);
    return nLen;
}

BOOL CTrvAeAudioPlayback::GetPlayBackRawData(unsigned char* buffer, int bufferSize, int& outSize)
{
    // No format was ever set, so 48 kHz 16-bit mono is assumed: 2 bytes a frame, 96000 bytes a
    // second.
    if (m_format.nBlockAlign == 0) {
        m_format.dwSize = 20;
        m_format.nSamplesPerSec = 48000;
        m_format.nChannels = 1;
        m_format.wBitsPerSample = 16;
        m_format.nBlockAlign = static_cast<WORD>(m_format.wBitsPerSample / 8 * m_format.nChannels);
        m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
    }
    // Lets OnPlaybackData accept blocks although no device was started. It happens before the
    // buffer is checked, so even a refused call opens the queue.
    m_bStarted = true;
    // 10 ms of sound, cut down to whole frames: 22050 Hz 16-bit mono gives 441 bytes, trimmed to
    // 440. A smaller buffer is refused, and a larger one is filled only this far.
    uint32_t dwNotifySize = m_format.nAvgBytesPerSec * 10u / 1000u;
    dwNotifySize -= dwNotifySize % m_format.nBlockAlign;
    // A null buffer is refused too: a pull without data would fill it with
    // silence through nothing.
    if (!buffer || bufferSize < 0 || static_cast<uint32_t>(bufferSize) < dwNotifySize || dwNotifySize == 0)
        return FALSE;
    if (OnNeedData(buffer, static_cast<int>(dwNotifySize)) == 0)
        std::memset(buffer, 0, dwNotifySize);
    outSize = static_cast<int>(dwNotifySize);
    return TRUE;
}

long CTrvAeAudioPlayback::GetPlaybackDelay(long& lDelay)
{
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    const int32_t queued = m_lDelay.load();
    // Converts queued bytes to milliseconds: 4800 bytes at 96000 a second are 50 ms. The zero test
    // guards the division before a format is set. Sound buffered inside the device is not
    // included.
    if (m_format.nAvgBytesPerSec != 0 && queued > 0)
        lDelay = static_cast<long>(static_cast<uint32_t>(queued) * 1000u / m_format.nAvgBytesPerSec);
    else
        lDelay = 0;
    return 0;
}

namespace {
void TraceFormat(const void* self, const char* what, const TRVWAVEFORMAT& f)
{
    CM_INFO_TRACE(what << f.nSamplesPerSec << "channels = " << f.nChannels << "averatgebytes = "
                       << f.nAvgBytesPerSec << "format tag = " << f.wFormatTag << "wBitsPerSample = "
                       << f.wBitsPerSample << " this=" << self);
}
}  // namespace

// pFormat goes both ways: on success it holds the format in effect, which may be the driver's
// default instead of the one asked for. Naming the current device while playing is refused, but
// the running format is still written back.
long CTrvAeAudioPlayback::SetDevice(TrvAEdeviceID* pDeviceID, TRVWAVEFORMAT* pFormat)
{
    if (!pDeviceID || !pFormat || !m_pAudioPlaybackPlatform) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::SetDevice point erro");
        return TRVAE_PLAYBACK_ARGUMENT;
    }
    TraceFormat(this, "CTrvAeAudioPlayback::SetDevice want format samplerate = ", *pFormat);
    if (m_pAudioPlaybackPlatform->IsDeviceSet(pDeviceID) && m_bStarted) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::SetDevice already set erro");
        *pFormat = m_format;
        return TRVAE_PLAYBACK_ARGUMENT;
    }
    const bool restart = m_bStarted;
    if (restart)
        StopRender();
    // Only a restart depends on the driver taking the device; otherwise the
    // open at the next start tells.
    const long r = m_pAudioPlaybackPlatform->SetDevice(pDeviceID);
    if (restart && r != 0) {
        m_bDeviceSet = false;
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::SetDevice platform setdevice error = " << r);
        return r;
    }
    if (!m_pAudioPlaybackPlatform->IsFormatSupport(*pFormat)) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::SetDevice format not support");
        if (m_pAudioPlaybackPlatform->GetDefaultFormat(pFormat) != 0) {
            m_bDeviceSet = false;
            CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::SetDevice GetDefaultFormat erro");
            return TRVAE_PLAYBACK_FORMAT;
        }
    }
    if (restart)
        m_bDeviceSet = StartRender() == 0;
    else
        m_bDeviceSet = true;
    m_format = *pFormat;
    TraceFormat(this, "CTrvAeAudioPlayback::SetDevice the result format samplerate = ", m_format);
    return 0;
}

long CTrvAeAudioPlayback::StartRender()
{
    CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::StartRender");
    if (!m_bDeviceSet) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::StartRender m_bDeviceSet not set erro");
        return TRVAE_PLAYBACK_NO_DEVICE;
    }
    if (!m_pAudioPlaybackPlatform)
        return TRVAE_PLAYBACK_DRIVER;
    if (m_pAudioPlaybackPlatform->OpenDevice(&m_format) != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::StartRender OpenDevice erro");
        return TRVAE_PLAYBACK_OPEN;
    }
    if (m_pAudioPlaybackPlatform->StartPlayback() != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::StartRender StartPlayback erro");
        // Undoes the open, so a failed start leaves the device closed and a later StartRender
        // begins afresh.
        m_pAudioPlaybackPlatform->CloseDevice();
        return TRVAE_PLAYBACK_DRIVER;
    }
    m_bStarted = true;
    return 0;
}

long CTrvAeAudioPlayback::StopRender()
{
    CM_INFO_TRACE_THIS("CTrvAeAudioPlayback::StopRender");
    if (!m_pAudioPlaybackPlatform || !m_bStarted)
        return TRVAE_PLAYBACK_NOT_STARTED;
    // Cleared before the queue is emptied, so blocks offered from now on are refused and do not
    // refill it while the driver winds down. Pulls that still come in meanwhile get silence.
    m_bStarted = false;
    ReleaseQueue();
    if (m_pAudioPlaybackPlatform->StopPlayback() != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::StopRender StopPlayback erro");
        return TRVAE_PLAYBACK_STOP;
    }
    // Closed only after playback has stopped, since the driver's thread works on the open handle.
    if (m_pAudioPlaybackPlatform->CloseDevice() != 0) {
        CM_ERROR_TRACE_THIS("CTrvAeAudioPlayback::StopRender CloseDevice erro");
        return TRVAE_PLAYBACK_DRIVER;
    }
    return 0;
}
