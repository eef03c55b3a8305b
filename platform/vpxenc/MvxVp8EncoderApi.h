// Interface of the VP8 encoder module "qz7vpxe.so" and the parameter blocks it
// shares with the engine. Both sides are built together, so the blocks are
// native structs handed over by pointer; their sizes are pinned below.
#pragma once

#include <cstdint>

// Declares the contract between the engine and a VP8 encoder that is loaded at run time. The
// caller fills a brief block and a settings block, the latter usually through
// fill_default_settings, obtains an encoder through a CreateVp8Encoder function and passes both
// blocks to initialize. Each encode call then takes one raw picture, and compressed frames come
// back through the caller's IQZ7VpxEncSink. Calls report a qz7_vpx_encoder_err code, which
// Qz7errTypeToChar turns into text.
typedef unsigned char vpx_bs_t;
typedef int64_t vpx_pts_t;

// A fraction used both for seconds per tick (1/1000 is a millisecond) and for frames per second
// (30000/1000 is 30).
typedef struct vp8_rational
{
    int32_t num;
    int32_t den;
} vp8_rational_t;

typedef enum vpx_colorspace_format : uint32_t
{
    colorFormatUnknown = 0,
    colorFormatRGB = 1,
    colorFormatRGBA = 2,
    colorFormatRGB555 = 3,
    colorFormatRGB565 = 4,
    colorFormatBGR = 5,
    colorFormatBGRA = 6,
    colorFormatABGR = 7,
    colorFormatARGB = 8,
    colorFormatYUY2 = 20,
    colorFormatYUV2 = 21,
    colorFormatYVYU = 21,
    colorFormatUYVY = 22,
    colorFormatI420 = 23,
    colorFormatYV12 = 24,
    colorFormatNV12 = 26,
    // A top-bit flag to be combined with a layout value. The encoder compares the whole value, so
    // I420 with this bit set is not taken as I420.
    colorFormatVFlip = 0x80000000u
} vpx_colorspace_format_t;

typedef enum vp8_coding_pass_mode : uint32_t
{
    vp8_rc_one_pass = 1,
    vp8_rc_two_pass = 2
} vp8_coding_pass_mode_t;

typedef enum vp8_rc_mode : uint32_t
{
    vp8_vbr = 0,
    vp8_cbr = 1,
    vp8_cq = 2
} vp8_rc_mode_t;

// Fixed and disabled share the value 0, so code reading the field can only tell automatic
// placement from the rest.
typedef enum vp8_kf_mode : uint32_t
{
    vp8_kf_fixed = 0,
    vp8_kf_auto = 1,
    vp8_kf_disabled = 0
} vp8_kf_mode_t;

// The value goes to libvpx unchanged as its per-picture deadline in microseconds, so these numbers
// must stay equal to the library's.
typedef enum vpx_deadline_mode : uint32_t
{
    vpx_dl_best = 0,
    vpx_dl_realtime = 1,
    vpx_dl_good = 1000000
} vpx_deadline_mode_t;

typedef enum vpx_frame_flags : uint32_t
{
    vpx_frame_is_key = 1,
    vpx_frame_is_droppable = 2,
    vpx_frame_is_invisible = 4,
    vpx_frame_is_fragment = 8
} vpx_frame_flags_t;

typedef enum qz7_vpx_encoder_err : int32_t
{
    vpx_encoder_err_none = 0,
    vpx_encoder_err_invalid_argv = 1,
    vpx_encoder_err_invalid_null_ptr = 2,
    vpx_encoder_err_invalid_opt_id = 3,
    vpx_encoder_err_out_of_mem = 4,
    vpx_encoder_err_feature_unsupport = 5,
    vpx_encoder_err_nil_impl = 6,
    vpx_encoder_err_no_init = 7,
    vpx_encoder_err_fail_init = 8,
    vpx_encoder_err_fail_encoding = 9
} qz7_vpx_encoder_err_t;

// Trace text of a module result code.
inline const char* Qz7errTypeToChar(qz7_vpx_encoder_err_t err)
{
    // There is no default case, so a value outside the enum falls through to the last return; 42
    // gives "Unknown err".
    switch (err) {
    case vpx_encoder_err_none: return "Success";
    case vpx_encoder_err_invalid_argv: return "Invalid parameter";
    case vpx_encoder_err_invalid_null_ptr: return "Invalid null pointer";
    case vpx_encoder_err_invalid_opt_id: return "Invalid optional id";
    case vpx_encoder_err_out_of_mem: return "Memory allocation error";
    case vpx_encoder_err_feature_unsupport: return "Bitstream required feature not suppported";
    case vpx_encoder_err_nil_impl: return "Not implemented";
    case vpx_encoder_err_no_init: return "Not initialized";
    case vpx_encoder_err_fail_init: return "Failed to initialize";
    case vpx_encoder_err_fail_encoding: return "Failed to encoding";
    }
    return "Unknown err";
}

// What is encoded: size, pixel layout, bit rate in bit/s and frame rate.
typedef struct vpx_brief_encoding_parameter
{
    uint32_t picture_width;
    uint32_t picture_height;
    vpx_colorspace_format_t color_format;
    uint32_t rc_target_bitrate;
    // A zero numerator or denominator is accepted and makes the encoder assume 30 pictures per
    // second; negative values are refused.
    vp8_rational_t frame_rate;
} vpx_brief_encoding_parameter_t;

