// A property behaviour read from any bytes and its key points located. The
// first four bytes are the progress (a float, little-endian), the rest an
// early property body: code, From, To, smoothing, point count and points
// (counts the body cannot hold, equal and falling times, times above 100).
// Every search answers, the colour and font-name properties reach the
// target, and a step of the body's property followed by a revert leaves the
// target's place, size and rotation as they were.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/tests/PDAnimTestSupport.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/object/PDArchive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 65536)
        return 0;
    const uint32_t nBits = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                           uint32_t(data[3]) << 24;
    float fPercent;
    std::memcpy(&fPercent, &nBits, sizeof fPercent);
    std::vector<uint8_t> body(data + 4, data + size);
    CPDMemArchive ar(body.data(), static_cast<DWORD>(body.size()), 0);
    PDBodyIn in(ar, static_cast<int64_t>(body.size()));
    CPDPropertyEffect e;
    if (!e.ReadBody(in, true))
        return 0;
    float fSmoothed = fPercent;
    CPDPropertyEffect::SmoothPoints(fSmoothed);
    e.LocateStringIDPointAtAnimationPoints(fPercent, nullptr, 1, nullptr);
    e.LocateColorPointAtAnimationPoints(fPercent, nullptr, 1, nullptr);
    PDAnimTestGroup* pGroup = new PDAnimTestGroup;
    PDAnimObject target = {pGroup, -1, -1, -1, -1};
    if (e.AnimColor(fPercent, nullptr, &target) != 1 || pGroup->m_aColors.size() != 1)
        abort();
    if (e.AnimTextFontName(fPercent, nullptr, &target) != 1 || pGroup->m_aFontNames.size() != 1)
        abort();
    const tagPDRect rcSlide = {0, 0, 9600, 7200};
    for (uint8_t bSmooth : {0, 1}) {
        e.LocateFloatPointAtAnimationPoints(fPercent, &rcSlide, bSmooth, &target);
        e.LocateBoolPointAtAnimationPoints(fPercent, &rcSlide, bSmooth, &target);
    }
    const PDPoint pt = pGroup->m_ptPos;
    const PDSize sz = pGroup->m_szCur;
    const int16_t nRotation = pGroup->m_nCurRotation;
    if (e.Animate(fPercent, &rcSlide, nullptr, &target) != 1 || e.Animate(-1.0f, &rcSlide, nullptr, &target) != 1)
        abort();
    if (pGroup->m_ptPos.x != pt.x || pGroup->m_ptPos.y != pt.y || pGroup->m_szCur.width != sz.width ||
        pGroup->m_szCur.height != sz.height || pGroup->m_nCurRotation != nRotation)
        abort();
    delete pGroup;
    return 0;
}
