// Audio pre-processing: PCM of any width, channel count and rate brought to
// the 16-bit mono or stereo format a codec wants.
#include "video/codec/MvxAudioResample.h"

#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"

// Turns blocks of PCM into 16-bit mono or stereo at the wanted rate in two stages. SetFormat must
// succeed first: it stores both formats and makes one resampler per output channel. DoProcess then
// checks the block, grows the two buffers if needed and has Convert write 16-bit interleaved
// samples, already at the output channel count, into m_pInputBuf. From there they are copied to
// m_pBuf when the rates are equal and resampled into it otherwise. The buffers are kept between
// calls and dropped when a new format is set.
CSamplePreProcess::CSamplePreProcess()
    : m_InputFormat(), m_OutputFormat(), m_uBufSize(0), m_nInputBufSize(0)
{
    MVX_INFO_TRACE("CSamplePreProcess::CSamplePreProcess new instance");
}

CSamplePreProcess::~CSamplePreProcess()
{
    MVX_INFO_TRACE("CSamplePreProcess::~CSamplePreProcess delete instance");
}

int CSamplePreProcess::SetFormat(MvxAudioSampleFormat* pFormat, MvxAudioSampleFormat* pOutFormat)
{
    if (!pFormat || !pOutFormat)
        return -2;
    MVX_INFO_TRACE("CSamplePreProcess::SetFormat, channels = "
                   << (int)pFormat->nChannels << ", nSamplerate=" << (int)pFormat->nSamplerate
                   << ",outformat, channels = " << (int)pOutFormat->nChannels << ",samplerate="
                   << (int)pOutFormat->nSamplerate << ",bitpersample = " << (int)pOutFormat->nBitsPerSample);
    // Channels can be kept or reduced but not added, so mono to stereo is refused. A refusal here
    // leaves the earlier set-up working. The sample width is not looked at until DoProcess.
    if (pFormat->nChannels < 1 || pOutFormat->nChannels < 1 || pOutFormat->nChannels > 2 ||
        pOutFormat->nChannels > pFormat->nChannels || pFormat->nFormat_tag != 1 || pOutFormat->nFormat_tag != 1)
        return -2;
    m_InputFormat = *pFormat;
    m_OutputFormat = *pOutFormat;
    // The recorded sizes count frames, while the allocations also depend on the channel count. A
    // buffer kept from a mono format would pass the size checks for stereo and be too short.
    m_pBuf.reset();
    m_uBufSize = 0;
    m_pInputBuf.reset();
    m_nInputBufSize = 0;

    m_pResample1.reset(new (std::nothrow) CtrvResample(pFormat->nSamplerate, pOutFormat->nSamplerate));
    m_pResample2.reset(new (std::nothrow) CtrvResample(pFormat->nSamplerate, pOutFormat->nSamplerate));
    if (!m_pResample1 || !m_pResample2) {
        m_pResample1.reset();
        m_pResample2.reset();
        return -201;
    }
    // Both get the output channel count because DoProcess hands them interleaved buffers.
    m_pResample1->SetChannels(pOutFormat->nChannels);
    m_pResample2->SetChannels(pOutFormat->nChannels);
    return 0;
}

// Gives -2 until an input rate is set. For 160 frames from 8000 to 16000 the result is (320 + 512)
// * 2 = 1664.
int CSamplePreProcess::EstimateOutLen(unsigned int uLen, unsigned int& uOutLen)
{
    if (m_InputFormat.nSamplerate < 1)
        return -2;
    uOutLen = ((unsigned int)m_OutputFormat.nSamplerate * uLen / (unsigned int)m_InputFormat.nSamplerate + 512) * 2;
    return 0;
}

// Expects DoProcess to have checked the width and sized m_pInputBuf: a width other than 8 or 16 is
// read as 32-bit float.
void CSamplePreProcess::Convert(const void* pData, int nLen)
{
    const int inCh = m_InputFormat.nChannels;
    const int outCh = m_OutputFormat.nChannels;
    const int bits = m_InputFormat.nBitsPerSample;
    const unsigned char* bytes = static_cast<const unsigned char*>(pData);
    // Unaligned-safe read of sample idx on the 16-bit scale.
    auto in = [&](size_t idx) -> float {
        // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        if (bits == 8)
            return (float)(((int)bytes[idx] - 128) * 256);
        if (bits == 16) {
            int16_t v;
            memcpy(&v, bytes + 2 * idx, sizeof(v));
            return (float)v;
        }
        // Float samples are taken as they are, so 1000.0 becomes 1000 and not full scale.
        float v;
        memcpy(&v, bytes + 4 * idx, sizeof(v));
        return v;
    };
    auto to16 = [](float v) -> short {
        // The negated test also catches NaN, which becomes 0. Clamping comes before the cast
        // because converting an out-of-range float to short is undefined.
        if (!(v > -32768.0f))
            return v != v ? 0 : -32768;
        if (v > 32767.0f)
            return 32767;
        return (short)v;
    };
    auto mean = [&](size_t frame, int first, int count) -> short {
        float sum = 0;
        for (int k = 0; k < count; k++)
            sum += in(frame + first + k);
        return to16(sum / (float)count);
    };

    short* out = m_pInputBuf.get();
    for (int f = 0; f < nLen; f++) {
        size_t frame = (size_t)f * inCh;
        if (inCh == outCh) {
            for (int k = 0; k < outCh; k++)
                out[(size_t)f * outCh + k] = to16(in(frame + k));
        } else if (outCh == 1) {
            out[f] = mean(frame, 0, inCh);
        } else {
            // The first half of the channels makes the left side and the rest the right. With 3
            // channels, left is channel 0 and right the mean of 1 and 2. SetFormat lets only 3 or
            // more get here, so half is at least 1 and mean never divides by 0.
            int half = inCh / 2;
            out[2 * (size_t)f] = mean(frame, 0, half);
            out[2 * (size_t)f + 1] = mean(frame, half, inCh - half);
        }
    }
}

