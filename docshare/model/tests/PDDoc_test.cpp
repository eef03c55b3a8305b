// The document base (ids, tab title, views, sharing state, state notice), data
// blocks over the shared-data memory, and the model's error record.
#include "docshare/model/PDDataBlock.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/object/PDView.h"
#include "testing/TestVtableSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A view that records the notices and commands it gets.
class CRecordingView : public CPDView {
public:
    // With the default of -1 the view declines each command sent in these tests, so the search
    // goes past it.
    explicit CRecordingView(int nHandled = -1) : m_nHandled(nHandled) {}
    uint8_t HandleCommand(int nCmd, LPARAM) override
    {
        // Recorded before the answer is given, so a declined command still shows that the view was
        // asked.
        m_commands.push_back(nCmd);
        return nCmd == m_nHandled;
    }
    int OnDocNotify(WPARAM wParam, LPARAM) override
    {
        m_notices.push_back(static_cast<int>(wParam));
        return 0;
    }
    int m_nHandled;
    std::vector<int> m_commands;
    std::vector<int> m_notices;
};

// A document that records the commands its own handler gets.
class CRecordingDoc : public CPDDoc {
public:
    CRecordingDoc() : CPDDoc() {}
    uint8_t HandleCommand(int nCmd, LPARAM) override
    {
        m_commands.push_back(nCmd);
        return true;
    }
    std::vector<int> m_commands;
};

TEST(PDDoc, IdsFollowTheModuleCounter)
{
    // The counter is shared by the whole module, so the test sets its own start instead of relying
    // on earlier tests. It is advanced before use: a start of 40 gives 41, then 42.
    CPDDoc::SetInitialDocNumber(40);
    CPDDoc a;
    CPDDoc b;
    EXPECT_EQ(a.GetDocID(), 41u);
    EXPECT_EQ(b.GetDocID(), 42u);
    // A start with the top bit set leaves the counter at 0.
    CPDDoc::SetInitialDocNumber(0x80000000u);
    EXPECT_EQ(CPDDoc::s_dwDocIndex, 0u);
    CPDDoc::SetInitialDocNumber(2);
    CPDDoc third;
    // The document number sits in the high 16 bits and the low word is kept: document 3 with
    // 0x10005 gives 0x30005, from which GetDocIndex takes 3 back.
    EXPECT_EQ(third.FormDocID(0x10005), 0x30005u);
    EXPECT_EQ(CPDDoc::GetDocIndex(0x30005), 3u);
    EXPECT_EQ(third.GetVersion(), 0);
    EXPECT_FALSE(third.OpenFile("x.dkx"));
}

TEST(PDDoc, TabTitleKeepsTwoHundredCharacters)
{
    CPDDoc doc;
    EXPECT_FALSE(doc.SetTabTitle(nullptr));
    const std::wstring longTitle(250, L'T');
    // 250 characters are cut to 200, and the call still reports success; only the null title is
    // refused.
    EXPECT_TRUE(doc.SetTabTitle(longTitle.c_str()));
    EXPECT_EQ(std::wstring(doc.GetTabTitle()), std::wstring(200, L'T'));
    // A shorter title set over a longer one must leave none of the old characters behind.
    EXPECT_TRUE(doc.SetTabTitle(L"short"));
    EXPECT_EQ(std::wstring(doc.GetTabTitle()), L"short");
}

TEST(PDDoc, ViewsNoticesAndCommands)
{
    // Both views are declared outside the document's block because they must outlive it: the last
    // check reads a view after the document is destroyed.
    CRecordingView first(7);
    CRecordingView second;
    {
        CRecordingDoc doc;
        EXPECT_TRUE(doc.AddView(&first));
        // A second add of the same view is refused. The link runs both ways, so the view's
        // document count also stays at 1.
        EXPECT_FALSE(doc.AddView(&first));
        EXPECT_TRUE(doc.AddView(&second));
        EXPECT_EQ(doc.GetViewCount(), 2);
        EXPECT_EQ(first.GetDocCount(), 1);
        EXPECT_EQ(doc.GetView(2), nullptr);
        EXPECT_EQ(doc.GetView(-1), nullptr);

        // A view can be passed over in two ways: the stored exclusion keeps 11 from the second
        // view, and the argument keeps 12 from the first.
        doc.SetExcludeView(&second);
        doc.NotifyViews(nullptr, 11, 0);
        doc.SetExcludeView(nullptr);
        doc.NotifyViews(&first, 12, 0);
        EXPECT_EQ(first.m_notices, std::vector<int>{11});
        EXPECT_EQ(second.m_notices, std::vector<int>{12});

        // The first view that handles a command ends the search.
        EXPECT_TRUE(doc.OnCommand(7, 0));
        EXPECT_TRUE(second.m_commands.empty());
        EXPECT_TRUE(doc.m_commands.empty());
        // Command 8 is declined by both views in turn, so the true answer comes from the
        // document's own handler, which is asked last.
        EXPECT_TRUE(doc.OnCommand(8, 0));
        EXPECT_EQ(second.m_commands, std::vector<int>{8});
        EXPECT_EQ(doc.m_commands, std::vector<int>{8});

        doc.RemoveView(&first);
        EXPECT_EQ(doc.GetViewCount(), 1);
        EXPECT_EQ(first.GetDocCount(), 0);
        EXPECT_EQ(second.GetDocCount(), 1);

        // A null view is held without being called, and goes again.
        EXPECT_TRUE(doc.AddView(nullptr));
        EXPECT_EQ(doc.GetViewCount(), 2);
        doc.NotifyViews(nullptr, 13, 0);
        EXPECT_EQ(second.m_notices, (std::vector<int>{12, 13}));
        EXPECT_TRUE(doc.OnCommand(9, 0));
        EXPECT_EQ(second.m_commands, (std::vector<int>{8, 9}));
        doc.RemoveView(nullptr);
        EXPECT_EQ(doc.GetViewCount(), 1);
        EXPECT_EQ(doc.GetView(0), &second);
        // Added once more so that the document is destroyed while it holds a null view beside a
        // real one.
        EXPECT_TRUE(doc.AddView(nullptr));
    }
    // A dying document leaves its views.
    EXPECT_EQ(second.GetDocCount(), 0);
}

