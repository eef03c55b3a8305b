// Shape groups and their quick-start tags: golden records with items beyond
// 255, the mouse, timer and visibility answers, and the controls' parameters,
// properties and notices.
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDShape.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDTags.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDShapeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// A page holding n boxed shapes with ids 1 to n.
void AddShapes(PDShapePage& page, int n)
{
    for (int i = 0; i < n; ++i) {
        auto* s = page.Add(new CPDShapeAutoBoxedShape, static_cast<uint32_t>(i + 1));
        s->SetShapeSize({100, 50});
    }
}

CPDStringObject* WideString(const wchar_t* p)
{
    auto* s = new CPDStringObject;
    Bytes bytes;
    const uint32_t n = static_cast<uint32_t>(wcslen(p));
    for (uint32_t i = 0; i < n; ++i) {
        bytes.push_back(static_cast<uint8_t>(p[i]));
        bytes.push_back(static_cast<uint8_t>(p[i] >> 8));
    }
    s->SetPDStringObjectStru({1, n});
    s->SetPDStringObjectExtraData(bytes.data(), 1, n);
    return s;
}

// The page services a group asks for, as calls.
class PageActions : public IPDShapeGroupPage {
public:
    PageActions() { CPDShapeGroup::SetPageActions(this); }
    ~PageActions() override { CPDShapeGroup::SetPageActions(nullptr); }
    void AsyncNextPage(CPDWbPage*) override { calls.push_back("next"); }
    void AsyncPreviousPage(CPDWbPage*) override { calls.push_back("previous"); }
    void AsyncSwitchPage(CPDWbPage*, int n) override { calls.push_back("switch " + std::to_string(n)); }
    void AsyncEndShow(CPDWbPage*) override { calls.push_back("end"); }
    CPDWbPage* GetFirstPage(CPDDocument*) override
    {
        calls.push_back("first page");
        return nullptr;
    }
    void OnShapeEffect(CPDWbPage*, CPDShapeGroup*, unsigned long nNfc, LPARAM l1, LPARAM l2) override
    {
        calls.push_back("effect " + std::to_string(nNfc) + " " + std::to_string(l1 == 0 ? 0 : 1) + " " +
                        std::to_string(l2));
    }
    std::vector<std::string> calls;
};

// The application a page asks for page changes when no page services are
// installed: it records them as PageActions does.
class AsyncApp : public PDAppDouble {
public:
    int AsyncNextPage(CPDDoc*) override { return Note("next"); }
    int AsyncPreviousPage(CPDDoc*) override { return Note("previous"); }
    int AsyncSwitchPage(CPDDoc*, int n) override { return Note("switch " + std::to_string(n)); }
    int AsyncEndShow(CPDDoc*) override { return Note("end"); }
    int Note(const std::string& s)
    {
        calls.push_back(s);
        return 1;
    }
    std::vector<std::string> calls;
};

CPDActionSettings* Actions(uint8_t nClick, uint8_t nClickExtra, uint8_t nOver, uint8_t nOverExtra,
                           uint32_t nParam = 0)
{
    auto* p = new CPDActionSettings;
    p->m_oMouseClickAction.m_struActionSetting.ActionType = nClick;
    p->m_oMouseClickAction.m_struActionSetting.extraAction = nClickExtra;
    p->m_oMouseClickAction.m_struActionSetting.Param = nParam;
    p->m_oMouseOverAction.m_struActionSetting.ActionType = nOver;
    p->m_oMouseOverAction.m_struActionSetting.extraAction = nOverExtra;
    p->m_oMouseOverAction.m_struActionSetting.Param = nParam;
    return p;
}

void SetIds(CPDShapeGroup& g, uint32_t nActions, uint32_t nAnimation, uint32_t nTags = PD_NO_OBJECT)
{
    PDShapeGroup r = g.GetPDShapeGroupStru();
    r.ActionSettings = nActions;
    r.AnimationSettings = nAnimation;
    r.Tags = nTags;
    g.SetPDShapeGroupStru(r);
}

CPDAnimationSettings* Animation(uint8_t nAfter, uint8_t nMode = 0, uint32_t nTime = 0, PDColor dim = {})
{
    auto* p = new CPDAnimationSettings;
    tagPDAnimationSettings a = {};
    a.AfterEffect = nAfter;
    a.AdvanceMode = nMode;
    a.AdvanceTime = nTime;
    a.DimColor = dim;
    p->SetPDAnimationSettingsStru(a);
    return p;
}

}  // namespace

