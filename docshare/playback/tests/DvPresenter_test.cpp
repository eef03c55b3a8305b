// The presenter's side of the remote view: the document notifications that
// run a sender (page changes, new pages, full screen, settings, closing,
// viewport synchronisation, slide states, imports, the session-data
// request) as bytes written field by field here, the sync handshake with
// two users, the roster, the recorder's start state and its paused cache,
// the live session's set-up, and the presenter's answer to a new document.
#include "docshare/playback/tests/SendersFixture.h"

#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/playback/DvSendPdu.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvUser.h"
#include "docshare/viewer/DvWbView.h"
#include "testing/TestTempFolder.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dvsenders {
namespace {

constexpr DWORD kOther = 0x30000;
constexpr uint16_t kW = 12240, kH = 15840;

std::vector<std::pair<int, std::vector<uint8_t>>> g_notices;

void NoteUi(int nCode, int nLength, uint8_t* pData)
{
    g_notices.emplace_back(nCode, std::vector<uint8_t>(pData, pData + (pData ? nLength : 0)));
}

// The sync button's states notified so far (0 disabled, 1 enabled).
std::vector<int> SyncButtonStates()
{
    std::vector<int> out;
    for (const auto& n : g_notices)
        if (n.first == 1282 && n.second.size() == 4)
            out.push_back(n.second[0]);
    return out;
}

// A serialised participant, as a roster carries it.
std::vector<uint8_t> UserRecord(uint32_t dwUser, uint32_t dwType, DvOsType os = DvOsUnknown)
{
    CDvWinUser user;
    user.SetUserID(dwUser);
    user.SetUserType(dwType);
    user.SetNodeID(dwUser + 1000);
    user.SetOsType(os);
    CPDMemArchive ar;
    user.SerializeToArchive(ar);
    return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
}

struct Roster {
    uint32_t hSession;
    std::vector<std::vector<uint8_t>> users;
    std::vector<uint32_t> ids;
};

// Hands the view the added rosters, then the removed ones, as the
// controller does.
void ChangeRoster(CDvRemoteViewImpl& view, const std::vector<Roster>& added, const std::vector<Roster>& removed)
{
    std::vector<std::vector<ARMApeRecord>> records;
    std::vector<ARMApeRoster> rosters;
    auto add = [&](const Roster& r) {
        std::vector<ARMApeRecord> recs;
        for (size_t i = 0; i < std::max(r.users.size(), r.ids.size()); ++i) {
            ARMApeRecord rec = {};
            rec.user_id = i < r.ids.size() ? r.ids[i] : 0;
            if (i < r.users.size()) {
                rec.ape_info = r.users[i].data();
                rec.ape_info_length = static_cast<uint32_t>(r.users[i].size());
            }
            recs.push_back(rec);
        }
        records.push_back(std::move(recs));
    };
    for (const Roster& r : added)
        add(r);
    for (const Roster& r : removed)
        add(r);
    size_t k = 0;
    for (const Roster& r : added)
        rosters.push_back({6, r.hSession, nullptr, uint16_t(records[k].size()), 0, records[k].data()}), ++k;
    for (const Roster& r : removed)
        rosters.push_back({6, r.hSession, nullptr, uint16_t(records[k].size()), 0, records[k].data()}), ++k;
    view.ApeRosterChanged(0, 0, int16_t(added.size()), int16_t(removed.size()), 0, rosters.data());
}

struct Presenter : Senders {
    void SetUp() override
    {
        Senders::SetUp();
        AddPages(*doc, 4, kW, kH);
        doc->m_nCurPagePos = 2;
        doc->m_nFocusPagePos = 2;
        ASSERT_NE(doc->LoadPage(2, 0), nullptr);
        doc->m_bOpenedByMe = 1;
        doc->SetPresenter(1);
        View().SetUserId(10);
        View().GetArmContext().SetSessionHandle(3);
        g_notices.clear();
        DvSetUiNotify(&NoteUi);
    }
    void TearDown() override
    {
        DvSetUiNotify(nullptr);
        Senders::TearDown();
    }
    int Notify(unsigned nCode, const void* p) { return View().OnDocNotify(nCode, reinterpret_cast<LPARAM>(p)); }
    int Notify(unsigned nCode, long l) { return View().OnDocNotify(nCode, static_cast<LPARAM>(l)); }
};

// One row per notification: what it queues, with which priority and where.
TEST_F(Presenter, NotificationsSendTheirPdus)
{
    CPDDocument* pOther = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pOther);
    pOther->SetDocID(kOther);
    pOther->AddView(&View());
    AddPages(*pOther, 2, kW, kH);
    ASSERT_NE(pOther->LoadPage(0, 0), nullptr);
    ChangeRoster(View(), {{3, {UserRecord(33, 2)}, {}}}, {});
    ASSERT_EQ(View().GetPresenterID(), 33u);

