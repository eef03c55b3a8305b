// librvndv.so loaded by file name as the framework loads it, on a window of
// a private Xvfb: the first notice, silence after the instance is deleted,
// and recorded records and a cache index delivered through the engine sink
// answered with the raw-data requests their shared data needs.
// gtest before X11, whose macros clash with its names.
#include <gtest/gtest.h>

#include "docshare/playback/RvnDvEntry.h"
#include "docshare/playback/tests/EngineFakes.h"
// The module draws through libgdiplus, whose fontconfig keeps its
// configuration for the life of the process.
#include "platform/trvbase/TRVGtkLeaks.h"
#include "player/framework/rvn_pfw_interface.h"
#include "testing/MvxX11TestSupport.h"
#include "testing/TestTempFolder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Allocations made in its scope are not reported as leaks.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define RVN_LEAK_EXPECTED __lsan::ScopedDisabler leakExpected
#else
#define RVN_LEAK_EXPECTED
#endif

namespace {

using namespace enginefakes;

struct Framework : IRVNPlayCCSink {
    RVNBOOL NotifyInfo(uint32_t, const tagCCNotifyInfo*) override { return 1; }
};

std::vector<std::pair<uint32_t, uintptr_t>> g_notices;

void OnNotice(uint32_t code, uintptr_t value, void*)
{
    // Frames point at records that live for the call only; their titles
    // are the receiver's.
    g_notices.push_back({code, code == 900 ? 0 : value});
    if (code == 900)
        free(reinterpret_cast<const rgb_t*>(value)->title);
}

class RvnDvModule : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new mvxtest::XvfbServer();
        if (!s_server->Start(24, 1024, 768, 96)) {
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_server) << "Xvfb did not start";
        setenv("HOME", m_home.Path().c_str(), 1);
        m_dpy = XOpenDisplay(s_server->Display().c_str());
        ASSERT_NE(m_dpy, nullptr);
        m_win = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 640, 480, 0, 0, 0xFFFFFF);
        XMapWindow(m_dpy, m_win);
        XSync(m_dpy, False);
        m_lib = dlopen(RVNDV_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        m_new = reinterpret_cast<decltype(m_new)>(dlsym(m_lib, "RVNNewInstance"));
        m_container = reinterpret_cast<decltype(m_container)>(dlsym(m_lib, "RVNOnSetContainer"));
        m_init = reinterpret_cast<decltype(m_init)>(dlsym(m_lib, "RVNInitCCInterface"));
        m_command = reinterpret_cast<decltype(m_command)>(dlsym(m_lib, "RVNOnCommand"));
        m_delete = reinterpret_cast<decltype(m_delete)>(dlsym(m_lib, "RVNDeleteInstance"));
        ASSERT_TRUE(m_new && m_container && m_init && m_command && m_delete);
        g_notices.clear();
    }

    void TearDown() override
    {
        if (m_lib)
            dlclose(m_lib);
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    static mvxtest::XvfbServer* s_server;
    const CTestTempFolder m_home{"rvndv"};
    Display* m_dpy = nullptr;
    Window m_win = 0;
    void* m_lib = nullptr;
    void* (*m_new)(Display*, Window) = nullptr;
    void (*m_container)(void*, PFN_RVNDV_NOTIFY, void*) = nullptr;
    int32_t (*m_init)(uint32_t, void*, IRVNCCPSECtl*, IRVNPlayCCSink*, IRVNCCPSESink**, IRVNPlayCCCtl**) = nullptr;
    void (*m_command)(void*, uint32_t, uintptr_t, uint32_t) = nullptr;
    void (*m_delete)(void*) = nullptr;
};

mvxtest::XvfbServer* RvnDvModule::s_server = nullptr;

TEST_F(RvnDvModule, NoticesFromContainerToDeletion)
{
    void* h = m_new(m_dpy, m_win);
    ASSERT_NE(h, nullptr);
    // Nothing before the container is set.
    EXPECT_TRUE(g_notices.empty());
    m_container(h, &OnNotice, this);
    ASSERT_FALSE(g_notices.empty());
    EXPECT_EQ(g_notices[0], (std::pair<uint32_t, uintptr_t>{100, 100}));
    FakeEngine engine;
    Framework framework;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    EXPECT_EQ(m_init(6, h, &engine, &framework, &sink, &ctl), 0);
    ASSERT_TRUE(sink && ctl);
    m_command(h, RVNDV_CMD_OUTPUT_SIZE, 320, 240);
    m_command(h, RVNDV_CMD_TICK, 100, 0);
    m_command(h, RVNDV_CMD_EXPOSE, 0, 0);
    // Deleting the viewer stops its timers: no notice of that leaves.
    const size_t n = g_notices.size();
    m_delete(h);
    EXPECT_EQ(g_notices.size(), n);
    // A null handle: nothing, and still 0 for the binding.
    m_command(nullptr, RVNDV_CMD_TICK, 100, 0);
    EXPECT_EQ(m_init(6, nullptr, &engine, &framework, &sink, &ctl), 0);
}

