/*
 * Sets up, resizes and tears down the viewer's drawing state, and gives the drawing callbacks what
 * they need to carry out an order. A callback turns the engine pointer into the state through a
 * handle, picks the screen picture or a memory bitmap as its target, and then gets a GC clipped to
 * the order's rectangles. Changed areas collect in two bounding rectangles and in a linked list
 * until they are emptied. XvInitialize must run first, with the display, window, size and depth
 * already set in the state, and XvCleanup needs that display still open.
 */
#include "appshare/viewer/XvDrawState.h"

#include "appshare/common/AsTrace.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvPixmapCache.h"
#include "appshare/viewer/XvPointer.h"
#include "base/OXTrace.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace appshare {

namespace {

const char kUnit[] = "XvDrawState";
// Kind of the handle-table entries naming a drawing state ("XvAs").
constexpr uint32_t kXvAsceHandleKind = 0x58764173;

}  // namespace

// Takes the id by reference and zeroes it, so freeing the same field twice is harmless and later
// tests for a missing pixmap hold.
void XvFreePixmap(Display* dpy, Pixmap& px)
{
    if (px && dpy)
        XFreePixmap(dpy, px);
    px = 0;
}

// Having nothing to copy counts as success; false means only that no GC could be made.
bool XvCopyOutput(const tagXvAsce* pXvAsce, Display* dpy, Drawable to)
{
    if (!pXvAsce->pxOutput || !dpy || !to)
        return true;
    GC gc = XCreateGC(dpy, to, 0, nullptr);
    if (!gc)
        return false;
    XSetFunction(dpy, gc, GXcopy);
    XCopyArea(dpy, pXvAsce->pxOutput, to, gc, 0, 0, unsigned(pXvAsce->width), unsigned(pXvAsce->height), 0, 0);
    XFreeGC(dpy, gc);
    return true;
}

// The engine's param holds a handle number, not a pointer. Dropping the shared pointer on return
// destroys nothing, because the record was registered with an empty deleter. Callers must test for
// null.
tagXvAsce* XvFromEngine(LPTsAsce pAsce)
{
    OX_ASSERT(kUnit, pAsce != nullptr);
    if (!pAsce)
        return nullptr;
    std::shared_ptr<const void> p = TRVHandleLookup(pAsce->param, kXvAsceHandleKind);
    // The table refers to the record without owning it; XvCleanup releases
    // the handle before the record can go.
    return static_cast<tagXvAsce*>(const_cast<void*>(p.get()));
}

