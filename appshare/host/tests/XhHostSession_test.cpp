// The presenting session over a recording conference double: the flush of
// the four buffers and their addressing, the extended buffer's runs, the
// enciphered main buffer, module events and the session's end, the client
// ids, the screen-sample period; control and tips on the program's Xvfb
// through XTest, what an attendee's engine decodes of the answers.
#include <gtest/gtest.h>

#include "appshare/host/ScrGrabImage.h"
#include "appshare/host/XhErrorHandler.h"
#include "appshare/host/tests/XhPresenterFixture.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/common/tests/ArmDouble.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "platform/trvbase/TRVHandleTable.h"
#include "testing/CmAllocationCounter.h"
#include "player/framework/tests/GtkTestSupport.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace appshare;
using namespace appshare::test;

int g_saved = 0;
int SavedHandler(Display*, XErrorEvent*)
{
    ++g_saved;
    return 0;
}

TEST(XhErrorHandler, SwallowsOnlyItsThree)
{
    DefaultErrorHandler = SavedHandler;
    struct Case {
        unsigned char code;
        int result;
        int saved;
    } const kCases[] = {{BadWindow, BadWindow, 0}, {BadMatch, BadMatch, 0}, {BadDrawable, BadDrawable, 0},
                        {BadValue, 0, 1},          {BadAlloc, 0, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.code));
        g_saved = 0;
        XErrorEvent e = {};
        e.error_code = c.code;
        EXPECT_EQ(c.result, XhErrorHandler(nullptr, &e));
        EXPECT_EQ(c.saved, g_saved);
        EXPECT_EQ(int(c.code), XError);
    }
    DefaultErrorHandler = nullptr;
}

TEST_F(Presenter, FlushAddressesEachBuffer)
{
    CXHostSession& s = Connect();
    PutP0(50);
    PutPacket(TShBeginSendDataP1, TShSendDataP1, TShEndSendDataP1, Asce(), 51, {4});
    PutMain(52);
    s.FlushTShareBuffers();
    ASSERT_EQ(3u, arm.sent.size());
    EXPECT_EQ(kSessionChannel, arm.sent[0].channel);
    EXPECT_EQ(0u, arm.sent[0].priority);
    EXPECT_EQ(kServer, arm.sent[1].channel);
    EXPECT_EQ(2u, arm.sent[1].priority);
    EXPECT_EQ(kSessionChannel, arm.sent[2].channel);
    EXPECT_EQ(3u, arm.sent[2].priority);
    EXPECT_EQ((std::vector<uint8_t>{52, 7, 0, 0, 0, 7, 7}), Body(arm.sent[2]));

    // A private answer goes to the requester alone, then the session again.
    arm.sent.clear();
    s.SetCurrentRequestAttendeeId(kAttendee);
    PutP0(53);
    s.FlushTShareBuffers();
    s.SetCurrentRequestAttendeeId(0);
    PutP0(54);
    s.FlushTShareBuffers();
    ASSERT_EQ(2u, arm.sent.size());
    EXPECT_EQ(kAttendee, arm.sent[0].channel);
    EXPECT_EQ(kSessionChannel, arm.sent[1].channel);

    // A failed send keeps the buffer for the next flush.
    arm.sent.clear();
    arm.sendResult = -1;
    PutP0(55);
    s.FlushTShareBuffers();
    arm.sendResult = 0;
    s.FlushTShareBuffers();
    ASSERT_EQ(2u, arm.sent.size());
    EXPECT_EQ(Body(arm.sent[0]), Body(arm.sent[1]));
}

TEST_F(Presenter, SupportMeetingAnswersTheWholeSession)
{
    CXHostSession& s = Connect(XmDesktopSharingSession, 5);
    s.SetCurrentRequestAttendeeId(kAttendee);
    PutP0(50);
    s.FlushTShareBuffers();
    ASSERT_EQ(1u, arm.sent.size());
    EXPECT_EQ(kSessionChannel, arm.sent[0].channel);
}

