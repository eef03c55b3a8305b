// Drawing page objects for the frames of a slide animation, with or
// without the group's animated drawing.
#include "docshare/model/PDAnimDrawing.h"
#include "docshare/model/PDPageShapeGroup.h"

// The run-time type of the group picks the path: IPDAnimDrawing is tried first, then
// IPDPageShapeGroup as the plain fallback. A null group, or one with neither interface, draws
// nothing and reports no transparency.
void PDDrawGroupXP(CPDIDObject* pGroup, PDGraphicContext* pGC, uint8_t bForceShow, uint8_t bCrudeShow,
                   PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    if (auto* d = dynamic_cast<IPDAnimDrawing*>(pGroup))
        d->DrawXP(pGC, bForceShow, bCrudeShow, pAnimObject, pPage);
    else if (auto* g = dynamic_cast<IPDPageShapeGroup*>(pGroup))
        g->Draw(pGC, bForceShow, pPage);
}

void PDDrawGroupStaticXP(CPDIDObject* pGroup, PDGraphicContext* pGC, uint8_t bCrudeShow,
                         const std::vector<PDAnimObject*>& aAnimObjects, CPDWbPage* pPage)
{
    if (auto* d = dynamic_cast<IPDAnimDrawing*>(pGroup)) {
        d->DrawXP(pGC, bCrudeShow, nullptr, aAnimObjects, pPage);
        return;
    }
    // The plain Draw takes no list of animated objects, so a single entry naming this group holds
    // back the whole group.
    for (const PDAnimObject* p : aAnimObjects) {
        // Raw addresses are compared: a pointer to another base of the same object may differ and
        // then not match.
        if (p && p->pShapeGroup == static_cast<void*>(pGroup))
            return;
    }
    if (auto* g = dynamic_cast<IPDPageShapeGroup*>(pGroup))
        g->Draw(pGC, 0, pPage);
}

bool PDGroupHasTransparencyFill(CPDIDObject* pGroup)
{
    if (auto* d = dynamic_cast<IPDAnimDrawing*>(pGroup))
        return d->HasTransparencyFill();
    auto* g = dynamic_cast<IPDPageShapeGroup*>(pGroup);
    return g && g->HasTransparentSolidFill();
}
