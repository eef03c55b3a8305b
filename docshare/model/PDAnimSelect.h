// Which parts of a shape group an animation target reaches, the status bits
// an animated part keeps, and the one-bit reveal masks the filter effects
// draw through.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Status bits of an animated part.
constexpr uint8_t PD_ANIM_STATUS_MASK = 1;
constexpr uint8_t PD_ANIM_STATUS_OPACITY = 2;
constexpr uint8_t PD_ANIM_STATUS_SKEW = 4;
constexpr uint8_t PD_ANIM_STATUS_RUNNING = 8;
constexpr uint8_t PD_ANIM_STATUS_FINISHED = 16;

// Paragraph indexes of a target that name a part of the group rather than
// one paragraph.
constexpr int32_t PD_ANIM_WHOLE_GROUP = -1;
constexpr int32_t PD_ANIM_SHAPES_ONLY = -2;
constexpr int32_t PD_ANIM_TEXT_ONLY = -3;
constexpr int32_t PD_ANIM_NOTHING = -4;

// Reported where a colour slot has no single colour (written back, it
// restores the original format), and the key colour of off-screen drawing.
constexpr PDColor PD_ANIM_SENTINEL_COLOR = {250, 255, 250};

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

// A null target is the whole group.
bool PDIsAnimShape(const PDAnimObject* pAnimObject);
bool PDIsAnimText(const PDAnimObject* pAnimObject);
// Whether the whole group is the target (both parts selected).
inline bool PDIsWholeGroup(const PDAnimObject* pAnimObject)
{
    return PDIsAnimShape(pAnimObject) && PDIsAnimText(pAnimObject);
}
// For the static drawing of a page: whether no target of the list claims
// the shapes (-1, -2) or the text (-1, -3). Null entries are skipped.
bool PDIsAnimShape(const std::vector<PDAnimObject*>& aExcludeAnimObjects);
bool PDIsAnimText(const std::vector<PDAnimObject*>& aExcludeAnimObjects);

// Bit 0 of the flag: the filter reveals its target rather than hides it.
constexpr uint8_t PD_MASK_FLAG_REVEAL = 1;

struct tagPDDrawingMask {
    uint16_t nMaskWidth;   // device pixels
    uint16_t nMaskHeight;
    uint8_t nMaskFlag;
    unsigned char* pMaskBits;  // rows padded to 16 bits, PDAllocMem
};
typedef tagPDDrawingMask PDDrawingMask;

// Bytes of the bits of a w x h mask: rows of one bit a pixel padded to 16
// bits, h rows and room for two more.
DWORD PDDrawingMaskBytes(uint32_t nWidth, uint32_t nHeight);
// Creates the bits for a device rectangle, freeing any the mask held. A
// rectangle that is empty or wider or taller than 65535 pixels (more than
// the renderer draws) gets no bits: the part then draws unmasked. False
// then, or when the memory cannot be had.
bool PDInitDrawingMask(PDDrawingMask& struMask, const PDRect& rcDevice, uint8_t bReveal);
// Takes the record given (the part owns the bits it is handed, and frees
// its earlier bits when they are not the same).
void PDTakeDrawingMask(PDDrawingMask& struMask, const PDDrawingMask& struGiven);
// Frees the bits; sizes and the reveal bit are cleared.
void PDFreeDrawingMask(PDDrawingMask& struMask);

// The state the status, opacity, skew, mask and key-colour operations keep,
// the same for a shape, a group and the text levels.
struct CPDAnimPartState {
    uint8_t m_nAnimStatus = 0;
    PDColor m_crTransparencyColor = {};
    PDDrawingMask m_struDrawingMask = {};
    float m_fOpacity = 1.0f;
    int16_t m_aSkew[2] = {};

    CPDAnimPartState() = default;
    CPDAnimPartState(const CPDAnimPartState&) = delete;
    CPDAnimPartState& operator=(const CPDAnimPartState&) = delete;
    ~CPDAnimPartState() { PDFreeDrawingMask(m_struDrawingMask); }

    void StoreStatus(uint8_t nAnimStatus, uint8_t bTrue);
    uint8_t StatusBits(uint8_t nAnimStatus) const { return m_nAnimStatus & nAnimStatus; }
    // Status bit 2 follows whether the value differs from 1.0 (NaN does).
    void StoreOpacity(float fOpacity);
    // Status bit 4 follows whether either value is non-zero.
    void StoreSkew(int16_t nSkewX, int16_t nSkewY);
    // Black (unset) becomes the sentinel colour first.
    PDColor KeyColor();
};