TEST_F(Presenter, ExtendedRunsAreCutAtOptionPackets)
{
    CXHostSession& s = Connect();
    // Two runs closed by option packets (a share header, then the option
    // data), then a packet no option closes yet.
    PutEx(30, {0xA1, 0xA2});
    PutEx(199, {9, 9, 9, 9, 0x0F, 0x0E});
    PutEx(31, {0xB1});
    PutEx(32, {0xB2});
    PutEx(199, {9, 9, 9, 9, 0x1F});
    PutEx(33, {0xC1});
    s.FlushTSharePduBufferEx();
    ASSERT_EQ(2u, arm.sent.size());
    EXPECT_EQ((std::vector<uint8_t>{30, 7, 0, 0, 0, 0xA1, 0xA2}), Body(arm.sent[0]));
    EXPECT_EQ((std::vector<uint8_t>{0x0F, 0x0E}), arm.sent[0].opt);
    EXPECT_EQ((std::vector<uint8_t>{31, 6, 0, 0, 0, 0xB1, 32, 6, 0, 0, 0, 0xB2}), Body(arm.sent[1]));
    EXPECT_EQ((std::vector<uint8_t>{0x1F}), arm.sent[1].opt);
    EXPECT_EQ(7u + 11 + 12 + 10, Asce().g_commLastSendSizeEx);
    // The open run waits; once closed it goes from where the last one ended.
    arm.sent.clear();
    s.FlushTSharePduBufferEx();
    EXPECT_TRUE(arm.sent.empty());
    PutEx(199, {9, 9, 9, 9, 0x2F});
    arm.sendResult = -1;
    s.FlushTSharePduBufferEx();
    arm.sendResult = 0;
    s.FlushTSharePduBufferEx();
    ASSERT_EQ(2u, arm.sent.size());
    EXPECT_EQ((std::vector<uint8_t>{33, 6, 0, 0, 0, 0xC1}), Body(arm.sent[1]));
    uint8_t* data = nullptr;
    uint32_t size = 1;
    TShareGetBufferDataEx(&Asce(), &data, &size);
    EXPECT_EQ(0u, size);
}

TEST_F(Presenter, EncipheredMainBufferGoesPacketByPacket)
{
    CXHostSession& s = Connect();
    s.SetAESFlag(1);
    ASSERT_EQ(1, s.GetAESFlag()) << "asked for, the cipher stays on";
    PutMain(1, {0x11});
    PutMain(40, {0x22});
    s.FlushTSharePduBuffer();
    ASSERT_EQ(2u, arm.sent.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 6, 0, 0, 0, 0x11}), Body(arm.sent[0]));
    EXPECT_EQ((std::vector<uint8_t>{40, 6, 0, 0, 0, 0x22}), Body(arm.sent[1]));
    // Only the join packet was marked to go in clear.
    EXPECT_EQ(1, Configs());
    EXPECT_TRUE(MainData().empty());

    // A send that fails keeps what did not go out.
    arm.sent.clear();
    PutMain(12, {0x33});
    PutMain(41, {0x44});
    PutMain(42, {0x55});
    arm.duringSend = [this] {
        if (arm.sent.size() == 1)
            arm.sendResult = -1;
    };
    s.FlushTSharePduBuffer();
    arm.duringSend = nullptr;
    arm.sendResult = 0;
    EXPECT_EQ(2u, arm.sent.size());
    EXPECT_EQ((std::vector<uint8_t>{41, 6, 0, 0, 0, 0x44, 42, 6, 0, 0, 0, 0x55}), MainData());
    arm.sent.clear();
    s.FlushTSharePduBuffer();
    ASSERT_EQ(2u, arm.sent.size());
    EXPECT_TRUE(MainData().empty());
}

