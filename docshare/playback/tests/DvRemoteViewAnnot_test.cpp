// Received annotation, pointer, laser-pointer and animation PDUs applied by
// the remote view of the module's application, with a page view that notes
// what it is told.
#include <gtest/gtest.h>

#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"

#include <string>
#include <vector>

namespace {

// The page view as the remote view reaches it.
class NotingView : public CDvWbViewBase {
public:
    // Each notice becomes one string, so a test can compare the whole sequence at once. The object
    // pointer of 10012 is turned into object or none straight away, because the object may be gone
    // by the time the list is compared.
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        std::string s = std::to_string(code);
        if (code == 10012) {
            const auto* p = reinterpret_cast<const tagNS_OBJDELETE*>(data);
            s += p->pObject ? " object" : " none";
        }
        notes.push_back(s);
        return 1;
    }
    void InvalidateClient(const tagPDRect16*, BOOL) override { notes.push_back("repaint"); }
    void SetLaserPointerDocAndPage(DWORD dwDocID, DWORD dwPageID) override
    {
        notes.push_back("laser of " + std::to_string(dwDocID) + "/" + std::to_string(dwPageID));
    }
    void DrawLaserPointer(int x, int y, BOOL bDraw) override
    {
        notes.push_back("laser " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(bDraw));
    }
    std::vector<std::string> notes;
};

// Shows up as 131072 in the laser notes.
constexpr DWORD kDoc = 0x20000;
constexpr DWORD kNode = 7;

struct RemoteAnnot : ::testing::Test {
    // Page position 0 is the shown page, which the laser test relies on. The view is hooked up in
    // three places: the document's view list, its own master document and the application's page
    // view.
    void SetUp() override
    {
        doc = app.CreateDocument(0, 1);
        ASSERT_NE(nullptr, doc);
        doc->SetDocID(kDoc);
        doc->m_nCurPagePos = 0;
        doc->AddView(&view);
        view.SetMasterDoc(doc);
        app.m_pWbView = &view;
        app.m_pActiveDoc = doc;
    }
    void TearDown() override { app.m_pWbView = nullptr; }

    // The PDU's bytes, then an object's when there is one, less the last
    // nCut bytes.
    int Receive(CPDNetworkPDU& pdu, CPDIDObject* pObject = nullptr, uint32_t dwSender = 0xFFFFFFFF, size_t nCut = 0)
    {
        CPDMemArchive ar;
        EXPECT_TRUE(pdu.SerializeToArchive(ar, nullptr, 3));
        if (pObject) {
            // The document is set on the object before it is serialized, not after.
            pObject->SetPDDocument(doc);
            EXPECT_TRUE(pObject->SerializeToArchive(ar, 1));
        }
        // Tell() is the end of what was written, so the copy holds exactly the serialized bytes;
        // nCut = 4 drops the last four and so cuts into the object's record.
        std::vector<uint8_t> bytes(ar.GetBuffer(), ar.GetBuffer() + ar.Tell() - nCut);
        return app.GetDocView()->RVN_OnDataIndication(0, bytes.data(), bytes.size(), dwSender);
    }
    int Annotation(uint8_t nAction, DWORD dwPage, DWORD dwID, CPDIDObject* pObject)
    {
        CPDAnnotationPDU pdu;
        pdu.SetAction(nAction);
        pdu.SetPageID(dwPage);
        pdu.SetDocumentID(kDoc);
        pdu.SetAnnotationID(dwID);
        pdu.SetNodeID(kNode);
        return Receive(pdu, pObject);
    }
    // Looks the annotation up afresh by id and node, and gives null as well when the page has no
    // annotations yet.
    CPDIDObject* Annot(DWORD dwPage, DWORD dwID) const
    {
        CPDAnnotationPage* p = doc->GetAnnotationPage(dwPage);
        return p ? p->GetAnnotationObjectByID(dwID, kNode) : nullptr;
    }

    // Declared before app so that it is destroyed after it: the document still has the view in its
    // list when the test ends.
    NotingView view;
    CDvApp app{0};
    CPDDocument* doc = nullptr;
};

