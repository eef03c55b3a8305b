// The converter's frame buffer: stored frames, refusals, placeholders,
// thumbnail moments, the thumbnail list, the queue and the JPEG snapshots.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/rgbbuffer.h"
#include "player/framework/tests/PfwTestSupport.h"

namespace {

struct Frame {
    Frame(uint32_t w, uint32_t h, uint32_t bytesPerPixel, uint32_t stride = 0)
        : px(size_t(stride ? stride : w * bytesPerPixel) * h)
    {
        pd = {GDK_PIXBUF_MAGIC_NUMBER, 0, kRgbPixdataType, stride ? stride : w * bytesPerPixel, w, h, px.data()};
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(i * 7 + 1);
    }
    std::vector<uint8_t> px;
    GdkPixdata pd;
};

// The window and time of the converter for one test.
struct ConvWindow {
    ConvWindow(uint32_t now = 20000, uint32_t begin = 0, uint32_t end = 0)
    {
        g_dwCurrTime = now;
        g_dwBeginTime = begin;
        g_dwEndTime = end;
        g_dwConvWidth = 64;
        g_dwConvHeight = 48;
    }
    ~ConvWindow()
    {
        g_dwCurrTime = 0;
        g_dwBeginTime = g_dwEndTime = 0;
        g_dwConvWidth = 768;
        g_dwConvHeight = 576;
    }
};

std::vector<CaptureData*> Take(CRgbBuffer& b, int* stop = nullptr)
{
    int flag = -1;
    std::vector<CaptureData*> out;
    b.GetData(flag, out);
    if (stop)
        *stop = flag;
    return out;
}

void Free(std::vector<CaptureData*>& v)
{
    for (CaptureData* d : v)
        delete d;
    v.clear();
}

} // namespace

TEST(RgbBuffer, FramesOfThreeAndFourBytesArePackedRowByRow)
{
    ConvWindow win;
    struct Case {
        uint32_t bpp, stride;
    } cases[] = {{4, 0}, {3, 0}, {3, 3 * 5 + 3}, {4, 4 * 5 + 2}};
    for (const Case& c : cases) {
        CRgbBuffer b;
        Frame f(5, 4, c.bpp, c.stride);
        // The module's header is kept but for the packing.
        f.pd.magic = 0x47647000 + c.stride;
        f.pd.length = 1000 + c.stride;
        f.pd.pixdata_type = 0x01020001;
        b.SetData(6, &f.pd, 0, nullptr);
        const GdkPixdata* got = b.Row(CRgbBuffer::kRowPD).pix_data;
        ASSERT_NE(got, nullptr) << c.bpp << "/" << c.stride;
        EXPECT_EQ(got->rowstride, 15u);
        EXPECT_EQ(got->pixdata_type, kRgbPixdataType);
        EXPECT_EQ(got->magic, 0x47647000 + c.stride);
        EXPECT_EQ(got->length, 1000 + c.stride);
        EXPECT_EQ(got->width, 5u);
        // A queued copy of the stored frame keeps its header.
        CaptureData copy;
        ASSERT_TRUE(copy.Copy(got));
        EXPECT_EQ(copy.pixdata->magic, got->magic);
        EXPECT_EQ(copy.pixdata->length, got->length);
        EXPECT_EQ(copy.pixdata->rowstride, 15u);
        EXPECT_EQ(0, memcmp(copy.pixdata->pixel_data, got->pixel_data, 15 * 4));
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 5; ++x)
                EXPECT_EQ(0, memcmp(got->pixel_data + y * 15 + x * 3, &f.px[y * f.pd.rowstride + x * c.bpp], 3))
                    << "bpp " << c.bpp << " stride " << c.stride << " at " << x << "," << y;
    }
}