TEST_F(Presenter, PacketWalksStopAtSizesTheBufferDoesNotHold)
{
    CXHostSession& s = Connect();
    s.SetAESFlag(1);
    struct Case {
        const char* name;
        bool extended;
        uint8_t first;  // the first packet's number
        int64_t size;   // its size field, poked (-1: as written)
        uint32_t sent;  // the extended buffer's count already sent
    } const kCases[] = {
        {"main: size below the head", false, 40, 0, 0},
        {"main: size past the end", false, 40, 1000, 0},
        {"extended: size below the head", true, 30, 0, 0},
        {"extended: a sent count past the fill", true, 30, -1, 0x7FFFFFF0u},
    };
    // A walk that does not stop is cut after a few sends.
    arm.duringSend = [this] {
        if (arm.sent.size() > 8)
            arm.sendResult = -1;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        arm.sent.clear();
        arm.sendResult = 0;
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (c.extended) {
            PutEx(c.first, c.first == 199 ? std::vector<uint8_t>{9, 9, 9, 9, 0x0F} : std::vector<uint8_t>{0xA1});
            PutEx(199, {9, 9, 9, 9, 0x1F});
            TShareGetBufferDataEx(&Asce(), &data, &size);
            Asce().g_commLastSendSizeEx = c.sent;
        } else {
            PutMain(c.first, {0x22});
            PutMain(41, {0x33});
            TShareGetBufferData(&Asce(), &data, &size);
        }
        ASSERT_NE(nullptr, data);
        if (c.size >= 0) {
            const uint32_t poked = uint32_t(c.size);
            std::memcpy(data + 1, &poked, 4);
        }
        if (c.extended)
            s.FlushTSharePduBufferEx();
        else
            s.FlushTSharePduBuffer();
        EXPECT_TRUE(arm.sent.empty());
        TShareClearBuffer(&Asce(), 0);
        TShareClearBufferEx(&Asce(), 0);
    }
    // An option packet too short for its option head ends the walk before
    // the run it closes goes (in clear, so that the send would go).
    s.SetAESFlag(0);
    arm.sent.clear();
    arm.sendResult = 0;
    PutEx(30, {0xA1});
    PutEx(199, {9, 9, 9, 9, 0x1F});
    uint8_t* data = nullptr;
    uint32_t size = 0;
    TShareGetBufferDataEx(&Asce(), &data, &size);
    ASSERT_EQ(size, 16u);
    const uint32_t shortOption = 8;
    std::memcpy(data + 6 + 1, &shortOption, 4);
    s.FlushTSharePduBufferEx();
    EXPECT_TRUE(arm.sent.empty());
    TShareClearBufferEx(&Asce(), 0);
    arm.duringSend = nullptr;
    arm.sendResult = 0;
}

