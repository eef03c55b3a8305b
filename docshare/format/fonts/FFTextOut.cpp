// Text output onto a device context: the standard road renders the run into
// a coverage bitmap that is scaled, rotated and blended over the pixels read
// back from the context; the custom road blends each transformed glyph
// straight into a copy of the background. Both write back with one blit and
// draw underline and strike-out as X lines.
#include "docshare/format/fonts/FFSpace.h"

#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/object/PDDoc.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr DWORD kSrcCopy = 0xCC0020;

// Rounds a 16.16 value to whole pixels, halves towards positive infinity: 0x18000 (1.5) gives 2
// and -0x18000 (-1.5) gives -1.
int32_t Pixels(int32_t v) { return (v + 0x8000) >> 16; }

// A copy of a rectangle of the device context as a bottom-up 24-bit DIB,
// with the memory context and pixmap it went through.
struct BackgroundCopy {
    // The fields start out empty and are filled step by step by Read, so the destructor can undo a
    // Read that stopped halfway as well as a finished one.
    HDC hMem = 0;
    Pixmap pixmap = 0;
    ULONG previous = 0;
    uint8_t* pBits = nullptr;
    Display* dpy = nullptr;

    ~BackgroundCopy()
    {
        // The pixmap goes before the memory context it was selected into.
        if (hMem)
            SelectObject(hMem, previous);
        if (pixmap)
            DeleteObject(static_cast<ULONG>(pixmap));
        if (hMem)
            DeleteDC(hMem);
        // Write has nulled pBits if it already released the DIB, so the buffer is not released
        // twice.
        PDFreeMem(pBits);
    }

    // Copies the rectangle in three steps: context to pixmap, pixmap to XImage, XImage to DIB. w
    // and h must be at least 1, because X rejects a pixmap without area. Both callers see to that
    // before they call. On false the object is still fit for destruction, but pBits must not be
    // used.
    bool Read(HDC hdc, tagXvAsce& xv, int x, int y, int w, int h)
    {
        dpy = xv.dpyOutput;
        // The pixmap takes the depth of the target's visual, so that pixels can be copied between
        // it and the output unchanged.
        pixmap = XCreatePixmap(dpy, XvGetOutput(&xv), static_cast<unsigned>(w), static_cast<unsigned>(h),
                               static_cast<unsigned>(xv.visualDepth));
        if (!pixmap)
            return false;
        hMem = CreateCompatibleDC(hdc);
        if (!hMem)
            return false;
        previous = SelectObject(hMem, static_cast<ULONG>(pixmap));
        BitBlt(hMem, 0, 0, w, h, hdc, x, y, kSrcCopy, 0);
        XImage* img = XGetImage(dpy, pixmap, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!img)
            return false;
        // The bit count, line length and byte order come from the image itself, since the server
        // decides how a ZPixmap image is laid out.
        const int rc = CreateDIB24FromXImage(dpy, &xv.palDefault, w, h, img->bits_per_pixel,
                                             reinterpret_cast<const uint8_t*>(img->data), &pBits, img->bytes_per_line,
                                             0, img->byte_order == LSBFirst);
        // The pixels now live in pBits, and XDestroyImage releases the image data together with
        // its structure. It runs before the result is tested so that the failing path releases
        // them too.
        XDestroyImage(img);
        return rc == DIB_OK && pBits;
    }

    // The DIB back onto the device context at (x, y).
    bool Write(HDC hdc, tagXvAsce& xv, int x, int y, int w, int h)
    {
        // Needs a successful Read first, whose display, memory context and DIB it uses. It works
        // once per Read, because the DIB is released on the way.
        XImage* img = nullptr;
        const tagTSColor none = {0, 0, 0};
        if (XImageFromTsDIB(dpy, &xv.palDefault, w, h, 24, none, none, nullptr, pBits, &img, -1, 0) != DIB_OK || !img)
            return false;
        PDFreeMem(pBits);
        pBits = nullptr;
        Pixmap out = 0;
        const int rc = XPixmapFromImage(dpy, XvGetOutput(&xv), w, h, img, &out);
        XDestroyImage(img);
        if (rc != 0 || !out)
            return false;
        // The finished pixels borrow the memory context that Read set up. Read's own pixmap is
        // selected again afterwards, so that the temporary one is no longer in use when it is
        // deleted and the destructor finds the context as Read left it.
        SelectObject(hMem, static_cast<ULONG>(out));
        BitBlt(hdc, x, y, w, h, hMem, 0, 0, kSrcCopy, 0);
        SelectObject(hMem, static_cast<ULONG>(pixmap));
        DeleteObject(static_cast<ULONG>(out));
        return true;
    }
};

