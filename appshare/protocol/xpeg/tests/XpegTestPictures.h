// Test pictures for the xpeg codec (32-bit pixels, blue first, bottom-up
// lines) and the settings that describe them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appshare/protocol/xpeg/Xpeg.h"

namespace xpegtest {

enum class Kind { Flat, Gradient, Photo, Text, Noise };

struct Picture {
    uint32_t width = 0, height = 0;
    uint32_t lineBytes = 0;  // a multiple of 64 bytes, 16-pixel lines readable
    std::vector<uint8_t> pixels;

    uint8_t* Line(uint32_t memoryRow) { return pixels.data() + size_t(memoryRow) * lineBytes; }
    // Pixel at picture row y (0 = top) and column x.
    const uint8_t* At(uint32_t x, uint32_t y) const
    {
        return pixels.data() + size_t(height - 1 - y) * lineBytes + 4 * x;
    }
};

Picture MakePicture(Kind kind, uint32_t width, uint32_t height, uint32_t seed = 1);
tagXpegSetting SettingFor(Picture& p, uint32_t quality, uint8_t* hollow = nullptr);

// PSNR over the three colour channels of two pictures of one size; `b` is a
// decoded picture with lines 4 x width apart.
double Psnr(const Picture& a, const uint8_t* b);
// The same against a top-down RGB picture (as djpeg and Pillow give it).
double PsnrRgb(const Picture& a, const std::vector<uint8_t>& rgb);
// Largest channel difference between a decoded picture and a top-down RGB
// one (1000 when their sizes differ).
int MaxDiffRgb(const uint8_t* ours, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
void WritePpm(const Picture& p, const std::string& path);

}  // namespace xpegtest
