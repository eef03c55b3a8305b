// Pixel converters, DIB <-> X image conversions on every screen depth, the
// clipped screen read, and image scaling.
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/DibConvert.h"
#include "docshare/gdi/x11/XBaseModule.h"
#include "docshare/common/image/FastScale.h"
#include "testing/CmAllocationCounter.h"

#include <cstdlib>
#include <functional>
#include <random>

namespace {

// The generator is seeded with a given number, so a failing test meets the same bytes on the next
// run. Each byte is the low 8 bits of one 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = uint8_t(rng());
    return v;
}

// Reads the table as a plain array of function pointers and counts the slots in use. That holds
// only while every member of the struct is a DibConvertFn; a member of another type would shift or
// spoil the count.
int Filled(const dib_conversions& t)
{
    const DibConvertFn* p = reinterpret_cast<const DibConvertFn*>(&t);
    int n = 0;
    for (size_t i = 0; i < sizeof(t) / sizeof(DibConvertFn); ++i)
        n += p[i] != nullptr;
    return n;
}

TEST(DibConvert, TablesAndPixels)
{
    // The size pins the number of slots, and the counts then show a converter gained or lost in
    // one table: of 38 slots, 16 are null in dib_normal and 18 in each swapping table. A caller
    // therefore has to know that a slot is filled before calling through it.
    EXPECT_EQ(sizeof(dib_conversions) / sizeof(DibConvertFn), 38u);
    EXPECT_EQ(Filled(dib_normal), 22);
    EXPECT_EQ(Filled(dib_dst_byteswap), 20);
    EXPECT_EQ(Filled(dib_src_byteswap), 20);
    EXPECT_EQ(dib_normal.Convert_0888_to_555_asis, nullptr);
    EXPECT_EQ(dib_dst_byteswap.Convert_555_to_888_asis, nullptr);
    EXPECT_EQ(dib_src_byteswap.Convert_888_to_555_asis, nullptr);

    struct Case {
        uint16_t unit;
        uint8_t bgr[3];
    } const k565[] = {{0xF800, {0, 0, 0xFF}}, {0x07E0, {0, 0xFF, 0}}, {0x0821, {8, 4, 8}}, {0x001F, {0xFF, 0, 0}}};
    // Each unit goes to three bytes in blue, green, red order and back without loss. For 0x0821
    // the fields are all 1: the 5-bit ones widen to 1 << 3 = 8 and the 6-bit green to 1 << 2 = 4,
    // and shifting right again gives 1, 1, 1.
    for (const Case& c : k565) {
        const uint8_t src[2] = {uint8_t(c.unit), uint8_t(c.unit >> 8)};
        uint8_t out[3];
        // The arguments are width, height, source, source stride, output and output stride, with
        // both strides in bytes.
        dib_normal.Convert_565_to_888_asis(1, 1, src, 2, out, 3);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(c.bgr, c.bgr + 3)) << c.unit;
        uint8_t back[2];
        dib_normal.Convert_888_to_565_asis(1, 1, out, 3, back, 2);
        EXPECT_EQ(back[0] | back[1] << 8, c.unit);
    }
    // Values below one step of the narrower channel are cut off, not rounded up: 7 >> 3 and 3 >> 2
    // are both 0.
    const uint8_t small[3] = {7, 3, 7};
    uint8_t u[2];
    dib_normal.Convert_888_to_565_asis(1, 1, small, 3, u, 2);
    EXPECT_EQ(u[0] | u[1] << 8, 0);
    // 5 bits widen by their top bits: 0x1F -> 0xFF, 0x10 -> 0x84.
    const uint8_t u555[2] = {0x10, 0x7C};
    uint8_t w[3];
    dib_normal.Convert_555_to_888_asis(1, 1, u555, 2, w, 3);
    // The unit is 0x7C10, low byte first: 0x10 in the blue field and 0x1F in the red one. Blue
    // becomes 0x10 << 3 | 0x10 >> 2 = 0x84.
    EXPECT_EQ(w[0], 0x84);
    EXPECT_EQ(w[2], 0xFF);

    const uint8_t px[4] = {1, 2, 3, 0xAA};
    uint8_t o[4];
    dib_normal.Convert_0888_asis(1, 1, px, 4, o, 4);
    EXPECT_EQ(o[3], 0xAA);
    // The reversing member exchanges bytes 0 and 2 and clears the fourth byte, where the plain
    // copy above keeps 0xAA. The swapping table then turns that result end for end, so 3, 2, 1, 0
    // is stored as 0, 1, 2, 3.
    dib_normal.Convert_0888_reverse(1, 1, px, 4, o, 4);
    EXPECT_EQ(std::vector<uint8_t>(o, o + 4), (std::vector<uint8_t>{3, 2, 1, 0}));
    dib_dst_byteswap.Convert_0888_reverse(1, 1, px, 4, o, 4);
    EXPECT_EQ(std::vector<uint8_t>(o, o + 4), (std::vector<uint8_t>{0, 1, 2, 3}));

    // Five 3-byte pixels swapped into words: bytes 0 to 15 of the row.
    std::vector<uint8_t> row(15), dst(16, 0xEE);
    for (int i = 0; i < 15; ++i)
        row[size_t(i)] = uint8_t(i);
    // The stride says 16 but the source vector ends after 15 bytes, so the padding byte must not
    // be read. Its place in the swapped last word is dst[12], which keeps the 0xEE it was filled
    // with.
    dib_dst_byteswap.Convert_888_asis(5, 1, row.data(), 16, dst.data(), 16);
    EXPECT_EQ(dst, (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 0xEE, 14, 13, 12}));
    std::vector<uint8_t> back(16, 0);
    dib_src_byteswap.Convert_888_asis(5, 1, dst.data(), 16, back.data(), 16);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 15), row);

    // A row whose stride is not rounded to words: the swapped words go no
    // further than the stride, written or read (five pixels in 15 bytes).
    std::vector<uint8_t> tightOut(15, 0xEE);
    dib_dst_byteswap.Convert_888_asis(5, 1, row.data(), 15, tightOut.data(), 15);
    // In the last word byte 12 belongs at offset 15, which is outside a 15-byte row, so it is
    // dropped. The padding place at offset 12 is written as 0 here.
    EXPECT_EQ(tightOut, (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 0, 14, 13}));
    const std::vector<uint8_t> tightIn(dst.begin(), dst.begin() + 15);
    std::vector<uint8_t> tightBack(15, 0);
    dib_src_byteswap.Convert_888_asis(5, 1, tightIn.data(), 15, tightBack.data(), 15);
    // Only the three whole words are compared. The value 12 stood in dst[15], which the shortened
    // input no longer has, so the last pixel cannot be restored in full.
    EXPECT_EQ(std::vector<uint8_t>(tightBack.begin(), tightBack.begin() + 12),
              std::vector<uint8_t>(row.begin(), row.begin() + 12));

    // The 16-bit members and the 3-byte to 16-bit members give, for every
    // width, what each pixel gives alone.
    auto unitOf = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
    auto swapped = [](uint16_t v) { return uint16_t(v >> 8 | v << 8); };
    // Exchanges the two 5-bit fields at the ends and leaves the 6-bit green in place: 0xF800
    // becomes 0x001F.
    auto rev565 = [](uint16_t v) { return uint16_t((v & 0x1F) << 11 | v >> 11 | (v & 0x07E0)); };
    auto to565 = [](const uint8_t* p) { return uint16_t((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3); };
    auto to555 = [](const uint8_t* p) { return uint16_t((p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3); };
    // Writes the pixel with its outer bytes exchanged into the caller's buffer and returns that
    // buffer, so the call can stand directly inside to565 or to555.
    auto flip = [](const uint8_t* p, uint8_t* q) {
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        return q;
    };
    // Pairs a converter with an independent calculation of one output unit from one source pixel
    // of srcBytes bytes. The place of the swap matters: members that swap on the way out apply it
    // to the finished unit, while those that swap on the way in apply it before the fields are
    // moved.
    struct Member {
        const char* name;
        DibConvertFn fn;
        int srcBytes;
        std::function<uint16_t(const uint8_t*)> unit;
    } const kMembers[] = {
        {"5x5 swapped out", dib_dst_byteswap.Convert_5x5_asis, 2, [&](const uint8_t* p) { return swapped(unitOf(p)); }},
        {"5x5 swapped in", dib_src_byteswap.Convert_5x5_asis, 2, [&](const uint8_t* p) { return swapped(unitOf(p)); }},
        {"565 reverse", dib_normal.Convert_565_reverse, 2, [&](const uint8_t* p) { return rev565(unitOf(p)); }},
        {"565 reverse swapped out", dib_dst_byteswap.Convert_565_reverse, 2,
         [&](const uint8_t* p) { return swapped(rev565(unitOf(p))); }},
        {"565 reverse swapped in", dib_src_byteswap.Convert_565_reverse, 2,
         [&](const uint8_t* p) { return rev565(swapped(unitOf(p))); }},
        {"888 to 565", dib_normal.Convert_888_to_565_asis, 3, to565},
        {"888 to 565 reverse", dib_normal.Convert_888_to_565_reverse, 3,
         [&](const uint8_t* p) {
             uint8_t q[3];
             return to565(flip(p, q));
         }},
        {"888 to 555", dib_normal.Convert_888_to_555_asis, 3, to555},
        {"888 to 555 reverse swapped out", dib_dst_byteswap.Convert_888_to_555_reverse, 3,
         [&](const uint8_t* p) {
             uint8_t q[3];
             return swapped(to555(flip(p, q)));
         }},
        {"888 to 565 swapped out", dib_dst_byteswap.Convert_888_to_565_asis, 3,
         [&](const uint8_t* p) { return swapped(to565(p)); }},
    };
    // Widths 1 to 9 leave every possible remainder for a loop that handles 2, 4 or 8 pixels at a
    // time, so both a block step and the leftover pixels after it are compared with the
    // single-pixel result.
    for (const Member& m : kMembers)
        for (int n = 1; n <= 9; ++n) {
            SCOPED_TRACE(std::string(m.name) + ", width " + std::to_string(n));
            const std::vector<uint8_t> in = RandomBytes(size_t(n) * m.srcBytes, unsigned(n));
            // Two spare bytes follow the row. The first of them must still be 0xEE afterwards,
            // which shows a converter that writes one unit too many at the end of an odd or even
            // width.
            std::vector<uint8_t> out(size_t(n) * 2 + 2, 0xEE);
            m.fn(n, 1, in.data(), n * m.srcBytes, out.data(), n * 2);
            for (int x = 0; x < n; ++x)
                EXPECT_EQ(unitOf(&out[size_t(x) * 2]), m.unit(&in[size_t(x) * m.srcBytes])) << x;
            EXPECT_EQ(out[size_t(n) * 2], 0xEE);
        }

    // A negative stride from the last row reads the picture bottom-up; a
    // zero size writes nothing.
    const uint8_t two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t flipped[8];
    // The source pointer is the start of the second row and the stride steps back by 4, so the
    // first output row begins with 5 and the second with 1.
    dib_normal.Convert_0888_asis(1, 2, two + 4, -4, flipped, 4);
    EXPECT_EQ(flipped[0], 5);
    EXPECT_EQ(flipped[4], 1);
    uint8_t untouched[4] = {9, 9, 9, 9};
    dib_normal.Convert_888_to_0888_asis(0, 5, two, 3, untouched, 4);
    EXPECT_EQ(untouched[0], 9);

    // A missing picture on either side converts nothing, in every member.
    for (const dib_conversions* t : {&dib_normal, &dib_dst_byteswap, &dib_src_byteswap}) {
        const DibConvertFn* p = reinterpret_cast<const DibConvertFn*>(t);
        for (size_t i = 0; i < sizeof(*t) / sizeof(DibConvertFn); ++i) {
            // Empty slots are part of the tables and cannot be called, so the loop steps over
            // them.
            if (!p[i])
                continue;
            std::vector<uint8_t> out(32, 0xEE);
            const std::vector<uint8_t> in(32, 0x5A);
            p[i](2, 2, nullptr, 16, out.data(), 16);
            p[i](2, 2, in.data(), 16, nullptr, 16);
            EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE)) << i;
        }
    }
    // 3-byte pixels read as swapped words with no memory for the row copy
    // are not converted unswapped: nothing is written.
    std::vector<uint8_t> noCopy(16, 0xEE);
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(
        0, [&] { dib_src_byteswap.Convert_888_asis(5, 1, dst.data(), 16, noCopy.data(), 16); });
    // Without this check the test could pass for the wrong reason: it proves that an allocation
    // was asked for and refused during the call.
    EXPECT_TRUE(run.bFailed);
    EXPECT_EQ(noCopy, std::vector<uint8_t>(16, 0xEE));
}

