// The screen sampler on private Xvfb servers: the desktop grid, the tiles
// of a comparison against what XGetImage reads, the application layout and
// idle step, the thread's pace and send-buffer wait, and screens of other
// depths and sizes. The grabber's cycles run on the test's thread; one test
// starts the sampling thread itself.
#include <gtest/gtest.h>

#include "appshare/common/tests/ViewerTestSupport.h"
#include "appshare/host/ScrGrabImage.h"
#include "appshare/host/ScreenDumper.h"
#include "testing/CmAllocationCounter.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace appshare;

// The session as the sampler sees it. A test sets queued to play the length of the send buffer,
// and reads resets to learn whether a new tile layout asked for keyframes.
class SamplerSession : public IXhSamplerSession {
public:
    void ResetKeyframeAll() override { ++resets; }
    int32_t GetArmBufferLength() override { return queued; }
    int resets = 0;
    int32_t queued = 0;
};

// One delivered tile, copied out so that it can be checked after the batch is over. firstMark and
// number are the image's red_mask and green_mask as they stood at delivery.
struct Tile {
    int index, x, y, w, h, depth;
    unsigned long firstMark, number;
    std::vector<uint8_t> bytes;
};

// One whole desktop batch.
std::vector<Tile> Drain(CXhScreenDumper& dumper)
{
    std::vector<Tile> out;
    int bits = 0, red = 0, x = 0, y = 0, w = 0, h = 0, first = 0;
    tagXRelayPixmapInfo info;
    XImage* image = nullptr;
    // The loop must run until the return is no longer 1: an open batch keeps the sampler lock, and
    // the grabber starts no new comparison before the last one is delivered.
    while (dumper.GetUpdatedImageInfo(&bits, &red, &info, &x, &y, &w, &h, &image, &first) == 1) {
        EXPECT_EQ(8, bits);
        EXPECT_EQ(255, red);
        const size_t size = size_t(info.height) * size_t(info.bytesPerLine);
        // The masks are copied before red_mask is overwritten below, so firstMark shows what the
        // sampler handed over and not what this loop wrote.
        out.push_back({int(info.id), x, y, info.width, info.height, info.depth, image->red_mask, image->green_mask,
                       std::vector<uint8_t>(image->data, image->data + size)});
        // The session marks the images after the first of a batch.
        image->red_mask = 1;
    }
    return out;
}

// What XGetImage reads of the screen at a tile, in the tile's layout.
std::vector<uint8_t> Expected(Display* dpy, int x, int y, int w, int h)
{
    const int row = XhTileRowBytes(w);
    std::vector<uint8_t> out(size_t(row) * size_t(h), 0);
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    // An empty result equals no tile that has pixels, so a failed read turns up as a failed
    // comparison.
    if (!image)
        return {};
    const int depth = DefaultDepth(dpy, DefaultScreen(dpy));
    XColor table[256];
    if (depth == 8) {
        // XQueryColors looks up the colour of the pixel value found in each entry, so the values 0
        // to 255 have to be filled in first.
        for (int i = 0; i < 256; ++i)
            table[i].pixel = unsigned(i);
        XQueryColors(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), table, 256);
    }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const unsigned long p = XGetPixel(image, c, h - 1 - r);
            // Three bytes a pixel, in the order blue, green, red. The row step is the padded
            // length, not w * 3.
            uint8_t* q = out.data() + size_t(r) * size_t(row) + size_t(c) * 3;
            if (depth == 8) {
                const XColor& col = table[p & 0xFF];
                // XColor channels have 16 bits, and the tile keeps the high byte: 0xF000 becomes
                // 0xF0.
                q[0] = uint8_t(col.blue >> 8);
                q[1] = uint8_t(col.green >> 8);
                q[2] = uint8_t(col.red >> 8);
            } else {
                // The pixel 0x203040 is written as 0x40, 0x30, 0x20.
                q[0] = uint8_t(p);
                q[1] = uint8_t(p >> 8);
                q[2] = uint8_t(p >> 16);
            }
        }
    XDestroyImage(image);
    // The padding of each row is not compared.
    for (int r = 0; r < h; ++r)
        std::fill(out.begin() + long(size_t(r) * size_t(row) + size_t(w) * 3), out.begin() + long(size_t(r + 1) * size_t(row)), 0);
    return out;
}

// Sets the bytes after each row's w * 3 to zero, as Expected does, so that two buffers can be
// compared whole. It works on its own copy of the bytes.
std::vector<uint8_t> WithoutPadding(std::vector<uint8_t> bytes, int w, int h)
{
    const int row = XhTileRowBytes(w);
    // The second condition stops at the last complete row, so a buffer shorter than the layout is
    // not written past its end.
    for (int r = 0; r < h && size_t(r + 1) * size_t(row) <= bytes.size(); ++r)
        std::fill(bytes.begin() + long(size_t(r) * size_t(row) + size_t(w) * 3), bytes.begin() + long(size_t(r + 1) * size_t(row)), 0);
    return bytes;
}

// Cycles until one grabs (or gives up after n).
CXhScreenGrabber::CycleResult GrabOnce(CXhScreenGrabber& g, int n = 20)
{
    CXhScreenGrabber::CycleResult r;
    // Cycles skipped by the back-off are passed over. A batch nobody has drained is not: nothing
    // here delivers it, so the loop would run out and return the waiting result.
    for (int i = 0; i < n; ++i) {
        r = g.Cycle();
        if (r.kind == CXhScreenGrabber::kCycleGrabbed || r.kind == CXhScreenGrabber::kCycleFailed)
            break;
    }
    return r;
}