// One codec control: a libvpx VP8E_SET_ id and its integer argument.
typedef struct vpx_encoder_ctrl
{
    int32_t control_id;
    int32_t arg;
} vpx_encoder_ctrl_t;

// How it is encoded; fill_default_settings gives the engine's defaults.
typedef struct vpx_encoding_settings
{
    uint32_t g_usage;
    uint32_t g_threads;
    uint32_t g_profile;
    vp8_rational_t g_timebase;
    uint32_t g_error_resilient;
    vp8_coding_pass_mode_t g_pass;
    uint32_t rc_dropframe_thresh;
    uint32_t rc_resize_allowed;
    uint32_t rc_resize_up_thresh;
    uint32_t rc_resize_down_thresh;
    vp8_rc_mode_t rc_end_usage;
    uint32_t rc_min_quantizer;
    uint32_t rc_max_quantizer;
    uint32_t rc_undershoot_pct;
    uint32_t rc_overshoot_pct;
    uint32_t rc_2pass_vbr_bias_pct;
    uint32_t rc_2pass_vbr_minsection_pct;
    uint32_t rc_2pass_vbr_maxsection_pct;
    vp8_kf_mode_t kf_mode;
    uint32_t kf_min_dist;
    uint32_t kf_max_dist;
    // At 1 the ts_ arrays and ts_periodicity are not passed on. The upper limit of 5 is the length
    // of the two per-layer arrays.
    uint32_t ts_number_layers;
    uint32_t ts_target_bitrate[5];
    uint32_t ts_rate_decimator[5];
    uint32_t ts_periodicity;
    uint32_t ts_layer_id[16];
    vpx_deadline_mode_t deadline;
    vpx_encoder_ctrl_t ctrl_list[16];
    // Number of ctrl_list entries in use, 0 to 16, applied in list order.
    int32_t ctrl_cnt;
} vpx_encoding_settings_t;

static_assert(sizeof(vpx_brief_encoding_parameter_t) == 24, "brief block is 24 bytes");
// All members are 4 bytes wide, so there is no padding. A new member changes the size and trips
// this check until both sides are rebuilt.
static_assert(sizeof(vpx_encoding_settings_t) == 336, "settings block is 336 bytes");

inline void fill_default_settings(vpx_encoding_settings_t* s)
{
    *s = vpx_encoding_settings_t{};
    // Everything not set here stays zero from the reset above, including ctrl_cnt, so no controls
    // are applied by default. Timestamps count milliseconds.
    s->g_timebase = {1, 1000};
    s->g_pass = vp8_rc_one_pass;
    s->rc_resize_up_thresh = 60;
    s->rc_resize_down_thresh = 30;
    s->rc_end_usage = vp8_vbr;
    s->rc_min_quantizer = 4;
    s->rc_max_quantizer = 63;
    s->rc_undershoot_pct = 100;
    s->rc_overshoot_pct = 100;
    s->rc_2pass_vbr_bias_pct = 50;
    s->rc_2pass_vbr_maxsection_pct = 400;
    s->kf_mode = vp8_kf_auto;
    s->kf_max_dist = 128;
    s->ts_number_layers = 1;
    s->deadline = vpx_dl_good;
}

// Options of IQZ7VpxEncoder::set_option.
enum
{
    VPX_OPT_BRIEF_PARAM = 104,    // value: vpx_brief_encoding_parameter_t*
    VPX_OPT_ENCODE_SETTINGS = 105 // value: vpx_encoding_settings_t*
};

// Receives every encoded frame; the bytes stay valid until the next encode.
class IQZ7VpxEncSink
{
public:
    // Called from inside encode, on the caller's thread. The timestamp counts ticks of _timebase.
    virtual qz7_vpx_encoder_err_t OnEncoded(vpx_bs_t* _bs, unsigned int _len, vpx_frame_flags_t _frame_flags,
                                            vpx_pts_t _frame_pts, vp8_rational_t _timebase) = 0;
    virtual ~IQZ7VpxEncSink() {}
};

// The module's encoder; freed only through destroy_vpx_encoder.
class IQZ7VpxEncoder
{
public:
    virtual qz7_vpx_encoder_err_t initialize(vpx_brief_encoding_parameter_t* brief,
                                             vpx_encoding_settings_t* settings, int flags) = 0;
    virtual qz7_vpx_encoder_err_t uninitialize() = 0;
    virtual qz7_vpx_encoder_err_t start_pass(int pass) = 0;
    // Reads one picture of the configured size and colour format.
    virtual qz7_vpx_encoder_err_t encode(unsigned char* frame, int* got_data) = 0;
    virtual qz7_vpx_encoder_err_t force_key_frame() = 0;
    virtual qz7_vpx_encoder_err_t set_option(int id, void* value) = 0;

protected:
    // Protected and not virtual, so deleting through the interface does not compile and the object
    // must go back to the module that allocated it.
    ~IQZ7VpxEncoder() {}
};

typedef qz7_vpx_encoder_err_t (*CreateVp8Encoder)(IQZ7VpxEncoder** ppEncoder, IQZ7VpxEncSink* pSink);
typedef void (*DestroyVp8Encoder)(IQZ7VpxEncoder* pEncoder);
