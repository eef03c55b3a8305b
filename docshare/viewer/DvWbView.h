// The page view: paints the focus page of the shown document into a page
// image, keeps that image as the page's snapshot, repaints damaged rectangles
// from the snapshot with the annotations over it, and copies the result into
// the output window, where every copy also reaches the RGB frame output.
//
// Repaint requests for a page without a snapshot are deferred: requests
// within 500 ms of each other collapse into one full paint 500 ms after the
// last. The view's timers are polled by the player layer's tick, which
// reaches the view as OnPaint(0, 0, 1, 1, ...).
#pragma once

#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvViewGeometry.h"

#include <vector>

class CGraphicContext;
class IPDObjectMakers;
struct tagNS_OBJCREATE;
struct tagNS_SLIDESORT;
class CDvSessionCtrlContext;
class CPDWbPage;
class CXPDTimer;

// Timer ids of the page view.
constexpr unsigned long DV_TIMER_PAGE = 4182;
constexpr unsigned long DV_TIMER_REAL_PAINT = 4183;
constexpr unsigned long DV_TIMER_LASER = 4184;
constexpr unsigned long DV_TIMER_CURSOR = 4189;
constexpr unsigned long DV_TIMER_ANIMATION = 200001;

// Slide animations in the module: the animation engine's makers that the
// application lends its documents (CDvApp::GetObjectMakers), by which the
// animation objects are read and every timeline composes its frames into
// its document's page view, whose frame timer (DV_TIMER_ANIMATION, every
// 30 ms) drives it. They keep nothing: one serves every application.
IPDObjectMakers* DvAnimObjectMakers();

// Largest page image the view makes: a side above 32767 pixels does not fit
// the X protocol's 16-bit coordinates, and more than 2^26 pixels (256 MiB at
// 32 bits) is refused before a pixmap is asked for.
constexpr int64_t DV_MAX_IMAGE_SIDE = 32767;
constexpr int64_t DV_MAX_IMAGE_PIXELS = int64_t(1) << 26;

// The shown page's viewport as the presenter's view tells the others (10017)
// or an attendee's view asks for it (10310).
struct tagNS_SYNCVIEWPORT {
    int32_t nPagePos;
    int32_t lFitToWindow;
    int32_t nOrgX;
    int32_t nOrgY;
    double zoomFactor;
};

class CDvWbView;
class PDUTF16String;

class CDvWbView : public CDvWbViewBase, public IXAsTimerSink {
public:
    // The drawing context the tools draw through: the view it belongs to.
    class CDvWbViewContext : public CDvDrawingContext {
    public:
        explicit CDvWbViewContext(CDvWbView* pView) : m_pView(pView) {}
        uint8_t OnCommand(int nCmd, LPARAM lParam) override;
        void SetCapture(CDvDrawingObject*) override;
        void PrepareHDC(HDC) override;
        CPDView* GetView() override { return m_pView; }
        CDvWbView* GetWbView() const { return m_pView; }
        // The object joins the shown document as the local user's: a
        // pointer replaces the user's earlier one in the user's colour and
        // with the node's name, a text annotation is added only while no
        // received data is being applied (else it is deleted).
        void OnDrawFinish(CPDObject* pObject) override;

        CDvWbView* m_pView;
    };

    explicit CDvWbView(Window hWnd = 0);
    ~CDvWbView() override;

    // The view's own operations, in this order after the timer sink's
    // tick: the page-switch hooks, a page's zoom, an object made, a document
    // or page come, a slide sorter's choice, the page position shown, a logo
    // over the page (nothing here), the focus page and a mouse position.
    virtual void OnFocusPageChanged(int nNewPagePos);
    virtual void OnCurrentPageChanged(int nNewPagePos);
    virtual void OnPreFocusPageChanged();
    virtual void OnPreCurrentPageChanged();
    virtual void OnFocusPageZoomChanged(CPDWbPage* pPage);
    // Dirty rectangles of annotation objects of the shown page.
    virtual void OnObjectCreate(const tagNS_OBJCREATE* pParam);
    virtual void OnNewDocument(unsigned long dwDocID);
    virtual void OnNewPage(LPARAM lParam);
    // A page chosen in the slide sorter for this view becomes the current
    // and the focus page; one for another view changes nothing.
    virtual void OnSlideSortNotify(const tagNS_SLIDESORT* pSort);
    // The current page position while focus and current are synchronised,
    // else the focus page position; 0 without a document.
    virtual int GetViewPagePos() const;
    virtual void DrawTorvaBitmap(HDC) {}
    virtual CPDWbPage* GetFocusPage() const;
    // Window pixels packed as x (low) and y (high) 16 bits, in twips.
    virtual POINT MakeMouseLogicalPosition(LPARAM lParam);