// The handle is stored in tsAsce.param before the engine starts, since callbacks find the state
// through it. The result is whatever TShareInitialize returns.
int XvInitialize(tagXvAsce* pXvAsce, uint32_t shareID, uint32_t userIdentify, const char* userName)
{
    pXvAsce->dwHandle =
        TRVHandleRegister(kXvAsceHandleKind, std::shared_ptr<const void>(pXvAsce, [](const void*) {}));
    pXvAsce->tsAsce.param = pXvAsce->dwHandle;

    pXvAsce->dwBuffer = kXvMainBufferSize;
    pXvAsce->dwBufferP0 = kXvPriorityBufferSize;
    pXvAsce->dwBufferP1 = kXvPriorityBufferSize;
    pXvAsce->lpBuffer = static_cast<uint8_t*>(XAllocMem(int(pXvAsce->dwBuffer)));
    pXvAsce->lpBufferP0 = static_cast<uint8_t*>(XAllocMem(int(pXvAsce->dwBufferP0)));
    pXvAsce->lpBufferP1 = static_cast<uint8_t*>(XAllocMem(int(pXvAsce->dwBufferP1)));

    pXvAsce->shareID = shareID;
    pXvAsce->userIdentify = userIdentify;
    // strncpy writes no terminator when the name has kXvUserNameChars characters or more, so the
    // array must be longer than that count for this zeroing to leave one.
    memset(pXvAsce->userName, 0, sizeof(pXvAsce->userName));
    if (userName)
        strncpy(pXvAsce->userName, userName, kXvUserNameChars);

    pXvAsce->nMemPixmap = 0;
    pXvAsce->nDesktopSave = 0;
    // The zero host size makes the XResizeOutputPixmaps call below see a change; an equal size
    // left from before would make it return without creating pictures.
    pXvAsce->nHostDesktopWidth = 0;
    pXvAsce->nHostDesktopHeight = 0;
    pXvAsce->pxOutput = 0;
    pXvAsce->pxTempOutput = 0;
    pXvAsce->resize_pxOutput = 0;
    pXvAsce->resize_pxTempOutput = 0;
    pXvAsce->resize_pxWin = 0;
    pXvAsce->nResizeWidth = 0;
    pXvAsce->nResizeHeight = 0;
    pXvAsce->resize_region = nullptr;
    pXvAsce->resize_region_last = nullptr;

    Display* dpy = pXvAsce->dpyOutput;
    XResizeOutputPixmaps(pXvAsce, dpy, pXvAsce->winOutput, pXvAsce->width, pXvAsce->height, pXvAsce->depth);
    pXvAsce->pxCursorScreen = XCreatePixmap(dpy, pXvAsce->winOutput, 64, 64, unsigned(pXvAsce->depth));

    pXvAsce->rgnUpdate = XCreateRegion();
    pXvAsce->rcUpdate = XRectangle{0, 0, 0, 0};
    pXvAsce->rcFrameDirty = XRectangle{0, 0, 0, 0};
    pXvAsce->clipXOffset = 0;
    pXvAsce->clipYOffset = 0;

    // Without an output picture the shared GC stays null, and XvSharedGC then answers 2.
    pXvAsce->gc = pXvAsce->pxOutput ? XCreateGC(dpy, pXvAsce->pxOutput, 0, nullptr) : nullptr;

    pXvAsce->fontCache.nMaxItem = kXAsFontCacheItems;
    pXvAsce->fontCache.nUsed = 0;

    pXvAsce->curInfo.type = 0;
    pXvAsce->curInfo.pxMask = 0;
    pXvAsce->curInfo.pxImage = 0;
    pXvAsce->curInfo.nUpdated = 0;
    pXvAsce->rcCursorBackup.width = 0;
    pXvAsce->rcCursorBackup.height = 0;
    pXvAsce->rcState = RcNoControl;
    pXvAsce->inputState = IStNoControl;
    pXvAsce->annoRcState = 0;

    pXvAsce->pRgnMgr = new CXvRegionMgr();
    pXvAsce->pHatchBmpMgr = new CXvHatchBitmapMgr(dpy);
    pXvAsce->pRemoteApp = new CXTsApplicationList();
    pXvAsce->pRemoteProg = new CXTsProgramList();
    pXvAsce->pPixmapCacheMgr = new CXvPixmapCacheMgr();
    pXvAsce->pRGBDump = new CRGBDump();
    pXvAsce->pRGBDump->Initialize(pXvAsce, 1024, 768, 24);

    // A grey ramp: the factor 0x010101 repeats the index in three bytes, and 257 widens 8 bits to
    // the 16 that XColor uses. Index 128 gives pixel 0x808080 and 32896 per channel; index 255
    // gives 0xFFFFFF and 65535.
    for (int i = 0; i < 256; ++i) {
        XColor& c = pXvAsce->true_colors[i];
        c.pixel = static_cast<unsigned long>(i) * 0x010101;
        c.red = c.green = c.blue = uint16_t(i * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        c.pad = 0;
    }

    // The engine is started last, when the buffers, pictures and managers its callbacks may reach
    // are in place. It is given the low 8 bits of userIdentify, while the state keeps all 32.
    tagTShareRegistration reg = {};
    XvFillRegistration(&reg);
    return TShareInitialize(&pXvAsce->tsAsce, &reg, pXvAsce->lpBuffer, pXvAsce->dwBuffer, pXvAsce->lpBufferP0,
                            pXvAsce->dwBufferP0, pXvAsce->lpBufferP1, pXvAsce->dwBufferP1, nullptr, 0, shareID,
                            uint8_t(userIdentify), pXvAsce->userName);
}

// The engine is finalized first, while its buffers and the handle still exist; only then are the
// handle and the memory released. Pointers and ids are reset as they go, so that later tests see
// them as missing.
int XvCleanup(tagXvAsce* pXvAsce)
{
    Display* dpy = pXvAsce->dpyOutput;
    TShareFinalize(&pXvAsce->tsAsce);
    TRVHandleRelease(pXvAsce->dwHandle);
    pXvAsce->dwHandle = 0;
    pXvAsce->tsAsce.param = 0;
    if (pXvAsce->gc)
        XFreeGC(dpy, pXvAsce->gc);
    pXvAsce->gc = nullptr;
    XFreeMem(pXvAsce->lpBuffer);
    XFreeMem(pXvAsce->lpBufferP0);
    XFreeMem(pXvAsce->lpBufferP1);
    pXvAsce->lpBuffer = pXvAsce->lpBufferP0 = pXvAsce->lpBufferP1 = nullptr;
    XvFreeMemoryPixmaps(pXvAsce);
    XvFreeDesktopPixmaps(pXvAsce);
    XvFreePixmap(dpy, pXvAsce->pxOutput);
    XvFreePixmap(dpy, pXvAsce->resize_pxOutput);
    XvFreePixmap(dpy, pXvAsce->resize_pxTempOutput);
    XvFreePixmap(dpy, pXvAsce->resize_pxWin);
    XvFreePixmap(dpy, pXvAsce->pxTempOutput);
    XvFreePixmap(dpy, pXvAsce->pxCursorScreen);
    pXvAsce->nHostDesktopWidth = 0;
    pXvAsce->nHostDesktopHeight = 0;
    if (pXvAsce->rgnUpdate)
        XDestroyRegion(pXvAsce->rgnUpdate);
    pXvAsce->rgnUpdate = nullptr;
    XFreeFontCache(dpy, &pXvAsce->fontCache);
    pXvAsce->fontCache.nUsed = 0;
    XvFreePixmap(dpy, pXvAsce->curInfo.pxMask);
    XvFreePixmap(dpy, pXvAsce->curInfo.pxImage);
    pXvAsce->curInfo.type = 0;
    pXvAsce->rcState = RcNoControl;
    pXvAsce->inputState = IStNoControl;
    delete pXvAsce->pRgnMgr;
    pXvAsce->pRgnMgr = nullptr;
    delete pXvAsce->pHatchBmpMgr;
    pXvAsce->pHatchBmpMgr = nullptr;
    delete pXvAsce->pRemoteApp;
    pXvAsce->pRemoteApp = nullptr;
    delete pXvAsce->pRemoteProg;
    pXvAsce->pRemoteProg = nullptr;
    // Cleanup gets the display explicitly and has to come before the delete, which passes none.
    if (pXvAsce->pPixmapCacheMgr) {
        pXvAsce->pPixmapCacheMgr->Cleanup(dpy);
        delete pXvAsce->pPixmapCacheMgr;
        pXvAsce->pPixmapCacheMgr = nullptr;
    }
    if (pXvAsce->pRGBDump) {
        pXvAsce->pRGBDump->Release();
        delete pXvAsce->pRGBDump;
        pXvAsce->pRGBDump = nullptr;
    }
    // Removing from the end keeps the index valid: with three users it deletes 2, 1 and 0.
    while (pXvAsce->m_UserMgr.GetUserNumber() > 0)
        pXvAsce->m_UserMgr.DeleteUserAt(pXvAsce->m_UserMgr.GetUserNumber() - 1);
    XvCleanUpdateRegion(pXvAsce);
    return 0;
}

// Returns 0 only when a new pair of pictures is in place; 1 covers an unchanged size as well as a
// refusal or failure. Both new pixmaps are created before the old ones are touched, so an early
// return leaves the existing pictures and host size as they were.
int XResizeOutputPixmaps(tagXvAsce* pXvAsce, Display* display, Drawable drawable, int width, int height, int depth)
{
    if (pXvAsce->nHostDesktopWidth == width && pXvAsce->nHostDesktopHeight == height)
        return 1;
    if (!XvDesktopSizeFits(width, height)) {
        XTorvaSessionTrace("XResizeOutputPixmaps refuses the desktop size %d x %d", width, height);
        return 1;
    }
    // This GC is made on the drawable but used on the new pixmaps, which X permits only for the
    // same screen and depth, so depth must be that of the drawable.
    GC gc = drawable ? XCreateGC(display, drawable, 0, nullptr) : nullptr;
    if (!gc) {
        XTorvaSessionTrace("HPUX->XResizeOutputPixmaps for Create gc failed");
        return 1;
    }
    XSetFunction(display, gc, GXcopy);
    XSetForeground(display, gc, pXvAsce->m_nbackgroundPixel);
    const Pixmap pxOutput = XCreatePixmap(display, drawable, unsigned(width), unsigned(height), unsigned(depth));
    if (!pxOutput) {
        XTorvaSessionTrace("HPUX->XResizeOutputPixmaps for Create pxOutput failed");
        XFreeGC(display, gc);
        return 1;
    }
    XFillRectangle(display, pxOutput, gc, 0, 0, unsigned(width), unsigned(height));
    const Pixmap pxTemp = XCreatePixmap(display, drawable, unsigned(width), unsigned(height), unsigned(depth));
    if (!pxTemp) {
        XTorvaSessionTrace("HPUX->XResizeOutputPixmaps for Create pxTempOutput failed");
        XFreeGC(display, gc);
        XFreePixmap(display, pxOutput);
        return 1;
    }
    XFillRectangle(display, pxTemp, gc, 0, 0, unsigned(width), unsigned(height));
    // Only the overlap of old and new is carried over. Going from 1024x768 to 1280x1024 copies
    // 1024x768 and leaves 256 columns at the right and 256 rows at the bottom in the background
    // colour.
    if (pXvAsce->pxOutput) {
        XCopyArea(display, pXvAsce->pxOutput, pxOutput, gc, 0, 0,
                  unsigned(std::min(pXvAsce->nHostDesktopWidth, width)),
                  unsigned(std::min(pXvAsce->nHostDesktopHeight, height)), 0, 0);
        XFreePixmap(display, pXvAsce->pxOutput);
    }
    pXvAsce->nHostDesktopWidth = width;
    pXvAsce->nHostDesktopHeight = height;
    pXvAsce->pxOutput = pxOutput;
    // What the old copy does not cover stays background: X copies nothing
    // from outside a pixmap.
    if (pXvAsce->pxTempOutput) {
        XCopyArea(display, pXvAsce->pxTempOutput, pxTemp, gc, 0, 0, unsigned(width), unsigned(height), 0, 0);
        XFreePixmap(display, pXvAsce->pxTempOutput);
    }
    pXvAsce->pxTempOutput = pxTemp;
    // The shared GC was made on the old picture; it serves the new one of
    // the same depth and screen unchanged.
    XFreeGC(display, gc);
    return 0;
}

// Answers 0 on every path, so the engine is not told of a refused or unchanged size. The dump is
// initialized again even when the pictures already have this size.
uint32_t XShadowUpdateLocalInfo(LPTsAsce pAsce, uint32_t /*shareID*/, TSLocalInfo* pLocalInfo)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce || !pLocalInfo)
        return 0;
    const int w = pLocalInfo->sizeDesktop.width;
    const int h = pLocalInfo->sizeDesktop.height;
    XTorvaSessionTrace("XShadowUpdateLocalInfo - desktop_size=%d,%d", w, h);
    if (!XvDesktopSizeFits(w, h))
        return 0;
    if (pXvAsce->pRGBDump)
        pXvAsce->pRGBDump->Initialize(pXvAsce, w, h, 24);
    if (XResizeOutputPixmaps(pXvAsce, pXvAsce->dpyOutput, pXvAsce->winOutput, w, h, pXvAsce->depth) != 0)
        return 0;
    // Set only after the resize has succeeded, and before the invalidation below, which clips to
    // these fields: with an old width of 800, a new 1280-wide desktop would be marked only up to
    // 800.
    pXvAsce->width = w;
    pXvAsce->height = h;
    pXvAsce->clipXOffset = 0;
    pXvAsce->clipYOffset = 0;
    if (pXvAsce->param)
        pXvAsce->param->UpdateHostDesktopSize(w, h);
    XasInvalidateUpdateRegion(pXvAsce, 0, 0, w, h);
    return 0;
}

