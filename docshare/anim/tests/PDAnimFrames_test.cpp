// A timeline's frames on a private Xvfb through the drawing engine's real
// copies: the working background keeps the static groups and leaves the
// animated one out; a frame blends the animated group by its opacity over
// what lies below it, draws the group above it again, and reaches the
// window only under the dirty rectangle.
#include "docshare/model/tests/PDPageShapesFixture.h"

#include "docshare/anim/PDTimeLine.h"

namespace {

// The application of the page view, preparing its memory contexts in twips
// as the view does.
class PDFramesApp : public PDViewAppDouble {
public:
    PDFramesApp() : PDViewAppDouble(kW, kH) {}
    void PrepareGC(void*, HDC* h) override { SetMapMode(*h, 8); }
};

// The timeline's own frames with a timer that is never due.
class PDFramesDisplay : public IPDAnimDisplay {
public:
    uint32_t CreateTimer(void*, uint32_t nIDEvent, uint32_t, void*) override { return nIDEvent; }
    uint32_t DeleteTimer(void*, uint32_t) override { return 1; }
};

// (below x (1024 - k) + drawing x k) / 1024 per channel, k = a x 1024 + 0.5.
uint8_t Blend(uint8_t below, uint8_t drawing, float a)
{
    const int k = static_cast<int>(a * 1024 + 0.5f);
    return static_cast<uint8_t>((below * (1024 - k) + drawing * k) / 1024);
}

class PDAnimFramesTest : public PDPageShapesTest {
protected:
    void SetUp() override
    {
        PDPageShapesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pFixtureApp = &m_framesApp;
        m_doc.SetApp(&m_framesApp);
        PDGlobal::SetApp(&m_framesApp);
        if (!m_doc.GetWbView())
            m_doc.AddView(&m_view);
        Fill(m_win, 0, 0, kW, kH, 0xFFFFFF);
    }
    void TearDown() override
    {
        m_doc.RemoveView(&m_view);
        PDGlobal::SetApp(nullptr);
        PDPageShapesTest::TearDown();
    }
    uint32_t WindowAt(int x, int y) { return Pixels(m_win, x, y, 1, 1).at(0); }

    PDFramesApp m_framesApp;
    PDFramesDisplay m_display;
};

}  // namespace

TEST_F(PDAnimFramesTest, AFrameBlendsTheAnimatedGroupUnderItsDirtyRectangle)
{
    // Grey page background; blue (static) at pixels 20..119; red (animated)
    // at 80..179; green above both at 150..209.
    GroupOf(BoxedShape({4800, 3600}, FillFormat({128, 128, 128}), PD_NO_OBJECT), {0, 0}, {4800, 3600}, 0, Slider_BK);
    Group({300, 300}, {1500, 1500}, FillFormat({0, 0, 255}), PD_NO_OBJECT, 1);
    CPDShapeGroup* pRed = Group({1200, 1200}, {1500, 1500}, FillFormat({255, 0, 0}), PD_NO_OBJECT, 2);
    Group({2250, 2250}, {900, 900}, FillFormat({0, 255, 0}), PD_NO_OBJECT, 3);
    m_page->InitializeShapeGroupXP();
    ASSERT_EQ(4u, m_page->GetShapeGroupList().size());

    CPDTimeLine t(m_page);
    t.SetAnimDisplay(&m_display);
    t.InitializeDrawingObjects(m_page->GetShapeGroupList());
    // The real background as the page draws it.
    Pixmap pxReal = 0;
    HDC hdc = MemoryContext(kW, kH, &pxReal);
    SetMapMode(hdc, 8);
    m_page->DrawRealBackground(&hdc, 1);
    EXPECT_EQ(1u, m_page->GetIndexOfAnimSG());
    const uint32_t hReal = uint32_t(pxReal);
    t.SetRealBackgroundBitmap(hReal);
    const uint32_t hWorking = CloneBitmap(&hdc, hReal);
    ASSERT_NE(0u, hWorking);
    t.SetBackgroundBitmap(hWorking, 0);
    EXPECT_TRUE(t.IsAnimationPrepared());

    PDAnimObject red = {static_cast<CPDIDObject*>(pRed), PD_ANIM_WHOLE_GROUP, -1, -1, -1};
    t.AddOneAnimObject(&red);
    pRed->ResetOpacity(0.5f, nullptr);
    pRed->SetAnimStatus(PD_ANIM_STATUS_OPACITY, 1, nullptr);
    t.RebuildWorkingBackground();

    // The working background: everything but the animated group.
    const tagPDRect rcRed = {1200, 1200, 2700, 2700};
    t.AddOneDirtyRect(&rcRed);
    t.UpdateScreenFromBackground();
    EXPECT_EQ(Pixel(128, 128, 128), WindowAt(130, 130)) << "red is not in the working background";
    EXPECT_EQ(Pixel(0, 0, 255), WindowAt(100, 100));
    EXPECT_EQ(Pixel(0, 255, 0), WindowAt(170, 170)) << "green, above it, is";

    Fill(m_win, 0, 0, kW, kH, 0xFFFFFF);
    t.Animate();
    EXPECT_EQ(0, t.GetDirtyRectCount());
    EXPECT_EQ(Pixel(Blend(128, 255, 0.5f), Blend(128, 0, 0.5f), Blend(128, 0, 0.5f)), WindowAt(130, 130))
        << "red half over grey";
    EXPECT_EQ(Pixel(Blend(0, 255, 0.5f), 0, Blend(255, 0, 0.5f)), WindowAt(100, 100)) << "red half over blue";
    EXPECT_EQ(Pixel(0, 255, 0), WindowAt(170, 170)) << "green drawn again above the animated group";
    EXPECT_EQ(Pixel(255, 255, 255), WindowAt(40, 40)) << "the window changes only under the dirty rectangle";
    EXPECT_EQ(Pixel(255, 255, 255), WindowAt(300, 220));

    t.RemoveOneAnimObject(&red);
    t.FinishAnimation();
    DeleteGCObject(hWorking);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, pxReal);
}
