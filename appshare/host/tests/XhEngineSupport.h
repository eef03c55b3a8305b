// Test support of the host engine: a host session that records what the
// engine tells it, the extension's packets written field by field, and a
// receiving protocol engine that decodes what the host engine queued.
#pragma once

#include <gtest/gtest.h>

#include "appshare/host/XhAsce.h"
#include "appshare/host/XhPixmap.h"
#include "appshare/host/tests/XhQuietSession.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "testing/CmAllocationCounter.h"

#include <string>
#include <vector>

namespace appshare {
namespace test {

using appshare_test::Call;
using appshare_test::Span;
using appshare_test::ViewerLog;

inline constexpr uint32_t kShare = 7;

// A host session that records what the engine tells it.
class SessionLog : public XhQuietSession {
public:
    SessionLog() : XhQuietSession(false, &appshare_test::HostHooks()) {}
    void OnCompatibleXRelayVersion() override { log.push_back("compatible"); }
    void OnIncompatibleXRelayVersion() override { log.push_back("incompatible"); }
    void DestroyMyself() override { log.push_back("destroy"); }
    int IsApplicationSharing() override { return sharing; }
    int IsOnCallSession() override { return onCall; }
    void SetXServerVersion(int major) override { log.push_back("server " + std::to_string(major)); }
    CXhWStream* GetXRelayOutputStream() override { return connected ? &out : nullptr; }
    void SetSharedUserID(uint32_t id) override { log.push_back("shared user " + std::to_string(id)); }
    void SetRemoteControlStatus(int s) override { log.push_back("control status " + std::to_string(s)); }
    void FlushTShareBuffers() override
    {
        ++flushes;
        flushedTo.push_back(requestAttendee);
    }
    void OnClientMask() override { log.push_back("client mask"); }
    void AckShareConnection(uint32_t id) override { log.push_back("ack connection " + std::to_string(id)); }
    int GetSharingApplicationNumber() override { return sharedApps; }
    void ClearCommunicationBuffer(int which) override { log.push_back("clear buffer " + std::to_string(which)); }
    void ClearTShareCacheIndication() override { log.push_back("caches cleared"); }
    void UserJoinIndication(uint32_t id) override { log.push_back("joined " + std::to_string(id)); }
    int IsRemoteAccessSession() override { return remoteAccess; }
    int HandleRemoteMouseButtonPress() override { return 1; }
    int GetMeetingType() override { return meetingType; }
    int GetSessionType() override { return sessionType; }
    int IsHandleAttendeeRemoteContrl() override { return handleRequests; }
    uint32_t GetCurrentRequestAttendeeId() override { return requestAttendee; }
    void SetCurrentRequestAttendeeId(uint32_t id) override { requestAttendee = id; }
    int IsAutoRemoteControl() override { return autoControl; }
    void StartAutoPromptMsg(uint32_t id) override { Log("auto prompt", id); }
    void OnUserRequestRemoteControl(CXhUser* user) override { Log("requests control", user->GetId()); }
    void OnUserTookRemoteControl(CXhUser* user) override { Log("took control", user->GetId()); }
    void AddCurrentRequestAnnoAttendeeId(uint32_t id) override { Log("waits for annotation", id); }
    void OnUserRequestAnnoRemoteControl(CXhUser* user) override { Log("requests annotation", user->GetId()); }
    void DisableAnnoRemoteCtrl(uint32_t id) override { Log("annotation disabled", id); }
    int OnAnnoMode(int status) override
    {
        Log("annotation mode", uint32_t(status));
        return 0;
    }
    void ShareControlWithUser(uint32_t id) override { Log("session grants", id); }
    uint32_t GetAllowShareUser() override { return allowNode; }
    void SetAllowShareUser(uint32_t node) override
    {
        allowNode = node;
        Log("allowed node", node);
    }
    // Node ids are the user ids plus 1000.
    uint32_t GetNodeIdByUserId(uint32_t id) override { return id + 1000; }
    int GetRemoteControlPrivilege(uint32_t privilege) override { return int(privilege & privilegeMask); }
    void HilightAnnotation(uint32_t shareID, const TSPen& pen, uint16_t count, const TSPoint16*) override
    {
        log.push_back("highlight " + std::to_string(shareID) + " width " + std::to_string(pen.width) + " points " +
                      std::to_string(count));
    }
    void ShareConnection(uint32_t id) override { Log("share client", id); }
    void UnshareConnection(uint32_t id) override { Log("unshare client", id); }
    void ChangeColorMode(uint32_t mode) override { Log("colour mode", mode); }
    void SetRemotePointerPos(int x, int y) override { pointer.push_back({x, y}); }
    int GetShareMethod() override { return shareMethod; }
    void GetWholeScrSmpImage() override { log.push_back("whole sample"); }
    tagXvPalette* Get256ColorPalette() override { return palette; }

