// Embedded document objects of a page: records filed by PDU and event
// type, the key command of a time, the synchronised video's commands as a
// table of states (pause and resume only for the shown, ready object of a
// started video; stop and seek), and an object in a page of the record
// tree: made current, jumped, paused and resumed with the page, holding
// playback through the timeline player and letting it go on.
#include "docshare/playback/PDPduDkx.h"
#include "docshare/playback/PDPduTree.h"
#include "docshare/playback/PDRvnPlayer.h"
#include "docshare/playback/tests/FakeDocView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the test sources are compiled together.
namespace dkx_test {

// A video whose commands are kept: the statuses it would send.
class RecordingVideo : public CPDOxsyncvd {
public:
    using CPDOxsyncvd::CPDOxsyncvd;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::string> calls;

    bool OnActive(uint32_t t, IRVNDocView& view) override
    {
        calls.push_back("active " + std::to_string(t));
        return CPDOxsyncvd::OnActive(t, view);
    }
    bool Jump(uint32_t t, IRVNDocView&) override
    {
        calls.push_back("jump " + std::to_string(t));
        return true;
    }
    bool PreRequestShareData(uint32_t, uint32_t, std::vector<uint32_t>& ids) override
    {
        ids.push_back(7000);
        return true;
    }
    bool Synchronize(uint32_t t, IRVNDocView&, uint8_t bSwitch) override
    {
        calls.push_back("sync " + std::to_string(t) + " " + std::to_string(bSwitch));
        return true;
    }

protected:
    bool OnPackCommandData(int nOpCode, const uint8_t* p, uint32_t n, IRVNDocView&) override
    {
        EXPECT_EQ(nOpCode, PD_VIDEO_CMD_STATUS);
        sent.emplace_back(p, p + n);
        return true;
    }
};

CVideoStatus StatusOf(const std::vector<uint8_t>& b)
{
    auto at = [&](int i) {
        return int32_t(uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                       uint32_t(b[4 * i + 3]) << 24);
    };
    CVideoStatus s;
    s.lStatus = at(0);
    s.bFullScreen = at(1);
    s.Pos = {at(2), at(3), at(4)};
    s.FProp = {at(5), at(6), at(7)};
    return s;
}

typedef FakePlayerSink Sink;

// A document with page 0 (its block 1000) shown, and a video object 42 on
// it.
struct Fixture {
    Sink sink;
    FakeDocView view;
    CPDRvnPlayer player{sink};
    CPDPduPage* page = nullptr;
    RecordingVideo* video = nullptr;

    Fixture()
    {
        for (const FakeRecord& r : {Rec(2, 18, 100, kFakeDoc, PD_NO_ID, 'D'), Rec(2, 20, 105, kFakeDoc, PD_NO_ID),
                                    Rec(3, 21, 110, kFakeDoc, 0, 'P', 1000), Rec(3, 23, 130, kFakeDoc, 0)})
            player.AddPduIntp(MakeFakeIntp(r));
        page = player.GetPduMgr().FindDoc(kFakeDoc)->FindPage(0);
        auto v = std::make_unique<RecordingVideo>(*page, 42, 150);
        video = v.get();
        EXPECT_TRUE(page->AddDKXObject(std::move(v)));
    }
};

TEST(PDPduDkx, RecordsAreFiledByTypeAndEvent)
{
    Sink sink;
    CPDRvnPlayer player(sink);
    player.AddPduIntp(MakeFakeIntp(Rec(3, 21, 110, kFakeDoc, 0, 'P', 1000)));
    CPDPduPage* page = player.GetPduMgr().FindDoc(kFakeDoc)->FindPage(0);
    ASSERT_NE(page, nullptr);
    CPDWebObj web(*page, 9, 200);
    EXPECT_EQ(web.GetObjectID(), 9u);
    EXPECT_EQ(web.GetPageID(), 0u);
    EXPECT_EQ(web.GetDocID(), kFakeDoc);
    EXPECT_EQ(web.GetStatus(), uint32_t(PD_DKX_ACTIVE));
    EXPECT_TRUE(web.AddPduIntp(nullptr));
    struct {
        uint8_t type, event;
        const std::vector<CPDPduIntp*>& (CPDPduDkxBase::*list)() const;
    } const kCases[] = {
        {80, 43, &CPDPduDkxBase::GetFileInfoPdus}, {80, 42, &CPDPduDkxBase::GetFileIds},
        {80, 45, &CPDPduDkxBase::GetShareInfos},   {80, 44, &CPDPduDkxBase::GetCommands},
        {34, 44, &CPDPduDkxBase::GetCommands},     {34, 7, &CPDPduDkxBase::GetCommands},
        {4, 6, &CPDPduDkxBase::GetCommands},
    };
    std::vector<std::unique_ptr<CPDPduIntp>> timeList;  // the time list owns the commands
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.event));
        CPDPduIntp* p = MakeFakeIntp(Rec(c.type, c.event, 300, kFakeDoc, 0));
        p->SetDirty(0);
        const size_t before = (web.*c.list)().size();
        EXPECT_TRUE(web.AddPduIntp(p));
        EXPECT_EQ((web.*c.list)().size(), before + 1);
        EXPECT_EQ((web.*c.list)().back(), p);
        EXPECT_EQ(p->GetDirty(), 1);
        if (c.list == &CPDPduDkxBase::GetCommands)
            timeList.emplace_back(p);
    }
    // The file information, file id and share information records go
    // with the object.
}

