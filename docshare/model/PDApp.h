// What the layers below the viewer ask of the application: what the drawing
// layer asks (IPDDrawApp: the zoom, the page view's window, client area and
// view origin, the annotation font, the shown document's objects by id,
// which this interface looks up in GetActiveDoc()), and the document it
// shows, its page view (the drawing contexts, snapshots and annotations it
// forwards to the view), the page changes and commands a document hands
// over, the settings documents, texts and fonts read, and the makers of the
// animation engine's objects. The viewer's
// application (CDvApp) implements it and hands itself to every document it
// makes: documents, their pages, shapes, timelines and renderers ask the
// document (CPDDocument::GetApp). Programs without a viewer have none, and
// every caller holds to that.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/PDDrawApp.h"
#include "docshare/model/PDCommands.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDDoc;
class CPDDocument;
class CPDView;
class IPDObjectMakers;
struct tagPDPresentation;
class IPDPangoText;
class PDGdipLib;

// What command PD_CMD_LAYOUT_PAGE of a document to the application
// carries: a page of the document is laid out anew.
struct tagNS_LAYOUTPAGE {
    DWORD dwDocID;
    int32_t lFitToWindow;
};

class IPDApp : public IPDDrawApp {
public:
    ~IPDApp() override = default;

    // The document the page view shows; null for none.
    virtual CPDDocument* GetActiveDoc() const = 0;
    // Looked up in that document (PDApp.cpp).
    CPDIDObject* GetActiveDocObject(DWORD dwObjectID) const final;
    // The page view; null before the module made one.
    virtual CPDView* GetWbView() const = 0;

    // Graphic contexts and snapshots of the page view for a view a document
    // gave (a CPDView); 0, and nothing done, for another kind of view. A
    // context is passed by the address of the variable that holds it;
    // nothing is done for a null address.
    virtual HDC CreateGC(void* pView) = 0;
    virtual HDC CreateMemoryGC(void* pView) = 0;
    virtual void ReleaseGC(void* pView, HDC* pGC) = 0;
    virtual void PrepareGC(void* pView, HDC* pGC) = 0;
    // The focus page rendered into a new pixmap (the caller owns it).
    virtual uint32_t CreateSnapShot(void* pView) = 0;
    virtual void DrawAnnotation(void* pView, HDC* pGC) = 0;
    virtual void PaintOutsidePageBackground(void* pView, HDC* pGC) = 0;

    // The application's built-in information document.
    virtual bool IsInfoDoc(CPDDoc* pDoc) = 0;
    virtual bool IsSlideSort() = 0;
    // The fit mode of the shown document's view.
    virtual int GetFit() const = 0;
    virtual void SetFit(int nFit) = 0;
    virtual bool IsBackgroundMode() const = 0;
    virtual bool IsOnlineWorkMode() const = 0;
    virtual bool IsPanelist() const = 0;
    // Whether the application replays a recording (its recorder is in
    // playing mode).
    virtual bool IsRvnPlayingMode() const = 0;

    // A command of a document (page layout, fit mode, page data arrived,
    // application type); true when taken.
    virtual uint8_t OnCommand(int nCmd, LPARAM lParam) = 0;
    // Restarts the advance countdown when the document is the advancing one.
    virtual void AdjustAdvanceRemaining(CPDDocument* pDoc, uint32_t nRemaining) = 0;
    // Page changes a page asks for its document (nPage -1: the last page);
    // 0 without a document.
    virtual int AsyncNextPage(CPDDoc* pDoc) = 0;
    virtual int AsyncPreviousPage(CPDDoc* pDoc) = 0;
    virtual int AsyncSwitchPage(CPDDoc* pDoc, int nPage) = 0;
    virtual int AsyncSwitchDoc(int nDoc, int nPage) = 0;
    virtual int AsyncEndShow(CPDDoc* pDoc) = 0;
    // Announces a document's pages later, one at a time.
    virtual void AddNewDocPageByTimer(int nFirst, DWORD nPageCount, DWORD dwDocID) = 0;

    // The drawing-library loader, null when none was made.
    virtual PDGdipLib* GetGdipLib() const = 0;
    // The text layout of the drawing library; null when texts use X core
    // fonts.
    virtual IPDPangoText* GetPangoText() const = 0;
    // The animation engine's makers of objects and effect timelines
    // (PDObjectMakers.h) for the documents the application makes; null
    // without the engine.
    virtual IPDObjectMakers* GetObjectMakers() const = 0;
    // The presentation renderer, its slide transitions and the GDI
    // emulation's text and table drawers (PDPPTRender.h) the documents draw
    // with; null: nothing drawn.
    virtual const tagPDPresentation* GetPresentation() const = 0;
    // Whether a document's type text names one of the newer PowerPoint
    // kinds, which a loaded document shows as a presentation.
    virtual bool IsPowerPoint2007File(const wchar_t* lpszType) const = 0;
};

// The application the drawing context behind hDC draws for as the model
// sees it (DvGetDrawApp): null without one or for an application that
// answers only the drawing layer. Drawing code with no document to ask
// (annotations, pointers, text runs without their page) reads it.
inline IPDApp* PDAppOf(HDC hDC)
{
    return dynamic_cast<IPDApp*>(DvGetDrawApp(hDC));
}
