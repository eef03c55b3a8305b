// A text box bound on a page to its paragraphs and their run texts (doubles
// that log what is drawn, dimmed and hidden), under a shape of a group whose
// settings and steps the tests set: binding, rectangles, the build-up steps,
// drawing of the animating and the visible part, the after-effects and
// zoom placement.
#include "docshare/format/text/PDBulletFace.h"
#include "docshare/format/text/PDTextBuild.h"
#include "docshare/model/PDTextObjects.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A run text on the page: one line, 50 twips a character.
class TextDouble : public CPDIDObject, public IPDUnitText {
public:
    TextDouble(std::string s, tagPDRect rect, std::vector<std::string>* pLog)
        : m_aChars(s.begin(), s.end()), m_strText(std::move(s)), m_rect(rect), m_pLog(pLog)
    {
        SetObjectType(5);
    }
    const uint32_t* GetString(IPDPageContext*) override { return m_aChars.empty() ? nullptr : m_aChars.data(); }
    DWORD GetCharCount() override { return static_cast<DWORD>(m_aChars.size()); }
    tagPDRect GetBoundRect() override { return m_rect; }
    int32_t GetTextExtent(DWORD n, IPDPageContext*) override { return 50 * static_cast<int32_t>(n); }
    bool IsItalic() override { return false; }
    bool IsVertical() override { return false; }
    void DrawWhole(void*, IPDPageContext* pPage) override
    {
        m_pLog->push_back(m_strText);
        m_pDrawnOn = pPage;
    }
    void Draw(void*, DWORD nFirst, DWORD nCount) override { m_pLog->push_back(m_strText.substr(nFirst, nCount)); }
    void DrawAt(void*, const tagPDPoint& pt, DWORD nFirst, DWORD nCount) override
    {
        m_pLog->push_back(m_strText.substr(nFirst, nCount) + "@" + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    void AdjustZoomRatio(float fx, float) override { m_fZoom = fx; }
    int32_t GetFontHeight() override { return 240; }
    void SetFirstCharIndex(uint16_t n) override { m_nFirst = n; }
    void SetParagraph(CPDParagraphRecord* p) override { m_pParagraph = p; }
    void Dim(const tagPDColor& c) override { m_nDimRed = c.red, ++m_nDims; }
    void UnDim() override { m_nDimRed = -1; }
    void Hide() override { m_bHidden = true; }
    void UnHide() override { m_bHidden = false; }
    void Shadow(void*, tagPDAnimObject*) override { m_pLog->push_back("shadow " + m_strText); }
    tagPDPoint GetPosition() override { return {m_rect.left, m_rect.top}; }
    tagPDRect GetTextRect() override { return {m_rect.left, m_rect.top + 10, m_rect.right, m_rect.bottom - 10}; }
    uint16_t GetUsage() override { return m_nUsage; }
    DWORD GetTextObjectID() override { return GetObjectID(); }
    const uint32_t* GetAdvances() override { return m_aAdvances.empty() ? nullptr : m_aAdvances.data(); }
    void SaveTextLocation() override { m_pLog->push_back("save " + m_strText); }
    void RestoreTextLocation() override { m_pLog->push_back("restore " + m_strText); }
    void ResetTextLocation(long x, long, float, float, const tagPDPoint*) override
    {
        m_pLog->push_back("reset " + m_strText + " " + std::to_string(x));
    }
    void AdjustPositionForReplaceText(const tagPDPoint& d) override
    {
        m_rect = {m_rect.left + d.x, m_rect.top + d.y, m_rect.right + d.x, m_rect.bottom + d.y};
    }

    std::vector<uint32_t> m_aChars;
    std::string m_strText;
    tagPDRect m_rect;
    std::vector<std::string>* m_pLog;
    float m_fZoom = 1;
    std::vector<uint32_t> m_aAdvances;
    uint16_t m_nUsage = 0;
    int m_nFirst = -1, m_nDimRed = -1, m_nDims = 0;
    CPDParagraphRecord* m_pParagraph = nullptr;
    IPDPageContext* m_pDrawnOn = nullptr;
    bool m_bHidden = false;
};

class PDTextBoxTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        // The group's only shape, holding text; the group's animation
        // settings on the page.
        PDShape rec = m_shape.GetPDShapeStru();
        rec.TextBox = 1;
        m_shape.SetPDShapeStru(rec);
        m_group.AddShapeItem(new PDShapeItem{{0, 0}, &m_shape});
        m_pSettings = new CPDAnimationSettings;
        PDShapeGroup g = m_group.GetPDShapeGroupStru();
        g.AnimationSettings = m_page.AddObject(m_pSettings, PD_OBJSET_SHAPE, 0);
        m_group.SetPDShapeGroupStru(g);
        m_group.GetPDAnimationSettings(&m_page);
        Anim() = {16, 0, 0, 0};
    }

