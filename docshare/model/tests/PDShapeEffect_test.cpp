// Quick-start control effects on a page of real shape groups under Xvfb:
// the control's notice reaches the page through its group, the page's
// effect player changes the group and redraws it over the page's snapshot
// through a timeline double that composes real pixmaps the way the
// animation engine's timeline does (background, group, screen).
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDObjectMakers.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/model/tests/PDPageShapesFixture.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"

#include <string>

namespace {

class RecordingTimeLine;
RecordingTimeLine* g_pTimeLine = nullptr;
Display* g_pDisplay = nullptr;
Pixmap g_screen = 0;
// The application the test's page view draws for.
IPDDrawApp* g_pShapeApp = nullptr;

// Copies the background into its off-screen pixmap, draws the group of the
// animation object there through the group's own drawing, and copies the
// result to the test's screen pixmap.
class RecordingTimeLine : public IPDEffectTimeLine {
public:
    RecordingTimeLine() { g_pTimeLine = this; }
    ~RecordingTimeLine() override
    {
        g_pTimeLine = nullptr;
        // The page, and with it this time line, can outlive the fixture's
        // display, whose closing freed the pixmap already.
        if (m_off && g_pDisplay)
            XFreePixmap(g_pDisplay, m_off);
    }
    void SetPDWbPage(CPDWbPage* p) override { m_pPage = p, Log("page"); }
    void InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>& g) override { groups = g.size(); }
    void SetRealBackgroundBitmap(uint32_t h) override { real = h, Log("real"); }
    void SetBackgroundBitmapForZP(uint32_t h) override { m_bg = h, Log("bg"); }
    void FinishAnimation() override { Log("finish"); }
    void PrepareAnimation() override { Log("prepare"); }
    void AddOneDirtyRect(const PDRect& rc) override { dirty = rc, Log("dirty"); }
    void FreeDirtyRects() override { Log("free"); }
    void AddOneAnimObject(PDAnimObject* p) override { obj = *p, m_pObj = p, m_bRegistered = true, Log("add"); }
    void RemoveOneAnimObject(PDAnimObject* p) override
    {
        m_bRegistered = m_bRegistered && p != m_pObj;
        Log(p == m_pObj ? "remove" : "remove?");
    }
    std::vector<PDAnimObject*> GetAnimObjectList() const override
    {
        return m_bRegistered ? std::vector<PDAnimObject*>{m_pObj} : std::vector<PDAnimObject*>{};
    }
    void RebuildBackground() override { Log("rebuild"); }
    void UpdateOffscreenFromBackground() override
    {
        Log("off<bg");
        if (!m_off)
            m_off = XCreatePixmap(g_pDisplay, m_bg, kW, kH, unsigned(stru_XvAsce.visualDepth));
        Copy(m_bg, m_off);
    }
    void DrawAllAnimObjects() override
    {
        Log("draw");
        HDC hdc = CreateCompatibleDC(0, g_pShapeApp);
        SelectObject(hdc, ULONG(m_off));
        static_cast<CPDShapeGroup*>(obj.pShapeGroup)->Draw(&hdc, m_pPage);
        DeleteDC(hdc);
    }
    void DrawAnnotation() override { Log("annot"); }
    void UpdateScreenFromOffscreen() override { Log("screen<off"), Copy(m_off, g_screen); }
    void UpdateBackgroundFromOffscreen() override { Log("bg<off"); }

    std::string calls;
    size_t groups = 0;
    PDRect dirty = {};
    uint32_t real = 0;
    PDAnimObject obj = {};

private:
    void Log(const char* s) { calls += calls.empty() ? s : std::string(" ") + s; }
    void Copy(Drawable from, Drawable to)
    {
        GC gc = XCreateGC(g_pDisplay, to, 0, nullptr);
        XCopyArea(g_pDisplay, from, to, gc, 0, 0, kW, kH, 0, 0);
        XFreeGC(g_pDisplay, gc);
    }
    CPDWbPage* m_pPage = nullptr;
    uint32_t m_bg = 0;
    Pixmap m_off = 0;
    PDAnimObject* m_pObj = nullptr;
    bool m_bRegistered = false;
};

