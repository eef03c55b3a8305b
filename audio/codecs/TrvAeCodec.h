// The audio codec library's contract with the engine and its other users: the
// codec-table row (the engine's tagTrvAECodecInst, which this includes), the
// codec object's interface in slot order with the records and enumerations
// that cross it, the result codes, and the exported codec
// functions of libsoundcore. Lengths at the interface are bytes, rates Hz,
// frame intervals ms; PCM is 16-bit signed mono in host order.
#pragma once

#include <cstdint>

#include "audio/engine/AudioJitterBuffer.h"  // TRVAE_AUDIO_PAYLOAD_TYPE, tagTrvAEFecRecoveStruct
#include "audio/engine/TrvAeCodecInst.h"
#include "audio/engine/TrvAudioEngine.h"

// Result codes of the codec library (32-bit signed).
#define AUDIOCODEC_ERROR_OK ((int32_t)0)
#define AUDIOCODEC_ERROR_FALSE ((int32_t)1)
#define AUDIOCODEC_ERROR_BASE ((int32_t)0x80000000)
#define AUDIOCODEC_ERROR_FAIL ((int32_t)0x80000000)
#define AUDIOCODEC_ERROR_NOTIMPL ((int32_t)0x80000001)
#define AUDIOCODEC_ERROR_OUTOFMEMORY ((int32_t)0x80000002)
#define AUDIOCODEC_ERROR_INVALIDARG ((int32_t)0x80000003)
#define AUDIOCODEC_ERROR_POINTER ((int32_t)0x80000004)

#define AUDIOCODEC_ERROR_ENCODE_BASE ((int32_t)0x81000000)
#define AUDIOCODEC_ERROR_ENCODE_UNITIALIZED ((int32_t)0x81000001)
#define AUDIOCODEC_ERROR_ENCODE_NO_RESAMPLE ((int32_t)0x81000002)
#define AUDIOCODEC_ERROR_ENCODE_RESAMPLE_FAILED ((int32_t)0x81000003)
#define AUDIOCODEC_ERROR_ENCODE_FLOAT_SHORT_CONVERT_FAILED ((int32_t)0x81000004)
#define AUDIOCODEC_ERROR_ENCODE_NO_VAD ((int32_t)0x81000005)
#define AUDIOCODEC_ERROR_ENCODE_OPUS_CREATED_FAILED ((int32_t)0x81000066)
#define AUDIOCODEC_ERROR_ENCODE_OPUS_NOT_SUPPORTED_SAMPLERATE ((int32_t)0x81000067)
#define AUDIOCODEC_ERROR_ENCODE_OPUS_NOT_SUPPORTED_FORMAT ((int32_t)0x81000068)
#define AUDIOCODEC_ERROR_ENCODE_OPUS_NOT_SUPPORTED_ENCODE_MODE ((int32_t)0x81000069)
#define AUDIOCODEC_ERROR_ENCODE_OPUS_WRONG_BANDWIDTH_MODE ((int32_t)0x8100006A)
#define AUDIOCODEC_ERROR_ENCODE_ILBC_GET_ENCODE_SIZE ((int32_t)0x810000C8)
#define AUDIOCODEC_ERROR_ENCODE_ILBC_INITIAL_FAILED ((int32_t)0x810000C9)
#define AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE ((int32_t)0x810000CA)
#define AUDIOCODEC_ERROR_DECODE_ILBC_GET_DECODE_SIZE ((int32_t)0x810000FA)
#define AUDIOCODEC_ERROR_DECODE_ILBC_INITIAL_FAILED ((int32_t)0x810000FB)
#define AUDIOCODEC_ERROR_DECODE_ILBC_NOT_SUPPORTED_SAMPLERATE ((int32_t)0x810000FC)
#define AUDIOCODEC_ERROR_DECODE_OPUS_CREATE_FAILED ((int32_t)0x8100012C)
#define AUDIOCODEC_ERROR_DECODE_OPUS_INITIAL_FAILED ((int32_t)0x8100012D)
#define AUDIOCODEC_ERROR_DECODE_OPUS_NOT_SUPPORTED_SAMPLERATE ((int32_t)0x8100012E)
#define AUDIOCODEC_ERROR_DECODE_ISAC_CREATE_FAILED ((int32_t)0x8100015E)
#define AUDIOCODEC_ERROR_DECODE_ISAC_INIT_FAILED ((int32_t)0x8100015F)
#define AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_FAILED ((int32_t)0x81000160)
#define AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_RED_FAILED ((int32_t)0x81000161)

