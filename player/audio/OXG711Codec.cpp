// G.711 µ-law member of the codec family over the codec library's
// conversions.
#include "player/audio/OXG711Codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/codecs/G711.h"

namespace {

// Converts between 16-bit PCM and µ-law codes, one code a sample, in packs of 160 samples. The
// block calls move audio between the record or play channel and the encoded bytes, while the
// buffer and waveform calls work on memory the caller supplies. Decoding goes through DecodeAt,
// which finds sample i for the current code width, so the width is checked before it is used. The
// inherited block checks pick out silence first: on encoding a marker replaces the codes, on
// decoding it gives silent samples or ends the waveform.
constexpr int kG711PackSamples = 160;

}  // namespace

COXG711Codec::COXG711Codec(int codeWidth)
{
    // A frame is a single sample, so the 160 samples of a pack come from the frame count alone;
    // the pack time is then 160 × 1 × 125 = 20000 µs at 8 kHz.
    m_nSamplesPerFrame = 1;
    m_nFramesPerPack = kG711PackSamples;
    m_nEncodedBytesPerFrame = 1;
    m_nCodeWidth = codeWidth;
}

short COXG711Codec::Encode(short sample) const
{
    return static_cast<short>(linear2ulaw(sample));
}

short COXG711Codec::Decode(int code) const
{
    return static_cast<short>(ulaw2linear(static_cast<unsigned char>(code & 0xFF)));
}

short COXG711Codec::DecodeAt(const unsigned char* in, int64_t i) const
{
    if (m_nCodeWidth == 8)
        return Decode(in[i]);
    // Every width but 8 lands here, which is why the callers turn away widths other than 8 and 4
    // first. Sample 4 is the low nibble of in[2], sample 5 its high nibble.
    return Decode((i & 1) ? in[i / 2] >> 4 : in[i / 2] & 0x0F);
}

int COXG711Codec::EncodeBuf(const unsigned char* /*in*/, int& /*outLen*/, unsigned char* /*out*/)
{
    return OX_CODEC_OK;
}

int COXG711Codec::DecodeBuf(const unsigned char* in, int len, unsigned char* out, int outSize)
{
    // A width of 0 has no count of codes: it fails as an unknown width.
    if (m_nCodeWidth == 0)
        return OX_CODEC_FAIL;
    // Widened to 64 bits because len * 8 can exceed an int. 160 bytes give 160 codes at width 8
    // and 320 at width 4.
    const int64_t count = static_cast<int64_t>(len) * 8 / m_nCodeWidth;
    if (!in)
        return OX_CODEC_E_ARGUMENT;
    // An empty block counts as handled: the pack size is returned and out is not written.
    if (count <= 0)
        return GetDecodedPackSize();
    if (!out || outSize < 2)
        return OX_CODEC_E_ARGUMENT;
    const int room = outSize / 2;
    short* pcm = reinterpret_cast<short*>(out);
    if (PreprocessDataBlockForDecoding(in, len) == OX_BLOCK_SILENCE) {
        SetBufSilent(pcm, std::min(kG711PackSamples, room));
        return GetDecodedPackSize();
    }
    if (m_nCodeWidth != 8 && m_nCodeWidth != 4)
        return OX_CODEC_FAIL;
    // Codes beyond the room in out are dropped, and the fixed return value does not show it.
    const int64_t n = std::min<int64_t>(count, room);
    for (int64_t i = 0; i < n; i++) {
        const short s = DecodeAt(in, i);
        std::memcpy(out + 2 * i, &s, sizeof(s));
    }
    return GetDecodedPackSize();
}

int COXG711Codec::GetWaveForm(const unsigned char* in, int frames, short* out)
{
    if (!in || !out || frames <= 0)
        return OX_CODEC_E_ARGUMENT;
    if (m_nCodeWidth != 8 && m_nCodeWidth != 4)
        return OX_CODEC_FAIL;
    // 160 bytes a frame at width 8, 80 at width 4.
    const int frameBytes = kG711PackSamples * m_nCodeWidth / 8;
    for (int f = 0; f < frames; f++) {
        const unsigned char* at = in + static_cast<int64_t>(f) * frameBytes;
        // A silence marker is not consumed: it stops the rest of the call.
        if (PreprocessDataBlockForDecoding(at, frameBytes) == OX_BLOCK_SILENCE)
            break;
        for (int i = 0; i < kG711PackSamples; i++)
            out[static_cast<int64_t>(f) * kG711PackSamples + i] = DecodeAt(at, i);
    }
    return OX_CODEC_OK;
}