// Adds nothing to the fixture it derives from; it only lets one test body run on several screen
// depths. As the base class depends on the template parameter, the tests have to reach its members
// through this->.
template <typename Fixture>
class ImageDepths : public Fixture {};

typedef ::testing::Types<GdiX11Fixture24, GdiX11Fixture16, GdiX11Fixture15, GdiX11Fixture8> AllDepths;
TYPED_TEST_SUITE(ImageDepths, AllDepths);

// What a 24-bit colour becomes on a true-colour screen and back: each
// channel keeps its top bits and is widened by repeating them.
uint32_t OnScreen(uint8_t r, uint8_t g, uint8_t b)
{
    // Only the number of bits in the mask counts, not their position. With 5 bits, 0x87 keeps
    // 0x10, which gives 0x80, and the loop adds 0x80 >> 5 = 4 to make 0x84. The mask needs 1 to 8
    // bits, because the loop advances by that number.
    auto keep = [](uint8_t v, unsigned long mask) {
        const int bits = __builtin_popcountl(mask);
        const uint32_t top = v >> (8 - bits);
        uint32_t out = top << (8 - bits);
        for (int shift = bits; shift < 8; shift += bits)
            out |= top << (8 - bits) >> shift;
        return out & 0xFF;
    };
    return keep(r, g_xVisualInfo.red_mask) << 16 | keep(g, g_xVisualInfo.green_mask) << 8 |
           keep(b, g_xVisualInfo.blue_mask);
}

