// The render views' pixel pipeline without an X server: letterbox and
// overlay geometry, format selection, blending, overlays, the drop rule and
// the XVideo plane packing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/platform/MvxUnixRenderView.h"
#include "video/platform/MvxUnixVideoRenderer.h"
#include "video/platform/MvxUnixXVideoRenderView.h"
#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/platform/tests/MvxUnixRenderViewTestPeer.h"
#include "testing/MvxX11TestSupport.h"

namespace {

// A view whose working frame is set by hand and whose "window" is only a
// number, so the pipeline runs without a display.
class PipelineView : public CMvxUnixRenderView
{
public:
    // The window number only has to be non-zero: with 0, RenderFrame answers 3 and RenderPicture
    // answers 1 before drawing anything. The default output code equals that of the working frame.
    explicit PipelineView(int width = 320, int height = 180, unsigned int outputCode = MVX_FOURCC_BGR24)
    {
        m_nFOURCC_O = outputCode;
        m_winVideo = 1;
        SetWorking(width, height);
    }
    // Runs before the base destructor, so the base never meets the made-up window number while it
    // tears down.
    ~PipelineView() override { m_winVideo = 0; }

    // A void function of its own because ASSERT_TRUE returns from the function it stands in, which
    // a constructor does not allow. Clearing m_fRatio keeps a ratio worked out for an earlier size
    // from being carried over.
    void SetWorking(int width, int height)
    {
        ASSERT_TRUE(MakeWorkingFrame(width, height));
        m_fRatio = 0;
    }
    void DropWindow() { m_winVideo = 0; }

