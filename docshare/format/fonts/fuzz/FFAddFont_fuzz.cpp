// Arbitrary bytes as a memory typeface stream of a font space, reloaded once;
// when a face comes of them, a font of it measures and renders every
// printable character, plainly and turned.
#include "docshare/format/fonts/FFSpace.h"

#include <cstdint>
#include <cwchar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x40000)
        return 0;
    CFFSpace space(nullptr);
    space.FFSetAspectRatio(1.0);
    FFDELIVERYSPECS specs;
    specs.mem.pMem = data;
    specs.mem.nSize = static_cast<uint32_t>(size);
    const uint32_t pos = space.FFAddFont(2, specs);
    if (pos && size > 1) {
        specs.mem.nSize = static_cast<uint32_t>(size - 1);
        space.FFReloadFont(2, specs, pos);
    }
    wchar_t text[96];
    for (int i = 0; i < 95; ++i)
        text[i] = static_cast<wchar_t>(0x20 + i);
    text[95] = 0;
    for (int16_t esc : {0, 900}) {
        FFFontDesc_t d = {};
        d.height = static_cast<int16_t>(8 + size % 40);
        d.weight = 400;
        d.escapementAngle = esc;
        d.style = 1;
        std::wcscpy(d.faceName, L"Sans");
        d.fXFactor = d.fYFactor = 1.0;
        if (space.FFSelectFont(&d) != 0)
            continue;
        space.FFGetTextExtent(text, 95, nullptr);
        for (int i = 0; i < 95; ++i) {
            T2K* t = nullptr;
            int err = 0;
            FF_CM_RenderGlyph(space.GetGlyphCache(), space.GetCurrentFontCode(), &t, static_cast<uint16_t>(text[i]),
                              0, 0, static_cast<uint8_t>(i & 1), 19, &err);
            if (t)
                T2K_PurgeMemory(t, 1, nullptr);
        }
    }
    return 0;
}