TEST(PDShapeGroup, GoldenGroupsWithItemsBeyond255ReadAndRewriteIdentically)
{
    PDShapePage page;
    AddShapes(page, 300);
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), PDShapeGolden().at("group300"), PD_POLICY_CURRENT));
    auto* g = dynamic_cast<CPDShapeGroup*>(p.get());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetItemCount(), 300u);
    EXPECT_EQ(g->GetShapeNum(), 255);
    for (size_t i : {size_t(0), size_t(254), size_t(255), size_t(299)}) {
        EXPECT_EQ(g->GetShapeItemAt(i)->pShape->GetObjectID(), i + 1);
        EXPECT_EQ(g->GetShapeItemAt(i)->ShapePosition.x, static_cast<int32_t>(10 * i));
        EXPECT_EQ(g->GetShapeItemAt(i)->pShape->GetShapeGroup(), g);
    }
    EXPECT_EQ(g->GetShapeItemAt(3)->pShape->GetShapeCentroid().x, 30 + 50);
    EXPECT_EQ(PDTestWriteObject(*g, PD_POLICY_CURRENT), PDShapeGolden().at("group300"));

    std::unique_ptr<CPDIDObject> p3(PDTestReadObject(page.Doc(), PDShapeGolden().at("group3"), PD_POLICY_CURRENT));
    auto* g3 = dynamic_cast<CPDShapeGroup*>(p3.get());
    ASSERT_NE(g3, nullptr);
    EXPECT_EQ(g3->GetPDShapeGroupStru().DisplayBoundRect.right, 3005);
    EXPECT_EQ(g3->GetPDShapeGroupStru().Tags, 0x40u);
    EXPECT_EQ(g3->GetPDShapeGroupStru().eSliderType, Slider_Shape);
    EXPECT_EQ(PDTestWriteObject(*g3, PD_POLICY_CURRENT), PDShapeGolden().at("group3"));
    // The early layout (type, size and id again in the body; no tags, slider
    // or further items).
    const Bytes& early = PDShapeGolden().at("early_group3");
    std::unique_ptr<CPDIDObject> pEarly(PDTestReadObject(page.Doc(), early, PD_POLICY_EARLY));
    auto* ge = dynamic_cast<CPDShapeGroup*>(pEarly.get());
    ASSERT_NE(ge, nullptr);
    EXPECT_EQ(ge->GetItemCount(), 3u);
    EXPECT_EQ(ge->GetObjectType(), PD_OBJ_SHAPE_GROUP);
    EXPECT_EQ(PDTestWriteObject(*ge, PD_POLICY_EARLY), early);
}

// The early body repeats the object type; a byte there other than the
// group's (0 from a writer whose type did not fit a byte, or another class's)
// leaves the group a group and is written back as it was read.
TEST(PDShapeGroup, EarlyBodyTypeByteLeavesTheGroupType)
{
    PDShapePage page;
    AddShapes(page, 3);
    for (uint8_t nBodyType : {0x00, 0x51}) {
        SCOPED_TRACE(int(nBodyType));
        Bytes early = PDShapeGolden().at("early_group3");
        early[7] = nBodyType;  // behind code, flag, 4-byte size and 1-byte id
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), early, PD_POLICY_EARLY));
        auto* g = dynamic_cast<CPDShapeGroup*>(p.get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetObjectType(), PD_OBJ_SHAPE_GROUP);
        EXPECT_EQ(g->GetItemCount(), 3u);
        EXPECT_EQ(PDTestWriteObject(*g, PD_POLICY_EARLY), early);
    }
}

// A group's item naming an object of the page that is no shape (here a
// text box) is left out; the items around it are read.
TEST(PDShapeGroup, AnItemNamingNoShapeIsLeftOut)
{
    PDShapePage page;
    page.Add(new CPDShapeAutoBoxedShape, 1);
    page.Add(new CPDTextBox, 2);
    page.Add(new CPDShapeAutoBoxedShape, 3);
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), PDShapeGolden().at("group3"), PD_POLICY_CURRENT));
    auto* g = dynamic_cast<CPDShapeGroup*>(p.get());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetItemCount(), 2u);
    EXPECT_EQ(g->GetShapeItemAt(0)->pShape->GetObjectID(), 1u);
    EXPECT_EQ(g->GetShapeItemAt(1)->pShape->GetObjectID(), 3u);
}

// A group read again from another record holds that record alone: its
// items are the record's (not added to those held), and it is written back
// at the record's position (not the one saved from the first read).
TEST(PDShapeGroup, AGroupReadAgainHoldsTheNewRecordAlone)
{
    PDShapePage page;
    AddShapes(page, 3);
    const Bytes& first = PDShapeGolden().at("group3");
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), first, PD_POLICY_CURRENT));
    auto* g = dynamic_cast<CPDShapeGroup*>(p.get());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetItemCount(), 3u);
    Bytes moved(first);
    moved[10] = static_cast<uint8_t>(moved[10] + 40);  // the group's x
    CPDMemArchive ar(moved.data(), static_cast<DWORD>(moved.size()), 0);
    ASSERT_TRUE(g->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
    EXPECT_EQ(g->GetItemCount(), 3u);
    EXPECT_EQ(g->GetOrgRefPosition().x, g->GetPDShapeGroupStru().ShapeGroupPosition.x);
    EXPECT_EQ(PDTestWriteObject(*g, PD_POLICY_CURRENT), moved);
}

