// The module's frame output without a display: copies into the frame
// buffer clipped at negative positions and at the buffer's edges, the frames
// they send, resizing, and the container notices of viewer changes.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "docshare/playback/RDOutput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Notice {
    uint32_t code;
    uintptr_t value;
    int full;
    std::vector<uint16_t> size;
    std::string title;
};
std::vector<Notice> g_seen;

void Record(uint32_t code, uintptr_t value, void*)
{
    Notice n{code, value, -1, {}, {}};
    if (code == 900) {
        const auto* f = reinterpret_cast<const rgb_t*>(value);
        n.full = int(f->flags);
        n.title = f->title ? f->title : "";
        free(f->title);
    }
    if (code == 121) {
        const auto* rec = reinterpret_cast<const uint16_t*>(value);
        n.size = {rec[0], rec[1]};
    }
    g_seen.push_back(n);
}

// A 32-bit image of w x h whose pixel (x, y) holds x + 256 * y.
struct Image {
    Image(int w, int h) : pixels(size_t(w) * size_t(h))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(x + 256 * y);
        std::memset(&image, 0, sizeof image);
        image.width = w;
        image.height = h;
        image.bits_per_pixel = 32;
        image.bytes_per_line = 4 * w;
        image.data = reinterpret_cast<char*>(pixels.data());
    }
    std::vector<uint32_t> pixels;
    XImage image;
};

uint32_t Pixel(const COutputRGB& out, int x, int y)
{
    uint32_t v;
    std::memcpy(&v, out.m_pRGBBuffer + size_t(y) * size_t(out.m_nStride) + size_t(x) * 4, 4);
    return v;
}

class RDOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_pfCCNotify = &Record;
        g_pXFrameSink = RDFrameSink();
    }
    void TearDown() override
    {
        g_pXFrameSink = nullptr;
        g_pfCCNotify = nullptr;
    }
};

TEST_F(RDOutputTest, CopiesAreClippedToTheBuffer)
{
    struct Case {
        const char* name;
        int x, y;
        // Buffer pixels expected: (bx, by) -> source (sx, sy), or white.
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> from;
        std::vector<std::pair<int, int>> white;
        int frames;
        int full;
    } const kCases[] = {
        {"left of the buffer", -10, 2, {{{0, 2}, {10, 0}}, {{39, 5}, {49, 3}}}, {{40, 2}, {0, 1}, {0, 6}}, 1, 0},
        {"above the buffer", 3, -2, {{{3, 0}, {0, 2}}, {{52, 1}, {49, 3}}}, {{3, 2}, {2, 0}, {53, 0}}, 1, 0},
        {"past the right edge", 80, 8, {{{80, 8}, {0, 0}}, {{99, 9}, {19, 1}}}, {{79, 8}}, 1, 0},
        {"outside", 100, 0, {}, {{99, 0}}, 0, 0},
        {"below", 0, -4, {}, {{0, 0}}, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_seen.clear();
        COutputRGB out(100, 10, 32);
        out.m_bAutoSave = 1;
        out.m_bDetectFullscreen = 1;
        Image img(50, 4);
        out.SetPDRGBData(nullptr, c.x, c.y, 50, 4, &img.image);
        for (const auto& f : c.from)
            EXPECT_EQ(Pixel(out, f.first.first, f.first.second), uint32_t(f.second.first + 256 * f.second.second));
        for (const auto& w : c.white)
            EXPECT_EQ(Pixel(out, w.first, w.second), 0xFFFFFFFFu);
        ASSERT_EQ(int(g_seen.size()), c.frames);
        if (c.frames) {
            EXPECT_EQ(g_seen[0].full, c.full);
        }
    }
    // An area on the buffer whose image holds nothing for it (5 columns,
    // all left of the buffer) copies nothing and still sends the frame.
    g_seen.clear();
    COutputRGB out(100, 10, 32);
    Image narrow(5, 4);
    out.SetPDRGBData(nullptr, -10, 2, 50, 4, &narrow.image);
    EXPECT_EQ(Pixel(out, 0, 2), 0xFFFFFFFFu);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].code, 900u);
}

// The buffer read into an image of its own size and depth, row by row; an
// image of another size or depth, or none, is refused and left as it is.
// A picture of more bits a pixel than the buffer's fills the buffer's rows
// and no more: its rows copied whole would run past each buffer row, the
// last one past the buffer.
TEST_F(RDOutputTest, ADeeperPictureStaysInsideTheBuffersRows)
{
    COutputRGB out(10, 2, 16);
    ASSERT_EQ(out.m_nStride, 20);
    Image img(10, 2);
    out.SetPDRGBData(nullptr, 0, 0, 10, 2, &img.image);
    uint32_t v = 0;
    std::memcpy(&v, out.m_pRGBBuffer + 20 + 16, 4);
    EXPECT_EQ(v, uint32_t(4 + 256));
}

TEST_F(RDOutputTest, TheBufferLoadsIntoAnImageOfItsSize)
{
    COutputRGB out(6, 3, 32);
    Image src(6, 3);
    out.SetPDRGBData(nullptr, 0, 0, 6, 3, &src.image);
    Image same(6, 3);
    std::fill(same.pixels.begin(), same.pixels.end(), 0u);
    EXPECT_EQ(out.LoadPDRGBData(&same.image), 0);
    EXPECT_EQ(same.pixels, src.pixels);
    Image wider(7, 3), shallow(6, 3);
    shallow.image.bits_per_pixel = 24;
    for (Image* other : {&wider, &shallow}) {
        const std::vector<uint32_t> before = other->pixels;
        EXPECT_EQ(out.LoadPDRGBData(&other->image), -1);
        EXPECT_EQ(other->pixels, before);
    }
    EXPECT_EQ(out.LoadPDRGBData(nullptr), -1);
}

