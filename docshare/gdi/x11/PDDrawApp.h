// What the drawing layer asks of the application: the shown document's
// zoom and its objects by id, the page view's window, client area and view
// origin, and the annotation font. The model's application interface (IPDApp,
// docshare/model/PDApp.h) extends it. A drawing context carries the one it
// draws for (DvGetDrawApp), which its creator gives it, or a memory context
// takes from its source. The mapping and the blits of a context given none
// (or of no context) take the module's application (PDGlobal::GetApp, the
// viewer's; none in programs without a viewer), so a viewer's own contexts
// still draw for their viewer when two share one process.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDGlobal.h"

#include <X11/X.h>

class CPDIDObject;

class IPDDrawApp : public IPDAppObject {
public:
    virtual ~IPDDrawApp() = default;

    // The zoom of the document the page view shows; 1 without one.
    virtual double GetActiveDocZoom() const = 0;
    // The page view's window; 0 without a view or before it has a window.
    virtual Window GetWbViewWindow() const = 0;
    // The page view's client area in pixels (0, 0, width, height); false,
    // and rc untouched, without a view.
    virtual bool GetWbViewClientRect(RECT& rc) const = 0;
    // The view origin of the shown document in device pixels (0 when it
    // shows none); false, and x and y untouched, without a view.
    virtual bool GetWbViewOrg(long& x, long& y) const = 0;
    // The area of the page view being repainted, in device pixels
    // (annotation texts and pointer labels outside it are not drawn); empty
    // without a view.
    virtual tagPDRect GetWbViewDrawArea() const = 0;
    // The annotation font: points, weight, italic when non-zero.
    virtual void GetAnnoFont(int& nSize, int& nWeight, int& nStyle) const = 0;
    // The object of the shown document with the id (as the bitmap a pattern
    // brush names); null without a document or such an object.
    virtual CPDIDObject* GetActiveDocObject(DWORD dwObjectID) const = 0;
};

// The application the context behind hDC draws for: the one its creator
// gave it (or the source it was made from); null for none or for a handle
// that names no context.
IPDDrawApp* DvGetDrawApp(HDC hDC);
// Gives the context behind hDC the application it draws for; nothing for a
// handle that names no context.
void DvSetDrawApp(HDC hDC, IPDDrawApp* pApp);

// The application hDC's context draws for, else the module's application;
// null when neither is there.
IPDDrawApp* DvDrawAppOf(HDC hDC);

// The shown document's zoom as the application gives it; 1 without an
// application.
inline double PDAppDocZoom(const IPDDrawApp* pApp)
{
    return pApp ? pApp->GetActiveDocZoom() : 1.0;
}

// The zoom every conversion of a context takes: that of the module's
// application, whichever application the context was given.
inline double PDActiveDocZoom(HDC)
{
    return PDAppDocZoom(DvDrawAppOf(HDC(0)));
}
