// libmedialink as a host loads it: the client session's entry points are
// unmangled in the dynamic table, and a session made through them asks the
// fake KDT and reports back while the host pumps the heartbeat.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "session/client/tests/MedialinkClientLib.h"
#include "session/client/tests/MmSessionTestHost.h"

namespace {

const char* const kMedialinkPath = MEDIALINK_LIBRARY;

TEST(MedialinkClientSession, EntryPointsAreInTheDynamicTable)
{
    const std::string out = CmTestRun(std::string("nm -D --defined-only '") + kMedialinkPath + "'");
    for (const char* name : {" T MMCreateClientSession\n", " T MMDestroyClientSession\n", " T MmTpHeartBeat\n",
                             " T MmTpCleanup\n", " T MmSetProxy\n", " T MmSetHttpProxyUsernameAndPassword\n",
                             " T MmRegisterProxyRequirement\n", " T MmUnregisterProxyRequirement\n",
                             " T MmRegisterHttpProxyNotifaction\n", " T MmStartSSR\n", " T MmStopSSR\n"})
        EXPECT_NE(std::string::npos, out.find(name)) << name;
    // The hooks the HTTP and transport layers install into the toolkit stay
    // inside the library.
    for (const char* name : {"CmSetCleanupHooks", "CmGetCleanupHooks", "CmSetResolverHooks", "CmGetResolverHooks",
                             "CmSetNetworkThreadStarter", "CmGetNetworkThreadStarter",
                             "CmSetNetworkThreadForgetter", "CmGetNetworkThreadForgetter"})
        EXPECT_EQ(std::string::npos, out.find(name)) << name;
}

TEST(MedialinkClientSession, ASessionAsksTheKdtThroughTheLibrary)
{
    CMedialinkClientLib lib(kMedialinkPath);
    ASSERT_TRUE(lib.IsLoaded()) << dlerror();
    auto create = lib.create;
    auto destroy = lib.destroy;
    auto beat = lib.beat;
    auto cleanup = lib.cleanup;
    auto setProxy = lib.setProxy;

    CMmFakeKdt kdt;
    ASSERT_TRUE(kdt.Start());
    kdt.Answer("404\n");
    beat(); // this thread becomes the library's main thread
    ASSERT_EQ(setProxy("", "DIRECT"), CM_OK);
    CMmRecordingSink sink;
    IMmClientSession* pSess = nullptr;
    ASSERT_EQ(create(8, &sink, pSess, FALSE), CM_OK);
    ASSERT_NE(pSess, nullptr);
    IMmClientSession* pSplit = nullptr;
    // A split session of the same type lives apart from the unsplit one.
    ASSERT_EQ(create(8, &sink, pSplit, TRUE), CM_OK);
    EXPECT_EQ(destroy(8, pSplit), CM_OK);
    DWORD plain = 1;
    ASSERT_EQ(pSess->SetOpt(10, &plain), CM_OK);
    BYTE ticket[] = "LIB";
    ASSERT_EQ(pSess->JoinSession(const_cast<char*>("127.0.0.1"), kdt.Port(), 0, ticket, 3, nullptr, 0, nullptr, 0, 1,
                                 2, 123456),
              CM_OK);
    const bool answered = CmTestWaitUntil([&] {
        beat();
        return sink.Has("join 65002 65002 0 0");
    });
    EXPECT_TRUE(answered) << sink.Dump();
    EXPECT_EQ(kdt.NextGet(), "/trvma.smi?ticket=LIB&mcsip=&version=50594304");
    EXPECT_TRUE(sink.Has("status 0 55000"));
    EXPECT_EQ(destroy(8, pSess), CM_OK);
    EXPECT_EQ(pSess, nullptr);
    for (int i = 0; i < 20; ++i) {
        beat();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cleanup();
}

} // namespace