int COXG711Codec::EncodeBlock(unsigned char* out, int& outLen, short* /*copy*/)
{
    if (!m_pRecordChannel || !out)
        return OX_CODEC_E_ARGUMENT;
    outLen = m_nFramesPerPack * m_nEncodedBytesPerFrame;
    // outLen still counts samples at this point, so the request is for 320 bytes of PCM.
    const short* block = m_pRecordChannel->GetRecordedBuffer(outLen * 2);
    if (!block)
        return OX_CODEC_FAIL;
    unsigned int mean = 0;
    const int kind = PreprocessDataBlockForEncoding(block, kG711PackSamples, &mean);
    // Taken before the silence decision, so silent blocks update the volume too.
    m_nRecordVolume = static_cast<int32_t>(mean);
    if (kind == OX_BLOCK_SILENCE) {
        WriteSilenceMarker(out);
        outLen = kOXMarkerBytes;
    } else if (m_nCodeWidth == 8) {
        for (int i = 0; i < kG711PackSamples; i++)
            out[i] = static_cast<unsigned char>(Encode(block[i]));
    } else if (m_nCodeWidth == 4) {
        // The pack length is even, so block[i + 1] stays inside the block for the last pair, 158
        // and 159.
        for (int i = 0; i < kG711PackSamples; i += 2)
            out[i / 2] = static_cast<unsigned char>((Encode(block[i]) & 0x0F) | ((Encode(block[i + 1]) & 0x0F) << 4));
        outLen = kG711PackSamples / 2;
    } else {
        return OX_CODEC_FAIL;
    }
    // The block is read up to here, so it goes back to the channel only after the encoding loops.
    m_pRecordChannel->ReuseWaveBufferForRecording();
    return OX_CODEC_OK;
}

int COXG711Codec::DecodeBlock(const unsigned char* in, int len, uint32_t timestamp)
{
    if (!m_pPlayChannel || !in)
        return OX_CODEC_E_ARGUMENT;
    // Without a width there is no count of codes.
    if (m_nCodeWidth == 0)
        return OX_CODEC_FAIL;
    int64_t remaining = static_cast<int64_t>(len) * 8 / m_nCodeWidth;
    const bool silence = PreprocessDataBlockForDecoding(in, len) == OX_BLOCK_SILENCE;
    // Runs on across buffers: with play buffers of 160 samples, 400 codes go out as 160, 160 and
    // 80.
    int64_t next = 0;
    int64_t sum = 0;
    while (remaining > 0) {
        COXBufferWave* buffer = TakePlayBuffer();
        if (!buffer)
            return OX_CODEC_E_NOBUFFER;
        int n = BufferSamples(buffer);
        if (silence) {
            // The marker stands for a silent buffer each time it is read.
            SetBufSilent(buffer->GetPointer(), n);
            remaining -= kOXMarkerBytes;
        } else {
            // Only the widths of whole bytes and nibbles can be decoded.
            if (m_nCodeWidth != 8 && m_nCodeWidth != 4)
                return OX_CODEC_FAIL;
            n = static_cast<int>(std::min<int64_t>(n, remaining));
            short* pcm = buffer->GetPointer();
            for (int i = 0; i < n; i++, next++) {
                pcm[i] = DecodeAt(in, next);
                sum += pcm[i] == -32768 ? 0 : std::abs(static_cast<int>(pcm[i]));
            }
            remaining -= n;
        }
        m_pPlayChannel->PlayWaveBuffer(buffer, n * 2, timestamp);
    }
    // Stays at 0 for a silent block, where nothing was summed; the test on len keeps an empty
    // block from dividing by zero.
    m_nPlaybackVolume = len > 0 ? static_cast<int32_t>(sum / len) : 0;
    return static_cast<int>(std::max<int64_t>(remaining, 0));
}

int COXG711Codec::OnPlayWaveBuffer(const short* pcm, int bytes)
{
    return PlayPcm("COXG711Codec", pcm, bytes);
}
