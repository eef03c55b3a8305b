// Fixture of the X11 tests that draw through the viewer: the drawing tests'
// private Xvfb and X layer (docshare/gdi/tests/GdiX11Fixture.h) with a
// viewer application, its page view on the output window and a document,
// installed as the module's application; and the same with the shipped
// drawing library loaded (DvGdipX11Fixture).
#pragma once

#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/viewer/DvApp.h"

template <int Depth>
class DvX11FixtureT : public GdiX11FixtureT<Depth> {
protected:
    void SetUp() override
    {
        GdiX11FixtureT<Depth>::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        m_view.m_hWnd = this->m_win;
        m_view.m_pMasterDoc = &m_doc;
        m_app.m_pActiveDoc = &m_doc;
        m_app.m_pWbView = &m_view;
        PDGlobal::SetApp(&m_app);
    }

    CPDDocument m_doc;
    CDvWbView m_view;
    CDvApp m_app;
};

typedef DvX11FixtureT<24> DvX11Fixture24;
typedef DvX11FixtureT<16> DvX11Fixture16;
typedef DvX11FixtureT<15> DvX11Fixture15;
typedef DvX11FixtureT<8> DvX11Fixture8;
typedef GdipX11FixtureT<DvX11Fixture24> DvGdipX11Fixture;
