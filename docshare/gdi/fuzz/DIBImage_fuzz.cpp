// DIBs of any size, bit count and stride into X images of a 16-bit screen,
// and X image memory back into 24-bit DIBs, on a private Xvfb.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The largest picture converted here, to keep a run short.
constexpr uint64_t kFuzzPixels = 1u << 22;

Display* TheDisplay()
{
    static mvxtest::XvfbServer server;
    static Display* dpy = nullptr;
    if (!dpy) {
        if (!server.Start(16, 64, 64, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        XvInitialize(dpy, DefaultRootWindow(dpy));
    }
    return dpy;
}

}  // namespace

// Input: width and height (signed 16-bit, little-endian), bit count (signed
// byte), stride (a signed byte: -128 for the default stride, else the
// difference from it), order and byte-order flags, then the pixel bytes.
// Sizes reach past the X limit: the rows the call may read are provided for
// pictures of up to kFuzzPixels pixels (larger ones of 16-bit sides are
// left out), and past the X limit only the input's bytes, which a call that
// reads despite refusing would overrun.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    Display* dpy = TheDisplay();
    const int w = int16_t(data[0] | data[1] << 8), h = int16_t(data[2] | data[3] << 8), bits = int8_t(data[4]);
    const int delta = int8_t(data[5]);
    const int order = data[6] & 1, lsb = data[6] & 2;
    data += 7;
    size -= 7;
    const int64_t defaultStride = (int64_t(w) * (bits > 0 ? bits : 1) + 31) / 32 * 4;
    const int stride = delta == -128 ? -1 : int(std::max<int64_t>(0, defaultStride + delta));
    // Depths past 32 bits are refused before any row is read.
    const int readBits = bits > 32 ? 32 : (bits > 0 ? bits : 1);
    const int64_t used = stride < 0 ? (int64_t(w) * readBits + 31) / 32 * 4 : stride;
    // Sides past 16 bits are refused before any row is read; the rest are
    // kept small enough to run often.
    const bool fits = w > 0 && h > 0;
    if (fits && uint64_t(w) * uint64_t(h) > kFuzzPixels)
        return 0;
    const size_t need = fits ? size_t(used) * size_t(h) : 0;
    std::vector<uint8_t> bits8(std::max(need, size));
    std::memcpy(bits8.data(), data, size);
    tagTSColorRGB table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)};
    const tagTSColor bg = {1, 2, 3}, fg = {4, 5, 6};
    XImage* img = nullptr;
    if (XImageFromTsDIB(dpy, &stru_XvAsce.palDefault, w, h, bits, bg, fg, table, bits8.data(), &img, stride,
                        order) == 0)
        XDestroyImage(img);
    uint8_t* out = nullptr;
    if (CreateDIB24FromXImage(dpy, &stru_XvAsce.palDefault, w, h, bits, bits8.data(), &out,
                              stride < 0 ? int(used) : stride, order, lsb) == 0)
        PDFreeMem(out);
    return 0;
}
