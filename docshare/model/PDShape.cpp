// The shape core: its record in both layouts, its format objects resolved on
// the page, dimming with private copies, hiding after an animation, and the
// display rectangle grown by rotation, line, shadow and 3-D.
#include "docshare/model/PDShape.h"

#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Keeps a shape's record, finds the format objects the record names by id, and works out the
// rectangle the shape covers. Each format has a current and an original pointer: they start out
// equal, and dimming replaces the current one with a private clone, so the page's own object keeps
// its colours. The bounds start from position and size, are turned, then grown by line and shadow,
// and stay cached until the rectangle is all zeros again. Both writers first put saved geometry
// back, so an animation's changes do not reach the record. The text box reaches its shape and
// group through the link at the end.
constexpr double kPi = 3.14159265358979323846;

bool IsEmptyRect(const PDRect& r)
{
    // Only four zeros count as empty. {5, 5, 5, 5} has no area but is not empty here, because the
    // test serves as the "not computed yet" mark of the cached bounds.
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

int16_t ClampSize(int32_t v)
{
    // Sizes are 32 bits wide in memory and 16 in the record, so a width of 40000 is written as
    // 32767 instead of wrapping to a negative number.
    return static_cast<int16_t>(std::max(-32767, std::min(32767, v)));
}

// x + 0.5 truncated toward zero, as the rotations of the bounds round.
int32_t TruncHalfUp(double v)
{
    // Negative values round toward zero more often than usual: 2.5 gives 3, but -2.7 becomes -2.2
    // and then -2.
    return static_cast<int32_t>(v + 0.5);
}

}  // namespace

float PDRotationToWindowsRotation(int16_t nRotation)
{
    // Rotations are counted in tenths of a degree and the result is in radians: 900 gives about
    // 1.5708, a quarter turn.
    return static_cast<float>(nRotation * 0.00174533);
}

float ConvertPDPercentToPPTPercent(int32_t nPercent)
{
    // Dividing by 100.0 keeps the fraction: 150 gives 1.5, where an integer division would give 1.
    return static_cast<float>(nPercent / 100.0);
}

CPDShape::CPDShape()
{
    SetObjectType(PD_OBJ_SHAPE);
    // Zeroing alone would leave 0 in the four references, which is not the value for "none", so
    // PD_NO_OBJECT is set afterwards.
    m_struPDShape = {};
    m_struPDShape.FillFormat = PD_NO_OBJECT;
    m_struPDShape.StrokeLineFormat = PD_NO_OBJECT;
    m_struPDShape.PDShadowOr3D = PD_NO_OBJECT;
    m_struPDShape.TextBox = PD_NO_OBJECT;
}