// A frame that arrives before the start is kept through a clean-up of the
// unstarted buffer; a started buffer's clean-up frees it.
TEST(RgbBuffer, CleanupFreesFramesOnlyOnceStarted)
{
    ConvWindow win;
    CRgbBuffer b;
    Frame f(5, 4, 3, 0);
    b.SetData(6, &f.pd, 0, nullptr);
    ASSERT_NE(b.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
    EXPECT_EQ(b.Cleanup(), 0);
    EXPECT_NE(b.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
    ASSERT_EQ(b.Initialize(4), 1);
    EXPECT_NE(b.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
    EXPECT_EQ(b.Cleanup(), 0);
    EXPECT_EQ(b.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
    // Filled again without a start: the buffer's end frees it.
    b.SetData(6, &f.pd, 0, nullptr);
    EXPECT_NE(b.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
}

TEST(RgbBuffer, RefusesFramesWithoutSizeOrWithShortRows)
{
    ConvWindow win;
    CRgbBuffer b;
    Frame ok(8, 8, 3);
    struct Case {
        uint32_t w, h, stride;
        bool pixels;
    } cases[] = {{0, 8, 24, true}, {8, 0, 24, true}, {8, 8, 23, true}, {8, 8, 0, true}, {8, 8, 24, false},
                 {kRgbMaxSide + 1, 1, 3 * (kRgbMaxSide + 1), true}};
    for (const Case& c : cases) {
        GdkPixdata pd = ok.pd;
        pd.width = c.w;
        pd.height = c.h;
        pd.rowstride = c.stride;
        if (!c.pixels)
            pd.pixel_data = nullptr;
        b.SetData(4, &pd, 0, nullptr);
        EXPECT_EQ(b.Row(CRgbBuffer::kRowAS).pix_data, nullptr) << c.w << "x" << c.h << "/" << c.stride;
    }
    // Other types and null frames are ignored.
    b.SetData(21, &ok.pd, 0, nullptr);
    b.SetData(6, nullptr, 0, nullptr);
    EXPECT_EQ(b.Row(10).pix_data, nullptr);
    EXPECT_EQ(b.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
}

TEST(RgbBuffer, ThumbnailPeriodAndListFromTheEnvironment)
{
    ConvWindow win(0, 1234);
    struct Case {
        const char* value;
        uint32_t period;
    } cases[] = {{nullptr, 300}, {"0", 300}, {"-4", 300}, {"x", 300}, {"12", 60},
                 // Five times this is past 32 bits: the longest period instead.
                 {"858993460", UINT32_MAX}};
    for (const Case& c : cases) {
        PfwEnvGuard g("AS_THUMBNAIL_INTERVAL", c.value);
        CRgbBuffer b;
        EXPECT_EQ(b.GetASThumbnailFC(), c.period) << (c.value ? c.value : "unset");
    }
    const CTestTempFolder folder("rgbbuf");
    const std::string& dir = folder.Path();
    {
        PfwEnvGuard g("MP4_FILE", (std::string(dir) + "/rec.v1.mp4").c_str());
        CRgbBuffer b;
        EXPECT_STREQ(b.GetName(), (std::string(dir) + "/rec.v1").c_str());
        EXPECT_STREQ(b.GetDataPath(), (std::string(dir) + "/").c_str());
        EXPECT_TRUE(b.IsThumbnailListOpen());
        struct stat st;
        EXPECT_EQ(stat((std::string(dir) + "/thumbnail_1234.info").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
    }
    // Without a folder (none named, or a bare file name) there is no list:
    // none is made or emptied at the file-system root.
    for (const char* mp4 : {static_cast<const char*>(nullptr), "rec.v1.mp4"}) {
        PfwEnvGuard g("MP4_FILE", mp4);
        CRgbBuffer b;
        EXPECT_STREQ(b.GetName(), mp4 ? "rec.v1" : "");
        EXPECT_FALSE(b.IsThumbnailListOpen()) << (mp4 ? mp4 : "unset");
    }
    {
        // A link planted in the list's place is not followed: the file it
        // names keeps its bytes.
        const std::string list = std::string(dir) + "/thumbnail_1234.info";
        const std::string victim = std::string(dir) + "/victim";
        FILE* v = fopen(victim.c_str(), "w");
        ASSERT_NE(v, nullptr);
        fputs("keep", v);
        fclose(v);
        unlink(list.c_str());
        ASSERT_EQ(symlink(victim.c_str(), list.c_str()), 0);
        PfwEnvGuard g("MP4_FILE", (std::string(dir) + "/rec.v1.mp4").c_str());
        CRgbBuffer b;
        EXPECT_FALSE(b.IsThumbnailListOpen());
        struct stat st;
        EXPECT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 4);
        unlink(victim.c_str());
    }
    unlink((dir + "/thumbnail_1234.info").c_str());
}

TEST(RgbBuffer, PlaceholdersWhenAViewHasNoFrame)
{
    ConvWindow win;
    CRgbBuffer b;
    ASSERT_EQ(b.Initialize(4), 1);
    b.SwitchView(CRgbBuffer::kViewInfo);
    b.Sync(0, false, 0, 0);
    b.SwitchView(CRgbBuffer::kViewSharing);
    b.Sync(0, false, 0, 0);
    // No document frame: nothing is queued for the document view.
    b.SwitchView(CRgbBuffer::kViewDocument);
    b.Sync(0, false, 0, 0);
    std::vector<CaptureData*> q = Take(b);
    ASSERT_EQ(q.size(), 2u);
    for (CaptureData* d : q) {
        EXPECT_EQ(d->getWidth(), 64u);
        EXPECT_EQ(d->getHeight(), 48u);
        EXPECT_EQ(d->IsSaveJpg(), 0);
    }
    EXPECT_EQ(q[0]->getData()[0], 0xFF);
    EXPECT_FALSE(CRgbBuffer::DummyCheckGreenScreen(64, 48, q[0]->getData()));
    EXPECT_TRUE(CRgbBuffer::DummyCheckGreenScreen(64, 48, q[1]->getData()));
    // Ten pixels a side or fewer never count as the placeholder.
    EXPECT_FALSE(CRgbBuffer::DummyCheckGreenScreen(10, 48, q[1]->getData()));
    EXPECT_FALSE(CRgbBuffer::DummyCheckGreenScreen(64, 10, q[1]->getData()));
    // Only information frames so far, then a sharing one.
    EXPECT_EQ(b.GetMeetingInfoOnly(), 0);
    Free(q);
    // Stepped, every frame time has its picture: the document view that
    // has drawn nothing yet is white, until its first frame.
    b.SetStepped(true);
    ASSERT_TRUE(b.Capture(21000));
    q = Take(b);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]->getWidth(), 64u);
    EXPECT_EQ(q[0]->getHeight(), 48u);
    EXPECT_TRUE(std::all_of(q[0]->getData(), q[0]->getData() + 64 * 48 * 3, [](uint8_t v) { return v == 0xFF; }));
    Free(q);
    Frame page(64, 48, 3);
    b.SetData(6, &page.pd, 0, nullptr);
    ASSERT_TRUE(b.Capture(21250));
    q = Take(b);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]->getData()[0], page.px[0]);
    Free(q);
}

TEST(RgbBuffer, DocumentFramesHeldBackAndTheExtraFrameLeavingTheDocument)
{
    ConvWindow win(20000);
    CRgbBuffer b;
    b.Initialize(4);
    Frame doc(16, 16, 3);
    b.SwitchView(CRgbBuffer::kViewDocument);
    // Bit 1 keeps document frames out and ends a pending moment.
    b.SaveThumbnail(1, 0, 0);
    b.SetData(6, &doc.pd, 2, nullptr);
    b.Sync(0, false, 0, 0);
    EXPECT_FALSE(b.IsSaveThumbnailPending());
    std::vector<CaptureData*> q = Take(b);
    EXPECT_TRUE(q.empty());
    // A switch moment pending when the view goes to the information page:
    // one more document frame first, then the page; both other rows freed.
    b.SetData(6, &doc.pd, 0, nullptr);
    b.SetData(4, &doc.pd, 0, nullptr);
    b.SaveThumbnail(1, 0, 0);
    ASSERT_TRUE(b.IsSaveThumbnailPending());
    b.SwitchView(CRgbBuffer::kViewInfo);
    b.Sync(0, false, 0, 0);
    q = Take(b);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0]->getWidth(), 16u);
    EXPECT_EQ(q[1]->getWidth(), 64u);
    EXPECT_EQ(b.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
    EXPECT_EQ(b.Row(CRgbBuffer::kRowAS).pix_data, nullptr);
    EXPECT_FALSE(b.IsSaveThumbnailPending());
    Free(q);

    // Stepped, a frame time has one picture: neither a frame that comes
    // nor the switch queues one, and the page goes alone.
    CRgbBuffer s;
    s.Initialize(4);
    s.SetStepped(true);
    s.SwitchView(CRgbBuffer::kViewDocument);
    s.SetData(6, &doc.pd, 0, nullptr);
    s.SetData(4, &doc.pd, 0, nullptr);
    s.SaveThumbnail(1, 0, 0);
    s.SetData(6, &doc.pd, 1, nullptr);
    s.SaveThumbnail(0, 0, 0);
    EXPECT_EQ(s.QueuedCount(), 0u);
    s.SaveThumbnail(1, 0, 0);
    s.SwitchView(CRgbBuffer::kViewInfo);
    ASSERT_TRUE(s.Capture(21000));
    q = Take(s);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]->getWidth(), 64u);
    EXPECT_EQ(q[0]->stamp, 21000u);
    EXPECT_EQ(s.Row(CRgbBuffer::kRowPD).pix_data, nullptr);
    EXPECT_EQ(s.Row(CRgbBuffer::kRowAS).pix_data, nullptr);
    Free(q);
}

