// Filter masks of a fixed shape: the whole object at once, a centred
// ellipse or diamond that grows or shrinks, and six blinds.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/anim/PDMaskBits.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kCut = 7;
constexpr uint16_t kAdd = 8;
constexpr uint16_t kBlindsHorizontal = 5;
constexpr uint16_t kBlindsVertical = 6;

} // namespace

uint8_t CPDFilterEffect::Pixelate(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                                  float)
{
    if (!PDMaskFits(nMaskWidth, pMaskBits, nLineBytes))
        return 0;
    std::memset(pMaskBits, 0xFF, size_t(nMaskHeight) * nLineBytes);
    return 1;
}

uint8_t CPDFilterEffect::Ellipse(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                                 float fPercent, bool bDiamond)
{
    const uint16_t nSubType = m_struRecord.SubType;
    if (nSubType != kCut && nSubType != kAdd)
        return 1;
    if (!PDMaskFits(nMaskWidth, pMaskBits, nLineBytes))
        return 0;
    const int32_t W = nMaskWidth, H = nMaskHeight;
    double q = fPercent;
    if (nSubType == kCut) {
        std::memset(pMaskBits, 0xFF, size_t(H) * nLineBytes);
        q = 1.0 - fPercent;
    }
    const int64_t A = PDRoundHalfAway(2.0 * W * q), B = PDRoundHalfAway(2.0 * H * q);
    const int32_t R = int32_t(std::max<int64_t>(0, std::min<int64_t>(B, H)));
    if (R == 0)
        return 1;
    std::vector<int32_t> aWidths;
    try {
        aWidths.assign(size_t(R), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    auto clamp = [W](int64_t n) { return int32_t(std::max<int64_t>(0, std::min<int64_t>(n, W))); };
    if (bDiamond) {
        const int64_t nStep = B != 0 ? int64_t(std::trunc(A * 256.0 / (B * 0.5))) : 0;
        int64_t nCurrent = A * 256;
        for (int32_t i = 0; i < R / 2; ++i) {
            const int32_t w = clamp(nCurrent >> 8);
            aWidths[size_t(R / 2 - 1 - i)] = aWidths[size_t(R / 2 - 1 + i)] = w;
            nCurrent -= nStep;
        }
    } else {
        const int64_t a = A / 2, b = B / 2;
        const float r = b != 0 ? float(a * a) / float(b * b) : 0.0f;
        for (int32_t i = 0; i < R / 2; ++i) {
            const double d = double(a * a) - double(r) * i * i;
            const int32_t w = clamp(PDRoundHalfAway(2.0 * std::sqrt(std::max(0.0, d))));
            aWidths[size_t(R / 2 - 1 - i)] = aWidths[size_t(R / 2 - 1 + i)] = w;
        }
    }
    aWidths[size_t(R - 1)] = aWidths[0];
    for (int32_t k = 0; k < R; ++k) {
        const int32_t x0 = (W - aWidths[size_t(k)]) / 2, x1 = x0 + aWidths[size_t(k)];
        if (x0 >= x1)
            continue;
        uint8_t* pRow = pMaskBits + size_t((H - R) / 2 + k) * nLineBytes;
        if (nSubType == kCut)
            PDMaskRun(pRow, uint32_t(x0), uint32_t(x1), false);
        else
            PDMaskRun(pRow, uint32_t(x0), uint32_t(x1));
    }
    return 1;
}

uint8_t CPDFilterEffect::Circle(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                                float fPercent)
{
    return Ellipse(nMaskWidth, nMaskHeight, pMaskBits, nLineBytes, fPercent, false);
}

uint8_t CPDFilterEffect::Diamond(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                                 float fPercent)
{
    return Ellipse(nMaskWidth, nMaskHeight, pMaskBits, nLineBytes, fPercent, true);
}

uint8_t CPDFilterEffect::Blinds(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                                float fPercent)
{
    const uint16_t nSubType = m_struRecord.SubType;
    if (nSubType != kBlindsHorizontal && nSubType != kBlindsVertical)
        return 1;
    const CPDEffect* pEffect = m_pCPDAnimationBehavior ? m_pCPDAnimationBehavior->GetPDEffect() : nullptr;
    if (!pEffect || !PDMaskFits(nMaskWidth, pMaskBits, nLineBytes))
        return 0;
    const bool bExit = pEffect->GetPDEffectStru().Exit != 0;
    const int32_t W = nMaskWidth, H = nMaskHeight;
    if (nSubType == kBlindsHorizontal) {
        const int32_t S = int32_t(std::trunc(H / 6.0));
        const int32_t n = std::max(0, std::min<int32_t>(PDRoundHalfAway(H / 6.0 * fPercent), S));
        for (int32_t j = 0; j < 6; ++j) {
            const int32_t nFirst = bExit ? j * S + S - n : j * S;
            for (int32_t y = nFirst; y < nFirst + n; ++y)
                std::memset(pMaskBits + size_t(y) * nLineBytes, 0xFF, nLineBytes);
        }
        return 1;
    }
    const int32_t S = PDRoundHalfAway(W / 6.0);
    const int32_t n = std::max(0, std::min<int32_t>(PDRoundHalfAway(W / 6.0 * fPercent), S));
    // The last strip may reach past the width into the row's padding; it
    // stops at the row's end.
    const uint32_t nRowBits = nLineBytes * 8;
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* pRow = pMaskBits + size_t(y) * nLineBytes;
        for (int32_t j = 5; j >= 0; --j) {
            const int32_t a = bExit ? (j + 1) * S - n : j * S;
            PDMaskRun(pRow, std::min<uint32_t>(uint32_t(a), nRowBits), std::min<uint32_t>(uint32_t(a + n), nRowBits));
        }
    }
    return 1;
}

// ---------------------------------------------------------------- backup

namespace {

constexpr uint16_t kFade = 8;

} // namespace

CPDFilterEffect::~CPDFilterEffect()
{
    FreeFillFlags();
    FreePreMaskBits();
}

void CPDFilterEffect::FreeFillFlags()
{
    PDFreeMem(m_pFillFlag);
    m_pFillFlag = nullptr;
    m_nFlagTotalNum = 0;
}

void CPDFilterEffect::FreePreMaskBits()
{
    PDFreeMem(m_pPreMaskBits);
    m_pPreMaskBits = nullptr;
}

void CPDFilterEffect::Backup(PDAnimObject* pAnimObject)
{
    if (m_bIsBackuped)
        return;
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return;
    if (m_struRecord.Type == kFade) {
        m_nPreMaskWidth = uint16_t(std::trunc(pTarget->GetOpacity(pAnimObject) * 1000.0 + 0.5));
    } else if (pTarget->GetAnimStatus(PD_ANIM_STATUS_MASK, pAnimObject)) {
        const PDDrawingMask mask = pTarget->GetDrawingMask(pAnimObject);
        m_nPreMaskWidth = mask.nMaskWidth;
        m_nPreMaskHeight = mask.nMaskHeight;
        FreePreMaskBits();
        const DWORD n = PDDrawingMaskBytes(mask.nMaskWidth, mask.nMaskHeight);
        if (mask.pMaskBits && n != 0) {
            m_pPreMaskBits = static_cast<uint8_t*>(PDAllocMem(n));
            if (m_pPreMaskBits)
                std::memcpy(m_pPreMaskBits, mask.pMaskBits, n);
        }
    }
    m_bIsBackuped = 1;
}

void CPDFilterEffect::Revert(PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return;
    // The random masks start their next run with no cell shown.
    FreeFillFlags();
    if (!m_bIsBackuped)
        return;
    if (m_struRecord.Type == kFade) {
        pTarget->ResetOpacity(m_nPreMaskWidth / 1000.0f, pAnimObject);
    } else {
        if (m_pPreMaskBits) {
            PDDrawingMask mask = pTarget->GetDrawingMask(pAnimObject);
            // The saved bits go back only into a mask of room for them.
            const DWORD nSaved = PDDrawingMaskBytes(m_nPreMaskWidth, m_nPreMaskHeight);
            if (mask.pMaskBits && PDDrawingMaskBytes(mask.nMaskWidth, mask.nMaskHeight) >= nSaved)
                std::memcpy(mask.pMaskBits, m_pPreMaskBits, nSaved);
            mask.nMaskWidth = m_nPreMaskWidth;
            mask.nMaskHeight = m_nPreMaskHeight;
            pTarget->SetDrawingMask(mask, pAnimObject);
            pTarget->SetAnimStatus(PD_ANIM_STATUS_MASK, 1, pAnimObject);
            FreePreMaskBits();
        } else {
            pTarget->UninitializeDrawingMask(pAnimObject);
            pTarget->SetAnimStatus(PD_ANIM_STATUS_MASK, 0, pAnimObject);
        }
        m_nPreMaskWidth = m_nPreMaskHeight = 0;
    }
    m_bIsBackuped = 0;
}