// Owns the coverage bitmap of the standard road, so that the early returns in the middle of a run
// release it.
struct TextBitmapOwner {
    PDTextScaleBitmap bm = {nullptr, 8, 0, 0, 0};
    ~TextBitmapOwner() { PDFreeMem(bm.pBits); }
};

// Narrows to the 16-bit coordinates that X drawing requests use, so both values must lie between
// -32768 and 32767.
GemIntPoint16 Point16(int32_t x, int32_t y)
{
    return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

}  // namespace

// Lays one rendered glyph into the 8-bit coverage bitmap, with its lower left corner at column x
// and row y, rows being counted from the bottom. Parts that fall outside are clipped and still
// count as success; false means unusable arguments, and FFTextOut then gives up the run.
bool CFFSpace::CopyCharDataToBitmap(T2K* pScaler, int nBitCount, PDTextScaleBitmap* pTextBitmap, float x, float y)
{
    if (!pScaler || !pTextBitmap || !pTextBitmap->pBits || pTextBitmap->nBitCount != 8 || !pScaler->baseAddr)
        return false;
    if (nBitCount != 1 && nBitCount != 8)
        return false;
    const int64_t size = static_cast<int64_t>(pTextBitmap->nLineBytes) * pTextBitmap->nHeight;
    const int64_t start = static_cast<int64_t>(pTextBitmap->nLineBytes * y + x);
    const int x0 = static_cast<int>(x);
    const int cols = std::min(pScaler->width, pTextBitmap->nWidth);
    const int rows = std::min(pScaler->height, pTextBitmap->nHeight);
    for (int r = 0; r < rows; ++r) {
        // The glyph is stored top row first and the bitmap bottom row first, so row r is read from
        // the far end: with a height of 12, r = 0 reads source row 11.
        const uint8_t* src = pScaler->baseAddr + static_cast<size_t>(pScaler->height - 1 - r) * pScaler->rowBytes;
        const int64_t line = start + static_cast<int64_t>(r) * pTextBitmap->nLineBytes;
        for (int c = 0; c < cols; ++c) {
            // Both ends of the bitmap, and of its row, bound every write.
            const int64_t at = line + c;
            // The test on the offset alone would let a glyph run into the neighbouring row. With
            // 12 bytes a line, x = -2 and y = 1, the first pixel has offset 10, which is inside
            // the buffer but belongs to row 0; the column test drops it. The third pixel, at
            // offset 12, is the first one written.
            if (at < 0 || at >= size || x0 + c < 0 || x0 + c >= pTextBitmap->nWidth)
                continue;
            uint8_t v = 0;
            if (nBitCount == 8)
                v = src[c];
            else if (src[c >> 3] & (0x80 >> (c & 7)))
                v = 126;
            // Zero coverage is not written, so the empty part of a glyph's box does not erase a
            // neighbour it overlaps.
            if (v)
                pTextBitmap->pBits[at] = v;
        }
    }
    return true;
}

// Blends one glyph directly into a bottom-up 24-bit DIB whose pixels are stored blue, green, red.
// x and y give the glyph's lower left corner, y counted from the bottom row. The last parameter
// has no effect.
void CFFSpace::FFMakeDIB(int32_t x, int32_t y, T2K* pScaler, int nBitCount, uint8_t* pBits, uint32_t nSize,
                         uint32_t nLineBytes, uint8_t red, uint8_t green, uint8_t blue, uint8_t)
{
    if (!pScaler || !pBits || !pScaler->baseAddr || pScaler->height <= 0)
        return;
    for (int r = 0; r < pScaler->height; ++r) {
        const uint8_t* src = pScaler->baseAddr + static_cast<size_t>(pScaler->height - 1 - r) * pScaler->rowBytes;
        const int64_t row = static_cast<int64_t>(nLineBytes) * (y + r) + 3LL * x;
        for (int c = 0; c < pScaler->width; ++c) {
            const int64_t at = row + 3LL * c;
            // A pixel is written only if its three bytes fit in the buffer.
            if (at < 0 || at + 3 > static_cast<int64_t>(nSize))
                continue;
            const uint8_t v = nBitCount == 1 ? ((src[c >> 3] & (0x80 >> (c & 7))) ? 126 : 0) : src[c];
            const unsigned a = PDCoverageWeight(v);
            if (a == 0)
                continue;
            uint8_t* p = pBits + at;
            // One-bit glyphs replace the pixel outright. Others mix by weight a out of 256: with a
            // = 64, colour 200 over 100 gives (200 * 64 + 100 * 192) >> 8 = 125.
            if (nBitCount == 1) {
                p[0] = blue;
                p[1] = green;
                p[2] = red;
            } else {
                p[0] = static_cast<uint8_t>((blue * a + p[0] * (256 - a)) >> 8);
                p[1] = static_cast<uint8_t>((green * a + p[1] * (256 - a)) >> 8);
                p[2] = static_cast<uint8_t>((red * a + p[2] * (256 - a)) >> 8);
            }
        }
    }
}

