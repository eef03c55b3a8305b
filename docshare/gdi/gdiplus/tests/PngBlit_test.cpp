// The image engine's PNG drawing end to end under Xvfb: "oxpng.so" decodes
// a picture Pillow made and draws it through the engine's blit onto a
// memory context, half-transparent pixels blended with what was there.
#include <gtest/gtest.h>

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/gdi/x11/Blit.h"

#include <fstream>
#include <iterator>

namespace {

typedef GdiX11Fixture24 PngBlitTest;

TEST_F(PngBlitTest, EngineDrawsPngsThroughItsBlit)
{
    // The blit installed once the modules are bound reaches the drawing
    // module all the same (the viewer installs it before).
    PDSetPngBlit(nullptr);
    ASSERT_EQ(0, InitImageEngine(nullptr));
    ASSERT_NE(nullptr, g_PngModule.PngSetBlit);
    PDSetPngBlit(&PDBlitArgb);
    GdipTestDir dir;
    std::string out;
    // Left half opaque red, right half blue at alpha 128.
    ASSERT_EQ(0, RunTool("python3 -c \"from PIL import Image; im = Image.new('RGBA', (8, 4), (255, 0, 0, 255)); "
                         "im.paste((0, 0, 255, 128), (4, 0, 8, 4)); im.save('" +
                             dir.Path("p.png") + "')\"",
                         &out))
        << out;
    std::ifstream f(dir.Path("p.png"), std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Pixmap px;
    HDC hdc = MemoryContext(64, 32, &px);
    EXPECT_EQ(0, PngDraw(hdc, 8, 4, 24, 12, 0, 0, 0, 0, 0.0f, png.data(), DWORD(png.size()), 1, 0, 0));
    const std::vector<uint32_t> p = Pixels(px, 0, 0, 64, 32);
    EXPECT_EQ(Pixel(255, 255, 255), p[2 * 64 + 2]);
    EXPECT_EQ(Pixel(255, 0, 0), p[6 * 64 + 10]);
    EXPECT_EQ(Pixel(127, 127, 255), p[6 * 64 + 21]);
    // Partly outside the drawable: the inside part is drawn.
    const uint32_t green[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    EXPECT_EQ(0, PDBlitArgb(hdc, 62, 30, 2, 2, green));
    EXPECT_EQ(0, PDBlitArgb(hdc, -1, -1, 2, 2, green));
    EXPECT_EQ(1, PDBlitArgb(hdc, 64, 0, 2, 2, green));
    const std::vector<uint32_t> q = Pixels(px, 0, 0, 64, 32);
    EXPECT_EQ(Pixel(0, 255, 0), q[31 * 64 + 63]);
    EXPECT_EQ(Pixel(0, 255, 0), q[0]);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
    DestroyImageEngine();
}

}  // namespace