    void SetApp(CDvApp* pApp);
    CDvApp* GetApp() const { return m_pDvApp; }

    // Once, with the module window: the window's drawing context.
    void InitView(Window hWnd) override;
    // The output size: the window, the drawing area, every snapshot dropped,
    // the pages laid out again and repainted at once.
    void OnResize(int nWidth, int nHeight, Window win);
    void OnResize();
    void SetNewWindow(Window win);
    void GetClientRect(RECT& rc) const override { rc = m_rect; }
    void SetClientRect(const RECT& rc) { m_rect = rc; }
    // What a thumbnail view, the active object's frame, a logo over the page,
    // the session control command (10314) and its notice would draw or do:
    // nothing in this view.
    void SlideSort() {}
    void DrawActiveObject(HDC, int, DWORD, DWORD) {}
    void SessionControl() {}
    void OnSessionCtrlNotify(CDvSessionCtrlContext*) override {}

    // A repaint of the rectangle (the whole drawing area for null), at once
    // or deferred.
    void InvalidateClient(const tagPDRect16* pRect, BOOL bAtonce) override;
    // (0, 0, 1, 1) only polls the module's timers; a rectangle is repainted
    // from the snapshot when there is one and no full paint is due, else a
    // full paint runs at once (bAtonce) or 500 ms after the last request.
    void OnPaint(int x, int y, int nWidth, int nHeight, int nViewWidth, int nViewHeight, Window win, BOOL bAtonce);
    // The full paint: the page image, the snapshot, a copy of the page to
    // the window and the same area again from the snapshot with the
    // annotations (two frames).
    int OnRealPaint();
    // The window rectangle repainted from the snapshot, annotations over it.
    void DrawScreenFromSnapShot(int x, int y, int nWidth, int nHeight);

    // The focus page draws itself into the context whose handle pGC holds.
    void Draw(PDGraphicContext* pGC);
    HDC CreateViewDC() override;
    HDC CreateMemoryGC() override;
    void ReleaseGC(HDC hGC) override;
    uint32_t CreateSnapShot() override;
    // The focus page's background without its animated shapes, drawn once
    // at the size of rc, becomes the page's real background when it has
    // shape groups.
    void DrawRealBackground(RECT& rc);
    void DrawAnnotation(HDC hGC) override;
    void PaintOutsidePageBackground(HDC hGC) override;
    void PrepareDC(PDGraphicContext* pGC) override;
    void EndDCUsage(PDGraphicContext* pGC) override;
    int GetSvsFlag() override;

    CPDWbPage* GetViewPage() const;
    int GetPageCount() const;
    int GetCurrentPagePos() const;
    void SetCurrentPagePos(int nPos);
    void SetFocusPagePos(int nPos);
    uint32_t GetExposeSnapShot() const;
    void InvalidateSnapShot();
    void Synchronize();

    // The picture shown before a page switch (the first of a run of
    // switches stays): the page's snapshot, without annotations, or white;
    // 0 when the drawing area is empty.
    uint8_t SetPreviousPageSnapShot();
    uint32_t GetPreviousPageSnapShot() const { return m_hPreviousBitmap; }
    void ReleasePreviousPageSnapShot();

