// The iLBC adapter.
#include "audio/codecs/TrvAeCodeciLBC.h"

#include <atomic>
#include <cstring>
#include <new>

#include "audio/codecs/TrvAECodecTrace.h"

namespace {

// The values are positional and must follow the field order of TrvAeCodecFrameTraits. The 8000 Hz
// coding rate also stands as a literal in InitializeEncode, OnDecodeResampleMade and EncodeFrame,
// so the places have to agree.
const TrvAeCodecFrameTraits kILBCTraits = {
    "[ILBC]:",
    "CTrvAeCodeciLBC",
    8000,
    BLOCKL_30MS,
    1,
    false,
    "InitializeEncode, intial error,  ulInputBitsPerSample:",
    "InitializeDecode, intial error,  ulOutputBitsPerSample:",
    "InitializeEncode, intial parameter failed, ulEncodeFrameInterval:",
    "InitializeEncode, encode frame interval changed, m_ulEncodingSampleNum:",
};

// The codec's one-time set-up has run in this process.
std::atomic<bool> bIsInit(false);

// The two packet lengths must stay distinct: DecodeBlock tells a 20 ms packet from a 30 ms one by
// its size alone.
const uint32_t kEncodedLen20ms = NO_OF_BYTES_20MS;
const uint32_t kEncodedLen30ms = NO_OF_BYTES_30MS;

}  // namespace

// Reached from both the constructor and CreateiLBCodec, so an adapter built either way finds the
// set-up done. Once the flag is set, a call only traces.
void init()
{
    AECODEC_INFO_TRACE("[ILBC]:init(), before bIsInit:" << static_cast<int>(bIsInit.load()));
    if (!bIsInit.load()) {
        initILBC();
        bIsInit.store(true);
    }
    AECODEC_INFO_TRACE("[ILBC]:init(), end bIsInit:" << static_cast<int>(bIsInit.load()));
}

CTrvAeCodeciLBC::CTrvAeCodeciLBC()
    : CTrvAeCodecFrame(kILBCTraits, BLOCKL_30MS, BLOCKL_30MS),
      m_pLastDecodeInstance(nullptr),
      m_ulLastDecodeSampleNum(BLOCKL_30MS),
      m_ulEncodingSampleNum20ms(BLOCKL_20MS),
      m_ulDecodingSampleNum20ms(BLOCKL_20MS),
      m_ulEncodedLen20ms(NO_OF_BYTES_20MS),
      m_ulDecodedLen20ms(BLOCKL_20MS * 2),
      m_ulEncodingSampleNum30ms(BLOCKL_30MS),
      m_ulDecodingSampleNum30ms(BLOCKL_30MS),
      m_ulEncodedLen30ms(NO_OF_BYTES_30MS),
      m_ulDecodedLen30ms(BLOCKL_30MS * 2),
      m_ulBufferForDecResampleLen(0),
      m_ulTotalEncodedBytes(0),
      m_ulDoEncodeTimes(0)
{
    // The process-wide set-up comes before InitCodecs prepares this object's own coder states.
    init();
    std::memset(m_fEncodeBuff, 0, sizeof(m_fEncodeBuff));
    std::memset(m_fDecodeBuff, 0, sizeof(m_fDecodeBuff));
    InitCodecs();
    // Together with m_ulLastDecodeSampleNum, set to 30 ms above, this gives a loss reported before
    // the first packet a decoder to conceal from: it yields 240 samples.
    m_pLastDecodeInstance = &m_ilbcDecodeInstance30ms;
    AECODEC_FRAME_INFO("CTrvAeCodeciLBC, create iLBC codec! enc20:" << (const void*)&m_ilbcEncodeInstance20ms
                       << ", dec20:" << (const void*)&m_ilbcDecodeInstance20ms
                       << ", enc30:" << (const void*)&m_ilbcEncodeInstance30ms
                       << ", dec30:" << (const void*)&m_ilbcDecodeInstance30ms
                       << ", last:" << (const void*)m_pLastDecodeInstance);
}

// The four coder states are plain members and need no release; the resample buffer is the one
// block freed here.
CTrvAeCodeciLBC::~CTrvAeCodeciLBC()
{
    m_pBufferForDecResample.reset();
    m_ulBufferForDecResampleLen = 0;
    m_pLastDecodeInstance = nullptr;
    AECODEC_FRAME_INFO("~CTrvAeCodeciLBC, destroy iLBC codec!");
}