TYPED_TEST(ImageDepths, Dib24ThroughTheScreenAndBack)
{
    Display* dpy = this->m_dpy;
    constexpr int W = 13, H = 7;
    // Rows are rounded up to whole 32-bit words: 13 pixels take 39 bytes, so the stride is 40 with
    // one byte of padding, which the comparison below leaves out.
    const int stride = (W * 24 + 31) / 32 * 4;
    std::vector<uint8_t> dib = RandomBytes(size_t(stride) * H, 3);
    XImage* img = nullptr;
    const tagTSColor bg = {0, 0, 0}, fg = {255, 255, 255};
    // A stride of -1 stands for rows rounded up to 4 bytes, which is how the picture above is laid
    // out.
    ASSERT_EQ(XImageFromTsDIB(dpy, &stru_XvAsce.palDefault, W, H, 24, bg, fg, nullptr, dib.data(), &img, -1, 0), 0);
    Pixmap px = 0;
    ASSERT_EQ(XPixmapFromImage(dpy, this->m_win, W, H, img, &px), 0);
    XDestroyImage(img);
    XImage* back = SafeXGetImage(dpy, px, 0, 0, W, H, AllPlanes, ZPixmap);
    ASSERT_NE(back, nullptr);
    uint8_t* out = nullptr;
    // The pixel size, row length and byte order are taken from the image that was read back and
    // not from the screen depth, since the server chooses how pixels are packed: a depth of 24
    // commonly comes as 32 bits a pixel.
    ASSERT_EQ(CreateDIB24FromXImage(dpy, &stru_XvAsce.palDefault, W, H, back->bits_per_pixel,
                                    reinterpret_cast<uint8_t*>(back->data), &out, back->bytes_per_line, 0,
                                    back->byte_order == LSBFirst),
              0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Source and result are compared at the same row offset, so the vertical order used on
            // the way to the screen has to be undone on the way back.
            const uint8_t* s = dib.data() + y * stride + 3 * x;
            const uint8_t* d = out + y * stride + 3 * x;
            if (g_xVisualInfo.depth == 8) {
                // The colour read back names the palette cell the original went to.
                EXPECT_EQ(XGetColor(dpy, &stru_XvAsce.palDefault, d[2], d[1], d[0]),
                          XGetColor(dpy, &stru_XvAsce.palDefault, s[2], s[1], s[0]))
                    << x << "," << y;
            } else {
                EXPECT_EQ(uint32_t(d[2]) << 16 | uint32_t(d[1]) << 8 | d[0], OnScreen(s[2], s[1], s[0]))
                    << x << "," << y;
            }
        }
    // Three kinds of ownership end here: the DIB goes back through PDFreeMem, the image through
    // XDestroyImage and the server's pixmap through XFreePixmap.
    PDFreeMem(out);
    XDestroyImage(back);
    XFreePixmap(dpy, px);
}

