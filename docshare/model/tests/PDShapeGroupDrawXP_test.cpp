// Shape groups and pages drawn for the frames of a slide animation on a
// private Xvfb: a group's opacity blended over white by the blend formula,
// a reveal mask showing half of it, a skewed group over its key-coloured
// skewed bound, the parts a target claims left out of the static drawing;
// the page's real background, its static drawing and the trigger under the
// mouse.
#include "docshare/model/tests/PDPageShapesFixture.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

class PDShapeGroupDrawXPTest : public PDPageShapesTest {
protected:
    void SetUp() override
    {
        PDPageShapesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_hdc = MemoryContext(kW, kH, &m_px);
        // Logical twips, as the view prepares its contexts.
        SetMapMode(m_hdc, 8);
        Fill(m_px, 0, 0, kW, kH, kWhite);
    }
    void TearDown() override
    {
        if (m_hdc)
            DeleteDC(m_hdc);
        if (m_px)
            XFreePixmap(m_dpy, m_px);
        PDPageShapesTest::TearDown();
    }
    // Blue 1500 x 1500 twips at (300, 300): pixels 20 to 119.
    CPDShapeGroup* BlueSquare(uint16_t z = 1, DWORD dwText = PD_NO_OBJECT)
    {
        return Group({300, 300}, {1500, 1500}, FillFormat({0, 0, 255}), dwText, z);
    }

    Pixmap m_px = 0;
    HDC m_hdc = 0;
};

}  // namespace

TEST_F(PDShapeGroupDrawXPTest, OpacityBlendsTheGroupOverWhatIsBelow)
{
    CPDShapeGroup* g = BlueSquare();
    struct Case {
        float fOpacity;
        uint32_t nInside;
    } const kCases[] = {
        // k = opacity x 1024 + 0.5 truncated; (255 (1024 - k) + 0 k) / 1024.
        {0.5f, Pixel(127, 127, 255)},
        {0.25f, Pixel(191, 191, 255)},
        {0.75f, Pixel(63, 63, 255)},
        {1.0f, Pixel(0, 0, 255)},
        {0.0f, Pixel(255, 255, 255)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fOpacity);
        Fill(m_px, 0, 0, kW, kH, kWhite);
        g->ResetOpacity(c.fOpacity, nullptr);
        g->SetAnimStatus(PD_ANIM_STATUS_OPACITY, 1, nullptr);
        g->DrawXP(&m_hdc, 0, 0, nullptr, m_page);
        EXPECT_EQ(nullptr, m_renderer.page) << "the blended target draws without a page";
        EXPECT_EQ(c.nInside, At(m_px, 25, 25));
        EXPECT_EQ(c.nInside, At(m_px, 119, 119));
        EXPECT_EQ(Pixel(255, 255, 255), At(m_px, 121, 121));
        EXPECT_EQ(Pixel(255, 255, 255), At(m_px, 5, 5));
    }
    // Shown whole, the group is drawn as it is without its animation.
    Fill(m_px, 0, 0, kW, kH, kWhite);
    g->ResetOpacity(0.5f, nullptr);
    g->DrawXP(&m_hdc, 1, 0, nullptr, m_page);
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, 25, 25));
    // A crude drawing leaves the compositing out.
    Fill(m_px, 0, 0, kW, kH, kWhite);
    g->DrawXP(&m_hdc, 0, 1, nullptr, m_page);
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, 25, 25));
}

