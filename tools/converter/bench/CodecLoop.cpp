// The bare codec loop `rvntool v` is measured against: decode every access
// unit of an Annex-B file with the decoder module, scale it to the output size
// with the processing module and encode it with the encoder module, set up as
// the transcoder sets them up, with no engine, RTP or output files between.
//
//   rvn_codec_loop <stream.h264> [width height] [module folder/]
#include <dlfcn.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gormdec/MvxSvcDecoderApi.h"
#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "platform/gormvp/MvxGormVP.h"
#include "tools/converter/bench/AccessUnits.h"
#include "video/codec/MvxModule.h"
#include "common/HelperCommandLine.h"

namespace {

// The converter's output parameters: its IDR interval, and the values the
// transcoder leaves at zero (rate, bit rate, rate control) that make the
// encoder module run at its default rate in quality mode.
const int32_t kIdrInterval = 60;
const uint32_t kLtrMarkPeriod = 30;
const int32_t kTemporalLayers = 2;

// Lets a unique_ptr own a dlopen handle. Closing it may unmap the module's code, so objects made
// by a module must be destroyed while its handle is still open.
struct ModuleCloser
{
    void operator()(void* handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleCloser>;

// Gives null when the module has no such symbol; main tests all six results together. The cast
// checks nothing, so Fn must match the signature the module really exports.
template <typename Fn>
Fn Symbol(void* handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

ModuleHandle OpenModule(const std::string& dir, const char* file)
{
    // Plain concatenation, so a folder has to end in a slash: "mods" would become a prefix of the
    // file name.
    const std::string path = dir + file;
    // RTLD_NOW resolves every function at load time, so an unresolved one fails here with a
    // message instead of in the middle of the timed loop.
    ModuleHandle h(dlopen(path.c_str(), RTLD_NOW));
    if (!h) {
        // dlerror may return null, which must not reach the %s.
        const char* why = dlerror();
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), why ? why : "");
    }
    return h;
}

SVCEncodingParam OutputParams(int32_t width, int32_t height)
{
    // Zeroing matters beyond tidiness: the fields not set below, among them rate and bit rate,
    // reach the encoder module as 0 and select its defaults.
    SVCEncodingParam p{};
    p.pic_width = width;
    p.pic_height = height;
    p.temporal_layer_num = kTemporalLayers;
    p.spatial_layer_num = 1;
    p.input_csp = videoFormatI420;
    p.intra_period = kIdrInterval;
    p.enable_sps_pps_id_addition = 1;
    p.prefix_nal_adding_ctrl = 1;
    p.enable_background_detection = 1;
    p.enable_adaptive_quant = 1;
    p.enable_crop_pic = 1;
    p.ltr_mark_period = kLtrMarkPeriod;
    // With one spatial layer, layer 0 has the size of the whole picture, so both sizes must change
    // together.
    p.spatial_layers[0].video_width = width;
    p.spatial_layers[0].video_height = height;
    return p;
}

// Adds up the NAL lengths over all layers: one layer with 10 and 20 bytes and another with 300
// give 330. The second bound in each loop keeps the index inside the fixed arrays whatever count
// the module reports.
int64_t EncodedBytes(const FrameBSInfo& info)
{
    int64_t total = 0;
    for (int32_t l = 0; l < info.layer_num && l < MAX_LAYER_NUM_OF_FRAME; ++l) {
        const LayerBSInfo& layer = info.layer_info[l];
        for (int32_t n = 0; n < layer.nal_count && n < MAX_NAL_UNITS_IN_LAYER; ++n)
            total += layer.nal_length_in_byte[n];
    }
    return total;
}

} // namespace

using rvnbench::Span;

static const char kUsage[] =
    "usage: rvn_codec_loop <stream.h264> [width height] [module folder/]\n";

// Loads the three modules, creates one object from each and runs every access unit through
// decoding, scaling and encoding in turn. Once the objects are requested, control falls through to
// the cleanup at the end, with rc telling whether the loop succeeded.
int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    // A count of 3 is refused because a width needs its height; a module folder can therefore be
    // given only after both.
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int32_t width = argc >= 4 ? std::atoi(argv[2]) : 640;
    const int32_t height = argc >= 4 ? std::atoi(argv[3]) : 360;
    if (width < 16 || height < 16 || width > 4096 || height > 4096 || width % 2 != 0 || height % 2 != 0) {
        std::fprintf(stderr, "the output size must be even and between 16 and 4096\n");
        return 2;
    }
    const std::string dir = argc == 5 ? argv[4] : MODULE_DIR;

