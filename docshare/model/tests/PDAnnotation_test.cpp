// Annotation and pointer records against struct.pack goldens in both
// layouts, bounds and hit tests, and the enciphered wrapper: size widths,
// cipher text that openssl deciphers to the plain record, and the refusal
// to write an annotation in clear while the session enciphers.
#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDEncryptedObject.h"
#include "docshare/model/tests/PDCryptoDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::map<std::string, Bytes> Goldens()
{
    std::string out;
    EXPECT_EQ(0, OXTestRun("python3 " + std::string(DOCSHARE_MODEL_TEST_DIR) + "/annot_golden.py", &out))
        << "python3 is needed";
    std::map<std::string, Bytes> m;
    std::istringstream in(out);
    std::string name, hex;
    while (in >> name >> hex)
        m[name] = OXTestUnhex(hex);
    return m;
}

class PDAnnotationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        g_bPDTestCipherEnabled = true;
        g_nPDTestCipherRefusedLength = 0;
    }
    void TearDown() override
    {
        g_bPDTestCipherEnabled = true;
        g_nPDTestCipherRefusedLength = 0;
    }

    template <typename T>
    T* Bound(T* p, uint32_t nID)
    {
        p->SetPDDocument(m_pDoc.get());
        p->SetObjectID(nID);
        return p;
    }

    // The record read back as the given kind.
    template <typename T>
    std::unique_ptr<T> Read(const Bytes& record, uint8_t nPolicy)
    {
        Bytes copy(record);
        CPDMemArchive ar(copy.data(), DWORD(copy.size()), 0);
        std::unique_ptr<T> p(new T);
        p->SetPDDocument(m_pDoc.get());
        if (!p->SerializeFromArchive(ar, nPolicy, nullptr))
            return nullptr;
        EXPECT_EQ(int32_t(record.size()), ar.Tell());
        return p;
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

tagPDAnnotLine GoldenLine()
{
    return {2, {100, -200}, {3000, 400}, 20, {255, 0, 16}};
}

TEST_F(PDAnnotationTest, RecordsMatchTheGoldens)
{
    const std::map<std::string, Bytes> golden = Goldens();
    ASSERT_EQ(golden.size(), 7u);

    CPDAnnotLine line;
    Bound(&line, 1)->SetPDAnnotLineStru(GoldenLine());
    line.SetNodeID(0x1234);
    EXPECT_EQ(PDTestWriteObject(line, PD_POLICY_CURRENT), golden.at("line")) << "an 18-byte body";
    EXPECT_EQ(PDTestWriteObject(line, PD_POLICY_EARLY), golden.at("line_early")) << "no node id";
    // Read with a body of 14 bytes, the node id stays 0.
    std::unique_ptr<CPDAnnotLine> bare = Read<CPDAnnotLine>(golden.at("line_no_node"), PD_POLICY_CURRENT);
    ASSERT_TRUE(bare);
    EXPECT_EQ(0u, bare->GetNodeID());
    EXPECT_EQ(3000, bare->GetPDAnnotLineStru().EndPoint.x);
    std::unique_ptr<CPDAnnotLine> full = Read<CPDAnnotLine>(golden.at("line"), PD_POLICY_CURRENT);
    ASSERT_TRUE(full);
    EXPECT_EQ(0x1234u, full->GetNodeID());
    EXPECT_EQ(-200, full->GetPDAnnotLineStru().StartPoint.y);

    // PointCount 3 with two points: the last point is written twice.
    CPDAnnotFreeHand hand;
    Bound(&hand, 2)->SetPDAnnotFreeHandStru({0, 45, {1, 2, 3}, 3});
    CPDPointArray points;
    points.Add({10, 20});
    points.Add({-30, 40});
    hand.SetPDAnnotFreeHandData(points);
    hand.SetNodeID(7);
    EXPECT_EQ(PDTestWriteObject(hand, PD_POLICY_CURRENT), golden.at("freehand"));
    std::unique_ptr<CPDAnnotFreeHand> handBack = Read<CPDAnnotFreeHand>(golden.at("freehand"), PD_POLICY_CURRENT);
    ASSERT_TRUE(handBack);
    EXPECT_EQ(3, handBack->GetPoints().GetCount());
    tagPDRect rc = {};
    handBack->GetBound(rc);
    EXPECT_EQ(-30 - 45, rc.left);
    EXPECT_EQ(40 + 45, rc.bottom);

    // A five-letter font name and an empty text.
    CPDAnnotText text;
    tagPDAnnotText t = {};
    t.Flag = 1;
    t.Color = {9, 8, 7};
    t.StartPoint = {150, 300};
    t.FontDescriptor.Ascent = -240;
    t.FontDescriptor.Descent = 40;
    t.FontDescriptor.Leading = 3;
    t.FontDescriptor.AveCharWidth = 120;
    t.FontDescriptor.MaxCharWidth = 200;
    t.FontDescriptor.Weight = 700;
    t.FontDescriptor.Style = 1;
    t.FontDescriptor.Orientation = 900;
    Bound(&text, 3)->SetPDAnnotTextStru(t);
    text.SetPDAnnotTextFontName(PDUTF16String(L"Arial"));
    EXPECT_EQ(PDTestWriteObject(text, PD_POLICY_CURRENT), golden.at("text"));
    std::unique_ptr<CPDAnnotText> textBack = Read<CPDAnnotText>(golden.at("text"), PD_POLICY_CURRENT);
    ASSERT_TRUE(textBack);
    EXPECT_TRUE(textBack->GetPDAnnotTextFontName() == L"Arial");
    EXPECT_TRUE(textBack->GetPDAnnotTextExtraData().empty());
    EXPECT_EQ(900, textBack->GetPDAnnotTextStru().FontDescriptor.Orientation);

    // A three-letter label: byte length 6 in the current layout, up to the
    // record's end in the early one.
    CPDPointer pointer;
    Bound(&pointer, 4)->SetPDPointerStru({{10, 20, 30}, {1500, -15}, 2});
    pointer.SetPDPointerTextData(L"Bob", 3);
    pointer.SetNodeID(99);
    EXPECT_EQ(PDTestWriteObject(pointer, PD_POLICY_CURRENT), golden.at("pointer"));
    EXPECT_EQ(PDTestWriteObject(pointer, PD_POLICY_EARLY), golden.at("pointer_early"));
    for (const char* name : {"pointer", "pointer_early"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CPDPointer> back =
            Read<CPDPointer>(golden.at(name), name[7] ? PD_POLICY_EARLY : PD_POLICY_CURRENT);
        ASSERT_TRUE(back);
        EXPECT_EQ(3u, back->GetPDPointerTextLength());
        EXPECT_EQ(std::wstring(L"Bob"), back->GetPDPointerText());
        EXPECT_EQ(2, back->GetPointShapeID());
    }
}

// Damaged bodies: a count beyond the record is bounded by it, a label or
// string longer than the body fails the record.
TEST_F(PDAnnotationTest, DamagedBodiesAreBounded)
{
    const std::map<std::string, Bytes> golden = Goldens();
    Bytes hand = golden.at("freehand");
    // PointCount (after header 8 and Flag, Width, colour) claims 1000 points.
    hand[8 + 6] = 0xE8;
    hand[8 + 7] = 0x03;
    std::unique_ptr<CPDAnnotFreeHand> p = Read<CPDAnnotFreeHand>(hand, PD_POLICY_CURRENT);
    ASSERT_TRUE(p);
    EXPECT_EQ(3u, p->GetPDAnnotFreeHandStru()->PointCount) << "the points the record holds";

    Bytes pointer = golden.at("pointer");
    pointer[6 + 8] = 0x60;  // the label claims 0x60 bytes
    Bytes copy(pointer);
    CPDMemArchive ar(copy.data(), DWORD(copy.size()), 0);
    CPDPointer back;
    back.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(back.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));

    Bytes text = golden.at("text");
    text[6 + 26] = 0x50;  // a font name of 0x50 units
    copy = text;
    CPDMemArchive arText(copy.data(), DWORD(copy.size()), 0);
    CPDAnnotText textBack;
    textBack.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(textBack.SerializeFromArchive(arText, PD_POLICY_CURRENT, nullptr));
}

// A stroke read again, in either layout, holds the points of the record
// read last alone: its bound and what it writes are that record's.
TEST_F(PDAnnotationTest, AStrokeReadAgainHoldsTheNewRecordsPointsAlone)
{
    CPDAnnotFreeHand later;
    Bound(&later, 6)->SetPDAnnotFreeHandStru({1, 30, {4, 5, 6}, 2});
    CPDPointArray points;
    points.Add({500, 600});
    points.Add({700, 900});
    later.SetPDAnnotFreeHandData(points);
    for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
        SCOPED_TRACE(int(nPolicy));
        const Bytes first = Goldens().at("freehand");
        CPDAnnotFreeHand hand;
        hand.SetPDDocument(m_pDoc.get());
        Bytes copy(first);
        CPDMemArchive ar(copy.data(), DWORD(copy.size()), 0);
        ASSERT_TRUE(hand.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        ASSERT_EQ(3, hand.GetPoints().GetCount());
        const Bytes second = PDTestWriteObject(later, nPolicy);
        copy = second;
        CPDMemArchive again(copy.data(), DWORD(copy.size()), 0);
        ASSERT_TRUE(hand.SerializeFromArchive(again, nPolicy, nullptr));
        ASSERT_EQ(2, hand.GetPoints().GetCount());
        EXPECT_EQ(700, hand.GetPoints()[1].x);
        tagPDRect rc = {};
        hand.GetBound(rc);
        EXPECT_EQ(500 - 30, rc.left);
        EXPECT_EQ(900 + 30, rc.bottom);
        EXPECT_EQ(second, PDTestWriteObject(hand, nPolicy));
    }
}

// A body one byte shorter than its kind's fixed fields, or a text whose
// length runs past the body, fails the record instead of reading fields
// the record does not hold.
TEST_F(PDAnnotationTest, BodiesShorterThanTheirFieldsAreRefused)
{
    const std::map<std::string, Bytes> golden = Goldens();
    CPDAnnotRect rect;
    Bound(&rect, 5)->SetPDAnnotRectStru({0, {10, 20, 300, 400}, 15, {1, 2, 3}});
    // The current record (header size, flag, type, size, id) cut to nBody
    // bytes of body, its size field saying so.
    auto cut = [](const Bytes& record, size_t nBody) {
        const size_t nWidth = size_t(record[1] & 3) + 1;
        Bytes b(record.begin(), record.begin() + record[0] + long(nBody));
        for (size_t i = 0; i < nWidth; ++i)
            b[3 + i] = uint8_t(b.size() >> (8 * i));
        return b;
    };
    auto reads = [this](auto* pKind) {
        using T = std::remove_pointer_t<decltype(pKind)>;
        return std::function<bool(const Bytes&)>(
            [this](const Bytes& b) { return Read<T>(b, PD_POLICY_CURRENT) != nullptr; });
    };
    struct Case {
        const char* name;
        Bytes record;
        size_t nFields;  // the kind's fixed fields, and the pointer's label length
        std::function<bool(const Bytes&)> read;
    } const kCases[] = {
        {"line", golden.at("line"), 14, reads(static_cast<CPDAnnotLine*>(nullptr))},
        {"rectangle", PDTestWriteObject(rect, PD_POLICY_CURRENT), 14, reads(static_cast<CPDAnnotRect*>(nullptr))},
        {"free hand", golden.at("freehand"), 10, reads(static_cast<CPDAnnotFreeHand*>(nullptr))},
        {"text", golden.at("text"), 30, reads(static_cast<CPDAnnotText*>(nullptr))},
        {"pointer", golden.at("pointer"), 8 + 4, reads(static_cast<CPDPointer*>(nullptr))}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.read(c.record));
        EXPECT_FALSE(c.read(cut(c.record, c.nFields - 1)));
    }
    // The text's length (behind its five-letter font name) claims three
    // units where only the node id's four bytes follow.
    Bytes text = golden.at("text");
    text[6 + 30 + 10] = 3;
    EXPECT_EQ(nullptr, Read<CPDAnnotText>(text, PD_POLICY_CURRENT));
}