TEST_F(PDShapeGroupDrawXPTest, ARevealMaskShowsWhatItUncovers)
{
    CPDShapeGroup* g = BlueSquare();
    g->InitializeDrawingMask(&m_hdc, 1, nullptr);
    PDDrawingMask m = g->GetDrawingMask(nullptr);
    ASSERT_NE(nullptr, m.pMaskBits);
    // The mask covers the drawing rectangle (the square and its outline).
    PDRect rcMask = g->GetCurDrawingRectWithOrgRotation(nullptr);
    PDRectLPtoDP(&m_hdc, &rcMask);
    ASSERT_EQ(rcMask.right - rcMask.left, m.nMaskWidth);
    ASSERT_EQ(rcMask.bottom - rcMask.top, m.nMaskHeight);
    ASSERT_GE(m.nMaskWidth, 100);
    const int nHalf = rcMask.left + m.nMaskWidth / 2;
    // The left half revealed: bits set in columns 0 to w/2 - 1.
    const size_t nStride = size_t((m.nMaskWidth + 15) / 16) * 2;
    std::fill(m.pMaskBits, m.pMaskBits + nStride * m.nMaskHeight, 0);
    for (int y = 0; y < m.nMaskHeight; ++y)
        for (int x = 0; x < m.nMaskWidth / 2; ++x)
            m.pMaskBits[y * nStride + x / 8] |= uint8_t(0x80 >> (x % 8));
    g->SetAnimStatus(PD_ANIM_STATUS_MASK, 1, nullptr);
    Fill(m_px, 0, 0, kW, kH, 0x00FF00);
    g->DrawXP(&m_hdc, 0, 0, nullptr, m_page);
    EXPECT_EQ(nullptr, m_renderer.page) << "the masked target draws without a page";
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, 22, 60));
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, nHalf - 2, 60));
    EXPECT_EQ(Pixel(0, 255, 0), At(m_px, nHalf + 2, 60)) << "the background back under the cover";
    EXPECT_EQ(Pixel(0, 255, 0), At(m_px, 117, 110));

    // Drawn smaller than its mask by more than 2 pixels, the mask is zoomed
    // to it: still half. The shape draws at its live place, narrowed about
    // its centre.
    g->ResetSize(750, 1500, nullptr);
    Fill(m_px, 0, 0, kW, kH, 0x00FF00);
    g->DrawXP(&m_hdc, 0, 0, nullptr, m_page);
    PDRect r = g->GetCurDrawingRectWithOrgRotation(nullptr);
    PDRectLPtoDP(&m_hdc, &r);
    const int nMid = (r.left + r.right) / 2;
    const CPDShape* pShape = g->GetShapeItemAt(0)->pShape;
    PDRect rcShape = {pShape->GetShapePosition().x, pShape->GetShapePosition().y,
                      pShape->GetShapePosition().x + pShape->GetShapeSize().width, 0};
    PDRectLPtoDP(&m_hdc, &rcShape);
    EXPECT_EQ(45, rcShape.left) << "(1500 - 750) / 2 twips further right";
    EXPECT_EQ(Pixel(0, 255, 0), At(m_px, rcShape.left - 2, 60));
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, rcShape.left + 2, 60));
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, nMid - 2, 60));
    EXPECT_EQ(Pixel(0, 255, 0), At(m_px, nMid + 2, 60));
    g->UninitializeDrawingMask(nullptr);
}

// The size a mask must cover comes from the target's logical size, not
// from its rounded device edges: a mask 2 pixels narrower than that is
// used as it stands, not stretched.
TEST_F(PDShapeGroupDrawXPTest, AMaskCoversTheLogicalSizeOfItsTarget)
{
    CPDShapeGroup* g = Group({307, 300}, {1493, 1500}, FillFormat({0, 0, 255}), PD_NO_OBJECT, 1);
    PDRect r = g->GetCurDrawingRectWithOrgRotation(nullptr);
    const int nLogical = int(SIGNEDTWIPToX(r.right - r.left, HDC(0)));
    PDRectLPtoDP(&m_hdc, &r);
    ASSERT_EQ(r.right - r.left, nLogical + 1) << "the edges round the other way";
    const uint16_t w = uint16_t(nLogical - 2), h = uint16_t(r.bottom - r.top);
    PDDrawingMask m = {w, h, PD_MASK_FLAG_REVEAL, static_cast<unsigned char*>(PDAllocMem(PDDrawingMaskBytes(w, h)))};
    ASSERT_NE(nullptr, m.pMaskBits);
    // The left half revealed.
    const size_t nStride = size_t((w + 15) / 16) * 2;
    std::fill(m.pMaskBits, m.pMaskBits + PDDrawingMaskBytes(w, h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            m.pMaskBits[y * nStride + x / 8] |= uint8_t(0x80 >> (x % 8));
    g->SetDrawingMask(m, nullptr);
    g->SetAnimStatus(PD_ANIM_STATUS_MASK, 1, nullptr);
    Fill(m_px, 0, 0, kW, kH, 0x00FF00);
    g->DrawXP(&m_hdc, 0, 0, nullptr, m_page);
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, r.left + w / 2 - 2, 60));
    EXPECT_EQ(Pixel(0, 255, 0), At(m_px, r.left + w / 2 + 1, 60)) << "a stretched mask reveals more";
    g->UninitializeDrawingMask(nullptr);
}

