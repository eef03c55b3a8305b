// The local user's changes as the conference and the recording receive them:
// each sender's bytes written out field by field here, the priority and
// destination it is queued with, and the recording payload that the player
// reads back; the recorded state of documents and pages; breakout sessions
// and sessions whose cipher fails.
#include <gtest/gtest.h>

#include "docshare/model/PDWbPage.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/playback/tests/CryptoModuleProbe.h"
#include "docshare/playback/tests/RecordingArmController.h"
#include "docshare/playback/tests/SendersFixture.h"
#include "docshare/playback/DvSendPdu.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvWbView.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dvsenders {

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
             // The current page's zoom, not the document's.
             app.SetFit(0);
             doc->SetDocZoomFactor(3.0);
             doc->GetCurrentPageZoomContext(doc->m_nCurPagePos)->m_zoomFactor = 1.5f;
             CPDWbPage page(doc);
             page.SetPageNo(2);
             v.OnChangeCurrentZoom(&page);
         },
         2, Pdu(5, Le().u8(8).u32(2).u32(kDoc).u32(0)), Le().u32(0).u32(0).f32(1.5f).v, 255, kNone, kNone, kNone,
         kNone},
        // A fit mode is sent as the zoom.
        {"zoom to fit", [this](CDvRemoteViewImpl& v) {
             app.SetFit(2);
             CPDWbPage page(doc);
             page.SetPageNo(2);
             v.OnChangeCurrentZoom(&page);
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


// The recording flag a document switch and an auto-advance carry, by what
// the recording holds: the whole document (8194), a document another node
// opened (0, and every node told the recording holds it: 4354), the current
// page only (770), not the presenter (0), not recording (left as it is).
TEST_F(Senders, RecordingFlagsOfSwitchAndAdvance)
{
    struct Case {
        const char* name;
        bool bRecording;
        int bPresenter;
        uint8_t bOpenedByMe;
        uint32_t nMode;
        uint16_t nFlag;
        bool bToldAll;
    } cases[] = {
        {"whole document", true, 1, 1, 17, 8194, false},
        {"opened elsewhere", true, 1, 0, 17, 0, true},
        {"current page only", true, 1, 1, 16, 770, false},
        {"not presenting", true, 0, 1, 17, 0, false},
        {"not recording", false, 1, 1, 17, 0, false},
    };
    for (const Case& c : cases) {
        if (c.bRecording)
            Record();
        else
            app.GetRemoteLink()->RvnDoCommand(1, 0, 0);
        View().GetRecorder().m_eRecordMode = c.nMode;
        app.m_AppContext.m_bPresenter = c.bPresenter;
        doc->m_bOpenedByMe = c.bOpenedByMe;
        doc->RvnSetDocRecordedFlag(false);
        // The viewing parameter names where a switch goes; the server's
        // channel is the server node.
        View().SetViewingParam(DV_NO_SERVER_ID);
        arm.Clear();
        View().OnSwitchDocument(kDoc, 1);
        std::vector<ArmMessage> docs = SentOfType(arm, PD_PDU_TYPE_DOCUMENT);
        ASSERT_EQ(docs.size(), 1u) << c.name;
        EXPECT_EQ(docs[0].dwChannel, kServer) << c.name;
        CPDDocumentPDU pdu;
        Read(docs[0], pdu);
        EXPECT_EQ(pdu.GetAction(), 3) << c.name;
        EXPECT_EQ(pdu.GetRVNFlag(), c.nFlag) << c.name;
        std::vector<ArmMessage> infos = SentOfType(arm, PD_PDU_TYPE_RVNINFO);
        EXPECT_EQ(infos.size(), c.bToldAll ? 1u : 0u) << c.name;
        if (c.bToldAll) {
            CPDRvnInfo info;
            Read(infos[0], info);
            EXPECT_EQ(info.GetPDRvnInfoStru().nFlag, 4354u) << c.name;
        }
        if (c.nFlag == 8194 || c.nFlag == 770) {
            EXPECT_EQ(pdu.GetRVNCurPageID(), 2u) << c.name;
        }
        // The switch itself is recorded as a document switch to this
        // document by the presenter only.
        bool bSwitch = false;
        for (const Payload& p : Recorded())
            bSwitch = bSwitch || (p.nEvent == 20 && p.dwDoc == kDoc);
        EXPECT_EQ(bSwitch, c.bRecording && c.bPresenter) << c.name;

        if (!c.bPresenter)
            continue;
        arm.Clear();
        View().OnAdvancePage({1, 30, 7, kDoc});
        std::vector<ArmMessage> adv = SentOfType(arm, PD_PDU_TYPE_ADVANCEPAGE);
        ASSERT_EQ(adv.size(), 1u) << c.name;
        EXPECT_EQ(adv[0].dwChannel, kSession) << c.name;
        const uint16_t nAdvance = !c.bRecording ? 0 : (c.bOpenedByMe ? 8194 : 0);
        CPDAdvancePagePDU advance;
        Read(adv[0], advance);
        EXPECT_EQ(advance.GetRVNFlag(), nAdvance) << c.name;
    }
}

// A new document is announced with its header and title (flag 258), then
// recorded; an agenda document of an id with zero low bits goes to the node
// that is the server when it is announced, though the server changes before
// the announcement leaves the queue.
TEST_F(Senders, NewDocumentAnnouncedAndRecorded)
{
    Record();
    struct Case {
        DWORD dwID;
        bool bAgenda;
        uint32_t dwChannel;
        const char* toc;
        const wchar_t* title;
    } cases[] = {{0x30000, true, kServer, "Agenda:Plan", L"Plan"},
                 {0x30001, true, kSession, "Plan", L"Plan"},
                 {0x40000, false, kSession, "Plan", L"Plan"},
                 // Without a title the document is named by its kind.
                 {0x50000, true, kServer, "Agenda:Document", L""},
                 {0x60001, false, kSession, "Document", L""}};
    for (const Case& c : cases) {
        CPDDocument* pDoc = app.CreateDocument(0, 1);
        ASSERT_NE(nullptr, pDoc);
        pDoc->SetDocID(c.dwID);
        pDoc->SetTabTitle(c.title);
        pDoc->GetDocManager().SetAgendaDoc(c.bAgenda ? 1 : 0);
        arm.Clear();
        View().OnNewDocument(c.dwID);
        ASSERT_EQ(arm.m_sent.size(), 1u) << c.dwID;
        EXPECT_EQ(arm.m_sent[0].dwChannel, c.dwChannel) << c.dwID;
        CPDDocumentPDU pdu;
        Read(arm.m_sent[0], pdu);
        EXPECT_EQ(pdu.GetAction(), 1) << c.dwID;
        EXPECT_EQ(pdu.GetRVNFlag(), 258) << c.dwID;
        std::vector<Payload> rec = Recorded();
        ASSERT_EQ(rec.size(), 1u) << c.dwID;
        EXPECT_LT(arm.m_sent[0].nSeq, arm.m_recorded[0].nSeq) << c.dwID;
        EXPECT_EQ(rec[0].nType, PD_PDU_TYPE_DOCUMENT) << c.dwID;
        // A presentation (application type 1).
        EXPECT_EQ(rec[0].nEvent, 17) << c.dwID;
        EXPECT_EQ(rec[0].strToc, c.toc) << c.dwID;
        EXPECT_TRUE(pDoc->RvnIsDocHeaderRecorded()) << c.dwID;
        // Recorded once only.
        arm.Clear();
        View().OnNewDocument(c.dwID);
        EXPECT_TRUE(arm.m_recorded.empty()) << c.dwID;
    }

    // The controller refuses the announcement; the server changes; the next
    // pass sends it to the server it was meant for.
    CPDDocument* pDoc = app.CreateDocument(0, 1);
    ASSERT_NE(nullptr, pDoc);
    pDoc->SetDocID(0x70000);
    pDoc->GetDocManager().SetAgendaDoc(1);
    arm.m_nSendAnswer = 1;
    View().OnNewDocument(0x70000);
    arm.m_nSendAnswer = 0;
    View().SetServerID(kServer + 5);
    arm.Clear();
    View().Crack(0);
    ASSERT_FALSE(arm.m_sent.empty());
    EXPECT_EQ(arm.m_sent[0].dwChannel, kServer);
    View().SetServerID(kServer);
}

// Course materials: one shared from the course list carries the creation
// time the others know it by; one opened in place of a download is not
// announced again. A panelist's document says so in the parameter's low
// byte and keeps the mark.
TEST_F(Senders, CourseMaterialsAndPanelistsAnnounced)
{
    struct Case {
        const char* name;
        uint32_t dwCourse;
        uint8_t bPanelist;
        bool bSent, bMarker;
    } const cases[] = {
        {"a shared document", 0, 0, true, false},
        {"a course material shared", 0x2, 0, true, true},
        {"a course material in place of a download", 0x4, 0, false, false},
        {"a panelist's", 0, 1, true, false},
    };
    DWORD dwID = 0x50000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        ASSERT_NE(nullptr, pDoc);
        pDoc->SetDocID(++dwID);
        ASSERT_TRUE(pDoc->NewDocumentHeader());
        pDoc->m_dwCourseMaterial = c.dwCourse;
        app.m_bPanelist = c.bPanelist;
        app.m_bPresenter = 0;
        arm.Clear();
        View().OnNewDocument(dwID);
        ASSERT_EQ(arm.m_sent.size(), c.bSent ? 1u : 0u);
        if (!c.bSent)
            continue;
        std::vector<uint8_t> bytes = arm.m_sent[0].aBytes;
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        CPDDocumentPDU pdu;
        ASSERT_EQ(pdu.ReadFromArchive(ar), PD_PDU_OK);
        EXPECT_EQ(pdu.GetParam() & 0xFF, c.bPanelist);
        EXPECT_EQ(pDoc->m_bOpenedByPanelist, c.bPanelist);
        CPDDocumentHeader header;
        ASSERT_TRUE(header.ReadDocHeaderFromArchive(ar));
        const tagPDTime& t = header.GetTimeCreate();
        const bool bMarker = t.Second == 12 && t.Minute == 34 && t.Hour == 56 && t.Day == 78 && t.Month == 12 &&
                             t.Year == 3456;
        EXPECT_EQ(bMarker, c.bMarker);
    }

    // A recorded document's parameter carries its application type alone,
    // and recording it marks nothing, a panelist's as any other.
    Record();
    app.m_bPanelist = 1;
    CPDDocument* pDoc = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pDoc);
    pDoc->SetDocID(++dwID);
    ASSERT_TRUE(pDoc->NewDocumentHeader());
    pDoc->OnSetAppType(1);
    arm.Clear();
    EXPECT_EQ(1, View().RVN2OnNewDocument(pDoc, 1));
    ASSERT_EQ(arm.m_recorded.size(), 1u);
    const std::vector<Payload> recorded = Recorded();
    std::vector<uint8_t> bytes = recorded[0].aData;
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDDocumentPDU pdu;
    ASSERT_EQ(pdu.ReadFromArchive(ar), PD_PDU_OK);
    EXPECT_EQ(pdu.GetParam(), 1u << 30);
    EXPECT_EQ(pDoc->m_bOpenedByPanelist, 0);
    app.m_bPanelist = 0;
}