TEST(RgbBuffer, DocumentThumbnailMomentAfterASwitch)
{
    ConvWindow win(20000);
    CRgbBuffer b;
    b.Initialize(4);
    Frame doc(16, 16, 3);
    b.SwitchView(CRgbBuffer::kViewDocument);
    b.SetData(6, &doc.pd, 0, "Slide 1");
    b.SaveThumbnail(1, 0, 0);
    // Within 1200 ms of the switch the moment waits; past it, it is taken.
    g_dwCurrTime = 21199;
    EXPECT_FALSE(b.CheckSaveThumbnail(CRgbBuffer::kRowPD));
    g_dwCurrTime = 21200;
    EXPECT_TRUE(b.CheckSaveThumbnail(CRgbBuffer::kRowPD));
    EXPECT_FALSE(b.IsSaveThumbnailPending());
    // Not after a switch: a frame with bit 0 takes it at once.
    b.SaveThumbnail(0, 1, 0);
    b.SetData(6, &doc.pd, 1, nullptr);
    EXPECT_FALSE(b.IsSaveThumbnailPending());
    std::vector<CaptureData*> q = Take(b);
    EXPECT_EQ(q.size(), 1u);
    Free(q);
    // Before the begin time nothing is noted.
    g_dwBeginTime = 30000;
    b.SaveThumbnail(1, 0, 0);
    EXPECT_FALSE(b.IsSaveThumbnailPending());
}