// A state is initialised for one frame length, so there is an encoder and a decoder for each of 20
// and 30 ms. Keeping all four ready lets the length change from one frame to the next without a
// new set-up. The last argument of initDecode turns the enhancer on.
void CTrvAeCodeciLBC::InitCodecs()
{
    std::memset(&m_ilbcEncodeInstance20ms, 0, sizeof(m_ilbcEncodeInstance20ms));
    std::memset(&m_ilbcDecodeInstance20ms, 0, sizeof(m_ilbcDecodeInstance20ms));
    initEncode(&m_ilbcEncodeInstance20ms, 20);
    initDecode(&m_ilbcDecodeInstance20ms, 20, 1);
    std::memset(&m_ilbcEncodeInstance30ms, 0, sizeof(m_ilbcEncodeInstance30ms));
    std::memset(&m_ilbcDecodeInstance30ms, 0, sizeof(m_ilbcDecodeInstance30ms));
    initEncode(&m_ilbcEncodeInstance30ms, 30);
    initDecode(&m_ilbcDecodeInstance30ms, 30, 1);
}

// Drops the speech history of all four states but keeps the parameters and resamplers.
// m_pLastDecodeInstance still points at a member, so a loss right after a reset is concealed from
// a fresh state of the last frame length.
int32_t CTrvAeCodeciLBC::Reset()
{
    InitCodecs();
    return AUDIOCODEC_ERROR_OK;
}

int32_t CTrvAeCodeciLBC::InitializeEncode(tagTrvAEEncodePara encodePara)
{
    // Refused parameters end the call before the resampler, the frame length or the detector is
    // touched.
    if (TakeEncodePara(encodePara) != AUDIOCODEC_ERROR_OK)
        return AUDIOCODEC_ERROR_FAIL;
    // Each later failure's code replaces an earlier one; a missing
    // resampler does not stop the set-up.
    int32_t result = SetUpEncodeResample(encodePara.ulInputSampleRate);
    // The interval in milliseconds becomes samples at 8000 Hz: 20 gives 160 and 30 gives 240, the
    // only accepted results. The 64-bit product keeps a huge interval from wrapping round to one
    // of them.
    const uint32_t samples = static_cast<uint32_t>(static_cast<uint64_t>(encodePara.ulEncodeFrameInterval) * 8000 / 1000);
    if (samples != BLOCKL_20MS && samples != BLOCKL_30MS) {
        AECODEC_FRAME_ERROR("InitializeEncode, intial parameter failed, ulEncodeFrameInterval:"
                            << encodePara.ulEncodeFrameInterval << ", ulInputSampleRate:"
                            << encodePara.ulInputSampleRate << ", m_ulEncodingSampleNum20ms:" << m_ulEncodingSampleNum20ms
                            << ", m_ulEncodingSampleNum30ms:" << m_ulEncodingSampleNum30ms);
        result = AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE;
    } else {
        m_ulEncodingSampleNum = samples;
    }
    const int32_t vad = SetUpEncodeVad(encodePara, TRVAE_CODEC_TRACE_ERROR, true);
    if (vad != AUDIOCODEC_ERROR_OK)
        result = vad;
    // Any failure above, including one that let the set-up go on, leaves the encoder marked as not
    // initialised.
    m_bIsEncodeInitialized = result == AUDIOCODEC_ERROR_OK;
    return result;
}

int32_t CTrvAeCodeciLBC::InitializeDecode(tagTrvAEDecodePara decodePara)
{
    // The frame's refusals of a format, under the iLBC decoder's own code.
    const int32_t result = CTrvAeCodecFrame::InitializeDecode(decodePara);
    // Only the general failure is translated; other codes pass through unchanged.
    return result == AUDIOCODEC_ERROR_FAIL ? AUDIOCODEC_ERROR_DECODE_ILBC_NOT_SUPPORTED_SAMPLERATE : result;
}

