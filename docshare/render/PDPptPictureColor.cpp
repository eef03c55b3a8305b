// Picture colour processing: the transparency entries hand pictures on to
// blitters that leave the drawable as it is, and the adjustments change
// nothing.
#include "docshare/render/PDPptPictureColor.h"

#include "imaging/PDDibSize.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/render/PDPptPictureFill.h"

// Routes a picture by its bit count to one of two blitters, which here leave the drawable
// untouched and answer 1. Depths of 1, 4, 8 and 16 bits are first expanded to a 24-bit union
// image, while 24 and 32 bits go on with the caller's rows and stride. TransparencyAndRotateImage
// ends in the same routing. The adjustment functions write none of their output pointers, so a
// caller must set those beforehand to read them afterwards.
int TransparencyImage(HDC hDestDC, RECT rcDest, RECT rcImage, int nWidth, int nHeight, uint8_t nBitCount,
                      DWORD dwBytesPerLine, const tagPDColor* pColorTable, const uint8_t* pBits, float fTransparency,
                      uint8_t bMethod)
{
    switch (nBitCount) {
    case 1:
    case 4:
    case 8:
    case 16: {
        uint8_t* pUnion = nullptr;
        if (!ConvertBitmapToUnionImage(nWidth, nHeight, nBitCount, pColorTable, pBits, &pUnion))
            return 0;
        // The union image has a stride of its own, so dwBytesPerLine does not apply: at 4 bits and
        // a width of 5 the source row takes 4 bytes, the expanded one 15, padded to 16.
        TransparencyImage24Bit(hDestDC, rcDest, rcImage, nWidth, nHeight, DWORD(PDDibStride(24, nWidth)),
                               pUnion, fTransparency, bMethod);
        // The blitter merely borrows the block; it was allocated for this call and is released
        // here.
        PDFreeMem(pUnion);
        return 1;
    }
    case 24:
        TransparencyImage24Bit(hDestDC, rcDest, rcImage, nWidth, nHeight, dwBytesPerLine, pBits, fTransparency,
                               bMethod);
        return 1;
    case 32:
        TransparencyImage32Bit(hDestDC, rcDest, rcImage, nWidth, nHeight, dwBytesPerLine, pBits, fTransparency,
                               bMethod);
        return 1;
    default:
        return 0;
    }
}

int TransparencyAndRotateImage(HDC hDestDC, RECT rcDest, RECT rcImage, int nWidth, int nHeight, uint8_t nBitCount,
                               DWORD dwBytesPerLine, const tagPDColor* pColorTable, const uint8_t* pBits,
                               float fTransparency, float, DWORD, DWORD, uint8_t, uint8_t**, uint8_t bMethod)
{
    return TransparencyImage(hDestDC, rcDest, rcImage, nWidth, nHeight, nBitCount, dwBytesPerLine, pColorTable, pBits,
                             fTransparency, bMethod);
}

int TransparencyImage(HDC, RECT, HDC, RECT, float, uint8_t)
{
    return 1;
}

int TransparencyImage24Bit(HDC, RECT, RECT, int, int, DWORD, const uint8_t*, float, uint8_t)
{
    return 1;
}

int TransparencyImage32Bit(HDC, RECT, RECT, int, int, DWORD, const uint8_t*, float, uint8_t)
{
    return 1;
}

int GrayscaleImage(int, int, uint8_t, const tagPDColor*, const uint8_t*, uint8_t*, tagPDColor**, uint8_t**, uint8_t)
{
    return 1;
}

int BlackandwhiteImage(int, int, uint8_t, const tagPDColor*, const uint8_t*, uint8_t*, tagPDColor**, uint8_t**)
{
    return 1;
}

int BrightnessImage(int, int, DWORD, const tagPDColor*, const uint8_t*, uint8_t*, tagPDColor**, uint8_t**)
{
    return 1;
}

int ContrastImage(int, int, DWORD, const tagPDColor*, const uint8_t*, uint8_t*, tagPDColor**, uint8_t**)
{
    return 1;
}