// The result tells the kind of target, not success: 0 for the screen picture, 1 for a memory
// bitmap. An unknown bitmap also gives 1, with *pDrawable left at 0, so callers must check the
// drawable itself.
int XvGetOutputDrawable(tagXvAsce* pXvAsce, uint16_t applicationID, uint16_t bitmapID, Drawable* pDrawable)
{
    if (applicationID == 0 || bitmapID == 0) {
        *pDrawable = pXvAsce->pxOutput;
        return 0;
    }
    *pDrawable = 0;
    for (int i = 0; i < pXvAsce->nMemPixmap; ++i) {
        const XMemoryPixmap& m = pXvAsce->aMemPixmap[i];
        if (m.appID == applicationID && m.bitmapID == bitmapID) {
            *pDrawable = m.pixmap;
            break;
        }
    }
    return 1;
}

// A count of zero is accepted as long as the list pointer is set. The region comes from the region
// manager, and the callers here use it without destroying it.
Region XvCreateRegion(tagXvAsce* pXvAsce, short numOfRect, const tagTSRect16* pRectList)
{
    if (numOfRect < 0 || !pRectList || !pXvAsce->pRgnMgr)
        return nullptr;
    return pXvAsce->pRgnMgr->CreateRegion(numOfRect, pRectList);
}

