// The slide sorter (view type 3): a second view of the shown document that
// would lay its pages out as thumbnails. In this module it is there so that
// the application, the document model and the page view can address a
// sorter; it shows nothing, and every drawing, layout, input and timer
// operation does nothing. Every command it is given is left to the others.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/object/PDView.h"

#include <X11/Xlib.h>

class CDvApp;
class CDvWbView;
class CGraphicContext;
class CPDDocument;
class CPDWbPage;
class CXPDTimer;

class CDvWbSortView : public CPDView, public IXAsTimerSink {
public:
    CDvWbSortView() : CPDView(nullptr) { m_nViewType = PD_VIEW_SORT; }
    ~CDvWbSortView() override;
    CDvWbSortView(const CDvWbSortView&) = delete;
    CDvWbSortView& operator=(const CDvWbSortView&) = delete;

    // 0: routing goes on with the documents and the frame.
    uint8_t HandleCommand(int, LPARAM) override { return false; }
    int OnDocNotify(WPARAM, LPARAM) override { return 0; }
    // Logical twips while the sorter would draw, device pixels after.
    void PrepareDC(PDGraphicContext* pGC) override;
    void EndDCUsage(PDGraphicContext* pGC) override;
    void OnTimerTick(DWORD) override {}
    void OnObjectDelete(tagNS_OBJDELETE*) override {}
    void InvalidateClient(const tagPDRect16*, BOOL) override {}

    long GetViewOrgX() const { return m_nHScrollPos; }
    long GetViewOrgY() const { return m_nVScrollPos; }
    void SetViewOrgY(long nPos) { m_nVScrollPos = nPos; }
    void InitCurScrollbarPos() { m_nVScrollPos = 0; }
    int DrawImage(int) { return 1; }
    int XYToPageNo(long, long) { return 0; }
    int TestPageInRect(int, bool) { return 0; }
    int CalMoveBtnPos(int, int) { return 0; }

    // What the sorter would do; nothing here.
    void Init(Window) {}
    void OnExpose() {}
    void OnPaint() {}
    void CalcPageMaxSize() {}
    void CalcPageLayout() {}
    void AddDrawPage(int) {}
    void DisplayJustOnePage(int) {}
    void SubclassView(CDvWbView*) {}
    void UnsubclassView() {}
    void OnKeyPress(void*, XEvent*) {}
    void OnButtonDown(void*, XEvent*) {}
    void OnScroll(void*) {}
    void InvalidateRect(RECT*, BOOL, BOOL) {}
    void InvalidateBitmap() {}
    void DrawThumbnailImage(CPDWbPage*) {}
    virtual void OnObjectCreate(tagNS_OBJCREATE*) {}
    virtual void OnClearDrawing(int) {}
    void UpdateJustOnePage(int) {}
    void GetClientRect(RECT*) {}
    void DrawPageSelectedFrame(DWORD, BOOL) {}
    void FrameRect(Drawable, RECT*, GC) {}
    void PageNoToXY(int, long&, long&) {}
    void PreParePage(int, int, BOOL) {}
    void StartTimer() {}
    void StopTimer() {}
    void CalDrawPage() {}
    void ReDrawPage() {}
    void ScrollDrawPage(int, int, int, bool) {}
    void ResetDrawPage(int, int) {}

    void SetApp(CDvApp* pApp) { m_pApp = pApp; }
    CDvApp* GetApp() const { return m_pApp; }

    long m_nNextPageStartX = 0;
    long m_nNextPageStartY = 0;
    long m_nViewPortWidth = 100;
    long m_nViewPortHeight = 75;
    long m_nPageVSpace = 0;
    long m_nPageHSpace = 30;
    long m_nPageMaxHeight = 0;
    long m_nPageMaxWidth = 0;
    long m_nViewLeftMargin = 0;
    long m_nVScrollPos = 0;
    long m_nHScrollPos = 0;
    int m_nScrollValue = 0;
    DWORD m_dwNumColumns = 1;
    DWORD m_dwCurrentPage = 0;
    DWORD m_dwZoomFactor = 50;
    int m_nRefreshPage = 0;
    int m_nFirstPage = 0x7FFFFFFF;
    int m_nLastPage = 0;
    int m_nNumPages = 2;
    int m_nTotalPages = 0;
    int m_nCurrentPage = 0;
    int m_nDrawPages[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_nNeedDrawNum = 0;
    BOOL m_bCreatedWidget = 0;
    BOOL m_bPaintStarted = 0;
    CDvWbView* m_pTargetView = nullptr;
    int m_nTargetViewCmdSet = 0;
    CDvApp* m_pApp = nullptr;
    Display* m_pDisplay = nullptr;
    Window m_svWindow = 0;
    RECT m_rcSlidBox = {0, 0, 0, 0};
    RECT m_DrawRect = {0, 0, 0, 0};
    CGraphicContext* m_pMemGC = nullptr;
    Pixmap m_exposeBitmap = 0;
    BOOL m_nHasNoPaint = 1;
    BOOL m_bTimerStart = 0;
    CPDDocument* m_pLastDoc = nullptr;
    CXPDTimer* m_pUpdateViewTimer = nullptr;
};