    void Log(const char* what, uint32_t id) { log.push_back(std::string(what) + " " + std::to_string(id)); }

    std::vector<std::string> log;
    // The addressee of the priority-0 packets at each flush (0 everybody).
    std::vector<uint32_t> flushedTo;
    std::vector<std::pair<int, int>> pointer;
    uint32_t requestAttendee = 0;
    int meetingType = 0;
    int sessionType = 7;
    int handleRequests = 0;
    int autoControl = 0;
    uint32_t allowNode = 0;
    uint32_t privilegeMask = 4;
    int shareMethod = 1;
    tagXvPalette* palette = nullptr;
    int sharing = 1;
    int onCall = 0;
    int flushes = 0;
    int sharedApps = 1;
    int remoteAccess = 0;
    bool connected = true;
    CXhWStream out{64};
};

// A packet of the extension: size, type, then the body's fields.
class Pdu {
public:
    explicit Pdu(uint16_t type) : m_type(type) {}
    Pdu& u16(uint16_t v)
    {
        m_body.push_back(uint8_t(v));
        m_body.push_back(uint8_t(v >> 8));
        return *this;
    }
    Pdu& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Pdu& u8(uint8_t v)
    {
        m_body.push_back(v);
        return *this;
    }
    Pdu& zeros(size_t n)
    {
        m_body.insert(m_body.end(), n, 0);
        return *this;
    }
    Pdu& box(int x1, int y1, int x2, int y2)
    {
        return u16(uint16_t(x1)).u16(uint16_t(y1)).u16(uint16_t(x2)).u16(uint16_t(y2));
    }
    // A region record: its box count, then the boxes.
    Pdu& region(std::initializer_list<XRelayBox> boxes)
    {
        u32(uint32_t(boxes.size()));
        for (const XRelayBox& b : boxes)
            box(b.x1, b.y1, b.x2, b.y2);
        return *this;
    }
    // The drawable's visual record; the host reads its depth.
    Pdu& visual(int16_t nplanes = 24) { return zeros(10).u16(uint16_t(nplanes)).zeros(24); }
    Pdu& bytes(const std::vector<uint8_t>& b)
    {
        m_body.insert(m_body.end(), b.begin(), b.end());
        return *this;
    }
    // A pixmap record, its cache number and its pixel data.
    Pdu& pixmap(uint16_t w, uint16_t h, uint8_t depth, uint8_t bpp, int32_t bpl, int32_t cacheNo,
                const std::vector<uint8_t>& data)
    {
        u32(0x600001).u16(w).u16(h).u8(depth).u8(bpp).u16(0).u32(uint32_t(bpl)).u32(uint32_t(cacheNo));
        return bytes(data);
    }
    // A fill GC record.
    Pdu& gcPattern(uint8_t rop, uint8_t fillStyle, int16_t xOrg, int16_t yOrg, TSColorRGB fg, TSColorRGB bg,
                   uint8_t fillRule = 0, uint8_t arcMode = 0)
    {
        u8(rop).u8(fillStyle).u8(fillRule).u8(arcMode).u32(0xFFFFFFFF).u16(uint16_t(xOrg)).u16(uint16_t(yOrg));
        u32(0).u32(0).u8(fg.red).u8(fg.green).u8(fg.blue).u8(0).u8(bg.red).u8(bg.green).u8(bg.blue).u8(0);
        return *this;
    }
    // A line GC record and its dash lengths.
    Pdu& gcLine(uint8_t rop, uint8_t lineStyle, uint32_t planeMask, uint16_t lineWidth, TSColorRGB fg, TSColorRGB bg,
                uint16_t dashOffset = 0, std::vector<uint8_t> dashes = {})
    {
        u8(rop).u8(lineStyle).u8(0).u8(0).u32(planeMask).u16(lineWidth).u8(0).u8(0).u32(0).u32(0);
        u8(fg.red).u8(fg.green).u8(fg.blue).u8(0).u8(bg.red).u8(bg.green).u8(bg.blue).u8(0);
        u16(dashOffset).u16(uint16_t(dashes.size()));
        for (uint8_t d : dashes)
            u8(d);
        return *this;
    }
    std::vector<uint8_t> get() const
    {
        const uint32_t size = uint32_t(6 + m_body.size());
        std::vector<uint8_t> b = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                                  uint8_t(m_type), uint8_t(m_type >> 8)};
        b.insert(b.end(), m_body.begin(), m_body.end());
        return b;
    }

private:
    uint16_t m_type;
    std::vector<uint8_t> m_body;
};

// What a receiving engine decodes from everything the host engine queued,
// the queues emptied. The receiver keeps the caches the orders refer to, so
// one receiver serves one host engine.
inline std::vector<std::string> Received(CXhAsce& engine, appshare_test::Viewer& viewer)
{
    ViewerLog().clear();
    for (const appshare_test::SentBlock& block : appshare_test::TakeBlocks(engine.GetTsAsce()))
        viewer.Receive(block.data, block.option);
    return ViewerLog();
}

inline std::string Command(int command, int p1, uint32_t p2)
{
    return Call("controlcommand", kShare, command, p1, p2);
}

// A server of 32-bit scanline pads, least significant byte first, in the
// given bit order, with empty pixmap caches.
inline void UseServerFormat(int bitOrder)
{
    XhServerImageFormat format;
    format.bitmapScanlinePad = 32;
    format.bitmapBitOrder = bitOrder;
    XhSetServerImageFormat(format);
    XhInitPixmapCache();
}

// What an attendee's protocol engine sends, received by the host engine.
inline void Deliver(appshare_test::Owner& attendee, CXhAsce& host)
{
    for (const appshare_test::SentBlock& block : appshare_test::TakeBlocks(attendee.asce))
        TShRcvConnectDataCallBack(&host.GetTsAsce(), block.data.data(), int32_t(block.data.size()),
                                  block.option.empty() ? nullptr : block.option.data(), int32_t(block.option.size()));
}

// Attendees (named "A") join the host engine.
inline void Join(CXhAsce& host, std::initializer_list<appshare_test::Owner*> attendees)
{
    for (appshare_test::Owner* a : attendees) {
        a->KnowPeer(kShare);
        const uint8_t name[] = {'A'};
        TSAPI_AsceJoin(&a->asce, 2, 1, name, 0, nullptr);
        Deliver(*a, host);
    }
}

// An engine past the version check with the drawing gate open.
class OpenEngine {
public:
    OpenEngine()
    {
        EXPECT_EQ(0, engine.Initialize(nullptr, kShare, "presenter"));
        const std::vector<uint8_t> version = Pdu(kXrVersion).u16(kXRelayMajorVersion).u16(0).u32(0).get();
        engine.HandleXRelayPdu(version.data(), int(version.size()), 3);
        engine.SetSyncCache(1);
        Orders();
    }
    std::vector<std::string> Orders() { return Received(engine, viewer); }
    int Feed(const Pdu& pdu)
    {
        const std::vector<uint8_t> bytes = pdu.get();
        return engine.HandleXRelayPdu(bytes.data(), int(bytes.size()), 3);
    }
    SessionLog session;
    CXhAsce engine{&session};
    appshare_test::Viewer viewer{kShare};
};

// The orders of one packet fed again and again, each time with the next of
// its allocations failing (the first run fails the first), until one runs
// with all it asked for; nothing may be thrown. A first run with all the
// memory it wants fills the protocol's caches.
inline std::vector<std::vector<std::string>> OrdersWithEachAllocationFailing(OpenEngine& open, const Pdu& pdu)
{
    const std::vector<uint8_t> bytes = pdu.get();
    open.engine.HandleXRelayPdu(bytes.data(), int(bytes.size()), 3);
    std::vector<std::vector<std::string>> runs{open.Orders()};
    for (int64_t k = 0;; ++k) {
        const CmFailingRun run = CmCallWithOneAllocationFailingAfter(
            k, [&] { open.engine.HandleXRelayPdu(bytes.data(), int(bytes.size()), 3); });
        EXPECT_FALSE(run.bThrown) << "allocation " << k;
        runs.push_back(open.Orders());
        if (!run.bFailed || run.bThrown)
            return runs;
    }
}

}  // namespace test
}  // namespace appshare
