// The presenting session's tests: a session made, enrolled and connected
// over the recording conference double, with a server and an attendee in
// its roster, and the module events it sends.
#pragma once

#include <gtest/gtest.h>

#include "appshare/host/XhHostSession.h"
#include "appshare/host/tests/XhGivenSession.h"
#include "appshare/host/tests/XhWindowDouble.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/common/tests/SessionDouble.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

namespace appshare {
namespace test {

inline constexpr uint32_t kSessionChannel = 0x700;
inline constexpr uint32_t kServer = 41;
inline constexpr uint32_t kAttendee = 42;

inline std::vector<XmEvent> g_events;
// Overwritten when a shared-applications event names a handle that resolves; SetUp empties only
// g_events, so these bytes stay from one test to the next.
inline std::vector<uint8_t> g_eventBytes;

// The event is copied because only a pointer to it comes in. For shared applications the param is
// a handle, not the data, so its bytes are looked up and copied here as well; a handle that finds
// nothing leaves g_eventBytes as it was.
inline XmResult RecordEvent(XmEvent* evt)
{
    g_events.push_back(*evt);
    if (evt->type == XmeSharedApplications)
        if (auto p = TRVHandleLookup(uint32_t(evt->param), kXmParamBytesKind))
            g_eventBytes = *static_cast<const std::vector<uint8_t>*>(p.get());
    return 0;
}

inline std::vector<uint8_t> Be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// An attendee's user record in a roster.
inline std::vector<uint8_t> UserRecord(uint32_t type, uint32_t userId, const std::string& name)
{
    // The length counts itself: 4 bytes for it, 2 single bytes and 11 values of 4 make 50, so the
    // name "vic" gives 53. A value added to the list below must raise the 50 by 4.
    std::vector<uint8_t> b = Be32(50 + uint32_t(name.size()));
    b.push_back(1);
    b.push_back(0);
    for (uint32_t v : {type, 0x30u + userId, userId, 21u, 0x50006u, 1024u, 768u, 1024u, 768u, 24u, uint32_t(name.size())}) {
        const std::vector<uint8_t> f = Be32(v);
        b.insert(b.end(), f.begin(), f.end());
    }
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

// Writes one packet into a buffer of the engine.
inline void PutPacket(int32_t (*begin)(LPTsAsce, uint8_t), int32_t (*send)(LPTsAsce, const void*, uint32_t),
               int32_t (*end)(LPTsAsce), tagTsAsce& asce, uint8_t number, const std::vector<uint8_t>& body)
{
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_EQ(0, begin(&asce, number));
    ASSERT_EQ(0, send(&asce, body.data(), uint32_t(body.size())));
    ASSERT_EQ(0, end(&asce));
}

// The package's body: the 8-byte head off.
inline std::vector<uint8_t> Body(const ArmDouble::Sent& s)
{
    // A package shorter than its head gives an empty body instead of a range that runs backwards.
    return s.data.size() >= 8 ? std::vector<uint8_t>(s.data.begin() + 8, s.data.end()) : std::vector<uint8_t>();
}

class Presenter : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::g_armDouble = &arm;
        g_events.clear();
        m_factory = XhGetSessionWindowFactory();
    }
    void TearDown() override
    {
        // The session goes first, while the window factory, its parent widget and the double are
        // still in place. A test that never connected deletes null, which does nothing.
        delete session;
        session = nullptr;
        XhSetSessionWindowFactory(m_factory);
        if (m_top)
            gtk_widget_destroy(m_top);
        test::g_armDouble = nullptr;
    }
    // Made, enrolled and connected, with a server and an attendee.
    CXHostSession& Connect(int type = XmDesktopSharingSession, int meeting = 0, void* parent = nullptr,
                           Display* dpy = nullptr)
    {
        // Call once in a test: a second call would replace the pointer, and TearDown deletes only
        // the last session.
        session = new test::XhGivenSession(parent, type, meeting, &context, dpy);
        session->Enroll("server", "presenter", 0x22, 3, 0x99);
        // The conference's answers are played by hand in order: attached, enrolled with the
        // session channel, then the roster. The roster repeats the 0x99 given to Enroll.
        arm.sink->ApeAttachConfirm(0x51, 0, 5);
        ARMSessionResource resource = {1, "c_session_id", 1, kSessionChannel, 0};
        arm.sink->ApeEnrollConfirm(0x51, 0, 1, &resource);
        // Named locals, because the roster records point into their bytes until ApeRosterChanged
        // returns.
        const std::vector<uint8_t> server = UserRecord(1, kServer, "");
        const std::vector<uint8_t> viewer = UserRecord(8, kAttendee, "vic");
        const ARMApeRecord added[] = {{2, kServer, server.data(), uint32_t(server.size())},
                                      {3, kAttendee, viewer.data(), uint32_t(viewer.size())}};
        ARMApeRoster roster[] = {{0, 0x99, nullptr, 2, 0, added}};
        arm.sink->ApeRosterChanged(0x51, 3, 1, 0, 0, roster);
        EXPECT_NE(nullptr, session->GetEngine());
        EXPECT_EQ(kServer, session->GetArmClient()->GetServerId());
        // Flushed before the double is cleared, so packets left from connecting are not counted as
        // the test's own. g_events is not cleared here and still holds what connecting sent.
        session->FlushTShareBuffers();
        arm.sent.clear();
        arm.log.clear();
        return *session;
    }
    // A parent box in a top-level that is never shown.
    void* Parent()
    {
        // Kept for TearDown, where destroying the top-level takes the box with it.
        m_top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* box = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(m_top), box);
        return box;
    }
    GtkWidget* m_top = nullptr;
    PFN_XH_CREATE_SESSION_WINDOW m_factory = nullptr;
    // Needs the engine, so Connect comes before this and the Put helpers.
    tagTsAsce& Asce() { return session->GetEngine()->GetTsAsce(); }
    void PutP0(uint8_t n) { PutPacket(TShBeginSendDataP0, TShSendDataP0, TShEndSendDataP0, Asce(), n, {1, 2, 3}); }
    void PutMain(uint8_t n, std::vector<uint8_t> body = {7, 7})
    {
        PutPacket(TShBeginSendData, TShSendData, TShEndSendData, Asce(), n, body);
    }
    void PutEx(uint8_t n, const std::vector<uint8_t>& body)
    {
        PutPacket(TShBeginSendDataEx, TShSendDataEx, TShEndSendDataEx, Asce(), n, body);
    }
    std::vector<uint8_t> MainData()
    {
        // Null and zero give an empty vector if the call sets neither.
        uint8_t* data = nullptr;
        uint32_t size = 0;
        TShareGetBufferData(&Asce(), &data, &size);
        return std::vector<uint8_t>(data, data + size);
    }
    int Configs() const
    {
        // Counts whole log lines that match exactly, from the point where Connect cleared the log.
        return int(std::count(arm.log.begin(), arm.log.end(), std::string("config -212 4")));
    }

    // Members outlive TearDown, so the double, the dispatcher and the context still exist while
    // the session is being deleted.
    ArmDouble arm;
    // The conference manager's side the session is made with: the events
    // recorded, the double.
    ScopedEventDispatcher dispatcher{RecordEvent};
    XAsSessionContext context = {test::GetArmDouble, nullptr};
    CXHostSession* session = nullptr;
};

}  // namespace test
}  // namespace appshare
