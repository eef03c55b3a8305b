// The device context of the GDI emulation: its GDI state and defaults, the
// stack of saved states behind SaveDC and RestoreDC, the handle table that
// turns an HDC into its context, and the object-selection calls.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <cstdint>

class IPDDrawApp;

// One saved state; the entry owns its clip region.
struct tagXHDC {
    int32_t nViewX;
    int32_t nViewY;
    int32_t nWidth;
    int32_t nHeight;
    float zoomFactor;
    float viewzoomXFactor;
    float viewzoomYFactor;
    BOOL bSlideSort;
    DWORD dwMapMode;
    Region hClipRgn;
};

class CDvHDCStack {
public:
    CDvHDCStack() = default;
    ~CDvHDCStack();
    CDvHDCStack(const CDvHDCStack&) = delete;
    CDvHDCStack& operator=(const CDvHDCStack&) = delete;

    // False when the array cannot grow; nothing is pushed then.
    bool Push(const tagXHDC& entry);
    bool Pop(tagXHDC& entry);
    int GetCount() const { return m_nUsed; }
    int GetAlloc() const { return m_nAlloc; }

    tagXHDC* m_pStack = nullptr;
    int m_nAlloc = 0;
    int m_nUsed = 0;
};

class CGraphicContext {
public:
    CGraphicContext();
    ~CGraphicContext();
    CGraphicContext(const CGraphicContext&) = delete;
    CGraphicContext& operator=(const CGraphicContext&) = delete;

    void Initialize();

    void SetResDevice(SIZEL size) { m_szlResDevice = size; }
    void SetResMillimeters(SIZEL size) { m_szlResMillimeters = size; }
    DWORD GetMapMode() const { return m_dwMapMode; }
    void SetMapMode(DWORD mode) { m_dwMapMode = mode; }
    void SetWindowOrg(POINTL pt) { m_ptlWindowOrg = pt; }
    void SetViewportOrg(POINTL pt) { m_ptlViewportOrg = pt; }
    LONG GetWindowOrgX() const { return m_ptlWindowOrg.x; }
    LONG GetWindowOrgY() const { return m_ptlWindowOrg.y; }
    LONG GetViewportOrgX() const { return m_ptlViewportOrg.x; }
    LONG GetViewportOrgY() const { return m_ptlViewportOrg.y; }
    void SetBrushOrg(POINTL pt) { m_ptlBrushOrg = pt; }
    void GetBrushOrg(POINTL& pt) const { pt = m_ptlBrushOrg; }
    void SetBkMode(DWORD v) { m_dwBkMode = v; }
    DWORD GetBkMode() const { return m_dwBkMode; }
    void SetBkColor(DWORD v) { m_dwBkColor = v; }
    DWORD GetBkColor() const { return m_dwBkColor; }
    void SetTextColor(DWORD v) { m_dwTextColor = v; }
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetPenColor(DWORD v) { m_dwPenColor = v; }
    DWORD GetPenColor() const { return m_dwPenColor; }
    void SetROP2(DWORD v) { m_dwROP2 = v; }
    DWORD GetROP2() const { return m_dwROP2; }
    void SetStretchBltMode(DWORD v) { m_dwStretchBltMode = v; }
    DWORD GetStretchBltMode() const { return m_dwStretchBltMode; }
    void SetPolyFillMode(DWORD v) { m_dwPolyFillMode = v; }
    DWORD GetPolyFillMode() const { return m_dwPolyFillMode; }
    void SetMapperFlags(DWORD v) { m_dwMapperFlags = v; }
    DWORD GetMapperFlags() const { return m_dwMapperFlags; }
    void SetTextAlign(DWORD v) { m_dwTextAlign = v; }
    DWORD GetTextAlign() const { return m_dwTextAlign; }
    void SetColorAdjustment(COLORADJUSTMENT ca) { m_ColorAdjustment = ca; }
    void SetArcDirection(DWORD v) { m_dwArcDirection = v; }
    DWORD GetArcDirection() const { return m_dwArcDirection; }
    void SetMiterLimit(float v) { m_fMiterLimit = v; }
    float GetMiterLimit() const { return m_fMiterLimit; }
    void SetTextCharExtra(int v) { m_nTextCharExtra = v; }
    int GetTextCharExtra() const { return m_nTextCharExtra; }
    void GetCurrentPoint(POINTL* pt) const
    {
        if (pt)
            *pt = m_ptlCurrentPos;
    }
    void SetCurrentPoint(POINTL pt) { m_ptlCurrentPos = pt; }
    DWORD GetCurrentPenIndex() const { return m_dwCurrentPenIndex; }
    void SetCurrentPenIndex(DWORD v) { m_dwCurrentPenIndex = v; }
    DWORD GetCurrentBrushIndex() const { return m_dwCurrentBrushIndex; }
    void SetCurrentBrushIndex(DWORD v) { m_dwCurrentBrushIndex = v; }
    DWORD GetCurrentPaletteIndex() const { return m_dwCurrentPaletteIndex; }
    void SetCurrentPaletteIndex(DWORD v) { m_dwCurrentPaletteIndex = v; }
    DWORD GetCurrentFontIndex() const { return m_dwCurrentFontIndex; }
    void SetCurrentFontIndex(DWORD v) { m_dwCurrentFontIndex = v; }
    void SetCurrentClipRgnSize(DWORD v) { m_dwCurrentClipRgnSize = v; }
    DWORD GetCurrentClipRgnSize() const { return m_dwCurrentClipRgnSize; }
    RGNDATA* GetCurrentClipRgnData() const { return m_lpCurrentClipRgnData; }
    // Forgets the record without freeing it.
    void SetNullClipRgnData() { m_lpCurrentClipRgnData = nullptr; }
    float GetLPToDPFactorX() const { return m_fLPToDPFactorX; }
    float GetLPToDPFactorY() const { return m_fLPToDPFactorY; }
    void SetbXform(bool b) { m_bXform = b ? 1 : 0; }
    BOOL GetbXform() const { return m_bXform; }
    XFORM GetWorldTransform() const { return m_Xform; }
    void SetWorldTransform(XFORM xf)
    {
        m_Xform = xf;
        m_bXform = 1;
    }