// A view's own operations follow the object's in this order: drawing
// contexts prepared and ended, the frame attached and detached, then the
// documents' notices.
TEST(PDDoc, ViewBaseKeepsItsSlotOrder)
{
    typedef CPDView V;
    // The slots must stay consecutive and in place; a virtual function inserted ahead of them
    // would shift the numbers.
    EXPECT_EQ((std::vector<size_t>{8, 9, 10, 11, 12}),
              TestSlots(&V::PrepareDC, &V::EndDCUsage, &V::OnFrameAttach, &V::OnFrameDetach, &V::OnDocNotify));
}

TEST(PDDoc, SharingState)
{
    CPDDoc doc;
    EXPECT_TRUE(doc.IsEnableDoc());
    EXPECT_TRUE(doc.IsVisibleDoc());
    // The setters answer whether the state changed: the document starts enabled, so enabling it
    // gives false and disabling it gives true.
    EXPECT_FALSE(doc.EnableDoc(1));
    EXPECT_TRUE(doc.EnableDoc(0));
    CPDDocManager& m = doc.GetDocManager();
    EXPECT_EQ(m.GetPractiveSessionDoc(), 1);
    // With the document's own flag now off, the answer follows the panelist state.
    m.SwitchPanelist(0);
    EXPECT_FALSE(doc.IsEnableDoc());
    m.SwitchPanelist(1);
    EXPECT_TRUE(doc.IsEnableDoc());
    EXPECT_TRUE(m.SetPractiveSessionDoc(0));
    EXPECT_FALSE(m.SetPractiveSessionDoc(0));

    EXPECT_TRUE(doc.VisibleDoc(0));
    // Hiding overrides the panelist state, which is still 1; showing the document again brings the
    // enabled answer back.
    EXPECT_FALSE(doc.IsEnableDoc());
    EXPECT_TRUE(doc.VisibleDoc(1));
    EXPECT_TRUE(doc.IsEnableDoc());

    // The later call replaces the earlier one, and IsAgendaDoc answers true for the value last
    // set, even when that is 0.
    m.SetAgendaDoc(1);
    m.SetAgendaDoc(0);
    EXPECT_FALSE(m.IsAgendaDoc(1));
    EXPECT_TRUE(m.IsAgendaDoc(0));
}

// The document reports its state through the callback installed, and
// answers true without one.
TEST(PDDoc, StateGoesToTheGlobalCallback)
{
    struct Call {
        int nType, nCmd;
        uintptr_t nParam1, nParam2;
        bool operator==(const Call& o) const
        {
            return nType == o.nType && nCmd == o.nCmd && nParam1 == o.nParam1 && nParam2 == o.nParam2;
        }
    };
    // Static because the callback lambda captures nothing and could not reach a plain local.
    // Clearing it keeps a repeated run in the same process from seeing old calls.
    static std::vector<Call> s_calls;
    s_calls.clear();
    CPDDoc::SetGlobalCallback([](PDCallbackType nType, PDCallbackCommand nCmd, void* p1, void* p2) {
        s_calls.push_back({nType, nCmd, reinterpret_cast<uintptr_t>(p1), reinterpret_cast<uintptr_t>(p2)});
        return 0;
    });
    CPDDoc doc;
    const uintptr_t nID = doc.GetDocID();
    EXPECT_TRUE(doc.SendGlobalCallbackDocState());
    doc.EnableDoc(0);
    doc.SendGlobalCallbackDocState();
    doc.VisibleDoc(0);
    doc.SendGlobalCallbackDocState();
    // The callback is global and would outlast this test, so it is taken out here; the send that
    // follows must add nothing to the list.
    CPDDoc::SetGlobalCallback(nullptr);
    EXPECT_TRUE(doc.SendGlobalCallbackDocState());
    // The last value combines bit 1 for enabled and bit 2 for visible: 3 at first, 2 once
    // disabled, 0 once hidden too. Three entries also show that EnableDoc and VisibleDoc send
    // nothing themselves.
    EXPECT_EQ(s_calls, (std::vector<Call>{{PD_CB_DOC, PD_CB_PS_DOC_STATE, nID, 3},
                                          {PD_CB_DOC, PD_CB_PS_DOC_STATE, nID, 2},
                                          {PD_CB_DOC, PD_CB_PS_DOC_STATE, nID, 0}}));
}

