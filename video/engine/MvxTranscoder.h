// The transcoder contract between the video engine and its users: the
// factory and transcoder interfaces, the caller's sinks, and the parameter,
// format and statistics records with their enumerations.
#pragma once

#include "video/codec/MvxEncryptSink.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxTrace.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/rtp/MvxEngineChannels.h"  // MvxOutputParam, MVX_TRANSCODER_MAX_OUTPUTS

// Every enumeration below is 32 bits wide and its values are part of the
// contract; headers that only pass them on forward-declare them with the
// same underlying type. The codec types and the resize methods are the
// video format's, the caller's media cipher the codec adapters'; both come
// with this header, and so does the output record with its bounds, which the
// engine's sending channel configuration holds too (MvxEngineChannels.h).
enum MvxFrameFlag : int32_t
{
    MVX_FRAME_FLAG_NOSETTING = 0,
    // An IDR frame; on input, a request that the next encoded frame be one.
    MVX_FRAME_FLAG_IDR = 1,
    MVX_FRAME_FLAG_RAW_OUTPUT = 2,
    // On RTP input: the packet's frame is decoded as a reference for the
    // frames after it and gives no output (a stretch the user left out).
    MVX_FRAME_FLAG_DECODE_ONLY = 4
};

enum MvxRCMode : int32_t
{
    MVX_RC_MODE_UNKNOWN = 0,
    MVX_RC_MODE_FIX_QP = 1,
    MVX_RC_MODE_CBR = 2,
    MVX_RC_MODE_VBR = 3
};

enum MvxTranscoderOption : int32_t
{
    TRASCODER_OPTION_UNKNOWN = 0,
    // Value: the caller's IMvxEncryptSink*, kept without a reference.
    TRASCODER_OPTION_ENCRYPT = 1,
    // Value: address of a 32-bit mode, 0 transcode or 1 extract.
    TRASCODER_OPTION_MODE = 2
};

enum MvxTransPriority : int32_t
{
    TRASCODER_PRIORITY_LOW = 0,
    TRASCODER_PRIORITY_NORMAL = 1,
    TRASCODER_PRIORITY_HIGH = 2
};

// Values of TRASCODER_OPTION_MODE.
enum
{
    MVX_TRANSCODER_MODE_TRANSCODE = 0,
    MVX_TRANSCODER_MODE_EXTRACT = 1
};

// Defaults that GetDefaultTransParams writes.
const float kMvxDefaultFrameRate = 30.0f;
const uint32_t kMvxDefaultOutputWidth = 176;
const uint32_t kMvxDefaultOutputHeight = 144;
const uint32_t kMvxDefaultOutputBitrate = 64000;

struct st_MvxTranscoderParams
{
    MvxVideoFormat in_format;
    uint32_t output_num;           // used entries of output_settings, 0 to 8
    MvxOutputParam output_settings[MVX_TRANSCODER_MAX_OUTPUTS];
    uint32_t thread_num;           // kept; the pipeline does not use it
    MvxResizeMethod resize_mode;
    uint32_t reserved[MVX_TRANSCODER_RESERVED_WORDS];
};
typedef st_MvxTranscoderParams MvxTranscoderParams;

struct st_MvxTransStat
{
    // One picture size seen in the input and how many frames had it; only
    // Format.width, Format.height and frame_num carry information.
    struct FormatInfo
    {
        MvxVideoFormat Format;
        uint32_t frame_num;
    };

    uint32_t total_num;            // the counters stay 0
    uint32_t current_num;
    uint32_t transcoding_fps;
    uint32_t info_num;             // entries of pFormatInfo
    FormatInfo* pFormatInfo;       // owned by the transcoder
    uint32_t reserved[MVX_TRANSCODER_RESERVED_WORDS];
};
typedef st_MvxTransStat MvxTransStat;

// The caller's receiver of output; no base, no destructor slot. Results are
// not looked at.
class IMvxTranscoderSink
{
public:
    // One encoded frame (output_id 0, time in ms, MVX_FRAME_FLAG_IDR or
    // MVX_FRAME_FLAG_NOSETTING); data is valid only during the call.
    virtual int32_t OnOutputData(uint32_t output_id, unsigned char* data, uint32_t size, uint32_t time_stamp,
                                 MvxFrameFlag dwFlag) = 0;
    // Part of the contract; the transcoder does not call it.
    virtual int32_t OnOutputStatInfo(MvxTransStat* pStat) = 0;

protected:
    ~IMvxTranscoderSink() = default;
};

// 24366B2D-73A7-41AD-AA3C-4F1DE4B13311
inline constexpr KBIID MVXIID_IMvxTranscoder =
    {0x24366B2D, 0x73A7, 0x41AD, {0xAA, 0x3C, 0x4F, 0x1D, 0xE4, 0xB1, 0x33, 0x11}};

class IMvxTranscoder;

// 24366B2D-73A7-41AD-AA3C-4F1DE4B133FF
inline constexpr KBIID MVXIID_IMvxTranscoderEngine =
    {0x24366B2D, 0x73A7, 0x41AD, {0xAA, 0x3C, 0x4F, 0x1D, 0xE4, 0xB1, 0x33, 0xFF}};

// The transcoder factory.
class IMvxTranscoderEngine : public IKbUnknown
{
public:
    // 1 and 0.
    virtual int32_t GetVersion(int& major, int& minor) = 0;
    // A new transcoder with one reference for the caller; MVX_E_POINTER for a
    // null out pointer.
    virtual int32_t CreateTranscoder(IMvxTranscoder** ppTranscoder) = 0;

protected:
    ~IMvxTranscoderEngine() = default;
};

// One transcoding pipeline, driven from one thread. The slot order is part of
// the contract; the last Release destroys it.
class IMvxTranscoder : public IKbUnknown
{
public:
    // Parameters are copied; pSink must outlive the transcoder. Options are
    // read here, so SetOption comes first.
    virtual int32_t Init(MvxTranscoderParams* pParam, IMvxTranscoderSink* pSink) = 0;
    // Takes the pipeline down without flushing it.
    virtual int32_t Uninit() = 0;
    // One raw frame, RTP packet (MvxRTPStream) or unit of SVC data
    // (MvxSVCStream); format.time_stamp in ms, for an RTP packet the time it
    // was received (recorded), never going back. bRefresh matters for RTP
    // only.
    virtual int32_t InputData(MvxVideoFormat& format, unsigned char* data, uint32_t size, MvxFrameFlag dwFlag,
                              bool bRefresh) = 0;
    // Pushes out what the receiving side still holds.
    virtual int32_t Flush() = 0;
    virtual int32_t Reset(MvxTranscoderParams* pParam) = 0;
    virtual int32_t GetTransParams(MvxTranscoderParams* pParam) = 0;
    // The defaults: input frame rate 30, FIT_METHORD, and for each of the
    // first output_num outputs of an H.264 or VP8 codec 176x144 at 30 fps,
    // CBR at 64000 bit/s with profile, level and IDR interval 0. Every other
    // field keeps what the caller put there. MVX_E_POINTER for a null record.
    virtual int32_t GetDefaultTransParams(MvxTranscoderParams* pParam) = 0;
    // pStat must not be null.
    virtual int32_t GetTransStat(MvxTransStat* pStat) = 0;
    virtual int32_t SetOption(MvxTranscoderOption option_id, void* pParam) = 0;
    virtual int32_t GetOption(MvxTranscoderOption option_id, void* pParam) = 0;

protected:
    ~IMvxTranscoder() = default;
};
