// A compound glyph string of each resource type from arbitrary bytes taken as
// a glyph section whose first two bytes place the string; what reads is
// written into a new section.
#include "docshare/format/fonts/PfrGlyph.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 0xFFFF)
        return 0;
    const uint8_t* pSection = data + 2;
    const uint32_t nSection = static_cast<uint32_t>(size - 2);
    const uint32_t at = data[0] % nSection;
    for (uint8_t nType = 0; nType < 3; ++nType) {
        CPfrSharedGlyphList list;
        CCompoundGlyph g;
        g.SetPfr(nType);
        g.m_bShortScaleFactors = data[1] & 1;
        g.SetSharedCompoundGlyphList(&list);
        uint32_t n = 0, own = 0;
        if (g.ReadGlyphProgString(pSection + at, pSection, nSection, static_cast<uint16_t>(nSection - at), n) == 0) {
            CEnhanceBuf out(64, 64);
            g.WriteGlyphProgString(out, 0, n, own);
        }
    }
    return 0;
}