namespace {

// The background polygon in the font background colour.
void FillBackground(tagXvAsce& xv, const FFTextOutInfo_t& info)
{
    // Mode 2 is the opaque background mode; in other modes what lies behind the text stays
    // visible.
    if (xv.text_bkmode != 2)
        return;
    Display* dpy = xv.dpyOutput;
    const Drawable d = XvGetOutput(&xv);
    tagTSBrush brush = {};
    brush.style = 0;
    brush.color = {xv.font_bkcolor.c1, xv.font_bkcolor.c2, xv.font_bkcolor.c3};
    if (XCreateTsBrush(dpy, d, xv.gc, &xv.palDefault, xv.font_bkcolor, xv.font_bkcolor, &brush, 0, 0, 0, nullptr,
                       nullptr) != 0)
        return;
    XPoint pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = {static_cast<short>(info.OuterBoundPolygon[i].x), static_cast<short>(info.OuterBoundPolygon[i].y)};
    // Complex makes no promise to X about the shape, so the polygon is filled correctly whatever
    // order its corners come in.
    XFillPolygon(dpy, d, xv.gc, pts, 4, Complex, CoordModeOrigin);
    XDestroyTsBrush(dpy, xv.gc, &brush, 0);
}

// Must run before DrawLine, which draws with whatever foreground the shared graphics context
// holds, and filling the background may have changed that.
void SetLineColour(tagXvAsce& xv)
{
    XSetForeground(xv.dpyOutput, xv.gc,
                   XGetColor(xv.dpyOutput, &xv.palDefault, xv.text_color.c1, xv.text_color.c2, xv.text_color.c3));
}

// Round caps reach half the width beyond both end points. A width of 0 is valid and selects X's
// thin line.
void DrawLine(tagXvAsce& xv, int32_t width, GemIntPoint16 a, GemIntPoint16 b)
{
    XSetLineAttributes(xv.dpyOutput, xv.gc, static_cast<unsigned>(width), LineSolid, CapRound, JoinRound);
    XDrawLine(xv.dpyOutput, XvGetOutput(&xv), xv.gc, a.x, a.y, b.x, b.y);
}

}  // namespace

// Shared by both roads. The caller must already have set the text width and reference point in
// info and settled the advances in lpdx. The steps build on each other: the direction flag goes in
// with info, the bound box yields the next point, and the outer polygon is what gets filled.
void CFFSpace::PlaceRun(tagXvAsce& xv, const wchar_t* pCodes, int32_t nCount, const int32_t* lpdx,
                        FFPOINT* ptCurrentPoint, FFTextOutInfo_t& info)
{
    info.bRightToLeftText = (xv.text_align & 0x100) ? 1 : 0;
    FFGetTextBoundBox(pCodes, nCount, lpdx, &info);
    // The caller's current point moves only when the alignment asks for it; otherwise it keeps its
    // value.
    if ((FFGetTextAlign(m_Platform.m_hDC) & FF_TA_UPDATECP) && ptCurrentPoint)
        *ptCurrentPoint = info.ptNextPoint;
    info.nUnderlineWidth = FFGetUnderlineExtent(pCodes, nCount, lpdx);
    FFGetTextOuterBoundPolygon(info, m_TextInfo);
    // The fill goes to the device before the callers read the background back, so glyphs blend
    // over it. Filled after that read, it would be overwritten by the final blit.
    FillBackground(xv, info);
}

