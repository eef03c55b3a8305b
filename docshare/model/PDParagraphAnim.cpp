// A paragraph under animation: its word or letter units cut from its runs,
// its bullet object, and the target operations for the whole paragraph or
// one of its units.
#include "docshare/model/PDTextAnimParts.h"
#include "docshare/model/PDTextObjects.h"

#include "docshare/format/text/PDTextBoxShape.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"

#include <cwchar>
#include <new>

namespace {

// Cuts a paragraph's text into word or letter units and applies animation operations either to the
// whole paragraph or to one of those units. InitializeTextXP clones pieces of the runs into units;
// from then on GetTextArray hands out the pieces in place of the own runs, until
// UninitializeTextXP drops them. An operation first looks at its target object: if that names a
// unit, the unit does the work, otherwise the bullet and the text array do. A unit can therefore
// be addressed only after the paragraph has been cut. The short methods in the middle pass calls
// taking document model classes on to the overloads taking their interfaces.
constexpr uint32_t kNoPicture = 0xFFFFFFFF;

// How many characters of a run can be read: its count, cut at the end of
// its string.
uint32_t ReadableCount(const uint32_t* pChars, uint32_t nCount)
{
    // The count is tested before the character is read, so nothing at or past nCount is touched.
    // With nCount 5 and the characters a, b, 0 the answer is 2; without a zero it is 5.
    uint32_t n = 0;
    while (n < nCount && pChars[n] != 0)
        ++n;
    return n;
}

}  // namespace

// The runs that whole-paragraph operations work on: the cut pieces once there are any, else the
// own runs that OnStringTextChanged collected. The array holds plain pointers and owns nothing;
// the pieces belong to the text units, so it must not be kept across UninitializeTextXP.
CPDPtrArray CPDParagraph::GetTextArray() const
{
    const std::vector<CPDText*>& aSource = m_aCPDText.empty() ? m_aOwnRuns : m_aCPDText;
    CPDPtrArray a;
    // If no room can be had, the callers see a paragraph without runs and not a partly filled
    // list.
    if (!a.Reserve(static_cast<int>(aSource.size())))
        return a;
    for (CPDText* p : aSource)
        a.Add(p);
    return a;
}

// One item per entry of GetStringText, in the same order. An entry that is no CPDText or has no
// string still gets an item, with a null string and length 0, because ApplyCuts uses a cut's nItem
// as an index into GetStringText; leaving entries out would shift the later cuts to the wrong
// runs.
std::vector<tagPDSplitItem> CPDParagraph::SplitItems() const
{
    std::vector<tagPDSplitItem> a;
    a.reserve(GetStringText().size());
    for (IPDUnitText* p : GetStringText()) {
        auto* pText = dynamic_cast<CPDText*>(p);
        const uint32_t* s = pText ? pText->GetString(nullptr) : nullptr;
        const uint32_t n = s ? ReadableCount(s, pText->GetCharCount()) : 0;
        const bool bRtl = pText && (pText->GetPDTextStru().MixAndUnicodeAndDeltaAndRtl & PD_TEXT_MIX_RTL);
        a.push_back({s, n, bRtl});
    }
    return a;
}

// Turns planned cuts into cloned pieces and deals them out to units. The caller must have added
// the first unit already, as back() on an empty list is undefined. Three cuts with bNewUnit false,
// false, true give two units: the first holds two pieces, the second one.
void CPDParagraph::ApplyCuts(const std::vector<tagPDTextCut>& aCuts)
{
    CPDTextUnit* pCurrent = m_aCPDTextUnit.back().get();
    bool bBulletGiven = false;
    for (const tagPDTextCut& c : aCuts) {
        auto* pSource = dynamic_cast<CPDText*>(GetStringText()[c.nItem]);
        std::unique_ptr<CPDText> pPiece(pSource ? pSource->Clone(c.nFrom, c.nTo) : nullptr);
        // A cut without a piece is passed over before a unit is opened for it, so it leaves no
        // empty unit behind.
        if (!pPiece)
            continue;
        if (c.bNewUnit) {
            m_aCPDTextUnit.push_back(std::make_unique<CPDTextUnit>(this));
            pCurrent = m_aCPDTextUnit.back().get();
        }
        // The bullet goes with the unit of the first piece that was really cloned, and to no
        // other, so it animates together with the beginning of the text. The link is set on both
        // sides.
        if (GetBullet() && !bBulletGiven) {
            GetBullet()->SetTextUnit(pCurrent);
            pCurrent->SetBullet(GetBullet());
            bBulletGiven = true;
        }
        // The plain pointer has to be noted before the move: afterwards pPiece is null and the
        // unit owns the piece.
        m_aCPDText.push_back(pPiece.get());
        pCurrent->AddText(std::move(pPiece));
    }
}

