// Device contexts, their saved-state stack and the handle tables of contexts
// and regions.
#include "docshare/gdi/x11/GraphicContext.h"

#include "docshare/gdi/x11/DvHandleTable.h"
#include "docshare/gdi/x11/PDDrawApp.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

// Holds the drawing state behind an HDC and the two tables that turn handles into contexts and X
// regions. The free functions look the context up first and fall back to 0, null or no action when
// the handle names none. SaveDC copies view, zoom, map mode and clip into m_xHDC and pushes that;
// RestoreDC pops into m_xHDC and applies it to the members and the X GC. Clip regions are plain
// pointers that change hands by copying the pointer and then nulling the source, an order the
// cleanup code relies on. Contexts attached from elsewhere are detached before they are deleted,
// while DeleteDC does both steps.
typedef std::remove_pointer<Region>::type RegionObject;

// A function-local static is built on the first call, so code that attaches a context during
// static initialization still finds a constructed table.
CDvHandleTable<CGraphicContext, 0x40000000>& ContextTable()
{
    static CDvHandleTable<CGraphicContext, 0x40000000> s_table;
    return s_table;
}

CDvHandleTable<RegionObject, 0xC0000000>& RegionTable()
{
    static CDvHandleTable<RegionObject, 0xC0000000> s_table;
    return s_table;
}

// Entries added per growth: the array holds 10 saved states after the first push and 20 after the
// eleventh.
constexpr int kStackStep = 10;

// Takes the pointer by reference and nulls it, so destroying the same field again does nothing.
// DeleteDC followed by the context's destructor depends on this.
void DestroyRegion(Region& rgn)
{
    if (rgn)
        XDestroyRegion(rgn);
    rgn = nullptr;
}

// Mode 0 and modes above 8 also give false, so their extents are stored, although UpdateFactors
// computes factors for 7 and 8 alone.
bool MapModeIgnoresExtents(DWORD mode)
{
    return mode >= 1 && mode <= 6;
}

}  // namespace

// Frees the array but not the regions in its entries. ~CGraphicContext pops them in its body,
// which runs before this member destructor.
CDvHDCStack::~CDvHDCStack()
{
    std::free(m_pStack);
}

// On true the stack owns the entry's region; on false the caller still does and must destroy it.
bool CDvHDCStack::Push(const tagXHDC& entry)
{
    if (m_nUsed == m_nAlloc) {
        tagXHDC* pNew = static_cast<tagXHDC*>(std::malloc(sizeof(tagXHDC) * size_t(m_nAlloc + kStackStep)));
        if (!pNew)
            return false;
        if (m_nUsed > 0)
            std::memcpy(pNew, m_pStack, sizeof(tagXHDC) * size_t(m_nUsed));
        // The old array is released only once the new one is filled, so a failed allocation leaves
        // the saved states intact.
        std::free(m_pStack);
        m_pStack = pNew;
        m_nAlloc += kStackStep;
    }
    m_pStack[m_nUsed++] = entry;
    return true;
}

// The caller receives the region along with the entry. The slot is not cleared, but it now lies
// beyond m_nUsed and is overwritten by the next push.
bool CDvHDCStack::Pop(tagXHDC& entry)
{
    if (m_nUsed <= 0)
        return false;
    entry = m_pStack[--m_nUsed];
    return true;
}

// Window and viewport extents of 1 match the factors of 1, so the context starts with a 1:1 ratio
// on both axes. The record of the clip region stays null until InitializeClipRgn.
CGraphicContext::CGraphicContext()
{
    m_szlResDevice = {0, 0};
    m_szlResMillimeters = {0, 0};
    m_dwMapMode = 8;
    m_ptlWindowOrg = {0, 0};
    m_ptlViewportOrg = {0, 0};
    m_fWindowExtentX = m_fWindowExtentY = 1.0f;
    m_fViewportExtentX = m_fViewportExtentY = 1.0f;
    m_fLPToDPFactorX = m_fLPToDPFactorY = 1.0f;
    m_dwCurrentPenIndex = 0x80000007;
    m_dwCurrentBrushIndex = 0x80000000;
    m_dwCurrentPaletteIndex = 0x8000000F;
    m_dwCurrentFontIndex = 0x8000000D;
    m_ptlCurrentPos = {0, 0};
    m_ptlBrushOrg = {0, 0};
    m_dwBkMode = 2;
    m_dwBkColor = 0x00FFFFFF;
    m_dwTextColor = 0;
    m_dwPenColor = 0;
    m_dwROP2 = 13;
    m_dwStretchBltMode = 1;
    m_dwPolyFillMode = 0;
    m_dwMapperFlags = 0;
    m_dwTextAlign = 0;
    std::memset(&m_ColorAdjustment, 0, sizeof(m_ColorAdjustment));
    m_dwArcDirection = 1;
    m_fMiterLimit = 10.0f;
    m_nTextCharExtra = 0;
    std::memset(&m_Xform, 0, sizeof(m_Xform));
    m_bXform = 0;
    m_dwCurrentClipRgnSize = 0;
    m_lpCurrentClipRgnData = nullptr;
    std::memset(&m_struXvAsce, 0, sizeof(m_struXvAsce));
    m_nViewX = m_nViewY = 0;
    m_nWidth = m_nHeight = 0;
    m_zoomFactor = m_viewzoomXFactor = m_viewzoomYFactor = 1.0f;
    m_bSlideSort = 0;
    // Zeroing also nulls hClipRgn, which the destructor reads even when SaveDC was never called.
    std::memset(&m_xHDC, 0, sizeof(m_xHDC));
}