// Each test gets an X server of its own, but the tile table, the pace and the waiting flag belong
// to the process and pass from one test to the next. Dumper and the tests themselves have to allow
// for what an earlier sampler left.
class Screen : public ::testing::Test {
protected:
    bool Open(int depth, int w, int h, const std::vector<std::string>& extra = {})
    {
        if (!m_xvfb.Start(depth, w, h, 0, extra))
            return false;
        m_dpy = XOpenDisplay(m_xvfb.Display().c_str());
        return m_dpy != nullptr;
    }
    void TearDown() override
    {
        // The sampler was built on m_dpy, so it ends before the connection is closed. m_dpy is
        // still null when Open failed early.
        m_dumper.reset();
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    // takeLeftover: a comparison that a sampler before left waits for a
    // batch (the process's flag); the new sampler's first batch, empty,
    // releases it as the session's first tick would.
    CXhScreenDumper& Dumper(int type, bool takeLeftover = true)
    {
        XhSamplerOptions options;
        // Without the thread a test calls Cycle itself, and the sequence of results does not
        // depend on timing.
        options.startThread = false;
        // One sampler at a time: the one before ends first.
        m_dumper.reset();
        m_dumper = std::make_unique<CXhScreenDumper>(m_dpy, DefaultScreen(m_dpy), type, 0x1FE00000, &m_session, options);
        if (takeLeftover)
            Drain(*m_dumper);
        return *m_dumper;
    }
    // Usable only after Dumper has made a sampler, and the reference ends with that sampler.
    CXhScreenGrabber& Grabber() { return m_dumper->GetImageSample()->Grabber(); }
    // A top-level window at the corner, mapped: the desktop's window list is
    // not empty.
    void MapOneWindow()
    {
        const Window w = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 16, 16, 0, 0, 0x010101);
        XMapWindow(m_dpy, w);
        // XSync returns once the server has carried out the requests, so the next grab finds the
        // window mapped.
        XSync(m_dpy, False);
    }
    void Fill(Window w, unsigned long pixel, int x, int y, int width, int height)
    {
        GC gc = XCreateGC(m_dpy, w, 0, nullptr);
        XSetForeground(m_dpy, gc, pixel);
        XFillRectangle(m_dpy, w, gc, x, y, unsigned(width), unsigned(height));
        XFreeGC(m_dpy, gc);
        XSync(m_dpy, False);
    }

    mvxtest::XvfbServer m_xvfb;
    Display* m_dpy = nullptr;
    // Declared before m_dumper, which holds its address, and therefore destroyed after it.
    SamplerSession m_session;
    std::unique_ptr<CXhScreenDumper> m_dumper;
};

// The pieces are compared in order. The wide, low box is cut at 400 of 1000 and 20 of 50 and
// listed row by row. The larger box is cut at its middle, 10 + 300 / 2 = 160 and 10 + 200 / 2 =
// 110, and listed column by column. A box without width gives no pieces.
TEST(XhSamplerParts, GrabBoxesAreCutIntoStripsOrQuarters)
{
    struct Case {
        const char* name;
        XhBox box;
        std::vector<std::vector<int>> pieces;
    } const kCases[] = {
        {"1000 x 50 in 2 x 2 strips", {0, 0, 0, 1000, 50, 0},
         {{0, 0, 400, 20}, {400, 0, 1000, 20}, {0, 20, 400, 50}, {400, 20, 1000, 50}}},
        {"300 x 200 in quarters", {0, 10, 10, 310, 210, 0},
         {{10, 10, 160, 110}, {10, 110, 160, 210}, {160, 10, 310, 110}, {160, 110, 310, 210}}},
        {"150 x 150 whole", {0, 0, 0, 150, 150, 0}, {{0, 0, 150, 150}}},
        {"empty", {0, 5, 5, 5, 9, 0}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> got;
        for (const XhBox& p : XhSplitGrabBox(c.box))
            got.push_back({p.x1, p.y1, p.x2, p.y2});
        EXPECT_EQ(c.pieces, got);
    }
}

// Memory short on the sampling thread: each list function drops the box
// it cannot have (the list stays as it was) and nothing is thrown; an
// image whose entry cannot be had is released, not leaked.
TEST(XhSamplerParts, BoxesAndImagesThatCannotBeHadAreDropped)
{
    // The list starts with one box, so the size check below can tell an untouched list from one
    // that was emptied or extended.
    XhBoxList boxes{{1, 0, 0, 5, 5, 0}};
    XhAbsBoxList abs;
    // With 0 allocations allowed, the first one made inside the call already fails.
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] {
        CXhScreenGrabber::AddBoxRegion(1, 0, 0, 10, 10, boxes);
        CXhScreenGrabber::AddBoxChangedRegion(1, 0, 0, 10, 10, boxes);
        CXhScreenGrabber::AddSingleBoxRegion(1, 0, 0, 1000, 50, boxes);
        CXhScreenGrabber::AddSingleBoxRegion(1, 0, 0, 30, 30, boxes);
        CXhScreenGrabber::AddAbsBoxRegion(1, 0, 0, 0, 0, 0, 0, 1000, 50, abs);
        CXhScreenGrabber::AddBox24Region(1, 0, 0, 0, 0, 0, 0, 30, 30, abs);
    });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(abs.empty());

    const size_t before = CXhScreenGrabber::GetImageCount();
    // An image as Xlib makes one (XDestroyImage frees it and its data).
    XImage* image = static_cast<XImage*>(std::calloc(1, sizeof(XImage)));
    image->width = image->height = 2;
    image->format = ZPixmap;
    // XDestroyImage releases the data with free, so it must come from malloc. 16 bytes are two
    // rows of two pixels at 4 bytes each.
    image->data = static_cast<char*>(std::malloc(16));
    image->byte_order = image->bitmap_bit_order = LSBFirst;
    image->bitmap_unit = image->bitmap_pad = image->bits_per_pixel = 32;
    image->depth = 24;
    image->bytes_per_line = 8;
    // XInitImage checks the fields and fills in the function pointers of the image. XDestroyImage
    // goes through one of them, so an image that skipped this step could not be released.
    ASSERT_NE(0, XInitImage(image));
    // AddImage takes over the image even when it fails, so the test must not free it afterwards.
    const CmFailingRun entry = CmCallWithAllocationsFailingAfter(
        0, [&] { CXhScreenGrabber::AddImage(0, 0, 2, 2, 640, image, 1); });
    EXPECT_TRUE(entry.bFailed);
    EXPECT_FALSE(entry.bThrown);
    EXPECT_EQ(before, CXhScreenGrabber::GetImageCount());
}

// The limit works in steps of 1 KiB: 131072 is 128 KiB, 132095 is one byte short of 129 KiB, and
// 132096 = 129 * 1024 is the first length that holds the thread.
TEST(XhSamplerParts, SendBufferOf129KiBHoldsTheThread)
{
    EXPECT_FALSE(XhArmBufferHoldsSampler(131072));
    EXPECT_FALSE(XhArmBufferHoldsSampler(132095));
    EXPECT_TRUE(XhArmBufferHoldsSampler(132096));
}

