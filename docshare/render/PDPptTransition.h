// Slide transitions: the page's change from the old picture to the new one,
// composed in the working picture and handed to the page frame by frame.
// The renderer entry forwards IPDPPT::TransitSlide here.
#pragma once

#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDWbPage;

// The codes a random transition picks from.
constexpr int PD_TRANSITION_RANDOM_COUNT = 53;
extern const uint16_t aTransitionEntryEffect[PD_TRANSITION_RANDOM_COUNT];

// Frame flags the page reads: show, show and put the old picture back,
// show and finish, finish without showing.
constexpr uint32_t PD_TRANSIT_SHOW = 0;
constexpr uint32_t PD_TRANSIT_RESTORE = 1;
constexpr uint32_t PD_TRANSIT_FINISH = 6;
constexpr uint32_t PD_TRANSIT_FINISH_HIDDEN = 14;

// Where the frames go: the page's step callback on the shipped path.
typedef int (*PFN_PDTransitShow)(void* pSink, PDRect* pRect, uint32_t uFlags);

// One transition to play. The contexts are in device pixels (mode 1); the
// new page's picture stands at (0, 0) of pCurrentPageGC.
struct tagPDTransitPlay {
    PDGraphicContext* pBackgroundGC;
    PDGraphicContext* pCurrentPageGC;
    // The screen's context, which the shaped reveals clip.
    PDGraphicContext hScreenGC;
    uint16_t nEntryEffect;
    uint8_t nTransitionSpeed;
    PDRect rcSlide;
    PFN_PDTransitShow pfnShow;
    void* pSink;
};

// Nominal duration in seconds: 0.9 for speed 1, 0.7 for 2, else 0.5.
float GetTimeProcess(int32_t nTransitionSpeed, uint16_t nEntryEffect);

// The code played for a page's code: a random one of the table for 513.
uint16_t PDResolveTransitionEffect(uint16_t nEntryEffect);

// Plays one transition to its end, blocking; 1 when it ran to the end, 0
// when the code is not played or a resource failed (then without the
// finishing frame). The frames the clock let through (each a step or a
// catch-up of several) go to *pFrames when given.
uint8_t PDPlayTransition(const tagPDTransitPlay& play, uint32_t* pFrames = nullptr);

// The transition functions one by one, on the working picture
// (pBackgroundGC) and the new page's picture (pCurrentPageGC, at (0, 0)),
// their frames shown through the page (none without one; the new page's
// bitmap handle is not used); 1 when it ran to the end, 0 when the code is
// not the function's own or a resource failed.
uint8_t TransitNone(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                    uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                    void* pView);
uint8_t TransitCut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                   uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                   void* pView);
uint8_t TransitCutThroughBlack(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                               uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                               void* pView);
uint8_t TransitBlinds(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                      uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                      void* pView);
uint8_t TransitCheckerboard(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                            uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                            void* pView);
uint8_t TransitCover(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                     uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                     void* pView);
uint8_t TransitDissolve(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                        uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                        void* pView);
uint8_t TransitFade(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                    uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                    void* pView);
uint8_t TransitUnCover(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                       uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                       void* pView);
uint8_t TransitRandomBars(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                          uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                          void* pView);
uint8_t TransitStrips(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                      uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                      void* pView);
uint8_t TransitWipe(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                    uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                    void* pView);
uint8_t TransitBox(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                   uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                   void* pView);
uint8_t TransitSplit(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                     uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                     void* pView);
uint8_t TransitCircleOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                         uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                         void* pView);
uint8_t TransitDiamondOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                          uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                          void* pView);
uint8_t TransitCombOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                       uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                       void* pView);
uint8_t TransitNewsFlash(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                         uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                         void* pView);
uint8_t TransitPlusOut(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                       uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                       void* pView);
uint8_t TransitWedge(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                     uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                     void* pView);
uint8_t TransitWheel1Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView);
uint8_t TransitWheel2Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView);
uint8_t TransitWheel3Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView);
uint8_t TransitWheel4Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView);
uint8_t TransitWheel8Spoke(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long,
                           uint16_t nEntryEffect, uint8_t nTransitionSpeed, PDRect* pSlideRect, CPDWbPage* pPage,
                           void* pView);

// The page's transition from the snapshot selected into pBackgroundGC to
// the picture in pCurrentPageGC; 0 when a handle or the page is missing,
// else 1 once played.
uint8_t TransitSlide(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC, unsigned long hCurrentPageBitmap,
                     CPDWbPage* pCurPage, void* pView);

// The wedge's and the wheel's circle about (cx, cy) of radius R: the
// centre, 361 points a degree apart clockwise from straight up (the last
// repeating the first), the first again and 30 copies of the centre.
constexpr int PD_TRANSITION_CIRCLE_POINTS = 393;
void PDTransitionCircleTable(int32_t cx, int32_t cy, int32_t R, PDPoint* pPoints);

// A unit of the count not drawn yet, drawn at random from the page's
// random source (PDRandom: TransitSlide seeds it from the page) and marked
// in the flags (a byte per unit); -1 when all are.
int64_t PDPickUndrawn(uint8_t* pFlags, uint32_t nCount);

// How the transitions wait for their next step: a sleep of that many
// milliseconds unless replaced (null restores it), so tests can move a
// replaced tick source instead.
typedef void (*PFN_PDTransitWait)(uint32_t nMilliseconds);
void PDSetTransitionWait(PFN_PDTransitWait pfn);