// Sizes whose bytes do not fit the allocator's 32-bit count leave no buffer
// (a short buffer was allocated and then cleared to its full size), and a
// later usable size works again.
TEST_F(RDOutputTest, SizesBeyondTheAllocatorLeaveNoBuffer)
{
    COutputRGB out(64, 32, 32);
    Image img(8, 8);
    const std::pair<int, int> refused[] = {{16384, 65537}, {65536, 65536}, {INT32_MAX, 2}, {1 << 29, 1}};
    for (const auto& [w, h] : refused) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        out.ResizeBuffer(w, h);
        EXPECT_EQ(out.m_pRGBBuffer, nullptr);
        EXPECT_EQ(out.m_nWidth, 0);
        EXPECT_EQ(out.m_nHeight, 0);
        out.SetPDRGBData(nullptr, 0, 0, 8, 8, &img.image);
    }
    out.ResizeBuffer(20, 10);
    ASSERT_NE(out.m_pRGBBuffer, nullptr);
    EXPECT_EQ(out.m_nStride, 80);
    out.SetPDRGBData(nullptr, 0, 0, 8, 8, &img.image);
    EXPECT_EQ(Pixel(out, 7, 7), uint32_t(7 + 256 * 7));
    EXPECT_EQ(Pixel(out, 19, 9), 0xFFFFFFFFu);
}

TEST_F(RDOutputTest, AWholeCopyIsAFullFrame)
{
    COutputRGB out(50, 4, 32);
    Image img(50, 4);
    // Both flags start set.
    EXPECT_EQ(out.GetAutoSave(), 1);
    out.SetPDRGBData(nullptr, 0, 0, 50, 4, &img.image);
    out.SetDetectFullscreen(0);
    out.SetPDRGBData(nullptr, 0, 0, 50, 4, &img.image);
    out.SetAutoSave(0);
    EXPECT_EQ(out.GetAutoSave(), 0);
    out.SetPDRGBData(nullptr, 0, 0, 50, 4, &img.image);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].full, 1);
    EXPECT_EQ(g_seen[1].full, 0);

    // The same size keeps the pixels; a new size is white.
    out.ResizeBuffer(50, 4);
    EXPECT_EQ(Pixel(out, 7, 3), uint32_t(7 + 256 * 3));
    out.ResizeBuffer(20, 2);
    EXPECT_EQ(out.m_nStride, 80);
    EXPECT_EQ(Pixel(out, 7, 1), 0xFFFFFFFFu);
}

// The page a frame shows, as the module entry tells it.
tagRDFramePage g_page;

void ShownPage(tagRDFramePage& page)
{
    page = g_page;
    if (g_page.title)
        page.title = strdup(g_page.title);
}

TEST_F(RDOutputTest, FramesCarryThePageTitleAndScreenVideoFlags)
{
    g_pfFramePage = &ShownPage;
    struct Case {
        const char* title;
        int svsPage, svsScreen, full;
        uint32_t flags;
    } const kCases[] = {
        {"Slide 2", 0, 0, 1, 1},
        {"Slide 2", 0, 0, 0, 0},
        // A screen-video page is never a full frame.
        {"", 1, 0, 1, 0},
        {"", 1, 1, 1, 2},
        {"Shared screen", 0, 1, 1, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        g_seen.clear();
        g_page = {const_cast<char*>(*c.title ? c.title : nullptr), c.svsPage, c.svsScreen};
        set_outputRGB(nullptr, 4, 1, 32, c.full);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(uint32_t(g_seen[0].full), c.flags);
        EXPECT_EQ(g_seen[0].title, c.title);
    }
    g_pfFramePage = nullptr;
}

TEST_F(RDOutputTest, ViewerChangesAsNotices)
{
    CPDMemArchive size;
    size << uint32_t(70000) << uint32_t(5);
    notify_ui_change(1281, int(size.GetArchiveSize()), size.GetBuffer());
    notify_ui_change(1281, 8, nullptr);
    CPDMemArchive tick;
    tick << uint32_t(100);
    notify_ui_change(770, int(tick.GetArchiveSize()), tick.GetBuffer());
    notify_ui_change(769, 0, nullptr);
    notify_ui_change(99999999, 1, nullptr);
    for (int dropped : {257, 513, 1025, 1282, 1537, 2049})
        notify_ui_change(dropped, 0, nullptr);
    // Blocks shorter than their values are not read past their end: the
    // size with its width only, a tick of two bytes.
    CPDMemArchive widthOnly;
    widthOnly << uint32_t(640);
    notify_ui_change(1281, int(widthOnly.GetArchiveSize()), widthOnly.GetBuffer());
    notify_ui_change(770, 2, tick.GetBuffer());
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].code, 121u);
    EXPECT_EQ(g_seen[0].size, (std::vector<uint16_t>{4464, 5}));
    EXPECT_EQ(std::make_pair(g_seen[1].code, g_seen[1].value), std::make_pair(100u, uintptr_t(100)));
    EXPECT_EQ(std::make_pair(g_seen[2].code, g_seen[2].value), std::make_pair(120u, uintptr_t(0)));
    EXPECT_EQ(std::make_pair(g_seen[3].code, g_seen[3].value), std::make_pair(902u, uintptr_t(1)));
    // No callback: nothing leaves.
    g_pfCCNotify = nullptr;
    notify_ui_change(769, 0, nullptr);
    set_outputRGB(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(g_seen.size(), 4u);
}

}  // namespace