bool CTrvAeCodeciLBC::ReplaceResampleBuffer(uint32_t ulLen)
{
    // The old buffer goes first: the two are never held at once.
    m_pBufferForDecResample.reset();
    // The block is zeroed, and a failed allocation gives null instead of throwing. The length is
    // then set to 0, so pointer and length always agree.
    m_pBufferForDecResample.reset(new (std::nothrow) float[ulLen]());
    m_ulBufferForDecResampleLen = m_pBufferForDecResample ? ulLen : 0;
    return m_pBufferForDecResample != nullptr;
}

// Sizes the buffer for the longest frame at the output rate: for 48000 Hz, 48000 * 240 / 8000 =
// 1440 floats. A 20 ms frame fits in the same block.
int32_t CTrvAeCodeciLBC::OnDecodeResampleMade(uint32_t ulOutputSampleRate)
{
    const uint32_t len = static_cast<uint32_t>(static_cast<uint64_t>(ulOutputSampleRate) * BLOCKL_30MS / 8000);
    return ReplaceResampleBuffer(len) ? AUDIOCODEC_ERROR_OK : AUDIOCODEC_ERROR_OUTOFMEMORY;
}

// Conversion and coding in one step, with 0 for a failure of either. EncodeFrame calls the two
// halves itself, because the voice detector has to run between them.
uint32_t CTrvAeCodeciLBC::EncodeSamples(int16_t* pSamples, uint32_t n, unsigned char* pDst)
{
    return ConvertInput(pSamples, n) ? EncodeFloats(n, pDst) : 0;
}

// Leaves the floats in m_fEncodeBuff, where EncodeFloats reads them, so it has to run first for
// each frame.
bool CTrvAeCodeciLBC::ConvertInput(const int16_t* pSamples, uint32_t n)
{
    if (ChangeShort2Float(pSamples, m_fEncodeBuff, static_cast<int>(n)))
        return true;
    // Each path names the failure in its own words.
    if (m_bEncodeNeedResample)
        AECODEC_FRAME_ERROR("EncodeFrame, convert float/short failed");
    else
        AECODEC_FRAME_ERROR("EncodeFrame,convert short/floast fail:" << n);
    return false;
}

// Codes what ConvertInput left in m_fEncodeBuff. pDst must have room for the frame's full packet,
// since no size is passed; EncodeFrame checks for the 30 ms length beforehand. Any other sample
// count writes nothing and returns 0.
uint32_t CTrvAeCodeciLBC::EncodeFloats(uint32_t n, unsigned char* pDst)
{
    if (n != BLOCKL_20MS && n != BLOCKL_30MS)
        return 0;
    iLBC_encode(pDst, m_fEncodeBuff, n == BLOCKL_20MS ? &m_ilbcEncodeInstance20ms : &m_ilbcEncodeInstance30ms);
    return n == BLOCKL_20MS ? kEncodedLen20ms : kEncodedLen30ms;
}

// Logs the average bit rate about every 200 calls and starts over. Calls with length 0, for
// silence or a failed frame, count as well, so they lower the average.
void CTrvAeCodeciLBC::CountEncoded(uint32_t ulLen)
{
    m_ulTotalEncodedBytes += ulLen;
    m_ulDoEncodeTimes++;
    // The interval test guards the division below. With 50-byte packets every 30 ms, 10000 bytes
    // over 6 s give 10000 * 8 / 1024 / 6, about 13.0 kbps; a kilobit is 1024 bits here.
    if (m_ulDoEncodeTimes >= 200 && m_encodePara.ulEncodeFrameInterval != 0) {
        const double kbps = static_cast<double>(m_ulTotalEncodedBytes) * 8.0 / 1024.0 /
                            (static_cast<double>(m_encodePara.ulEncodeFrameInterval) * 200.0 / 1000.0);
        AECODEC_FRAME_INFO("EncodeFrame, m_ulTotalEncodedBytes:" << m_ulTotalEncodedBytes
                           << ", it's bitate is about :" << kbps << " kbps");
        m_ulTotalEncodedBytes = 0;
        m_ulDoEncodeTimes = 0;
    }
}

