// Picture shapes: a bitmap drawn into its box with background fill,
// border, crops, colour mode, brightness and contrast, rotation, flips and
// a transparent colour, or a PNG or GIF file handed to the image engine's
// drawing module. The packed DIB is read through the renderer's one reader,
// checked against the record's data size.
#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDImageGeom.h"
#include "docshare/common/image/PDImageScale.h"
#include "docshare/common/image/PDPictureLimit.h"
#include "docshare/common/image/gembase.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptPackedDib.h"
#include "docshare/render/PDPptPictureFill.h"
#include "docshare/render/PDPptStroke.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "imaging/PDImageTone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The picture scaled by the filtered scaler into a working image.
tagPDImage* SizeByDib(const tagPDImage* in, int nWidth, int nHeight)
{
    // The in-memory picture holds bare 24-bit rows, so a header is made for it here because
    // SizeDIB takes a packed-style header and bits.
    const BITMAPINFOHEADER src = PDPptHeader24(in->nWidth, in->nHeight);
    BITMAPINFO* pOutBmi = nullptr;
    uint8_t* pOutBits = nullptr;
    const int rc = SizeDIB(reinterpret_cast<const BITMAPINFO*>(&src), in->pBits, nWidth, nHeight, 1, &pOutBmi,
                           &pOutBits);
    // Only the scaled rows are wanted. The header goes back at once, and the rows get an owner
    // before the result is tested, so the failing return releases them too.
    std::free(pOutBmi);
    PDPptOwned<uint8_t> bits(pOutBits);
    if (rc != 0 || !pOutBits)
        return nullptr;
    tagPDImage* out = PDCreateImage(uint32_t(nWidth), uint32_t(nHeight));
    // The byte count comes from the new image, so the scaler's rows must have the same line length
    // that PDCreateImage gives for this width.
    if (out)
        std::memcpy(out->pBits, pOutBits, out->nSizeImage);
    return out;
}

// Every pixel of the picture whose colour is not the key copied into the
// background of its size (both 24-bit, rows alike); 1 done, 0 when the
// sizes differ.
int TransparencyBackground(const tagPDImage& pic, tagPDImage& dst, uint32_t crKey)
{
    // One pair of pointers steps through both images three bytes at a time, so the line lengths
    // must agree as well as the sides.
    if (pic.nWidth != dst.nWidth || pic.nHeight != dst.nHeight || pic.nLineBytes != dst.nLineBytes)
        return 0;
    // The key holds red in its low byte while a pixel is stored blue first. Key 0x00FF8000 gives
    // kb 0xFF, kg 0x80, kr 0 and matches the bytes FF 80 00.
    const uint8_t kb = uint8_t(crKey >> 16), kg = uint8_t(crKey >> 8), kr = uint8_t(crKey);
    for (uint32_t y = 0; y < pic.nHeight; ++y) {
        const uint8_t* s = pic.pBits + size_t(y) * pic.nLineBytes;
        uint8_t* d = dst.pBits + size_t(y) * dst.nLineBytes;
        for (uint32_t x = 0; x < pic.nWidth; ++x, s += 3, d += 3) {
            // The match is exact: a pixel one step away from the key in a single channel is copied
            // like any other.
            if (s[0] != kb || s[1] != kg || s[2] != kr)
                std::memcpy(d, s, 3);
        }
    }
    return 1;
}

