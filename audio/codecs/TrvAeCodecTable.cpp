// The codec table and the exported codec functions: counting and enumerating
// the rows, creating the adapter a row names and destroying it, and the two
// sample conversions.
#include <cstring>

#include "audio/codecs/TrvAECodecTrace.h"
#include "audio/codecs/TrvAeCodec.h"

namespace {

// One row of the table. It carries what EnumerateTrvAECodec copies into a tagTrvAECodecInst,
// except codecIndex, which is the row's position.
struct CodecRow
{
    TRVAE_AUDIO_PAYLOAD_TYPE pltype;
    const char* codecName;
    int32_t plfreq;
    // Counted in samples at plfreq: 160 at 8000 Hz is 20 ms, 480 at 16000 Hz is 30 ms. The
    // redundancy row has 0.
    int32_t pacsize;
    int32_t channels;
    int32_t rate;
};

// Fixed for the library's life; a row's index is its codecIndex.
const CodecRow g_SupportedCodec[MAX_SUPPORTED_CODEC_NUM] = {
    {TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW, "TRVAE_G711_ULAW", 8000, 160, 1, 64000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_G711_ALAW, "TRVAE_G711_ALAW", 8000, 160, 1, 64000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_ILBC, "TRVAE_iLBC", 8000, 240, 1, 133000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_OPUS, "TRVAE_OPUS", 48000, 960, 1, 25000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_WB, "WebRTC_ISAC_WB", 16000, 480, 1, 32000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_SWB, "WebRTC_ISAC_SWB", 32000, 960, 1, 56000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_CNG_RFC3389, "WebRTC_CNG_RFC3389", 8000, 240, 1, 32000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_CNG_16K, "WebRTC_CNG_16K", 16000, 480, 1, 32000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_CNG_32K, "WebRTC_CNG_32K", 32000, 960, 1, 56000},
    {TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_RED, "WebRTC_Redundancy", 8000, 0, 1, 0},
    {TRVAE_AUDIO_PAYLOAD_TYPE_G722, "TRVAE_G722", 16000, 320, 1, 64000},
};

// The caller's name, read within its field: equal only when it matches the
// row's name exactly, case included.
bool SameName(const tagTrvAECodecInst& codecInst, const char* rowName)
{
    // The length test keeps the comparison, terminator included, inside codecName even when the
    // caller left the field unterminated. Comparing len + 1 bytes makes the ends match too: for
    // "TRVAE_G722" 11 bytes are compared, so a longer name that merely starts that way is refused.
    const size_t len = std::strlen(rowName);
    return len < sizeof(codecInst.codecName) && std::memcmp(codecInst.codecName, rowName, len + 1) == 0;
}

}  // namespace