#define AUDIOCODEC_ERROR_DECODE_BASE ((int32_t)0x82000000)
#define AUDIOCODEC_ERROR_DECODE_UNITIALIZED ((int32_t)0x82000001)
#define AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE ((int32_t)0x82000002)
#define AUDIOCODEC_ERROR_DECODE_NEW_RESAMPLEBUFF_ERROR ((int32_t)0x82000003)
#define AUDIOCODEC_ERROR_DECODE_RESAMPLE_FAILED ((int32_t)0x82000004)
#define AUDIOCODEC_ERROR_DECODE_FLOAT_SHORT_CONVERT_FAILED ((int32_t)0x82000005)

// Rows in the codec table; the largest valid index is one less.
#define MAX_SUPPORTED_CODEC_NUM 11

enum TRVAE_AUDIO_FREQUENCY : int32_t
{
    TRVAE_AUDIO_FREQUENCY_NONE = 0,
    TRVAE_AUDIO_FREQUENCY_8K = 8000,
    TRVAE_AUDIO_FREQUENCY_12K = 12000,
    TRVAE_AUDIO_FREQUENCY_16K = 16000,
    TRVAE_AUDIO_FREQUENCY_24K = 24000,
    TRVAE_AUDIO_FREQUENCY_32K = 32000,
    TRVAE_AUDIO_FREQUENCY_44K = 44100,
    TRVAE_AUDIO_FREQUENCY_48K = 48000
};

// Which adapter a row selects.
enum TRVAE_AUDIO_CODEC_TYPE : int32_t
{
    TRVAE_AUDIO_CODEC_TYPE_NONE = -1,
    TRVAE_AUDIO_CODEC_TYPE_G711_ULAW = 0,
    TRVAE_AUDIO_CODEC_TYPE_G711_ALAW = 1,
    TRVAE_AUDIO_CODEC_TYPE_ILBC = 2,
    TRVAE_AUDIO_CODEC_TYPE_OPUS = 3,
    TRVAE_AUDIO_CODEC_TYPE_ISAC_WB = 4,
    TRVAE_AUDIO_CODEC_TYPE_ISAC_SWB = 5,
    TRVAE_AUDIO_CODEC_TYPE_G722 = 6
};

// What SetParameter sets.
enum TRVAE_AUDIO_SET_PARAMETERS_TYPE : int32_t
{
    TRVAE_AUDIO_SET_PARAMETERS_ENCODE_MAX_INTERNAL_SAMPLERATE = 0,
    TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE = 1,
    TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE = 2,
    TRVAE_AUDIO_SET_PARAMETERS_ENCODE_COMPLEX = 3,
    TRVAE_AUDIO_SET_PARAMETERS_ENCODE_FEC = 4,
    TRVAE_AUDIO_SET_PARAMETERS_ENCODE_LOSSRATE = 5,
    TRVAE_AUDIO_SET_PARAMETERS_ENCODE_OPUS_MODE = 6,
    TRVAE_AUDIO_SET_PARAMETERS_DECODE_OUTPUT_SAMPLERATE = 100
};

// What EncodeFrame produced; a CNG frame carries no payload (silence or failure).
enum TRVAE_AUDIO_CODEC_ENCODED_TYPE : int32_t
{
    TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME = 0,
    TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME = 1,
    TRVAE_AUDIO_CODEC_ENCODED_TYPE_SILENCE_FRAME = 2
};

enum TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE : int32_t
{
    TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUTO = 2000,
    TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE = 2001,
    TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUDIO = 2002
};