void CPDParagraph::SplitTextByWord()
{
    if (!m_aCPDTextUnit.empty())
        return;
    // This first unit is the one ApplyCuts fills until a cut asks for a new one. It stays even
    // when there is nothing to cut, so a paragraph split by word or letter has at least one unit.
    m_aCPDTextUnit.push_back(std::make_unique<CPDTextUnit>(this));
    ApplyCuts(PDPlanWordCuts(SplitItems()));
}

void CPDParagraph::SplitTextByCharacter()
{
    if (!m_aCPDTextUnit.empty())
        return;
    m_aCPDTextUnit.push_back(std::make_unique<CPDTextUnit>(this));
    ApplyCuts(PDPlanLetterCuts(SplitItems()));
}

// Cuts once. With units present the mode is not looked at, so going from words to letters takes
// UninitializeTextXP first. A mode other than word or letter makes no units.
void CPDParagraph::InitializeTextXP(uint8_t nMode)
{
    if (!m_aCPDTextUnit.empty())
        return;
    if (nMode == PD_TEXT_UNIT_WORD)
        SplitTextByWord();
    else if (nMode == PD_TEXT_UNIT_LETTER)
        SplitTextByCharacter();
}

// Back to the uncut state, in which GetTextArray gives the own runs again. The list of pieces is
// cleared before the units that own them, so it never holds pointers to deleted runs. Pointers got
// earlier from GetTextUnit, GetTextArray or GetSplitTexts are invalid after this.
void CPDParagraph::UninitializeTextXP()
{
    m_aCPDText.clear();
    m_aCPDText.shrink_to_fit();
    m_aCPDTextUnit.clear();
    m_aCPDTextUnit.shrink_to_fit();
}

// Asking for the count cuts the paragraph as a side effect. If it is already cut, the count is
// that of the existing units, whatever nMode says; for a mode that does not cut, an uncut
// paragraph answers 0.
DWORD CPDParagraph::GetAnimUnitCount(uint8_t nMode)
{
    InitializeTextXP(nMode);
    return static_cast<DWORD>(m_aCPDTextUnit.size());
}

CPDTextUnit* CPDParagraph::GetTextUnit(int32_t nIndex) const
{
    // The sign is tested first, as a negative index would become a huge number in the cast to
    // size_t.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_aCPDTextUnit.size())
        return nullptr;
    return m_aCPDTextUnit[nIndex].get();
}

// A target means the whole paragraph when it is null or when its paragraph index or either
// character index is negative. The unit index plays no part: indices 0, 0, 4 with unit index -1
// still name a unit, one that does not exist.
bool CPDParagraph::IsAnimAllText(const PDAnimObject* pAnimObject)
{
    return !pAnimObject || pAnimObject->nParagraphIndex < 0 || pAnimObject->nCharIndexFrom < 0 ||
           pAnimObject->nCharIndexTo < 0;
}

// Null has two meanings here, the whole paragraph or a unit that is missing. A caller that must
// treat them differently has to ask IsAnimAllText as well.
CPDTextUnit* CPDParagraph::TargetUnit(const PDAnimObject* pAnimObject) const
{
    return IsAnimAllText(pAnimObject) ? nullptr : GetTextUnit(pAnimObject->nTextUnitIndex);
}

// Works from the runs' strings directly, so the paragraph need not be cut and its units are left
// as they are.
void CPDParagraph::GetCharIndicesByWordIndex(int32_t nWord, int32_t& nFrom, int32_t& nTo)
{
    PDCharIndicesByWord(SplitItems(), nWord, nFrom, nTo);
}

// The bullet's text run, null when there is no bullet text or it is no CPDText. The font methods
// use this run, while geometry, colour and visibility go through the bullet object of GetBullet.
CPDText* CPDParagraph::BulletRun() const
{
    return dynamic_cast<CPDText*>(GetBulletText());
}

