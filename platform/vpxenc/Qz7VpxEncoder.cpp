// VP8 encoder module "qz7vpxe.so": the engine's encoder interface over libvpx.
// One encoded frame per picture (no look-ahead), reported to the sink.
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <new>

#include "platform/vpxenc/MvxVp8EncoderApi.h"

// Wraps a libvpx VP8 codec context behind the engine's interface and exports C functions that
// create and destroy it. Parameters are checked, copied into the object and translated to a libvpx
// configuration, after which the codec is opened and its controls are applied. Each encode call
// wraps the caller's picture, hands it to the codec and drains the resulting packets into the sink
// before it returns. The open flag decides which calls are allowed, and the stored parameter
// blocks are what every configuration step reads.
#define QZ7_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A bit rate of 0 asks for quality-driven coding: a fixed quantiser that
// keeps the picture visually clean (VP8 scale 0..63, lower is better).
constexpr unsigned kDefaultCqLevel = 10;
// Pictures are stamped at this rate when the caller gives none.
constexpr int32_t kDefaultFps = 30;
// The largest value that fits the 14-bit width and height fields of a VP8 key frame, 2^14 - 1.
constexpr uint32_t kMaxSide = 16383;

// Is either closed or open. Open and Close are the places that switch the state, and m_Codec may
// be used only while m_bOpen is true.
class CQz7VpxEncoder final : public IQZ7VpxEncoder
{
public:
    // The sink is borrowed: it must outlive the encoder's last encode call and is not deleted
    // here. A null sink is accepted, and frames are then only signalled through got_data.
    explicit CQz7VpxEncoder(IQZ7VpxEncSink* sink) : m_pSink(sink) {}
    ~CQz7VpxEncoder() { Close(); }

    qz7_vpx_encoder_err_t initialize(vpx_brief_encoding_parameter_t* brief, vpx_encoding_settings_t* settings,
                                     int) override
    {
        if (!brief || !settings)
            return vpx_encoder_err_invalid_null_ptr;
        // A second initialize would overwrite a live codec context and leak it, so the caller has
        // to call uninitialize first.
        if (m_bOpen)
            return vpx_encoder_err_invalid_argv;
        const qz7_vpx_encoder_err_t err = Check(*brief, *settings);
        if (err != vpx_encoder_err_none)
            return err;
        // Both blocks are copied, so the caller may reuse or free its own after the call. Open
        // reads these copies, which is why they are stored first.
        m_Brief = *brief;
        m_Settings = *settings;
        return Open();
    }

    qz7_vpx_encoder_err_t uninitialize() override
    {
        if (!m_bOpen)
            return vpx_encoder_err_no_init;
        Close();
        return vpx_encoder_err_none;
    }

    qz7_vpx_encoder_err_t start_pass(int pass) override
    {
        if (!m_bOpen)
            return vpx_encoder_err_no_init;
        // Only one-pass coding is offered, so the sole pass is number 0.
        return pass == 0 ? vpx_encoder_err_none : vpx_encoder_err_feature_unsupport;
    }