// The samples go into the adapter's own buffer, resampled if necessary, then become floats, pass
// the voice detector and are coded. The length of the input, not the configured interval, decides
// between a 20 and a 30 ms frame.
int32_t CTrvAeCodeciLBC::EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                                     uint32_t ulDstBufferSize, uint32_t& ulDstLen,
                                     TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType)
{
    int32_t result = CheckEncodeInitialized();
    if (result != AUDIOCODEC_ERROR_OK) {
        ulDstLen = 0;
        return result;
    }
    // The input is bytes of 16-bit samples; an odd last byte is dropped.
    const uint32_t n = ulSrcLen / 2;
    // The frame's length at the coding rate: 960 samples at 48000 Hz become 160, a 20 ms frame.
    const uint32_t target = static_cast<uint32_t>(static_cast<uint64_t>(n) * 8000 / m_encodePara.ulInputSampleRate);
    // The destination must hold a 30 ms packet even when the input makes a 20 ms one.
    if (!pSrcData || ulSrcLen == 0 || (target != BLOCKL_20MS && target != BLOCKL_30MS) || !pDstData ||
        ulDstBufferSize < kEncodedLen30ms) {
        AECODEC_FRAME_ERROR("EncodeFrame, pSrcData:" << (const void*)pSrcData << ", ulSrcLen:" << ulSrcLen
                            << ", pDstData:" << (const void*)pDstData << ", ulDstBufferSize:" << ulDstBufferSize
                            << ", m_ulEncodingSampleNum20ms:" << m_ulEncodingSampleNum20ms
                            << ", m_ulEncodingSampleNum30ms:" << m_ulEncodingSampleNum30ms
                            << ", targetSamples:" << target);
        ulDstLen = 0;
        return AUDIOCODEC_ERROR_INVALIDARG;
    }

    uint32_t count = n;
    encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME;
    if (m_bEncodeNeedResample) {
        result = ResampleInput(pSrcData, n, target, count, ulDstLen, encodedType);
        // The coder takes whole frames only, so a resampler that returns a count other than target
        // is treated as failed. Other error codes are kept as they are.
        if (result == AUDIOCODEC_ERROR_ENCODE_RESAMPLE_FAILED || (result == AUDIOCODEC_ERROR_OK && count != target)) {
            AECODEC_FRAME_ERROR("EncodeFrame, 1 " << count << ", target:" << target);
            result = AUDIOCODEC_ERROR_ENCODE_RESAMPLE_FAILED;
        }
    } else {
        // Copied because the caller's bytes need not be aligned for 16-bit samples, which
        // ConvertInput reads.
        std::memcpy(m_usEncodeBuff, pSrcData, static_cast<size_t>(n) * 2);
    }
    // ResampleInput received this length by reference; from here on it is non-zero only when
    // EncodeFloats has written a packet.
    ulDstLen = 0;
    // The detector hears the floats the coder takes.
    if (result == AUDIOCODEC_ERROR_OK && !ConvertInput(m_usEncodeBuff, count))
        result = AUDIOCODEC_ERROR_ENCODE_FLOAT_SHORT_CONVERT_FAILED;
    if (result == AUDIOCODEC_ERROR_OK) {
        // A frame judged not to be speech skips the coder, so the encoder state does not advance.
        // Unless the detector is missing, the call still succeeds, with length 0.
        if (IsSpeech(m_fEncodeBuff, count)) {
            ulDstLen = EncodeFloats(count, pDstData);
            if (ulDstLen == 0)
                result = AUDIOCODEC_ERROR_ENCODE_FLOAT_SHORT_CONVERT_FAILED;
        } else if (m_bEncodeVadEnabled && !m_pVadInstance) {
            result = AUDIOCODEC_ERROR_ENCODE_NO_VAD;
            if (m_bEncodeNeedResample)
                AECODEC_FRAME_ERROR("EncodeFrame,novad&&resample  result:" << result << ", ulDstLen:" << ulDstLen
                                    << ", m_bEncodeVadEnabled:" << m_bEncodeVadEnabled);
            else
                AECODEC_FRAME_ERROR("EncodeFrame, result:" << result << ", ulDstLen:" << ulDstLen
                                    << ", m_bEncodeVadEnabled:" << m_bEncodeVadEnabled
                                    << ", m_bEncodeNeedResample: " << m_bEncodeNeedResample);
        }
    }
    if (result == AUDIOCODEC_ERROR_OK && ulDstLen != 0) {
        encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME;
    } else {
        // Silence and failures both leave as a comfort-noise frame of length 0; only the returned
        // code distinguishes them.
        ulDstLen = 0;
        encodedType = TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME;
    }
    CountEncoded(ulDstLen);
    return result;
}