void CPDParagraph::DrawPictureBullet(PDGraphicContext* pGC, uint8_t, PDAnimObject*, CPDWbPage* pPage)
{
    const uint32_t dwPicture = GetPDParagraphStru().ParagraphFormat.BulletFormat.Picture;
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    if (!pDoc || dwPicture == kNoPicture)
        return;
    // Without a page the document's current one is searched; that may be null too, which each
    // lookup below checks.
    CPDWbPage* pLookup = pPage ? pPage : pDoc->GetCurrentPage();
    // Documents up to version 99 keep the picture as an object of type 3 that draws itself; later
    // ones keep a picture shape, which goes to the renderer.
    if (pDoc->GetOriginalDocVersion() <= 99) {
        CPDIDObject* pObject = pLookup ? pLookup->GetObjectByIDandType(dwPicture, 3) : nullptr;
        if (pObject)
            pObject->Draw(pGC, nullptr);
        return;
    }
    CPDShape* pShape = GetTextBox() ? GetTextBox()->GetShape() : nullptr;
    auto* pPicture = pLookup ? dynamic_cast<CPDShapePicture*>(pLookup->GetObjectByID(dwPicture)) : nullptr;
    if (!pShape || !pPicture)
        return;
    // The picture is turned by its own angle but about the centre of the text box's shape, so it
    // stays in place relative to the rotated text. It is drawn at the paragraph's bound position
    // in its own size, without fill, line, shadow or flips.
    PDPoint ptCentre = pShape->GetShapeCentroid();
    IPDPPT::RenderPDShapePicture(static_cast<PDGraphicContext*>(pGC), pPicture, GetPDParagraphStru().BoundPosition,
                                 pPicture->GetShapeSize(), nullptr, nullptr, nullptr, pDoc, pLookup, 0.0f,
                                 static_cast<const CPDShapePicture*>(pPicture)->GetShapeRotation(), &ptCentre, 0, 0);
}

// Refills the list GetTextArray falls back on. Entries that are no CPDText are left out here, so
// positions in this list can differ from those in GetStringText. Pieces already cut are not
// touched and stay in use until UninitializeTextXP.
void CPDParagraph::OnStringTextChanged()
{
    m_aOwnRuns.clear();
    for (IPDUnitText* p : GetStringText())
        if (auto* pText = dynamic_cast<CPDText*>(p))
            m_aOwnRuns.push_back(pText);
}

// Only the cut pieces, in text order; unlike GetTextArray it does not fall back on the own runs,
// so it is empty for an uncut paragraph. The units keep ownership.
std::vector<IPDUnitText*> CPDParagraph::GetSplitTexts() const
{
    return std::vector<IPDUnitText*>(m_aCPDText.begin(), m_aCPDText.end());
}

std::unique_ptr<IPDBullet> CPDParagraph::CreateBullet(int32_t nType, CPDWbPage* pPage)
{
    // The cast selects the overload that takes the page interface. Without it the call would match
    // this very method and recurse without end; the same holds for the casts in the methods below
    // that only pass a call on.
    return CreateBullet(nType, static_cast<IPDPageContext*>(pPage));
}

void CPDParagraph::Draw(void* pGC, CPDWbPage* pPage)
{
    DrawParagraph(pGC, pPage);
}

// Only a page that exists and is no CPDWbPage is drawn directly. A null page takes the other
// overload, just as a CPDWbPage does.
void CPDParagraph::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    auto* pWbPage = dynamic_cast<CPDWbPage*>(pPage);
    if (pPage && !pWbPage)
        DrawParagraph(pGC, pPage);
    else
        Draw(static_cast<void*>(pGC), pWbPage);
}

void CPDParagraphRecord::SetTextBox(CPDTextBox* pTextBox, CPDWbPage* pPage)
{
    SetTextBox(static_cast<CPDTextBoxRecord*>(pTextBox), static_cast<IPDPageContext*>(pPage));
}

void CPDParagraphRecord::InitializeText(CPDWbPage* pPage)
{
    InitializeText(static_cast<IPDPageContext*>(pPage));
}

DWORD CPDParagraphRecord::GetCharacterCount(CPDWbPage* pPage)
{
    return GetCharacterCount(static_cast<IPDPageContext*>(pPage));
}

void CPDParagraphRecord::AddText(CPDText* pText)
{
    AddText(static_cast<IPDUnitText*>(pText));
}

int CPDParagraphRecord::DeleteTextByUsageID(CPDText* pKeep, unsigned short nUsage, CPDWbPage* pPage)
{
    return DeleteTextByUsageID(static_cast<IPDUnitText*>(pKeep), nUsage, static_cast<IPDPageContext*>(pPage));
}

