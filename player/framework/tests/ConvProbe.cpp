// The converter's output without a recording: frames of a known picture
// through the frame buffer, the encode thread and the video engine's real
// encoder into a renamed ".avc"/".off" pair, for ffprobe and ffmpeg to judge.
//
//   conv_probe pattern STEM RAW [FRAMES]   moving test picture; RAW gets the
//                                          BGR24 frames that were encoded
//   conv_probe red STEM [FRAMES]           pure red (bytes 0, 0, 255)
//   conv_probe jpeg FILE QUALITY           one pattern frame as a JPEG
//
// The size is H264_WIDTH x H264_HEIGHT (768 x 576 by default). The closed
// pair's ".avc" path goes to standard output.
#include <glob.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/h264encodeproxy.h"
#include "player/framework/mainframe.h"
#include "player/framework/rgbbuffer.h"
#include "common/HelperCommandLine.h"

namespace {

void Pattern(std::vector<uint8_t>& px, uint32_t w, uint32_t h, uint32_t i)
{
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 3];
            p[0] = uint8_t((x / 3 + 2 * i) & 0xFF);
            p[1] = uint8_t((y / 3 + i) & 0xFF);
            p[2] = uint8_t(((x + y) / 8 + 3 * i) & 0xFF);
            // A square that moves across the picture.
            const uint32_t sx = (40 + 6 * i) % (w > 64 ? w - 64 : 1);
            if (x >= sx && x < sx + 64 && y >= h / 3 && y < h / 3 + 64)
                p[0] = p[1] = p[2] = 240;
        }
}

const char kUsage[] =
    "usage: conv_probe pattern STEM RAW [FRAMES] | red STEM [FRAMES] | jpeg FILE QUALITY\n";

int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc < 3)
        return Usage();
    RVNReadConvWindow();
    const std::string mode = argv[1];
    const uint32_t w = g_dwConvWidth;
    const uint32_t h = g_dwConvHeight;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    GdkPixdata frame = {GDK_PIXBUF_MAGIC_NUMBER, gint32(px.size() + GDK_PIXDATA_HEADER_LENGTH), kRgbPixdataType,
                        w * 3, w, h, px.data()};

    if (mode == "jpeg") {
        if (argc != 4)
            return Usage();
        Pattern(px, w, h, 0);
        const int rc = CRgbBuffer::SaveData(&frame, argv[2], atoi(argv[3]));
        if (rc != 0)
            fprintf(stderr, "SaveData: %d\n", rc);
        return rc;
    }
    const bool red = mode == "red";
    if (!red && mode != "pattern")
        return Usage();
    if (!red && argc < 4)
        return Usage();
    const int framesArg = red ? 3 : 4;
    const uint32_t frames = argc > framesArg ? uint32_t(atoi(argv[framesArg])) : 100;
    FILE* raw = red ? nullptr : fopen(argv[3], "wb");
    if (!red && !raw) {
        perror(argv[3]);
        return 1;
    }

    // The converter's chain as the main frame builds it, in the document view.
    CRgbBuffer buffer;
    buffer.SwitchView(CRgbBuffer::kViewDocument);
    setenv("H264_FILE", argv[2], 1);
    const tagConvSettings s = RVNConvSettings();
    buffer.Initialize(int(s.fps));
    H264Param param = {w, h, s.fps, s.bitrate, s.file.c_str()};
    CH264EncodeProxy proxy(&buffer, param);
    if (!proxy.IsInitialized()) {
        fprintf(stderr, "the encoder does not start\n");
        return 1;
    }
    g_dwCurrTime = 1000;
    for (uint32_t i = 0; i < frames; ++i) {
        if (red) {
            for (size_t k = 0; k < px.size(); k += 3) {
                px[k] = 0;
                px[k + 1] = 0;
                px[k + 2] = 255;
            }
        } else {
            Pattern(px, w, h, i);
            fwrite(px.data(), 1, px.size(), raw);
        }
        buffer.SetData(6, &frame, 0, nullptr);
        buffer.Sync(0, false, 0, 0);
        // One frame a playback step of 250 ms; the encode thread takes them
        // in its own rhythm.
        g_dwCurrTime += 250;
        if (i % 10 == 9)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (raw)
        fclose(raw);
    buffer.StopDataThread();
    while (proxy.IsEncoding())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (proxy.GetFrames() != frames) {
        fprintf(stderr, "%u of %u frames encoded\n", proxy.GetFrames(), frames);
        return 1;
    }
    proxy.GetVideoConverter()->CloseFile(false);
    glob_t g;
    const std::string pat = std::string(argv[2]) + "_*_*.avc";
    if (glob(pat.c_str(), 0, nullptr, &g) != 0 || g.gl_pathc != 1) {
        fprintf(stderr, "no closed pair %s\n", pat.c_str());
        return 1;
    }
    printf("%s\n", g.gl_pathv[0]);
    globfree(&g);
    return 0;
}
