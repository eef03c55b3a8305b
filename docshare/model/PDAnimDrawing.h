// How the frames of an animated page draw a shape group: the group without
// the parts that animate (the background of the frames), one animated part
// in its current state, or the whole group in its original state. A group
// object of the page offers it next to its page and target interfaces; the
// timeline draws a group that does not as it stands.
#pragma once

#include "docshare/object/PDObject.h"
#include "docshare/model/PDText.h"

#include <cstdint>
#include <vector>

class CPDWbPage;

class IPDAnimDrawing {
public:
    virtual ~IPDAnimDrawing() = default;
    // With bForceShow the whole group in its original state; otherwise the
    // target in its current state, through its mask, opacity and skew
    // unless bCrudeShow.
    virtual void DrawXP(PDGraphicContext* pGC, uint8_t bForceShow, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                        CPDWbPage* pPage) = 0;
    // The group without the parts the target or any of the list animates.
    virtual void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                        const std::vector<PDAnimObject*>& aAnimObjects, CPDWbPage* pPage) = 0;
    // A shape of the group is filled with some transparency: it is drawn
    // again with every frame above an animated part.
    virtual bool HasTransparencyFill() const = 0;
    // The whole group's current drawing rectangle (twips).
    virtual PDRect GetCurDrawingRectXP(uint8_t bWithSkew) = 0;
};

// A page object drawn for the frames: through its IPDAnimDrawing, or, for
// a group that cannot leave parts out, whole as it stands (and not at all
// as static drawing while the list animates any of it).
void PDDrawGroupXP(CPDIDObject* pGroup, PDGraphicContext* pGC, uint8_t bForceShow, uint8_t bCrudeShow,
                   PDAnimObject* pAnimObject, CPDWbPage* pPage);
void PDDrawGroupStaticXP(CPDIDObject* pGroup, PDGraphicContext* pGC, uint8_t bCrudeShow,
                         const std::vector<PDAnimObject*>& aAnimObjects, CPDWbPage* pPage);
bool PDGroupHasTransparencyFill(CPDIDObject* pGroup);