    // Blue, green, red of a pixel of the working frame, as 0xRRGGBB.
    uint32_t At(int x, int y) const
    {
        // Rows follow each other without padding, three bytes a pixel: in a frame 320 wide, pixel
        // (40, 90) starts at byte (90 * 320 + 40) * 3 = 86520. Nothing checks the range, so x and
        // y must lie inside the frame.
        const unsigned char* p = m_scaleFrame.data + (size_t(y) * m_scaleFrame.width + x) * 3;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
};

using mvxtest::SolidBGR;

// The frame borrows the vector's buffer, so the vector must outlive the frame and must not be
// resized while it is in use. An empty vector gives a null data pointer.
VideoFrame FrameOf(MvxVideoType type, int width, int height, std::vector<uint8_t>& data)
{
    VideoFrame frame = {};
    frame.type = type;
    frame.width = width;
    frame.height = height;
    frame.length = int(data.size());
    frame.data = data.empty() ? nullptr : data.data();
    return frame;
}

TEST(MvxRenderGeometry, LetterboxTable)
{
    struct Case
    {
        const char* name;
        int inWidth, inHeight, W, H;
        MvxLetterbox expected;
    } const kCases[] = {
        {"equal ratios stretch over the whole frame", 640, 360, 320, 180, {320, 180, 0, 0, false}},
        {"taller picture gets side bars", 640, 480, 320, 180, {240, 180, 40, 0, true}},
        {"wider picture gets bars above and below", 320, 120, 320, 180, {320, 120, 0, 30, true}},
        {"odd scaled width is raised by one", 290, 200, 320, 180, {262, 180, 29, 0, true}},
        {"portrait in landscape", 180, 320, 320, 180, {102, 180, 109, 0, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The smaller scale wins and the rest is split evenly. 640 x 480 has ratio 1.333 against
        // 1.778, so the height stays 180, the width becomes 240 and the left bar (320 - 240) / 2 =
        // 40. 290 x 200 gives 261, which is raised to 262, leaving 29 on the left.
        const MvxLetterbox box =
            MvxComputeLetterbox(float(c.inWidth) / float(c.inHeight), float(c.W) / float(c.H), c.W, c.H);
        EXPECT_EQ(c.expected.width, box.width);
        EXPECT_EQ(c.expected.height, box.height);
        EXPECT_EQ(c.expected.left, box.left);
        EXPECT_EQ(c.expected.top, box.top);
        EXPECT_EQ(c.expected.bars, box.bars);
    }
    // A ratio that is not positive stretches.
    EXPECT_FALSE(MvxComputeLetterbox(0.0f, 1.5f, 320, 180).bars);
    EXPECT_FALSE(MvxComputeLetterbox(-1.0f, 1.5f, 320, 180).bars);
}

TEST(MvxRenderGeometry, OverlayRectTable)
{
    struct Case
    {
        const char* name;
        float l, t, r, b;
        MvxOverlayRect expected;
    } const kCases[] = {
        {"bottom-right quarter", 0.5f, 0.5f, 1.0f, 1.0f, {160, 90, 160, 90}},
        {"whole frame", 0.0f, 0.0f, 1.0f, 1.0f, {0, 0, 320, 180}},
        {"truncated toward zero", 0.1f, 0.1f, 0.35f, 0.3f, {32, 18, 80, 36}},
        {"empty rectangle uses the picture's size", 0.2f, 0.2f, 0.2f, 0.5f, {64, 36, 0, 0}},
        {"inverted rectangle uses the picture's size", 0.8f, 0.2f, 0.1f, 0.5f, {256, 36, 0, 0}},
        {"huge rectangle uses the picture's size", 0.0f, 0.0f, 1e9f, 1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MMD_BMP_RENDER_STRUCT desc = {};
        desc.fleft = c.l;
        desc.ftop = c.t;
        desc.fright = c.r;
        desc.fbottom = c.b;
        // Edges are fractions of the frame: 0.1 to 0.35 of 320 gives left 32 and width 80. When
        // either side is empty, inverted or too large for an integer, both width and height come
        // back 0, even if the other side is fine, while left and top keep their values. No picture
        // is needed, as bitMap is null here.
        const MvxOverlayRect rect = MvxComputeOverlayRect(desc, 320, 180);
        EXPECT_EQ(c.expected.left, rect.left);
        EXPECT_EQ(c.expected.top, rect.top);
        EXPECT_EQ(c.expected.width, rect.width);
        EXPECT_EQ(c.expected.height, rect.height);
    }
}

TEST(MvxRenderGeometry, FrameBytes)
{
    struct Case
    {
        const char* name;
        MvxVideoType type;
        int width, height, bytes;
    } const kCases[] = {
        {"BGR24", MvxBGR24, 4, 2, 24},       {"RGB24", MvxRGB24, 3, 3, 27},
        {"I420", MvxI420, 4, 2, 12},         {"I420 odd width", MvxI420, 3, 2, 0},
        {"I420 odd height", MvxI420, 4, 3, 0}, {"YUY2", MvxYUY2, 4, 3, 24},
        {"zero width", MvxBGR24, 0, 2, 0},   {"negative height", MvxBGR24, 2, -2, 0},
        {"oversize", MvxBGR24, 16386, 2, 0}, {"largest side", MvxBGR24, 16384, 1, 16384 * 3},
        {"unknown type", MvxYV12, 4, 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // 0 is the refusal, as no valid frame has that size. I420 at 4 x 2 takes 8 + 2 + 2 = 12
        // bytes and needs both sides even, while YUY2 takes 2 bytes a pixel and accepts an odd
        // height. A side of 16384 still passes and 16386 does not.
        EXPECT_EQ(c.bytes, MvxRenderFrameBytes(c.type, c.width, c.height));
    }
}

TEST(MvxRenderPipeline, LetterboxBarsHoldTheBackground)
{
    PipelineView view;
    std::vector<uint8_t> red = SolidBGR(640, 480, 0xFF0000);
    VideoFrame frame = FrameOf(MvxBGR24, 640, 480, red);
    // The picture is scaled to 240 x 180 at left 40, so it fills columns 40 to 279. The checks sit
    // on both sides of each edge, and white is the background of a view that was never given one.
    ASSERT_EQ(0, view.RenderFrame(&frame));
    for (int y : {0, 90, 179}) {
        EXPECT_EQ(0xFFFFFFu, view.At(0, y));
        EXPECT_EQ(0xFFFFFFu, view.At(39, y));
        EXPECT_EQ(0xFF0000u, view.At(40, y));
        EXPECT_EQ(0xFF0000u, view.At(279, y));
        EXPECT_EQ(0xFFFFFFu, view.At(280, y));
        EXPECT_EQ(0xFFFFFFu, view.At(319, y));
    }

    // 320 x 120: rows 30 to 149 hold the picture.
    std::vector<uint8_t> blue = SolidBGR(320, 120, 0x0000FF);
    frame = FrameOf(MvxBGR24, 320, 120, blue);
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0xFFFFFFu, view.At(100, 29));
    EXPECT_EQ(0x0000FFu, view.At(100, 30));
    EXPECT_EQ(0x0000FFu, view.At(100, 149));
    EXPECT_EQ(0xFFFFFFu, view.At(100, 150));

    // Equal ratios: the picture covers everything.
    std::vector<uint8_t> green = SolidBGR(640, 360, 0x00FF00);
    // Pure green reads the same in either byte order, so the change to MvxRGB24 has no part in
    // this check.
    frame = FrameOf(MvxRGB24, 640, 360, green);
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0x00FF00u, view.At(0, 0));
    EXPECT_EQ(0x00FF00u, view.At(319, 179));

    // The bars of the earlier geometry come back as background, not as the
    // full picture that covered them in between.
    frame = FrameOf(MvxBGR24, 320, 120, blue);
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0xFFFFFFu, view.At(100, 29));
    EXPECT_EQ(0x0000FFu, view.At(100, 30));
    EXPECT_EQ(0xFFFFFFu, view.At(100, 150));
}

TEST(MvxRenderPipeline, FormatsAndConverters)
{
    RecordingTraceSink sink;
    PipelineView view;
    // Three different channel values, so that any swap shows. The size equals the working frame,
    // which keeps scaling out of the comparison.
    std::vector<uint8_t> bgr = SolidBGR(320, 180, 0x102030);
    VideoFrame frame = FrameOf(MvxBGR24, 320, 180, bgr);
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(MVX_FOURCC_BGR24, CMvxUnixRenderViewTestPeer::InputCode(view));
    EXPECT_EQ(MVX_FOURCC_BGR24, CMvxUnixRenderViewTestPeer::WorkingCode(view));
    EXPECT_EQ(0x102030u, view.At(5, 5));

    // RGB24 input swaps the outer bytes.
    std::vector<uint8_t> rgb = SolidBGR(320, 180, 0x102030);
    frame = FrameOf(MvxRGB24, 320, 180, rgb);
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(MVX_FOURCC_RGB24, CMvxUnixRenderViewTestPeer::InputCode(view));
    EXPECT_EQ(0x302010u, view.At(5, 5));

    // A frame without pixels redraws the stored picture.
    frame = FrameOf(MvxRGB24, 320, 180, rgb);
    // The length still states a full frame; the null pointer alone turns the call into a redraw.
    frame.data = nullptr;
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0x302010u, view.At(5, 5));

    // YV12 and YUY2 have no scaler converter; the frame is refused.
    sink.Clear();
    std::vector<uint8_t> yv12(320 * 180 * 3 / 2, 0x80);
    frame = FrameOf(MvxYV12, 320, 180, yv12);
    // A refused format also resets the input code to 0, and the trace names that code UNKNOW. A
    // valid frame has to follow before the view has an input format again.
    EXPECT_EQ(2, view.RenderFrame(&frame));
    EXPECT_EQ(0u, CMvxUnixRenderViewTestPeer::InputCode(view));
    EXPECT_TRUE(sink.Contains("RenderView::Config() failed m_nFOURCC_S = UNKNOW"));
    EXPECT_TRUE(sink.Contains("RenderView::Config() failed m_nFOURCC_O = BGR24"));
    std::vector<uint8_t> yuy2(320 * 180 * 2, 0x80);
    frame = FrameOf(MvxYUY2, 320, 180, yuy2);
    EXPECT_EQ(2, view.RenderFrame(&frame));

    // Bad frames are refused before anything is converted.
    struct Case
    {
        const char* name;
        MvxVideoType type;
        int width, height, length;
    } const kBad[] = {
        {"odd I420", MvxI420, 321, 180, 321 * 180 * 2},
        {"zero size", MvxBGR24, 0, 0, 16},
        {"oversize", MvxBGR24, 20000, 2, 16},
        {"short buffer", MvxBGR24, 320, 180, 100},
    };
    std::vector<uint8_t> small(100);
    for (const Case& c : kBad) {
        SCOPED_TRACE(c.name);
        // Every case gets the same 100-byte buffer, whatever length it claims. The refusal must
        // therefore come before the first pixel is read, or the read would run past the buffer.
        // The last case is honest about its length: 320 x 180 BGR24 needs 172800 bytes.
        VideoFrame bad = FrameOf(c.type, c.width, c.height, small);
        bad.length = c.length;
        EXPECT_EQ(4, view.RenderFrame(&bad));
    }
    EXPECT_EQ(1, view.RenderFrame(nullptr));

    // Losing the window is reported with a different number by each entry: 3 from RenderFrame, 1
    // from RenderPicture.
    view.DropWindow();
    frame = FrameOf(MvxBGR24, 320, 180, bgr);
    EXPECT_EQ(3, view.RenderFrame(&frame));
    EXPECT_EQ(1, view.RenderPicture());
}

TEST(MvxRenderPipeline, OutputWithoutConverterIsRefused)
{
    // An 8-bit image has no converter from the BGR24 working frame.
    PipelineView view(320, 180, MVX_FOURCC_RGB332);
    std::vector<uint8_t> bgr = SolidBGR(320, 180, 0x102030);
    VideoFrame frame = FrameOf(MvxBGR24, 320, 180, bgr);
    // The input is the BGR24 frame that other views accept, so the 2 comes from the output side.
    // RenderPicture answers the same, which shows that the refusal does not depend on a new frame
    // arriving.
    EXPECT_EQ(2, view.RenderFrame(&frame));
    EXPECT_EQ(2, view.RenderPicture());
}

TEST(MvxRenderPipeline, I420MatchesTheConverter)
{
    PipelineView view;
    std::vector<uint8_t> i420(320 * 180 * 3 / 2);
    // Planes follow each other without gaps: 57600 bytes of Y, then 14400 each of U and V, 86400
    // in all. Each plane holds one value, so neither scaling nor chroma position can change the
    // result.
    memset(i420.data(), 145, 320 * 180);
    memset(i420.data() + 320 * 180, 54, 160 * 90);
    memset(i420.data() + 320 * 180 + 160 * 90, 34, 160 * 90);
    VideoFrame frame = FrameOf(MvxI420, 320, 180, i420);
    initLUT_ICCIRYUV_RGB();
    ASSERT_EQ(0, view.RenderFrame(&frame));
    uint8_t r, g, b;
    // The expected colour is computed with YUV_to_RGB instead of being written down, so the test
    // shows that the view agrees with that function, not that the colour meets an outside
    // reference.
    YUV_to_RGB(145, 54, 34, &r, &g, &b);
    EXPECT_EQ((uint32_t(r) << 16) | (uint32_t(g) << 8) | b, view.At(100, 100));
}

TEST(MvxRenderPipeline, BackgroundAndClearStream)
{
    RecordingTraceSink sink;
    PipelineView view;
    std::vector<uint8_t> red = SolidBGR(640, 480, 0xFF0000);
    VideoFrame frame = FrameOf(MvxBGR24, 640, 480, red);
    ASSERT_EQ(0, view.RenderFrame(&frame));
    // Changing the background also drops the stored picture, so the old image stays away until the
    // next frame with pixels arrives.
    view.SetBackground(0x000000);
    EXPECT_TRUE(sink.Contains("RenderView::SetBackground() background = 0"));
    // ClearStream emptied the stored picture too: a redraw shows background only.
    ASSERT_EQ(0, view.RenderPicture());
    EXPECT_EQ(0x000000u, view.At(0, 0));
    EXPECT_EQ(0x000000u, view.At(160, 90));
    // The 640 x 480 frame covers columns 40 to 279 again: (0, 0) lies in the left bar and (160,
    // 90) in the picture.
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0x000000u, view.At(0, 0));
    EXPECT_EQ(0xFF0000u, view.At(160, 90));
}

// A 32-bit LSBFirst TrueColor picture as Xlib lays it out, made by hand.
struct HandImage
{
    XImage image;
    std::vector<uint8_t> data;