    qz7_vpx_encoder_err_t encode(unsigned char* frame, int* got_data) override
    {
        // Cleared before any check, so every early return leaves the caller with 0.
        if (got_data)
            *got_data = 0;
        if (!frame)
            return vpx_encoder_err_invalid_null_ptr;
        if (!m_bOpen)
            return vpx_encoder_err_no_init;
        // The wrapper only points into the caller's buffer and copies nothing. With an alignment
        // of 1 the planes follow each other without row padding: 320x240 takes 76800 luma bytes
        // and two chroma planes of 19200, 115200 in all.
        vpx_image_t img;
        // The two layouts differ only in the order of the chroma planes. Check has refused all
        // others, so anything but YV12 is I420 here.
        const vpx_img_fmt_t fmt = m_Brief.color_format == colorFormatYV12 ? VPX_IMG_FMT_YV12 : VPX_IMG_FMT_I420;
        if (!vpx_img_wrap(&img, fmt, m_Brief.picture_width, m_Brief.picture_height, 1, frame))
            return vpx_encoder_err_fail_encoding;
        const vpx_enc_frame_flags_t flags = m_bForceKey ? VPX_EFLAG_FORCE_KF : 0;
        if (vpx_codec_encode(&m_Codec, &img, m_Pts, m_Duration, flags, m_Settings.deadline) != VPX_CODEC_OK)
            return vpx_encoder_err_fail_encoding;
        // The request and the timestamp change only after a successful encode. After a failure the
        // next picture still becomes the key frame and reuses the same timestamp.
        m_bForceKey = false;
        m_Pts += m_Duration;
        vpx_codec_iter_t iter = nullptr;
        // The iterator must start as null, and the loop runs until the library has no more
        // packets. The sink is called inside the loop, so it must not close or reconfigure this
        // encoder from there.
        while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&m_Codec, &iter)) {
            if (pkt->kind != VPX_CODEC_CX_FRAME_PKT)
                continue;
            // Flags are translated bit by bit so that the interface values do not depend on
            // libvpx's own numbering.
            uint32_t ff = 0;
            if (pkt->data.frame.flags & VPX_FRAME_IS_KEY)
                ff |= vpx_frame_is_key;
            if (pkt->data.frame.flags & VPX_FRAME_IS_DROPPABLE)
                ff |= vpx_frame_is_droppable;
            if (pkt->data.frame.flags & VPX_FRAME_IS_INVISIBLE)
                ff |= vpx_frame_is_invisible;
            if (pkt->data.frame.flags & VPX_FRAME_IS_FRAGMENT)
                ff |= vpx_frame_is_fragment;
            // Stays 0 when the codec produced no frame, for instance when rate control dropped the
            // picture under rc_dropframe_thresh.
            if (got_data)
                *got_data = 1;
            if (m_pSink)
                m_pSink->OnEncoded(static_cast<vpx_bs_t*>(pkt->data.frame.buf),
                                   static_cast<unsigned int>(pkt->data.frame.sz), static_cast<vpx_frame_flags_t>(ff),
                                   pkt->data.frame.pts, m_Settings.g_timebase);
        }
        return vpx_encoder_err_none;
    }

    qz7_vpx_encoder_err_t force_key_frame() override
    {
        if (!m_bOpen)
            return vpx_encoder_err_no_init;
        // Only remembered here; the next successful encode uses it up. Several requests before
        // that picture give one key frame.
        m_bForceKey = true;
        return vpx_encoder_err_none;
    }

    qz7_vpx_encoder_err_t set_option(int id, void* value) override
    {
        if (!value)
            return vpx_encoder_err_invalid_null_ptr;
        // Changes are made on copies, so one block can be replaced while the other is kept, and a
        // refused block leaves the stored parameters and the running stream as they were.
        vpx_brief_encoding_parameter_t brief = m_Brief;
        vpx_encoding_settings_t settings = m_Settings;
        if (id == VPX_OPT_BRIEF_PARAM)
            brief = *static_cast<vpx_brief_encoding_parameter_t*>(value);
        else if (id == VPX_OPT_ENCODE_SETTINGS)
            settings = *static_cast<vpx_encoding_settings_t*>(value);
        else
            return vpx_encoder_err_invalid_opt_id;
        // With no codec open there is nothing to reconfigure, so the block is stored without
        // passing through Check.
        if (!m_bOpen) {
            m_Brief = brief;
            m_Settings = settings;
            return vpx_encoder_err_none;
        }
        const qz7_vpx_encoder_err_t err = Check(brief, settings);
        if (err != vpx_encoder_err_none)
            return err;
        // libvpx cannot grow a VP8 picture in place; a new size or pixel
        // layout starts a new stream, which begins with a key frame anyway.
        const bool reopen = brief.picture_width != m_Brief.picture_width ||
                            brief.picture_height != m_Brief.picture_height ||
                            brief.color_format != m_Brief.color_format;
        // Must come before either path below, because Open, MakeConfig and ApplyControls all read
        // the members.
        m_Brief = brief;
        m_Settings = settings;
        // Going from 640x480 to 320x240 takes this path. Open also sets the timestamp back to 0
        // and drops a pending key frame request.
        if (reopen) {
            Close();
            return Open();
        }
        vpx_codec_enc_cfg_t cfg;
        if (!MakeConfig(cfg) || vpx_codec_enc_config_set(&m_Codec, &cfg) != VPX_CODEC_OK)
            return vpx_encoder_err_invalid_argv;
        // Run again because the control list may be new, and because a bit rate that has become 0
        // needs its quality level set.
        return ApplyControls();
    }

