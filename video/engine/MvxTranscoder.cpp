// Defaults of the transcoder parameters, shared by every transcoder.
#include "video/engine/MvxTranscoder.h"

// Writes the same values as CMvxTranscoder::GetDefaultTransParams, so the two must be changed
// together. The caller fills in output_num and each codec_type beforehand, because they decide
// which entries are written.
int32_t MvxGetDefaultTransParams(MvxTranscoderParams* pParam)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_POINTER);
    pParam->in_format.frame_rate = kMvxDefaultFrameRate;
    pParam->resize_mode = FIT_METHORD;
    // output_num comes from the caller: never walk past the array.
    const uint32_t kMax = MVX_TRANSCODER_MAX_OUTPUTS;
    // A count above the limit is not an error: the entries that exist are filled.
    uint32_t n = pParam->output_num < kMax ? pParam->output_num : kMax;
    for (uint32_t i = 0; i < n; ++i) {
        MvxOutputParam& out = pParam->output_settings[i];
        // An entry with another codec is passed over whole.
        if (out.codec_type != videoCodecH264AVC && out.codec_type != videoCodecH264SVC &&
            out.codec_type != videoCodecVp8)
            continue;
        out.width = kMvxDefaultOutputWidth;
        out.height = kMvxDefaultOutputHeight;
        out.frame_rate = kMvxDefaultFrameRate;
        out.profile = 0;
        out.level = 0;
        out.idr_interval = 0;
        out.rc_mode = MVX_RC_MODE_CBR;
        out.bitrate = kMvxDefaultOutputBitrate;
    }
    return MVX_S_OK;
}