    // image.data points into this object's own vector, so the object must stay in place while the
    // image is used; the pointer in a copy would still lead to the original's buffer. The pixel is
    // copied in host byte order, which matches LSBFirst on a little-endian host.
    HandImage(int width, int height, uint32_t pixel, int pitchPad = 0)
    {
        memset(&image, 0, sizeof(image));
        image.width = width;
        image.height = height;
        image.byte_order = LSBFirst;
        image.bits_per_pixel = 32;
        image.bytes_per_line = width * 4 + pitchPad;
        image.red_mask = 0xFF0000;
        image.green_mask = 0x00FF00;
        image.blue_mask = 0x0000FF;
        // Bytes that no pixel covers keep 0xEE, so a reader that ignores bytes_per_line picks up a
        // wrong colour instead of passing by luck.
        data.assign(size_t(image.bytes_per_line) * height, 0xEE);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                memcpy(&data[size_t(y) * image.bytes_per_line + x * 4], &pixel, 4);
        image.data = reinterpret_cast<char*>(data.data());
    }
};

TEST(MvxRenderPipeline, PictureOverlays)
{
    PipelineView view;
    std::vector<uint8_t> white = SolidBGR(320, 180, 0xFFFFFF);
    VideoFrame frame = FrameOf(MvxBGR24, 320, 180, white);

    // Padded scan lines are read row by row.
    HandImage blue(16, 10, 0x0000FF, 8);
    // The 16 x 10 picture is stretched over the bottom-right quarter, which starts at (160, 90),
    // so (159, 89) is the last pixel outside it. The third field, lMask, is the colour key, and -1
    // leaves it off.
    MMD_BMP_RENDER_STRUCT desc = {&blue.image, 1.0f, -1, 0.5f, 0.5f, 1.0f, 1.0f};
    ASSERT_EQ(0, view.AddRenderPicture(1, &desc));
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0xFFFFFFu, view.At(159, 89));
    EXPECT_EQ(0x0000FFu, view.At(160, 90));
    EXPECT_EQ(0x0000FFu, view.At(319, 179));

