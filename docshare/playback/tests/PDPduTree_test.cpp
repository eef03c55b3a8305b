// The record tree against a document view that keeps documents, pages and
// the current page: filing by document and page, bringing a page and a
// document to a time (forward, back, before their creation), key documents
// and pages, closing later documents, and the shared data ids of a range.
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDPduTree.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/tests/FakeDocView.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

typedef std::vector<std::string> Log;

// A record tree owned by a timeline player of its own, which notes the
// blocks and unblocks the tree passes on.
struct TreeOwner {
    FakePlayerSink sink;
    CPDRvnPlayer player{sink};
};
struct Tree : TreeOwner, CPDPduMgr {
    Tree() : CPDPduMgr(player) {}
};

void Add(CPDPduMgr& mgr, std::initializer_list<FakeRecord> recs)
{
    for (const FakeRecord& r : recs)
        ASSERT_TRUE(mgr.AddPduIntp(MakeFakeIntp(r)));
}

// A document made at 100 with pages 0 and 1 (made at 110 and 120, their
// blocks 1000 and 1001), switches to the document at 105 and to pages at
// 130 (0) and 400 (1), and annotations on page 0 at 200, 300 and 500.
void Session(CPDPduMgr& mgr)
{
    Add(mgr, {Rec(2, 18, 100, kFakeDoc, PD_NO_ID, 'D'),
              Rec(2, 20, 105, kFakeDoc, PD_NO_ID),
              Rec(3, 21, 110, kFakeDoc, 0, 'P', 1000),
              Rec(3, 21, 120, kFakeDoc, 1, 'P', 1001),
              Rec(3, 23, 130, kFakeDoc, 0),
              Rec(4, 6, 200, kFakeDoc, 0),
              Rec(4, 6, 300, kFakeDoc, 0),
              Rec(3, 23, 400, kFakeDoc, 1),
              Rec(4, 6, 500, kFakeDoc, 0)});
}

TEST(PDPduTree, FilingByDocumentAndPage)
{
    Tree mgr;
    EXPECT_FALSE(mgr.AddPduIntp(nullptr));
    Session(mgr);
    // A second page-new record of page 0 does not replace the first; a
    // record before its page-new record makes the page (made with the
    // document's time); a document switch alone makes no document.
    Add(mgr, {Rec(3, 21, 600, kFakeDoc, 0, 'P', 2000),
              Rec(7, 11, 610, kFakeDoc, 5),
              Rec(2, 20, 620, 0x30000, PD_NO_ID),
              Rec(9, 0, 630, kFakeDoc, PD_NO_ID),
              Rec(80, 43, 640, kFakeDoc, 0),
              Rec(3, 11, 650, kFakeDoc, 1)});
    EXPECT_EQ(mgr.GetPdus().size(), 14u);  // the file-information record is not timed
    EXPECT_EQ(mgr.GetKeyFrameCount(), 9u);
    EXPECT_EQ(mgr.GetDocCount(), 1u);
    EXPECT_EQ(mgr.FindDoc(0x30000), nullptr);
    EXPECT_EQ(mgr.FindDoc(PD_NO_ID), nullptr);
    CPDPduDoc* doc = mgr.FindDoc(kFakeDoc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetCreateTime(), 100u);
    ASSERT_EQ(doc->GetPageCount(), 3u);
    EXPECT_EQ(doc->FindPage(0)->GetCreateTime(), 110u);
    EXPECT_EQ(doc->FindPage(5)->GetCreateTime(), 100u);
    std::vector<uint32_t> ids;
    EXPECT_EQ(doc->GetDKXObjectDataIDs(0, 1, ids), 0u);
    EXPECT_EQ(ids, std::vector<uint32_t>{1000});
    // Page 0 keeps its annotations and the node record; page 1 its rotation.
    EXPECT_EQ(doc->FindPage(0)->GetPdus().size(), 4u);
    EXPECT_EQ(doc->FindPage(1)->GetPdus().size(), 1u);
    EXPECT_EQ(doc->FindPage(5)->GetPdus().size(), 1u);
    EXPECT_EQ(mgr.GetFirstPduTime(), 100u);
    EXPECT_EQ(mgr.GetLastPduTime(), 650u);

    // The special documents: made as themselves from their document-new
    // record, as plain documents from any earlier record.
    Tree special;
    Add(special, {Rec(2, 18, 0, PD_INFO_DOC_ID, PD_NO_ID), Rec(4, 6, 5, PD_QUICKSTART_DOC_ID, 0),
                  Rec(2, 18, 10, PD_QUICKSTART_DOC_ID, PD_NO_ID)});
    EXPECT_EQ(typeid(*special.FindDoc(PD_INFO_DOC_ID)), typeid(CPDRvnInfoDoc));
    EXPECT_EQ(typeid(*special.FindDoc(PD_QUICKSTART_DOC_ID)), typeid(CPDPduDoc));
    EXPECT_EQ(special.FindDoc(PD_QUICKSTART_DOC_ID)->GetCreateTime(), 10u);

    // A page's wait for an object's data, and its end, reach the player
    // that owns the tree.
    mgr.FindDoc(kFakeDoc)->OnBlock(1, 42);
    mgr.FindDoc(kFakeDoc)->OnUnBlock();
    EXPECT_EQ(mgr.sink.blocks, (std::vector<std::vector<uint32_t>>{{kFakeDoc, 1, 42}}));
    EXPECT_EQ(mgr.sink.unblocks, 1);
}