// Judges success by the drawable alone, since the lookup's return value only says whether the
// target is a memory bitmap.
bool XvOrderDrawable(tagXvAsce* pXvAsce, uint16_t applicationID, uint16_t bitmapID, const char* name,
                     Drawable* pDrawable, bool* pMemoryDC)
{
    *pMemoryDC = XvGetOutputDrawable(pXvAsce, applicationID, bitmapID, pDrawable) != 0;
    if (*pDrawable)
        return true;
    XTorvaSessionTrace("%s get output drawable failed, appID=%d, bmpID=%d", name, applicationID, bitmapID);
    return false;
}

namespace {

bool BeginOrder(LPTsAsce pAsce, const XvArea* pArea, uint16_t applicationID, uint16_t bitmapID, const char* name,
                tagXvAsce** ppXvAsce, Drawable* pDrawable, bool* pMemoryDC)
{
    *pDrawable = 0;
    *pMemoryDC = false;
    *ppXvAsce = XvFromEngine(pAsce);
    if (!*ppXvAsce)
        return false;
    // The area is recorded before the drawable is looked up, so it enters the list even if the
    // order then finds no target.
    if (pArea)
        XvAddUpdateRegion(*ppXvAsce, pArea->x, pArea->y, pArea->width, pArea->height);
    return XvOrderDrawable(*ppXvAsce, applicationID, bitmapID, name, pDrawable, pMemoryDC);
}

}  // namespace