// Destroys the regions of unrestored saves, of m_xHDC and of the live clip. It does not free the X
// GC: whoever deletes a context must free that first.
CGraphicContext::~CGraphicContext()
{
    std::free(m_lpCurrentClipRgnData);
    m_lpCurrentClipRgnData = nullptr;
    m_dwCurrentClipRgnSize = 0;
    m_nViewX = m_nViewY = m_nWidth = m_nHeight = 0;
    m_zoomFactor = m_viewzoomXFactor = m_viewzoomYFactor = 1.0f;
    tagXHDC entry;
    while (m_xHDCStack.Pop(entry))
        DestroyRegion(entry.hClipRgn);
    DestroyRegion(m_xHDC.hClipRgn);
    DestroyRegion(m_struXvAsce.rgnClip);
}

// Resets view, zoom, slide-sort flag and map mode only. Extents, colours, saved states and the
// live clip region keep their values.
void CGraphicContext::Initialize()
{
    m_nViewX = m_nViewY = 0;
    m_nWidth = m_nHeight = 0;
    m_zoomFactor = m_viewzoomXFactor = m_viewzoomYFactor = 1.0f;
    m_bSlideSort = 0;
    m_dwMapMode = 8;
    m_xHDC.hClipRgn = nullptr;
}

// With a window of 1000 by 500 and a viewport of 500 by 500 the ratios are 0.5 and 1.0. Mode 8
// keeps both; mode 7 uses 0.5 on both axes, which preserves proportions and fits the viewport.
// Other modes leave the factors as they were.
void CGraphicContext::UpdateFactors()
{
    if (m_dwMapMode == 8) {
        m_fLPToDPFactorX = m_fViewportExtentX / m_fWindowExtentX;
        m_fLPToDPFactorY = m_fViewportExtentY / m_fWindowExtentY;
    } else if (m_dwMapMode == 7) {
        const float fx = m_fViewportExtentX / m_fWindowExtentX;
        const float fy = m_fViewportExtentY / m_fWindowExtentY;
        m_fLPToDPFactorX = m_fLPToDPFactorY = fx < fy ? fx : fy;
    }
}

void CGraphicContext::SetWindowExtent(SIZEL size)
{
    if (MapModeIgnoresExtents(m_dwMapMode))
        return;
    m_fWindowExtentX = float(size.cx);
    m_fWindowExtentY = float(size.cy);
    UpdateFactors();
}

void CGraphicContext::SetViewportExtent(SIZEL size)
{
    if (MapModeIgnoresExtents(m_dwMapMode))
        return;
    m_fViewportExtentX = float(size.cx);
    m_fViewportExtentY = float(size.cy);
    UpdateFactors();
}

// Works in float, so a ratio such as 1/2 is not cut to 0: an extent of 100 scaled by 3/2 becomes
// 150. Repeated calls accumulate, as the result replaces the extent.
void CGraphicContext::ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom)
{
    if (MapModeIgnoresExtents(m_dwMapMode))
        return;
    m_fWindowExtentX = m_fWindowExtentX * float(xNum) / float(xDenom);
    m_fWindowExtentY = m_fWindowExtentY * float(yNum) / float(yDenom);
    UpdateFactors();
}

void CGraphicContext::ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom)
{
    if (MapModeIgnoresExtents(m_dwMapMode))
        return;
    m_fViewportExtentX = m_fViewportExtentX * float(xNum) / float(xDenom);
    m_fViewportExtentY = m_fViewportExtentY * float(yNum) / float(yDenom);
    UpdateFactors();
}