// The picture laid over what the context shows at the point, the key's
// pixels keeping the background: the area under the picture is copied
// into a pixmap through a memory context, read back, the picture's other
// pixels laid over it, and the result copied back to the context (under
// its clip). A step that fails draws nothing.
void DrawOverBackground(HDC hDC, POINT pt, const tagPDImage& img, uint32_t crKey)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC || img.nWidth == 0 || img.nHeight == 0)
        return;
    tagXvAsce& as = pGC->m_struXvAsce;
    Display* dpy = as.dpyOutput;
    const Drawable out = XvGetOutput(&as);
    if (!dpy || !out || as.visualDepth <= 0)
        return;
    const int w = int(img.nWidth), h = int(img.nHeight);
    // The pixmap takes the output's own depth, so the background can be copied into it and the
    // result copied back without a change of depth.
    const Pixmap hTmpPixmap = XCreatePixmap(dpy, out, unsigned(w), unsigned(h), unsigned(as.visualDepth));
    if (!hTmpPixmap)
        return;
    const HDC hMemDC = CreateCompatibleDC(hDC);
    if (!hMemDC) {
        XFreePixmap(dpy, hTmpPixmap);
        return;
    }
    const ULONG hOldMemBitmap = SelectObject(hMemDC, ULONG(hTmpPixmap));
    // 0xCC0020 is the plain source copy. The old bitmap is selected back before the pixmap is read
    // and freed, so the memory context no longer holds it.
    BitBlt(hMemDC, 0, 0, w, h, hDC, pt.x, pt.y, 0xCC0020, 0);
    SelectObject(hMemDC, hOldMemBitmap);
    XImage* tmpxim = SafeXGetImage(dpy, hTmpPixmap, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XFreePixmap(dpy, hTmpPixmap);
    uint8_t* pMemBits = nullptr;
    if (tmpxim) {
        const int rc = CreateDIB24FromXImage(dpy, &as.palDefault, w, h, tmpxim->bits_per_pixel,
                                             reinterpret_cast<const uint8_t*>(tmpxim->data), &pMemBits,
                                             tmpxim->bytes_per_line, 0, tmpxim->byte_order == LSBFirst);
        XDestroyImage(tmpxim);
        // Copies the picture's sizes and line length but not its pixels. The next line points the
        // copy at the background's rows, so img itself stays unchanged.
        tagPDImage DstImage = img;
        DstImage.pBits = pMemBits;
        XImage* xim = nullptr;
        Pixmap hMemBitmap = 0;
        const tagTSColor black = {0, 0, 0};
        // The order matters: the overlay needs the converted background, and the new XImage is
        // made from pMemBits after the overlay has written into it.
        if (rc == DIB_OK && pMemBits && TransparencyBackground(img, DstImage, crKey) == 1 &&
            XImageFromTsDIB(dpy, &as.palDefault, w, h, 24, black, black, nullptr, pMemBits, &xim, -1, 0) == DIB_OK &&
            xim) {
            const int made = XPixmapFromImage(dpy, out, w, h, xim, &hMemBitmap);
            XDestroyImage(xim);
            if (made == 0 && hMemBitmap) {
                // The finished pixmap is selected just for the copy back and taken out again
                // before it is freed.
                const ULONG hOld = SelectObject(hMemDC, ULONG(hMemBitmap));
                BitBlt(hDC, pt.x, pt.y, w, h, hMemDC, 0, 0, 0xCC0020, 0);
                SelectObject(hMemDC, hOld);
                XFreePixmap(dpy, hMemBitmap);
            }
        }
    }
    PDFreeMem(pMemBits);
    DeleteDC(hMemDC);
}

// One call's arguments for PlayBitmap. bEx chooses between two behaviours: when set, the key
// colour and the flips are ignored, the filtered scaler and the tone change are used every time,
// and a clip region that cannot be made or selected answers 0 instead of 1.
struct PictureCall {
    bool bEx;
    tagPDPptShapePicture* pPicture;
    POINT ptPosition;
    // Either side may be negative, which mirrors that axis and puts the box on the other side of
    // ptPosition.
    SIZE szSize;
    float fRotation;
    // When null, the clip polygon and the placed box are left unturned.
    POINT* pCentroid;
    uint8_t bIsChangingContrast;
    uint8_t bHorizontalFlip;
    uint8_t bVerticalFlip;
};

