// "oxpng.so" as the image engine loads it, drawing through a blit of the
// test onto a white canvas, against Pillow doing the same with pictures it
// made: PNG colour types and JPEG, crops, flips, 30 degree rotation, colour
// modes, and the GIF frame due at each tick.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TestTempFolder.h"

namespace {

constexpr int kW = 160, kH = 120;
std::vector<uint8_t> g_canvas;  // RGB

int CanvasBlit(uint32_t hdc, int x, int y, int w, int h, const uint32_t* argb)
{
    if (hdc != 7)
        return 1;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int cx = x + i, cy = y + j;
            if (cx < 0 || cy < 0 || cx >= kW || cy >= kH)
                continue;
            const uint32_t c = argb[size_t(j) * w + i];
            const double a = (c >> 24) / 255.0;
            uint8_t* d = &g_canvas[(size_t(cy) * kW + cx) * 3];
            const int src[3] = {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t(std::lround(src[k] * a + d[k] * (1 - a)));
        }
    return 0;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i)
        se += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (se / double(a.size())));
}

typedef void (*PFN_SetBlit)(int (*)(uint32_t, int, int, int, int, const uint32_t*));
typedef int (*PFN_Png12Draw)(uint32_t, int, int, int, int, int, int, int, int, float, const uint8_t*, uint32_t, int,
                             int, int);
typedef int (*PFN_GIFDraw)(uint32_t, int, int, int, int, float, const uint8_t*, uint32_t, uint32_t);

class OxPng : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_h = dlopen(MODULE_PATH, RTLD_LAZY);
        ASSERT_NE(nullptr, m_h) << dlerror();
        m_setBlit = reinterpret_cast<PFN_SetBlit>(dlsym(m_h, "PngSetBlit"));
        m_png = reinterpret_cast<PFN_Png12Draw>(dlsym(m_h, "Png12Draw"));
        m_gif = reinterpret_cast<PFN_GIFDraw>(dlsym(m_h, "GIFDraw"));
        ASSERT_TRUE(m_setBlit && m_png && m_gif);
        m_setBlit(CanvasBlit);
    }
    void TearDown() override
    {
        if (m_h)
            dlclose(m_h);
    }
    void* m_h = nullptr;
    PFN_SetBlit m_setBlit = nullptr;
    PFN_Png12Draw m_png = nullptr;
    PFN_GIFDraw m_gif = nullptr;
};

TEST_F(OxPng, DrawsAsPillow)
{
    const CTestTempFolder folder("oxpng");
    const std::string& d = folder.Path();
    ASSERT_EQ(0, std::system(("/usr/bin/python3 " + std::string(OXPNG_TEST_DIR) + "/png_cases.py " + d).c_str()));
    std::ifstream cases(d + "/cases.txt");
    std::string line;
    int n = 0;
    while (std::getline(cases, line)) {
        std::istringstream in(line);
        std::string name;
        int l, t, r, b, cl, ct, cr, cb, colortype, hflip, vflip, tick;
        double degrees;
        in >> name >> l >> t >> r >> b >> cl >> ct >> cr >> cb >> degrees >> colortype >> hflip >> vflip >> tick;
        SCOPED_TRACE(name);
        ++n;
        const bool gif = tick >= 0;
        const std::vector<uint8_t> pic = ReadAll(d + "/" + (gif ? std::string("anim") : name) + ".pic");
        g_canvas.assign(size_t(kW) * kH * 3, 255);
        const int rc = gif ? m_gif(7, l, t, r, b, 0.0f, pic.data(), uint32_t(pic.size()), uint32_t(tick))
                           : m_png(7, l, t, r, b, cl, ct, cr, cb, float(degrees * M_PI / 180.0), pic.data(),
                                   uint32_t(pic.size()), colortype, hflip, vflip);
        EXPECT_EQ(0, rc);
        const double psnr = Psnr(g_canvas, ReadAll(d + "/" + name + ".rgb"));
        EXPECT_GE(psnr, gif ? 99.0 : 30.0);
    }
    EXPECT_EQ(19, n);
}

TEST_F(OxPng, NothingDrawnWithoutBlitPictureOrRoom)
{
    // A 1 x 1 red PNG.
    constexpr uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
                                0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92,
                                0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    g_canvas.assign(size_t(kW) * kH * 3, 255);
    EXPECT_EQ(0, m_png(7, 0, 0, 4, 4, 0, 0, 0, 0, 0, kPng, sizeof(kPng), 1, 0, 0));
    EXPECT_EQ(0xFF, g_canvas[0]);
    EXPECT_EQ(0x00, g_canvas[1]);
    struct Case {
        const char* name;
        int right, bottom;
        uint32_t size;
    } const kCases[] = {{"empty rectangle", 0, 4, sizeof(kPng)},
                        {"cut picture", 4, 4, sizeof(kPng) - 20},
                        {"no bytes", 4, 4, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_canvas.assign(size_t(kW) * kH * 3, 255);
        EXPECT_EQ(1, m_png(7, 0, 0, c.right, c.bottom, 0, 0, 0, 0, 0, kPng, c.size, 1, 0, 0));
        EXPECT_EQ(0xFF, g_canvas[1]);
    }
    // Crops that cut the whole picture away leave nothing to draw.
    EXPECT_EQ(1, m_png(7, 0, 0, 4, 4, 0, 0, -4, 0, 0, kPng, sizeof(kPng), 1, 0, 0));
    m_setBlit(nullptr);
    EXPECT_EQ(1, m_png(7, 0, 0, 4, 4, 0, 0, 0, 0, 0, kPng, sizeof(kPng), 1, 0, 0));
}

}  // namespace
