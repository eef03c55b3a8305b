// Interface of the H.264 SVC encoder module "gormenc.so" and the records it
// exchanges with the engine. Shared by the engine's adapter and the module.
#pragma once

#include <cstddef>
#include <cstdint>

// The outside encoder's reference class of a frame (32 bits in its records).
enum GORM_FRAME_IDC : int32_t
{
    FRAMEIDC_IDR = 0,
    FRAMEIDC_I = 4,
    FRAMEIDC_LTR = 8,
    FRAMEIDC_T0 = 16,
    FRAMEIDC_T1 = 17,
    FRAMEIDC_T2 = 18,
    FRAMEIDC_T3 = 19,
    FRAMEIDC_T4 = 20,
    FRAMEIDC_INVALID = 255
};

// Long-term-reference records handed to the engine and its encoders in host
// order; only read during the call that carries them.
typedef struct LTR_Recover_Request_s
{
    uint32_t nFeedback_type;
    uint32_t nIDR_pic_id;
    int32_t nLast_correct_frame_num;
    int32_t nCurrent_frame_num;
} LTR_Recover_Request;

typedef struct LTR_Marking_Feedback_s
{
    uint32_t nFeedback_type;
    uint32_t nIDR_pic_id;
    int32_t nLTR_frame_num;
} LTR_Marking_Feedback;

// Options of ISVCEncoder::SetOption/GetOption.
enum ENCODER_OPTION : int32_t
{
    ENCODER_OPTION_DATAFORMAT = 0,
    ENCODER_OPTION_IDR_INTERVAL = 1,
    ENCODER_OPTION_SVC_ENCODE_PARAM = 2,    // value: SVCEncodingParam*
    ENCODER_OPTION_FRAME_RATE = 3,
    ENCODER_OPTION_BIT_RATE = 4,
    ENCODER_OPTION_RC_MODE = 5,
    ENCODER_PADDING_PADDING = 6,
    ENCODER_LTR_RECOVERY_REQUEST = 7,       // value: LTR_Recover_Request_s* in host order
    ENCODER_LTR_MARKING_FEEDBACK = 8,       // value: LTR_Marking_Feedback_s* in host order
    ENCOCER_LTR_MARKING_PERIOD = 9,
    ENCODER_OPTION_LTR = 10,
    ENCODER_OPTION_ENABLE_SSEI = 11,
    ENCODER_OPTION_ENABLE_PREFIX_NAL_ADDING = 12,
    ENCODER_OPTION_ENABLE_SPS_PPS_ID_ADDITION = 13,
    ENCODER_OPTION_CURRENT_PATH = 14,
    ENCODER_OPTION_SINKER = 15,             // value: IEncoderSink*
    ENCODER_OPTION_DATA_DROPPED = 16        // value: GORM_FRAME_IDC*
};

// The module's pixel codes; videoFormatVFlip is ORed onto a code for a
// bottom-up picture.
enum VIDEO_FORMAT_TYPE : uint32_t
{
    videoFormatUnknown = 0,
    videoFormatRGB = 1,
    videoFormatRGBA = 2,
    videoFormatRGB555 = 3,
    videoFormatRGB565 = 4,
    videoFormatBGR = 5,
    videoFormatBGRA = 6,
    videoFormatABGR = 7,
    videoFormatARGB = 8,
    videoFormatYUY2 = 20,
    videoFormatYVYU = 21,
    videoFormatUYVY = 22,
    videoFormatI420 = 23,
    videoFormatYV12 = 24,
    videoFormatInternal = 25,
    videoFormatNV12 = 26,
    // The compressed stream (the extractor's re-packed AVC units).
    videoFormatAVC = 30,
    videoFormatVFlip = 0x80000000u,

    videoFormatRGB24 = 1,
    videoFormatRGB32 = 2,
    videoFormatRGB24_INV = 5,
    videoFormatRGB32_INV = 6,
    videoFormatRGB555_INV = 7,
    videoFormatRGB565_INV = 8,
    videoFormatYUV2 = 21,
    videoFormat420 = 23
};

