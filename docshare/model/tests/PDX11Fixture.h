// Fixture of the X11 tests that draw a document's pages: the drawing tests'
// private Xvfb and X layer (docshare/gdi/tests/GdiX11Fixture.h) with a
// document, a page view of it on the output window and an application that
// answers for that view, which the document and the fixture's contexts
// draw for (m_pFixtureApp); and the same with the shipped drawing library
// loaded (PDGdipX11Fixture). The application is by default one that
// answers as the viewer's does (PDViewAppDouble.h); the viewer's tests put
// its own application and page view in (docshare/viewer/tests/DvX11Fixture.h).
#pragma once

#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDGdipAppDouble.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "docshare/object/PDView.h"

#include <type_traits>

// A page view showing its document whatever the document's state.
class PDFixtureView : public CPDView {
public:
    PDFixtureView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
    using CPDView::m_pMasterDoc;
};

// The fixture's application: made without arguments, or from 0 (the
// viewer's, from its meeting type).
template <class App>
App PDMakeFixtureApp()
{
    if constexpr (std::is_default_constructible_v<App>)
        return App();
    else
        return App(0);
}

template <int Depth, class View = PDFixtureView, class App = PDGdipPageViewApp>
class PDX11FixtureT : public GdiX11FixtureT<Depth> {
protected:
    void SetUp() override
    {
        GdiX11FixtureT<Depth>::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        m_view.m_pMasterDoc = &m_doc;
        m_app.m_pActiveDoc = &m_doc;
        m_app.m_pWbView = &m_view;
        this->m_pFixtureApp = &m_app;
        m_doc.SetApp(&m_app);
    }

    CPDDocument m_doc;
    View m_view;
    App m_app = PDMakeFixtureApp<App>();
};

typedef PDX11FixtureT<24> PDX11Fixture24;
typedef PDX11FixtureT<16> PDX11Fixture16;
typedef PDX11FixtureT<15> PDX11Fixture15;
typedef PDX11FixtureT<8> PDX11Fixture8;
typedef GdipX11FixtureT<PDX11Fixture24> PDGdipX11Fixture;
