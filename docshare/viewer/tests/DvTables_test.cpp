// The viewer's small tables and globals: participant records, session
// rights, page contexts, the palette, the view bases and their command
// routing, notices to the player layer, arrow and check-mark geometry, and
// compressed blocks (checked with Python's zlib).
#include <gtest/gtest.h>

#include "testing/TestTempFolder.h"

#include "docshare/object/PDDoc.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/model/DvPageContext.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvUser.h"
#include "docshare/object/PDView.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Takes everything the archive holds, whatever its position, as a copy that stays valid after the
// archive is gone.
Bytes ArchiveBytes(CPDMemArchive& ar)
{
    return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

// Lays the values out low byte first without relying on the host's byte order: 800 becomes 20 03
// 00 00.
Bytes U32s(std::initializer_list<uint32_t> values)
{
    Bytes b;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

TEST(DvUser, TheDefaultRecordAndRefusedOnes)
{
    CDvUser user;
    CPDMemArchive ar;
    ASSERT_TRUE(user.SerializeToArchive(ar));
    const Bytes b = ArchiveBytes(ar);
    // 46, 256, 8, 0, 0, 0, 0, 800, 600, 800, 600, 16.
    Bytes want = U32s({46});
    // The version, 256, takes two bytes, 00 01. With the four-byte size before it and ten
    // four-byte values after it the record is 4 + 2 + 40 = 46 bytes, so the leading 46 counts
    // itself.
    want.push_back(0x00);
    want.push_back(0x01);
    const Bytes rest = U32s({8, 0, 0, 0, 0, 800, 600, 800, 600, 16});
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(b, want);

    // The target starts with a different version and id, so equality after the read proves that
    // both were overwritten.
    CDvWinUser other;
    other.SetOsVersion(0x0A00);
    other.SetUserID(7);
    CPDMemArchive back(const_cast<uint8_t*>(b.data()), DWORD(b.size()), 0);
    ASSERT_TRUE(other.SerializeFromArchive(back));
    EXPECT_TRUE(other == user);
    EXPECT_EQ(other.GetOsVersion(), 0u);

    // One byte at nAt is replaced, the record is cut to nKeep bytes, and nRead is where the
    // archive must stand after the refusal. A wrong size or version is refused once both are read,
    // at 6; a record that says 46 but holds 40 also stops there; with five bytes the version
    // itself is cut and the position ends at 5.
    struct Case {
        const char* name;
        size_t nAt;
        uint8_t value;
        size_t nKeep;
        int32_t nRead;
    } const kCases[] = {
        {"size 42", 0, 42, 46, 6},
        {"version 255", 4, 0xFF, 46, 6},
        {"cut record", 0, 46, 40, 6},
        {"cut in the version", 0, 46, 5, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes bad = b;
        bad[c.nAt] = c.value;
        bad.resize(c.nKeep);
        CDvUser u;
        u.SetUserID(99);
        CPDMemArchive in(bad.data(), DWORD(bad.size()), 0);
        EXPECT_FALSE(u.SerializeFromArchive(in));
        EXPECT_EQ(in.Tell(), c.nRead);
        // The id set beforehand survives, so a refused record changes nothing that was checked
        // here.
        EXPECT_EQ(u.GetUserID(), 99u);
    }

    // The record takes each value through the getter of the user's kind.
    struct GuestUser : CDvUser {
        uint32_t GetUserType() const override { return 3; }
    } guest;
    CPDMemArchive guestAr;
    ASSERT_TRUE(guest.SerializeToArchive(guestAr));
    // Byte 6 is the low byte of the first value after size and version, 8 in the default record.
    // The override makes it 3, so the writer goes through the virtual getter.
    EXPECT_EQ(ArchiveBytes(guestAr)[6], 3);

    uint8_t swap[5] = {1, 2, 3, 4, 5};
    // An odd length leaves the middle byte in place while the outer pairs change sides.
    DvSwap(swap, 5);
    EXPECT_EQ(Bytes(swap, swap + 5), (Bytes{5, 4, 3, 2, 1}));
}

// The masks and the presenter flag are static and outlive the objects and the test. The first
// expectation therefore needs a process in which nothing has granted the others a right yet.
TEST(DvSessionCtrlContext, RightsAreModuleWide)
{
    // Nothing is granted to the others at module start.
    EXPECT_FALSE(CDvSessionCtrlContext::CanDo(0, 0x10000));
    CDvSessionCtrlContext first;
    // The first argument picks the mask: 1 for the presenter, who starts with all bits, and 0 for
    // the others.
    EXPECT_TRUE(first.CanDo(1, 0xFFFFFFFF));
    // Set through the class and seen by an object made later. A request needs all its bits:
    // 0x10002 is covered by 0x10006, while 0x10001 fails on its lowest bit although 0x10000 is
    // granted.
    CDvSessionCtrlContext::SetCanDo(0, 0x10006, 1);
    CDvSessionCtrlContext second;
    EXPECT_TRUE(second.CanDo(0, 0x10000));
    EXPECT_TRUE(second.CanDo(0, 0x10002));
    EXPECT_FALSE(second.CanDo(0, 0x10001));

    // A privilege message replaces a mask: clear, then grant.
    CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(1, 0x106, 1);
    EXPECT_EQ(CDvSessionCtrlContext::GetPresenterFlags(), 0x106u);

    // The presenting side keeps its own presenter mask when masks arrive.
    CDvSessionCtrlContext::SetPresenter(1);
    // The presenter's mask travels first, then the others'. Read while presenting, the pair
    // changes the second mask alone; read again with the flag cleared, it sets both.
    Bytes masks = U32s({0x0F, 0x03});
    CPDMemArchive in(masks.data(), DWORD(masks.size()), 0);
    ASSERT_TRUE(first.SerializeFromArchive(in));
    EXPECT_EQ(CDvSessionCtrlContext::GetPresenterFlags(), 0x106u);
    EXPECT_EQ(CDvSessionCtrlContext::GetClientFlags(), 0x03u);
    CDvSessionCtrlContext::SetPresenter(0);
    CPDMemArchive again(masks.data(), DWORD(masks.size()), 0);
    ASSERT_TRUE(first.SerializeFromArchive(again));
    EXPECT_EQ(CDvSessionCtrlContext::GetPresenterFlags(), 0x0Fu);
    // Input cut after the presenter mask leaves the others' mask.
    Bytes cut = U32s({0x07});
    CPDMemArchive cutIn(cut.data(), DWORD(cut.size()), 0);
    // Short input still counts as success: the mask that arrived, 0x07, is taken, and the missing
    // one keeps its 0x03.
    ASSERT_TRUE(first.SerializeFromArchive(cutIn));
    EXPECT_EQ(CDvSessionCtrlContext::GetPresenterFlags(), 0x07u);
    EXPECT_EQ(CDvSessionCtrlContext::GetClientFlags(), 0x03u);
    // Brings the presenter's mask back from 0x07 to 0x0F, so that the written masks must equal the
    // eight bytes read earlier.
    CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(1, 0x0F, 1);
    CPDMemArchive out;
    first.SerializeToArchive(out);
    EXPECT_EQ(ArchiveBytes(out), masks);
}

TEST(DvPageContext, ReadsAsPageZeroAndCompares)
{
    Bytes ids = U32s({5, 9});
    CDvPageContext page;
    // A value other than 0 beforehand makes the reset visible. The ids 5 and 9 are consumed,
    // moving the position to 8, but both getters then give 0.
    page.m_dwPId = 4;
    CPDMemArchive in(ids.data(), DWORD(ids.size()), 0);
    ASSERT_TRUE(page.SerializeFromArchive(in));
    EXPECT_EQ(page.GetNodeId(), 0u);
    EXPECT_EQ(page.GetPageId(), 0u);
    EXPECT_EQ(in.Tell(), 8);
    CDvPageContext a, b;
    a.m_dwPId = 3;
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    // Setting a node id has no effect on what the getter returns; it stays 0.
    b.SetNodeId(5);
    EXPECT_EQ(b.GetNodeId(), 0u);
}

TEST(CDvPalette, TheDefaultTable)
{
    // Colours hold red in the lowest byte: 0x0000FF is red, and the last entry, 0xC86D1C, splits
    // into red 0x1C = 28, green 0x6D = 109 and blue 0xC8 = 200. The sixteen values differ, so the
    // lookup by colour has one right index for each.
    const uint32_t kColours[16] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000080, 0x008000, 0x800000, 0x00FFFF, 0xFF00FF,
                                   0xFFFF00, 0x008080, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x000000, 0xC86D1C};
    CDvPalette palette;
    ASSERT_EQ(palette.GetCount(), 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(palette.GetColor(i), kColours[i]);
        EXPECT_EQ(palette.GetColorIndex(kColours[i]), i);
    }
    // An index outside 0 to 15 gives 0, which is also the black at index 14, so the result alone
    // does not tell a miss. The reverse lookup reports a miss as -1.
    EXPECT_EQ(palette.GetColor(16), 0u);
    EXPECT_EQ(palette.GetColor(-1), 0u);
    EXPECT_EQ(palette.GetColorIndex(0xFFFFFF), -1);
    const tagPDColor c = XWindowColorToPDColor(palette.GetColor(15));
    EXPECT_EQ(c.red, 28);
    EXPECT_EQ(c.green, 109);
    EXPECT_EQ(c.blue, 200);
}

// A document that records the commands it is asked, taking one.
class CommandDoc : public CPDDoc {
public:
    CommandDoc(std::vector<std::string>& log, const char* name, int nTakes)
        : CPDDoc(), m_log(log), m_name(name), m_nTakes(nTakes)
    {
    }
    // Logs before deciding, so a handler that declines shows up as well and the log gives the full
    // order of asking.
    uint8_t HandleCommand(int nCmd, LPARAM) override
    {
        m_log.push_back(m_name);
        return nCmd == m_nTakes;
    }
    // A reference to the log shared by all handlers of a test; the log has to be declared before
    // them and outlive them.
    std::vector<std::string>& m_log;
    const char* m_name;
    int m_nTakes;
};

// Stands in for a real view: it starts with no document, and its own handler takes a single
// command number.
class CommandView : public CPDView {
public:
    CommandView(std::vector<std::string>& log, int nTakes) : CPDView(nullptr), m_log(log), m_nTakes(nTakes) { m_nViewType = PD_VIEW_WB; }
    uint8_t HandleCommand(int nCmd, LPARAM) override
    {
        m_log.push_back("view");
        return nCmd == m_nTakes;
    }
    // The slots allocated for documents, not the number held, so that the growth of the list can
    // be checked.
    int Capacity() const { return m_aDocs.m_nAlloc; }
    std::vector<std::string>& m_log;
    int m_nTakes;
};

// The frame's own handler is the last stop in routing, so its entry in the log means that view and
// documents declined.
class CommandFrame : public CPDFrame {
public:
    CommandFrame(std::vector<std::string>& log, int nTakes) : m_log(log), m_nTakes(nTakes) {}
    uint8_t HandleCommand(int nCmd, LPARAM) override
    {
        m_log.push_back("frame");
        return nCmd == m_nTakes;
    }
    std::vector<std::string>& m_log;
    int m_nTakes;
};

TEST(CPDView, DocumentListAndMasterDocument)
{
    std::vector<std::string> log;
    // Declared outside the inner block so that the documents outlive the view and can be asked
    // afterwards whether it detached itself.
    CommandDoc a(log, "a", 0), b(log, "b", 0), c(log, "c", 0);
    {
        CommandView view(log, 0);
        EXPECT_TRUE(view.AddDoc(&a));
        // A document already in the list is refused and the count stays 1, as is a null one.
        EXPECT_FALSE(view.AddDoc(&a));
        EXPECT_EQ(view.GetDocCount(), 1);
        EXPECT_FALSE(view.AddDoc(nullptr));
        EXPECT_EQ(view.GetDoc(5), nullptr);

        view.SetMasterDoc(&a);
        EXPECT_EQ(view.GetMasterDoc(), &a);
        // A disabled document cannot become the master: the call is ignored and the previous
        // master stays. Removing the master from the list clears it.
        b.EnableDoc(0);
        view.SetMasterDoc(&b);
        EXPECT_EQ(view.GetMasterDoc(), &a);
        view.RemoveDoc(&a);
        EXPECT_EQ(view.GetMasterDoc(), nullptr);
        EXPECT_EQ(view.GetDocCount(), 0);
        b.EnableDoc(1);

        // Attaching from the document's side also enters the document in the view's list, so both
        // counts are checked.
        for (CommandDoc* p : {&a, &b, &c})
            p->AddView(&view);
        EXPECT_EQ(view.GetDocCount(), 3);
        EXPECT_EQ(a.GetViewCount(), 1);
    }
    // The view's end detaches it from the three documents.
    for (CommandDoc* p : {&a, &b, &c})
        EXPECT_EQ(p->GetViewCount(), 0);

    std::vector<CommandDoc*> many;
    CommandView big(log, 0);
    for (int i = 0; i < 17; ++i) {
        many.push_back(new CommandDoc(log, "x", 0));
        ASSERT_TRUE(big.AddDoc(many.back()));
        // Room comes in blocks of 16: the first sixteen documents fit, and the seventeenth, at i =
        // 16, raises the capacity to 32.
        EXPECT_EQ(big.Capacity(), i < 16 ? 16 : 32);
    }
    for (CommandDoc* p : many) {
        // Removed before it is deleted, so that the view, which ends later, holds no pointer to a
        // freed document.
        big.RemoveDoc(p);
        delete p;
    }
}

TEST(CPDView, CommandRouting)
{
    // The Takes fields name the command each handler accepts; 0 means it takes none of those sent
    // here. The want list is the exact order of asking and ends with the handler that took the
    // command.
    struct Case {
        const char* name;
        int nCmd;
        int nViewTakes, nMasterTakes, nDocTakes, nFrameTakes;
        bool bFrame;
        std::vector<std::string> want;
        bool bHandled;
    } const kCases[] = {
        {"view first", 1, 1, 0, 0, 0, true, {"view"}, true},
        {"documents in order", 2, 0, 0, 2, 0, true, {"view", "master", "other"}, true},
        {"master first for the reset", PD_CMD_RESET_DOCUMENT, 0, PD_CMD_RESET_DOCUMENT, 0, 0, true, {"view", "master"}, true},
        {"frame's handler last", 3, 0, 0, 0, 3, true, {"view", "master", "other", "frame"}, true},
        {"nobody", 4, 0, 0, 0, 0, true, {"view", "master", "other", "frame"}, false},
        {"no frame", 4, 0, 0, 0, 0, false, {"view", "master", "other"}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        CommandDoc master(log, "master", c.nMasterTakes), other(log, "other", c.nDocTakes);
        CommandView view(log, c.nViewTakes);
        CommandFrame frame(log, c.nFrameTakes);
        view.AddDoc(&master);
        view.AddDoc(&other);
        // The master is also the first in the document list, yet it appears once in the expected
        // logs: it is not asked a second time.
        view.SetMasterDoc(&master);
        if (c.bFrame)
            view.SetFrame(&frame);
        EXPECT_EQ(view.OnCommand(c.nCmd, 0), c.bHandled);
        EXPECT_EQ(log, c.want);
        view.RemoveDoc(&master);
        view.RemoveDoc(&other);
    }
    // The frame gives its active view the command first.
    std::vector<std::string> log;
    CommandView view(log, 5);
    CommandFrame frame(log, 6);
    frame.SetActiveView(&view);
    // With no documents attached, 5 stops at the view, 6 is declined there and taken by the
    // frame's own handler, and 7 is taken by neither.
    EXPECT_TRUE(frame.OnCommand(5, 0));
    EXPECT_TRUE(frame.OnCommand(6, 0));
    EXPECT_FALSE(frame.OnCommand(7, 0));
}

// The payload is copied out during the callback, so the checks do not depend on how long the
// sender's buffer lives.
struct Notice {
    int code;
    Bytes payload;
};

// A function-level static lets the notify lambdas reach the list without a capture. It keeps its
// contents between tests, so each one clears it first.
std::vector<Notice>& Notices()
{
    static std::vector<Notice> s_notices;
    return s_notices;
}

TEST(DvNotices, ButtonStatesDocumentStatesAndMessages)
{
    DvSetUiNotify([](int code, int n, uint8_t* p) { Notices().push_back({code, Bytes(p, p + n)}); });
    Notices().clear();
    // The callback takes its parameters as pointers; small integers are packed into them and never
    // dereferenced here.
    auto ptr = [](uintptr_t v) { return reinterpret_cast<void*>(v); };
    // Seven calls follow but five notices are expected: two from the three button calls, one from
    // the two document calls and two from the message boxes. The button state 2 arrives as 0 and 3
    // as 1.
    EXPECT_EQ(SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, ptr(PD_BUT_SYNC), ptr(2)), 0);
    SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, ptr(PD_BUT_SYNC), ptr(3));
    SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, ptr(PD_BUT_SAVE), ptr(3));
    EXPECT_EQ(SendGlobalCallbackMessage(PD_CB_DOC, PD_CB_DOC_ACTIVE, ptr(0x10001), ptr(0)), 0);
    SendGlobalCallbackMessage(PD_CB_DOC, PD_CB_PS_DOC_STATE, ptr(0x10001), ptr(6));
    MessageBox("T", "msg", 1);
    MessageBox(nullptr, "ab", 0);
    // Unhooks the recorder, so that later tests do not add to the list.
    DvSetUiNotify(nullptr);

    // Appends characters without a terminator; the caller puts the length in front.
    auto text = [](const Bytes& b, const char* s) {
        Bytes r = b;
        r.insert(r.end(), s, s + std::strlen(s));
        return r;
    };
    // Stops the test on a wrong count, since the lines below index up to 4.
    ASSERT_EQ(Notices().size(), 5u);
    EXPECT_EQ(Notices()[0].code, 1282);
    EXPECT_EQ(Notices()[0].payload, U32s({0}));
    EXPECT_EQ(Notices()[1].payload, U32s({1}));
    EXPECT_EQ(Notices()[2].code, 1542);
    EXPECT_EQ(Notices()[2].payload, U32s({0x10001, 0}));
    EXPECT_EQ(Notices()[3].code, 1537);
    // A message box is title length, title, text length, text: 1, "T", 3, "msg". The third
    // argument does not appear in it, and a null title is sent as length 0.
    Bytes box = text(U32s({1}), "T");
    const Bytes three = U32s({3});
    box.insert(box.end(), three.begin(), three.end());
    EXPECT_EQ(Notices()[3].payload, text(box, "msg"));
    EXPECT_EQ(Notices()[4].payload, text(U32s({0, 2}), "ab"));
}

