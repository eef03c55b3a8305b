// The records read and written in one process: the roster's node records
// copied through the handle of a live list, the read failures and the
// write failures of records without their data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/trvbase/TRVHandleTable.h"
#include "player/engine/rvn_pse_pdu.h"
#include "testing/CmAllocationCounter.h"

namespace {

std::vector<uint8_t> WritePdu(CRVNPduObject& pdu, int* pResult = nullptr)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    int r = pdu.SerializeTo(ds);
    if (pResult)
        *pResult = r;
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

int ReadPdu(CRVNPduObject& pdu, const std::vector<uint8_t>& bytes)
{
    TRVMemoryInputStream in(bytes.data(), bytes.size());
    TRVDataStream ds(in);
    return pdu.SerializeFrom(ds);
}

std::shared_ptr<CPSENodeList> MakeRoster()
{
    auto list = std::make_shared<CPSENodeList>();
    list->count = 2;
    list->nodes.reset(new GCC_Node_Record[2]);
    list->nodes[0].node_id = 101;
    std::strcpy(list->nodes[0].node_name, "alice");
    std::strcpy(list->nodes[0].node_ip_addr, "10.0.0.1");
    list->nodes[0].user_id = 7;
    list->nodes[0].node_info = new uint8_t[3]{9, 8, 7};
    list->nodes[0].node_info_length = 3;
    list->nodes[1].node_id = 102;
    std::strcpy(list->nodes[1].node_name, "bob");
    return list;
}

TEST(PseUserPdu, CopiesNodeRecordsOfALiveList)
{
    auto roster = MakeRoster();
    uint32_t h = RVNPseRegisterNodeList(roster);
    ASSERT_NE(h, 0u);
    tagConfRosterInfo entry;
    entry.timestamp = 5000;
    entry.number_of_total_nodes = 2;
    entry.number_of_added_nodes = 2;
    entry.node_list_handle = h;

    std::vector<uint8_t> bytes;
    {
        CPSESendUserPDU pdu;
        pdu.SetTimes(30, 1000, 9000, 1000, 9000);
        pdu.SetRosterInfo(1, &entry);
        bytes = WritePdu(pdu);
    }
    ASSERT_EQ(bytes.size(), 46u);
    {
        CPSESendUserPDU back;
        ASSERT_EQ(ReadPdu(back, bytes), 1);
        ASSERT_EQ(back.GetRosterCount(), 1u);
        EXPECT_EQ(back.GetEndTime(), 9000u);
        const tagConfRosterInfo& r = back.GetRosterInfo()[0];
        EXPECT_EQ(r.timestamp, 5000u);
        ASSERT_EQ(r.number_of_total_nodes, 2);
        ASSERT_NE(r.node_list, nullptr);
        EXPECT_NE(r.node_list, roster->nodes.get());
        EXPECT_EQ(r.node_list[0].node_id, 101u);
        EXPECT_STREQ(r.node_list[0].node_name, "alice");
        EXPECT_STREQ(r.node_list[0].node_ip_addr, "10.0.0.1");
        EXPECT_EQ(r.node_list[0].user_id, 7u);
        ASSERT_EQ(r.node_list[0].node_info_length, 3u);
        EXPECT_NE(r.node_list[0].node_info, roster->nodes[0].node_info);
        EXPECT_EQ(std::memcmp(r.node_list[0].node_info, roster->nodes[0].node_info, 3), 0);
        EXPECT_STREQ(r.node_list[1].node_name, "bob");
        EXPECT_EQ(r.node_list[1].node_info, nullptr);
    }
    // The engine's roster survives the reader's copy (the sanitizer sees a
    // double free otherwise).
    EXPECT_EQ(roster->nodes[0].node_info[0], 9);

    // A released list is no longer reached: the entry keeps its numbers
    // but carries no nodes.
    RVNPseReleaseNodeList(h);
    CPSESendUserPDU stale;
    ASSERT_EQ(ReadPdu(stale, bytes), 1);
    EXPECT_EQ(stale.GetRosterInfo()[0].number_of_total_nodes, 0);
    EXPECT_EQ(stale.GetRosterInfo()[0].node_list, nullptr);
    EXPECT_EQ(stale.GetRosterInfo()[0].number_of_added_nodes, 2);
}

TEST(PseUserPdu, ClaimsBeyondTheListOrOfAnotherKindAreCut)
{
    auto roster = MakeRoster();
    uint32_t h = RVNPseRegisterNodeList(roster);
    tagConfRosterInfo entries[2];
    entries[0].number_of_total_nodes = 60000;  // more than the list holds
    entries[0].node_list_handle = h;
    // A live handle of something else is not a node list.
    uint32_t other = TRVHandleRegister(1, std::make_shared<int>(3));
    entries[1].number_of_total_nodes = 1;
    entries[1].node_list_handle = other;
    CPSESendUserPDU pdu;
    pdu.SetRosterInfo(2, entries);
    CPSESendUserPDU back;
    ASSERT_EQ(ReadPdu(back, WritePdu(pdu)), 1);
    EXPECT_EQ(back.GetRosterInfo()[0].number_of_total_nodes, 2);
    EXPECT_EQ(back.GetRosterInfo()[1].number_of_total_nodes, 0);
    EXPECT_EQ(back.GetRosterInfo()[1].node_list, nullptr);
    RVNPseReleaseNodeList(other);  // not a node list: left alone
    EXPECT_NE(TRVHandleLookup(other, 1), nullptr);
    TRVHandleRelease(other);
    RVNPseReleaseNodeList(h);
}

TEST(PsePdu, RecordsWithoutTheirDataDoNotWriteButALostCache)
{
    struct Case {
        const char* name;
        std::unique_ptr<CRVNPduObject> pdu;
        size_t head;  // bytes written before the refusal
    };
    Case cases[] = {
        {"init", std::make_unique<CPSESendInitPDU>(), 19},
        {"raw", std::make_unique<CPSESendRawPDU>(), 20},
        {"common cache", std::make_unique<CPSESendCommonCachePDU>(), 33},
        {"session info", std::make_unique<CPSESendSAInfoPDU>(), 14},
    };
    for (Case& c : cases) {
        int r = -1;
        std::vector<uint8_t> bytes = WritePdu(*c.pdu, &r);
        EXPECT_EQ(r, 0) << c.name;
        EXPECT_EQ(bytes.size(), c.head) << c.name;
    }
    // A cache without data is the recording's loss of it: written whole,
    // read back with its handle and no data.
    CPSESendCachePDU lost;
    lost.SetCacheInfo(0x66, 9);
    int written = 0;
    const std::vector<uint8_t> lostBytes = WritePdu(lost, &written);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(lostBytes.size(), 22u);
    CPSESendCachePDU back;
    ASSERT_EQ(ReadPdu(back, lostBytes), 1);
    EXPECT_EQ(back.GetCacheHandle(), 0x66u);
    EXPECT_EQ(back.GetDataLen(), 0u);
    // An ASP record writes whatever blocks it has.
    CPSESendASPPDU asp;
    int r = 0;
    EXPECT_EQ(WritePdu(asp, &r).size(), 24u);
    EXPECT_EQ(r, 1);
}

// A session-information record or a data request read again from a stream
// already gone bad answers 0 at once and keeps what it held.
TEST(PsePdu, ReadsFromABadStreamKeepTheOldContents)
{
    const uint8_t info[5] = {9, 8, 7, 6, 5};
    CPSESendSAInfoPDU sa;
    sa.SetSessionInfo(4, info, sizeof info);
    const ReqFileInfo files[2] = {{1, 100, 20}, {2, 200, 30}};
    CRequestPSERawPDU req;
    req.SetRequestInfo(3, 2, files);
    const uint8_t one = 0;
    TRVMemoryInputStream in(&one, 1);
    TRVDataStream bad(in);
    bad.Read32();
    ASSERT_FALSE(bad.IsOk());
    EXPECT_EQ(sa.SerializeFrom(bad), 0);
    ASSERT_EQ(sa.GetInfoSize(), sizeof info);
    ASSERT_NE(sa.GetSessionInfo(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(sa.GetSessionInfo(), sa.GetSessionInfo() + sizeof info),
              std::vector<uint8_t>(info, info + sizeof info));
    EXPECT_EQ(req.SerializeFrom(bad), 0);
    ASSERT_EQ(req.GetFileCount(), 2u);
    ASSERT_NE(req.GetFileInfo(), nullptr);
    EXPECT_EQ(req.GetFileInfo()[1].dwOffset, 200u);
    EXPECT_EQ(req.GetFileInfo()[1].dwLength, 30u);
}

// An ASP record at 10 ms of data {1, 2, 3, 4} and option bytes {7, 8, 9}.
std::vector<uint8_t> AspBytes()
{
    const uint8_t data[4] = {1, 2, 3, 4}, opt[3] = {7, 8, 9};
    CPSESendASPPDU good;
    good.SetRawInfo(3, 10, 1);
    good.SetDataInfo(data, 4);
    good.SetOptData(opt, 3);
    return WritePdu(good);
}

// An ASP record whose data or option length claims more than its bytes
// does not read, and holds neither block afterwards.
TEST(PsePdu, AspRecordsWhoseLengthsRunPastTheBytesDoNotRead)
{
    const std::vector<uint8_t> bytes = AspBytes();
    ASSERT_EQ(bytes.size(), 31u);
    struct Case {
        const char* name;
        size_t at;  // the length field set to 100
        size_t keep;  // bytes kept
        int want;
    } const kCases[] = {
        {"whole", 0, 31, 1},
        {"option length past the bytes", 20, 31, 0},
        {"data length past the bytes", 16, 31, 0},
        {"option bytes cut short", 0, 30, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> in(bytes.begin(), bytes.begin() + c.keep);
        if (c.at)
            in[c.at] = 100;
        CPSESendASPPDU reader;
        ASSERT_EQ(ReadPdu(reader, bytes), 1);  // blocks held from a first read
        EXPECT_EQ(ReadPdu(reader, in), c.want);
        if (c.want) {
            ASSERT_EQ(reader.GetOptDataLen(), 3u);
            EXPECT_EQ(reader.GetOptData()[2], 9);
            ASSERT_EQ(reader.GetDataLen(), 4u);
            EXPECT_EQ(reader.GetData()[3], 4);
        } else {
            EXPECT_EQ(reader.GetOptDataLen(), 0u);
            EXPECT_EQ(reader.GetOptData(), nullptr);
            EXPECT_EQ(reader.GetDataLen(), 0u);
        }
    }
}

// An ASP record whose data or option block cannot be allocated does not
// read: a record handed on without a block it holds would reach the
// sharing module as another record (its option header missing).
TEST(PsePdu, AspRecordsWhoseBlockCannotBeAllocatedDoNotRead)
{
    const std::vector<uint8_t> bytes = AspBytes();
    for (const int64_t failing : {int64_t(0), int64_t(1)}) {
        SCOPED_TRACE(failing == 0 ? "data block" : "option block");
        CPSESendASPPDU reader;
        CmFailOneAllocationAfter(failing);
        const int read = ReadPdu(reader, bytes);
        const bool failed = CmAllocationFailed();
        CmFailAllocationsAfter(-1);
        EXPECT_TRUE(failed);
        EXPECT_EQ(read, 0);
        EXPECT_EQ(reader.GetOptData(), nullptr);
        EXPECT_EQ(reader.GetOptDataLen(), 0u);
    }
}

// A length or count that claims more than the record holds is refused
// before anything is allocated for it: a lying field must not make the
// reader reserve up to 4 GB.
TEST(PsePdu, LengthsAndCountsPastTheBytesAllocateNothing)
{
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    CPSESendInitPDU init;
    init.SetInitInfo(1, 2, 1);
    init.SetDataInfo(five, sizeof five);
    CPSESendSAInfoPDU sa;
    sa.SetSessionInfo(4, five, sizeof five);
    const ReqFileInfo files[2] = {{1, 100, 20}, {2, 200, 30}};
    CRequestPSERawPDU req;
    req.SetRequestInfo(3, 2, files);
    const tagConfRosterInfo roster{};
    CPSESendUserPDU user;
    user.SetRosterInfo(1, &roster);
    struct Case {
        const char* name;
        CRVNPduObject& pdu;
        size_t tail;  // bytes after the length or count field
    } const kCases[] = {
        {"init data length", init, 5},
        {"session information size", sa, 5},
        {"file count of a request", req, 24},
        {"roster count", user, 16},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = WritePdu(c.pdu);
        ASSERT_GT(bytes.size(), c.tail + 4);
        const size_t at = bytes.size() - c.tail - 4;
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = 0x10;  // 1 MiB
        bytes[at + 3] = 0;
        TRVMemoryInputStream in(bytes.data(), bytes.size());
        TRVDataStream ds(in);
        const uint64_t nBefore = CmArrayAllocationCount();
        EXPECT_EQ(c.pdu.SerializeFrom(ds), 0);
        EXPECT_EQ(CmArrayAllocationCount() - nBefore, 0u);
    }
}

TEST(PsePdu, ReReadingReplacesTheData)
{
    const uint8_t a[4] = {1, 2, 3, 4}, b[2] = {7, 8};
    CPSESendRawPDU first, second;
    first.SetRawInfo(3, 10, 1);
    first.SetDataInfo(a, 4);
    second.SetRawInfo(3, 20, 2);
    second.SetDataInfo(b, 2);
    CPSESendRawPDU reader;
    ASSERT_EQ(ReadPdu(reader, WritePdu(first)), 1);
    ASSERT_EQ(ReadPdu(reader, WritePdu(second)), 1);
    EXPECT_EQ(reader.GetTimeStamp(), 20u);
    ASSERT_EQ(reader.GetDataLen(), 2u);
    EXPECT_EQ(reader.GetData()[1], 8);
    // A failed read leaves no data behind.
    std::vector<uint8_t> cut = WritePdu(first);
    cut.pop_back();
    EXPECT_EQ(ReadPdu(reader, cut), 0);
    EXPECT_EQ(reader.GetDataLen(), 0u);
    EXPECT_EQ(reader.GetData(), nullptr);
}

TEST(TRVHandleTable, HandlesAreKindCheckedAndReleased)
{
    auto obj = std::make_shared<int>(42);
    uint32_t h1 = TRVHandleRegister(9, obj);
    uint32_t h2 = TRVHandleRegister(9, obj);
    EXPECT_NE(h1, 0u);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(TRVHandleRegister(9, nullptr), 0u);
    EXPECT_EQ(TRVHandleLookup(h1, 9), obj);
    EXPECT_EQ(TRVHandleLookup(h1, 8), nullptr);
    EXPECT_EQ(TRVHandleLookup(0, 9), nullptr);
    auto held = TRVHandleLookup(h2, 9);
    TRVHandleRelease(h2);
    EXPECT_EQ(TRVHandleLookup(h2, 9), nullptr);
    EXPECT_EQ(*std::static_pointer_cast<const int>(held), 42);  // a holder keeps it
    TRVHandleRelease(h1);
}

}  // namespace
