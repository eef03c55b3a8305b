// G.723.1 member of the codec family.
#include "player/audio/OXFloatG723Codec.h"

#include <cstring>
#include <new>

#include "player/audio/VADObject.h"

// Codes 240-sample frames to G.723.1 and back, putting a four-byte marker in place of long
// silence. Both encoding calls copy a frame, have the voice detector judge it and pass it to
// CodeFrame, which keeps the silent run between calls; the decoding calls share DecodeFrame. One
// coder serves both directions, and an active frame decoded at the other rate changes the rate for
// encoding too.
COXFloatG723Codec::COXFloatG723Codec()
{
    Init(1);
}

COXFloatG723Codec::COXFloatG723Codec(short rate)
{
    Init(rate);
}

void COXFloatG723Codec::Init(short rate)
{
    m_nSamplesPerFrame = kG7231FrameSamples;
    m_nFramesPerPack = 3;
    m_nEncodedBytesPerFrame = rate ? 24 : 20;
    m_pG723.reset(new (std::nothrow) cFloatG7231Codec());
    // The result is not kept; CodeFrame asks HasCoder instead, and decoding without a coder gives
    // 0.
    if (m_pG723)
        m_pG723->init_codec(rate);
    m_pVad = new (std::nothrow) CVADObject();
    if (m_pVad)
        m_pVad->vadInit();
}

COXFloatG723Codec::~COXFloatG723Codec()
{
    delete m_pVad;
    // Nulled because the base destructor runs next and deletes m_pVad as well.
    m_pVad = nullptr;
}

short COXFloatG723Codec::Encode(short /*sample*/) const
{
    return static_cast<short>(OX_CODEC_E_UNSUPPORTED);
}

short COXFloatG723Codec::Decode(int /*code*/) const
{
    return static_cast<short>(OX_CODEC_E_UNSUPPORTED);
}

int COXFloatG723Codec::CodeFrame(const short* frame, int level, bool silent, unsigned char* out, int& outLen)
{
    if (m_pVad && silent) {
        // Only an unbroken run counts: one speech frame clears it and ends the marker state.
        if (++m_dwSilentRun >= kG723SilentRun) {
            m_nSilenceState = OX_BLOCK_SILENCE;
            m_nRecordVolume = 0;
        }
    } else {
        m_dwSilentRun = 0;
        m_nSilenceState = 0;
        m_nRecordVolume = level;
    }
    if (m_nSilenceState == OX_BLOCK_SILENCE) {
        WriteSilenceMarker(out);
        outLen = kOXMarkerBytes;
        return OX_CODEC_OK;
    }
    // Silent frames before the run is complete end here with nothing written, so outLen keeps the
    // value the caller gave it.
    if (!m_pVad || silent)
        return OX_CODEC_OK;
    if (!m_pG723 || !m_pG723->HasCoder()) {
        WriteSilenceMarker(out);
        outLen = kOXMarkerBytes;
        return OX_CODEC_OK;
    }
    outLen = m_pG723->Coder(frame, out);
    // Coder gives 0 at 5.3 kbit/s, a rate the encoder beneath lacks; outLen is then 0 too.
    return outLen > 0 ? OX_CODEC_OK : OX_CODEC_FAIL;
}

int COXFloatG723Codec::EncodeBuf(const unsigned char* in, int& outLen, unsigned char* out)
{
    if (!in || !out)
        return OX_CODEC_FAIL;
    short frame[kG7231FrameSamples];
    std::memcpy(frame, in, sizeof(frame));
    int level = 0;
    if (m_pVad) {
        level = m_pVad->GetAverageSignalLevel(frame);
        m_pVad->m_bSilence = !m_pVad->vadProcess(frame, kG7231FrameSamples);
    }
    return CodeFrame(frame, level, m_pVad && m_pVad->m_bSilence, out, outLen);
}

