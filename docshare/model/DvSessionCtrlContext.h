// Presenter and rights state of the shared documents: whether the local side
// presents, and the rights masks of the presenter and of every other
// participant. The values are class-wide: every document's context shows the
// same rights; privilege messages replace a whole mask.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

// Rights bits the viewer tests.
constexpr uint32_t DV_RIGHT_SAVE = 0x2;
constexpr uint32_t DV_RIGHT_KEYBOARD = 0x100;
constexpr uint32_t DV_RIGHT_MOUSE = 0x10000;

class CDvSessionCtrlContext : public CPDObject {
public:
    // Grants the presenter every right; the others' mask stays.
    CDvSessionCtrlContext()
    {
        m_nAuxObjectDataID = PD_NO_OBJECT;
        SetCanDo(1, 0xFFFFFFFF, 1);
    }

    static bool IsPresenter() { return m_bPresenter != 0; }
    static void SetPresenter(uint8_t bPresenter) { m_bPresenter = bPresenter; }
    // True when every bit of dwWhat is granted to the side.
    static bool CanDo(uint8_t bPresenter, uint32_t dwWhat) { return (Mask(bPresenter) & dwWhat) == dwWhat; }
    // Grants (bEnable) or withdraws the bits in the side's mask.
    static void SetCanDo(uint8_t bPresenter, uint32_t dwWhat, uint8_t bEnable)
    {
        uint32_t& n = Mask(bPresenter);
        n = bEnable ? (n | dwWhat) : (n & ~dwWhat);
    }
    static uint32_t GetPresenterFlags() { return m_dwPresenterFlags; }
    static uint32_t GetClientFlags() { return m_dwClientFlags; }

    // The presenter mask, then the others' mask.
    bool SerializeToArchive(CPDArchive& ar) const
    {
        ar << m_dwPresenterFlags << m_dwClientFlags;
        return true;
    }
    // A presenting side keeps its own presenter mask; a mask the input does
    // not hold stays as it was.
    bool SerializeFromArchive(CPDArchive& ar)
    {
        uint32_t dwPresenter = m_dwPresenterFlags, dwClient = m_dwClientFlags;
        ar >> dwPresenter >> dwClient;
        if (!IsPresenter())
            m_dwPresenterFlags = dwPresenter;
        m_dwClientFlags = dwClient;
        return true;
    }

private:
    static uint32_t& Mask(uint8_t bPresenter) { return bPresenter ? m_dwPresenterFlags : m_dwClientFlags; }

    static inline uint8_t m_bPresenter = 0;
    static inline uint32_t m_dwPresenterFlags = 0;
    static inline uint32_t m_dwClientFlags = 0;
};