    tagPDTextAnimation& Anim() { return m_pSettings->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect; }
    uint8_t& AfterEffect() { return m_pSettings->GetPDAnimationSettingsStru().AfterEffect; }
    void GoToStep(DWORD n) { m_group.SetCurrentAnimatingStep(n, m_group.GetCurrentAnimatingChildStep()); }
    void GoToChildStep(DWORD n) { m_group.SetCurrentAnimatingStep(m_group.GetCurrentAnimatingStep(), n); }

    // A shadow format of the shape on the page.
    tagPDShadowFormat& AddShadow()
    {
        auto* p = new CPDShadowFormat;
        PDShape rec = m_shape.GetPDShapeStru();
        rec.PDShadowOr3D = m_page.AddObject(p, PD_OBJSET_SHAPE, 0);
        rec.Flag |= PD_SHAPE_FLAG_SHADOW;
        m_shape.SetPDShapeStru(rec);
        m_shape.GetCPDShadowFormat(&m_page);
        return p->GetShadowFormatStru();
    }

    // The shape's frame drawn (filled) or not.
    void SetFrame(bool bVisible)
    {
        if (!m_pFill) {
            m_pFill = new CPDFillFormat;
            PDShape rec = m_shape.GetPDShapeStru();
            rec.FillFormat = m_page.AddObject(m_pFill, PD_OBJSET_SHAPE, 0);
            rec.StrokeLineFormat = m_page.AddObject(new CPDStrokeLineFormat, PD_OBJSET_SHAPE, 0);
            m_shape.SetPDShapeStru(rec);
            m_shape.GetCPDFillFormat(&m_page);
            m_shape.GetCPDStrokeLineFormat(&m_page);
        }
        m_pFill->GetPDFillFormatStru().FillType = bVisible ? 1 : 0;
    }

    // A paragraph at an outline level whose words are run texts on one line
    // (row y), each named by a run.
    DWORD AddParagraph(uint8_t nLevel, const std::vector<std::string>& texts, int32_t y)
    {
        std::vector<tagPDTextRun> runs;
        int32_t x = 0;
        for (const std::string& s : texts) {
            const int32_t w = 50 * static_cast<int32_t>(s.size());
            auto* pText = new TextDouble(s, {x, y, x + w, y + 64}, &m_log);
            m_texts.push_back(pText);
            runs.push_back({static_cast<uint32_t>(x / 50), static_cast<uint32_t>(s.size()), {}, m_page.AddObject(pText, PD_OBJSET_SHAPE, 0)});
            x += w;
        }
        auto* p = new CPDParagraph;
        p->SetPDDocument(m_pDoc.get());
        tagPDParagraph rec = {};
        rec.IndentLevel = nLevel;
        rec.ParagraphFormat.BulletFormat.Picture = 0xFFFFFFFF;
        rec.TextRunNum = static_cast<uint16_t>(runs.size());
        p->SetPDParagraphStru(rec);
        p->SetExtraData(runs.data(), static_cast<DWORD>(runs.size()), nullptr, 0);
        m_paragraphs.push_back(p);
        return m_page.AddObject(p, PD_OBJSET_SHAPE, 0);
    }

