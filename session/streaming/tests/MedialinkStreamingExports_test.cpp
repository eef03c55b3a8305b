// libmedialink as a host loads it: the two streaming-session factories are
// exported under their plain names and check the sink before anything
// else; the session's own classes stay inside the library.
#include <dlfcn.h>
#include <gtest/gtest.h>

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

} // namespace
