// The presentation renderer as the model reaches it: the renderer installs
// its slide-transition player when it starts; without one no transition
// runs.
#pragma once

#include "docshare/model/PDObject.h"

#include <cstdint>

class CPDWbPage;

class IPDPPT {
public:
    // Plays the page's transition from the snapshot in the background
    // context to the new look, calling the page back once per frame; true
    // when it ran.
    typedef int (*PFN_TransitSlide)(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC,
                                    uint32_t hCurrentPageSnapShot, CPDWbPage* pPage, void* pView);

    static void SetTransitSlide(PFN_TransitSlide pfn) { s_pfTransitSlide = pfn; }
    static int TransitSlide(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC,
                            uint32_t hCurrentPageSnapShot, CPDWbPage* pPage, void* pView)
    {
        return s_pfTransitSlide ? s_pfTransitSlide(pBackgroundGC, pCurrentPageGC, hCurrentPageSnapShot, pPage, pView)
                                : 0;
    }

private:
    static inline PFN_TransitSlide s_pfTransitSlide = nullptr;
};
