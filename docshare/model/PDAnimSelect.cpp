// Target selection: which parts of a shape group a target reaches.
#include "docshare/model/PDAnimSelect.h"

#include "docshare/model/PDShapeGroup.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <algorithm>


// Decides from a target's paragraph index whether it reaches the shapes, the text or both. Null
// and -1 reach both, -2 only shapes, -4 neither; other values, paragraph numbers included, reach
// text. The list forms ask the reverse: whether no entry claims the part.
bool CPDShapeGroup::IsAnimShape(const PDAnimObject* pAnimObject)
{
    return !pAnimObject || pAnimObject->nParagraphIndex == PD_ANIM_WHOLE_GROUP ||
           pAnimObject->nParagraphIndex == PD_ANIM_SHAPES_ONLY;
}

bool CPDShapeGroup::IsAnimText(const PDAnimObject* pAnimObject)
{
    return !pAnimObject ||
           (pAnimObject->nParagraphIndex != PD_ANIM_SHAPES_ONLY && pAnimObject->nParagraphIndex != PD_ANIM_NOTHING);
}

bool PDIsWholeGroup(const PDAnimObject* pAnimObject)
{
    return CPDShapeGroup::IsAnimShape(pAnimObject) && CPDShapeGroup::IsAnimText(pAnimObject);
}

namespace {

bool NoneClaims(const std::vector<PDAnimObject*>& aObjects, int32_t nPart)
{
    for (const PDAnimObject* p : aObjects) {
        // Null entries claim nothing here, unlike a null single target. A paragraph number such as
        // 0 does not claim the text as a whole.
        if (p && (p->nParagraphIndex == PD_ANIM_WHOLE_GROUP || p->nParagraphIndex == nPart))
            return false;
    }
    return true;
}

}  // namespace

bool CPDShapeGroup::IsAnimShape(const std::vector<PDAnimObject*>& aExcludeAnimObjects)
{
    return NoneClaims(aExcludeAnimObjects, PD_ANIM_SHAPES_ONLY);
}

bool CPDShapeGroup::IsAnimText(const std::vector<PDAnimObject*>& aExcludeAnimObjects)
{
    return NoneClaims(aExcludeAnimObjects, PD_ANIM_TEXT_ONLY);
}
