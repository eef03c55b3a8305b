/*
 * Draws text, path and pie orders into the view window or a memory device context's pixmap, and
 * keeps the saved desktop areas and memory pixmaps. A drawing order resolves its target drawable,
 * makes a GC clipped to its rectangle list, draws, frees the GC and, when the target is not a
 * memory context, marks the touched area for update. Both text orders are packed into one
 * description and share a single drawing routine. The two pixmap lists live in the viewer state,
 * oldest entry first, and own their pixmaps. Remembering a place and restoring from it are
 * separate orders tied by one process-wide rectangle, so the first must come before the second.
 */
#include "appshare/viewer/XvTextOrders.h"

#include "appshare/common/AsTrace.h"
#include "appshare/common/XFont.h"
#include "appshare/common/XGop.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvPixmapCache.h"
#include "base/OXTrace.h"
#include "docshare/gdi/x11/XRgnFrame.h"

#include <algorithm>
#include <memory>
#include <new>

namespace appshare {

namespace {

const char kUnit[] = "XvTextOrders";
constexpr uint8_t kPenNullStyle = 5;

// The rectangle of the last remember action, consumed by the next restore
// from it; one for the process.
TSRect16 g_rcRestoreFrom = {0, 0, 0, 0};

// Looks the three components up through the viewer's default palette; the result is a pixel value
// for the GC, not an RGB triple.
unsigned long Color(tagXvAsce* pXvAsce, TSColor c)
{
    return ::XGetColor(pXvAsce->dpyOutput, &pXvAsce->palDefault, c.c1, c.c2, c.c3);
}

// Xlib fills rectangles with the GC's foreground, so bg is set for the fill and fg put back for
// the glyphs and lines that follow. An empty box returns early with the GC untouched.
void FillBackground(Display* dpy, Drawable d, GC gc, unsigned long bg, unsigned long fg, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    XSetForeground(dpy, gc, bg);
    XFillRectangle(dpy, d, gc, x, y, unsigned(w), unsigned(h));
    XSetForeground(dpy, gc, fg);
}

// What the two text orders share: placement, fills, glyphs, lines, update
// rectangle. clip is null for the plain order.
struct TextRun {
    uint16_t applicationID;
    uint16_t bitmapID;
    // The plain order compares it with 1 (glyphs without background) and treats other values as
    // opaque; the extended order tests bits 1 and 2 separately.
    uint8_t backMixMode;
    int startX;
    int startY;
    TSColor bg;
    TSColor fg;
    uint32_t flags;
    // May be null; the order then ends with result 2, as when no font matches.
    TSFontAttribute* font;
    const XRectangle* clip;
    uint16_t numOfChars;
    const uint16_t* text;
    // Pen advance after each character, numOfChars entries; null when the font's own widths place
    // the glyphs.
    const int16_t* deltas;
    int16_t numOfRect;
    TSRect16* pRectList;
    int textWidth;
    int textHeight;
    // Set for the extended order: enables the deltas, the clip fill and placement by the width
    // computed here instead of textWidth.
    bool ext;
};

// Returns 0 when drawn or when drawing is switched off, 1 when the drawable, the clip region or
// the character buffer cannot be had, 2 without a font and 3 without a GC. Exits after the GC is
// made must free it.
uint32_t DrawText(tagXvAsce* pXvAsce, const TextRun& run, const char* name)
{
    // Done before the no-draw test, so an order that draws nothing still reports its rectangle.
    XvAddUpdateRegion(pXvAsce, run.startX, run.startY, run.textWidth, run.textHeight);
    if (run.flags & kTextNoDraw)
        return 0;
    Drawable d = 0;
    const bool bMemoryDC = XvGetOutputDrawable(pXvAsce, run.applicationID, run.bitmapID, &d) != 0;
    if (!d) {
        XTorvaSessionTrace("%s get output drawable failed, appID=%d, bmpID=%d", name, run.applicationID,
                           run.bitmapID);
        return 1;
    }
    Display* dpy = pXvAsce->dpyOutput;
    XFontStruct* font = run.font ? XMatchFont(dpy, run.flags, run.font, &pXvAsce->fontCache) : nullptr;
    if (!font) {
        XTorvaSessionTrace("%s match font failed", name);
        return 2;
    }
    GC gc = XCreateGC(dpy, XvGCDrawable(pXvAsce, d), 0, nullptr);
    if (!gc)
        return 3;
    XSetFont(dpy, gc, font->fid);
    // A region of the order's own, made from its list: the extended order
    // narrows it.
    int flag = 0;
    Region rgn = AS_MakeRgnData(run.numOfRect, run.pRectList, &flag);
    if (!rgn || flag != 0) {
        XTorvaSessionTrace("%s create clip region failed", name);
        if (rgn)
            XDestroyRegion(rgn);
        XFreeGC(dpy, gc);
        return 1;
    }
    // The clip narrows the order's region only when its flag is set; without the flag the
    // rectangle can still serve as a fill area further down.
    if (run.clip && (run.flags & kTextClip)) {
        Region clip = XCreateRegion();
        XRectangle rc = *run.clip;
        XUnionRectWithRegion(&rc, clip, clip);
        XIntersectRegion(rgn, clip, rgn);
        XDestroyRegion(clip);
    }
    // XSetRegion copies the region into the GC, so it can be destroyed right after.
    XSetRegion(dpy, gc, rgn);
    XDestroyRegion(rgn);
    const unsigned long fg = Color(pXvAsce, run.fg);
    const unsigned long bg = Color(pXvAsce, run.bg);
    XSetForeground(dpy, gc, fg);
    XSetBackground(dpy, gc, bg);

    const int n = run.numOfChars;
    // At least one element is allocated, so an order without characters still gets a valid buffer
    // and a null pointer means only that memory ran out.
    std::unique_ptr<XChar2b[]> chars(new (std::nothrow) XChar2b[size_t(n > 0 ? n : 1)]);
    if (!chars) {
        XFreeGC(dpy, gc);
        return 1;
    }
    if (n > 0)
        XTsStringToXString16N(run.text, chars.get(), n);
    const int measured = n > 0 ? XTextWidth16(font, chars.get(), n) : 0;
    int width = measured;
    // Width of the spaced run: the advances of all but the last character plus the last glyph's
    // own width. With deltas 8, 7, 9 and a last glyph 6 wide it is 8 + 7 + 6 = 21; the final 9
    // leads to no further glyph and is left out.
    if (run.ext && run.deltas && n > 0) {
        width = 0;
        for (int i = 0; i + 1 < n; ++i)
            width += run.deltas[i];
        width += XTextWidth16(font, &chars[size_t(n - 1)], 1);
    }
    const int placeWidth = run.ext ? width : run.textWidth;
    int x = 0;
    int y = 0;
    // Turns the start point into the baseline origin Xlib wants. The tests run in order and a
    // later flag overrides an earlier one; an axis with no flag set stays at 0. With startY 200,
    // ascent 12 and descent 3, top gives y = 212, and bottom gives 198, whose lowest row, 198 + 3
    // - 1, is 200. With startX 100 and a width of 40, centre gives x = 80 and right gives 60.
    if (run.flags & kTextAtY)
        y = run.startY;
    if (run.flags & kTextTop)
        y = run.startY + font->ascent;
    if (run.flags & kTextBottom)
        y = run.startY + 1 - font->descent;
    if (run.flags & kTextAtX)
        x = run.startX;
    if (run.flags & kTextCentre)
        x = run.startX - placeWidth / 2;
    if (run.flags & kTextRight)
        x = run.startX - placeWidth;

    int drawnWidth = measured;
    // Without deltas the string goes out in one request. With them each glyph is drawn alone and
    // the pen moves by the order's advance, so the spacing follows the order even where the local
    // font's widths differ.
    auto drawGlyphs = [&]() {
        if (!run.deltas || !run.ext) {
            if (n > 0)
                XDrawString16(dpy, d, gc, x, y, chars.get(), n);
            return measured;
        }
        int pen = x;
        int sum = 0;
        for (int i = 0; i < n; ++i) {
            XDrawString16(dpy, d, gc, pen, y, &chars[size_t(i)], 1);
            sum += XTextWidth16(font, &chars[size_t(i)], 1);
            pen += run.deltas[i];
        }
        return sum;
    };
    if (!run.ext) {
        if (run.backMixMode == 1) {
            if (n > 0)
                XDrawString16(dpy, d, gc, x, y, chars.get(), n);
        } else {
            // The order's text box can be larger than the local font's, and XDrawImageString16
            // paints background only behind the characters, so the whole box is filled first.
            FillBackground(dpy, d, gc, bg, fg, x, y - font->ascent, run.textWidth, run.textHeight);
            if (n > 0)
                XDrawImageString16(dpy, d, gc, x, y, chars.get(), n);
        }
    } else {
        const XRectangle* clip = run.clip;
        drawnWidth = 0;
        // Bit 1 draws the glyphs over what is there, with the clip rectangle filled first if the
        // flag asks for it.
        if (run.backMixMode & 1) {
            if ((run.flags & kTextFillClip) && clip)
                FillBackground(dpy, d, gc, bg, fg, clip->x, clip->y, clip->width, clip->height);
            drawnWidth += drawGlyphs();
        }
        if (run.backMixMode & 2) {
            // Bit 2 lays a background strip under the run before the glyphs. It is one pixel wider
            // than the run because XDrawLine includes its end point: with x 10 and width 20 the
            // strip covers columns 10 to 30, and an underline also ends at 30.
            FillBackground(dpy, d, gc, bg, fg, x, y - font->ascent, width + 1, font->ascent + font->descent);
            if ((run.flags & kTextFillClip) && clip)
                FillBackground(dpy, d, gc, bg, fg, clip->x, clip->y, clip->width, clip->height);
            drawnWidth += drawGlyphs();
        }
    }
    // The lines span the spaced width in the extended order and the font's measured width in the
    // plain one, matching where the glyphs went.
    const int lineWidth = run.ext ? width : measured;
    if (run.flags & kTextUnderline)
        XDrawLine(dpy, d, gc, x, y + font->descent, x + lineWidth, y + font->descent);
    if (run.flags & kTextStrikeOut)
        XDrawLine(dpy, d, gc, x, y, x + lineWidth, y);
    XFreeGC(dpy, gc);
    // A memory context is not the visible picture, so drawing into it marks nothing here.
    if (!bMemoryDC)
        XasInvalidateUpdateRegion(pXvAsce, x, y - font->ascent, x + drawnWidth, y + font->descent);
    return 0;
}

// Drawable, GC and clip region of a pie; 0 with the GC made, else the
// order's result.
uint32_t PrepareShape(tagXvAsce* pXvAsce, uint16_t applicationID, uint16_t bitmapID, int16_t numOfRect,
                      TSRect16* pRectList, const char* name, Drawable* pD, GC* pGC, bool* pMemoryDC)
{
    // On failure no GC has been made, so the caller can return at once; on success the caller must
    // free the GC.
    if (!XvOrderDrawable(pXvAsce, applicationID, bitmapID, name, pD, pMemoryDC))
        return 1;
    return XvOrderGC(pXvAsce, XvGCDrawable(pXvAsce, *pD), numOfRect, pRectList, pGC);
}

// The edges must match exactly; an overlapping or enclosing save does not count. An entry without
// a pixmap never matches.
bool SameRect(const ShadowDesktopSave& s, int left, int top, int right, int bottom)
{
    return s.pixmap && s.left == left && s.top == top && s.right == right && s.bottom == bottom;
}

// Frees entry index's pixmap and closes the gap in the list.
template <class Entry>
void DropEntry(Display* dpy, Entry* list, int* count, int index)
{
    if (list[index].pixmap)
        XFreePixmap(dpy, list[index].pixmap);
    // Moves later entries down by one and keeps their order, so index 0 stays the oldest. Dropping
    // index 1 of 4 moves entries 2 and 3 to 1 and 2. Loops that drop several entries must
    // therefore walk from the end.
    std::copy(list + index + 1, list + *count, list + index);
    --*count;
}

void DropSave(tagXvAsce* pXvAsce, int index)
{
    DropEntry(pXvAsce->dpyOutput, pXvAsce->aDesktopSave, &pXvAsce->nDesktopSave, index);
}

void DropMemoryDC(tagXvAsce* pXvAsce, int index)
{
    DropEntry(pXvAsce->dpyOutput, pXvAsce->aMemPixmap, &pXvAsce->nMemPixmap, index);
}

}  // namespace

uint32_t XShadowText(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                     int16_t startX, int16_t startY, TSColor backgroundColor, TSColor foregroundColor, int16_t,
                     uint32_t textFlags, TSFontAttribute* fontAttribute, uint16_t numOfChars, uint16_t* textList,
                     int16_t numOfRect, TSRect16* pRectList, uint16_t textWidth, uint16_t textHeight)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 1;
    // The values are matched to the TextRun fields by position, so a field added or moved there
    // must be changed here and in the extended order too. A null text list counts as zero
    // characters, which keeps the conversion from reading it.
    const TextRun run = {applicationID, bitmapID,   backMixMode, startX,    startY,    backgroundColor,
                         foregroundColor, textFlags, fontAttribute, nullptr,  textList ? numOfChars : uint16_t(0),
                         textList,      nullptr,    numOfRect,   pRectList, textWidth, textHeight, false};
    return DrawText(pXvAsce, run, "TShadowText");
}