// Decodes one packet into m_fDecodeBuff, or conceals one when pData is null, and returns the
// number of samples, or -1 for an unknown length.
int32_t CTrvAeCodeciLBC::DecodeBlock(unsigned char* pData, uint32_t ulLen)
{
    iLBC_Dec_Inst_t* dec;
    uint32_t samples;
    if (pData == nullptr) {
        // The decoder of the last packet holds the most recent speech, so concealment continues
        // from it and lasts as long as that packet: 240 samples after a 30 ms one. The final 0
        // tells iLBC_decode that the frame is lost.
        dec = m_pLastDecodeInstance;
        samples = m_ulLastDecodeSampleNum;
        iLBC_decode(m_fDecodeBuff, nullptr, dec, 0);
    } else {
        if (ulLen == kEncodedLen20ms) {
            dec = &m_ilbcDecodeInstance20ms;
            samples = BLOCKL_20MS;
        } else if (ulLen == kEncodedLen30ms) {
            dec = &m_ilbcDecodeInstance30ms;
            samples = BLOCKL_30MS;
        } else {
            // Returned before any decoder runs, so a packet of unknown length disturbs no history.
            return -1;
        }
        if (dec != m_pLastDecodeInstance) {
            AECODEC_FRAME_TRACE(TRVAE_CODEC_TRACE_WARNING,
                                "DecodeFrame,m_pLastDecodeInstance change to  "
                                    << (const void*)dec << ", m_ulLastDecodeSampleNum change to " << samples
                                    << ", before is " << m_ulLastDecodeSampleNum);
            // The pointer and the sample count must change together, as the concealment branch
            // reads both. The newly chosen decoder goes on from its own history, not from that of
            // the other length.
            m_pLastDecodeInstance = dec;
            m_ulLastDecodeSampleNum = samples;
        }
        iLBC_decode(m_fDecodeBuff, pData, dec, 1);
    }
    return static_cast<int32_t>(samples);
}

// The path without resampling: the decoded floats are rounded off to 16 bits in m_usDecodeBuff,
// with out-of-range values clamped by ChangeFloat2Short.
int32_t CTrvAeCodeciLBC::DecodePayload(unsigned char* pData, uint32_t ulLen)
{
    const int32_t samples = DecodeBlock(pData, ulLen);
    if (samples <= 0)
        return -1;
    if (!ChangeFloat2Short(m_fDecodeBuff, m_usDecodeBuff, static_cast<int>(samples)))
        return -1;
    return static_cast<int32_t>(samples);
}

int32_t CTrvAeCodeciLBC::DecodeFrame(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                                     uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                                     uint32_t& ulDecodedSampleRate, bool bPacketLost, tagTrvAEFecRecoveStruct*,
                                     uint32_t)
{
    ulDecodedDataLen = 0;
    const int32_t check =
        CheckDecodeCall("DecodeFrame", "DecodeFrame", pDstData, ulDstBufferLen, kMinDecodeBufferBytes);
    if (check != AUDIOCODEC_ERROR_OK)
        return check;
    // For a lost packet the data and length are ignored. Otherwise the length must be exactly one
    // of the two packet sizes, the same test DecodeBlock relies on.
    if (!bPacketLost && (!pEncodedData || (ulEncodedDataLen != kEncodedLen20ms && ulEncodedDataLen != kEncodedLen30ms))) {
        AECODEC_FRAME_ERROR("DecodeFrame,pEncodedData:" << (const void*)pEncodedData << ", ulEncodedDataLen:"
                            << ulEncodedDataLen << ", m_ulEncodedLen20ms:" << m_ulEncodedLen20ms
                            << ", m_ulEncodedLen30ms:" << m_ulEncodedLen30ms);
        return AUDIOCODEC_ERROR_INVALIDARG;
    }
    // Resampled, the floats go on as they are; at the native rate as 16-bit samples.
    unsigned char* pPayload = bPacketLost ? nullptr : pEncodedData;
    // Both ways advance the decoder, so exactly one of them may run per packet.
    const int32_t samples = m_bDecodeNeedResample ? DecodeBlock(pPayload, ulEncodedDataLen)
                                                  : DecodePayload(pPayload, ulEncodedDataLen);
    if (samples <= 0) {
        ulDecodedSampleRate = 0;
        return AUDIOCODEC_ERROR_DECODE_FLOAT_SHORT_CONVERT_FAILED;
    }
    if (m_bDecodeNeedResample)
        return DeliverResampled(static_cast<uint32_t>(samples), pDstData, ulDstBufferLen, ulDecodedDataLen,
                                ulDecodedSampleRate);
    // A separate count, so the caller's length is set only once delivery has succeeded.
    uint32_t written = 0;
    const int32_t result =
        DeliverDecoded(static_cast<uint32_t>(samples), pDstData, ulDstBufferLen, written, ulDecodedSampleRate);
    if (result != AUDIOCODEC_ERROR_OK) {
        ulDecodedDataLen = 0;
        return result;
    }
    ulDecodedDataLen = written;
    return AUDIOCODEC_ERROR_OK;
}