TEST_F(PDShapeGroupDrawXPTest, ASkewedGroupShowsItsKeyColouredBound)
{
    CPDShapeGroup* g = BlueSquare();
    g->ResetSkew(200, 0, nullptr);
    g->SetAnimStatus(PD_ANIM_STATUS_SKEW, 1, nullptr);
    g->DrawXP(&m_hdc, 0, 0, nullptr, m_page);
    EXPECT_EQ(nullptr, m_renderer.page) << "the skewed target draws without a page";
    PDRect d = g->GetCurDrawingRectXP(nullptr, 1);
    PDRectLPtoDP(&m_hdc, &d);
    PDRect u = g->GetCurDrawingRectXP(nullptr, 0);
    PDRectLPtoDP(&m_hdc, &u);
    // Skewed by 20 degrees, the bound reaches tan(20) x its height further.
    EXPECT_NEAR((d.right - d.left) - (u.right - u.left), std::tan(20 * M_PI / 180) * (u.bottom - u.top), 3);
    const uint32_t nKey = Pixel(250, 255, 250);
    size_t nKeyed = 0;
    const int w = d.right - d.left + 1, h = d.bottom - d.top + 1;
    const std::vector<uint32_t> area = Pixels(m_px, d.left, d.top, w, h);
    for (int y = d.top; y <= d.bottom; ++y)
        for (int x = d.left; x <= d.right; ++x) {
            const bool bTarget = x >= 20 && x < 120 && y >= 20 && y < 120;
            const uint32_t px = area[size_t(y - d.top) * w + size_t(x - d.left)];
            if (bTarget) {
                ASSERT_EQ(Pixel(0, 0, 255), px) << x << ", " << y;
            } else {
                ASSERT_EQ(nKey, px) << x << ", " << y;
                ++nKeyed;
            }
        }
    EXPECT_GT(nKeyed, 0u);
    EXPECT_EQ(kWhite, At(m_px, d.right + 1, d.top)) << "one pixel wider, no more";
    EXPECT_EQ(kWhite, At(m_px, d.left, d.bottom + 1));
}

// What a running animation claims is left out of the static drawing: a
// target of the shapes keeps the text, a whole-group target leaves
// nothing; a target draws only what it selects.
TEST_F(PDShapeGroupDrawXPTest, StaticDrawingLeavesOutWhatAnimates)
{
    CPDShapeGroup* g = BlueSquare(1, TextBox({{L"abc", {600, 600}}}, {255, 0, 0}));
    PDAnimObject shapes = {static_cast<CPDIDObject*>(g), PD_ANIM_SHAPES_ONLY, -1, -1, -1};
    PDAnimObject text = {static_cast<CPDIDObject*>(g), PD_ANIM_TEXT_ONLY, -1, -1, -1};
    PDAnimObject whole = {static_cast<CPDIDObject*>(g), PD_ANIM_WHOLE_GROUP, -1, -1, -1};
    struct Case {
        const char* name;
        std::vector<PDAnimObject*> list;
        uint32_t nShape, nText;
    } const kCases[] = {
        {"shapes animate", {&shapes}, kWhite, Pixel(255, 0, 0)},
        {"text animates", {&text}, Pixel(0, 0, 255), Pixel(0, 0, 255)},
        {"whole group animates", {&whole}, kWhite, kWhite},
        {"nothing", {}, Pixel(0, 0, 255), Pixel(255, 0, 0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fill(m_px, 0, 0, kW, kH, kWhite);
        g->DrawXP(&m_hdc, 0, nullptr, c.list, m_page);
        EXPECT_EQ(c.nShape, At(m_px, 25, 25));
        EXPECT_EQ(c.nText, At(m_px, 42, 42));
    }
    Fill(m_px, 0, 0, kW, kH, kWhite);
    g->DrawXP(&m_hdc, 0, 0, &text, m_page);
    EXPECT_EQ(kWhite, At(m_px, 25, 25)) << "the text target draws no shape";
    EXPECT_EQ(Pixel(255, 0, 0), At(m_px, 42, 42));
    Fill(m_px, 0, 0, kW, kH, kWhite);
    g->DrawXP(&m_hdc, 0, 0, &shapes, m_page);
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, 42, 42)) << "the shape target draws no text";
    Fill(m_px, 0, 0, kW, kH, kWhite);
    m_page->Draw(&m_hdc);
    EXPECT_EQ(Pixel(255, 0, 0), At(m_px, 42, 42)) << "the group draws all again afterwards";
}