uint32_t XShadowExtText(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                        int16_t startX, int16_t startY, TSColor backgroundColor, TSColor foregroundColor, int16_t,
                        uint32_t textFlags, TSFontAttribute* fontAttribute, int16_t clipLeft, int16_t clipTop,
                        int16_t clipRight, int16_t clipBottom, uint16_t numOfChars, uint16_t* textList,
                        int16_t* deltaXList, int16_t numOfRect, TSRect16* pRectList, uint16_t textWidth,
                        uint16_t textHeight)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 1;
    // The edges become a width and height: left 10 and right 50 give 40. Reversed edges give 0,
    // since a negative difference would wrap to a huge unsigned size.
    const XRectangle clip = {clipLeft, clipTop, uint16_t(clipRight > clipLeft ? clipRight - clipLeft : 0),
                             uint16_t(clipBottom > clipTop ? clipBottom - clipTop : 0)};
    const TextRun run = {applicationID, bitmapID,   backMixMode, startX,    startY,    backgroundColor,
                         foregroundColor, textFlags, fontAttribute, &clip,    textList ? numOfChars : uint16_t(0),
                         textList,      deltaXList, numOfRect,   pRectList, textWidth, textHeight, true};
    return DrawText(pXvAsce, run, "TShadowText");
}

uint32_t XShadowPath(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                     int8_t drawPathMode, int8_t fillPathMode, TSColor backgroundColor, TSColor foregroundColor,
                     uint8_t rop2, TSPen* pPen, uint8_t extPenStyle, TSBrush* pBrush, int16_t brushBitmapWidth,
                     int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable,
                     uint8_t* brushBitmapData, uint16_t pointCount, TSPoint16* pointList, uint8_t* typeList,
                     int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, applicationID, bitmapID, "TShadowPath -", &pXvAsce, &d, &bMemoryDC))
        return 1;
    Display* dpy = pXvAsce->dpyOutput;
    GC gc = nullptr;
    // A nonzero result means there is no GC to free, and it is passed on as the order's own.
    if (const uint32_t rc = XvOrderGC(pXvAsce, XvGCDrawable(pXvAsce, d), numOfRect, pRectList, &gc))
        return rc;
    // The cache's region, as set on the GC: the fill clips with it and
    // leaves the GC's own clip behind, which the stroke sets back.
    Region rgn = XvCreateRegion(pXvAsce, numOfRect, pRectList);
    tagXvPalette* pal = &pXvAsce->palDefault;
    // Filling comes before stroking, so in mode 3 the outline lies on top of the interior.
    if (drawPathMode == 2 || drawPathMode == 3)
        XFillPath(dpy, gc, d, pal, fillPathMode, foregroundColor, backgroundColor, pBrush, brushBitmapWidth,
                  brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData, pointCount, pointList,
                  typeList, rgn, pXvAsce->pPixmapCacheMgr);
    else if (drawPathMode != 0 && drawPathMode != 1)
        OX_ASSERT(kUnit, !"path mode");
    // Unlike the text orders' region, this one belongs to the cache and must not be destroyed
    // here.
    XSetRegion(dpy, gc, rgn);
    if (drawPathMode == 0 || drawPathMode == 1 || drawPathMode == 3) {
        const tagTSPen pen = pPen ? XvBasePen(*pPen) : tagTSPen{kPenNullStyle, 0, 0, 0, {0, 0, 0}};
        XStrokePath(dpy, gc, d, pal, backMixMode, backgroundColor, foregroundColor, rop2, &pen, extPenStyle,
                    pointCount, pointList, typeList);
    }
    XFreeGC(dpy, gc);
    if (!bMemoryDC && pointCount > 1 && pointList) {
        const int w = pPen ? pPen->width : 0;
        int left = pointList[0].x, top = pointList[0].y, right = left, bottom = top;
        for (int i = 1; i < pointCount; ++i) {
            left = std::min(left, pointList[i].x - w);
            top = std::min(top, pointList[i].y - w);
            right = std::max(right, pointList[i].x + w);
            bottom = std::max(bottom, pointList[i].y + w);
        }
        // The two calls take different forms: the first wants right and bottom edges, the second a
        // width and height. Edges 10, 10, 40, 30 go to the second as 10, 10, 30, 20.
        XasInvalidateUpdateRegion(pXvAsce, left, top, right, bottom);
        XvAddUpdateRegion(pXvAsce, left, top, right - left, bottom - top);
    }
    return 0;
}