enum TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE : int32_t
{
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_AUTO = 1100,
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_NARROWBAND = 1101,
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_MEDIUMBAND = 1102,
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_WIDEBAND = 1103,
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_SUPERWIDEBAND = 1104,
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_FULLBAND = 1105
};

enum TRVAE_G711_TYPE : int32_t
{
    TRVAE_G711_TYPE_A_LAW = 0,
    TRVAE_G711_TYPE_U_LAW = 1
};

typedef enum TRVAE_G722_TYPE_t : int32_t
{
    G722_MODE_20MS = 20,
    G722_MODE_30MS = 30
} TRVAE_G722_TYPE;

enum ISAC_BANDWIDTHMODE : int32_t
{
    ISAC_BANDWIDTHMODE_WB = 0,
    ISAC_BANDWIDTHMODE_SWB = 1
};

// Encoder parameters, passed by value to InitializeEncode.
struct tagTrvAEEncodePara
{
    uint32_t ulInputChannelNumber;
    uint32_t ulInputBitsPerSample;
    uint32_t ulInputSampleRate;
    uint32_t ulmaxInternalSampleRate;
    uint32_t ulEncodeBitrate;
    uint32_t ulEncodeComplex;
    uint32_t ulEncodeFrameInterval;
    uint32_t ulMaxLostRate;
    bool bVadEnabled;
    uint32_t ulVadLevel;
    bool bFECEnabled;
    TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE opusMode;
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE opusBandwidthMode;
    int32_t nOpusUseVBR;
};
typedef tagTrvAEEncodePara TrvAEEncodePara;

// The PCM DecodeFrame is to deliver, passed by value to InitializeDecode.
struct tagTrvAEDecodePara
{
    uint32_t ulOutputChannelNumber;
    uint32_t ulOutputBitsPerSample;
    uint32_t ulOutputSampleRate;
};
typedef tagTrvAEDecodePara TrvAEDecodePara;

struct tagTrvAESampleRatePara
{
    uint32_t ulSampleRate;
};
typedef tagTrvAESampleRatePara TrvAESampleRatePara;

struct tagTrvAEVadPara
{
    bool bVadEnabled;
    uint32_t ulVadLevel;
};
typedef tagTrvAEVadPara TrvAEVadPara;

struct tagTrvAEBitratePara
{
    uint32_t ulBitrate;
};
typedef tagTrvAEBitratePara TrvAEBitratePara;

struct tagTrvAEComplexPara
{
    uint32_t ulEncodeComplex;
};
typedef tagTrvAEComplexPara TrvAEComplexPara;

struct tagTrvAEFECPara
{
    bool bFECEnabled;
    uint32_t ulMaxLostRate;
};
typedef tagTrvAEFECPara TrvAEFECPara;

struct tagTrvAEOpusPara
{
    TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE opusEncodeMode;
    TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE opusBandwidthMode;
};
typedef tagTrvAEOpusPara TrvAEOpusPara;

struct tagTrvAEEncodeLostRate
{
    uint32_t ulLostRate;
};
typedef tagTrvAEEncodeLostRate TrvAEEncodeLostRate;

// One parameter change; parametersType selects the union member.
struct tagTrvAESetCodecPara
{
    TRVAE_AUDIO_SET_PARAMETERS_TYPE parametersType;
    union {
        tagTrvAESampleRatePara sampleRatePara;
        tagTrvAEVadPara vadPara;
        tagTrvAEBitratePara bitRatePara;
        tagTrvAEComplexPara complexPara;
        tagTrvAEFECPara fecPara;
        tagTrvAEOpusPara opusPara;
        tagTrvAEEncodeLostRate lostRatePara;
    } SetCodecPara;
};
typedef tagTrvAESetCodecPara TrvAESetCodecPara;