// The animation engine's makers as the effect player meets them: each
// player's timeline a recording one.
struct RecordingMakers : IPDObjectMakers {
    CPDIDObject* MakeObject(uint16_t) override { return nullptr; }
    IPDEffectTimeLine* MakeEffectTimeLine() override { return new RecordingTimeLine; }
};

bool SameBytes(const PDColor& a, const PDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

constexpr PDColor kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kGreen = {0, 255, 0}, kBlack = {0, 0, 0};

class PDShapeEffectTest : public PDPageShapesTest {
protected:
    void SetUp() override
    {
        PDPageShapesTest::SetUp();
        if (HasFatalFailure())
            return;
        g_pDisplay = m_dpy;
        g_screen = XCreatePixmap(m_dpy, m_win, kW, kH, unsigned(stru_XvAsce.visualDepth));
        Fill(g_screen, 0, 0, kW, kH, 0xFFFFFF);
        m_viewApp.m_pObjectMakers = &m_makers;
        g_pShapeApp = &m_viewApp;
        PDGlobal::SetApp(&m_viewApp);
    }
    void TearDown() override
    {
        PDGlobal::SetApp(nullptr);
        m_viewApp.m_pObjectMakers = nullptr;
        if (g_screen)
            XFreePixmap(m_dpy, g_screen);
        g_screen = 0;
        g_pShapeApp = nullptr;
        g_pDisplay = nullptr;
        PDPageShapesTest::TearDown();
    }

    // A control group at pos whose items are squares of 900 twips (60
    // pixels) laid on each other at the same place, in the colours; the
    // text box goes to the item named.
    CPDShapeGroup* Control(PDPoint pos, std::initializer_list<PDColor> colours, size_t nTextItem = 99,
                           DWORD dwTextBox = PD_NO_OBJECT)
    {
        std::vector<PDColor> c(colours);
        CPDShapeGroup* pGroup = Group(pos, {900, 900}, FillFormat(c[0]), nTextItem == 0 ? dwTextBox : PD_NO_OBJECT, 1);
        for (size_t i = 1; i < c.size(); ++i) {
            CPDShape* pShape = BoxedShape({900, 900}, FillFormat(c[i]), i == nTextItem ? dwTextBox : PD_NO_OBJECT);
            pGroup->AddShapeItem(new PDShapeItem{pos, pShape});
            pShape->SetShapePosition(pos);
        }
        m_page->InitializeShapeGroup();
        return pGroup;
    }
    CPDShape* Item(CPDShapeGroup* p, size_t i) { return p->GetShapeItemAt(i)->pShape; }
    CPDText* FirstText(CPDShape* pShape)
    {
        CPDTextBox* pBox = pShape->GetCPDTextBox(nullptr);
        return pBox ? dynamic_cast<CPDText*>(pBox->GetBoundParagraph(0)->GetStringText().at(0)) : nullptr;
    }
    // The page's snapshot, as the viewer makes it before effects run.
    void Snapshot() { m_page->CreateSnapShot(&m_view); }
    uint32_t Screen(int x, int y) { return At(g_screen, x, y); }
    bool Notify(CPDShapeGroup* p, unsigned long nNfc, LPARAM l1 = 0, LPARAM l2 = 0)
    {
        return p->Notify(nNfc, 0, l1, l2);
    }

    RecordingMakers m_makers;
};

TEST_F(PDShapeEffectTest, HoveringAnImageButtonShowsItsSecondItemAndRedrawsTheGroup)
{
    // Item 1 blue, item 2 green on top of it: the green face shows while
    // the pointer is away.
    CPDShapeGroup* pButton = Control({1500, 1500}, {kBlue, kGreen});
    Snapshot();
    ASSERT_TRUE(Notify(pButton, 7, 0));
    ASSERT_NE(nullptr, m_page->GetShapeEffect());
    ASSERT_NE(nullptr, g_pTimeLine);
    EXPECT_EQ(1u, g_pTimeLine->groups);
    EXPECT_FALSE(Item(pButton, 1)->GetVisibility(nullptr));
    EXPECT_EQ(Pixel(0, 0, 255), Screen(130, 130));  // the blue face now
    EXPECT_EQ(Pixel(255, 255, 255), Screen(10, 10));
    // Whole-group drawing object and the group's rectangle (pixels 100..160).
    EXPECT_EQ(pButton, g_pTimeLine->obj.pShapeGroup);
    EXPECT_EQ(-1, g_pTimeLine->obj.nParagraphIndex);
    EXPECT_EQ(0, g_pTimeLine->obj.nTextUnitIndex);
    EXPECT_LE(g_pTimeLine->dirty.left, 1500);
    EXPECT_GE(g_pTimeLine->dirty.right, 2400);
    EXPECT_EQ("page real bg finish prepare dirty add rebuild off<bg draw annot screen<off bg<off finish free remove",
              g_pTimeLine->calls);

    g_pTimeLine->calls.clear();
    Snapshot();
    Notify(pButton, 7, 1);
    EXPECT_TRUE(Item(pButton, 1)->GetVisibility(nullptr));
    EXPECT_EQ(Pixel(0, 255, 0), Screen(130, 130));
}

// A page with a control effect player is drawn whole through the
// animation drawing: a part the player is animating is left to its frames.
TEST_F(PDShapeEffectTest, APageDrawnWholeLeavesTheEffectsPartToItsFrames)
{
    CPDShapeGroup* pButton = Control({1500, 1500}, {kBlue, kGreen});
    Snapshot();
    ASSERT_TRUE(Notify(pButton, 7, 0));
    ASSERT_NE(nullptr, g_pTimeLine);
    Pixmap px;
    HDC hdc = MemoryContext(kW, kH, &px);
    auto drawn = [&] {
        Fill(px, 0, 0, kW, kH, 0xFFFFFF);
        m_page->Draw(&hdc);
        return At(px, 130, 130);
    };
    EXPECT_EQ(Pixel(0, 0, 255), drawn()) << "nothing animating: the group as it shows";
    PDAnimObject whole = g_pTimeLine->obj;
    g_pTimeLine->AddOneAnimObject(&whole);
    EXPECT_EQ(Pixel(255, 255, 255), drawn()) << "the animating group is the frames' to draw";
    g_pTimeLine->RemoveOneAnimObject(&whole);
    EXPECT_EQ(Pixel(0, 0, 255), drawn());
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDShapeEffectTest, CheckingACheckBoxHidesItsSecondItem)
{
    CPDShapeGroup* pBox = Control({300, 300}, {kBlue, kGreen, kRed});
    // The third item lies beside the others so the second shows.
    Item(pBox, 2)->SetShapePosition({3000, 300});
    pBox->GetShapeItemAt(2)->ShapePosition = {3000, 300};
    Snapshot();
    Notify(pBox, 16, 1);
    EXPECT_FALSE(Item(pBox, 1)->GetVisibility(nullptr));
    EXPECT_EQ(Pixel(0, 0, 255), Screen(40, 40));
    Snapshot();
    Notify(pBox, 16, 0);
    EXPECT_TRUE(Item(pBox, 1)->GetVisibility(nullptr));
    EXPECT_EQ(Pixel(0, 255, 0), Screen(40, 40));
}

TEST_F(PDShapeEffectTest, HidingHidesShapesAndTextsEvenWhileTheEngineHidesTheGroupShowingThenDoesNothing)
{
    const DWORD dwText = TextBox({{L"ok", {600, 600}}}, kBlack);
    CPDShapeGroup* pGroup = Control({300, 300}, {kBlue}, 0, dwText);
    CPDText* pText = FirstText(Item(pGroup, 0));
    ASSERT_NE(nullptr, pText);
    pGroup->m_bXPVisibleForZP = 0;
    Snapshot();
    Notify(pGroup, 2, 0);
    EXPECT_EQ(0, pGroup->m_bVisibleForZP);
    EXPECT_FALSE(Item(pGroup, 0)->GetVisibility(nullptr));
    EXPECT_FALSE(pText->GetVisibility());
    // Neither the shape nor its text is drawn over the snapshot any more:
    // the snapshot still shows them, the redraw adds nothing.
    Notify(pGroup, 2, 1);
    EXPECT_EQ(1, pGroup->m_bVisibleForZP);
    EXPECT_FALSE(Item(pGroup, 0)->GetVisibility(nullptr));
    EXPECT_FALSE(pText->GetVisibility());

    // Shown while the engine shows the group, with bit 0 (a checked box).
    pGroup->m_bXPVisibleForZP = 1;
    Notify(pGroup, 2, 1, 1);
    EXPECT_TRUE(Item(pGroup, 0)->GetVisibility(nullptr));
    EXPECT_TRUE(pText->GetVisibility());
}

TEST_F(PDShapeEffectTest, RestoreHyperlinkNoticeChangesAndDrawsNothingAndOtherNoticesSendNoEffect)
{
    CPDShapeGroup* pButton = Control({300, 300}, {kBlue, kGreen});
    Snapshot();
    Notify(pButton, 18, 1);
    ASSERT_NE(nullptr, g_pTimeLine);
    EXPECT_EQ("page real", g_pTimeLine->calls);
    EXPECT_TRUE(Item(pButton, 1)->GetVisibility(nullptr));
    // A code that is no effect makes the player but sends nothing.
    EXPECT_TRUE(m_page->OnShapeEffect(pButton, 3, 0, 0));
    EXPECT_TRUE(m_page->OnShapeEffect(pButton, 21, 0, 0));
    EXPECT_TRUE(m_page->OnShapeEffect(nullptr, 7, 0, 0));
    EXPECT_EQ("page real", g_pTimeLine->calls);
}

// The effect draws over the page's real background, the bitmap the page
// keeps for its timeline's drawing, not over the page's background
// snapshot (a copy the page lets go of after its frames).
TEST_F(PDShapeEffectTest, AnEffectDrawsOverThePagesRealBackground)
{
    CPDShapeGroup* pButton = Control({300, 300}, {kBlue, kGreen});
    Snapshot();
    const Pixmap real = XCreatePixmap(m_dpy, m_win, kW, kH, unsigned(stru_XvAsce.visualDepth));
    m_page->SetRealBackgroundBitmap(uint32_t(real));
    Notify(pButton, 18, 1);
    ASSERT_NE(nullptr, g_pTimeLine);
    EXPECT_EQ(uint32_t(real), g_pTimeLine->real);
    EXPECT_EQ(uint32_t(real), m_page->GetRealBackgroundBitmap());
}

TEST_F(PDShapeEffectTest, HoverColourOfAHyperlinkRecoloursItsTextAndDrawsIt)
{
    // The text cell of "ab" at pixel (40, 40), black over the blue face.
    const DWORD dwText = TextBox({{L"ab", {600, 600}}}, kBlack);
    CPDShapeGroup* pLink = Control({300, 300}, {kBlue}, 0, dwText);
    CPDText* pText = FirstText(Item(pLink, 0));
    ASSERT_NE(nullptr, pText);
    Snapshot();
    PDColor hover = {0, 0, 255};
    Notify(pLink, 9, reinterpret_cast<LPARAM>(&hover), 0);
    EXPECT_TRUE(SameBytes(hover, pText->GetCurColor()));
    EXPECT_EQ(-3, g_pTimeLine->obj.nParagraphIndex);
    EXPECT_EQ(-1, g_pTimeLine->obj.nCharIndexTo);
    EXPECT_EQ(Pixel(0, 0, 255), Screen(42, 42));

    // Leaving: the saved colours come back with their count.
    PDColor back[] = {kRed};
    Snapshot();
    Notify(pLink, 9, reinterpret_cast<LPARAM>(back), 1);
    EXPECT_TRUE(SameBytes(kRed, pText->GetCurColor()));
    EXPECT_EQ(Pixel(255, 0, 0), Screen(42, 42));
    // Null colours change nothing.
    Notify(pLink, 8, 0, 0);
    EXPECT_TRUE(SameBytes(kRed, pText->GetCurColor()));
}

TEST_F(PDShapeEffectTest, RestoreAndGreyColoursOfTextsAndCheckBoxes)
{
    const DWORD dwText = TextBox({{L"ab", {600, 600}}, {L"cd", {600, 900}}}, kRed);
    CPDShapeGroup* pButton = Control({300, 300}, {kBlue}, 0, dwText);
    CPDText* pText = FirstText(Item(pButton, 0));
    ASSERT_NE(nullptr, pText);
    PDColor c = kGreen;
    Notify(pButton, 17, reinterpret_cast<LPARAM>(&c), 1);
    EXPECT_TRUE(SameBytes(kGreen, pText->m_crOrgTextColor));
    EXPECT_TRUE(SameBytes(kRed, pText->GetCurColor()));
    // Greying then restoring brings back the stored colour.
    Notify(pButton, 1, 0);
    const PDColor g = pText->GetCurColor();
    EXPECT_TRUE(g.red == g.green && g.green == g.blue && g.red != 0) << int(g.red);
    Notify(pButton, 1, 1);
    EXPECT_TRUE(SameBytes(kGreen, pText->GetCurColor()));

    // Check boxes act on their third item's text, and only with three items.
    const DWORD dwBoxText = TextBox({{L"x", {3300, 600}}}, kBlack);
    CPDShapeGroup* pBox = Control({3000, 300}, {kBlue, kGreen, kRed}, 2, dwBoxText);
    CPDText* pBoxText = FirstText(Item(pBox, 2));
    ASSERT_NE(nullptr, pBoxText);
    PDColor grey = {128, 128, 128};
    Notify(pBox, 20, reinterpret_cast<LPARAM>(&grey), 1);
    EXPECT_TRUE(SameBytes(grey, pBoxText->GetCurColor()));
    Notify(pBox, 19, reinterpret_cast<LPARAM>(&c), 1);
    EXPECT_TRUE(SameBytes(kGreen, pBoxText->m_crOrgTextColor));
    pBox->DeleteShapeItemAt(1);
    Notify(pBox, 19, reinterpret_cast<LPARAM>(&grey), 1);
    EXPECT_TRUE(SameBytes(kGreen, pBoxText->m_crOrgTextColor));
}

// While the page animates, the effect borrows its timeline's frame; when
// the effect then draws nothing (the page's document is not the one shown)
// the frame still goes back to the page's timeline, once.
TEST_F(PDShapeEffectTest, AFrameLentForADrawingThatDidNotHappenGoesBack)
{
    struct FramingTimeLine : PDRecordingTimeLine {
        uint32_t ExtractOffScreeBitMap() override { return 42; }
        void RestoreOffScreeBitMap(uint32_t h) override { returned.push_back(h); }
        std::vector<uint32_t> returned;
    } pageTimeLine;
    CPDShapeGroup* pButton = Control({1500, 1500}, {kBlue, kGreen});
    Snapshot();
    PDLentTimeLine lent(m_page, &pageTimeLine);
    CPDDocument other;
    other.SetDocID(m_doc.GetDocID() + 1);
    m_viewApp.m_pActiveDoc = &other;
    Notify(pButton, 7, 0);
    m_viewApp.m_pActiveDoc = &m_doc;
    EXPECT_EQ(std::vector<uint32_t>{42}, pageTimeLine.returned);
}

// Started, the player has the page list its groups for animated drawing
// (a group the page had not listed yet included) and hands them on; a type
// beyond the known effects prepares and finishes without drawing.
TEST_F(PDShapeEffectTest, StartupListsThePagesGroupsAndAnUnknownTypeDrawsNothing)
{
    CPDShapeGroup* pButton = Control({1500, 1500}, {kBlue, kGreen});
    auto* pLate = new CPDShapeGroup;
    Add(pLate, PD_OBJSET_SHAPEGROUP);
    ASSERT_EQ(1u, m_page->GetShapeGroupList().size());
    Snapshot();
    CPDShapeEffect effect;
    ASSERT_TRUE(effect.Startup(m_page));
    ASSERT_NE(nullptr, g_pTimeLine);
    EXPECT_EQ(2u, m_page->GetShapeGroupList().size());
    EXPECT_EQ(2u, g_pTimeLine->groups);
    g_pTimeLine->calls.clear();
    effect.OnShapeEffect(pButton, PDShapeEfectType(10), 1, 0);
    EXPECT_EQ("bg finish prepare dirty add finish free remove", g_pTimeLine->calls);
}

// A hyperlink reads and recolours its first paragraph only; a text button
// reads its first paragraph and recolours all of its text.
TEST_F(PDShapeEffectTest, AHyperlinkRecoloursItsFirstParagraphAndATextButtonAllItsText)
{
    struct Case {
        const char* name;
        unsigned long nNfc;
        bool bSecondRecoloured;
    } const kCases[] = {{"hyperlink", 9, false}, {"text button", 8, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const DWORD dwText = TextBox({{L"ab", {600, 600}}, {L"cd", {600, 900}}}, kRed);
        CPDShapeGroup* pGroup = Control({300, 300}, {kBlue}, 0, dwText);
        CPDTextBox* pBox = Item(pGroup, 0)->GetCPDTextBox(nullptr);
        ASSERT_NE(nullptr, pBox);
        ASSERT_EQ(2u, pBox->GetBoundParagraphCount());
        auto* pSecond = dynamic_cast<CPDText*>(pBox->GetBoundParagraph(1)->GetStringText().at(0));
        ASSERT_NE(nullptr, pSecond);
        Snapshot();
        PDColor hover = kGreen;
        Notify(pGroup, c.nNfc, reinterpret_cast<LPARAM>(&hover), 0);
        EXPECT_TRUE(SameBytes(kGreen, FirstText(Item(pGroup, 0))->GetCurColor()));
        EXPECT_EQ(c.bSecondRecoloured, SameBytes(kGreen, pSecond->GetCurColor()));
    }
}

// Restoring sets the stored colour of the runs a split paragraph was cut
// into, the runs it draws.
TEST_F(PDShapeEffectTest, RestoringTextReachesTheRunsOfASplitParagraph)
{
    const DWORD dwText = TextBox({{L"ab cd", {600, 600}}}, kRed);
    CPDShapeGroup* pButton = Control({300, 300}, {kBlue}, 0, dwText);
    CPDParagraph* pParagraph = Item(pButton, 0)->GetCPDTextBox(nullptr)->GetBoundParagraph(0);
    pParagraph->InitializeTextXP(PD_TEXT_UNIT_WORD);
    ASSERT_GT(pParagraph->GetTextArray().GetCount(), 0);
    ASSERT_NE(pParagraph->GetTextArray().GetHead(), FirstText(Item(pButton, 0)));
    PDColor c = kGreen;
    Notify(pButton, 17, reinterpret_cast<LPARAM>(&c), 1);
    for (void* p : pParagraph->GetTextArray())
        EXPECT_TRUE(SameBytes(kGreen, static_cast<CPDText*>(p)->m_crOrgTextColor));
}

// What is shown is the module's viewer application's to say, not the
// application the document was opened with: without a module application
// the group still changes but nothing is drawn and the snapshot is kept.
TEST_F(PDShapeEffectTest, WithoutTheModulesApplicationTheGroupChangesAndNothingIsDrawn)
{
    CPDShapeGroup* pButton = Control({1500, 1500}, {kBlue, kGreen});
    Snapshot();
    const uint32_t hSnapshot = m_page->GetCurrentSnapShot();
    ASSERT_NE(0u, hSnapshot);
    PDGlobal::SetApp(nullptr);
    ASSERT_TRUE(Notify(pButton, 7, 0));
    EXPECT_FALSE(Item(pButton, 1)->GetVisibility(nullptr));
    EXPECT_EQ(hSnapshot, m_page->GetCurrentSnapShot());
    ASSERT_NE(nullptr, g_pTimeLine);
    EXPECT_EQ(std::string::npos, g_pTimeLine->calls.find("draw"));
    EXPECT_NE(Pixel(0, 0, 255), Screen(130, 130)) << "the blue face is not on the screen";
}

TEST_F(PDShapeEffectTest, APageOfAnotherDocumentIsInvalidatedNotDrawnAndNoTimelineStillChangesTheGroup)
{
    CPDShapeGroup* pButton = Control({1500, 1500}, {kBlue, kGreen});
    Snapshot();
    CPDDocument other;
    other.SetDocID(m_doc.GetDocID() + 1);
    m_viewApp.m_pActiveDoc = &other;
    Notify(pButton, 7, 0);
    EXPECT_EQ(0u, m_page->GetCurrentSnapShot());
    EXPECT_EQ(std::string::npos, g_pTimeLine->calls.find("draw"));
    m_viewApp.m_pActiveDoc = &m_doc;

    CPDShapeEffect effect;
    m_viewApp.m_pObjectMakers = nullptr;
    EXPECT_FALSE(effect.Startup(nullptr));
    ASSERT_TRUE(effect.Startup(m_page));
    EXPECT_EQ(nullptr, effect.GetTimeLine());
    effect.OnShapeEffect(pButton, PD_SHAPE_EFECT_TYPE_MOUSEOVER_I, 1, 0);
    EXPECT_TRUE(Item(pButton, 1)->GetVisibility(nullptr));
}

}  // namespace