// SetResDevice has to come first, since the rectangle is taken from m_szlResDevice, which starts
// as 0 by 0.
int CGraphicContext::InitializeClipRgn()
{
    // A 32-byte header plus one 16-byte rectangle, the same sizes written to dwSize and nRgnSize
    // below.
    constexpr size_t kRecordSize = 48;
    RGNDATA* p = static_cast<RGNDATA*>(std::calloc(1, kRecordSize));
    if (!p)
        return 0;
    p->rdh.dwSize = 32;
    p->rdh.iType = 1;
    p->rdh.nCount = 1;
    p->rdh.nRgnSize = 16;
    p->rdh.rcBound = {0, 0, m_szlResDevice.cx, m_szlResDevice.cy};
    const RECT rc = p->rdh.rcBound;
    std::memcpy(p->Buffer, &rc, sizeof(rc));
    m_lpCurrentClipRgnData = p;
    m_dwCurrentClipRgnSize = kRecordSize;
    return 1;
}

// Takes ownership of p, which must come from malloc or calloc because it is later passed to free.
// Setting the pointer already held frees nothing, and null drops the record. The size is separate
// and has to be set with SetCurrentClipRgnSize.
void CGraphicContext::SetCurrentClipRgnData(RGNDATA* p)
{
    if (p != m_lpCurrentClipRgnData)
        std::free(m_lpCurrentClipRgnData);
    m_lpCurrentClipRgnData = p;
}

void CGraphicContext::SaveXHDC()
{
    m_xHDC.nViewX = m_nViewX;
    m_xHDC.nViewY = m_nViewY;
    m_xHDC.nWidth = m_nWidth;
    m_xHDC.nHeight = m_nHeight;
    m_xHDC.zoomFactor = m_zoomFactor;
    m_xHDC.viewzoomXFactor = m_viewzoomXFactor;
    m_xHDC.viewzoomYFactor = m_viewzoomYFactor;
    m_xHDC.bSlideSort = m_bSlideSort;
    m_xHDC.dwMapMode = m_dwMapMode;
    m_xHDC.hClipRgn = nullptr;
    if (m_struXvAsce.rgnClip) {
        Region copy = XCreateRegion();
        // A union with the empty region makes a deep copy, so the saved clip survives when the
        // live region is destroyed or replaced.
        if (copy)
            XUnionRegion(copy, m_struXvAsce.rgnClip, copy);
        m_xHDC.hClipRgn = copy;
    }
}

void CGraphicContext::RestoreXHDC()
{
    m_nViewX = m_xHDC.nViewX;
    m_nViewY = m_xHDC.nViewY;
    m_nWidth = m_xHDC.nWidth;
    m_nHeight = m_xHDC.nHeight;
    m_zoomFactor = m_xHDC.zoomFactor;
    m_viewzoomXFactor = m_xHDC.viewzoomXFactor;
    m_viewzoomYFactor = m_xHDC.viewzoomYFactor;
    m_bSlideSort = m_xHDC.bSlideSort;
    m_dwMapMode = m_xHDC.dwMapMode;
    if (!m_struXvAsce.gc) {
        // Nothing can take the saved region over: it goes with the entry.
        DestroyRegion(m_xHDC.hClipRgn);
        return;
    }
    Display* dpy = m_struXvAsce.dpyOutput;
    // The live region goes before the field is overwritten, as the pointer would otherwise be
    // lost.
    DestroyRegion(m_struXvAsce.rgnClip);
    // A state saved without a clip has to clear the GC's mask explicitly, or the clipping set
    // since the save would stay in force.
    if (!m_xHDC.hClipRgn) {
        XGCValues values;
        values.clip_mask = None;
        XChangeGC(dpy, m_struXvAsce.gc, GCClipMask, &values);
    } else {
        XSetRegion(dpy, m_struXvAsce.gc, m_xHDC.hClipRgn);
    }
    // XSetRegion copies the region into the GC, so the region itself stays with the context, where
    // the next SaveXHDC can duplicate it.
    m_struXvAsce.rgnClip = m_xHDC.hClipRgn;
    // Ownership has moved to rgnClip; a pointer left here would be destroyed a second time by the
    // destructor.
    m_xHDC.hClipRgn = nullptr;
}

