// GSM 06.10 member of the codec family.
#include "player/audio/OXGSM610Codec.h"

#include <gsm.h>

#include <algorithm>
#include <cstring>

// Codes 160-sample frames into 33 bytes and back through one libgsm handle, which lives as long as
// the object and carries state from frame to frame, so frames have to be passed in stream order.
// EncodeFrame and DecodeFrame do the work on a single frame, and the public calls add argument
// checks, channel buffers and the loop over frames. Silent input is replaced by a marker before
// the encoder sees it, and frames that cannot be decoded come out as silence.
COXGSM610Codec::COXGSM610Codec()
{
    m_nSamplesPerFrame = kGsmFrameSamples;
    m_nFramesPerPack = 1;
    m_nEncodedBytesPerFrame = kGsmFrameBytes;
    m_nCodeWidth = 2;
    // gsm_create gives null when it runs out of memory; the coding paths test the handle before
    // using it.
    m_hGsm = gsm_create();
}

COXGSM610Codec::~COXGSM610Codec()
{
    if (m_hGsm)
        gsm_destroy(m_hGsm);
}

// GSM works on whole frames, so there is no code for a single sample; the value returned is an
// error code narrowed to short, not audio.
short COXGSM610Codec::Encode(short /*sample*/) const
{
    return static_cast<short>(OX_CODEC_E_UNSUPPORTED);
}

short COXGSM610Codec::Decode(int /*code*/) const
{
    return static_cast<short>(OX_CODEC_E_UNSUPPORTED);
}

// Reads 33 bytes from in without a length, so the caller answers for their presence. The local
// copy is there because gsm_decode takes a non-const frame; it returns nonzero when the frame's
// leading signature bits do not match.
bool COXGSM610Codec::DecodeFrame(const unsigned char* in, short* out)
{
    gsm_byte frame[kGsmFrameBytes];
    std::memcpy(frame, in, sizeof(frame));
    return m_hGsm && gsm_decode(m_hGsm, frame, out) == 0;
}

// Expects a live handle, which both callers check. The mean level becomes the record volume for
// silent and spoken frames alike, and a silent frame leaves the encoder's state as it was.
int COXGSM610Codec::EncodeFrame(const short* pcm, unsigned char* out)
{
    unsigned int mean = 0;
    const int kind = PreprocessDataBlockForEncoding(pcm, kGsmFrameSamples, &mean);
    m_nRecordVolume = static_cast<int32_t>(mean);
    if (kind == OX_BLOCK_SILENCE) {
        WriteSilenceMarker(out);
        return kOXMarkerBytes;
    }
    gsm_signal frame[kGsmFrameSamples];
    std::memcpy(frame, pcm, sizeof(frame));
    gsm_encode(m_hGsm, frame, out);
    return kGsmFrameBytes;
}

// Takes 320 bytes from in; the copy into a short array removes any alignment demand on the byte
// buffer. outLen is written only on success.
int COXGSM610Codec::EncodeBuf(const unsigned char* in, int& outLen, unsigned char* out)
{
    if (!in || !out || !m_hGsm)
        return OX_CODEC_FAIL;
    short pcm[kGsmFrameSamples];
    std::memcpy(pcm, in, sizeof(pcm));
    outLen = EncodeFrame(pcm, out);
    return OX_CODEC_OK;
}

int COXGSM610Codec::DecodeBuf(const unsigned char* in, int len, unsigned char* out, int outSize)
{
    if (!in || !out || outSize < kGsmFrameSamples * 2)
        return 0;
    short frame[kGsmFrameSamples] = {};
    // Kept for a silence block, whose output is the zeroed frame; a longer speech block also
    // returns its full len although one frame is decoded.
    int result = len;
    // A frame shorter than 33 bytes never reaches the decoder.
    if (PreprocessDataBlockForDecoding(in, len) != OX_BLOCK_SILENCE &&
        (len < kGsmFrameBytes || !DecodeFrame(in, frame))) {
        std::memset(frame, 0, sizeof(frame));
        result = 0;
    }
    std::memcpy(out, frame, sizeof(frame));
    return result;
}