    const tagNS_SYNCVIEWPORT fit = {2, 1, 100, 200, 1.5};
    const tagNS_SYNCVIEWPORT width = {2, 2, 100, 200, 1.5};
    const tagNS_SYNCVIEWPORT zoom = {2, 0, 100, 200, 1.5};
    CPDDocumentSettingsPDU settings;
    settings.SetDocumentID(kDoc);
    settings.SetEnableAnimation(1);
    const DvEndImportNotice endImport = {3, kDoc};
    const struct {
        DWORD dwDocID;
        int32_t nPageNo;
    } back = {kOther, 1};
    const std::vector<uint8_t> kDocTail = Le().u8(0).u16(0).u32(kNone).u32(kNone).u32(kNone).v;
    struct Row {
        const char* name;
        std::function<int()> act;
        int16_t nPriority;
        uint32_t dwChannel;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> extra;
    } rows[] = {
        // A trigger of all ones sends 1; bit 31 brings the others along.
        {"page change", [&] {
             doc->m_nTriggerType = 0xFFFFFFFF;
             return Notify(10001, 3);
         },
         2, kSession, Pdu(3, Le().u8(8).u32(0x80000003).u32(kDoc).u32(kW).u32(kH).u32(1).u16(0).u32(kNone).u32(kNone)),
         {}},
        {"page change elsewhere", [&] { return Notify(10026, &back); }, 2, kSession,
         Pdu(3, Le().u8(8).u32(1).u32(kOther).u32(kW).u32(kH).u32(0).u16(0).u32(kNone).u32(kNone)), {}},
        {"full screen", [&] { return Notify(10007, 0L); }, 2, kSession, Pdu(5, Le().u8(1).u32(2).u32(kDoc).u32(0)),
         {}},
        {"full screen left", [&] { return Notify(10021, 0L); }, 2, kSession,
         Pdu(5, Le().u8(2).u32(2).u32(kDoc).u32(0)), {}},
        {"settings", [&] { return Notify(10047, &settings); }, 2, kSession, Pdu(40, Le().u32(kDoc).u8(1)), {}},
        {"document closed", [&] { return Notify(10301, long(kOther)); }, 2, kSession,
         Pdu(2, Le().u8(2).u32(kOther).u32(0).bytes(kDocTail)), {}},
        // Viewports for user 7: fit (nothing but the rotation), width
        // (origin), free zoom (origin and zoom).
        {"viewport fit", [&] {
             View().SetViewingParam(7);
             return Notify(10017, &fit);
         },
         2, 7, Pdu(5, Le().u8(4).u32(2).u32(kDoc).u32(7)), Le().u16(0).v},
        {"viewport width", [&] { return Notify(10017, &width); }, 2, 7, Pdu(5, Le().u8(5).u32(2).u32(kDoc).u32(7)),
         Le().u32(100).u32(200).u16(0).v},
        {"viewport zoom", [&] { return Notify(10017, &zoom); }, 2, 7, Pdu(5, Le().u8(7).u32(2).u32(kDoc).u32(7)),
         Le().u32(100).u32(200).f32(1.5f).u16(0).v},
        // A turned page: the origin's coordinates exchanged, its degree
        // behind.
        {"viewport zoom turned", [&] {
             doc->SetPageRotationDegreeByPageID(2, 90);
             const int n = Notify(10017, &zoom);
             doc->SetPageRotationDegreeByPageID(2, 0);
             return n;
         },
         2, 7, Pdu(5, Le().u8(7).u32(2).u32(kDoc).u32(7)), Le().u32(200).u32(100).f32(1.5f).u16(90).v},
        // An attendee's request goes to the presenter.
        {"need sync width", [&] { return Notify(10310, &width); }, 2, 33, Pdu(5, Le().u8(9).u32(2).u32(kDoc).u32(2)),
         Le().u32(100).u32(200).u16(0).v},
        {"need sync zoom", [&] { return Notify(10310, &zoom); }, 2, 33, Pdu(5, Le().u8(9).u32(2).u32(kDoc).u32(0)),
         Le().u32(100).u32(200).f32(1.5f).u16(0).v},
        {"need sync fit", [&] { return Notify(10310, &fit); }, 2, 33, Pdu(5, Le().u8(9).u32(2).u32(kDoc).u32(1)),
         Le().u16(0).v},
        {"session data", [&] { return Notify(10035, 0L); }, 2, kServer, Pdu(12, Le().u32(10).u32(0)), {}},
        {"import ended", [&] { return Notify(10025, &endImport); }, 3, kSession, Pdu(16, Le().u32(3).u32(kDoc)), {}},
    };
    for (const Row& r : rows) {
        arm.Clear();
        EXPECT_EQ(r.act(), 1) << r.name;
        std::vector<ArmMessage> sent = SentOfType(arm, r.bytes[3]);
        ASSERT_EQ(sent.size(), 1u) << r.name;
        // A presentation's viewport brings its animation state along (the
        // sync flag for the server and the current page).
        const size_t nAnimation = r.bytes[3] == PD_PDU_TYPE_VIEW && r.dwChannel == 7 ? 2 : 0;
        EXPECT_EQ(SentOfType(arm, PD_PDU_TYPE_ANIMATIONEVENT).size(), nAnimation) << r.name;
        EXPECT_EQ(arm.m_sent.size(), 1 + nAnimation) << r.name;
        std::vector<uint8_t> expected = r.bytes;
        expected.insert(expected.end(), r.extra.begin(), r.extra.end());
        EXPECT_EQ(sent[0].aBytes, expected) << r.name;
        EXPECT_EQ(sent[0].nPriority, r.nPriority) << r.name;
        EXPECT_EQ(sent[0].dwChannel, r.dwChannel) << r.name;
        EXPECT_TRUE(arm.m_recorded.empty()) << r.name;
    }
    EXPECT_EQ(doc->m_nTriggerType, 0u) << "the trigger is used once";

    // Slide states and the beginning of an import, read back.
    uint16_t aUnits[2] = {1, 3};
    const tagDVSlideStatusPdu slides = {kDoc, 5, 1, 2, aUnits};
    arm.Clear();
    Notify(10360, &slides);
    ASSERT_EQ(arm.m_sent.size(), 1u);
    EXPECT_EQ(arm.m_sent[0].nPriority, 1);
    CPDSlideStatusPdu status;
    Read(arm.m_sent[0], status);
    EXPECT_EQ(status.GetDocID(), kDoc);
    EXPECT_EQ(status.GetSlideCount(), 5);
    EXPECT_TRUE(status.IsHideSlide());
    ASSERT_EQ(status.GetRecordCount(), 2);
    EXPECT_EQ(status.GetSlideStatus(1), 3);
    const DvBeginImportNotice beginImport = {L"deck.odp", 4096, kDoc};
    arm.Clear();
    Notify(10024, &beginImport);
    ASSERT_EQ(arm.m_sent.size(), 1u);
    EXPECT_EQ(arm.m_sent[0].nPriority, 2);
    EXPECT_EQ(arm.m_sent[0].aBytes[3], PD_PDU_BEGIN_IMPORT_FILE);

