// What the tests of the remote view's senders share: little-endian fields
// written one by one, PDUs in their current form, the player's reading of a
// recorded payload, and a live application whose remote view talks to a
// recording node controller with the local user presenting a document.
#pragma once

#include <gtest/gtest.h>

#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/playback/tests/RecordingArmController.h"
#include "docshare/viewer/DvApp.h"

#include <cstring>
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
inline std::vector<uint8_t> Pdu(uint8_t nType, const Le& body)
{
    Le h;
    h.u8(7).u8(16).u8(0).u8(nType).u32(uint32_t(16 + body.v.size())).u32(0).u32(0);
    return h.bytes(body.v).v;
}

class Sink : public IRVNPlaySink {
public:
    explicit Sink(IArmNodeController* pArm) : m_pArm(pArm) {}
    uint8_t AttachDocView(IRVNDocView& view) override
    {
        view.RVN_OnInitArm(m_pArm);
        return 1;
    }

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
inline Payload ReadPayload(const ArmMessage& m)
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
    CDvApp app{0};
    CPDDocument* doc = nullptr;
};

// The PDUs of that type among those sent.
inline std::vector<ArmMessage> SentOfType(const RecordingArmController& arm, uint8_t nType)
{
    std::vector<ArmMessage> out;
    for (const ArmMessage& m : arm.m_sent)
        if (m.aBytes.size() > 3 && m.aBytes[3] == nType)
            out.push_back(m);
    return out;
}

inline void Read(const ArmMessage& m, CPDNetworkPDU& pdu)
{
    std::vector<uint8_t> bytes = m.aBytes;
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    EXPECT_EQ(pdu.ReadFromArchive(ar), PD_PDU_OK);
}

} // namespace dvsenders

namespace dvsenders {

// Gives the document n new pages of that size in twips, each saved as the
// session's own (SenderPages.cpp, apart from the PDU classes).
void AddPages(CPDDocument& doc, int n, uint16_t nWidth, uint16_t nHeight);
// One more page holding an object of its own (a page with content).
bool AddContentPage(CPDDocument& doc, uint16_t nWidth, uint16_t nHeight);

} // namespace dvsenders