TEST(XhSamplerParts, FlatTiles)
{
    const int w = 10, h = 10, row = XhTileRowBytes(w);
    // Every pixel but the first repeats the one before it, so 99 of 100 are repeats.
    std::vector<uint8_t> flat(size_t(row) * h, 0x40);
    EXPECT_EQ(1, XhFlatTile(w, h, flat.data()));
    // Every other pixel different: half repeat their predecessor.
    std::vector<uint8_t> busy = flat;
    // x + y is at most 17 and so never equals 0x40: a changed pixel always differs from its
    // unchanged neighbours.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2)
            busy[size_t(y) * row + size_t(x) * 3] = uint8_t(x + y);
    EXPECT_EQ(0, XhFlatTile(w, h, busy.data()));
    // 70 repeats in 100 is enough, 69 is not (the pixel before the first
    // counts as 0).
    for (int distinct : {30, 31}) {
        // Pixel i gets the value i + 1 up to distinct, and distinct from there on. With 30, pixels
        // 0 to 29 are all new and the other 70 repeat. With 31 only 69 repeat, one too few. The
        // first pixel is 1, so it does not match the 0 assumed before it.
        std::vector<uint8_t> edge(size_t(row) * h, 0);
        for (int i = 0; i < 100; ++i)
            edge[size_t(i / 10) * row + size_t(i % 10) * 3] = uint8_t(std::min(i + 1, distinct));
        EXPECT_EQ(distinct == 30 ? 1 : 0, XhFlatTile(w, h, edge.data())) << distinct;
    }
}

// The bytes 30 20 10 read least significant first make the pixel 0x102030, which gives red 10,
// green 20, blue 30. Moving the red mask to the low byte swaps red and blue, and so does changing
// either order alone; changing both orders swaps them twice. Channels of 5 or 6 bits are widened
// by a shift, so full red is 31 << 3 = 0xF8 and full green 63 << 2 = 0xFC, not 0xFF.
TEST(XhSamplerParts, PixelConversionTable)
{
    struct Case {
        int depth;
        unsigned long red;
        int byteOrder, bitOrder;
        std::vector<uint8_t> pixel;
        std::vector<uint8_t> rgb;
    } const kCases[] = {
        {24, 0xFF0000, LSBFirst, LSBFirst, {0x30, 0x20, 0x10, 0}, {0x10, 0x20, 0x30}},
        {24, 0xFF0000, LSBFirst, MSBFirst, {0x30, 0x20, 0x10, 0}, {0x30, 0x20, 0x10}},
        {24, 0x0000FF, LSBFirst, LSBFirst, {0x30, 0x20, 0x10, 0}, {0x30, 0x20, 0x10}},
        {24, 0xFF0000, MSBFirst, LSBFirst, {0, 0x10, 0x20, 0x30}, {0x30, 0x20, 0x10}},
        {24, 0xFF0000, MSBFirst, MSBFirst, {0, 0x10, 0x20, 0x30}, {0x10, 0x20, 0x30}},
        {16, 0xF800, LSBFirst, LSBFirst, {0x1F, 0xF8}, {0xF8, 0x00, 0xF8}},
        {16, 0xF800, LSBFirst, LSBFirst, {0xE0, 0x07}, {0x00, 0xFC, 0x00}},
        {15, 0x7C00, LSBFirst, LSBFirst, {0x00, 0x7C}, {0xF8, 0x00, 0x00}},
    };
    for (const Case& c : kCases) {
        uint8_t rgb[3] = {};
        ASSERT_TRUE(XhConvertPixel(c.pixel.data(), c.depth, c.red, c.byteOrder, c.bitOrder, rgb));
        EXPECT_EQ(c.rgb, std::vector<uint8_t>(rgb, rgb + 3)) << c.depth << " " << c.red;
    }
    uint8_t rgb[3];
    // A depth of 12 is refused, and rgb is not looked at after the refusal.
    EXPECT_FALSE(XhConvertPixel(std::vector<uint8_t>(4).data(), 12, 0, LSBFirst, LSBFirst, rgb));
}

// The sampling thread: a stack of 1 MiB, the platform's default stack size
// traced as it is set up.
TEST_F(Screen, SamplingThreadRunsOnAStackOfOneMebibyte)
{
    ASSERT_TRUE(Open(24, 320, 256)) << "no Xvfb";
    pthread_attr_t fresh;
    // A freshly initialised attribute object carries the platform's default stack size, which the
    // expected trace line below has to name.
    ASSERT_EQ(0, pthread_attr_init(&fresh));
    size_t platform = 0;
    pthread_attr_getstacksize(&fresh, &platform);
    pthread_attr_destroy(&fresh);
    // Taken before the sampler exists, so that only lines traced from here on are searched and one
    // left by an earlier test cannot satisfy the check.
    const size_t from = test::ModuleTraceTexts().size();
    // Built without options, and so not through Dumper, which would keep the sampling thread from
    // starting.
    m_dumper = std::make_unique<CXhScreenDumper>(m_dpy, DefaultScreen(m_dpy), 8, 0x1FE00000, &m_session);
    pthread_t thread;
    ASSERT_TRUE(m_dumper->GetImageSample()->GetSamplingThread(&thread));
    pthread_attr_t attr;
    // pthread_getattr_np reads the attributes of the running thread, so this is the stack it
    // really has and not merely the one asked for.
    ASSERT_EQ(0, pthread_getattr_np(thread, &attr));
    size_t stack = 0;
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(0x100000u, stack);
    char line[64];
    std::snprintf(line, sizeof(line), " the default pthread stack size is %x\n", unsigned(platform));
    const std::vector<std::string> added = test::ModuleTraceTextsSince(from);
    EXPECT_NE(added.end(), std::find(added.begin(), added.end(), std::string(line)));
    m_dumper.reset();
}

