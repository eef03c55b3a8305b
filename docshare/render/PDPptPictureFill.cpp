// Texture and picture fills, the processed picture of the extended fills,
// and the renderer's picture operations (union image, picture player).
#include "docshare/render/PDPptPictureFill.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDImageGeom.h"
#include "docshare/common/image/PDBitmapCodec.h"
#include "docshare/common/image/PDJpegAdapter.h"
#include "docshare/common/image/PDPictureLimit.h"
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/common/image/FastScale.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptPackedDib.h"
#include "docshare/render/PDPptUnits.h"
#include "docshare/render/PDShapeDrawers.h"
#include "imaging/PDImageTone.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Draws picture records into a region in two ways. The plain fills read a packed DIB, switch to
// device pixels, clip to the region and let StretchDIBits draw it as tiles or as one stretched
// picture. The extended fills put their settings into a tagPDPptPictureParam, and FillSolidPicture
// works on an image of its own: mirror, zoom, tone, turn, then a clipped copy. The union image
// functions expand pixels to 24 bits, and PlayWindowsPicture draws one cropped picture without a
// region.
constexpr DWORD kSrcCopy = 0xCC0020;

// The bound in device pixels, the context in mapping mode 1 until the
// frame goes.
class DeviceFrame {
public:
    // Converts the caller's bound in place. This must come before SetMapMode, as it goes by the
    // mapping the caller set. In mapping mode 1 a logical unit is one pixel, so later drawing
    // calls take the converted numbers unscaled. When SaveDC gives 0 the mode is left alone and
    // nothing is restored.
    DeviceFrame(HDC hDC, POINT& pt, SIZE& sz) : m_hDC(hDC)
    {
        PDPointsLPtoDP(hDC, &pt, 1);
        PDSizeLPtoDP(hDC, &sz);
        if (GetMapMode(hDC) != 1 && SaveDC(hDC) != 0) {
            SetMapMode(hDC, 1);
            m_bSaved = true;
        }
    }
    ~DeviceFrame()
    {
        if (m_bSaved)
            RestoreDC(m_hDC, -1);
    }
    DeviceFrame(const DeviceFrame&) = delete;
    DeviceFrame& operator=(const DeviceFrame&) = delete;

private:
    HDC m_hDC;
    bool m_bSaved = false;
};

// Clears the context's clip on the way out.
struct ClipGuard {
    explicit ClipGuard(HDC h) : hDC(h) {}
    ~ClipGuard() { SelectClipRgn(hDC, 0); }
    HDC hDC;
};

void ColorTableOf(const tagPDPptDibView& dib, BitmapColor table[256])
{
    tagPaletteTable t[256];
    PDPptDibPaletteTable(dib, t);
    for (int i = 0; i < 256; ++i)
        table[i] = {t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue};
}

}  // namespace

// Lays tiles of the picture's own size in device pixels from the bound's corner. The region alone
// cuts them; the bound sets where the grid starts and how far it runs.
BOOL TextureWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, const tagPDPptPicture* pPicture)
{
    tagPDPptDibView dib;
    // StretchDIBits reads the rows as the stored header lays them out.
    if (!pPicture || !pPicture->pPictureData ||
        !PDPptReadPackedDib(pPicture, PD_DIB_STORED_ROWS | PD_DIB_ANY_SIZE, &dib))
        return 0;
    DeviceFrame frame(hDC, ptPoint, szSize);
    Region rgn = DvGetRegion(hFillRgn);
    if (!rgn || !SelectClipRgn(hDC, hFillRgn))
        return 0;
    // Declared after the frame and so destroyed before it: the clip is cleared before the saved
    // state comes back.
    ClipGuard clip(hDC);
    const int64_t pw = dib.nWidth, ph = dib.nHeight;
    // The extra row and column cover a part tile at the far edge: a bound 450 high with tiles of
    // 100 gives 450 / 100 + 1 = 5 rows.
    const int64_t rows = szSize.cy / ph + 1, cols = szSize.cx / pw + 1;
    // Tiles outside the region's box are cut away by the clip: start and
    // stop at the box.
    XRectangle box;
    XClipBox(rgn, &box);
    // With ptPoint.y 50, tiles of 100 and a box 100 high from y 320, r0 is 270 / 100 = 2 and r1 is
    // 370 / 100 + 1 = 4: rows 2 and 3 cover y 250 to 450. A box that starts above the bound gives
    // 0 or less, which max lifts to 0.
    const int64_t r0 = std::max<int64_t>(0, (int64_t(box.y) - ptPoint.y) / ph);
    const int64_t c0 = std::max<int64_t>(0, (int64_t(box.x) - ptPoint.x) / pw);
    const int64_t r1 = std::min<int64_t>(rows, (int64_t(box.y) + box.height - ptPoint.y) / ph + 1);
    const int64_t c1 = std::min<int64_t>(cols, (int64_t(box.x) + box.width - ptPoint.x) / pw + 1);
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(pPicture->pPictureData);
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c)
            StretchDIBits(hDC, int(ptPoint.x + c * pw), int(ptPoint.y + r * ph), int(pw), int(ph), 0, 0, int(pw),
                          int(ph), dib.pRows, bmi, 0, kSrcCopy);
    return 1;
}

