// The online request list on its own, with a settable clock: entry offsets
// moved by pieces, cancels, new numbers for re-issued requests and the stall
// check.
#include <gtest/gtest.h>

#include "player/provider/RvnProvider.h"
#include "player/provider/tests/RvnProviderTestUtil.h"

using namespace feeder_test;

namespace {

class RequestListTest : public ::testing::Test
{
protected:
    void SetUp() override { RvnSetSecondsClock(&FakeClock); }
    void TearDown() override { RvnSetSecondsClock(nullptr); }

    int Add(const std::string& bytes)
    {
        return list.AddRequest(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    int Modify(WORD num, BYTE type, DWORD file, DWORD len, CRVNProvider::MODIFY_REQUEST_TYPE kind)
    {
        return list.ModifyRequest(num, type, file, len, finished, offset, kind);
    }

    CRVNProvider::CRequestList list;
    int finished = 0;
    DWORD offset = 0;
};

TEST_F(RequestListTest, PiecesMoveTheEntriesAndTheLastOneFinishesTheRequest)
{
    ASSERT_EQ(Add(RawRequest(9, {{4, 10, 0, 100}, {4, 11, 0, 50}})), 0);
    EXPECT_EQ(Add(RawRequest(9, {{4, 12, 0, 1}})), 3081);
    EXPECT_EQ(list.Size(), 1u);

    EXPECT_EQ(Modify(9, 4, 10, 60, CRVNProvider::MODIFY_PART), 0);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(list.Find(9)->GetParam()[0].m_dwOffset, 60u);
    EXPECT_EQ(list.Find(9)->GetParam()[0].m_dwLength, 40u);
    // Longer than what is left: the remaining length stops at 0.
    EXPECT_EQ(Modify(9, 4, 11, 70, CRVNProvider::MODIFY_PART), 0);
    EXPECT_EQ(list.Find(9)->GetParam()[1].m_dwLength, 0u);
    EXPECT_NE(list.Find(9)->GetParam()[1].m_bSession, 0xFF);
    EXPECT_EQ(Modify(9, 4, 11, 0, CRVNProvider::MODIFY_LAST), 0);
    EXPECT_EQ(offset, 70u);
    EXPECT_EQ(finished, 0);  // the first entry is still open
    EXPECT_EQ(Modify(9, 4, 10, 40, CRVNProvider::MODIFY_LAST), 0);
    EXPECT_EQ(offset, 60u);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(Modify(9, 4, 10, 1, CRVNProvider::MODIFY_PART), 10001);

    // A cancel of a data type closes its entries whatever their files.
    ASSERT_EQ(Add(RawRequest(3, {{4, 10, 0, 100}, {4, 11, 0, 50}, {5, 5, 0, 1}})), 0);
    EXPECT_EQ(list.CancelRequest(3, 4), 0);
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.CancelRequest(3, 5), 0);
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(Modify(3, 4, 10, 1, CRVNProvider::MODIFY_PART), 10001);
}

TEST_F(RequestListTest, RequestsTheStallCancelCannotNameAreRefused)
{
    std::vector<ReqEntry> many(256, ReqEntry{4, 10, 0, 1});
    EXPECT_EQ(Add(RawRequest(1, many)), 10001);
    many.resize(255);
    EXPECT_EQ(Add(RawRequest(1, many)), 0);
    EXPECT_EQ(Add(RawRequest(2, {})), 10001);
    EXPECT_EQ(Add(std::string("\x04\x02\x00\x01\x00\x00\x00\x04", 8)), 10001);  // truncated entry
    EXPECT_EQ(Add(std::string("\x01\x02\x00", 3)), 10001);
}

TEST_F(RequestListTest, NewNumbersSkipListedOnesAndMapBackToTheEngine)
{
    ASSERT_EQ(Add(RawRequest(1005, {{4, 1, 0, 1}})), 0);
    ASSERT_EQ(Add(RawRequest(1105, {{4, 1, 0, 1}})), 0);
    EXPECT_EQ(list.CreateNewReqID(5), 1205);
    EXPECT_EQ(list.CreateNewReqID(65000), 464);
    EXPECT_EQ(list.GetMapRequest(77), 77);

    // Deep into the series: its first 701 numbers from 7 + 1000 are listed.
    for (int n = 0; n < 701; ++n)
        ASSERT_EQ(Add(RawRequest(static_cast<WORD>(1007 + 100 * n), {{4, 1, 0, 1}})), 0);
    const WORD wNew = list.CreateNewReqID(7);
    EXPECT_EQ(list.Find(wNew), nullptr);
    EXPECT_EQ(wNew, static_cast<WORD>(1007 + 100 * 701));
}

TEST_F(RequestListTest, StalledRequestIsReissuedTwiceAndReportsTheEngineNumber)
{
    FakeSession session;
    g_tNow = 5000;
    ASSERT_EQ(Add(RawRequest(5, {{20, 20, 72, 16}})), 0);
    g_tNow = 5014;
    EXPECT_EQ(list.ResendExpiredRequest(&session, CMmSID(1)), 0);
    EXPECT_TRUE(session.sent.empty());  // never at 14 s
    g_tNow = 5015;
    EXPECT_EQ(list.ResendExpiredRequest(&session, CMmSID(1)), 0);
    ASSERT_EQ(session.sent.size(), 2u);
    EXPECT_EQ(session.sent[1], Hex(RawRequest(1005, {{20, 20, 72, 16}})));
    g_tNow = 5030;
    EXPECT_EQ(list.ResendExpiredRequest(&session, CMmSID(1)), 0);
    ASSERT_EQ(session.sent.size(), 4u);
    EXPECT_EQ(session.sent[2], "06ed0301000000ed030114");
    EXPECT_EQ(session.sent[3], Hex(RawRequest(2005, {{20, 20, 72, 16}})));
    EXPECT_EQ(Modify(2005, 20, 20, 16, CRVNProvider::MODIFY_LAST), 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(list.GetMapRequest(2005), 5);
    EXPECT_EQ(list.GetMapRequest(1005), 1005);  // the first new number was forgotten

    // A failed send stops the pass and leaves the request listed.
    ASSERT_EQ(Add(RawRequest(8, {{20, 20, 0, 4}})), 0);
    session.sendResult = 10005;
    EXPECT_EQ(list.ResendAllRequest(&session, CMmSID(1)), 10005);
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.ResendAllRequest(nullptr, CMmSID(1)), 10001);
}

}  // namespace