TEST(PDPduTree, KeyDocumentsPagesAndFrames)
{
    Tree mgr;
    EXPECT_EQ(mgr.FindKeyDoc(1000), PD_NO_ID);
    EXPECT_EQ(mgr.FindKeyPdu(1000), 0u);
    EXPECT_EQ(mgr.GetFirstPduTime(), 0u);
    Session(mgr);
    struct Case {
        uint32_t t, doc, page;
        size_t frame, docFrame, pageFrame;
    } const kCases[] = {
        {99, PD_NO_ID, PD_NO_ID, 6, 6, 6},
        {104, PD_NO_ID, PD_NO_ID, 0, 0, 6},
        {105, kFakeDoc, PD_NO_ID, 1, 1, 6},
        {130, kFakeDoc, 0, 4, 1, 4},
        {399, kFakeDoc, 0, 4, 1, 4},
        {400, kFakeDoc, 1, 5, 1, 5},
        {0xFFFFFFFF, kFakeDoc, 1, 5, 1, 5},
    };
    CPDPduDoc* doc = mgr.FindDoc(kFakeDoc);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(mgr.FindKeyDoc(c.t), c.doc);
        EXPECT_EQ(doc->FindKeyPage(c.t), c.page);
        EXPECT_EQ(mgr.FindKeyPdu(c.t), c.frame);
        EXPECT_EQ(mgr.FindKeyPdu(c.t, E_KEY_PDU_DOC_LEVEL), c.docFrame);
        EXPECT_EQ(mgr.FindKeyPdu(c.t, E_KEY_PDU_PAGE_LEVEL), c.pageFrame);
    }
    EXPECT_EQ(mgr.FindKeyPdu(500, E_KEY_PDU_LEVEL(3)), 6u);
}

TEST(PDPduTree, PageJumpsForwardBackAndBeforeItsCreation)
{
    Tree mgr;
    Session(mgr);
    FakeDocView view;
    CPDPduPage* page = mgr.FindDoc(kFakeDoc)->FindPage(0);
    // Before its page-new record: nothing shown.
    EXPECT_TRUE(page->Jump(50, view));
    EXPECT_EQ(view.Take(), Log{});
    EXPECT_EQ(page->GetLastTime(), 50u);
    // Made in the view, made current, replayed to 250.
    EXPECT_TRUE(page->Jump(250, view));
    EXPECT_EQ(view.Take(), (Log{"pdu 110", "page 131077 0", "pdu 200"}));
    EXPECT_EQ(page->GetLastPlayTime(), 200u);
    EXPECT_TRUE(page->Jump(250, view));
    EXPECT_EQ(view.Take(), Log{});
    EXPECT_TRUE(page->Jump(600, view));
    EXPECT_EQ(view.Take(), (Log{"pdu 300", "pdu 500"}));
    // Back: the page is cleared and replayed from its start.
    EXPECT_TRUE(page->Jump(310, view));
    EXPECT_EQ(view.Take(), (Log{"clear animations 131077 0", "clear annotations 131077 0", "pdu 200", "pdu 300"}));
    EXPECT_EQ(page->GetLastPlayTime(), 300u);
    // Reset: every record waits again and the view's page is cleared.
    page->Unitialize(view);
    EXPECT_EQ(view.Take(), (Log{"clear animations 131077 0", "clear annotations 131077 0"}));
    EXPECT_EQ(page->GetLastPlayTime(), 110u);

    // The objects' form of the jump brings page 0 even before its
    // page-new record; any other page waits for its own.
    Tree ex;
    Session(ex);
    FakeDocView exView;
    EXPECT_TRUE(ex.FindDoc(kFakeDoc)->FindPage(1)->JumpEx(105, exView));
    EXPECT_EQ(exView.Take(), Log{});
    EXPECT_TRUE(ex.FindDoc(kFakeDoc)->FindPage(0)->JumpEx(105, exView));
    EXPECT_EQ(exView.Take(), (Log{"pdu 110", "page 131077 0"}));
}