uint32_t XShadowPie(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, uint8_t drawPieStyle,
                    TSRect16 boundRect, TSPoint16 firstRadial, TSPoint16 secondRadial, uint8_t arcDirection,
                    uint8_t backMixMode, uint8_t rop2, TSColor backgroundColor, TSColor foregroundColor, TSPen* pPen,
                    TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                    uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable, uint8_t* brushBitmapData,
                    int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 1;
    Drawable d = 0;
    GC gc = nullptr;
    bool bMemoryDC = false;
    const uint32_t rc =
        PrepareShape(pXvAsce, applicationID, bitmapID, numOfRect, pRectList, "TShadowPie", &d, &gc, &bMemoryDC);
    if (rc != 0)
        return rc;
    Display* dpy = pXvAsce->dpyOutput;
    tagXvPalette* pal = &pXvAsce->palDefault;
    const tagTSPen basePen = pPen ? XvBasePen(*pPen) : tagTSPen{kPenNullStyle, 0, 0, 0, {0, 0, 0}};
    const tagTSPen* pen = &basePen;
    switch (drawPieStyle) {
    case 1:
    case 2:
        // The arc mode decides how X closes a filled arc, through the centre for a slice or
        // straight between the ends for a chord, so it must be set before the fill. The matching
        // outline is stroked afterwards, over the fill.
        XSetArcMode(dpy, gc, drawPieStyle == 1 ? ArcPieSlice : ArcChord);
        XFillPie(dpy, gc, d, pal, boundRect, firstRadial, secondRadial, arcDirection, backgroundColor,
                 foregroundColor, pBrush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel,
                 brushColorTable, brushBitmapData, pXvAsce->pPixmapCacheMgr);
        if (drawPieStyle == 1)
            XStrokePie(dpy, gc, d, pal, boundRect, firstRadial, secondRadial, arcDirection, backgroundColor,
                       foregroundColor, backMixMode, rop2, pen);
        else
            XStrokeChord(dpy, gc, d, pal, boundRect, firstRadial, secondRadial, arcDirection, backgroundColor,
                         foregroundColor, backMixMode, rop2, pen);
        break;
    // An open arc has no interior, so the brush is not used.
    case 3:
        XStrokeArc(dpy, gc, d, pal, boundRect, firstRadial, secondRadial, arcDirection, backgroundColor,
                   foregroundColor, backMixMode, rop2, pen);
        break;
    default:
        OX_ASSERT(kUnit, !"pie style");
        break;
    }
    XFreeGC(dpy, gc);
    if (!bMemoryDC) {
        XasInvalidateUpdateRegion(pXvAsce, boundRect.left, boundRect.top, boundRect.right, boundRect.bottom);
        XvAddUpdateRegion(pXvAsce, boundRect.left, boundRect.top, boundRect.right - boundRect.left,
                          boundRect.bottom - boundRect.top);
    }
    return 0;
}