int COXFloatG723Codec::EncodeBlock(unsigned char* out, int& outLen, short* copy)
{
    if (!m_pRecordChannel || !out)
        return OX_CODEC_E_ARGUMENT;
    const short* block = m_pRecordChannel->GetRecordedBuffer(m_nSamplesPerFrame * 2);
    if (!block)
        return OX_CODEC_FAIL;
    short frame[kG7231FrameSamples];
    // Copied before the channel gets its buffer back for the next recording.
    std::memcpy(frame, block, sizeof(frame));
    m_pRecordChannel->ReuseWaveBufferForRecording();
    int level = 0;
    if (m_pVad) {
        level = m_pVad->GetAverageSignalLevel(frame);
        // Detection switched off forces speech here, while EncodeBuf runs the detector whatever
        // the switch says.
        m_pVad->m_bSilence = m_bSilenceDetect ? !m_pVad->vadProcess(frame, m_nSamplesPerFrame) : 0;
    }
    const int result = CodeFrame(frame, level, m_pVad && m_pVad->m_bSilence, out, outLen);
    if (copy)
        std::memcpy(copy, frame, sizeof(frame));
    return result;
}

int COXFloatG723Codec::DecodeFrame(short* pcm, const unsigned char* in, int len)
{
    return m_pG723 ? m_pG723->Decod(pcm, in, len, 0) : 0;
}

int COXFloatG723Codec::DecodeBuf(const unsigned char* in, int len, unsigned char* out, int outSize)
{
    if (!in || !out || outSize < kG7231FrameSamples * 2)
        return 0;
    short frame[kG7231FrameSamples] = {};
    int result = len;
    // The marker's first byte, 0x77, has type bits 3 and would otherwise be decoded as a one-byte
    // untransmitted frame.
    if (PreprocessDataBlockForDecoding(in, len) != OX_BLOCK_SILENCE)
        result = DecodeFrame(frame, in, len);
    std::memcpy(out, frame, sizeof(frame));
    // The result is len for a silence marker, 1 for a decoded frame and 0 for a failed one, whose
    // 480 output bytes are zeros.
    return result;
}

int COXFloatG723Codec::GetWaveForm(const unsigned char* in, int frames, short* out)
{
    if (!in || !out || frames <= 0)
        return OX_CODEC_E_ARGUMENT;
    for (int i = 0; i < frames; i++) {
        short frame[kG7231FrameSamples] = {};
        // Frames lie at a fixed stride: at 24 bytes the third starts at byte 48. One that fails
        // leaves 240 zero samples and still counts in the result.
        DecodeFrame(frame, in + static_cast<int64_t>(i) * m_nEncodedBytesPerFrame, m_nEncodedBytesPerFrame);
        std::memcpy(out + static_cast<int64_t>(i) * kG7231FrameSamples, frame, sizeof(frame));
    }
    return frames * kG7231FrameSamples;
}

int COXFloatG723Codec::DecodeBlock(const unsigned char* in, int len, uint32_t timestamp)
{
    if (!m_pPlayChannel || !in)
        return OX_CODEC_E_ARGUMENT;
    const bool silence = PreprocessDataBlockForDecoding(in, len) == OX_BLOCK_SILENCE;
    short frame[kG7231FrameSamples] = {};
    int result = len;
    // Decoding comes before the buffer is fetched, so the decoder's history advances even when no
    // buffer can be had.
    if (!silence)
        result = DecodeFrame(frame, in, len);
    m_nPlaybackVolume = 0;
    COXBufferWave* buffer = TakePlayBuffer();
    if (!buffer)
        return OX_CODEC_E_NOBUFFER;
    if (silence) {
        SetBufSilent(buffer->GetPointer(), kG7231FrameSamples);
    } else {
        std::memcpy(buffer->GetPointer(), frame, sizeof(frame));
        m_nPlaybackVolume = MeanAbs(frame, kG7231FrameSamples);
    }
    // The channel's answer is not passed on; the result speaks for decoding alone.
    m_pPlayChannel->PlayWaveBuffer(buffer, kG7231FrameSamples * 2, timestamp);
    return result;
}

int COXFloatG723Codec::OnPlayWaveBuffer(const short* pcm, int bytes)
{
    return PlayPcm("COXFloatG723Codec", pcm, bytes);
}