namespace {

bool InTrace(const std::string& trace, const std::string& line)
{
    return trace.find(OXTestHex(line.data(), line.size())) != std::string::npos;
}

}  // namespace

// Nothing is recorded in a breakout session: a start runs but writes no
// start state, and one that runs when the session becomes one records
// nothing more. The conference still gets the change.
TEST_F(Senders, NothingRecordedInABreakoutSession)
{
    CPDRvnRecord::SetMeetingSession(DV_MEETING_SESSION_BREAKOUT);
    app.GetRemoteLink()->RvnDoCommand(0, 0, 0);
    EXPECT_TRUE(View().IsRecording());
    EXPECT_TRUE(arm.m_recorded.empty());
    EXPECT_TRUE(SentOfType(arm, PD_PDU_TYPE_RVNINFO).empty());
    EXPECT_FALSE(View().GetRecorder().OnStartRecord(0, &View(), &app));
    app.GetRemoteLink()->RvnDoCommand(1, 0, 0);
    CPDRvnRecord::SetMeetingSession(0);
    Record();
    CPDRvnRecord::SetMeetingSession(DV_MEETING_SESSION_BREAKOUT);
    arm.Clear();
    View().OnClearDrawing(1);
    EXPECT_EQ(arm.m_sent.size(), 1u);
    EXPECT_TRUE(arm.m_recorded.empty());
}