extern "C" {

int32_t TrvAEGetSupportedCodecNum(uint32_t& ulSupportedNum)
{
    ulSupportedNum = MAX_SUPPORTED_CODEC_NUM;
    return AUDIOCODEC_ERROR_OK;
}

int32_t EnumerateTrvAECodec(tagTrvAECodecInst& codecInst, uint32_t ulIndex)
{
    // The index is unsigned, so this one bound is enough: a -1 passed by a caller arrives as a
    // huge value and is refused here.
    if (ulIndex >= MAX_SUPPORTED_CODEC_NUM) {
        AECODEC_ERROR_TRACE(" ulIndex is error!  ulIndex:" << ulIndex
                                                           << ", MAX_SUPPORTED_CODEC_NUM:" << MAX_SUPPORTED_CODEC_NUM);
        // A refused index clears the descriptive fields, so no earlier row's values remain in
        // them. codecIndex is not written.
        codecInst.channels = 0;
        codecInst.pacsize = 0;
        codecInst.plfreq = 0;
        codecInst.rate = 0;
        codecInst.pltype = TRVAE_AUDIO_PAYLOAD_TYPE_NONE;
        std::memset(codecInst.codecName, 0, sizeof(codecInst.codecName));
        return -1;
    }
    const CodecRow& row = g_SupportedCodec[ulIndex];
    codecInst.pltype = row.pltype;
    // The clearing supplies the terminator, since the copy below takes only the name's characters.
    // SameName depends on that terminator later.
    std::memset(codecInst.codecName, 0, sizeof(codecInst.codecName));
    std::memcpy(codecInst.codecName, row.codecName, std::strlen(row.codecName));
    codecInst.plfreq = row.plfreq;
    codecInst.pacsize = row.pacsize;
    codecInst.channels = row.channels;
    codecInst.rate = row.rate;
    // Handed back so that the filled structure can go straight to CreateTrvAECodecInstance, which
    // looks its row up by this index.
    codecInst.codecIndex = static_cast<int32_t>(ulIndex);
    return AUDIOCODEC_ERROR_OK;
}

// Two fields of the caller's structure work together: codecIndex selects the row whose name must
// match, and pltype selects the adapter.
int32_t CreateTrvAECodecInstance(ITrvAeCodec** ppAudioCodec, const tagTrvAECodecInst& codecInst)
{
    AECODEC_INFO_TRACE("CreateTrvAECodecInstance, begine, channels :"
                       << codecInst.channels << ", plfreq:" << codecInst.plfreq << ", pacsize:" << codecInst.pacsize
                       << ", pltype:" << static_cast<int>(codecInst.pltype) << ", rate:" << codecInst.rate);
    // codecIndex is signed, so both ends are checked before it is used as a subscript.
    if (codecInst.codecIndex < 0 || codecInst.codecIndex >= MAX_SUPPORTED_CODEC_NUM) {
        AECODEC_ERROR_TRACE("CreateTrvAECodecInstance, codecIndex is  " << codecInst.codecIndex);
        return AUDIOCODEC_ERROR_FAIL;
    }
    // The name is compared with the row the index selects, not with the row
    // of the payload type.
    if (SameName(codecInst, g_SupportedCodec[codecInst.codecIndex].codecName)) {
        switch (codecInst.pltype) {
        case TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW:
            return CreateG711Codec(ppAudioCodec, TRVAE_G711_TYPE_U_LAW);
        case TRVAE_AUDIO_PAYLOAD_TYPE_G711_ALAW:
            return CreateG711Codec(ppAudioCodec, TRVAE_G711_TYPE_A_LAW);
        case TRVAE_AUDIO_PAYLOAD_TYPE_G722:
            // The 20 ms mode agrees with the table's row: 320 samples at 16000 Hz.
            return CreateG722Codec(ppAudioCodec, G722_MODE_20MS);
        case TRVAE_AUDIO_PAYLOAD_TYPE_OPUS:
            return CreateOpusCodec(ppAudioCodec);
        case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_WB:
            return CreateISACCodec(ppAudioCodec, ISAC_BANDWIDTHMODE_WB);
        case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_SWB:
            return CreateISACCodec(ppAudioCodec, ISAC_BANDWIDTHMODE_SWB);
        case TRVAE_AUDIO_PAYLOAD_TYPE_ILBC:
            // 160 and 240 samples are 20 and 30 ms at 8000 Hz, the two iLBC frame lengths. The
            // size is only checked here, not passed on; InitializeEncode later takes the interval.
            if (codecInst.pacsize == 160 || codecInst.pacsize == 240)
                return CreateiLBCodec(ppAudioCodec);
            break;
        default:
            break;
        }
    }
    AECODEC_INFO_TRACE("CreateTrvAECodecInstance, end");
    return AUDIOCODEC_ERROR_OK;
}

// Deletes through the interface and accepts null. The pointer is passed by value, so the caller's
// own copy still holds the old address afterwards and must not be used again.
int32_t DestroyTrvAECodecInstance(ITrvAeCodec* pAudioCodec)
{
    AECODEC_INFO_TRACE("DestroyTrvAECodecInstance, begine, pAudioCodec:" << (const void*)pAudioCodec);
    if (pAudioCodec) {
        delete pAudioCodec;
        pAudioCodec = nullptr;
    }
    AECODEC_INFO_TRACE("DestroyTrvAECodecInstance, end, pAudioCodec:" << (const void*)pAudioCodec);
    return AUDIOCODEC_ERROR_OK;
}

bool ChangeFloat2Short(const float* src, short* dst, int nLen)
{
    if (!src || !dst || nLen < 1)
        return false;
    for (int i = nLen - 1; i >= 0; i--) {
        // The range tests come before the cast because converting a float outside the range of
        // short is undefined. Not-a-number fails both comparisons and is caught by v != v.
        const float v = src[i];
        if (v < -32768.0f)
            dst[i] = -32768;
        else if (v > 32767.0f)
            dst[i] = 32767;
        else if (v != v)
            dst[i] = 0;  // not a number has no sample value
        else
            dst[i] = static_cast<short>(v);
    }
    return true;
}

// No scaling takes place, and a float holds every 16-bit value exactly. Unlike ChangeFloat2Short,
// a length of 0 succeeds and writes nothing.
bool ChangeShort2Float(const short* src, float* dst, int nLen)
{
    if (!src || !dst || nLen < 0)
        return false;
    for (int i = nLen - 1; i >= 0; i--)
        dst[i] = static_cast<float>(src[i]);
    return true;
}

}  // extern "C"
