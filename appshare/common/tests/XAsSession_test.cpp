// The session base: kinds, defaults and the module event path.
// GoogleTest ahead of the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "appshare/common/XAsSession.h"
#include "appshare/common/tests/SessionDouble.h"
#include "appshare/common/tests/ViewerTestSupport.h"


#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace appshare {
namespace {

using test::RecordingSession;

// The ids just outside the two groups (10009 and 10015, 20005 and 20009) pin their edges. 10016 is
// an on-call kind although 10015 below it is not, so the on-call test cannot be one plain range
// from 10006 up.
TEST(XAsSession, Kinds)
{
    struct Case {
        int type;
        int onCall, remote, offline;
    } const kCases[] = {
        {88, 0, 0, 1},       {10006, 1, 0, 0}, {10007, 1, 0, 0}, {10008, 1, 0, 0}, {10009, 0, 0, 0},
        {10015, 0, 0, 0},    {10016, 1, 0, 0}, {20005, 0, 0, 0}, {20006, 0, 1, 0}, {20007, 0, 1, 0},
        {20008, 0, 1, 0},    {20009, 0, 0, 0}, {8, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        RecordingSession s(c.type, 5);
        // The double negation folds a nonzero answer to 1, so it compares equal to the table's 1
        // whatever value the predicate returns.
        EXPECT_EQ(c.onCall, !!s.IsOnCallSession());
        EXPECT_EQ(c.remote, !!s.IsRemoteAccessSession());
        EXPECT_EQ(c.offline, !!s.IsOfflineViewSession());
        EXPECT_EQ(c.type, s.GetSessionType());
        EXPECT_EQ(5, s.GetMeetingType());
    }
}

TEST(XAsSession, DefaultsAnswerZero)
{
    RecordingSession s(88);
    CXAsSession& base = s;
    EXPECT_EQ(nullptr, base.GetAnnoImage());
    // Nine answers are summed into one check, so a failure shows the total and not which call gave
    // it.
    EXPECT_EQ(0, base.ArmUserJoin(0, nullptr, 0) + base.GetWholeImageforAnno() + base.GetAnnoImageSize() +
                     base.GetSSMethod() + base.GetShareMethod() + base.GetCurrentColorIndex() +
                     base.GetViewPresentAnnotation() + base.OnAnnoMode(1) + base.ErrorMsgBox(nullptr));
    EXPECT_EQ(nullptr, base.GetTimerDisplay());
    // The 7 and 8 are marks: the default GetPointXY must leave both outputs as the caller set
    // them, not zero them.
    int x = 7, y = 8;
    base.GetPointXY(&x, &y);
    EXPECT_EQ(7, x);
    EXPECT_EQ(8, y);
    base.AttachParam(42);
    base.SetPresenter(1);
    EXPECT_EQ(42, base.GetAttachedParam());
    EXPECT_EQ(1, base.GetPresenter());
}

// Filled by Dispatch and not cleared in between, so the sizes checked below count from the start
// of the program.
std::vector<XmEvent> g_events;
// Counts the texts that hold the needle; a text holding it twice still counts once.
size_t Count(const std::vector<std::string>& texts, const std::string& needle)
{
    size_t n = 0;
    for (const std::string& t : texts)
        n += t.find(needle) != std::string::npos;
    return n;
}

// Keeps a copy, so the checks can read the event after the call. The 17 differs from the 0 of a
// dropped event, which shows that SendModuleEvent hands back the handler's own result.
XmResult Dispatch(XmEvent* e)
{
    g_events.push_back(*e);
    return 17;
}

// Every session raises its events through the one conference manager's
// handler, whatever its maker handed it and whenever the handler was set;
// without one the event is dropped, traced and asserted.
TEST(XAsSession, ModuleEventsAndHandles)
{
    const XAsSessionContext context = {};
    // One session gets a context and the other none, to show that both take the same path to the
    // handler.
    auto s = std::make_unique<RecordingSession>(88, 1, &context);
    RecordingSession plain(88);
    XmEvent evt;
    s->FillModuleEvent(evt, 260, 9);
    // Both logs keep growing over the run, so their lengths are noted first and just the later
    // texts are counted.
    const size_t traced = test::ModuleTraceTexts().size();
    const size_t asserted = test::TraceFileTexts("oxlog.log").size();
    EXPECT_EQ(0, s->SendModuleEvent(&evt));
    EXPECT_EQ(0, plain.SendModuleEvent(&evt));
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(2u, Count(test::ModuleTraceTextsSince(traced), "CXAsSession::SendModuleEvent - Invalid dispatcher"));
    std::vector<std::string> assertions = test::TraceFileTexts("oxlog.log");
    // The min keeps the erase in range should the file now hold fewer texts than were noted.
    assertions.erase(assertions.begin(), assertions.begin() + long(std::min(asserted, assertions.size())));
    EXPECT_EQ(2u, Count(assertions, "Assertion (s_pEventDispatcher) failed at file XAsSession.cpp line "));

    {
        // Set after both sessions were made, and undone at the end of the block; the 0 from the
        // send after it depends on that.
        test::ScopedEventDispatcher dispatcher(Dispatch);
        EXPECT_EQ(17, s->SendModuleEvent(&evt));
        EXPECT_EQ(17, plain.SendModuleEvent(&evt));
        EXPECT_EQ(0, s->SendModuleEvent(nullptr)) << "no event, nothing sent";
    }
    ASSERT_EQ(2u, g_events.size());
    EXPECT_EQ(XmAppSharing, g_events[0].source);
    EXPECT_EQ(XmConfMgr, g_events[0].destination);
    EXPECT_EQ(0u, g_events[0].destInstance);
    EXPECT_EQ(260, g_events[0].type);
    EXPECT_EQ(9, g_events[0].param);
    static_assert(sizeof(XmEvent) == 24, "six 32-bit fields");
    EXPECT_EQ(0, s->SendModuleEvent(&evt)) << "the handler before is back";
    EXPECT_EQ(2u, g_events.size());

    // The instance is a live handle of the session, never its address.
    const uint32_t handle = g_events[0].srcInstance;
    EXPECT_NE(0u, handle);
    EXPECT_EQ(s.get(), XAsSessionFromHandle(handle));
    // One above the larger of the two handles belongs to neither session.
    EXPECT_EQ(nullptr, XAsSessionFromHandle(std::max(handle, plain.GetHandle()) + 1));
    s.reset();
    EXPECT_EQ(nullptr, XAsSessionFromHandle(handle));
}

}  // namespace
}  // namespace appshare
