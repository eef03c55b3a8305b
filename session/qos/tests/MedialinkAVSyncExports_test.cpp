// libmedialink as a host loads it: the A/V sync controller, its trace level
// and the play-controller registry are exported with C linkage and reach one
// process-wide object each.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "session/qos/AVSyncController.h"
#include "session/qos/PlayController.h"

namespace {

// Loads the library at run time and checks it from outside: once by reading its dynamic symbol
// table with nm, once by calling what dlsym returns. The fixture opens the library before a test
// body and closes it afterwards, so pointers obtained through its handle must not be used past
// TearDown.
const char* const kMedialinkPath = MEDIALINK_LIBRARY;

class MedialinkAVSyncExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves undefined functions here, so a missing dependency fails in SetUp and
        // not at a first call. RTLD_LOCAL keeps the symbols out of global lookup, hence dlsym on
        // this handle.
        m_hLib = dlopen(kMedialinkPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hLib, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp, so the handle may be null.
        if (m_hLib)
            dlclose(m_hLib);
    }
    void* m_hLib = nullptr;
};

TEST_F(MedialinkAVSyncExports, SymbolsAreUnmangledInTheDynamicTable)
{
    const std::string cmd = std::string("nm -D --defined-only '") + kMedialinkPath + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    ASSERT_EQ(0, pclose(pipe));
    // The space before and newline after a name force a whole match, which a mangled name would
    // fail. B means zero-initialised data: a nonzero initial trace level would change the letter.
    for (const char* name : {" T MmGetAVSyncController\n", " B g_avsynctracelevel\n", " T MmCreatePlayController\n"})
        EXPECT_NE(std::string::npos, out.find(name)) << name;
}

class HostPlaySink : public IMmPlayControlSink
{
public:
    void OnNotify(DWORD dwInfoType, DWORD dwFrom, void*) override { m_seen.push_back({dwInfoType, dwFrom}); }
    std::vector<std::pair<DWORD, DWORD>> m_seen;
};

TEST_F(MedialinkAVSyncExports, ControllersThroughDlsym)
{
    // dlsym carries no type information, so these signatures must be kept in step with the
    // exported functions by hand.
    typedef CmResult (*GetAVSyncFn)(IMmAVSyncController*&);
    typedef CmResult (*CreatePlayFn)(const IMmPlayController*&);
    auto getAV = reinterpret_cast<GetAVSyncFn>(dlsym(m_hLib, "MmGetAVSyncController"));
    auto createPlay = reinterpret_cast<CreatePlayFn>(dlsym(m_hLib, "MmCreatePlayController"));
    auto* pLevel = static_cast<int*>(dlsym(m_hLib, "g_avsynctracelevel"));
    ASSERT_NE(getAV, nullptr);
    ASSERT_NE(createPlay, nullptr);
    ASSERT_NE(pLevel, nullptr);

    IMmAVSyncController* a = nullptr;
    IMmAVSyncController* b = nullptr;
    ASSERT_EQ(CM_OK, getAV(a));
    ASSERT_EQ(CM_OK, getAV(b));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    int level = 600;
    EXPECT_EQ(CM_OK, a->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, &level, nullptr));
    EXPECT_EQ(600, *pLevel);
    // The level is process-wide; 600 would otherwise stay in force while the library remains
    // loaded.
    level = 0;
    a->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, &level, nullptr);

    const IMmPlayController* pc1 = nullptr;
    const IMmPlayController* pc2 = nullptr;
    ASSERT_EQ(CM_OK, createPlay(pc1));
    ASSERT_EQ(CM_OK, createPlay(pc2));
    EXPECT_EQ(pc1, pc2);
    auto* pc = const_cast<IMmPlayController*>(pc1);
    HostPlaySink s1, s2, s2b, s3;
    pc->Register(&s3, 3, 0);
    pc->Register(&s1, 1, 0);
    // Registering type 1 notifies the sink already present, s3, but not the newcomer s1.
    EXPECT_EQ(1u, s3.m_seen.size());
    EXPECT_TRUE(s1.m_seen.empty());
    pc->Register(&s2, 2, 0);
    // A second registration under type 2 replaces the first, so the SetInfo below reaches s2b and
    // leaves s2 empty.
    pc->Register(&s2b, 2, 0);
    DWORD t = 90210;
    EXPECT_EQ(CM_OK, pc->SetInfo(1, 3, 2, &t, 0));
    EXPECT_TRUE(s2.m_seen.empty());
    ASSERT_EQ(1u, s2b.m_seen.size());
    DWORD x = 0;
    EXPECT_EQ(CM_OK, pc->GetInfo(1, &x, 0));
    EXPECT_EQ(90210u, x);
    // The sinks live on this stack frame and the registry outlives it, so they must be
    // unregistered before returning.
    for (DWORD type = 1; type <= 3; ++type)
        pc->UnRegister(type);
}

} // namespace
