// The shipped librvnascli.so as the player framework drives it: its five
// entry points, recorded sharing packages (the host engine's own orders)
// through the playback's engine face, and the frames of notice 900 that
// come back, on a private Xvfb that GDK opens as its default display.
#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/tests/AsRvn2Fixtures.h"
#include "appshare/viewer/tests/ModuleProbe.h"
#include "base/tests/OXTestSupport.h"
#include "video/platform/tests/MvxX11TestSupport.h"

#include <gdk/gdk.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace appshare::test;
using namespace appshare;

typedef void* (*PFN_NEW)(uintptr_t, uintptr_t);
typedef void (*PFN_SET_CONTAINER)(void*, void (*)(uint32_t, uintptr_t, void*), void*);
typedef void (*PFN_COMMAND)(void*, uint32_t, uintptr_t, uintptr_t);
typedef uint32_t (*PFN_INIT_CC)(uint32_t, void*, IRVNCCPSECtl*, IRVNPlayCCSink*, IRVNCCPSESink**, IRVNPlayCCCtl**);
typedef void (*PFN_DELETE)(void*);

constexpr uint32_t kSid = 4;
const TSRect16 kAll = {0, 0, 2000, 2000};

struct Frame {
    int width;
    int height;
    uint32_t flags;
    Bytes bytes;
    uint32_t Pixel(int x, int y) const
    {
        const uint8_t* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
};

struct Frames {
    std::vector<Frame> list;
    static void Notify(uint32_t code, uintptr_t param, void* data)
    {
        if (code != 900)
            return;
        const auto* rgb = reinterpret_cast<const appshare::OUTPUTRGB*>(param);
        EXPECT_EQ(24u, rgb->depth);
        Frame f{int(rgb->stride / 3), int(rgb->height), rgb->flags,
                Bytes(rgb->buffer, rgb->buffer + size_t(rgb->stride) * rgb->height)};
        static_cast<Frames*>(data)->list.push_back(std::move(f));
    }
};

class AsCliPlay : public ::testing::Test {
protected:
    // GDK opens its default display once per process: one server serves
    // every test.
    static void SetUpTestSuite()
    {
        // Stopped at the end of the process.
        static mvxtest::XvfbServer xvfb;
        if (!xvfb.Start(24, 640, 480, 0))
            return;
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        s_gdk = gdk_init_check(nullptr, nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_gdk) << "no Xvfb or GDK";
        m_module = std::make_unique<Module>(ASCLI_MODULE);
        ASSERT_NE(nullptr, m_module->h) << dlerror();
        newInstance = m_module->Get<PFN_NEW>("RVNNewInstance");
        setContainer = m_module->Get<PFN_SET_CONTAINER>("RVNOnSetContainer");
        command = m_module->Get<PFN_COMMAND>("RVNOnCommand");
        initCC = m_module->Get<PFN_INIT_CC>("RVNInitCCInterface");
        deleteInstance = m_module->Get<PFN_DELETE>("RVNDeleteInstance");
        ASSERT_TRUE(newInstance && setContainer && command && initCC && deleteInstance);
    }

    // One instance with its engine faces.
    struct Instance {
        void* handle = nullptr;
        IRVNCCPSESink* sink = nullptr;
        IRVNPlayCCCtl* ctl = nullptr;
        FakeEngine engine;
        Frames frames;
    };

    bool Open(Instance& in)
    {
        in.handle = newInstance(0, 0);
        if (!in.handle)
            return false;
        return initCC(kSid, in.handle, &in.engine, nullptr, &in.sink, &in.ctl) == 0 && in.sink && in.ctl;
    }

    // What the host sent since the last call, as recorded packages (version
    // and type, a plain flag word, the body) in raw engine PDUs.
    void Play(appshare_test::Host& host, Instance& in)
    {
        appshare::HandleFlushTShareBuffer(&host.asce);
        for (const appshare_test::SentBlock& b : host.sent) {
            Bytes package = {0, 1, 0, 1, 0, 0, 0, 0};
            package.insert(package.end(), b.data.begin(), b.data.end());
            Bytes pdu = RawPdu(kSid, package);
            EXPECT_EQ(0u, in.sink->OnDataIndication(kSid, 2003, 1004, uint32_t(pdu.size()), pdu.data()));
        }
        host.sent.clear();
    }

    void Scene(appshare_test::Host& host)
    {
        appshare::TSLocalInfo info{};
        info.sizeDesktop.width = 320;
        info.sizeDesktop.height = 200;
        TSAPI_UpdateLocalInfo(&host.asce, &info);
        TSAPI_OpaqueRectangle(&host.asce, 0, 0, 10, 10, 50, 40, {255, 0, 0}, 1, &kAll);
        TSAPI_ClearCache(&host.asce, 1);
    }

    static bool s_gdk;
    std::unique_ptr<Module> m_module;
    PFN_NEW newInstance = nullptr;
    PFN_SET_CONTAINER setContainer = nullptr;
    PFN_COMMAND command = nullptr;
    PFN_INIT_CC initCC = nullptr;
    PFN_DELETE deleteInstance = nullptr;
};

bool AsCliPlay::s_gdk = false;

TEST_F(AsCliPlay, RecordedPackagesBecomeFramesAfterTheContainerIsSet)
{
    appshare_test::Host host;
    Instance in;
    ASSERT_TRUE(Open(in));
    // Nothing leaves before the container is set.
    Scene(host);
    Play(host, in);
    EXPECT_TRUE(in.frames.list.empty());

    setContainer(in.handle, Frames::Notify, &in.frames);
    TSAPI_OpaqueRectangle(&host.asce, 0, 0, 100, 10, 20, 20, {0, 0, 255}, 1, &kAll);
    TSAPI_ClearCache(&host.asce, 1);
    Play(host, in);
    ASSERT_EQ(1u, in.frames.list.size());
    const Frame& f = in.frames.list[0];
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
    ASSERT_EQ(2u, in.frames.list.size());
    EXPECT_EQ(320, in.frames.list[1].width);
    EXPECT_EQ(0x0000FFu, in.frames.list[1].Pixel(110, 20));

    // A skip clears the picture: the frame it sends is the empty desktop.
    in.frames.list.clear();
    in.ctl->HandlePlayCmd(appshare::AS_PLAY_CMD_SKIP, 5000);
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
        in.ctl->HandlePlayCmd(c.skipAt ? AS_PLAY_CMD_SKIP : AS_PLAY_CMD_PLAY, c.skipAt);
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

}  // namespace