TEST_F(Screen, DesktopGridAndFirstBatchEqualXGetImage)
{
    ASSERT_TRUE(Open(24, 1024, 768)) << "no Xvfb";
    const Window root = DefaultRootWindow(m_dpy);
    Fill(root, 0x203040, 0, 0, 1024, 768);
    Fill(root, 0xC08020, 600, 500, 300, 200);
    CXhScreenDumper& dumper = Dumper(8);
    ImageSample& sample = *dumper.GetImageSample();
    // The grid lies over the first 42 entries of the table of 500.
    ASSERT_EQ(500u, sample.Tiles().size());
    // Tiles are 160 x 128. A width of 1024 needs 7 columns, the last of them 1024 - 960 = 64 wide,
    // and a height of 768 needs exactly 6 rows. That makes 42 tiles, and index 41 = 5 * 7 + 6 is
    // the bottom right one.
    EXPECT_EQ(7, sample.GetWGridNum());
    EXPECT_EQ(6, sample.GetHGridNum());
    EXPECT_EQ(64, sample.Tiles()[6].width);
    EXPECT_EQ(128, sample.Tiles()[41].height);
    EXPECT_EQ(960, sample.Tiles()[41].x);

    ASSERT_TRUE(Grabber().WindowInit());
    EXPECT_TRUE(Grabber().IsMultiVisual() || Grabber().GetRootDepth() == 24);
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    // No delivery, no new grab.
    EXPECT_EQ(CXhScreenGrabber::kCycleWaitDelivery, Grabber().Cycle().kind);
    const std::vector<Tile> batch = Drain(dumper);
    ASSERT_EQ(42u, batch.size());
    // A batch starts with the mark at 0. The 1 that Drain writes after a delivery is still there
    // at the next one, which is how the first image of a batch is told from the rest.
    EXPECT_EQ(0u, batch[0].firstMark);
    EXPECT_EQ(1u, batch[1].firstMark);
    for (const Tile& t : batch) {
        SCOPED_TRACE(t.index);
        // Numbers start at 101: tile 0 has 101 and tile 41 has 142.
        EXPECT_EQ(t.index + 101u, t.number);
        EXPECT_EQ(Expected(m_dpy, t.x, t.y, t.w, t.h), WithoutPadding(t.bytes, t.w, t.h));
    }
    // One colour all over: announced with depth 8.
    EXPECT_EQ(8, batch[0].depth);
    // The table is the process's: it outlasts the sampler, which releases
    // every tile's picture as it ends.
    m_dumper.reset();
    ASSERT_EQ(500u, ImageSample::Tiles().size());
    for (const XhSubImage& t : ImageSample::Tiles())
        ASSERT_TRUE(t.lpdata.empty() && t.width == 0 && t.sendflag == 0);
}

TEST_F(Screen, ADrawnRectangleSendsExactlyItsTiles)
{
    ASSERT_TRUE(Open(24, 1024, 768)) << "no Xvfb";
    const Window root = DefaultRootWindow(m_dpy);
    Fill(root, 0x102030, 0, 0, 1024, 768);
    CXhScreenDumper& dumper = Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    Drain(dumper);
    // A gradient, so that the tiles are not flat.
    GC gc = XCreateGC(m_dpy, root, 0, nullptr);
    // Green rises by one with each column, so inside the rectangle no pixel equals its left
    // neighbour.
    for (int x = 200; x < 400; ++x) {
        XSetForeground(m_dpy, gc, 0xFF0000u | unsigned(x - 200) << 8);
        XDrawLine(m_dpy, root, gc, x, 150, x, 299);
    }
    XFreeGC(m_dpy, gc);
    XSync(m_dpy, False);
    // GrabOnce and not a bare Cycle, since the back-off may skip cycles before the next grab.
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, GrabOnce(Grabber()).kind);
    const std::vector<Tile> batch = Drain(dumper);
    std::vector<int> indexes;
    for (const Tile& t : batch) {
        // The depth follows from how much of a tile the gradient covers. It fills 120 x 106 pixels
        // of tile 8 and 80 x 106 of tile 9, which leaves about 38 and 59 repeats in 100, under the
        // 70 needed for a flat tile. Tiles 15 and 16 have only 44 rows of it, so about 74 and 83
        // in 100 repeat.
        indexes.push_back(t.index);
        // Tiles mostly of the background repeat their pixels: flat.
        EXPECT_EQ(t.index == 8 || t.index == 9 ? 24 : 8, t.depth) << t.index;
        EXPECT_EQ(Expected(m_dpy, t.x, t.y, t.w, t.h), WithoutPadding(t.bytes, t.w, t.h)) << t.index;
    }
    // The rectangle covers x 200 to 399 and y 150 to 299, that is columns 1 and 2 and rows 1 and
    // 2. With 7 tiles to a row the indexes are 7 + 1, 7 + 2, 14 + 1 and 14 + 2.
    EXPECT_EQ((std::vector<int>{8, 9, 15, 16}), indexes);
}

// The cycles of an idle screen: G grabbed, s skipped by the back-off.
std::string Pace(CXhScreenGrabber& g, CXhScreenDumper& dumper, int n)
{
    std::string pace;
    for (int i = 0; i < n; ++i) {
        const CXhScreenGrabber::CycleResult r = g.Cycle();
        // Every other result becomes '?', which no expected string contains, so an unforeseen wait
        // fails the comparison.
        pace += r.kind == CXhScreenGrabber::kCycleGrabbed ? 'G' : r.kind == CXhScreenGrabber::kCycleSkipped ? 's' : '?';
        // Without this delivery the next cycle would report that it waits, and the back-off could
        // not be seen.
        Drain(dumper);
    }
    return pace;
}

TEST_F(Screen, PacingSkipsTwoThenFour)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    CXhScreenDumper& dumper = Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    // A desktop without windows has no list to compare: every cycle grabs.
    EXPECT_EQ("GGGGGGGGGGGG", Pace(Grabber(), dumper, 12));
    MapOneWindow();
    // The pace is the process's, taken up where the sampler before left
    // it: from the end of the longest back-off the rhythm is known.
    const std::string pace = Pace(Grabber(), dumper, 32);
    // The process's back-off may stand anywhere in its rhythm at this point, yet a new sampler's
    // first cycle does not skip.
    EXPECT_EQ('G', pace[0]) << "a new sampler grabs at its first cycle";
    // The rhythm repeats every 8 cycles as ssssGssG. Finding the long back-off and checking the 15
    // cycles after it takes 20, and 32 cycles leave room for an unknown start.
    const size_t from = pace.find("ssssG");
    ASSERT_NE(std::string::npos, from) << pace;
    EXPECT_EQ("ssGssssGssGssss", pace.substr(from + 5, 15)) << pace;
}

