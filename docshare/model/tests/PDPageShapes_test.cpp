// A page of real shape groups drawn through the page's drawing path on a
// private Xvfb (depth 24, 96 dpi): the page lists its group, the group draws
// its shape through the renderer's entry point with the fill resolved on the
// page, and the shape's text box draws its paragraph's run through the text
// output. The renderer and the text output are small doubles that paint in
// device pixels what they are handed.
#include "docshare/model/tests/PDPageShapesFixture.h"

#include <functional>

namespace {

TEST_F(PDPageShapesTest, APageDrawsItsShapesAndTheirTextInZOrder)
{
    // Blue 1500 x 1500 twips at (300, 300): pixels 20..120; its text in red
    // at (600, 600): pixel (40, 40). A green shape above it from (1200, 1200).
    CPDShapeGroup* pLow = Group({300, 300}, {1500, 1500}, FillFormat({0, 0, 255}), TextBox({{L"abc", {600, 600}}}, {255, 0, 0}), 1);
    Group({1200, 1200}, {900, 900}, FillFormat({0, 255, 0}), PD_NO_OBJECT, 2);
    ASSERT_EQ(2u, m_page->GetShapeGroupList().size());
    EXPECT_EQ(pLow, m_page->GetShapeGroupList()[0]);

    Pixmap px;
    HDC hdc = MemoryContext(kW, kH, &px);
    m_page->Draw(&hdc);
    EXPECT_EQ(2, m_renderer.shapes);
    ASSERT_NE(nullptr, m_renderer.textBox);
    EXPECT_EQ(1, g_textCalls);
    EXPECT_EQ(Pixel(0, 0, 255), At(px, 25, 25));
    EXPECT_EQ(Pixel(255, 0, 0), At(px, 42, 42));   // the run over its shape
    EXPECT_EQ(Pixel(0, 255, 0), At(px, 100, 100));  // the higher group over the lower
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 5, 5));
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 200, 200));

    // The text box reaches its shape and group through the shape's link.
    IPDTextBoxShape* pLink = m_renderer.textBox->GetShapeLink();
    ASSERT_NE(nullptr, pLink);
    EXPECT_TRUE(pLink->HasShapeGroup());
    EXPECT_FALSE(pLink->HasAnimationSettings());
    const tagPDRect rc = pLink->GetShapeRect();
    EXPECT_EQ(300, rc.left);
    EXPECT_EQ(1800, rc.bottom);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDPageShapesTest, AHiddenGroupIsDrawnOnlyWhenAllAreShown)
{
    CPDShapeGroup* pGroup = Group({300, 300}, {1500, 1500}, FillFormat({0, 0, 255}), PD_NO_OBJECT, 1);
    // Without animation settings a group cannot be hidden by an after-effect;
    // the page's list still draws what the group reports visible.
    EXPECT_TRUE(pGroup->IsVisible());
    Pixmap px;
    HDC hdc = MemoryContext(kW, kH, &px);
    m_page->Draw(&hdc, 1, 0, m_page);
    EXPECT_EQ(Pixel(0, 0, 255), At(px, 25, 25));
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDPageShapesTest, AnimatedGroupsAppearStepByStepAndHideAfterwards)
{
    // Blue first (hides once animated), then green; neither shows before
    // its step.
    CPDShapeGroup* pFirst = Group({300, 300}, {1500, 1500}, FillFormat({0, 0, 255}), PD_NO_OBJECT, 1, Animation(1, 0x0301, 1));
    CPDShapeGroup* pSecond = Group({3000, 300}, {900, 900}, FillFormat({0, 255, 0}), PD_NO_OBJECT, 2, Animation(2, 0x0302, 0));
    ASSERT_EQ(2u, m_page->GetAnimationShapeGroupList().size());
    EXPECT_EQ(pFirst, m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(1u, pFirst->GetAnimatingSteps());
    EXPECT_EQ(1, pFirst->GetAfterEffect());

    Pixmap px;
    HDC hdc = MemoryContext(kW, kH, &px);
    auto drawVisible = [&] {
        Fill(px, 0, 0, kW, kH, 0xFFFFFF);
        m_page->Draw(&hdc, 0, 0, m_page);
    };
    drawVisible();
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 25, 25));
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 210, 25));

    m_page->StartOneAnimating(&m_view, 0);
    ASSERT_EQ(1u, m_renderer.steps.size());
    EXPECT_EQ(pFirst, m_renderer.steps[0].pGroup);
    EXPECT_EQ(0x0301, m_renderer.steps[0].nEffect);
    EXPECT_EQ(1u, m_renderer.steps[0].nStep);
    EXPECT_TRUE(m_renderer.steps[0].bAnimating);
    EXPECT_TRUE(pFirst->IsAnimatingOver());
    EXPECT_FALSE(pFirst->IsAnimating());
    EXPECT_EQ(pSecond, m_page->GetCurrentAnimatingShapeGroup());
    // Hidden at once by its after-effect: the page shows neither.
    EXPECT_TRUE(pFirst->IsHidden());
    drawVisible();
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 25, 25));
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 210, 25));

    m_page->StartOneAnimating(&m_view, 0);
    ASSERT_EQ(2u, m_renderer.steps.size());
    EXPECT_EQ(0x0302, m_renderer.steps[1].nEffect);
    EXPECT_EQ(nullptr, m_page->GetCurrentAnimatingShapeGroup());
    drawVisible();
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 25, 25));
    EXPECT_EQ(Pixel(0, 255, 0), At(px, 210, 25));

    // Reset, the group is before its step again and not shown.
    pFirst->ResetAnimating(m_page);
    EXPECT_EQ(0u, pFirst->GetCurAnimatingStep());
    EXPECT_FALSE(pFirst->IsVisible());
    EXPECT_FALSE(pFirst->IsAnimatingOver());
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDPageShapesTest, TextAnimatedByParagraphShowsOneParagraphMoreEachStep)
{
    // Two first-level paragraphs, red at pixel (40, 40) and (40, 80), over a
    // blue shape that is not animated itself.
    CPDShapeGroup* pGroup =
        Group({300, 300}, {3000, 1800}, FillFormat({0, 0, 255}),
              TextBox({{L"ab", {600, 600}}, {L"cd", {600, 1200}}}, {255, 0, 0}), 1, Animation(1, 0x0301, 0, {1, 0, 0, 0}));
    EXPECT_TRUE(pGroup->HasTextBoxAnimation());
    EXPECT_TRUE(pGroup->DoesntAnimateAttachedShape());
    EXPECT_EQ(2u, pGroup->GetAnimatingSteps());
    Pixmap px;
    HDC hdc = MemoryContext(kW, kH, &px);
    auto drawVisible = [&] {
        Fill(px, 0, 0, kW, kH, 0xFFFFFF);
        g_textCalls = 0;
        m_page->Draw(&hdc, 0, 0, m_page);
    };
    // The shape shows before the text's first step; no text yet.
    drawVisible();
    EXPECT_EQ(Pixel(0, 0, 255), At(px, 25, 25));
    EXPECT_EQ(0, g_textCalls);

    m_page->StartOneAnimating(&m_view, 0);
    ASSERT_EQ(1u, m_renderer.steps.size());
    EXPECT_EQ(1u, pGroup->GetCurAnimatingStep());
    EXPECT_FALSE(pGroup->IsAnimatingOver());
    EXPECT_EQ(pGroup, m_page->GetCurrentAnimatingShapeGroup());
    drawVisible();
    EXPECT_EQ(1, g_textCalls);
    EXPECT_EQ(Pixel(255, 0, 0), At(px, 42, 42));
    EXPECT_EQ(Pixel(0, 0, 255), At(px, 42, 82));

    m_page->StartOneAnimating(&m_view, 0);
    EXPECT_TRUE(pGroup->IsAnimatingOver());
    drawVisible();
    EXPECT_EQ(2, g_textCalls);
    EXPECT_EQ(Pixel(255, 0, 0), At(px, 42, 82));
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

// While a text box builds paragraph by paragraph, the group's display
// rectangle asked whole is the group's, and asked for the step it is the
// paragraph the step shows (the second, 600 twips below the first).
TEST_F(PDPageShapesTest, AGroupBuildingItsTextGivesItsWholeOrItsStepsRectangle)
{
    CPDShapeGroup* pGroup =
        Group({300, 300}, {3000, 1800}, FillFormat({0, 0, 255}),
              TextBox({{L"ab", {600, 600}}, {L"cd", {600, 1200}}}, {255, 0, 0}), 1, Animation(1, 0x0301, 0, {1, 0, 0, 0}));
    ASSERT_TRUE(pGroup->HasTextBoxAnimation());
    m_renderer.bBounds = true;
    m_page->StartOneAnimating(&m_view, 0);
    m_page->StartOneAnimating(&m_view, 0);
    ASSERT_EQ(2u, m_renderer.bounds.size());
    const PDRect group = pGroup->GetDisplayBoundRect(1);
    for (const auto& b : m_renderer.bounds) {
        EXPECT_EQ(group.left, b.whole.left);
        EXPECT_EQ(group.top, b.whole.top);
        EXPECT_EQ(group.right, b.whole.right);
        EXPECT_EQ(group.bottom, b.whole.bottom);
        EXPECT_LT(b.step.bottom - b.step.top, group.bottom - group.top);
    }
    EXPECT_GE(m_renderer.bounds[0].step.top, 600 - 300);
    EXPECT_LT(m_renderer.bounds[0].step.top, 1200);
    EXPECT_GE(m_renderer.bounds[1].step.top, 1200 - 300);
    EXPECT_GT(m_renderer.bounds[1].step.top, m_renderer.bounds[0].step.top);
}

}  // namespace