TEST_F(PDShapeGroupDrawXPTest, RealBackgroundOfBackgroundAndMasterGroups)
{
    GroupOf(BoxedShape({900, 900}, FillFormat({255, 0, 0}), PD_NO_OBJECT), {0, 0}, {900, 900}, 1, Slider_BK);
    GroupOf(BoxedShape({900, 900}, FillFormat({0, 255, 0}), PD_NO_OBJECT), {1500, 0}, {900, 900}, 2, Slider_Master);
    GroupOf(BoxedShape({900, 900}, FillFormat({0, 0, 255}), PD_NO_OBJECT), {3000, 0}, {900, 900}, 3, Slider_Shape);
    m_page->InitializeShapeGroupXP();
    ASSERT_EQ(3u, m_page->GetShapeGroupList().size());
    EXPECT_EQ(1u, m_page->GetIndexOfAnimSG()) << "before any background is drawn";
    m_page->DrawRealBackground(&m_hdc, 1);
    EXPECT_EQ(2u, m_page->GetIndexOfAnimSG());
    EXPECT_EQ(Pixel(255, 0, 0), At(m_px, 10, 10));
    EXPECT_EQ(Pixel(0, 255, 0), At(m_px, 110, 10));
    EXPECT_EQ(kWhite, At(m_px, 210, 10));

    Fill(m_px, 0, 0, kW, kH, kWhite);
    m_page->DrawRealBackground(&m_hdc, 0);
    EXPECT_EQ(1u, m_page->GetIndexOfAnimSG());
    EXPECT_EQ(Pixel(255, 0, 0), At(m_px, 10, 10));
    EXPECT_EQ(kWhite, At(m_px, 110, 10));

    // Every group shown by the static drawing.
    Fill(m_px, 0, 0, kW, kH, kWhite);
    m_page->DrawXP(&m_hdc, 1, 0, m_page);
    EXPECT_EQ(Pixel(0, 0, 255), At(m_px, 210, 10));
}

TEST_F(PDShapeGroupDrawXPTest, TheTopMostShownGroupUnderTheMouse)
{
    CPDShapeGroup* pLow = BlueSquare(1);
    CPDShapeGroup* pHigh = Group({1200, 1200}, {900, 900}, FillFormat({0, 255, 0}), PD_NO_OBJECT, 2);
    m_page->InitializeShapeGroupXP();
    EXPECT_EQ(pHigh, m_page->GetShapeGroupFromMousePosForXP({1500, 1500}));
    EXPECT_EQ(pLow, m_page->GetShapeGroupFromMousePosForXP({400, 400}));
    EXPECT_EQ(pHigh, m_page->GetShapeGroupFromMousePosForXP({2100, 2100})) << "bounds included";
    EXPECT_EQ(nullptr, m_page->GetShapeGroupFromMousePosForXP({4000, 400}));
    pHigh->SetVisibility(0, nullptr);
    EXPECT_EQ(pLow, m_page->GetShapeGroupFromMousePosForXP({1500, 1500})) << "a hidden group is passed over";
}