TEST_F(Screen, FirstComparisonPaceAndWaitingBatchGoOnIntoTheNextSampler)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    // The screen in the colour a new tile is filled with.
    Fill(DefaultRootWindow(m_dpy), 0x010101, 0, 0, 320, 240);
    MapOneWindow();
    Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    std::string pace;
    // One cycle at a time, so that the loop stops exactly after the two skips of a short back-off.
    // The length is tested first because pace.size() - 7 would wrap around on a shorter string.
    for (int i = 0; i < 32 && (pace.size() < 7 || pace.compare(pace.size() - 7, 7, "ssssGss") != 0); ++i)
        pace += Pace(Grabber(), *m_dumper, 1);
    ASSERT_EQ("ssssGss", pace.substr(pace.size() - 7)) << pace;
    // The short back-off ends with a grab left undelivered; the long one
    // comes next.
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);

    // The waiting comparison is what is being tested, so Dumper must not release it here.
    CXhScreenDumper& next = Dumper(8, false);
    ASSERT_TRUE(Grabber().WindowInit());
    EXPECT_EQ(CXhScreenGrabber::kCycleWaitDelivery, Grabber().Cycle().kind)
        << "the comparison the sampler before left waits for a batch";
    // This drain delivers nothing, but it ends the wait, and the next cycle can grab.
    EXPECT_TRUE(Drain(next).empty());
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    // The screen has the colour that new tiles are filled with, so no tile counts as changed. A
    // first comparison would have marked them all.
    EXPECT_TRUE(Drain(next).empty()) << "after the process's first comparison only changed tiles are marked";
    EXPECT_EQ("ssssG", Pace(Grabber(), next, 5)) << "the back-off goes on from the sampler before";
}

// The deliveries' parameter list as the whole-picture requests take it and
// leave it: what a caller put there stays.
struct Delivery {
    // Each field starts with a value of its own, so an overwritten one shows. image points at the
    // object's own last, an address no sampler would hand out, and for that reason a copy of a
    // Delivery would not count as untouched.
    int bits = -2, redMask = -3, x = -4, y = -5, w = -6, h = -7, last = -8;
    tagXRelayPixmapInfo info;
    XImage* image = reinterpret_cast<XImage*>(&last);
    Delivery() { info.id = 0x77; }
    bool Untouched() const
    {
        const Delivery fresh;
        return bits == fresh.bits && redMask == fresh.redMask && x == fresh.x && y == fresh.y && w == fresh.w &&
               h == fresh.h && last == fresh.last && info.id == 0x77 && image == reinterpret_cast<const XImage*>(&last);
    }
};

TEST_F(Screen, TheAnnotationPaceOutlastsAColourSwitch)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    CXhScreenDumper& dumper = Dumper(8);
    // The mode belongs to the process, so an earlier sampler may have left it either way. The
    // checks below compare with this value and do not assume 0.
    const int before = ImageSample::GrabEnterAnnoMode();
    Delivery d;
    // Each call flips the pace mode: this one begins the annotation, the second one further down
    // ends it and restores the value read above.
    EXPECT_EQ(0, dumper.GetWholeAnnoImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last));
    EXPECT_TRUE(d.Untouched()) << "the annotation request delivers no image";
    dumper.SwitchTo256Color();
    EXPECT_EQ(2, dumper.GetSSMethod());
    EXPECT_EQ(before ? 0 : 1, ImageSample::GrabEnterAnnoMode()) << "the new sampler keeps the slower pace";
    dumper.GetWholeAnnoImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last);
    EXPECT_EQ(before, ImageSample::GrabEnterAnnoMode()) << "the annotation's end brings the pace back";
    EXPECT_EQ(1, dumper.GetWholeScrSmpImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last));
    CXhAppList none;
    EXPECT_EQ(1, dumper.GetWholeAppImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last,
                                         &none));
    EXPECT_TRUE(d.Untouched()) << "the whole-picture requests only mark tiles";
}

TEST_F(Screen, ASendBufferAbove128KiBHoldsTheGrab)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    CXhScreenDumper& dumper = Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    m_session.queued = 132096;
    // OnIdle stands between the change of queued and the cycle so that the sampler takes up the
    // session's new length.
    dumper.OnIdle(nullptr, 0);
    EXPECT_EQ(CXhScreenGrabber::kCycleWaitSendBuffer, Grabber().Cycle().kind);
    EXPECT_TRUE(Drain(dumper).empty());
    m_session.queued = 131072;
    dumper.OnIdle(nullptr, 0);
    EXPECT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    // 320 x 240 gives two columns of 160 and two rows, the second 240 - 128 = 112 high.
    EXPECT_EQ(4u, Drain(dumper).size());
    // The thread reads the length under the sampler lock.
    uint32_t length = 0;
    // Taken before the reader starts, so that the reader is sure to run into it.
    std::unique_lock<std::mutex> held(ImageSample::Lock());
    std::thread reader([&] { dumper.GetImageSample()->GetArmBufferLength(&length); });
    // Time for the reader to reach the lock. A read that did not take it would have stored 131072
    // by the end of the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0u, length) << "read while the lock was held elsewhere";
    // Must come before the join: the reader cannot finish while this thread still holds the lock
    // it waits for.
    held.unlock();
    reader.join();
    EXPECT_EQ(131072u, length);
}

// What the main thread asks of the sampler while its own delivery batch
// holds the sampler lock does not wait for that lock; a sampler destroyed
// mid-batch lets it go; a negative queue length holds nothing; a sampler
// without a display does nothing.
// Ends the program when the scope it guards has not ended within the
// time: a call that waits for a lock its own thread holds never returns.
class Watchdog {
public:
    // The thread sleeps on the condition until the destructor sets the flag or the time is up.
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // The predicate is tested before the first wait and after every wake-up, so a flag
              // set early is not missed and a spurious wake-up does not count. False means the
              // time ran out with the flag still unset.
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_bDone; })) {
                  std::fprintf(stderr, "the guarded calls did not return: a lock waited for its own holder\n");
                  // A thread stuck on its own lock cannot be unwound from here, so ending the
                  // process is the only way to make the test fail instead of hang.
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // The flag changes under the mutex, so the change cannot fall between the watcher's
            // test and its wait. The block gives the mutex back before the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    // Declared last, so the mutex, the condition and the flag exist before the thread starts to
    // use them.
    std::thread m_thread;
};