void CPDParagraphRecord::Shadow(void* pGC, tagPDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    Shadow(pGC, pAnimObject, static_cast<IPDPageContext*>(pPage));
}

bool CPDParagraphRecord::GetAdjustedPosition(long nZoomFlag, CPDText* pAdjustText, tagPDPoint* pZoomedPosition)
{
    return GetAdjustedPosition(nZoomFlag, static_cast<IPDUnitText*>(pAdjustText), pZoomedPosition);
}

int16_t CPDParagraphRecord::GetSpaceBeforeText(CPDText* pText)
{
    return GetSpaceBeforeText(static_cast<IPDUnitText*>(pText));
}

void CPDParagraphRecord::AdjustPositionForReplaceText(CPDText* pRefText, tagPDPoint refPoint, tagPDPoint offset)
{
    AdjustPositionForReplaceText(static_cast<IPDUnitText*>(pRefText), refPoint, offset);
}

void CPDParagraphRecord::InitializeWordData(CPDWbPage* pPage)
{
    InitializeWordData(static_cast<IPDPageContext*>(pPage));
}

void CPDParagraphRecord::InitializeCharacterData(CPDWbPage* pPage)
{
    InitializeCharacterData(static_cast<IPDPageContext*>(pPage));
}

void CPDWord::InitializeText(CPDText* pText, unsigned long nFirst, unsigned long nCount, unsigned char bBullet)
{
    InitializeText(static_cast<IPDUnitText*>(pText), static_cast<DWORD>(nFirst), static_cast<DWORD>(nCount),
                   bBullet != 0);
}

bool CPDWord::GetAdjustedBulletPosition(long nZoomFlag, CPDText* pBulletText, tagPDPoint* pResult)
{
    return GetAdjustedBulletPosition(nZoomFlag, static_cast<IPDUnitText*>(pBulletText), pResult);
}

void CPDCharacter::InitializeText(CPDText* pText, unsigned long nIndex, unsigned char bBullet)
{
    InitializeText(static_cast<IPDUnitText*>(pText), static_cast<DWORD>(nIndex), bBullet != 0);
}

bool CPDCharacter::GetAdjustedPosition(long nZoomFlag, CPDText* pText, tagPDPoint* pResult)
{
    return GetAdjustedPosition(nZoomFlag, static_cast<IPDUnitText*>(pText), pResult);
}

bool CPDCharacter::GetAdjustedBulletPosition(long nZoomFlag, CPDText* pBulletText, tagPDPoint* pResult)
{
    return GetAdjustedBulletPosition(nZoomFlag, static_cast<IPDUnitText*>(pBulletText), pResult);
}

// Types 1 and 2 are text bullets and need a bullet run; type 3 is a picture bullet and needs a
// picture id, a page holding that picture and a text box inside a group. If anything is missing,
// or the type is another one, the answer is null and the paragraph has no bullet object.
std::unique_ptr<IPDBullet> CPDParagraph::CreateBullet(int32_t nType, IPDPageContext* pPage)
{
    if (nType == 1 || nType == 2) {
        CPDText* pRun = BulletRun();
        return pRun ? std::make_unique<CPDTextBullet>(*pRun) : nullptr;
    }
    if (nType != 3)
        return nullptr;
    const uint32_t dwPicture = GetPDParagraphStru().ParagraphFormat.BulletFormat.Picture;
    if (dwPicture == kNoPicture)
        return nullptr;
    if (!pPage && GetDoc())
        pPage = GetDoc()->GetCurrentPageContext();
    CPDIDObject* pObject = PDPageObjectByID(pPage, dwPicture);
    auto* pPicture = dynamic_cast<CPDShapePicture*>(pObject);
    CPDShapeGroup* pGroup = PDTextBoxGroup(GetTextBox());
    if (!pPicture || !pGroup)
        return nullptr;
    // This changes the page's own picture object, not a copy: it now belongs to the text box's
    // group and sits at the paragraph's bound position.
    pPicture->SetShapeGroup(pGroup);
    pPicture->SetShapePosition(GetPDParagraphStru().BoundPosition);
    return std::make_unique<CPDPictureBullet>(*pPicture);
}

// ---------------------------------------------------------------- geometry

void CPDParagraph::SaveProperties()
{
    SaveReference(PDTextBoxGroup(GetTextBox()));
}

