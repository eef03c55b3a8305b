// Feeds arbitrary bytes, cut into access units at each delimiter, to the
// decoder module's gap filler; every picture it writes, a stand-in for a lost
// one or one that shows the last unit's, must read back as a slice (a
// reference one, or not, as asked), behind the filler's own PPS at most. A
// key picture of small enough a size also gets the module's own key picture
// made of two grey pictures, which must read back as a key slice.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gormdec/GapFill.h"

namespace {

void Check(const std::vector<uint8_t>& picture, bool reference, uint8_t type = 1)
{
    std::vector<gormext::CNalSpan> nals;
    if (!gormext::SplitNalUnits(picture.data(), picture.size(), nals) || nals.empty() || nals.size() > 2)
        __builtin_trap();
    for (size_t k = 0; k < nals.size(); ++k) {
        const uint8_t* p = picture.data() + nals[k].header;
        gormext::CNalHeader h;
        if (!gormext::ReadNalHeader(p, nals[k].end - nals[k].header, h))
            __builtin_trap();
        const bool last = k + 1 == nals.size();
        if (h.type != (last ? type : 8) || (last && ((p[0] & 0x60) != 0) != reference))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CGormGapFill fill;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> shown;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        const bool delimiter = i + 4 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 &&
                               data[i + 3] == 1 && (data[i + 4] & 0x1F) == 9;
        if (i != size && (!delimiter || i == start))
            continue;
        fill.Before(data + start, i - start, pictures);
        for (const std::vector<uint8_t>& p : pictures)
            Check(p, true);
        if (fill.ShowLast(shown))
            Check(shown, false);
        uint32_t widthMbs = 0, mbCount = 0;
        const gormext::CSliceInfo* last = fill.LastSlice();
        if (last && last->idr && fill.LastMacroblocks(widthMbs, mbCount) && mbCount <= 64 && widthMbs > 0) {
            // The picture sizes the SPS names, uncropped.
            const int w = static_cast<int>(widthMbs) * 16, h = static_cast<int>(mbCount / widthMbs) * 16;
            const std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 128);
            const gormext::CPictureView view{{grey.data(), grey.data(), grey.data()}, {w, w / 2}, w, h};
            std::vector<bool> fromFirst(mbCount);
            for (uint32_t mb = 0; mb < mbCount; mb += 2)
                fromFirst[mb] = true;
            if (fill.KeyFromPictures(view, view, fromFirst, shown))
                Check(shown, true, 5);
        }
        start = i;
    }
    return 0;
}
