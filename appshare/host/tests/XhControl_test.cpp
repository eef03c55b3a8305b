// What the attendees ask of the presenter, sent by attendees' protocol
// engines and decoded at both ends: control and annotation requests and
// their answers and addressees, giving control back, input control,
// application requests, key-frame wishes, privileges before and after a
// join, control allowed in advance, highlights, and the messages the
// presenter does not act on.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/XvLists.h"

namespace appshare {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

class XhControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Join(open.engine, {&ann, &bob});
        open.Orders();
        session().log.clear();
        session().flushedTo.clear();
    }
    SessionLog& session() { return open.session; }
    CXhAsce& engine() { return open.engine; }
    // An attendee's control command, received by the presenter.
    void Send(appshare_test::Owner& from, uint8_t command, uint8_t p1, uint32_t p2)
    {
        TSAPI_ControlCommand(&from.asce, command, p1, p2);
        Deliver(from, engine());
    }
    void SendInput(appshare_test::Owner& from, uint8_t action)
    {
        TSAPI_InputControl(&from.asce, action);
        Deliver(from, engine());
    }
    OpenEngine open;
    appshare_test::Owner ann{101}, bob{102};
};

TEST_F(XhControlTest, ControlRequestsAreAnsweredToTheRequester)
{
    // Something shared, no automatic grant: the requester hears 133/1 alone
    // and the presenter is asked.
    Send(ann, 1, 3, 101);
    EXPECT_EQ(Lines{Command(133, 1, 0)}, open.Orders());
    EXPECT_EQ(std::vector<uint32_t>{101}, session().flushedTo);
    EXPECT_EQ(Lines{"requests control 101"}, session().log);
    EXPECT_EQ(1, engine().GetUserMgr().GetUser(101)->GetRemoteRequest());

    // While the presenter's prompt shows: the one asked about hears 1,
    // another requester 2, and nothing else happens; the addressee is
    // given back.
    session().handleRequests = 1;
    session().log.clear();
    session().flushedTo.clear();
    Send(ann, 1, 3, 101);
    Send(bob, 1, 3, 102);
    EXPECT_EQ((Lines{Command(133, 1, 0), Command(133, 2, 0)}), open.Orders());
    EXPECT_EQ((std::vector<uint32_t>{101, 102}), session().flushedTo);
    EXPECT_EQ(101u, session().requestAttendee);
    EXPECT_TRUE(session().log.empty());

    // The support edition answers nothing; nothing shared asks the
    // presenter about a user without control only.
    session().handleRequests = 0;
    session().meetingType = kXmSupportMeetingType;
    session().sharing = 0;
    session().log.clear();
    engine().ShareControlWithUser(102);
    open.Orders();
    Send(ann, 1, 3, 101);
    Send(bob, 1, 3, 102);
    EXPECT_TRUE(open.Orders().empty());
    EXPECT_EQ(Lines{"requests control 101"}, session().log);
}

TEST_F(XhControlTest, AutomaticGrantTakesControlFromTheHolderFirst)
{
    session().autoControl = 1;
    engine().ShareControlWithUser(102);
    open.Orders();
    Send(ann, 1, 3, 101);
    EXPECT_EQ((Lines{Command(133, 1, 0), Command(1, 2, 102), Command(1, 1, 101)}), open.Orders());
    EXPECT_EQ((Lines{"auto prompt 101", "shared user 101", "took control 101"}), session().log);
    EXPECT_EQ(101u, engine().GetControlUserID());
    EXPECT_EQ(0, engine().GetUserMgr().GetUser(102)->GetRemoteCtrl());
    EXPECT_EQ(1, engine().GetUserMgr().GetUser(101)->GetRemoteCtrl());
    // The holder asking again keeps control: granted once more, not taken.
    session().log.clear();
    Send(ann, 1, 3, 101);
    EXPECT_EQ((Lines{Command(133, 1, 0), Command(1, 1, 101)}), open.Orders());
    EXPECT_EQ(101u, engine().GetControlUserID());

    // Given back by another: only a trace. By the holder: taken back.
    session().log.clear();
    Send(bob, 1, 4, 102);
    EXPECT_TRUE(open.Orders().empty());
    EXPECT_EQ(101u, engine().GetControlUserID());
    Send(ann, 1, 4, 101);
    EXPECT_EQ(Lines{Command(1, 2, 101)}, open.Orders());
    EXPECT_EQ(Lines{"control status 0"}, session().log);
    EXPECT_EQ(0u, engine().GetControlUserID());
    EXPECT_EQ(0, engine().GetUserMgr().GetUser(101)->GetRemoteCtrl());
}

