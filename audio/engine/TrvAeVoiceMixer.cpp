/*
 * Turns the frames of the playing channels into one speaker frame per tick. OnUnifiedTimer leads
 * to OnTimer, which has the mixer source fill two member arrays, sample pointers and the blocks
 * that own them, and DoMix then sums or passes on the audio and gives up those references. The
 * result goes through the optional media process before the receiver sees it. The frame size is
 * computed from the wave format when the interval is set, so SetTimerInterval must be called again
 * after a format change.
 */
#include "audio/engine/TrvAeVoiceMixer.h"

#include <new>

#include "audio/engine/TrvAeTrace.h"

namespace {
// Base output and right shift of each input segment of 32768 magnitudes.
const int32_t K[5] = {0, 28672, 32256, 32704, 32760};
// Each segment is eight times flatter than the one before: slopes of 7/8, 7/64 and so on. Every
// base is the previous one plus the rise of its segment, as in 28672 + 3584 = 32256, so the curve
// has no jumps and ends at 32766. Change both tables together.
const int32_t Rsh[5] = {3, 6, 9, 12, 15};
// Lies below the 16-bit maximum of 32767, so the limiter is on before a sum can overflow a sample.
const int32_t kLimiterOnAbove = 30000;
// Counted in samples, the loud one included, so the limiter acts on it and the next 99 instead of
// switching at every peak.
const int32_t kLimiterHold = 100;
}  // namespace

void CTrvAeSoftLimiter::MixStream(int16_t* dst, const int16_t* const* src, int iSampleSize, int nChannelNum)
{
    if (!src || !dst || nChannelNum < 1 || nChannelNum > MAX_PLAYBACK_CHANNEL_NUM)
        return;
    for (int i = 0; i < iSampleSize; ++i) {
        int32_t sum = 0;
        for (int j = 0; j < nChannelNum; ++j)
            sum += src[j][i];
        const int32_t sign = sum < 0 ? -1 : 1;
        const int32_t a = sum < 0 ? -sum : sum;
        // This cast wraps for sums beyond 16 bits, but such a sum also switches the limiter on,
        // and the value is overwritten below.
        dst[i] = static_cast<int16_t>(sum);
        if (a > kLimiterOnAbove)
            m_processCount = kLimiterHold;
        if (m_processCount > 0) {
            --m_processCount;
            // Sources of 20000 and 20000 give 40000: segment 1, remainder 7232, and 28672 + (50624
            // >> 6) = 29463. Magnitudes from 131072 up share the last segment. While the limiter
            // is on, quiet samples shrink too: 1000 becomes 875.
            const int32_t s = (a >> 15) < 4 ? (a >> 15) : 4;
            const int32_t f = a & 0x7FFF;
            dst[i] = static_cast<int16_t>(sign * (K[s] + ((f * 7) >> Rsh[s])));
        }
    }
}

CTrvAeVoiceMixer::CTrvAeVoiceMixer(IMixerSource* pMixerSrc, const TRVWAVEFORMAT& format) : m_pMixerSource(pMixerSrc)
{
    SetWaveFormat(format);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::CTrvAeVoiceMixer, pMixerSrc = " << (const void*)pMixerSrc
                                                                                        << " this=" << (const void*)this);
}

CTrvAeVoiceMixer::~CTrvAeVoiceMixer()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::~CTrvAeVoiceMixer this=" << (const void*)this);
    m_pMixerSource = nullptr;
    m_pReceiver = nullptr;
    m_pTrvMediaProcess = nullptr;
}

void CTrvAeVoiceMixer::SetWaveFormat(const TRVWAVEFORMAT& format)
{
    m_waveFormat = format;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::SetWaveFormat, SampleRate = " << format.nSamplesPerSec
                                                                                     << " this=" << (const void*)this);
}

void CTrvAeVoiceMixer::SetTimerInterval(unsigned long lInterval)
{
    // At 48000 Hz with 2 bytes per sample frame, 10 ms gives 10 * 2 * 48000 / 1000 = 960 bytes.
    // The product is formed in 64 bits so that it cannot overflow before the division.
    m_dwFrameSize = static_cast<DWORD>(static_cast<uint64_t>(lInterval) * m_waveFormat.nBlockAlign *
                                       m_waveFormat.nSamplesPerSec / 1000u);
}

void CTrvAeVoiceMixer::OnUnifiedTimer()
{
    OnTimer(&m_timer);
}

void CTrvAeVoiceMixer::AddReceiver(IPlaybackReceiver* pReceiver)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::AddReceiver, Receiver = " << (const void*)pReceiver
                                                                                 << " this=" << (const void*)this);
    m_pReceiver = pReceiver;
}

void CTrvAeVoiceMixer::RemoveReceiver(IPlaybackReceiver* pReceiver)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::RemoveReceiver, Receiver = " << (const void*)pReceiver
                                                                                    << " this=" << (const void*)this);
    // Only the current receiver is detached, so a late removal of a replaced one does no harm to
    // its successor.
    if (m_pReceiver == pReceiver)
        m_pReceiver = nullptr;
}

