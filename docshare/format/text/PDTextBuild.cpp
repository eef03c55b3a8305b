// Steps of a text box's build-up by outline level.
#include "docshare/format/text/PDTextBuild.h"

namespace {

// The paragraph at which the s-th head is met: forward, the first
// paragraph and every paragraph at level L or above; in reverse, from the
// last paragraph back, only those at level L or above. -1 when not met;
// *pHeads gets the heads counted.
long FindHead(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s, DWORD* pHeads)
{
    const long n = static_cast<long>(levels.size());
    const uint8_t L = anim.TextLevelEffect;
    DWORD nHeads = 0;
    for (long v = 0; v < n; ++v) {
        const long i = anim.AnimateTextInReverse ? n - 1 - v : v;
        const bool bHead = levels[i] <= L || (!anim.AnimateTextInReverse && i == 0);
        if (bHead && ++nHeads == s) {
            *pHeads = nHeads;
            return i;
        }
    }
    *pHeads = nHeads;
    return -1;
}

// The last paragraph of the group that starts at p.
long GroupEnd(const std::vector<uint8_t>& levels, uint8_t L, long p)
{
    const long n = static_cast<long>(levels.size());
    for (long i = p + 1; i < n; ++i)
        if (levels[i] <= L)
            return i - 1;
    return n - 1;
}

}  // namespace

bool PDBuildsByLevel(const tagPDTextAnimation& anim)
{
    return anim.TextLevelEffect >= 1 && anim.TextLevelEffect <= 5;
}

DWORD PDTextStep(DWORD nGroupStep, const tagPDTextAnimation& anim, bool bFrameVisible)
{
    if (anim.AnimateBackground && bFrameVisible)
        return nGroupStep ? nGroupStep - 1 : 0;
    return nGroupStep;
}

DWORD PDTextAnimatingSteps(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim)
{
    if (!PDBuildsByLevel(anim))
        return 1;
    if (levels.empty())
        return 0;
    tagPDTextAnimation forward = anim;
    forward.AnimateTextInReverse = 0;
    DWORD nHeads = 0;
    FindHead(levels, forward, 0, &nHeads);
    return nHeads ? nHeads : 1;
}

long PDTextStepStart(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s)
{
    if (s == 0)
        return kPDNoTextStep;
    if (!PDBuildsByLevel(anim))
        return 0;
    if (levels.empty())
        return kPDNoTextStep;
    DWORD nHeads = 0;
    const long p = FindHead(levels, anim, s, &nHeads);
    return p < 0 ? 0 : p;
}

long PDTextStepEnd(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s)
{
    if (s == 0)
        return kPDNoTextStep;
    const long nLast = static_cast<long>(levels.size()) - 1;
    if (!PDBuildsByLevel(anim))
        return nLast;
    if (levels.empty())
        return kPDNoTextStep;
    DWORD nHeads = 0;
    const long p = FindHead(levels, anim, s, &nHeads);
    return p < 0 ? nLast : GroupEnd(levels, anim.TextLevelEffect, p);
}

bool PDTextStepParagraphs(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s,
                          std::vector<DWORD>& out)
{
    if (s == 0 || s > levels.size())
        return false;
    out.clear();
    DWORD nHeads = 0;
    long p = -1, nEnd = static_cast<long>(levels.size()) - 1;
    if (PDBuildsByLevel(anim)) {
        p = FindHead(levels, anim, s, &nHeads);
        if (p < 0 && nHeads)
            return false;
        if (p >= 0)
            nEnd = GroupEnd(levels, anim.TextLevelEffect, p);
    }
    for (long i = p < 0 ? 0 : p; i <= nEnd; ++i)
        out.push_back(static_cast<DWORD>(i));
    return true;
}

long PDCurrentUnitIndex(DWORD nChildStep, const tagPDTextAnimation& anim, bool bFrameVisible)
{
    long k = static_cast<long>(nChildStep) - 1;
    if (anim.AnimateBackground && bFrameVisible && anim.TextLevelEffect == 16)
        --k;
    return k;
}

long PDCurAnimUnitIndex(DWORD nChildStep, DWORD nGroupStep, const tagPDTextAnimation& anim, bool bFrameVisible)
{
    long k = static_cast<long>(nChildStep) - 1;
    if (anim.AnimateBackground && bFrameVisible) {
        if (anim.TextLevelEffect == 16)
            --k;
        else if (nGroupStep == 1)
            return kPDNoTextStep;
    }
    return k;
}

bool PDFindRunningUnit(const std::vector<DWORD>& counts, long k, size_t* pParagraph, DWORD* pUnit)
{
    if (k < 0)
        return false;
    uint64_t nBefore = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (static_cast<uint64_t>(k) < nBefore + counts[i]) {
            *pParagraph = i;
            *pUnit = static_cast<DWORD>(static_cast<uint64_t>(k) - nBefore);
            return true;
        }
        nBefore += counts[i];
    }
    return false;
}
