// Shared operations of the codec family.
#include "player/audio/OXAudioCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/LittleEndian.h"
#include "player/audio/TrvAudioUtil.h"
#include "player/audio/VADObject.h"

// Holds what the speech codecs share: channel pointers, block classification by loudness or
// leading marker, and the path of PCM into a play buffer. Channels are borrowed, so detaching only
// clears pointers, while the voice detector is owned and deleted here; a derived class that
// deletes it first must null m_pVad. Writing and recognising the silence marker rely on the same
// byte order and must change together.
COXAudioCodec::~COXAudioCodec()
{
    delete m_pVad;
}

int COXAudioCodec::AttachPlayChannel(COXAudioPlayChannel* channel)
{
    if (!channel)
        return 1;
    m_pPlayChannel = channel;
    return 0;
}

int COXAudioCodec::AttachRecordChannel(COXAudioRecordChannel* channel)
{
    if (!channel)
        return 1;
    m_pRecordChannel = channel;
    return 0;
}

int COXAudioCodec::DetachPlayChannel()
{
    m_pPlayChannel = nullptr;
    return 0;
}

int COXAudioCodec::DetachRecordChannel()
{
    m_pRecordChannel = nullptr;
    return 0;
}

int COXAudioCodec::Destory()
{
    m_pPlayChannel = nullptr;
    m_pRecordChannel = nullptr;
    return 0;
}

void COXAudioCodec::SetSilenceDetect(int on)
{
    m_bSilenceDetect = on;
}

int COXAudioCodec::MeanAbs(const short* samples, int n)
{
    if (n <= 0)
        return 0;
    int64_t sum = 0;
    // The sample counted as 0 still counts in n: -32768 and 100 average to 50.
    for (int i = 0; i < n; i++)
        sum += samples[i] == -32768 ? 0 : std::abs(static_cast<int>(samples[i]));
    return static_cast<int>(sum / n);
}

int COXAudioCodec::PreprocessDataBlockForEncoding(const short* samples, int n, unsigned int* mean)
{
    if (!samples)
        return OX_BLOCK_NODATA;
    // Stored before the detection switch is looked at, so a caller gets the level even with
    // detection off; null samples leave *mean untouched.
    if (mean)
        *mean = static_cast<unsigned int>(MeanAbs(samples, n));
    if (!m_bSilenceDetect || n <= 0)
        return OX_BLOCK_SPEECH;
    int quiet = 0;
    for (int i = 0; i < n; i++) {
        if (std::abs(static_cast<int>(samples[i])) < kOXQuietSample)
            quiet++;
    }
    // For 240 samples the bound is 216, so at least 217 quiet ones are needed.
    return quiet > 9 * n / 10 ? OX_BLOCK_SILENCE : OX_BLOCK_SPEECH;
}

int COXAudioCodec::PreprocessDataBlockForDecoding(const unsigned char* block, int len)
{
    if (!block)
        return OX_BLOCK_NODATA;
    // A block too short for a marker is a frame (G.723.1 has 1-byte frames).
    if (len < kOXMarkerBytes)
        return OX_BLOCK_SPEECH;
    const uint32_t word = LeRead32(block);
    if (word == kOXSilenceMarker)
        return OX_BLOCK_SILENCE;
    if (word == kOXNoDataMarker)
        return OX_BLOCK_NODATA;
    return OX_BLOCK_SPEECH;
}

void COXAudioCodec::WriteSilenceMarker(unsigned char* out)
{
    // Written byte by byte, the marker comes out the same on any host; out needs room for four
    // bytes.
    out[0] = static_cast<unsigned char>(kOXSilenceMarker);
    out[1] = static_cast<unsigned char>(kOXSilenceMarker >> 8);
    out[2] = static_cast<unsigned char>(kOXSilenceMarker >> 16);
    out[3] = static_cast<unsigned char>(kOXSilenceMarker >> 24);
}

int COXAudioCodec::SetBufSilent(short* buf, int n)
{
    if (buf && n > 0)
        std::memset(buf, 0, static_cast<size_t>(n) * sizeof(short));
    return 0;
}

int COXAudioCodec::SetBufData(short* buf, int n, short value)
{
    // memset repeats one byte: value 0x1234 fills each sample with 0x1212, and the low byte has no
    // effect.
    if (buf && n > 0)
        std::memset(buf, (value >> 8) & 0xFF, static_cast<size_t>(n) * sizeof(short));
    return 0;
}

short COXAudioCodec::GetPCMEnergy(const short* samples, int n)
{
    if (!samples || n <= 0)
        return 0;
    // The comparison is signed: a block of -5 and -300 gives -5.
    return *std::max_element(samples, samples + n);
}

COXBufferWave* COXAudioCodec::TakePlayBuffer()
{
    // The channel is not tested here, so callers check it first; the wait can still yield null.
    COXBufferWave* buffer = m_pPlayChannel->GetNextBuffer();
    return buffer ? buffer : m_pPlayChannel->WaitForNextBuffer();
}

int COXAudioCodec::BufferSamples(const COXBufferWave* buffer)
{
    // The unsigned minimum comes before the cast, so a huge size cannot turn negative: 2652 bytes
    // give 1326 samples, 0 bytes give 1.
    return std::clamp(static_cast<int>(std::min<uint32_t>(buffer->GetSize(), COXBufferWave::kAreaBytes) / 2), 1,
                      COXBufferWave::kAreaSamples);
}

int COXAudioCodec::PlayPcm(const char* name, const short* pcm, int bytes)
{
    // A request larger than one buffer is refused whole rather than cut.
    if (!pcm || bytes <= 0 || !m_pPlayChannel || bytes > static_cast<int>(COXBufferWave::kAreaBytes)) {
        OX_TRACE(1, "[%s] - Fail to Play the Wave Buffer\n", name);
        return OX_CODEC_FAIL;
    }
    COXBufferWave* buffer = m_pPlayChannel->GetNextBuffer();
    if (!buffer) {
        OX_TRACE(2, "No free buffer avaliable at this time...");
        buffer = m_pPlayChannel->WaitForNextBuffer();
    }
    // Waiting may also end without a buffer, which has its own code so that callers can tell it
    // from a refused request.
    if (!buffer)
        return OX_CODEC_E_NOBUFFER;
    std::memcpy(buffer->GetPointer(), pcm, static_cast<size_t>(bytes));
    if (m_pPlayChannel->PlayWaveBuffer(buffer, bytes, 0) != 0) {
        OX_TRACE(1, "[COXMixer] - Failed to Play Wave Buffer\n");
        return OX_CODEC_FAIL;
    }
    return OX_CODEC_OK;
}