    // Slide animations of the shown page (DvAnimFrames.cpp). After a full
    // paint of a page with a timeline: its real background (the groups
    // under the animated ones) drawn at the client rectangle, handed with a
    // working copy to the timeline, and its timer and the sequences that
    // need no click started. Repaints of the same page redraw both pictures;
    // a playing effect goes on where it stands.
    void StartPageAnimation(CPDWbPage* pPage, int nWidth, int nHeight);
    // Before a page switch and when the view goes: the timer stopped, the
    // timeline's compositing resources and both pictures released.
    void StopPageAnimation();
    CPDWbPage* GetAnimatedPage() const { return m_pAnimPage; }
    // The page view at this address while it lives, else null: a timeline
    // may keep a timer on a view that has gone since.
    static CDvWbView* LivePageView(const void* pView);
    // A frame of the shown page's running animation for a picture due now:
    // it then shows the effects as they stand at its instant, not as at
    // the timer's last frame.
    void AnimateForPicture();
    // The shown page's animation from its start again, its events played
    // against the clock as it now runs (after a seek the clock did not go
    // on from), and a frame of it.
    void ReplayAnimation();

    // The animation frame timer (200001) of the page's timeline; returns
    // the id, 0 when no timer could be made.
    unsigned long CreateTimer(unsigned long dwIDEvent, unsigned long dwElapse, void* pTimerFunc);
    BOOL DeleteTimer(unsigned long dwIDEvent);
    void OnTimerTick(DWORD dwID) override;
    int OnAnimationAction(uint8_t nAction, unsigned long dwShapeGroupID, unsigned long dwParam) override;
    // An animation event for a page of the shown document: the focus page
    // plays it; for another page the document first shows that page
    // (unless lParam is 1, which leaves the event unplayed).
    void OnAnimEventReceive(int nPageNo, int nEvent, CPDAnimContextBase* pContext, LPARAM lParam) override;
    // The drawing manager and every timer go; the destructor runs it too.
    void Cleanup();
    // The annotation tools, made with the view (InitView) and gone with it.
    CDvDrawingMgr* GetDrawingMgr() const override { return m_pDrawingMgr; }
    void ResetCurrentTool() override;

    // Input of the local user (live meeting, DvWbViewInput.cpp). The
    // player's mouse actions (0x11003 press, 0x11004 release, 0x11005 and
    // 0x11006 moves), keys and composed text become tool messages; only a
    // user who may annotate (or a panelist, or any user of the zoom tools)
    // gets them through.
    void HandleMouseEvent(int nType, int x, int y);
    void HandleKeyEvent(int nKeyCode, int nKeyChar);
    void HandleTextEvent(PDUTF16String* pText);
    // The X event handlers (bound to no event in this module).
    void OnLButtonDown(void* pWidget, XEvent* pEvent);
    void OnLButtonUp(void* pWidget, XEvent* pEvent);
    void OnMouseMove(void* pWidget, XEvent* pEvent);
    void OnKeyDown(void* pWidget, XKeyEvent* pEvent);
    void OnKeyRelease(void*, XKeyEvent*) {}
    // One message: to the current tool (but timers), then to the page;
    // the page's answer. pt packs x (low) and y (high) window pixels.
    BOOL HandleToolbarMessage(unsigned nMsg, uint32_t pt, BOOL bHandled, unsigned long lFlag, void* ptr);
    // Tool control: the current tool (12, the laser pointer, starts its
    // timer), colours, the pen width from the zoom, the text tool's font.
    void SetAnnotationMode(int nMode);
    void SetAnnotationColor(long nPixel) override;
    void SetAnnotationAttribe();
    void ResetFontWH();
    // Text entry with the text tool.
    void HandleViewFocus(BOOL bEnable);
    void HandleTextInput(BOOL bEnable);
    void FlashCursor(BOOL bDisplay);
    void FinishAnnotationText() override;
    // Command 10141: the annotation under the point is deleted (undoable,
    // a pointer excepted).
    void OnPickObject(const NS_PICK_OBJECT* pPick);
    // A synthetic press of the first button on the window gives it the
    // keyboard.
    void SetInputFocus();
    void OnTabBtnClick(int nDocID);
    // The local presenter's laser pointer (window pixels), sent to the
    // others every 500 ms while its tool is current (timer 4184).
    void HandleLaserPointer(int x, int y) override;
    void SendLaserPointer(int x, int y, BOOL bCreate);
    void ProcessLaserTimer(BOOL bStartOrStop);
    int GetLocalLaserX() const { return m_nLPCurrentX; }
    int GetLocalLaserY() const { return m_nLPCurrentY; }
    // The view takes the manager in place of its own (which goes).
    void SetDrawingMgr(CDvDrawingMgr* pMgr)
    {
        if (pMgr != m_pDrawingMgr)
            delete m_pDrawingMgr;
        m_pDrawingMgr = pMgr;
    }
    CDvWbViewContext& GetDrawingContext() { return m_drawContext; }