TEST(PDShapeGroup, WriterCountsTheItemsItWritesAndReaderRefusesHugeCounts)
{
    PDShapePage page;
    AddShapes(page, 3);
    // Items whose shapes are missing are dropped; the count written follows.
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), PDShapeGolden().at("group300"), PD_POLICY_CURRENT));
    auto* g = dynamic_cast<CPDShapeGroup*>(p.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetItemCount(), 3u);
    const Bytes w = PDTestWriteObject(*g, PD_POLICY_CURRENT);
    EXPECT_EQ(w[8], 0x00);  // flag without the bit of further items
    EXPECT_EQ(w[9], 3);
    // The further-item count the record carried stays, now 0.
    EXPECT_EQ(w.size(), 8u + 26 + 3 * 8 + 6 + 4);
    EXPECT_EQ(Bytes(w.end() - 4, w.end()), Bytes(4, 0));

    // A further-item count beyond the record fails the read.
    Bytes b = PDShapeGolden().at("group300");
    const size_t nMore = 8 + 26 + 255 * 8 + 6;
    b[nMore + 3] = 0x40;
    std::unique_ptr<CPDIDObject> pBad(PDTestReadObject(page.Doc(), b, PD_POLICY_CURRENT));
    EXPECT_EQ(pBad, nullptr);
    b[nMore + 3] = 0x80;  // negative: no further items
    pBad.reset(PDTestReadObject(page.Doc(), b, PD_POLICY_CURRENT));
    EXPECT_NE(pBad, nullptr);
}

// A group counting three items while it holds five: the current layout
// writes the two as further items behind the three of the core; the early
// layout, which has no further items, counts all five in its core.
TEST(PDShapeGroup, ItemsBeyondTheCountAreWrittenInBothLayouts)
{
    PDShapePage page;
    AddShapes(page, 5);
    auto g = std::make_unique<CPDShapeGroup>();
    g->SetPDDocument(&page.Doc());
    for (uint32_t nID = 1; nID <= 5; ++nID) {
        auto* s = dynamic_cast<CPDShape*>(page.Page()->GetObjectByID(nID));
        ASSERT_TRUE(g->AddShapeItem(new PDShapeItem{{int32_t(10 * nID), 0}, s}));
    }
    g->SetShapeNum(3);
    const Bytes w = PDTestWriteObject(*g, PD_POLICY_CURRENT);
    EXPECT_EQ(w[9], 3);
    const Bytes further = {2, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 50, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(Bytes(w.end() - 20, w.end()), further);
    const Bytes early = PDTestWriteObject(*g, PD_POLICY_EARLY);
    for (const auto& [nPolicy, record] : {std::make_pair(PD_POLICY_CURRENT, w), std::make_pair(PD_POLICY_EARLY, early)}) {
        SCOPED_TRACE(int(nPolicy));
        std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(page.Doc(), record, nPolicy));
        auto* gBack = dynamic_cast<CPDShapeGroup*>(pBack.get());
        ASSERT_NE(gBack, nullptr);
        ASSERT_EQ(gBack->GetItemCount(), 5u);
        EXPECT_EQ(gBack->GetShapeItemAt(4)->pShape->GetObjectID(), 5u);
        EXPECT_EQ(gBack->GetShapeItemAt(4)->ShapePosition.x, 50);
    }
}

TEST(PDShapeGroup, ItemsRectanglesAndDrawing)
{
    PDShapePage page;
    CPDShapeGroup g;
    auto* s = page.Add(new CPDShapeAutoBoxedShape, 1);
    s->SetShapeSize({30000, 10000});
    auto* pItem = new PDShapeItem{{20000, -100}, s};
    EXPECT_TRUE(g.AddShapeItem(pItem));
    // The same item again binds the shape again but keeps one entry.
    s->SetShapeGroup(nullptr);
    EXPECT_FALSE(g.AddShapeItem(pItem));
    EXPECT_EQ(s->GetShapeGroup(), &g);
    EXPECT_EQ(g.GetItemCount(), 1u);
    EXPECT_FALSE(g.AddShapeItem(nullptr));
    // The rectangle keeps the low 16 bits of each value.
    const PDRect r = g.GetDisplayBoundRect(0);
    EXPECT_EQ(r.right, static_cast<int16_t>(50000));
    EXPECT_EQ(r.left, 20000);
    g.AdjustPositionForReplaceText({5, 6});
    EXPECT_EQ(s->GetShapePosition().x, 20005);
    EXPECT_FALSE(g.DeleteShapeItemAt(1));
    EXPECT_TRUE(g.DeleteShapeItemAt(0));
    EXPECT_EQ(s->GetShapeGroup(), &g);
    // A shape that goes removes its item from the group.
    auto* s2 = new CPDShapeAutoBoxedShape;
    g.AddShapeItem(new PDShapeItem{{0, 0}, s2});
    delete s2;
    EXPECT_EQ(g.GetItemCount(), 0u);
    s->SetShapeGroup(nullptr);
}

// Two group records may name one shape; it is bound to the group that took
// it last. Emptying the other group leaves that binding, so the shape still
// takes its item out of the group it is bound to when it goes.
TEST(PDShapeGroup, EmptyingAGroupLeavesAShapeBoundToAnother)
{
    CPDShapeGroup a;
    CPDShapeGroup b;
    auto* s = new CPDShapeAutoBoxedShape;
    ASSERT_TRUE(a.AddShapeItem(new PDShapeItem{{0, 0}, s}));
    ASSERT_TRUE(b.AddShapeItem(new PDShapeItem{{0, 0}, s}));
    a.DeleteAllShapeItems();
    EXPECT_EQ(s->GetShapeGroup(), &b);
    delete s;
    EXPECT_EQ(b.GetItemCount(), 0u);
}

