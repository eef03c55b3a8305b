// The renderer's picture colour processing as its interface offers it: the
// transparency entries for pictures, which take every bit count to the 24-
// and 32-bit blitters, and the colour adjustments. This renderer draws
// pictures translucent through its fills (PDPptPictureFill.h): the blitters
// and adjustments leave every pixel as it is.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

struct tagPDColor;

// Pictures of 1, 4, 8 and 16 bits go to TransparencyImage24Bit as their
// union image (ConvertBitmapToUnionImage with the colour table), 24 bits as
// they are, 32 bits to TransparencyImage32Bit. 1 when handed on; 0 for a
// bit count outside 1 to 32 or one without a blitter (2, ...), and for a
// picture that does not convert.
int TransparencyImage(HDC hDestDC, RECT rcDest, RECT rcImage, int nWidth, int nHeight, uint8_t nBitCount,
                      DWORD dwBytesPerLine, const tagPDColor* pColorTable, const uint8_t* pBits, float fTransparency,
                      uint8_t bMethod);
// The same; the turn asked for is not made and *ppRotatedBits not written.
int TransparencyAndRotateImage(HDC hDestDC, RECT rcDest, RECT rcImage, int nWidth, int nHeight, uint8_t nBitCount,
                               DWORD dwBytesPerLine, const tagPDColor* pColorTable, const uint8_t* pBits,
                               float fTransparency, float fRotateAngle, DWORD dwRotateWidth, DWORD dwRotateHeight,
                               uint8_t bViewAtOnce, uint8_t** ppRotatedBits, uint8_t bMethod);

// These do nothing and answer 1.
int TransparencyImage(HDC hDestDC, RECT rcDest, HDC hSrcDC, RECT rcSrc, float fTransparency, uint8_t bMethod);
int TransparencyImage24Bit(HDC hDestDC, RECT rcDest, RECT rcImage, int nWidth, int nHeight, DWORD dwBytesPerLine,
                           const uint8_t* pBits, float fTransparency, uint8_t bMethod);
int TransparencyImage32Bit(HDC hDestDC, RECT rcDest, RECT rcImage, int nWidth, int nHeight, DWORD dwBytesPerLine,
                           const uint8_t* pBits, float fTransparency, uint8_t bMethod);
int GrayscaleImage(int nWidth, int nHeight, uint8_t nBitCount, const tagPDColor* pColorTable, const uint8_t* pBits,
                   uint8_t* pNewBitCount, tagPDColor** ppNewColorTable, uint8_t** ppNewBits, uint8_t bMethod);
int BlackandwhiteImage(int nWidth, int nHeight, uint8_t nBitCount, const tagPDColor* pColorTable, const uint8_t* pBits,
                       uint8_t* pNewBitCount, tagPDColor** ppNewColorTable, uint8_t** ppNewBits);
int BrightnessImage(int nWidth, int nHeight, DWORD dwBytesPerLine, const tagPDColor* pColorTable, const uint8_t* pBits,
                    uint8_t* pNewBitCount, tagPDColor** ppNewColorTable, uint8_t** ppNewBits);
int ContrastImage(int nWidth, int nHeight, DWORD dwBytesPerLine, const tagPDColor* pColorTable, const uint8_t* pBits,
                  uint8_t* pNewBitCount, tagPDColor** ppNewColorTable, uint8_t** ppNewBits);