    // The colour key (0x00BBGGRR of the picture) hides the picture.
    desc.lMask = 0xFF0000;
    // Pure blue is 0x0000FF as a pixel but 0xFF0000 as a key, because the key has blue in its high
    // byte. Adding under an identifier already in use replaces the entry, so the count stays 1.
    ASSERT_EQ(0, view.AddRenderPicture(1, &desc));
    EXPECT_EQ(1, CMvxUnixRenderViewTestPeer::PictureCount(view));
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0xFFFFFFu, view.At(200, 100));

    // fAlpha above 1 is stored as 1; 0 makes the picture invisible; 0.5 mixes.
    desc.lMask = -1;
    desc.fAlpha = 1.5f;
    ASSERT_EQ(0, view.AddRenderPicture(2, &desc));
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_FLOAT_EQ(1.0f, CMvxUnixRenderViewTestPeer::FindPicture(view, 2)->fAlpha);
    desc.fAlpha = 0.0f;
    ASSERT_EQ(0, view.AddRenderPicture(1, &desc));
    // Picture 2 is opaque and covers the same rectangle, so it has to go before the effect of
    // alpha on picture 1 can be seen.
    ASSERT_EQ(0, view.RemovePicture(2));
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0xFFFFFFu, view.At(200, 100));
    desc.fAlpha = 0.5f;
    ASSERT_EQ(0, view.AddRenderPicture(1, &desc));
    ASSERT_EQ(0, view.RenderFrame(&frame));
    // Half blue over white: red and green become 255 * 0.5 = 127.5, cut down to 0x7F, and blue
    // stays 255 because both sides have it.
    EXPECT_EQ(0x7F7FFFu, view.At(200, 100));

    // Identifier 9 is stored but never drawn.
    ASSERT_EQ(0, view.RemovePicture(1));
    desc.fAlpha = 1.0f;
    // The same description with alpha 1 and no key is drawn under other identifiers, so here the
    // identifier alone decides.
    ASSERT_EQ(0, view.AddRenderPicture(9, &desc));
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0xFFFFFFu, view.At(200, 100));
    EXPECT_EQ(0, view.RemovePicture(9));
    // Removing an identifier that was never added counts as success, so callers need not remember
    // what they stored.
    EXPECT_EQ(0, view.RemovePicture(42));
    EXPECT_EQ(0, CMvxUnixRenderViewTestPeer::PictureCount(view));

    // A rectangle partly outside the frame is clipped, never written outside.
    desc.fleft = 0.9f;
    desc.ftop = 0.9f;
    desc.fright = 1.4f;
    desc.fbottom = 1.4f;
    // The rectangle starts at about column 288 and row 162 and would run 160 x 90 pixels on, to
    // column 448 and row 252. Only the part up to 319 and 179 may be drawn.
    ASSERT_EQ(0, view.AddRenderPicture(3, &desc));
    ASSERT_EQ(0, view.RenderFrame(&frame));
    EXPECT_EQ(0x0000FFu, view.At(319, 179));
}

