// The per-part animation state and the reveal masks.
#include "docshare/model/PDAnimPartState.h"

#include "docshare/common/pdcommon/PDMem.h"

// Keeps an animated part's mask, opacity, skew and key colour. A mask record owns its bits from
// PDInitDrawingMask or PDTakeDrawingMask until PDFreeDrawingMask, which the part's destructor also
// calls. StoreOpacity and StoreSkew update the status bits together with the values, so readers
// can test the bits alone.
DWORD PDDrawingMaskBytes(uint32_t nWidth, uint32_t nHeight)
{
    // A width of 17 gives 32 >> 3 = 4 bytes a row; the last term, 32 >> 2 = 8, is the two spare
    // rows.
    const uint32_t nRow = ((nWidth + 15) >> 3) & ~1u;
    return nRow * nHeight + (((nWidth + 15) >> 2) & ~3u);
}

bool PDInitDrawingMask(PDDrawingMask& struMask, const PDRect& rcDevice, uint8_t bReveal)
{
    if (struMask.pMaskBits)
        return true;
    struMask.nMaskWidth = 0;
    struMask.nMaskHeight = 0;
    // The subtraction is done in 64 bits so that edges far apart cannot overflow before the range
    // test.
    const int64_t w = static_cast<int64_t>(rcDevice.right) - rcDevice.left;
    const int64_t h = static_cast<int64_t>(rcDevice.bottom) - rcDevice.top;
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return false;
    // Sizes and reveal bit come first: bits that cannot be had leave them
    // with no bits, which every reader of a mask takes as no mask.
    struMask.nMaskWidth = static_cast<uint16_t>(w);
    struMask.nMaskHeight = static_cast<uint16_t>(h);
    if (bReveal)
        struMask.nMaskFlag |= PD_MASK_FLAG_REVEAL;
    struMask.pMaskBits = static_cast<unsigned char*>(
        PDAllocMem(PDDrawingMaskBytes(static_cast<uint32_t>(w), static_cast<uint32_t>(h))));
    return struMask.pMaskBits != nullptr;
}

void PDTakeDrawingMask(PDDrawingMask& struMask, const PDDrawingMask& struGiven)
{
    // A record handed back with the same bits must not have them freed, as the assignment below
    // keeps them.
    if (struMask.pMaskBits != struGiven.pMaskBits)
        PDFreeMem(struMask.pMaskBits);
    struMask = struGiven;
}

void PDFreeDrawingMask(PDDrawingMask& struMask)
{
    struMask.nMaskWidth = 0;
    struMask.nMaskHeight = 0;
    struMask.nMaskFlag &= static_cast<uint8_t>(~PD_MASK_FLAG_REVEAL);
    PDFreeMem(struMask.pMaskBits);
    // A cleared pointer keeps a later free from releasing the bits twice and lets
    // PDInitDrawingMask allocate again.
    struMask.pMaskBits = nullptr;
}

void CPDAnimPartState::StoreStatus(uint8_t nAnimStatus, uint8_t bTrue)
{
    if (bTrue)
        m_nAnimStatus |= nAnimStatus;
    else
        m_nAnimStatus &= static_cast<uint8_t>(~nAnimStatus);
}

void CPDAnimPartState::StoreOpacity(float fOpacity)
{
    m_fOpacity = fOpacity;
    StoreStatus(PD_ANIM_STATUS_OPACITY, !(fOpacity == 1.0f));
}

void CPDAnimPartState::StoreSkew(int16_t nSkewX, int16_t nSkewY)
{
    m_aSkew[0] = nSkewX;
    m_aSkew[1] = nSkewY;
    StoreStatus(PD_ANIM_STATUS_SKEW, nSkewX != 0 || nSkewY != 0);
}

PDColor CPDAnimPartState::KeyColor()
{
    const PDColor c = m_crTransparencyColor;
    // The replacement is stored, so later calls return the same colour.
    if (c.red == 0 && c.green == 0 && c.blue == 0)
        m_crTransparencyColor = PD_ANIM_SENTINEL_COLOR;
    return m_crTransparencyColor;
}
