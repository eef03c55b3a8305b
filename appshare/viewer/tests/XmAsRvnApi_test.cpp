// The shipped librvnascli.so as the player framework drives it: its five
// entry points, recorded sharing packages (the host engine's own orders)
// through the playback's engine face, and the frames of notice 900 that
// come back, on a private Xvfb that GDK opens as its default display.
#include <gtest/gtest.h>

#include "appshare/viewer/tests/AsCliPlayFixture.h"
#include "base/tests/OXTestSupport.h"
#include "player/framework/rvn_clock.h"

namespace {

using namespace appshare::test;
using namespace appshare;

TEST_F(AsCliPlay, RecordedPackagesBecomeFramesAfterTheContainerIsSet)
{
    appshare_test::Host host;
    Instance in;
    ASSERT_TRUE(Open(in));
    // Nothing leaves before the container is set.
    Scene(host);
    Play(host, in);
    EXPECT_TRUE(in.frames.list.empty());

    // The rectangle's package sends a frame with it, the clear cache one.
    setContainer(in.handle, Frames::Notify, &in.frames);
    TSAPI_OpaqueRectangle(&host.asce, 0, 0, 100, 10, 20, 20, {0, 0, 255}, 1, &kAll);
    TSAPI_ClearCache(&host.asce, 1);
    Play(host, in);
    ASSERT_EQ(2u, in.frames.list.size());
    EXPECT_EQ(0x0000FFu, in.frames.list[0].Pixel(110, 20));
    const Frame& f = in.frames.list[1];
    EXPECT_EQ(320, f.width);
    EXPECT_EQ(200, f.height);
    EXPECT_EQ(0xFF0000u, f.Pixel(20, 20));
    EXPECT_EQ(0x0000FFu, f.Pixel(110, 20));
    EXPECT_EQ(0x008080u, f.Pixel(300, 150));

    // A create-console order sends the frame again; a view-size command
    // changes no frame size, other commands nothing.
    command(in.handle, 23, 100, 50);
    command(in.handle, 7, 1, 1);
    TSAPI_CreateConsole(&host.asce, 2);
    Play(host, in);
    ASSERT_EQ(3u, in.frames.list.size());
    EXPECT_EQ(320, in.frames.list[2].width);
    EXPECT_EQ(0x0000FFu, in.frames.list[2].Pixel(110, 20));

    // A skip clears the picture: the frame it sends is the empty desktop.
    in.frames.list.clear();
    in.ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 5000);
    ASSERT_FALSE(in.frames.list.empty());
    EXPECT_EQ(320, in.frames.list.back().width);
    for (const auto& xy : {std::make_pair(20, 20), std::make_pair(110, 20), std::make_pair(300, 150)})
        EXPECT_EQ(0x008080u, in.frames.list.back().Pixel(xy.first, xy.second));

    // The framework's null container before the end: no more frames.
    setContainer(in.handle, nullptr, nullptr);
    const size_t sent = in.frames.list.size();
    TSAPI_CreateConsole(&host.asce, 2);
    Play(host, in);
    EXPECT_EQ(sent, in.frames.list.size());
    deleteInstance(in.handle);
}

TEST_F(AsCliPlay, DeletingOneOfTwoInstancesSparesTheOther)
{
    appshare_test::Host host;
    Instance a, b;
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    EXPECT_NE(a.handle, b.handle);
    setContainer(b.handle, Frames::Notify, &b.frames);
    deleteInstance(a.handle);
    // A deleted or unknown handle is not used.
    setContainer(a.handle, Frames::Notify, &a.frames);
    deleteInstance(a.handle);
    EXPECT_EQ(uint32_t(-1), initCC(kSid, a.handle, &a.engine, nullptr, &a.sink, &a.ctl));

    Scene(host);
    Play(host, b);
    ASSERT_FALSE(b.frames.list.empty());
    EXPECT_EQ(320, b.frames.list.back().width);
    EXPECT_EQ(0xFF0000u, b.frames.list.back().Pixel(20, 20));
    EXPECT_TRUE(a.frames.list.empty());
    deleteInstance(b.handle);
}

