// Text as an animation target: paragraphs cut into word and letter units,
// word and character numbering across a text box, and the text levels
// reached through a shape group (geometry, state, visibility, colours and
// fonts), over real runs, paragraphs, text boxes, shapes and groups on a page.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDBullet.h"
#include "docshare/model/PDTextAnimParts.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDText.h"
#include "docshare/model/tests/PDTextTestPage.h"
#include "docshare/model/tests/PDShapeTestSupport.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/format/PDFormatObjects.h"

#include <gtest/gtest.h>

#include "docshare/model/PDModelContext.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "testing/CmAllocationCounter.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr PDColor kRed = {0xFF, 0, 0};
constexpr PDColor kGreen = {0, 0xFF, 0};
constexpr PDColor kBlue = {0, 0, 0xFF};
constexpr PDColor kBulletColour = {9, 9, 9};

struct RunSpec {
    const wchar_t* text;
    bool bRtl = false;
    PDColor colour = {0x10, 0x20, 0x30};
};
using ParagraphSpec = std::vector<RunSpec>;

// One group of one boxed shape (1000 x 500 at (1000, 2000)) whose text box
// holds the paragraphs; each run starts 10000 twips below the one before.
class TextPage {
public:
    // With a bullet text, every paragraph gets a text bullet of it.
    explicit TextPage(const std::vector<ParagraphSpec>& aParagraphs, PDSize groupSize = {1000, 500},
                      const wchar_t* pBullet = nullptr)
    {
        // The texts draw through what the application lends.
        PDModelDoc(m_page.Page()->GetPDDocument())->SetApp(&PDTestApp());
        std::vector<uint32_t> aParagraphIds;
        int32_t y = 2000;
        for (const ParagraphSpec& p : aParagraphs) {
            std::vector<tagPDTextRun> aRuns;
            for (const RunSpec& r : p) {
                const uint32_t n = static_cast<uint32_t>(wcslen(r.text));
                aRuns.push_back({0, n, r.colour, m_page.Run(r.text, {1000, y}, r.bRtl, r.colour)});
                y += 10000;
            }
            if (pBullet)
                aParagraphIds.push_back(m_page.Paragraph(aRuns, 1, m_page.Run(pBullet, {800, y - 10000}, false, kBulletColour)));
            else
                aParagraphIds.push_back(m_page.Paragraph(aRuns));
        }
        shape = m_page.Shape({1000, 2000}, groupSize, m_page.TextBox(aParagraphIds));
        group = m_page.Group({1000, 2000}, groupSize, {shape});
        box = shape->GetCPDTextBox(nullptr);
    }

    CPDParagraph* Paragraph(size_t i) const { return box ? box->GetBoundParagraph(i) : nullptr; }
    CPDWbPage* Page() { return m_page.Page(); }
    uint32_t Add(CPDIDObject* p) { return m_page.Add(p); }
    // Every run of the text box's own paragraphs.
    std::vector<CPDText*> Runs() const
    {
        std::vector<CPDText*> a;
        for (size_t i = 0; box && i < box->GetBoundParagraphCount(); ++i)
            for (IPDUnitText* t : box->GetBoundParagraph(i)->GetStringText())
                a.push_back(dynamic_cast<CPDText*>(t));
        return a;
    }

    CPDShape* shape = nullptr;
    CPDShapeGroup* group = nullptr;
    CPDTextBox* box = nullptr;

private:
    PDTextTestPage m_page;
};

std::wstring TextOf(CPDText& t)
{
    const uint32_t* s = t.GetString(nullptr);
    return s ? std::wstring(s, s + t.GetCharCount()) : std::wstring();
}

// Each unit as the texts of its cut runs.
std::vector<std::vector<std::wstring>> Units(CPDParagraph& p)
{
    std::vector<std::vector<std::wstring>> a;
    for (size_t i = 0; i < p.GetTextUnitCount(); ++i) {
        CPDTextUnit* u = p.GetTextUnit(static_cast<int32_t>(i));
        std::vector<std::wstring> pieces;
        for (size_t k = 0; k < u->GetTextCount(); ++k)
            pieces.push_back(TextOf(*u->GetText(k)));
        a.push_back(pieces);
    }
    return a;
}

PDAnimObject TextTarget(CPDShapeGroup* g, int32_t nParagraph, int32_t nUnit = -1)
{
    return {g, nParagraph, nUnit, nUnit < 0 ? -1 : 0, nUnit < 0 ? -1 : 0};
}

// A list handed out with PDAllocMem, as values; the list is freed. The
// count is read once the list is made.
template <typename T>
std::vector<T> Taken(T* p, const uint32_t& n)
{
    std::vector<T> a(p, p + (p ? n : 0));
    PDFreeMem(p);
    return a;
}

// A paragraph's text array as the runs it holds.
std::vector<CPDText*> Texts(const CPDPtrArray& a)
{
    std::vector<CPDText*> v;
    for (void* p : a)
        v.push_back(static_cast<CPDText*>(p));
    return v;
}

