// The viewer application as the drawing layer sees it: the active document,
// the default text settings, the whiteboard view with its X window and view
// origin, and the annotation palette object.
#pragma once

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDDocument.h"

#include <X11/Xlib.h>

class CDvPalette {
public:
    CDvPalette() = default;
    virtual ~CDvPalette() = default;
};

class CDvWbView {
public:
    // The view origin of the master document in device pixels; 0 without one.
    long GetViewOrgX() const { return m_pMasterDoc ? TWIPToX(m_pMasterDoc->m_ZoomContext.m_nOrgX, 0) : 0; }
    long GetViewOrgY() const { return m_pMasterDoc ? TWIPToY(m_pMasterDoc->m_ZoomContext.m_nOrgY, 0) : 0; }

    Window m_hWnd = 0;
    CPDDocument* m_pMasterDoc = nullptr;
};

// Command 10138: a page of the document is laid out anew.
struct tagNS_LAYOUTPAGE {
    DWORD dwDocID;
    int32_t nFitMode;
};

class CDvApp {
public:
    virtual ~CDvApp() = default;

    CPDDocument* GetActiveDoc() const { return m_pActiveDoc; }
    CDvWbView* GetWbView() const { return m_pWbView; }

    // The application's built-in information document.
    virtual bool IsInfoDoc(CPDDoc* pDoc) { return pDoc != nullptr && pDoc == m_pInfoDoc; }
    // The slide sorter is never shown in this module.
    virtual bool IsSlideSort() { return false; }
    // The command entry the documents use (page layout, fit mode, page data
    // arrived, application type); the viewer handles them, the base takes
    // none.
    virtual bool OnCommand(int /*nCmd*/, LPARAM /*lParam*/) { return false; }
    virtual void SetFit(int nFit) { m_nFit = nFit; }

    // Graphic contexts and snapshots of the whiteboard view; 0 (and
    // nothing done) for another view.
    virtual HDC CreateGC(void* /*pView*/) { return 0; }
    virtual HDC CreateMemoryGC(void* /*pView*/) { return 0; }
    virtual void ReleaseGC(void* /*pView*/, HDC /*hGC*/) {}
    virtual void PrepareGC(void* /*pView*/, HDC /*hGC*/) {}
    // The page rendered into a new pixmap through the view.
    virtual uint32_t CreateSnapShot(void* /*pView*/) { return 0; }
    virtual void DrawAnnotation(void* /*pView*/, HDC /*hGC*/) {}
    virtual void PaintOutsidePageBackground(void* /*pView*/, HDC /*hGC*/) {}
    // Resets the advance countdown when the document is the advancing one.
    virtual void AdjustAdvanceRemaining(CPDDocument* /*pDoc*/, int32_t /*nRemaining*/) {}
    // Page changes posted to the application (next 10105, previous 10106,
    // a page 10201, the last page 10108); 0 without a document.
    virtual int AsyncNextPage(CPDDoc* pDoc) { return pDoc ? 1 : 0; }
    virtual int AsyncPreviousPage(CPDDoc* pDoc) { return pDoc ? 1 : 0; }
    virtual int AsyncSwitchPage(CPDDoc* pDoc, int /*nPage*/) { return pDoc ? 1 : 0; }
    virtual int AsyncSwitchDoc(int /*nDoc*/, int /*nPage*/) { return 0; }
    virtual int AsyncEndShow(CPDDoc* /*pDoc*/) { return 0; }
    int GetFit() const { return m_nFit; }
    bool IsBackgroundMode() const { return m_bBackgroundMode != 0; }

    CPDDoc* m_pInfoDoc = nullptr;
    int m_nFit = 0;
    uint8_t m_bBackgroundMode = 0;

    CPDDocument* m_pActiveDoc = nullptr;
    CDvWbView* m_pWbView = nullptr;
    // Text defaults of the viewer's core-font texts.
    int m_nDefaultTextSize = 12;
    int m_nDefaultTextWeight = 400;
    int m_nDefaultTextStyle = 0;
};

// The X layer's colour of a document colour.
inline tagTSColor PDColorToXWindowsColor(const tagPDColor& c) { return {c.red, c.green, c.blue}; }