    std::vector<unsigned char> stream;
    if (!rvnbench::ReadFile(argv[1], stream)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<Span> units = rvnbench::SplitAccessUnits(stream);

    // All three are tried before the test, so one run reports every module that cannot be opened.
    // The handles are declared before the objects and close when main returns, after the destroy
    // calls.
    ModuleHandle decMod = OpenModule(dir, H264DecoderDLL);
    ModuleHandle vpMod = OpenModule(dir, GormVPDLL);
    ModuleHandle encMod = OpenModule(dir, H264EncoderDLL);
    if (!decMod || !vpMod || !encMod)
        return 1;
    const auto createDec = Symbol<LPCreateSVCDecoder>(decMod.get(), szDecoderCreate);
    const auto destroyDec = Symbol<LPDestroySVCDecoder>(decMod.get(), szDecoderDestroy);
    const auto createVp = Symbol<CREATEVPINTERFACE>(vpMod.get(), szCreateVpInterface);
    const auto destroyVp = Symbol<DESTROYVPINTERFACE>(vpMod.get(), szDestroyVpInterface);
    const auto createEnc = Symbol<CreateH264Encoder>(encMod.get(), szEncoderCreate);
    const auto destroyEnc = Symbol<DestroyH264Encoder>(encMod.get(), szEncoderDestroy);
    if (!createDec || !destroyDec || !createVp || !destroyVp || !createEnc || !destroyEnc) {
        std::fprintf(stderr, "a module lacks its entry points\n");
        return 1;
    }

    ISVCDecoder* dec = nullptr;
    void* vpRaw = nullptr;
    ISVCEncoder* enc = nullptr;
    // The results of the create calls are not looked at; the pointers start as null and are tested
    // together below.
    createDec(&dec);
    createVp(&vpRaw, GORMVP_INTERFACE_VERSION);
    createEnc(&enc, nullptr);
    IGormVP* vp = static_cast<IGormVP*>(vpRaw);
    // Stays 1 unless the loop runs to its end, so a failed create or Initialize needs no
    // assignment of its own.
    int rc = 1;
    if (dec && vp && enc) {
        SVCDecodingParam dp{};
        dp.output_color_format = vVideoFormat_I420;
        dp.target_dq_layer = 255;
        dp.ec_active_flag = 1;
        dp.video_property.size = 8;
        dp.video_property.video_bs_type = VIDEO_BITSTREAM_AVC;
        const SVCEncodingParam ep = OutputParams(width, height);
        if (dec->Initialize(&dp, 0) != 0 || enc->Initialize(&ep, 0) != 0) {
            std::fprintf(stderr, "a codec module would not start\n");
        } else {
            const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
            // Room for one packed I420 picture, a full luma plane and two quarter-size chroma
            // planes: 345600 bytes at 640 x 360. It is reused for every picture, so nothing is
            // allocated for it inside the timed loop.
            std::vector<unsigned char> picture(lumaSize * 3 / 2);
            std::unique_ptr<FrameBSInfo> bs(new FrameBSInfo());
            int64_t decoded = 0, encoded = 0, bytes = 0, failures = 0;
            const auto start = std::chrono::steady_clock::now();
            for (const Span& u : units) {
                unsigned char* planes[3] = {nullptr, nullptr, nullptr};
                BufferInfo info{};
                DECODING_STATE ds = dec->DecodeFrame2(stream.data() + u.begin, static_cast<int32_t>(u.end - u.begin), planes,
                                                     &info);
                // The unit was taken without an error but gave no picture, so a call with no input
                // asks for one the decoder may be holding back. Without it, such a picture could
                // not be encoded in this pass.
                if (ds == dsErrorFree && info.buffer_status != 1)
                    ds = dec->DecodeFrame2(nullptr, 0, planes, &info);
                // Any decoding error, from either call, skips the unit, so a picture that came
                // with an error is not encoded.
                if (ds != dsErrorFree) {
                    ++failures;
                    continue;
                }
                // A unit without a picture is passed over and not counted as a failure, which is
                // why decoded can be below the number of access units.
                if (info.buffer_status != 1 || !planes[0] || !planes[1] || !planes[2])
                    continue;
                ++decoded;
                const SysMemBuffer& sb = info.UsrData.system_buffer;
                // Describes the decoder's planes in place, without copying. Both chroma planes
                // share the second stride.
                vPixMap src{};
                src.pPixel[0] = planes[0];
                src.pPixel[1] = planes[1];
                src.pPixel[2] = planes[2];
                src.nSizeInBits = 8;
                src.nStride[0] = sb.stride[0];
                src.nStride[1] = sb.stride[1];
                src.nStride[2] = sb.stride[1];
                src.Rect = {0, 0, sb.width, sb.height};
                src.eFormat = vVideoFormat_I420;
                // The rows are packed with no padding, because EncodePicture gets a single pointer
                // and no strides, so the layout has to follow from the size given in OutputParams.
                // At 640 x 360 the planes start at 0, 230400 and 288000.
                vPixMap dst{};
                dst.pPixel[0] = picture.data();
                dst.pPixel[1] = picture.data() + lumaSize;
                dst.pPixel[2] = picture.data() + lumaSize + lumaSize / 4;
                dst.nSizeInBits = 8;
                dst.nStride[0] = width;
                dst.nStride[1] = width / 2;
                dst.nStride[2] = width / 2;
                dst.Rect = {0, 0, width, height};
                dst.eFormat = vVideoFormat_I420;
                // Runs for every picture, even one that already has the output size, since the
                // encoder reads from the packed buffer and not from the decoder's planes.
                if (vp->Process(vMethods_Downsample, &src, &dst) != vRet_Success) {
                    ++failures;
                    continue;
                }
                const int32_t type = enc->EncodePicture(picture.data(), bs.get());
                if (type == videoFrameTypeInvalid) {
                    ++failures;
                    continue;
                }
                // A skipped picture is neither encoded nor a failure, and its bit stream
                // information is not added to the bytes.
                if (type != videoFrameTypeSkip) {
                    ++encoded;
                    bytes += EncodedBytes(*bs);
                }
            }
            // Read before the codecs are shut down, so the time covers the loop alone.
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("access units %zu, decoded %" PRId64 ", encoded %" PRId64 " (%" PRId64
                        " bytes), failures %" PRId64 ", loop %.3f s\n",
                        units.size(), decoded, encoded, bytes, failures, seconds);
            // Success needs at least one decoded picture and no failure at all, in decoding,
            // scaling or encoding.
            rc = decoded > 0 && failures == 0 ? 0 : 1;
        }
        enc->Uninitialize();
        dec->Uninitialize();
    }
    // Each pointer is tested by itself, as one create call may have failed while the others
    // succeeded. The destroy functions live in the modules, so they must run before the handles
    // close on return.
    if (enc)
        destroyEnc(enc);
    if (vp)
        destroyVp(vp, GORMVP_INTERFACE_VERSION);
    if (dec)
        destroyDec(dec);
    return rc;
}