int CGraphicContext::SaveDC()
{
    SaveXHDC();
    if (!m_xHDCStack.Push(m_xHDC)) {
        DestroyRegion(m_xHDC.hClipRgn);
        return m_xHDCStack.GetCount();
    }
    // The stack entry owns the region now.
    m_xHDC.hClipRgn = nullptr;
    return m_xHDCStack.GetCount();
}

// Returns to the state that SaveDC numbered nSavedDC. At depth 3, RestoreDC(1) discards the third
// and second entries, pops the first and leaves depth 0. An nSavedDC of 0 or less, or not below
// the depth, pops just the top entry.
int CGraphicContext::RestoreDC(int nSavedDC)
{
    if (nSavedDC > 0 && nSavedDC < m_xHDCStack.GetCount()) {
        tagXHDC entry;
        while (m_xHDCStack.GetCount() > nSavedDC && m_xHDCStack.Pop(entry))
            DestroyRegion(entry.hClipRgn);
    }
    tagXHDC top;
    if (m_xHDCStack.Pop(top)) {
        DestroyRegion(m_xHDC.hClipRgn);
        m_xHDC = top;
    }
    RestoreXHDC();
    return 1;
}

CGraphicContext* DvGetGraphicContext(HDC hDC)
{
    return ContextTable().Get(hDC);
}

HDC DvAttachGraphicContext(CGraphicContext* pGC)
{
    return ContextTable().Add(pGC);
}

void DvDetachGraphicContext(HDC hDC)
{
    ContextTable().Remove(hDC);
}

// The table is not touched, so DvDetachGraphicContext must be called first, or the HDC would still
// lead to freed memory.
void DvDeleteGraphicContext(CGraphicContext*& pGC)
{
    if (!pGC)
        return;
    if (pGC->m_struXvAsce.gc && g_pDvDisplay)
        XFreeGC(g_pDvDisplay, pGC->m_struXvAsce.gc);
    pGC->m_struXvAsce.gc = nullptr;
    delete pGC;
    pGC = nullptr;
}

IPDDrawApp* DvGetDrawApp(HDC hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return pGC ? pGC->m_pDrawApp : nullptr;
}

// Prefers the context's own application and falls back to the module's; null when that one does
// not implement IPDDrawApp.
IPDDrawApp* DvDrawAppOf(HDC hDC)
{
    if (IPDDrawApp* pApp = DvGetDrawApp(hDC))
        return pApp;
    return dynamic_cast<IPDDrawApp*>(PDGlobal::GetApp());
}

void DvSetDrawApp(HDC hDC, IPDDrawApp* pApp)
{
    if (CGraphicContext* pGC = DvGetGraphicContext(hDC))
        pGC->m_pDrawApp = pApp;
}

Region DvGetRegion(ULONG hRgn)
{
    return RegionTable().Get(hRgn);
}

ULONG DvAttachRegion(Region rgn)
{
    return RegionTable().Add(rgn);
}

bool DvIsRegionHandle(ULONG h)
{
    return CDvHandleTable<RegionObject, 0xC0000000>::IsHandle(h);
}

HDC CreateCompatibleDC(HDC hDC)
{
    return CreateCompatibleDC(hDC, nullptr);
}