// Follows one line with id 41 through creation, deletion, undo and redo, first checking that page
// 0 starts without an annotation page.
TEST_F(RemoteAnnot, CreateDeleteUndoRedo)
{
    CPDAnnotLine line;
    line.SetObjectID(41);
    tagPDAnnotLine rec = {};
    rec.StartPoint = {100, 200};
    rec.EndPoint = {900, 1200};
    rec.Width = 2;
    line.SetPDAnnotLineStru(rec);
    ASSERT_EQ(nullptr, doc->GetAnnotationPage(0));
    EXPECT_EQ(0, Annotation(1, 0, 41, &line));
    ASSERT_NE(nullptr, doc->GetAnnotationPage(0)) << "made for the first annotation";
    CPDIDObject* pLine = Annot(0, 41);
    ASSERT_NE(nullptr, pLine);
    EXPECT_EQ(kNode, static_cast<CPDAnnotation*>(pLine)->GetNodeID());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ((std::vector<std::string>{"10010"}), view.notes);

    // Deleting: notice with the object, removal, then a repaint notice. The
    // undo entry keeps the record, so undo brings the line back and redo
    // takes it away again.
    view.notes.clear();
    EXPECT_EQ(0, Annotation(2, 0, 41, nullptr));
    EXPECT_EQ(nullptr, Annot(0, 41));
    EXPECT_EQ((std::vector<std::string>{"10012 object", "10008"}), view.notes);
    doc->Undo();
    ASSERT_NE(nullptr, Annot(0, 41));
    // The restored line is looked up again and not reached through pLine, which belonged to the
    // deleted object. Its end point x of 900 shows that the record's contents came back, not just
    // the id.
    EXPECT_EQ(900, static_cast<CPDAnnotLine*>(Annot(0, 41))->GetPDAnnotLineStru().EndPoint.x);
    doc->Redo();
    EXPECT_EQ(nullptr, Annot(0, 41));

    // Deleting what is not there, and a page without annotations: nothing.
    view.notes.clear();
    EXPECT_EQ(0, Annotation(2, 0, 41, nullptr));
    EXPECT_EQ(0, Annotation(2, 5, 41, nullptr));
    EXPECT_TRUE(view.notes.empty());
}

TEST_F(RemoteAnnot, UnknownObjectTypesAndReloadsOfMissingPages)
{
    CPDPointer notAnAnnotation;
    notAnAnnotation.SetObjectID(9);
    // A pointer object behind an annotation PDU is refused with -1, and no annotation page is left
    // behind for it.
    EXPECT_EQ(-1, Annotation(1, 0, 9, &notAnAnnotation));
    EXPECT_EQ(nullptr, doc->GetAnnotationPage(0));
    EXPECT_TRUE(view.notes.empty());
    {
        // A line or a pointer whose record is cut short is not added.
        CPDAnnotLine line;
        line.SetObjectID(5);
        CPDAnnotationPDU create;
        create.SetAction(1);
        create.SetDocumentID(kDoc);
        create.SetAnnotationID(5);
        create.SetNodeID(kNode);
        EXPECT_EQ(-1, Receive(create, &line, 0xFFFFFFFF, 4));
        EXPECT_EQ(nullptr, Annot(0, 5));
        CPDPointer pointer;
        pointer.SetObjectID(6);
        CPDPointerPDU place;
        place.SetAction(1);
        place.SetDocumentID(kDoc);
        place.SetPointerID(6);
        place.SetNodeID(kNode);
        place.SetParam(0);
        EXPECT_EQ(-1, Receive(place, &pointer, 0xFFFFFFFF, 4));
        const CPDAnnotationPage* pPage = doc->GetAnnotationPage(0);
        // The page is allowed to exist here or not; what counts is that it holds no pointer.
        EXPECT_EQ(0, pPage ? pPage->GetPointerObjectCount() : 0);
        EXPECT_TRUE(view.notes.empty());
    }
    // Reloading the annotations of a page that has none still repaints.
    EXPECT_EQ(0, Annotation(6, 3, 0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"repaint"}), view.notes);
    // Another document: dropped.
    CPDAnnotationPDU pdu;
    pdu.SetAction(1);
    pdu.SetDocumentID(kDoc + 1);
    // A PDU for a document other than the one here is answered 0, unlike the unreadable objects
    // above with their -1.
    EXPECT_EQ(0, Receive(pdu));
}

