// The module's annotation and pointer colours (COLORREF, 0x00BBGGRR) in a
// fixed order: colour sets are indexes into it, and the pointer drawing picks
// its label colour by the index.
#pragma once

#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CDvPalette : public CPDObject {
public:
    CDvPalette()
    {
        static const uint32_t kDefault[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000080, 0x008000, 0x800000,
                                            0x00FFFF, 0xFF00FF, 0xFFFF00, 0x008080, 0x800080, 0x808000,
                                            0x808080, 0xC0C0C0, 0x000000, 0xC86D1C};
        for (uint32_t clr : kDefault)
            m_aColors.Add(clr, 1);
    }
    ~CDvPalette() override = default;

    // The colour at the index; 0 (black) outside the table.
    uint32_t GetColor(int nIndex) const { return m_aColors[nIndex]; }
    // The index of the first entry of the colour; -1 when absent.
    int GetColorIndex(uint32_t clr) const { return m_aColors.GetIndex(clr); }
    int GetCount() const { return m_aColors.GetCount(); }

private:
    CPDArrayBase<uint32_t, 16> m_aColors;
};