// Measured on the first call and then kept, with (0, 0) standing for not measured yet. A position
// that really is (0, 0) is measured again at each call. Once a value is kept, pPage no longer
// matters.
PDPoint CPDParagraph::GetOrgPosition(CPDWbPage* pPage)
{
    if (m_struOrgPosition.x == 0 && m_struOrgPosition.y == 0)
        m_struOrgPosition = PDTextPartsOrgPosition(GetBullet(), GetTextArray(), pPage);
    return m_struOrgPosition;
}

PDSize CPDParagraph::GetOrgSize()
{
    // Measured over the paragraph's own runs, never the cut ones.
    if (m_struOrgSize.width == 0 && m_struOrgSize.height == 0)
        m_struOrgSize = PDTextPartsOrgSize(GetBullet(), OwnRuns());
    return m_struOrgSize;
}

PDPoint CPDParagraph::GetOrgPosition(PDAnimObject* pAnimObject)
{
    // The typed null picks the page overload; a bare nullptr would fit the one taking a target
    // just as well and not compile.
    CPDWbPage* const pNoPage = nullptr;
    if (IsAnimAllText(pAnimObject))
        return GetOrgPosition(pNoPage);
    // A missing unit answers (0, 0) here, whereas the reference getters further down answer with
    // the paragraph's own value in that case.
    CPDTextUnit* pUnit = TargetUnit(pAnimObject);
    return pUnit ? pUnit->GetOrgPosition() : PDPoint{};
}

PDSize CPDParagraph::GetOrgSize(PDAnimObject* pAnimObject)
{
    if (IsAnimAllText(pAnimObject))
        return GetOrgSize();
    CPDTextUnit* pUnit = TargetUnit(pAnimObject);
    return pUnit ? pUnit->GetOrgSize() : PDSize{};
}

PDPoint CPDParagraph::GetOrgAnimCenter()
{
    CPDWbPage* const pNoPage = nullptr;
    return OrgAnimCenter(GetOrgPosition(pNoPage), GetOrgSize(), PDTextBoxShape(GetTextBox()));
}

PDPoint CPDParagraph::GetCurAnimCenter()
{
    return CurAnimCenter(GetOrgAnimCenter());
}

// Saves first; one unit answers for itself, anything else (the whole
// paragraph, a unit outside the units) with the paragraph's own value.
#define PD_PARAGRAPH_REF_GETTER(Type, Name, Field)                     \
    Type CPDParagraph::Name(PDAnimObject* pAnimObject)                  \
    {                                                                   \
        SaveProperties();                                               \
        CPDTextUnit* pUnit = TargetUnit(pAnimObject);                   \
        return pUnit ? pUnit->Name(pAnimObject) : Field;                \
    }
PD_PARAGRAPH_REF_GETTER(PDPoint, GetOrgRefPosition, m_struOrgRefPosition)
PD_PARAGRAPH_REF_GETTER(PDPoint, GetCurRefPosition, m_struCurRefPosition)
PD_PARAGRAPH_REF_GETTER(PDSize, GetOrgRefSize, m_struOrgRefSize)
PD_PARAGRAPH_REF_GETTER(PDSize, GetCurRefSize, m_struCurRefSize)
PD_PARAGRAPH_REF_GETTER(int16_t, GetOrgRefRotation, m_nOrgRefRotation)
PD_PARAGRAPH_REF_GETTER(int16_t, GetCurRefRotation, m_nCurRefRotation)
#undef PD_PARAGRAPH_REF_GETTER

void CPDParagraph::Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.Offset(nXOffset, nYOffset, pAnimObject); }))
        return;
    OffsetReference(nXOffset, nYOffset);
    // In a cut paragraph this moves the pieces, not the own runs they were cloned from.
    PDTextPartsOffset(GetBullet(), GetTextArray(), nXOffset, nYOffset, pAnimObject);
}

void CPDParagraph::Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.Scale(fXFactor, fYFactor, pAnimObject); }))
        return;
    ScaleReference(fXFactor, fYFactor, false);
    PDTextPartsScale(GetBullet(), GetTextArray(), fXFactor, fYFactor, pAnimObject);
}

void CPDParagraph::Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.Rotate(nRotatedDegree, pAnimObject); }))
        return;
    RotateReference(nRotatedDegree);
    PDTextPartsRotate(GetBullet(), GetTextArray(), nRotatedDegree, pAnimObject);
}

void CPDParagraph::ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.ResetFontSize(fXFactor, fYFactor, pAnimObject); }))
        return;
    // Font factors scale the paragraph's reference exactly as Scale does; only the parts are
    // treated differently, by font size.
    ScaleReference(fXFactor, fYFactor, false);
    PDTextPartsFontSize(GetBullet(), GetTextArray(), fXFactor, fYFactor, pAnimObject);
}

