// Quick-start pages laid out again inside larger rectangles: ordinary groups
// with their shapes and texts centred, page backgrounds stretched, texts
// that moved taken as recorded again.
#include "docshare/model/PDZpLayout.h"
#include "docshare/model/tests/PDPageShapesFixture.h"

namespace {

class PDWbPageZpLayoutTest : public PDPageShapesTest {
protected:
    CPDText* FirstText(CPDShapeGroup* p)
    {
        CPDTextBox* pBox = p->GetShapeItemAt(0)->pShape->GetCPDTextBox(nullptr);
        return dynamic_cast<CPDText*>(pBox->GetBoundParagraph(0)->GetStringText().at(0));
    }
    static PDPoint At(CPDShapeGroup* p) { return p->GetPDShapeGroupStru().ShapeGroupPosition; }
    static PDPoint ShapeAt(CPDShapeGroup* p) { return p->GetShapeItemAt(0)->pShape->GetShapePosition(); }
};

TEST_F(PDWbPageZpLayoutTest, GroupsAreCentredAndBackgroundsStretchedFromTheRecordedLayout)
{
    // The page is 4800 x 3600 twips.
    CPDShapeGroup* pButton = Group({300, 600}, {900, 900}, FillFormat({0, 0, 255}),
                                   TextBox({{L"go", {450, 750}}}, {0, 0, 0}), 2);
    CPDShapeGroup* pBack = Group({-100, 0}, {4800, 3600}, FillFormat({200, 200, 200}), PD_NO_OBJECT, 1);
    PDShapeGroup g = pBack->GetPDShapeGroupStru();
    g.eSliderType = Slider_BK;
    pBack->SetPDShapeGroupStru(g);

    const PDRect wide = {0, 0, 9600, 3600};  // twice as wide, as high
    m_page->ZpSetForegroundAndBackground(&wide);
    ASSERT_NE(nullptr, m_page->GetZpLayout());
    ASSERT_EQ(2u, m_page->GetZpLayout()->size());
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

}  // namespace
