// Fixture of the X11 tests that draw through the viewer: the model tests'
// page fixture (docshare/model/tests/PDX11Fixture.h) with the viewer's own
// application and page view in place of the doubles, the view on the output
// window, the application the module's viewer application (DvSetApp); and the same with the shipped drawing library loaded
// (DvGdipX11Fixture).
#pragma once

#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/viewer/DvApp.h"

template <int Depth>
class DvX11FixtureT : public PDX11FixtureT<Depth, CDvWbViewBase, CDvApp> {
protected:
    void SetUp() override
    {
        PDX11FixtureT<Depth, CDvWbViewBase, CDvApp>::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        // The viewer's application finds the page view's window through the view.
        this->m_view.m_hWnd = this->m_win;
        // The module's viewer application, as the viewer's code reaches it.
        DvSetApp(&this->m_app);
    }

    void TearDown() override
    {
        if (DvGetApp() == &this->m_app)
            DvSetApp(nullptr);
        PDX11FixtureT<Depth, CDvWbViewBase, CDvApp>::TearDown();
    }
};

typedef DvX11FixtureT<24> DvX11Fixture24;
typedef DvX11FixtureT<16> DvX11Fixture16;
typedef DvX11FixtureT<15> DvX11Fixture15;
typedef DvX11FixtureT<8> DvX11Fixture8;
typedef GdipX11FixtureT<DvX11Fixture24> DvGdipX11Fixture;