namespace {

// A step whose entry effect is drawn at random plays the same effect when
// the play started inside the page (at its group, as a seek does) as when
// it ran from the page's start, on every try.
TEST_F(PDPageShapesTest, ARandomEntryEffectIsTheSameWhereverPlayStarted)
{
    std::vector<CPDShapeGroup*> g;
    for (uint32_t i = 0; i < 4; ++i)
        g.push_back(Group({int32_t(300 + 700 * i), 300}, {600, 600}, FillFormat({0, 0, 255}), PD_NO_OBJECT,
                          uint16_t(i + 1), Animation(i + 1, 513, 0)));
    ASSERT_EQ(4u, m_page->GetAnimationShapeGroupList().size());
    auto effectsFrom = [&](size_t nFirst) {
        m_page->GotoFirstAnimating(nullptr);
        if (nFirst)
            m_page->GotoAnimatingShape(nullptr, g[nFirst], 0);
        m_renderer.steps.clear();
        while (m_page->GetCurrentAnimatingShapeGroup())
            m_page->StartOneAnimating(&m_view, 0);
        std::vector<uint16_t> effects;
        for (const auto& s : m_renderer.steps)
            effects.push_back(s.nEffect);
        return effects;
    };
    const std::vector<uint16_t> fromStart = effectsFrom(0);
    ASSERT_EQ(4u, fromStart.size());
    for (uint16_t e : fromStart)
        EXPECT_NE(513, e) << "an effect was drawn";
    for (size_t nFirst = 1; nFirst < 4; ++nFirst) {
        SCOPED_TRACE(nFirst);
        const std::vector<uint16_t> fromInside = effectsFrom(nFirst);
        EXPECT_EQ(std::vector<uint16_t>(fromStart.begin() + long(nFirst), fromStart.end()), fromInside);
    }
    EXPECT_EQ(fromStart, effectsFrom(0)) << "played again from the start";
}

}  // namespace

