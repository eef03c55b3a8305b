// The picture decoder of the drawing modules: a PNG, JPEG or GIF held in
// memory becomes 32-bit ARGB rows (alpha not premultiplied), a GIF as the
// full sequence of its composed frames with their delays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Results of OxDecodePicture.
constexpr int kOxPictureOk = 0;
constexpr int kOxPictureUnknown = 1;   // not a PNG, JPEG or GIF
constexpr int kOxPictureCorrupt = 2;   // the decoder refused the bytes
constexpr int kOxPictureTooLarge = 3;  // more pixels than kOxPictureMaxPixels

// A picture larger than this is refused before anything is allocated.
constexpr uint64_t kOxPictureMaxPixels = 64ull << 20;

struct OxPictureFrame {
    std::vector<uint32_t> argb;  // width * height pixels, top row first
    uint32_t delayMs = 0;        // how long a GIF frame stays; 0 otherwise
};

struct OxPicture {
    int width = 0;
    int height = 0;
    std::vector<OxPictureFrame> frames;  // one frame for PNG and JPEG
};

// Decodes the picture; on failure *pOut is left as it was. With bAllFrames
// false only a GIF's first frame is composed.
int OxDecodePicture(const uint8_t* data, size_t size, OxPicture* pOut, bool bAllFrames);
