// The drawing tests' fixture: the X fixture of depth 24 with the shipped
// drawing library loaded, held by the application the fixture's contexts
// draw for, and a white W x H pixmap selected into a memory device context.
#pragma once

#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/tests/PDAppDouble.h"

#include <cstdint>

template <int W, int H>
class PDPptPixmapFixture : public GdipX11Fixture {
protected:
    void SetUp() override
    {
        GdipX11Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_app.m_pLib = m_lib.get();
        m_pFixtureApp = &m_app;
        PDGlobal::SetApp(&m_app);
        m_hdc = MemoryContext(W, H, &m_px);
    }
    void TearDown() override
    {
        if (m_hdc) {
            DeleteDC(m_hdc);
            XFreePixmap(m_dpy, m_px);
        }
        PDGlobal::SetApp(nullptr);
        GdipX11Fixture::TearDown();
    }

    uint32_t At(int x, int y) { return Pixels(m_px, x, y, 1, 1).at(0); }

    struct LibraryApp : PDAppDouble {
        PDGdipLib* GetGdipLib() const override { return m_pLib; }
        PDGdipLib* m_pLib = nullptr;
    };
    LibraryApp m_app;
    HDC m_hdc = 0;
    Pixmap m_px = 0;
};