// A label length beyond the text handed is the text's own: the writer
// writes the text and no more.
TEST_F(PDAnnotationTest, ALabelLengthBeyondItsTextIsTheTexts)
{
    CPDPointer pointer;
    Bound(&pointer, 4)->SetPDPointerStru({{10, 20, 30}, {1500, -15}, 2});
    pointer.SetPDPointerTextData(L"Bob", 40);
    EXPECT_EQ(3u, pointer.GetPDPointerTextLength());
    pointer.SetNodeID(99);
    EXPECT_EQ(PDTestWriteObject(pointer, PD_POLICY_CURRENT), Goldens().at("pointer"));
}

// Without memory for its label a pointer reads with an empty label, the
// label's bytes skipped: the node id behind them still reads. Each
// allocation of the read fails in turn; none throws.
TEST_F(PDAnnotationTest, APointerLabelWithoutMemoryIsLeftEmpty)
{
    const Bytes golden = Goldens().at("pointer");
    bool bEmptyLabel = false;
    for (int64_t k = 0;; ++k) {
        SCOPED_TRACE(k);
        Bytes copy(golden);
        CPDMemArchive ar(copy.data(), DWORD(copy.size()), 0);
        CPDPointer back;
        back.SetPDDocument(m_pDoc.get());
        bool bRead = false;
        bool bThrown = false;
        CmFailOneAllocationAfter(k);
        try {
            bRead = back.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr);
        } catch (...) {
            bThrown = true;
        }
        const bool bFailed = CmAllocationFailed();
        CmFailAllocationsAfter(-1);
        EXPECT_FALSE(bThrown);
        if (!bFailed)
            break;
        if (bRead && back.GetPDPointerTextLength() == 0) {
            bEmptyLabel = true;
            EXPECT_EQ(99u, back.GetNodeID());
        }
    }
    EXPECT_TRUE(bEmptyLabel);
}

