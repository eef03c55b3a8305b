// The module's node controller against a recording player layer.
#include "docshare/playback/ArmNodeController.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One log shared by the tests here. The recording functions below capture nothing, so they can
// reach it only through a static; it outlives a test, so each test clears it before its first
// call.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

void Record(const std::string& s)
{
    Calls().push_back(s);
}

// Entries are matched to the members of tagArmRequests by position. Several share one signature,
// so two swapped entries would still compile and show up only as wrong words in the log.
const tagArmRequests kRecording = {
    [](int16_t pri, uint32_t n, const uint8_t* d) {
        // The length is passed along because the bytes carry no terminating zero.
        Record("send " + std::to_string(pri) + " " + std::string(reinterpret_cast<const char*>(d), n));
    },
    [](uint32_t ch, int32_t u, int16_t pri, uint32_t n, const uint8_t* d) {
        Record("send_ex " + std::to_string(ch) + " " + std::to_string(u) + " " + std::to_string(pri) + " " +
               std::string(reinterpret_cast<const char*>(d), n));
    },
    [](uint32_t e, uint32_t n, const uint8_t* d) {
        Record("cache_set " + std::to_string(e) + " " + std::string(reinterpret_cast<const char*>(d), n));
    },
    [](uint32_t e, uint32_t g, uint32_t n, const uint8_t* d) {
        Record("cache_set_ex " + std::to_string(e) + " " + std::to_string(g) + " " +
               std::string(reinterpret_cast<const char*>(d), n));
    },
    [](uint32_t e) { Record("retrieve " + std::to_string(e)); },
    [](uint32_t e) { Record("retrieve_first " + std::to_string(e)); },
    [](uint32_t e) { Record("cancel " + std::to_string(e)); },
    [](uint32_t g) { Record("cancel_all " + std::to_string(g)); },
    [](uint32_t e) { Record("clear " + std::to_string(e)); },
    [](uint32_t g) { Record("clear_all " + std::to_string(g)); },
    []() -> ArmHandle { return 77; },
};

TEST(C_IArmNodeController, HandsDataAndSharedDataToThePlayerLayer)
{
    Calls().clear();
    C_IArmNodeController arm;
    arm.SetRequests(&kRecording);
    const uint8_t data[] = {'a', 'b', 'c'};
    // Channel 0xFFFFFFFF takes the plain send, which logs neither channel nor user: "send 2 abc".
    // Channel 5 on the next line takes the extended one: "send_ex 5 1 3 abc".
    EXPECT_EQ(arm.ApeSendData(1, 0xFFFFFFFF, 2, data, 3, 0, 0), 0);
    EXPECT_EQ(arm.ApeSendData(1, 5, 3, data, 3, 1, 0), 0);
    // Null data or a zero length still answers 0, but adds no entry to the log.
    EXPECT_EQ(arm.ApeSendData(1, 5, 3, nullptr, 3, 1, 0), 0);
    EXPECT_EQ(arm.ApeSendData(1, 5, 3, data, 0, 1, 0), 0);

    OXMemHandle h = 0;
    ASSERT_EQ(OXMemoryAlloc(2, &h), OXMEM_OK);
    uint8_t xy[2] = {'x', 'y'};
    DWORD len = 2;
    ASSERT_EQ(OXMemoryWrite(h, 0, xy, &len), OXMEM_OK);
    // A last argument of 0 goes to cache_set; the 4 below goes to cache_set_ex and is logged after
    // the entity, as "9 4".
    EXPECT_EQ(arm.ApeSendSharedData(1, 9, h, 0), 0);
    EXPECT_EQ(arm.ApeSendSharedData(1, 9, h, 4), 0);
    // The release succeeds because sending left the caller's handle valid; the same handle is
    // unknown afterwards.
    EXPECT_EQ(OXMemoryRelease(h), OXMEM_OK);
    EXPECT_EQ(arm.ApeSendSharedData(1, 9, h, 0), OXMEM_UNKNOWN_HANDLE);

    arm.ApeRequestSharedData(1, 10, nullptr);
    arm.ApeRequestSharedDataFirst(1, 11);
    arm.ApeCancelRequestSharedData(1, 12);
    arm.ApeCancelAllRequestSharedDatas(1, 13);
    arm.ApeDeleteSharedData(1, 14);
    arm.ApeDeleteAllSharedData(1, 15);
    ArmHandle handle = 0;
    EXPECT_EQ(arm.AllocHandle(&handle), 0);
    EXPECT_EQ(handle, 77u);
    // No place for the handle: nothing is written.
    EXPECT_EQ(arm.AllocHandle(static_cast<ArmHandle*>(nullptr)), 0);

    // Comparing the whole list checks the order too, and that the refused calls logged nothing.
    const std::vector<std::string> want = {
        "send 2 abc", "send_ex 5 1 3 abc", "cache_set 9 xy", "cache_set_ex 9 4 xy", "retrieve 10",
        "retrieve_first 11", "cancel 12", "cancel_all 13", "clear 14", "clear_all 15"};
    EXPECT_EQ(Calls(), want);

    // Without the player layer's functions nothing is asked.
    arm.SetRequests(nullptr);
    Calls().clear();
    EXPECT_EQ(arm.ApeSendData(1, 5, 3, data, 3, 1, 0), 0);
    EXPECT_EQ(arm.AllocHandle(&handle), 0);
    // The handle still held 77 from before, so 0 shows that the call overwrites it.
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace

// A shared block whose copy cannot be had is not sent: the call reports
// the memory it lacked and the player layer is asked nothing.
TEST(C_IArmNodeController, SharedDataWithoutMemoryForItsCopyIsNotSent)
{
    Calls().clear();
    C_IArmNodeController arm;
    arm.SetRequests(&kRecording);
    OXMemHandle h = 0;
    ASSERT_EQ(OXMemoryAlloc(2, &h), OXMEM_OK);
    int32_t nResult = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { nResult = arm.ApeSendSharedData(1, 9, h, 0); });
    // Proves that an allocation was really refused during the call; the result is checked outside
    // it, where memory is available again.
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(nResult, OXMEM_NO_MEMORY);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(OXMemoryRelease(h), OXMEM_OK);
}