TEST(PDShapeGroup, MouseActionsFollowTheActionSettings)
{
    struct Case {
        const char* name;
        uint8_t nClick, nClickExtra, nOver, nOverExtra;
        bool bClick, bMove, bHighlight, bTaken;
        const char* clickCall;
        const char* overCall;
    } const kCases[] = {
        {"click not set", 255, 0, 255, 0, false, false, false, true, "", ""},
        {"over next, click none", 0, 0, 1, 0, false, true, false, false, "", "next"},
        {"click previous", 2, 0, 0, 2, true, true, true, true, "previous", ""},
        {"click first", 3, 0, 3, 0, true, true, false, true, "switch 0", "switch 0"},
        {"click last", 4, 0, 4, 0, true, true, false, true, "switch -1", "switch -1"},
        {"last viewed", 5, 0, 5, 0, true, true, false, true, "switch 0", "switch -2"},
        {"end", 6, 0, 6, 0, true, true, false, true, "end", "end"},
        {"type 7", 7, 0, 7, 0, true, true, false, true, "", ""},
        {"type 13", 13, 0, 13, 0, true, true, false, false, "", ""},
        {"page 9", 14, 0, 14, 0, true, true, false, true, "switch 9", "switch 9"},
        {"highlight only", 0, 2, 0, 2, true, true, true, false, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected;
        if (*c.clickCall)
            expected.push_back(c.clickCall);
        if (*c.overCall)
            expected.push_back(c.overCall);
        {
            PDShapePage page;
            PageActions actions;
            page.Add(Actions(c.nClick, c.nClickExtra, c.nOver, c.nOverExtra, 9), 0x30);
            CPDShapeGroup* g = page.Add(new CPDShapeGroup, 0x100);
            SetIds(*g, 0x30, PD_NO_OBJECT);
            EXPECT_EQ(g->DoesNeedMouseClick(), c.bClick);
            EXPECT_EQ(g->DoesNeedMouseMove(), c.bMove);
            EXPECT_EQ(g->DoesNeedHighlightWhenMouseOver(), c.bHighlight);
            EXPECT_EQ(g->ActOnMouseClick(page.Page()), c.bTaken);
            g->OnMouseMoveAboveShape(page.Page(), nullptr);
            EXPECT_EQ(actions.calls, expected);
        }
        // Without page services the page asks its application.
        AsyncApp app;
        PDShapePage page;
        page.Doc().SetApp(&app);
        page.Doc().SetPageCount(12);
        page.Add(Actions(c.nClick, c.nClickExtra, c.nOver, c.nOverExtra, 9), 0x30);
        CPDShapeGroup* g = page.Add(new CPDShapeGroup, 0x100);
        SetIds(*g, 0x30, PD_NO_OBJECT);
        EXPECT_EQ(g->ActOnMouseClick(page.Page()), c.bTaken);
        g->OnMouseMoveAboveShape(page.Page(), nullptr);
        EXPECT_EQ(app.calls, expected) << "through the page";
    }
    CPDShapeGroup none;
    EXPECT_FALSE(none.ActOnMouseClick(nullptr));
}

TEST(PDShapeGroup, TimerTriggerHideAndDim)
{
    PDShapePage page;
    page.Add(Animation(2, 2, 3000, {5, 6, 7}), 0x20);
    page.Add(new CPDFillFormat, 0x11);
    CPDShapeGroup* g = page.Add(new CPDShapeGroup, 0x100);
    SetIds(*g, PD_NO_OBJECT, 0x20);
    EXPECT_TRUE(g->IsAnimationTriggedByTimer());
    EXPECT_FALSE(g->TimerTrigAnimation(1000, 4000));
    EXPECT_TRUE(g->TimerTrigAnimation(1000, 4001));
    // The difference wraps as 32-bit ticks do.
    EXPECT_TRUE(g->TimerTrigAnimation(0xFFFFF000u, 3000));
    g->OverrideTimerTigger();
    EXPECT_FALSE(g->IsAnimationTriggedByTimer());
    g->RestoreTimerTrigger();

    auto* pFill = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_COLOR;
    pFill->SetPDFillFormatStru(f);
    page.Add(pFill, 0x12);
    auto* pLine = new CPDStrokeLineFormat;
    page.Add(pLine, 0x13);
    auto* s = page.Add(new CPDShapeAutoBoxedShape, 1);
    s->SetShapeFillID(0x12);
    s->SetShapeStrokeLineID(0x13);
    ASSERT_TRUE(g->AddShapeItem(new PDShapeItem{{0, 0}, s}));
    // After-effect 2 dims; hiding does nothing.
    g->Hide(page.Page());
    EXPECT_FALSE(s->IsHidden());
    g->Dim();
    EXPECT_TRUE(s->IsDimed());
    EXPECT_EQ(s->GetCPDFillFormat(nullptr)->GetPDFillFormatStru().PDFillElement.Color.Color.green, 6);
    g->UnDim(page.Page());
    EXPECT_FALSE(s->IsDimed());
    // Before its first step an animated group is not shown; once over it is.
    EXPECT_FALSE(g->IsVisible());
    g->DisableAnimating();
    EXPECT_TRUE(g->IsVisible());
}

// A step of a group tells its page that it begins, so that the group
// played before it takes its after-effect then: dimmed as the second
// group's step starts, not before, and also when the play started inside
// the page (the first group never played here).
TEST(PDShapeGroup, AStepBeginningDimsTheGroupPlayedBeforeIt)
{
    PDShapePage page;
    CPDAnimationSettings* pDimAfter = Animation(2, 0, 0, {5, 6, 7});
    tagPDAnimationSettings a = pDimAfter->GetPDAnimationSettingsStru();
    a.AnimationOrder = 1;
    pDimAfter->SetPDAnimationSettingsStru(a);
    page.Add(pDimAfter, 0x20);
    CPDAnimationSettings* pSecond = Animation(0);
    a = pSecond->GetPDAnimationSettingsStru();
    a.AnimationOrder = 2;
    pSecond->SetPDAnimationSettingsStru(a);
    page.Add(pSecond, 0x21);
    auto* pFill = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_COLOR;
    pFill->SetPDFillFormatStru(f);
    page.Add(pFill, 0x12);
    page.Add(new CPDStrokeLineFormat, 0x13);
    CPDShapeGroup* g[2];
    CPDShapeAutoBoxedShape* s[2];
    for (int i = 0; i < 2; ++i) {
        s[i] = page.Add(new CPDShapeAutoBoxedShape, DWORD(1 + i));
        s[i]->SetShapeFillID(0x12);
        s[i]->SetShapeStrokeLineID(0x13);
        g[i] = page.Add(new CPDShapeGroup, (5u << 18) | DWORD(1 + i));
        SetIds(*g[i], PD_NO_OBJECT, DWORD(0x20 + i));
        ASSERT_TRUE(g[i]->AddShapeItem(new PDShapeItem{{0, 0}, s[i]}));
    }
    CPDWbPage* pPage = page.Page();
    for (int i = 0; i < pPage->GetObjectTableCount(); ++i)
        if (pPage->GetObjectTableAt(i)->GetObjectTableID() == 5)
            pPage->GetObjectTableAt(i)->SetObjectSet(PD_OBJSET_SHAPEGROUP);
    pPage->InitializeShapeGroup();
    ASSERT_EQ(2u, pPage->GetAnimationShapeGroupList().size());
    ASSERT_EQ(static_cast<IPDPageShapeGroup*>(g[0]), pPage->GetFirstAnimatingShapeGroup());

    PDRenderRecorder renderer;
    HDC gc = 7;
    int view = 0;
    g[0]->Animating(&gc, pPage, &view);
    EXPECT_FALSE(s[0]->IsDimed()) << "dimmed only when the next group starts";
    g[1]->Animating(&gc, pPage, &view);
    EXPECT_TRUE(s[0]->IsDimed());
    EXPECT_FALSE(s[1]->IsDimed());

    // A play started at the second group: the first is brought to its end
    // and dimmed as the second's step begins, as the play from the start.
    pPage->InitializeShapeGroup();
    EXPECT_FALSE(s[0]->IsDimed());
    g[1]->Animating(&gc, pPage, &view);
    EXPECT_TRUE(s[0]->IsDimed());
    EXPECT_EQ(g[0]->GetAnimatingSteps(), g[0]->GetCurAnimatingStep());
}

// A group animating the text box of its shape plays its one step when the
// text box names no object on the page: there is no text to build, and
// nothing is asked of a missing box.
TEST(PDShapeGroup, ATextBoxThatDoesNotResolveStillPlaysItsStep)
{
    struct CountingRenderer : PDRenderRecorder {
        int AnimateShapeGroup(CPDShapeGroup*, uint16_t, PDGraphicContext*, CPDWbPage*, void*) override
        {
            ++n;
            return 0;
        }
        int n = 0;
    } renderer;
    PDShapePage page;
    page.Add(Animation(0), 0x20);
    page.Add(new CPDFillFormat, 0x12);
    page.Add(new CPDStrokeLineFormat, 0x13);
    auto* s = page.Add(new CPDShapeAutoBoxedShape, 1);
    s->SetShapeFillID(0x12);
    s->SetShapeStrokeLineID(0x13);
    PDShape rec = s->GetPDShapeStru();
    rec.TextBox = 0x77;  // no such object
    s->SetPDShapeStru(rec);
    CPDShapeGroup* g = page.Add(new CPDShapeGroup, 0x100);
    SetIds(*g, PD_NO_OBJECT, 0x20);
    ASSERT_TRUE(g->AddShapeItem(new PDShapeItem{{0, 0}, s}));
    ASSERT_TRUE(g->HasTextBoxAnimation());
    ASSERT_EQ(nullptr, g->GetAnimatingTextBox());
    // The moving part of the group is then nothing: the rectangle handed in
    // stays as the caller filled it.
    PDRect part = {1, 2, 3, 4};
    g->GetDisplayBoundRect(&part, 0);
    EXPECT_EQ(part.left, 1);
    EXPECT_EQ(part.bottom, 4);
    EXPECT_EQ(1u, g->GetAnimatingSteps());
    EXPECT_EQ(1u, g->GetAnimatingChildSteps());
    HDC gc = 7;
    int view = 0;
    g->Animating(&gc, page.Page(), &view);
    EXPECT_EQ(1, renderer.n);
    EXPECT_EQ(1u, g->GetCurAnimatingStep());
    EXPECT_TRUE(g->IsAnimatingOver());
}

TEST(PDShapeGroup, NoticesReachThePageAndTheToolTip)
{
    PDShapePage page;
    PageActions actions;
    CPDShapeGroup* g = page.Add(new CPDShapeGroup, 0x100);
    EXPECT_TRUE(g->Notify(1, 0, 0, 0));
    EXPECT_TRUE(g->Notify(20, 0, 1, 1));
    EXPECT_TRUE(g->Notify(5, 0, reinterpret_cast<LPARAM>(L"tip"), 0));
    ASSERT_NE(g->GetToolTip(), nullptr);
    EXPECT_STREQ(g->GetToolTip()->GetTipText(), L"tip");
    EXPECT_TRUE(g->Notify(6, 0, 0, 0));
    EXPECT_FALSE(g->Notify(99, 0, 0, 0));
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"effect 1 0 0", "effect 20 1 1"}));
    CPDShapeGroup orphan;
    EXPECT_FALSE(orphan.Notify(1, 0, 0, 0));

    // The controls' commands go to the module's viewer application, not to
    // the one the document was given.
    PDAppDouble docApp, moduleApp;
    page.Doc().SetApp(&docApp);
    PDGlobal::SetApp(&moduleApp);
    EXPECT_TRUE(g->Notify(6, 0, 0, 0));
    EXPECT_EQ(g->m_pCmdDistach, static_cast<IPDApp*>(&moduleApp));
    PDGlobal::SetApp(nullptr);
    EXPECT_TRUE(g->Notify(6, 0, 0, 0));
    EXPECT_EQ(g->m_pCmdDistach, nullptr);
    page.Doc().SetApp(nullptr);
}