    // Extents: ignored in map modes 1 to 6; mode 8 takes the ratios, mode 7
    // the smaller of them for both axes.
    void SetWindowExtent(SIZEL size);
    void SetViewportExtent(SIZEL size);
    void ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom);
    void ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom);

    void SetDrawType(int type) { m_struXvAsce.nDrawableType = type; }

    // A 48-byte record of one rectangle, the device area; 0 when it cannot
    // be allocated.
    int InitializeClipRgn();
    void SetCurrentClipRgnData(RGNDATA* p);
    int OffsetCurrentClipRect(POINTL) { return 1; }
    int ExcludeCurrentClipRect(RECT) { return 1; }
    int IntersectCurrentClipRect(RECT) { return 1; }
    int CalCurrentClipRgn(DWORD, RGNDATA*) { return 1; }

    void SaveXHDC();
    void RestoreXHDC();
    // The new save depth; unchanged when the stack cannot grow.
    int SaveDC();
    int RestoreDC(int nSavedDC);

    SIZEL m_szlResDevice;
    SIZEL m_szlResMillimeters;
    DWORD m_dwMapMode;
    POINTL m_ptlWindowOrg;
    POINTL m_ptlViewportOrg;
    float m_fWindowExtentX;
    float m_fWindowExtentY;
    float m_fViewportExtentX;
    float m_fViewportExtentY;
    float m_fLPToDPFactorX;
    float m_fLPToDPFactorY;
    DWORD m_dwCurrentPenIndex;
    DWORD m_dwCurrentBrushIndex;
    DWORD m_dwCurrentPaletteIndex;
    DWORD m_dwCurrentFontIndex;
    POINTL m_ptlCurrentPos;
    POINTL m_ptlBrushOrg;
    DWORD m_dwBkMode;
    DWORD m_dwBkColor;
    DWORD m_dwTextColor;
    DWORD m_dwPenColor;
    DWORD m_dwROP2;
    DWORD m_dwStretchBltMode;
    DWORD m_dwPolyFillMode;
    DWORD m_dwMapperFlags;
    DWORD m_dwTextAlign;
    COLORADJUSTMENT m_ColorAdjustment;
    DWORD m_dwArcDirection;
    float m_fMiterLimit;
    int32_t m_nTextCharExtra;
    XFORM m_Xform;
    BOOL m_bXform;
    DWORD m_dwCurrentClipRgnSize;
    RGNDATA* m_lpCurrentClipRgnData;
    tagXvAsce m_struXvAsce;
    int32_t m_nViewX;
    int32_t m_nViewY;
    int32_t m_nWidth;
    int32_t m_nHeight;
    float m_zoomFactor;
    float m_viewzoomXFactor;
    float m_viewzoomYFactor;
    BOOL m_bSlideSort;
    CDvHDCStack m_xHDCStack;
    tagXHDC m_xHDC;
    // The application the context draws for, which its creator gives it
    // (DvSetDrawApp, docshare/gdi/x11/PDDrawApp.h); null for none.
    IPDDrawApp* m_pDrawApp = nullptr;

private:
    void UpdateFactors();
};

// The context behind an HDC; null for 0 or a handle that names none.
CGraphicContext* DvGetGraphicContext(HDC hDC);
// Gives a context made elsewhere (the view's window and memory contexts) its
// HDC; the caller keeps the context. 0 when the table is full.
HDC DvAttachGraphicContext(CGraphicContext* pGC);
// Forgets the HDC of an attached context without touching the context.
void DvDetachGraphicContext(HDC hDC);
// Frees a context made elsewhere with its own X graphics context, and nulls
// the pointer; null does nothing.
void DvDeleteGraphicContext(CGraphicContext*& pGC);

// The region behind a region handle, and new handles for regions; the
// handle table owns nothing, DeleteObject destroys the region it names.
Region DvGetRegion(ULONG hRgn);
ULONG DvAttachRegion(Region rgn);
bool DvIsRegionHandle(ULONG h);

// A memory context on the output of hDC (its X GC copied), without one on
// the whiteboard view's window of the application it draws for, else of
// the module's application (PDGlobal::GetApp), else on the module's output
// window. It draws for pApp; a null pApp leaves it the
// application hDC's context was given (none: DvGetDrawApp's module
// application).
HDC CreateCompatibleDC(HDC hDC, IPDDrawApp* pApp);
HDC CreateCompatibleDC(HDC hDC);
BOOL DeleteDC(HDC hDC);
ULONG SelectObject(HDC hDC, ULONG obj);
ULONG GetCurrentObject(HDC hDC);
// Destroys the region a region handle names, or frees the pixmap otherwise.
BOOL DeleteObject(ULONG obj);
int SaveDC(HDC hDC);
BOOL RestoreDC(HDC hDC, int nSavedDC);
void SetGCDrawable(HDC hDC, int type);
int GetGCDrawable(HDC hDC);
void GetCurrentPoint(HDC hDC, POINTL* pt);
void SetCurrentPoint(HDC hDC, POINTL pt);
void ReleaseDC(void*);