TEST_F(Presenter, TheAttachmentMakesTheEngine)
{
    session = new test::XhGivenSession(nullptr, XmDesktopSharingSession, 0, &context);
    char name[] = "presenter";
    int result = 0;
    const CmFailingRun run = CmCallWithOneAllocationFailingAfter(0, [&] { result = session->ArmConnected(5, name); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(1, result) << "no memory for the engine";
    EXPECT_EQ(nullptr, session->GetEngine());
    EXPECT_EQ(0, session->ArmConnected(5, name));
    ASSERT_NE(nullptr, session->GetEngine());
}

// The helper's window before the engine is there: the permit goes out all
// the same; only the window is the engine's to keep.
class AckRecordingSession : public test::XhGivenSession {
public:
    using test::XhGivenSession::XhGivenSession;
    void AckShareConnection(uint32_t id) override { acks.push_back(id); }
    std::vector<uint32_t> acks;
};

TEST_F(Presenter, TheHelpersWindowIsPermittedBeforeTheEngine)
{
    auto* s = new AckRecordingSession(nullptr, XmDesktopSharingSession, 0, &context);
    session = s;
    ASSERT_EQ(nullptr, s->GetEngine());
    s->DoShareAnnotation(0x1400001);
    EXPECT_EQ(std::vector<uint32_t>{0}, s->acks);
    EXPECT_EQ(0u, s->GetAnnoWindow()) << "kept without an engine";
}

TEST_F(Presenter, DestroyingSendsItsEventOnce)
{
    CXHostSession& s = Connect();
    // A tick outside the session's ids does nothing.
    s.OnTimerTick(1);
    EXPECT_TRUE(g_events.empty());
    s.DestroyMyself();
    EXPECT_TRUE(g_events.empty());
    s.OnTimerTick(kXhFlushTimer);
    session = nullptr;
    ASSERT_EQ(1u, g_events.size());
    EXPECT_EQ(XmeSessionEnd, g_events[0].type);
    EXPECT_EQ(0, g_events[0].param);
    EXPECT_EQ(XmConfMgr, g_events[0].destination);
}

TEST_F(Presenter, SharedApplicationsRecord)
{
    CXHostSession& s = Connect(XmApplicationSharingSession, 6);
    CXhAppList list;
    tagXhAppListStruct a, b, c;
    a.share = 1;
    a.winApp = 0x01000001;
    a.winClient = 0x01000005;
    std::strcpy(a.name, "alpha");
    b.share = 0;
    std::strcpy(b.name, "quiet");
    c.share = 1;
    c.winApp = 0x02000001;
    c.winClient = 0x02000009;
    std::strcpy(c.name, "beta");
    list.Add(a);
    list.Add(b);
    list.Add(c);
    s.UpdateSharingApplicationMenu(list);
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 1, 0, 0, 1, 5, 0, 0, 1, 5, 0, 'a', 'l', 'p', 'h', 'a',
                                           1, 0, 0, 2, 9, 0, 0, 2, 4, 0, 'b', 'e', 't', 'a'};
    ASSERT_EQ(33u, expected.size());
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(XmeSharedApplications, g_events.back().type);
    EXPECT_EQ(expected, g_eventBytes);
    // The handle went with the event.
    EXPECT_EQ(nullptr, TRVHandleLookup(uint32_t(g_events.back().param), kXmParamBytesKind));
}

// The conference answers the colour question (event 260) in the int its
// handle names, the same for the presenter as for a viewer.
XmResult AnswerColorIndex(XmEvent* evt)
{
    RecordEvent(evt);
    if (evt->type == XmeGetColorIndex)
        if (auto slot = TRVHandleLookup(uint32_t(evt->param), kXmParamIntKind))
            *const_cast<int32_t*>(static_cast<const int32_t*>(slot.get())) = 9;
    return 0;
}

TEST_F(Presenter, ColourIndexComesFromTheConference)
{
    CXHostSession& s = Connect();
    int index = -1;
    s.GetColorIndexFromConf(&index);
    EXPECT_EQ(-1, index) << "a conference that does not answer leaves the index";
    ScopedEventDispatcher answering(AnswerColorIndex);
    s.GetColorIndexFromConf(&index);
    EXPECT_EQ(9, index);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(XmeGetColorIndex, g_events.back().type);
    EXPECT_EQ(nullptr, TRVHandleLookup(uint32_t(g_events.back().param), kXmParamIntKind))
        << "the handle went with the event";
}

TEST_F(Presenter, ClientIdsByServerGeneration)
{
    CXHostSession& s = Connect(XmApplicationSharingSession);
    s.SetXServerVersion(3);
    s.SetLinuxClientIDMask();
    EXPECT_EQ(7u, s.XR_CLIENT_ID(0x01C00005));
    s.SetXServerVersion(4);
    s.SetLinuxClientIDMask();
    EXPECT_EQ(14u, s.XR_CLIENT_ID(0x01C00005));
    EXPECT_EQ(0x1FE00000u, s.GetEngine()->GetClientMaskBits());
    for (auto c : {std::make_pair(40300000, 4), std::make_pair(60900000, 4), std::make_pair(11300000, 4),
                   std::make_pair(3360, 3), std::make_pair(0, 0)})
        EXPECT_EQ(c.second, XhServerGenerationOfRelease(c.first)) << c.first;
}

// Screen sampling set up with no thread: the test runs the grab cycles.
void SampleByHand(CXHostSession& s)
{
    XhSamplerOptions options;
    options.startThread = false;
    s.SetSamplerOptions(options);
    ASSERT_EQ(0, s.ScreenSampleMethodInit());
}

TEST_F(Presenter, ScreenSamplePeriodFollowsTheTicks)
{
    CXHostSession& s = Connect();
    ASSERT_NO_FATAL_FAILURE(SampleByHand(s));
    EXPECT_EQ(2, s.GetShareMethod());
    // The sampler is always made (its thread may fail, not the object): the
    // init has no failed sampler to answer 1 for.
    EXPECT_NE(nullptr, s.GetScreenDumper());
    ASSERT_NE(nullptr, s.GetTimer(kXhScrDumpTimer));
    struct Case {
        uint32_t avg;
        long tick;
        uint32_t after;
    } const kCases[] = {{60000, 30000, 33000}, {60000, 700000, 120000}, {60000, 20000, 30000},
                        {60000, 66000, 60600}, {60000, 0, 30000},  {60000, -5, 60000}};
    for (const Case& c : kCases) {
        CXHostSession fresh(nullptr, XmDesktopSharingSession, 0);
        fresh.SSTimerAdjust(long(c.avg));
        fresh.SSTimerAdjust(c.tick);
        EXPECT_EQ(c.after, fresh.GetAVGTime()) << c.tick;
    }
    {
        CXHostSession fresh(nullptr, XmDesktopSharingSession, 0);
        fresh.SSTimerAdjust(-5);
        EXPECT_EQ(0u, fresh.GetAVGTime()) << "a clock stepped back sets no average";
    }
    // The first value only sets the average; an equal tick keeps it and,
    // with no count running, sets the period from it.
    EXPECT_EQ(50u, CXAsTimer::GetPeriod(kXhScrDumpTimer));
    s.SSTimerAdjust(100000);
    EXPECT_EQ(50u, CXAsTimer::GetPeriod(kXhScrDumpTimer));
    s.SSTimerAdjust(100000);
    EXPECT_EQ(100000u, s.GetAVGTime());
    EXPECT_EQ(100u, CXAsTimer::GetPeriod(kXhScrDumpTimer));
    // Switching to sampling again only traces.
    s.OnSwitchToSS();
    EXPECT_EQ(2, s.GetShareMethod());
    // The extension is not loaded: its method refuses and sampling goes on.
    EXPECT_EQ(-1, s.XRelayMethodInit());
}

TEST_F(Presenter, OnlySharingSessionsSendApplicationItems)
{
    // With no shared window on screen the sampler queues one whole-desktop
    // clear; a sharing session hands it out, a viewing session sends nothing.
    struct Case {
        int type;
        size_t left;
    } const kCases[] = {{XmApplicationSharingSession, 0}, {XmOCApplicationViewingSession, 0},
                        {XmApplicationViewingSession, 1}};
    for (const Case& c : kCases) {
        delete session;
        CXHostSession& s = Connect(c.type);
        ASSERT_NO_FATAL_FAILURE(SampleByHand(s));
        ImageSample* sample = s.GetScreenDumper()->GetImageSample();
        ASSERT_NE(nullptr, sample);
        sample->OnIdle(nullptr, 0, 0);
        ASSERT_EQ(1u, sample->GetClearList().size()) << c.type;
        s.ShareImage();
        EXPECT_EQ(c.left, sample->GetClearList().size()) << c.type;
    }
}

TEST_F(Presenter, QueuedConferenceDataHoldsTheSampleTick)
{
    CXHostSession& s = Connect();
    ASSERT_NO_FATAL_FAILURE(SampleByHand(s));
    CXhScreenGrabber& grabber = s.GetScreenDumper()->GetImageSample()->Grabber();
    ASSERT_TRUE(grabber.WindowInit());
    ASSERT_EQ(CXhScreenGrabber::kCycleGrabbed, grabber.Cycle().kind);
    arm.sent.clear();
    arm.bufferedData = 1;
    s.ScreenSampleTick();
    EXPECT_TRUE(arm.sent.empty()) << "nothing goes out while the conference holds data";
    EXPECT_EQ(0u, s.GetAVGTime()) << "a held tick takes no part in the period";
    arm.bufferedData = 0;
    s.ScreenSampleTick();
    EXPECT_FALSE(arm.sent.empty()) << "the grabbed screen goes out once the queue is empty";
}

TEST_F(Presenter, StartSharingSamplesAndAnnouncesIt)
{
    XhSetSessionWindowFactory(WindowDouble::Make);
    CXHostSession& s = Connect(XmDesktopSharingSession, 0, Parent());
    WindowDouble* window = WindowDouble::s_last;
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->Has("share menu off"));
    EXPECT_TRUE(window->Has("share menu on"));
    XhSamplerOptions options;
    options.startThread = false;
    s.SetSamplerOptions(options);
    g_events.clear();
    s.StartSharingSession();
    EXPECT_EQ(2, s.GetShareMethod());
    EXPECT_NE(nullptr, s.GetScreenDumper());
    EXPECT_TRUE(window->Has("position 0"));
    std::vector<int32_t> types;
    for (const XmEvent& e : g_events)
        types.push_back(e.type);
    EXPECT_NE(types.end(), std::find(types.begin(), types.end(), XmeSharingStarted));
    for (uint32_t id : {kXhScrDumpTimer, kXhScrUndumpTimer, kXhSharePointerPosTimer})
        EXPECT_NE(nullptr, s.GetTimer(id)) << id;
    // Started again (the presenter joins anew): the sampler before ends
    // first and leaves the new one's desktop grid alone.
    s.StartSharingSession();
    EXPECT_FALSE(s.GetScreenDumper()->GetImageSample()->Tiles()[0].lpdata.empty());
    // Pausing stops the sample timers' ticks; a whole picture asked for then
    // goes out at the resume.
    EXPECT_EQ(0, s.OnPauseSharing(1));
    EXPECT_EQ(1, s.IsSharingPaused());
    s.GetWholeScrSmpImage();
    EXPECT_EQ(0, s.OnPauseSharing(0));
    EXPECT_EQ(0, s.IsSharingPaused());

    // The control prompt goes on the 41st screen-sample tick.
    s.StartControlMsgDisppear();
    for (int i = 0; i < 40; ++i)
        s.ScreenSampleTick();
    EXPECT_FALSE(window->Has("hide control prompt"));
    s.ScreenSampleTick();
    EXPECT_TRUE(window->Has("hide control prompt"));
}