// ---------------------------------------------------------------- tags

// A group whose document has no current page finds its tags on the
// document's first page, which becomes the current position.
TEST(PDTags, FoundOnTheFirstPageWithoutACurrentOne)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetDocID(PD_INFO_DOC_ID);
    pDoc->NewInfoPage();
    ASSERT_EQ(pDoc->GetCurrentPage(), nullptr);
    CPDWbPage* pFirst = pDoc->GetPage(0, 0);
    ASSERT_NE(pFirst, nullptr);
    auto tags = std::make_unique<CPDTags>();
    tags->SetPDDocument(pDoc.get());
    tags->SetObjectID(0x40);
    PDTestPageAdd(pFirst, tags.get());
    CPDShapeGroup g;
    g.SetPDDocument(pDoc.get());
    PDShapeGroup r = g.GetPDShapeGroupStru();
    r.Tags = 0x40;
    g.SetPDShapeGroupStru(r);
    EXPECT_EQ(g.GetTags(), tags.get());
    EXPECT_EQ(pDoc->m_nCurPagePos, 0);
    PDTestPageClear(pFirst);
}

TEST(PDTags, ParametersLieBetweenTheMarkers)
{
    struct Case {
        const wchar_t* value;
        std::vector<std::wstring> params;
    } const kCases[] = {
        {L"%TRVZP_RUN_BGN%ID1%TRVZP_RUN_SPR%%TRVZP_RUN_END%", {L"ID1", L""}},
        {L"%TRVZP_RUN_BGN%A%TRVZP_RUN_SPR%B%TRVZP_RUN_SPR%C%TRVZP_RUN_END%tail", {L"A", L"B", L"C"}},
        {L"%TRVZP_RUN_BGN%no end", {L"no end"}},
        {L"ID1%TRVZP_RUN_SPR%x", {}},
        {L"", {}},
    };
    for (const Case& c : kCases) {
        PDTagValue v;
        EXPECT_TRUE(CPDTag::ParseTagValue(c.value, v));
        EXPECT_EQ(v.aParams, c.params);
    }
    PDTagValue v;
    EXPECT_FALSE(CPDTag::ParseTagValue(nullptr, v));
}

