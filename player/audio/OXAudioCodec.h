// Base of the audio playback module's speech codecs (G.723.1, G.711 µ-law,
// GSM 06.10): buffer operations between caller buffers, block operations
// through an attached play or record channel, the silence and no-data
// markers of encoded blocks and the family's result codes.
#pragma once

#include <cstdint>

class CVADObject;

// Markers at the start of an encoded block, little-endian: bytes 77 27 89 CF
// (a silent frame or pack) and 77 27 89 D0 (nothing to decode).
constexpr uint32_t kOXSilenceMarker = 0xCF892777;
constexpr uint32_t kOXNoDataMarker = 0xD0892777;
constexpr int kOXMarkerBytes = 4;

// Block kinds.
constexpr int OX_BLOCK_SPEECH = 0;
constexpr int OX_BLOCK_SILENCE = 0x2000;
constexpr int OX_BLOCK_NODATA = 0x2001;

// Result codes.
constexpr int OX_CODEC_OK = 0;
constexpr int OX_CODEC_FAIL = 1;
constexpr int OX_CODEC_E_LENGTH = 0x8081;       // not a whole number of frames
constexpr int OX_CODEC_E_NOBUFFER = 0x8082;     // no play buffer could be had
constexpr int OX_CODEC_E_UNSUPPORTED = 0x8083;  // not offered by this member
constexpr int OX_CODEC_E_ARGUMENT = 0x8084;     // missing argument, channel or coder

// A play buffer: a sample area and the bytes it holds (a free buffer: its
// whole area).
class COXBufferWave
{
public:
    static constexpr uint32_t kAreaBytes = 2652;
    static constexpr int kAreaSamples = static_cast<int>(kAreaBytes / 2);

    short* GetPointer() { return m_aSamples; }
    uint32_t GetSize() const { return m_dwSize; }
    void SetSize(uint32_t bytes) { m_dwSize = bytes; }

private:
    short m_aSamples[kAreaSamples] = {};
    uint32_t m_dwSize = kAreaBytes;
};

// The channels a codec plays into and records from. The module has no
// working channel: these hand out no buffers and accept every play request.
class COXAudioPlayChannel
{
public:
    virtual ~COXAudioPlayChannel() = default;
    virtual COXBufferWave* GetNextBuffer() { return nullptr; }
    virtual COXBufferWave* WaitForNextBuffer() { return nullptr; }
    virtual short GetLatestSample() { return 0; }
    // 0 when the buffer was taken.
    virtual int PlayWaveBuffer(COXBufferWave* /*buffer*/, int bytes, uint32_t /*timestamp*/) { return bytes; }
};

class COXAudioRecordChannel
{
public:
    virtual ~COXAudioRecordChannel() = default;
    // The next recorded block of that many bytes, or none.
    virtual const short* GetRecordedBuffer(int /*bytes*/) { return nullptr; }
    virtual int ReuseWaveBufferForRecording() { return 0; }
};

class COXAudioCodec
{
public:
    COXAudioCodec() = default;
    virtual ~COXAudioCodec();
    COXAudioCodec(const COXAudioCodec&) = delete;
    COXAudioCodec& operator=(const COXAudioCodec&) = delete;

    virtual short Encode(short sample) const = 0;
    virtual short Decode(int code) const = 0;
    virtual int EncodeBlock(unsigned char* out, int& outLen, short* copy) = 0;
    virtual int DecodeBlock(const unsigned char* in, int len, uint32_t timestamp) = 0;
    // Decodes one block into out, which has room for outSize bytes.
    virtual int DecodeBuf(const unsigned char* in, int len, unsigned char* out, int outSize) = 0;
    // Encodes one frame of 16-bit host-order samples, in as bytes.
    virtual int EncodeBuf(const unsigned char* in, int& outLen, unsigned char* out) = 0;
    virtual int GetEncodedPackSize() = 0;
    virtual int GetDecodedPackSize() = 0;
    // Microseconds of one pack.
    virtual int GetEncodedPackTimeLength() = 0;
    virtual int OutputPlaybackVolume() = 0;
    virtual int OutputRecordVolume() = 0;
    // Not owned. 0, or 1 for a null channel (the previous one stays).
    virtual int AttachPlayChannel(COXAudioPlayChannel* channel);
    virtual int AttachRecordChannel(COXAudioRecordChannel* channel);
    virtual int OnPlayWaveBuffer(const short* pcm, int bytes) = 0;
    // Block kind; the mean absolute value of the samples goes to *mean.
    virtual int PreprocessDataBlockForEncoding(const short* samples, int n, unsigned int* mean);
    virtual int PreprocessDataBlockForDecoding(const unsigned char* block, int len);
    virtual int DetachPlayChannel();
    virtual int DetachRecordChannel();
    virtual int Destory();
    virtual void SetSilenceDetect(int on);
    virtual int GetWaveForm(const unsigned char* in, int frames, short* out) = 0;

    static int SetBufSilent(short* buf, int n);
    // Each sample becomes the high byte of value twice.
    static int SetBufData(short* buf, int n, short value);
    // The largest sample of the block.
    static short GetPCMEnergy(const short* samples, int n);

protected:
    // Mean absolute value, -32768 counting 0; 0 for no samples.
    static int MeanAbs(const short* samples, int n);
    static void WriteSilenceMarker(unsigned char* out);
    // A free play buffer, waiting for one when none is free at once.
    COXBufferWave* TakePlayBuffer();
    // Samples a play buffer takes: its size, at least one sample, within its area.
    static int BufferSamples(const COXBufferWave* buffer);
    // OnPlayWaveBuffer of every member; name goes into the failure trace.
    int PlayPcm(const char* name, const short* pcm, int bytes);

    int32_t m_nSamplesPerFrame = 0;
    int32_t m_nFramesPerPack = 0;
    int32_t m_nEncodedBytesPerFrame = 0;
    int32_t m_nBitsPerSample = 16;
    int32_t m_nCodeWidth = 8;
    int32_t m_bSilenceDetect = 0;
    uint32_t m_dwSilentRun = 0;
    int32_t m_nSilenceState = 0;
    COXAudioPlayChannel* m_pPlayChannel = nullptr;
    COXAudioRecordChannel* m_pRecordChannel = nullptr;
    CVADObject* m_pVad = nullptr;
    int32_t m_nPlaybackVolume = 0;
    int32_t m_nRecordVolume = 0;
};

// Samples a block must show below this magnitude, more than nine in ten, to
// be taken as silence while silence detection is on (about -48 dBFS).
constexpr int kOXQuietSample = 128;