class Control : public Presenter {
protected:
    Display* Dpy() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }
    // What the attendee's engine decodes of the sends since the last call.
    std::vector<std::string> Decoded()
    {
        appshare_test::Viewer viewer(5);
        appshare_test::ViewerLog().clear();
        for (const ArmDouble::Sent& sent : arm.sent)
            viewer.Receive(Body(sent), sent.opt);
        std::vector<std::string> out = appshare_test::ViewerLog();
        appshare_test::ViewerLog().clear();
        return out;
    }
    bool Contains(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(Control, ApprovalGoesToTheRequesterAlone)
{
    XhSetSessionWindowFactory(WindowDouble::Make);
    CXHostSession& s = Connect(XmDesktopSharingSession, 0, Parent());
    WindowDouble* window = WindowDouble::s_last;
    s.OnUserRequestRemoteControl(s.GetUserMgr()->GetUser(kAttendee));
    EXPECT_TRUE(window->Has("control prompt 42 vic"));
    // Nothing to approve before the engine marked the requester.
    s.ApproveControlWithUser(kAttendee);
    EXPECT_TRUE(arm.sent.empty());
    s.SetCurrentRequestAttendeeId(kAttendee);
    window->HandleRightRemoteControlCallbackButton();
    ASSERT_FALSE(arm.sent.empty());
    EXPECT_EQ(kAttendee, arm.sent[0].channel);
    EXPECT_EQ(0u, arm.sent[0].priority);
    const std::vector<uint8_t> answer = Body(arm.sent[0]);
    arm.sent.resize(1);
    EXPECT_TRUE(Contains(Decoded(), "controlcommand 5 135 1 0"));
    EXPECT_EQ(0u, s.GetCurrentRequestAttendeeId());
    // Granted: the grant goes to everybody.
    arm.sent.clear();
    s.FlushTShareBuffers();
    std::vector<std::string> lines = Decoded();
    EXPECT_TRUE(Contains(lines, "controlcommand 5 1 1 42")) << ::testing::PrintToString(lines);
    for (const ArmDouble::Sent& sent : arm.sent)
        EXPECT_EQ(kSessionChannel, sent.channel);
    // A decline reaches the requester alone too.
    arm.sent.clear();
    s.DeclineControlWithUser(kAttendee);
    ASSERT_EQ(1u, arm.sent.size());
    EXPECT_EQ(kAttendee, arm.sent[0].channel);
    EXPECT_TRUE(Contains(Decoded(), "controlcommand 5 135 2 0"));
}

// The presenter's window of the UI library, made by the default factory:
// an attendee's request, as the engine decodes it, shows its prompt, and
// its accept button grants control to everybody's knowledge.
TEST_F(Control, ThePresentersWindowAnswersARequest)
{
    CXHostSession& s = Connect(XmDesktopSharingSession, 0, Parent());
    auto* window = dynamic_cast<CXhSessionWindow*>(s.GetSessionWindow());
    ASSERT_NE(nullptr, window);
    EXPECT_NE(nullptr, window->GetShell());
    s.GetEngine()->TsControlCommand(0, 1, 3, kAttendee);
    EXPECT_EQ(REQUEST, window->GetCurrentAttendeeRemoteControlStatus());
    EXPECT_EQ(kAttendee, window->GetRequestAttendeeId());
    EXPECT_TRUE(Contains(Decoded(), "controlcommand 5 133 1 0"));
    arm.sent.clear();
    window->HandleRightRemoteControlCallbackButton();
    s.FlushTShareBuffers();
    const std::vector<std::string> lines = Decoded();
    EXPECT_TRUE(Contains(lines, "controlcommand 5 135 1 0")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "controlcommand 5 1 1 42")) << ::testing::PrintToString(lines);
    EXPECT_EQ(1, s.GetUserMgr()->GetUser(kAttendee)->GetRemoteCtrl());
    EXPECT_EQ(NOACTION, window->GetCurrentAttendeeRemoteControlStatus());
}

