// The viewer application's start-up of the drawing library.
#include "docshare/viewer/DvApp.h"

#include "docshare/gdi/gdiplus/PDGdipLib.h"

#include <new>

void CDvApp::LoadGDIPLUS()
{
    if (m_pGdipLib)
        return;
    Display* dpy = g_pDvDisplay;
    if (dpy && DefaultDepth(dpy, DefaultScreen(dpy)) == 8) {
        int nOpcode = 0, nEvent = 0, nError = 0;
        if (!XQueryExtension(dpy, "RENDER", &nOpcode, &nEvent, &nError))
            return;
    }
    m_pGdipLib.reset(new (std::nothrow) PDGdipLib());
}
