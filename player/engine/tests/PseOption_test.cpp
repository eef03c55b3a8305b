// Playback options against a recording 10000..70000: the play range they
// give the engine, the panels they hide and the blob the framework gets.
#include <gtest/gtest.h>

#include <vector>

#include "player/engine/rvn_pse_option.h"

namespace {

struct OptionHostDouble : IPSEOptionHost {
    uint32_t start = 10000, end = 70000;
    uint32_t playStart = 0, playEnd = 0;
    struct Sent {
        uint32_t type, code;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sent> sent;
    uint32_t GetRecordStartTime() override { return start; }
    uint32_t GetRecordEndTime() override { return end; }
    void SetPlayStartEndTime(uint32_t s, uint32_t e) override
    {
        playStart = s;
        playEnd = e;
    }
    void SendPDUToPFW(uint32_t t, uint32_t c, const uint8_t* p, uint32_t n) override
    {
        sent.push_back({t, c, std::vector<uint8_t>(p, p + n)});
    }
};

// An option packet: chat hidden, Q&A shown, the rest as given.
std::vector<uint8_t> OptionPacket(RVNBOOL bFullPlay, uint32_t dwStartSec, uint32_t dwEndSec, RVNBOOL bChat = 0)
{
    CRVNOptionInfo info;
    info.SetOptionData(bChat, 1, 0, 1, 0, 0, 1, 1, bFullPlay, dwStartSec * 1000, dwEndSec * 1000, 0);
    std::vector<uint8_t> bytes(info.GetOptionPacketSize());
    EXPECT_TRUE(info.GetOptionPacket(uint32_t(bytes.size()), bytes.data()));
    return bytes;
}

TEST(PseOptionMgr, WithoutOptionsTheWholeRecordingPlaysAndNothingIsSent)
{
    OptionHostDouble host;
    CPSEOptionMgr mgr(&host);
    mgr.CheckOptionPlayTime();
    EXPECT_EQ(host.playStart, 10000u);
    EXPECT_EQ(host.playEnd, 70000u);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(mgr.IsSessionNeedShow(1), 1);
    std::vector<uint8_t> p = OptionPacket(0, 5, 20);
    EXPECT_EQ(mgr.HandleOptionData(p.data(), int32_t(p.size())), -1);  // no record yet
}

TEST(PseOptionMgr, PlayRangeFromTheOptions)
{
    struct Case {
        RVNBOOL fullPlay;
        uint32_t startSec, endSec;
        uint32_t wantStart, wantEnd;
    };
    const Case cases[] = {
        {1, 5, 20, 10000, 70000},      // full play ignores the range
        {0, 5, 20, 15000, 30000},      // a part
        {0, 5, 100, 15000, 70000},     // the end cut to the record end
        {0, 70, 80, 10000, 70000},     // a start past the record end: from the record start
        {0, 30, 20, 29400, 30000},     // reversed: the 600 ms before the end
    };
    for (const Case& c : cases) {
        OptionHostDouble host;
        CPSEOptionMgr mgr(&host);
        ASSERT_EQ(mgr.Initialize(), 1);
        std::vector<uint8_t> p = OptionPacket(c.fullPlay, c.startSec, c.endSec);
        ASSERT_EQ(mgr.HandleOptionData(p.data(), int32_t(p.size())), 0);
        EXPECT_EQ(mgr.HasStartOffset(), c.fullPlay ? 0 : 1);
        mgr.CheckOptionPlayTime();
        EXPECT_EQ(host.playStart, c.wantStart) << c.startSec << ".." << c.endSec;
        EXPECT_EQ(host.playEnd, c.wantEnd) << c.startSec << ".." << c.endSec;
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].type, 102u);
        EXPECT_EQ(host.sent[0].code, 5006u);
        // The blob carries the range now played.
        CRVNOptionInfo back;
        TRVMemoryInputStream in(host.sent[0].bytes.data(), host.sent[0].bytes.size());
        TRVDataStream ds(in);
        ASSERT_TRUE(back.SerializeFrom(ds));
        EXPECT_EQ(back.GetDurationOption().dwStarttime, c.wantStart);
        EXPECT_EQ(back.GetDurationOption().dwEndtime, c.wantEnd);
    }
}