TEST(RgbBuffer, SharingStartsAreThumbnailsUnlessThePlaceholderShows)
{
    ConvWindow win(20000);
    CRgbBuffer b;
    b.Initialize(4);
    Frame as(16, 16, 3);
    b.AddASEvent(15000);
    b.AddASEvent(25000);
    b.SwitchView(CRgbBuffer::kViewSharing);
    b.SetData(4, &as.pd, 0, nullptr);
    EXPECT_TRUE(b.CheckSaveThumbnail(CRgbBuffer::kRowAS));
    EXPECT_STREQ(b.Row(CRgbBuffer::kRowAS).title, "trv${AS_Share_Start}");
    // The next start is not reached yet; no frame since: no moment.
    EXPECT_FALSE(b.CheckSaveThumbnail(CRgbBuffer::kRowAS));
    EXPECT_FALSE(b.CheckASEvent());
    g_dwCurrTime = 25000;
    EXPECT_TRUE(b.CheckASEvent());
    EXPECT_FALSE(b.CheckASEvent());
}

// A session that starts some way into the meeting's clock, on which the
// playback time runs, while the window and the sharing starts count from
// the session's start: the thumbnail moments fall at the same times after
// the start wherever the session starts, none before the window's begin.
// Window 10 s to 40 s, a sharing thumbnail every 20 frame times: a switch
// to the document before the window, another document at 11 s, the
// sharing view from 14 s (not 10 s past the begin: no moment at once), a
// sharing start at 20 s and the closing moment 1.5 s before the end.
TEST(RgbBuffer, ThumbnailMomentsCountFromTheSessionStart)
{
    PfwEnvGuard interval("AS_THUMBNAIL_INTERVAL", "4");
    const std::vector<std::string> want = {"12250 PD", "18750 AS", "20000 AS", "25000 AS",
                                           "30000 AS", "35000 AS", "38750 AS"};
    for (uint32_t start : {0u, 60000u, 3600000u}) {
        SCOPED_TRACE(start);
        ConvWindow win(start, 10000, 40000);
        CRgbBuffer b;
        ASSERT_EQ(b.Initialize(4), 1);
        b.SetSessionStart(start);
        b.AddASEvent(20000);
        Frame page(16, 16, 3), share(16, 16, 3);
        std::vector<std::string> moments;
        g_dwCurrTime = start + 5000;
        b.SwitchView(CRgbBuffer::kViewDocument);
        b.SetData(6, &page.pd, 0, "page");
        b.SaveThumbnail(1, 0, 0);
        EXPECT_FALSE(b.IsSaveThumbnailPending());
        // Each frame time of the window: the view's frame, then its picture;
        // a moment empties the frame's title.
        for (uint32_t t = 10000; t <= 40000; t += 250) {
            g_dwCurrTime = start + t;
            EXPECT_EQ(b.PlayedTime(), t);
            if (t == 11000)
                b.SaveThumbnail(1, 1, 0);
            if (t == 14000)
                b.SwitchView(CRgbBuffer::kViewSharing);
            const bool sharing = t >= 14000;
            b.SetData(sharing ? 4 : 6, sharing ? &share.pd : &page.pd, 0, "frame");
            b.Sync(t, false, 0, 0);
            const ComponentData& row = b.Row(sharing ? CRgbBuffer::kRowAS : CRgbBuffer::kRowPD);
            if (row.title && !row.title[0])
                moments.push_back(std::to_string(t) + (sharing ? " AS" : " PD"));
        }
        EXPECT_EQ(moments, want);
        EXPECT_EQ(b.QueuedCount(), 121u);
    }
}