TEST_F(Screen, RequestsDuringABatchAndSamplersWithoutADisplay)
{
    // The first local of the test and so the last destroyed: the sampler without a display,
    // declared at the end, is torn down under its guard as well.
    const Watchdog watchdog(20);
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    CXhScreenDumper& dumper = Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    Delivery d;
    // One of four tiles is taken and the rest left, so the batch stays open during the requests
    // that follow.
    ASSERT_EQ(1, dumper.GetUpdatedImageInfo(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last))
        << "the batch holds the lock from here";
    EXPECT_EQ(1, dumper.GetWholeScrSmpImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last));
    EXPECT_EQ(1, dumper.GetWholeAppImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last,
                                         nullptr));
    // Asked for twice, so that the process's annotation pace is flipped and flipped back and later
    // tests find it as it was.
    dumper.GetWholeAnnoImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last);
    dumper.GetWholeAnnoImage(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last);
    dumper.OnIdle(nullptr, 0);
    // Destroyed with the batch open: the next sampler's thread takes the lock.
    Dumper(8, false);
    ASSERT_TRUE(Grabber().WindowInit());
    // The cycle may grab, or wait for the comparison left by the destroyed sampler. Either shows
    // that the lock was let go.
    EXPECT_NE(CXhScreenGrabber::kCycleWaitSendBuffer, Grabber().Cycle().kind);
    Drain(*m_dumper);

    m_session.queued = -1;
    m_dumper->OnIdle(nullptr, 0);
    EXPECT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind) << "a negative length is no queue";
    Drain(*m_dumper);

    XhSamplerOptions options;
    options.startThread = false;
    // The sampler before ends first here too, since this one is not made through Dumper.
    m_dumper.reset();
    CXhScreenDumper none(nullptr, 0, 8, 0x1FE00000, &m_session, options);
    none.OnIdle(nullptr, 0);
    // Without a display there is no batch to open, and the return is 0 from the first call.
    EXPECT_EQ(0, none.GetUpdatedImageInfo(&d.bits, &d.redMask, &d.info, &d.x, &d.y, &d.w, &d.h, &d.image, &d.last));
}

TEST_F(Screen, ThirtyTwoBitWindowOfTheCompositeVisual)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    XVisualInfo vi{};
    ASSERT_TRUE(XMatchVisualInfo(m_dpy, DefaultScreen(m_dpy), 32, TrueColor, &vi)) << "no depth-32 visual";
    const Window root = DefaultRootWindow(m_dpy);
    XSetWindowAttributes attrs{};
    // The window's depth differs from its parent's, so the colormap and border cannot be
    // inherited: XCreateWindow would fail with BadMatch. Both are therefore set explicitly.
    attrs.colormap = XCreateColormap(m_dpy, root, vi.visual, AllocNone);
    attrs.border_pixel = 0;
    attrs.background_pixel = 0x80336699;
    attrs.override_redirect = True;
    const Window w = XCreateWindow(m_dpy, root, 40, 30, 200, 150, 0, 32, InputOutput, vi.visual,
                                   CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect, &attrs);
    XMapWindow(m_dpy, w);
    XSync(m_dpy, False);
    Fill(w, 0xFF55AA11, 10, 10, 60, 40);
    CXhScreenDumper& dumper = Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    // The screen picture at the window's fill and background, the alpha
    // byte left out.
    const std::vector<uint8_t>& data = Grabber().GetData();
    // Unlike the tiles, the screen picture runs from the top row down and has no padding, so a
    // pixel lies at (y * 320 + x) * 3, blue first.
    auto at = [&data](int x, int y) {
        const uint8_t* p = data.data() + (size_t(y) * 320 + size_t(x)) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    // The window stands at 40, 30 and its fill at 10, 10 inside it, so the fill covers x 50 to 109
    // and y 40 to 79 of the screen. The point 200, 150 is in the window but outside the fill.
    EXPECT_EQ(0x55AA11u, at(60, 50));
    EXPECT_EQ(0x336699u, at(200, 150));
    for (const Tile& t : Drain(dumper))
        EXPECT_EQ(Expected(m_dpy, t.x, t.y, t.w, t.h), WithoutPadding(t.bytes, t.w, t.h)) << t.index;
    XDestroyWindow(m_dpy, w);
    XFreeColormap(m_dpy, attrs.colormap);
}

TEST_F(Screen, EightBitRootThroughItsColormap)
{
    ASSERT_TRUE(Open(8, 320, 240)) << "no Xvfb";
    const Window root = DefaultRootWindow(m_dpy);
    const Colormap cmap = DefaultColormap(m_dpy, DefaultScreen(m_dpy));
    XColor orange{};
    orange.red = 0xF000;
    orange.green = 0x8000;
    orange.blue = 0x1000;
    // XAllocColor writes back the colour it really allocated, and the checks at the end compare
    // with that, not with the values asked for.
    ASSERT_TRUE(XAllocColor(m_dpy, cmap, &orange));
    Fill(root, BlackPixel(m_dpy, DefaultScreen(m_dpy)), 0, 0, 320, 240);
    Fill(root, orange.pixel, 100, 100, 50, 50);
    CXhScreenDumper& dumper = Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    EXPECT_EQ(8, Grabber().GetRootDepth());
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    const std::vector<Tile> batch = Drain(dumper);
    ASSERT_EQ(4u, batch.size());
    for (const Tile& t : batch)
        EXPECT_EQ(Expected(m_dpy, t.x, t.y, t.w, t.h), WithoutPadding(t.bytes, t.w, t.h)) << t.index;
    // The point 120, 120 lies inside the orange square, which spans 100 to 149 both ways.
    const uint8_t* p = Grabber().GetData().data() + (size_t(120) * 320 + 120) * 3;
    EXPECT_EQ(orange.blue >> 8, p[0]);
    EXPECT_EQ(orange.red >> 8, p[2]);
}