// A paragraph that animates is left out of the static drawing and is all a
// target of it draws; the other paragraphs stay with the static drawing.
TEST_F(PDShapeGroupDrawXPTest, AnAnimatedParagraphIsDrawnApart)
{
    CPDShapeGroup* g = BlueSquare(1, TextBox({{L"abc", {600, 600}}, {L"def", {600, 1200}}, {L"ghi", {600, 1950}}},
                                             {255, 0, 0}));
    PDAnimObject second = {static_cast<CPDIDObject*>(g), 1, -1, -1, -1};
    const uint32_t kRed = Pixel(255, 0, 0), kBlue = Pixel(0, 0, 255);
    g->DrawXP(&m_hdc, 0, nullptr, std::vector<PDAnimObject*>{&second}, m_page);
    EXPECT_EQ(kBlue, At(m_px, 25, 25));
    EXPECT_EQ(kRed, At(m_px, 42, 42));
    EXPECT_EQ(kBlue, At(m_px, 42, 82)) << "the animated paragraph is left out";
    EXPECT_EQ(kRed, At(m_px, 42, 132));

    Fill(m_px, 0, 0, kW, kH, kWhite);
    g->DrawXP(&m_hdc, 0, 0, &second, m_page);
    EXPECT_EQ(kWhite, At(m_px, 25, 25));
    EXPECT_EQ(kWhite, At(m_px, 42, 42));
    EXPECT_EQ(kRed, At(m_px, 42, 82));
    EXPECT_EQ(kWhite, At(m_px, 42, 132));
}

namespace {

// Records the pictures the renderer is asked to draw.
class PictureRenderer : public FillingRenderer {
public:
    int RenderPDShapePicture(void*, CPDShapePicture* pPicture, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                             CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument*, CPDWbPage* pPage,
                             float fScale, int32_t nRotation, PDPoint* pCentre, unsigned char, unsigned char) override
    {
        calls.push_back({pPicture, pos, size, pFill || pLine || pShadow, pPage, fScale, nRotation,
                         pCentre ? *pCentre : PDPoint{-1, -1}});
        return 1;
    }
    struct Call {
        CPDShapePicture* pPicture;
        PDPoint pos;
        PDSize size;
        bool bFormats;
        CPDWbPage* pPage;
        float fScale;
        int32_t nRotation;
        PDPoint centre;
    };
    std::vector<Call> calls;
};

}  // namespace