    // Without the attendees' view mode full screen is not told; without a
    // local user the session-data request is not made; null records none.
    View().NotifyAttendeeWhenSelectViewMode(0);
    View().SetUserId(0);
    arm.Clear();
    Notify(10007, 0L);
    Notify(10035, 0L);
    Notify(10360, nullptr);
    Notify(10024, nullptr);
    Notify(10025, nullptr);
    Notify(10047, nullptr);
    Notify(10017, nullptr);
    EXPECT_TRUE(arm.m_sent.empty());
    pOther->RemoveView(&View());
}

// While a received PDU is applied the view hears nothing; afterwards again.
TEST_F(Presenter, NotificationsIgnoredWhileAReceivedPduIsApplied)
{
    View().LockOutput();
    arm.Clear();
    EXPECT_EQ(0, Notify(10001, 3));
    EXPECT_EQ(View().GetTransactionQueueLength(2), 0);
    EXPECT_TRUE(arm.m_sent.empty());
    View().UnlockOutput();
    EXPECT_EQ(1, Notify(10001, 3));
    EXPECT_EQ(arm.m_sent.size(), 1u);
    // Codes without a sender answer 1 and send nothing.
    arm.Clear();
    for (unsigned nCode : {10009u, 10022u, 10303u, 12345u})
        EXPECT_EQ(1, Notify(nCode, 0L)) << nCode;
    EXPECT_TRUE(arm.m_sent.empty());
}

// A new page of the presenter's document: its shared tables, then the page
// PDU with its header and title count; a page without content (a blank
// page, as a new whiteboard page is) carries no entity and its offset item
// gets all ones. The recording takes the first page, and then its switch.
TEST_F(Presenter, NewPageAnnounced)
{
    Record();
    doc->RvnSetPageRecordedFlag(0, false);
    arm.Clear();
    const DWORD notice[2] = {kDoc, 0};
    EXPECT_EQ(1, Notify(10014, notice));
    std::vector<ArmMessage> pages = SentOfType(arm, PD_PDU_TYPE_PAGE);
    ASSERT_EQ(pages.size(), 1u);
    CPDPagePDU page;
    std::vector<uint8_t> bytes = pages[0].aBytes;
    CPDMemArchive ar(bytes.data(), DWORD(bytes.size()), 0);
    ASSERT_EQ(page.ReadFromArchive(ar), PD_PDU_OK);
    EXPECT_EQ(page.GetAction(), 2);
    EXPECT_EQ(page.GetPageID(), 0u);
    EXPECT_EQ(page.GetPageWidth(), kW);
    EXPECT_EQ(page.GetPageHeight(), kH);
    EXPECT_EQ(page.GetRVNFlag(), E_RVN_FOR_PAGE | E_RVN_RECORDED);
    // Behind the PDU: the page header, then a title count of 0 last.
    CPDWbPageHeader header;
    CPDDocument scratch;
    ASSERT_TRUE(header.SerializeFromArchive(ar, scratch, 1));
    EXPECT_EQ(header.GetLocalObjectOffset(), -1);
    uint32_t nTitle = 1;
    ar >> nTitle;
    EXPECT_EQ(nTitle, 0u);
    EXPECT_EQ(ar.Tell(), ar.GetArchiveSize());
    ASSERT_NE(doc->GetPageOffsetItem(0), nullptr);
    EXPECT_EQ(doc->GetPageOffsetItem(0)->dwEntityID, 0xFFFFFFFFu);
    EXPECT_EQ(doc->GetPageOffsetItem(0)->bReady, 1);
    std::vector<Payload> rec = Recorded();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].nEvent, 21);
    EXPECT_EQ(rec[0].aData, bytes);
    EXPECT_EQ(rec[1].nEvent, 131) << "then the first page is recorded as shown";
    EXPECT_TRUE(doc->RvnIsPageRecorded(0));

    // Announced again, the page is sent and not recorded twice; a later
    // page records nothing of its own but in the mode that takes all.
    arm.Clear();
    Notify(10014, notice);
    EXPECT_EQ(SentOfType(arm, PD_PDU_TYPE_PAGE).size(), 1u);
    rec = Recorded();
    EXPECT_TRUE(std::none_of(rec.begin(), rec.end(), [](const Payload& p) { return p.nEvent == 21; }));
    View().GetRecorder().m_eRecordMode = 16;
    doc->RvnSetPageRecordedFlag(3, false);
    arm.Clear();
    const DWORD later[2] = {kDoc, 3};
    Notify(10014, later);
    EXPECT_EQ(SentOfType(arm, PD_PDU_TYPE_PAGE).size(), 1u);
    EXPECT_TRUE(arm.m_recorded.empty());
    // An unknown document or page sends nothing.
    arm.Clear();
    const DWORD unknown[2] = {0x77000, 0};
    const DWORD beyond[2] = {kDoc, 9};
    Notify(10014, unknown);
    Notify(10014, beyond);
    EXPECT_TRUE(arm.m_sent.empty());
}

