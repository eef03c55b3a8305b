// Fuzz target of the converter's environment values: the input, split at
// zero bytes, gives H264_WIDTH, H264_HEIGHT, H264_BEGIN_TIME, H264_END_TIME,
// H264_FPS, H264_BITRATE, H264_FILE, MP4_FILE and AS_THUMBNAIL_INTERVAL; the
// settings are read and checked, the frame buffer made, and the table-of-contents XML
// written with the name stem, whose quotes and markup must come out escaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/mainframe.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/rvn_toc_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kNames[] = {"H264_WIDTH", "H264_HEIGHT", "H264_BEGIN_TIME", "H264_END_TIME",
                                         "H264_FPS",   "H264_BITRATE", "H264_FILE",      "MP4_FILE",
                                         "AS_THUMBNAIL_INTERVAL"};
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (const char* name : kNames) {
        if (start > input.size()) {
            unsetenv(name);
            continue;
        }
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        std::string value = input.substr(start, end - start);
        // The frame buffer creates its thumbnail list beside MP4_FILE: never
        // anywhere real.
        if (std::string(name) == "MP4_FILE")
            value = "/nonexistent-fuzz-dir/" + value;
        setenv(name, value.c_str(), 1);
        start = end + 1;
    }
    RVNReadConvWindow();
    if (g_dwConvWidth < 16 || g_dwConvWidth > 4096 || g_dwConvHeight < 16 || g_dwConvHeight > 4096 ||
        (g_dwConvWidth & 1) || (g_dwConvHeight & 1))
        __builtin_trap();
    // Accepted settings are what the encoder takes: even sizes, a window
    // that ends after it begins.
    std::string error;
    if (RVNCheckConvSettings(error)) {
        if (g_dwEndTime != 0 && g_dwEndTime <= g_dwBeginTime)
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    const tagConvSettings s = RVNConvSettings();
    if (s.fps < 1 || s.fps > 60 || s.bitrate == 0 || s.bitrate % 1024 != 0)
        __builtin_trap();
    {
        CRgbBuffer buffer;
        if (buffer.GetASThumbnailFC() == 0 || buffer.GetASThumbnailFC() % 5 != 0)
            __builtin_trap();
    }
    const std::string stem = RVNMp4Stem();
    const std::vector<tagRVNTOCItem> items = {{24, 12000, 4, 0, 0, 0}, {24, 33000, 4, 1, 0, 0},
                                              {24, 40000, 6, 23, 0, 0}};
    const std::string xml = RVNTocXml(items, stem);
    const std::string escaped = RVNXmlEscape(stem);
    if (escaped.find_first_of("\"<>'") != std::string::npos || xml.find(escaped) == std::string::npos)
        __builtin_trap();
    g_dwConvWidth = 768;
    g_dwConvHeight = 576;
    g_dwBeginTime = g_dwEndTime = 0;
    return 0;
}