// Playing mode is only a flag for the recorder: a running recording goes
// on, a start starts, and each payload is still offered to the node
// controller after the playing-mode line (a player's controller ignores it).
TEST_F(Senders, RecordingGoesOnInPlayingMode)
{
    Record();
    View().SetRvnPlayingMode(1);
    EXPECT_TRUE(View().IsRecording());
    EXPECT_EQ(View().GetRecorder().m_pRemoteView, &View());
    app.GetRemoteLink()->RvnDoCommand(1, 0, 0);
    EXPECT_FALSE(View().IsRecording());
    EXPECT_EQ(0, app.GetRemoteLink()->RvnDoCommand(0, 0, 0));
    EXPECT_TRUE(View().IsRecording());
    arm.Clear();
    View().OnClearDrawing(1);
    EXPECT_TRUE(arm.m_sent.empty());
    EXPECT_EQ(arm.m_recorded.size(), 1u);
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), "(Rvn2) CPDRvnRecord::SendPdu-- error m_bRvnPlayingMode is true\n"));
}

// A session that enciphers but whose cipher fails: the laser pointer, an
// annotation and an auto-advance are neither sent nor recorded, not even in
// the clear.
TEST_F(Senders, BodyThatFailsToEncipherIsNeitherSentNorRecorded)
{
    Record();
    ASSERT_EQ(nullptr, app.m_pSessionKey);
    CPDCrypto::SetEnabled(true);
    CPDAnnotLine line;
    line.SetObjectID(41);
    line.SetPDDocument(doc);
    const tagNS_OBJCREATE rec = {2, 2, &line, kDoc};
    const std::function<void()> acts[] = {
        [this] { View().OnSendLaserPointer(1, 2, 1); },
        [this, &rec] { View().OnObjectCreate(&rec); },
        [this] { View().OnAdvancePage({1, 30, 7, kDoc}); },
    };
    for (const auto& act : acts) {
        arm.Clear();
        act();
        EXPECT_TRUE(SentOfType(arm, PD_PDU_TYPE_LASERPOINTER).empty());
        EXPECT_TRUE(SentOfType(arm, PD_PDU_TYPE_ANNOTATION).empty());
        EXPECT_TRUE(SentOfType(arm, PD_PDU_TYPE_ADVANCEPAGE).empty());
        for (const Payload& p : Recorded())
            EXPECT_TRUE(p.nType != PD_PDU_TYPE_LASERPOINTER && p.nType != PD_PDU_TYPE_ANNOTATION &&
                        p.nType != PD_PDU_TYPE_ADVANCEPAGE);
    }
}

// The cipher enciphers with the application's own key material, as the
// key actions leave it, and with none once the application is gone.
TEST_F(Senders, TheCipherUsesTheApplicationsKey)
{
    // A module that cannot be loaded, and an enciphered body that does not
    // open without one, are said by their answers alone, not in the trace.
    EXPECT_EQ(LoadCryptoEngineFrom("/nonexistent/librivirova_jni.so"), nullptr);
    std::vector<uint8_t> enciphered = {7, 16, 0, PD_PDU_TYPE_VIEW, 36, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    enciphered.resize(36, 0xA5);
    CPDMemArchive arEnciphered(enciphered.data(), DWORD(enciphered.size()), 0);
    CPDViewingPDU unread;
    EXPECT_EQ(unread.ReadFromArchive(arEnciphered), PD_PDU_NOT_DECIPHERED);
    const std::string trace = PDTestModuleTrace();
    EXPECT_FALSE(InTrace(trace, "LoadCryptoEngine"));
    EXPECT_FALSE(InTrace(trace, "DecryptPduDataFromArchive"));

    ASSERT_TRUE(LoadCryptoEngineFrom(PROBE_MODULE_PATH));
    ASSERT_GE(LastProbeCall().nCalls, 0);
    auto keyLength = [] { return LastProbeCall().nKeyLength; };
    unsigned char data[3] = {1, 2, 3};
    unsigned char* pOut = nullptr;
    DWORD nOut = 0;
    struct Step {
        const char* name;
        std::function<void()> act;
        bool bEnciphered;
        int nKey;
    } const steps[] = {
        {"no key yet", [] {}, false, 0},
        {"a key of 24 bytes", [this] { ASSERT_TRUE(app.SetSessionKey(std::vector<uint8_t>(24, 7).data(), 24)); },
         true, 24},
        {"with the vector", [this] {
             ASSERT_TRUE(app.SetIVec(std::vector<uint8_t>(16, 9).data(), 16));
             app.m_bNewCrypto = 1;
         },
         true, 24},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        st.act();
        EXPECT_EQ(CPDCrypto::EncryptData(data, 3, pOut, nOut), st.bEnciphered);
        if (pOut)
            CPDCrypto::FreeData(pOut);
        pOut = nullptr;
        EXPECT_EQ(keyLength(), st.nKey);
    }
    {
        CDvApp other{0};
    }
    EXPECT_FALSE(CPDCrypto::EncryptData(data, 3, pOut, nOut)) << "the application that went took its keys";
    EXPECT_EQ(keyLength(), 0);
    FreeCryptoEngine();
}

// Rotations while the recording is paused wait in the cache: one item per
// page, keeping the degree from before the first of them.
TEST_F(Senders, PausedRotationsKeepTheFirstPreviousDegree)
{
    app.GetRemoteLink()->RvnDoCommand(2, 0, 0);
    View().OnPageRotation(kDoc, 2, 90, 0);
    View().OnPageRotation(kDoc, 3, 180, 0);
    View().OnPageRotation(kDoc, 2, 180, 90);
    const std::vector<tagPDCachedPDUItem>& cache = View().GetCachedPDUs();
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].nPageID, 3);
    EXPECT_EQ(cache[1].nPageID, 2);
    EXPECT_EQ(cache[1].nParam, 180);
    EXPECT_EQ(cache[1].nPrevParam, 0);
    EXPECT_EQ(cache[1].nAction, 11);
    EXPECT_TRUE(arm.m_recorded.empty());
}