TEST_F(XhControlTest, AnnotationRequestsAndTheirGivingBack)
{
    session().requestAttendee = 55;
    Send(bob, 5, 3, 102);
    EXPECT_EQ(Lines{Command(134, 1, 0)}, open.Orders());
    EXPECT_EQ(std::vector<uint32_t>{102}, session().flushedTo);
    EXPECT_EQ(55u, session().requestAttendee);
    EXPECT_EQ((Lines{"waits for annotation 102", "requests annotation 102"}), session().log);
    EXPECT_EQ(1, engine().GetUserMgr().GetUser(102)->GetAnnoRemoteRequest());

    // Given back in an on-call desktop share: annotation ends and the
    // attendee takes control again.
    engine().ShareAnnoControlWithUser(102);
    open.Orders();
    session().log.clear();
    session().onCall = 1;
    session().sessionType = XmOCDesktopSharingSession;
    Send(bob, 5, 4, 102);
    EXPECT_EQ((Lines{"annotation disabled 102", "annotation mode 0", "session grants 102"}), session().log);
    EXPECT_EQ(0, engine().GetUserMgr().GetUser(102)->GetAnnoRemoteCtrl());
    // Other on-call types leave control alone; off call only the rights go.
    session().log.clear();
    session().sessionType = 7;
    Send(bob, 5, 4, 102);
    session().onCall = 0;
    Send(bob, 5, 4, 102);
    EXPECT_EQ((Lines{"annotation disabled 102", "annotation mode 0", "annotation disabled 102"}), session().log);
}

TEST_F(XhControlTest, ApplicationRequestsKeyFramesAndPause)
{
    Send(ann, 7, 21, 0x400001);
    Send(ann, 7, 22, 0x400001);
    Send(ann, 7, 35, 16);
    Send(ann, 7, 99, 1);
    EXPECT_EQ((Lines{"share client 4194305", "unshare client 4194305", "colour mode 16"}), session().log);
    // The program list: an empty list, its end marker alone.
    Send(ann, 7, 1, 0);
    const uint8_t empty[] = {0};
    EXPECT_EQ(Lines{Call("binary", kShare, 1, 0, 0, 1, Span{empty, 1}, 0)}, open.Orders());

    Send(ann, 9, 1, 101);
    EXPECT_TRUE(engine().HasKeyFrameTimer());
    EXPECT_EQ(Lines{Command(10, 0, 0)}, open.Orders());
    Send(ann, 9, 0, 101);
    EXPECT_FALSE(engine().HasKeyFrameTimer());

    // Paused: only privileges count.
    engine().SetSharingPausedStatus(1);
    session().log.clear();
    Send(ann, 1, 3, 101);
    Send(ann, 7, 21, 5);
    Send(ann, 9, 1, 101);
    EXPECT_TRUE(open.Orders().empty());
    EXPECT_TRUE(session().log.empty());
    EXPECT_FALSE(engine().HasKeyFrameTimer());
    Send(bob, 11, 2, 4);
    EXPECT_EQ(1, engine().GetUserMgr().GetUser(102)->GetRemoteCtrlPrivilege());
}

