// What the drawing layer asks of the application: the shown document's
// zoom and its objects by id, the page view's window, client area and view
// origin, and the annotation font. The model's application interface (IPDApp,
// docshare/model/PDApp.h) extends it. A drawing context carries the one it
// draws for (DvGetDrawApp); the module's (PDModuleDrawApp) stands for it
// where a context has none. Programs without a viewer have none, and every
// caller holds to that.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"

#include <X11/X.h>

class CPDIDObject;

class IPDDrawApp {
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
    // The annotation font: points, weight, italic when non-zero.
    virtual void GetAnnoFont(int& nSize, int& nWeight, int& nStyle) const = 0;
    // The object of the shown document with the id (as the bitmap a pattern
    // brush names); null without a document or such an object.
    virtual CPDIDObject* GetActiveDocObject(DWORD dwObjectID) const = 0;
};

// The module's drawing application: what drawing on a context its creator
// gave none (or on handle 0) asks. It stays process-wide because the
// module's C entry points (RVNNewInstance, docshare/playback/RvnDvEntry.cpp)
// make one viewer application for the module. Nothing names it where it
// converts: the annotations' hit tests and frames take the application of
// their document or context (PDAnnotDeviceX, PDDeviceExtent), the page's
// transition steps their document's, a pointer's turned label its
// context's. What still reaches it is DvGetDrawApp's fallback, for a
// context made with no application and no source that has one (a view or
// document without an application yet, and the contexts that test, bench
// and fuzz fixtures make with CreateCompatibleDC(0), whose double they set
// here), and CreateCompatibleDC's choice of the window for such a context.
// The viewer sets its own (DvSetApp, docshare/viewer/DvGlobals.h), a test
// its double; null before and after.
IPDDrawApp* PDModuleDrawApp();
void PDSetModuleDrawApp(IPDDrawApp* pApp);

// The application the context behind hDC draws for: the one its creator
// gave it, else the module's; null for neither.
IPDDrawApp* DvGetDrawApp(HDC hDC);
// Gives the context behind hDC the application it draws for; nothing for a
// handle that names no context.
void DvSetDrawApp(HDC hDC, IPDDrawApp* pApp);

// The shown document's zoom as the application gives it; 1 without an
// application.
inline double PDAppDocZoom(const IPDDrawApp* pApp)
{
    return pApp ? pApp->GetActiveDocZoom() : 1.0;
}

// The same of the application the context behind hDC draws for.
inline double PDActiveDocZoom(HDC hDC)
{
    return PDAppDocZoom(DvGetDrawApp(hDC));
}
