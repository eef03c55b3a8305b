// The matched floor `rvntool v` is measured against: the codec work alone,
// with the libraries the tool's codec modules use (OpenH264 to decode and
// encode, libyuv to scale) called directly, with the encoder settings the
// tool's transcoder arrives at, and nothing else: no engine, no modules, no
// RTP, no cipher, no copy of a picture that does not change size. Its output
// is the tool's ".avc" byte for byte, which the bench script checks.
//
//   rvn_codec_floor <stream.h264> <width> <height> [output.264]
#include <libyuv/scale.h>
#include <wels/codec_api.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tools/converter/bench/AccessUnits.h"
#include "common/HelperCommandLine.h"

namespace {

// What the converter's output settings come to in the encoder module: its IDR
// interval, two temporal layers, no rate given (so 30 frames a second are
// planned) and the quality-driven rate control with its QP bound and budget.
const unsigned kIdrInterval = 60;
const float kPlannedRate = 30.0f;
const int kTemporalLayers = 2;
// A higher QP quantises more coarsely, so these two bound the rate control on both sides: 30
// limits the loss and 12 limits the bits spent on easy pictures.
const int kMaxQp = 30;
const int kMinQp = 12;
const float kQualityBitsPerPixel = 0.3f;
const int kLtrMarkPeriod = 30;

// Deleter for a decoder that OpenDecoder has initialized, hence Uninitialize before the destroy
// call. unique_ptr skips it for null, so a failed open needs no special handling.
struct DecoderCloser
{
    void operator()(ISVCDecoder* d) const
    {
        d->Uninitialize();
        WelsDestroyDecoder(d);
    }
};

struct EncoderCloser
{
    void operator()(ISVCEncoder* e) const
    {
        e->Uninitialize();
        WelsDestroySVCEncoder(e);
    }
};

// Returns an initialized decoder that the caller owns, or null. If Initialize fails, the decoder
// is destroyed here, since the caller would have no pointer to release it with.
ISVCDecoder* OpenDecoder()
{
    ISVCDecoder* d = nullptr;
    if (WelsCreateDecoder(&d) != 0 || !d)
        return nullptr;
    int quiet = WELS_LOG_QUIET;
    d->SetOption(DECODER_OPTION_TRACE_LEVEL, &quiet);
    SDecodingParam p{};
    // Conceals lost slices by copying from an earlier picture, so a damaged access unit can still
    // deliver a picture along with an error state.
    p.eEcActiveIdc = ERROR_CON_SLICE_COPY;
    p.sVideoProperty.size = sizeof(p.sVideoProperty);
    p.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
    if (d->Initialize(&p) != 0) {
        WelsDestroyDecoder(d);
        return nullptr;
    }
    return d;
}

// Returns an initialized encoder for I420 pictures of exactly this size, owned by the caller, or
// null. The settings decide the output bytes, so a change to one of them changes what the floor is
// compared with.
ISVCEncoder* OpenEncoder(int width, int height)
{
    ISVCEncoder* e = nullptr;
    if (WelsCreateSVCEncoder(&e) != 0 || !e)
        return nullptr;
    int quiet = WELS_LOG_QUIET;
    e->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
    SEncParamExt p{};
    // Fills the whole structure, so it has to come before the assignments below, which would
    // otherwise be overwritten.
    e->GetDefaultParams(&p);
    // Pixels per second times the bit budget per pixel: 640 x 360 at 30 pictures a second and 0.3
    // bits gives 2073600 bits a second. The largest size main accepts, 4096 x 4096, gives about
    // 151 million, which still fits an int.
    const int bitrate = static_cast<int>(static_cast<float>(width) * static_cast<float>(height) * kPlannedRate *
                                         kQualityBitsPerPixel);
    p.iUsageType = CAMERA_VIDEO_REAL_TIME;
    p.iPicWidth = width;
    p.iPicHeight = height;
    p.fMaxFrameRate = kPlannedRate;
    p.iSpatialLayerNum = 1;
    p.iTemporalLayerNum = kTemporalLayers;
    p.uiIntraPeriod = kIdrInterval;
    p.eSpsPpsIdStrategy = INCREASING_ID;
    p.bPrefixNalAddingCtrl = true;
    p.iPaddingFlag = 0;
    p.bEnableDenoise = false;
    p.bEnableBackgroundDetection = true;
    p.bEnableAdaptiveQuant = true;
    p.bEnableLongTermReference = false;
    p.iLTRRefNum = 0;
    p.iLtrMarkPeriod = kLtrMarkPeriod;
    // One thread, so the loop time measures encoding work that is not spread over several cores.
    p.iMultipleThreadIdc = 1;
    p.iTargetBitrate = bitrate;
    p.iMaxBitrate = UNSPECIFIED_BIT_RATE;
    p.iRCMode = RC_QUALITY_MODE;
    p.bEnableFrameSkip = false;
    p.iMaxQp = kMaxQp;
    p.iMinQp = kMinQp;
    // The single spatial layer carries the full picture, so its size, rate and bit rate repeat the
    // values set for the whole stream.
    SSpatialLayerConfig& l = p.sSpatialLayers[0];
    l.iVideoWidth = width;
    l.iVideoHeight = height;
    l.fFrameRate = kPlannedRate;
    l.iSpatialBitrate = bitrate;
    l.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
    l.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    l.sSliceArgument.uiSliceNum = 1;
    if (e->InitializeExt(&p) != 0) {
        WelsDestroySVCEncoder(e);
        return nullptr;
    }
    int format = videoFormatI420;
    // Follows InitializeExt because OpenH264 accepts options other than the trace ones only on an
    // initialized encoder.
    e->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
    return e;
}

} // namespace

