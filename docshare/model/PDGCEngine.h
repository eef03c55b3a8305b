// The model's thin engine over drawing contexts: off-screen bitmaps selected
// into contexts, copies between them, clipping and fills, and the pixel work
// of transparency blends, one-bit masks and rotation with a transparent
// colour. It keeps no state; every context it switches is put back.
#pragma once

#include "docshare/object/PDObject.h"

#include <cstdint>

// Makes the bitmap both the selected pixmap and the output of the context;
// the previous pixmap.
uint32_t SelectGCObject(PDGraphicContext* pGC, uint32_t hGCObject);
void DeleteGC(PDGraphicContext* pGC);
// A white bitmap compatible with the context.
uint32_t CreateGCBitmap(PDGraphicContext* pGC, uint32_t nWidth, uint32_t nHeight);
void DeleteGCObject(uint32_t hObject);
// Both corners from twips to device pixels; 0 for a null rectangle.
int PDRectLPtoDP(PDGraphicContext* pGC, PDRect* pRect);
// Clip region intersected with or reduced by a rectangle in twips.
void IntersectGCClipRect(PDGraphicContext* pGC, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom);
void ExcludeGCClipRect(PDGraphicContext* pGC, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom);
void RemoveClipRgn(PDGraphicContext* pGC);
// The clip narrowed to a rectangle in twips, signed and cut to 16 bits,
// between a saving of the context's state and its restoring.
int SaveGCState(PDGraphicContext* pGC);
void RestoreGCState(PDGraphicContext* pGC, int nSaved);
void IntersectGCClipSignedRect(PDGraphicContext* pGC, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom);
// The rectangle in device pixels (absolute width and height from left, top),
// or the whole output without one.
void SolidFill(PDGraphicContext* pGC, PDColor* pFillColor, PDRect* pFillRect);
// A new context and a new bitmap (not selected) holding the area, both the
// caller's; 0 for an inverted or missing rectangle or when either cannot be
// made.
int CopyGC(uint32_t* pDestGC, uint32_t* pDestBitmap, PDGraphicContext* pSrcGC, PDRect* pClipRect);
// Copies from a position of a bitmap to a rectangle of a context (twips).
int DisplayGCBitmap(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, uint32_t hSrcBitmap, PDRect* pDestRect,
                    PDPoint* pSrcPosition);
// DisplayGCBitmap into hDestBitmap; always 0.
int CopyGCBitmap(PDGraphicContext* pDestGC, uint32_t hDestBitmap, PDGraphicContext* pSrcGC, uint32_t hSrcBitmap,
                 PDRect* pDestRect, PDPoint* pSrcPosition);
// Copies the bitmap to the same area of the context (the whole bitmap at
// 0, 0 without a rectangle); 0 when the bitmap's size cannot be read.
int DisplayBitmap(PDGraphicContext* pGC, PDGraphicContext* pMemoryGC, uint32_t hBitmap, PDRect* pRect,
                  int32_t nMargin, void* param = nullptr, uint32_t hDestBitmap = 0);
// DisplayBitmap into hDestBitmap; 1.
int CopyBitmap(PDGraphicContext* pDestGC, uint32_t hDestBitmap, PDGraphicContext* pSrcGC, uint32_t hSrcBitmap,
               PDRect* pRect, int32_t nMargin);
// The bitmap's w x h pixels from its corner into the context's selected
// bitmap at device pixel (x, y); 0 without a context or bitmap.
int PDCopyDeviceArea(PDGraphicContext* pDestGC, int x, int y, int w, int h, uint32_t hSrcBitmap);
// A new copy of the whole bitmap, or 0.
uint32_t CloneBitmap(PDGraphicContext* pGC, uint32_t hSrcBitmap);
// Blends the source (from 0, 0) over the rectangle of the destination;
// fAlpha is the source's transparency (0 opaque, 1 invisible). 1 when
// blended; 0 when nothing happened (0.99 and above), for a plain copy (0.01
// and below) and on failure.
int AlphaBlend(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, PDRect* pBlendRect, float fAlpha);
// Copies the source through a one-bit mask (rows padded to 16 bits, a set
// bit keeps the destination) to the rectangle's corner.
int MaskBitmap(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, PDRect* pMaskRect, uint16_t nMaskWidth,
               uint16_t nMaskHeight, const uint8_t* pMaskBits, uint8_t nReveal);
// The w x h pixels at (0, 0) of the context in device pixels, as a
// bottom-up 24-bit DIB's rows (PDAllocMem, the caller's); null on failure.
uint8_t* PDReadArea24(PDGraphicContext* pGC, int w, int h);
// Rotates the drawing held in the destination by fDegree, keys out the mask
// colour and lays it centred over the background read from the source; the
// result goes back into the destination at 0, 0.
int MaskRotateBitmap(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, float fDegree, PDRect* pDrawingRect,
                     PDRect* pBackgroundRect, PDColor crMask);
int MaskRotateBitmap24(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, float fDegree, PDRect* pDrawingRect,
                       PDRect* pBackgroundRect, PDColor crMask);
// Draws nothing; 1.
int MaskRotateBitmap16(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, float fDegree, PDRect* pDrawingRect,
                       PDRect* pBackgroundRect, PDColor crMask);
// Draws nothing; 0 (the skew effect has no pixels of its own).
int SkewBitmapX(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, PDRect* pUnSkewedRect, PDRect* pSkewedRect,
                float fSkewX, PDColor crMask);
// No device depth is reported: 0.
int GetDeviceBitsPixel();
