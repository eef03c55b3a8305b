// The local user's changes as the conference and the recording receive them:
// each sender's bytes written out field by field here, the priority and
// destination it is queued with, and the recording payload that the player
// reads back; the recorded state of documents and pages; breakout sessions
// and sessions whose cipher fails.
#include <gtest/gtest.h>

#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/PDCrypto.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/playback/tests/RecordingArmController.h"
#include "docshare/viewer/DvApp.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dvsenders {

constexpr DWORD kDoc = 0x20000;
constexpr uint32_t kSession = 9;
constexpr uint32_t kServer = 4;
constexpr uint32_t kNone = 0xFFFFFFFF;

// Little-endian fields, written one by one.
struct Le {
    Le& u8(uint8_t v) { return put(v, 1); }
    Le& u16(uint16_t v) { return put(v, 2); }
    Le& u32(uint32_t v) { return put(v, 4); }
    Le& f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return put(v, 4);
    }
    Le& bytes(const std::vector<uint8_t>& b)
    {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    Le& put(uint32_t x, int n)
    {
        for (int i = 0; i < n; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> v;
};

// A PDU in its current form: version 7, header 16, application 0, type,
// total size, time 0, encryption flags 0, then the body.
std::vector<uint8_t> Pdu(uint8_t nType, const Le& body)
{
    Le h;
    h.u8(7).u8(16).u8(0).u8(nType).u32(uint32_t(16 + body.v.size())).u32(0).u32(0);
    return h.bytes(body.v).v;
}

class Sink : public IRVNPlaySink {
public:
    explicit Sink(IArmNodeController* pArm) : m_pArm(pArm) {}
    void AttachDocView(IRVNDocView& view) override { view.RVN_OnInitArm(m_pArm); }

private:
    IArmNodeController* m_pArm;
};

struct Payload {
    bool bRead = false;
    uint8_t nEvent = 0, nType = 0;
    uint32_t dwDoc = 0, dwPage = 0, nParam0 = 0, nParam1 = 0;
    std::string strToc;
    std::vector<uint8_t> aData;
};

// What the player reads of a recorded payload.
Payload ReadPayload(const ArmMessage& m)
{
    Payload p;
    std::vector<uint8_t> bytes = m.aBytes;
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CRVNPayLoad payload;
    p.bRead = payload.SerializeFrom(ar, static_cast<uint32_t>(bytes.size()));
    p.nEvent = payload.m_nEventType;
    p.nType = payload.m_nType;
    p.dwDoc = payload.m_nDocID;
    p.dwPage = payload.m_nPageID;
    p.nParam0 = payload.m_nParam0;
    p.nParam1 = payload.m_nParam1;
    p.strToc = payload.m_strToc;
    if (payload.m_oData.GetMem())
        p.aData.assign(payload.m_oData.GetMem(), payload.m_oData.GetMem() + payload.m_oData.GetSize());
    // What a read leaves unowned is the reader's to free.
    payload.m_oData.m_bOwn = 1;
    return p;
}

struct Senders : ::testing::Test {
    Senders() : sink(&arm) {}
    void SetUp() override
    {
        app.RVN2_Initialize(&sink);
        View().SetRvnPlayingMode(0);
        View().GetArmContext().SetChannelId(kSession);
        View().SetServerID(kServer);
        doc = app.CreateDocument(0, 1);
        ASSERT_NE(nullptr, doc);
        doc->SetDocID(kDoc);
        doc->SetTabTitle(L"Plan");
        doc->m_nCurPagePos = 2;
        View().SetMasterDoc(doc);
        app.m_pActiveDoc = doc;
        app.m_AppContext.m_bPresenter = 1;
    }
    void TearDown() override
    {
        CPDRvnRecord::SetMeetingSession(0);
        CPDCrypto::SetEnabled(false);
    }
    CDvRemoteViewImpl& View() { return static_cast<CDvRemoteViewImpl&>(*app.GetRemoteLink()); }
    void Record()
    {
        ASSERT_EQ(0, app.GetRemoteLink()->RvnDoCommand(0, 0, 0));
        ASSERT_TRUE(View().IsRecording());
    }
    std::vector<Payload> Recorded() const
    {
        std::vector<Payload> out;
        for (const ArmMessage& m : arm.m_recorded)
            out.push_back(ReadPayload(m));
        return out;
    }

    RecordingArmController arm;
    Sink sink;
    CDvApp app{0, &DvMakeRemoteView};
    CPDDocument* doc = nullptr;
};

// One row per sender: the bytes it queues, with what priority and where,
// and the payload the recording gets (event 0: none).
TEST_F(Senders, GoldenBytesPriorityChannelAndPayload)
{
    Record();
    CPDAnnotLine line;
    line.SetObjectID(41);
    line.SetNodeID(7);
    line.SetPDDocument(doc);
    CPDMemArchive lineAr;
    ASSERT_TRUE(line.SerializeToArchive(lineAr, 1));
    const std::vector<uint8_t> lineBytes(lineAr.GetBuffer(), lineAr.GetBuffer() + lineAr.Tell());
    const std::vector<uint8_t> title = {'P', 'l', 'a', 'n'};

    struct Row {
        const char* name;
        std::function<void(CDvRemoteViewImpl&)> act;
        int16_t nPriority;
        std::vector<uint8_t> bytes;
        // Behind the PDU, outside the size its header counts.
        std::vector<uint8_t> extra;
        uint8_t nEvent;
        uint32_t dwDoc, dwPage, nParam0, nParam1;
    };
    const Row rows[] = {
        {"clear pointers", [](CDvRemoteViewImpl& v) { v.OnClearAllPointers(0); }, 2,
         Pdu(7, Le().u8(4).u32(0).u32(kDoc).u32(0).u32(0)), {}, 12, kDoc, kNone, kNone, kNone},
        {"clear drawing", [](CDvRemoteViewImpl& v) { v.OnClearDrawing(3); }, 2,
         Pdu(4, Le().u8(3).u32(3).u32(kDoc).u32(0).u32(0).u32(0).u16(0)), {}, 7, kDoc, 3, kNone, kNone},
        {"laser shown", [](CDvRemoteViewImpl& v) { v.OnSendLaserPointer(100, 200, 1); }, 2,
         Pdu(22, Le().u8(1).u32(kDoc).u32(2).u32(100).u32(200).u32(0)), {}, 9, kDoc, 2, kNone, kNone},
        {"laser hidden", [](CDvRemoteViewImpl& v) { v.OnSendLaserPointer(100, 200, 0); }, 2,
         Pdu(22, Le().u8(3).u32(kDoc).u32(2).u32(kNone).u32(kNone).u32(0)), {}, 10, kDoc, 2, kNone, kNone},
        {"rotation", [](CDvRemoteViewImpl& v) { v.OnPageRotation(kDoc, 2, 90, 270); }, 2,
         Pdu(3, Le().u8(11).u32(2).u32(kDoc).u32(0).u32(0).u32(90).u16(0).u32(kNone).u32(kNone)), {}, 11, kDoc, 2, 90,
         270},
        {"free zoom", [this](CDvRemoteViewImpl& v) {
             app.SetFit(0);
             doc->SetDocZoomFactor(1.5);
             v.OnChangeCurrentZoom(2);
         },
         2, Pdu(5, Le().u8(8).u32(2).u32(kDoc).u32(0)), Le().u32(0).u32(0).f32(1.5f).v, 255, kNone, kNone, kNone,
         kNone},
        // A fit mode is sent as the zoom.
        {"zoom to fit", [this](CDvRemoteViewImpl& v) {
             app.SetFit(2);
             v.OnChangeCurrentZoom(2);
         },
         2, Pdu(5, Le().u8(8).u32(2).u32(kDoc).u32(0)), Le().u32(0).u32(0).f32(2.0f).v, 255, kNone, kNone, kNone, kNone},
        {"animation step", [](CDvRemoteViewImpl& v) {
             const tagPDAnimationEventPDU rec = {12, 2, kDoc, 5, 3, 12};
             v.OnAnimationAction(&rec);
         },
         2, Pdu(11, Le().u8(12).u32(2).u32(kDoc).u32(5).u32(3).u32(12)), {}, 14, kDoc, 2, kNone, kNone},
        {"annotation drawn", [&line](CDvRemoteViewImpl& v) {
             const tagNS_OBJCREATE rec = {2, 1, &line, kDoc};
             v.OnObjectCreate(&rec);
         },
         1, Pdu(4, Le().u8(1).u32(2).u32(kDoc).u32(41).u32(7).u32(0).u16(0)), lineBytes, 6, kDoc, 2, kNone, kNone},
        {"annotation erased", [&line](CDvRemoteViewImpl& v) {
             const tagNS_OBJDELETE rec = {2, &line, kDoc};
             v.OnObjectDelete(&rec);
         },
         2, Pdu(4, Le().u8(2).u32(2).u32(kDoc).u32(41).u32(7).u32(0).u16(0)), {}, 8, kDoc, 2, kNone, kNone},
        {"renamed", [](CDvRemoteViewImpl& v) { v.OnRenameDocument(kDoc); }, 2,
         Pdu(2, Le().u8(4).u32(kDoc).u32(4).u8(0).u16(0).u32(kNone).u32(kNone).u32(kNone)), title, 2, kDoc, kNone, kNone,
         kNone},
    };
    for (const Row& r : rows) {
        arm.Clear();
        r.act(View());
        std::vector<uint8_t> expected = r.bytes;
        expected.insert(expected.end(), r.extra.begin(), r.extra.end());
        ASSERT_EQ(arm.m_sent.size(), 1u) << r.name;
        EXPECT_EQ(arm.m_sent[0].aBytes, expected) << r.name;
        EXPECT_EQ(arm.m_sent[0].nPriority, r.nPriority) << r.name;
        EXPECT_EQ(arm.m_sent[0].dwChannel, kSession) << r.name;
        ASSERT_EQ(arm.m_recorded.size(), 1u) << r.name;
        EXPECT_EQ(arm.m_recorded[0].nPriority, r.nPriority) << r.name;
        const Payload p = ReadPayload(arm.m_recorded[0]);
        ASSERT_TRUE(p.bRead) << r.name;
        EXPECT_EQ(p.nEvent, r.nEvent) << r.name;
        EXPECT_EQ(p.nType, expected[3]) << r.name;
        EXPECT_EQ(p.dwDoc, r.dwDoc) << r.name;
        EXPECT_EQ(p.dwPage, r.dwPage) << r.name;
        EXPECT_EQ(p.nParam0, r.nParam0) << r.name;
        EXPECT_EQ(p.nParam1, r.nParam1) << r.name;
        EXPECT_EQ(p.aData, expected) << r.name;
    }
}

}  // namespace dvsenders