// Resamples the floats left by DecodeBlock and converts to 16 bits only at the end, so the signal
// is not cut to whole numbers before resampling.
int32_t CTrvAeCodeciLBC::DeliverResampled(uint32_t ulSamples, unsigned char* pDstData, uint32_t ulDstBufferLen,
                                          uint32_t& ulDecodedDataLen, uint32_t& ulDecodedSampleRate)
{
    ulDecodedDataLen = 0;
    if (!m_pDecodeResample || !m_pBufferForDecResample || m_ulBufferForDecResampleLen == 0) {
        ulDecodedSampleRate = 0;
        return AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE;
    }
    const uint32_t target = OutputSamples(ulSamples);
    // The buffer only grows here. If growing fails, the old block is already gone and its length
    // is 0, so later calls stop at the check above until a new buffer is made.
    if (m_ulBufferForDecResampleLen < target && !ReplaceResampleBuffer(target))
        return AUDIOCODEC_ERROR_DECODE_NEW_RESAMPLEBUFF_ERROR;
    const int got = m_pDecodeResample->resample(m_fDecodeBuff, static_cast<int>(ulSamples),
                                                m_pBufferForDecResample.get(), static_cast<int>(target));
    // A short result is refused as a whole; no part of it reaches the caller.
    if (got <= 0 || static_cast<uint32_t>(got) != target) {
        AECODEC_FRAME_ERROR("DecodeFrame, resampled failed");
        return AUDIOCODEC_ERROR_DECODE_RESAMPLE_FAILED;
    }
    uint32_t count = target;
    // The buffer length is in bytes, two per sample. Samples beyond the caller's room or the
    // output block are dropped, and the reported length covers only what was copied.
    if (count > ulDstBufferLen / 2)
        count = ulDstBufferLen / 2;
    // Through the frame's output block: the caller's bytes need not be
    // aligned for samples.
    if (count > kMaxOutputSamples)
        count = kMaxOutputSamples;
    // Resampling can overshoot the 16-bit range; the conversion clamps such peaks. It also refuses
    // a count of 0.
    if (!ChangeFloat2Short(m_pBufferForDecResample.get(), m_usOutputBuff, static_cast<int>(count)))
        return AUDIOCODEC_ERROR_DECODE_FLOAT_SHORT_CONVERT_FAILED;
    std::memcpy(pDstData, m_usOutputBuff, static_cast<size_t>(count) * 2);
    ulDecodedDataLen = count * 2;
    ulDecodedSampleRate = m_decodePara.ulOutputSampleRate;
    return AUDIOCODEC_ERROR_OK;
}

// On success the caller owns the new adapter and releases it with DestroyiLBCCodec or
// DestroyTrvAECodecInstance.
extern "C" int32_t CreateiLBCodec(ITrvAeCodec** ppCodecInstance)
{
    init();
    if (!ppCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    *ppCodecInstance = new (std::nothrow) CTrvAeCodeciLBC();
    // The allocation does not throw; on failure the caller's pointer has been set to null.
    return *ppCodecInstance ? AUDIOCODEC_ERROR_OK : AUDIOCODEC_ERROR_FAIL;
}

// Null is reported as a failure here, whereas DestroyTrvAECodecInstance accepts it.
extern "C" int32_t DestroyiLBCCodec(ITrvAeCodec* pCodecInstance)
{
    if (!pCodecInstance)
        return AUDIOCODEC_ERROR_FAIL;
    delete pCodecInstance;
    return AUDIOCODEC_ERROR_OK;
}
