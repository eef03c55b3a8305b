// Tone and transparency operations on the 24-bit working image: brightness,
// contrast, greyscale, black and white and washout through per-byte tables,
// and blends of two images or of an image and a colour. Each tone operation
// also maps the picture's transparent colour key through its table.
#pragma once

#include <cstdint>

struct tagPDImage {
    uint32_t nWidth;
    uint32_t nHeight;
    uint8_t* pBits;
    uint32_t nLineBytes;
    uint32_t nSizeImage;
};
typedef tagPDImage PDImage;

// Results: 1 success, -1 out of memory, -3 bad argument, 0 other failure.
constexpr int8_t kPDImageOk = 1;
constexpr int8_t kPDImageNoMemory = -1;
constexpr int8_t kPDImageBadArg = -3;
constexpr int8_t kPDImageFailed = 0;

// Keys and colours are 0x00BBGGRR values.
int8_t AdjustImageBrightless(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor);
int8_t IncreaseImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor);
int8_t DecreaseImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor);
int8_t AdjustImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor);
int8_t AdjustImageBrightlessAndContrast(tagPDImage* in, float fBrightless, float fContrast,
                                       uint32_t* pTransparencyColor);
int8_t AdjustAnimImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor);
int8_t ConvertImageToGrayScale(tagPDImage* in, uint32_t* pTransparencyColor);
int8_t ConvertImageToBlackWhite(tagPDImage* in, uint32_t* pTransparencyColor);
int8_t ConvertImageToWaterMask(tagPDImage* in, uint32_t* pTransparencyColor);
// 2 greyscale, 3 black and white, 4 washout; any other mode changes nothing.
int8_t ChangeImageToColorType(tagPDImage* in, int nColorType, uint32_t* pTransparencyColor);

// Blends with alpha = trunc(fDegree x 32768), fDegree in 0..1: back x alpha +
// fore x (1 - alpha).
int8_t AdjustTransparency(const tagPDImage* inFore, tagPDImage* inBack, float fDegree);
int8_t AdjustImageTransparency(const tagPDImage* inFore, const tagPDImage* inBack, tagPDImage** out, float fDegree);
int8_t AdjustTransparencyWithColor(uint32_t nForeColor, const tagPDImage* inBack, tagPDImage* out, float fDegree);
int8_t AdjustColorTransparency(uint32_t nForeColor, const tagPDImage* inBack, tagPDImage** out, float fDegree);
// Copies every source pixel that differs from the key onto the destination.
int8_t TransparencyBackground(const tagPDImage* pSrcImage, tagPDImage* pDstImage, uint32_t crTransparencyColor);

// A new zero-filled image of the module's own layout (stride a multiple of
// 4), or null; released with PDFreeImage.
tagPDImage* PDCreateImage(uint32_t nWidth, uint32_t nHeight);
void PDFreeImage(tagPDImage* image);