// The codec object. Its owner serialises the calls. With bPacketLost set,
// DecodeFrame reads no payload and pFecRecove points to ulFecRecoveStructNum
// later packets that may carry the lost one's redundancy.
class ITrvAeCodec
{
public:
    virtual int32_t InitializeEncode(tagTrvAEEncodePara encodePara) = 0;
    virtual int32_t InitializeDecode(tagTrvAEDecodePara decodePara) = 0;
    virtual int32_t SetParameter(tagTrvAESetCodecPara setPara) = 0;
    virtual int32_t EncodeFrame(unsigned char* pSrcData, uint32_t ulSrcLen, unsigned char* pDstData,
                                uint32_t ulDstBufferSize, uint32_t& ulDstEncodedLen,
                                TRVAE_AUDIO_CODEC_ENCODED_TYPE& encodedType) = 0;
    virtual int32_t DecodeFrame(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                                uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen, uint32_t& ulDecodedSampleRate,
                                bool bPacketLost, tagTrvAEFecRecoveStruct* pFecRecove,
                                uint32_t ulFecRecoveStructNum) = 0;
    virtual int32_t Reset() = 0;
    // A redundant copy of the last encoded frame; -1 when the codec has none.
    virtual int32_t GetRedPayload(unsigned char* pRedBuffer, uint32_t ulRedBufferLen, uint32_t& ulRedPayloadLen) = 0;
    // Decodes such a redundant copy; -1 when the codec has none.
    virtual int32_t RestructRedPayload(unsigned char* pEncodedData, uint32_t ulEncodedDataLen, unsigned char* pDstData,
                                       uint32_t ulDstBufferLen, uint32_t& ulDecodedDataLen,
                                       uint32_t& ulDecodedSampleRate) = 0;
    virtual ~ITrvAeCodec() {}
};

extern "C" {

// Writes the number of table rows (11); returns 0.
TRVAE_EXPORT int32_t TrvAEGetSupportedCodecNum(uint32_t& ulSupportedNum);
// Copies row ulIndex; -1 with an emptied record (codecIndex kept) past the table.
TRVAE_EXPORT int32_t EnumerateTrvAECodec(tagTrvAECodecInst& codecInst, uint32_t ulIndex);
// Creates the adapter the record names: the factory's result, 0x80000000 for
// an index outside the table, and 0 without an object for a row that names
// none (comfort noise, redundancy, an unknown type or a name that differs).
TRVAE_EXPORT int32_t CreateTrvAECodecInstance(ITrvAeCodec** ppAudioCodec, const tagTrvAECodecInst& codecInst);
TRVAE_EXPORT int32_t DestroyTrvAECodecInstance(ITrvAeCodec* pAudioCodec);

// Adapter factories: 0x80000000 for a null argument, else 0.
TRVAE_EXPORT int32_t CreateOpusCodec(ITrvAeCodec** ppCodecInstance);
TRVAE_EXPORT int32_t DestroyOpusCodec(ITrvAeCodec* pCodecInstance);
// Also 0x80000000 when the iSAC codec library cannot be loaded.
TRVAE_EXPORT int32_t CreateISACCodec(ITrvAeCodec** ppCodecInstance, ISAC_BANDWIDTHMODE mode);
TRVAE_EXPORT int32_t DestroyISACCodec(ITrvAeCodec* pCodecInstance);
TRVAE_EXPORT int32_t CreateG711Codec(ITrvAeCodec** ppCodecInstance, TRVAE_G711_TYPE mode);
TRVAE_EXPORT int32_t DestroyG711Codec(ITrvAeCodec* pCodecInstance);
TRVAE_EXPORT int32_t CreateG722Codec(ITrvAeCodec** ppCodecInstance, TRVAE_G722_TYPE mode);
TRVAE_EXPORT int32_t DestroyG722Codec(ITrvAeCodec* pCodecInstance);
TRVAE_EXPORT int32_t CreateiLBCodec(ITrvAeCodec** ppCodecInstance);
TRVAE_EXPORT int32_t DestroyiLBCCodec(ITrvAeCodec* pCodecInstance);

// Converts nLen values from the last to the first, clamping to 16 bits and
// truncating toward zero; false for a null pointer or nLen below 1.
TRVAE_EXPORT bool ChangeFloat2Short(const float* src, short* dst, int nLen);
// false for a null pointer or a negative nLen; true for 0.
TRVAE_EXPORT bool ChangeShort2Float(const short* src, float* dst, int nLen);

}  // extern "C"