TYPED_TEST(ImageDepths, PalettedAndMonochromeSources)
{
    Display* dpy = this->m_dpy;
    const tagTSColorRGB table[16] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // 1 bit (0 bits reads as 1, its rows as far apart): a set bit takes the
    // background; rows always in memory order.
    const uint8_t mono[8] = {0x80, 0, 0, 0, 0x00, 0, 0, 0};
    XImage* img = nullptr;
    const tagTSColor bg = {255, 0, 0}, fg = {0, 0, 255};
    for (int bits : {1, 0}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(XImageFromTsDIB(dpy, &stru_XvAsce.palDefault, 2, 2, bits, bg, fg, nullptr, mono, &img, -1, 0), 0);
        EXPECT_EQ(XGetPixel(img, 0, 0), XGetColor(dpy, &stru_XvAsce.palDefault, 255, 0, 0));
        EXPECT_EQ(XGetPixel(img, 1, 0), XGetColor(dpy, &stru_XvAsce.palDefault, 0, 0, 255));
        // This pixel settles the row order. Were the rows taken bottom-up, the row holding 0x80
        // would land here and the pixel would be red instead of blue.
        EXPECT_EQ(XGetPixel(img, 0, 1), XGetColor(dpy, &stru_XvAsce.palDefault, 0, 0, 255));
        XDestroyImage(img);
    }
    // 4 bits: the high nibble is the left pixel; bottom-up by default.
    const uint8_t nib[8] = {0x01, 0, 0, 0, 0x23, 0, 0, 0};
    ASSERT_EQ(XImageFromTsDIB(dpy, &stru_XvAsce.palDefault, 2, 2, 4, bg, fg, table, nib, &img, -1, 0), 0);
    // Image row 0 comes from the second stored row, 0x23, whose high nibble picks entry 2, blue.
    // Pixel 1,1 comes from the first stored row, 0x01, whose low nibble picks entry 1, green.
    EXPECT_EQ(XGetPixel(img, 0, 0), XGetColor(dpy, &stru_XvAsce.palDefault, 0, 0, 255));
    EXPECT_EQ(XGetPixel(img, 1, 1), XGetColor(dpy, &stru_XvAsce.palDefault, 0, 255, 0));
    XDestroyImage(img);
}

// An allocator that refuses every size. It is put into a palette's module to reach the
// out-of-memory answers without using up real memory.
void* NoMemory(uint32_t)
{
    return nullptr;
}