// A page with content: its block gets an entity from the controller and
// goes first, then the page PDU with that entity behind its title; the
// block goes to the recording with the first page.
TEST_F(Presenter, NewPageSendsItsContentFirst)
{
    Record();
    ASSERT_TRUE(AddContentPage(*doc, kW, kH));
    const int nPage = int(doc->GetPageCount()) - 1;
    std::unique_ptr<CPDWbPageHeader> pHeader(doc->LoadPageHeader(nPage));
    ASSERT_NE(pHeader, nullptr);
    ASSERT_NE(pHeader->GetLocalObjectOffset(), -1);
    arm.Clear();
    const DWORD notice[2] = {kDoc, DWORD(nPage)};
    Notify(10014, notice);
    std::vector<ArmMessage> pages = SentOfType(arm, PD_PDU_TYPE_PAGE);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<uint8_t> bytes = pages[0].aBytes;
    CPDPagePDU page;
    Read(pages[0], page);
    EXPECT_EQ(page.GetAction(), 1);
    const uint32_t dwEntity = uint32_t(bytes[bytes.size() - 4]) | uint32_t(bytes[bytes.size() - 3]) << 8 |
                              uint32_t(bytes[bytes.size() - 2]) << 16 | uint32_t(bytes[bytes.size() - 1]) << 24;
    EXPECT_EQ(dwEntity, arm.m_nLastHandle);
    ASSERT_EQ(arm.m_shared.size(), 1u);
    EXPECT_EQ(arm.m_shared[0].dwEntityID, dwEntity);
    EXPECT_EQ(arm.m_shared[0].dwGroupID, kDoc);
    EXPECT_FALSE(arm.m_shared[0].aBytes.empty());
    EXPECT_TRUE(arm.m_shared[0].bRecorded) << "every page's data in the mode that records all";
    EXPECT_EQ(doc->GetPageOffsetItem(nPage)->dwEntityID, dwEntity);
    std::vector<Payload> rec = Recorded();
    auto it = std::find_if(rec.begin(), rec.end(), [](const Payload& p) { return p.nEvent == 21; });
    ASSERT_NE(it, rec.end());
    EXPECT_EQ(it->nParam0, dwEntity);
    EXPECT_EQ(it->aData, bytes);
    // Announced again, the page keeps its entity and sends no block.
    arm.Clear();
    Notify(10014, notice);
    EXPECT_TRUE(arm.m_shared.empty());
    pages = SentOfType(arm, PD_PDU_TYPE_PAGE);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].aBytes, bytes);
}

// What the recording takes of the presenter's actions.
TEST_F(Presenter, ActionsRecorded)
{
    CPDDocument* pBoard = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pBoard);
    pBoard->SetDocID(12);
    pBoard->OnSetAppType(3);
    Record();
    CPDDocumentSettingsPDU settings;
    settings.SetDocumentID(kDoc);
    const tagNS_SYNCVIEWPORT zoom = {2, 0, 100, 200, 1.5};
    uint16_t aUnits[1] = {2};
    const tagDVSlideStatusPdu slides = {kDoc, 5, 1, 1, aUnits};
    const DvEndImportNotice endImport = {3, kDoc};
    struct Row {
        const char* name;
        std::function<void()> act;
        std::vector<uint8_t> events;
        uint32_t dwDoc;
        std::string strToc;
    } rows[] = {
        {"page change", [&] { Notify(10001, 1); }, {129, 23}, kDoc, "Plan"},
        {"full screen", [&] { Notify(10007, 0L); }, {255}, kNone, ""},
        {"settings", [&] { Notify(10047, &settings); }, {1}, kDoc, ""},
        {"slides", [&] { Notify(10360, &slides); }, {255}, kDoc, ""},
        {"import ended", [&] { Notify(10025, &endImport); }, {255}, kDoc, ""},
        {"viewport", [&] { Notify(10017, &zoom); }, {255, 129, 131}, kDoc, ""},
        {"document closed", [&] { Notify(10301, long(kDoc)); }, {19}, kDoc, "Plan"},
        {"whiteboard closed", [&] { Notify(10301, 12L); }, {32}, 12, "12"},
    };
    for (const Row& r : rows) {
        arm.Clear();
        r.act();
        std::vector<Payload> rec = Recorded();
        std::vector<uint8_t> events;
        for (const Payload& p : rec)
            events.push_back(p.nEvent);
        EXPECT_EQ(events, r.events) << r.name;
        ASSERT_FALSE(rec.empty()) << r.name;
        EXPECT_EQ(rec[0].dwDoc, r.dwDoc) << r.name;
        EXPECT_EQ(rec[0].strToc, r.strToc) << r.name;
    }
    // The page change's PDU says what the recording holds (the whole
    // document).
    arm.Clear();
    Notify(10001, 1);
    std::vector<ArmMessage> pages = SentOfType(arm, PD_PDU_TYPE_PAGE);
    ASSERT_EQ(pages.size(), 1u);
    CPDPagePDU page;
    Read(pages[0], page);
    EXPECT_EQ(page.GetRVNFlag(), E_RVN_FOR_WHOLE_DOC | E_RVN_RECORDED);
    EXPECT_EQ(SentOfType(arm, PD_PDU_END_IMPORT_FILE).size(), 0u);
}

// The viewport for everybody waits for every other user's sync end: the
// button is disabled, then enabled by the last reply; a reply of nobody
// awaited changes nothing.
TEST_F(Presenter, SyncHandshakeWithTwoUsers)
{
    ChangeRoster(View(), {{3, {UserRecord(10, 2), UserRecord(21, 8), UserRecord(22, 8), UserRecord(4, 1)}, {}}}, {});
    const tagNS_SYNCVIEWPORT fit = {2, 1, 0, 0, 1.0};
    View().SetViewingParam(0);
    arm.Clear();
    Notify(10017, &fit);
    ASSERT_EQ(SentOfType(arm, PD_PDU_TYPE_VIEW).size(), 1u);
    EXPECT_EQ(arm.m_sent[0].dwChannel, kSession);
    EXPECT_EQ(SyncButtonStates(), std::vector<int>({0}));
    EXPECT_EQ(View().GetWaitSyncEnd(), 1);
    EXPECT_EQ(View().GetSyncEndUsers(), std::vector<uint32_t>({22, 21}));

    auto reply = [&](uint32_t dwFrom) {
        const std::vector<uint8_t> end = Pdu(5, Le().u8(10).u32(2).u32(kDoc).u32(dwFrom));
        return View().DataIndication(0, end.data(), uint32_t(end.size()), dwFrom);
    };
    EXPECT_EQ(reply(21), 0);
    EXPECT_EQ(SyncButtonStates(), std::vector<int>({0}));
    EXPECT_EQ(View().GetWaitSyncEnd(), 1);
    EXPECT_EQ(reply(99), 0);
    EXPECT_EQ(SyncButtonStates(), std::vector<int>({0}));
    EXPECT_EQ(reply(22), 0);
    EXPECT_EQ(SyncButtonStates(), std::vector<int>({0, 1}));
    EXPECT_EQ(View().GetWaitSyncEnd(), 0);

    // With nobody else the button and the wait are left alone.
    ChangeRoster(View(), {}, {{3, {}, {21, 22, 4}}});
    g_notices.clear();
    Notify(10017, &fit);
    EXPECT_TRUE(SyncButtonStates().empty());
    EXPECT_EQ(View().GetWaitSyncEnd(), 0);
}

