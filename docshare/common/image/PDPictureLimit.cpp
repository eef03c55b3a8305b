// The picture size limit, with the trace line of a refusal.
#include "docshare/common/image/PDPictureLimit.h"

#include "docshare/common/pdcommon/PDTrace.h"

#include <string>

bool PDPictureFits(int64_t nWidth, int64_t nHeight, const char* lpszWhat)
{
    // A side below 1 is refused without a trace line, so the unsigned casts below see only
    // positive values.
    if (nWidth < 1 || nHeight < 1)
        return false;
    // Bounding each side first keeps the product within 2^52, so it cannot wrap; 8192 x 8192 still
    // passes.
    if (uint64_t(nWidth) <= kPDMaxPicturePixels && uint64_t(nHeight) <= kPDMaxPicturePixels &&
        uint64_t(nWidth) * uint64_t(nHeight) <= kPDMaxPicturePixels)
        return true;
    const std::string line = std::string(lpszWhat ? lpszWhat : "picture") + ": " + std::to_string(nWidth) + " x " +
                             std::to_string(nHeight) + " pixels is more than a page shows, not decoded";
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, line.c_str());
    return false;
}