    std::unique_ptr<CPDTextBox> NewTextBox(const std::vector<DWORD>& ids)
    {
        std::unique_ptr<CPDTextBox> p(new CPDTextBox);
        p->SetPDDocument(m_pDoc.get());
        tagPDTextBox rec = {};
        rec.ParagraphNum = static_cast<uint16_t>(ids.size());
        p->SetPDTextBoxStru(rec);
        auto* pIds = static_cast<unsigned char*>(PDAllocMem(4 * ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            for (int b = 0; b < 4; ++b)
                pIds[4 * i + b] = static_cast<unsigned char>(ids[i] >> (8 * b));
        p->SetExtraData(pIds, static_cast<DWORD>(4 * ids.size()));
        return p;
    }

    // Five paragraphs of levels 1, 2, 2, 1, 2, one word each ("p0" ...).
    std::unique_ptr<CPDTextBox> FiveLevels()
    {
        std::vector<DWORD> ids;
        const uint8_t kLevels[] = {1, 2, 2, 1, 2};
        for (int i = 0; i < 5; ++i)
            ids.push_back(AddParagraph(kLevels[i], {"p" + std::to_string(i)}, 100 * i));
        std::unique_ptr<CPDTextBox> p = NewTextBox(ids);
        p->SetPrintingShape(&m_shape, &m_page);
        return p;
    }

    std::vector<DWORD> Step(CPDTextBox& box, DWORD nStep)
    {
        GoToStep(nStep);
        box.ClearAnimInfo();
        return box.GetCurAnimParagraphs();
    }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> v;
        v.swap(m_log);
        return v;
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
    CPDWbPage m_page{m_pDoc.get()};
    CPDShapeGroup m_group;
    CPDShape m_shape;
    CPDAnimationSettings* m_pSettings = nullptr;
    CPDFillFormat* m_pFill = nullptr;
    std::vector<std::string> m_log;
    std::vector<TextDouble*> m_texts;
    std::vector<CPDParagraph*> m_paragraphs;
};

using Ids = std::vector<DWORD>;
using Log = std::vector<std::string>;

}  // namespace

TEST_F(PDTextBoxTextTest, BindsItsParagraphsOnceAndMergesTheirRectangles)
{
    const DWORD p0 = AddParagraph(1, {"ab"}, 0);
    const DWORD p1 = AddParagraph(1, {"cdef"}, 100);
    const DWORD dwText = m_page.AddObject(new TextDouble("x", {}, &m_log), PD_OBJSET_SHAPE, 0);
    std::unique_ptr<CPDTextBox> box = NewTextBox({p0, dwText, p1});
    m_shape.SetShapeRotation(900);
    m_shape.SetShapeCentroid({1100, 1050});
    {
        // Without a shape the paragraphs are bound all the same; a shape given later is still taken.
        std::unique_ptr<CPDTextBox> bare = NewTextBox({AddParagraph(1, {"gh"}, 200)});
        bare->SetPrintingShape(nullptr, &m_page);
        EXPECT_EQ(bare->GetShape(), nullptr);
        EXPECT_EQ(bare->GetBoundParagraphCount(), 1u);
        bare->SetPrintingShape(&m_shape, &m_page);
        EXPECT_EQ(bare->GetShape(), &m_shape);
    }
    box->SetPrintingShape(&m_shape, nullptr);
    EXPECT_EQ(box->GetShape(), nullptr);
    box->SetPrintingShape(&m_shape, &m_page);
    CPDShape other;
    box->SetPrintingShape(&other, &m_page);
    EXPECT_EQ(box->GetShape(), &m_shape);
    ASSERT_EQ(box->GetBoundParagraphCount(), 2u);
    EXPECT_EQ(box->GetParagraphCount(), 3u);
    EXPECT_EQ(m_paragraphs[0]->GetTextBox(), box.get());

    // A paragraph's rectangle is its texts' grown by a 32nd: (0,0,100,64).
    const tagPDRect r0 = m_paragraphs[0]->GetBoundRect();
    EXPECT_EQ(r0.left, -3);
    EXPECT_EQ(r0.top, -2);
    EXPECT_EQ(r0.right, 103);
    EXPECT_EQ(r0.bottom, 66);
    // The union stops at the id that bound nothing: not turned, and the
    // text's own union stays unset.
    const tagPDRect d = box->GetDisplayBoundRect();
    EXPECT_EQ(d.left, -6);
    EXPECT_EQ(d.right, 206);
    EXPECT_EQ(d.bottom, 166);
    const tagPDRect& tb = box->GetTextBoxBound();
    EXPECT_EQ(tb.left | tb.top | tb.right | tb.bottom, 0);

    // Rotation about the centroid, then a shadow of a type drawn beside it.
    tagPDRect r = {1000, 1000, 1200, 1100};
    box->InflateDisplayBoundRect(&r);
    EXPECT_EQ(r.left, 1050);
    EXPECT_EQ(r.top, 950);
    EXPECT_EQ(r.right, 1150);
    EXPECT_EQ(r.bottom, 1150);
    m_shape.SetShapeRotation(0);
    tagPDShadowFormat& shadow = AddShadow();
    shadow.ShadowType = 3;
    shadow.OffsetShadowX = -30;
    shadow.OffsetShadowY = 45;
    r = {0, 0, 100, 100};
    box->InflateDisplayBoundRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 100);
    shadow.ShadowType = 14;
    box->InflateDisplayBoundRect(&r);
    EXPECT_EQ(r.left, -30);
    EXPECT_EQ(r.bottom, 145);
    EXPECT_EQ(r.right, 100);

    // A count past the ids held binds only the ids there are.
    std::unique_ptr<CPDTextBox> shortList = NewTextBox({p0, p1});
    tagPDTextBox rec = shortList->GetPDTextBoxStru();
    rec.ParagraphNum = 5;
    shortList->SetPDTextBoxStru(rec);
    CPDShape third;
    shortList->SetPrintingShape(&third, &m_page);
    EXPECT_EQ(shortList->GetBoundParagraphCount(), 2u);

