// The parser with the shipped conference reader "librvnarm.so" in its slot:
// a recording's conference records, written with the T.120 library's
// encoders, go through a provider delivery, the real reader and the sink,
// and come out as the init blobs of the end of the init data.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>

#include "player/engine/tests/PseMeetingWriter.h"

namespace {

using namespace pse_meeting;

struct ArmLibrary {
    void* handle = dlopen(RVNARM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    IRVNARM* arm = nullptr;
    ArmLibrary()
    {
        auto create = handle ? reinterpret_cast<int32_t (*)(IRVNARM**)>(dlsym(handle, "CreateRVNARMInst")) : nullptr;
        if (create)
            create(&arm);
    }
    ~ArmLibrary()
    {
        auto destroy = handle ? reinterpret_cast<void (*)(IRVNARM*)>(dlsym(handle, "DeleteRVNARMInst")) : nullptr;
        if (destroy)
            destroy(arm);
    }
};

TEST(PseArmEndToEnd, ConferenceRecordsBecomeInitBlobs)
{
    ArmLibrary lib;
    ASSERT_NE(lib.arm, nullptr) << dlerror();
    PseIntakeEngine e;
    *e.parser->GetARMReaderPointer() = lib.arm;
    e.parser->Initialize(nullptr, nullptr);
    e.app->SetRecordEndTime(61000);

    const Bytes conf = Le()
                           .raw(PseRecord(Created(), 1000))
                           .raw(PseRecord(Roster({"Ann", "Bob"}, 100), 1000))
                           .raw(PseRecord(HostChanged(101), 1500))
                           .raw(PseRecord(SessionCreated(1), 2000))
                           .raw(PseRecord(ConferenceParameter("RVN2_RECORD_VERSION", "2.0"), 2000))
                           .raw(PseRecord(SessionClosed(1), 9000))
                           .b;
    EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, conf}})), 0);
    *e.parser->GetARMReaderPointer() = &e.arm;
    EXPECT_EQ(e.parser->GetRosterCount(), 1u);
    EXPECT_STREQ(e.parser->GetHostNameByID(100).c_str(), "Ann");
    EXPECT_STREQ(e.parser->GetRecordVersion().c_str(), "2.0");
    EXPECT_EQ(e.app->GetRecordStartTime(), 2000u);
    EXPECT_EQ(e.parser->GetMaxTimeStamp(), 9000u);
    ASSERT_NE(e.parser->GetSessActMgr(), nullptr);
    EXPECT_EQ(e.parser->GetSessActMgr()->Provisional().at(1)->size(), 2u);

    // The end of the init data: the meeting with its first host's name.
    EXPECT_EQ(e.Parse({1}), 0);
    EXPECT_EQ(e.parser->IsGetAllInitData(), 1);
    ASSERT_EQ(e.pfw.blobs[5003].size(), 1u);
    TRVMemoryInputStream in(e.pfw.blobs[5003][0].data(), e.pfw.blobs[5003][0].size());
    TRVDataStream ds(in);
    CConfInfo info;
    ASSERT_TRUE(info.SerializeFrom(ds));
    char text[128] = {};
    ASSERT_TRUE(info.GetHostName(sizeof text, text));
    EXPECT_STREQ(text, "Bob");
    EXPECT_EQ(info.GetConfID(), 4242u);
    // The chat session has no data: no activity item, a table of contents.
    ASSERT_EQ(e.pfw.blobs[5002].size(), 1u);
    EXPECT_EQ(e.pfw.blobs[5002][0].size(), 24u);
    EXPECT_EQ(e.pfw.blobs[5001].size(), 1u);
    // The host change goes out as blob 5005; the newer version closes with 158.
    EXPECT_EQ(e.parser->PackHostInfoToPFW(), 1);
    EXPECT_EQ(e.pfw.blobs[5005][0], Le().u32(1).u32(101).u32(1500).b);
    e.Tick();
    EXPECT_EQ(e.pfw.With("error"), std::vector<std::string>{"error 158"});
}

}  // namespace