uint32_t XShadowDesktopSave(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, uint8_t action,
                            uint32_t saveID, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    const int w = right - left;
    const int h = bottom - top;
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, XvArea{left, top, w, h}, applicationID, bitmapID, "TShadowDesktopSave", &pXvAsce, &d,
                      &bMemoryDC))
        return 1;
    Display* dpy = pXvAsce->dpyOutput;
    // The action runs with this GC and leaves the switch by break, never by return, so that the GC
    // is freed below.
    GC gc = XCreateGC(dpy, d, 0, nullptr);
    if (!gc)
        return 2;
    XSetFunction(dpy, gc, GXcopy);
    switch (action) {
    case 0: {
        // A full list gives up its oldest save to make room for the new one.
        if (pXvAsce->nDesktopSave >= kXvMaxDesktopSaves)
            DropSave(pXvAsce, 0);
        // The size is checked first because X rejects a pixmap with a zero side, and the 16-bit
        // edges can lie up to 65535 apart. Edges 10, 20, 110, 70 make a 100 by 50 pixmap.
        const Pixmap px = w > 0 && h > 0 && w <= 0x7FFF && h <= 0x7FFF
                              ? XCreatePixmap(dpy, d, unsigned(w), unsigned(h), unsigned(pXvAsce->depth))
                              : 0;
        if (!px) {
            XTorvaSessionTrace("XShadowDesktopSave create save pixmap failed");
            break;
        }
        XCopyArea(dpy, d, px, gc, left, top, unsigned(w), unsigned(h), 0, 0);
        pXvAsce->aDesktopSave[pXvAsce->nDesktopSave++] = ShadowDesktopSave{saveID, left, top, right, bottom, px};
        break;
    }
    case 1:
        // Searches from the newest save, so of several with the same rectangle the latest is
        // restored, and it is then used up. The id plays no part here.
        for (int i = pXvAsce->nDesktopSave - 1; i >= 0; --i) {
            if (!SameRect(pXvAsce->aDesktopSave[i], left, top, right, bottom))
                continue;
            XCopyArea(dpy, pXvAsce->aDesktopSave[i].pixmap, d, gc, 0, 0, unsigned(w), unsigned(h), left, top);
            if (!bMemoryDC)
                XasInvalidateUpdateRegion(pXvAsce, left, top, right, bottom);
            DropSave(pXvAsce, i);
            break;
        }
        break;
    case 2:
        // Discards every save of this rectangle, whatever its id; walking down keeps the shifting
        // entries from being skipped.
        for (int i = pXvAsce->nDesktopSave - 1; i >= 0; --i)
            if (SameRect(pXvAsce->aDesktopSave[i], left, top, right, bottom))
                DropSave(pXvAsce, i);
        break;
    case 3:
        // Finds the newest save with this id; the rectangle is the destination here and need not
        // match the saved one. The save stays in the list and can be restored from again.
        for (int i = pXvAsce->nDesktopSave - 1; i >= 0; --i) {
            const ShadowDesktopSave& s = pXvAsce->aDesktopSave[i];
            if (s.id != saveID || !s.pixmap)
                continue;
            // The remembered left and top are offsets inside the saved pixmap, not view
            // coordinates. After remembering 5, 7, a restore to 100, 50, 130, 70 copies 30 by 20
            // pixels from 5, 7 in the pixmap to 100, 50. With nothing remembered the copy starts
            // at the pixmap's corner.
            if (w > 0 && h > 0)
                XCopyArea(dpy, s.pixmap, d, gc, g_rcRestoreFrom.left, g_rcRestoreFrom.top, unsigned(w),
                          unsigned(h), left, top);
            if (!bMemoryDC)
                XasInvalidateUpdateRegion(pXvAsce, left, top, right, bottom);
            break;
        }
        // Cleared even when no save had the id, so a remembered place serves one restore at most.
        g_rcRestoreFrom = TSRect16{0, 0, 0, 0};
        break;
    case 4:
        // Copies no pixels; the order's rectangle is kept for the next action 3, and a second
        // action 4 before that replaces it.
        g_rcRestoreFrom = TSRect16{left, top, right, bottom};
        break;
    case 5:
        // Both the id and the rectangle must match, so other saves of the same area survive.
        for (int i = pXvAsce->nDesktopSave - 1; i >= 0; --i)
            if (pXvAsce->aDesktopSave[i].id == saveID && SameRect(pXvAsce->aDesktopSave[i], left, top, right, bottom))
                DropSave(pXvAsce, i);
        break;
    default:
        break;
    }
    XFreeGC(dpy, gc);
    return 0;
}

