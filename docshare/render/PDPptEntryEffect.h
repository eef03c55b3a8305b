// Legacy entry effects of shape groups: the group drawn into the page's
// working picture and revealed, frame by frame, through the page's
// animation-step callback. The renderer entry forwards
// IPDPPT::AnimateShapeGroup here.
#pragma once

#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDShapeGroup;
class CPDWbPage;

// Frame flags the page reads: show; show and end the child step; end
// without showing.
constexpr uint32_t PD_EFFECT_SHOW = 16;
constexpr uint32_t PD_EFFECT_END = 22;
constexpr uint32_t PD_EFFECT_END_HIDDEN = 30;

// Where an effect draws and shows: the group, the page and the X
// connection on the shipped path.
class IPDEffectSink {
public:
    virtual ~IPDEffectSink() = default;
    // The group in its current state into the working picture.
    virtual void DrawGroup() = 0;
    // The groups above it that overlap the rectangle (page units).
    virtual void DrawHigherGroups(PDRect rc) = 0;
    virtual void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t uFlags) = 0;
    // The end of a frame: the X connection flushed.
    virtual void EndFrame() = 0;
    // The group hidden again (flash once).
    virtual void HideGroup() = 0;
    // The motion effects move the group's shapes: the group (null where
    // there is none to move), the page's snapshot put back into a
    // rectangle of the working picture (flag bit 1), and the group's box
    // as placed now.
    virtual CPDShapeGroup* MovableGroup() { return nullptr; }
    virtual void RebuildBackground(PDRect, uint32_t) {}
    virtual PDRect PlacedBounds() { return {}; }
};

// The saved geometry of a group during a motion effect; the arrays
// (PDAllocMem) belong to it until RestoreShapeGroupLocation.
struct tagShapeGroupLocation {
    uint8_t nShapeNum;
    PDPoint struShapeGroupPosition;
    PDSize struShapeGroupSize;
    PDPoint* pShapePosition;
    PDSize* pShapeSize;
};
typedef tagShapeGroupLocation PDShapeGroupLocation;

// 1 when saved; 0 (holding nothing) when the arrays cannot be had.
uint8_t SaveShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc);
// Puts the saved geometry back and frees the arrays; 1.
uint8_t RestoreShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc);
// Moves by the offsets and scales by the factors about the anchor (1 to 9
// clockwise from the top left, then the centre; 10 the reference point),
// relative to the saved geometry, as the group's current step animates it.
void ResetShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t nXOffset, int32_t nYOffset,
                             float fXFactor, float fYFactor, uint8_t bScaleDirect, uint8_t bTextAnimFlag,
                             PDPoint* pRefCentroid);
// Its three cases: the whole group moves and scales as one; each shape
// about its own anchor; the text only (the shapes back at their saved
// places). Nothing without a saved geometry.
void AdjustShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t nXOffset, int32_t nYOffset,
                              float fXFactor, float fYFactor, uint8_t bScaleDirect, uint8_t bTextAnimFlag,
                              PDPoint* pRefCentroid);
void AdjustShapeLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t nXOffset, int32_t nYOffset,
                         float fXFactor, float fYFactor, uint8_t bScaleDirect, PDPoint* pRefCentroid);
void AdjustTextLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, int32_t nXOffset, int32_t nYOffset,
                        float fXFactor, float fYFactor, uint8_t bScaleDirect, uint8_t bTextAnimFlag,
                        PDPoint* pRefCentroid);
// Places the group at a new position and/or size (null: unchanged).
void ResetShapeGroupLocation(CPDShapeGroup* pGroup, PDShapeGroupLocation* pLoc, PDPoint* pNewSGPos,
                             PDSize* pNewSGSize);
// 300 page units wider on every side.
void AdjustDirtyRect(PDRect* prcDirtyRect);

// One effect to play: the group's display rectangle cut to 16 bits and the
// slide, in page units.
struct tagPDEffectPlay {
    // The working picture (the picture effects copy its pixels).
    PDGraphicContext* pGC;
    uint16_t nEntryEffect;
    uint32_t nChildSteps;
    PDPoint pos;
    PDSize size;
    PDRect16 slide;
};

// The effect functions one by one for the group on the working picture
// (pGC, in page units), shown through the page; 1 when played, 0 for a
// code not the function's own or a resource failure. Flash once, stretch
// and swivel leave the place they enlarged in *pDrawingPosition and
// *pDrawingSize.
uint8_t AnimateAppear(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect);
uint8_t AnimateBlinds(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect);
uint8_t AnimateCheckerboard(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                            PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                            PDRect16* pSlideRect);
uint8_t AnimateCover(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                     PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                     PDRect16* pSlideRect);
uint8_t AnimateDissolve(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                        PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                        PDRect16* pSlideRect);
uint8_t AnimateFade(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect);
uint8_t AnimateUnCover(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                       PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                       PDRect16* pSlideRect);
uint8_t AnimateRandomBars(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                          PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                          PDRect16* pSlideRect);
uint8_t AnimateStrips(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect);
uint8_t AnimateWipe(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect);
uint8_t AnimateBox(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                   PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                   PDRect16* pSlideRect);
uint8_t AnimateFly(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                   PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                   PDRect16* pSlideRect);
uint8_t AnimatePeek(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect);
uint8_t AnimateCrawl(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                     PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                     PDRect16* pSlideRect);
uint8_t AnimateZoom(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                    PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                    PDRect16* pSlideRect);
uint8_t AnimateStretch(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                       PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                       PDRect16* pSlideRect);
uint8_t AnimateSwivel(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect);
uint8_t AnimateSpiral(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                      PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                      PDRect16* pSlideRect);
uint8_t AnimateSplit(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                     PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                     PDRect16* pSlideRect);
uint8_t AnimateFlashOnce(CPDShapeGroup* pCPDShapeGroup, CPDWbPage* pPage, void* pView, uint16_t nEntryEffect,
                         PDGraphicContext* pGC, PDPoint* pDrawingPosition, PDSize* pDrawingSize,
                         PDRect16* pSlideRect);

// Plays the effect to its end; 1 when played, 0 for a code it does not
// play or a resource failure (then without the ending frame).
uint8_t PDPlayEntryEffect(const tagPDEffectPlay& play, IPDEffectSink& sink);

// The group's effect on the page, with the working picture in page units
// for the call; always 1.
uint8_t AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage,
                          void* pView);