// Everything after the background and border.
BOOL PlayBitmap(HDC hDC, const PictureCall& c)
{
    const tagPDPptShapePicture* pic = c.pPicture;
    if (!pic || !pic->struPicture.pPictureData)
        return 0;
    tagPDPptDibView dib;
    // A block shorter than its palette and rows draws nothing; a picture of
    // any size within its block is drawn (the scaled size is bounded below).
    if (!PDPptReadPackedDib(&pic->struPicture, PD_DIB_ANY_SIZE, &dib))
        return 0;
    tagPaletteTable table[256];
    PDPptDibPaletteTable(dib, table);
    // The key is a local copy, so the tone steps that get its address cannot alter the record.
    // DrawOverBackground reads the same variable afterwards and sees any change made through the
    // pointer.
    uint32_t crKey = pic->crTransparencyColor;
    uint32_t* pKey = (!c.bEx && pic->bTransparentBackground) ? &crKey : nullptr;

    // Widened to 64 bits so that negating the lowest 32-bit value cannot overflow.
    const int64_t cx = c.szSize.cx, cy = c.szSize.cy;
    const int64_t w0 = cx < 0 ? -cx : cx, h0 = cy < 0 ? -cy : cy;
    // The corner is the box's top left whatever the signs. Position 100 with cx -40 gives corner
    // 60 and w0 40.
    POINT corner = {PDPptTrunc(double(c.ptPosition.x) + (cx < 0 ? cx : 0)),
                    PDPptTrunc(double(c.ptPosition.y) + (cy < 0 ? cy : 0))};
    int32_t sw = dib.nWidth, sh = dib.nHeight;
    if (cx < 0)
        sw = -sw;
    if (cy < 0)
        sh = -sh;
    // The sign of each size passed to PreProcessImage carries the mirror, so a negative side
    // together with a flip on the same axis cancels out.
    if (!c.bEx && c.bHorizontalFlip)
        sw = -sw;
    if (!c.bEx && c.bVerticalFlip)
        sh = -sh;
    PDPptImageChain img;
    if (!PreProcessImage(sw, sh, dib.nBitCount, table, dib.pRows, &img.p) || !img.p)
        return 0;

    // Crops are cut toward zero to whole pixels and are measured at the drawn scale, not in the
    // bitmap's own pixels.
    const int32_t l = PDPptTrunc(pic->fCropLeft), t = PDPptTrunc(pic->fCropTop);
    const int32_t r = PDPptTrunc(pic->fCropRight), b = PDPptTrunc(pic->fCropBottom);
    // The whole picture is scaled large enough that the crops leave the box: w0 200 with crops 20
    // and 30 scales to 250, and clipping brings it back to 200.
    const int64_t nWidth = std::llabs(int64_t(l) + r + w0), nHeight = std::llabs(int64_t(t) + b + h0);
    // The scaled picture is bounded like any picture from outside.
    if (!PDPictureFits(nWidth, nHeight, "picture shape"))
        return 0;
    tagPDImage* next = nullptr;
    if (c.bEx || DoWeUseOurSizeImage(int32_t(img.p->nWidth), int32_t(img.p->nHeight), int32_t(nWidth),
                                     int32_t(nHeight))) {
        next = SizeByDib(img.p, int(nWidth), int(nHeight));
        if (!next)
            return 0;
    } else if (ZoomImage(img.p, &next, int(nWidth), int(nHeight)) != kPDImageOk || !next) {
        return 0;
    }
    img.Replace(next);

    // Clipping follows scaling because the crops are in drawn pixels.
    next = nullptr;
    if (ClipImage(img.p, &next, l, t, r, b) != kPDImageOk)
        return 0;
    img.Replace(next);

    if (pic->nColorType != 1 && ChangeImageToColorType(img.p, pic->nColorType, pKey) != kPDImageOk)
        return 0;
    if (c.bEx) {
        if (AdjustImageBrightlessAndContrast(img.p, pic->fBrightness - 0.5f, pic->fContrast - 0.5f, nullptr) !=
            kPDImageOk)
            return 0;
    } else if (!c.bIsChangingContrast) {
        // 0.5 is neutral for both values, so 0.51 for each leaves the pixels alone, while 0.53 for
        // either one applies both differences.
        if ((std::fabs(pic->fBrightness - 0.5f) > 0.02f || std::fabs(pic->fContrast - 0.5f) > 0.02f) &&
            AdjustImageBrightlessAndContrast(img.p, pic->fBrightness - 0.5f, pic->fContrast - 0.5f, pKey) !=
                kPDImageOk)
            return 0;
    } else if (AdjustAnimImageContrast(img.p, pic->fContrast, pKey) != kPDImageOk ||
               AdjustImageBrightless(img.p, pic->fBrightness - 0.5f, pKey) != kPDImageOk) {
        return 0;
    }
    // The placed size is the cropped one, before any turn.
    const uint32_t nPlacedW = img.p->nWidth, nPlacedH = img.p->nHeight;
    if (std::fabs(c.fRotation) >= 0.02f) {
        next = nullptr;
        if (RotateImage(img.p, &next, -c.fRotation, 0xFFFFFF) != kPDImageOk || !next)
            return 0;
        img.Replace(next);
    }

    GemIntPoint pos = {corner.x, corner.y};
    // A negative crop made the scaled picture smaller than the box, so the picture starts further
    // in: a left crop of -10 moves it 10 to the right.
    if (l < 0)
        pos.x = PDPptTrunc(double(pos.x) - l);
    if (t < 0)
        pos.y = PDPptTrunc(double(pos.y) - t);
    GemIntSize size = {int32_t(nPlacedW), int32_t(nPlacedH)};
    // The corners run top left, bottom left, bottom right, top right. They are unturned, and the
    // region call gets the angle and centre.
    POINT pts[4] = {{pos.x, pos.y},
                    {pos.x, PDPptTrunc(double(pos.y) + size.cy)},
                    {PDPptTrunc(double(pos.x) + size.cx), PDPptTrunc(double(pos.y) + size.cy)},
                    {PDPptTrunc(double(pos.x) + size.cx), pos.y}};
    const float fRotation = c.pCentroid ? c.fRotation : 0.0f;
    POINT centre = c.pCentroid ? *c.pCentroid : POINT{0, 0};
    PDPptRgn rgn(CreatePDPolygonRgn(hDC, pts, 4, 0, fRotation, c.pCentroid ? &centre : nullptr));
    if (!rgn.h)
        return c.bEx ? 0 : 1;
    // BoundBox rewrites pos and size in place to enclose the turned box, so the drawing below
    // starts at the turned image's corner. The region had to be built from the old values first.
    if (c.bEx || std::fabs(fRotation) >= 0.02f) {
        const GemIntPoint gc = {centre.x, centre.y};
        BoundBox(&pos, &size, fRotation, &gc);
    }
    if (!SelectClipRgn(hDC, rgn.h))
        return c.bEx ? 0 : 1;
    if (pKey) {
        DrawOverBackground(hDC, {pos.x, pos.y}, *img.p, crKey);
    } else {
        const BITMAPINFOHEADER bmi = PDPptHeader24(img.p->nWidth, img.p->nHeight);
        // This call does not scale: size.cx by size.cy limits the area written, and the pixels
        // land one to one.
        SetDIBitsToDevice(hDC, pos.x, pos.y, DWORD(size.cx), DWORD(size.cy), 0, 0, 0, img.p->nHeight, img.p->pBits,
                          reinterpret_cast<const BITMAPINFO*>(&bmi), 0);
    }
    return 1;
}

}  // namespace