TEST(MvxRenderPipeline, PictureOverlayRefusals)
{
    PipelineView view;
    MMD_BMP_RENDER_STRUCT desc = {nullptr, 1.0f, 0, 0, 0, 1, 1};
    EXPECT_EQ(1, view.AddRenderPicture(1, nullptr));
    EXPECT_EQ(1, view.AddRenderPicture(1, &desc));

    HandImage eight(8, 8, 0);
    eight.image.bits_per_pixel = 8;
    // The line length is right for 8 pixels of 8 bits, so the answer 2 is for the depth alone. A
    // missing or malformed picture gets 1.
    eight.image.bytes_per_line = 8;
    desc.bitMap = &eight.image;
    EXPECT_EQ(2, view.AddRenderPicture(1, &desc));
    EXPECT_EQ(0, CMvxUnixRenderViewTestPeer::PictureCount(view));

    HandImage broken(8, 8, 0);
    // Eight pixels of 32 bits need 32 bytes a row. Each fault below is put right before the next
    // is made, so every refusal has a single cause; desc keeps pointing at the same image and sees
    // each change.
    broken.image.bytes_per_line = 4; // shorter than a row
    desc.bitMap = &broken.image;
    EXPECT_EQ(1, view.AddRenderPicture(1, &desc));
    broken.image.bytes_per_line = 32;
    broken.image.data = nullptr;
    EXPECT_EQ(1, view.AddRenderPicture(1, &desc));
    broken.image.data = reinterpret_cast<char*>(broken.data.data());
    broken.image.width = 0;
    EXPECT_EQ(1, view.AddRenderPicture(1, &desc));
    EXPECT_EQ(0, CMvxUnixRenderViewTestPeer::PictureCount(view));
}