// Measures and places the run, collects its glyphs as coverage in an unscaled, unrotated bitmap,
// then scales, rotates and colours that bitmap in one go over the background. pFontDesc supplies
// the factors and the angle, and its angle is reduced in place. The custom road ignores both
// pFontDesc and ptCentroid.
void CFFSpace::FFTextOut(int32_t x, int32_t y, const wchar_t* pCodes, int32_t nCount, int32_t* lpdx,
                         FFPOINT* ptCurrentPoint, FFFontDesc_t* pFontDesc, tagPDPoint ptCentroid, uint8_t bIsCustom)
{
    if (bIsCustom) {
        FFTextOutCustom(x, y, pCodes, nCount, lpdx, ptCurrentPoint);
        return;
    }
    IntialCacheData();
    tagXvAsce* xv = Target();
    if (!m_pScaler || !xv || !xv->dpyOutput || m_nCurrentFontCode == FF_NO_FONT || !pFontDesc || !pCodes)
        return;
    if (std::fabs(pFontDesc->fXFactor) < 0.001 || std::fabs(pFontDesc->fYFactor) < 0.001)
        return;
    const int nBitCount = nTextGreyScaleLevel == 0 ? 1 : 8;
    FFTextOutInfo_t info = {};
    info.nTextWidth = FFGetTextExtent(pCodes, nCount, lpdx);
    if (info.nTextWidth == 0)
        return;
    info.xRef = x;
    info.yRef = y;
    CPDDoc* pDoc = m_pDoc;
    if (!pDoc)
        return;
    const uint8_t nSourceVersion = pDoc->GetOriginalDocVersion();
    // Given widths are refitted only for source versions up to 99, and there only if the
    // document's version is at most 9 or IsNeedAdjust asks for it. The refit gets lpdx writable,
    // so the caller's array may change, and it has to come before PlaceRun, which measures with
    // those widths.
    if (lpdx && nSourceVersion <= 99 && (pDoc->GetVersion() <= 9 || IsNeedAdjust(m_pScaler, pCodes, nCount, lpdx))) {
        std::unique_ptr<T2KLayout[]> work(new (std::nothrow) T2KLayout[nCount]);
        if (!work)
            return;
        FFGetTextBestAdvance(pCodes, nCount, lpdx, &info, work.get());
    }
    PlaceRun(*xv, pCodes, nCount, lpdx, ptCurrentPoint, info);
    const HDC hdc = m_Platform.m_hDC;

    const FFRECT& rc = info.rcBound;
    const int W = rc.right - rc.left, H = std::abs(rc.bottom - rc.top);
    const int L = PDTextLineBytes(W, 8);
    const int32_t d = m_Platform.m_YAxisDirection;
    // The 64-bit product makes sure that L * H fits an int before it is used as a size. An empty
    // box skips the glyphs but still reaches the underline and strike-out below.
    if (W > 0 && H > 0 && static_cast<int64_t>(L) * H < 0x7FFFFFFF) {
        TextBitmapOwner text;
        text.bm = {static_cast<uint8_t*>(PDAllocMem(static_cast<DWORD>(L * H))), 8, W, H, L};
        if (!text.bm.pBits)
            return;
        PDZeroMem(text.bm.pBits, static_cast<DWORD>(L * H));
        // The pen is kept in 16.16 relative to the box's corner: a start at 103.5 with rc.left =
        // 100 leaves 3.5, which Pixels rounds to column 4.
        int32_t penX = info.xStartPos - rc.left * 65536, penY = info.yStartPos - rc.top * 65536;
        for (int32_t i = 0; i < nCount; ++i) {
            if (RenderChar(pCodes[i]) != 0 || !m_pScaler)
                return;
            T2K* t = m_pScaler;
            int32_t dx = 0, dy = 0;
            CharAdvance(t, lpdx, i, &dx, &dy);
            // In source versions above 99 a tab with a given width draws no glyph, but still moves
            // the pen by that width.
            const bool bTabGap = nSourceVersion > 99 && lpdx && pCodes[i] == L'\t';
            if (!bTabGap) {
                int32_t x0 = Pixels(penX) + (t->fLeft26Dot6 >> 6);
                // Right to left, the glyph belongs to the left of the pen, so it is shifted by its
                // own advance. The pen itself moves by dx, which can differ when widths are given.
                if (info.bRightToLeftText)
                    x0 -= t->xAdvanceWidth16Dot16 >> 16;
                if (t->baseAddr) {
                    // Turns the distance from the top of the box into a row counted from the
                    // bottom. With H = 20, a glyph 12 high whose top is 12 above the baseline, d =
                    // -1 and the pen at 15, the distance is |-12 + 15| = 3 and y0 = 20 - 12 - 3 =
                    // 5. The absolute value gives the same for d = 1 with the pen at -15.
                    const int32_t y0 = (H - t->height) - std::abs(d * (t->fTop26Dot6 >> 6) + Pixels(penY));
                    if (!CopyCharDataToBitmap(t, nBitCount, &text.bm, static_cast<float>(x0), static_cast<float>(y0))) {
                        T2K_PurgeMemory(t, 1, nullptr);
                        return;
                    }
                }
            }
            penX += info.bRightToLeftText ? -dx : dx;
            penY += d * dy;
            // Purged only here, because the glyph's bitmap, bearings and advance are read from the
            // scaler above.
            T2K_PurgeMemory(t, 1, nullptr);
        }
        // Angles are in tenths of a degree. The remainder keeps its sign: 4500 becomes 900 and
        // -4500 becomes -900.
        pFontDesc->escapementAngle = static_cast<int16_t>(pFontDesc->escapementAngle % 3600);
        tagPDRect dst = {rc.left, rc.top - 1, rc.right, rc.bottom - 1};
        const float ax = static_cast<float>(std::fabs(pFontDesc->fXFactor));
        const float ay = static_cast<float>(std::fabs(pFontDesc->fYFactor));
        // Scaling is about the reference point and rotation about ptCentroid, in that order. The
        // line ends below go through the same two steps, which keeps them with the text.
        if (ax != 1.0f || ay != 1.0f)
            dst = TextRectZoom(dst, {x, y}, ax, ay);
        if (pFontDesc->escapementAngle != 0)
            dst = TextRectRotate(dst, ptCentroid, -(pFontDesc->escapementAngle * 0.1f));
        int DW = std::abs(dst.right - dst.left), DH = std::abs(dst.bottom - dst.top);
        // A strongly reduced run can shrink to no width or height; one pixel is kept because Read
        // needs an area.
        DW = DW ? DW : 1;
        DH = DH ? DH : 1;
        BackgroundCopy back;
        if (!back.Read(hdc, *xv, dst.left, dst.top, DW, DH))
            return;
        // out only borrows the DIB, which stays with back. MakeDisplayBitmap therefore has to
        // finish before Write, which releases it.
        PDTextScaleBitmap out = {back.pBits, 24, DW, DH, PDTextLineBytes(DW, 24)};
        // The matrix gets the factors with their sign, while the rectangle above used their
        // magnitude.
        const PDTransMatrix m = {static_cast<float>(pFontDesc->fXFactor), static_cast<float>(pFontDesc->fYFactor),
                                 static_cast<float>(pFontDesc->escapementAngle * M_PI / 1800)};
        if (!MakeDisplayBitmap(&out, &m, &text.bm, xv->text_color.c1, xv->text_color.c2, xv->text_color.c3, 0) ||
            !back.Write(hdc, *xv, dst.left, dst.top, DW, DH))
            return;
    }

    if (!m_pCurFontDesc)
        return;
    // Lines come after the blit, which would otherwise paint over them.
    SetLineColour(*xv);
    const double fx = std::fabs(pFontDesc->fXFactor), fy = std::fabs(pFontDesc->fYFactor);
    const GemIntPoint16 centre = Point16(ptCentroid.x, ptCentroid.y);
    // 0.00174533 is pi / 1800, so this angle is in radians in spite of the callee's name: 900
    // gives about -1.5708.
    const double angle = -(pFontDesc->escapementAngle * 0.00174533);
    // Scales a point about (x, y), dropping fractions, then turns it about the centre: with x =
    // 100 and fx = 1.5, a point at 140 moves to 160. Line thickness is not scaled.
    auto zoomed = [&](FFPOINT p) {
        GemIntPoint16 q = Point16(static_cast<int32_t>(x + (p.x - x) * fx), static_cast<int32_t>(y + (p.y - y) * fy));
        RotateOnePointByDegree(&q, &centre, angle);
        return q;
    };
    // The style comes from the current font's description, while factors and angle come from the
    // caller's pFontDesc.
    if (m_pCurFontDesc->style & 8)
        DrawLine(*xv, m_TextInfo.nUnderlineThickness, zoomed(info.ptUnderlineStart), zoomed(info.ptUnderlineEnd));
    if (m_pCurFontDesc->style & 4)
        DrawLine(*xv, m_TextInfo.nStrikeThickness, zoomed(info.ptStrikeStart), zoomed(info.ptStrikeEnd));
}