// The cache files of the module's players in the home's folder of
// temporary files, by path.
std::vector<std::string> CacheFiles(const std::string& home)
{
    std::vector<std::string> files;
    std::error_code ec;
    const std::filesystem::path dir = home + "/.torva/tmpfile";
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().find(".tmp.") != std::string::npos)
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Instances that overlap: a new one forgets the module's player (the
// earlier viewer still talks to it) and each player goes with its own
// instance, whichever is deleted first, and whether the first was bound
// before the second came or after; the instance that lives on keeps its
// player's cache file in the run's folder and draws on, its frames going to
// its container.
TEST_F(RvnDvModule, EachInstanceKeepsItsOwnPlayer)
{
    FakeEngine engine;
    Framework framework;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    for (int nCase = 0; nCase < 4; ++nCase) {
        const bool bFirstGoesFirst = nCase & 1, bBothMadeFirst = nCase & 2;
        SCOPED_TRACE(bFirstGoesFirst ? "first deleted first" : "second deleted first");
        SCOPED_TRACE(bBothMadeFirst ? "both made, then bound" : "each bound as it is made");
        // The second instance shares the first one's display set-up: none
        // is lost, whichever goes first.
        void* first = m_new(m_dpy, m_win);
        ASSERT_NE(first, nullptr);
        m_container(first, &OnNotice, this);
        if (!bBothMadeFirst) {
            EXPECT_EQ(m_init(6, first, &engine, &framework, &sink, &ctl), 0);
        }
        void* second = m_new(m_dpy, m_win);
        ASSERT_NE(second, nullptr);
        m_container(second, &OnNotice, this);
        if (bBothMadeFirst) {
            EXPECT_EQ(m_init(6, first, &engine, &framework, &sink, &ctl), 0);
        }
        EXPECT_EQ(m_init(6, second, &engine, &framework, &sink, &ctl), 0);
        const std::vector<std::string> both = CacheFiles(m_home.Path());
        ASSERT_EQ(both.size(), 2u);
        void* gone = bFirstGoesFirst ? first : second;
        void* lives = bFirstGoesFirst ? second : first;
        m_delete(gone);
        const std::vector<std::string> left = CacheFiles(m_home.Path());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(std::find(both.begin(), both.end(), left[0]) != both.end()) << left[0];
        // The instance that lives on still draws, and its frames leave
        // through its container.
        g_notices.clear();
        m_command(lives, RVNDV_CMD_OUTPUT_SIZE, 320, 240);
        m_command(lives, RVNDV_CMD_TICK, 100, 0);
        m_command(lives, RVNDV_CMD_EXPOSE, 0, 0);
        m_command(lives, RVNDV_CMD_TICK, 200, 0);
        EXPECT_NE(std::count_if(g_notices.begin(), g_notices.end(), [](const auto& n) { return n.first == 900; }), 0)
            << "no frame from the instance that lives on";
        m_delete(lives);
        EXPECT_TRUE(CacheFiles(m_home.Path()).empty());
    }
}

TEST_F(RvnDvModule, OutputSizesTheViewCannotUseAreRefused)
{
    void* h = m_new(m_dpy, m_win);
    ASSERT_NE(h, nullptr);
    m_container(h, &OnNotice, this);
    const int16_t origin[2] = {-10, 20};
    const struct {
        const char* name;
        uintptr_t w;
        uint32_t h;
    } kCases[] = {
        {"a usable size", 320, 240},
        // 65536-byte rows: 65537 of them pass 2^32 bytes by 65536.
        {"a buffer whose size wraps 32 bits", 16384, 65537},
        {"a side over 32767", 40000, 10},
        {"a width past 32 bits", (uintptr_t(1) << 32) + 320, 240},
        {"no size", 0, 0},
        {"a usable size again", 640, 480},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_command(h, RVNDV_CMD_OUTPUT_SIZE, c.w, c.h);
        m_command(h, RVNDV_CMD_ORIGIN, reinterpret_cast<uintptr_t>(origin), 0);
        m_command(h, RVNDV_CMD_EXPOSE, 0, 0);
        m_command(h, RVNDV_CMD_TICK, 100, 0);
    }
    // No origin: nothing to read.
    m_command(h, RVNDV_CMD_ORIGIN, 0, 0);
    m_delete(h);
}