// Page 0 of the session with animation events (type 24) at 200 and 300,
// shown again at 600 after page 1, and an event at 700 on that showing.
TEST(PDPduTree, AnimationEventsReplayFromThePagesLastShowing)
{
    Tree mgr;
    Session(mgr);
    Add(mgr, {Rec(24, 129, 210, kFakeDoc, 0), Rec(24, 129, 310, kFakeDoc, 0), Rec(3, 23, 600, kFakeDoc, 0),
              Rec(24, 129, 700, kFakeDoc, 0)});
    CPDPduDoc* doc = mgr.FindDoc(kFakeDoc);
    const struct {
        uint32_t page, t, shown;
    } kShown[] = {{0, 100, 0}, {0, 130, 130}, {0, 599, 130}, {0, 600, 600}, {0, 900, 600}, {1, 450, 400},
                  {1, 900, 400}};
    for (const auto& c : kShown)
        EXPECT_EQ(c.shown, doc->GetPageShownTime(c.page, c.t)) << c.page << " at " << c.t;

    FakeDocView view;
    CPDPduPage* page = doc->FindPage(0);
    // Within the first showing: its events (in the order filed), the page's
    // animations cleared as the page is made and as it is shown.
    EXPECT_TRUE(page->Jump(350, view));
    EXPECT_EQ(view.Take(), (Log{"pdu 110", "clear animations 131077 0", "page 131077 0", "clear animations 131077 0",
                                "pdu 200", "pdu 300", "pdu 210", "pdu 310"}));
    // On over the page's leaving and coming back: its animation starts
    // over, and only the new showing's event plays.
    EXPECT_TRUE(page->Jump(750, view));
    EXPECT_EQ(view.Take(), (Log{"clear animations 131077 0", "pdu 500", "pdu 700"}));
    // Straight to the second showing from before the page was made: the
    // first showing's events are passed over.
    page->Unitialize(view);
    view.Take();
    view.pages.clear();
    EXPECT_TRUE(page->Jump(750, view));
    EXPECT_EQ(view.Take(), (Log{"pdu 110", "clear animations 131077 0", "clear animations 131077 0", "pdu 200",
                                "pdu 300", "pdu 500", "pdu 700"}));
}

TEST(PDPduTree, PageSynchronizeOffTheCurrentPage)
{
    Tree mgr;
    Session(mgr);
    FakeDocView view;
    CPDPduPage* page = mgr.FindDoc(kFakeDoc)->FindPage(0);
    view.current[kFakeDoc] = 1;
    // Not switched to: made in the view, nothing replayed.
    EXPECT_TRUE(page->Synchronize(250, view, 0));
    EXPECT_EQ(view.Take(), Log{"pdu 110"});
    EXPECT_EQ(page->GetLastTime(), 250u);
    EXPECT_FALSE(page->IsActive(250, view));
    // Switched to: made current and replayed.
    EXPECT_TRUE(page->Synchronize(320, view, 1));
    EXPECT_EQ(view.Take(), (Log{"page 131077 0", "pdu 200", "pdu 300"}));
    view.active = kFakeDoc;
    EXPECT_TRUE(page->IsActive(320, view));
}

TEST(PDPduTree, DocumentJumpBuildsTheRecordedState)
{
    Tree mgr;
    Session(mgr);
    Add(mgr, {Rec(9, 0, 700, kFakeDoc, PD_NO_ID)});  // a document-level object table, replayed on creation
    FakeDocView view;
    CPDPduDoc* doc = mgr.FindDoc(kFakeDoc);
    EXPECT_TRUE(doc->Jump(90, view));
    EXPECT_EQ(view.Take(), Log{});
    EXPECT_TRUE(doc->Jump(450, view));
    EXPECT_EQ(view.Take(), (Log{"pdu 100", "zoom 131077 1", "pdu 700", "switch 131077",
                                // both pages made at their create times, neither current
                                "pdu 110", "pdu 120",
                                // page 1 is the key page at 450
                                "page 131077 1"}));
    // Back before the second page switch: the current page 1, brought to
    // its create time, starts over; page 0 comes back replayed to 350.
    EXPECT_TRUE(doc->Jump(350, view));
    EXPECT_EQ(view.Take(), (Log{"clear animations 131077 1", "clear annotations 131077 1", "page 131077 0",
                                "pdu 200", "pdu 300"}));

    // Synchronize on a document the view has: the target page made current.
    EXPECT_TRUE(doc->Synchronize(450, view, 0, 1));
    EXPECT_EQ(view.Take(), (Log{"page 131077 1"}));

    // A document without page switches shows page 0, even before that
    // page's own page-new record.
    Tree plain;
    Add(plain, {Rec(2, 18, 100, kFakeDoc, PD_NO_ID, 'D'), Rec(3, 21, 110, kFakeDoc, 0, 'P', 1000),
                Rec(3, 21, 120, kFakeDoc, 1, 'P', 1001)});
    FakeDocView plainView;
    EXPECT_TRUE(plain.FindDoc(kFakeDoc)->Jump(105, plainView));
    const Log shown = plainView.Take();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "page 131077 0"), shown.end()) << ::testing::PrintToString(shown);
}

