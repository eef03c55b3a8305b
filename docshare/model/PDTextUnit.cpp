// How a paragraph's runs are cut into word and letter units, the animation
// state shared by the text levels, and a unit's own operations over its
// bullet and its cut runs.
#include "docshare/model/PDTextUnit.h"

#include "docshare/model/PDTextAnimParts.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDBullet.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"

#include <algorithm>

namespace {

// The one character that separates words and letters here; a tab or a no-break space counts as
// text.
constexpr uint32_t kSpace = 0x20;

bool AllSpaces(const tagPDSplitItem& item)
{
    return std::all_of(item.pChars, item.pChars + item.nCount, [](uint32_t c) { return c == kSpace; });
}

// Keeps track of the current unit while cuts are planned: the paragraph's
// first unit is current and empty to begin with.
class CutPlan {
public:
    // The last value of a cut tells whether it has to open a new unit. It is false for the very
    // first cut, which goes into the paragraph's existing unit. The two ends may come in either
    // order, since right-to-left runs are walked from the back.
    void Cut(uint32_t nItem, uint32_t nFrom, uint32_t nTo)
    {
        m_aCuts.push_back({nItem, std::min(nFrom, nTo), std::max(nFrom, nTo), !m_bHaveCurrent});
        m_bHaveCurrent = true;
        m_bCurrentHasText = true;
    }
    // The text flag may stay set after this, because CurrentHasText asks for both flags.
    void DropCurrent() { m_bHaveCurrent = false; }
    bool CurrentHasText() const { return m_bHaveCurrent && m_bCurrentHasText; }
    // Moves the list out, so it is meant as the last call on a plan.
    std::vector<tagPDTextCut> Take() { return std::move(m_aCuts); }

private:
    std::vector<tagPDTextCut> m_aCuts;
    bool m_bHaveCurrent = true;
    bool m_bCurrentHasText = false;
};

}  // namespace

// Spaces go in front of the word that follows them: "ab cd" is cut into 0 to 1 and 2 to 4, the
// second opening a new unit. Spaces after a run's last word fall in no cut.
std::vector<tagPDTextCut> PDPlanWordCuts(const std::vector<tagPDSplitItem>& aItems)
{
    CutPlan plan;
    for (uint32_t k = 0; k < aItems.size(); ++k) {
        const tagPDSplitItem& item = aItems[k];
        if (!item.pChars)
            continue;
        // A blank or empty run ends a word begun in an earlier run, so the next word opens a new
        // unit. If the first unit has no text yet it is kept, or the paragraph would begin with an
        // empty one.
        if (item.nCount == 0 || AllSpaces(item)) {
            if (plan.CurrentHasText())
                plan.DropCurrent();
            continue;
        }
        uint32_t s = 0;
        bool bInWord = false;
        for (uint32_t i = 0; i < item.nCount; ++i) {
            if (item.pChars[i] != kSpace) {
                bInWord = true;
            } else if (bInWord) {
                // i - 1 can't fall below zero, as bInWord means that an earlier character of this
                // run was text.
                plan.Cut(k, s, i - 1);
                s = i;
                bInWord = false;
                plan.DropCurrent();
            }
        }
        // A word at the end of a run goes on in the next run's first piece.
        if (bInWord)
            plan.Cut(k, s, item.nCount - 1);
    }
    return plan.Take();
}

// Each character other than a space closes a cut and takes along the spaces passed on the way to
// it. "a b" gives 0 to 0 and 1 to 2; read right to left it gives 2 to 2 and then 0 to 1.
std::vector<tagPDTextCut> PDPlanLetterCuts(const std::vector<tagPDSplitItem>& aItems)
{
    CutPlan plan;
    for (uint32_t k = 0; k < aItems.size(); ++k) {
        const tagPDSplitItem& item = aItems[k];
        if (!item.pChars || item.nCount == 0)
            continue;
        // The positions are signed and wide because the right-to-left walk stops at -1, which an
        // unsigned index couldn't hold.
        const int64_t nStep = item.bRightToLeft ? -1 : 1;
        const int64_t nEnd = item.bRightToLeft ? -1 : static_cast<int64_t>(item.nCount);
        int64_t s = item.bRightToLeft ? static_cast<int64_t>(item.nCount) - 1 : 0;
        for (int64_t p = s; p != nEnd; p += nStep) {
            if (item.pChars[p] == kSpace)
                continue;
            plan.Cut(k, static_cast<uint32_t>(s), static_cast<uint32_t>(p));
            s = p + nStep;
            // Dropped after the cut and not before it, so that the first letter still uses the
            // paragraph's first unit and each later one opens its own.
            plan.DropCurrent();
        }
    }
    return plan.Take();
}