TEST(PDDataBlock, StreamFormAndReferences)
{
    // Counted before the inner block, whose end destroys every data block and archive, so the
    // final count exposes a leaked or twice released handle.
    const size_t nLive = PDTestLiveMemoryHandles();
    {
        CPDDataBlock empty;
        EXPECT_TRUE(!empty);
        CPDMemArchive ar;
        // An empty block reports failure but still writes a four-byte size of 0.
        EXPECT_FALSE(empty.SerializeTo(ar));
        EXPECT_EQ(PDTestBytes(ar), (Bytes{0, 0, 0, 0}));

        CPDDataBlock block(5);
        ASSERT_FALSE(!block);
        const uint8_t kData[] = {1, 2, 3, 4, 5};
        EXPECT_EQ(block.Write(0, kData, 5), 5u);
        // Offset 3 plus 5 bytes passes the size of 5, so nothing is written, not even the two
        // bytes that would fit.
        EXPECT_EQ(block.Write(3, kData, 5), 0u);
        CPDMemArchive out;
        EXPECT_TRUE(block.SerializeTo(out));
        // The stream is a little-endian 32-bit size followed by the data.
        EXPECT_EQ(PDTestBytes(out), (Bytes{5, 0, 0, 0, 1, 2, 3, 4, 5}));

        out.Seek(PDSEEK_BEGIN, 0);
        CPDDataBlock copy;
        ASSERT_TRUE(copy.SerializeFrom(out));
        EXPECT_EQ(copy.GetSize(), 5u);
        uint8_t back[5] = {};
        EXPECT_EQ(copy.Read(0, back, 5), 5u);
        EXPECT_EQ(Bytes(back, back + 5), Bytes(kData, kData + 5));

        // Another holder of the same memory keeps it alive.
        CPDDataBlock shared;
        shared.FromHandle(copy.GetHandle());
        copy.Release();
        EXPECT_EQ(shared.GetSize(), 5u);
        // The block holds no memory by now, yet Release still answers 1 and resets the id to 0.
        copy.SetID(9);
        EXPECT_EQ(copy.Release(), 1);
        EXPECT_EQ(copy.GetID(), 0u);
        EXPECT_FALSE(copy.IsUniversal());
        shared.SetID(4);
        EXPECT_TRUE(shared.IsUniversal());
    }
    EXPECT_EQ(PDTestLiveMemoryHandles(), nLive);
}

TEST(PDDataBlock, SizeBeyondTheArchiveAllocatesNothing)
{
    const size_t nLive = PDTestLiveMemoryHandles();
    // Each stream fails on its size field: zero, only two of its four bytes present, 6 with five
    // bytes left, or the largest value with one byte left.
    struct Case {
        const char* name;
        Bytes stream;
    } const kCases[] = {
        {"size 0", {0, 0, 0, 0}},
        {"size cut", {5, 0}},
        {"size past the bytes", {6, 0, 0, 0, 1, 2, 3, 4, 5}},
        {"huge size", {0xFF, 0xFF, 0xFF, 0xFF, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes copy(c.stream);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        CPDDataBlock block;
        EXPECT_FALSE(block.SerializeFrom(ar));
        EXPECT_TRUE(!block);
        // Checked while the block still exists, so memory it had kept after the failure would be
        // counted.
        EXPECT_EQ(PDTestLiveMemoryHandles(), nLive);
    }
    CPDDataBlock none;
    uint8_t b = 0;
    EXPECT_EQ(none.Read(0, &b, 1), 0u);
    EXPECT_EQ(none.AddRef(), 1);
}

TEST(PDException, DescriptionIsCutTo255Characters)
{
    const std::wstring text(300, L'e');
    CPDException e(17, text.c_str());
    EXPECT_EQ(e.GetErrorCode(), 17);
    EXPECT_EQ(std::wstring(e.GetDescription()), std::wstring(255, L'e'));
    // The copy carries the text already cut from 300 to 255 characters.
    CPDException copy(e);
    EXPECT_EQ(std::wstring(copy.GetDescription()).size(), 255u);
}

}  // namespace