TEST_F(RemoteAnnot, OnePointerPerNodeAndTwoNoticesOnRemoval)
{
    // The pointer's id is set on the object alone; the PDU gets the node and the x position.
    auto place = [&](DWORD dwID, int32_t x) {
        CPDPointer pointer;
        pointer.SetObjectID(dwID);
        CPDPointerPDU pdu;
        pdu.SetAction(1);
        pdu.SetDocumentID(kDoc);
        pdu.SetNodeID(kNode);
        pdu.SetParam(0);
        pdu.SetX(x);
        return Receive(pdu, &pointer);
    };
    EXPECT_EQ(0, place(3, 100));
    EXPECT_EQ(0, place(4, 200));
    CPDAnnotationPage* pPage = doc->GetAnnotationPage(0);
    ASSERT_NE(nullptr, pPage);
    // Both pointers have node 7, so placing 4 takes 3 away. The notices below trace it: 10010 for
    // pointer 3, a pair of 10012 for its removal, 10010 for pointer 4.
    EXPECT_EQ(1, pPage->GetPointerObjectCount()) << "the second replaces the first";
    EXPECT_NE(nullptr, pPage->GetPointerObjectByID(4, kNode));
    // The first one's place is drawn again before the second shows.
    EXPECT_EQ((std::vector<std::string>{"10010", "10012 object", "10012 none", "10010"}), view.notes);

    view.notes.clear();
    CPDPointerPDU remove;
    remove.SetAction(3);
    remove.SetDocumentID(kDoc);
    remove.SetNodeID(kNode);
    remove.SetPointerID(4);
    remove.SetParam(0);
    EXPECT_EQ(0, Receive(remove));
    EXPECT_EQ(0, pPage->GetPointerObjectCount());
    // The same pair as in the replacement above, with no 10010 since nothing takes the pointer's
    // place.
    EXPECT_EQ((std::vector<std::string>{"10012 object", "10012 none"}), view.notes);
}

// The document and page are passed on in every row, while drawing needs both to match the shown
// page. For hiding the page does not matter, and the position becomes -1,-1 with the draw flag 0
// whatever the PDU's own 1500,2500.
TEST_F(RemoteAnnot, LaserPointerOnlyOnTheShownPage)
{
    struct Case {
        const char* name;
        uint8_t action;
        DWORD doc, page;
        std::vector<std::string> notes;
    } const cases[] = {
        {"shown page: drawn", 1, kDoc, 0, {"laser of 131072/0", "laser 1500,2500,1"}},
        {"shown page: hidden", 3, kDoc, 0, {"laser of 131072/0", "laser -1,-1,0"}},
        {"another page: not drawn", 1, kDoc, 2, {"laser of 131072/2"}},
        {"another page: still hidden", 3, kDoc, 2, {"laser of 131072/2", "laser -1,-1,0"}},
        {"another document: not drawn", 1, kDoc + 1, 0, {"laser of 131073/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.notes.clear();
        CPDLaserPointerPDU pdu;
        pdu.SetAction(c.action);
        pdu.SetDocumentID(c.doc);
        pdu.SetPageID(c.page);
        pdu.SetX(1500);
        pdu.SetY(2500);
        EXPECT_EQ(0, Receive(pdu));
        EXPECT_EQ(c.notes, view.notes);
    }
    // Without a page view nothing happens.
    app.m_pWbView = nullptr;
    view.notes.clear();
    CPDLaserPointerPDU pdu;
    pdu.SetAction(3);
    pdu.SetDocumentID(kDoc);
    EXPECT_EQ(0, Receive(pdu));
    EXPECT_TRUE(view.notes.empty());
}

// Animation PDUs for page 2 while page 0 is the current one: items are gathered on the document
// whether or not their page is shown.
TEST_F(RemoteAnnot, AnimationItemsAndSteps)
{
    auto event = [&](uint8_t a, DWORD page, DWORD group, DWORD q, DWORD q1) {
        CPDAnimationEventPDU pdu;
        pdu.SetAction(a);
        pdu.SetDocumentID(kDoc);
        pdu.SetPageID(page);
        pdu.SetShapeGroupID(group);
        pdu.SetParam(q);
        pdu.SetParam1(q1);
        return Receive(pdu);
    };
    // Items of page 2 (not the current page).
    EXPECT_EQ(0, event(12, 2, 0xFFFFFFFF, 1, 0));
    EXPECT_EQ(0, doc->GetAnimatingItemCount()) << "no shape group: nothing added";
    EXPECT_EQ(0, event(12, 2, 5, 0x103, 12));
    EXPECT_EQ(0, event(12, 2, 6, 2, 3));
    ASSERT_EQ(2, doc->GetAnimatingItemCount());
    // The two-argument count filters by page and by kind: the item sent with parameter 1 of 12 is
    // counted under 0, the one sent with 3 under 1, and the count without arguments gives 2.
    EXPECT_EQ(1, doc->GetAnimatingItemCount(2, 0)) << "parameter 1 of 12: the presenter's";
    EXPECT_EQ(1, doc->GetAnimatingItemCount(2, 1));
    // A step with parameter 1 of 13 saves the page's state and clears the
    // items instead of advancing.
    EXPECT_EQ(0, event(13, 2, 0, 0, 13));
    // Both items go, the one sent with 12 and the one sent with 3.
    EXPECT_EQ(0, doc->GetAnimatingItemCount());
}

}  // namespace