TEST_F(GdiX11Fixture15, UnsupportedPairsAreErrors)
{
    const tagTSColor c = {0, 0, 0};
    // Bits enough for two rows of a picture 0x8000 pixels wide.
    std::vector<uint8_t> bits(size_t(0x8000) * 4 * 2, 0x55);
    // A palette whose module has no memory to give.
    static const tagXBaseModule kNoMemory = {NoMemory, nullptr, nullptr, 0, 0, 0};
    // The palette is copied so that only this test's calls see the module without memory; the
    // shared one in stru_XvAsce stays usable for the other cases.
    tagXvPalette noMemory = stru_XvAsce.palDefault;
    noMemory.pModule = &kNoMemory;
    const tagTSColorRGB table[256] = {};
    // Serves both directions below, with one difference: a null pal means the screen's default
    // palette in the first loop but is handed on as null in the second. With noDisplay set, the
    // call gets no display, so image creation fails.
    struct Case {
        const char* name;
        int w, h, bits, stride;
        const uint8_t* data;
        int expected;
        tagXvPalette* pal = nullptr;
        const tagTSColorRGB* table = nullptr;
        bool noDisplay = false;
    } const kCases[] = {
        {"32-bit on depth 15", 2, 2, 32, -1, bits.data(), DIB_NOT_SUPPORTED},
        {"16-bit on depth 15", 2, 2, 16, -1, bits.data(), DIB_NOT_SUPPORTED},
        {"24-bit on depth 15", 2, 2, 24, -1, bits.data(), DIB_OK},
        {"2 bits", 2, 2, 2, -1, bits.data(), DIB_NOT_SUPPORTED},
        {"10 bits", 2, 2, 10, -1, bits.data(), DIB_NOT_SUPPORTED},
        {"10 bits, no image can be made", 2, 2, 10, -1, bits.data(), DIB_NO_IMAGE, nullptr, nullptr, true},
        {"2 bits with a short stride", 40, 2, 2, 1, bits.data(), DIB_NOT_SUPPORTED},
        {"zero width", 0, 2, 24, -1, bits.data(), DIB_BAD_ARGUMENT},
        {"negative height", 2, -2, 24, -1, bits.data(), DIB_BAD_ARGUMENT},
        {"negative bit count", 2, 2, -1, -1, bits.data(), DIB_BAD_ARGUMENT},
        {"short stride", 4, 2, 24, 11, bits.data(), DIB_BAD_ARGUMENT},
        {"no bits", 2, 2, 24, -1, nullptr, DIB_BAD_ARGUMENT},
        {"side beyond 16 bits", 0x8000, 2, 24, -1, bits.data(), DIB_BAD_ARGUMENT},
        {"side of 16 bits", 0x7FFF, 2, 24, -1, bits.data(), DIB_OK},
        // Sides of 16 bits convert whatever their product: only the image
        // is missing here.
        {"both sides of 16 bits", 0x7FFF, 0x7FFF, 24, -1, bits.data(), DIB_NO_IMAGE, nullptr, nullptr, true},
        {"4 bits without a table", 2, 2, 4, -1, bits.data(), DIB_BAD_ARGUMENT},
        {"8 bits without a table", 2, 2, 8, -1, bits.data(), DIB_BAD_ARGUMENT},
        {"8 bits with a table", 2, 2, 8, -1, bits.data(), DIB_OK, nullptr, table},
    };
    // Several cases fix the order of the checks. Ten bits give DIB_NO_IMAGE when no image can be
    // made and DIB_NOT_SUPPORTED otherwise, so the image is made before the bit count is judged.
    // Forty pixels of 2 bits need 10 bytes, yet with a stride of 1 the answer is still
    // DIB_NOT_SUPPORTED, not DIB_BAD_ARGUMENT.
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        // Starts as a non-null marker, so a refused call has to set the output to null itself;
        // leaving it untouched would fail the check below.
        XImage* img = reinterpret_cast<XImage*>(1);
        EXPECT_EQ(XImageFromTsDIB(k.noDisplay ? nullptr : m_dpy, k.pal ? k.pal : &stru_XvAsce.palDefault, k.w, k.h,
                                  k.bits, c, c, k.table, k.data, &img, k.stride, 0),
                  k.expected);
        EXPECT_EQ(img != nullptr, k.expected == DIB_OK);
        if (img)
            XDestroyImage(img);
    }

    // Back to a 24-bit DIB: the output is made first, then the pixel size
    // and the source rows are looked at.
    const Case kBack[] = {
        {"10 bits", 2, 2, 10, 8, bits.data(), DIB_NOT_SUPPORTED},
        {"10 bits, no memory", 2, 2, 10, 8, bits.data(), DIB_NO_MEMORY, &noMemory},
        {"24 bits, no memory", 2, 2, 24, 8, bits.data(), DIB_NO_MEMORY, &noMemory},
        {"no bits", 2, 2, 24, 8, nullptr, DIB_BAD_ARGUMENT},
        {"zero height", 2, 0, 24, 8, bits.data(), DIB_BAD_ARGUMENT},
        {"side beyond 16 bits", 0x8000, 1, 32, 0x20000, bits.data(), DIB_BAD_ARGUMENT},
        {"both sides of 16 bits, no memory", 0x7FFF, 0x7FFF, 32, 0x20000, bits.data(), DIB_NO_MEMORY, &noMemory},
        {"stride shorter than a row", 3, 2, 24, 8, bits.data(), DIB_BAD_ARGUMENT},
        {"stride of a row", 3, 2, 24, 9, bits.data(), DIB_OK},
    };
    // The same 10-bit input answers DIB_NO_MEMORY or DIB_NOT_SUPPORTED depending on the allocator.
    // Source rows need no rounding to words: three 24-bit pixels are accepted with a stride of 9
    // and refused with 8.
    for (const Case& k : kBack) {
        SCOPED_TRACE(k.name);
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(CreateDIB24FromXImage(m_dpy, k.pal, k.w, k.h, k.bits, k.data, &out, k.stride, 0, 1), k.expected);
        EXPECT_EQ(out != nullptr, k.expected == DIB_OK);
        PDFreeMem(out);
    }

    // A 5-5-5 visual's pixels come as 16 bits a pixel: pure red, green and blue.
    const uint8_t units[6] = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00};
    uint8_t* out = nullptr;
    ASSERT_EQ(CreateDIB24FromXImage(m_dpy, nullptr, 3, 1, 16, units, &out, 6, 1, 1), DIB_OK);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 9), (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0}));
    PDFreeMem(out);

    // The 4-bit converter touches nothing without an image, bits or table.
    XImage* img = nullptr;
    // A valid image is made first so that each call below lacks just one thing. It also serves the
    // zero-width pixmap case and is destroyed at the end of the test.
    ASSERT_EQ(XImageFromTsDIB(m_dpy, &stru_XvAsce.palDefault, 2, 2, 24, c, c, nullptr, bits.data(), &img, -1, 0),
              DIB_OK);
    EXPECT_EQ(XImageFromDIB4(m_dpy, nullptr, 2, 2, 4, table, bits.data(), nullptr, -1, 0), 1);
    EXPECT_EQ(XImageFromDIB4(m_dpy, nullptr, 2, 2, 4, table, nullptr, img, -1, 0), 1);
    EXPECT_EQ(XImageFromDIB4(m_dpy, nullptr, 2, 2, 4, nullptr, bits.data(), img, -1, 0), 1);

    // What a call cannot take is refused before it is used: no place for
    // the result, no image or bits, sides outside 1..0x7FFF (read from
    // bits of one short row).
    Pixmap px = 0;
    const std::vector<uint8_t> narrow(8, 0);
    // The calls run while this array is being initialised, in the order written, and the loop
    // afterwards only looks at their results. They share px, which has to be 0 still when all of
    // them have been refused.
    const struct {
        const char* name;
        int result;
    } kRefused[] = {
        {"image without its output",
         XImageFromTsDIB(m_dpy, &stru_XvAsce.palDefault, 2, 2, 24, c, c, nullptr, bits.data(), nullptr, -1, 0)},
        {"DIB without its output", CreateDIB24FromXImage(m_dpy, nullptr, 2, 2, 24, bits.data(), nullptr, 8, 0, 1)},
        {"pixmap of no image", XPixmapFromImage(m_dpy, m_win, 2, 2, nullptr, &px)},
        {"pixmap of zero width", XPixmapFromImage(m_dpy, m_win, 0, 2, img, &px)},
        {"bitmap of negative width", XCreateBitmapFromDIB(m_dpy, m_win, -8, 1, bits.data(), &px)},
        {"bitmap beyond 16 bits", XCreateBitmapFromDIB(m_dpy, m_win, 0x8000, 1, narrow.data(), &px)},
        {"rotation without bits", RotateXPixmapFromDIB32(m_dpy, m_win, 2, 1, nullptr, &px)},
        {"rotation of negative width", RotateXPixmapFromDIB32(m_dpy, m_win, -2, 1, bits.data(), &px)},
        {"rotation beyond 16 bits", RotateXPixmapFromDIB32(m_dpy, m_win, 0x8000, 1, narrow.data(), &px)},
    };
    for (const auto& k : kRefused) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.result, DIB_BAD_ARGUMENT);
    }
    EXPECT_EQ(px, 0u);
    XDestroyImage(img);
}