// A document's state notice: its id and whether it is enabled (the visible
// bit does not travel).
TEST(DvNotices, DocumentState)
{
    DvSetUiNotify([](int code, int n, uint8_t* p) { Notices().push_back({code, Bytes(p, p + n)}); });
    Notices().clear();
    CPDDoc doc;
    EXPECT_TRUE(doc.SendGlobalCallbackDocState());
    doc.VisibleDoc(0);
    doc.SendGlobalCallbackDocState();
    // Made visible again before it is disabled, so the 0 in the third notice comes from the
    // enabled state alone.
    doc.VisibleDoc(1);
    doc.EnableDoc(0);
    doc.SendGlobalCallbackDocState();
    DvSetUiNotify(nullptr);

    ASSERT_EQ(Notices().size(), 3u);
    for (const Notice& n : Notices())
        EXPECT_EQ(n.code, 1542);
    // The second value is 1 for the fresh document, 0 after VisibleDoc(0), and 0 once it is
    // visible but disabled.
    EXPECT_EQ(Notices()[0].payload, U32s({doc.GetDocID(), 1}));
    EXPECT_EQ(Notices()[1].payload, U32s({doc.GetDocID(), 0}));
    EXPECT_EQ(Notices()[2].payload, U32s({doc.GetDocID(), 0}));
}