    // Zoom, fit and view origin. The origin setters take device pixels and
    // store twips at the zoom in force; they do not repaint.
    void SetViewOrgX(long nOrgX);
    void SetViewOrgY(long nOrgY);
    float GetViewZoomFactor() const;
    // The fit rule of every full paint: type 1 the whole page, 2 its width,
    // at most 4.0; other types and zero sizes change nothing.
    void CalculatePage(int nFitType);
    // A recorded or commanded fit mode for the shown document and for the
    // document it names; lParam is the notice's tagNS_LAYOUTPAGE.
    void OnLayoutPage(LPARAM lParam);
    // The origin kept on the page; then the view information goes out
    // (notice 1281).
    void AdjustViewInfo();
    void NotifyViewInfoChanged();
    // The origin kept on the page; then a deferred repaint.
    void DelayZoomContextChanged();
    void OnZoomContextChanged();
    // Saved zoom contexts: owned by the stack until popped.
    BOOL PushZoomContext(CDvZoomContext* pContext);
    CDvZoomContext* PopZoomContext();
    void ClearZoomStack();
    void ZoomBack();
    // The zoom tool's drag from pt1 to pt2 (window pixels): the second zoom
    // tool zooms out, a drag of at most 9 pixels zooms in one step, a wider
    // one zooms the dragged width to the window's (at most 4.0).
    void OnToolZoom(POINT pt1, POINT pt2) override;
    // Viewport synchronisation (command 10123): the presenter's view tells
    // the other views its viewport (10017); another view with 0 asks for
    // the presenter's (10310). A synchronised view repaints when the
    // viewport of its page arrives.
    void SyncViewport(long lParam);
    void OnSyncViewportNotify(const tagNS_SYNCVIEWPORT* pSyncViewport);
    int GetZoomStackSize() const { return int(m_zoomStack.size()); }
    // The view's own commands; 0 without a document or for a command not
    // its own.
    uint8_t HandleCommand(int nCmd, LPARAM lParam) override;
    // The screen the conversions use (the module display's default screen).
    static tagDvScreenMetrics ScreenMetrics();

    // The presenter's laser pointer: a disc at a page position in twips,
    // kept in sight by sectors of a third of the page.
    void SetLaserPointerDocAndPage(DWORD dwDocID, DWORD dwPageID) override;
    // Moves the pointer to (lx, ly) twips and shows it, or hides it.
    void DrawLaserPointer(int lx, int ly, BOOL bDraw) override;
    // Draws the stored pointer again after a paint.
    void DrawLaserPointer();
    // The disc centred on window pixel (x, y), on the window and the frame.
    void ShowLaserPointer(int x, int y);
    // The 16 x 16 square around the pointer repainted from the snapshot.
    void HideLaserPointer();
    // Keeps window position (x, y) in sight: zooms out once when a sector
    // does not fit, else moves the origin to the pointer's sector.
    void PanLaserPointer(int x, int y);
    void InitSectorValue();
    bool IsLaserPointerShown() const;
    int GetLaserPointerX() const { return m_nLaserPointerX; }
    int GetLaserPointerY() const { return m_nLaserPointerY; }
    int GetSectorX() const { return m_nSectorX; }
    int GetSectorY() const { return m_nSectorY; }