namespace {

// A play that starts inside the page (the page sent to a group, as a seek
// or a page loaded again does) shows the page as the play from its start
// showed it there: the groups played before dimmed or hidden by their
// after-effects, those still to come not shown.
TEST_F(PDPageShapesTest, APlayStartedInsideThePageDrawsWhatThePlayFromItsStartDrew)
{
    // Blue dims when the next group starts, green hides then, red stays.
    std::vector<CPDShapeGroup*> g = {
        Group({300, 300}, {900, 900}, FillFormat({0, 0, 255}), PD_NO_OBJECT, 1, Animation(1, 0x0301, 2)),
        Group({1500, 300}, {900, 900}, FillFormat({0, 255, 0}), PD_NO_OBJECT, 2, Animation(2, 0x0301, 3)),
        Group({2700, 300}, {900, 900}, FillFormat({255, 0, 0}), PD_NO_OBJECT, 3, Animation(3, 0x0301, 0)),
    };
    ASSERT_EQ(3u, m_page->GetAnimationShapeGroupList().size());
    Pixmap px;
    HDC hdc = MemoryContext(kW, kH, &px);
    auto drawn = [&] { return PagePixels(hdc, px); };
    for (size_t nPlayed = 1; nPlayed < g.size(); ++nPlayed) {
        SCOPED_TRACE(nPlayed);
        m_page->GotoFirstAnimating(nullptr);
        for (size_t i = 0; i < nPlayed; ++i)
            m_page->StartOneAnimating(&m_view, 0);
        // The next group's step has begun: its after-effects on the groups
        // before it are what the frames show.
        m_page->StartOneAnimating(&m_view, 0);
        const std::vector<uint32_t> fromStart = drawn();
        EXPECT_NE(Pixel(0, 0, 255), fromStart.at(size_t(40 * kW + 40))) << "the blue group is dimmed";

        m_page->GotoFirstAnimating(nullptr);
        m_page->GotoAnimatingShape(nullptr, g[nPlayed], 0);
        m_page->StartOneAnimating(&m_view, 0);
        const std::vector<uint32_t> fromInside = drawn();
        EXPECT_TRUE(fromStart == fromInside);
        EXPECT_EQ(fromStart.at(size_t(40 * kW + 40)), fromInside.at(size_t(40 * kW + 40))) << "blue group";
        EXPECT_EQ(fromStart.at(size_t(40 * kW + 120)), fromInside.at(size_t(40 * kW + 120))) << "green group";
    }
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

// A page that is not the document's current one (loaded before it is shown,
// or drawn as a thumbnail) dims and undims a group with its own objects: the
// text box of its shape, found on this page, changes with it.
TEST_F(PDPageShapesTest, APageNotShownDimsAGroupWithItsOwnTextBox)
{
    CPDWbPage* pShown = m_page;
    CPDWbPage other(&m_doc);
    other.SetPDPageHeader(new CPDWbPageHeader, 1);
    other.SetPageNo(1);
    m_page = &other;
    CPDShapeGroup* pFirst = Group({300, 300}, {3000, 1800}, FillFormat({0, 0, 255}),
                                  TextBox({{L"ab", {600, 600}}}, {255, 0, 0}), 1, Animation(1, 0x0301, 2));
    CPDShapeGroup* pSecond =
        Group({3600, 300}, {600, 600}, FillFormat({0, 255, 0}), PD_NO_OBJECT, 2, Animation(2, 0x0301, 0));
    m_page = pShown;
    ASSERT_EQ(pShown, m_doc.GetCurrentPage());
    // The groups' settings as the page's drawing found them.
    for (CPDShapeGroup* g : {pFirst, pSecond})
        ASSERT_NE(nullptr, g->GetPDAnimationSettings(&other));
    ASSERT_TRUE(other.DimOrHidePreviousShapeGroup(pSecond, 1));
    CPDShape* pShape = pFirst->GetShapeItemAt(0)->pShape;
    CPDTextBox* pBox = pShape->GetCPDTextBox(&other);
    ASSERT_NE(nullptr, pBox);
    EXPECT_TRUE(pBox->IsDimed());
    other.RestorePreviousShapeGroup(pSecond);
    EXPECT_FALSE(pBox->IsDimed());

    // A text-box ID that names an object of another kind finds no text box.
    const DWORD dwFill = FillFormat({1, 2, 3});
    CPDShapeGroup* pWrong = Group({300, 2400}, {600, 600}, dwFill, dwFill, 3);
    EXPECT_EQ(nullptr, pWrong->GetShapeItemAt(0)->pShape->GetCPDTextBox(pShown));
}

// A group hidden after its animation hides what each of its steps built as
// that step ends, so a text built paragraph by paragraph shows no paragraph
// between its steps. A play that starts inside the group, sent there as a
// page loaded again or a presenter's command sends it, shows the same there
// and after its next step as the play from the start.
class PDPageShapesHiddenStepsTest : public PDPageShapesTest {
protected:
    // A plain group plays first, the text second, another plain group last.
    void PlayInsideAndFromTheStart(const std::function<void(CPDShapeGroup*)>& sendToFirstStep)
    {
        Group({3600, 1500}, {600, 600}, FillFormat({255, 255, 0}), PD_NO_OBJECT, 3, Animation(1, 0x0301, 0));
        CPDShapeGroup* pText = Group({300, 300}, {3000, 1800}, FillFormat({0, 0, 255}),
                                     TextBox({{L"ab", {600, 600}}, {L"cd", {600, 1200}}}, {255, 0, 0}), 1,
                                     Animation(2, 0x0301, 1, {1, 0, 0, 0}));
        Group({3600, 300}, {600, 600}, FillFormat({0, 255, 0}), PD_NO_OBJECT, 2, Animation(3, 0x0301, 0));
        ASSERT_EQ(2u, pText->GetAnimatingSteps());
        Pixmap px;
        HDC hdc = MemoryContext(kW, kH, &px);
        auto drawn = [&] { return PagePixels(hdc, px); };
        sendToFirstStep(pText);
        ASSERT_EQ(1u, pText->GetCurAnimatingStep());
        const std::vector<uint32_t> sent = drawn();
        m_page->StartOneAnimating(&m_view, 0);
        const std::vector<uint32_t> sentThenPlayed = drawn();

        m_page->GotoFirstAnimating(nullptr);
        m_page->StartOneAnimating(&m_view, 0);
        m_page->StartOneAnimating(&m_view, 0);
        const std::vector<uint32_t> firstStep = drawn();
        m_page->StartOneAnimating(&m_view, 0);
        const std::vector<uint32_t> secondStep = drawn();
        const size_t kFirstParagraph = 42 * kW + 42;
        EXPECT_EQ(Pixel(0, 0, 255), firstStep.at(kFirstParagraph)) << "the first paragraph is hidden";
        EXPECT_EQ(firstStep.at(kFirstParagraph), sent.at(kFirstParagraph));
        EXPECT_TRUE(firstStep == sent);
        EXPECT_TRUE(secondStep == sentThenPlayed);
        DeleteDC(hdc);
        XFreePixmap(m_dpy, px);
    }
};

TEST_F(PDPageShapesHiddenStepsTest, SentToItsFirstStep)
{
    PlayInsideAndFromTheStart([this](CPDShapeGroup* g) { m_page->GotoAnimatingShape(nullptr, g, 1); });
}

// Without a view the step it is told to play waits for the next one; told
// while the group before it is current, and while it is current itself.
TEST_F(PDPageShapesHiddenStepsTest, ToldToPlayItsSecondStep)
{
    PlayInsideAndFromTheStart([this](CPDShapeGroup* g) { m_page->GotoNextAnimatingStep(nullptr, g, 1); });
}

TEST_F(PDPageShapesHiddenStepsTest, ToldToPlayItsSecondStepWhileCurrent)
{
    PlayInsideAndFromTheStart([this](CPDShapeGroup* g) {
        m_page->StartOneAnimating(&m_view, 0);
        ASSERT_EQ(g, m_page->GetCurrentAnimatingShapeGroup());
        m_page->GotoNextAnimatingStep(nullptr, g, 1);
    });
}

}  // namespace