CPDShape::~CPDShape()
{
    // The group's item points back at this shape and has to go before the shape does. The loop
    // ends right after the deletion, since the remaining items may have moved to other indexes.
    if (m_pShapeGroup) {
        for (size_t i = 0; i < static_cast<size_t>(m_pShapeGroup->GetItemCount()); ++i) {
            if (m_pShapeGroup->GetShapeItemAt(i)->pShape == this) {
                m_pShapeGroup->DeleteShapeItemAt(i);
                break;
            }
        }
        m_pShapeGroup = nullptr;
    }
    // A dimmed shape still has clones as its current formats, so each pair is settled here. The
    // text box has no such pair and is left alone.
    Restore(m_pCPDFillFormat, m_pCPDFillFormatOrg);
    Restore(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
    Restore(m_pCPDShadowFormat, m_pCPDShadowFormatOrg);
    Restore(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg);
}

CPDWbPage* CPDShape::ResolvePage(CPDWbPage* pPage) const
{
    if (pPage)
        return pPage;
    return PDModelDoc(m_pPDDocument) ? PDModelDoc(m_pPDDocument)->GetCurrentPage() : nullptr;
}

// Returns the current or the original pointer of a format and looks the object up on the page when
// that pointer is still null. One lookup fills whichever of the two is empty and leaves a filled
// one as it is, so a clone made by Dim survives a later request for the original. A failed lookup
// stores null, and the next call searches again.
template <typename T>
T* CPDShape::Resolve(T*& pCur, T*& pOrg, bool bPresent, uint16_t nType, uint32_t nID, CPDWbPage* pPage, bool bOrg)
{
    if (!bPresent)
        return nullptr;
    // A reference to the member, not a copy: the assignments below must show through it in the
    // final return.
    T*& pAsked = bOrg ? pOrg : pCur;
    if (pAsked)
        return pAsked;
    CPDWbPage* pLookup = ResolvePage(pPage);
    if (!pLookup)
        return nullptr;
    T* pFound = dynamic_cast<T*>(pLookup->GetObjectByIDandType(nID, nType));
    if (!pCur)
        pCur = pFound;
    if (!pOrg)
        pOrg = pFound;
    return pAsked;
}

CPDFillFormat* CPDShape::GetCPDFillFormat(CPDWbPage* pPage)
{
    return Resolve(m_pCPDFillFormat, m_pCPDFillFormatOrg, HasFillFormat(), 82, m_struPDShape.FillFormat, pPage, false);
}

CPDFillFormat* CPDShape::GetCPDFillFormatOrg(CPDWbPage* pPage)
{
    return Resolve(m_pCPDFillFormat, m_pCPDFillFormatOrg, HasFillFormat(), 82, m_struPDShape.FillFormat, pPage, true);
}

CPDStrokeLineFormat* CPDShape::GetCPDStrokeLineFormat(CPDWbPage* pPage)
{
    return Resolve(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg, HasStrokeLineFormat(), 83,
                   m_struPDShape.StrokeLineFormat, pPage, false);
}

CPDStrokeLineFormat* CPDShape::GetCPDStrokeLineFormatOrg(CPDWbPage* pPage)
{
    return Resolve(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg, HasStrokeLineFormat(), 83,
                   m_struPDShape.StrokeLineFormat, pPage, true);
}

CPDShadowFormat* CPDShape::GetCPDShadowFormat(CPDWbPage* pPage)
{
    // Shadow and 3-D share one id field in the record. The presence test and the type passed, 86
    // or 87, keep one from being taken for the other.
    return Resolve(m_pCPDShadowFormat, m_pCPDShadowFormatOrg, HasShadowFormat(), 86, m_struPDShape.PDShadowOr3D,
                   pPage, false);
}

CPDShadowFormat* CPDShape::GetCPDShadowFormatOrg(CPDWbPage* pPage)
{
    return Resolve(m_pCPDShadowFormat, m_pCPDShadowFormatOrg, HasShadowFormat(), 86, m_struPDShape.PDShadowOr3D,
                   pPage, true);
}

CPDThreeDFormat* CPDShape::GetCPDThreeDFormat(CPDWbPage* pPage)
{
    return Resolve(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg, HasThreeDFormat(), 87, m_struPDShape.PDShadowOr3D,
                   pPage, false);
}

CPDThreeDFormat* CPDShape::GetCPDThreeDFormatOrg(CPDWbPage* pPage)
{
    return Resolve(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg, HasThreeDFormat(), 87, m_struPDShape.PDShadowOr3D,
                   pPage, true);
}

CPDTextBox* CPDShape::GetCPDTextBox(CPDWbPage* pPage)
{
    if (!HasTextBox())
        return nullptr;
    // Once found, the text box is returned whatever page is passed later.
    if (m_pCPDTextBox)
        return m_pCPDTextBox;
    CPDWbPage* pLookup = ResolvePage(pPage);
    if (!pLookup)
        return nullptr;
    m_pCPDTextBox = dynamic_cast<CPDTextBox*>(pLookup->GetObjectByIDandType(m_struPDShape.TextBox, 90));
    if (m_pCPDTextBox) {
        // The page given by the caller decides the binding, not the page looked up: with one the
        // paragraphs are set up for that page, without one for none in particular.
        if (pPage)
            m_pCPDTextBox->SetPrintingShape(this, pPage);
        else
            m_pCPDTextBox->SetShape(this);
    }
    return m_pCPDTextBox;
}

bool CPDShape::IsShapeGeneralClip() const
{
    // The clip bit is meaningful only together with the general type, so both are tested; the
    // setter below leaves other types unchanged for the same reason.
    return m_struPDShape.ShapeType == PD_SHAPE_GENERAL && (m_struPDShape.Flag & PD_SHAPE_FLAG_CLIP);
}

void CPDShape::SetShapeGeneralClip()
{
    if (m_struPDShape.ShapeType == PD_SHAPE_GENERAL)
        m_struPDShape.Flag |= PD_SHAPE_FLAG_CLIP;
}

bool CPDShape::IsVisibleFrame()
{
    CPDFillFormat* pFill = GetCPDFillFormat(nullptr);
    CPDStrokeLineFormat* pLine = GetCPDStrokeLineFormat(nullptr);
    // Both formats must be found. A shape with a painted fill but no line format therefore counts
    // as having no visible frame, and Dim leaves it alone.
    if (!pFill || !pLine)
        return false;
    if (pFill->GetPDFillFormatStru().FillType != 0)
        return true;
    return pLine->GetPDStrokeLineFormatStru().FillStyle != 0;
}

void CPDShape::Dim(PDColor crDimColor)
{
    // A shape is dimmed once until UnDim clears the mark; a second call with another colour has no
    // effect.
    if (m_bIsDimed || !IsVisibleFrame())
        return;
    if (m_pShapeGroup && m_pShapeGroup->DoesntAnimateAttachedShape())
        return;
    if (CPDFillFormat* pFill = GetCPDFillFormat(nullptr)) {
        // The original is the page's own object, so the colour goes into a clone. If cloning
        // fails, the current pointer stays on the original and this format keeps its colour.
        if (pFill == m_pCPDFillFormatOrg)
            pFill = pFill->Clone();
        if (pFill) {
            m_pCPDFillFormat = pFill;
            tagPDFillFormat rec = pFill->GetPDFillFormatStru();
            if (rec.FillType != 0) {
                // Any other kind of fill becomes an opaque plain colour, while a plain fill keeps
                // its transparency. The record was copied before FreeStops, so it is zeroed to
                // keep old stop data from being written back.
                if (rec.FillType != PD_FILL_COLOR) {
                    pFill->FreeStops();
                    rec = {};
                    rec.FillType = PD_FILL_COLOR;
                    rec.PDFillElement.Color.Transparency = 0;
                }
                rec.PDFillElement.Color.Color = crDimColor;
                pFill->SetPDFillFormatStru(rec);
            }
        }
    }
    if (CPDStrokeLineFormat* pLine = GetCPDStrokeLineFormat(nullptr)) {
        if (pLine == m_pCPDStrokeLineFormatOrg)
            pLine = pLine->Clone();
        if (pLine) {
            m_pCPDStrokeLineFormat = pLine;
            // Unlike the fill, the line record is edited in place through a reference, so nothing
            // has to be set back afterwards.
            tagPDStrokeLineFormat& rec = pLine->GetPDStrokeLineFormatStru();
            if (rec.FillStyle != 0) {
                // Style 0 means no line and stays that way. Styles other than 1 are turned into 1
                // and made opaque; style 1 keeps its transparency.
                if (rec.FillStyle != 1) {
                    rec.FillStyle = 1;
                    rec.PDLineFillPattern.FillColor.Transparency = 0;
                }
                rec.PDLineFillPattern.FillColor.Color = crDimColor;
            }
        }
    }
    if (CPDShadowFormat* pShadow = GetCPDShadowFormat(nullptr)) {
        if (pShadow == m_pCPDShadowFormatOrg)
            pShadow = pShadow->Clone();
        if (pShadow) {
            m_pCPDShadowFormat = pShadow;
            tagPDShadowFormat& rec = pShadow->GetShadowFormatStru();
            // A shadow of type 0 gets no colour, in the same way as an absent fill or line.
            if (rec.ShadowType != 0)
                rec.ShadowColor = crDimColor;
        }
    }
    m_bIsDimed = 1;
}

namespace {

// Whether a group keeps its shapes' after-animation states for now: it
// animates a text box with its background and has not left its first step.
bool GroupHoldsBackground(CPDShapeGroup* pGroup)
{
    if (!pGroup->HasTextBoxAnimation())
        return false;
    const uint32_t nWord = pGroup->GetPDTextAnimation();
    // The background setting is the top byte of the word: 0x01000000 gives 1, while 0x00FFFFFF
    // gives 0.
    const uint8_t nAnimateBackground = static_cast<uint8_t>(nWord >> 24);
    // With that byte set the group holds at each step number other than 1, step 0 included.
    return nAnimateBackground != 0 && pGroup->GetCurrentAnimatingStep() != 1;
}

}  // namespace

void CPDShape::UnDim()
{
    // A shape outside a group stays dimmed, because the decision below depends on the group.
    if (!m_bIsDimed || !m_pShapeGroup)
        return;
    if (GroupHoldsBackground(m_pShapeGroup))
        return;
    // These are the three formats that Dim can replace. 3-D is not among them, so it needs no step
    // here.
    RestoreFormat(m_pCPDFillFormat, m_pCPDFillFormatOrg);
    RestoreFormat(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg);
    RestoreFormat(m_pCPDShadowFormat, m_pCPDShadowFormatOrg);
    m_bIsDimed = 0;
}

void CPDShape::Hide()
{
    // Only the mark is set. The visibility byte is separate, and SkipDrawing looks at both.
    if (m_bIsHidden)
        return;
    if (m_pShapeGroup && m_pShapeGroup->DoesntAnimateAttachedShape())
        return;
    m_bIsHidden = 1;
}

void CPDShape::UnHide()
{
    if (!m_bIsHidden || !m_pShapeGroup)
        return;
    if (GroupHoldsBackground(m_pShapeGroup))
        return;
    // The shape reappears only when the group's after effect is 3. Without settings, or with
    // another effect, it stays hidden.
    CPDAnimationSettings* pSettings = m_pShapeGroup->GetPDAnimationSettings(nullptr);
    if (pSettings && pSettings->GetPDAnimationSettingsStru().AfterEffect == 3)
        m_bIsHidden = 0;
}

void CPDShape::SetVisibility(uint8_t bVisible, PDAnimObject*)
{
    m_bIsVisible = bVisible;
}

bool CPDShape::GetVisibility(PDAnimObject*)
{
    // Answers from the visibility byte alone; a shape hidden by Hide can still report true here.
    return m_bIsVisible != 0;
}

// The reference frame of a shape is its group's original rectangle, and its
// reference rotation counts from zero. A shape outside a group saves
// nothing: it has no frame to be placed in.
void CPDShape::SaveProperties()
{
    // The first save wins. Saving again during an animation would take the animated geometry for
    // the original.
    if (m_bIsPropertiesSaved || !m_pShapeGroup)
        return;
    m_struOrgPosition = m_struShapePosition;
    m_struOrgSize = m_struPDShape.ShapeSize;
    m_nOrgRotation = m_struPDShape.Rotation;
    m_struOrgRefPosition = m_struCurRefPosition = m_pShapeGroup->GetOrgRefPosition(nullptr);
    m_struOrgRefSize = m_struCurRefSize = m_pShapeGroup->GetOrgRefSize(nullptr);
    m_nOrgRefRotation = m_nCurRefRotation = 0;
    m_bIsPropertiesSaved = 1;
}

void CPDShape::RestoreProperties()
{
    // The saved mark is not cleared, so the call can be repeated and goes back to the same
    // geometry each time. Without a save it does nothing, which keeps the zeroed originals from
    // overwriting the shape.
    if (!m_bIsPropertiesSaved)
        return;
    m_struShapePosition = m_struOrgPosition;
    m_struPDShape.ShapeSize = m_struOrgSize;
    m_struPDShape.Rotation = m_nOrgRotation;
}

// Cached at the first request; a centre at (0, 0) is computed anew.
PDPoint CPDShape::GetOrgAnimCenter()
{
    if (m_struOrgCentroid.x == 0 && m_struOrgCentroid.y == 0) {
        SaveProperties();
        // SaveProperties does nothing for a shape outside a group, so the live position and size
        // are used there.
        const PDPoint pos = m_bIsPropertiesSaved ? m_struOrgPosition : m_struShapePosition;
        const PDSize size = m_bIsPropertiesSaved ? m_struOrgSize : m_struPDShape.ShapeSize;
        m_struOrgCentroid = Centroid(&pos, &size);
    }
    return m_struOrgCentroid;
}

void CPDShape::Draw(PDGraphicContext*, PDPoint, CPDWbPage*) {}

void CPDShape::DrawTextBox(PDGraphicContext*, CPDWbPage*) {}

PDPoint CPDShape::DrawingCentre(PDPoint pos, bool bTruncateHalves)
{
    // The centre comes from one of three sources, in this order: the animation's position, a
    // centroid set beforehand for custom drawing, or the middle of the box at pos.
    if (m_nAnimatedDrawing) {
        const PDPoint c = Centroid(&pos, &m_struPDShape.ShapeSize);
        SetShapeCentroid(c);
        return c;
    }
    if (m_bIsCustomDraw) {
        // The custom centroid serves a single drawing; the next one computes its centre again
        // unless the mark is set anew.
        m_bIsCustomDraw = 0;
        return m_struCentroid;
    }
    const PDSize& s = m_struPDShape.ShapeSize;
    // The two ways of halving differ only for odd negative sizes: -3 / 2 gives -1, while -3 >> 1
    // gives -2.
    const PDPoint c = bTruncateHalves ? PDPoint{pos.x + s.width / 2, pos.y + s.height / 2}
                                      : PDPoint{pos.x + (s.width >> 1), pos.y + (s.height >> 1)};
    SetShapeCentroid(c);
    return c;
}

bool CPDShape::SkipDrawing()
{
    // Either state of an animation's drawing has made its own tests.
    if (m_nAnimatedDrawing)
        return false;
    // A hidden shape is still drawn while its group is animating; otherwise it would be missing
    // from its own animation.
    if (m_bIsHidden && !(m_pShapeGroup && m_pShapeGroup->IsAnimating()))
        return true;
    return !GetVisibility(nullptr);
}

// ---------------------------------------------------------------- record

bool CPDShape::ReadShapeCoreData_Early(CPDArchive& ar)
{
    // The length is checked before the first field is read, so a short record fails without half
    // filling the structure.
    if (ar.Remaining() < PD_SHAPE_CORE_SIZE)
        return false;
    // The archive holds 16-bit sizes and the structure wider ones. Reading through w and h takes
    // the right number of bytes and keeps the sign.
    int16_t w = 0;
    int16_t h = 0;
    ar >> m_struPDShape.ShapeType >> m_struPDShape.Flag >> w >> h >> m_struPDShape.Rotation >>
        m_struPDShape.FillFormat >> m_struPDShape.StrokeLineFormat >> m_struPDShape.PDShadowOr3D >>
        m_struPDShape.TextBox;
    m_struPDShape.ShapeSize = {w, h};
    // The size just read also becomes the original size, ahead of any SaveProperties.
    m_struOrgSize = m_struPDShape.ShapeSize;
    // The flag can only switch visibility off; a record without it leaves the byte as it was.
    if (m_struPDShape.Flag & PD_SHAPE_FLAG_INVISIBLE)
        m_bIsVisible = 0;
    return true;
}

void CPDShape::WriteShapeCoreData_Early(CPDArchive& ar)
{
    // Run-time formats are not the document's: its own ids are written.
    const uint8_t nFlag = m_bHasDocumentIds ? m_nDocumentFlag : m_struPDShape.Flag;
    const uint32_t nFill = m_bHasDocumentIds ? m_aDocumentIds[0] : m_struPDShape.FillFormat;
    const uint32_t nLine = m_bHasDocumentIds ? m_aDocumentIds[1] : m_struPDShape.StrokeLineFormat;
    const uint32_t nShadowOr3D = m_bHasDocumentIds ? m_aDocumentIds[2] : m_struPDShape.PDShadowOr3D;
    // Tested on the flag byte that is written, not on the run-time one, so that flag and id agree
    // in the record. With neither bit set, PD_NO_OBJECT is written whatever the field holds.
    const bool bShadowOr3D = (nFlag & (PD_SHAPE_FLAG_SHADOW | PD_SHAPE_FLAG_3D)) != 0;
    // The order and widths must match ReadShapeCoreData_Early, which reads the same nine fields
    // back.
    ar << m_struPDShape.ShapeType << nFlag << ClampSize(m_struPDShape.ShapeSize.width)
       << ClampSize(m_struPDShape.ShapeSize.height) << m_struPDShape.Rotation << nFill << nLine
       << (bShadowOr3D ? nShadowOr3D : PD_NO_OBJECT) << m_struPDShape.TextBox;
}

bool CPDShape::ReadShapeObjectFromArchive(CPDArchive& ar, CPDDoc& oDoc, uint8_t nReadPolicy)
{
    CPDDocument* pDoc = dynamic_cast<CPDDocument*>(&oDoc);
    // Under the document policy the version decides. If oDoc is not a CPDDocument there is no
    // version to ask, and the current layout is assumed.
    const bool bEarly = nReadPolicy == PD_POLICY_EARLY ||
                        (nReadPolicy == PD_POLICY_DOCUMENT && pDoc && pDoc->GetVersion() < PD_CURRENT_LAYOUT_VERSION);
    // Only the header differs between the layouts; the core that follows is read by the same
    // function. A header result of 0 means failure.
    const int nHeader = bEarly ? m_oObjectHeader.ReadHeader_Early(ar)
                               : m_oObjectHeader.ReadObjHeaderFromArchive(ar, oDoc, PD_POLICY_CURRENT);
    return nHeader != 0 && ReadShapeCoreData_Early(ar);
}

bool CPDShape::Do_Read(CPDArchive& ar, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // Taken before the core is read, because reading moves the position. The size is limited to
    // what is left: at 100, with a size of 50 and 30 bytes remaining, the end is 130, not 150.
    const int64_t nEnd = static_cast<int64_t>(ar.Tell()) + std::min<DWORD>(nObjectSize, ar.Remaining());
    if (!ReadShapeCoreData_Early(ar))
        return false;
    return ReadKindPart(ar, false, nEnd);
}

bool CPDShape::Do_Write(CPDArchive& ar, CPDDoc&)
{
    // This must come before the core is written, or a save during an animation would record the
    // moved, resized or turned shape.
    RestoreProperties();
    SeekObjectHeader(ar, 4);
    WriteShapeCoreData_Early(ar);
    WriteKindPart(ar, false);
    return true;
}

bool CPDShape::Do_Read_Early(CPDArchive& ar)
{
    if (m_oObjectHeader.ReadHeader_Early(ar) == 0 || !ReadShapeCoreData_Early(ar))
        return false;
    // No object size is passed to this call, so -1 is given where Do_Read gives the end position.
    return ReadKindPart(ar, true, -1);
}

bool CPDShape::Do_Write_Early(CPDArchive& ar)
{
    RestoreProperties();
    return WriteEarlyRecord(ar, 4, [&] {
        WriteShapeCoreData_Early(ar);
        WriteKindPart(ar, true);
        return true;
    });
}

// ---------------------------------------------------------------- bounds

PDRect CPDShape::ShapeBox() const
{
    // The box before rotation; turning it is left to InflateByRotation.
    const PDPoint p = GetShapePosition();
    const PDSize s = GetShapeSize();
    return {p.x, p.y, p.x + s.width, p.y + s.height};
}

void CPDShape::SetDisplayBoundRect()
{
    FillDisplayBoundRect(false);
}

void CPDShape::FillDisplayBoundRect(bool bDoubleBox)
{
    // A filled rectangle is kept as it is. After a change of position, size or format it has to be
    // zeroed, or the old bounds are returned.
    if (!IsEmptyRect(m_struDisplayBoundRect))
        return;
    m_struShapeDisplayBoundRect = ShapeBox();
    if (bDoubleBox) {
        // Half the size is added on each side, which doubles the box around its centre: 100 to 300
        // becomes 0 to 400.
        const int32_t hw = (m_struShapeDisplayBoundRect.right - m_struShapeDisplayBoundRect.left) / 2;
        const int32_t hh = (m_struShapeDisplayBoundRect.bottom - m_struShapeDisplayBoundRect.top) / 2;
        m_struShapeDisplayBoundRect.left -= hw;
        m_struShapeDisplayBoundRect.right += hw;
        m_struShapeDisplayBoundRect.top -= hh;
        m_struShapeDisplayBoundRect.bottom += hh;
    }
    const PDPoint p = GetShapePosition();
    const PDSize s = GetShapeSize();
    // The centroid must be set before the rectangle is inflated, since the rotation step turns the
    // corners around it.
    SetShapeCentroid({p.x + (s.width >> 1), p.y + (s.height >> 1)});
    InflateDisplayBoundRect(&m_struShapeDisplayBoundRect);
    // Text may reach beyond its shape, so its rectangle is joined in. m_struShapeDisplayBoundRect
    // keeps the bounds without the text.
    if (HasTextBox()) {
        if (CPDTextBox* pTextBox = GetCPDTextBox(nullptr))
            m_struDisplayBoundRect = PDUnionRect(m_struShapeDisplayBoundRect, pTextBox->GetDisplayBoundRect());
    } else {
        m_struDisplayBoundRect = m_struShapeDisplayBoundRect;
    }
}

PDRect CPDShape::GetDisplayBoundRect()
{
    SetDisplayBoundRect();
    return m_struDisplayBoundRect;
}

PDRect CPDShape::GetShapeDisplayBoundRect()
{
    SetDisplayBoundRect();
    return m_struShapeDisplayBoundRect;
}

void CPDShape::InflateDisplayBoundRect(PDRect* pRect)
{
    // Rotation comes first because it replaces the rectangle with the bounds of its turned
    // corners. Line and shadow then grow that upright result; growing first would turn their
    // margins too.
    InflateByRotation(pRect);
    InflateByLineFormat(pRect);
    InflateByShadowFormat(pRect);
    InflateByThreeDFormat(pRect);
}

void PDRotateRectBounds(PDRect* pRect, int16_t nRotation, PDPoint ctr)
{
    // Tenths of a degree to radians. With 900, the rectangle (100, 100) to (200, 140) around (150,
    // 120) becomes (130, 70) to (170, 170): width and height change places.
    const float fAngle = static_cast<float>(nRotation * kPi / 1800);
    const float s = std::sin(fAngle);
    const float c = std::cos(fAngle);
    const PDPoint corners[4] = {
        {pRect->left, pRect->top}, {pRect->left, pRect->bottom}, {pRect->right, pRect->bottom},
        {pRect->right, pRect->top}};
    PDRect out = {};
    for (int i = 0; i < 4; ++i) {
        const double dx = corners[i].x - ctr.x;
        const double dy = corners[i].y - ctr.y;
        const int32_t x = TruncHalfUp(ctr.x + dx * c - dy * s);
        const int32_t y = TruncHalfUp(ctr.y + dx * s + dy * c);
        // The first corner starts the result. Joining it with the zeroed rectangle instead could
        // pull the origin into the bounds.
        out = i == 0 ? PDRect{x, y, x, y} : PDUnionRect(out, {x, y, x, y});
    }
    *pRect = out;
}

void CPDShape::InflateByRotation(PDRect* pRect)
{
    if (GetShapeRotation() != 0)
        PDRotateRectBounds(pRect, GetShapeRotation(), GetShapeCentroid());
}

void CPDShape::InflateByLineFormat(PDRect* pRect)
{
    if (!HasStrokeLineFormat())
        return;
    CPDStrokeLineFormat* pLine = GetCPDStrokeLineFormat(nullptr);
    if (!pLine)
        return;
    const int32_t w = pLine->GetPDStrokeLineFormatStru().LineWeight;
    // The right and bottom sides grow by half a weight more than the left and top: a weight of 20
    // adds 20 on one side and 30 on the other.
    pRect->left -= w;
    pRect->top -= w;
    pRect->right += w + w / 2;
    pRect->bottom += w + w / 2;
}

void CPDShape::InflateByThreeDFormat(PDRect*)
{
    if (HasThreeDFormat())
        GetCPDThreeDFormat(nullptr);
}

namespace {

// The rectangle joined with the outline of the extended shadow of the points.
void ComputeBoundedRectByShadow(const GemIntPoint* pPointData, unsigned long nPointNum, const tagPDShadowFormat& oShadow,
                                const GemIntPoint& ptCenter, int16_t nRotation, PDRect* pRect)
{
    const tagPDShadowFormatXML& x = oShadow.XMLShadow;
    const float fRotation = PDRotationToWindowsRotation(nRotation);
    const float fDir = PDRotationToWindowsRotation(x.dir);
    const float fKy = PDRotationToWindowsRotation(x.ky);
    const float fKx = PDRotationToWindowsRotation(x.kx);
    const float fSy = ConvertPDPercentToPPTPercent(x.sy);
    const float fSx = ConvertPDPercentToPPTPercent(x.sx);
    // The result is an array with one point for each input point, released with free. When it is
    // null the rectangle stays unchanged.
    GemIntPoint* pShadow = GetShadowPoint(pPointData, static_cast<int>(nPointNum), x.shadowType, x.algn, fSx, fSy,
                                          fKx, fKy, x.dist, fDir, fRotation, &ptCenter, nullptr);
    if (!pShadow)
        return;
    std::vector<GemIntPoint> all(pShadow, pShadow + nPointNum);
    free(pShadow);
    // The rectangle's own corners join the shadow points, so the result can never be smaller than
    // the rectangle passed in.
    all.push_back({pRect->left, pRect->top});
    all.push_back({pRect->right, pRect->top});
    all.push_back({pRect->right, pRect->bottom});
    all.push_back({pRect->left, pRect->bottom});
    const GemIntPoint lo = MinimumPoint(all.data(), static_cast<int>(all.size()));
    const GemIntPoint hi = MaximumPoint(all.data(), static_cast<int>(all.size()));
    *pRect = {lo.x, lo.y, hi.x, hi.y};
}

}  // namespace

// The classic shadow: the rectangle joined with its shadow, moved and grown
// by the shadow type. False when the shadow is an extended one.
static bool InflateByClassicShadow(const tagPDShadowFormat& s, PDRect* pRect)
{
    // On false the rectangle has not been touched, and the caller goes on with the extended
    // shadow.
    if (s.XMLShadow.valid != 0)
        return false;
    const int32_t h = pRect->bottom - pRect->top;
    const int32_t w = pRect->right - pRect->left;
    PDRect sh = {pRect->left + s.OffsetShadowX, pRect->top + s.OffsetShadowY, pRect->right + s.OffsetShadowX,
                 pRect->bottom + s.OffsetShadowY};
    // Most growth is a share of the height, even sideways; only p follows the width. With h = 1000
    // and w = 2000, d is 866, e is 500, p is 500 and q is 250.
    const int32_t d = static_cast<int32_t>(h * 0.8660254 + 0.5);
    const int32_t e = static_cast<int32_t>(h * 0.5 + 0.5);
    const int32_t p = static_cast<int32_t>(w * 0.25 + 0.5);
    const int32_t q = static_cast<int32_t>(h * 0.25 + 0.5);
    switch (s.ShadowType) {
    case 3:
        sh.left -= d;
        sh.top -= d;
        break;
    case 4:
        sh.left -= d;
        sh.top -= d;
        sh.right += d;
        sh.bottom += d;
        break;
    case 7:
    case 8:
        sh.left -= d;
        sh.right += d;
        sh.top -= e;
        sh.bottom += e;
        break;
    case 10:
        sh.left -= p;
        sh.right += p;
        sh.top -= q;
        sh.bottom += q;
        break;
    // Types 11, 12, 15 and 16 grow by fixed amounts, whatever the size of the shape.
    case 11:
        sh.left -= 2400;
        sh.top -= 2400;
        break;
    case 12:
        sh.right += 2400;
        sh.bottom += 2400;
        break;
    case 15:
    case 16:
        sh.left -= 2400;
        sh.right += 2400;
        sh.top -= 1680;
        sh.bottom += 1680;
        break;
    // A full height is added above and below, so a shadow 100 high becomes 300 high.
    case 20:
        sh.bottom += h;
        sh.top -= h;
        break;
    // Types not listed are only moved by the offset, without growth.
    default:
        break;
    }
    *pRect = PDUnionRect(*pRect, sh);
    return true;
}

void CPDShape::InflateByShadowFormat(PDRect* pRect)
{
    if (!HasShadowFormat())
        return;
    CPDShadowFormat* pShadow = GetCPDShadowFormat(nullptr);
    if (!pShadow)
        return;
    const tagPDShadowFormat s = pShadow->GetShadowFormatStru();
    // The classic case is finished by the first test. Of the extended shadows only type 0x30 goes
    // on; others leave the rectangle as it is.
    if (InflateByClassicShadow(s, pRect) || s.XMLShadow.shadowType != 0x30)
        return;
    // The corners are taken unrotated, not from pRect, because the rotation is handed over
    // separately and would otherwise count twice.
    const PDPoint p = GetShapePosition();
    const PDSize z = GetShapeSize();
    const GemIntPoint corners[4] = {{p.x, p.y}, {p.x + z.width, p.y}, {p.x + z.width, p.y + z.height},
                                    {p.x, p.y + z.height}};
    const GemIntPoint ctr = {p.x + z.width / 2, p.y + z.height / 2};
    ComputeBoundedRectByShadow(corners, 4, s, ctr, GetShapeRotation(), pRect);
    // The line step has already run on the shape's rectangle; it runs again so that the shadow's
    // outline gets the line's width as well.
    InflateByLineFormat(pRect);
}

void CPDShapeAutoFreeform::InflateByShadowFormat(PDRect* pRect)
{
    if (!HasShadowFormat())
        return;
    CPDShadowFormat* pShadow = GetCPDShadowFormat(nullptr);
    if (!pShadow)
        return;
    const tagPDShadowFormat s = pShadow->GetShadowFormatStru();
    if (InflateByClassicShadow(s, pRect) || s.XMLShadow.shadowType != 0x30)
        return;
    // Without extended points there is no outline to join; the line still
    // widens the rectangle as it does after an outline.
    if (m_nExPonitNum == 0 || !m_pPointDataEx) {
        InflateByLineFormat(pRect);
        return;
    }
    const PDPoint p = GetShapePosition();
    const PDSize z = GetShapeSize();
    // The extended points are stored as 16-bit pairs placed for the original position, so each is
    // shifted by the distance moved since: with the original x at 100 and the shape now at 130, a
    // point at 110 goes to 140.
    std::vector<GemIntPoint> pts(m_nExPonitNum);
    const PDPoint16* pSrc = reinterpret_cast<const PDPoint16*>(m_pPointDataEx);
    for (uint32_t i = 0; i < m_nExPonitNum; ++i)
        pts[i] = {pSrc[i].x + (p.x - m_struOrgPosition.x), pSrc[i].y + (p.y - m_struOrgPosition.y)};
    const GemIntPoint ctr = {p.x + z.width / 2, p.y + z.height / 2};
    ComputeBoundedRectByShadow(pts.data(), m_nExPonitNum, s, ctr, GetShapeRotation(), pRect);
    InflateByLineFormat(pRect);
}

PDRect CPDShapeAutoShape::GetDisplayBoundRect()
{
    // Type 60 starts from the box doubled around its centre; other types use the plain box.
    FillDisplayBoundRect(GetAutoShapeType() == 60);
    return m_struDisplayBoundRect;
}

// The text box's binding to its shape is defined here, where the shape
// is known: the text asks the shape through the shape's link.
void CPDTextBoxRecord::SetShape(CPDShape* pShape)
{
    // The first shape bound stays bound; later calls are ignored.
    if (m_pCPDShape)
        return;
    m_pCPDShape = pShape;
    // The link must be in place before the paragraphs are initialised, because the text puts its
    // questions to the shape through it.
    m_pShapeLink = pShape ? pShape->GetTextBoxLink() : nullptr;
    InitializeParagraph(nullptr);
}

void CPDTextBoxRecord::SetPrintingShape(CPDShape* pShape, CPDWbPage* pPage)
{
    // Without a page nothing is bound, so a later call can still bind the text box.
    if (m_pCPDShape || !pPage)
        return;
    m_pCPDShape = pShape;
    m_pShapeLink = pShape ? pShape->GetTextBoxLink() : nullptr;
    InitializeParagraph(pPage);
}

void CPDTextBoxRecord::Draw(void* pGC, CPDWbPage* pPage)
{
    DrawTextBox(pGC, pPage);
}

// The text box's questions about the group are answered as "no group" while
// the shape stands alone.
bool CPDShapeTextBoxLink::HasShapeGroup() { return m_pShape->GetShapeGroup() != nullptr; }

bool CPDShapeTextBoxLink::HasAnimationSettings()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g && g->HasAnimationSettings();
}