int COXGSM610Codec::GetWaveForm(const unsigned char* in, int frames, short* out)
{
    if (!m_hGsm || !in || !out || frames <= 0)
        return OX_CODEC_E_ARGUMENT;
    for (int i = 0; i < frames; i++) {
        short* pcm = out + static_cast<int64_t>(i) * kGsmFrameSamples;
        // Positions are fixed, so a refused frame does not shift the next: frame 2 is read from
        // byte 66 and written from sample 320 either way.
        if (!DecodeFrame(in + static_cast<int64_t>(i) * kGsmFrameBytes, pcm))
            SetBufSilent(pcm, kGsmFrameSamples);
    }
    return OX_CODEC_OK;
}

int COXGSM610Codec::EncodeBlock(unsigned char* out, int& outLen, short* copy)
{
    if (!m_pRecordChannel || !out || !m_hGsm)
        return OX_CODEC_E_ARGUMENT;
    outLen = m_nFramesPerPack * kGsmFrameBytes;
    int produced = 0;
    for (int f = 0; f < m_nFramesPerPack; f++) {
        const short* block = m_pRecordChannel->GetRecordedBuffer(kGsmFrameSamples * 2);
        if (!block)
            return OX_CODEC_FAIL;
        produced += EncodeFrame(block, out + f * kGsmFrameBytes);
        // The optional copy receives the raw PCM, and has to be made before the recorded block is
        // handed back for reuse.
        if (copy)
            std::memcpy(copy + f * kGsmFrameSamples, block, kGsmFrameSamples * sizeof(short));
        m_pRecordChannel->ReuseWaveBufferForRecording();
    }
    outLen = produced;
    return OX_CODEC_OK;
}

int COXGSM610Codec::DecodeBlock(const unsigned char* in, int len, uint32_t timestamp)
{
    if (!m_pPlayChannel || !in)
        return OX_CODEC_E_ARGUMENT;
    const int kind = PreprocessDataBlockForDecoding(in, len);
    // Speech comes in whole frames; a block too short for one is refused too.
    if (kind == OX_BLOCK_SPEECH && (len < kGsmFrameBytes || len % kGsmFrameBytes != 0))
        return OX_CODEC_E_LENGTH;
    // A marker or an empty block is shorter than a frame and still stands for one; 99 bytes of
    // speech are 3 frames.
    int frames = std::max(1, len / kGsmFrameBytes);
    int handled = 0;
    const unsigned char* at = in;
    while (frames > 0) {
        COXBufferWave* buffer = TakePlayBuffer();
        if (!buffer)
            return OX_CODEC_E_NOBUFFER;
        // As many whole frames as the buffer holds: with 320-sample buffers, 3 frames go out as 2
        // and 1, and the call returns 480.
        const int n = std::min(frames, std::max(1, BufferSamples(buffer) / kGsmFrameSamples));
        short* pcm = buffer->GetPointer();
        if (kind == OX_BLOCK_SILENCE) {
            SetBufSilent(pcm, n * kGsmFrameSamples);
        } else if (kind == OX_BLOCK_NODATA) {
            // Holding the last played sample bridges the gap without a jump in level.
            SetBufData(pcm, n * kGsmFrameSamples, m_pPlayChannel->GetLatestSample());
        } else {
            for (int f = 0; f < n; f++, at += kGsmFrameBytes) {
                short* frame = pcm + f * kGsmFrameSamples;
                if (!DecodeFrame(at, frame))
                    SetBufSilent(frame, kGsmFrameSamples);
                m_nPlaybackVolume = MeanAbs(frame, kGsmFrameSamples);
            }
        }
        m_pPlayChannel->PlayWaveBuffer(buffer, n * kGsmFrameSamples * 2, timestamp);
        frames -= n;
        handled += n;
    }
    return kGsmFrameSamples * handled;
}

int COXGSM610Codec::OnPlayWaveBuffer(const short* pcm, int bytes)
{
    return PlayPcm("COXGSM610Codec", pcm, bytes);
}