bool SameRgb(const PDColor& a, const PDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

TEST(PDTextUnit, SplittingTable)
{
    using Units_ = std::vector<std::vector<std::wstring>>;
    struct Case {
        const char* name;
        ParagraphSpec runs;
        uint8_t nMode;
        Units_ units;
    } const kCases[] = {
        {"word: one run", {{L"Hello world"}}, PD_TEXT_UNIT_WORD, {{L"Hello"}, {L" world"}}},
        {"word: two spaces", {{L"a  b"}}, PD_TEXT_UNIT_WORD, {{L"a"}, {L"  b"}}},
        {"word: leading spaces", {{L"  ab cd"}}, PD_TEXT_UNIT_WORD, {{L"  ab"}, {L" cd"}}},
        {"word: trailing spaces", {{L"ab  "}}, PD_TEXT_UNIT_WORD, {{L"ab"}}},
        {"word: font change inside a word", {{L"Hel"}, {L"lo world"}}, PD_TEXT_UNIT_WORD,
         {{L"Hel", L"lo"}, {L" world"}}},
        {"word: space opens the next run", {{L"Hello"}, {L" world"}}, PD_TEXT_UNIT_WORD, {{L"Hello", L" world"}}},
        {"word: a run of spaces separates", {{L"Hello"}, {L" "}, {L"world"}}, PD_TEXT_UNIT_WORD,
         {{L"Hello"}, {L"world"}}},
        {"word: tabs belong to words", {{L"a\tb c"}}, PD_TEXT_UNIT_WORD, {{L"a\tb"}, {L" c"}}},
        {"word: only spaces", {{L"   "}}, PD_TEXT_UNIT_WORD, {{}}},
        {"word: no runs", {}, PD_TEXT_UNIT_WORD, {{}}},
        {"letter: a b", {{L"a b"}}, PD_TEXT_UNIT_LETTER, {{L"a"}, {L" b"}}},
        {"letter: right to left", {{L"ab c", true}}, PD_TEXT_UNIT_LETTER, {{L"c"}, {L"b "}, {L"a"}}},
        {"letter: across runs", {{L"ab "}, {L" c"}}, PD_TEXT_UNIT_LETTER, {{L"a"}, {L"b"}, {L" c"}}},
        {"letter: only spaces", {{L"  "}}, PD_TEXT_UNIT_LETTER, {{}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextPage tp(c.runs.empty() ? std::vector<ParagraphSpec>{{}} : std::vector<ParagraphSpec>{c.runs});
        CPDParagraph* p = tp.Paragraph(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetAnimUnitCount(c.nMode), c.units.size());
        EXPECT_EQ(Units(*p), c.units);
        // The cut runs know their unit and are the paragraph's text array,
        // in cutting order.
        std::vector<CPDText*> aCut;
        for (size_t i = 0; i < p->GetTextUnitCount(); ++i) {
            CPDTextUnit* u = p->GetTextUnit(static_cast<int32_t>(i));
            for (size_t k = 0; k < u->GetTextCount(); ++k) {
                EXPECT_EQ(u->GetText(k)->GetTextUnit(), u);
                aCut.push_back(u->GetText(k));
            }
        }
        if (!aCut.empty()) {
            EXPECT_EQ(Texts(p->GetTextArray()), aCut);
        }
    }
}

TEST(PDTextUnit, CutRunsStartWhereTheirCharactersStood)
{
    TextPage tp({{{L"ab cd"}}});
    CPDParagraph* p = tp.Paragraph(0);
    p->InitializeTextXP(PD_TEXT_UNIT_WORD);
    ASSERT_EQ(p->GetTextUnitCount(), 2u);
    // 100 twips a character: " cd" starts two characters in.
    EXPECT_EQ(p->GetTextUnit(1)->GetText(0)->GetPDTextStru().Position.x, 1200);
    EXPECT_EQ(p->GetTextUnit(0)->GetText(0)->GetPDTextStru().Position.x, 1000);
}

// The text array is a copy of the runs, cut or not, in a storage of exactly
// their count; without memory for the copy it is empty.
TEST(PDTextUnit, TheTextArrayIsACopyOrEmpty)
{
    TextPage tp({{{L"ab"}, {L" cd"}}});
    CPDParagraph* p = tp.Paragraph(0);
    for (bool bCut : {false, true}) {
        SCOPED_TRACE(bCut ? "cut" : "own runs");
        if (bCut)
            p->InitializeTextXP(PD_TEXT_UNIT_WORD);
        std::vector<CPDText*> aCut;
        for (size_t i = 0; i < p->GetTextUnitCount(); ++i)
            for (size_t k = 0; k < p->GetTextUnit(static_cast<int32_t>(i))->GetTextCount(); ++k)
                aCut.push_back(p->GetTextUnit(static_cast<int32_t>(i))->GetText(k));
        const CPDPtrArray a = p->GetTextArray();
        EXPECT_EQ(Texts(a), bCut ? aCut : p->OwnRuns());
        ASSERT_EQ(a.GetCount(), 2);
        EXPECT_EQ(a.m_nAlloc, a.GetCount());
        CmFailModuleHeapRequestsAfter(0);
        const CPDPtrArray b = p->GetTextArray();
        CmFailModuleHeapRequestsAfter(-1);
        EXPECT_EQ(b.GetCount(), 0);
        EXPECT_EQ(b.m_ppHead, nullptr);
    }
}

TEST(PDTextUnit, TheFirstSplitDecidesAndACountPastTheStringIsCut)
{
    TextPage tp({{{L"ab cd"}}});
    CPDParagraph* p = tp.Paragraph(0);
    EXPECT_EQ(p->GetAnimUnitCount(PD_TEXT_UNIT_WORD), 2u);
    p->InitializeTextXP(PD_TEXT_UNIT_LETTER);
    EXPECT_EQ(p->GetAnimUnitCount(PD_TEXT_UNIT_LETTER), 2u);
    p->UninitializeTextXP();
    EXPECT_EQ(p->GetTextUnitCount(), 0u);
    EXPECT_EQ(p->GetAnimUnitCount(PD_TEXT_UNIT_LETTER), 4u);
    // Other modes split nothing.
    TextPage other({{{L"ab"}}});
    EXPECT_EQ(other.Paragraph(0)->GetAnimUnitCount(0), 0u);

    // A run whose count claims more characters than its string holds is
    // read to the end of the string only.
    TextPage longer({{{L"ab c"}}});
    auto* pRun = dynamic_cast<CPDText*>(longer.Paragraph(0)->GetStringText()[0]);
    PDText r = pRun->GetPDTextStru();
    r.CharCount = 400;
    pRun->SetPDTextStru(r);
    EXPECT_EQ(longer.Paragraph(0)->GetCharacterCount(), 3u);
    EXPECT_EQ(longer.Paragraph(0)->GetAnimUnitCount(PD_TEXT_UNIT_LETTER), 3u);
}

// Building the word units builds the word text units first. The two cut
// a run that begins with a space after a run ending in a word differently
// (one text unit, two word units): the text box's word steps count and draw
// the word units, so every word gets a step and a rectangle.
TEST(PDTextUnit, WordUnitsComeAfterTheTextUnitsAndTheWordStepsCountThem)
{
    struct Case {
        const char* name;
        ParagraphSpec runs;
        size_t nTextUnits, nWords;
    } const kCases[] = {
        {"a run starting with a space", {{L"ab"}, {L" cd"}}, 1, 2},
        {"a run ending with a space", {{L"ab "}, {L"cd"}}, 2, 2},
        {"a word across two runs", {{L"ab"}, {L"cd"}}, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextPage tp({c.runs});
        CPDParagraph* p = tp.Paragraph(0);
        ASSERT_NE(p, nullptr);
        p->UninitializeTextXP();
        p->UnInitializeWordData();
        p->InitializeWordData(tp.Page());
        EXPECT_EQ(p->GetTextUnitCount(), c.nTextUnits);
        EXPECT_EQ(p->GetWordUnitCount(), c.nWords);
        // The first split decides: the text units stay words.
        EXPECT_EQ(p->GetAnimUnitCount(PD_TEXT_UNIT_LETTER), c.nTextUnits);

        const tagPDTextAnimation byWord = {16, 1, 0, 0};
        EXPECT_EQ(tp.box->GetWordCount(), c.nWords);
        EXPECT_EQ(tp.box->GetAnimatingChildSteps(*tp.shape, 0, byWord), c.nWords);
        for (size_t k = 0; k < c.nWords; ++k) {
            const tagPDRect r = tp.box->GetWordBoundRectAt(static_cast<long>(k));
            EXPECT_LT(r.left, r.right) << "word " << k;
        }
    }
}

TEST(PDTextUnit, WordAndCharacterNumbersAcrossParagraphs)
{
    // Words: "Hello" " world" | "a" "  b" " cd" | "  x"; non-space
    // characters: 10 | 4 | 1.
    TextPage tp({{{L"Hello world"}}, {{L"a  b cd"}}, {{L"  x"}}});
    CPDTextBox* b = tp.box;
    ASSERT_NE(b, nullptr);
    struct Case {
        int32_t n;
        int32_t nWordParagraph, nWordLocal;
        int32_t nCharParagraph, nCharLocal;
    } const kCases[] = {
        {0, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {2, 1, 0, 0, 2}, {4, 1, 2, 0, 4}, {5, 2, 0, 0, 5},
        {6, -1, 6, 0, 6}, {10, -1, 10, 1, 0}, {13, -1, 13, 1, 3}, {14, -1, 14, 2, 0}, {15, -1, 15, -1, 15},
        {-1, 0, -1, 0, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        int32_t w = c.n;
        EXPECT_EQ(b->GetParagraphIndexByWordIndex(w), c.nWordParagraph);
        EXPECT_EQ(w, c.nWordLocal);
        int32_t k = c.n;
        EXPECT_EQ(b->GetParagraphIndexByCharIndex(k), c.nCharParagraph);
        EXPECT_EQ(k, c.nCharLocal);
        int32_t k2 = c.n;
        b->GetCharIndexInParagraphByCharIndex(k2);
        EXPECT_EQ(k2, c.nCharLocal);
    }
    // A negative word number names the first word.
    int32_t nFrom = 77, nTo = 77;
    b->GetCharIndicesByWordIndex(-1, nFrom, nTo);
    EXPECT_EQ(nFrom, 0);
    EXPECT_EQ(nTo, 4);
    // The group answers the same for its one shape.
    int32_t w = 3;
    EXPECT_EQ(tp.group->GetParagraphIndexByWordIndex(w), 1);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(tp.group->GetWordCountXP(), 6u);
    EXPECT_EQ(tp.group->GetParagraphCountXP(), 3u);
    EXPECT_EQ(tp.group->GetParagraphCount(), 3u);
}

TEST(PDTextUnit, CharacterIndexesOfWords)
{
    struct Case {
        const char* name;
        ParagraphSpec runs;
        int32_t nWord;
        int32_t nFrom, nTo;
    } const kCases[] = {
        {"first word", {{L"ab cd  ef"}}, 0, 0, 1},
        {"middle word", {{L"ab cd  ef"}}, 1, 2, 3},
        {"last word", {{L"ab cd  ef"}}, 2, 4, 5},
        {"past the last gives the last", {{L"ab cd  ef"}}, 9, 4, 5},
        {"a word does not run on between runs", {{L"Hel"}, {L"lo world"}}, 1, 3, 4},
        {"leading spaces", {{L"  x yz"}}, 1, 1, 2},
        {"no text: from 0, to untouched", {{L"   "}}, 0, 0, 77},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextPage tp({c.runs});
        int32_t nFrom = 55;
        int32_t nTo = 77;
        tp.Paragraph(0)->GetCharIndicesByWordIndex(c.nWord, nFrom, nTo);
        EXPECT_EQ(nFrom, c.nFrom);
        EXPECT_EQ(nTo, c.nTo);
    }
    // Text-box-wide word numbers; past the text the indexes stay.
    TextPage tp({{{L"ab"}}, {{L"x yz"}}});
    int32_t nFrom = -5;
    int32_t nTo = -5;
    tp.box->GetCharIndicesByWordIndex(2, nFrom, nTo);
    EXPECT_EQ(nFrom, 1);
    EXPECT_EQ(nTo, 2);
    nFrom = nTo = -5;
    tp.box->GetCharIndicesByWordIndex(3, nFrom, nTo);
    EXPECT_EQ(nFrom, -5);
    tp.group->GetCharIndicesByWordIndexInParagraph(7, 0, nFrom, nTo);
    EXPECT_EQ(nFrom, -5);
}

TEST(PDTextUnit, WhichTargetsConcernAllOfTheText)
{
    PDAnimObject whole = {nullptr, -1, -1, -1, -1};
    PDAnimObject shapes = {nullptr, -2, -1, -1, -1};
    PDAnimObject text = {nullptr, -3, -1, -1, -1};
    PDAnimObject paragraph = {nullptr, 0, -1, -1, -1};
    PDAnimObject unit = {nullptr, 0, 2, 5, 7};
    EXPECT_TRUE(CPDTextBox::IsAnimAllParagraph(nullptr));
    EXPECT_TRUE(CPDTextBox::IsAnimAllParagraph(&whole));
    EXPECT_TRUE(CPDTextBox::IsAnimAllParagraph(&text));
    EXPECT_FALSE(CPDTextBox::IsAnimAllParagraph(&shapes));
    EXPECT_FALSE(CPDTextBox::IsAnimAllParagraph(&paragraph));
    EXPECT_TRUE(CPDTextBox::IsAnimAllParagraph(std::vector<PDAnimObject*>{}));
    EXPECT_TRUE(CPDTextBox::IsAnimAllParagraph(std::vector<PDAnimObject*>{nullptr, &shapes}));
    EXPECT_FALSE(CPDTextBox::IsAnimAllParagraph(std::vector<PDAnimObject*>{&shapes, &paragraph}));
    EXPECT_TRUE(CPDParagraph::IsAnimAllText(nullptr));
    EXPECT_TRUE(CPDParagraph::IsAnimAllText(&paragraph));
    EXPECT_FALSE(CPDParagraph::IsAnimAllText(&unit));
    EXPECT_TRUE(CPDParagraph::IsAnimOneTextUnit(&unit));
}

TEST(PDTextTarget, OffsetsAreAbsoluteAtEveryTextLevel)
{
    TextPage tp({{{L"ab cd"}}, {{L"xy"}}});
    CPDParagraph* p0 = tp.Paragraph(0);
    CPDParagraph* p1 = tp.Paragraph(1);
    p0->InitializeTextXP(PD_TEXT_UNIT_WORD);
    auto* run1 = dynamic_cast<CPDText*>(p1->GetStringText()[0]);
    const PDPoint groupPos = tp.group->GetPDShapeGroupStru().ShapeGroupPosition;

    // One paragraph: its frame and runs move, the other paragraph and the
    // group stay.
    PDAnimObject para1 = TextTarget(tp.group, 1);
    tp.group->Offset(100, 0, &para1);
    tp.group->Offset(50, 0, &para1);
    EXPECT_EQ(tp.group->GetCurRefPosition(&para1).x, tp.group->GetOrgRefPosition(&para1).x + 50);
    EXPECT_EQ(run1->GetPDTextStru().Position.x, 1050);
    EXPECT_EQ(p0->GetCurRefPosition(nullptr).x, p0->GetOrgRefPosition(nullptr).x);
    EXPECT_EQ(tp.group->GetPDShapeGroupStru().ShapeGroupPosition.x, groupPos.x);
    EXPECT_EQ(tp.shape->GetShapePosition().x, 1000);

    // One unit: only its cut run moves.
    PDAnimObject unit1 = TextTarget(tp.group, 0, 1);
    tp.group->Offset(0, 30, &unit1);
    CPDTextUnit* u0 = p0->GetTextUnit(0);
    CPDTextUnit* u1 = p0->GetTextUnit(1);
    EXPECT_EQ(u1->GetText(0)->GetPDTextStru().Position.y, 2030);
    EXPECT_EQ(u0->GetText(0)->GetPDTextStru().Position.y, 2000);
    EXPECT_EQ(tp.group->GetCurRefPosition(&unit1).y, u1->GetOrgRefPosition(nullptr).y + 30);

    // All of the text (-3): every paragraph follows, the shape stays.
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    tp.group->Offset(-200, 0, &text);
    EXPECT_EQ(run1->GetPDTextStru().Position.x, 800);
    EXPECT_EQ(u0->GetText(0)->GetPDTextStru().Position.x, 800);
    EXPECT_EQ(tp.shape->GetShapePosition().x, 1000);
    EXPECT_EQ(tp.box->GetCurRefPosition(&text).x, tp.box->GetOrgRefPosition(&text).x - 200);

    // A paragraph index past the last reaches nothing and answers zero.
    PDAnimObject far = TextTarget(tp.group, 9);
    tp.group->Offset(999, 999, &far);
    EXPECT_EQ(tp.group->GetCurRefPosition(&far).x, 0);
    EXPECT_EQ(run1->GetPDTextStru().Position.x, 800);
}

TEST(PDTextTarget, TheTextBoxSavesOnlyItsOwnFrame)
{
    // A paragraph takes the group's frame when it is first asked, not when
    // its text box saved.
    TextPage tp({{{L"ab"}}});
    tp.box->SaveProperties(nullptr);
    PDShapeGroup rec = tp.group->GetPDShapeGroupStru();
    const PDPoint before = rec.ShapeGroupPosition;
    rec.ShapeGroupPosition.x += 700;
    tp.group->SetPDShapeGroupStru(rec);
    tp.group->ResaveProperties();
    EXPECT_EQ(tp.box->GetOrgRefPosition(nullptr).x, before.x);
    EXPECT_EQ(tp.Paragraph(0)->GetOrgRefPosition(nullptr).x, before.x + 700);
}

TEST(PDTextTarget, SavingTheGroupLeavesWhereItsRunsGoBack)
{
    // A run goes back where it stood when it saved itself, not where it
    // stands when its group saves.
    TextPage tp({{{L"ab"}}});
    CPDText* run = tp.Runs()[0];
    run->GetOrgPosition(tp.Page());
    PDText rec = run->GetPDTextStru();
    rec.Position.x = 1500;
    run->SetPDTextStru(rec);
    tp.group->SaveAllProperties();
    run->RestoreTextLocation();
    EXPECT_EQ(run->GetPDTextStru().Position.x, 1000);
}

TEST(PDTextTarget, UnitsAndParagraphsRoundNegativeScalesDifferently)
{
    TextPage tp({{{L"ab"}}}, {3, 10});
    CPDParagraph* p = tp.Paragraph(0);
    p->InitializeTextXP(PD_TEXT_UNIT_WORD);
    PDAnimObject unit = TextTarget(tp.group, 0, 0);
    PDAnimObject para = TextTarget(tp.group, 0);
    tp.group->Scale(-1.5f, 1.0f, &unit);
    tp.group->Scale(-1.5f, 1.0f, &para);
    EXPECT_EQ(p->GetTextUnit(0)->GetCurRefSize(nullptr).width, -5);  // -4.5 away from zero
    EXPECT_EQ(tp.group->GetCurRefSize(&para).width, -4);          // -4.5 + 0.5 cut
    tp.group->Rotate(900, &para);
    EXPECT_EQ(tp.group->GetCurRefRotation(&para), 900);
    tp.group->Rotate(450, &para);
    EXPECT_EQ(tp.group->GetCurRefRotation(&para), 450);
    EXPECT_EQ(tp.group->GetOrgRefRotation(&para), 0);
}

TEST(PDTextTarget, StatusOpacitySkewAndKeyColourStayAtTheirLevel)
{
    TextPage tp({{{L"ab cd"}}, {{L"xy"}}});
    tp.Paragraph(0)->InitializeTextXP(PD_TEXT_UNIT_WORD);
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    PDAnimObject para0 = TextTarget(tp.group, 0);
    PDAnimObject para1 = TextTarget(tp.group, 1);
    PDAnimObject unit1 = TextTarget(tp.group, 0, 1);
    PDAnimObject unit7 = TextTarget(tp.group, 0, 7);

    tp.group->ResetOpacity(0.999f, &para0);
    EXPECT_EQ(tp.group->GetOpacity(&para0), 0.999f);
    EXPECT_EQ(tp.group->GetAnimStatus(PD_ANIM_STATUS_OPACITY, &para0), PD_ANIM_STATUS_OPACITY);
    EXPECT_EQ(tp.group->GetOpacity(&para1), 1.0f);
    EXPECT_EQ(tp.group->GetOpacity(&text), 1.0f);
    tp.group->ResetOpacity(0.25f, &text);
    EXPECT_EQ(tp.group->GetAnimStatus(&para1), 0);
    tp.group->ResetOpacity(1.0f, &para0);
    EXPECT_EQ(tp.group->GetAnimStatus(PD_ANIM_STATUS_OPACITY, &para0), 0);
    // The whole group keeps its own.
    EXPECT_EQ(tp.group->GetOpacity(nullptr), 1.0f);

    tp.group->ResetSkew(0, 5, &unit1);
    EXPECT_EQ(tp.group->GetAnimStatus(PD_ANIM_STATUS_SKEW, &unit1), PD_ANIM_STATUS_SKEW);
    ASSERT_NE(tp.group->GetSkew(&unit1), nullptr);
    EXPECT_EQ(tp.group->GetSkew(&unit1)[1], 5);
    tp.group->ResetSkew(0, 0, &unit1);
    EXPECT_EQ(tp.group->GetAnimStatus(&unit1), 0);
    EXPECT_EQ(tp.group->GetSkew(&unit7), nullptr);
    EXPECT_EQ(tp.group->GetOpacity(&unit7), 1.0f);

    tp.group->SetAnimStatus(PD_ANIM_STATUS_RUNNING, 1, &unit1);
    EXPECT_EQ(tp.group->GetAnimStatus(&unit1), PD_ANIM_STATUS_RUNNING);
    EXPECT_EQ(tp.group->GetAnimStatus(&para0), 0);

    EXPECT_TRUE(SameRgb(tp.group->GetTransparencyColor(nullptr, &unit1), PD_ANIM_SENTINEL_COLOR));
    EXPECT_TRUE(SameRgb(tp.Paragraph(0)->GetTextUnit(1)->m_crTransparencyColor, PD_ANIM_SENTINEL_COLOR));
    EXPECT_TRUE(SameRgb(tp.Paragraph(0)->m_crTransparencyColor, PDColor{}));

    // The paragraph and the unit answer for themselves too, a missing unit
    // with the defaults.
    CPDParagraph* p0 = tp.Paragraph(0);
    CPDTextUnit* u1 = p0->GetTextUnit(1);
    u1->ResetOpacity(0.5f, nullptr);
    EXPECT_EQ(p0->GetOpacity(&unit1), 0.5f);
    EXPECT_EQ(p0->GetAnimStatus(PD_ANIM_STATUS_OPACITY, &unit1), PD_ANIM_STATUS_OPACITY);
    p0->SetAnimStatus(PD_ANIM_STATUS_FINISHED, 1, nullptr);
    EXPECT_EQ(p0->GetAnimStatus(&para0), PD_ANIM_STATUS_FINISHED);
    EXPECT_EQ(u1->GetAnimStatus(nullptr), PD_ANIM_STATUS_OPACITY | PD_ANIM_STATUS_RUNNING);
    p0->ResetSkew(9, 9, &unit7);
    EXPECT_EQ(p0->GetSkew(&unit7), nullptr);
    EXPECT_EQ(u1->GetSkew(nullptr)[0], 0);
    EXPECT_EQ(p0->GetOpacity(&unit7), 1.0f);
    EXPECT_EQ(p0->GetAnimStatus(&unit7), 0);
    EXPECT_TRUE(SameRgb(p0->GetTransparencyColor(nullptr, &unit7), PD_ANIM_SENTINEL_COLOR));
    EXPECT_TRUE(SameRgb(u1->GetTransparencyColor(nullptr, nullptr), PD_ANIM_SENTINEL_COLOR));
}

TEST(PDTextTarget, VisibilityLivesInTheRuns)
{
    TextPage tp({{{L"ab"}, {L"cd"}}, {{L"xy"}}});
    PDAnimObject para0 = TextTarget(tp.group, 0);
    PDAnimObject para1 = TextTarget(tp.group, 1);
    PDAnimObject shapes = TextTarget(tp.group, PD_ANIM_SHAPES_ONLY);
    tp.group->SetVisibility(0, &para1);
    EXPECT_EQ(tp.group->GetVisibility(&para1), 0);
    EXPECT_EQ(tp.group->GetVisibility(&para0), 1);
    PDAnimObject all = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    EXPECT_EQ(tp.group->GetVisibility(&all), 0);
    EXPECT_EQ(tp.group->GetVisibility(&shapes), 1);
    EXPECT_EQ(tp.group->GetVisibility(nullptr), 0);
    EXPECT_TRUE(tp.shape->GetVisibility(nullptr));

    // One hidden run of two hides the paragraph, though text still shows.
    dynamic_cast<CPDText*>(tp.Paragraph(0)->GetStringText()[1])->m_bIsVisible = 0;
    EXPECT_EQ(tp.box->GetVisibility(&para0), 0);
    EXPECT_EQ(tp.Paragraph(0)->GetVisibleForXP(), 1);
    EXPECT_EQ(tp.Paragraph(1)->GetVisibleForXP(), 0);
    tp.group->SetVisibility(1, nullptr);
    EXPECT_EQ(tp.group->GetVisibility(nullptr), 1);

    // A rectangle without fill or outline shows only through its text.
    dynamic_cast<CPDShapeAutoBoxedShape*>(tp.shape)->SetPDShapeAutoBoxedShapeStru({1});
    ASSERT_FALSE(tp.shape->IsVisibleFrame());
    EXPECT_EQ(tp.group->GetVisibleForXP(), 1);
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    tp.group->SetVisibility(0, &text);
    EXPECT_EQ(tp.group->GetVisibleForXP(), 0);
    tp.group->SetVisibility(1, &para1);
    EXPECT_EQ(tp.group->GetVisibleForXP(), 1);
}

TEST(PDTextTarget, ColourListsRoundTripOverShapesAndText)
{
    TextPage tp({{{L"ab", false, kRed}, {L"cd", false, kGreen}}, {{L"xy", false, kBlue}}});
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    uint32_t n = 0;
    PDColor* p = tp.group->GetCurColor(n, PD_TEXT_COLOR_TEXT, &text);
    ASSERT_EQ(n, 3u);
    EXPECT_TRUE(SameRgb(p[0], kRed));
    EXPECT_TRUE(SameRgb(p[1], kGreen));
    EXPECT_TRUE(SameRgb(p[2], kBlue));
    // Written back rotated, each run takes its own.
    const PDColor rotated[] = {kBlue, kRed, kGreen};
    tp.group->ResetColor(rotated, 3, PD_TEXT_COLOR_TEXT, &text);
    PDFreeMem(p);
    p = tp.group->GetCurColor(n, PD_TEXT_COLOR_TEXT, &text);
    ASSERT_EQ(n, 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameRgb(p[i], rotated[i])) << i;
    PDFreeMem(p);
    // One colour goes to every run; a paragraph target reaches its own.
    tp.group->ResetColor(&kGreen, 1, PD_TEXT_COLOR_TEXT, &text);
    PDAnimObject para1 = TextTarget(tp.group, 1);
    tp.group->ResetColor(&kRed, 1, PD_TEXT_COLOR_TEXT, &para1);
    p = tp.group->GetCurColor(n, PD_TEXT_COLOR_TEXT, nullptr);
    ASSERT_EQ(n, 3u);
    EXPECT_TRUE(SameRgb(p[0], kGreen));
    EXPECT_TRUE(SameRgb(p[2], kRed));
    PDFreeMem(p);
    // Flags that select nothing give no list.
    EXPECT_EQ(tp.group->GetCurColor(n, 0x20, &text), nullptr);
    EXPECT_EQ(n, 0u);
    // A list shorter than the runs leaves the rest as they are.
    const PDColor two[] = {kBlue, kBlue};
    tp.group->ResetColor(two, 2, PD_TEXT_COLOR_TEXT, &text);
    p = tp.group->GetCurColor(n, PD_TEXT_COLOR_TEXT, &text);
    ASSERT_EQ(n, 3u);
    EXPECT_TRUE(SameRgb(p[1], kBlue));
    EXPECT_TRUE(SameRgb(p[2], kRed));
    PDFreeMem(p);
}

// Shapes with a fill each and text boxes of several paragraphs, some with a
// text bullet; a list of each length from none to one past the slots is
// written over the group and every slot is read back. A list of one colour
// paints every slot; a longer one gives slot i colour i, once each, the
// slots past its end keeping their colours; an empty one changes nothing.
TEST(PDTextTarget, ColourListsRunPartAfterPartOnceEach)
{
    struct ShapeSpec {
        std::vector<int> aRuns;  // runs of each paragraph; none: no text box
        bool bBullet;
    } const kShapes[] = {{{2, 1}, true}, {{1, 3}, false}, {{}, false}, {{2}, true}};
    struct Case {
        const char* name;
        uint16_t nFlags;
        int32_t nParagraph;  // 0x7FFF: the whole group
        int32_t nUnit;       // the paragraphs cut into words when one is named
    } const kCases[] = {
        {"fills and runs", 0x01 | PD_TEXT_COLOR_TEXT, 0x7FFF, -1},
        {"fills, bullets and runs", 0x01 | PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, 0x7FFF, -1},
        {"text only", PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, PD_ANIM_TEXT_ONLY, -1},
        {"second paragraph of each", PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, 1, -1},
        {"first unit of each", PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, 0, 0},
    };
    for (const Case& c : kCases) {
        for (uint32_t nLength = 0;; ++nLength) {
            PDTextTestPage page;
            PDModelDoc(page.Page()->GetPDDocument())->SetApp(&PDTestApp());
            std::vector<CPDShape*> aShapes;
            int32_t y = 0;
            for (size_t i = 0; i < std::size(kShapes); ++i) {
                std::vector<uint32_t> aParagraphs;
                for (int nRuns : kShapes[i].aRuns) {
                    std::vector<tagPDTextRun> aRuns;
                    for (int r = 0; r < nRuns; ++r, y += 1000)
                        aRuns.push_back({0, 3, kRed, page.Run(L"ab ", {0, y}, false, kRed)});
                    aParagraphs.push_back(kShapes[i].bBullet
                                              ? page.Paragraph(aRuns, 1, page.Run(L"*", {0, y}, false, kBulletColour))
                                              : page.Paragraph(aRuns));
                }
                CPDShape* s = page.Shape({0, 0}, {1000, 500},
                                         aParagraphs.empty() ? PD_NO_OBJECT : page.TextBox(aParagraphs));
                auto* pFill = new CPDFillFormat;
                tagPDFillFormat f = {};
                f.FillType = PD_FILL_COLOR;
                f.PDFillElement.Color.Color = kGreen;
                pFill->SetPDFillFormatStru(f);
                s->SetShapeFillID(page.Add(pFill));
                if (CPDTextBox* pBox = s->GetCPDTextBox(nullptr); pBox && c.nUnit >= 0)
                    for (size_t k = 0; k < pBox->GetBoundParagraphCount(); ++k)
                        pBox->GetBoundParagraph(k)->InitializeTextXP(PD_TEXT_UNIT_WORD);
                aShapes.push_back(s);
            }
            CPDShapeGroup* g = page.Group({0, 0}, {1000, 500}, aShapes);
            PDAnimObject target = TextTarget(g, c.nParagraph, c.nUnit);
            PDAnimObject* pTarget = c.nParagraph == 0x7FFF ? nullptr : &target;
            auto slots = [&]() {
                uint32_t n = 0;
                return Taken(g->GetCurColor(n, c.nFlags, pTarget), n);
            };
            const std::vector<PDColor> aBefore = slots();
            ASSERT_GT(aBefore.size(), 2u) << c.name;
            std::vector<PDColor> aList;
            // One colour more than the count, which no slot may take.
            for (uint32_t k = 0; k <= nLength; ++k)
                aList.push_back({static_cast<uint8_t>(100 + k), static_cast<uint8_t>(k), 7});
            g->ResetColor(aList.data(), nLength, c.nFlags, pTarget);
            const std::vector<PDColor> aAfter = slots();
            ASSERT_EQ(aAfter.size(), aBefore.size()) << c.name;
            for (size_t i = 0; i < aAfter.size(); ++i) {
                const PDColor want = nLength == 1 ? aList[0] : i < nLength ? aList[i] : aBefore[i];
                EXPECT_TRUE(SameRgb(aAfter[i], want))
                    << c.name << ", " << nLength << " colours, slot " << i << " got " << int(aAfter[i].red) << ","
                    << int(aAfter[i].green);
            }
            if (nLength > aBefore.size())
                break;
        }
    }
}

// The same walk for font names and weights over the paragraphs of a text
// box, each with its bullet text.
TEST(PDTextTarget, FontListsRunParagraphAfterParagraphOnceEach)
{
    using Values = std::vector<uint32_t>;
    struct Case {
        const char* name;
        std::function<Values(CPDShapeGroup*, PDAnimObject*)> get;
        std::function<void(CPDShapeGroup*, const Values&, uint32_t, PDAnimObject*)> set;
    } const kCases[] = {
        {"weights",
         [](CPDShapeGroup* g, PDAnimObject* o) {
             uint32_t n = 0;
             const std::vector<uint16_t> a = Taken(g->GetFontWeight(n, o), n);
             return Values(a.begin(), a.end());
         },
         [](CPDShapeGroup* g, const Values& a, uint32_t n, PDAnimObject* o) {
             std::vector<uint16_t> w(a.begin(), a.end());
             g->ResetFontWeight(w.data(), n, o);
         }},
        {"names",
         [](CPDShapeGroup* g, PDAnimObject* o) {
             uint32_t n = 0;
             return Taken(g->GetFontName(n, 0, o), n);
         },
         [](CPDShapeGroup* g, const Values& a, uint32_t n, PDAnimObject* o) {
             g->ResetFontName(a.data(), n, 0, o);
         }},
    };
    for (const Case& c : kCases) {
        for (uint32_t nLength = 0;; ++nLength) {
            TextPage tp({{{L"ab"}, {L"cd"}}, {{L"ef"}}, {{L"gh"}, {L"ij"}}}, {1000, 500}, L"*");
            PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
            const Values aBefore = c.get(tp.group, &text);
            ASSERT_EQ(aBefore.size(), 8u) << c.name;
            Values aList;
            for (uint32_t k = 0; k <= nLength; ++k)
                aList.push_back(900 + k);
            c.set(tp.group, aList, nLength, &text);
            const Values aAfter = c.get(tp.group, &text);
            ASSERT_EQ(aAfter.size(), aBefore.size()) << c.name;
            for (size_t i = 0; i < aAfter.size(); ++i)
                EXPECT_EQ(aAfter[i], nLength == 1 ? aList[0] : i < nLength ? aList[i] : aBefore[i])
                    << c.name << ", " << nLength << " values, element " << i;
            if (nLength > aBefore.size())
                break;
        }
    }
}

TEST(PDTextTarget, FontsReachTheRunsOfTheNamedLevel)
{
    TextPage tp({{{L"ab cd"}}, {{L"xy"}}});
    tp.Paragraph(0)->InitializeTextXP(PD_TEXT_UNIT_WORD);
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    PDAnimObject unit1 = TextTarget(tp.group, 0, 1);
    const uint16_t bold[] = {700};
    tp.group->ResetFontWeight(bold, 1, &unit1);
    uint32_t n = 0;
    uint16_t* w = tp.group->GetFontWeight(n, &text);
    ASSERT_EQ(n, 3u);  // two cut runs, then paragraph 1's run
    EXPECT_EQ(w[0], 400);
    EXPECT_EQ(w[1], 700);
    EXPECT_EQ(w[2], 400);
    PDFreeMem(w);
    tp.group->ResetFontStyle(8, 8, &text);
    EXPECT_EQ(tp.group->GetFontStyle(8, &unit1), 8);
    EXPECT_EQ(tp.group->GetFontStyle(8, &text), 8);
    uint32_t* names = tp.group->GetFontName(n, 1, &text);
    EXPECT_EQ(names, nullptr);  // no bullet texts
    EXPECT_EQ(n, 0u);
    // For the bullet alone a unit spends one name of a list of several,
    // though it has no bullet text to give it to.
    CPDTextUnit* u = tp.Paragraph(0)->GetTextUnit(0);
    const uint32_t aNames[] = {5, 6};
    for (uint32_t nCount : {1u, 2u}) {
        uint32_t nUsed = 9;
        u->ResetFontName(aNames, nCount, nUsed, 1, nullptr);
        EXPECT_EQ(nUsed, nCount >= 2 ? 1u : 0u) << nCount;
    }
    EXPECT_NE(u->GetText(0)->GetFontName(), 5u);
}

TEST(PDTextTarget, EveryTextLevelHandsOutItsOwnLists)
{
    TextPage tp({{{L"ab cd", false, kRed}}, {{L"xy", false, kBlue}}});
    CPDParagraph* p0 = tp.Paragraph(0);
    p0->InitializeTextXP(PD_TEXT_UNIT_WORD);
    CPDTextUnit* u1 = p0->GetTextUnit(1);
    PDAnimObject farUnit = TextTarget(tp.group, 0, 9);
    PDAnimObject farParagraph = TextTarget(tp.group, 9);
    struct Case {
        const char* name;
        std::function<void*(uint32_t&)> get;
        uint32_t nExpected;  // 9: null with the count untouched
    } const kCases[] = {
        {"unit colours", [&](uint32_t& n) { return u1->GetCurColor(n, PD_TEXT_COLOR_TEXT, nullptr); }, 1},
        {"paragraph colours", [&](uint32_t& n) { return p0->GetCurColor(n, PD_TEXT_COLOR_TEXT, nullptr); }, 2},
        {"text box colours", [&](uint32_t& n) { return tp.box->GetCurColor(n, PD_TEXT_COLOR_TEXT, nullptr); }, 3},
        {"no colour selected", [&](uint32_t& n) { return tp.box->GetCurColor(n, 0, nullptr); }, 0},
        {"unit names", [&](uint32_t& n) { return u1->GetFontName(n, 0, nullptr); }, 1},
        // Without a bullet text the unit names its first run's font.
        {"unit bullet name", [&](uint32_t& n) { return u1->GetFontName(n, 1, nullptr); }, 1},
        {"text box names", [&](uint32_t& n) { return tp.box->GetFontName(n, 0, nullptr); }, 3},
        {"unit weights", [&](uint32_t& n) { return u1->GetFontWeight(n, nullptr); }, 1},
        {"paragraph weights", [&](uint32_t& n) { return p0->GetFontWeight(n, nullptr); }, 2},
        {"missing unit", [&](uint32_t& n) { return p0->GetFontName(n, 0, &farUnit); }, 9},
        {"missing paragraph", [&](uint32_t& n) { return tp.box->GetFontWeight(n, &farParagraph); }, 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t n = 9;
        void* p = c.get(n);
        EXPECT_EQ(n, c.nExpected);
        EXPECT_EQ(p != nullptr, c.nExpected != 0 && c.nExpected != 9);
        PDFreeMem(p);
    }
    // Font sizes read as zero at every level.
    EXPECT_EQ(u1->GetFontSize(nullptr).width, 0);
    EXPECT_EQ(p0->GetFontSize(nullptr).height, 0);
    EXPECT_EQ(tp.box->GetFontSize(nullptr).width, 0);
}

TEST(PDTextTarget, ABulletPictureTurnsWithItsText)
{
    TextPage tp({{{L"ab cd"}}});
    CPDParagraph* p0 = tp.Paragraph(0);
    p0->InitializeTextXP(PD_TEXT_UNIT_WORD);
    CPDTextUnit* u1 = p0->GetTextUnit(1);
    CPDShapePicture picture;
    CPDPictureBullet bullet(picture);
    bullet.SetParagraph(p0);
    picture.SetTextUnit(u1);
    PDAnimObject para0 = TextTarget(tp.group, 0);
    PDAnimObject unit1 = TextTarget(tp.group, 0, 1);
    const PDPoint paragraph = p0->GetOrgAnimCenter();
    const PDPoint unit = u1->GetCurAnimCenter();
    ASSERT_NE(paragraph.x, 0);
    EXPECT_EQ(picture.CalcOrgAnimCenter(&para0).x, paragraph.x);
    EXPECT_EQ(picture.CalcOrgAnimCenter(&para0).y, paragraph.y);
    EXPECT_EQ(picture.CalcCurAnimCenter(&unit1).x, unit.x);
    EXPECT_EQ(picture.CalcCurAnimCenter(&unit1).y, unit.y);
    // Without its text it has no centre.
    picture.SetTextUnit(nullptr);
    EXPECT_EQ(picture.CalcOrgAnimCenter(&unit1).x, 0);
}

TEST(PDTextTarget, GreyScaleReachesTheRunsThatDraw)
{
    TextPage tp({{{L"ab cd", false, kRed}}});
    CPDParagraph* p0 = tp.Paragraph(0);
    p0->InitializeTextXP(PD_TEXT_UNIT_WORD);
    tp.group->OnGrayScale(0);
    for (int i = 0; i < 2; ++i) {
        const PDColor c = p0->GetTextUnit(i)->GetText(0)->GetCurColor();
        EXPECT_TRUE(c.red == c.green && c.green == c.blue) << i;
        EXPECT_FALSE(SameRgb(c, kRed)) << i;
    }
    tp.group->OnGrayScale(1);
    EXPECT_TRUE(SameRgb(p0->GetTextUnit(1)->GetText(0)->GetCurColor(), kRed));
}

TEST(PDTextTarget, BulletFormatsAreNotAnimated)
{
    TextPage tp({{{L"ab"}}}, {1000, 500}, L"*");
    CPDParagraph* p = tp.Paragraph(0);
    tagPDParagraph rec = p->GetPDParagraphStru();
    rec.ParagraphFormat.BulletFormat.Char = 0x2022;
    rec.ParagraphFormat.BulletFormat.RelativeSize = 90;
    p->SetPDParagraphStru(rec);
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    PDAnimObject para = TextTarget(tp.group, 0);
    for (PDAnimObject* o : {&text, &para}) {
        const tagPDBulletFormat b = tp.group->GetCurBulletFormat(0x1F, o);
        EXPECT_EQ(b.Char, 0);
        EXPECT_EQ(b.RelativeSize, 0);
        EXPECT_EQ(b.BulletType, 0);
        tagPDBulletFormat change = {};
        change.Char = 'x';
        tp.group->ResetBulletFormat(change, 0x1F, o);
        EXPECT_EQ(p->GetPDParagraphStru().ParagraphFormat.BulletFormat.Char, 0x2022);
    }
}

TEST(PDTextTarget, TextOperationsNeedAGroupOfOneShape)
{
    TextPage tp({{{L"ab cd"}}});
    PDShapeGroup g = tp.group->GetPDShapeGroupStru();
    g.nShapeNum = 2;
    tp.group->SetPDShapeGroupStru(g);
    int32_t w = 0;
    EXPECT_EQ(tp.group->GetParagraphIndexByWordIndex(w), -1);
    EXPECT_EQ(tp.group->GetWordCountXP(), 0u);
    const uint16_t bold[] = {700};
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    tp.group->ResetFontWeight(bold, 1, &text);
    uint32_t n = 0;
    uint16_t* p = tp.group->GetFontWeight(n, &text);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(p[0], 400);
    PDFreeMem(p);
}

namespace {

std::vector<uint8_t> PageBytes(CPDWbPage* pPage)
{
    CPDMemArchive ar;
    EXPECT_NE(pPage->SerializeToArchive(ar, PD_POLICY_CURRENT), 0);
    return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

}  // namespace

TEST(PDTextTarget, APageSavedAfterAnAnimatedRunIsTheSameBytes)
{
    TextPage tp({{{L"ab cd", false, kRed}, {L"ef", false, kGreen}}, {{L"xy", false, kBlue}}});
    // A gradient fill and a red line, the page's own objects.
    auto* pFill = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_GRADIENT;
    f.PDFillElement.Gradient.GradientType = 2;
    f.PDFillElement.Gradient.PDGradient.GradientTwoColor.GradientColor1 = {10, 20, 30};
    f.PDFillElement.Gradient.PDGradient.GradientTwoColor.GradientColor2 = {40, 50, 60};
    pFill->SetPDFillFormatStru(f);
    tp.shape->SetShapeFillID(tp.Add(pFill));
    auto* pLine = new CPDStrokeLineFormat;
    tagPDStrokeLineFormat l = {};
    l.FillStyle = 1;
    l.LineWeight = 10;
    l.PDLineFillPattern.FillColor.Color = kRed;
    pLine->SetPDStrokeLineFormatStru(l);
    tp.shape->SetShapeStrokeLineID(tp.Add(pLine));
    const std::vector<uint8_t> before = PageBytes(tp.Page());
    ASSERT_GT(before.size(), 100u);

    tp.group->SaveAllProperties();
    tp.group->InitializeTextXP(0, PD_TEXT_UNIT_WORD);
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    PDAnimObject para1 = TextTarget(tp.group, 1);
    PDAnimObject unit1 = TextTarget(tp.group, 0, 1);
    for (int step = 1; step <= 10; ++step) {
        tp.group->Offset(30 * step, -20 * step, nullptr);
        tp.group->Scale(1.0f + 0.1f * step, 0.5f + 0.05f * step, nullptr);
        tp.group->Rotate(90 * step, nullptr);
        tp.group->Offset(10 * step, 0, &text);
        tp.group->Scale(2.0f, 1.0f, &para1);
        tp.group->Rotate(-45 * step, &unit1);
        tp.group->ResetOpacity(0.1f * step, &para1);
        tp.group->ResetSkew(static_cast<int16_t>(10 * step), 0, &unit1);
        tp.group->SetVisibility(step & 1, &text);
        const PDColor colours[] = {{0, 255, 0}, {0, 0, 255}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
        tp.group->ResetColor(colours, 6, 0x01 | 0x02 | PD_TEXT_COLOR_TEXT, nullptr);
        const uint16_t bold[] = {700};
        tp.group->ResetFontWeight(bold, 1, &text);
        tp.group->ResetFontStyle(8, 8, &unit1);
    }
    // The run changed what is drawn: the group, its shape and the runs
    // stand elsewhere, the shape draws private formats.
    // (The group turns about a centre that takes in its text.)
    EXPECT_NE(tp.group->GetPDShapeGroupStru().ShapeGroupPosition.x, 1000);
    EXPECT_NE(tp.Runs()[2]->GetPDTextStru().Position.x, 1000);
    EXPECT_NE(tp.shape->GetCPDFillFormat(nullptr), pFill);
    // Writing puts the originals back; no document object was edited.
    EXPECT_EQ(PageBytes(tp.Page()), before);
}

TEST(PDTextTarget, DrawingRectanglesOfTheNamedLevel)
{
    TextPage tp({{{L"ab cd"}, {L"   "}}, {{L"xy"}}});
    CPDParagraph* p0 = tp.Paragraph(0);
    p0->InitializeTextXP(PD_TEXT_UNIT_WORD);
    PDAnimObject whole = TextTarget(tp.group, PD_ANIM_WHOLE_GROUP);
    PDAnimObject text = TextTarget(tp.group, PD_ANIM_TEXT_ONLY);
    PDAnimObject para0 = TextTarget(tp.group, 0);
    PDAnimObject para1 = TextTarget(tp.group, 1);
    PDAnimObject unit0 = TextTarget(tp.group, 0, 0);
    PDAnimObject unit5 = TextTarget(tp.group, 0, 5);

    const PDRect r0 = tp.group->GetCurDrawingRectXP(&para0, 0);
    const PDRect r1 = tp.group->GetCurDrawingRectXP(&para1, 0);
    ASSERT_TRUE(IsNotNullRect(r0));
    // A paragraph covers its runs; all of the text covers the paragraphs.
    const std::vector<CPDText*> cut = Texts(p0->GetTextArray());
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_TRUE(RectEqual(r0, RectOr(cut[0]->GetCurDrawingRectXP(nullptr), cut[1]->GetCurDrawingRectXP(nullptr))));
    EXPECT_TRUE(RectEqual(tp.group->GetCurDrawingRectXP(&text, 0), RectOr(r0, r1)));
    EXPECT_TRUE(RectEqual(tp.group->GetCurDrawingRectXP(&unit0, 0), cut[0]->GetCurDrawingRectXP(nullptr)));
    // The whole object is measured by the group; the text box has nothing
    // for it, nor for a unit that does not exist.
    EXPECT_FALSE(IsNotNullRect(tp.box->GetCurDrawingRectXP(&whole, 0)));
    EXPECT_FALSE(IsNotNullRect(tp.group->GetCurDrawingRectXP(&unit5, 0)));
    EXPECT_FALSE(IsNotNullRect(tp.group->GetCurDrawingRectWithOrgRotation(&unit5)));

    // A skew of 45 degrees either way moves the right edge by the height; a
    // whole turn does not widen.
    for (int16_t nSkew : {450, -450}) {
        tp.group->ResetSkew(nSkew, 0, &para1);
        const PDRect s = tp.group->GetCurDrawingRectXP(&para1, 1);
        EXPECT_EQ(s.right - r1.right, r1.bottom - r1.top) << nSkew;
        EXPECT_EQ(s.left, r1.left);
    }
    tp.group->ResetSkew(3600, 0, &para1);
    EXPECT_TRUE(RectEqual(tp.group->GetCurDrawingRectXP(&para1, 1), r1));
    // The paragraph asked for one unit skews by the unit's skew.
    const PDRect u0 = p0->GetCurDrawingRectXP(&unit0, 0);
    tp.group->ResetSkew(450, 0, &unit0);
    const PDRect su = p0->GetCurDrawingRectXP(&unit0, 1);
    EXPECT_EQ(su.right - u0.right, u0.bottom - u0.top);
    EXPECT_EQ(su.left, u0.left);

    // A paragraph of spaces only has one unit without runs and no rectangle.
    TextPage spaces({{{L"   "}}});
    spaces.Paragraph(0)->InitializeTextXP(PD_TEXT_UNIT_LETTER);
    ASSERT_EQ(spaces.Paragraph(0)->GetTextUnitCount(), 1u);
    EXPECT_FALSE(IsNotNullRect(spaces.Paragraph(0)->GetTextUnit(0)->GetCurDrawingRectXP(nullptr, 1)));
    // The group's rectangles take in the text, which reaches far below its
    // shape here; its centre is that of shape and text together.
    EXPECT_TRUE(RectEqual(tp.group->GetOrgDrawingRectXP(),
                          RectOr(tp.shape->GetOrgDrawingRectXP(), tp.box->GetOrgDrawingRectXP())));
    EXPECT_TRUE(RectEqual(tp.group->GetCurDrawingRectXP(0),
                          RectOr(tp.shape->GetCurDrawingRectXP(0), tp.box->GetCurDrawingRectXP(0))));
    EXPECT_TRUE(RectEqual(tp.group->GetCurDrawingRectWithOrgRotation(),
                          RectOr(tp.shape->GetCurDrawingRectWithOrgRotation(),
                                 tp.box->GetCurDrawingRectWithOrgRotation())));
    const PDPoint p = tp.box->GetOrgPosition(static_cast<PDAnimObject*>(nullptr));
    const PDSize z = tp.box->GetOrgSize(static_cast<PDAnimObject*>(nullptr));
    EXPECT_EQ(tp.group->GetOrgAnimCenter().y, PDRoundHalfAway((std::min(2000, p.y) + p.y + z.height) * 0.5));
    // A text box without text leaves the group's rectangles and centre to
    // its shape rather than stretching them to the page's origin.
    TextPage empty({});
    ASSERT_NE(empty.box, nullptr);
    ASSERT_FALSE(IsNotNullRect(empty.box->GetOrgDrawingRectXP()));
    EXPECT_TRUE(RectEqual(empty.group->GetOrgDrawingRectXP(), empty.shape->GetOrgDrawingRectXP()));
    EXPECT_TRUE(RectEqual(empty.group->GetCurDrawingRectXP(0), empty.shape->GetCurDrawingRectXP(0)));
    EXPECT_TRUE(RectEqual(empty.group->GetCurDrawingRectWithOrgRotation(),
                          empty.shape->GetCurDrawingRectWithOrgRotation()));
    EXPECT_EQ(empty.group->GetOrgAnimCenter().x, empty.shape->GetOrgAnimCenter().x);

    // A first paragraph of no text sets the box's rectangle at (0, 0) all
    // the same: the box reaches from there to the end of the second.
    TextPage emptyFirst({{}, {{L"ab"}}});
    CPDParagraph* pSecond = emptyFirst.Paragraph(1);
    ASSERT_NE(pSecond, nullptr);
    const PDPoint at = pSecond->GetOrgPosition(static_cast<CPDWbPage*>(nullptr));
    const PDSize size = pSecond->GetOrgSize();
    ASSERT_GT(at.x, 0);
    const PDSize boxSize = emptyFirst.box->GetOrgSize();
    EXPECT_EQ(boxSize.width, at.x + size.width);
    EXPECT_EQ(boxSize.height, at.y + size.height);
}

TEST(PDTextTarget, MasksAreOwnedByTheirLevel)
{
    TextPage tp({{{L"ab cd"}}});
    tp.Paragraph(0)->InitializeTextXP(PD_TEXT_UNIT_WORD);
    PDAnimObject para0 = TextTarget(tp.group, 0);
    PDAnimObject unit1 = TextTarget(tp.group, 0, 1);
    PDAnimObject unit9 = TextTarget(tp.group, 0, 9);
    auto Mask = [](uint16_t w, uint16_t h) {
        PDDrawingMask m = {w, h, PD_MASK_FLAG_REVEAL,
                           static_cast<unsigned char*>(PDAllocMem(PDDrawingMaskBytes(w, h)))};
        return m;
    };
    PDDrawingMask a = Mask(17, 10);
    tp.group->SetDrawingMask(a, &unit1);
    EXPECT_EQ(tp.group->GetDrawingMask(&unit1).pMaskBits, a.pMaskBits);
    EXPECT_EQ(tp.group->GetDrawingMask(&unit1).nMaskWidth, 17);
    // A second mask replaces (and frees) the first; the paragraph keeps its own.
    PDDrawingMask b = Mask(4, 4);
    tp.group->SetDrawingMask(b, &unit1);
    EXPECT_EQ(tp.group->GetDrawingMask(&unit1).pMaskBits, b.pMaskBits);
    EXPECT_EQ(tp.group->GetDrawingMask(&para0).pMaskBits, nullptr);
    // A unit that does not exist answers with its paragraph's record and
    // takes nothing.
    PDDrawingMask c = Mask(2, 2);
    tp.group->SetDrawingMask(c, &para0);
    EXPECT_EQ(tp.group->GetDrawingMask(&unit9).pMaskBits, c.pMaskBits);
    // A level that has bits keeps them when it is initialised again.
    tp.Paragraph(0)->InitializeDrawingMask(nullptr, 0, &para0);
    EXPECT_EQ(tp.group->GetDrawingMask(&para0).pMaskBits, c.pMaskBits);
    EXPECT_EQ(tp.group->GetDrawingMask(&para0).nMaskFlag, PD_MASK_FLAG_REVEAL);
    tp.group->UninitializeDrawingMask(&unit1);
    const PDDrawingMask gone = tp.group->GetDrawingMask(&unit1);
    EXPECT_EQ(gone.pMaskBits, nullptr);
    EXPECT_EQ(gone.nMaskWidth, 0);
    EXPECT_EQ(gone.nMaskFlag & PD_MASK_FLAG_REVEAL, 0);
    // The paragraph's bits go with the paragraph (the leak check sees it).
}

TEST(PDTextTarget, TheBulletGoesWithTheFirstUnitThatGetsText)
{
    TextPage tp({{{L"  ab", false, kRed}, {L"cd ef", false, kGreen}}, {{L"   "}}}, {1000, 500}, L"*");
    CPDParagraph* p0 = tp.Paragraph(0);
    CPDParagraph* p1 = tp.Paragraph(1);
    ASSERT_NE(p0->GetBullet(), nullptr);
    ASSERT_TRUE(p0->HasBullet());
    p0->InitializeTextXP(PD_TEXT_UNIT_WORD);
    p1->InitializeTextXP(PD_TEXT_UNIT_WORD);
    ASSERT_EQ(p0->GetTextUnitCount(), 2u);
    EXPECT_EQ(p0->GetTextUnit(0)->GetBullet(), p0->GetBullet());
    EXPECT_EQ(p0->GetTextUnit(1)->GetBullet(), nullptr);
    // Binding the texts again keeps the bullet the unit holds.
    IPDBullet* pHeld = p0->GetBullet();
    p0->InitializeText(tp.Page());
    EXPECT_EQ(p0->GetBullet(), pHeld);
    EXPECT_EQ(p0->GetTextUnit(0)->GetBullet(), p0->GetBullet());
    // The texts kept are those the paragraph was cut into; without cut
    // texts, its run texts.
    p0->RestoreStringText();
    ASSERT_EQ(p0->GetOrgStringText().size(), 3u);
    EXPECT_EQ(p0->GetOrgStringText()[1], static_cast<IPDUnitText*>(p0->GetTextUnit(0)->GetText(1)));
    CPDParagraph* p2 = tp.Paragraph(1);
    p2->RestoreStringText();
    EXPECT_EQ(p2->GetOrgStringText(), p2->GetStringText());
    // Only spaces: the one unit never gets the bullet.
    ASSERT_EQ(p1->GetTextUnitCount(), 1u);
    EXPECT_EQ(p1->GetTextUnit(0)->GetBullet(), nullptr);
    // A picture bullet is the picture its identifier names, whatever type
    // the object's header gives.
    auto* pPicture = new CPDShapePicture;
    pPicture->SetObjectType(5);
    tagPDParagraph rec = p1->GetPDParagraphStru();
    rec.ParagraphFormat.BulletFormat.Picture = tp.Add(pPicture);
    p1->SetPDParagraphStru(rec);
    std::unique_ptr<IPDBullet> pPictureBullet = p1->CreateBullet(3, tp.Page());
    ASSERT_NE(pPictureBullet, nullptr);
    {
        // A picture bullet lists no colour in a unit, so it takes none: the
        // runs keep their places in the list.
        CPDTextUnit* u = p0->GetTextUnit(1);
        u->SetBullet(pPictureBullet.get());
        uint32_t nListed = 0;
        PDColor* pListed = u->GetCurColor(nListed, PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, nullptr);
        EXPECT_EQ(nListed, 1u);
        PDFreeMem(pListed);
        const PDColor two[] = {kGreen, kRed};
        uint32_t nUsed = 0;
        u->ResetColor(two, 2, nUsed, PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, nullptr);
        EXPECT_EQ(nUsed, 1u);
        EXPECT_TRUE(SameRgb(u->GetText(0)->GetCurColor(), kGreen));
        u->SetBullet(nullptr);
    }
    pPicture->SetShapeGroup(nullptr);  // the picture outlives the group

    // Colours: the bullet's first, then the runs'.
    PDAnimObject para0 = TextTarget(tp.group, 0);
    PDAnimObject unit0 = TextTarget(tp.group, 0, 0);
    uint32_t n = 0;
    // "  ab" runs on into "cd": the units are "  ab" + "cd" and " ef".
    PDColor* c = tp.group->GetCurColor(n, PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, &para0);
    ASSERT_EQ(n, 4u);
    EXPECT_TRUE(SameRgb(c[0], kBulletColour));
    EXPECT_TRUE(SameRgb(c[1], kRed));
    EXPECT_TRUE(SameRgb(c[2], kGreen));
    EXPECT_TRUE(SameRgb(c[3], kGreen));
    PDFreeMem(c);
    c = tp.group->GetCurColor(n, PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, &unit0);
    ASSERT_EQ(n, 3u);  // the bullet, "  ab" and "cd"
    PDFreeMem(c);
    const PDColor three[] = {kBlue, kGreen, kRed};
    tp.group->ResetColor(three, 3, PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, &unit0);
    c = tp.group->GetCurColor(n, PD_TEXT_COLOR_TEXT | PD_TEXT_COLOR_BULLET, &unit0);
    ASSERT_EQ(n, 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameRgb(c[i], three[i])) << i;
    PDFreeMem(c);

    // The bullet hides with its unit; underlining leaves the bullet alone.
    tp.group->SetVisibility(0, &unit0);
    EXPECT_EQ(p0->GetBullet()->GetVisibility(nullptr), false);
    EXPECT_EQ(tp.group->GetVisibility(&para0), 0);
    tp.group->ResetFontStyle(8, 8, &para0);
    EXPECT_EQ(p0->GetTextUnit(1)->GetFontStyle(8, nullptr), 8);
    auto* pBulletRun = dynamic_cast<CPDText*>(p0->GetBulletText());
    ASSERT_NE(pBulletRun, nullptr);
    EXPECT_EQ(pBulletRun->GetFontStyle(8), 0);
    uint32_t nNames = 0;
    uint32_t* pNames = tp.group->GetFontName(nNames, 0, &para0);
    EXPECT_EQ(nNames, 4u);  // the bullet's, then the three cut runs'
    PDFreeMem(pNames);
}

TEST(PDTextTarget, AParagraphPlacesItsBulletOnThePageItIsGiven)
{
    // A vertical bullet stands left of its anchor by its height, which only
    // its font on the given page tells: the run knows no document.
    TextPage tp({{{L"ab"}}}, {1000, 500}, L"*");
    CPDParagraph* p = tp.Paragraph(0);
    auto* pBulletRun = dynamic_cast<CPDText*>(p->GetBulletText());
    ASSERT_NE(pBulletRun, nullptr);
    PDText rec = pBulletRun->GetPDTextStru();
    rec.TextAlign |= PD_TEXT_ALIGN_VERTICAL;
    pBulletRun->SetPDTextStru(rec);
    pBulletRun->SetFontDescriptor(nullptr);
    pBulletRun->SetPDDocument(nullptr);
    ASSERT_NE(p->GetBullet(), nullptr);
    EXPECT_LT(p->GetOrgPosition(tp.Page()).x, 800);
}

// While animating: the rest of a text box around the parts a list names,
// and the part one target names, as the runs and units it draws.
TEST(PDTextDrawXP, RestAndNamedParts)
{
    TextPage t({{{L"Hello world"}}, {{L"abc"}}, {{L"xy z"}}});
    ASSERT_NE(t.box, nullptr);
    t.group->InitializeTextXP(0, PD_TEXT_UNIT_WORD);
    ASSERT_EQ(t.Paragraph(0)->GetTextUnitCount(), 2u);
    auto drawn = [&](auto&& draw) {
        PDTestUseTextRecorder(true);
        draw();
        std::vector<uint32_t> n;
        for (const PDTextCall& c : PDTestTextCalls())
            n.push_back(c.nChars);
        PDTestUseTextRecorder(false);
        return n;
    };
    PDAnimObject whole1 = TextTarget(t.group, 1);
    PDAnimObject unit0 = TextTarget(t.group, 0, 0);
    PDAnimObject unit5 = TextTarget(t.group, 0, 5);
    struct Case {
        const char* name;
        std::vector<PDAnimObject*> list;
        std::vector<uint32_t> chars;
    } cases[] = {
        {"empty list: the whole text box", {}, {5, 6, 3, 4}},
        {"paragraph 1 animates whole", {&whole1}, {5, 6, 4}},
        {"word 0 of paragraph 0 animates", {&unit0, nullptr}, {6, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn([&] { t.box->DrawXP(nullptr, 0, c.list, t.Page()); }), c.chars) << c.name;
    EXPECT_EQ(drawn([&] { t.box->DrawXP(nullptr, 0, &unit0, t.Page()); }), (std::vector<uint32_t>{5}));
    EXPECT_TRUE(drawn([&] { t.box->DrawXP(nullptr, 0, &unit5, t.Page()); }).empty()) << "a unit it does not have";
    // A character range with a negative end names the whole paragraph.
    PDAnimObject openEnd = {t.group, 0, 0, 0, -1};
    EXPECT_EQ(drawn([&] { t.Paragraph(0)->DrawXP(nullptr, 0, &openEnd, t.Page()); }), (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(drawn([&] { t.box->DrawXP(nullptr, 0, &whole1, t.Page()); }), (std::vector<uint32_t>{3}));
    EXPECT_EQ(drawn([&] { t.box->DrawXP(nullptr, 0, static_cast<PDAnimObject*>(nullptr), t.Page()); }),
              (std::vector<uint32_t>{5, 6, 3, 4}));
}

// A text box without paragraphs draws nothing; its debug line stays out of
// the module's trace.
TEST(PDTextDrawXP, ATextBoxWithoutParagraphsDrawsNothing)
{
    static const char kLine[] = "In CPDTextBox::DrawXP, m_aParagraph.GetHead() is NULL!";
    const size_t nTraced = PDTestModuleTrace().size();
    CPDTextBox box;
    PDTestUseTextRecorder(true);
    box.DrawXP(nullptr, 0, static_cast<PDAnimObject*>(nullptr), nullptr);
    EXPECT_TRUE(PDTestTextCalls().empty());
    PDTestUseTextRecorder(false);
    EXPECT_EQ(PDTestModuleTrace().find(OXTestHex(kLine, sizeof(kLine) - 1), nTraced), std::string::npos);
}