namespace {

// A group with one tag of the name and value; the container's notices as text.
class TagGroup : public CPDShapeGroup {
public:
    bool Notify(unsigned long nNfc, unsigned long, LPARAM l1, LPARAM l2) override
    {
        std::string s = std::to_string(nNfc);
        if (nNfc == 5 || nNfc == 3) {
            const wchar_t* p = reinterpret_cast<const wchar_t*>(l1);
            s += nNfc == 5 && p ? " " + std::string(p, p + wcslen(p)) : "";
        } else if (nNfc == 8 || nNfc == 9 || nNfc == 17 || nNfc == 19 || nNfc == 20) {
            const PDColor* c = reinterpret_cast<const PDColor*>(l1);
            s += c ? " " + std::to_string(c->red) + "," + std::to_string(c->green) + "," + std::to_string(c->blue)
                   : " -";
            s += " " + std::to_string(l2);
        } else {
            s += " " + std::to_string(l1) + " " + std::to_string(l2);
        }
        notices.push_back(s);
        return true;
    }
    std::vector<std::string> notices;
};

struct TagFixture {
    explicit TagFixture(const wchar_t* name, const wchar_t* value)
    {
        page.Add(WideString(name), 0x51);
        page.Add(WideString(value), 0x52);
        pTags = page.Add(new CPDTags, 0x40);
        auto* pTag = new CPDTag;
        pTag->SetPDDocument(&page.Doc());
        pTag->SetPDTagStru({0x51, 0x52});
        pTags->AddTag(pTag);
        pGroup = page.Add(new TagGroup, 0x100);
        SetIds(*pGroup, PD_NO_OBJECT, PD_NO_OBJECT, 0x40);
        EXPECT_EQ(pGroup->GetTags(), pTags);
    }
    PDShapePage page;
    CPDTags* pTags;
    TagGroup* pGroup;
};

// The parameters between the markers, as many as given.
std::wstring Params(std::initializer_list<const wchar_t*> params)
{
    std::wstring s = L"%TRVZP_RUN_BGN%";
    size_t i = 0;
    for (const wchar_t* p : params)
        s += (i++ ? L"%TRVZP_RUN_SPR%" : L"") + std::wstring(p);
    return s + L"%TRVZP_RUN_END%";
}

std::wstring Value(const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    return Params({a, b, c});
}

// A control of the tag name and value and the notices it sent.
struct TagCase {
    const char* name;
    const wchar_t* tag;
    std::wstring value;
    std::vector<std::string> expected;
};

}  // namespace