// An imported document's picture bullet alone is drawn at the paragraph's
// bound, in the picture's size and turn, about the centre of the text's
// shape; drawn with its paragraph, the picture object draws itself.
TEST_F(PDShapeGroupDrawXPTest, PictureBulletsOfImportedDocuments)
{
    PictureRenderer renderer;
    auto* pPicture = new CPDShapePicture;
    pPicture->SetShapeSize({300, 240});
    PDShape rec = pPicture->GetPDShapeStru();
    rec.Rotation = 450;
    pPicture->SetPDShapeStru(rec);
    const DWORD dwPicture = Add(pPicture);
    const DWORD dwBox = TextBox({{L"abc", {600, 600}}}, {255, 0, 0});
    CPDShapeGroup* g = BlueSquare(2, dwBox);
    auto* pBox = dynamic_cast<CPDTextBox*>(m_page->GetObjectByID(dwBox));
    ASSERT_NE(nullptr, pBox);
    g->Draw(&m_hdc, m_page);
    CPDParagraph* pParagraph = pBox->GetBoundParagraph(0);
    ASSERT_NE(nullptr, pParagraph);
    pParagraph->PDParagraphStru().ParagraphFormat.BulletFormat.Picture = dwPicture;
    pParagraph->PDParagraphStru().BoundPosition = {450, 600};

    auto* pHeader = new CPDDocumentHeader;
    pHeader->SetOriginalDocVersion(100);
    m_doc.SetPDDocumentHeader(pHeader);
    renderer.calls.clear();
    g->Draw(&m_hdc, m_page);
    EXPECT_TRUE(renderer.calls.empty() || renderer.calls[0].pos.x != 450) << "not at the paragraph's bound";
    renderer.calls.clear();
    pParagraph->DrawPictureBullet(&m_hdc, 0, nullptr, m_page);
    ASSERT_EQ(1u, renderer.calls.size());
    const PictureRenderer::Call& c = renderer.calls[0];
    EXPECT_EQ(pPicture, c.pPicture);
    EXPECT_EQ(std::vector<int>({450, 600, 300, 240}), std::vector<int>({c.pos.x, c.pos.y, c.size.width, c.size.height}));
    EXPECT_FALSE(c.bFormats);
    EXPECT_EQ(m_page, c.pPage);
    EXPECT_EQ(0.0f, c.fScale);
    EXPECT_EQ(450, c.nRotation);
    const PDPoint centre = g->GetShapeItemAt(0)->pShape->GetShapeCentroid();
    EXPECT_EQ(std::vector<int>({centre.x, centre.y}), std::vector<int>({c.centre.x, c.centre.y}));

    // Without a picture there is nothing to draw; older documents draw the
    // picture object themselves.
    renderer.calls.clear();
    pParagraph->PDParagraphStru().ParagraphFormat.BulletFormat.Picture = 0xFFFFFFFF;
    pParagraph->DrawPictureBullet(&m_hdc, 0, nullptr, m_page);
    EXPECT_TRUE(renderer.calls.empty());
    pHeader->SetOriginalDocVersion(99);
    pParagraph->PDParagraphStru().ParagraphFormat.BulletFormat.Picture = dwPicture;
    pParagraph->DrawPictureBullet(&m_hdc, 0, nullptr, m_page);
    EXPECT_TRUE(renderer.calls.empty() || renderer.calls[0].pos.x != 450) << "not at the paragraph's bound";

    // There the bullet is a bitmap object (type 3) that draws itself, found
    // on the current page when no page is given; no other type is drawn.
    auto* pBlit = new CPDBitmapBlt;
    tagBitmapBlt blt = {};
    blt.Size = {10, 10};
    blt.Rop3 = 0xCC;
    blt.Bitmap = PD_NO_OBJECT;
    blt.Brush = PD_NO_OBJECT;
    pBlit->SetPDBitmapBltStru(blt);
    pParagraph->PDParagraphStru().ParagraphFormat.BulletFormat.Picture = Add(pBlit);
    for (CPDWbPage* pPage : {m_page, static_cast<CPDWbPage*>(nullptr)}) {
        SCOPED_TRACE(pPage ? "page" : "no page");
        PDTestDrawCalls().clear();
        pParagraph->DrawPictureBullet(&m_hdc, 0, nullptr, pPage);
        ASSERT_EQ(1u, PDTestDrawCalls().size());
        EXPECT_EQ("DrawBitmap", PDTestDrawCalls()[0].name);
        EXPECT_EQ(10, PDTestDrawCalls()[0].size.width);
    }
    PDTestDrawCalls().clear();
    renderer.calls.clear();
    pParagraph->PDParagraphStru().ParagraphFormat.BulletFormat.Picture = dwPicture;
    pParagraph->DrawPictureBullet(&m_hdc, 0, nullptr, nullptr);
    EXPECT_TRUE(PDTestDrawCalls().empty());
    EXPECT_TRUE(renderer.calls.empty()) << "the picture shape is not of type 3";
}