    // Document notifications (CPDDoc::NotifyViews); 1 for a handled code.
    int OnDocNotify(WPARAM code, LPARAM data) override;
    void OnObjectDelete(tagNS_OBJDELETE* pParam) override;
    void GetObjectBound(CPDObject* pObject, tagPDRect* rc);
    void OnDocUpdated(int nPagePos);
    // The title of the shown page for the frame notice: a strdup'ed UTF-8
    // string the caller frees, or null.
    char* GetViewPageTitle();
    // Whether the page's drawing shows the shared screen.
    int IsSvsScreen() const { return m_bSVSScreen; }
    const tagPDRect16& GetClipRect() const { return m_ClipRect; }
    CGraphicContext* GetScreenGC() const override { return m_pScreenGC; }
    // The window context's handle (0 before the window is made).
    HDC GetScreenDC() const override { return m_hScreenDC; }
    void SetSwitchPage(int bSwitch) override { m_bIsSwitchPage = bSwitch; }

    int GetDrawWidth() const { return m_drawWidth; }
    int GetDrawHeight() const { return m_drawHeight; }
    bool IsRealPaintDue() const { return m_bHaveRealPaint != 0; }
    bool IsRealPaintDeferred() const { return m_bStartZoomTimer != 0; }
    // Full paints run so far.
    unsigned GetRealPaintCount() const { return m_nRealPaints; }

private:
    CPDDocument* Doc() const { return GetMasterDocument(); }
    bool IsCurrentView() const;
    void StopAndDelete(CXPDTimer*& pTimer, unsigned long dwID);
    void FillWhite(Drawable d, int x, int y, int nWidth, int nHeight);
    void PageImageSize(CPDWbPage* pPage, int& pageW, int& pageH) const;
    // The page of the document at its view position, in twips, turned.
    void PageTwips(CPDDocument* pDoc, uint32_t& nW, uint32_t& nH) const;
    bool ClampOrigin();
    void SaveZoom();

    CDvWbViewContext m_drawContext{this};
    DWORD m_dwTextDocID = 0;
    DWORD m_dwTextPageID = 0;
    // Not read.
    BOOL m_bSendLaserPointer = 0;
    uint32_t m_hPreviousBitmap = 0;
    // The page whose animation runs here (compared, dereferenced only
    // while it is the focus page) and the timeline's working background.
    CPDWbPage* m_pAnimPage = nullptr;
    uint32_t m_hAnimWorkingBackground = 0;
    // The page views alive, linked through their own field.
    static CDvWbView* s_pFirstLiveView;
    CDvWbView* m_pNextLiveView = nullptr;
    unsigned long m_pixel = 0;
    int m_drawWidth = 0;
    int m_drawHeight = 0;
    int m_bHaveRealPaint = 1;
    int m_bStartZoomTimer = 0;
    uint32_t m_hMediaBmp = 0;
    int m_bIsSwitchPage = 0;
    int m_bSVSScreen = 0;
    CXPDTimer* m_pLaserTimer = nullptr;
    CXPDTimer* m_pXpAnimationTimer = nullptr;
    CXPDTimer* m_pAnimationTimer = nullptr;
    CXPDTimer* m_pCursorTimer = nullptr;
    CXPDTimer* m_pZoomTimer = nullptr;
    CGraphicContext* m_pScreenGC = nullptr;
    // An expose picture: never made here; freed with the view when set.
    Pixmap m_exposeBitmap = 0;
    CDvDrawingMgr* m_pDrawingMgr = nullptr;
    HDC m_hScreenDC = 0;
    RECT m_rect = {0, 0, 0, 0};
    tagPDRect16 m_ClipRect = {0, 0, 0, 0};
    unsigned m_nRealPaints = 0;
    std::vector<CDvZoomContext*> m_zoomStack;
    int m_nSectorX = -1;
    int m_nSectorY = -1;
    int m_nLPCurrentX = -1;
    int m_nLPCurrentY = -1;
    DWORD m_dwLPDocID = 0;
    DWORD m_dwLPPageID = 0;
    int m_nLaserPointerX = -1;
    int m_nLaserPointerY = -1;
};