// A packet that starts later marks the start offset; a later packet that
// plays a part from 0 leaves the mark, only a reset clears it.
TEST(PseOptionMgr, StartOffsetIsOnlyEverSet)
{
    struct Packet {
        RVNBOOL fullPlay;
        uint32_t startSec;
    };
    struct Case {
        const char* name;
        Packet packets[2];
        int want;
    } const kCases[] = {
        {"late, then from 0", {{0, 5}, {0, 0}}, 1},
        {"late, then full play", {{0, 5}, {1, 0}}, 1},
        {"from 0, then late", {{0, 0}, {0, 5}}, 1},
        {"from 0 twice", {{0, 0}, {0, 0}}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OptionHostDouble host;
        CPSEOptionMgr mgr(&host);
        ASSERT_EQ(mgr.Initialize(), 1);
        for (const Packet& packet : c.packets) {
            const std::vector<uint8_t> p = OptionPacket(packet.fullPlay, packet.startSec, 20);
            ASSERT_EQ(mgr.HandleOptionData(p.data(), int32_t(p.size())), 0);
        }
        EXPECT_EQ(mgr.HasStartOffset(), c.want);
        mgr.UnInitialize();
        EXPECT_EQ(mgr.HasStartOffset(), 0);
    }
}

TEST(PseOptionMgr, ShortRecordingNeverStartsBeforeZero)
{
    OptionHostDouble host;
    host.start = 0;
    host.end = 0;
    CPSEOptionMgr mgr(&host);
    mgr.CheckOptionPlayTime();
    EXPECT_EQ(host.playStart, 0u);
    EXPECT_EQ(host.playEnd, 0u);
}

TEST(PseOptionMgr, HiddenPanelsAndBadData)
{
    OptionHostDouble host;
    CPSEOptionMgr mgr(&host);
    ASSERT_EQ(mgr.Initialize(), 1);
    // Chat and notes listed as hidden, Q&A as shown, full play.
    std::vector<uint8_t> p;
    for (uint32_t v : {11u, 68u, 21u, 36u, 1001u, 4u, 0u, 1002u, 4u, 1u, 1005u, 4u, 0u, 22u, 12u, 1021u, 4u, 1u})
        for (int i = 0; i < 4; ++i)
            p.push_back(uint8_t(v >> (8 * i)));
    EXPECT_EQ(mgr.HandleOptionData(p.data(), 0), -1);
    EXPECT_EQ(mgr.HandleOptionData(nullptr, 10), -1);
    ASSERT_EQ(mgr.HandleOptionData(p.data(), int32_t(p.size())), 0);
    EXPECT_EQ(mgr.IsSessionNeedShow(1), 0);   // chat hidden
    EXPECT_EQ(mgr.IsSessionNeedShow(3), 1);   // Q&A shown
    EXPECT_EQ(mgr.IsSessionNeedShow(21), 1);  // video shown
    EXPECT_EQ(mgr.IsSessionNeedShow(16), 0);  // notes hidden
    EXPECT_EQ(mgr.IsSessionNeedShow(5), 1);   // not a panel
    EXPECT_EQ(mgr.IncludesInterface(), 1);  // no interface group: the default
    // Loaded again: the shown list is kept.
    ASSERT_EQ(mgr.Initialize(), 1);
    EXPECT_EQ(mgr.IsSessionNeedShow(3), 1);
    mgr.UnInitialize();
    EXPECT_EQ(mgr.IsSessionNeedShow(1), 1);
    EXPECT_EQ(mgr.IsFullPlay(), 1);
    EXPECT_EQ(mgr.PackOptionDataToPFW(), 0);
}

// A packet that does not read still loads the options, at their defaults:
// every panel shown, the whole recording played, and the blob says so.
TEST(PseOptionMgr, PacketsThatDoNotReadShowEveryPanel)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"wrong tag", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"three bytes", {11, 0, 0}},
        // Packet tag, length 68, then a chat group whose length runs past the end.
        {"group past the end", {11, 0, 0, 0, 68, 0, 0, 0, 0xE9, 3, 0, 0, 40, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionHostDouble host;
        CPSEOptionMgr mgr(&host);
        ASSERT_EQ(mgr.Initialize(), 1);
        EXPECT_EQ(mgr.HandleOptionData(c.bytes.data(), int32_t(c.bytes.size())), 0);
        for (uint32_t id : {1u, 3u, 8u, 10u, 16u, 21u})
            EXPECT_EQ(mgr.IsSessionNeedShow(id), 1) << "session " << id;
        EXPECT_EQ(mgr.IsFullPlay(), 1);
        mgr.CheckOptionPlayTime();
        ASSERT_EQ(host.sent.size(), 1u);
        CRVNOptionInfo back;
        TRVMemoryInputStream in(host.sent[0].bytes.data(), host.sent[0].bytes.size());
        TRVDataStream ds(in);
        ASSERT_TRUE(back.SerializeFrom(ds));
        const tagRVNPanelPanel panel = back.GetPanelOption();
        for (RVNBOOL shown : {panel.bChat, panel.bFS, panel.bNotes, panel.bPolling, panel.bQA, panel.bVideo})
            EXPECT_EQ(shown, 1);
        EXPECT_EQ(host.playStart, 10000u);
        EXPECT_EQ(host.playEnd, 70000u);
    }
}

}  // namespace