// Frame types the encoder reports; also the result of EncodePicture.
enum VIDEO_FRAME_TYPE : int32_t
{
    videoFrameTypeInvalid = 0,
    videoFrameTypeIDR = 1,
    videoFrameTypeI = 2,
    videoFrameTypeP = 3,
    videoFrameTypeSkip = 4,
    videoFrameTypeIPMixed = 5,
    vodepFrameTypePending = 6
};

// Results of the module's operations other than EncodePicture.
enum GORMENC_RESULT : int32_t
{
    GORMENC_OK = 0,
    GORMENC_E_PARAM = 1,  // a size, layer count, rate or option value out of range
    GORMENC_E_FORMAT = 2, // the input pixel code is not supported
    GORMENC_E_STATE = 3,  // not initialised, or no sink for asynchronous encoding
    GORMENC_E_MEMORY = 4,
    GORMENC_E_ENCODE = 5  // the encoder underneath failed
};

// The parameter record is byte-packed so that its layout (723 bytes) is the
// same for every reader, including the priority generator which reads it by
// byte offset.
#pragma pack(push, 1)

enum { MAX_SLICES_NUM = 35, MAX_SPATIAL_LAYER_NUM = 4 };

struct SliceArgument
{
    int32_t slice_mb_num[MAX_SLICES_NUM];
    int32_t slice_num;
    int32_t slice_size_constraint;
};

// slice_mode 0: one slice per picture; 1: slice_num slices.
struct SliceConfig
{
    int32_t slice_mode;
    SliceArgument slice_argument;
};

struct SpatialLayerConfig
{
    int32_t video_width;
    int32_t video_height;
    float frame_rate;        // frames per second
    int32_t spatial_bitrate; // bit/s
    SliceConfig slice_cfg;
};

struct SVCEncodingParam
{
    int32_t pic_width;
    int32_t pic_height;
    int32_t target_bitrate;     // bit/s, all layers together
    int32_t temporal_layer_num; // 1 to 4
    int32_t spatial_layer_num;  // 1 to 4
    int32_t ltr_ref_num;
    float frame_rate;           // encode rate, frames per second
    int32_t input_csp;          // VIDEO_FORMAT_TYPE, possibly with videoFormatVFlip
    int32_t intra_period;       // frames between IDRs; 0: only on request
    uint8_t key_pic_coding_mode;
    uint8_t enable_sps_pps_id_addition;
    uint8_t prefix_nal_adding_ctrl;
    uint8_t enable_denoise;
    uint8_t enable_background_detection;
    uint8_t enable_adaptive_quant;
    uint8_t enable_crop_pic;
    uint8_t rc_mode;
    uint8_t padding_flag;
    uint8_t enable_screen_content_signal;
    uint8_t enable_long_term_reference;
    uint32_t ltr_mark_period;
    SpatialLayerConfig spatial_layers[MAX_SPATIAL_LAYER_NUM]; // lowest first
};

enum { MAX_NAL_UNITS_IN_LAYER = 128, MAX_LAYER_NUM_OF_FRAME = 128 };

// One layer of an encoded frame; its NAL units lie back to back in bs_buf,
// each with a 4-byte start code counted in its length. Byte-packed like the
// other records exchanged with the module.
struct LayerBSInfo
{
    uint8_t temporal_id;
    uint8_t spatial_id;
    uint8_t quality_id;
    uint8_t priority_id;
    uint8_t layer_type; // 1: video coding layer (ends the frame's piece), 0: parameter sets/SEI
    int32_t nal_count;
    int32_t nal_length_in_byte[MAX_NAL_UNITS_IN_LAYER];
    uint8_t* bs_buf; // owned by the encoder, valid until its next call
};

struct FrameBSInfo
{
    int32_t temporal_id;
    uint8_t frame_type;
    int32_t layer_num;
    LayerBSInfo layer_info[MAX_LAYER_NUM_OF_FRAME];
};

#pragma pack(pop)