bool XvBeginOrder(LPTsAsce pAsce, const XvArea& area, uint16_t applicationID, uint16_t bitmapID, const char* name,
                  tagXvAsce** ppXvAsce, Drawable* pDrawable, bool* pMemoryDC)
{
    return BeginOrder(pAsce, &area, applicationID, bitmapID, name, ppXvAsce, pDrawable, pMemoryDC);
}

// For orders without a known area: nothing is added to the update list.
bool XvBeginOrder(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, const char* name,
                  tagXvAsce** ppXvAsce, Drawable* pDrawable, bool* pMemoryDC)
{
    return BeginOrder(pAsce, nullptr, applicationID, bitmapID, name, ppXvAsce, pDrawable, pMemoryDC);
}

// On 0 the caller owns the new GC and must free it. On 2 or 3 *pGC is null and there is nothing to
// free.
uint32_t XvOrderGC(tagXvAsce* pXvAsce, Drawable drawable, short numOfRect, const tagTSRect16* pRectList, GC* pGC)
{
    *pGC = XCreateGC(pXvAsce->dpyOutput, drawable, 0, nullptr);
    if (!*pGC)
        return 2;
    Region rgn = XvCreateRegion(pXvAsce, numOfRect, pRectList);
    if (!rgn) {
        XFreeGC(pXvAsce->dpyOutput, *pGC);
        *pGC = nullptr;
        return 3;
    }
    XSetRegion(pXvAsce->dpyOutput, *pGC, rgn);
    return 0;
}

// The clip stays in the shared GC until the next XSetRegion replaces it, so call this for each
// order that draws with it. The GC belongs to the state and must not be freed by the caller. A
// missing region and a missing GC both give 2.
uint32_t XvSharedGC(tagXvAsce* pXvAsce, short numOfRect, const tagTSRect16* pRectList)
{
    Region rgn = XvCreateRegion(pXvAsce, numOfRect, pRectList);
    if (!rgn || !pXvAsce->gc)
        return 2;
    XSetRegion(pXvAsce->dpyOutput, pXvAsce->gc, rgn);
    return 0;
}