private:
    static qz7_vpx_encoder_err_t Check(const vpx_brief_encoding_parameter_t& b, const vpx_encoding_settings_t& s)
    {
        // Used by initialize and by set_option on an open encoder. It touches no member, so
        // callers can test a block before they store it.
        if (b.picture_width == 0 || b.picture_height == 0 || b.picture_width > kMaxSide ||
            b.picture_height > kMaxSide)
            return vpx_encoder_err_invalid_argv;
        if (b.color_format != colorFormatI420 && b.color_format != colorFormatYV12)
            return vpx_encoder_err_feature_unsupport;
        // A zero frame rate passes because Open replaces it with the default. The time base must
        // be positive, since its numerator is a divisor there.
        if (b.frame_rate.num < 0 || b.frame_rate.den < 0 || s.g_timebase.num <= 0 || s.g_timebase.den <= 0)
            return vpx_encoder_err_invalid_argv;
        if (s.g_pass != vp8_rc_one_pass)
            return vpx_encoder_err_feature_unsupport;
        // The limits are the array lengths in the settings block: 5 layers, 16 layer ids and 16
        // controls. The loops in MakeConfig and ApplyControls rely on them and do no bounds check
        // of their own.
        if (s.rc_end_usage > vp8_cq || s.ts_number_layers < 1 || s.ts_number_layers > 5 ||
            s.ts_periodicity > 16 || s.ctrl_cnt < 0 || s.ctrl_cnt > 16)
            return vpx_encoder_err_invalid_argv;
        return vpx_encoder_err_none;
    }

    bool MakeConfig(vpx_codec_enc_cfg_t& cfg) const
    {
        // Starts from the library's defaults so that fields without a counterpart in the settings
        // block still hold valid values.
        if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK)
            return false;
        const vpx_encoding_settings_t& s = m_Settings;
        cfg.g_usage = s.g_usage;
        cfg.g_threads = s.g_threads;
        cfg.g_profile = s.g_profile;
        cfg.g_w = m_Brief.picture_width;
        cfg.g_h = m_Brief.picture_height;
        cfg.g_timebase.num = s.g_timebase.num;
        cfg.g_timebase.den = s.g_timebase.den;
        cfg.g_error_resilient = s.g_error_resilient;
        cfg.g_pass = VPX_RC_ONE_PASS;
        // With look-ahead the first pictures would return no frame and the last ones would need a
        // flush at the end. Zero keeps each picture's output inside its own encode call.
        cfg.g_lag_in_frames = 0;
        cfg.rc_dropframe_thresh = s.rc_dropframe_thresh;
        cfg.rc_resize_allowed = s.rc_resize_allowed;
        cfg.rc_resize_up_thresh = s.rc_resize_up_thresh;
        cfg.rc_resize_down_thresh = s.rc_resize_down_thresh;
        cfg.rc_min_quantizer = s.rc_min_quantizer;
        cfg.rc_max_quantizer = s.rc_max_quantizer;
        cfg.rc_undershoot_pct = s.rc_undershoot_pct;
        cfg.rc_overshoot_pct = s.rc_overshoot_pct;
        cfg.rc_2pass_vbr_bias_pct = s.rc_2pass_vbr_bias_pct;
        cfg.rc_2pass_vbr_minsection_pct = s.rc_2pass_vbr_minsection_pct;
        cfg.rc_2pass_vbr_maxsection_pct = s.rc_2pass_vbr_maxsection_pct;
        cfg.kf_mode = s.kf_mode == vp8_kf_auto ? VPX_KF_AUTO : VPX_KF_DISABLED;
        cfg.kf_min_dist = s.kf_min_dist;
        cfg.kf_max_dist = s.kf_max_dist;
        // In this mode the target bit rate keeps the library's default, and the quantiser level
        // comes from ApplyControls.
        if (m_Brief.rc_target_bitrate == 0) {
            cfg.rc_end_usage = VPX_Q;
        } else {
            // Anything other than CBR or CQ becomes VBR. The rate below is rounded up so that a
            // small non-zero value does not turn into 0: 520000 gives 520 and 500 gives 1.
            cfg.rc_end_usage = s.rc_end_usage == vp8_cbr ? VPX_CBR : s.rc_end_usage == vp8_cq ? VPX_CQ : VPX_VBR;
            // The engine speaks bit/s, libvpx kbit/s.
            cfg.rc_target_bitrate = (m_Brief.rc_target_bitrate + 999) / 1000;
        }
        cfg.ts_number_layers = s.ts_number_layers;
        if (s.ts_number_layers > 1) {
            for (unsigned i = 0; i < s.ts_number_layers; ++i) {
                cfg.ts_target_bitrate[i] = s.ts_target_bitrate[i];
                cfg.ts_rate_decimator[i] = s.ts_rate_decimator[i];
            }
            cfg.ts_periodicity = s.ts_periodicity;
            for (unsigned i = 0; i < s.ts_periodicity; ++i)
                cfg.ts_layer_id[i] = s.ts_layer_id[i];
        }
        return true;
    }

    // The settings' control list, for the integer-valued VP8 controls.
    qz7_vpx_encoder_err_t ApplyControls()
    {
        // The default level is set before the list is walked, so a VP8E_SET_CQ_LEVEL entry in the
        // list overrides it.
        const bool quality = m_Brief.rc_target_bitrate == 0;
        if (quality && vpx_codec_control(&m_Codec, VP8E_SET_CQ_LEVEL, kDefaultCqLevel) != VPX_CODEC_OK)
            return vpx_encoder_err_invalid_argv;
        // Stops at the first entry that is unknown or refused; entries before it have already
        // taken effect.
        for (int32_t i = 0; i < m_Settings.ctrl_cnt; ++i) {
            const int32_t a = m_Settings.ctrl_list[i].arg;
            const unsigned u = static_cast<unsigned>(a);
            vpx_codec_err_t r;
            // vpx_codec_control is a macro that builds a type-checked call from the name of the
            // control, so each id has to be spelled out with an argument of its own type, signed
            // or unsigned. A new control needs a new case.
            switch (m_Settings.ctrl_list[i].control_id) {
            case VP8E_SET_CPUUSED: r = vpx_codec_control(&m_Codec, VP8E_SET_CPUUSED, a); break;
            case VP8E_SET_ENABLEAUTOALTREF: r = vpx_codec_control(&m_Codec, VP8E_SET_ENABLEAUTOALTREF, u); break;
            case VP8E_SET_NOISE_SENSITIVITY: r = vpx_codec_control(&m_Codec, VP8E_SET_NOISE_SENSITIVITY, u); break;
            case VP8E_SET_SHARPNESS: r = vpx_codec_control(&m_Codec, VP8E_SET_SHARPNESS, u); break;
            case VP8E_SET_STATIC_THRESHOLD: r = vpx_codec_control(&m_Codec, VP8E_SET_STATIC_THRESHOLD, u); break;
            case VP8E_SET_TOKEN_PARTITIONS: r = vpx_codec_control(&m_Codec, VP8E_SET_TOKEN_PARTITIONS, a); break;
            case VP8E_SET_CQ_LEVEL: r = vpx_codec_control(&m_Codec, VP8E_SET_CQ_LEVEL, u); break;
            case VP8E_SET_MAX_INTRA_BITRATE_PCT:
                r = vpx_codec_control(&m_Codec, VP8E_SET_MAX_INTRA_BITRATE_PCT, u);
                break;
            case VP8E_SET_SCREEN_CONTENT_MODE: r = vpx_codec_control(&m_Codec, VP8E_SET_SCREEN_CONTENT_MODE, u); break;
            default: return vpx_encoder_err_invalid_opt_id;
            }
            if (r != VPX_CODEC_OK)
                return vpx_encoder_err_invalid_argv;
        }
        return vpx_encoder_err_none;
    }

    qz7_vpx_encoder_err_t Open()
    {
        // Expects a closed codec and parameters that have passed Check.
        vpx_codec_enc_cfg_t cfg;
        if (!MakeConfig(cfg))
            return vpx_encoder_err_fail_init;
        if (vpx_codec_enc_init(&m_Codec, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK)
            return vpx_encoder_err_fail_init;
        // Set before the controls are applied, because Close destroys the context only when this
        // flag is true.
        m_bOpen = true;
        const qz7_vpx_encoder_err_t err = ApplyControls();
        if (err != vpx_encoder_err_none) {
            Close();
            return err;
        }
        // One picture lasts 1/fps seconds, expressed in time-base ticks.
        int64_t fpsNum = m_Brief.frame_rate.num, fpsDen = m_Brief.frame_rate.den;
        if (fpsNum <= 0 || fpsDen <= 0) {
            fpsNum = kDefaultFps;
            fpsDen = 1;
        }
        // With a time base of 1/1000 and 30000/1000 pictures per second this is 1000 * 1000 / (1 *
        // 30000) = 33 ticks, the fraction being cut off. The products are formed in 64 bits, since
        // two 32-bit factors can exceed 32 bits.
        const int64_t ticks = int64_t{m_Settings.g_timebase.den} * fpsDen / (int64_t{m_Settings.g_timebase.num} * fpsNum);
        // A rate faster than the time base would give 0 and stop the timestamps from advancing:
        // 2000 pictures per second at 1/1000 is raised to 1 tick.
        m_Duration = ticks > 0 ? static_cast<unsigned long>(ticks) : 1;
        m_Pts = 0;
        m_bForceKey = false;
        return vpx_encoder_err_none;
    }

    void Close()
    {
        // The flag makes repeated calls harmless, so the destructor can run this after
        // uninitialize or after a failed Open.
        if (m_bOpen)
            vpx_codec_destroy(&m_Codec);
        m_bOpen = false;
    }

    IQZ7VpxEncSink* m_pSink;
    vpx_codec_ctx_t m_Codec{};
    bool m_bOpen = false;
    bool m_bForceKey = false;
    vpx_brief_encoding_parameter_t m_Brief{};
    vpx_encoding_settings_t m_Settings{};
    // Timestamp of the next picture in time-base ticks; it starts at 0 for each opened stream.
    vpx_codec_pts_t m_Pts = 0;
    unsigned long m_Duration = 1;
};

} // namespace

QZ7_EXPORT qz7_vpx_encoder_err_t create_vpx_encoder(IQZ7VpxEncoder** ppEncoder, IQZ7VpxEncSink* pSink)
{
    if (!ppEncoder)
        return vpx_encoder_err_invalid_null_ptr;
    *ppEncoder = new (std::nothrow) CQz7VpxEncoder(pSink);
    // The non-throwing new gives null on failure, so no exception crosses the C interface and the
    // caller's pointer is null together with the error code.
    return *ppEncoder ? vpx_encoder_err_none : vpx_encoder_err_out_of_mem;
}

QZ7_EXPORT void destroy_vpx_encoder(IQZ7VpxEncoder* pEncoder)
{
    // The cast is needed because the interface's destructor is protected. It reaches the real
    // destructor, which closes a codec that is still open; a null pointer does nothing.
    delete static_cast<CQz7VpxEncoder*>(pEncoder);
}