BOOL PictureWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, const tagPDPptPicture* pPicture)
{
    tagPDPptDibView dib;
    if (!pPicture || !pPicture->pPictureData || !PDPptReadPackedDib(pPicture, PD_DIB_ANY_SIZE, &dib))
        return 0;
    DeviceFrame frame(hDC, ptPoint, szSize);
    BitmapColor table[256];
    ColorTableOf(dib, table);
    SelectClipRgn(hDC, hFillRgn);
    ClipGuard clip(hDC);
    if (DoWeUseOurSizeImage(dib.nWidth, dib.nHeight, szSize.cx, szSize.cy)) {
        if (!PDPictureFits(szSize.cx, szSize.cy, "picture fill"))
            return 0;
        // In and out: the scaler gets the wanted width and may hand back another, which then sets
        // the stride.
        int nScaledWidth = szSize.cx;
        uint16_t nBits = 0;
        BitmapColor* pTable = nullptr;
        uint8_t* pBits = nullptr;
        const uint8_t rc = FastScaleImage(dib.nWidth, dib.nHeight, uint16_t(dib.nBitCount),
                                          dib.nPaletteEntries ? table : nullptr, dib.pRows, &nScaledWidth,
                                          szSize.cy, 2, &nBits, &pTable, &pBits);
        // Taken over before rc is looked at, so that whatever the scaler handed out is released on
        // the failing return too.
        PDPptOwned<BitmapColor> ownTable(pTable);
        PDPptOwned<uint8_t> ownBits(pBits);
        if (rc != SCALE_OK || !pBits)
            return 0;
        // The scaled rows are nScaledWidth wide; the bound takes its own
        // width of them.
        BITMAPINFOHEADER bmi = PDPptHeader24(uint32_t(nScaledWidth), uint32_t(szSize.cy));
        // The helper writes a 24-bit header; depth and image size are set again from what the
        // scaler returned, or the rows would be misread.
        bmi.biBitCount = nBits;
        bmi.biSizeImage = uint32_t(PDDibStride(nBits, nScaledWidth) * uint64_t(szSize.cy));
        StretchDIBits(hDC, ptPoint.x, ptPoint.y, szSize.cx, szSize.cy, 0, 0, szSize.cx, szSize.cy, pBits,
                      reinterpret_cast<const BITMAPINFO*>(&bmi), 0, kSrcCopy);
        return 1;
    }
    // The device context stretches the picture under a header of the
    // record's own size and the stored palette.
    std::vector<uint8_t> info(40 + 4 * size_t(dib.nPaletteEntries));
    // Built afresh from the checked sides, not copied from the block. The palette count is shifted
    // as 64 bits because a 32-bit shift by 32 is undefined: it gives 256 at 8 bits and narrows to
    // 0 at 32.
    BITMAPINFOHEADER bmi = {};
    bmi.biSize = 40;
    bmi.biWidth = dib.nWidth;
    bmi.biHeight = dib.nHeight;
    bmi.biPlanes = 1;
    bmi.biBitCount = uint16_t(dib.nBitCount);
    bmi.biSizeImage = uint32_t(PDDibStride(dib.nBitCount, dib.nWidth) * uint64_t(dib.nHeight));
    // 2^bit count for every depth (the stretch reads a palette only up to
    // 8 bits, of 2^bit count entries, whatever these say).
    bmi.biClrUsed = bmi.biClrImportant = uint32_t(uint64_t(1) << dib.nBitCount);
    std::memcpy(info.data(), &bmi, 40);
    if (dib.nPaletteEntries)
        std::memcpy(info.data() + 40, dib.pPalette, 4 * size_t(dib.nPaletteEntries));
    StretchDIBits(hDC, ptPoint.x, ptPoint.y, szSize.cx, szSize.cy, 0, 0, dib.nWidth, dib.nHeight, dib.pRows,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), 0, kSrcCopy);
    return 1;
}