Pixmap XvCreateCachedHatchBitmap(tagXvAsce* pXvAsce, int style)
{
    if (!pXvAsce->pHatchBmpMgr)
        return 0;
    return pXvAsce->pHatchBmpMgr->GetBitmap(pXvAsce->pxOutput, style);
}

// Resetting the count is what makes XvGetOutputDrawable stop finding these bitmaps; the ids in the
// records remain but are zeroed.
void XvFreeMemoryPixmaps(tagXvAsce* pXvAsce)
{
    for (int i = 0; i < pXvAsce->nMemPixmap; ++i)
        XvFreePixmap(pXvAsce->dpyOutput, pXvAsce->aMemPixmap[i].pixmap);
    pXvAsce->nMemPixmap = 0;
}

void XvFreeDesktopPixmaps(tagXvAsce* pXvAsce)
{
    for (int i = 0; i < pXvAsce->nDesktopSave; ++i)
        XvFreePixmap(pXvAsce->dpyOutput, pXvAsce->aDesktopSave[i].pixmap);
    pXvAsce->nDesktopSave = 0;
}

void XvClearLocalScreen(tagXvAsce* pXvAsce)
{
    Display* dpy = pXvAsce->dpyOutput;
    if (!dpy || !pXvAsce->winOutput)
        return;
    GC gc = XCreateGC(dpy, pXvAsce->winOutput, 0, nullptr);
    if (!gc)
        return;
    XSetForeground(dpy, gc, pXvAsce->m_nbackgroundPixel);
    // A negative size has to become 0 before the cast, as -1 would turn into 4294967295.
    const unsigned w = unsigned(std::max(pXvAsce->width, 0));
    const unsigned h = unsigned(std::max(pXvAsce->height, 0));
    XFillRectangle(dpy, pXvAsce->winOutput, gc, 0, 0, w, h);
    if (pXvAsce->pxOutput)
        XFillRectangle(dpy, pXvAsce->pxOutput, gc, 0, 0, w, h);
    if (pXvAsce->pxTempOutput)
        XFillRectangle(dpy, pXvAsce->pxTempOutput, gc, 0, 0, w, h);
    XFreeGC(dpy, gc);
    // The host's pointer goes with its picture: a new session or a skip
    // shows none until the data sets one (the last session's stayed).
    FreeCursorResource(dpy, &pXvAsce->curInfo);
    pXvAsce->rcCursorBackup = XRectangle{0, 0, 0, 0};
}

namespace {

// The rectangle grown by (left, top, right, bottom), inside the desktop.
void GrowInsideDesktop(const tagXvAsce* pXvAsce, XRectangle& rc, long left, long top, long right, long bottom)
{
    right = std::min<long>(right, pXvAsce->width);
    bottom = std::min<long>(bottom, pXvAsce->height);
    // An empty rectangle is not merged, because its 0,0 origin would pull the result to the
    // corner. Otherwise the two are joined: x 10, y 10, 20x20 grown by (25, 5, 50, 15) on a
    // 100x100 desktop gives left 10, top 5, right 50, bottom 30, stored as 40x25.
    if (rc.width != 0 && rc.height != 0) {
        left = std::min<long>(left, rc.x);
        top = std::min<long>(top, rc.y);
        right = std::max<long>(right, long(rc.x) + rc.width);
        bottom = std::max<long>(bottom, long(rc.y) + rc.height);
    }
    const long w = pXvAsce->width;
    const long h = pXvAsce->height;
    // Left and top stop at the last pixel, right and bottom one past it. The inner max keeps the
    // upper bound from falling below 0 on an empty desktop, where std::clamp would be undefined.
    // The casts preserve only values from -32768 to 32767.
    long l = std::clamp<long>(int16_t(left), 0, std::max<long>(w - 1, 0));
    long t = std::clamp<long>(int16_t(top), 0, std::max<long>(h - 1, 0));
    long r = std::clamp<long>(int16_t(right), 0, std::max<long>(w, 0));
    long b = std::clamp<long>(int16_t(bottom), 0, std::max<long>(h, 0));
    // With l 50 and r 20, x becomes 20 and the width below is 50 - 50 = 0.
    rc.x = short(std::min(l, r));
    rc.y = short(std::min(t, b));
    // An inverted span is empty.
    rc.width = uint16_t(std::max(l, r) - l);
    rc.height = uint16_t(std::max(t, b) - t);
}

}  // namespace

