// The freeform walk of newer documents and the three flattening rules on
// hostile lists: entries of (x, y, code) as a freeform records them, the
// coordinates widened by a shift from the first byte so that curves reach
// as far beyond a page as an animation's scale can take them. The walk's paths must lie inside the list, start at a
// 7, end at an 8 and follow one another; the sub-paths of a path must
// cover it exactly; every point a flattening hands out is read.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/shapes/PDShapeFamily.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

volatile int64_t g_sink;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void Flatten(int nKind, DWORD n, const POINT* pts, const LONG* codes)
{
    POINT* p = nullptr;
    DWORD count = 0;
    if (!PDFlattenFreeform(nKind, n, pts, codes, &p, &count)) {
        Check(p == nullptr);
        return;
    }
    Check(n == 0 || (p && count > 0));
    int64_t sum = 0;
    for (DWORD i = 0; i < count; ++i)
        sum += int64_t(p[i].x) + p[i].y;
    g_sink = sum;
    PDFreeMem(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned shift = data[0] % 11;
    const DWORD n = DWORD(std::min<size_t>((size - 1) / 5, 4096));
    std::vector<POINT> pts(n);
    std::vector<LONG> codes(n);
    for (DWORD i = 0; i < n; ++i) {
        const uint8_t* e = data + 1 + 5 * i;
        const int16_t x = int16_t(e[0] | (e[1] << 8)), y = int16_t(e[2] | (e[3] << 8));
        pts[i] = {LONG(int64_t(x) * (int64_t(1) << shift)), LONG(int64_t(y) * (int64_t(1) << shift))};
        codes[i] = e[4];
    }

    std::vector<tagPDFreeformPath> paths(n + 1);
    const DWORD nPaths = PDWalkFreeformPaths(n, codes.data(), paths.data(), n + 1);
    Check(nPaths <= n);
    DWORD after = 0;
    for (DWORD k = 0; k < nPaths; ++k) {
        const tagPDFreeformPath& p = paths[k];
        Check(p.nStart >= after && p.nFirst == p.nStart + 4 && p.nFirst <= p.nEnd && p.nEnd < n);
        Check(codes[p.nStart] == 7 && codes[p.nEnd] == 8);
        Check(p.bNoLine == (codes[p.nStart + 1] == 0) && p.bNoFill == (codes[p.nStart + 3] == 0));
        after = p.nEnd + 1;
        const DWORD nSubs = PDFreeformSubPathCount(p, codes.data());
        DWORD b = p.nFirst, seen = 0;
        while (b < p.nEnd) {
            const DWORD e = PDFreeformSubPathEnd(codes.data(), b, p.nEnd);
            Check(e > b && e <= p.nEnd);
            Flatten(PD_FREEFORM_XML, e - b, pts.data() + b, codes.data() + b);
            Flatten(PD_FREEFORM_EX, e - b, pts.data() + b, codes.data() + b);
            b = e;
            ++seen;
        }
        Check(seen == nSubs);
    }
    // A walk with less room stops early, never writes past it.
    if (nPaths > 1) {
        std::vector<tagPDFreeformPath> few(1);
        Check(PDWalkFreeformPaths(n, codes.data(), few.data(), 1) == 1);
    }
    Flatten(PD_FREEFORM_PLAIN, n, pts.data(), codes.data());
    Flatten(PD_FREEFORM_EX, n, pts.data(), codes.data());
    return 0;
}