BOOL TextureWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                            POINT ptCentroid, const tagPDPptTextureFillEx* pFill)
{
    if (!pFill)
        return 0;
    // Neutral settings: colour type 1 skips the colour change in FillSolidPicture, and 0.5 for
    // brightness and contrast becomes an offset of 0 there.
    const tagPDPptPictureParam param = {1, 0.5f, 0.5f, 0, pFill->fTransparency, pFill->nRotateByShape, 0, 0, 0, 0};
    // Up to 0.01 the texture counts as opaque and is drawn as one picture over the bound; above
    // that FillTransparentPicture leaves the drawable as it is and answers 1.
    if (param.fTransparency > 0.01f)
        return FillTransparentPicture(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, &pFill->struPicture,
                                      &param);
    return FillSolidPicture(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, &pFill->struPicture, &param);
}

BOOL PictureWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                            POINT ptCentroid, const tagPDPptPictureFillEx* pFill)
{
    if (!pFill)
        return 0;
    if (pFill->nPictureFillType == 2)
        return PictureWindowsRegionSO(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pFill);
    if (pFill->nPictureFillType != 1)
        return 0;
    const tagPDPptPictureParam param = {pFill->nColorType,          pFill->fBrightless,
                                        pFill->fContrast,           pFill->crTransparencyColor,
                                        pFill->fTransparency,       pFill->nRotateByShape_LockShape, 0, 0, 0, 0};
    if (param.fTransparency > 0.01f)
        return FillTransparentPicture(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, &pFill->struPicture,
                                      &param);
    return FillSolidPicture(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, &pFill->struPicture, &param);
}

BOOL FillTransparentPicture(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptPicture*,
                            const tagPDPptPictureParam*)
{
    return 1;
}

BOOL DoTransparencyFill(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptPicture*, const tagPDPptPictureParam*)
{
    return 1;
}

BOOL PictureWindowsRegionSO(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptPictureFillEx*)
{
    return 1;
}