TEST(PDPduTree, ClosingDocumentsCreatedLater)
{
    Tree mgr;
    Session(mgr);
    // A document-new record naming no document is closed as it names it.
    Add(mgr, {Rec(2, 18, 800, 0x30000, PD_NO_ID, 'D'), Rec(2, 18, 900, PD_INFO_DOC_ID, PD_NO_ID),
              Rec(2, 18, 950, PD_NO_ID, PD_NO_ID)});
    FakeDocView view;
    view.docs = {kFakeDoc, 0x30000, PD_INFO_DOC_ID};
    mgr.ClearDocs(view, 500);
    EXPECT_EQ(view.Take(), (Log{"close 196608", "close 4294967295"}));
    EXPECT_EQ(view.docs, (std::set<uint32_t>{kFakeDoc, PD_INFO_DOC_ID}));
    // The tree's pages of a closed document are reset with it.
    mgr.ClearDocs(view, 50);
    EXPECT_EQ(view.Take(), (Log{"close 131077", "clear animations 131077 0", "clear annotations 131077 0",
                                "clear animations 131077 1", "clear annotations 131077 1", "close 196608",
                                "close 4294967295"}));
}

// An object-table PDU for a page with its entries {u16, u32 id}; nCount
// may announce more than there are.
CPDPduIntp* ObjectTable(uint32_t t, uint32_t page, std::vector<uint32_t> ids, uint16_t nCount)
{
    CPDObjectTablePDU pdu;
    pdu.SetObjectTableNum(nCount);
    CPDMemArchive ar;
    EXPECT_TRUE(pdu.SerializeToArchive(ar, nullptr, 3));
    for (uint32_t id : ids)
        ar << uint16_t(0) << id;
    DWORD n = 0;
    uint8_t* p = ar.Detach(n);
    auto* intp = new CPDObjectTablePduIntp;
    intp->SetPduData(p, n);
    intp->SetType(9);
    intp->SetTime(t);
    intp->SetDocID(kFakeDoc);
    intp->SetPageID(page);
    return intp;
}

TEST(PDPduTree, SharedDataOfARange)
{
    Tree mgr;
    Session(mgr);
    // Page 0 lists two blocks in its table (announcing three); page 1 none.
    mgr.AddPduIntp(ObjectTable(115, 0, {7000, 7001}, 3));
    mgr.AddPduIntp(ObjectTable(116, PD_NO_ID, {8000}, 1));
    struct Case {
        const char* name;
        uint32_t from, to;
        std::vector<uint32_t> ids;
    } const kCases[] = {
        // No record in or after the range: the document and key page there.
        {"quiet range on page 1", 410, 480, {8000, 1001}},
        // From the start: page 0 for each document and page record until
        // the first page switch names it (ids may repeat), then page 1.
        {"whole recording",
         0,
         1000,
         {8000, 7000, 7001, 1000, 7000, 7001, 1000, 7000, 7001, 1000, 7000, 7001, 1000, 1001}},
        // Page 0 shown at the start, page 1 switched to inside.
        {"page switch inside", 300, 450, {8000, 7000, 7001, 1000, 1001}},
        {"before the document", 0, 50, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> ids;
        EXPECT_TRUE(mgr.PreRequestShareData(c.from, c.to, ids));
        EXPECT_EQ(ids, c.ids);
    }
    std::vector<uint32_t> none;
    EXPECT_TRUE(Tree().PreRequestShareData(0, 100, none));
    EXPECT_TRUE(none.empty());

    // Each id found, and a record whose page has no page-new record yet, in
    // the module's trace.
    Add(mgr, {Rec(4, 6, 600, kFakeDoc, 9)});
    const std::string d = std::to_string(int(kFakeDoc));
    const std::string kLines[] = {
        "(Rvn2) CPDPduPage::PreRequestShareData id = 7000 of sharetable, doc(" + d + ") page(0)\n",
        "(Rvn2) CPDPduPage::PreRequestShareData id = 1001 of doc(" + d + ") page(1)\n",
        "(Rvn2) CPDPduDoc::PreRequestShareData id = 8000 of sharetable,doc(" + d + ")\n",
        "(Rvn2) CPDPduDoc::AddPduIntp, one pdu of page is prior to new page pdu, PageID=9,DocID=" + d +
            ",Type=4,EventType=6\n",
    };
    const std::string trace = PDTestModuleTrace();
    for (const std::string& line : kLines)
        EXPECT_NE(trace.find(OXTestHex(line.data(), line.size())), std::string::npos) << line;
}

}  // namespace