// The annotations of a recorded page: one payload (event 5) while it fits
// 16000 bytes, else one payload per object (event 6).
TEST_F(Senders, AnnotationPageOverTheLimitIsRecordedObjectByObject)
{
    struct Case {
        int nLines;
        size_t nPagePayloads, nObjectPayloads;
    } cases[] = {{3, 1, 0}, {1500, 0, 1500}};
    for (const Case& c : cases) {
        // Not the active document, which the recording's start writes.
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        ASSERT_NE(nullptr, pDoc);
        const DWORD dwID = 0x50000 + DWORD(c.nLines);
        pDoc->SetDocID(dwID);
        // A blank page announced by the session: its header only.
        auto* pItem = new tagPDPageOffsetItem;
        pItem->nPageNo = 0;
        pItem->dwPageOffset = -1;
        pItem->pPageHeader = new CPDWbPageHeader;
        pItem->pPageHeader->SetLocalObjectOffset(-1);
        pDoc->AddPageOffsetItem(pItem);
        pDoc->SetPageCount(1);
        CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(0);
        if (!pPage) {
            pPage = new CPDAnnotationPage(pDoc, 0);
            ASSERT_TRUE(pDoc->AddAnnotationPage(pPage));
        }
        for (int i = 0; i < c.nLines; ++i) {
            auto* pLine = new CPDAnnotLine;
            pLine->SetObjectID(DWORD(100 + i));
            pLine->SetPDDocument(pDoc);
            ASSERT_NE(0u, pPage->AddAnnotationObject(pLine));
        }
        Record();
        arm.Clear();
        EXPECT_EQ(1, View().RVN2OnNewPage(pDoc, 0, 1));
        size_t nPage = 0, nObjects = 0, nPageNew = 0;
        for (const Payload& p : Recorded()) {
            nPage += p.nEvent == 5;
            nObjects += p.nEvent == 6;
            if (p.nEvent == 21) {
                ++nPageNew;
                CPDPagePDU page;
                Read(ArmMessage{0, 0, p.aData}, page);
                EXPECT_EQ(page.GetAction(), 2) << "a blank page";
            }
        }
        EXPECT_EQ(nPageNew, 1u) << c.nLines;
        EXPECT_EQ(nPage, c.nPagePayloads) << c.nLines;
        EXPECT_EQ(nObjects, c.nObjectPayloads) << c.nLines;
        // The recording's debug texts (page, annotation page, objects) go
        // to the debug log, not to the trace.
        EXPECT_FALSE(InTrace(PDTestModuleTrace(), "CDvRemoteView::RVN2")) << c.nLines;
        // A page is recorded once.
        arm.Clear();
        EXPECT_EQ(1, View().RVN2OnNewPage(pDoc, 0, 1));
        EXPECT_TRUE(arm.m_recorded.empty());
    }
}

// What the recording of a document and of a page answer: 0 for no document
// and, for a page, while not recording or without a header; 1 otherwise,
// also for a document while not recording.
TEST_F(Senders, RecordingOfDocumentAndPageAnswers)
{
    EXPECT_EQ(0, View().RVN2OnNewDocument(nullptr, 1));
    EXPECT_EQ(0, View().RVN2OnNewPage(nullptr, 0, 1));
    EXPECT_EQ(1, View().RVN2OnNewDocument(doc, 1));
    EXPECT_EQ(0, View().RVN2OnNewPage(doc, 0, 1));
    EXPECT_TRUE(arm.m_recorded.empty());
    Record();
    CPDDocument* pDoc = app.CreateDocument(0, 1);
    ASSERT_NE(nullptr, pDoc);
    pDoc->SetDocID(0x60000);
    pDoc->SetPageCount(1);
    arm.Clear();
    EXPECT_EQ(1, View().RVN2OnNewDocument(pDoc, 1));
    EXPECT_EQ(1u, arm.m_recorded.size());
    EXPECT_EQ(0, View().RVN2OnNewPage(pDoc, 0, 1)) << "a page without a header";
    EXPECT_EQ(1u, arm.m_recorded.size());

    // A document without a header: a PDU the player could not read, so
    // nothing is recorded, and the answer is still 1.
    CPDDocument* pBare = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pBare);
    pBare->SetDocID(0x61000);
    pBare->SetPDDocumentHeader(nullptr);
    arm.Clear();
    EXPECT_EQ(1, View().RVN2OnNewDocument(pBare, 1));
    EXPECT_TRUE(arm.m_recorded.empty());
}

// A page or viewport notice that comes without its record sends and records
// nothing.
TEST_F(Senders, NoticesWithoutTheirRecordDoNothing)
{
    Record();
    const struct {
        const char* name;
        void (CDvRemoteViewImpl::*notice)(long);
    } kNotices[] = {
        {"page changed back", &CDvRemoteViewImpl::OnChangeCurrentPageBack},
        {"new page", &CDvRemoteViewImpl::OnNewPage},
        {"viewport", &CDvRemoteViewImpl::OnSyncViewport},
        {"viewport asked for", &CDvRemoteViewImpl::OnNeedSyncViewport},
    };
    for (const auto& n : kNotices) {
        SCOPED_TRACE(n.name);
        arm.Clear();
        (View().*n.notice)(0);
        EXPECT_TRUE(arm.m_sent.empty());
        EXPECT_TRUE(arm.m_recorded.empty());
    }
}

