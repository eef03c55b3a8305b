// Fixture of the X11 drawing tests: a private Xvfb of the suite's depth
// (1280 x 1024 at 96 dots per inch), the module's X layer set up on it with
// an output window, and an application that answers what the drawing layer
// asks (the window, a view origin and zoom the tests set).
#pragma once

#include <gtest/gtest.h>

#include "docshare/gdi/tests/XServerIds.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PDDrawApp.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The page view as the drawing layer sees it: its window and that window's
// size, the view origin in pixels, the zoom and the annotation font (the
// viewer's defaults: 20 points, normal), and the shown document's objects
// that a test lends it.
class GdiDrawAppDouble : public IPDDrawApp {
public:
    double GetActiveDocZoom() const override { return m_dZoom; }
    Window GetWbViewWindow() const override { return m_win; }
    bool GetWbViewClientRect(RECT& rc) const override
    {
        if (!m_win)
            return false;
        rc = {0, 0, m_nWidth, m_nHeight};
        return true;
    }
    bool GetWbViewOrg(long& x, long& y) const override
    {
        if (!m_win)
            return false;
        x = m_nOrgX;
        y = m_nOrgY;
        return true;
    }
    tagPDRect GetWbViewDrawArea() const override { return m_rcDrawArea; }
    void GetAnnoFont(int& nSize, int& nWeight, int& nStyle) const override
    {
        nSize = 20;
        nWeight = 0;
        nStyle = 0;
    }
    CPDIDObject* GetActiveDocObject(DWORD dwObjectID) const override
    {
        const auto it = m_objects.find(dwObjectID);
        return it == m_objects.end() ? nullptr : it->second;
    }

    Window m_win = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    long m_nOrgX = 0;
    long m_nOrgY = 0;
    tagPDRect m_rcDrawArea = {0, 0, 0, 0};
    double m_dZoom = 1.0;
    std::map<DWORD, CPDIDObject*> m_objects;
};

template <int Depth>
class GdiX11FixtureT : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;
    static constexpr int kWindowWidth = 320;
    static constexpr int kWindowHeight = 240;

    static void SetUpTestSuite()
    {
        s_server.reset(new mvxtest::XvfbServer());
        if (!s_server->Start(Depth, kScreenWidth, kScreenHeight, 96))
            s_server.reset();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(mvxtest::XvfbServer::Available()) << "Xvfb is not installed";
        ASSERT_TRUE(s_server) << "Xvfb did not start";
        m_dpy = XOpenDisplay(s_server->Display().c_str());
        ASSERT_NE(nullptr, m_dpy);
        const int screen = DefaultScreen(m_dpy);
        m_win = XCreateSimpleWindow(m_dpy, RootWindow(m_dpy, screen), 0, 0, kWindowWidth, kWindowHeight, 0, 0,
                                    WhitePixel(m_dpy, screen));
        XMapWindow(m_dpy, m_win);
        XSync(m_dpy, False);
        XvInitialize(m_dpy, m_win);
        m_drawApp.m_win = m_win;
        m_drawApp.m_nWidth = kWindowWidth;
        m_drawApp.m_nHeight = kWindowHeight;
        m_pFixtureApp = &m_drawApp;
    }

    void TearDown() override
    {
        if (m_dpy) {
            XvUnInitialize(&stru_XvAsce);
            XDestroyWindow(m_dpy, m_win);
            XCloseDisplay(m_dpy);
        }
        g_pDvDisplay = nullptr;
        // Nothing of the closed display stays for later tests of the program.
        stru_XvAsce.dpyOutput = nullptr;
        stru_XvAsce.winOutput = 0;
        stru_XvAsce.gc = nullptr;
        m_dpy = nullptr;
    }

    // A memory context with a white pixmap of the size selected into it.
    HDC MemoryContext(int w, int h, Pixmap* pPixmap)
    {
        const HDC hdc = CreateCompatibleDC(0, m_pFixtureApp);
        const Pixmap px = XCreatePixmap(m_dpy, m_win, unsigned(w), unsigned(h), unsigned(stru_XvAsce.visualDepth));
        Fill(px, 0, 0, w, h, 0xFFFFFF);
        SelectObject(hdc, ULONG(px));
        *pPixmap = px;
        return hdc;
    }

    // The window context of the view: draws on the output window.
    HDC WindowContext(CGraphicContext& gc)
    {
        gc.m_struXvAsce = stru_XvAsce;
        gc.m_struXvAsce.gc = XCreateGC(m_dpy, m_win, 0, nullptr);
        gc.m_struXvAsce.nDrawableType = 0;
        gc.m_pDrawApp = m_pFixtureApp;
        return DvAttachGraphicContext(&gc);
    }

    void ReleaseWindowContext(HDC hdc, CGraphicContext& gc)
    {
        DvDetachGraphicContext(hdc);
        XFreeGC(m_dpy, gc.m_struXvAsce.gc);
        gc.m_struXvAsce.gc = nullptr;
    }

    void Fill(Drawable d, int x, int y, int w, int h, uint32_t rgb)
    {
        GC gc = XCreateGC(m_dpy, d, 0, nullptr);
        XSetForeground(m_dpy, gc, XGetColor(m_dpy, &stru_XvAsce.palDefault, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
        XFillRectangle(m_dpy, d, gc, x, y, unsigned(w), unsigned(h));
        XFreeGC(m_dpy, gc);
    }

    // Pixel values of a drawable's area, row by row.
    std::vector<uint32_t> Pixels(Drawable d, int x, int y, int w, int h)
    {
        XSync(m_dpy, False);
        XImage* img = XGetImage(m_dpy, d, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        std::vector<uint32_t> out;
        if (!img)
            return out;
        out.reserve(size_t(w) * size_t(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.push_back(uint32_t(XGetPixel(img, i, j)));
        XDestroyImage(img);
        return out;
    }

    uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) { return XGetColor(m_dpy, &stru_XvAsce.palDefault, r, g, b); }

    static std::unique_ptr<mvxtest::XvfbServer> s_server;
    Display* m_dpy = nullptr;
    Window m_win = 0;
    GdiDrawAppDouble m_drawApp;
    // The application the fixture's contexts draw for: the double, or the
    // one a fixture built on this one puts in its place.
    IPDDrawApp* m_pFixtureApp = nullptr;
};

template <int Depth>
std::unique_ptr<mvxtest::XvfbServer> GdiX11FixtureT<Depth>::s_server;

typedef GdiX11FixtureT<24> GdiX11Fixture24;
typedef GdiX11FixtureT<16> GdiX11Fixture16;
typedef GdiX11FixtureT<15> GdiX11Fixture15;
typedef GdiX11FixtureT<8> GdiX11Fixture8;

// Runs a shell command with Debian's tools first on the path; its exit
// status, output in *pOut.
inline int RunTool(const std::string& command, std::string* pOut)
{
    const std::string cmd = "PATH=/usr/bin:/bin:$PATH " + command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        pOut->append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a script of this folder with Debian's Python (which has numpy and
// cairo); its exit status, output in *pOut.
inline int RunPython(const std::string& script, const std::string& args, std::string* pOut)
{
    return RunTool("/usr/bin/python3 " + std::string(DOCSHARE_GDI_TEST_DIR) + "/" + script + " " + args, pOut);
}
