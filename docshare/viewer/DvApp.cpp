// The viewer application's start-up of the drawing library (its text
// layout, and general shapes drawing their records through it) and of the
// presentation renderer.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/shapes/PDShapeFamily.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <new>
#include <string>

int IsPowerPoint2007File(const wchar_t* ext)
{
    if (!ext)
        return 0;
    std::string up;
    for (const wchar_t* p = ext; *p; ++p)
        up += char(*p < 128 ? std::toupper(int(*p)) : '?');
    if (!up.empty() && up[0] == '.')
        up.erase(0, 1);
    static const char* const kKinds[] = {"PPTX", "PPSX", "PPTM", "PPSM", "POTX"};
    return std::any_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return up == k; }) ? 1 : 0;
}

bool CDvApp::IsPowerPoint2007File(const wchar_t* lpszType) const
{
    return ::IsPowerPoint2007File(lpszType) != 0;
}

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
    if (!m_pGdipLib)
        return;
    // General shapes draw their drawing records through the library.
    m_presentation.pfTablesDrawer = &PDDrawTablesThroughRendering;
    PDGdipPango* pPango = m_pGdipLib->m_pPangoModule;
    if (pPango && pPango->m_pPangoLayout)
        m_pPangoText = pPango;
}

int CDvApp::Initialize()
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "CDvApp::Initialize 2008/5/27");
    // The compression, JPEG and image modules: pictures of JPEG pages and
    // compressed bitmaps draw only with them. Without one the application
    // works on and what needs it reports its own failure.
    PDSetPngBlit(&PDBlitArgb);
    if (InitImageEngine(nullptr) != 0)
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "InitImageEngine Fail");
    LoadIconv();
    LoadGDIPLUS();
    InitCryptoEngine();
    // Every viewer of the program draws autoshapes with the family's table.
    PDPptInstallShapeDrawers(PDShapeFamilyDrawers());
    // Text runs draw through the document's font space.
    m_presentation.pfTextDrawer = &DrawPDText;
    // The module's page view paints into the module's output window.
    if (m_pOwnWbView)
        m_pOwnWbView->InitView(stru_XvAsce.winOutput);
    // An X error of the module's drawing is traced, not the host's end.
    XInitialize();
    // The remote view is pumped from the idle timer.
    CreateTimers();
    // The presenter role (unchanged) and the information document active.
    SetPresenter(m_bPresenter);
    SetActiveDoc(m_pInfoDoc);
    return 1;
}