// A PDU object queued without a channel goes to the session's: the 0x0100
// prefix, its type, then the PDU.
TEST_F(Senders, PduObjectToTheSessionChannel)
{
    CPDViewingPDU pdu;
    pdu.SetAction(PD_VIEWPDU_ACTION_FITPAGE);
    arm.Clear();
    EXPECT_EQ(1, View().SendPdu(&pdu, 1));
    ASSERT_EQ(arm.m_sent.size(), 1u);
    EXPECT_EQ(arm.m_sent[0].dwChannel, kSession);
    EXPECT_EQ(arm.m_sent[0].nPriority, 1);
    ASSERT_GE(arm.m_sent[0].aBytes.size(), 4u);
    EXPECT_EQ(arm.m_sent[0].aBytes[0], 0x00);
    EXPECT_EQ(arm.m_sent[0].aBytes[1], 0x01);
    EXPECT_EQ(arm.m_sent[0].aBytes[2], PD_PDU_TYPE_VIEW);
    // A PDU object that is not there: nothing queued.
    arm.Clear();
    EXPECT_EQ(1, View().SendPdu(static_cast<CPDNetworkPDU*>(nullptr), 1));
    EXPECT_TRUE(arm.m_sent.empty());
}

// Dropping what the controller still holds of a priority: a send of no
// bytes and length 0xFFFFFFFF on the session channel, only while connected.
TEST_F(Senders, ClearCommStackQueuedDataWhileConnected)
{
    arm.Clear();
    View().ClearCommStackQueuedData(2);
    ASSERT_EQ(arm.m_sent.size(), 1u);
    EXPECT_EQ(arm.m_sent[0].dwChannel, kSession);
    EXPECT_EQ(arm.m_sent[0].nPriority, 2);
    EXPECT_EQ(arm.m_sent[0].nSize, 0xFFFFFFFFu);
    EXPECT_TRUE(arm.m_sent[0].aBytes.empty());
    View().SetConnectionStatus(0);
    arm.Clear();
    View().ClearCommStackQueuedData(2);
    EXPECT_TRUE(arm.m_sent.empty());
}

// The object-table PDU of a recorded page counts only the tables it carries
// behind it (table id and entity), so that a reader does not take bytes past
// them when the document has no block of one. A page whose tables are all
// shared uploads nothing and, when the recording uses cached data,
// configures the recording for each table's entity.
TEST_F(Senders, ObjectTablePayloadCountsTheTablesItCarries)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint32_t>> shared;
        uint32_t nMode;
        bool bConfigured;
    } const cases[] = {
        {"one table without a block", {{5, 77}}, E_ALL_DOC_PAGE_MODE | E_USED_CACHE_DATA_MODE, false},
        {"all tables shared", {{5, 87}, {6, 88}}, E_ALL_DOC_PAGE_MODE | E_USED_CACHE_DATA_MODE, true},
        {"all tables shared, no cached data", {{5, 97}, {6, 98}}, E_ALL_DOC_PAGE_MODE, false},
    };
    DWORD dwID = 0x70000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        ASSERT_NE(nullptr, pDoc);
        pDoc->SetDocID(dwID += 0x10000);
        auto* pItem = new tagPDPageOffsetItem;
        pItem->nPageNo = 0;
        pItem->dwPageOffset = -1;
        pItem->pPageHeader = new CPDWbPageHeader;
        pItem->pPageHeader->SetLocalObjectOffset(-1);
        ASSERT_TRUE(pItem->pPageHeader->AddRefSharingObjectTableID(5));
        ASSERT_TRUE(pItem->pPageHeader->AddRefSharingObjectTableID(6));
        pDoc->AddPageOffsetItem(pItem);
        pDoc->SetPageCount(1);
        for (const auto& t : c.shared) {
            auto* pShared = new tagPDSharingObjectTableDataBlockItem;
            pShared->nObjectTableID = t.first;
            pShared->dwEntityID = t.second;
            pShared->bReady = 1;
            ASSERT_TRUE(pDoc->AddSharingObjectTableDataBlockItem(pShared));
        }
        Record();
        View().GetRecorder().m_eRecordMode = c.nMode;
        arm.Clear();
        EXPECT_EQ(1, View().RVN2OnNewPage(pDoc, 0, 1));
        EXPECT_TRUE(arm.m_shared.empty()) << "no block uploaded";
        size_t nTablePayloads = 0;
        for (const Payload& p : Recorded()) {
            if (p.nType != PD_PDU_TYPE_OBJECTTABLE)
                continue;
            ++nTablePayloads;
            CPDObjectTablePDU table;
            std::vector<uint8_t> bytes = p.aData;
            CPDMemArchive ar(bytes.data(), DWORD(bytes.size()), 0);
            ASSERT_EQ(table.ReadFromArchive(ar), PD_PDU_OK);
            EXPECT_EQ(table.GetObjectTableNum(), c.shared.size());
            ASSERT_EQ(ar.GetArchiveSize() - DWORD(ar.Tell()), 6u * c.shared.size());
            for (const auto& t : c.shared) {
                uint16_t nTable = 0;
                uint32_t dwEntity = 0;
                ar >> nTable >> dwEntity;
                EXPECT_EQ(nTable, t.first);
                EXPECT_EQ(dwEntity, t.second);
            }
        }
        EXPECT_EQ(nTablePayloads, 1u);
        for (const auto& t : c.shared) {
            const std::string line = "(Rvn2) (Data) CPDRvnRecord::ConfigShareData--error, mode=" +
                                     std::to_string(c.nMode) + ", m_bRvnPlayingMode=0, dwEntityID=" +
                                     std::to_string(t.second) + " \n";
            EXPECT_EQ(InTrace(PDTestModuleTrace(), line), c.bConfigured) << t.second;
        }
        EXPECT_FALSE(InTrace(PDTestModuleTrace(), "##CDvRemoteView::RVN2OnNewPage"));
    }
}

