// libmedialink as a host loads it: the two streaming-session factories are
// exported under their plain names and check the sink before anything
// else; the session's own classes stay inside the library; MmTpCleanup ends
// the split sessions' shared thread, and split sessions can be made again.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "session/streaming/StreamingSessionInterface.h"

namespace {

class MedialinkStreamingExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hLib = dlopen(MEDIALINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hLib, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (m_hLib)
            dlclose(m_hLib);
    }

    void* m_hLib = nullptr;
};

TEST_F(MedialinkStreamingExports, FactoriesButNoSessionClass)
{
    EXPECT_NE(dlsym(m_hLib, "MMCreateStreamingSessionInstance"), nullptr);
    EXPECT_NE(dlsym(m_hLib, "CreateStreamingSessionInstance"), nullptr);
    for (const char* name : {"_ZN8CSession10InitializeEPhjS0_jjjjS0_jh", "_ZN8CSession6SetOptEjPv",
                             "_ZN21CABSessionThreadProxy7DestroyEv", "_ZN18CAudioJitterProber11GetPingInfoEv"})
        EXPECT_EQ(dlsym(m_hLib, name), nullptr) << name;
}

TEST_F(MedialinkStreamingExports, NullSinkIsRefusedAndThePointerLeftAlone)
{
    // The plain-pointer factory, as a C host would declare it.
    typedef int (*CreateFn)(void* pSink, const void*& pInstance, int bSplited);
    const CreateFn create = reinterpret_cast<CreateFn>(dlsym(m_hLib, "CreateStreamingSessionInstance"));
    ASSERT_NE(create, nullptr);
    const void* pInstance = &m_hLib;
    EXPECT_EQ(create(nullptr, pInstance, 1), 10005);
    EXPECT_EQ(pInstance, &m_hLib);
}

// The ids of this process's threads.
std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    if (DIR* pDir = opendir("/proc/self/task")) {
        while (const dirent* pEntry = readdir(pDir)) {
            if (pEntry->d_name[0] != '.')
                ids.insert(pEntry->d_name);
        }
        closedir(pDir);
    }
    return ids;
}

// The ids in aAfter that aBefore lacks.
std::set<std::string> NewIds(const std::set<std::string>& aBefore, const std::set<std::string>& aAfter)
{
    std::set<std::string> ids;
    std::set_difference(aAfter.begin(), aAfter.end(), aBefore.begin(), aBefore.end(),
                        std::inserter(ids, ids.begin()));
    return ids;
}

class CSilentSink : public IStreamingSessionSink
{
public:
    int OnJoinSession(int) override { return 0; }
    int OnLeaveSession(int) override { return 0; }
    int OnSessionStatus(int) override { return 0; }
    int OnDataIndication(LPBYTE, DWORD) override { return 0; }
    int OnConnectionIndication(int) override { return 0; }
};

TEST_F(MedialinkStreamingExports, CleanupJoinsTheSplitThreadAndSplitSessionsComeAgain)
{
    typedef int (*CreateFn)(IStreamingSessionSink*, const IStreamingSessionInterface*&, BOOL);
    typedef void (*VoidFn)();
    const CreateFn create = reinterpret_cast<CreateFn>(dlsym(m_hLib, "CreateStreamingSessionInstance"));
    const VoidFn beat = reinterpret_cast<VoidFn>(dlsym(m_hLib, "MmTpHeartBeat"));
    const VoidFn cleanup = reinterpret_cast<VoidFn>(dlsym(m_hLib, "MmTpCleanup"));
    ASSERT_TRUE(create && beat && cleanup);
    CSilentSink sink;
    for (int round = 0; round < 2; ++round) {
        beat(); // this thread is the toolkit's main thread
        const std::set<std::string> toolkit = ThreadIds();
        const IStreamingSessionInterface* pFirst = nullptr;
        const IStreamingSessionInterface* pSecond = nullptr;
        ASSERT_EQ(create(&sink, pFirst, TRUE), 0) << round;
        ASSERT_NE(pFirst, nullptr);
        // The first split session makes the shared thread, the second shares it.
        const std::set<std::string> split = NewIds(toolkit, ThreadIds());
        EXPECT_EQ(split.size(), 1u) << round;
        ASSERT_EQ(create(&sink, pSecond, TRUE), 0) << round;
        EXPECT_EQ(NewIds(toolkit, ThreadIds()), split) << round;
        EXPECT_EQ(const_cast<IStreamingSessionInterface*>(pFirst)->Destroy(), 0);
        EXPECT_EQ(const_cast<IStreamingSessionInterface*>(pSecond)->Destroy(), 0);
        beat();
        // Destroy leaves the thread to the next split session.
        EXPECT_EQ(NewIds(toolkit, ThreadIds()), split) << round;
        cleanup();
        // Stopped and joined with the toolkit's own threads. A joined
        // thread's entry can outlive the join by a moment on a busy
        // machine (the kernel wakes the joiner before it lets go of the
        // task), so the entry is given a bounded while to go; a thread
        // still running its loop never goes.
        std::set<std::string> gone = NewIds(ThreadIds(), split);
        for (int i = 0; i < 200 && gone != split; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gone = NewIds(ThreadIds(), split);
        }
        EXPECT_EQ(gone, split) << round;
    }
}

} // namespace