// The roster: users of this session added once (not type 16, not an id
// already listed, only records that read within their length) and
// removed; the server, presenter, Java clients and roster flag follow.
TEST_F(Presenter, RosterTable)
{
    std::vector<uint8_t> cut = UserRecord(50, 8);
    cut.resize(20);
    struct Case {
        const char* name;
        std::vector<Roster> added, removed;
        std::vector<uint32_t> users;
        uint32_t dwServer, dwPresenter, nJava;
        int bFlag;
    } cases[] = {
        // The server and presenter the session named before stay.
        {"another session only recomputes", {{8, {UserRecord(40, 8)}, {}}}, {}, {}, kServer, kNone, 0, 1},
        {"users of this session", {{3, {UserRecord(10, 2), UserRecord(41, 8), UserRecord(4, 1)}, {}}}, {},
         {10, 41, 4}, 4, 10, 0, 1},
        {"type 16 dropped", {{3, {UserRecord(42, 16)}, {}}}, {}, {10, 41, 4}, 4, 10, 0, 1},
        {"a listed id added once", {{3, {UserRecord(41, 2)}, {}}}, {}, {10, 41, 4}, 4, 10, 0, 1},
        {"a cut record dropped", {{3, {cut}, {}}}, {}, {10, 41, 4}, 4, 10, 0, 1},
        {"a Java attendee", {{3, {UserRecord(43, 4, DvOsJava)}, {}}}, {}, {10, 41, 4, 43}, 4, 10, 1, 1},
        {"a Java presenter clears the flag", {{3, {UserRecord(44, 2, DvOsJava)}, {}}}, {}, {10, 41, 4, 43, 44}, 4,
         10, 2, 0},
        {"removed, the server's id kept", {}, {{3, {}, {4, 44, 77}}}, {10, 41, 43}, 4, 10, 1, 1},
    };
    for (const Case& c : cases) {
        ChangeRoster(View(), c.added, c.removed);
        std::vector<uint32_t> users;
        for (uint32_t id : {10u, 40u, 41u, 42u, 43u, 44u, 4u, 50u})
            if (View().FindUser(id) >= 0)
                users.push_back(id);
        std::vector<uint32_t> expected = c.users;
        std::sort(users.begin(), users.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(users, expected) << c.name;
        EXPECT_EQ(View().GetServerID(), c.dwServer) << c.name;
        EXPECT_EQ(View().GetPresenterID(), c.dwPresenter) << c.name;
        EXPECT_EQ(View().GetJavaUserNumber(), c.nJava) << c.name;
        EXPECT_EQ(View().GetRosterFlag(), c.bFlag) << c.name;
    }
    // Records without their bytes are skipped; no counts change nothing.
    ARMApeRecord empty = {0, 60, nullptr, 46};
    ARMApeRoster roster = {6, 3, nullptr, 1, 0, &empty};
    EXPECT_EQ(View().ApeRosterChanged(0, 0, 1, 0, 0, &roster), 0);
    EXPECT_LT(View().FindUser(60), 0);
    EXPECT_EQ(View().ApeRosterChanged(0, 0, 0, 0, 0, nullptr), 0);
}

// The start of a recording writes what a player needs from its first
// moment: the presenter's document, its pages, the switch to the current
// page and the zoom, and tells every node it started.
TEST_F(Presenter, RecordingStartState)
{
    // Without a fit mode the zoom recorded is the current page's.
    app.SetFit(0);
    doc->SetDocZoomFactor(1.5);
    doc->GetCurrentPageZoomContext(2)->m_zoomFactor = 2.5f;
    Record();
    std::vector<uint8_t> events;
    for (const Payload& p : Recorded())
        events.push_back(p.nEvent);
    // The recorded drawings of every page cleared, then the document, its
    // four pages, the page shown and the zoom.
    const std::vector<uint8_t> expected = {7, 7, 7, 7, 128, 129, 130, 130, 130, 130, 131, 255};
    EXPECT_EQ(events, expected);
    const std::vector<uint8_t> zoom = Recorded().back().aData;
    ASSERT_GE(zoom.size(), 4u);
    float fZoom = 0;
    std::memcpy(&fZoom, zoom.data() + zoom.size() - 4, 4);
    EXPECT_EQ(fZoom, 2.5f);
    std::vector<ArmMessage> infos = SentOfType(arm, PD_PDU_TYPE_RVNINFO);
    ASSERT_EQ(infos.size(), 1u);
    CPDRvnInfo info;
    Read(infos[0], info);
    EXPECT_EQ(info.GetPDRvnInfoStru().nType, uint32_t(E_RVN_INFO_TYPE_START));
    EXPECT_EQ(info.GetPDRvnInfoStru().nFlag, uint32_t(E_RVN_FOR_WHOLE_DOC | E_RVN_RECORDED));
    EXPECT_EQ(info.GetPDRvnInfoStru().nDocID, kDoc);
    EXPECT_EQ(info.GetPDRvnInfoStru().nPageID, 2u);
    EXPECT_EQ(View().GetRecorder().m_nStartDocID, kDoc);

    // Stopped, every document counts as captured and not recorded.
    app.GetRemoteLink()->RvnDoCommand(1, 0, 0);
    EXPECT_FALSE(doc->RvnIsDocRecorded());
    EXPECT_TRUE(doc->RvnIsDocCaptured());

    // Started while not connected: recording, documents cleared, no start
    // state until the session is enrolled.
    View().SetConnectionStatus(0);
    arm.Clear();
    ASSERT_EQ(0, app.GetRemoteLink()->RvnDoCommand(0, 0, 0));
    EXPECT_TRUE(View().IsRecording());
    EXPECT_FALSE(doc->RvnIsDocCaptured());
    EXPECT_TRUE(arm.m_recorded.empty());
    // The start state comes from the application the commands go to: with
    // them going nowhere or to another object, there is none.
    CPDObject other;
    const struct {
        const char* pszTarget;
        CPDObject* pTarget;
        size_t nStarts;
    } kTargets[] = {{"none", nullptr, 0}, {"another object", &other, 0}, {"the application", &app, 1}};
    for (const auto& t : kTargets) {
        SCOPED_TRACE(t.pszTarget);
        View().SetCmdTarget(t.pTarget);
        View().SetConnectionStatus(1);
        ARMSessionResource resource = {ARM_RESOURCE_CHANNEL, "c_session_id", 1, kSession, 0};
        View().ApeEnrollConfirm(77, ARM_SUCCESSFUL, 1, &resource);
        EXPECT_EQ(SentOfType(arm, PD_PDU_TYPE_RVNINFO).size(), t.nStarts);
        EXPECT_EQ(arm.m_recorded.empty(), t.nStarts == 0);
    }
}

// Rotations while paused wait in the cache; the next start records those of
// documents that still exist and drops the others.
TEST_F(Presenter, PausedCacheReplayedAtTheStart)
{
    CPDDocument* pGone = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pGone);
    pGone->SetDocID(kOther);
    pGone->SetDocLoadingStatus(4);
    Record();
    app.GetRemoteLink()->RvnDoCommand(2, 0, 0);
    View().OnPageRotation(kDoc, 1, 90, 0);
    View().OnPageRotation(kDoc, 1, 180, 90);
    View().OnPageRotation(kOther, 0, 270, 0);
    ASSERT_EQ(View().GetCachedPDUs().size(), 2u);
    app.ClearCurrentDocument(kOther, 0);
    arm.Clear();
    app.GetRemoteLink()->RvnDoCommand(0, 0, 0);
    EXPECT_TRUE(View().GetCachedPDUs().empty());
    std::vector<Payload> rec = Recorded();
    auto it = std::find_if(rec.begin(), rec.end(), [](const Payload& p) { return p.nEvent == 11; });
    ASSERT_NE(it, rec.end());
    EXPECT_EQ(it->nType, PD_PDU_TYPE_PAGE);
    EXPECT_EQ(it->dwDoc, kDoc);
    EXPECT_EQ(it->dwPage, 1u);
    EXPECT_EQ(it->nParam0, 180u);
    EXPECT_EQ(it->nParam1, 0u) << "the degree before the first rotation";
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Payload& p) { return p.nEvent == 11; }), 1);
}