TEST(MvxRenderPipeline, TextOverlaysAreStored)
{
    PipelineView view;
    char first[] = "first";
    char second[] = "second";
    MMD_TEXT_RENDER_STRUCT text = {first, 5, 0xFF, 0, reinterpret_cast<void*>(0x1), 0, 0, 1, 1};
    EXPECT_EQ(1, view.AddRenderText(1, nullptr));
    EXPECT_EQ(0, view.AddRenderText(1, &text));
    text.text = second;
    text.textLength = 6;
    // The second text replaces the first under identifier 1, and its length is replaced with it.
    EXPECT_EQ(0, view.AddRenderText(1, &text));
    ASSERT_EQ(1, CMvxUnixRenderViewTestPeer::TextCount(view));
    EXPECT_STREQ("second", CMvxUnixRenderViewTestPeer::FindText(view, 1)->text);
    // Storing a text does not make a bitmap for it; the field is still null after both calls.
    EXPECT_EQ(nullptr, CMvxUnixRenderViewTestPeer::FindText(view, 1)->bitmapText);
    EXPECT_EQ(6, CMvxUnixRenderViewTestPeer::FindText(view, 1)->textLength);
    EXPECT_EQ(0, view.RemoveText(7));
    EXPECT_EQ(0, view.RemoveText(1));
    EXPECT_EQ(0, CMvxUnixRenderViewTestPeer::TextCount(view));
}

