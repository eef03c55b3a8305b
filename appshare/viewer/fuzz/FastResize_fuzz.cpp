// The view's scalers over sizes and pixel sizes taken from the input, the
// rest of it as the picture.
#include "appshare/viewer/FastResize.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int bpp = 1 + data[0] % 3;
    const int w = 1 + data[1] % 96, h = 1 + data[2] % 96, dw = 1 + data[3] % 128, dh = 1 + data[4] % 128;
    std::vector<uint8_t> picture(size_t((w * bpp * 8 + 31) / 32 * 4) * size_t(h));
    std::memcpy(picture.data(), data + 5, std::min(picture.size(), size - 5));
    unsigned char* r = bpp == 1   ? appshare::FastResize8Image(w, h, picture.data(), dw, dh)
                       : bpp == 2 ? appshare::FastResize16Image(w, h, picture.data(), dw, dh)
                                  : appshare::FastResize24Image(w, h, picture.data(), dw, dh);
    if (!r)
        std::abort();
    std::free(r);
    return 0;
}