// Recorded only: a document's cleared drawings, one page at a time.
TEST_F(Presenter, ClearedDrawingsRecordedPageByPage)
{
    EXPECT_EQ(View().RVN2OnClearDrawing(doc), 0) << "not recording";
    EXPECT_EQ(View().RVN2OnClearDrawing(nullptr), 1);
    Record();
    arm.Clear();
    EXPECT_EQ(View().RVN2OnClearDrawing(doc), 1);
    EXPECT_TRUE(arm.m_sent.empty());
    std::vector<Payload> rec = Recorded();
    ASSERT_EQ(rec.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec[i].nEvent, 7);
        EXPECT_EQ(rec[i].dwPage, i);
        EXPECT_EQ(rec[i].aData, Pdu(4, Le().u8(3).u32(i).u32(kDoc).u32(0).u32(0).u32(0).u16(0)));
    }    // A page count of all ones (what a document without a header answers)
    // clears no page, not four billion of them.
    CPDDocument bare;
    bare.SetPageCount(0xFFFFFFFF);
    ASSERT_EQ(bare.GetPageCount(), 0xFFFFFFFFu);
    arm.Clear();
    EXPECT_EQ(View().RVN2OnClearDrawing(&bare), 1);
    EXPECT_TRUE(arm.m_recorded.empty());
    // Page numbers are 16 bits: a larger count clears the 65,536 pages
    // there can be.
    bare.SetPageCount(0x10001);
    arm.Clear();
    EXPECT_EQ(View().RVN2OnClearDrawing(&bare), 1);
    ASSERT_EQ(arm.m_recorded.size(), 0x10000u);
    EXPECT_EQ(ReadPayload(arm.m_recorded.back()).dwPage, 0xFFFFu);
}

// A presenter answers a new document from the session with its own current
// document, for the server.
TEST_F(Presenter, NewDocumentFromTheSessionAnsweredForTheServer)
{
    CPDDocument* pNew = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pNew);
    pNew->SetDocID(kOther);
    pNew->SetTabTitle(L"Theirs");
    CPDMemArchive ar;
    ASSERT_TRUE(DvEncodeNewDocument(app, *pNew, ar, 0));
    const std::vector<uint8_t> bytes(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
    app.ClearCurrentDocument(kOther, 0);
    app.m_pActiveDoc = doc;
    arm.Clear();
    EXPECT_EQ(View().DataIndication(0, bytes.data(), uint32_t(bytes.size()), 21), 0);
    EXPECT_NE(app.GetDocByDocID(kOther), nullptr);
    std::vector<ArmMessage> docs = SentOfType(arm, PD_PDU_TYPE_DOCUMENT);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].dwChannel, kServer);
    CPDDocumentPDU pdu;
    Read(docs[0], pdu);
    EXPECT_EQ(pdu.GetAction(), 3);
    EXPECT_EQ(pdu.GetDocumentID(), kDoc);
    EXPECT_EQ(View().GetViewingParam(), 0u);
}