// ---------------------------------------------------------------- rectangles

PDRect CPDParagraph::GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew)
{
    if (!IsAnimAllText(pAnimObject)) {
        CPDTextUnit* pUnit = TargetUnit(pAnimObject);
        return pUnit ? pUnit->GetCurDrawingRectXP(pAnimObject, bWithSkew) : PDRect{};
    }
    const PDRect r = PDTextPartsRect(GetBullet(), GetTextArray(), pAnimObject, PDTextRectKind::kCurrent);
    // The skew widens only the whole paragraph's rectangle here; a unit is handed the flag and
    // deals with it itself.
    return bWithSkew ? RectSkewXTenths(r, m_aSkew[0]) : r;
}

PDRect CPDParagraph::GetOrgDrawingRectXP(PDAnimObject* pAnimObject)
{
    if (!IsAnimAllText(pAnimObject)) {
        CPDTextUnit* pUnit = TargetUnit(pAnimObject);
        return pUnit ? pUnit->GetOrgDrawingRectXP(pAnimObject) : PDRect{};
    }
    return PDTextPartsRect(GetBullet(), GetTextArray(), pAnimObject, PDTextRectKind::kOriginal);
}

PDRect CPDParagraph::GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject)
{
    if (!IsAnimAllText(pAnimObject)) {
        CPDTextUnit* pUnit = TargetUnit(pAnimObject);
        return pUnit ? pUnit->GetCurDrawingRectWithOrgRotation(pAnimObject) : PDRect{};
    }
    return PDTextPartsRect(GetBullet(), GetTextArray(), pAnimObject, PDTextRectKind::kCurrentOrgRotation);
}

// ---------------------------------------------------------------- visibility and state

void CPDParagraph::SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject)
{
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.SetVisibility(bVisible, pAnimObject); }))
        return;
    PDTextPartsSetVisibility(GetBullet(), GetTextArray(), bVisible, pAnimObject);
}

uint8_t CPDParagraph::GetVisibility(PDAnimObject* pAnimObject)
{
    if (!IsAnimAllText(pAnimObject)) {
        CPDTextUnit* pUnit = TargetUnit(pAnimObject);
        // A missing unit counts as visible, while the rectangle getters give an empty rectangle
        // for it.
        return pUnit ? pUnit->GetVisibility(pAnimObject) : 1;
    }
    return PDTextPartsVisibility(GetBullet(), GetTextArray(), pAnimObject);
}

// One visible part is enough, the bullet or any run; a paragraph without parts answers 0.
uint8_t CPDParagraph::GetVisibleForXP()
{
    if (GetBullet() && GetBullet()->GetVisibility(nullptr))
        return 1;
    for (void* p : GetTextArray())
        if (PDTextOf(p).m_bIsVisible)
            return 1;
    return 0;
}

// The animation state a target stands for: the paragraph's own or that of the unit. Null for a
// missing unit, so callers must test it.
CPDAnimPartState* CPDParagraph::TargetState(const PDAnimObject* pAnimObject)
{
    if (IsAnimAllText(pAnimObject))
        return this;
    CPDTextUnit* pUnit = TargetUnit(pAnimObject);
    return pUnit ? &pUnit->State() : nullptr;
}

void CPDParagraph::InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject)
{
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.InitializeDrawingMask(pGC, bReveal, pAnimObject); }))
        return;
    // A mask that already has its bits is kept, so repeated calls do not start a running effect's
    // mask afresh.
    if (m_struDrawingMask.pMaskBits)
        return;
    PDRect r = GetOrgDrawingRectXP(pAnimObject);
    // The whole paragraph's flag becomes exactly the reveal bit.
    m_struDrawingMask = {};
    // The rectangle is converted to device pixels in place. If that fails, the mask stays blank
    // and the next call tries again.
    if (PDRectLPtoDP(pGC, &r))
        PDInitDrawingMask(m_struDrawingMask, r, bReveal);
}

// ---------------------------------------------------------------- colours and fonts

// Whether a target names a unit that is missing.
static bool NamesMissingUnit(CPDParagraph& paragraph, const PDAnimObject* pAnimObject)
{
    // TargetUnit alone would not do, as it is null for the whole paragraph too. The list getters
    // use this to keep a missing unit apart from the paragraph.
    return !CPDParagraph::IsAnimAllText(pAnimObject) && !paragraph.TargetUnit(pAnimObject);
}