TEST_F(XhControlTest, PrivilegesBeforeAndAfterJoining)
{
    // Type 8's bit: 4 allows, 2 does not.
    Send(ann, 11, 2, 4);
    EXPECT_EQ(1, engine().GetUserMgr().GetUser(101)->GetRemoteCtrlPrivilege());
    engine().ShareControlWithUser(101);
    open.Orders();
    Send(ann, 11, 2, 2);
    EXPECT_EQ(Lines{Command(1, 2, 101)}, open.Orders());
    EXPECT_EQ(0u, engine().GetControlUserID());
    EXPECT_EQ(0, engine().GetUserMgr().GetUser(101)->GetRemoteCtrlPrivilege());
    Send(ann, 11, 1, 4);  // another parameter: nothing
    EXPECT_EQ(0, engine().GetUserMgr().GetUser(101)->GetRemoteCtrlPrivilege());

    // Not joined yet: kept until the join, then applied and dropped.
    appshare_test::Owner cid(103);
    cid.KnowPeer(kShare);
    Send(cid, 11, 2, 4);
    ASSERT_NE(nullptr, engine().GetDumbUserMgr().GetUser(103));
    EXPECT_EQ(1, engine().GetUserRCtrlPrivilege(103));
    Join(engine(), {&cid});
    EXPECT_EQ(1, engine().GetUserMgr().GetUser(103)->GetRemoteCtrlPrivilege());
    EXPECT_EQ(nullptr, engine().GetDumbUserMgr().GetUser(103));
    // The presenter's own id is not an attendee.
    engine().OnUserPrivilege(kShare, 4);
    EXPECT_EQ(nullptr, engine().GetDumbUserMgr().GetUser(kShare));
}

TEST_F(XhControlTest, ControlAllowedInAdvanceGoesToTheJoiningNode)
{
    // Node 1103 is user 103's (the double's node ids are ids + 1000).
    session().allowNode = 1103;
    appshare_test::Owner cid(103), dan(104);
    Join(engine(), {&dan, &cid});
    // A new attendee on that node: checked by the join and by its callback.
    EXPECT_EQ((Lines{"joined 104", "joined 103", "auto prompt 103", "session grants 103", "auto prompt 103",
                     "session grants 103"}),
              session().log);
    // A known attendee joining again is checked again.
    session().log.clear();
    Join(engine(), {&cid});
    EXPECT_EQ((Lines{"auto prompt 103", "session grants 103"}), session().log);
    // Leaving frees the node; another attendee leaving does not.
    session().log.clear();
    engine().UserLeft(104);
    EXPECT_EQ(1103u, session().allowNode);
    engine().UserLeft(103);
    EXPECT_EQ(Lines{"allowed node 0"}, session().log);
}

TEST_F(XhControlTest, InputControlAnswersGoToEverybody)
{
    engine().ShareControlWithUser(101);
    open.Orders();
    session().requestAttendee = 101;
    SendInput(ann, 4);
    EXPECT_EQ(101u, engine().GetMouseControlUserID());
    EXPECT_EQ(Lines{"control status 101"}, session().log);
    EXPECT_EQ(std::vector<uint32_t>{0}, session().flushedTo);
    EXPECT_EQ(101u, session().requestAttendee);

    // A reply: input control 4 to everybody, the pointer back.
    session().log.clear();
    SendInput(ann, 2);
    EXPECT_EQ(Lines{Call("inputcontrol", 4)}, open.Orders());
    EXPECT_EQ(0u, engine().GetMouseControlUserID());
    EXPECT_EQ(Lines{"control status 0"}, session().log);

    // A request while something is shared waits for the reply; with
    // nothing shared it is answered at once.
    session().log.clear();
    SendInput(ann, 1);
    EXPECT_EQ(Lines{Call("inputcontrol", 2)}, open.Orders());
    EXPECT_TRUE(session().log.empty());
    session().sharing = 0;
    SendInput(ann, 1);
    EXPECT_EQ((Lines{Call("inputcontrol", 2), Call("inputcontrol", 4)}), open.Orders());
    EXPECT_EQ(Lines{"control status 0"}, session().log);

    // Paused: only replies.
    session().log.clear();
    engine().SetSharingPausedStatus(1);
    SendInput(ann, 4);
    SendInput(ann, 1);
    EXPECT_TRUE(session().log.empty());
    SendInput(ann, 2);
    EXPECT_EQ(Lines{"control status 0"}, session().log);
}

TEST_F(XhControlTest, HighlightsAndThePresentersAnnouncements)
{
    TSPen pen{};
    pen.width = 3;
    const TSPoint16 points[] = {{1, 2}, {3, 4}, {5, 6}};
    TSAPI_HilightAnnotation(&bob.asce, 0x1234, pen, 3, points);
    Deliver(bob, engine());
    EXPECT_EQ(Lines{"highlight 102 width 3 points 3"}, session().log);
    // The highlight's command goes in the main buffer.
    EXPECT_EQ(Lines{Command(6, 0x34, 102)}, open.Orders());
    engine().ShareAnnotation();
    engine().UnshareAnnotation();
    engine().OnActiveAppSharing();
    EXPECT_EQ((Lines{Command(5, 5, 0), Command(5, 6, 0), Command(7, 25, 1)}), open.Orders());

    // Taking the pointer back asks its holder (input control 1).
    engine().ShareControlWithUser(101);
    open.Orders();
    engine().UnshareMouseControlWithUser(101);
    engine().UnshareMouseControlWithUser(102);
    EXPECT_EQ(Lines{Call("inputcontrol", 1)}, open.Orders());
}