// A tile that passes the screen's edge is left out of the comparison: its
// rows are never read from outside the screen picture.
TEST_F(Screen, ATilePastTheScreensEdgeIsNotCompared)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    CXhScreenDumper& dumper = Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    // A reference into the process's table, so the change reaches the tile the grabber will look
    // at.
    XhSubImage& tile = ImageSample::Tiles()[0];
    tile.x = 200;
    tile.y = 200;
    tile.length = tile.height * XhTileRowBytes(tile.width);
    // The bytes serve as a marker: a comparison would replace the 7s with what it read from the
    // screen. The tile now reaches 200 + 160 = 360 across and 200 + 128 = 328 down on a screen of
    // 320 x 240.
    tile.lpdata.assign(size_t(tile.length), 7);
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    EXPECT_EQ(std::vector<uint8_t>(size_t(tile.length), 7), tile.lpdata);
    Drain(dumper);
}

TEST_F(Screen, LargeScreenOutgrowsTheOldTable)
{
    ASSERT_TRUE(Open(24, 5120, 2880)) << "no Xvfb";
    CXhScreenDumper& dumper = Dumper(8);
    ImageSample& sample = *dumper.GetImageSample();
    // 5120 / 160 = 32 columns, and 2880 / 128 = 22.5 rounds up to 23 rows: 736 tiles. The last one
    // starts at 31 * 160 = 4960 and 22 * 128 = 2816 and is 2880 - 2816 = 64 high.
    ASSERT_EQ(size_t(32 * 23), sample.Tiles().size());
    ASSERT_TRUE(Grabber().WindowInit());
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, Grabber().Cycle().kind);
    const std::vector<Tile> batch = Drain(dumper);
    ASSERT_EQ(size_t(736), batch.size());
    EXPECT_EQ(735, batch.back().index);
    EXPECT_EQ(4960, batch.back().x);
    EXPECT_EQ(2816, batch.back().y);
    EXPECT_EQ(64, batch.back().h);
    EXPECT_EQ(735u + 101u, batch.back().number);
}

TEST_F(Screen, OverlayVisualsPropertyIsRead)
{
    ASSERT_TRUE(Open(24, 160, 120)) << "no Xvfb";
    const Atom atom = XInternAtom(m_dpy, "SERVER_OVERLAY_VISUALS", False);
    // Three records; the second is the first with a transparent pixel.
    const long records[] = {0x21, 0, 0, 0, 0x2A, 1, 255, 1, 0x2B, 1, 7, 1};
    XChangeProperty(m_dpy, DefaultRootWindow(m_dpy), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(records), 12);
    XSync(m_dpy, False);
    Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    EXPECT_EQ(0x2Au, Grabber().GetOverlayVisualID());
    EXPECT_EQ(255u, Grabber().GetOverlayPixel());
}

TEST_F(Screen, MaskWindowsAreCutAtTheScreensEdges)
{
    ASSERT_TRUE(Open(24, 160, 120)) << "no Xvfb";
    const Window root = DefaultRootWindow(m_dpy);
    const Window w = XCreateSimpleWindow(m_dpy, root, 100, -10, 100, 50, 0, 0, 0);
    XMapWindow(m_dpy, w);
    XSync(m_dpy, False);
    ImageSample& sample = *Dumper(7).GetImageSample();
    sample.ReadMaskWindow(root, 0);
    XhBoxList own;
    sample.ReadSharingWindowBox(w, own);
    ASSERT_EQ(1u, own.size());
    // The window spans x 100 to 200 and y -10 to 40. Cut to the screen of 160 x 120 it leaves 100
    // to 160 and 0 to 40.
    EXPECT_EQ((std::vector<int>{100, 0, 160, 40}), (std::vector<int>{own[0].x1, own[0].y1, own[0].x2, own[0].y2}));
}

TEST_F(Screen, ApplicationTilesAreLaidOverTheSendRectangles)
{
    ASSERT_TRUE(Open(24, 640, 480)) << "no Xvfb";
    CXhScreenDumper& dumper = Dumper(7);
    ImageSample& sample = *dumper.GetImageSample();
    // 500 empty tiles, whatever the sampler before left in the table.
    ASSERT_EQ(500u, sample.Tiles().size());
    for (const XhSubImage& t : sample.Tiles())
        ASSERT_TRUE(t.lpdata.empty() && t.width == 0 && t.sendflag == 0);
    // Many shared windows lay more tiles than a fixed table of 500 holds.
    std::vector<XhAppBox> many;
    std::vector<std::vector<int>> manyTiles;
    // Boxes of 2 x 2 stand 4 pixels apart, 150 to a row, so none touch and each one makes a single
    // tile.
    for (int i = 0; i < 520; ++i) {
        const int x = 4 * (i % 150), y = 4 * (i / 150);
        many.push_back({x, y, x + 2, y + 2});
        manyTiles.push_back({x, y, 2, 2});
    }
    // The remainder past the last full tile joins that tile and does not become a sliver: 330
    // gives 160 + 170 and 260 gives 128 + 132. A box smaller than a tile stays one tile. The order
    // of the cases matters, since the second repeats the first to show that an unchanged layout
    // asks for no keyframes.
    struct Case {
        const char* name;
        std::vector<XhAppBox> boxes;
        std::vector<std::vector<int>> tiles;
        int resets;
    } const kCases[] = {
        {"330 x 260", {{0, 0, 330, 260}}, {{0, 0, 160, 128}, {160, 0, 170, 128}, {0, 128, 160, 132}, {160, 128, 170, 132}}, 1},
        {"the same again keeps the tiles", {{0, 0, 330, 260}}, {{0, 0, 160, 128}, {160, 0, 170, 128}, {0, 128, 160, 132}, {160, 128, 170, 132}}, 0},
        {"100 x 50", {{10, 20, 110, 70}}, {{10, 20, 100, 50}}, 1},
        {"clamped to the screen", {{600, 450, 700, 500}}, {{600, 450, 40, 30}}, 1},
        {"off the screen", {{700, 10, 800, 20}}, {}, 1},
        {"520 windows", many, manyTiles, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const XhAppBox& b : c.boxes)
            sample.AddSendImageRegion(b.x1, b.y1, b.x2, b.y2);
        // The first box is handed in a second time and must not be listed twice, so the count
        // stays at the number of distinct boxes.
        sample.AddSendImageRegion(c.boxes[0].x1, c.boxes[0].y1, c.boxes[0].x2, c.boxes[0].y2);
        EXPECT_EQ(c.boxes.size(), sample.GetAppBoxes().size());
        // The session's counter runs on through all cases, so each case looks only at the
        // difference.
        const int before = m_session.resets;
        sample.SendAppImageData(640, 480);
        EXPECT_TRUE(sample.GetAppBoxes().empty());
        std::vector<std::vector<int>> got;
        for (int i = 0; i < sample.GetAppRegionNum(); ++i) {
            const XhSubImage& t = sample.Tiles()[size_t(i)];
            got.push_back({t.x, t.y, t.width, t.height});
            EXPECT_EQ(size_t(t.length), t.lpdata.size());
            // New tiles are filled with the value 1. The test for empty only keeps the index
            // valid, as the line above has already compared the length.
            EXPECT_EQ(1, t.lpdata.empty() ? 1 : t.lpdata[0]);
        }
        EXPECT_EQ(c.tiles, got);
        EXPECT_EQ(c.resets, m_session.resets - before);
    }
}