// Finds the first and last index of a word, counted from 0, where the indices run over all runs
// and leave spaces out. In "ab cde" word 1 is 2 to 4, not 3 to 5. Past the last word the last
// one's range remains; without any word nFrom is 0 and nTo keeps the caller's value, so it should
// be set beforehand.
void PDCharIndicesByWord(const std::vector<tagPDSplitItem>& aItems, int32_t nWord, int32_t& nFrom, int32_t& nTo)
{
    nFrom = 0;
    int64_t c = 0;
    int64_t w = 0;
    for (const tagPDSplitItem& item : aItems) {
        if (!item.pChars)
            continue;
        bool bInWord = false;
        for (uint32_t i = 0; i < item.nCount; ++i) {
            if (item.pChars[i] != kSpace) {
                if (!bInWord)
                    nFrom = static_cast<int32_t>(c);
                bInWord = true;
                ++c;
            } else if (bInWord) {
                nTo = static_cast<int32_t>(c - 1);
                bInWord = false;
                if (++w > nWord)
                    return;
            }
        }
        // The end of a run closes a word as a space does, since bInWord starts afresh for each
        // run.
        if (bInWord) {
            nTo = static_cast<int32_t>(c - 1);
            if (++w > nWord)
                return;
        }
    }
}

// Equals the number of cuts PDPlanLetterCuts makes for the same runs, as each of these characters
// closes one.
uint32_t PDNonSpaceCount(const std::vector<tagPDSplitItem>& aItems)
{
    uint32_t n = 0;
    for (const tagPDSplitItem& item : aItems)
        if (item.pChars)
            n += static_cast<uint32_t>(
                std::count_if(item.pChars, item.pChars + item.nCount, [](uint32_t c) { return c != kSpace; }));
    return n;
}

// ---------------------------------------------------------------- levels

CPDTextAnimLevel::~CPDTextAnimLevel() = default;

CPDShape* PDTextBoxShape(CPDTextBox* pTextBox)
{
    return pTextBox ? pTextBox->GetShape() : nullptr;
}

// A missing box, shape or group each end as null, which SaveReference takes as nothing to save
// yet.
CPDShapeGroup* PDTextBoxGroup(CPDTextBox* pTextBox)
{
    CPDShape* pShape = PDTextBoxShape(pTextBox);
    return pShape ? pShape->GetShapeGroup() : nullptr;
}

// TargetState picks the state that belongs to the animated object, here and in the accessors
// below. Where it finds none, setters do nothing and getters give a neutral value, such as status
// 0 or opacity 1.
void CPDTextAnimLevel::SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject* pAnimObject)
{
    if (CPDAnimPartState* s = TargetState(pAnimObject))
        s->StoreStatus(nAnimStatus, bTrue);
}

uint8_t CPDTextAnimLevel::GetAnimStatus(uint8_t nAnimStatus, PDAnimObject* pAnimObject)
{
    CPDAnimPartState* s = TargetState(pAnimObject);
    return s ? s->StatusBits(nAnimStatus) : 0;
}

void CPDTextAnimLevel::ResetOpacity(float fOpacity, PDAnimObject* pAnimObject)
{
    if (CPDAnimPartState* s = TargetState(pAnimObject))
        s->StoreOpacity(fOpacity);
}

float CPDTextAnimLevel::GetOpacity(PDAnimObject* pAnimObject)
{
    CPDAnimPartState* s = TargetState(pAnimObject);
    return s ? s->m_fOpacity : 1.0f;
}

void CPDTextAnimLevel::ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject* pAnimObject)
{
    if (CPDAnimPartState* s = TargetState(pAnimObject))
        s->StoreSkew(nSkewX, nSkewY);
}