// What a switch records for the table of contents.
TEST_F(Senders, SwitchesTableOfContents)
{
    Record();
    doc->SetPageCount(5);
    arm.Clear();
    EXPECT_EQ(1, View().RVN2OnSwitchPage(kDoc, 2, 0, 1));
    std::vector<Payload> rec = Recorded();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].nEvent, 23);
    EXPECT_EQ(rec[0].strToc, "page 3");
    // A title of spaces only counts as none.
    ASSERT_TRUE(doc->AddPageTitle(1, L"   "));
    arm.Clear();
    View().RVN2OnSwitchPage(kDoc, 1, 0, 1);
    rec = Recorded();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].strToc, "page 2");

    // A page title is recorded to at most 1000 characters, no terminator
    // counted.
    for (const uint32_t nPage : {3u, 4u}) {
        const size_t nTitle = nPage == 3 ? 1000 : 1001;
        ASSERT_TRUE(doc->AddPageTitle(int(nPage), std::wstring(nTitle, L'x').c_str()));
        arm.Clear();
        View().RVN2OnSwitchPage(kDoc, nPage, 0, 1);
        rec = Recorded();
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0].strToc, std::string(1000, 'x')) << nTitle;
    }

    CPDDocument* pQuick = app.CreateDocument(0, 1);
    pQuick->SetDocID(DV_QUICKSTART_DOC_ID);
    pQuick->SetTabTitle(L"Quick");
    arm.Clear();
    View().RVN2OnSwitchDocument(DV_QUICKSTART_DOC_ID, 0, 1);
    rec = Recorded();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].nEvent, 129);
    EXPECT_EQ(rec[0].strToc, " Information");

    arm.Clear();
    View().RVN2OnSwitchPage(kDoc, 2, 0, 1);
    app.GetRemoteLink()->RvnDoCommand(1, 0, 0);
    arm.Clear();
    EXPECT_EQ(0, View().RVN2OnSwitchPage(kDoc, 2, 0, 1));
    EXPECT_TRUE(arm.m_recorded.empty());
}

// A view that keeps the animation-event PDUs the document announces
// (10046), each as written.
class AnimEventView : public CDvWbViewBase {
public:
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        auto* pPdu = dynamic_cast<CPDAnimEventPDU*>(reinterpret_cast<CPDObject*>(data));
        if (code == 10046 && pPdu) {
            CPDMemArchive ar;
            EXPECT_TRUE(pPdu->SerializeToArchive(ar, nullptr, 3));
            events.emplace_back(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
        }
        return 1;
    }
    std::vector<std::vector<uint8_t>> events;
};

// The document's animation state brought to the others: each animating
// item as an animation-event PDU of action 12 (this side's action, or 12
// for the presenter's), the sync flag and current page as action 13, each
// stored context replayed by the views and sent to the server; nothing
// before the first item was updated. None of it is recorded.
TEST_F(Senders, AnimationStateToTheOthers)
{
    Record();
    ASSERT_EQ(doc->GetRemoteView(), &View());
    auto item = [](uint8_t bClient, uint32_t nPage, uint32_t dwGroup, uint32_t nStep, uint8_t nAction) {
        auto* p = static_cast<tagPDAnimatingItem*>(PDAllocMem(sizeof(tagPDAnimatingItem)));
        *p = {bClient, 0, nPage, dwGroup, nStep, nAction};
        return p;
    };
    ASSERT_TRUE(doc->AddAnimatingItem(item(0, 1, 5, 3, 5)));
    ASSERT_TRUE(doc->AddAnimatingItem(item(1, 4, 6, 2, 7)));
    doc->m_bIsSync = 0;
    arm.Clear();
    doc->SyncCurrentAnimationStausToRemote();
    EXPECT_TRUE(arm.m_sent.empty()) << "nothing before the first update";

    doc->m_bIsSync = 1;
    struct Row {
        const char* name;
        std::function<void()> act;
        std::vector<std::vector<uint8_t>> bytes;
    } rows[] = {
        {"items", [this] { doc->SyncCurrentAnimationStausToRemote(); },
         {Pdu(11, Le().u8(12).u32(1).u32(kDoc).u32(5).u32(3).u32(12)),
          Pdu(11, Le().u8(12).u32(4).u32(kDoc).u32(6).u32(2).u32(7))}},
        {"sync flag", [this] { doc->SendSyncFlageToServer(); },
         {Pdu(11, Le().u8(13).u32(2).u32(kDoc).u32(kNone).u32(0).u32(13))}},
        {"current page", [this] { doc->SendSyncCurrentPduToRemote(); },
         {Pdu(11, Le().u8(13).u32(2).u32(kDoc).u32(kNone).u32(0).u32(0))}},
    };
    for (const Row& r : rows) {
        arm.Clear();
        r.act();
        ASSERT_EQ(arm.m_sent.size(), r.bytes.size()) << r.name;
        for (size_t i = 0; i < r.bytes.size(); ++i) {
            EXPECT_EQ(arm.m_sent[i].aBytes, r.bytes[i]) << r.name << i;
            EXPECT_EQ(arm.m_sent[i].dwChannel, kSession) << r.name;
            EXPECT_EQ(arm.m_sent[i].nPriority, 2) << r.name;
        }
        EXPECT_TRUE(arm.m_recorded.empty()) << r.name;
    }

    // Stored contexts: the views replay each (133, parameter 1; the remote
    // view sends it to the session) and the server gets it (134) with the
    // context.
    AnimEventView wb;
    doc->AddView(&wb);
    doc->SetPageCount(5);
    CPDAnimContext context;
    context.SetPageNo(3);
    doc->SetAnimContext(&context, 3);
    arm.Clear();
    doc->SyncCurrentXPAnimationToRemote();
    ASSERT_EQ(wb.events.size(), 1u);
    CPDAnimEventPDU told;
    CPDMemArchive arTold(wb.events[0].data(), static_cast<DWORD>(wb.events[0].size()), 0);
    ASSERT_EQ(told.ReadFromArchive(arTold), PD_PDU_OK);
    EXPECT_EQ(told.GetAction(), PD_ANIM_EVENT_REPLAY);
    EXPECT_EQ(told.GetPageID(), 3u);
    EXPECT_EQ(told.GetDocumentID(), kDoc);
    EXPECT_EQ(told.GetParam(), 1u);
    ASSERT_NE(told.GetAnimContext(), nullptr);
    EXPECT_EQ(told.GetAnimContext()->GetPageNo(), 3);
    ASSERT_EQ(arm.m_sent.size(), 2u);
    CPDAnimEventPDU toSession;
    Read(arm.m_sent[0], toSession);
    EXPECT_EQ(arm.m_sent[0].dwChannel, kSession);
    EXPECT_EQ(toSession.GetAction(), PD_ANIM_EVENT_REPLAY);
    EXPECT_EQ(toSession.GetParam(), 1u);
    EXPECT_EQ(arm.m_sent[1].dwChannel, kServer);
    CPDAnimEventPDU toServer;
    Read(arm.m_sent[1], toServer);
    EXPECT_EQ(toServer.GetAction(), PD_ANIM_EVENT_TO_SERVER);
    EXPECT_EQ(toServer.GetPageID(), 3u);
    EXPECT_EQ(toServer.GetDocumentID(), kDoc);
    ASSERT_NE(toServer.GetAnimContext(), nullptr);
    EXPECT_EQ(toServer.GetAnimContext()->GetPageNo(), 3);
    // Only the session's event is recorded, when the meeting is.
    EXPECT_EQ(arm.m_recorded.size(), View().IsRecording() ? 1u : 0u);

    // The views' event for the session is sent as given, header included,
    // and recorded (event 15); what is no animation-event PDU sends nothing.
    arm.Clear();
    CPDDocumentSettingsPDU settings;
    View().OnAnimEventSend(reinterpret_cast<long>(static_cast<CPDObject*>(&settings)));
    View().OnAnimEventSend(0);
    EXPECT_TRUE(arm.m_sent.empty());
    told.SetTime(1234);
    View().OnAnimEventSend(reinterpret_cast<long>(static_cast<CPDObject*>(&told)));
    ASSERT_EQ(arm.m_sent.size(), 1u);
    EXPECT_EQ(arm.m_sent[0].dwChannel, kSession);
    CPDAnimEventPDU sent;
    Read(arm.m_sent[0], sent);
    EXPECT_EQ(sent.GetTime(), 1234u);
    EXPECT_EQ(sent.GetAction(), PD_ANIM_EVENT_REPLAY);
    std::vector<Payload> rec = Recorded();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].nEvent, 15);
    EXPECT_EQ(rec[0].nType, PD_PDU_TYPE_ANIMEVENT);
    EXPECT_EQ(rec[0].dwDoc, kDoc);
    EXPECT_EQ(rec[0].dwPage, 3u);
    EXPECT_EQ(rec[0].aData, arm.m_sent[0].aBytes);
    doc->RemoveView(&wb);
}