// Grows two separate rectangles, because they are emptied at different times: XasEmptyUpdateRegion
// clears rcUpdate and leaves rcFrameDirty alone.
int XasInvalidateUpdateRegion(tagXvAsce* pXvAsce, long left, long top, long right, long bottom)
{
    GrowInsideDesktop(pXvAsce, pXvAsce->rcUpdate, left, top, right, bottom);
    // The frame takes what was drawn at its next send.
    GrowInsideDesktop(pXvAsce, pXvAsce->rcFrameDirty, left, top, right, bottom);
    return 0;
}

int XasEmptyUpdateRegion(tagXvAsce* pXvAsce)
{
    pXvAsce->rcUpdate = XRectangle{0, 0, 0, 0};
    return 0;
}

bool XasIsEmptyUpdateRegion(const tagXvAsce* pXvAsce)
{
    return pXvAsce->rcUpdate.width == 0 || pXvAsce->rcUpdate.height == 0;
}

int XasGetUpdateRect(const tagXvAsce* pXvAsce, XRectangle* pRect)
{
    if (pRect)
        *pRect = pXvAsce->rcUpdate;
    return 0;
}

// Hands out the state's own region, which XvCleanup destroys; callers must not destroy it.
Region XasGetUpdateRegion(tagXvAsce* pXvAsce)
{
    return pXvAsce->rgnUpdate;
}

// An area with no extent or a negative origin is left out whole, not trimmed. Each record is
// allocated here and stays until XvCleanUpdateRegion deletes it.
void XvAddUpdateRegion(tagXvAsce* pXvAsce, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    // At the end, oldest first, through the last record kept (walking to
    // the end made every order cost the length of the list).
    UpdateRegion* p = new UpdateRegion{x, y, width, height, nullptr};
    if (pXvAsce->resize_region && pXvAsce->resize_region_last)
        pXvAsce->resize_region_last->next = p;
    else
        pXvAsce->resize_region = p;
    pXvAsce->resize_region_last = p;
}

// Head and tail are cleared together, since a tail left behind would point XvAddUpdateRegion at a
// deleted record. The next pointer is read before its record is deleted.
void XvCleanUpdateRegion(tagXvAsce* pXvAsce)
{
    UpdateRegion* p = pXvAsce->resize_region;
    pXvAsce->resize_region = nullptr;
    pXvAsce->resize_region_last = nullptr;
    while (p) {
        UpdateRegion* next = p->next;
        delete p;
        p = next;
    }
}

// The rectangle is used for both source and destination, so pixels keep their position. X requires
// both drawables to have the same depth. Returns 1 only if no GC could be made.
int XCopyAndRearrangePixmap(tagXvAsce*, Display* display, Pixmap from, Drawable to, const XRectangle* pRect)
{
    GC gc = XCreateGC(display, to, 0, nullptr);
    if (!gc)
        return 1;
    // The picture already holds the server's pixels of the palette's
    // entries (the colour lookup answers them): mapped through the palette
    // once more they showed other entries' colours.
    XSetFunction(display, gc, GXcopy);
    XCopyArea(display, from, to, gc, pRect->x, pRect->y, pRect->width, pRect->height, pRect->x, pRect->y);
    XFreeGC(display, gc);
    return 0;
}

// The intersection of two rectangles, with the far edges summed in 64 bits so that a large x plus
// width cannot overflow. (0, 0, 100, 100) and (50, 60, 100, 100) give x 50, y 60, 50x40.
// Rectangles that merely touch give the empty one. The result must fit XRectangle's 16-bit fields.
XRectangle get_effective_rect(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2)
{
    const int64_t left = std::max(x1, x2);
    const int64_t top = std::max(y1, y2);
    const int64_t right = std::min(int64_t(x1) + w1, int64_t(x2) + w2);
    const int64_t bottom = std::min(int64_t(y1) + h1, int64_t(y2) + h2);
    if (right <= left || bottom <= top || w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0)
        return XRectangle{0, 0, 0, 0};
    return XRectangle{short(left), short(top), uint16_t(right - left), uint16_t(bottom - top)};
}

}  // namespace appshare