// Hands out the state's own array, not a copy: a write through it changes the state, and the
// pointer lasts no longer than the state does. Callers must be ready for null.
int16_t* CPDTextAnimLevel::GetSkew(PDAnimObject* pAnimObject)
{
    CPDAnimPartState* s = TargetState(pAnimObject);
    return s ? s->m_aSkew : nullptr;
}

void CPDTextAnimLevel::UninitializeDrawingMask(PDAnimObject* pAnimObject)
{
    if (CPDAnimPartState* s = TargetState(pAnimObject))
        PDFreeDrawingMask(s->m_struDrawingMask);
}

void CPDTextAnimLevel::SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject* pAnimObject)
{
    if (CPDAnimPartState* s = TargetState(pAnimObject))
        PDTakeDrawingMask(s->m_struDrawingMask, struDrawingMask);
}

PDDrawingMask CPDTextAnimLevel::GetDrawingMask(PDAnimObject* pAnimObject)
{
    CPDAnimPartState* s = TargetState(pAnimObject);
    return s ? s->m_struDrawingMask : MaskOfMissing(pAnimObject);
}

PDColor CPDTextAnimLevel::GetTransparencyColor(PDGraphicContext*, PDAnimObject* pAnimObject)
{
    CPDAnimPartState* s = TargetState(pAnimObject);
    return s ? s->KeyColor() : PD_ANIM_SENTINEL_COLOR;
}

void CPDTextAnimLevel::SaveReference(CPDShapeGroup* pGroup)
{
    // The first successful call fixes the originals, and later calls must not overwrite them
    // because each transform starts from them. Without a group the flag stays unset, so a later
    // call can still save.
    if (m_bIsPropertiesSaved || !pGroup)
        return;
    m_struOrgRefPosition = m_struCurRefPosition = pGroup->GetOrgRefPosition(nullptr);
    m_struOrgRefSize = m_struCurRefSize = pGroup->GetOrgRefSize(nullptr);
    m_nOrgRefRotation = m_nCurRefRotation = 0;
    m_bIsPropertiesSaved = 1;
}

void CPDTextAnimLevel::OffsetReference(int32_t nXOffset, int32_t nYOffset)
{
    // Counted from the original position, so calls replace each other: an offset of 10 followed by
    // one of 15 ends at 15, not 25.
    m_struCurRefPosition = {m_struOrgRefPosition.x + nXOffset, m_struOrgRefPosition.y + nYOffset};
}

namespace {

int32_t AddHalfAndCut(double v)
{
    // Halves go upwards for both signs: 2.5 becomes 3 and -2.5 becomes -2.
    return PDTruncFloat(v + 0.5);
}

}  // namespace

void CPDTextAnimLevel::ScaleReference(float fXFactor, float fYFactor, bool bRoundAway)
{
    // The original size is the base, so factors don't build up: 2 and then 1.5 leaves 1.5 times
    // the original.
    const double w = m_struOrgRefSize.width * static_cast<double>(fXFactor);
    const double h = m_struOrgRefSize.height * static_cast<double>(fYFactor);
    m_struCurRefSize = bRoundAway ? PDSize{PDRoundHalfAway(w), PDRoundHalfAway(h)}
                                  : PDSize{AddHalfAndCut(w), AddHalfAndCut(h)};
}

void CPDTextAnimLevel::RotateReference(int32_t nRotatedDegree)
{
    // Also counted from the original, so a new rotation replaces the last one. The degree is
    // narrowed to 16 bits and has to fit them.
    m_nCurRefRotation = static_cast<int16_t>(m_nOrgRefRotation + static_cast<int16_t>(nRotatedDegree));
}

PDPoint CPDTextAnimLevel::OrgAnimCenter(PDPoint struPosition, PDSize struSize, CPDShape* pShape)
{
    // The centre is worked out once and then kept, with (0, 0) standing for not yet known. Later
    // changes to the position or size passed in have no effect after that.
    if (m_struOrgCentroid.x != 0 || m_struOrgCentroid.y != 0)
        return m_struOrgCentroid;
    m_struOrgCentroid = Centroid(&struPosition, &struSize);
    // Rotations are in tenths of a degree, so 3600 is a full turn and multiples of it need no
    // work. With 900 the centre makes a quarter turn about the shape's own centre; if the two
    // coincide there is nothing to turn.
    if (m_nOrgRotation % 3600 != 0 && pShape) {
        const PDPoint c = pShape->GetOrgAnimCenter();
        if (c.x != m_struOrgCentroid.x || c.y != m_struOrgCentroid.y)
            PDTurnAbout(&m_struOrgCentroid, c, m_nOrgRotation);
    }
    return m_struOrgCentroid;
}