    // Paragraphs bound already make no allocation of their own: the list's
    // growth is all there is, and a paragraph it has no room for is skipped.
    const DWORD p2 = AddParagraph(1, {"ij"}, 300);
    NewTextBox({p2})->SetPrintingShape(&third, &m_page);
    struct Case {
        const char* name;
        void (*arm)(int64_t);
        int64_t n;
        size_t nBound;
    } const kCases[] = {
        {"no room at all", CmFailAllocationsAfter, 0, 0},
        {"no room for the second", CmFailOneAllocationAfter, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDTextBox> tight = NewTextBox({p0, p1, p2});
        const CmFailingRun run = CmCallWithAllocationsFailing(c.arm, c.n, [&] { tight->InitializeParagraph(&m_page); });
        EXPECT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(tight->GetBoundParagraphCount(), c.nBound);
    }
}

// The rectangle a paragraph worked out from its texts stays through a body
// read again in either form; only a new record clears it.
TEST_F(PDTextBoxTextTest, ABodyReadAgainKeepsTheParagraphRectangle)
{
    std::unique_ptr<CPDTextBox> box = NewTextBox({AddParagraph(1, {"ab"}, 0)});
    box->SetPrintingShape(&m_shape, &m_page);
    CPDParagraph& para = *m_paragraphs[0];
    EXPECT_EQ(para.GetBoundRect().right, 103);
    m_texts[0]->m_rect.right = 420;
    std::unique_ptr<CPDDocument> pEarly(PDTestNewDocument(13));
    for (CPDDocument* d : {m_pDoc.get(), pEarly.get()}) {
        SCOPED_TRACE(d == pEarly.get() ? "early" : "current");
        para.SetPDDocument(d);
        const std::vector<uint8_t> body = PDTestWriteObject(para, PD_POLICY_DOCUMENT);
        CPDMemArchive ar;
        ar.Write(body.data(), static_cast<DWORD>(body.size()));
        ar.Seek(PDSEEK_BEGIN, 0);
        ASSERT_TRUE(para.SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
        EXPECT_EQ(para.GetBoundRect().right, 103);
    }
    para.SetPDDocument(m_pDoc.get());
    para.SetPDParagraphStru(para.GetPDParagraphStru());
    EXPECT_EQ(para.GetBoundRect().right, 420 + (420 >> 5));
}

// The bullet is made from the bullet text before the run texts are listed
// again.
TEST_F(PDTextBoxTextTest, TheBulletIsMadeBeforeTheRunTextsAreListed)
{
    struct BulletParagraph : CPDParagraph {
        std::unique_ptr<IPDBullet> CreateBullet(int32_t, IPDPageContext*) override
        {
            aListed.push_back(GetStringText().size());
            return nullptr;
        }
        std::vector<size_t> aListed;
    } para;
    const tagPDTextRun run = {0, 2, {}, m_page.AddObject(new TextDouble("ab", {}, &m_log), PD_OBJSET_SHAPE, 0)};
    para.SetPDDocument(m_pDoc.get());
    tagPDParagraph rec = {};
    rec.ParagraphFormat.BulletFormat.BulletType = 1;
    rec.ParagraphFormat.BulletFormat.Picture = 0xFFFFFFFF;
    rec.TextRunNum = 1;
    para.SetPDParagraphStru(rec);
    para.SetExtraData(&run, 1, nullptr, 0);
    para.InitializeText(&m_page);
    para.InitializeText(&m_page);
    EXPECT_EQ(para.aListed, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(para.GetStringText().size(), 1u);
}

TEST_F(PDTextBoxTextTest, RunsNameTheirTextsOnThePage)
{
    auto* pText = new TextDouble("abc", {0, 0, 150, 64}, &m_log);
    const DWORD dwText = m_page.AddObject(pText, PD_OBJSET_SHAPE, 0);
    auto* p = new CPDParagraph;
    p->SetPDDocument(m_pDoc.get());
    const tagPDTextRun runs[] = {{0, 1, {}, 0}, {65541, 3, {}, dwText}, {0, 1, {}, 0xFFFFFFFF}};
    tagPDParagraph rec = {};
    rec.TextRunNum = 3;
    p->SetPDParagraphStru(rec);
    p->SetExtraData(runs, 3, nullptr, 0);
    const DWORD dwPara = m_page.AddObject(p, PD_OBJSET_SHAPE, 0);
    std::unique_ptr<CPDTextBox> box = NewTextBox({dwPara});
    Anim() = {16, 1, 0, 0};
    box->SetPrintingShape(&m_shape, &m_page);
    ASSERT_EQ(p->GetStringText().size(), 1u);
    EXPECT_EQ(p->GetStringText()[0], static_cast<IPDUnitText*>(pText));
    EXPECT_EQ(pText->m_nFirst, 5);
    EXPECT_EQ(pText->m_pParagraph, p);
    // Word by word: the units are built as the text is bound.
    EXPECT_EQ(p->GetWordUnitCount(), 1u);
    EXPECT_EQ(box->GetWordCount(), 1u);
    EXPECT_EQ(box->GetCharacterCount(), 3u);
    // Paragraphs carry no tags.
    p->SetTagName(L"ITFN", L"1", m_pDoc.get());
    EXPECT_FALSE(p->HasTagName());
    EXPECT_FALSE(IsITFNTag(L"ITFN"));
    EXPECT_FALSE(IsTelConferenceTag(L"TelConference"));
}

TEST_F(PDTextBoxTextTest, StepsOfTheLevelTableForwardAndReverse)
{
    std::unique_ptr<CPDTextBox> box = FiveLevels();
    Anim() = {1, 0, 0, 0};
    EXPECT_EQ(box->GetAnimatingSteps(Anim()), 2u);
    EXPECT_EQ(Step(*box, 1), (Ids{0, 1, 2}));
    EXPECT_EQ(box->GetCurAnimParagraphStart(0), 0);
    EXPECT_EQ(box->GetCurAnimParagraphEnd(0), 2);
    EXPECT_EQ(Step(*box, 2), (Ids{3, 4}));
    EXPECT_EQ(box->GetCurAnimParagraphStart(1), 3);
    EXPECT_EQ(box->GetCurAnimParagraphEnd(1), 4);

    Anim() = {1, 0, 1, 0};
    EXPECT_EQ(Step(*box, 1), (Ids{3, 4}));
    EXPECT_EQ(Step(*box, 2), (Ids{0, 1, 2}));
    EXPECT_EQ(box->GetCurAnimParagraphStart(1), 0);

    Anim() = {2, 0, 0, 0};
    EXPECT_EQ(box->GetAnimatingSteps(Anim()), 5u);
    EXPECT_EQ(Step(*box, 4), Ids{3});

    // The frame animates first: no text step has begun at group step 1.
    Anim() = {1, 1, 0, 1};
    SetFrame(true);
    GoToStep(1);
    GoToChildStep(1);
    EXPECT_EQ(box->GetCurAnimParagraphStart(1), kPDNoTextStep);
    EXPECT_EQ(box->GetCurAnimParagraphEnd(1), kPDNoTextStep);
    EXPECT_TRUE(box->BuildAnimInfo());
    EXPECT_FALSE(box->IsAnimInfoBuilt());
    EXPECT_EQ(box->GetCurAnimWordIndex(), kPDNoTextStep);
    EXPECT_EQ(Step(*box, 2), (Ids{0, 1, 2}));
    EXPECT_EQ(box->GetCurrentParagraphIndex(), 0);

    // Level 7 builds everything at once.
    SetFrame(false);
    Anim() = {7, 0, 0, 0};
    EXPECT_EQ(box->GetAnimatingSteps(Anim()), 1u);
    EXPECT_EQ(Step(*box, 1), (Ids{0, 1, 2, 3, 4}));
}

TEST_F(PDTextBoxTextTest, DrawsTheAnimatingPartAndWhatIsAlreadyShown)
{
    std::vector<DWORD> ids;
    ids.push_back(AddParagraph(1, {"one ", "two ", "six"}, 0));
    ids.push_back(AddParagraph(1, {"a ", "b ", "c ", "d"}, 100));
    // The shape finds the text box on the page and binds it; the group
    // counts its steps by it.
    CPDTextBox* box = NewTextBox(ids).release();
    PDShape rec = m_shape.GetPDShapeStru();
    rec.TextBox = m_page.AddObject(box, PD_OBJSET_SHAPE, 0);
    m_shape.SetPDShapeStru(rec);
    ASSERT_EQ(m_shape.GetCPDTextBox(&m_page), box);
    EXPECT_EQ(box->GetShape(), &m_shape);
    int gc = 0;

    // Not animating: the whole text.
    Anim() = {1, 0, 0, 0};
    m_group.SetAnimatingOver(1);
    box->DrawTextBox(&gc, nullptr);
    EXPECT_EQ(TakeLog(), (Log{"one ", "two ", "six", "a ", "b ", "c ", "d"}));

    // Step 2 animating paragraph by paragraph, then waiting after step 1.
    m_group.SetAnimatingOver(0);
    m_group.SetAnimating(1);
    GoToStep(2);
    box->DrawTextBox(&gc, nullptr);
    EXPECT_EQ(TakeLog(), (Log{"a ", "b ", "c ", "d"}));
    EXPECT_FALSE(box->IsAnimInfoBuilt());
    m_group.SetAnimating(0);
    GoToStep(1);
    box->DrawTextBox(&gc, nullptr);
    EXPECT_EQ(TakeLog(), (Log{"one ", "two ", "six"}));

    // Word by word: three and four words make seven child steps; the third
    // word of the step is "c".
    Anim() = {16, 1, 0, 0};
    // The shape and the step passed are not consulted.
    const CPDShape unused;
    EXPECT_EQ(box->GetAnimatingChildSteps(unused, 0, Anim()), 7u);
    Anim() = {1, 1, 0, 0};
    Step(*box, 2);
    EXPECT_EQ(box->GetAnimatingChildSteps(unused, 0, Anim()), 4u);
    Anim() = {1, 2, 0, 0};
    EXPECT_EQ(box->GetAnimatingChildSteps(unused, 0, Anim()), 4u);
    box->ClearAnimInfo();
    Anim() = {1, 1, 0, 0};
    m_group.SetAnimating(1);
    GoToChildStep(3);
    box->DrawTextBox(&gc, nullptr);
    EXPECT_EQ(TakeLog(), Log{"c"});
    const tagPDRect c = box->GetCurrentDisplayBoundRect();
    // "c" spans 200..250, grown by a 32nd.
    EXPECT_EQ(c.left, 199);
    EXPECT_EQ(c.right, 251);
    // A running index at the total draws nothing and has no rectangle.
    box->DrawWordAt(&gc, 7);
    EXPECT_TRUE(TakeLog().empty());
    const tagPDRect none = box->GetWordBoundRectAt(7);
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
    box->DrawWordAt(&gc, 4);
    EXPECT_EQ(TakeLog(), Log{"b"});
    box->DrawParagraphAt(&gc, 0, 1);
    EXPECT_EQ(TakeLog(), (Log{"a ", "b ", "c ", "d"}));
}

TEST_F(PDTextBoxTextTest, DimAndHideFollowTheSteps)
{
    std::unique_ptr<CPDTextBox> box = FiveLevels();
    const tagPDColor grey = {128, 128, 128};
    Anim() = {1, 0, 0, 0};

    // Forward: the first step dims its group, the second all of them.
    GoToStep(1);
    box->Dim(grey);
    EXPECT_FALSE(box->IsDimed());
    EXPECT_EQ(m_texts[2]->m_nDimRed, 128);
    EXPECT_EQ(m_texts[3]->m_nDimRed, -1);
    GoToStep(2);
    box->Dim({7, 7, 7});
    EXPECT_TRUE(box->IsDimed());
    EXPECT_EQ(m_texts[3]->m_nDimRed, 7);
    // Dimmed again: each text keeps the colour of its first dim.
    EXPECT_EQ(m_texts[0]->m_nDims, 1);
    EXPECT_EQ(m_texts[0]->m_nDimRed, 128);
    box->UnDim();
    EXPECT_FALSE(box->IsDimed());
    EXPECT_EQ(m_texts[4]->m_nDimRed, -1);
    EXPECT_EQ(m_texts[0]->m_nDimRed, 128);

    // Before any step, level 7 hides nothing; 16 hides every paragraph.
    GoToStep(0);
    Anim() = {7, 0, 0, 0};
    box->Hide();
    EXPECT_FALSE(box->IsHidden());
    EXPECT_FALSE(m_texts[0]->m_bHidden);
    Anim() = {16, 0, 0, 0};
    box->Hide();
    EXPECT_TRUE(box->IsHidden());
    for (TextDouble* t : m_texts)
        EXPECT_TRUE(t->m_bHidden);

    // A group that hides itself after its animation stays hidden.
    AfterEffect() = 1;
    box->UnHide();
    EXPECT_TRUE(box->IsHidden());
    EXPECT_TRUE(m_texts[4]->m_bHidden);
    AfterEffect() = 0;
    box->UnHide();
    EXPECT_FALSE(box->IsHidden());
    EXPECT_FALSE(m_texts[4]->m_bHidden);

    // By level, un-hiding takes back the current step only.
    Anim() = {1, 0, 0, 0};
    GoToStep(2);
    box->Hide();
    EXPECT_TRUE(box->IsHidden());
    GoToStep(1);
    box->UnHide();
    EXPECT_FALSE(box->IsHidden());
    EXPECT_FALSE(m_texts[1]->m_bHidden);
    EXPECT_TRUE(m_texts[3]->m_bHidden);

    // A hidden paragraph draws only while its group animates, and is
    // hidden again afterwards.
    int gc = 0;
    m_group.SetAnimating(0);
    m_paragraphs[3]->DrawParagraph(&gc, nullptr);
    EXPECT_TRUE(TakeLog().empty());
    m_group.SetAnimating(1);
    m_paragraphs[3]->DrawParagraph(&gc, nullptr);
    EXPECT_EQ(TakeLog(), Log{"p3"});
    EXPECT_TRUE(m_paragraphs[3]->IsHidden());
    EXPECT_TRUE(m_texts[3]->m_bHidden);
}

TEST_F(PDTextBoxTextTest, ZoomPlacementOfTheBoxParagraphsAndWords)
{
    std::vector<DWORD> ids;
    ids.push_back(AddParagraph(1, {"ab ", "cd"}, 0));
    ids.push_back(AddParagraph(1, {"ef"}, 100));
    std::unique_ptr<CPDTextBox> box = NewTextBox(ids);
    Anim() = {16, 1, 0, 0};
    box->SetPrintingShape(&m_shape, &m_page);
    int gc = 0;
    // The texts' union (-7, -2, 257, 166) grown from (0, 0, 250, 164);
    // its centre is the anchor of any flag past 8.
    box->AdjustCurTextBoxLocation(1, 9, 10, 0, 2.0f, 1.0f);
    box->DrawWholeTextBox(&gc, nullptr);
    const tagPDRect tb = box->GetTextBoxBound();
    const int32_t cx = (tb.right - tb.left) / 2 + tb.left + 10;
    const int32_t x0 = cx + static_cast<int32_t>((0 + 10 - cx) * 2.0f);
    EXPECT_EQ(TakeLog()[0], "ab @" + std::to_string(x0) + ",0");
    EXPECT_FLOAT_EQ(m_texts[0]->m_fZoom, 2.0f);
    EXPECT_FALSE(box->GetZoomPlacement().bIsCustomDraw);
    // Flag 0 draws nothing, and the flag is still cleared.
    box->AdjustCurTextBoxLocation(1, 0, 0, 0, 1.0f, 1.0f);
    box->DrawWholeTextBox(&gc, nullptr);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(box->GetZoomPlacement().bIsCustomDraw);

    // A paragraph placed about its top left corner at double width.
    box->AdjustCurParagraphLocation(1, 0, 1, 1, 0, 0, 2.0f, 1.0f);
    m_paragraphs[1]->DrawParagraph(&gc, nullptr);
    EXPECT_EQ(TakeLog(), Log{"ef@3,100"});
    EXPECT_EQ(m_texts[2]->m_pDrawnOn, nullptr);
    // Unplaced, the text draws as the page shows it.
    m_paragraphs[1]->DrawParagraph(&gc, &m_page);
    EXPECT_EQ(TakeLog(), Log{"ef"});
    EXPECT_EQ(m_texts[2]->m_pDrawnOn, &m_page);
    // The paragraph's draw, and a page objects' draw taken to it, draw on
    // the page given; a paragraph drawing otherwise is reached the same way.
    m_paragraphs[1]->Draw(static_cast<void*>(&gc), &m_page);
    EXPECT_EQ(TakeLog(), Log{"ef"});
    CPDObject& object = *m_paragraphs[1];
    object.Draw(reinterpret_cast<PDGraphicContext*>(&gc), &m_page);
    EXPECT_EQ(TakeLog(), Log{"ef"});
    EXPECT_EQ(m_texts[2]->m_pDrawnOn, &m_page);
    struct OwnDraw : CPDParagraph {
        using CPDParagraph::Draw;
        void Draw(void*, CPDWbPage* pPage) override { aPages.push_back(pPage); }
        std::vector<CPDWbPage*> aPages;
    } own;
    CPDObject& ownObject = own;
    ownObject.Draw(reinterpret_cast<PDGraphicContext*>(&gc), &m_page);
    ownObject.Draw(reinterpret_cast<PDGraphicContext*>(&gc), nullptr);
    EXPECT_EQ(own.aPages, (std::vector<CPDWbPage*>{&m_page, nullptr}));

    // Word 1 of all ("cd") placed about its own corner: at its place.
    GoToChildStep(2);
    box->AdjustCurObjectLocation(1, 1, 0, 0, 3.0f, 1.0f);
    box->DrawWordAt(&gc, 1);
    const tagPDRect w = m_paragraphs[0]->GetWordUnit(1)->GetBoundRect();
    EXPECT_EQ(TakeLog(), Log{"cd@" + std::to_string(w.left + static_cast<int32_t>((150 - w.left) * 3.0f)) + ",0"});

    // Index -1 places every character of a paragraph.
    m_paragraphs[0]->InitializeCharacterData(static_cast<CPDWbPage*>(nullptr));
    box->AdjustCurCharaterLocation(0, -1, 0, 1, 5, 0, 0, 1.0f, 1.0f);
    ASSERT_EQ(m_paragraphs[0]->GetCharacterUnitCount(), 4u);
    // The units name the paragraph they were cut from.
    EXPECT_EQ(m_paragraphs[0]->GetWordUnit(1)->GetParagraph(), m_paragraphs[0]);
    EXPECT_EQ(m_paragraphs[0]->GetCharacterUnit(3)->GetParagraph(), m_paragraphs[0]);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_paragraphs[0]->GetCharacterUnit(i)->GetZoomPlacement().nZoomFlag, 5) << i;
}

TEST_F(PDTextBoxTextTest, LineHeightGapsAndMovesOfTheRunTexts)
{
    const DWORD dwPara = AddParagraph(1, {"ab  ", "cd"}, 0);
    const DWORD dwLower = AddParagraph(1, {"x"}, 0);
    std::unique_ptr<CPDTextBox> box = NewTextBox({dwPara, dwLower});
    tagPDTextBox rec = box->GetPDTextBoxStru();
    rec.Margin = {100, 50, 200, 25};
    box->SetPDTextBoxStru(rec);
    box->SetPrintingShape(&m_shape, &m_page);
    CPDParagraph& para = *m_paragraphs[0];

    // 240 twips of font: 288 a line, 1.5 times with a spacing of 30.
    EXPECT_EQ(para.GetLineHeight(), 288);
    tagPDParagraph pr = para.GetPDParagraphStru();
    pr.ParagraphFormat.LineRuleWithin = 1;
    pr.ParagraphFormat.SpaceWidth = 30;
    pr.BoundPosition.x = -40;
    para.SetPDParagraphStru(pr);
    EXPECT_EQ(para.GetLineHeight(), 432);

    // The first text's gap is from the paragraph's edge; the second's is
    // its distance from the first plus the first's trailing spaces.
    TextDouble& ab = *m_texts[0];
    TextDouble& cd = *m_texts[1];
    EXPECT_EQ(para.GetSpaceBeforeText(&ab), 40);
    EXPECT_EQ(para.GetSpaceBeforeText(&cd), 0);
    ab.m_aAdvances = {50, 50, 0x10000 | 30, 25};
    EXPECT_EQ(para.GetSpaceBeforeText(&cd), 55);
    cd.m_rect.left += 15;
    EXPECT_EQ(para.GetSpaceBeforeText(&cd), 70);
    cd.m_rect.top += 100;
    EXPECT_EQ(para.GetSpaceBeforeText(&cd), 0);
    cd.m_rect.top -= 100;

    // Text rectangles, and the align rectangle sharing their store: the
    // shape's rectangle (1000, 2000, 5000, 4000) less the margins.
    m_shape.SetShapePosition({1000, 2000});
    m_shape.SetShapeSize({4000, 2000});
    const tagPDRect t = para.GetTextRect();
    EXPECT_EQ(t.top, 10);
    EXPECT_EQ(t.right, 300);
    const tagPDRect a = m_paragraphs[1]->GetTextAlignRect();
    EXPECT_EQ(a.left, 1100);
    EXPECT_EQ(a.top, 2050);
    EXPECT_EQ(a.right, 4800);
    EXPECT_EQ(a.bottom, 3975);

    // Texts of another usage lying more than 80 twips below move.
    cd.m_nUsage = 3;
    cd.m_rect = {215, 81, 300, 145};
    para.AdjustPositionForReplaceText(&ab, {0, 0}, {0, 500});
    EXPECT_EQ(cd.m_rect.top, 581);
    EXPECT_EQ(ab.m_rect.top, 0);
    EXPECT_EQ(para.GetBoundRect().bottom, 645 + (645 >> 5));
    // Without a reference text nothing moves.
    para.AdjustPositionForReplaceText(static_cast<CPDText*>(nullptr), {0, 0}, {0, 500});
    EXPECT_EQ(cd.m_rect.top, 581);

    // The moves of an animation reach every run text.
    box->SaveTextLocation();
    box->ResetTextLocation(7, 0, 1.0f, 1.0f, nullptr);
    box->RestoreTextLocation();
    EXPECT_EQ(TakeLog(), (Log{"save ab  ", "save cd", "save x", "reset ab   7", "reset cd 7", "reset x 7",
                              "restore ab  ", "restore cd", "restore x"}));

    // Texts of a usage are unlisted; only those the page does not own are
    // deleted and counted.
    para.RestoreStringText();
    auto* pLoose = new TextDouble("loose", {}, &m_log);
    pLoose->m_nUsage = 3;
    para.AddText(pLoose);
    EXPECT_EQ(para.DeleteTextByUsageID(&ab, 3, &m_page), 1);
    ASSERT_EQ(para.GetStringText().size(), 1u);
    EXPECT_EQ(para.GetOrgStringText().size(), 2u);
    EXPECT_EQ(m_page.GetObjectByID(cd.GetObjectID()), &cd);
}