// A presenter does not keep a received document of application type 4: it
// closes it and tells the others so.
TEST_F(Presenter, NewDocumentOfTypeFourClosedForAll)
{
    CPDDocument* pNew = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pNew);
    pNew->SetDocID(kOther);
    pNew->OnSetAppType(4);
    CPDMemArchive ar;
    ASSERT_TRUE(DvEncodeNewDocument(app, *pNew, ar, 0));
    const std::vector<uint8_t> bytes(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
    pNew->SetDocLoadingStatus(4);
    ASSERT_EQ(app.ClearCurrentDocument(kOther, 0), 1);
    app.m_pActiveDoc = doc;
    app.m_bPresenter = 1;
    arm.Clear();
    EXPECT_EQ(View().DataIndication(0, bytes.data(), uint32_t(bytes.size()), 21), 0);
    std::vector<ArmMessage> docs = SentOfType(arm, PD_PDU_TYPE_DOCUMENT);
    ASSERT_FALSE(docs.empty());
    CPDDocumentPDU pdu;
    Read(docs[0], pdu);
    EXPECT_EQ(pdu.GetAction(), 2);
    EXPECT_EQ(pdu.GetDocumentID(), kOther);
    // The received document is closed here too, not only for the others.
    EXPECT_EQ(app.RVN_IsDocExist(kOther), 0);

    // A new document whose header is cut short makes no document.
    CPDDocumentPDU cut;
    cut.SetAction(PD_DOCPDU_ACTION_NEW);
    cut.SetDocumentID(kOther);
    CPDMemArchive arCut;
    ASSERT_TRUE(DvEncodePdu(cut, arCut, [](CPDMemArchive& a) {
        a << uint32_t(0x40) << uint16_t(1);
        return true;
    }));
    const int nDocs = app.GetDocumentCount();
    EXPECT_EQ(View().DataIndication(0, arCut.GetBuffer(), uint32_t(arCut.Tell()), 21), -1);
    EXPECT_EQ(app.RVN_IsDocExist(kOther), 0);
    EXPECT_EQ(app.GetDocumentCount(), nDocs);
}

// Course materials: a new document whose header carries the course-material
// creation time and matches a file handed over opens from that file (the
// opening makes the document), takes the announced id and title and is
// not downloaded; the file serves once, and a second announcement is
// downloaded as usual.
class CourseOpening : public IDvDocOpening {
public:
    explicit CourseOpening(CDvApp& app) : m_app(app) {}
    void OnDocumentClosed(DWORD, CPDDoc*) override {}
    void OnDocumentLoaded(DWORD) override {}
    int OpenDocumentFile(const char* lpFilename, CPDDocument** ppDoc, unsigned long nPreDownload) override
    {
        m_files.push_back(lpFilename);
        m_nPreDownload = nPreDownload;
        *ppDoc = m_app.CreateDocument(0, 0);
        return *ppDoc ? 1 : 0;
    }
    CDvApp& m_app;
    std::vector<std::string> m_files;
    unsigned long m_nPreDownload = 0;
};

TEST_F(Presenter, CourseMaterialOpensInPlaceOfTheDownload)
{
    auto* pOpening = new CourseOpening(app);
    app.m_pDocOpening = pOpening;
    // The sharer's document and its header with the marker, written into
    // the handed-over file too.
    CPDDocument* pTheirs = app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pTheirs);
    pTheirs->SetDocID(kOther);
    pTheirs->SetTabTitle(L"Lesson");
    ASSERT_TRUE(pTheirs->NewDocumentHeader());
    pTheirs->GetPDDocumentHeader()->SetTimeCreate({12, 34, 56, 78, 12, 3456});
    CPDMemArchive pdu;
    ASSERT_TRUE(DvEncodeNewDocument(app, *pTheirs, pdu, 0));
    const std::vector<uint8_t> bytes(pdu.GetBuffer(), pdu.GetBuffer() + pdu.Tell());
    const CTestTempFolder folder("dvcourse");
    const std::string strFile = folder.Path() + "/lesson.dkx";
    {
        CPDFileArchive file;
        ASSERT_TRUE(file.OpenFile(std::wstring(strFile.begin(), strFile.end()).c_str(), 1, 0));
        ASSERT_TRUE(pTheirs->GetPDDocumentHeader()->SerializeToArchive(file, *pTheirs, 1));
        file.Close();
    }
    pTheirs->SetDocLoadingStatus(4);
    app.ClearCurrentDocument(kOther, 0);
    ASSERT_EQ(app.GetDocByDocID(kOther), nullptr);
    std::vector<uint8_t> list = Le().u32(1).u32(uint32_t(strFile.size())).v;
    list.insert(list.end(), strFile.begin(), strFile.end());
    ASSERT_EQ(app.SetCourseMaterials(list.data(), uint32_t(list.size())), 1);

    const int nBefore = app.GetDocumentCount();
    EXPECT_EQ(View().DataIndication(0, bytes.data(), uint32_t(bytes.size()), 21), 0);
    ASSERT_EQ(pOpening->m_files, std::vector<std::string>({strFile}));
    EXPECT_EQ(pOpening->m_nPreDownload, 4u);
    EXPECT_EQ(app.GetDocumentCount(), nBefore + 1) << "the opened file only, no download";
    auto* pDoc = dynamic_cast<CPDDocument*>(app.GetDocByDocID(kOther));
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->m_bPreDownloaded, 1);
    EXPECT_EQ(app.IsPreDownloadDoc(kOther), 1);
    EXPECT_EQ(std::wstring(app.GetItemTextByData(kOther)), L"Lesson");
    // Used once: the next announcement is downloaded.
    pDoc->SetDocLoadingStatus(4);
    app.ClearCurrentDocument(kOther, 0);
    EXPECT_EQ(View().DataIndication(0, bytes.data(), uint32_t(bytes.size()), 21), 0);
    EXPECT_EQ(pOpening->m_files.size(), 1u);
    ASSERT_NE(app.GetDocByDocID(kOther), nullptr);
    EXPECT_EQ(dynamic_cast<CPDDocument*>(app.GetDocByDocID(kOther))->m_bPreDownloaded, 0);
    // A file whose header is not the announced one is not used: downloaded.
    struct Patch {
        const char* name;
        long at; // the header byte changed in the file
    } const kPatches[] = {{"version", 4}, {"document size", 7}};
    for (const Patch& p : kPatches) {
        SCOPED_TRACE(p.name);
        dynamic_cast<CPDDocument*>(app.GetDocByDocID(kOther))->SetDocLoadingStatus(4);
        app.ClearCurrentDocument(kOther, 0);
        ASSERT_EQ(app.GetDocByDocID(kOther), nullptr);
        ASSERT_EQ(app.SetCourseMaterials(list.data(), uint32_t(list.size())), 1);
        FILE* f = std::fopen(strFile.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fseek(f, p.at, SEEK_SET), 0);
        const int nByte = std::fgetc(f);
        ASSERT_EQ(std::fseek(f, p.at, SEEK_SET), 0);
        std::fputc(nByte ^ 1, f);
        std::fclose(f);
        pOpening->m_files.clear();
        EXPECT_EQ(View().DataIndication(0, bytes.data(), uint32_t(bytes.size()), 21), 0);
        EXPECT_TRUE(pOpening->m_files.empty());
        ASSERT_NE(app.GetDocByDocID(kOther), nullptr);
        EXPECT_EQ(dynamic_cast<CPDDocument*>(app.GetDocByDocID(kOther))->m_bPreDownloaded, 0);
        f = std::fopen(strFile.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, p.at, SEEK_SET);
        std::fputc(nByte, f);
        std::fclose(f);
    }
    unlink(strFile.c_str());
}