// Moves the original centre by as much as the reference has moved: with a centre at 50 and the
// reference gone from 10 to 25 it is 65. Scaling or rotating the reference doesn't enter.
PDPoint CPDTextAnimLevel::CurAnimCenter(PDPoint struOrgCenter) const
{
    return {struOrgCenter.x + m_struCurRefPosition.x - m_struOrgRefPosition.x,
            struOrgCenter.y + m_struCurRefPosition.y - m_struOrgRefPosition.y};
}

// ---------------------------------------------------------------- unit

CPDTextUnit::CPDTextUnit(CPDParagraph* pParagraph) : m_pCPDParagraph(pParagraph) {}

CPDTextUnit::~CPDTextUnit() = default;

void CPDTextUnit::AddText(std::unique_ptr<CPDText> pText)
{
    // The back pointer is set before the move, which leaves pText empty. The unit owns the run
    // from then on.
    pText->SetTextUnit(this);
    m_aCPDText.push_back(std::move(pText));
}

void CPDTextUnit::SaveProperties()
{
    SaveReference(m_pCPDParagraph ? PDTextBoxGroup(m_pCPDParagraph->GetTextBox()) : nullptr);
}

PDPoint CPDTextUnit::GetOrgPosition()
{
    // Kept after the first call, with (0, 0) standing for not yet known. AddText doesn't clear it,
    // so the unit's runs should be complete before the position or size is asked for.
    if (m_struOrgPosition.x == 0 && m_struOrgPosition.y == 0)
        m_struOrgPosition = PDTextPartsOrgPosition(m_pBullet, m_aCPDText, nullptr);
    return m_struOrgPosition;
}

PDSize CPDTextUnit::GetOrgSize()
{
    if (m_struOrgSize.width == 0 && m_struOrgSize.height == 0)
        m_struOrgSize = PDTextPartsOrgSize(m_pBullet, m_aCPDText);
    return m_struOrgSize;
}

int16_t CPDTextUnit::GetOrgRotation()
{
    SaveProperties();
    return m_nOrgRotation;
}

PDPoint CPDTextUnit::GetOrgAnimCenter()
{
    return OrgAnimCenter(GetOrgPosition(), GetOrgSize(),
                         m_pCPDParagraph ? PDTextBoxShape(m_pCPDParagraph->GetTextBox()) : nullptr);
}

PDPoint CPDTextUnit::GetCurAnimCenter()
{
    return CurAnimCenter(GetOrgAnimCenter());
}

// Saves first, then the unit's own field.
#define PD_UNIT_REF_GETTER(Type, Name, Field)        \
    Type CPDTextUnit::Name(PDAnimObject*)             \
    {                                                 \
        SaveProperties();                             \
        return Field;                                 \
    }
PD_UNIT_REF_GETTER(PDPoint, GetOrgRefPosition, m_struOrgRefPosition)
PD_UNIT_REF_GETTER(PDPoint, GetCurRefPosition, m_struCurRefPosition)
PD_UNIT_REF_GETTER(PDSize, GetOrgRefSize, m_struOrgRefSize)
PD_UNIT_REF_GETTER(PDSize, GetCurRefSize, m_struCurRefSize)
PD_UNIT_REF_GETTER(int16_t, GetOrgRefRotation, m_nOrgRefRotation)
PD_UNIT_REF_GETTER(int16_t, GetCurRefRotation, m_nCurRefRotation)
#undef PD_UNIT_REF_GETTER

void CPDTextUnit::Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject)
{
    // Must come first: the reference is computed from the saved originals, and a save done later
    // would set the current values back to them. Scale, Rotate and ResetFontSize keep the same
    // order: save, own reference, then bullet and runs.
    SaveProperties();
    OffsetReference(nXOffset, nYOffset);
    PDTextPartsOffset(m_pBullet, m_aCPDText, nXOffset, nYOffset, pAnimObject);
}