// Gets rows from a JPEG stream or a packed DIB and runs them through one image chain; a PNG goes
// to the registered painter. The bound is used as given, without a DeviceFrame. The clip is set
// after the image work, so a failure there leaves the context untouched.
BOOL FillSolidPicture(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCentroid,
                      const tagPDPptPicture* pPicture, const tagPDPptPictureParam* pParam)
{
    if (!pPicture || !pParam)
        return 0;
    // The low four bits alone choose the reader: 25 & 15 is 9 and 24 & 15 is 8. Other values go to
    // the packed DIB reader, which refuses a block too small for its sides.
    const int32_t nKind = pPicture->nPictureCompression & 15;
    if (nKind == 9) {
        // A PNG file, which the picture painter draws itself.
        tagPDPptShapePicture shape = {};
        shape.nColorType = pParam->nColorType;
        shape.fBrightness = pParam->fBrightless;
        shape.fContrast = pParam->fContrast;
        shape.crTransparencyColor = pParam->crTransparencyColor;
        shape.struPicture = *pPicture;
        shape.struPicture.nPictureCompression = 2;
        // Without a registered painter nothing is drawn and the answer is still 1. The bound goes
        // over with its signs, as the mirroring below is not reached.
        if (PFN_PlayPicture play = PDPptShapeDrawers().WindowsPlayPicture)
            play(hDC, &shape, ptPoint, szSize, nullptr, nullptr, nullptr, pParam->fTransparency, fRotateRadian,
                 &ptCentroid, 0, 0, 0);
        return 1;
    }
    int32_t w = 0, h = 0, nBits = 0;
    const uint8_t* pRows = nullptr;
    tagPaletteTable table[256] = {};
    PDPptOwned<BITMAPINFO> jpegInfo;
    PDPptOwned<uint8_t> jpegRows;
    if (nKind == 8) {
        // Decoded at the picture's bit count, at the size the stream names.
        const DWORD nSize = DWORD(pPicture->nPictureDataSize);
        int jw = 0, jh = 0;
        BITMAPINFO* pInfo = nullptr;
        uint8_t* p = nullptr;
        if (!pPicture->pPictureData || pPicture->nPictureDataSize <= 0 ||
            !ReadHeaderInfoFromJpg(pPicture->pPictureData, nSize, &jw, &jh))
            return 0;
        const int rc = DecompressWindowsDIB(jw, jh, pPicture->nPictureBitCount, nullptr, 0, pPicture->pPictureData,
                                            nSize, kPDCodecJpeg, &pInfo, &p);
        // The owners take both blocks before the check, so a half-made result is freed as well.
        jpegInfo.reset(pInfo);
        jpegRows.reset(p);
        if (!rc || !pInfo || !p)
            return 0;
        w = pInfo->bmiHeader.biWidth, h = pInfo->bmiHeader.biHeight, nBits = pInfo->bmiHeader.biBitCount;
        pRows = p;
    } else {
        tagPDPptDibView dib;
        if (!PDPptReadPackedDib(pPicture, PD_DIB_ANY_SIZE, &dib))
            return 0;
        w = dib.nWidth, h = dib.nHeight, nBits = dib.nBitCount;
        pRows = dib.pRows;
        PDPptDibPaletteTable(dib, table);
    }
    // A negative bound mirrors the picture.
    bool bMirrorX = false, bMirrorY = false;
    // A width of -200 at x 500 becomes 200 at x 300 with the mirror noted: the same pixels are
    // covered, and the steps below can count on positive sides.
    if (szSize.cx < 0) {
        ptPoint.x += szSize.cx;
        szSize.cx = -szSize.cx;
        bMirrorX = true;
    }
    if (szSize.cy < 0) {
        ptPoint.y += szSize.cy;
        szSize.cy = -szSize.cy;
        bMirrorY = true;
    }
    // A bound of no pixels cannot be zoomed to: a failure.
    if (szSize.cx == 0 || szSize.cy == 0)
        return 0;
    PDPptImageChain img;
    if (!PreProcessImage(bMirrorX ? -w : w, bMirrorY ? -h : h, nBits, table, pRows, &img.p) || !img.p)
        return 0;
    // The chain's image stands on its own now, so the decoded rows go before zooming asks for more
    // memory. pRows must not be read past here.
    jpegRows.reset();
    jpegInfo.reset();
    auto zoom = [&]() {
        tagPDImage* next = nullptr;
        if (ZoomImage(img.p, &next, szSize.cx, szSize.cy) != kPDImageOk || !next)
            return false;
        img.Replace(next);
        return true;
    };
    // Works on the chain's image in place, where zoom puts a new one there. A stored 0.5 means no
    // change: 0.5 - 0.5 is an offset of 0.
    auto tone = [&]() {
        if (pParam->nColorType != 1 && ChangeImageToColorType(img.p, pParam->nColorType, nullptr) != kPDImageOk)
            return false;
        return AdjustImageBrightlessAndContrast(img.p, pParam->fBrightless - 0.5f, pParam->fContrast - 0.5f,
                                                nullptr) == kPDImageOk;
    };
    // The colour work is done on the smaller picture.
    const bool bShrink = uint64_t(w) * uint64_t(h) > uint64_t(szSize.cx) * uint64_t(szSize.cy);
    // Zooming 2000 x 1000 to 200 x 100 first leaves 20,000 pixels to tone instead of 2,000,000;
    // when enlarging, toning comes first. A failing step keeps the next from running.
    if (bShrink ? !(zoom() && tone()) : !(tone() && zoom()))
        return 0;
    // Turns below 0.02 radian, about 1.1 degrees, are drawn upright. The image takes the negated
    // angle and BoundBox the angle as given, so a change of direction has to be made in both.
    if (std::fabs(fRotateRadian) >= 0.02f) {
        tagPDImage* next = nullptr;
        if (RotateImage(img.p, &next, -fRotateRadian, 0xFFFFFF) != kPDImageOk || !next)
            return 0;
        img.Replace(next);
    }
    const BITMAPINFOHEADER bmi = PDPptHeader24(img.p->nWidth, img.p->nHeight);
    if (!SelectClipRgn(hDC, hFillRgn))
        return 0;
    ClipGuard clip(hDC);
    GemIntPoint pos = {ptPoint.x, ptPoint.y};
    GemIntSize size = {szSize.cx, szSize.cy};
    if (std::fabs(fRotateRadian) > 0.02f) {
        const GemIntPoint c = {ptCentroid.x, ptCentroid.y};
        BoundBox(&pos, &size, fRotateRadian, &c);
    }
    // The image already has its final size, so this copies pixel for pixel, and the clip cuts it
    // to the region.
    SetDIBitsToDevice(hDC, pos.x, pos.y, DWORD(size.cx), DWORD(size.cy), 0, 0, 0, img.p->nHeight, img.p->pBits,
                      reinterpret_cast<const BITMAPINFO*>(&bmi), 0);
    return 1;
}