uint32_t XShadowIE5MemoryDC(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, uint8_t action,
                            int16_t bitmapWidth, int16_t bitmapHeight, uint8_t bitsPixel)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 0;
    Display* dpy = pXvAsce->dpyOutput;
    switch (action) {
    case 1: {
        // As with the desktop saves, a full list drops its oldest pixmap first.
        if (pXvAsce->nMemPixmap >= kXvMaxMemPixmaps)
            DropMemoryDC(pXvAsce, 0);
        // The output drawable only tells X which screen the pixmap is for. The pixmap takes the
        // view's depth, not bitsPixel, which is merely recorded in the entry.
        const Pixmap px = bitmapWidth > 0 && bitmapHeight > 0 && pXvAsce->pxOutput
                              ? XCreatePixmap(dpy, pXvAsce->pxOutput, unsigned(bitmapWidth), unsigned(bitmapHeight),
                                              unsigned(pXvAsce->depth))
                              : 0;
        if (!px) {
            XTorvaSessionTrace("XShadowIE5MemoryDC alloc pixmap failed");
            break;
        }
        pXvAsce->aMemPixmap[pXvAsce->nMemPixmap++] =
            XMemoryPixmap{bitmapID, applicationID, bitmapWidth, bitmapHeight, bitsPixel, px};
        break;
    }
    case 0:
        // Bitmap ids are matched together with the application id. The walk can go upwards because
        // it stops at the first entry dropped.
        for (int i = 0; i < pXvAsce->nMemPixmap; ++i) {
            if (pXvAsce->aMemPixmap[i].bitmapID == bitmapID && pXvAsce->aMemPixmap[i].appID == applicationID) {
                DropMemoryDC(pXvAsce, i);
                break;
            }
        }
        break;
    case 2:
        // Runs downwards because each drop shifts the later entries: after dropping index 2, the
        // old entry 3 sits at 2 and has already been looked at.
        for (int i = pXvAsce->nMemPixmap - 1; i >= 0; --i)
            if (pXvAsce->aMemPixmap[i].appID == applicationID)
                DropMemoryDC(pXvAsce, i);
        break;
    case 3:
        XvFreeMemoryPixmaps(pXvAsce);
        break;
    default:
        OX_ASSERT(kUnit, !"memory context action");
        break;
    }
    return 0;
}

}  // namespace appshare