void CPDTextUnit::Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    SaveProperties();
    ScaleReference(fXFactor, fYFactor, true);
    PDTextPartsScale(m_pBullet, m_aCPDText, fXFactor, fYFactor, pAnimObject);
}

void CPDTextUnit::Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject)
{
    SaveProperties();
    RotateReference(nRotatedDegree);
    PDTextPartsRotate(m_pBullet, m_aCPDText, nRotatedDegree, pAnimObject);
}

void CPDTextUnit::ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    SaveProperties();
    // The reference box grows by the same factors and rounding as in Scale; the difference lies in
    // what the bullet and runs are told to do.
    ScaleReference(fXFactor, fYFactor, true);
    PDTextPartsFontSize(m_pBullet, m_aCPDText, fXFactor, fYFactor, pAnimObject);
}

PDRect CPDTextUnit::GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew)
{
    const PDRect r = PDTextPartsRect(m_pBullet, m_aCPDText, pAnimObject, PDTextRectKind::kCurrent);
    // Only the horizontal skew widens the rectangle, and it is read from the unit's own field.
    return bWithSkew ? RectSkewXTenths(r, m_aSkew[0]) : r;
}

PDRect CPDTextUnit::GetOrgDrawingRectXP(PDAnimObject* pAnimObject)
{
    return PDTextPartsRect(m_pBullet, m_aCPDText, pAnimObject, PDTextRectKind::kOriginal);
}

PDRect CPDTextUnit::GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject)
{
    return PDTextPartsRect(m_pBullet, m_aCPDText, pAnimObject, PDTextRectKind::kCurrentOrgRotation);
}

void CPDTextUnit::SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject)
{
    PDTextPartsSetVisibility(m_pBullet, m_aCPDText, bVisible, pAnimObject);
}

uint8_t CPDTextUnit::GetVisibility(PDAnimObject* pAnimObject)
{
    return PDTextPartsVisibility(m_pBullet, m_aCPDText, pAnimObject);
}

PDColor* CPDTextUnit::GetCurColor(uint32_t& nCount, uint16_t nGetFor, PDAnimObject* pAnimObject)
{
    return PDCollectList<PDColor>(nCount, [&](auto& a) { AppendCurColor(a, nGetFor, pAnimObject); });
}

// The bullet's colour comes first, then one per run in order. WriteColors goes through them in the
// same order with the same conditions, so the two must be changed together.
void CPDTextUnit::AppendCurColor(std::vector<PDColor>& aColors, uint16_t nGetFor, PDAnimObject* pAnimObject)
{
    // Only a text bullet lists a colour here.
    if ((nGetFor & PD_TEXT_COLOR_BULLET) && m_pBullet && m_pBullet->BulletType() == PD_TEXT_BULLET) {
        uint32_t n = 0;
        aColors.push_back(m_pBullet->GetCurColor(n, nGetFor, pAnimObject));
    }
    if (nGetFor & PD_TEXT_COLOR_TEXT)
        for (const auto& p : m_aCPDText)
            aColors.push_back(p->GetCurColor());
}

void CPDTextUnit::ResetColor(const PDColor* pColors, uint32_t nCount, uint32_t& nUsed, uint16_t nChangeFor,
                             PDAnimObject* pAnimObject)
{
    // Advancing through the list is switched on only from two colours up; a single colour has no
    // next one to move to.
    WriteColors(pColors, nCount, nCount > 1, nUsed, nChangeFor, pAnimObject);
}

void CPDTextUnit::WriteColors(const PDColor* pColors, uint32_t nCount, bool bAdvance, uint32_t& nUsed,
                              uint16_t nChangeFor, PDAnimObject*)
{
    // Set before the null test, so a caller adding up what was used gets 0 and not a stale count.
    nUsed = 0;
    if (!pColors)
        return;
    // The bullet takes a colour where it lists one, so that a list read
    // with the same flags writes back element for element.
    if ((nChangeFor & PD_TEXT_COLOR_BULLET) && m_pBullet && m_pBullet->BulletType() == PD_TEXT_BULLET)
        if (const PDColor* c = PDTakeValue(pColors, nCount, bAdvance, nUsed))
            m_pBullet->ResetColor(*c);
    if (nChangeFor & PD_TEXT_COLOR_TEXT)
        for (const auto& p : m_aCPDText)
            if (const PDColor* c = PDTakeValue(pColors, nCount, bAdvance, nUsed))
                p->ResetColor(*c);
}