namespace {

template <typename Entry>
int ToUnionImage(int nWidth, int nHeight, uint8_t nBitCount, const Entry* pColorTable, const uint8_t* pBits,
                 uint8_t** ppUnionImage, void (*fill)(const Entry*, size_t, PDBgrPalette*))
{
    // Without source bits nothing is made and the caller's pointer is left.
    if (!ppUnionImage || !pBits)
        return 0;
    *ppUnionImage = nullptr;
    // A side below 0 would make a wrapped size: refused. A side of 0 gives an
    // image without pixels (a block of its own for the caller to free).
    if (nWidth < 0 || nHeight < 0 || !PDIsExpandableDepth(nBitCount) || (nBitCount <= 8 && !pColorTable))
        return 0;
    const bool bEmpty = nWidth == 0 || nHeight == 0;
    const uint32_t nSize = bEmpty ? 0 : PDDibSize(24, nWidth, nHeight);
    // A size of 0 for real sides must stop here: the allocation below would round it up to one
    // byte and the rows would run past it.
    if (!bEmpty && nSize == 0)
        return 0;
    auto* p = static_cast<uint8_t*>(PDAllocMem(std::max<uint32_t>(nSize, 1)));
    if (!p)
        p = static_cast<uint8_t*>(PDAllocMem(std::max<uint32_t>(nSize, 1)));
    if (!p)
        return 0;
    // Zeroed so that the bytes padding each row to 4 are set too: a width of 5 has 15 colour bytes
    // and one of padding.
    std::memset(p, 0, std::max<uint32_t>(nSize, 1));
    PDBgrPalette pal = {};
    // The table holds 2^bits entries.
    if (nBitCount <= 8)
        fill(pColorTable, size_t(1) << nBitCount, &pal);
    const uint64_t nSrc = PDDibStride(nBitCount, nWidth), nDst = PDDibStride(24, nWidth);
    for (int y = 0; !bEmpty && y < nHeight; ++y)
        PDExpandRow24(pBits + nSrc * uint64_t(y), uint32_t(nWidth), nBitCount, &pal, p + nDst * uint64_t(y));
    *ppUnionImage = p;
    return 1;
}

}  // namespace

