// Picture fills: textures tiled at the bitmap's own size, pictures
// stretched over the shape's bound, the extended forms with colour mode,
// brightness, contrast and rotation, pictures imported from the XML format
// through the drawing library (crop, effects, stretch or tile, animated GIF
// frames), and the picture operations of the renderer's interface. Every
// packed DIB is read through PDPptReadPackedDib. Results: 1 done (also when
// there is nothing to draw), 0 failed.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDPptRecords.h"
#include "docshare/render/PDPptPackedDib.h"

#include <cstdint>

class PDGdipBitmap;
struct tagPDColor;

// The parameters of a processed picture (FillSolidPicture).
struct tagPDPptPictureParam {
    int32_t nColorType;  // 1 keeps the colours
    float fBrightless;   // 0.5 unchanged
    float fContrast;     // 0.5 unchanged
    uint32_t crTransparencyColor;
    float fTransparency;
    int32_t nRotateByShape_LockShape;
    // The picture's crop, carried for the record's sake; the processed
    // picture does not read it.
    float fCropLeft;
    float fCropTop;
    float fCropRight;
    float fCropBottom;
};

BOOL TextureWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, const tagPDPptPicture* pPicture);
BOOL PictureWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, const tagPDPptPicture* pPicture);
BOOL TextureWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                            POINT ptCentroid, const tagPDPptTextureFillEx* pFill);
BOOL PictureWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                            POINT ptCentroid, const tagPDPptPictureFillEx* pFill);
// Translucent pictures and textures, and the second picture kind of the
// extended fill, are not drawn: 1.
BOOL FillTransparentPicture(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                            POINT ptCentroid, const tagPDPptPicture* pPicture, const tagPDPptPictureParam* pParam);
BOOL DoTransparencyFill(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCentroid,
                        const tagPDPptPicture* pPicture, const tagPDPptPictureParam* pParam);
BOOL PictureWindowsRegionSO(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                            POINT ptCentroid, const tagPDPptPictureFillEx* pFill);
BOOL FillSolidPicture(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCentroid,
                      const tagPDPptPicture* pPicture, const tagPDPptPictureParam* pParam);

// XML picture fills. The record's reserve0 is the tick (PDGetTickCount) an
// animated GIF started at.
BOOL PictureXmlWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotation,
                             POINT ptCentroid, tagPDPptXMLPicFill* pFill, const POINT* pPointData, DWORD nPointNum,
                             uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
BOOL FillPicture(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotation, POINT ptCentroid,
                 const tagPDPptXMLPicFill* pFill, uint8_t bHorizontalFlip, uint8_t bVerticalFlip);

// Picture effects of the XML fill, in place.
enum EffectType { PD_BLACKANDWHITE = 0, PD_GRAYSCALE = 1, PD_DUOTONE = 2, PD_USELUT = 3 };
int ProcessBitmap(PDGdipBitmap* pBitmap, const uint8_t* pLut, EffectType nType, uint32_t clr1, uint32_t clr2);

// The frame of an animated picture shown elapsed ms after it started: the
// first frame whose end lies beyond the elapsed time, taken modulo the whole
// run (frame times in ms).
uint32_t PDPptGifFrameAt(const uint32_t* pTimes, uint32_t nFrames, uint32_t nElapsed);

// Brightness and contrast of an XML picture (percent, 50 unchanged) as the
// colour matrix's scale and translation, with a 256-entry table applied to
// the pixels first when both raise (then *pUseLut is true and the
// translation carries no brightness).
struct tagPDPptXmlTone {
    bool bUseLut;
    uint8_t lut[256];
    float fScale;
    float fTranslate;
    float fAlpha;  // the alpha scale: 1 - transparency above 1 %, else 1
};
tagPDPptXmlTone PDPptXmlPictureTone(int8_t nBrightness, int8_t nContrast, uint8_t nTransparency);

// The stretch rectangle within the bound by the insets (percent; 100 in
// right or bottom counts as 0), each side truncated.
RECT PDPptStretchRect(POINT ptPoint, SIZE szSize, const tagPDPptFillRect& insets);

// The renderer's picture operations. The union image is 24-bit rows padded
// to 4 bytes, in the source's row order (PDAllocMem, zero-filled; the
// caller frees it): 0 and a null image for no bits, a missing colour table
// up to 8 bits, or a depth other than 1, 4, 8, 16 (5-5-5), 24 and 32. The
// rows (and 2^bits table entries) must be there: read them with
// PDPptReadPackedDib.
int ConvertBitmapToUnionImage(int nWidth, int nHeight, uint8_t nBitCount, const tagPDColor* pColorTable,
                              const uint8_t* pBits, uint8_t** ppUnionImage);
int ConvertBitmapToUnionImage(int nWidth, int nHeight, uint8_t nBitCount, const RGBQUAD* pColorTable,
                              const uint8_t* pBits, uint8_t** ppUnionImage);
// A picture shape's bitmap scaled to the size and drawn with its crops (in
// scaled pixels) cut off; colours are not processed. 1 drawn (or nothing
// to draw), 0 without memory.
int PlayWindowsPicture(HDC hDC, tagPDPptShapePicture struPicture, POINT ptPoint, SIZE szSize);