void CPDTextUnit::OnGrayScale(uint8_t bRestore)
{
    PDForTextParts(
        m_pBullet, m_aCPDText, [&](IPDBullet& b) { b.OnGrayScale(bRestore); },
        [&](CPDText& t) { t.OnGrayScale(bRestore); });
}

uint32_t* CPDTextUnit::GetFontName(uint32_t& nCount, uint8_t bBulletOnly, PDAnimObject*)
{
    return PDCollectList<uint32_t>(nCount, [&](auto& a) { AppendFontName(a, bBulletOnly); });
}

void CPDTextUnit::AppendFontName(std::vector<uint32_t>& aNames, uint8_t bBulletOnly)
{
    // When the bullet's name is asked for but there is no bullet text, the first run's name stands
    // in. Without runs nothing is added. At most one name is listed, whereas ResetFontName goes
    // through each run.
    if (bBulletOnly && m_pBulletText)
        aNames.push_back(m_pBulletText->GetFontName());
    else if (!m_aCPDText.empty())
        aNames.push_back(m_aCPDText.front()->GetFontName());
}

void CPDTextUnit::ResetFontName(const uint32_t* pNames, uint32_t nCount, uint32_t& nUsed, uint8_t bBulletOnly,
                                PDAnimObject*)
{
    nUsed = 0;
    if (!pNames)
        return;
    // For a bullet the first name is read without a look at nCount, so a non-null list must hold
    // at least one. It counts as used only if more names follow: one name gives 0 used, two give
    // 1.
    if (bBulletOnly) {
        if (m_pBulletText)
            m_pBulletText->ResetFontName(pNames[0]);
        if (nCount >= 2)
            nUsed = 1;
        return;
    }
    for (const auto& p : m_aCPDText)
        if (const uint32_t* n = PDTakeValue(pNames, nCount, nUsed))
            p->ResetFontName(*n);
}

uint16_t* CPDTextUnit::GetFontWeight(uint32_t& nCount, PDAnimObject*)
{
    return PDCollectList<uint16_t>(nCount, [&](auto& a) { AppendFontWeight(a); });
}

// One weight per run in run order, which is the order ResetFontWeight takes them in.
void CPDTextUnit::AppendFontWeight(std::vector<uint16_t>& aWeights)
{
    for (const auto& p : m_aCPDText)
        aWeights.push_back(p->GetFontWeight());
}

void CPDTextUnit::ResetFontWeight(const uint16_t* pWeights, uint32_t nCount, uint32_t& nUsed, PDAnimObject*)
{
    nUsed = 0;
    if (!pWeights)
        return;
    for (const auto& p : m_aCPDText)
        if (const uint16_t* w = PDTakeValue(pWeights, nCount, nUsed))
            p->ResetFontWeight(*w);
}

tagPDBulletFormat CPDTextUnit::GetCurBulletFormat(uint8_t, PDAnimObject*)
{
    // The arguments are ignored: a unit reports a value-initialised format even if it has a
    // bullet.
    return {};
}

uint8_t CPDTextUnit::GetFontStyle(uint8_t nStyles, PDAnimObject*)
{
    // The first run speaks for the whole unit, while ResetFontStyle writes to each run; with mixed
    // styles, what is read here says nothing about the others.
    return m_aCPDText.empty() ? 0 : m_aCPDText.front()->GetFontStyle(nStyles);
}

void CPDTextUnit::ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject*)
{
    for (const auto& p : m_aCPDText)
        p->ResetFontStyle(nValue, nStyles);
}

void CPDTextUnit::InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject)
{
    PDRect r = GetOrgDrawingRectXP(pAnimObject);
    // The mask is laid out in device coordinates, so the original rectangle is converted first. If
    // that fails, the mask stays as it was.
    if (PDRectLPtoDP(pGC, &r))
        PDInitDrawingMask(m_struDrawingMask, r, bReveal);
}
