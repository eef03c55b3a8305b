// The G.711 adapter.
#include "audio/codecs/TrvAeCodecG711.h"

#include <cstring>
#include <new>

#include "audio/codecs/G711.h"
#include "audio/codecs/TrvAECodecTrace.h"

namespace {

// Turns 16-bit PCM into one-byte G.711 codes and back, on top of the shared adapter frame. The
// frame does the checks, resampling and voice detection, then hands native 8000 Hz samples to
// EncodeSamples or a payload to DecodePayload. Both pick a law from m_G711Type and go through the
// public conversion methods, which share one loop for each direction. Encoding computes every
// code, while decoding looks it up in a table built on first use. No sample depends on the one
// before it, so the law may change between frames.
const TrvAeCodecFrameTraits kG711Traits = {
    "[G711]:",
    "CTrvAeCodecG711",
    8000,
    240,
    1,
    false,
    "InitializeEncode, intial error,  ulInputBitsPerSample:",
    "InitializeDecode, intial error,  ulOutputBitsPerSample:",
    "InitializeEncode, intial parameter failed, ulEncodeFrameInterval:",
    "InitializeEncode, encode frame interval changed, m_ulEncodingSampleNum:",
};

// Copies the two bytes instead of casting the pointer, because a byte buffer need not be aligned
// for int16_t.
int16_t SampleAt(const unsigned char* p, uint32_t i)
{
    int16_t s;
    std::memcpy(&s, p + 2 * i, 2);
    return s;
}

void PutSample(unsigned char* p, uint32_t i, int s)
{
    const int16_t v = static_cast<int16_t>(s);
    std::memcpy(p + 2 * i, &v, 2);
}

}  // namespace

// The default frame is 20 ms: 160 samples at 8000 Hz, which decode to 320 bytes.
CTrvAeCodecG711::CTrvAeCodecG711(TRVAE_G711_TYPE g711Type)
    : CTrvAeCodecFrame(kG711Traits, 160, 160, 320), m_G711Type(g711Type)
{
    // Ready to decode 8000 Hz payloads without InitializeDecode, with no
    // output format named yet (a decoded rate of 0); encoding still waits
    // for InitializeEncode to name an input rate.
    m_bIsEncodeInitialized = true;
    m_bIsDecodeInitialized = true;
    AECODEC_FRAME_INFO("CTrvAeCodecG711, create g711 codec!");
}

CTrvAeCodecG711::~CTrvAeCodecG711()
{
    AECODEC_FRAME_INFO("~CTrvAeCodecG711, destroy g711 codec!");
}

int32_t CTrvAeCodecG711::SetG711CodecType(TRVAE_G711_TYPE g711Type)
{
    // The cast makes a negative value huge, so one comparison refuses both ends and the current
    // law stays.
    if (static_cast<uint32_t>(g711Type) < 2)
        m_G711Type = g711Type;
    return AUDIOCODEC_ERROR_OK;
}

// Takes no buffer size: pDst must have room for n bytes, one for each sample.
uint32_t CTrvAeCodecG711::EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst)
{
    const unsigned char* pSrc = reinterpret_cast<const unsigned char*>(pSamples);
    uint32_t len = 0;
    // Stays false when the type is neither law, so the result is 0, which the frame reads as
    // failure.
    bool ok = false;
    if (m_G711Type == TRVAE_G711_TYPE_A_LAW)
        ok = LinearToAlaw(pSrc, n * 2, pDst, n, len);
    else if (m_G711Type == TRVAE_G711_TYPE_U_LAW)
        ok = LinearToUlaw(pSrc, n * 2, pDst, n, len);
    return ok ? len : 0;
}

int32_t CTrvAeCodecG711::DecodePayload(unsigned char* pData, uint32_t ulLen)
{
    unsigned char* pDst = reinterpret_cast<unsigned char*>(m_usDecodeBuff);
    uint32_t len = 0;
    bool ok = false;
    if (m_G711Type == TRVAE_G711_TYPE_A_LAW)
        ok = AlawToLinear(pData, ulLen, pDst, sizeof(m_usDecodeBuff), len);
    else if (m_G711Type == TRVAE_G711_TYPE_U_LAW)
        ok = UlawToLinear(pData, ulLen, pDst, sizeof(m_usDecodeBuff), len);
    // Turns bytes into samples: 160 codes give a len of 320 and a result of 160. More than 1920
    // codes do not fit the buffer and give 0, not -1.
    return ok ? static_cast<int32_t>(len / 2) : -1;
}