TEST(RgbBuffer, GetDataSwapsTheQueueAndReportsTheStop)
{
    ConvWindow win;
    CRgbBuffer b;
    b.Initialize(4);
    b.SwitchView(CRgbBuffer::kViewInfo);
    b.Sync(0, false, 0, 0);
    b.Sync(0, false, 0, 0);
    int stop = -1;
    std::vector<CaptureData*> q = Take(b, &stop);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(q.size(), 2u);
    EXPECT_EQ(b.QueuedCount(), 0u);
    EXPECT_EQ(b.GetMeetingInfoOnly(), 1);
    Free(q);
    b.StopDataThread();
    q = Take(b, &stop);
    EXPECT_EQ(stop, 1);
    // A new start runs again.
    b.Initialize(4);
    q = Take(b, &stop);
    EXPECT_EQ(stop, 0);
}

TEST(RgbBuffer, BgrToRgbSwapsEveryPixel)
{
    uint8_t px[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    BGR_TO_RGB(px, 8, 2, 3);
    const uint8_t want[] = {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0};
    EXPECT_EQ(0, memcmp(px, want, sizeof(px)));
    EXPECT_EQ(CRgbBuffer::SaveData(nullptr, "/tmp/x.jpeg", 50), 1);
    Frame f(4, 4, 3);
    EXPECT_EQ(CRgbBuffer::SaveData(&f.pd, nullptr, 50), 2);
    f.pd.width = 0;
    EXPECT_EQ(CRgbBuffer::SaveData(&f.pd, "/tmp/x.jpeg", 50), 3);
}

// A frame that cannot be read whole is refused before a byte of it is read,
// and no file is made; a whole one of 3 or 4 bytes a pixel becomes a JPEG of
// its size.
TEST(RgbBuffer, SaveDataWritesWholeFramesOnly)
{
    const CTestTempFolder folder("savedata");
    const std::string path = folder.Path() + "/shot.jpeg";
    struct Case {
        const char* name;
        uint32_t w, h, bytesPerPixel, stride;
        bool noPixels;
        int result;
    } const kCases[] = {
        {"no pixels", 8, 8, 3, 0, true, 3},
        {"no width", 0, 8, 3, 24, false, 3},
        {"no height", 8, 0, 3, 0, false, 3},
        {"wider than a frame can be", kRgbMaxSide + 1, 1, 3, 0, false, 3},
        {"two bytes a pixel", 8, 8, 2, 0, false, 3},
        {"five bytes a pixel", 8, 8, 5, 0, false, 3},
        {"three bytes a pixel", 8, 6, 3, 0, false, 0},
        {"four bytes a pixel", 8, 6, 4, 0, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Frame f(c.w, c.h, c.bytesPerPixel, c.stride);
        if (c.noPixels)
            f.pd.pixel_data = nullptr;
        EXPECT_EQ(CRgbBuffer::SaveData(&f.pd, path.c_str(), 80), c.result);
        GdkPixbuf* back = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        EXPECT_EQ(back != nullptr, c.result == 0);
        if (back) {
            EXPECT_EQ(gdk_pixbuf_get_width(back), int(c.w));
            EXPECT_EQ(gdk_pixbuf_get_height(back), int(c.h));
            g_object_unref(back);
        }
        unlink(path.c_str());
    }
}
