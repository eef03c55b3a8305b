// The reference run the converter's benchmark times beside each conversion:
// OpenH264 alone encoding as many pictures of the same size as the
// conversion wrote, from raw I420 frames made here, at the converter's frame
// rate, bit rate and key-picture period, on one thread. It shares no code
// with the player, so its processor time tells how fast this core runs at
// the moment, and a conversion's figure can be read against it.
//
//   pfw_encode_reference WIDTH HEIGHT PICTURES [FPS [KBITS]]
//
// Each picture is a still slide-like background (colour ramps under flat
// bands) with a 64 x 64 block moved and recoloured every picture, as a
// shared screen or a page with a pointer changes. It prints the pictures and
// bytes encoded; it fails when the encoder would not start or a picture
// yields nothing.
#include <wels/codec_api.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/HelperCommandLine.h"

namespace {

// The converter's key-picture period (pictures).
const unsigned kIdrInterval = 60;
const int kBlock = 64;

ISVCEncoder* OpenEncoder(int width, int height, float fps, int bitrate)
{
    ISVCEncoder* e = nullptr;
    if (WelsCreateSVCEncoder(&e) != 0 || !e)
        return nullptr;
    int quiet = WELS_LOG_QUIET;
    e->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
    SEncParamExt p{};
    e->GetDefaultParams(&p);
    p.iUsageType = CAMERA_VIDEO_REAL_TIME;
    p.iPicWidth = width;
    p.iPicHeight = height;
    p.fMaxFrameRate = fps;
    p.iSpatialLayerNum = 1;
    p.iTemporalLayerNum = 1;
    p.uiIntraPeriod = kIdrInterval;
    p.iMultipleThreadIdc = 1;
    p.iTargetBitrate = bitrate;
    p.iRCMode = RC_BITRATE_MODE;
    p.bEnableFrameSkip = false;
    SSpatialLayerConfig& l = p.sSpatialLayers[0];
    l.iVideoWidth = width;
    l.iVideoHeight = height;
    l.fFrameRate = fps;
    l.iSpatialBitrate = bitrate;
    l.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    if (e->InitializeExt(&p) != 0) {
        WelsDestroySVCEncoder(e);
        return nullptr;
    }
    int format = videoFormatI420;
    e->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
    return e;
}

// The still background: luma ramps under bands, flat chroma.
void FillBackground(std::vector<uint8_t>& frame, int width, int height)
{
    uint8_t* y = frame.data();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            y[size_t(r) * width + c] = (r / 48) % 4 == 0 ? 235 : uint8_t(16 + (c * 200 / width + r * 19 / height));
    uint8_t* uv = y + size_t(width) * height;
    for (size_t i = 0; i < size_t(width) * height / 2; ++i)
        uv[i] = i < size_t(width) * height / 4 ? 110 : 150;
}

// Picture n's block over a copy of the background.
void DrawBlock(const std::vector<uint8_t>& background, std::vector<uint8_t>& frame, int width, int height,
               uint32_t n)
{
    frame = background;
    const int cols = width / kBlock, rows = height / kBlock;
    const int bx = int(n * 7 % uint32_t(cols)) * kBlock, by = int(n * 3 % uint32_t(rows)) * kBlock;
    uint8_t* y = frame.data();
    uint8_t* u = y + size_t(width) * height;
    uint8_t* v = u + size_t(width) * height / 4;
    for (int r = 0; r < kBlock; ++r)
        for (int c = 0; c < kBlock; ++c)
            y[size_t(by + r) * width + bx + c] = uint8_t(40 + (n * 37 + uint32_t(r * c)) % 180);
    for (int r = 0; r < kBlock / 2; ++r)
        for (int c = 0; c < kBlock / 2; ++c) {
            u[size_t(by / 2 + r) * (width / 2) + bx / 2 + c] = uint8_t(n * 11);
            v[size_t(by / 2 + r) * (width / 2) + bx / 2 + c] = uint8_t(255 - n * 5);
        }
}

} // namespace

static const char kUsage[] =
    "usage: pfw_encode_reference WIDTH HEIGHT PICTURES [FPS [KBITS]]\n"
    "Encodes PICTURES raw pictures of WIDTH x HEIGHT with OpenH264 (FPS 4, KBITS 1536 by default).\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc < 4 || argc > 6) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const long pictures = std::atol(argv[3]);
    const int fps = argc > 4 ? std::atoi(argv[4]) : 4;
    const int kbits = argc > 5 ? std::atoi(argv[5]) : 1536;
    if (width < kBlock || height < kBlock || width > 4096 || height > 4096 || width % 2 || height % 2 ||
        pictures < 1 || fps < 1 || fps > 60 || kbits < 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ISVCEncoder* enc = OpenEncoder(width, height, float(fps), kbits * 1024);
    if (!enc) {
        std::fprintf(stderr, "pfw_encode_reference: OpenH264 would not start\n");
        return 1;
    }
    std::vector<uint8_t> background(size_t(width) * height * 3 / 2), frame;
    FillBackground(background, width, height);
    SFrameBSInfo bs{};
    long long bytes = 0;
    int status = 0;
    for (long n = 0; n < pictures && status == 0; ++n) {
        DrawBlock(background, frame, width, height, uint32_t(n));
        SSourcePicture pic{};
        pic.iColorFormat = videoFormatI420;
        pic.iPicWidth = width;
        pic.iPicHeight = height;
        pic.pData[0] = frame.data();
        pic.pData[1] = frame.data() + size_t(width) * height;
        pic.pData[2] = pic.pData[1] + size_t(width) * height / 4;
        pic.iStride[0] = width;
        pic.iStride[1] = pic.iStride[2] = width / 2;
        pic.uiTimeStamp = n * 1000 / fps;
        if (enc->EncodeFrame(&pic, &bs) != cmResultSuccess || bs.iFrameSizeInBytes <= 0) {
            std::fprintf(stderr, "pfw_encode_reference: picture %ld gave no stream\n", n);
            status = 1;
        }
        bytes += bs.iFrameSizeInBytes;
    }
    enc->Uninitialize();
    WelsDestroySVCEncoder(enc);
    if (status == 0)
        std::printf("%ld pictures of %d x %d encoded, %lld bytes\n", pictures, width, height, bytes);
    return status;
}