static const char kUsage[] =
    "usage: rvn_codec_floor <stream.h264> <width> <height> [output.264]\n";

// Reads the whole stream, cuts it and opens both codecs before the clock starts, then decodes,
// scales where needed and encodes one access unit at a time. Exit code 2 means bad arguments, and
// 1 a failed file or codec, or no decoded picture.
int main(int argc, char** argv)
{
    // A result of 0 or more means the helper has dealt with the command line, and becomes the exit
    // code; a negative one lets the run go on.
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc != 4 && argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    // I420 chroma planes are half as wide and half as high, which needs even sizes. atoi gives 0
    // for text that is no number, so that is refused here too.
    if (width < 16 || height < 16 || width > 4096 || height > 4096 || width % 2 != 0 || height % 2 != 0) {
        std::fprintf(stderr, "the output size must be even and between 16 and 4096\n");
        return 2;
    }
    std::vector<unsigned char> stream;
    if (!rvnbench::ReadFile(argv[1], stream)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    FILE* out = nullptr;
    // The file is opened only when a fourth argument is given; otherwise out stays null and the
    // encoded bytes are counted but not written.
    if (argc == 5 && !(out = std::fopen(argv[4], "wb"))) {
        std::fprintf(stderr, "cannot create %s\n", argv[4]);
        return 1;
    }
    const std::vector<rvnbench::Span> units = rvnbench::SplitAccessUnits(stream);
    std::unique_ptr<ISVCDecoder, DecoderCloser> dec(OpenDecoder());
    std::unique_ptr<ISVCEncoder, EncoderCloser> enc(OpenEncoder(width, height));
    if (!dec || !enc) {
        std::fprintf(stderr, "OpenH264 would not start\n");
        return 1;
    }

    // A picture of another size is scaled into this one.
    std::vector<unsigned char> scaled(static_cast<size_t>(width) * height * 3 / 2);
    SFrameBSInfo bs{};
    int64_t decoded = 0, encoded = 0, bytes = 0, failures = 0;
    uint32_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const rvnbench::Span& u : units) {
        unsigned char* planes[3] = {nullptr, nullptr, nullptr};
        SBufferInfo info{};
        // Asks for the picture in the same call as its data. The planes point into the decoder's
        // own buffers, which the next decode may reuse, so the picture is encoded before this pass
        // ends.
        const DECODING_STATE ds = dec->DecodeFrameNoDelay(stream.data() + u.begin,
                                                          static_cast<int>(u.end - u.begin), planes, &info);
        // Counts the error but goes on, because a concealed picture may still have come out; the
        // buffer status below decides.
        if (ds != dsErrorFree)
            ++failures;
        if (info.iBufferStatus != 1 || !planes[0])
            continue;
        ++decoded;
        const SSysMEMBuffer& sb = info.UsrData.sSystemBuffer;
        SSourcePicture pic{};
        pic.iColorFormat = videoFormatI420;
        pic.iPicWidth = width;
        pic.iPicHeight = height;
        if (sb.iWidth == width && sb.iHeight == height) {
            for (int i = 0; i < 3; ++i) {
                pic.pData[i] = planes[i];
                // The decoder reports two strides, one for luma and one shared by both chroma
                // planes.
                pic.iStride[i] = sb.iStride[i == 0 ? 0 : 1];
            }
        } else {
            unsigned char* y = scaled.data();
            // The planes lie back to back: at 640 x 360, luma takes 230400 bytes, Cb starts there,
            // Cr starts at 288000 and the buffer ends at 345600.
            unsigned char* cb = y + static_cast<size_t>(width) * height;
            unsigned char* cr = cb + static_cast<size_t>(width) * height / 4;
            libyuv::I420Scale(planes[0], sb.iStride[0], planes[1], sb.iStride[1], planes[2], sb.iStride[1], sb.iWidth,
                              sb.iHeight, y, width, cb, width / 2, cr, width / 2, width, height,
                              libyuv::kFilterBilinear);
            pic.pData[0] = y;
            pic.pData[1] = cb;
            pic.pData[2] = cr;
            pic.iStride[0] = width;
            pic.iStride[1] = pic.iStride[2] = width / 2;
        }
        // The encoder module spaces pictures at the planned rate.
        pic.uiTimeStamp = static_cast<long long>(static_cast<float>(frames++) * 1000.0f / kPlannedRate);
        if (enc->EncodeFrame(&pic, &bs) != cmResultSuccess) {
            ++failures;
            continue;
        }
        // These results carry no picture to write, so they count neither as encoded nor as
        // failures.
        if (bs.eFrameType == videoFrameTypeSkip || bs.eFrameType == videoFrameTypeInvalid)
            continue;
        ++encoded;
        for (int l = 0; l < bs.iLayerNum; ++l) {
            const SLayerBSInfo& layer = bs.sLayerInfo[l];
            size_t size = 0;
            // A layer's NAL units lie one after another in pBsBuf, so the sum of their lengths
            // covers them in a single write.
            for (int n = 0; n < layer.iNalCount; ++n)
                size += static_cast<size_t>(layer.pNalLengthInByte[n]);
            bytes += static_cast<int64_t>(size);
            if (out)
                std::fwrite(layer.pBsBuf, 1, size, out);
        }
    }
    // Taken before the file is closed, so the time includes the writes in the loop but not the
    // final flush.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (out && std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    std::printf("access units %zu, decoded %" PRId64 ", encoded %" PRId64 " (%" PRId64 " bytes), failures %" PRId64
                ", loop %.3f s\n",
                units.size(), decoded, encoded, bytes, failures, seconds);
    // One decoded picture is enough for success; failures are printed but do not change the exit
    // code.
    return decoded > 0 ? 0 : 1;
}
