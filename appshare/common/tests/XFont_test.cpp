// Protocol text and X core fonts on a private Xvfb: string conversions
// (0xE9 stays U+00E9), the font name pattern, the table walk with its
// case-sensitive faces and the case-blind cache, and the glyph drawn for
// 0xE9 against Xlib's own drawing of that byte.
#include <gtest/gtest.h>

#include "appshare/common/XFont.h"
#include "appshare/common/tests/ViewerX11.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace appshare;

// A font record followed by its face name, as the text orders hand it over.
struct FontRecord {
    tagTSFontAttribute attr;
    uint16_t face[32];
};

FontRecord Font(const char* face, int16_t height, uint16_t weight)
{
    FontRecord f;
    std::memset(&f, 0, sizeof(f));
    f.attr.height = height;
    f.attr.weight = weight;
    for (int i = 0; face[i] && i < 31; ++i)
        f.face[i] = uint8_t(face[i]);
    return f;
}

TEST(XFontText, StringsConvertByteForCharacter)
{
    const uint16_t ts[] = {'a', 0x00E9, 0x0141, 0};
    char x[4] = {};
    EXPECT_EQ(4, XTsStringToXString(ts, x));
    EXPECT_EQ(4, XTsStringToXString(ts, nullptr));
    EXPECT_EQ('\xE9', x[1]);
    EXPECT_EQ('\x41', x[2]) << "the low byte";
    XChar2b x16[4];
    EXPECT_EQ(4, XTsStringToXString16(ts, x16));
    EXPECT_EQ(0x01, x16[2].byte1);
    EXPECT_EQ(0x41, x16[2].byte2);
    EXPECT_EQ(0, XTsStringToXString(nullptr, x));

    uint16_t back[3] = {};
    EXPECT_EQ(3, XXStringToTsStringMemory("\xE9z", back));
    EXPECT_EQ(0x00E9, back[0]) << "zero-extended, not 0xFFE9";
    EXPECT_EQ('z', back[1]);
    EXPECT_EQ(0, back[2]);
    EXPECT_EQ(2, XXStringToTsStringMemoryN("\x80\xFF", back, 2));
    EXPECT_EQ(0x0080, back[0]);
    EXPECT_EQ(0x00FF, back[1]);
    EXPECT_EQ(0, XCompareString("Arial", "aRIAL"));
    EXPECT_NE(0, XCompareString("Arial", "Arial Black"));

    const FontRecord row4 = Font("Arial", -12, 400);
    char pattern[64];
    XCreateFontInfoString(pattern, sizeof(pattern), g_xasFontnameTable[4].xFontName, 0, &row4.attr);
    EXPECT_STREQ("-Adobe-Helvetica-Medium-R-Normal--12-*-*-*-*-*-*-*", pattern);
    const FontRecord bold = Font("Arial", 20, 700);
    XCreateFontInfoString(pattern, sizeof(pattern), "-X", 1, &bold.attr);
    EXPECT_STREQ("-X-Bold-I-Normal--20-*-*-*-*-*-*-*", pattern);
    XCreateFontInfoString(pattern, 8, g_xasFontnameTable[4].xFontName, 0, &row4.attr);
    EXPECT_STREQ("-Adobe-", pattern) << "cut to the buffer";
}