namespace {

bool LinearToLaw(unsigned char (*encode)(int), const unsigned char* pSrcData, uint32_t ulSourceLen,
                 unsigned char* pDst, uint32_t ulDstBufferSize, uint32_t& ulDecodeLen)
{
    // Returns before ulDecodeLen is written, which is why the callers above start their length at
    // 0.
    if (!pSrcData || !pDst)
        return false;
    // An odd last byte is dropped: 321 bytes hold 160 samples.
    uint32_t n = ulSourceLen / 2;
    // All or nothing: a short buffer gets no codes, yet the call succeeds with a length of 0.
    if (ulDstBufferSize < n)
        n = 0;
    for (uint32_t i = 0; i < n; i++)
        pDst[i] = encode(SampleAt(pSrcData, i));
    ulDecodeLen = n;
    return true;
}

// The sample of every code, from the law's conversion once: a payload is
// then decoded by looking its codes up.
struct LawTable
{
    explicit LawTable(int (*decode)(unsigned char))
    {
        // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
        for (int code = 0; code < 256; ++code)
            sample[code] = static_cast<int16_t>(decode(static_cast<unsigned char>(code)));
    }
    int16_t sample[256];
};

const LawTable& AlawTable()
{
    // Filled once, on the first call, and only read afterwards, so all instances can share it.
    static const LawTable s_table(alaw2linear);
    return s_table;
}

const LawTable& UlawTable()
{
    static const LawTable s_table(ulaw2linear);
    return s_table;
}

bool LawToLinear(const LawTable& table, const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                 uint32_t ulDstBufferSize, uint32_t& ulDecodeLen)
{
    if (!pSrcData || !pDst)
        return false;
    uint32_t n = ulSourceLen;
    // Halving the room rather than doubling n keeps a huge length from overflowing the comparison.
    if (ulDstBufferSize / 2 < n)
        n = 0;
    // A code is one byte, so it cannot index past the 256 entries.
    for (uint32_t i = 0; i < n; i++)
        PutSample(pDst, i, table.sample[pSrcData[i]]);
    ulDecodeLen = 2 * n;
    return true;
}

}  // namespace

bool CTrvAeCodecG711::LinearToAlaw(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                                   uint32_t ulDstBufferSize, uint32_t& ulDecodeLen)
{
    return LinearToLaw(linear2alaw, pSrcData, ulSourceLen, pDst, ulDstBufferSize, ulDecodeLen);
}

bool CTrvAeCodecG711::LinearToUlaw(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                                   uint32_t ulDstBufferSize, uint32_t& ulDecodeLen)
{
    return LinearToLaw(linear2ulaw, pSrcData, ulSourceLen, pDst, ulDstBufferSize, ulDecodeLen);
}

bool CTrvAeCodecG711::AlawToLinear(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                                   uint32_t ulDstBufferSize, uint32_t& ulDecodeLen)
{
    return LawToLinear(AlawTable(), pSrcData, ulSourceLen, pDst, ulDstBufferSize, ulDecodeLen);
}

bool CTrvAeCodecG711::UlawToLinear(const unsigned char* pSrcData, uint32_t ulSourceLen, unsigned char* pDst,
                                   uint32_t ulDstBufferSize, uint32_t& ulDecodeLen)
{
    return LawToLinear(UlawTable(), pSrcData, ulSourceLen, pDst, ulDstBufferSize, ulDecodeLen);
}

extern "C" int32_t CreateG711Codec(ITrvAeCodec** ppCodecInstance, TRVAE_G711_TYPE mode)
{
    if (!ppCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    *ppCodecInstance = new (std::nothrow) CTrvAeCodecG711(mode);
    // The caller owns the instance and gives it back through DestroyG711Codec; when memory runs
    // out the caller's pointer is null.
    return *ppCodecInstance ? AUDIOCODEC_ERROR_OK : AUDIOCODEC_ERROR_FAIL;
}

extern "C" int32_t DestroyG711Codec(ITrvAeCodec* pCodecInstance)
{
    if (!pCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    delete pCodecInstance;
    return AUDIOCODEC_ERROR_OK;
}