// Without a node controller the senders that need one build nothing; the
// others still queue their PDU for when there is one.
TEST(SendersWithoutController, OnlyThoseThatNeedNoneQueue)
{
    CDvApp app{0};
    auto& view = static_cast<CDvRemoteViewImpl&>(*app.GetRemoteLink());
    view.SetRvnPlayingMode(0);
    ASSERT_EQ(view.GetArmEngine(), nullptr);
    CPDDocument* doc = app.CreateDocument(0, 1);
    ASSERT_NE(nullptr, doc);
    doc->SetDocID(kDoc);
    doc->SetTabTitle(L"Plan");
    view.SetMasterDoc(doc);
    app.m_pActiveDoc = doc;
    CPDAnnotLine line;
    line.SetObjectID(41);
    const tagNS_OBJDELETE erased = {0, &line, kDoc};
    struct Row {
        const char* name;
        std::function<void()> act;
        int nQueued;
    } rows[] = {
        {"rename", [&] { view.OnRenameDocument(kDoc); }, 0},
        {"rotation", [&] { view.OnPageRotation(kDoc, 0, 90, 0); }, 0},
        {"laser", [&] { view.OnSendLaserPointer(1, 1, 1); }, 0},
        {"advance", [&] { view.OnAdvancePage({1, 30, 0, kDoc}); }, 0},
        {"switch", [&] { view.OnSwitchDocument(kDoc, 1); }, 0},
        {"presenter", [&] { view.OnSetPresenter(0); }, 0},
        {"new document", [&] { view.OnNewDocument(kDoc); }, 0},
        {"clear drawing", [&] { view.OnClearDrawing(0); }, 1},
        {"clear pointers", [&] { view.OnClearAllPointers(0); }, 1},
        {"zoom", [&] { view.OnChangeCurrentZoom(nullptr); }, 1},
        {"erased", [&] { view.OnObjectDelete(&erased); }, 1},
    };
    for (const Row& r : rows) {
        view.FlushTransactionQueue(2);
        r.act();
        EXPECT_EQ(view.GetTransactionQueueLength(2), r.nQueued) << r.name;
    }
}

// Shared tables uploaded for a page: traced by their id when they are sent;
// while a page is recorded they go to the debug log only; a recorded payload's line
// gives the node controller's answer, handle, channel, priority and size.
TEST_F(Senders, TableUploadsAndRecordedPayloadsInTheTrace)
{
    Record();
    for (bool bRecording : {true, false}) {
        SCOPED_TRACE(bRecording);
        CPDArrayBase<CPDDataBlock*, 16> aBlocks;
        aBlocks.Add(new CPDDataBlock);
        aBlocks.Add(new CPDDataBlock);
        CPDArrayBase<uint16_t, 16> aTableIDs;
        aTableIDs.Add(bRecording ? 21 : 31);
        aTableIDs.Add(bRecording ? 22 : 32);
        CPDArrayBase<uint32_t, 16> aIDs;
        DvUploadTableBlocks(View(), *doc, aBlocks, aTableIDs, aIDs, 3, bRecording);
        ASSERT_EQ(aIDs.GetCount(), 2);
        const std::string trace = PDTestModuleTrace();
        for (int j = 0; j < 2; ++j) {
            const std::string line =
                bRecording ? "##CDvRemoteView::RVN2OnNewPage, DocID=" + std::to_string(kDoc) +
                                 ", PageNo=3, ObjectTableID=" + std::to_string(21 + j) +
                                 ", EntityID=" + std::to_string(aIDs[j])
                           : "Data Transfer, (Send) New Sharing Objects Data Block, PageID=3, ObjectTableID=" +
                                 std::to_string(31 + j) + ", EntityID=" + std::to_string(aIDs[j]);
            EXPECT_EQ(InTrace(trace, line), !bRecording) << line;
        }
    }

    arm.Clear();
    EXPECT_EQ(1, View().RVN2OnSwitchPage(kDoc, 2, 0, 1));
    ASSERT_EQ(arm.m_recorded.size(), 1u);
    const std::string line = "(Rvn2) (Data) CPDRvnRecord::RecordPdu, nRet=0, apehandle=" +
                             std::to_string(View().GetArmContext().GetApeHandle()) +
                             ", userId=" + std::to_string(kSession) + ", priority=";
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), line)) << line;
    const std::string size = ", size=" + std::to_string(arm.m_recorded[0].aBytes.size());
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), size)) << size;
}