// Bounds in twips and hit tests in pixels of the view (15 twips to the
// pixel at 96 dots per inch).
TEST_F(PDAnnotationTest, BoundsAndHitTests)
{
    CPDAnnotLine line;
    line.SetPDAnnotLineStru({0, {0, 0}, {1500, 0}, 20, {}});
    tagPDRect rc = {};
    line.GetBound(rc);
    EXPECT_EQ(-100, rc.left) << "five widths for the arrow heads";
    EXPECT_EQ(1600, rc.right);
    EXPECT_TRUE(line.HitTest(50, 5, 0));
    EXPECT_FALSE(line.HitTest(50, 6, 0));
    EXPECT_FALSE(line.HitTest(106, 0, 0));

    CPDAnnotRect box;
    box.SetPDAnnotRectStru({0, {1500, 1500, 0, 0}, 20, {}});
    box.GetBound(rc);
    EXPECT_EQ(-20, rc.left);
    EXPECT_EQ(1520, rc.bottom);
    EXPECT_TRUE(box.HitTest(100, 50, 0)) << "the right edge";
    EXPECT_TRUE(box.HitTest(50, 97, 0)) << "the bottom edge";
    EXPECT_FALSE(box.HitTest(50, 50, 0)) << "inside, away from the edges";

    CPDAnnotXCheckMark x;
    x.SetPDAnnotXCheckMarkStru({0, {0, 0}, {1500, 1500}, 15, {}});
    EXPECT_TRUE(x.HitTest(50, 50, 0));
    EXPECT_TRUE(x.HitTest(90, 10, 0)) << "the second diagonal";
    EXPECT_FALSE(x.HitTest(50, 20, 0));

    // Check mark in the box (0, 0)-(90, 90): (0, 60), (45, 90), (90, 0).
    CPDAnnotCheckMark check;
    check.SetPDAnnotCheckMarkStru({0, {0, 0}, {1350, 1350}, 15, {}});
    EXPECT_TRUE(check.HitTest(22, 75, 0));
    EXPECT_TRUE(check.HitTest(67, 45, 0));
    EXPECT_FALSE(check.HitTest(10, 10, 0));
    check.SetPDAnnotCheckMarkStru({4, {0, 0}, {1350, 1350}, 15, {}});
    EXPECT_FALSE(check.HitTest(22, 75, 0)) << "no mark beyond three quarter turns";

    // The ellipse's ring, and an ellipse whose pen is wider than its inside
    // hit anywhere in the enlarged rectangle.
    CPDAnnotEllipse ring;
    ring.SetPDAnnotEllipseStru({0, {0, 0, 3000, 1500}, 30, {}});
    EXPECT_TRUE(ring.HitTest(100, 0, 0));
    EXPECT_TRUE(ring.HitTest(0, 50, 0));
    EXPECT_FALSE(ring.HitTest(100, 50, 0)) << "the centre";
    EXPECT_FALSE(ring.HitTest(2, 2, 0)) << "the corner";
    CPDAnnotEllipse fat;
    fat.SetPDAnnotEllipseStru({0, {0, 0, 300, 300}, 3000, {}});
    EXPECT_TRUE(fat.HitTest(-90, -90, 0));
    EXPECT_FALSE(fat.HitTest(-200, 0, 0));
    // One pixel wide, its inside has no extent to measure against: it is
    // hit anywhere in its rectangle.
    CPDAnnotEllipse thin;
    thin.SetPDAnnotEllipseStru({0, {0, 0, 15, 300}, 0, {}});
    EXPECT_TRUE(thin.HitTest(0, 5, 0));
    EXPECT_FALSE(thin.HitTest(3, 5, 0));

    CPDAnnotHilight hi;
    hi.SetPDAnnotHilightStru({0, 30, {}, 2});
    CPDPointArray pts;
    pts.Add({0, 0});
    pts.Add({1500, 0});
    hi.SetPDAnnotHilightData(pts);
    EXPECT_TRUE(hi.HitTest(50, 10, 0)) << "tolerance 10";
    EXPECT_FALSE(hi.HitTest(50, 11, 0));
    hi.SetPDAnnotHilightStru({0, 30, {}, 1});
    EXPECT_FALSE(hi.HitTest(50, 0, 0)) << "fewer than two points";
    // A count past the points held goes over the points held: no segment
    // runs on from (200, 100) to the origin.
    CPDAnnotFreeHand stroke;
    stroke.SetPDAnnotFreeHandStru({0, 30, {}, 10});
    pts.RemoveAll();
    pts.Add({1500, 1500});
    pts.Add({3000, 1500});
    stroke.SetPDAnnotFreeHandData(pts);
    EXPECT_TRUE(stroke.HitTest(150, 100, 0));
    EXPECT_FALSE(stroke.HitTest(100, 50, 0));

    CPDAnnotText text;
    text.SetBoundRect({1500, 1500, 0, 0});
    text.GetBound(rc);
    EXPECT_EQ(0, rc.left);
    EXPECT_TRUE(text.HitTest(100, 100, 0));
    EXPECT_FALSE(text.HitTest(101, 50, 0));

    CPDPointer pointer;
    EXPECT_FALSE(pointer.HitTest(0, 0, 0));
    pointer.SetPointerColor(0x00332211);
    EXPECT_EQ(0x11, pointer.GetPDPointerStru().Color.red);
    EXPECT_EQ(0x33, pointer.GetPDPointerStru().Color.blue);

    // Estimates the page uses to fill its tables.
    EXPECT_EQ(28u, line.GetSerializeSize());
    EXPECT_EQ(25u, hi.GetSerializeSize());
    pointer.SetPDPointerTextData(L"Ann", 3);
    EXPECT_EQ(25u, pointer.GetSerializeSize());
}

}  // namespace