int CSamplePreProcess::DoProcess(void* pData, int nLen, void** pOutData, int& nOutLen)
{
    const int bits = m_InputFormat.nBitsPerSample;
    if (bits < 1 || m_InputFormat.nChannels < 1 || m_InputFormat.nSamplerate <= 0) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error parameter");
        return -2;
    }
    // Only these widths have a defined reading; others would misread the caller's buffer.
    if (bits != 8 && bits != 16 && bits != 32) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error parameter");
        return -2;
    }
    // Blocks of 1 to 15 frames are traced but still processed; only an empty or negative length
    // ends the call.
    if (nLen < 16) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error length = " << nLen);
        if (nLen <= 0) {
            *pOutData = m_pBuf.get();
            nOutLen = 0;
            return -2;
        }
    }
    // Equal rates need no resampler, so their state matters only when the rates differ.
    const bool sameRate = m_InputFormat.nSamplerate == m_OutputFormat.nSamplerate;
    if (!sameRate && (!m_pResample1 || !m_pResample2 || !m_pResample1->IsReady() || !m_pResample2->IsReady())) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error parameter");
        return -2;
    }

    // The estimate in 64 bits: the 32-bit one wraps for long blocks at high
    // rates and would leave the buffer too small.
    const int outCh = m_OutputFormat.nChannels;
    uint64_t outRate = m_OutputFormat.nSamplerate > 0 ? (uint64_t)m_OutputFormat.nSamplerate : 0;
    uint64_t estimate = (outRate * (uint64_t)nLen / (uint64_t)m_InputFormat.nSamplerate + 512) * 2;
    // The limit also keeps m_uBufSize within int, as the resample calls below need.
    if (estimate > 0x3FFFFFFFu / 2) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error new m_pbuf memory");
        return -201;
    }
    if (estimate > m_uBufSize) {
        // Freeing first avoids holding both buffers at once, and the zeroed size makes the next
        // call allocate again if this one fails.
        m_pBuf.reset();
        m_uBufSize = 0;
        m_pBuf.reset(new (std::nothrow) short[(size_t)estimate * outCh + 128]());
        if (!m_pBuf) {
            MVX_INFO_TRACE("CSamplePreProcess::DoProcess error new m_pbuf memory");
            return -201;
        }
        m_uBufSize = (uint32_t)estimate;
    }
    if (nLen > m_nInputBufSize) {
        m_pInputBuf.reset();
        m_nInputBufSize = 0;
        // Sized by the input channels, which is enough because Convert writes no more channels
        // than it reads.
        m_pInputBuf.reset(new (std::nothrow) short[(size_t)m_InputFormat.nChannels * nLen]);
        if (!m_pInputBuf) {
            MVX_INFO_TRACE("CSamplePreProcess::DoProcess error new m_pInputBuf");
            return -201;
        }
        m_nInputBufSize = nLen;
    }

    Convert(pData, nLen);

    if (sameRate) {
        // This fits because at equal rates the estimate is (nLen + 512) * 2 frames, more than
        // nLen.
        memcpy(m_pBuf.get(), m_pInputBuf.get(), sizeof(short) * (size_t)outCh * nLen);
        nOutLen = nLen;
    } else {
        int n1 = m_pResample1->resample(m_pInputBuf.get(), nLen, m_pBuf.get(), (int)m_uBufSize);
        nOutLen = n1;
        // The right channel starts one sample into both interleaved buffers, and for stereo its
        // frame count is the one reported.
        if (outCh == 2)
            nOutLen = m_pResample2->resample(m_pInputBuf.get() + 1, nLen, m_pBuf.get() + 1, (int)m_uBufSize);
    }
    *pOutData = m_pBuf.get();
    return 0;
}
