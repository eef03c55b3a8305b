// The shipped librvnascli.so as the player framework drives it: the entry
// points, recorded sharing packages in raw engine PDUs, and the frames of
// notice 900 that come back, on a private Xvfb that GDK opens as its
// default display (one for the whole process).
#pragma once

#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/tests/AsRvn2Fixtures.h"
#include "appshare/viewer/tests/ModuleProbe.h"
#include "testing/MvxX11TestSupport.h"

#include <gdk/gdk.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace appshare {
namespace test {

typedef void* (*PFN_NEW)(uintptr_t, uintptr_t);
typedef void (*PFN_SET_CONTAINER)(void*, void (*)(uint32_t, uintptr_t, void*), void*);
typedef void (*PFN_COMMAND)(void*, uint32_t, uintptr_t, uintptr_t);
typedef uint32_t (*PFN_INIT_CC)(uint32_t, void*, IRVNCCPSECtl*, IRVNPlayCCSink*, IRVNCCPSESink**, IRVNPlayCCCtl**);
typedef void (*PFN_DELETE)(void*);

inline constexpr uint32_t kSid = 4;
inline const TSRect16 kAll = {0, 0, 2000, 2000};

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
        // Stopped at the end of the process; every suite of the program
        // draws on it.
        static mvxtest::XvfbServer xvfb;
        if (s_gdk)
            return;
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
        Play(host.sent, in);
        host.sent.clear();
    }
    void Play(const std::vector<appshare_test::SentBlock>& blocks, Instance& in)
    {
        for (const appshare_test::SentBlock& b : blocks) {
            Bytes package = {0, 1, 0, 1, 0, 0, 0, 0};
            package.insert(package.end(), b.data.begin(), b.data.end());
            Bytes pdu = RawPdu(kSid, package);
            EXPECT_EQ(0u, in.sink->OnDataIndication(kSid, 2003, 1004, uint32_t(pdu.size()), pdu.data()));
        }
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

    static inline bool s_gdk = false;
    std::unique_ptr<Module> m_module;
    PFN_NEW newInstance = nullptr;
    PFN_SET_CONTAINER setContainer = nullptr;
    PFN_COMMAND command = nullptr;
    PFN_INIT_CC initCC = nullptr;
    PFN_DELETE deleteInstance = nullptr;
};


}  // namespace test
}  // namespace appshare