// Global because Xlib takes a plain function as its error handler, and a lambda that captures
// nothing cannot reach a local.
int g_otherErrors = 0;

TEST_F(Screen, ErrorsOfOtherConnectionsReachTheirHandler)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    g_otherErrors = 0;
    // Installed before the sampler starts, so that the sampler finds it in place. It also keeps
    // Xlib's default handler, which ends the process, out of the way.
    const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) {
        ++g_otherErrors;
        return 0;
    });
    Dumper(8);
    ASSERT_TRUE(Grabber().WindowInit());
    // No window has this id, so the server answers with an error. The XSync after it waits for
    // that answer before the count is read.
    XMapWindow(m_dpy, 0x7FFFFFF0);
    XSync(m_dpy, False);
    EXPECT_EQ(1, g_otherErrors) << "a running sampler swallowed another connection's error";
    // The sampler ends before the old handler is put back, so nothing it does on ending can
    // replace that handler again.
    m_dumper.reset();
    XSetErrorHandler(before);
}

TEST_F(Screen, IdleStepClearsAroundSharedWindowsAndMasksCoveredParts)
{
    ASSERT_TRUE(Open(24, 640, 480)) << "no Xvfb";
    const Window root = DefaultRootWindow(m_dpy);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = 0x4080C0;
    const Window shared = XCreateWindow(m_dpy, root, 100, 100, 300, 200, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
    // Created later, so it lies above the shared window. They overlap at x 300 to 400 and y 250 to
    // 300.
    const Window other = XCreateWindow(m_dpy, root, 300, 250, 200, 100, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
    XMapWindow(m_dpy, shared);
    XMapWindow(m_dpy, other);
    XSync(m_dpy, False);
    CXhAppList list;
    tagXhAppListStruct app;
    app.share = 1;
    app.winApp = shared;
    list.Add(app);
    CXhScreenDumper& dumper = Dumper(7);
    ImageSample& sample = *dumper.GetImageSample();
    dumper.OnIdle(&list, 0);
    // The desktop outside the shared window is cleared; the part of it the
    // other window covers is invisible; the rest is sent.
    int area = 0;
    // Areas are summed because the number and order of the rectangles around the window are not
    // fixed by the test: 307200 - 60000 = 247200.
    for (const XhDesktopClear& c : sample.GetClearList())
        area += c.width * c.height;
    EXPECT_EQ(640 * 480 - 300 * 200, area);
    ASSERT_EQ(1u, sample.GetMaskList().size());
    EXPECT_EQ((XhDesktopClear{300, 250, 100, 50}), sample.GetMaskList()[0]);
    int sent = 0;
    for (const XhAppBox& b : sample.GetAppBoxes())
        sent += (b.x2 - b.x1) * (b.y2 - b.y1);
    // The shared window without its covered part: 60000 - 5000 = 55000 pixels.
    EXPECT_EQ(300 * 200 - 100 * 50, sent);

    // The deliveries: the clear rectangles, the covered one, then tiles.
    int bits, red, x, y, w, h, kind;
    tagXRelayPixmapInfo info;
    XImage* image = nullptr;
    std::vector<int> kinds;
    // Kind 1 is a rectangle to clear, kind 2 a covered one, and kind 0 a tile, at which the loop
    // stops. The last kind collected being 2 shows that the covered parts follow the clears.
    while (dumper.GetNextUpdatedImageInfo(&bits, &red, &info, &x, &y, &w, &h, &image, &kind) == 2 && kind != 0)
        kinds.push_back(kind);
    // An assertion and not an expectation, since back() below needs at least one element.
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(2, kinds.back());
    EXPECT_GT(sample.GetAppRegionNum(), 0);

}

TEST_F(Screen, NothingSharedOnScreenClearsTwiceThenKeepsQuiet)
{
    ASSERT_TRUE(Open(24, 320, 240)) << "no Xvfb";
    CXhAppList list;
    tagXhAppListStruct app;
    // The application is listed but not shared, so the list is not empty and still nothing is to
    // be sent.
    app.share = 0;
    app.winApp = DefaultRootWindow(m_dpy);
    list.Add(app);
    CXhScreenDumper& dumper = Dumper(7);
    ImageSample& sample = *dumper.GetImageSample();
    ASSERT_TRUE(Grabber().WindowInit());
    std::vector<int> cleared;
    for (int i = 0; i < 4; ++i) {
        dumper.OnIdle(&list, 0);
        int n = 0, bits, red, x, y, w, h, kind;
        tagXRelayPixmapInfo info;
        XImage* image = nullptr;
        // Counts only clears that cover the whole screen from its corner.
        while (dumper.GetNextUpdatedImageInfo(&bits, &red, &info, &x, &y, &w, &h, &image, &kind) == 2)
            n += kind == 1 && x == 0 && y == 0 && info.width == 320 && info.height == 240;
        // The thread's next comparison ends the batch under way.
        GrabOnce(Grabber());
        // Takes what the comparison just made has to deliver, so that the next round counts
        // nothing left from this one.
        while (dumper.GetNextUpdatedImageInfo(&bits, &red, &info, &x, &y, &w, &h, &image, &kind) == 2) {
        }
        cleared.push_back(n);
    }
    // The first two idle steps each clear the screen once; the later ones send no clear, so an
    // idle session does not repeat it without end.
    EXPECT_EQ((std::vector<int>{1, 1, 0, 0}), cleared);
    EXPECT_GT(sample.GetNoSharing(), 2);
}

}  // namespace