TEST(MvxRenderPacer, DropRule)
{
    struct Case
    {
        const char* name;
        DWORD start;
        DWORD interval;
        int frames;
        int expectedDrawn;
    } const kCases[] = {
        // The first frame is drawn; then one every 30 ms.
        {"frames every 10 ms", 1000, 10, 30, 10},
        {"frames every 25 ms are all drawn", 1000, 25, 20, 20},
        {"frames after long pauses are drawn", 1000, 5000, 5, 5},
        {"a first frame at tick 0", 0, 40, 5, 5},
        {"across the wrap of the tick", 0xFFFFFFF0u, 10, 6, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxRenderPacer pacer;
        int drawn = 0;
        for (int i = 0; i < c.frames; ++i) {
            // Unsigned arithmetic lets the tick run past its maximum. From 0xFFFFFFF0 the frames
            // 10 ms apart continue at 0xFFFFFFFA and 4, and the fourth one, at 14, is 30 ms after
            // the first and is drawn.
            const DWORD now = c.start + DWORD(i) * c.interval;
            // With frames every 10 ms, gaps of 10 and 20 ms since the last draw are refused and 30
            // is admitted, so 30 frames give 10 draws. A gap of 25 ms is already enough.
            if (pacer.Admit(now)) {
                ++drawn;
                pacer.Drawn(now, 0);
            }
            // Called once for every frame, drawn or dropped, whereas Drawn is called only after
            // Admit agreed.
            pacer.Advance();
        }
        EXPECT_EQ(c.expectedDrawn, drawn);
    }
}

TEST(MvxRenderPacer, SlowDrawsDropFramesInBetween)
{
    CMvxRenderPacer pacer;
    DWORD now = 5000;
    int drawn = 0;
    int dropRun = 0;
    std::vector<int> runs;
    // Every draw costs 45 ms (2 units); frames come every 50 ms.
    for (int i = 0; i < 400; ++i, now += 50) {
        // Frames 50 ms apart are far enough for the time rule to admit all of them, so the drops
        // seen here come from the measured cost.
        if (pacer.Admit(now)) {
            ++drawn;
            pacer.Drawn(now, 45);
            // Read right after Drawn, so the draw just reported is included. The cost of 2 units
            // takes effect in steps: still 0 after 31 draws, 1 after 32 and 2 after 64.
            if (drawn == 31) {
                EXPECT_EQ(0u, pacer.SmoothedCost());
            } else if (drawn == 32) {
                EXPECT_EQ(1u, pacer.SmoothedCost());
            } else if (drawn == 64) {
                EXPECT_EQ(2u, pacer.SmoothedCost());
            }
            // Counting starts with the drops before draw 65, once the smoothed cost has settled at
            // 2. From there each draw is preceded by exactly 2 dropped frames.
            if (drawn > 64)
                runs.push_back(dropRun);
            dropRun = 0;
        } else {
            ++dropRun;
        }
        pacer.Advance();
    }
    // Without a recorded run the loop below would check nothing and the test would pass empty.
    ASSERT_FALSE(runs.empty());
    for (int run : runs)
        EXPECT_EQ(2, run);
}

TEST(MvxXvPlanes, PackedPlanesGoToPitchesAndOffsets)
{
    // 4 x 2 I420: Y 8 bytes, U 2, V 2; the image pads rows to 8 and 4 bytes.
    const uint8_t packed[] = {1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 30, 31};
    std::vector<char> data(64, 0);
    // The pitches are wider than the rows: Y has 4 bytes in 8, U and V have 2 bytes in 4. The copy
    // must therefore place the second Y row at byte 8 and leave bytes 4 to 7 alone.
    int pitches[3] = {8, 4, 4};
    int offsets[3] = {0, 16, 24};
    XvImage image;
    memset(&image, 0, sizeof(image));
    image.id = int(MVX_FOURCC_I420);
    image.width = 4;
    image.height = 2;
    image.data_size = 28;
    image.num_planes = 3;
    image.pitches = pitches;
    image.offsets = offsets;
    image.data = data.data();
    ASSERT_TRUE(MvxCopyPackedToXvImage(MVX_FOURCC_I420, 4, 2, packed, &image));
    EXPECT_EQ(4, data[3]);
    EXPECT_EQ(0, data[4]);
    EXPECT_EQ(5, data[8]);
    EXPECT_EQ(20, data[16]);
    EXPECT_EQ(30, data[24]);

    // A data size too small for the last plane is refused, nothing written.
    std::fill(data.begin(), data.end(), 0);
    // V starts at byte 24 and its single row holds 2 bytes, so it ends at 26, one past this size.
    // The vector itself is larger, so only the stated size can cause the refusal.
    image.data_size = 25;
    EXPECT_FALSE(MvxCopyPackedToXvImage(MVX_FOURCC_I420, 4, 2, packed, &image));
    EXPECT_EQ(0, data[0]);
    image.data_size = 28;
    // A pitch of 1 cannot hold the 2 bytes of a U row. The data size is restored first so that
    // this is the only fault.
    pitches[1] = 1;
    EXPECT_FALSE(MvxCopyPackedToXvImage(MVX_FOURCC_I420, 4, 2, packed, &image));
    pitches[1] = 4;
    // Neither code is the one in image.id. IYUV is refused although its planes are laid out like
    // those of I420, so the codes are not treated as interchangeable.
    EXPECT_FALSE(MvxCopyPackedToXvImage(MVX_FOURCC_UYVY, 4, 2, packed, &image));
    EXPECT_FALSE(MvxCopyPackedToXvImage(MVX_FOURCC_IYUV, 4, 2, packed, &image));
    // An odd width gives 0, the refusal, while UYVY takes 2 bytes a pixel: 4 * 2 * 2 = 16.
    EXPECT_EQ(0, MvxPackedYuvBytes(MVX_FOURCC_I420, 3, 2));
    EXPECT_EQ(16, MvxPackedYuvBytes(MVX_FOURCC_UYVY, 4, 2));
}

TEST(MvxRenderFormats, VideoFormatText)
{
    // The codes carry their first letter in the lowest byte: 0x30323449 reads 49, 34, 32, 30 from
    // the low end, which is I420.
    EXPECT_STREQ("BGR24", CMvxUnixDisplay::VideoFormatText(0x18524742));
    EXPECT_STREQ("I420", CMvxUnixDisplay::VideoFormatText(0x30323449));
    EXPECT_STREQ("RGB332", CMvxUnixDisplay::VideoFormatText(int(MVX_FOURCC_RGB332)));
    // A code in lower-case letters is reported in capitals, so the text cannot be turned back into
    // the code.
    EXPECT_STREQ("CYUV", CMvxUnixDisplay::VideoFormatText(int(MvxFourCC('c', 'y', 'u', 'v'))));
    // Code 0 and an unrecognised code differ only in capitals. The first spelling is the one the
    // Config() trace shows for a refused input format, so a search of the trace has to match case.
    EXPECT_STREQ("UNKNOW", CMvxUnixDisplay::VideoFormatText(0));
    EXPECT_STREQ("Unknow", CMvxUnixDisplay::VideoFormatText(0x12345678));
}

}  // namespace
