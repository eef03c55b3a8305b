// Quick-start pages laid out again inside larger rectangles: ordinary groups
// with their shapes and texts centred, page backgrounds stretched, texts
// that moved taken as recorded again.
#include "docshare/model/PDZpLayout.h"
#include "docshare/model/tests/PDPageShapesFixture.h"

#include <algorithm>
#include <vector>

bool operator==(const PDPoint16& a, const PDPoint16& b)
{
    return a.x == b.x && a.y == b.y;
}

namespace {

class PDWbPageZpLayoutTest : public PDPageShapesTest {
protected:
    CPDText* FirstText(CPDShapeGroup* p)
    {
        CPDTextBox* pBox = p->GetShapeItemAt(0)->pShape->GetCPDTextBox(nullptr);
        return dynamic_cast<CPDText*>(pBox->GetBoundParagraph(0)->GetStringText().at(0));
    }
    static PDPoint At(CPDShapeGroup* p) { return p->GetPDShapeGroupStru().ShapeGroupPosition; }

    static unsigned char* PointBuffer(std::initializer_list<PDPoint16> pts)
    {
        auto* p = static_cast<unsigned char*>(PDAllocMem(static_cast<DWORD>(4 * pts.size())));
        std::copy(pts.begin(), pts.end(), reinterpret_cast<PDPoint16*>(p));
        return p;
    }
    static CPDShapeAutoPolyline* Line(std::initializer_list<PDPoint16> pts)
    {
        auto* p = new CPDShapeAutoPolyline;
        p->SetPDShapeAutoPolylineStru({201, static_cast<uint16_t>(pts.size())});
        p->SetExtraData(PointBuffer(pts), static_cast<DWORD>(4 * pts.size()));
        return p;
    }
    static CPDShapeAutoFreeform* Freeform(uint8_t nType, std::initializer_list<PDPoint16> pts,
                                          std::initializer_list<PDPoint16> ex)
    {
        auto* p = new CPDShapeAutoFreeform;
        p->SetPDShapeAutoFreeformStru({nType, static_cast<uint16_t>(pts.size())});
        auto* pTypes = static_cast<unsigned char*>(PDAllocMem0(static_cast<DWORD>(pts.size())));
        p->SetExtraData(PointBuffer(pts), static_cast<DWORD>(4 * pts.size()), pTypes, static_cast<DWORD>(pts.size()));
        if (ex.size())
            p->SetExtraDataEx(static_cast<uint32_t>(ex.size()), PointBuffer(ex),
                              static_cast<unsigned char*>(PDAllocMem0(static_cast<DWORD>(ex.size()))));
        return p;
    }
    static std::vector<PDPoint16> Points(CPDShapeAutoPolyline* p)
    {
        uint32_t n = 0;
        PDPoint16* pts = p->GetPoints(&n);
        return std::vector<PDPoint16>(pts, pts + n);
    }
    static std::vector<PDPoint16> Points(CPDShapeAutoFreeform* p, bool bExtended)
    {
        uint32_t n = 0;
        PDPoint16* pts = p->GetPoints(bExtended, &n);
        return std::vector<PDPoint16>(pts, pts + n);
    }
    static PDPoint ShapeAt(CPDShapeGroup* p) { return p->GetShapeItemAt(0)->pShape->GetShapePosition(); }
};

TEST_F(PDWbPageZpLayoutTest, GroupsAreCentredAndBackgroundsStretchedFromTheRecordedLayout)
{
    // The page is 4800 x 3600 twips.
    CPDShapeGroup* pButton = Group({300, 600}, {900, 900}, FillFormat({0, 0, 255}),
                                   TextBox({{L"go", {450, 750}}}, {0, 0, 0}), 2);
    CPDShapeGroup* pBack = Group({-100, 0}, {4800, 3600}, FillFormat({200, 200, 200}), PD_NO_OBJECT, 1);
    // A band over the right half of the page's background.
    CPDShapeGroup* pBand = Group({2400, 900}, {2400, 900}, FillFormat({90, 90, 90}), PD_NO_OBJECT, 1);
    for (CPDShapeGroup* p : {pBack, pBand}) {
        PDShapeGroup g = p->GetPDShapeGroupStru();
        g.eSliderType = Slider_BK;
        p->SetPDShapeGroupStru(g);
    }

    const PDRect wide = {0, 0, 9600, 3600};  // twice as wide, as high
    m_page->ZpSetForegroundAndBackground(&wide);
    ASSERT_NE(nullptr, m_page->GetZpLayout());
    ASSERT_EQ(3u, m_page->GetZpLayout()->size());
    EXPECT_EQ(2700, At(pButton).x);  // moved (9600 - 4800) / 2 to the right
    EXPECT_EQ(600, At(pButton).y);
    EXPECT_EQ(2700, ShapeAt(pButton).x);
    EXPECT_EQ(2700, pButton->GetShapeItemAt(0)->ShapePosition.x);
    EXPECT_EQ(2850, FirstText(pButton)->GetPDTextStru().Position.x);
    EXPECT_EQ(750, FirstText(pButton)->GetPDTextStru().Position.y);
    EXPECT_TRUE(pButton->GetShapeItemAt(0)->pShape->IsPropertiesSaved());
    EXPECT_EQ(2700, pButton->GetShapeItemAt(0)->pShape->GetOrgPosition().x);
    // The background: x raised to 0 then doubled, y and heights kept.
    EXPECT_EQ(0, At(pBack).x);
    EXPECT_EQ(9600, pBack->GetPDShapeGroupStru().ShapeGroupSize.width);
    EXPECT_EQ(3600, pBack->GetPDShapeGroupStru().ShapeGroupSize.height);
    EXPECT_EQ(9600, pBack->GetShapeItemAt(0)->pShape->GetShapeSize().width);
    // The band stretches with the background to the rectangle's right edge.
    EXPECT_EQ(4800, At(pBand).x);
    EXPECT_EQ(4800, ShapeAt(pBand).x);
    EXPECT_EQ(4800, pBand->GetPDShapeGroupStru().ShapeGroupSize.width);
    EXPECT_EQ(900, At(pBand).y);

    // Laid out again from the record, not from where the groups are now; a
    // narrower rectangle leaves ordinary groups at their recorded places.
    const PDRect narrow = {0, 0, 3000, 3600};
    m_page->ZpSetForegroundAndBackground(&narrow);
    EXPECT_EQ(300, At(pButton).x);
    EXPECT_EQ(450, FirstText(pButton)->GetPDTextStru().Position.x);
    EXPECT_EQ(-100, At(pBack).x);
    EXPECT_EQ(4800, pBack->GetPDShapeGroupStru().ShapeGroupSize.width);
    m_page->ZpSetForegroundAndBackground(nullptr);
    EXPECT_EQ(300, At(pButton).x);
}

TEST_F(PDWbPageZpLayoutTest, TextThatMovedIsRecordedAgainLessItsMove)
{
    CPDShapeGroup* pButton = Group({300, 600}, {900, 900}, FillFormat({0, 0, 255}),
                                   TextBox({{L"go", {450, 750}}}, {0, 0, 0}), 1);
    const PDRect same = {0, 0, 4800, 3600};
    m_page->ZpSetForegroundAndBackground(&same);
    // The text is replaced 60 twips to the right of where the layout put it.
    PDText r = FirstText(pButton)->GetPDTextStru();
    r.Position.x += 60;
    FirstText(pButton)->SetPDTextStru(r);
    m_page->m_bRpdText = 1;
    const PDRect wide = {0, 0, 6800, 3600};
    m_page->ZpSetForegroundAndBackground(&wide);
    EXPECT_EQ(0, m_page->m_bRpdText);
    // Recorded less its move: the text goes where the original layout had it.
    EXPECT_EQ(450 + 1000, FirstText(pButton)->GetPDTextStru().Position.x);
    const tagCentZpPDShapeGroup& rec = m_page->GetZpLayout()->at(0);
    ASSERT_NE(nullptr, rec.pCentQsPDShapes.at(0).pCentQsPDTextBox);
    EXPECT_EQ(450, rec.pCentQsPDShapes[0].pCentQsPDTextBox->pCentQsPDParagraphs.at(0).pCentQsTextPositions.at(0).x);
}

// Lines and freeforms hold page coordinates: their points go with their
// shapes, from the recorded layout each time. A line from its position to
// the right ends at its new position and that moved right by its width; a
// sloped line keeps its slope; a freeform's two point lists move by the
// centring offset; in a page background the points stretch with the shapes.
TEST_F(PDWbPageZpLayoutTest, LinesAndFreeformsMoveWithTheirShapes)
{
    CPDShapeAutoPolyline* pRule = Line({{300, 600}, {1500, 600}});
    Add(pRule);
    CPDShapeGroup* pRuleGroup = GroupOf(pRule, {300, 600}, {1200, 0}, 1);
    CPDShapeAutoPolyline* pSlope = Line({{1500, 900}, {300, 600}});
    Add(pSlope);
    GroupOf(pSlope, {300, 600}, {1200, 300}, 2);
    CPDShapeAutoFreeform* pFree = Freeform(202, {{400, 700}, {800, 700}, {600, 1000}}, {{400, 700}, {800, 1000}});
    Add(pFree);
    GroupOf(pFree, {400, 700}, {400, 300}, 3);
    CPDShapeAutoFreeform* pBackFree = Freeform(203, {{-200, 0}, {4800, 3600}}, {});
    Add(pBackFree);
    GroupOf(pBackFree, {0, 0}, {4800, 3600}, 0, Slider_BK);

    const PDRect wide = {0, 0, 9600, 3600};  // centring offset 2400 in x
    m_page->ZpSetForegroundAndBackground(&wide);
    EXPECT_EQ(2700, At(pRuleGroup).x);
    const PDPoint pos = pRule->GetShapePosition();
    EXPECT_EQ((std::vector<PDPoint16>{{int16_t(pos.x), int16_t(pos.y)},
                                      {int16_t(pos.x + pRule->GetShapeSize().width), int16_t(pos.y)}}),
              Points(pRule));
    EXPECT_EQ((std::vector<PDPoint16>{{3900, 900}, {2700, 600}}), Points(pSlope));
    EXPECT_EQ((std::vector<PDPoint16>{{2800, 700}, {3200, 700}, {3000, 1000}}), Points(pFree, false));
    EXPECT_EQ((std::vector<PDPoint16>{{2800, 700}, {3200, 1000}}), Points(pFree, true));
    // The background doubles in x, its negative x raised to 0 first.
    EXPECT_EQ((std::vector<PDPoint16>{{0, 0}, {9600, 3600}}), Points(pBackFree, false));
    EXPECT_EQ(9600, pBackFree->GetShapeSize().width);

    // Again from the record: a second, different offset does not add up.
    const PDRect wider = {0, 0, 6800, 3600};
    m_page->ZpSetForegroundAndBackground(&wider);
    EXPECT_EQ((std::vector<PDPoint16>{{1300, 600}, {2500, 600}}), Points(pRule));
    EXPECT_EQ((std::vector<PDPoint16>{{1400, 700}, {1800, 1000}}), Points(pFree, true));
    const PDRect narrow = {0, 0, 3000, 3600};
    m_page->ZpSetForegroundAndBackground(&narrow);
    EXPECT_EQ((std::vector<PDPoint16>{{1500, 900}, {300, 600}}), Points(pSlope));
    EXPECT_EQ((std::vector<PDPoint16>{{-200, 0}, {4800, 3600}}), Points(pBackFree, false));

    // Coordinates past the 16-bit range stop at its end.
    const PDRect huge = {0, 0, 80000, 3600};
    m_page->ZpSetForegroundAndBackground(&huge);
    EXPECT_EQ(INT16_MAX, Points(pFree, false).at(0).x);
}

}  // namespace