static_assert(sizeof(SliceConfig) == 152, "slice configuration layout");
static_assert(sizeof(SpatialLayerConfig) == 168, "spatial layer layout");
static_assert(sizeof(SVCEncodingParam) == 723, "encoding parameter layout");
static_assert(offsetof(SVCEncodingParam, temporal_layer_num) == 12, "read by offset");
static_assert(offsetof(SVCEncodingParam, spatial_layer_num) == 16, "read by offset");
static_assert(offsetof(SVCEncodingParam, frame_rate) == 24, "read by offset");
static_assert(offsetof(SVCEncodingParam, ltr_mark_period) == 47, "read by offset");
static_assert(offsetof(SVCEncodingParam, spatial_layers) == 51, "read by offset");
static_assert(offsetof(SpatialLayerConfig, frame_rate) == 8, "read by offset");
static_assert(offsetof(LayerBSInfo, nal_count) == 5, "read by offset");
static_assert(offsetof(LayerBSInfo, nal_length_in_byte) == 9, "read by offset");
static_assert(offsetof(LayerBSInfo, bs_buf) == 521, "read by offset");
// 525 and 67209 bytes with 4-byte pointers.
static_assert(sizeof(LayerBSInfo) == 521 + sizeof(uint8_t*), "layer record layout");
static_assert(sizeof(FrameBSInfo) == 9 + MAX_LAYER_NUM_OF_FRAME * sizeof(LayerBSInfo), "frame record layout");

// Called by the module with each finished frame of an encoder created with a
// sink; no destructor slot.
class IEncoderSink
{
public:
    virtual int32_t OnFrameEncoded(FrameBSInfo* pFrameBSInfo, VIDEO_FRAME_TYPE frame_type, GORM_FRAME_IDC eFrameIdc,
                                   uint32_t time_stamp) = 0;

protected:
    ~IEncoderSink() = default;
};

// Told when the sending side dropped an output; no destructor slot.
class IDataDropNotifySink
{
public:
    virtual int32_t OnDataDropped(GORM_FRAME_IDC eFrameIdc, int32_t iPriority, uint32_t dwTimeStamp) = 0;

protected:
    ~IDataDropNotifySink() = default;
};

// Slot order is the contract between the engine and the module; there is no
// destructor slot because the module's DestroySVCEncoder deletes the object.
// Pictures are handed in tightly packed in the input_csp format at pic_width
// x pic_height.
class ISVCEncoder
{
public:
    // Slot 0. iReserved is 0; 0 when configured.
    virtual int32_t Initialize(const SVCEncodingParam* pParam, int32_t iReserved) = 0;
    // Slot 1: copies the parameters in force into *pParam; 0 on success.
    virtual int32_t GetParameters(SVCEncodingParam* pParam) = 0;
    // Slot 2.
    virtual int32_t Uninitialize() = 0;
    // Slot 3: encodes one picture synchronously into *pInfo; the frame's
    // VIDEO_FRAME_TYPE, videoFrameTypeInvalid on failure.
    virtual int32_t EncodePicture(const unsigned char* pSrc, FrameBSInfo* pInfo) = 0;
    // Slot 4: writes the parameter sets alone into *pInfo; 0 on success.
    virtual int32_t EncodeParameterSets(FrameBSInfo* pInfo) = 0;
    // Slot 5: queues one picture; the frame comes back through the sink
    // given at creation or with ENCODER_OPTION_SINKER. 0 when queued.
    virtual int32_t EncodePictureAsync(const unsigned char* pSrc, uint32_t uiTimeStamp) = 0;
    // Slot 6: encodes one picture as a self-contained pause picture (parameter
    // sets and an IDR) without disturbing the running stream; 0 on success.
    virtual int32_t EncodePausePicture(const unsigned char* pSrc, FrameBSInfo* pInfo) = 0;
    // Slot 7: the next picture becomes an IDR (bIDR non-zero); 0 on success.
    virtual int32_t RequestIntraFrame(int32_t bIDR) = 0;
    // Slot 8: 0 on success.
    virtual int32_t SetOption(ENCODER_OPTION eOptionId, void* pOption) = 0;

protected:
    ~ISVCEncoder() = default;
};

typedef int32_t (*CreateH264Encoder)(ISVCEncoder** ppEncoder, IEncoderSink* pSink);
typedef void (*DestroyH264Encoder)(ISVCEncoder* pEncoder);