TEST(PDPduDkx, KeyCommandIsTheLatestNodeCommandByTheTime)
{
    Sink sink;
    CPDRvnPlayer player(sink);
    player.AddPduIntp(MakeFakeIntp(Rec(3, 21, 110, kFakeDoc, 0, 'P', 1000)));
    CPDWebObj web(*player.GetPduMgr().FindDoc(kFakeDoc)->FindPage(0), 9, 200);
    std::vector<std::unique_ptr<CPDPduIntp>> timeList;
    for (const FakeRecord& r : {Rec(34, 44, 300, kFakeDoc, 0), Rec(80, 44, 350, kFakeDoc, 0),
                                Rec(34, 7, 380, kFakeDoc, 0), Rec(34, 44, 500, kFakeDoc, 0)}) {
        timeList.emplace_back(MakeFakeIntp(r));
        web.AddPduIntp(timeList.back().get());
    }
    EXPECT_EQ(web.GetKeyCommand(299), nullptr);
    EXPECT_EQ(web.GetKeyCommand(300), timeList[0].get());
    EXPECT_EQ(web.GetKeyCommand(499), timeList[0].get());
    EXPECT_EQ(web.GetKeyCommand(500), timeList[3].get());
    EXPECT_EQ(web.GetKeyCommand(0xFFFFFFFF), timeList[3].get());
    // Initialising marks every command to be played again.
    for (auto& p : timeList)
        p->SetDirty(0);
    FakeDocView view;
    web.Initialize(view);
    EXPECT_EQ(timeList[1]->GetDirty(), 1);
    web.Unitialize(view);
    EXPECT_EQ(web.GetStatus(), uint32_t(PD_DKX_RESET));
}

