// The viewer application's drawing-library start-up on a private Xvfb: the
// loader is made once and reaches the shipped library; an 8-bit screen
// with the "RENDER" extension (as Xvfb has) still gets one.
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/viewer/tests/DvX11Fixture.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/viewer/DvTextTool.h"
#include "platform/trvbase/TRVGtkLeaks.h"

namespace {

void ExpectOneLoader(CDvApp& app)
{
    EXPECT_EQ(nullptr, app.GetGdipLib());
    app.LoadGDIPLUS();
    PDGdipLib* pLib = app.GetGdipLib();
    ASSERT_NE(nullptr, pLib);
    EXPECT_NE(nullptr, pLib->GetHandle()) << "the shipped libgdiplus.so did not load";
    EXPECT_EQ(1u, pLib->m_uFlag);
    app.LoadGDIPLUS();
    EXPECT_EQ(pLib, app.GetGdipLib()) << "a second call keeps the one loader";
    // The text tool makes a layout of its own when the library gives one.
    CDvTextTool tool;
    EXPECT_NE(app.GetPangoText(), nullptr);
    EXPECT_EQ(tool.HasPango(), app.GetPangoText() != nullptr);
    if (tool.HasPango()) {
        EXPECT_NE(static_cast<IPDPangoText*>(tool.m_pPango), app.GetPangoText());
    }
}

class DvAppGdiplus24 : public DvX11Fixture24 {};
class DvAppGdiplus8 : public DvX11Fixture8 {};

TEST_F(DvAppGdiplus24, LoadsTheDrawingLibraryOnce)
{
    ExpectOneLoader(m_app);
}

// The start puts the module's X error handler in and shows the information
// document, whatever was shown before; the clean-up gives the earlier
// handler back.
TEST_F(DvAppGdiplus24, StartTakesTheXErrorsAndCleanupGivesThemBack)
{
    auto* pfnBefore = XSetErrorHandler(nullptr);
    XSetErrorHandler(pfnBefore);
    ASSERT_NE(m_app.m_pInfoDoc, m_app.GetActiveDoc());
    EXPECT_EQ(1, m_app.Initialize());
    EXPECT_EQ(m_app.m_pInfoDoc, m_app.GetActiveDoc());
    auto* pfnModule = XSetErrorHandler(nullptr);
    XSetErrorHandler(pfnModule);
    EXPECT_NE(pfnBefore, pfnModule);
    m_app.Cleanup();
    EXPECT_EQ(pfnBefore, XSetErrorHandler(pfnBefore));
}

TEST_F(DvAppGdiplus8, EightBitScreenWithRenderStillLoads)
{
    int nOpcode = 0, nEvent = 0, nError = 0;
    ASSERT_TRUE(XQueryExtension(m_dpy, "RENDER", &nOpcode, &nEvent, &nError));
    ExpectOneLoader(m_app);
}

}  // namespace
