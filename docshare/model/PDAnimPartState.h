// The state an animated part keeps (status bits, key colour, opacity,
// skew) and the one-bit reveal mask a filter effect draws it through: the
// same for a shape, a group and the model's text levels.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

// Status bits of an animated part.
constexpr uint8_t PD_ANIM_STATUS_MASK = 1;
constexpr uint8_t PD_ANIM_STATUS_OPACITY = 2;
constexpr uint8_t PD_ANIM_STATUS_SKEW = 4;
constexpr uint8_t PD_ANIM_STATUS_RUNNING = 8;
constexpr uint8_t PD_ANIM_STATUS_FINISHED = 16;

// Reported where a colour slot has no single colour (written back, it
// restores the original format), and the key colour of off-screen drawing.
constexpr PDColor PD_ANIM_SENTINEL_COLOR = {250, 255, 250};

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
// Creates the bits for a device rectangle and sets the reveal bit when
// asked (the flag's other bits stay); a mask that has bits keeps them, and
// its sizes, until it is freed. A rectangle that is empty or wider or
// taller than 65535 pixels (more than the renderer draws) gets no bits and
// sizes 0: the part then draws unmasked. False then, or when the memory
// cannot be had: the sizes and reveal bit are set all the same, without
// bits.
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