TEST(PDTags, HighlightIdsOfTheButtons)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* id;
        const wchar_t* hl;
    } const kCases[] = {
        {L"Torva ZP Text Button", L"NEXTTEXT2", L"NEXT"},
        {L"Torva ZP Text Button", L"NEXTTEXT", L"NEXT"},
        {L"Torva ZP Text Button", L"TEXT", nullptr},
        {L"torva zp image button", L"BTN1ICON", L"BTN1"},
        {L"Torva ZP Image Button", L"BTN", nullptr},
        {L"Torva ZP Hyperlink", L"LINK1", nullptr},
    };
    for (const Case& c : kCases) {
        TagFixture f(c.name, Value(c.id, L"x", L"y").c_str());
        const wchar_t* hl = f.pTags->GetIDForHL();
        if (c.hl)
            EXPECT_STREQ(hl, c.hl);
        else
            EXPECT_EQ(hl, nullptr);
    }
    // Another name builds no control; a value without markers gives nulls.
    TagFixture other(L"Something", Value(L"A", L"B", L"C").c_str());
    EXPECT_EQ(other.pTags->GetTagAt(0)->GetTagAction(), nullptr);
    TagFixture bare(L"Torva ZP Checkbox", L"no markers");
    ASSERT_NE(bare.pTags->GetTagAt(0)->GetTagAction(), nullptr);
    uint8_t b = 1;
    EXPECT_FALSE(bare.pTags->SetProperty(nullptr, PD_ZP_OPTION_STATUS, &b));
}

TEST(PDTags, ControlsSendTheirNoticesPerEvent)
{
    const TagCase kCases[] = {
        {"image button", L"Torva ZP Image Button", Value(L"B1ICON", L"Tip", L"go"),
         {"7 0 0", "5 Tip", "4 1 0", "7 1 0", "6 0 0", "6 0 0", "3"}},
        {"text button", L"Torva ZP Text Button", Value(L"NEXTTEXT", L"255", L"65280"),
         {"8 255,0,0 0", "4 1 0", "8 - 0", "3"}},
        {"hyperlink", L"Torva ZP Hyperlink", Params({L"L1", L"http://x"}),
         {"9 0,0,255 0", "5 http://x", "4 1 0", "9 - 0", "6 0 0", "9 128,0,128 1", "6 0 0", "3"}},
        {"check box", L"Torva ZP Checkbox", Value(L"C1", L"checked", L""), {"16 0 0", "3"}},
    };
    for (const TagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TagFixture f(c.tag, c.value.c_str());
        CPDTags* t = f.pTags;
        t->OnEvent(PD_ZP_EVENT_ENTER, 0, 0);
        t->OnEvent(PD_ZP_EVENT_MOVE, 0, 0);
        t->OnEvent(PD_ZP_EVENT_LEAVE, 0, 0);
        EXPECT_TRUE(t->GetTagAt(0)->OnEvent(PD_ZP_EVENT_CLICK, 0, 0));
        EXPECT_EQ(f.pGroup->notices, c.expected);
    }
}

