// Slide animations on the module's page view: the timeline composes its
// frames itself into the view's window; the frame timer is the page view's.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvWbView.h"

static_assert(DV_TIMER_ANIMATION == PD_ANIM_TIMER_ID, "the page view runs the timeline's frame timer");

namespace {

// The view of a timeline's timer, if it is a page view still alive: a
// timeline that took its timer on a view without the view starting its page
// (an event played, a full-screen notice) keeps it after the view has gone.
CDvWbView* AsPageView(void* pView)
{
    return CDvWbView::LivePageView(pView);
}

class CDvAnimFrames final : public IPDAnimDisplay {
public:
    uint32_t CreateTimer(void* pView, uint32_t nIDEvent, uint32_t nElapse, void* pTimerFunc) override
    {
        CDvWbView* pPageView = AsPageView(pView);
        return pPageView ? uint32_t(pPageView->CreateTimer(nIDEvent, nElapse, pTimerFunc)) : 0;
    }
    uint32_t DeleteTimer(void* pView, uint32_t nIDEvent) override
    {
        CDvWbView* pPageView = AsPageView(pView);
        return pPageView ? uint32_t(pPageView->DeleteTimer(nIDEvent)) : 1;
    }
};

}  // namespace

IPDObjectMakers* DvAnimObjectMakers()
{
    static CDvAnimFrames s_frames;
    static CPDAnimObjectMakers s_makers(&s_frames);
    return &s_makers;
}

IPDObjectMakers* CDvApp::GetObjectMakers() const
{
    return DvAnimObjectMakers();
}

CDvWbView* CDvWbView::s_pFirstLiveView = nullptr;

CDvWbView* CDvWbView::LivePageView(const void* pView)
{
    for (CDvWbView* p = s_pFirstLiveView; p && pView; p = p->m_pNextLiveView) {
        if (static_cast<const CPDView*>(p) == pView)
            return p;
    }
    return nullptr;
}

void CDvWbView::StartPageAnimation(CPDWbPage* pPage, int nWidth, int nHeight)
{
    auto* pTimeLine = pPage ? dynamic_cast<CPDTimeLine*>(pPage->m_pCPDTimeLine) : nullptr;
    StopPageAnimation();
    if (!pTimeLine || !pPage->IsDocShowAnimation() || nWidth <= 0 || nHeight <= 0 || !g_pDvDisplay)
        return;
    // A page whose timeline came in its object tables plays it, whatever
    // its header's timeline flag says. Its real background is drawn at the
    // client rectangle.
    pPage->InvalidRealBackgroundBitmap();
    RECT rc = m_rect;
    DrawRealBackground(rc);
    if (const uint32_t hReal = pPage->GetRealBackgroundBitmap()) {
        // The timeline draws its frames over a copy: the page's picture
        // stays as drawn for the next rebuild.
        HDC hMem = CreateMemoryGC();
        if (DvGetGraphicContext(hMem))
            m_hAnimWorkingBackground = CloneBitmap(&hMem, hReal);
        DeleteDC(hMem);
    }
    if (!m_hAnimWorkingBackground) {
        pPage->InvalidRealBackgroundBitmap();
        return;
    }
    m_pAnimPage = pPage;
    pPage->InitializeAnimationXP();
    pTimeLine->SetBackgroundBitmap(m_hAnimWorkingBackground, 0);
    pTimeLine->RebuildWorkingBackground();
    pPage->StartTimer();
    // What the page's events did before it could show them (it was read
    // later, or read again) plays now, each as at its time.
    pPage->PlayAnimEvents();
}

void CDvWbView::AnimateForPicture()
{
    if (m_pXpAnimationTimer && m_pAnimPage && GetFocusPage() == m_pAnimPage)
        OnTimerTick(DV_TIMER_ANIMATION);
}

void CDvWbView::ReplayAnimation()
{
    CPDWbPage* pPage = GetFocusPage();
    if (!m_pXpAnimationTimer || !pPage || pPage != m_pAnimPage)
        return;
    pPage->RestartAnimationXP();
    pPage->PlayAnimEvents();
    OnTimerTick(DV_TIMER_ANIMATION);
}

namespace {

CDvWbView* PageViewOf(CDvApp* pApp)
{
    return pApp ? dynamic_cast<CDvWbView*>(pApp->GetWbView()) : nullptr;
}

}  // namespace

void DvAnimateForPicture(CDvApp* pApp)
{
    if (CDvWbView* pView = PageViewOf(pApp))
        pView->AnimateForPicture();
}

void DvReplayAnimation(CDvApp* pApp)
{
    if (CDvWbView* pView = PageViewOf(pApp))
        pView->ReplayAnimation();
}

void CDvWbView::StopPageAnimation()
{
    CPDDocument* pDoc = GetMasterDocument();
    // The page is reached only while the document still shows it; a page
    // already gone took its timeline and real background with it.
    CPDWbPage* pPage = m_pAnimPage && pDoc && pDoc->GetFocusPage() == m_pAnimPage ? m_pAnimPage : nullptr;
    if (auto* pTimeLine = pPage ? dynamic_cast<CPDTimeLine*>(pPage->m_pCPDTimeLine) : nullptr) {
        pTimeLine->DestroyTimer();
        pTimeLine->FinishAnimation();
        pTimeLine->SetBackgroundBitmap(0, 0);
    }
    if (pPage)
        pPage->InvalidRealBackgroundBitmap();
    if (m_hAnimWorkingBackground)
        DeleteGCObject(m_hAnimWorkingBackground);
    m_hAnimWorkingBackground = 0;
    m_pAnimPage = nullptr;
}