namespace {

// A text box whose animation geometry was taken before the page was laid
// out again (a first drawing takes it) takes it again where the layout put
// its text: an effect then starts from the text's new place.
TEST_F(PDWbPageZpLayoutTest, ATextBoxTakenBeforeTheLayoutTakesItsNewPlace)
{
    CPDShapeGroup* pButton = Group({300, 600}, {900, 900}, FillFormat({0, 0, 255}),
                                   TextBox({{L"go", {450, 750}}}, {0, 0, 0}), 2);
    pButton->SaveAllProperties();
    CPDTextBox* pBox = pButton->GetShapeItemAt(0)->pShape->GetCPDTextBox(nullptr);
    ASSERT_NE(nullptr, pBox);
    PDAnimObject whole = {pButton, PD_ANIM_WHOLE_GROUP, -1, -1, -1};
    PDAnimObject first = {pButton, 0, -1, -1, -1};
    const PDPoint before = pBox->GetOrgPosition(&whole);
    EXPECT_EQ(before.x, pBox->GetOrgPosition(&first).x);

    const PDRect wide = {0, 0, 9600, 3600};
    m_page->ZpSetForegroundAndBackground(&wide);
    ASSERT_EQ(2850, FirstText(pButton)->GetPDTextStru().Position.x);
    EXPECT_EQ(before.x + 2400, pBox->GetOrgPosition(&whole).x);
    EXPECT_EQ(before.y, pBox->GetOrgPosition(&whole).y);
    EXPECT_EQ(before.x + 2400, pBox->GetOrgPosition(&first).x);
}

}  // namespace