TEST_F(GdiX11Fixture24, PackedPixelsAndClippedReads)
{
    // A 24-bit image of packed pixels converts as three bytes a pixel.
    const uint8_t packed[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    uint8_t* out = nullptr;
    ASSERT_EQ(CreateDIB24FromXImage(m_dpy, nullptr, 2, 1, 24, packed, &out, 8, 1, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(packed, packed + 6));
    PDFreeMem(out);

    const Pixmap px = XCreatePixmap(m_dpy, m_win, 10, 3, unsigned(stru_XvAsce.visualDepth));
    // The wanted area lies wholly to the left of the pixmap, yet an image 4 wide comes back: a
    // negative start is moved to 0 and the width is kept, not shortened.
    XImage* img = SafeXGetImage(m_dpy, px, -5, 0, 4, 3, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 4);
    XDestroyImage(img);
    // From a start inside the pixmap, a size that is too large is cut to what is there: 30 x 30
    // becomes 10 x 3.
    img = SafeXGetImage(m_dpy, px, 0, 0, 30, 30, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 10);
    EXPECT_EQ(img->height, 3);
    XDestroyImage(img);
    EXPECT_EQ(SafeXGetImage(m_dpy, px, 11, 0, 4, 3, AllPlanes, ZPixmap), nullptr);
    // A start past the drawable leaves nothing to read: no image is asked
    // for, as for an empty height.
    const auto requests = [&](int x, unsigned h) {
        // NextRequest gives the serial number of the next X request, so the difference is how many
        // requests the call sent. Comparing with the empty height, rather than with 0, leaves room
        // for requests made before the image is asked for.
        const unsigned long before = NextRequest(m_dpy);
        EXPECT_EQ(SafeXGetImage(m_dpy, px, x, 0, 4, h, AllPlanes, ZPixmap), nullptr);
        return NextRequest(m_dpy) - before;
    };
    EXPECT_EQ(requests(11, 3), requests(0, 0));
    XFreePixmap(m_dpy, px);
    // Makes the server finish everything sent so far, so the only error left to come is the one
    // caused by reading the freed pixmap. Xlib's default handler would end the program on such an
    // error.
    XSync(m_dpy, False);
    EXPECT_EQ(SafeXGetImage(m_dpy, px, 0, 0, 4, 3, AllPlanes, ZPixmap), nullptr) << "a trapped X error";

    // Starts at a value other than 0 so that the refused call is seen to clear it.
    Pixmap bm = 5;
    EXPECT_EQ(XCreateBitmapFromDIB(m_dpy, m_win, 0, 8, packed, &bm), 1);
    EXPECT_EQ(bm, 0u);
    // The order of the bits is reversed: 0xC4 is 11000100, which reads 00100011 from the other
    // end, or 0x23.
    EXPECT_EQ(XRotateByte(0x01), 0x80);
    EXPECT_EQ(XRotateByte(0xC4), 0x23);

    // The rotation repacking carries pixel values through unchanged; it
    // refuses what would read past the source rows.
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t* cells = nullptr;
    struct Refused {
        const char* name;
        int w, h, bits, stride;
        const uint8_t* data;
    } const kRefused[] = {
        {"stride shorter than a row", 2, 1, 32, 7, pixels},
        {"4 bits a pixel", 2, 1, 4, 8, pixels},
        {"40 bits a pixel", 1, 1, 40, 8, pixels},
        {"no bits", 2, 1, 32, 8, nullptr},
        {"zero width", 0, 1, 32, 8, pixels},
        {"side beyond 16 bits", 1, 0x8000, 8, 0, pixels},
    };
    for (const Refused& k : kRefused) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(RotateCreateDIB32FromXImage(k.w, k.h, k.bits, k.stride, k.data, &cells), 1);
        EXPECT_EQ(cells, nullptr);
    }
    ASSERT_EQ(RotateCreateDIB32FromXImage(2, 1, 32, 8, pixels, &cells), 0);
    Pixmap rotated = 0;
    EXPECT_EQ(RotateXPixmapFromDIB32(m_dpy, m_win, 2, 1, cells, &rotated), 0);
    PDFreeMem(cells);
    XImage* check = SafeXGetImage(m_dpy, rotated, 0, 0, 2, 1, AllPlanes, ZPixmap);
    ASSERT_NE(check, nullptr);
    // The second pixel is made of bytes 5, 6, 7, 8 with the lowest first, 0x08070605. The mask
    // drops the top byte, which a pixmap of depth 24 does not hold. The pixel is still in column
    // 1: these two calls repack values and do not move them.
    EXPECT_EQ(XGetPixel(check, 1, 0) & 0xFFFFFF, 0x070605u);
    XDestroyImage(check);
    XFreePixmap(m_dpy, rotated);
}

TEST(FastScaleImage, BoxesNearestAndRefusals)
{
    // 10 x 10 to 4 x 4: boxes of 3 columns starting at 0, 2, 5 and 7.
    std::vector<uint8_t> src(size_t(32) * 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            src[size_t(y) * 32 + 3 * x] = uint8_t(x * 10 + y);
    int w = 4;
    uint16_t bits = 0;
    // Set to a marker so that the check for null below proves the call wrote it: a 24-bit result
    // has no colour table.
    BitmapColor* table = reinterpret_cast<BitmapColor*>(1);
    uint8_t* out = nullptr;
    ASSERT_EQ(FastScaleImage(10, 10, 24, nullptr, src.data(), &w, 4, 0, &bits, &table, &out), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(table, nullptr);
    const int starts[4] = {0, 2, 5, 7};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            int sum = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    sum += (starts[i] + c) * 10 + starts[j] + r;
            // For output column 1 of row 0 the box covers columns 2 to 4 and rows 0 to 2. Its sum
            // is 270 + 9 = 279, and 279 / 9 = 31. Output rows are 12 bytes apart.
            EXPECT_EQ(out[size_t(j) * 12 + 3 * i], sum / 9) << i << "," << j;
        }
    // The scaled picture is released with std::free, unlike the DIBs of the converters above,
    // which go to PDFreeMem.
    std::free(out);

    // A wanted width of 10 comes back as 12; 4 x 4 to 8 x 2 picks pixels.
    std::vector<uint8_t> four(size_t(12) * 4);
    for (size_t i = 0; i < four.size(); ++i)
        four[i] = uint8_t(i);
    // The width is both input and output: the call rounds it up to a multiple of 4, so it has to
    // be set again before each call that wants another size.
    w = 10;
    ASSERT_EQ(FastScaleImage(4, 4, 24, nullptr, four.data(), &w, 2, 0, &bits, &table, &out), 0);
    EXPECT_EQ(w, 12);
    std::free(out);
    w = 8;
    ASSERT_EQ(FastScaleImage(4, 4, 24, nullptr, four.data(), &w, 2, 0, &bits, &table, &out), 0);
    EXPECT_EQ(out[3 * 2], four[3 * 1]) << "output column 2 is source column 1";
    EXPECT_EQ(out[size_t(8 * 3)], four[size_t(2 * 12)]) << "output row 1 is source row 2";
    std::free(out);

    // Halving averages 2 x 2 boxes, truncating; a 32-bit source keeps its
    // fourth byte and averages it too.
    std::vector<uint8_t> src32(size_t(32) * 2, 1);
    // Clears the three colour bytes of the first pixel only. Its box then sums to 3, and 3 / 4
    // gives 0 where rounding would give 1, which is what tells the two apart.
    for (int i = 0; i < 3; ++i)
        src32[size_t(i)] = 0;
    for (size_t i = 3; i < src32.size(); i += 4)
        src32[i] = 4;
    w = 4;
    ASSERT_EQ(FastScaleImage(8, 2, 32, nullptr, src32.data(), &w, 1, 0, &bits, &table, &out), 0);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(out[0], 0) << "(0 + 1 + 1 + 1) / 4";
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(out[4], 1);
    std::free(out);

    // 1- and 16-bit sources expand to 24 bits.
    const BitmapColor two[2] = {{10, 20, 30}, {40, 50, 60}};
    const uint8_t mono[4] = {0x80, 0, 0, 0};
    w = 4;
    ASSERT_EQ(FastScaleImage(1, 1, 1, two, mono, &w, 1, 0, &bits, &table, &out), 0);
    EXPECT_EQ(bits, 24);
    // The set bit picks the second entry, and its three values are written in reverse order: 60
    // first and 40 last.
    EXPECT_EQ(out[0], 60);
    EXPECT_EQ(out[2], 40);
    std::free(out);
    const uint8_t white16[4] = {0xFF, 0x7F, 0, 0};
    ASSERT_EQ(FastScaleImage(1, 1, 16, nullptr, white16, &w, 1, 0, &bits, &table, &out), 0);
    // The unit 0x7FFF has every 5-bit field at 31, but here the fields widen by zeros, 31 << 3 =
    // 0xF8. The DIB converters repeat the top bits and would give 0xFF.
    EXPECT_EQ(out[0], 0xF8);
    EXPECT_EQ(out[1], 0xF8);
    EXPECT_EQ(out[2], 0xF8);
    std::free(out);

    struct Refusal {
        const char* name;
        int sw, sh, bits;
        const BitmapColor* table;
        int wantW, wantH;
        uint8_t expected;
    } const kRefusals[] = {
        {"2 bits", 2, 2, 2, two, 4, 4, SCALE_BAD_SOURCE},
        {"12 bits", 2, 2, 12, two, 4, 4, SCALE_BAD_SOURCE},
        {"8 bits without colours", 2, 2, 8, nullptr, 4, 4, SCALE_EXPAND_FAILED},
        {"1 bit without colours", 2, 2, 1, nullptr, 4, 4, SCALE_EXPAND_FAILED},
        {"width below a pixel", 2, 2, 24, nullptr, 0, 4, SCALE_BAD_SOURCE},
        {"height below a pixel", 2, 2, 24, nullptr, 4, 0, SCALE_BAD_SOURCE},
        {"empty source", 0, 2, 24, nullptr, 4, 4, SCALE_BAD_SOURCE},
        {"source beyond 16-bit sides", 0x8000, 1, 24, nullptr, 4, 1, SCALE_BAD_SOURCE},
        {"1-bit source beyond 16-bit sides", 1, 0x8000, 1, two, 4, 1, SCALE_EXPAND_FAILED},
        {"width past the largest once rounded", 2, 2, 24, nullptr, INT32_MAX - 2, 4, SCALE_BAD_SOURCE},
    };
    // Wanted sides past 16 bits are scaled to.
    struct Wide {
        const char* name;
        int wantW, wantH, gotW;
    } const kWide[] = {
        {"width beyond 16 bits once rounded", 0x7FFD, 4, 0x8000},
        {"height beyond 16 bits", 4, 0x8000, 4},
    };
    for (const Wide& c : kWide) {
        SCOPED_TRACE(c.name);
        w = c.wantW;
        out = nullptr;
        ASSERT_EQ(FastScaleImage(2, 2, 24, nullptr, four.data(), &w, c.wantH, 0, &bits, &table, &out), SCALE_OK);
        EXPECT_EQ(w, c.gotW);
        // A source row of two pixels takes 6 bytes, rounded up to 8, so the second row starts at
        // byte 8 and its last byte is 5 further on. The width of 0x7FFD is rounded up to 0x8000
        // before the output is laid out.
        EXPECT_EQ(out[size_t(c.gotW) * size_t(c.wantH) * 3 - 1], four[size_t(8) + 5]) << "the last pixel is the source's last";
        std::free(out);
    }
    // The code tells which step refused: sources of 1 or 8 bits are expanded to 24 bits first, so
    // their faults give SCALE_EXPAND_FAILED, even for a side that is too long. In the last case,
    // rounding INT32_MAX - 2 up to a multiple of 4 gives 2147483648, one more than an int holds.
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        w = r.wantW;
        out = nullptr;
        EXPECT_EQ(FastScaleImage(r.sw, r.sh, uint16_t(r.bits), r.table, four.data(), &w, r.wantH, 0, &bits, &table,
                                 &out),
                  r.expected);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(FastScaleImage, BoxesOfMorePixelsThanA32BitSumHolds)
{
    // 2057 x 32767 white to 4 x 1: boxes of 515 x 32767 pixels, whose bytes
    // add up past 32 bits.
    const int sw = 2057, sh = 0x7FFF;
    const std::vector<uint8_t> src(size_t((sw * 3 + 3) / 4 * 4) * sh, 0xFF);
    int w = 4;
    uint16_t bits = 0;
    uint8_t* out = nullptr;
    // No place is given for the colour table, and the call must still succeed. A sum that wrapped
    // around would show as bytes far below 0xFF.
    ASSERT_EQ(FastScaleImage(sw, sh, 24, nullptr, src.data(), &w, 1, 0, &bits, nullptr, &out), SCALE_OK);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], 0xFF) << i;
    std::free(out);
}

}  // namespace