TEST_F(Control, PresenterMoveShowsTheTipAndAClickTakesControlBack)
{
    CXHostSession& s = Connect();
    Display* dpy = Dpy();
    ASSERT_NE(nullptr, dpy);
    s.ShareControlWithUser(kAttendee);
    arm.sent.clear();
    XTestFakeMotionEvent(dpy, 0, 300, 300, 0);
    XSync(dpy, False);
    // Control with someone the engine does not know: nothing watched.
    s.SetRemoteControlStatus(0);
    s.SetRemoteControlStatus(999);
    EXPECT_EQ(nullptr, s.GetTimer(kXhQueryPointerPosTimer));
    // A known user without a name is watched all the same.
    s.GetUserMgr()->CreateUser(998, nullptr);
    s.SetRemoteControlStatus(998);
    EXPECT_NE(nullptr, s.GetTimer(kXhQueryPointerPosTimer));
    s.SetRemoteControlStatus(0);
    s.GetUserMgr()->DeleteUser(998);
    s.SetRemoteControlStatus(kAttendee);
    EXPECT_EQ(kAttendee, s.GetRemoteControlStatus());
    ASSERT_NE(nullptr, s.GetTimer(kXhQueryPointerPosTimer));
    s.RemoveTips();
    // The controller's own moves are not the presenter's.
    s.SetRemotePointerPos(310, 320);
    XTestFakeMotionEvent(dpy, 0, 310, 320, 0);
    XSync(dpy, False);
    s.QueryPointerPosition();
    EXPECT_EQ(nullptr, s.GetTipsWidget());
    // A move of the presenter's hand.
    XTestFakeMotionEvent(dpy, 0, 500, 400, 0);
    XSync(dpy, False);
    s.QueryPointerPosition();
    GtkWidget* tip = s.GetTipsWidget();
    ASSERT_NE(nullptr, tip) << "no tip";
    pfwgtk::Pump(50);
    ASSERT_TRUE(gtk_widget_get_window(tip));
    int tx = 0, ty = 0;
    gdk_window_get_origin(gtk_widget_get_window(tip), &tx, &ty);
    // The same position does not prompt again.
    s.RemoveTips();
    s.QueryPointerPosition();
    EXPECT_EQ(nullptr, s.GetTipsWidget());

    // A click on the tip: control back, input control 1 to the attendee.
    s.DisplayTips("Click mouse to take back remote control", 2000);
    pfwgtk::Pump(50);
    gdk_window_get_origin(gtk_widget_get_window(s.GetTipsWidget()), &tx, &ty);
    XTestFakeMotionEvent(dpy, 0, tx + 3, ty + 3, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XSync(dpy, False);
    pfwgtk::Pump(100);
    EXPECT_EQ(0u, s.GetRemoteControlStatus());
    EXPECT_EQ(nullptr, s.GetTimer(kXhQueryPointerPosTimer));
    s.FlushTShareBuffers();
    EXPECT_TRUE(Contains(Decoded(), "inputcontrol 1"));

    // An attendee's button still down is let go.
    s.SetRemoteControlStatus(kAttendee);
    s.GetEngine()->TsRemoteCtrlMouseEvent(kAttendee, 0, 0x12, 200, 200);
    XSync(dpy, False);
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    ASSERT_TRUE(mask & Button1Mask) << "the attendee's press did not reach the server";
    s.HandleTipsEvent();
    XSync(dpy, False);
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_FALSE(mask & Button1Mask);
}

TEST_F(Control, AnnotationAnswersGoToEveryWaitingUserInTurn)
{
    XhSetSessionWindowFactory(WindowDouble::Make);
    CXHostSession& s = Connect(XmDesktopSharingSession, 0, Parent());
    WindowDouble* window = WindowDouble::s_last;
    s.OnUserRequestAnnoRemoteControl(s.GetUserMgr()->GetUser(kAttendee));
    EXPECT_TRUE(window->Has("anno prompt 42 vic"));
    EXPECT_TRUE(window->Has("anno timer 2000"));
    s.AddCurrentRequestAnnoAttendeeId(kAttendee);
    s.AddCurrentRequestAnnoAttendeeId(43);
    s.AddCurrentRequestAnnoAttendeeId(kAttendee);
    ASSERT_EQ(2, window->waiting.GetCount());
    EXPECT_EQ(43u, window->waiting[0]);
    s.ApproveAnnoControlWithUser(0);
    ASSERT_GE(arm.sent.size(), 2u);
    EXPECT_EQ(43u, arm.sent[0].channel);
    std::vector<uint32_t> channels;
    for (const ArmDouble::Sent& sent : arm.sent)
        channels.push_back(sent.channel);
    EXPECT_NE(channels.end(), std::find(channels.begin(), channels.end(), kAttendee));
    // Answered, the waiting list is empty.
    EXPECT_EQ(0, window->waiting.GetCount());
    EXPECT_EQ(0u, s.GetCurrentRequestAttendeeId());
    EXPECT_TRUE(window->Has("allow anno 42"));
    s.AddCurrentRequestAnnoAttendeeId(43);
    s.DeclineAnnoControlWithUser(0);
    EXPECT_EQ(0, window->waiting.GetCount()) << "declined, the list is empty too";
    // Privileges by session type.
    EXPECT_EQ(4, s.GetRemoteControlPrivilege(6));
    CXHostSession seven(nullptr, XmApplicationSharingSession, 0);
    EXPECT_EQ(2, seven.GetRemoteControlPrivilege(6));
    CXHostSession thirteen(nullptr, XmApplicationSharingBroviaSession, 0);
    EXPECT_EQ(0, thirteen.GetRemoteControlPrivilege(6));
    CXHostSession onCall(nullptr, XmOCDesktopSharingSession, 0);
    EXPECT_EQ(1, onCall.GetRemoteControlPrivilege(6));
}

}  // namespace