TEST_F(RvnDvModule, RecordsAskForTheirSharedData)
{
    void* h = m_new(m_dpy, m_win);
    ASSERT_NE(h, nullptr);
    m_container(h, &OnNotice, this);
    FakeEngine engine;
    Framework framework;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    ASSERT_EQ(m_init(6, h, &engine, &framework, &sink, &ctl), 0);
    ASSERT_NE(sink, nullptr);

    // A document whose page 1 has block 0x55 and shows from 40 on; the
    // cache index of file 9 lists 0x55 at 0 and 0x66 at 100.
    Bytes index;
    for (const Bytes& r : {IndexRecord(10, 18, 2, 0x20005, 0xFFFFFFFF, 0xFFFFFFFF),
                           IndexRecord(20, 20, 2, 0x20005, 0xFFFFFFFF, 0xFFFFFFFF),
                           IndexRecord(30, 21, 3, 0x20005, 1, 0x55), IndexRecord(40, 23, 3, 0x20005, 1, 0xFFFFFFFF)})
        index.insert(index.end(), r.begin(), r.end());
    Bytes pdu = InitPdu(6, 1, true, index);
    EXPECT_EQ(sink->OnDataIndication(6, 0, 1001, uint32_t(pdu.size()), pdu.data()), 1u);
    Bytes cache = CacheRecord(0, 0x55);
    const Bytes second = CacheRecord(100, 0x66);
    cache.insert(cache.end(), second.begin(), second.end());
    pdu = InitPdu(99, 9, true, cache);
    EXPECT_EQ(sink->OnDataIndication(99, 0, 1001, uint32_t(pdu.size()), pdu.data()), 1u);

    EXPECT_EQ(sink->NotifyRequestData(7, 6, 0, 1000, 0), 0u);
    ASSERT_EQ(engine.requests.size(), 1u);
    const FakeEngine::Request& r = engine.requests[0];
    EXPECT_EQ(std::vector<uint32_t>({r.id, r.session, r.start, r.end, r.code, uint32_t(r.bytes.size())}),
              std::vector<uint32_t>({7, 99, 0, 1000, 1100, 26}));
    // Version 1, length 24, session 6, one area (9, 0, 100).
    EXPECT_EQ(std::vector<uint32_t>({Get32(r.bytes, 2), Get32(r.bytes, 6), Get32(r.bytes, 10), Get32(r.bytes, 14),
                                     Get32(r.bytes, 18), Get32(r.bytes, 22)}),
              std::vector<uint32_t>({24, 6, 1, 9, 0, 100}));
    m_delete(h);
}

TEST_F(RvnDvModule, SixHundredAreasInThreeRequests)
{
    void* h = m_new(m_dpy, m_win);
    ASSERT_NE(h, nullptr);
    FakeEngine engine;
    Framework framework;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    ASSERT_EQ(m_init(6, h, &engine, &framework, &sink, &ctl), 0);
    // Page 0 of a document lists 599 blocks in its object table, its own
    // block is the 600th; every block has an area of file 9.
    std::vector<uint32_t> ids;
    Bytes cache;
    for (uint32_t i = 0; i < 600; ++i) {
        const Bytes c = CacheRecord(i * 10, 2000 + i);
        cache.insert(cache.end(), c.begin(), c.end());
        if (i)
            ids.push_back(2000 + i);
    }
    Bytes index;
    for (const Bytes& rec : {IndexRecord(10, 18, 2, 0x20005, 0xFFFFFFFF, 0xFFFFFFFF),
                             IndexRecord(20, 20, 2, 0x20005, 0xFFFFFFFF, 0xFFFFFFFF),
                             IndexRecord(30, 21, 3, 0x20005, 0, 2000),
                             IndexRecord(35, 0, 9, 0x20005, 0, 0xFFFFFFFF, ObjectTable(0x20005, 0, ids)),
                             IndexRecord(1200, 23, 3, 0x20005, 0, 0xFFFFFFFF)})
        index.insert(index.end(), rec.begin(), rec.end());
    Bytes pdu = InitPdu(6, 1, true, index);
    sink->OnDataIndication(6, 0, 1001, uint32_t(pdu.size()), pdu.data());
    pdu = InitPdu(99, 9, true, cache);
    sink->OnDataIndication(99, 0, 1001, uint32_t(pdu.size()), pdu.data());

    sink->NotifyRequestData(7, 6, 1000, 2200, 0);
    ASSERT_EQ(engine.requests.size(), 3u);
    const uint32_t kWant[3][4] = {{7, 1000, 1510, 255}, {500, 1510, 2020, 255}, {501, 2020, 2200, 90}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FakeEngine::Request& r = engine.requests[size_t(i)];
        EXPECT_EQ(std::vector<uint32_t>({r.id, r.start, r.end, Get32(r.bytes, 10)}),
                  std::vector<uint32_t>(kWant[i], kWant[i] + 4));
    }
    m_delete(h);
}

}  // namespace