TEST(PDPduDkx, VideoPausesAndResumesOnlyWhenShownReadyAndStarted)
{
    struct Case {
        const char* name;
        int32_t lStatus;
        bool ready, blocked, pageShown;
        // Sent on pause and on resume: the status (0 nothing).
        int32_t paused, resumed;
    } const kCases[] = {
        {"playing", 4, true, false, true, 3, 4},
        {"state 6", 6, true, false, true, 3, 4},
        {"stopped (2)", 2, true, false, true, 0, 0},
        {"state 5", 5, true, false, true, 0, 0},
        {"not ready", 4, false, false, true, 0, 0},
        {"blocked", 4, true, true, true, 0, 0},
        {"page not shown", 4, true, false, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.view.docs.insert(kFakeDoc);
        f.view.pages.insert({kFakeDoc, 0});
        f.view.active = kFakeDoc;
        f.view.current[kFakeDoc] = c.pageShown ? 0 : 1;
        CVideoStatus s;
        s.lStatus = c.lStatus;
        s.FProp = {2, 1, 3};
        f.video->SetCurStatus(s);
        f.video->SetReady(c.ready ? 1 : 0);
        f.video->SetBlocked(c.blocked ? 1 : 0);

        f.video->Pause(200, f.view);
        EXPECT_EQ(f.video->GetStatus(), uint32_t(PD_DKX_PAUSED));
        ASSERT_EQ(f.video->sent.size(), c.paused ? 1u : 0u);
        EXPECT_EQ(f.video->IsProcessed(), c.paused ? 1 : 0);
        if (c.paused) {
            const CVideoStatus p = StatusOf(f.video->sent[0]);
            EXPECT_EQ(p.lStatus, 3);
            EXPECT_EQ(p.bFullScreen, 0);
            EXPECT_EQ(p.Pos.m_nType, 0);
            EXPECT_EQ(p.Pos.m_lPos, -1);
            EXPECT_EQ(p.Pos.m_nClip, 0);
            EXPECT_EQ(p.FProp.nQuality, 3);
            EXPECT_EQ(p.FProp.nZoomTimes, 2);
        }
        f.video->sent.clear();
        f.video->Resume(200, f.view);
        ASSERT_EQ(f.video->sent.size(), c.resumed ? 1u : 0u);
        if (c.resumed) {
            EXPECT_EQ(StatusOf(f.video->sent[0]).lStatus, 4);
        }
        // A resume that passes its checks makes the object active, with a
        // command for a started video or without one; else it stays resuming.
        const bool passes = c.ready && !c.blocked && c.pageShown && c.lStatus >= 4;
        EXPECT_EQ(f.video->GetStatus(), uint32_t(passes ? PD_DKX_ACTIVE : PD_DKX_RESUMING));
    }
}

TEST(PDPduDkx, VideoStopAndSeek)
{
    Fixture f;
    CVideoStatus s;
    s.lStatus = 4;
    s.bFullScreen = 1;
    s.Pos = {1, 5000, 3};
    s.FProp = {2, 1, 3};
    f.video->SetCurStatus(s);
    f.video->SetLastKeyTime(1000);

    // Later than the key command: the position moves on by as much.
    f.video->SeekTo(1600, f.view);
    ASSERT_EQ(f.video->sent.size(), 1u);
    EXPECT_EQ(StatusOf(f.video->sent[0]).Pos.m_lPos, 5600);
    EXPECT_EQ(StatusOf(f.video->sent[0]).lStatus, 4);
    // Before it: a stopped status.
    f.video->SeekTo(900, f.view);
    ASSERT_EQ(f.video->sent.size(), 2u);
    EXPECT_EQ(StatusOf(f.video->sent[1]).lStatus, 2);
    EXPECT_EQ(StatusOf(f.video->sent[1]).Pos.m_lPos, 0);
    EXPECT_EQ(StatusOf(f.video->sent[1]).FProp.nQuality, 1);
    // A clip of -1 keeps its position.
    s.Pos.m_nClip = -1;
    f.video->SetCurStatus(s);
    f.video->SeekTo(1600, f.view);
    EXPECT_EQ(StatusOf(f.video->sent.back()).Pos.m_lPos, 5000);

    // A stop plays the commands again but leaves the share information
    // as it was; a reset marks both.
    std::unique_ptr<CPDPduIntp> command(MakeFakeIntp(Rec(34, 44, 300, kFakeDoc, 0)));
    CPDPduIntp* shareInfo = MakeFakeIntp(Rec(80, 45, 300, kFakeDoc, 0));
    f.video->AddPduIntp(command.get());
    f.video->AddPduIntp(shareInfo);
    command->SetDirty(0);
    shareInfo->SetDirty(0);
    f.video->Stop(f.view);
    EXPECT_EQ(command->GetDirty(), 1);
    EXPECT_EQ(shareInfo->GetDirty(), 0);
    const CVideoStatus stopped = StatusOf(f.video->sent.back());
    EXPECT_EQ(stopped.lStatus, 2);
    EXPECT_EQ(stopped.bFullScreen, 0);
    EXPECT_EQ(stopped.Pos.m_lPos, 0);
    EXPECT_EQ(stopped.Pos.m_nClip, -1) << "the clip stays";
    EXPECT_EQ(stopped.FProp.nZoomTimes, 0);
    EXPECT_EQ(stopped.FProp.nQuality, 1);
    // Stopped: a seek sends nothing.
    const size_t n = f.video->sent.size();
    f.video->SeekTo(2000, f.view);
    EXPECT_EQ(f.video->sent.size(), n);
    command->SetDirty(0);
    f.video->Unitialize(f.view);
    EXPECT_EQ(command->GetDirty(), 1);
    EXPECT_EQ(shareInfo->GetDirty(), 1);
}

TEST(PDPduDkx, VideoWaitsForAFileWithBothParameters)
{
    Fixture f;
    EXPECT_FALSE(f.video->IsNeedWait());
    f.video->AddPduIntp(MakeFakeIntp(Rec(80, 42, 300, kFakeDoc, 0, '-', 0xFFFFFFFF, 5)));
    EXPECT_FALSE(f.video->IsNeedWait()) << "no file information yet";
    f.video->AddPduIntp(MakeFakeIntp(Rec(80, 43, 300, kFakeDoc, 0)));
    EXPECT_FALSE(f.video->IsNeedWait()) << "a file id with one parameter";
    CPDPduIntp* both = MakeFakeIntp(Rec(80, 42, 310, kFakeDoc, 0, '-', 7));
    both->SetExParam2(8);
    f.video->AddPduIntp(both);
    EXPECT_TRUE(f.video->IsNeedWait());
}

CPDPduIntp* ObjectRecord(uint8_t type, uint8_t event, uint32_t t, uint32_t object, uint32_t param2 = PD_NO_ID)
{
    CPDPduIntp* p = MakeFakeIntp(Rec(type, event, t, kFakeDoc, 0));
    p->SetObjectID(object);
    p->SetExParam2(param2);
    return p;
}

// Due object records against the video 42 of the shown page: a command
// for it before the view has it replays when due and again, its node
// brought to the record's time, on the first tick the object is there,
// playing or not; one that only stands for the state is not replayed; a
// record already replayed plays again only through its node.
TEST(PDPduDkx, ObjectRecordsGoThroughTheirNode)
{
    Fixture f;
    f.player.AddPduIntp(ObjectRecord(34, 44, 200, 42));
    f.player.AddPduIntp(ObjectRecord(34, 44, 205, 42, 0xFFFFFFFE));
    CPDPduIntp* replayed = ObjectRecord(80, 7, 206, 42);
    CPDPduIntp* noNode = ObjectRecord(80, 7, 207, 43);
    f.player.AddPduIntp(replayed);
    f.player.AddPduIntp(noNode);
    f.player.Initialize(f.view);
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    // The page shown (which makes its records wait), then two of them
    // taken as replayed.
    f.player.Play(150);
    for (int i = 0; i < 3; ++i)
        f.player.OnTimer();
    replayed->SetDirty(0);
    noNode->SetDirty(0);
    f.player.Play(210);
    f.view.Take();
    std::vector<std::string> log;
    for (int i = 0; i < 5; ++i) {
        f.player.OnTimer();
        const auto l = f.view.Take();
        log.insert(log.end(), l.begin(), l.end());
    }
    auto count = [&](const char* s) { return std::count(log.begin(), log.end(), s); };
    EXPECT_EQ(count("pdu 200"), 1);
    EXPECT_EQ(count("pdu 205"), 0);
    EXPECT_EQ(count("pdu 206"), 1);
    EXPECT_EQ(count("pdu 207"), 0);
    EXPECT_EQ(std::count(f.video->calls.begin(), f.video->calls.end(), "sync 206 1"), 1);
    EXPECT_EQ(std::count(f.video->calls.begin(), f.video->calls.end(), "sync 200 1"), 0);
    ASSERT_EQ(f.player.GetPendingPdus().size(), 1u);
    // The object comes while paused.
    f.player.PauseEx(0);
    f.view.objects.insert({kFakeDoc, 0, 42});
    f.player.OnTimer();
    EXPECT_EQ(f.view.Take(), std::vector<std::string>{"pdu 200"});
    EXPECT_EQ(f.video->calls.back(), "sync 200 1");
    EXPECT_TRUE(f.player.GetPendingPdus().empty());
    f.player.OnTimer();
    EXPECT_TRUE(f.view.Take().empty());
}

// Clearing the player, or a seek, forgets the waiting commands: a command
// from before never replays over what comes after.
TEST(PDPduDkx, ClearAndSeekForgetWaitingCommands)
{
    struct Case {
        const char* name;
        std::function<void(CPDRvnPlayer&)> forget;
    } const kCases[] = {
        {"clear", [](CPDRvnPlayer& p) { p.Clear(); }},
        {"seek back", [](CPDRvnPlayer& p) { p.Jump(100); }},
        {"seek on", [](CPDRvnPlayer& p) { p.Jump(5000); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.player.AddPduIntp(ObjectRecord(34, 44, 200, 42));
        f.player.Initialize(f.view);
        f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
        f.player.Play(210);
        for (int i = 0; i < 4; ++i)
            f.player.OnTimer();
        ASSERT_EQ(f.player.GetPendingPdus().size(), 1u);
        c.forget(f.player);
        EXPECT_TRUE(f.player.GetPendingPdus().empty());
        f.view.objects.insert({kFakeDoc, 0, 42});
        f.view.Take();
        f.player.OnTimer();
        for (const std::string& call : f.view.Take())
            EXPECT_NE(call, "pdu 200") << "the waiting command replayed";
    }
}

TEST(PDPduDkx, ObjectsFollowTheirPage)
{
    Fixture f;
    // Brought to a time with its page not current: made active first.
    f.player.GetPduMgr().FindDoc(kFakeDoc)->Jump(300, f.view);
    EXPECT_EQ(f.video->calls, (std::vector<std::string>{"active 300", "jump 300"}));
    // The page's block and the object's data.
    std::vector<uint32_t> ids;
    EXPECT_EQ(f.player.GetPduMgr().GetDKXObjectDataIDs(kFakeDoc, 0, 42, ids), 1u);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1000, 7000}));
    ids.clear();
    EXPECT_EQ(f.player.GetPduMgr().GetDKXObjectDataIDs(kFakeDoc, 0, 43, ids), 0u);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1000}));
    ids.clear();
    f.player.PreRequestShareData(0, 1000, ids);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 7000u), ids.end());
    EXPECT_EQ(f.player.GetPduMgr().GetNodeByPath(kFakeDoc, 0, 42), f.video);
    EXPECT_EQ(f.player.GetPduMgr().GetNodeByPath(kFakeDoc, 1, 42), nullptr);
    EXPECT_FALSE(f.page->AddDKXObject(std::make_unique<CPDWebObj>(*f.page, 42, 0))) << "the id is taken";

    // Readiness: blocked until every object of the page is ready.
    auto* web = new CPDWebObj(*f.page, 43, 160);
    ASSERT_TRUE(f.page->AddDKXObject(std::unique_ptr<CPDPduDkxObj>(web)));
    EXPECT_FALSE(f.player.GetPduMgr().FindDoc(kFakeDoc)->IsDKXObjectReady(0, 42));
    EXPECT_TRUE(f.player.GetPduMgr().FindDoc(kFakeDoc)->IsDKXObjectReady(0, 99)) << "no such object";
    EXPECT_TRUE(f.player.GetPduMgr().FindDoc(kFakeDoc)->IsDKXObjectReady(5, 42)) << "no such page";
    f.page->OnBlock(42);
    EXPECT_EQ(f.sink.blocks, (std::vector<std::vector<uint32_t>>{{kFakeDoc, 0, 42}}));
    f.video->SetReady(1);
    f.page->OnDkxObjectReady(42);
    EXPECT_EQ(f.sink.unblocks, 0) << "the web view is not ready";
    web->SetReady(1);
    f.page->OnDkxObjectReady(43);
    EXPECT_EQ(f.sink.unblocks, 1);

    // The player's pause and resume reach the objects.
    f.player.Initialize(f.view);
    CVideoStatus s;
    s.lStatus = 4;
    f.video->SetCurStatus(s);
    f.player.Pause(300);
    EXPECT_EQ(f.video->GetStatus(), uint32_t(PD_DKX_PAUSED));
    f.player.PauseEx(300);
    f.player.ResumeEx(300);
    EXPECT_EQ(f.video->GetStatus(), uint32_t(PD_DKX_PAUSED)) << "the Ex forms leave the objects";
    f.player.Resume(300);
    EXPECT_NE(f.video->GetStatus(), uint32_t(PD_DKX_PAUSED));
    // Reset with the tree.
    f.player.Unitialize();
    EXPECT_EQ(f.video->GetStatus(), uint32_t(PD_DKX_RESET));
}

}  // namespace dkx_test
