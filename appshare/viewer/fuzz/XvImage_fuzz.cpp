// Protocol bitmaps of any small size and any bit depth (0, 2 and 33
// included) made into images, pixmaps and cached pixmaps on a private Xvfb
// of depth 16, where 16-bit pixels take the viewer's own widening. Input:
// width, height (bytes), bit depth (signed byte), background and
// foreground colours, then the bits (the rows the size needs are provided,
// the input's bytes first).
#include "appshare/common/AsTrace.h"
#include "appshare/common/XvImage.h"
#include "appshare/viewer/XvPixmapCache.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <algorithm>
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
        if (!server.Start(16, 64, 64, 96) || !(dpy = XOpenDisplay(server.Display().c_str())) ||
            appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)) != 0)
            std::abort();
    }
    return dpy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    Display* dpy = TheDisplay();
    const int w = data[0] % 80, h = data[1] % 80;
    const int bpp = int(int8_t(data[2]));
    const tagTSColor bg = {data[3], data[4], data[5]}, fg = {data[6], data[7], data[8]};
    const int bits = bpp < 1 ? 1 : std::min(bpp, 64);
    std::vector<uint8_t> pixels(size_t((w * bits + 31) / 32 * 4) * size_t(h) + 1);
    std::memcpy(pixels.data(), data + 9, std::min(pixels.size(), size - 9));
    std::vector<tagTSColorRGB> table(256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)};
    static tagXvPalette pal;
    XImage* image = nullptr;
    if (appshare::XImageFromTsDIB(dpy, &pal, w, h, bpp, bg, fg, table.data(), pixels.data(), &image) == 0) {
        if (!image)
            std::abort();
        XDestroyImage(image);
    } else if (image) {
        std::abort();
    }
    const Window root = DefaultRootWindow(dpy);
    if (const Pixmap p = appshare::XPixmapFromTsDIB(dpy, root, &pal, w, h, bpp, bg, fg, table.data(), pixels.data()))
        XFreePixmap(dpy, p);
    appshare::CXvPixmapCacheMgr cache;
    const Pixmap a = cache.CreatePixmap(dpy, root, &pal, w, h, bpp, bg, fg, table.data(), pixels.data());
    const Pixmap b = cache.CreatePixmap(dpy, root, &pal, w, h, bpp, bg, fg, table.data(), pixels.data());
    if (a != b)
        std::abort();
    cache.Cleanup(dpy);
    XSync(dpy, False);
    return 0;
}
