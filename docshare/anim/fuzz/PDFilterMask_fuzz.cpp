// Filter masks (fixed shapes, checkerboards, random cells and bars, and
// with a first byte from 0x80 any filter kind, Reveal in bit 0x20, through
// the step's dispatch: the transitions) on any kind, sub-kind, exit flag, progress and size (0 x n, 1 x 1, odd sizes, the
// widest rows). Bytes: kind, sub-kind (low byte), exit, width and height
// (16 bits each, little-endian; masks over 4 MB are passed over), progress
// (a float), optionally a second progress for a next step of the same run.
// The mask function stays inside the mask's H rows (the transitions inside
// its H + 2 rows), which end in a guard row here.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDTimeLine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Draw(CPDFilterEffect& filter, uint8_t nKind, uint16_t W, uint16_t H, std::vector<uint8_t>& bits, uint32_t L,
          float fPercent)
{
    std::memset(bits.data(), 0, size_t(H + 2) * L);
    if (nKind >= 0x80) {
        // Any filter kind through the step's dispatch.
        tagPDFilterEffect r = filter.GetPDFilterEffectStru();
        r.Type = nKind & 0x1F;
        r.Reveal = nKind & 0x20 ? 1 : 0;
        filter.SetPDFilterEffectStru(r);
        filter.DrawMask(W, H, bits.data(), L, fPercent);
        return;
    }
    switch (nKind % 8) {
    case 0:
        filter.Pixelate(W, H, bits.data(), L, fPercent);
        break;
    case 1:
        filter.Circle(W, H, bits.data(), L, fPercent);
        break;
    case 2:
        filter.Diamond(W, H, bits.data(), L, fPercent);
        break;
    case 3:
        filter.Blinds(W, H, bits.data(), L, fPercent);
        break;
    case 4:
        filter.Dissolve(W, H, bits.data(), L, fPercent);
        break;
    case 5:
        filter.RandomBar(W, H, bits.data(), L, fPercent);
        break;
    case 6:
        filter.CheckerBoard(W, H, bits.data(), L, fPercent);
        break;
    default:
        filter.Image(W, H, bits.data(), L, fPercent);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    const uint16_t W = uint16_t(data[3] | data[4] << 8), H = uint16_t(data[5] | data[6] << 8);
    const uint32_t nBits = uint32_t(data[7]) | uint32_t(data[8]) << 8 | uint32_t(data[9]) << 16 |
                           uint32_t(data[10]) << 24;
    float fPercent;
    std::memcpy(&fPercent, &nBits, sizeof fPercent);
    const uint32_t L = 2u * ((W + 15u) / 16u);
    const size_t nMask = size_t(H + 2) * L;
    if (nMask > (4u << 20))
        return 0;
    CPDEffect effect;
    tagPDEffect r = {};
    r.Exit = data[2] & 1;
    effect.SetPDEffectStru(r);
    CPDAnimationBehavior behaviour(&effect);
    CPDFilterEffect filter(&behaviour);
    tagPDFilterEffect fr = {};
    fr.SubType = data[1];
    filter.SetPDFilterEffectStru(fr);
    // One guard row past the mask's rows.
    std::vector<uint8_t> bits(nMask + L + 1, 0);
    std::vector<float> aSteps = {fPercent};
    if (size >= 15) {
        const uint32_t n2 = uint32_t(data[11]) | uint32_t(data[12]) << 8 | uint32_t(data[13]) << 16 |
                            uint32_t(data[14]) << 24;
        float f2;
        std::memcpy(&f2, &n2, sizeof f2);
        aSteps.push_back(f2);
    }
    for (float f : aSteps)
        Draw(filter, data[0], W, H, bits, L, f);
    // The transitions may write the first spare row; nothing reaches past
    // the mask's H + 2 rows.
    const size_t nEnd = size_t(data[0] >= 0x80 ? H + 2 : H) * L;
    for (size_t i = nEnd; i < bits.size(); ++i)
        if (bits[i])
            abort();
    return 0;
}