// Draws the glyphs exactly as the scaler delivers them, with no scaling or rotation afterwards, so
// the box read from the device is also the box written back. Unlike the standard road it does not
// stop at a text width of 0.
void CFFSpace::FFTextOutCustom(int32_t x, int32_t y, const wchar_t* pCodes, int32_t nCount, int32_t* lpdx,
                               FFPOINT* ptCurrentPoint)
{
    IntialCacheData();
    tagXvAsce* xv = Target();
    if (!m_pScaler || !xv || !xv->dpyOutput || m_nCurrentFontCode == FF_NO_FONT || !pCodes)
        return;
    const int nBitCount = nTextGreyScaleLevel == 0 ? 1 : 8;
    FFTextOutInfo_t info = {};
    info.nTextWidth = FFGetTextExtent(pCodes, nCount, lpdx);
    info.xRef = x;
    info.yRef = y;
    // Given widths are refitted here whatever the document's version. If the work array cannot be
    // had, the run is drawn with the widths as they came, where the standard road gives up.
    if (lpdx && nCount > 0) {
        std::unique_ptr<T2KLayout[]> work(new (std::nothrow) T2KLayout[nCount]);
        if (work)
            FFGetTextBestAdvance(pCodes, nCount, lpdx, &info, work.get());
    }
    PlaceRun(*xv, pCodes, nCount, lpdx, ptCurrentPoint, info);
    const HDC hdc = m_Platform.m_hDC;

    const FFRECT& rc = info.rcBound;
    const int W = std::abs(rc.right - rc.left), H = std::abs(rc.bottom - rc.top);
    const int L = PDTextLineBytes(W, 24);
    const int32_t d = m_Platform.m_YAxisDirection;
    if (W > 0 && H > 0 && static_cast<int64_t>(L) * H < 0x7FFFFFFF) {
        BackgroundCopy back;
        if (!back.Read(hdc, *xv, rc.left, rc.top, W, H))
            return;
        int32_t penX = info.xStartPos - rc.left * 65536, penY = info.yStartPos - rc.top * 65536;
        for (int32_t i = 0; i < nCount; ++i) {
            // A failed character abandons the run before the blit, so no glyph reaches the device,
            // though an opaque background has already been filled.
            if (RenderChar(pCodes[i]) != 0 || !m_pScaler)
                return;
            T2K* t = m_pScaler;
            int32_t dx = 0, dy = 0;
            CharAdvance(t, lpdx, i, &dx, &dy);
            // Right to left, the pen moves before the glyph is drawn, left to right after it.
            // Either way the glyph starts at the left edge of its advance.
            if (info.bRightToLeftText)
                penX -= dx;
            const int32_t x0 = Pixels(penX) + (t->fLeft26Dot6 >> 6);
            const int32_t y0 = (H - t->height) - std::abs(d * (t->fTop26Dot6 >> 6) + Pixels(penY));
            FFMakeDIB(x0, y0, t, nBitCount, back.pBits, static_cast<uint32_t>(L * H), static_cast<uint32_t>(L),
                      xv->text_color.c1, xv->text_color.c2, xv->text_color.c3, 0);
            if (!info.bRightToLeftText)
                penX += dx;
            penY += d * dy;
            T2K_PurgeMemory(t, 1, nullptr);
        }
        if (!back.Write(hdc, *xv, rc.left, rc.top, W, H))
            return;
    }
    if (!m_pCurFontDesc)
        return;
    SetLineColour(*xv);
    if (m_pCurFontDesc->style & 8)
        DrawLine(*xv, m_TextInfo.nUnderlineThickness, Point16(info.ptUnderlineStart.x, info.ptUnderlineStart.y),
                 Point16(info.ptUnderlineEnd.x, info.ptUnderlineEnd.y));
    if (m_pCurFontDesc->style & 4)
        DrawLine(*xv, m_TextInfo.nStrikeThickness, Point16(info.ptStrikeStart.x, info.ptStrikeStart.y),
                 Point16(info.ptStrikeEnd.x, info.ptStrikeEnd.y));
}