void CTrvAeVoiceMixer::SetMediaProcess(BOOL bEnable, ITrvMediaProcess* pProcess)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::SetMediaProcess,enable = "
                                         << bEnable << ",process =" << (const void*)pProcess
                                         << " this=" << (const void*)this);
    m_bEnableMediaProc = bEnable;
    m_pTrvMediaProcess = pProcess;
}

AeResult CTrvAeVoiceMixer::Start()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::Start() this=" << (const void*)this);
    return TRVAE_SUCCESS;
}

AeResult CTrvAeVoiceMixer::Destroy()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAeVoiceMixer::Destroy(), m_pThread " << (const void*)m_pThread
                                                                                   << " this=" << (const void*)this);
    return TRVAE_SUCCESS;
}

void CTrvAeVoiceMixer::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId != &m_timer || !m_pMixerSource)
        return;
    DWORD dwCount = 0;
    const AeResult rv = m_pMixerSource->GetSource(m_pMixBuf, m_dwFrameSize, m_pMeidaBlock, dwCount);
    if (rv != TRVAE_SUCCESS) {
        CM_ERROR_TRACE("framework/TrvAeVoiceMixer:" << __LINE__ << " Assert failed: rv == TRVAE_SUCCESS");
        // Blocks the source handed out before it failed are not mixed.
        for (DWORD i = 0; i < MAX_PLAYBACK_CHANNEL_NUM; ++i) {
            if (m_pMeidaBlock[i])
                m_pMeidaBlock[i]->Release();
            m_pMeidaBlock[i] = nullptr;
            m_pMixBuf[i] = nullptr;
        }
        return;
    }
    // With no channel playing, the receiver gets no block for this tick, not a silent one.
    if (dwCount == 0)
        return;
    DoMix(dwCount);
}

AeResult CTrvAeVoiceMixer::DoMix(DWORD dwChannelNum)
{
    if (dwChannelNum > MAX_PLAYBACK_CHANNEL_NUM)
        dwChannelNum = MAX_PLAYBACK_CHANNEL_NUM;
    CTrvAeMediaBlock* pOut = nullptr;
    // The pointer comparison makes sure the samples to play are the block's own unread bytes. If
    // the source supplied them from elsewhere, even a single channel takes the mixing path.
    if (dwChannelNum == 1 && m_pMeidaBlock[0] && m_pMixBuf[0] == m_pMeidaBlock[0]->GetReadPtr()) {
        // A single channel passes through without a copy and without the limiter.
        pOut = m_pMeidaBlock[0];
        m_pMeidaBlock[0] = nullptr;
        m_pMixBuf[0] = nullptr;
    } else {
        pOut = new (std::nothrow) CTrvAeMediaBlock(m_dwFrameSize);
        bool bUsable = pOut != nullptr;
        if (pOut) {
            pOut->AddRef();
            bUsable = pOut->GetWritePtr() != nullptr && pOut->GetWriteSpace() >= m_dwFrameSize;
        } else {
            CM_ERROR_TRACE("framework/TrvAeVoiceMixer:" << __LINE__ << " Assert failed: pMediaBlock");
        }
        if (bUsable) {
            // Samples are 16 bits wide, so 960 bytes are 480 sums.
            MixStream(reinterpret_cast<int16_t*>(pOut->GetWritePtr()),
                      reinterpret_cast<const int16_t* const*>(m_pMixBuf), static_cast<int>(m_dwFrameSize / 2),
                      static_cast<int>(dwChannelNum));
            pOut->AdvanceWritePtr(m_dwFrameSize);
        }
        // The blocks are released only after the sum, since the mix buffers can point into them.
        // Clearing every slot keeps a later tick from releasing a block twice.
        for (DWORD i = 0; i < MAX_PLAYBACK_CHANNEL_NUM; ++i) {
            if (m_pMeidaBlock[i])
                m_pMeidaBlock[i]->Release();
            m_pMeidaBlock[i] = nullptr;
            m_pMixBuf[i] = nullptr;
        }
        if (!bUsable) {
            if (pOut)
                pOut->Release();
            return TRVAE_ERROR_MISSING;
        }
    }
    // This runs before the receiver is called and works on the bytes of the outgoing block, which
    // for a single channel is the source's own block and not a copy.
    if (m_bEnableMediaProc && m_pTrvMediaProcess)
        m_pTrvMediaProcess->Process(-1, reinterpret_cast<char*>(const_cast<BYTE*>(pOut->GetReadPtr())),
                                    static_cast<int>(m_dwFrameSize), m_waveFormat);
    *pOut->GetWaveFormat() = m_waveFormat;
    if (m_pReceiver)
        m_pReceiver->OnPlaybackData(pOut);
    // Drops the reference taken over from the source or added for the new block.
    pOut->Release();
    return TRVAE_SUCCESS;
}
