// Target selection: which parts of a shape group a target reaches.
#include "docshare/model/PDAnimSelect.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <algorithm>


bool PDIsAnimShape(const PDAnimObject* pAnimObject)
{
    return !pAnimObject || pAnimObject->nParagraphIndex == PD_ANIM_WHOLE_GROUP ||
           pAnimObject->nParagraphIndex == PD_ANIM_SHAPES_ONLY;
}

bool PDIsAnimText(const PDAnimObject* pAnimObject)
{
    return !pAnimObject ||
           (pAnimObject->nParagraphIndex != PD_ANIM_SHAPES_ONLY && pAnimObject->nParagraphIndex != PD_ANIM_NOTHING);
}

namespace {

bool NoneClaims(const std::vector<PDAnimObject*>& aObjects, int32_t nPart)
{
    for (const PDAnimObject* p : aObjects) {
        if (p && (p->nParagraphIndex == PD_ANIM_WHOLE_GROUP || p->nParagraphIndex == nPart))
            return false;
    }
    return true;
}

}  // namespace

bool PDIsAnimShape(const std::vector<PDAnimObject*>& aExcludeAnimObjects)
{
    return NoneClaims(aExcludeAnimObjects, PD_ANIM_SHAPES_ONLY);
}

bool PDIsAnimText(const std::vector<PDAnimObject*>& aExcludeAnimObjects)
{
    return NoneClaims(aExcludeAnimObjects, PD_ANIM_TEXT_ONLY);
}