PDColor* CPDParagraph::GetCurColor(uint32_t& nCount, uint16_t nGetFor, PDAnimObject* pAnimObject)
{
    return PDNamedList<PDColor>(NamesMissingUnit(*this, pAnimObject), nCount,
                                [&](auto& a) { AppendCurColor(a, nGetFor, pAnimObject); });
}

// Adds to the list without clearing it, the bullet first and then the runs in order. WriteColors
// takes its values in the same order, so a list read with some flags fits when written back with
// the same ones: a bullet and three runs make four colours, the bullet's at index 0.
void CPDParagraph::AppendCurColor(std::vector<PDColor>& aColors, uint16_t nGetFor, PDAnimObject* pAnimObject)
{
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.AppendCurColor(aColors, nGetFor, pAnimObject); }))
        return;
    if ((nGetFor & PD_TEXT_COLOR_BULLET) && GetBullet()) {
        // Needed only as the bullet's count argument; the value is not used.
        uint32_t n = 0;
        aColors.push_back(GetBullet()->GetCurColor(n, nGetFor, pAnimObject));
    }
    if (nGetFor & PD_TEXT_COLOR_TEXT)
        for (void* p : GetTextArray())
            aColors.push_back(PDTextOf(p).GetCurColor());
}

void CPDParagraph::ResetColor(const PDColor* pColors, uint32_t nCount, uint32_t& nUsed, uint16_t nChangeFor,
                              PDAnimObject* pAnimObject)
{
    // A list of one is written without advancing through it, a longer one value by value.
    WriteColors(pColors, nCount, nCount > 1, nUsed, nChangeFor, pAnimObject);
}

// The flag bAdvance is separate from nCount so that a caller handing on the rest of a longer list
// can still have it stepped through when just one value is left. A part for which PDTakeValue
// gives nothing keeps its colour.
void CPDParagraph::WriteColors(const PDColor* pColors, uint32_t nCount, bool bAdvance, uint32_t& nUsed,
                               uint16_t nChangeFor, PDAnimObject* pAnimObject)
{
    // Set before any return, so a null list reports 0 used. The count is that of this call alone;
    // a caller writing several paragraphs has to add them up.
    nUsed = 0;
    if (!pColors)
        return;
    if (ToUnit(pAnimObject,
               [&](CPDTextUnit& u) { u.WriteColors(pColors, nCount, bAdvance, nUsed, nChangeFor, pAnimObject); }))
        return;
    if ((nChangeFor & PD_TEXT_COLOR_BULLET) && GetBullet())
        if (const PDColor* c = PDTakeValue(pColors, nCount, bAdvance, nUsed))
            GetBullet()->ResetColor(*c);
    if (nChangeFor & PD_TEXT_COLOR_TEXT)
        for (void* p : GetTextArray())
            if (const PDColor* c = PDTakeValue(pColors, nCount, bAdvance, nUsed))
                PDTextOf(p).ResetColor(*c);
}

void CPDParagraph::OnGrayScale(uint8_t bRestore)
{
    PDForTextParts(
        GetBullet(), GetTextArray(), [&](IPDBullet& b) { b.OnGrayScale(bRestore); },
        [&](CPDText& t) { t.OnGrayScale(bRestore); });
}

uint32_t* CPDParagraph::GetFontName(uint32_t& nCount, uint8_t bBulletOnly, PDAnimObject* pAnimObject)
{
    return PDNamedList<uint32_t>(NamesMissingUnit(*this, pAnimObject), nCount,
                                [&](auto& a) { AppendFontName(a, bBulletOnly, pAnimObject); });
}

void CPDParagraph::AppendFontName(std::vector<uint32_t>& aNames, uint8_t bBulletOnly, PDAnimObject* pAnimObject)
{
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.AppendFontName(aNames, bBulletOnly); }))
        return;
    // The bullet's name is listed whether or not only the bullet is asked for; bBulletOnly merely
    // leaves out the text runs. With a bullet run and two text runs the list has three names, or
    // one with the flag set.
    if (CPDText* pRun = BulletRun())
        aNames.push_back(pRun->GetFontName());
    if (!bBulletOnly)
        for (void* p : GetTextArray())
            aNames.push_back(PDTextOf(p).GetFontName());
}

void CPDParagraph::ResetFontName(const uint32_t* pNames, uint32_t nCount, uint32_t& nUsed, uint8_t bBulletOnly,
                                 PDAnimObject* pAnimObject)
{
    WriteFontNames(pNames, nCount, nCount > 1, nUsed, bBulletOnly, pAnimObject);
}