HDC CreateCompatibleDC(HDC hDC, IPDDrawApp* pApp)
{
    CGraphicContext* pGC = new (std::nothrow) CGraphicContext();
    if (!pGC)
        return 0;
    pGC->m_struXvAsce = stru_XvAsce;
    // Resources of the global target stay its own.
    pGC->m_struXvAsce.gc = nullptr;
    pGC->m_struXvAsce.pxOutput = 0;
    pGC->m_struXvAsce.pxTempOutput = 0;
    pGC->m_struXvAsce.rgnUpdate = nullptr;
    pGC->m_struXvAsce.rgnClip = nullptr;
    // Map mode 1 makes LPtoDP and SIGNEDLPtoDP pass points through unchanged, so coordinates on
    // this context are already pixels.
    pGC->m_dwMapMode = 1;
    pGC->m_struXvAsce.nDrawableType = 1;

    CGraphicContext* pSrc = DvGetGraphicContext(hDC);
    pGC->m_pDrawApp = pApp ? pApp : pSrc ? pSrc->m_pDrawApp : nullptr;
    // The display the GC is made on, which frees it if the context cannot
    // be kept.
    Display* gcDisplay = nullptr;
    if (pSrc && pSrc->m_struXvAsce.dpyOutput) {
        Display* dpy = pSrc->m_struXvAsce.dpyOutput;
        gcDisplay = dpy;
        GC gc = XCreateGC(dpy, pSrc->m_struXvAsce.winOutput, 0, nullptr);
        // The mask omits bit 19, GCClipMask, so the new GC starts unclipped, in step with the null
        // rgnClip above.
        if (gc && pSrc->m_struXvAsce.gc)
            XCopyGC(dpy, pSrc->m_struXvAsce.gc, 0xF7FFFF, gc);
        pGC->m_struXvAsce.gc = gc;
    } else if (g_pDvDisplay) {
        // The window of the page view the context draws for, else of the
        // module's application, or the module's output window when neither
        // has one.
        IPDDrawApp* pViewApp = pGC->m_pDrawApp;
        Window win = pViewApp ? pViewApp->GetWbViewWindow() : 0;
        const IPDDrawApp* pModuleApp = dynamic_cast<const IPDDrawApp*>(PDGlobal::GetApp());
        if (!win && pModuleApp)
            win = pModuleApp->GetWbViewWindow();
        if (!win)
            win = stru_XvAsce.winOutput;
        // When no window is found the GC stays null, and the context still gets a handle.
        if (win)
            pGC->m_struXvAsce.gc = XCreateGC(g_pDvDisplay, win, 0, nullptr);
        gcDisplay = g_pDvDisplay;
    }
    const HDC h = DvAttachGraphicContext(pGC);
    // The destructor does not free the GC, so it is released here, on the display that made it,
    // before the context is deleted.
    if (!h) {
        if (pGC->m_struXvAsce.gc)
            XFreeGC(gcDisplay, pGC->m_struXvAsce.gc);
        delete pGC;
    }
    return h;
}

// The handle is retired before anything is freed, so it cannot lead to a half-destroyed context.
// The pixmap in pxOutput is left alone and still has to go through DeleteObject.
BOOL DeleteDC(HDC hDC)
{
    CGraphicContext* pGC = ContextTable().Remove(hDC);
    if (!pGC)
        return 0;
    if (pGC->m_struXvAsce.gc && pGC->m_struXvAsce.dpyOutput)
        XFreeGC(pGC->m_struXvAsce.dpyOutput, pGC->m_struXvAsce.gc);
    pGC->m_struXvAsce.gc = nullptr;
    DestroyRegion(pGC->m_struXvAsce.rgnClip);
    delete pGC;
    return 1;
}

// Returns the previous drawable so the caller can select it back. On a new compatible context that
// is 0, the same value an unknown HDC gives.
ULONG SelectObject(HDC hDC, ULONG obj)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC)
        return 0;
    const ULONG old = ULONG(pGC->m_struXvAsce.pxOutput);
    pGC->m_struXvAsce.pxOutput = obj;
    return old;
}

ULONG GetCurrentObject(HDC hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return pGC ? ULONG(pGC->m_struXvAsce.pxOutput) : 0;
}

BOOL DeleteObject(ULONG obj)
{
    if (obj == 0)
        return 0;
    // Tested first because any other value goes to XFreePixmap as an X id. A region handle that no
    // longer names a region ends here with 0 and never reaches X.
    if (DvIsRegionHandle(obj)) {
        Region rgn = RegionTable().Remove(obj);
        if (!rgn)
            return 0;
        XDestroyRegion(rgn);
        return 1;
    }
    if (g_pDvDisplay)
        XFreePixmap(g_pDvDisplay, obj);
    return 1;
}

int SaveDC(HDC hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return pGC ? pGC->SaveDC() : 0;
}

BOOL RestoreDC(HDC hDC, int nSavedDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return pGC ? pGC->RestoreDC(nSavedDC) : 0;
}

void SetGCDrawable(HDC hDC, int type)
{
    if (CGraphicContext* pGC = DvGetGraphicContext(hDC))
        pGC->SetDrawType(type);
}

int GetGCDrawable(HDC hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return pGC ? pGC->m_struXvAsce.nDrawableType : 0;
}

// Leaves *pt unwritten when the HDC names no context, so callers should initialize it.
void GetCurrentPoint(HDC hDC, POINTL* pt)
{
    if (CGraphicContext* pGC = DvGetGraphicContext(hDC))
        pGC->GetCurrentPoint(pt);
}

void SetCurrentPoint(HDC hDC, POINTL pt)
{
    if (CGraphicContext* pGC = DvGetGraphicContext(hDC))
        pGC->SetCurrentPoint(pt);
}

// Contexts are not counted or returned here; they live until DeleteDC or DvDeleteGraphicContext.
void ReleaseDC(void*) {}
