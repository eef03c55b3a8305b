// Which parts of a shape group an animation target reaches; the state each
// part keeps is in PDAnimPartState.h.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnimPartState.h"
#include "docshare/model/PDText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Paragraph indexes of a target that name a part of the group rather than
// one paragraph.
constexpr int32_t PD_ANIM_WHOLE_GROUP = -1;
constexpr int32_t PD_ANIM_SHAPES_ONLY = -2;
constexpr int32_t PD_ANIM_TEXT_ONLY = -3;
constexpr int32_t PD_ANIM_NOTHING = -4;

// A value list (colours, font names, weights) as the target operations hand
// it out: PDAllocMem, freed by the caller; null with a count of 0 when empty
// or out of memory.
template <typename T>
T* PDAllocList(const std::vector<T>& aValues, uint32_t& nCount)
{
    nCount = 0;
    if (aValues.empty())
        return nullptr;
    auto* p = static_cast<T*>(PDAllocMem(static_cast<DWORD>(aValues.size() * sizeof(T))));
    if (!p)
        return nullptr;
    std::copy(aValues.begin(), aValues.end(), p);
    nCount = static_cast<uint32_t>(aValues.size());
    return p;
}

// Whether the whole group is the target (both parts selected: a null
// target or -1; the group's IsAnimShape and IsAnimText select the parts).
bool PDIsWholeGroup(const PDAnimObject* pAnimObject);
