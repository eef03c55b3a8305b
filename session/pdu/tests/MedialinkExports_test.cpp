// libmedialink as a host loads it: the session API's C functions, the
// application PDU builders and decoders, the ticket and cipher factories and
// the throughput statistic are exported, the PDU classes are not.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// Loads the library afresh for each test and looks at its exports in two ways. Symbol asks the
// loader for one name, and the tests either call the result or only compare it with null.
// DefinedDynamicSymbols runs nm on the same library and returns a set, which can also be searched
// for names that must not be there.
class MedialinkExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL
        // keeps the library's names out of the global scope.
        m_hLib = dlopen(MEDIALINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hLib, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed, so the handle can be null.
        if (m_hLib)
            dlclose(m_hLib);
    }

    // dlsym with a handle also searches the libraries this one depends on, so a hit alone does not
    // prove that the name is defined here.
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
    // 0 and 28 both map to 1, so the mapping cannot be inverted from that value.
    EXPECT_EQ(toOld(0), 1);
    EXPECT_EQ(toOld(21), 2);
    EXPECT_EQ(toOld(27), 32);
    EXPECT_EQ(toOld(28), 1);
    EXPECT_EQ(toMain(16), 25);
    EXPECT_EQ(toMain(33), 0);
}

TEST_F(MedialinkExports, ThroughputStatisticButNoPduClass)
{
    // C++ members are looked up by mangled name, which includes the parameter types (jj is two
    // unsigned ints); changing a signature means changing the string here.
    for (const char* name : {"_ZN18CVDQRtpThruputStat11SetIntervalEjj", "_ZN18CVDQRtpThruputStat8OnDataInEjj",
                             "_ZN18CVDQRtpThruputStat10GetTrafficEj", "_ZN18CVDQRtpThruputStat5ResetEv"}) {
        EXPECT_NE(Symbol(name), nullptr) << name;
    }
    EXPECT_EQ(Symbol("_ZN19CMmAppDataSvcEngine6DecodeER15CCmMessageBlock"), nullptr);
    EXPECT_EQ(Symbol("_ZNK6CMmSID6EncodeER15CCmMessageBlock"), nullptr);
}

// What nm lists as defined in the library's dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols()
{
    std::set<std::string> names;
    FILE* pipe = popen((std::string("nm -D --defined-only ") + MEDIALINK_LIBRARY).c_str(), "r");
    // A failed popen gives an empty set, which the caller's ASSERT_FALSE turns into a test
    // failure.
    if (!pipe)
        return names;
    char line[1024];
    while (fgets(line, sizeof(line), pipe)) {
        std::istringstream in(line);
        std::string address, kind, name;
        // A line such as "0000000000001a20 T NewModePdu" splits into three words; kind T keeps
        // global functions and drops data and weak symbols.
        if (in >> address >> kind >> name && kind == "T")
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST_F(MedialinkExports, ApplicationPduFunctionsUnmangled)
{
    const std::set<std::string> names = DefinedDynamicSymbols();
    ASSERT_FALSE(names.empty());
    const char* const kFunctions[] = {
        "MMGetVideoPduCreator", "DecodeVideoPdu", "NewUserMessage", "NewModePdu", "NewSpvVideoSenderPdu",
        "NewCongestionControlPdu", "NewBillingPdu", "NewSubscribeVideoPdu", "NewModeRequirePdu",
        "NewVideoSessionInfo", "NewVideoIndex", "NewPausingVideo", "NewSYN_MPV", "NewPduVideoRequect",
        "NewPduVideoServerStatus", "NewKeyFrameLostPdu", "NewPduQosParamPdu", "NewRvnVersion", "NewPduLifeTime",
        "NewSyncTimeReq", "NewRVNStartPdu", "NewRVNStopPdu", "NewRVNStatusReportPdu", "NewRVNStatusPdu",
        "NewRVNInfoPdu", "NewRVNPauseReportPdu", "DecodeAudioPdu", "NewGrabMicPdu", "NewGiveUpMicPdu",
        "NewRequestMicPdu", "NewPassMicPdu", "NewPassBackMicPdu", "NewNewSpeakerPdu", "NewMuteMicPdu",
        "NewPresenterPdu", "NewSpeakerPdu", "NewVoipVersionPdu", "NewVoipIndexPdu", "NewVoipMicStatusPdu",
        "NewOptionPdu", "NewOptionV2Pdu", "NewSessionInfoPdu", "NewMediaSrvInfoPdu", "NewUserInfoPdu",
        "NewUserInfoWithRolePdu", "NewUserInfoExPdu", "NewUserInfoExWithRolePdu", "NewUserInfoBoExPdu",
        "NewUserInfoBoExWithRolePdu", "GetTicket", "MMGetMultMediaEncrypt",
        // The broadcast status builder keeps its C++ name.
        "_Z21NewBroadcastStatusPdu6CMmSIDjP19BroadcastStatusInfo",
        // The cipher class itself.
        "_ZN20CNewMultMediaEncrypt9InitialExEPhjjjjijS0_it",
    };
    // The set shows that the library itself defines the function, dlsym that a host can find it.
    for (const char* name : kFunctions) {
        EXPECT_TRUE(names.count(name)) << name;
        EXPECT_NE(Symbol(name), nullptr) << name;
    }
    // A mangled name contains the class name as plain text, so a substring search finds any member
    // of such a class. NewRVNStartPdu passes, as it holds Pdu but not CMmPdu.
    for (const std::string& name : names) {
        EXPECT_EQ(name.find("CMmPdu"), std::string::npos) << name;
        EXPECT_EQ(name.find("IStreamDataPacket"), std::string::npos) << name;
    }
}

}  // namespace