// The live session's set-up through a controller of the test's making.
class ConnectingController : public C_IArmNodeController {
public:
    int32_t Connect(IArmNodeControllerSink*, const char*, const uint8_t*, uint32_t, uint32_t) override
    {
        return s_nConnect;
    }
    int32_t ConferenceJoinRequest(const char*, ArmHandle, IArmConferenceSink*, uint32_t) override
    {
        ++s_nJoins;
        return 0;
    }
    static int32_t s_nConnect;
    static int s_nJoins;
};
int32_t ConnectingController::s_nConnect = 0;
int ConnectingController::s_nJoins = 0;

TEST(LiveSession, InitializeFillsTheContextAndConnects)
{
    CDvApp app{0};
    auto& view = static_cast<CDvRemoteViewImpl&>(*app.GetRemoteLink());
    view.SetRvnPlayingMode(0);
    CDvRemoteViewImpl::SetLiveControllerMaker([]() -> C_IArmNodeController* { return new ConnectingController; });
    struct Case {
        int32_t nConnect;
        int32_t nResult;
        int nJoins;
    } cases[] = {{0, 0, 0}, {ARM_ALREADY_CONNECTED, 0, 1}, {7, 7, 0}};
    for (const Case& c : cases) {
        ConnectingController::s_nConnect = c.nConnect;
        ConnectingController::s_nJoins = 0;
        EXPECT_EQ(view.Initialize(L"server", 5, 6, 9, L"conf", L"client"), c.nResult) << c.nConnect;
        EXPECT_EQ(ConnectingController::s_nJoins, c.nJoins) << c.nConnect;
        ASSERT_NE(view.GetArmEngine(), nullptr);
    }
    CDvArmContext& ctx = view.GetArmContext();
    EXPECT_EQ(ctx.GetConferenceHandle(), 5);
    EXPECT_EQ(ctx.GetSessionHandle(), 6u);
    EXPECT_EQ(ctx.GetNodeId(), 9u);
    EXPECT_EQ(std::wstring(ctx.GetServerAddress()), L"server");
    EXPECT_EQ(std::wstring(ctx.GetConferenceName()), L" ");
    EXPECT_EQ(ctx.GetConferenceId(), 1111111111u);
    EXPECT_EQ(ctx.GetSessionId(), 2222222u);
    EXPECT_EQ(ctx.GetChannelId(), 0xFFFFFFFFu);
    EXPECT_EQ(ctx.GetJavaChannelId(), 66666666u);
    view.SetNodeID(12);
    EXPECT_EQ(ctx.GetNodeId(), 12u);
    EXPECT_EQ(static_cast<C_IArmNodeController*>(view.GetArmEngine())->GetNodeID(), 12u);
    // Replaying through a player's controller: the id still goes to the
    // view's own controller and to the context.
    auto* own = static_cast<C_IArmNodeController*>(view.GetArmEngine());
    ConnectingController player;
    view.SetRvnPlayingMode(1);
    ASSERT_EQ(view.RVN_InitArm(&player), 1);
    view.SetNodeID(13);
    EXPECT_EQ(ctx.GetNodeId(), 13u);
    EXPECT_EQ(own->GetNodeID(), 13u);
    EXPECT_EQ(player.GetNodeID(), 0u);
    view.SetRvnPlayingMode(0);
    CDvRemoteViewImpl::SetLiveControllerMaker([]() -> C_IArmNodeController* { return nullptr; });
    EXPECT_EQ(view.Initialize(L"server", 5, 6, 9, L"conf", L"client"), 1);
    CDvRemoteViewImpl::SetLiveControllerMaker(nullptr);
    view.Cleanup();
    EXPECT_EQ(view.GetArmEngine(), nullptr);

    // The attachment library's loader keeps a path and never loads.
    std::wstring strLong(300, L'p');
    view.GetArmModule().SetArmPath(strLong.c_str());
    EXPECT_EQ(std::wstring(view.GetArmModule().GetArmPath()), std::wstring(254, L'p'));
    EXPECT_TRUE(!view.GetArmModule());
    IArmNodeController* pNone = nullptr;
    EXPECT_FALSE(view.GetArmModule().GetArmNodeController(L"x", &pNone));
    EXPECT_EQ(pNone, nullptr);
}

} // namespace
} // namespace dvsenders