class XFontServer : public test::ViewerX24 {
protected:
    void SetUp() override
    {
        std::memset(&m_cache, 0, sizeof(m_cache));
        m_cache.nMaxItem = 2;
        ViewerX24::SetUp();
    }
    void TearDown() override
    {
        XFreeFontCache(m_dpy, &m_cache);
        ViewerX24::TearDown();
    }
    // The 24 x 24 picture of a text drawn at (4, 18).
    std::vector<unsigned long> Draw(XFontStruct* font, const std::function<void(Pixmap, GC)>& draw)
    {
        const Pixmap px = XCreatePixmap(m_dpy, DefaultRootWindow(m_dpy), 24, 24, 24);
        GC gc = XCreateGC(m_dpy, px, 0, nullptr);
        XSetForeground(m_dpy, gc, 0);
        XFillRectangle(m_dpy, px, gc, 0, 0, 24, 24);
        XSetForeground(m_dpy, gc, 0xFFFFFF);
        XSetFont(m_dpy, gc, font->fid);
        draw(px, gc);
        XImage* img = XGetImage(m_dpy, px, 0, 0, 24, 24, AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                pixels.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
        XDestroyImage(img);
        XFreeGC(m_dpy, gc);
        XFreePixmap(m_dpy, px);
        return pixels;
    }

    XAsFontCache m_cache;
};

TEST_F(XFontServer, FacesAreFoundByCaseInTheTableAndWithoutItInTheCache)
{
    const FontRecord courier = Font("Courier", -12, 400);
    XFontStruct* c = XMatchFont(m_dpy, 0, &courier.attr, &m_cache);
    ASSERT_NE(nullptr, c) << "xfonts-75dpi's Courier";
    EXPECT_EQ(1, m_cache.nUsed);
    // "arial" is no row of the table (case counts): row 0's Helvetica.
    const FontRecord arial = Font("arial", -12, 400);
    XFontStruct* a = XMatchFont(m_dpy, 0, &arial.attr, &m_cache);
    ASSERT_NE(nullptr, a);
    const FontRecord upper = Font("ARIAL", -12, 400);
    EXPECT_EQ(a, XMatchFont(m_dpy, 0, &upper.attr, &m_cache)) << "the cache compares faces without case";
    EXPECT_EQ(2, m_cache.nUsed);
    // A third face evicts the oldest (Courier) from a cache of two.
    const FontRecord times = Font("Times New Roman", -14, 700);
    ASSERT_NE(nullptr, XMatchFont(m_dpy, 0, &times.attr, &m_cache));
    EXPECT_EQ(2, m_cache.nUsed);
    EXPECT_STREQ("arial", m_cache.xItems[0].tsFontname);
    // A full cache makes room before the walk: a face no font serves (the
    // server left with its built-in fonts only) still costs the oldest item.
    char builtIns[] = "built-ins";
    char* path[] = {builtIns};
    XSetFontPath(m_dpy, path, 1);
    const FontRecord none = Font("Courier", -12, 400);
    ASSERT_EQ(nullptr, XMatchFont(m_dpy, 0, &none.attr, &m_cache)) << "no Courier, no Helvetica";
    EXPECT_EQ(1, m_cache.nUsed);
    EXPECT_STREQ("Times New Roman", m_cache.xItems[0].tsFontname);
}

// A cache limit above the 32 items the cache holds keeps to 32, the
// oldest going first; a limit below 1 loads no font at all.
TEST_F(XFontServer, CacheLimitsOutsideItsItemsKeepToThem)
{
    const FontRecord courier = Font("Courier", -12, 400);
    m_cache.nMaxItem = 40;
    for (unsigned long flags = 0; flags < 34; ++flags)
        ASSERT_NE(nullptr, XMatchFont(m_dpy, flags, &courier.attr, &m_cache)) << flags;
    EXPECT_EQ(32, m_cache.nUsed);
    EXPECT_EQ(2u, m_cache.xItems[0].tsTextFlags) << "flags 0 and 1 went first";
    EXPECT_EQ(33u, m_cache.xItems[31].tsTextFlags);
    XFreeFontCache(m_dpy, &m_cache);
    m_cache.nMaxItem = 0;
    EXPECT_EQ(nullptr, XMatchFont(m_dpy, 0, &courier.attr, &m_cache));
    EXPECT_EQ(0, m_cache.nUsed);
}

// The byte 0xE9 of a sharing text, read into 16 bits and back, draws what
// Xlib draws for 0xE9 (e acute) in the same font.
TEST_F(XFontServer, ByteE9DrawsEAcute)
{
    const FontRecord helvetica = Font("Arial", -14, 400);
    XFontStruct* font = XMatchFont(m_dpy, 0, &helvetica.attr, &m_cache);
    ASSERT_NE(nullptr, font);
    uint16_t ts[2];
    XXStringToTsStringMemory("\xE9", ts);
    XChar2b wide[2];
    XTsStringToXString16(ts, wide);
    const auto ours = Draw(font, [&](Pixmap px, GC gc) { XDrawString16(m_dpy, px, gc, 4, 18, wide, 1); });
    const auto xlib = Draw(font, [&](Pixmap px, GC gc) { XDrawString(m_dpy, px, gc, 4, 18, "\xE9", 1); });
    EXPECT_EQ(xlib, ours);
    size_t lit = 0;
    for (unsigned long p : xlib)
        lit += p != 0;
    EXPECT_GT(lit, 5u) << "the glyph has ink";
    const XChar2b signExtended[1] = {{0xFF, 0xE9}};
    const auto wrong = Draw(font, [&](Pixmap px, GC gc) { XDrawString16(m_dpy, px, gc, 4, 18, signExtended, 1); });
    EXPECT_NE(xlib, wrong) << "0xFFE9 would not be e acute";
}

}  // namespace
