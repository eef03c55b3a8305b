// libmedialink as a host loads it: the session API's C functions and the
// throughput statistic are exported, the PDU classes are not.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

class MedialinkExports : public ::testing::Test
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

    void* Symbol(const char* aName) { return dlsym(m_hLib, aName); }

    void* m_hLib = nullptr;
};

TEST_F(MedialinkExports, VersionMappingIsCallable)
{
    typedef uint8_t (*MapFn)(uint8_t);
    const MapFn toOld = reinterpret_cast<MapFn>(Symbol("MainVersionToOldValue"));
    const MapFn toMain = reinterpret_cast<MapFn>(Symbol("OldValueToMainVersion"));
    ASSERT_NE(toOld, nullptr);
    ASSERT_NE(toMain, nullptr);
    EXPECT_EQ(toOld(0), 1);
    EXPECT_EQ(toOld(21), 2);
    EXPECT_EQ(toOld(27), 32);
    EXPECT_EQ(toOld(28), 1);
    EXPECT_EQ(toMain(16), 25);
    EXPECT_EQ(toMain(33), 0);
}

TEST_F(MedialinkExports, ThroughputStatisticButNoPduClass)
{
    for (const char* name : {"_ZN18CVDQRtpThruputStat11SetIntervalEjj", "_ZN18CVDQRtpThruputStat8OnDataInEjj",
                             "_ZN18CVDQRtpThruputStat10GetTrafficEj", "_ZN18CVDQRtpThruputStat5ResetEv"}) {
        EXPECT_NE(Symbol(name), nullptr) << name;
    }
    EXPECT_EQ(Symbol("_ZN19CMmAppDataSvcEngine6DecodeER15CCmMessageBlock"), nullptr);
    EXPECT_EQ(Symbol("_ZNK6CMmSID6EncodeER15CCmMessageBlock"), nullptr);
}

}  // namespace
