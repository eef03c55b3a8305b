// Scaled copies of DIBs: 24- and 32-bit pictures as they are, 1-, 4-, 8- and
// 16-bit ones expanded to 24 bits first. Shrinking both ways averages boxes
// of source pixels, anything else picks the nearest pixel; integer steps in
// 16.16 fixed point.
#pragma once

#include <cstdint>

struct BitmapColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The 24-bit working picture of the expansion, pixels blue, green, red.
struct tagImage {
    uint32_t columns;
    uint32_t rows;
    uint8_t* pixels;
    uint32_t linebytes;
    uint32_t packets;
};
typedef tagImage Image;

// True when these scalers, not the device context, are to take a source of
// sw x sh pixels drawn at dw x dh (the picture fills' choice): not when
// enlarging more than three times; always below 640 x 480 source pixels;
// otherwise when the destination is below three quarters of the source.
// Products in 32 bits, as the sizes come.
bool DoWeUseOurSizeImage(int32_t sw, int32_t sh, int32_t dw, int32_t dh);

// Results of the scaling functions.
constexpr uint8_t SCALE_OK = 0;
constexpr uint8_t SCALE_BAD_SOURCE = 1;
constexpr uint8_t SCALE_NO_MEMORY = 2;
constexpr uint8_t SCALE_EXPAND_FAILED = 255;

// *nScaledWidth comes back rounded up to a multiple of 4; the scaled rows
// are that width times the pixel size without padding (malloc, freed with
// free). A source or wanted size below 1 pixel is a bad source.
uint8_t FastScaleImage(int nSrcWidth, int nSrcHeight, uint16_t nSrcBitCount, const BitmapColor* pSrcColorTable,
                       const uint8_t* pSrcBits, int* nScaledWidth, int nScaledHeight, uint8_t nQuality,
                       uint16_t* pScaledBitCount, BitmapColor** ppScaledColorTable, uint8_t** ppScaledBits);
uint8_t SizeBitsImage(int nSrcWidth, int nSrcHeight, uint16_t nSrcBitCount, const BitmapColor* pSrcColorTable,
                      const uint8_t* pSrcBits, int* nScaledWidth, int nScaledHeight, uint8_t nQuality,
                      uint16_t* pScaledBitCount, BitmapColor** ppScaledColorTable, uint8_t** ppScaledBits);
uint8_t Size24BitsImage(int nSrcWidth, int nSrcHeight, uint16_t nSrcBitCount, const BitmapColor* pSrcColorTable,
                        const uint8_t* pSrcBits, int* nScaledWidth, int nScaledHeight, uint8_t nQuality,
                        uint16_t* pScaledBitCount, BitmapColor** ppScaledColorTable, uint8_t** ppScaledBits);

Image* Get24Image(int nWidth, int nHeight, uint16_t nBitCount, const BitmapColor* pColorTable,
                  const uint8_t* pBits);
void FreeImage(Image*& image);