// A file's signature is its first u32, read through a file archive: what a
// file shorter than that holds, 0 for a file that does not open.
TEST(DvGlobals, FileSignatures)
{
    CTestTempFolder folder("dvsig");
    // Four bytes, low byte first, give 0x014E5652; the fifth, 0x99, must not count. The two-byte
    // file gives 0x1234, with the missing high bytes as zero.
    const uint8_t kWhole[] = {0x52, 0x56, 0x4E, 0x01, 0x99};
    const uint8_t kShort[] = {0x34, 0x12};
    EXPECT_EQ(GetFileInfo(folder.NewFile(kWhole, sizeof(kWhole)).c_str()), 0x014E5652u);
    EXPECT_EQ(GetFileInfo(folder.NewFile(kShort, sizeof(kShort)).c_str()), 0x1234u);
    EXPECT_EQ(GetFileInfo((folder.Path() + "/none").c_str()), 0u);
    EXPECT_EQ(GetFileInfo(nullptr), 0u);
}

TEST(DvGeometry, ArrowHeadsCheckMarksAndHitTests)
{
    POINT pts[3] = {};
    // A line of length 2 is too short for an arrow length of 8, and one without length has no
    // direction; both are refused.
    EXPECT_FALSE(CalcArrowPoints({0, 0}, {2, 0}, pts, 8, 4));
    EXPECT_FALSE(CalcArrowPoints({3, 3}, {3, 3}, pts, 8, 4));
    // A line of 10 with an arrow length of 8: the head is 5 long (half).
    ASSERT_TRUE(CalcArrowPoints({0, 0}, {10, 0}, pts, 8, 4));
    // The base lies 5 back from the end, at x = 5, with its corners 4 to either side. The tip is
    // the middle point and sits one past the end, at 11.
    EXPECT_EQ(pts[0].x, 5);
    EXPECT_EQ(pts[0].y, 4);
    EXPECT_EQ(pts[1].x, 11);
    EXPECT_EQ(pts[1].y, 0);
    EXPECT_EQ(pts[2].x, 5);
    EXPECT_EQ(pts[2].y, -4);

    // A first point other than (0, 0) counts as already placed, so the points are kept. Once it is
    // reset to the origin they are computed from the 30 by 30 box, although the other two still
    // hold old values.
    POINT check[3] = {{45, 7}, {1, 1}, {2, 2}};
    CalcCheckMarkPoints({0, 0}, {30, 30}, check);
    EXPECT_EQ(check[0].x, 45);
    EXPECT_EQ(check[1].x, 1);
    check[0] = {0, 0};
    CalcCheckMarkPoints({0, 0}, {30, 30}, check);
    EXPECT_EQ(check[0].y, 20);
    EXPECT_EQ(check[1].x, 15);
    EXPECT_EQ(check[2].x, 30);

    // The tolerance is inclusive: a distance of 3 hits and 4 misses. The segment's ends count too,
    // so (104, 0), on the extended line but 4 past the end, misses. A line of no length is not hit
    // even at its own point.
    EXPECT_TRUE(DvHitTestLine({0, 0}, {100, 0}, {50, 3}, 3));
    EXPECT_FALSE(DvHitTestLine({0, 0}, {100, 0}, {50, 4}, 3));
    EXPECT_FALSE(DvHitTestLine({0, 0}, {100, 0}, {104, 0}, 3));
    EXPECT_FALSE(DvHitTestLine({5, 5}, {5, 5}, {5, 5}, 3));
    // Against a vector of no length the normal is the vector itself.
    const tagDVVECTOR2D a = {3, 4}, zero = {0, 0};
    EXPECT_DOUBLE_EQ(DvGetLengthOfNormal(&a, &zero), 5.0);
    // A difference with nowhere to go is refused.
    EXPECT_EQ(DvSubtractVectors(&a, &zero, nullptr), nullptr);
    // No buffer, or none of any size: -1, nothing written.
    char achPath[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(DvGetDllModulePath(nullptr, 16), -1);
    EXPECT_EQ(DvGetDllModulePath(achPath, 0), -1);
    EXPECT_EQ(achPath[0], 'x');
    EXPECT_EQ(LongToShort(0x12345678), 0x5678);
    // The low 16 bits are kept and read as signed: 0x18000 leaves 0x8000, which is -32768.
    EXPECT_EQ(LongToShort(0x18000), -32768);
}

// Turns the wait status into the command's exit code, or -1 when the shell did not end by a normal
// exit.
int Shell(const std::string& cmd)
{
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DvCompress, SmallBlocksRawLargerOnesDeflatedForZlib)
{
    // The two sides of the limit: 2048 bytes are stored raw, 2049 are compressed.
    for (DWORD n : {2048u, 2049u}) {
        SCOPED_TRACE(n);
        Bytes data(n);
        // A repeating 15-character pattern compresses well, which the check that the stored size
        // is below n relies on.
        for (DWORD i = 0; i < n; ++i)
            data[i] = uint8_t("document share "[i % 15]);
        CPDMemArchive ar;
        ASSERT_TRUE(DvCompressToArchive(ar, data.data(), n));
        const Bytes block = ArchiveBytes(ar);
        ASSERT_GE(block.size(), 8u);
        // The stored size is the second u32 of the eight-byte header, and 0 marks raw data. The
        // top byte is widened to unsigned before the shift so that it cannot run into an int's
        // sign bit.
        const uint32_t nStored = block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24;
        if (n == 2048) {
            EXPECT_EQ(nStored, 0u);
            EXPECT_EQ(Bytes(block.begin() + 8, block.end()), data);
        } else {
            ASSERT_GT(nStored, 1u);
            ASSERT_LT(nStored, n);
            char dir[] = "/tmp/dvcompressXXXXXX";
            ASSERT_TRUE(mkdtemp(dir));
            const std::string in = std::string(dir) + "/z", out = std::string(dir) + "/raw";
            std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(block.data() + 8), nStored);
            // A separate zlib reader checks the stream, so an error shared by both directions of
            // the code here cannot hide. The 47 is 32 + 15: detect a zlib or gzip header, with the
            // largest window.
            ASSERT_EQ(Shell("python3 -c \"import sys, zlib; open(sys.argv[2], 'wb').write(zlib.decompress(open("
                            "sys.argv[1], 'rb').read(), 47))\" " + in + " " + out),
                      0);
            std::ifstream f(out, std::ios::binary);
            EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()), data);
            Shell(std::string("rm -rf ") + dir);
        }
        // Back to the header, since the block is read from the current position; both the raw and
        // the compressed form must return the same data.
        ar.Seek(PDSEEK_BEGIN, 0);
        DWORD nBack = 0;
        unsigned char* p = DvDecompressFromArchive(ar, nBack);
        ASSERT_TRUE(p);
        EXPECT_EQ(Bytes(p, p + nBack), data);
        // The returned buffer is an array the caller owns.
        delete[] p;
    }
    CPDMemArchive empty;
    DWORD n = 5;
    // An archive without a header gives null, and a null source with a length of 3 is refused.
    EXPECT_EQ(DvDecompressFromArchive(empty, n), nullptr);
    EXPECT_FALSE(DvCompressToArchive(empty, nullptr, 3));
}

}  // namespace