// The table has 3-byte red, green, blue entries, 2^bits of them up to 8 bits; deeper pictures may
// pass null. The template type is named because it cannot be deduced from a lambda given for a
// function pointer. The caller frees the result with PDFreeMem.
int ConvertBitmapToUnionImage(int nWidth, int nHeight, uint8_t nBitCount, const tagPDColor* pColorTable,
                              const uint8_t* pBits, uint8_t** ppUnionImage)
{
    return ToUnionImage<tagPDColor>(nWidth, nHeight, nBitCount, pColorTable, pBits, ppUnionImage,
                                    [](const tagPDColor* t, size_t n, PDBgrPalette* pal) {
                                        PDPaletteFromRGB(reinterpret_cast<const uint8_t*>(t), n, pal);
                                    });
}

// The same for 4-byte RGBQUAD entries. The table's type picks the overload, so a bare null needs a
// cast.
int ConvertBitmapToUnionImage(int nWidth, int nHeight, uint8_t nBitCount, const RGBQUAD* pColorTable,
                              const uint8_t* pBits, uint8_t** ppUnionImage)
{
    return ToUnionImage<RGBQUAD>(nWidth, nHeight, nBitCount, pColorTable, pBits, ppUnionImage,
                                 [](const RGBQUAD* t, size_t n, PDBgrPalette* pal) { PDPaletteFromQuads(t, n, pal); });
}

// Scales the whole picture to the bound and draws the part inside the crop. 0 stands for one case,
// a scaler out of memory; an unreadable block, an empty or too large bound and other scaler
// failures answer 1 with nothing drawn.
int PlayWindowsPicture(HDC hDC, tagPDPptShapePicture struPicture, POINT ptPoint, SIZE szSize)
{
    tagPDPptDibView dib;
    if (!PDPptReadPackedDib(&struPicture.struPicture, 0, &dib))
        return 1;
    if (szSize.cx <= 0 || szSize.cy <= 0 || !PDPictureFits(szSize.cx, szSize.cy, "picture"))
        return 1;
    BitmapColor table[256];
    ColorTableOf(dib, table);
    int nScaledWidth = szSize.cx;
    uint16_t nBits = 0;
    BitmapColor* pTable = nullptr;
    uint8_t* pBits = nullptr;
    const uint8_t rc = FastScaleImage(dib.nWidth, dib.nHeight, uint16_t(dib.nBitCount),
                                      dib.nPaletteEntries ? table : nullptr, dib.pRows, &nScaledWidth, szSize.cy, 2,
                                      &nBits, &pTable, &pBits);
    // The scaler's colour table and rows are released here.
    PDPptOwned<BitmapColor> ownTable(pTable);
    PDPptOwned<uint8_t> ownBits(pBits);
    if (rc == SCALE_NO_MEMORY)
        return 0;
    if (rc != SCALE_OK || !pBits)
        return 1;
    BITMAPINFOHEADER bmi = PDPptHeader24(uint32_t(nScaledWidth), uint32_t(szSize.cy));
    bmi.biBitCount = nBits;
    bmi.biSizeImage = uint32_t(PDDibStride(nBits, nScaledWidth) * uint64_t(szSize.cy));
    const int l = PDPptTrunc(struPicture.fCropLeft), t = PDPptTrunc(struPicture.fCropTop);
    // Crops are in the bound's units: 400 wide with 50 off the left and 30 off the right leaves w
    // = 320, drawn 50 to the right of ptPoint.x. Source and target sizes are equal, so nothing is
    // scaled again.
    const int w = PDPptTrunc(double(szSize.cx) - struPicture.fCropRight - struPicture.fCropLeft);
    const int h = PDPptTrunc(double(szSize.cy) - struPicture.fCropBottom - struPicture.fCropTop);
    StretchDIBits(hDC, PDPptTrunc(double(ptPoint.x) + struPicture.fCropLeft),
                  PDPptTrunc(double(ptPoint.y) + struPicture.fCropTop), w, h, l, t, w, h, pBits,
                  reinterpret_cast<const BITMAPINFO*>(&bmi), 0, kSrcCopy);
    return 1;
}
