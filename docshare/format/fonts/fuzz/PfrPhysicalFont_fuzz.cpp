// A physical font record of each resource type from arbitrary bytes; the
// record's glyphs are read from the bytes that follow it, and what reads is
// written back into a new section and record.
#include "docshare/format/fonts/PfrPhysicalFont.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    const uint32_t nSize = static_cast<uint32_t>(size);
    for (uint8_t nType = 0; nType < 3; ++nType) {
        CPfrSharedGlyphList list;
        CPhysicalFont font;
        font.SetPfrType(nType);
        font.SetSharedCompoundGlyphList(&list);
        uint32_t n = 0;
        if (font.ReadPhysicalFont(data, nSize, n) != 0)
            continue;
        bool glyphs = true;
        for (auto& r : font.m_charList) {
            uint32_t g = 0;
            glyphs = glyphs && r->ReadCharGlyphString(data + n, nSize - n, g) == 0;
        }
        CEnhanceBuf out(256, 256);
        uint32_t w = 0;
        if (glyphs)
            for (auto& r : font.m_charList)
                r->WriteCharGlyphString(out, 0, w);
        font.WritePhysicalFont(out, nullptr, w);
    }
    return 0;
}