// Without a node controller a recording still runs; its payloads fail in
// the recorder and a shared block's configuration is skipped.
TEST(SendersWithoutController, RecordingRunsButSendsNothing)
{
    CDvApp app{0};
    auto& view = static_cast<CDvRemoteViewImpl&>(*app.GetRemoteLink());
    view.SetRvnPlayingMode(0);
    ASSERT_EQ(view.GetArmEngine(), nullptr);
    EXPECT_EQ(0, app.RvnDoCommand(0, 0, 0));
    EXPECT_TRUE(view.IsRecording());
    EXPECT_EQ(view.GetRecorder().m_pRemoteView, &view);
    EXPECT_TRUE(view.GetRecorder().SendData(5, 0));
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), "(Rvn2) (Data) CPDRvnRecord::SendData, dwEntityID=5, "
                                             "m_bRvnPlayingMode=0, nRet=-1"));
    // Entity ids and handles are told as signed numbers.
    EXPECT_TRUE(view.GetRecorder().SendData(0x80000005u, 0));
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), "(Rvn2) (Data) CPDRvnRecord::SendData, dwEntityID=-2147483643, "));
    CRVNPayLoad payload;
    EXPECT_FALSE(view.GetRecorder().RecordPdu(payload, 2, 0));
    EXPECT_TRUE(InTrace(PDTestModuleTrace(),
                        "(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView->GetArmEngine() is NULL \n"));
    // A block to upload gets no entity without a controller (id 0) and is
    // still queued.
    auto* pBlock = new CPDDataBlock;
    CPDArrayBase<CPDDataBlock*, 16> aBlocks;
    aBlocks.Add(pBlock);
    CPDArrayBase<uint32_t, 16> aIDs;
    EXPECT_EQ(view.UpdateDataBlocksToRemote(aBlocks, aIDs), 0);
    ASSERT_EQ(aIDs.GetCount(), 1);
    EXPECT_EQ(aIDs[0], 0u);
    EXPECT_EQ(pBlock->GetID(), 0u);
    EXPECT_EQ(view.GetSendBlockCount(), 1u);
}

// A start while the connection is down still runs the recording and
// clears every document's recorded and captured flags, but writes no
// start state.
TEST_F(Senders, StartWithoutConnectionWritesNoStartState)
{
    doc->RvnSetDocRecordedFlag(true);
    doc->RvnSetDocCapturedFlag(true);
    View().SetConnectionStatus(0);
    Record();
    EXPECT_FALSE(doc->RvnIsDocRecorded());
    EXPECT_FALSE(doc->RvnIsDocCaptured());
    EXPECT_EQ(View().GetRecorder().m_nStartDocID, kNone);
    EXPECT_TRUE(arm.m_recorded.empty());
    EXPECT_TRUE(SentOfType(arm, PD_PDU_TYPE_RVNINFO).empty());
    EXPECT_TRUE(InTrace(PDTestModuleTrace(),
                        "(Rvn2) CPDRvnRecord::StartRecording,pRemoteView->GetConnectionStatus() is false \n"));
}

// A payload that cannot be written goes nowhere and fails with its line.
TEST_F(Senders, PayloadThatCannotBeWrittenIsNotSent)
{
    Record();
    arm.Clear();
    CRVNPayLoad payload;
    payload.m_oData.m_nMemLen = 0x80000000u;
    EXPECT_FALSE(View().GetRecorder().RecordPdu(payload, 2, 0));
    payload.m_oData.m_nMemLen = 0;
    EXPECT_TRUE(arm.m_recorded.empty());
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), "(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - capture a exception \n"));
}

// A payload offered to a recorder that holds no view, or while the view is
// disconnected, and the node controller's refusals: a refused configuration
// is told and the payload still goes; a refused send is told and fails.
TEST_F(Senders, RecordedPayloadRefusals)
{
    Record();
    CRVNPayLoad payload;
    CPDRvnRecord noView;
    EXPECT_FALSE(noView.RecordPdu(payload, 2, 0));
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), "(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView is NULL \n"));
    arm.Clear();
    View().SetConnectionStatus(0);
    EXPECT_FALSE(View().GetRecorder().RecordPdu(payload, 2, 0));
    EXPECT_TRUE(arm.m_recorded.empty());
    EXPECT_TRUE(InTrace(PDTestModuleTrace(),
                        "(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView->GetConnectionStatus() is false \n"));
    View().SetConnectionStatus(1);
    arm.m_nConfigAnswer = 5;
    EXPECT_TRUE(View().GetRecorder().RecordPdu(payload, 2, 0));
    EXPECT_EQ(arm.m_recorded.size(), 1u);
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), "(Rvn2) CPDRvnRecord::RecordPdu-- Config error - nConfigRet=5\n"));
    arm.m_nConfigAnswer = 0;
    arm.m_nSendAnswer = -7;
    EXPECT_FALSE(View().GetRecorder().RecordPdu(payload, 2, 0));
    EXPECT_TRUE(InTrace(PDTestModuleTrace(), "(Rvn2) (Data) CPDRvnRecord::RecordPdu, nRet=-7, "));
    EXPECT_TRUE(InTrace(PDTestModuleTrace(),
                        "(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - ApeSendData() is fail,nRet=-7\n"));
    arm.m_nSendAnswer = 0;
}

}  // namespace dvsenders