// Requests through the shipped module's engine faces, read back by the
// engine's record tool: key frames 1000/2000/3000 at 0/500/900 in file 9.
TEST_F(AsCliPlay, RequestsThroughTheEntryPoints)
{
    Instance in;
    ASSERT_TRUE(Open(in));
    Bytes sessions = SessionActivityPdu(kSid, {{0, 5000}});
    ASSERT_EQ(0u, in.sink->OnDataIndication(kSid, 0, 1008, uint32_t(sessions.size()), sessions.data()));
    Bytes records;
    for (const Bytes& r : {IndexRecord(0, 1000, EVENT_AS_KEYFRAME), IndexRecord(500, 2000, EVENT_AS_KEYFRAME),
                           IndexRecord(900, 3000, EVENT_AS_KEYFRAME)})
        records.insert(records.end(), r.begin(), r.end());
    Bytes index = InitPdu(kSid, 9, records);
    in.sink->OnDataIndication(kSid, 0, 1001, uint32_t(index.size()), index.data());

    struct Case {
        const char* name;
        uint32_t skipAt;  // 0: playing
        uint32_t start, end;
        uint32_t offset, length;
        uint32_t rangeStart, rangeEnd;
    } const kCases[] = {
        {"play", 0, 1500, 2500, 500, 400, 1500, 2999},
        {"skip", 1500, 1500, 2500, 0, 900, 1000, 2999},
        {"the last key frame, open-ended", 0, 2500, 4000, 900, 0, 2500, 5000},
    };
    std::string lines, expected;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        in.ctl->HandlePlayCmd(c.skipAt ? RVN_PFW_CC_CMD_SKIP : RVN_PFW_CC_CMD_PLAY, c.skipAt);
        in.sink->NotifyRequestData(77, kSid, c.start, c.end, false);
        ASSERT_FALSE(in.engine.requests.empty());
        const Request& r = in.engine.requests.back();
        EXPECT_TRUE(r.bRead);
        ASSERT_EQ(1u, r.files.size());
        EXPECT_EQ(9u, r.files[0].dwFileId);
        EXPECT_EQ(c.offset, r.files[0].dwOffset);
        EXPECT_EQ(c.length, r.files[0].dwLength);
        EXPECT_EQ(c.rangeStart, r.dwStartTime);
        EXPECT_EQ(c.rangeEnd, r.dwEndTime);
        lines += "1100 " + OXTestHex(r.raw.data(), r.raw.size()) + "\n";
        expected += OXTestHex(r.raw.data(), r.raw.size()) + "\n";
    }
    // No session there: an empty request.
    in.sink->NotifyRequestData(78, kSid, 6000, 7000, false);
    EXPECT_EQ(0u, in.engine.requests.back().dwSize);

    std::string out;
    ASSERT_EQ(0, OXTestRun("printf '" + lines + "' | " + std::string(PSE_PDU_DUMP) + " read", &out));
    EXPECT_EQ(expected, out);
    deleteInstance(in.handle);
}

TEST_F(AsCliPlay, BadArgumentsAreRefused)
{
    Instance in;
    in.handle = newInstance(0, 0);
    ASSERT_NE(nullptr, in.handle);
    EXPECT_EQ(uint32_t(-1), initCC(kSid, in.handle, &in.engine, nullptr, nullptr, &in.ctl));
    EXPECT_EQ(uint32_t(-1), initCC(kSid, in.handle, &in.engine, nullptr, &in.sink, nullptr));
    EXPECT_EQ(uint32_t(-1), initCC(kSid, nullptr, &in.engine, nullptr, &in.sink, &in.ctl));
    setContainer(nullptr, Frames::Notify, &in.frames);
    command(nullptr, 23, 1, 1);
    deleteInstance(nullptr);
    // A package shorter than its head reaches nothing.
    ASSERT_EQ(0u, initCC(kSid, in.handle, &in.engine, nullptr, &in.sink, &in.ctl));
    setContainer(in.handle, Frames::Notify, &in.frames);
    Bytes pdu = RawPdu(kSid, Bytes{0, 1, 0});
    EXPECT_EQ(0u, in.sink->OnDataIndication(kSid, 2003, 1004, uint32_t(pdu.size()), pdu.data()));
    EXPECT_TRUE(in.frames.list.empty());
    deleteInstance(in.handle);
}

TEST_F(AsCliPlay, OnAStepClockTheSharedTimerGoesByTheClock)
{
    // The view session's timers (the pointer drawn every 300 ms) are
    // registrations on the shared tick, which runs on the host's stepped
    // clock: the pointer comes with the step past its period, however
    // long the steps take.
    auto setClock = m_module->Get<RVNSetClockProc>("RVNSetClock");
    ASSERT_NE(nullptr, setClock);
    CRVNSteppedClock clock;
    setClock(&clock);
    appshare_test::Host host;
    Instance in;
    ASSERT_TRUE(Open(in));
    EXPECT_EQ(1u, clock.GetTimerCount()) << "the shared tick";
    setContainer(in.handle, Frames::Notify, &in.frames);
    Scene(host);
    static const uint8_t kAnd[32 * 4] = {};
    static const uint8_t kXor[32 * 4] = {};
    TSAPI_ChangeToMonoPointer(&host.asce, {0, 0}, 32, 32, kAnd, kXor);
    TSAPI_PointerMove(&host.asce, {100, 100});
    Play(host, in);
    // On a stepped clock too the frames leave as they are made; the
    // framework's frame-due command is none of the module's and sends none.
    const size_t sent = in.frames.list.size();
    EXPECT_GT(sent, 1u) << "the frames of the orders";
    command(in.handle, RVN_CC_CMD_FRAME_DUE, 0, 0);
    EXPECT_EQ(sent, in.frames.list.size()) << "no frame for the frame-due command";
    const size_t orders = in.frames.list.size();
    const uint64_t start = clock.Now();
    int steps = 0;
    while (in.frames.list.size() == orders && steps < 100) {
        clock.Step();
        ++steps;
    }
    EXPECT_GT(in.frames.list.size(), orders) << "no frame with the pointer";
    EXPECT_GT(clock.Now() - start, 300u);
    EXPECT_LE(clock.Now() - start, 340u);
    deleteInstance(in.handle);
    EXPECT_EQ(0u, clock.GetTimerCount()) << "the tick goes with the last timer object";
    setClock(nullptr);
}

}  // namespace
