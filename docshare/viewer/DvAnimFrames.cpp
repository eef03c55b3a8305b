// Slide animations on the module's page view: the timeline composes its
// frames itself into the view's window; the frame timer is the page view's.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/viewer/DvWbView.h"

static_assert(DV_TIMER_ANIMATION == PD_ANIM_TIMER_ID, "the page view runs the timeline's frame timer");

namespace {

// The page view of the timeline's document, if it is the module's.
CDvWbPageView* PageViewOf(CPDTimeLine& oTimeLine)
{
    return dynamic_cast<CDvWbPageView*>(static_cast<CPDView*>(oTimeLine.GetDvWbView()));
}

class CDvAnimFrames final : public CPDAnimFramesDisplay {
public:
    uint32_t CreateTimer(CPDTimeLine& oTimeLine) override
    {
        CDvWbPageView* pView = PageViewOf(oTimeLine);
        return pView ? uint32_t(pView->CreateTimer(DV_TIMER_ANIMATION, PD_ANIM_TIMER_PERIOD, nullptr)) : 0;
    }
    void DestroyTimer(CPDTimeLine& oTimeLine) override
    {
        if (CDvWbPageView* pView = PageViewOf(oTimeLine))
            pView->DeleteTimer(DV_TIMER_ANIMATION);
    }
};

}  // namespace

void DvAnimStartUp()
{
    static CDvAnimFrames s_frames;
    PDAnimRegisterObjects();
    CPDTimeLine::SetAnimDisplay(&s_frames);
}