TEST(PDTags, PropertiesByControlId)
{
    TagFixture f(L"Torva ZP Hyperlink", Params({L"L1", L"http://u"}).c_str());
    // No tool tip of its own: the URL serves.
    f.pTags->OnEvent(PD_ZP_EVENT_ENTER, 0, 1);
    EXPECT_EQ(f.pGroup->notices.back(), "5 http://u");
    void* pURL = nullptr;
    EXPECT_TRUE(f.pTags->GetProperty(L"l1", PD_ZP_OPTION_URL, &pURL));
    EXPECT_STREQ(static_cast<const wchar_t*>(pURL), L"http://u");
    EXPECT_FALSE(f.pTags->GetProperty(L"L2", PD_ZP_OPTION_URL, &pURL));
    EXPECT_FALSE(f.pTags->GetProperty(nullptr, PD_ZP_OPTION_URL, &pURL));
    EXPECT_FALSE(f.pTags->GetProperty(L"L1", PD_ZP_OPTION_CHECK, &pURL));
    f.pGroup->notices.clear();
    uint8_t b = 0;
    EXPECT_TRUE(f.pGroup->ZpSetProperty(L"L1", PD_ZP_OPTION_VISIBLE, &b));
    EXPECT_TRUE(f.pGroup->ZpSetProperty(L"L1", PD_ZP_OPTION_VISIBLE, &b));
    // Status also goes without an id; the mouse is over the control.
    EXPECT_TRUE(f.pGroup->ZpSetProperty(nullptr, PD_ZP_OPTION_STATUS, &b));
    EXPECT_FALSE(f.pGroup->ZpSetProperty(nullptr, PD_ZP_OPTION_VISIBLE, &b));
    EXPECT_EQ(f.pGroup->notices, (std::vector<std::string>{"2 0 16", "1 0 0"}));

    TagFixture box(L"Torva ZP Checkbox", Value(L"C1", L"", L"").c_str());
    b = 0;
    EXPECT_TRUE(box.pTags->SetProperty(L"C1", PD_ZP_OPTION_STATUS, &b));
    b = 1;
    EXPECT_TRUE(box.pTags->SetProperty(L"C1", PD_ZP_OPTION_CHECK, &b));
    uint8_t nChecked = 0;
    EXPECT_TRUE(box.pTags->GetProperty(L"C1", PD_ZP_OPTION_CHECK, reinterpret_cast<void**>(&nChecked)));
    EXPECT_EQ(nChecked, 1);
    EXPECT_EQ(box.pGroup->notices, (std::vector<std::string>{"20 0,102,206 1", "1 0 0", "16 1 0"}));
}

// A parameter given empty is given: it is used as the empty text it is,
// where a missing one leaves the control without it.
TEST(PDTags, AnEmptyParameterIsAGivenOne)
{
    const TagCase kCases[] = {
        {"empty tool tip", L"Torva ZP Hyperlink", Value(L"L1", L"http://u", L""), {"9 0,0,255 0", "5 ", "1 0 0"}},
        {"no tool tip", L"Torva ZP Hyperlink", Params({L"L1", L"http://u"}),
         {"9 0,0,255 0", "5 http://u", "1 0 0"}},
        {"empty over colour and parameter", L"Torva ZP Text Button", Value(L"T1", L"", L""),
         {"8 0,0,0 0", "9 0,0,0 1", "1 0 0"}},
        {"no over colour or parameter", L"Torva ZP Text Button", Params({L"T1"}), {"9 - 0", "1 0 0"}},
    };
    for (const TagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TagFixture f(c.tag, c.value.c_str());
        f.pTags->OnEvent(PD_ZP_EVENT_ENTER, 0, 0);
        uint8_t b = 0;
        EXPECT_TRUE(f.pTags->SetProperty(nullptr, PD_ZP_OPTION_STATUS, &b));
        EXPECT_EQ(f.pGroup->notices, c.expected);
    }
    // An empty control id is an id; a control given none answers no one.
    TagFixture empty(L"Torva ZP Hyperlink", Params({L"", L"http://u"}).c_str());
    void* pURL = nullptr;
    EXPECT_TRUE(empty.pTags->GetProperty(L"", PD_ZP_OPTION_URL, &pURL));
    EXPECT_STREQ(static_cast<const wchar_t*>(pURL), L"http://u");
    TagFixture none(L"Torva ZP Hyperlink", L"no markers");
    EXPECT_FALSE(none.pTags->GetProperty(L"", PD_ZP_OPTION_URL, &pURL));
}

TEST(PDTags, TagsRecordReadsAndRewritesIdentically)
{
    PDShapePage page;
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), PDShapeGolden().at("tags"), PD_POLICY_CURRENT));
    auto* t = dynamic_cast<CPDTags*>(p.get());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetTagCount(), 2u);
    EXPECT_EQ(t->GetTagAt(1)->GetPDTagStru().TagValueID, 0x54u);
    EXPECT_EQ(t->GetSerializeSize(), 4u + 16);
    EXPECT_EQ(PDTestWriteObject(*t, PD_POLICY_CURRENT), PDShapeGolden().at("tags"));
    EXPECT_TRUE(PDTestWriteObject(*t, PD_POLICY_EARLY).empty());
    // A count beyond the tags that follow fails.
    Bytes b = PDShapeGolden().at("tags");
    b[8] = 9;
    std::unique_ptr<CPDIDObject> pBad(PDTestReadObject(page.Doc(), b, PD_POLICY_CURRENT));
    EXPECT_EQ(pBad, nullptr);
}