tagPDTextAnimation CPDShapeTextBoxLink::GetPDTextAnimation()
{
    // Without a group the value is zero-initialised, which the caller cannot tell from a group
    // whose settings are all zero.
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g ? g->GetTextAnimation() : tagPDTextAnimation{};
}

uint8_t CPDShapeTextBoxLink::GetAfterEffect()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g ? g->GetAfterEffect() : 0;
}

DWORD CPDShapeTextBoxLink::GetCurrentAnimatingStep()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g ? g->GetCurrentAnimatingStep() : 0;
}

DWORD CPDShapeTextBoxLink::GetCurrentAnimatingChildStep()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g ? g->GetCurrentAnimatingChildStep() : 0;
}

bool CPDShapeTextBoxLink::IsAnimating()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g && g->IsAnimating();
}

bool CPDShapeTextBoxLink::IsAnimatingOver()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g && g->IsAnimatingOver();
}

bool CPDShapeTextBoxLink::HasTextBoxAnimation()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g && g->HasTextBoxAnimation();
}

bool CPDShapeTextBoxLink::HasCompletedAllAnimatingSteps()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g && g->HasCompletedAllAnimatingSteps();
}

bool CPDShapeTextBoxLink::IsAnimationTriggedByTimer()
{
    CPDShapeGroup* g = m_pShape->GetShapeGroup();
    return g && g->IsAnimationTriggedByTimer();
}

bool CPDShapeTextBoxLink::IsVisibleFrame() { return m_pShape->IsVisibleFrame(); }

int32_t CPDShapeTextBoxLink::GetShapeRotation() { return m_pShape->GetShapeRotation(); }

tagPDPoint CPDShapeTextBoxLink::GetShapeCentroid() { return m_pShape->GetShapeCentroid(); }

// The plain box is given on purpose: GetDisplayBoundRect asks the text box for its own rectangle
// and could lead straight back here.
tagPDRect CPDShapeTextBoxLink::GetShapeRect() { return m_pShape->ShapeBox(); }

const tagPDShadowFormat* CPDShapeTextBoxLink::GetShadowFormat()
{
    // The result points into the shape's current format and is null when there is no shadow or it
    // cannot be found. It should be asked for anew after Dim or UnDim, since these change which
    // format is current.
    CPDShadowFormat* p = m_pShape->HasShadowFormat() ? m_pShape->GetCPDShadowFormat(nullptr) : nullptr;
    return p ? &p->GetShadowFormatStru() : nullptr;
}