// PNG and GIF data leaves at once for WindowPlayPng, without the fill and border done here.
// Otherwise the fill goes down first, then the border, then the bitmap over both. The result is
// PlayBitmap's alone.
BOOL WindowsPlayPicture(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize,
                        tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat*, float,
                        float fRotation, POINT* pCentroid, uint8_t bIsChangingContrast, uint8_t bHorizontalFlip,
                        uint8_t bVerticalFlip)
{
    if (pPicture && pPicture->struPicture.nPictureCompression == 2)
        return WindowPlayPng(hDC, pPicture, ptPosition, szSize, fRotation, pCentroid, bHorizontalFlip,
                             bVerticalFlip);
    const RECT rtlRect = {ptPosition.x, ptPosition.y, PDPptTrunc(double(ptPosition.x) + szSize.cx),
                          PDPptTrunc(double(ptPosition.y) + szSize.cy)};
    if (pFill && pFill->nType != PD_PPT_FILL_NONE && pFill->nType != PD_PPT_FILL_BACKGROUND)
        FillWindowsRectangle(hDC, rtlRect, ptPosition, szSize, pFill, fRotation, pCentroid, bHorizontalFlip,
                             bVerticalFlip);
    // Both values must be -2 to mean no border; -2 in one of them still strokes.
    if (pLine && !(pLine->nDashStyle == -2 && pLine->nPattern == -2))
        StrokeWindowsRectangle(hDC, rtlRect, pLine, fRotation, pCentroid);
    return PlayBitmap(hDC, {false, pPicture, ptPosition, szSize, fRotation, pCentroid, bIsChangingContrast,
                            bHorizontalFlip, bVerticalFlip});
}

// The same path with the extended line format and no flips. The three zeros at the end of the
// PlayBitmap call are fields it does not read when bEx is set.
BOOL WindowsPlayPictureEx(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize,
                          tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat*, float,
                          float fRotation, POINT* pCentroid)
{
    if (pPicture && pPicture->struPicture.nPictureCompression == 2)
        return WindowPlayPng(hDC, pPicture, ptPosition, szSize, fRotation, pCentroid, 0, 0);
    const RECT rtlRect = {ptPosition.x, ptPosition.y, PDPptTrunc(double(ptPosition.x) + szSize.cx),
                          PDPptTrunc(double(ptPosition.y) + szSize.cy)};
    if (pFill && pFill->nType != PD_PPT_FILL_NONE && pFill->nType != PD_PPT_FILL_BACKGROUND)
        FillWindowsRectangle(hDC, rtlRect, ptPosition, szSize, pFill, fRotation, pCentroid, 0, 0);
    if (pLine && !(pLine->nDashStyle == -2 && pLine->nPattern == -2))
        StrokeWindowsRectangleEx(hDC, rtlRect, pLine, fRotation, pCentroid);
    return PlayBitmap(hDC, {true, pPicture, ptPosition, szSize, fRotation, pCentroid, 0, 0, 0});
}

// Draws nothing and answers 1, so a caller takes a media shape as played. The Ex form does the
// same.
BOOL WindowsPlayMedia(HDC, tagPDPptShapeMedia*, POINT, SIZE, tagPDPptFillFormat*, tagPDPptLineFormat*,
                      tagPDPptShadowFormat*)
{
    return 1;
}

BOOL WindowsPlayMediaEx(HDC, tagPDPptShapeMedia*, POINT, SIZE, tagPDPptFillFormat*, tagPDPptLineFormatEx*,
                        tagPDPptShadowFormat*)
{
    return 1;
}
