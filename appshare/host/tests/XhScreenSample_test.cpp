// The engine's screen-sampling entries, decoded by a receiving protocol
// engine: sampled blocks (flat ones lossless, others through DLC), the
// desktop cleared and covered around shared applications, the method's
// cache reset, the client-id mask, the announcements for annotation and
// the pointer's return.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/ScreenDumper.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "base/tests/OXTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace appshare {
namespace {

using namespace test;

constexpr int kW = 160;
constexpr int kH = 128;

std::vector<uint8_t> Tile(bool flat)
{
    const int row = XhTileRowBytes(kW);
    std::vector<uint8_t> t(size_t(row) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = t.data() + size_t(y) * row + size_t(x) * 3;
            p[0] = flat ? 0x80 : uint8_t(x);
            p[1] = flat ? 0x60 : uint8_t(2 * y);
            p[2] = flat ? 0x40 : uint8_t(x + y);
        }
    return t;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const int row = XhTileRowBytes(kW);
    double squared = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 3; ++x) {
            const double d = double(a[size_t(y) * row + size_t(x)]) - double(b[size_t(y) * row + size_t(x)]);
            squared += d * d;
        }
    const double mse = squared / (double(kW) * kH * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The bytes of the memory blits the attendee decoded, by their hex field.
std::vector<std::vector<uint8_t>> Blits(const std::vector<std::string>& lines)
{
    std::vector<std::vector<uint8_t>> out;
    const std::string rows = std::to_string(XhTileRowBytes(kW) * kH);
    for (const std::string& line : lines) {
        if (line.compare(0, 7, "memblt ") != 0)
            continue;
        // The longest field is the bitmap.
        size_t best = 0, at = 0, start = 0;
        for (size_t i = 0; i <= line.size(); ++i)
            if (i == line.size() || line[i] == ' ') {
                if (i - start > best) {
                    best = i - start;
                    at = start;
                }
                start = i + 1;
            }
        std::vector<uint8_t> bytes;
        for (size_t i = at; i + 1 < at + best; i += 2)
            bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
        out.push_back(bytes);
    }
    return out;
}

class XhScreenSampleTest : public ::testing::Test {
protected:
    void SetUp() override { appshare_test::HostHooks(); }
    OpenEngine open;
};

TEST_F(XhScreenSampleTest, FlatBlocksGoLosslessOthersThroughDlc)
{
    const std::vector<uint8_t> flat = Tile(true), busy = Tile(false);
    uint16_t id = 8;
    const std::vector<uint8_t> zipped = TShCodeScreenBlock(&open.engine.GetTsAsce(), &id, kW, kH, flat.data());
    ASSERT_FALSE(zipped.empty());
    EXPECT_EQ(8, id);
    EXPECT_GE(zipped.size(), flat.size()) << "padded to the raw size the blit reads";
    id = 24;
    ASSERT_FALSE(TShCodeScreenBlock(&open.engine.GetTsAsce(), &id, kW, kH, busy.data()).empty());
    EXPECT_EQ(24, id);

    XImage image{};
    tagXRelayPixmapInfo info;
    info.width = kW;
    info.height = kH;
    info.bitsPerPixel = 24;
    info.bytesPerLine = XhTileRowBytes(kW);
    // The first block of an update, then one more.
    image.data = reinterpret_cast<char*>(const_cast<uint8_t*>(flat.data()));
    image.red_mask = 0;
    image.green_mask = 101;
    info.depth = 8;
    open.engine.HandleScreenSamplePutImage(8, 255, info, 0, 0, 0, 0, 1152, 900, &image);
    image.data = reinterpret_cast<char*>(const_cast<uint8_t*>(busy.data()));
    image.red_mask = 1;
    image.green_mask = 102;
    info.depth = 24;
    open.engine.HandleScreenSamplePutImage(8, 255, info, 160, 0, 0, 0, 1152, 900, &image);
    TShareKeyFrameTimer(&open.engine.GetTsAsce(), 1);
    const std::vector<std::string> lines = open.Orders();
    const std::vector<std::vector<uint8_t>> blits = Blits(lines);
    ASSERT_EQ(2u, blits.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ(flat, blits[0]);
    ASSERT_EQ(busy.size(), blits[1].size());
    EXPECT_GE(Psnr(busy, blits[1]), 30.0);
    // No picture, nothing sent.
    open.engine.HandleScreenSamplePutImage(8, 255, info, 0, 0, 0, 0, 1152, 900, nullptr);
    EXPECT_TRUE(Blits(open.Orders()).empty());
}

TEST_F(XhScreenSampleTest, DesktopAroundSharedApplications)
{
    open.engine.HandleScreenSampleClearDesktopRect(10, 20, 30, 40);
    open.engine.HandleScreenSampleInvisibleDesktopRect(50, 60, 70, 80);
    const std::vector<std::string> lines = open.Orders();
    std::vector<std::string> fills;
    for (const std::string& l : lines)
        if (l.compare(0, 4, "patb") == 0 || l.find("pattern") != std::string::npos)
            fills.push_back(l);
    ASSERT_EQ(2u, fills.size()) << ::testing::PrintToString(lines);
    EXPECT_NE(std::string::npos, fills[0].find(" 10 20 30 40 ")) << fills[0];
    EXPECT_NE(std::string::npos, fills[1].find(" 50 60 70 80 ")) << fills[1];
}

// A desktop of 1000 x 700 sampled in tiles of 160 x 128 (the last column 40
// wide, the last row 60 high: 42 areas), some flat, then the desktop
// cleared and covered around a shared window, tiles sent again and more of
// the desktop cleared, each update ended with a key frame as the session
// does: a jump past the last key frame (its PDUs, then what follows) shows
// every area as playing straight through does.
TEST_F(XhScreenSampleTest, AJumpPastTheLastKeyFrameShowsEveryArea)
{
    constexpr int kDesktopW = 1000, kDesktopH = 700, kCols = 7, kRows = 6;
    TShPClearKeyframeAll(&open.engine.GetTsAsce());
    std::vector<appshare_test::SentBlock> recording;
    auto take = [&] {
        for (appshare_test::SentBlock& b : appshare_test::TakeBlocks(open.engine.GetTsAsce()))
            recording.push_back(std::move(b));
    };
    auto tile = [&](int index, int seed, bool first) {
        const int col = index % kCols, row = index / kCols;
        const int w = std::min(kW, kDesktopW - col * kW), h = std::min(kH, kDesktopH - row * kH);
        const int stride = XhTileRowBytes(w);
        const bool flat = (index + seed) % 3 == 0;
        std::vector<uint8_t> rows(size_t(stride) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = rows.data() + size_t(y) * stride + size_t(x) * 3;
                p[0] = uint8_t(flat ? 40 * seed : x + seed);
                p[1] = uint8_t(flat ? index * 5 : 2 * y);
                p[2] = uint8_t(flat ? 90 : x + y + index);
            }
        XImage image{};
        image.data = reinterpret_cast<char*>(rows.data());
        image.red_mask = first ? 0 : 1;
        image.green_mask = unsigned(index) + 101;
        tagXRelayPixmapInfo info;
        info.width = uint16_t(w);
        info.height = uint16_t(h);
        info.bitsPerPixel = 24;
        info.bytesPerLine = uint16_t(stride);
        info.depth = flat ? 8 : 24;
        open.engine.HandleScreenSamplePutImage(8, 255, info, col * kW, row * kH, 0, 0, kDesktopW, kDesktopH, &image);
        take();
    };
    auto keyFrame = [&] {
        TShareKeyFrameTimer(&open.engine.GetTsAsce(), 1);
        take();
    };
    for (int i = 0; i < kCols * kRows; ++i)
        tile(i, 1, i == 0);
    keyFrame();
    // A window closed: the desktop under it cleared, another one covering.
    open.engine.HandleScreenSampleClearDesktopRect(160, 128, 480, 256);
    open.engine.HandleScreenSampleInvisibleDesktopRect(700, 400, 300, 300);
    open.engine.HandleScreenSampleClearDesktopRect(0, 640, 1000, 60);
    take();
    keyFrame();
    tile(8, 2, true);
    tile(16, 2, false);
    tile(6, 2, false);
    open.engine.HandleScreenSampleClearDesktopRect(0, 0, 320, 100);
    take();
    keyFrame();
    tile(30, 3, true);
    const std::vector<size_t> keyFrames = appshare_test::KeyFrameBlocks(recording);
    ASSERT_EQ(keyFrames.size(), 3u);
    appshare_test::Viewer played(kShare), jumped(kShare);
    appshare_test::ScreenCanvas playedScreen(played, kDesktopW, kDesktopH), jumpedScreen(jumped, kDesktopW, kDesktopH);
    for (const appshare_test::SentBlock& b : recording)
        played.Receive(b.data, b.option);
    for (const appshare_test::SentBlock& b : appshare_test::JumpPast(recording, keyFrames.back()))
        jumped.Receive(b.data, b.option);
    EXPECT_EQ(playedScreen.AreasDiffering(jumpedScreen, kW, kH), std::vector<std::string>());
    // Everything was drawn: no area of the desktop is left without pixels.
    EXPECT_EQ(std::count(jumpedScreen.pixels.begin(), jumpedScreen.pixels.end(), 0u), 0);
}

TEST_F(XhScreenSampleTest, CacheResetsMaskAndAnnouncements)
{
    open.engine.SwitchToSS();
    open.engine.TsClearScreenSampleCache();
    std::vector<std::string> lines = open.Orders();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), Call("clearcache", 0))) << ::testing::PrintToString(lines);
    open.engine.SetClientIDMask(21, 0x100000, 0x1FE00000);
    EXPECT_EQ(21, open.engine.GetClientMaskOffset());
    EXPECT_EQ(0x1FE00000u, open.engine.GetClientMaskBits());
    open.engine.ShareAnnotation();
    open.engine.UnshareAnnotation();
    lines = open.Orders();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), Command(5, 5, 0)));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), Command(5, 6, 0)));
    // The pointer's return is announced only to a holder of control.
    open.engine.UnshareMouseControlWithUser(77);
    lines = open.Orders();
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), Call("inputcontrol", 1)));
}

}  // namespace
}  // namespace appshare