void CPDParagraph::WriteFontNames(const uint32_t* pNames, uint32_t nCount, bool bAdvance, uint32_t& nUsed,
                                  uint8_t bBulletOnly, PDAnimObject* pAnimObject)
{
    nUsed = 0;
    if (!pNames)
        return;
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.ResetFontName(pNames, nCount, nUsed, bBulletOnly, pAnimObject); }))
        return;
    // The bullet run takes the first value, matching the order of AppendFontName. Without a bullet
    // run no value is spent on it, and the first one goes to the first text run.
    if (CPDText* pRun = BulletRun())
        if (const uint32_t* n = PDTakeValue(pNames, nCount, bAdvance, nUsed))
            pRun->ResetFontName(*n);
    if (!bBulletOnly)
        for (void* p : GetTextArray())
            if (const uint32_t* n = PDTakeValue(pNames, nCount, bAdvance, nUsed))
                PDTextOf(p).ResetFontName(*n);
}

uint16_t* CPDParagraph::GetFontWeight(uint32_t& nCount, PDAnimObject* pAnimObject)
{
    return PDNamedList<uint16_t>(NamesMissingUnit(*this, pAnimObject), nCount,
                                [&](auto& a) { AppendFontWeight(a, pAnimObject); });
}

void CPDParagraph::AppendFontWeight(std::vector<uint16_t>& aWeights, PDAnimObject* pAnimObject)
{
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.AppendFontWeight(aWeights); }))
        return;
    // Weights have no bullet-only choice: the bullet run, if there is one, and all text runs are
    // listed, in the order WriteFontWeights expects.
    if (CPDText* pRun = BulletRun())
        aWeights.push_back(pRun->GetFontWeight());
    for (void* p : GetTextArray())
        aWeights.push_back(PDTextOf(p).GetFontWeight());
}

void CPDParagraph::ResetFontWeight(const uint16_t* pWeights, uint32_t nCount, uint32_t& nUsed,
                                   PDAnimObject* pAnimObject)
{
    WriteFontWeights(pWeights, nCount, nCount > 1, nUsed, pAnimObject);
}

void CPDParagraph::WriteFontWeights(const uint16_t* pWeights, uint32_t nCount, bool bAdvance, uint32_t& nUsed,
                                    PDAnimObject* pAnimObject)
{
    nUsed = 0;
    if (!pWeights)
        return;
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.ResetFontWeight(pWeights, nCount, nUsed, pAnimObject); }))
        return;
    if (CPDText* pRun = BulletRun())
        if (const uint16_t* w = PDTakeValue(pWeights, nCount, bAdvance, nUsed))
            pRun->ResetFontWeight(*w);
    for (void* p : GetTextArray())
        if (const uint16_t* w = PDTakeValue(pWeights, nCount, bAdvance, nUsed))
            PDTextOf(p).ResetFontWeight(*w);
}

uint8_t CPDParagraph::GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject)
{
    if (!IsAnimAllText(pAnimObject)) {
        CPDTextUnit* pUnit = TargetUnit(pAnimObject);
        return pUnit ? pUnit->GetFontStyle(nStyles, pAnimObject) : 0;
    }
    // One part answers for the whole paragraph: the bullet run if there is one, else the first
    // text run. Styles that differ in later runs do not show; without any run the answer is 0.
    if (CPDText* pRun = BulletRun())
        return pRun->GetFontStyle(nStyles);
    const CPDPtrArray a = GetTextArray();
    return a.GetCount() == 0 ? 0 : PDTextOf(a.GetHead()).GetFontStyle(nStyles);
}

void CPDParagraph::ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject)
{
    if (ToUnit(pAnimObject, [&](CPDTextUnit& u) { u.ResetFontStyle(nValue, nStyles, pAnimObject); }))
        return;
    // The bullet is never underlined.
    constexpr uint8_t kUnderline = 0x08;
    // The underline bit is taken out of the mask, not the value, so the bullet's underline is not
    // addressed at all. Styles 0x0A reach the bullet as 0x02 and the text runs as 0x0A.
    if (CPDText* pRun = BulletRun())
        pRun->ResetFontStyle(nValue, static_cast<uint8_t>(nStyles & ~kUnderline));
    for (void* p : GetTextArray())
        PDTextOf(p).ResetFontStyle(nValue, nStyles);
}
