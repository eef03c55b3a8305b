// DIBs of any size, bit count and stride into X images of a 16-bit screen,
// and X image memory back into 24-bit DIBs, on a private Xvfb.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "video/platform/tests/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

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

// Input: width, height (signed bytes), bit count, stride (signed 16-bit),
// order and byte-order flags, then the pixel bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    Display* dpy = TheDisplay();
    const int w = int8_t(data[0]), h = int8_t(data[1]), bits = int8_t(data[2]);
    const int stride = int16_t(data[3] | data[4] << 8);
    const int order = data[5] & 1, lsb = data[5] & 2;
    data += 6;
    size -= 6;
    // The bits the call may read: the rows at the stride the call will use.
    const int used = stride < 0 ? (w * (bits > 0 ? bits : 1) + 31) / 32 * 4 : stride;
    const size_t need = size_t(used > 0 ? used : 0) * size_t(h > 0 ? h : 0);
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
                              stride < 0 ? used : stride, order, lsb) == 0)
        PDFreeMem(out);
    return 0;
}
