// Checked DIB buffer sizes.
#include "imaging/PDDibSize.h"

// Bounds both dimensions first so the 64-bit product cannot wrap; at 24 bits, 5 x 2 gives stride
// 16, size 32.
uint32_t PDDibSize(int nBitCount, int64_t nWidth, int64_t nHeight)
{
    if (nBitCount < 1 || nBitCount > 32 || nWidth < 1 || nHeight < 1 || uint64_t(nWidth) > kPDMaxImageBytes ||
        uint64_t(nHeight) > kPDMaxImageBytes)
        return 0;
    const uint64_t n = PDDibStride(nBitCount, nWidth) * uint64_t(nHeight);
    return n > kPDMaxImageBytes ? 0 : uint32_t(n);
}