TEST_F(XhControlTest, MessagesThePresenterDoesNotActOnChangeNothing)
{
    const uint8_t bytes[] = {1, 2, 3, 4};
    TSAPI_TransferClipboard(&ann.asce, 1, 4, bytes, 4, 4, bytes, 1);
    TSAPI_TransferBinaryData(&ann.asce, 5, 0, 0, 4, 4, bytes, 0);
    TSAPI_HostApplication(&ann.asce, 3, 4, const_cast<uint8_t*>(bytes));
    TSAPI_UnhostApplication(&ann.asce, 3);
    TSLocalInfo info{};
    info.sizeDesktop.width = 640;
    info.sizeDesktop.height = 480;
    TSAPI_NewUpdateLocalInfo(&ann.asce, &info);
    Deliver(ann, engine());
    EXPECT_TRUE(session().log.empty());
    EXPECT_TRUE(open.Orders().empty());
    EXPECT_EQ(2, engine().GetUserMgr().GetUserNumber());
    EXPECT_EQ(1152, engine().GetDesktopWidth());
}

// Without XTest: taking the pointer back releases a remote Alt by the
// extension's key request at the root's corner.
TEST(XhMouseControl, TakingThePointerBackReleasesARemoteAlt)
{
    SessionLog session;
    CXhAsce engine(&session);
    appshare_test::Viewer viewer{kShare};
    ASSERT_EQ(0, engine.Initialize(nullptr, kShare, "presenter"));
    appshare_test::Owner holder(101);
    Join(engine, {&holder});
    engine.ShareControlWithUser(101);
    Received(engine, viewer);
    TSAPI_VirtualKeyEvent(&holder.asce, 0, 0x12, 0);
    Deliver(holder, engine);
    EXPECT_EQ(1, engine.GetAltFlag());
    const int32_t before = session.out.GetBufferSize();
    engine.UnshareMouseControlWithUser(101);
    const uint8_t* b = session.out.GetBuffer();
    EXPECT_EQ(Pdu(kXrKeyRelease).u32(0).u32(0).u32(0).u32(26).get(),
              std::vector<uint8_t>(b + before, b + session.out.GetBufferSize()));
    EXPECT_EQ(std::vector<std::string>{Call("inputcontrol", 1)}, Received(engine, viewer));
    // Alt counts as down until the attendee's own key-up.
    EXPECT_EQ(1, engine.GetAltFlag());
    TSAPI_VirtualKeyEvent(&holder.asce, 12, 0x12, 0);
    Deliver(holder, engine);
    EXPECT_EQ(0, engine.GetAltFlag());
    // The link down: the release cannot go, the attendee is not asked.
    TSAPI_VirtualKeyEvent(&holder.asce, 0, 0x12, 0);
    Deliver(holder, engine);
    session.connected = false;
    engine.UnshareMouseControlWithUser(101);
    EXPECT_TRUE(Received(engine, viewer).empty());
}

TEST(XhLists, TheApplicationListGoesWholeAsBinaryData)
{
    OpenEngine open;
    CXTsApplicationList apps;
    apps.Add(0x400001, 1, "xterm");
    apps.Add(0x600002, 0, "");
    open.engine.UpdateLocalAppListToRemote(&apps);
    // Count 2, then id, flag and name with its 0 of each, little-endian.
    const uint8_t bytes[] = {2, 0, 0, 0, 1, 0, 0x40, 0, 1, 0, 0, 0, 'x', 't', 'e', 'r', 'm', 0,
                             2, 0, 0x60, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::string>{Call("binary", kShare, 5, 0, 0, sizeof bytes, Span{bytes, sizeof bytes}, 0)},
              open.Orders());
}

}  // namespace
}  // namespace appshare