namespace {

// Shapes draw for the frames where their own fields say: the live place
// after a move, nothing while hidden, the original place when crude.
// The view origin each general shape's tables were drawn at.
std::vector<POINT>& TablesOrigins()
{
    static std::vector<POINT> s;
    return s;
}

void RecordTablesOrigin(PDGraphicContext* pGC, IPDPageContext*, CPDObjectTable* const*, size_t, double, double)
{
    const CGraphicContext* p = DvGetGraphicContext(*pGC);
    TablesOrigins().push_back({p->m_nViewX, p->m_nViewY});
}

// A general shape drawn from its first place takes that place off, scaled by
// how its size changed; a first size of 0 gives no scale, and the shape is
// drawn where it is told, as one drawn without its first place.
TEST_F(PDShapeGroupDrawXPTest, AGeneralShapeWithoutAFirstSizeIsDrawnWhereItIsTold)
{
    CPDShapeGeneral shape;
    shape.SetPDDocument(&m_doc);
    shape.SetShapeSize({1500, 1500});
    shape.SaveProperties();
    shape.SetOrgPosition({300, 300});
    PDTestPresentation().pfTablesDrawer = &RecordTablesOrigin;
    TablesOrigins().clear();
    for (const PDSize org : {PDSize{1500, 1500}, PDSize{0, 0}}) {
        PDShape r = shape.GetPDShapeStru();
        r.Flag |= PD_SHAPE_FLAG_ORG_OFFSET;
        shape.SetPDShapeStru(r);
        shape.SetOrgSize(org);
        shape.Draw(&m_hdc, {1800, 1800}, m_page);
    }
    PDShape r = shape.GetPDShapeStru();
    r.Flag &= uint8_t(~PD_SHAPE_FLAG_ORG_OFFSET);
    shape.SetPDShapeStru(r);
    shape.Draw(&m_hdc, {1800, 1800}, m_page);
    PDTestPresentation().pfTablesDrawer = nullptr;
    const std::vector<POINT>& at = TablesOrigins();
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NE(at[0].x, at[2].x) << "the first place is taken off";
    EXPECT_EQ(at[1].x, at[2].x);
    EXPECT_EQ(at[1].y, at[2].y);
}

// A drawing that paints everywhere, as a general shape's tables may.
void PaintEverywhere(PDGraphicContext* pGC, IPDPageContext*, CPDObjectTable* const*, size_t, double, double)
{
    PDColor blue = {0, 0, 255};
    PDRect all = {0, 0, 4000, 4000};
    SolidFill(pGC, &blue, &all);
}

// In a presentation a general shape that clips to its frame draws only
// inside its box; elsewhere it draws unclipped.
TEST_F(PDShapeGroupDrawXPTest, APresentationClipsAGeneralShapeToItsBox)
{
    CPDShapeGroup* g = General({300, 300}, {1500, 1500}, 1, {});
    CPDShape* s = g->GetShapeItemAt(0)->pShape;
    s->SetShapeGeneralClip();
    PDTestPresentation().pfTablesDrawer = &PaintEverywhere;
    struct Case {
        const char* name;
        int nAppType;
        uint32_t nOutside;
    } const kCases[] = {
        {"presentation", 1, kWhite},
        {"other document", 0, Pixel(0, 0, 255)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_doc.OnSetAppType(c.nAppType);
        Fill(m_px, 0, 0, kW, kH, kWhite);
        g->DrawXP(&m_hdc, 0, nullptr, m_page);
        EXPECT_EQ(Pixel(0, 0, 255), At(m_px, 60, 60));
        EXPECT_EQ(c.nOutside, At(m_px, 5, 5));
    }
    PDTestPresentation().pfTablesDrawer = nullptr;
    m_doc.OnSetAppType(0);
}

TEST_F(PDShapeGroupDrawXPTest, ShapesDrawLiveOrInTheirOriginalState)
{
    CPDShapeGroup* g = BlueSquare();
    PDAnimObject whole = {static_cast<CPDIDObject*>(g), PD_ANIM_WHOLE_GROUP, -1, -1, -1};
    g->ResetPosition(1800, 300, &whole);
    const struct {
        const char* name;
        uint8_t bVisible, bCrude;
        uint32_t nAtOrigin, nAtMove;
    } kCases[] = {
        {"live", 1, 0, kWhite, Pixel(0, 0, 255)},
        {"crude: the original place", 1, 1, Pixel(0, 0, 255), kWhite},
        {"hidden", 0, 0, kWhite, kWhite},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g->SetVisibility(c.bVisible, &whole);
        Fill(m_px, 0, 0, kW, kH, kWhite);
        g->DrawXP(&m_hdc, 0, c.bCrude, &whole, m_page);
        EXPECT_EQ(c.nAtOrigin, At(m_px, 25, 60));
        EXPECT_EQ(c.nAtMove, At(m_px, 1800 / 15 + 5, 60));
    }
    g->SetVisibility(1, &whole);
    g->ResetPosition(300, 300, &whole);
}

}  // namespace
