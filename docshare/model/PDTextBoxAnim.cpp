// A text box under animation: word and character numbering across its
// paragraphs, and the target operations for all of its text or one
// paragraph (and, through the paragraph, one unit).
#include "docshare/model/PDTextAnimParts.h"
#include "docshare/model/PDTextObjects.h"

#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"

// Routes each animation operation on a text box to all of its text, to one paragraph, or through
// that paragraph to one unit. IsAnimAllParagraph and TargetParagraph make that choice from the
// target's nParagraphIndex, and the target itself is handed down so that the paragraph can narrow
// it further. Geometry calls first run SaveProperties, which keeps the original position, size and
// rotation once and leaves them alone until ResaveProperties. Whole-text values are built by
// walking the bound paragraphs, where an entry can be null. Lists of colours, names and weights
// are dealt out across the paragraphs in order.
void CPDTextBox::InitializeTextXP(int32_t nParagraph, uint8_t nMode)
{
    if (nParagraph < 0) {
        for (CPDParagraph* p : BoundParagraphs())
            if (p)
                p->InitializeTextXP(nMode);
    } else if (CPDParagraph* p = GetBoundParagraph(static_cast<size_t>(nParagraph))) {
        p->InitializeTextXP(nMode);
    }
}

// Answers for one paragraph only: a negative index gives 0 here, not the sum over all paragraphs.
// The index is checked against GetParagraphCount, and the bound paragraph may still be missing,
// which also gives 0.
DWORD CPDTextBox::GetAnimUnitCountAtParagraphEx(int32_t nParagraph, uint8_t nMode)
{
    if (nParagraph < 0 || static_cast<DWORD>(nParagraph) >= GetParagraphCount())
        return 0;
    CPDParagraph* p = GetBoundParagraph(static_cast<size_t>(nParagraph));
    return p ? p->GetAnimUnitCount(nMode) : 0;
}

// A null target means all of the text, so code that gets false from this test may use the pointer
// without checking it.
bool CPDTextBox::IsAnimAllParagraph(const PDAnimObject* pAnimObject)
{
    return !pAnimObject || pAnimObject->nParagraphIndex == PD_ANIM_WHOLE_GROUP ||
           pAnimObject->nParagraphIndex == PD_ANIM_TEXT_ONLY;
}

// The list form asks something else than the form for one target: it is true when no entry touches
// the text. Null entries and PD_ANIM_SHAPES_ONLY entries are passed over, so an empty list gives
// true, and a single entry with any other index gives false.
bool CPDTextBox::IsAnimAllParagraph(const std::vector<PDAnimObject*>& aAnimObjects)
{
    for (const PDAnimObject* p : aAnimObjects)
        if (p && p->nParagraphIndex != PD_ANIM_SHAPES_ONLY)
            return false;
    return true;
}

namespace {

// The paragraph where running number n falls, n made local to it; -1 past
// the last one. A negative number falls in the first paragraph there is.
template <typename Count>
int32_t LocateRunning(const CPDTextBox& box, int32_t& n, Count&& count)
{
    // The running total is 64 bits wide so that adding many 32-bit counts cannot overflow.
    int64_t nBefore = 0;
    for (size_t i = 0; i < box.GetBoundParagraphCount(); ++i) {
        CPDParagraph* p = box.GetBoundParagraph(i);
        if (!p)
            continue;
        const int64_t nHere = count(*p);
        // With counts 3, 0 and 4 and n = 5, the first two paragraphs fail the test (3 and 3 are
        // not above 5). The third passes with 3 + 4 = 7, so n becomes 5 - 3 = 2 and the result is
        // 2. An empty paragraph can never hold a number that is zero or more.
        if (nBefore + nHere > n) {
            n = static_cast<int32_t>(n - nBefore);
            return static_cast<int32_t>(i);
        }
        nBefore += nHere;
    }
    // On this path n keeps the value the caller passed in, so the return value is the only sign
    // that nothing was found.
    return -1;
}

}  // namespace

// nWord goes in as a number over the whole text box and comes back as a number within the returned
// paragraph. Passing the same variable in twice would therefore look up the wrong word.
int32_t CPDTextBox::GetParagraphIndexByWordIndex(int32_t& nWord)
{
    return LocateRunning(*this, nWord, [](CPDParagraph& p) { return p.GetAnimUnitCount(PD_TEXT_UNIT_WORD); });
}

int32_t CPDTextBox::GetParagraphIndexByCharIndex(int32_t& nIndex)
{
    // The cast picks the GetCharacterCount overload that takes a page; a null page is passed
    // because none is at hand here.
    return LocateRunning(*this, nIndex,
                         [](CPDParagraph& p) { return p.GetCharacterCount(static_cast<CPDWbPage*>(nullptr)); });
}

void CPDTextBox::GetCharIndexInParagraphByCharIndex(int32_t& nIndex)
{
    // Only the change to nIndex is wanted here. For a number past the last character nIndex stays
    // as it was, so a caller that must notice this has to use GetParagraphIndexByCharIndex and
    // test for -1.
    GetParagraphIndexByCharIndex(nIndex);
}

void CPDTextBox::GetCharIndicesByWordIndex(int32_t nWord, int32_t& nFrom, int32_t& nTo)
{
    // nWord is a by-value copy, so making it local to the paragraph does not reach the caller.
    const int32_t nParagraph = GetParagraphIndexByWordIndex(nWord);
    // The character range comes straight from the paragraph, without adding the characters of
    // earlier paragraphs. When the word is not found, nFrom and nTo are not written, so the caller
    // should set them beforehand.
    if (nParagraph >= 0)
        GetBoundParagraph(static_cast<size_t>(nParagraph))->GetCharIndicesByWordIndex(nWord, nFrom, nTo);
}

void CPDTextBox::GetCharIndicesByWordIndexInParagraph(int32_t nParagraph, int32_t nWord, int32_t& nFrom,
                                                      int32_t& nTo)
{
    // Negative indices are refused before the cast to size_t, which would turn them into huge
    // positions.
    if (nParagraph < 0)
        return;
    if (CPDParagraph* p = GetBoundParagraph(static_cast<size_t>(nParagraph)))
        p->GetCharIndicesByWordIndex(nWord, nFrom, nTo);
}

CPDParagraph* CPDTextBox::TargetParagraph(const PDAnimObject* pAnimObject) const
{
    // The order matters: the first test takes care of a null target, so the second can read its
    // index. Other negative indices also name no paragraph. Null therefore means either all of the
    // text or no such paragraph, and callers test IsAnimAllParagraph first to tell the two apart.
    if (IsAnimAllParagraph(pAnimObject) || pAnimObject->nParagraphIndex < 0)
        return nullptr;
    return GetBoundParagraph(static_cast<size_t>(pAnimObject->nParagraphIndex));
}

// ---------------------------------------------------------------- geometry

void CPDTextBox::SaveProperties(CPDWbPage* pPage)
{
    // Once the values are saved, repeated calls return here, which is why the getters can call
    // this each time. Without a group nothing is stored, and a later call tries again.
    if (m_bIsPropertiesSaved || !PDTextBoxGroup(this))
        return;
    m_struOrgPosition = GetOrgPosition(pPage);
    m_struOrgSize = GetOrgSize();
    m_nOrgRotation = GetOrgRotation();
    SaveReference(PDTextBoxGroup(this));
}

void CPDTextBox::ResaveProperties(CPDWbPage* pPage)
{
    // A paragraph measures its geometry again once it has none.
    for (CPDParagraph* p : BoundParagraphs()) {
        if (!p)
            continue;
        // The paragraphs must be cleared before SaveProperties runs at the end, because the text
        // box's own position and size are computed from theirs.
        p->m_bIsPropertiesSaved = 0;
        p->m_struOrgPosition = {};
        p->m_struOrgSize = {};
    }
    // Without clearing this flag, SaveProperties would return at once and keep the old values.
    m_bIsPropertiesSaved = 0;
    SaveProperties(pPage);
}

PDPoint CPDTextBox::GetOrgPosition(CPDWbPage* pPage)
{
    // A missing first paragraph starts from (0, 0); a missing later one
    // adds nothing.
    PDPoint r = {};
    bool bFirst = true;
    for (CPDParagraph* p : BoundParagraphs()) {
        if (p) {
            const PDPoint q = p->GetOrgPosition(pPage);
            // x and y are minimised separately, so the result is the top left corner of the union
            // and need not be any paragraph's own position: (10, 40) and (20, 30) give (10, 30).
            r = bFirst ? q : PDPoint{std::min(r.x, q.x), std::min(r.y, q.y)};
        }
        // Cleared even when the entry is null, so only the entry at index 0 can replace the start
        // value outright.
        bFirst = false;
    }
    return r;
}

PDSize CPDTextBox::GetOrgSize()
{
    // The first paragraph sets the rectangle (all zero when it is missing);
    // every further one widens it, from a zero start too.
    CPDWbPage* const pNoPage = nullptr;
    // A typed null is needed because GetOrgPosition also has an overload taking an animation
    // target, and a bare nullptr would fit both.
    PDRect r = {};
    bool bFirst = true;
    for (CPDParagraph* p : BoundParagraphs()) {
        if (p) {
            const PDPoint at = p->GetOrgPosition(pNoPage);
            const PDSize size = p->GetOrgSize();
            const PDRect q = {at.x, at.y, at.x + size.width, at.y + size.height};
            // A paragraph at (10, 10) of 20 by 5 and one at (10, 15) of 30 by 5 span 10 to 40
            // across and 10 to 20 down, which makes a size of 30 by 10.
            r = bFirst ? q : RectOr(r, q);
        }
        bFirst = false;
    }
    return {r.right - r.left, r.bottom - r.top};
}

int16_t CPDTextBox::GetOrgRotation()
{
    // Rotation belongs to the shape that holds the text, not to the paragraphs; a text box without
    // a shape counts as unrotated.
    CPDShape* pShape = PDTextBoxShape(this);
    return pShape ? pShape->GetOrgRotation() : 0;
}

PDPoint CPDTextBox::GetOrgPosition(PDAnimObject* pAnimObject)
{
    // The field returned for all of the text is filled by this call, so it has to come first. A
    // null page is enough here.
    SaveProperties(nullptr);
    if (IsAnimAllParagraph(pAnimObject))
        return m_struOrgPosition;
    CPDParagraph* p = TargetParagraph(pAnimObject);
    // The same target goes on to the paragraph, which can answer for a single unit; a missing
    // paragraph gives (0, 0).
    return p ? p->GetOrgPosition(pAnimObject) : PDPoint{};
}

PDSize CPDTextBox::GetOrgSize(PDAnimObject* pAnimObject)
{
    SaveProperties(nullptr);
    if (IsAnimAllParagraph(pAnimObject))
        return m_struOrgSize;
    CPDParagraph* p = TargetParagraph(pAnimObject);
    return p ? p->GetOrgSize(pAnimObject) : PDSize{};
}

PDPoint CPDTextBox::GetOrgAnimCenter()
{
    CPDWbPage* const pNoPage = nullptr;
    // Position and size are measured from the paragraphs again here rather than read from the
    // saved fields, so this works without SaveProperties.
    return OrgAnimCenter(GetOrgPosition(pNoPage), GetOrgSize(), PDTextBoxShape(this));
}

PDPoint CPDTextBox::GetCurAnimCenter()
{
    return CurAnimCenter(GetOrgAnimCenter());
}

PDPoint CPDTextBox::CalcOrgAnimCenter(PDAnimObject* pAnimObject)
{
    if (IsAnimAllParagraph(pAnimObject))
        return GetOrgAnimCenter();
    CPDParagraph* p = TargetParagraph(pAnimObject);
    CPDTextUnit* pUnit = p ? p->TargetUnit(pAnimObject) : nullptr;
    // Falls back from the narrowest part to the widest: the unit if the target yields one, else
    // the paragraph, else (0, 0) when the paragraph is missing too.
    return pUnit ? pUnit->GetOrgAnimCenter() : p ? p->GetOrgAnimCenter() : PDPoint{};
}

PDPoint CPDTextBox::CalcCurAnimCenter(PDAnimObject* pAnimObject)
{
    if (IsAnimAllParagraph(pAnimObject))
        return GetCurAnimCenter();
    CPDParagraph* p = TargetParagraph(pAnimObject);
    CPDTextUnit* pUnit = p ? p->TargetUnit(pAnimObject) : nullptr;
    return pUnit ? pUnit->GetCurAnimCenter() : p ? p->GetCurAnimCenter() : PDPoint{};
}

// The original reference frame is the group's at every level.
PDPoint CPDTextBox::GetOrgRefPosition(PDAnimObject*)
{
    // The target is ignored, so a paragraph or unit target gets the same frame as the whole text.
    SaveProperties(nullptr);
    return m_struOrgRefPosition;
}

PDSize CPDTextBox::GetOrgRefSize(PDAnimObject*)
{
    SaveProperties(nullptr);
    return m_struOrgRefSize;
}

int16_t CPDTextBox::GetOrgRefRotation(PDAnimObject*)
{
    SaveProperties(nullptr);
    return m_nOrgRefRotation;
}

// Saves first; all of the text answers with the text box's own value, a
// paragraph for itself (or its unit), an index outside with zero.
#define PD_TEXTBOX_CUR_GETTER(Type, Name, Field)                        \
    Type CPDTextBox::Name(PDAnimObject* pAnimObject)                     \
    {                                                                    \
        SaveProperties(nullptr);                                         \
        if (IsAnimAllParagraph(pAnimObject))                             \
            return Field;                                                \
        CPDParagraph* p = TargetParagraph(pAnimObject);                  \
        return p ? p->Name(pAnimObject) : Type{};                        \
    }
// The macro uses Name both for the text box's method and for the call on the paragraph, so
// CPDParagraph needs a getter of the same name that accepts the target.
PD_TEXTBOX_CUR_GETTER(PDPoint, GetCurRefPosition, m_struCurRefPosition)
PD_TEXTBOX_CUR_GETTER(PDSize, GetCurRefSize, m_struCurRefSize)
PD_TEXTBOX_CUR_GETTER(int16_t, GetCurRefRotation, m_nCurRefRotation)
#undef PD_TEXTBOX_CUR_GETTER

// Saves first; for all of the text the text box's own frame changes and
// every paragraph follows, otherwise only the named paragraph.
template <typename Own, typename Down>
static void MoveText(CPDTextBox& box, const PDAnimObject* pAnimObject, Own&& own, Down&& down)
{
    // Saving comes before anything is changed, so that the original values describe the text as it
    // was before its first move.
    box.SaveProperties(nullptr);
    if (!CPDTextBox::IsAnimAllParagraph(pAnimObject)) {
        if (CPDParagraph* p = box.TargetParagraph(pAnimObject))
            down(*p);
        return;
    }
    // The text box's frame changes just once, and the paragraphs are then each handed the same
    // change; moving a single paragraph leaves this frame untouched.
    own();
    for (size_t i = 0; i < box.GetBoundParagraphCount(); ++i)
        if (CPDParagraph* p = box.GetBoundParagraph(i))
            down(*p);
}

void CPDTextBox::Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject)
{
    MoveText(
        *this, pAnimObject, [&] { OffsetReference(nXOffset, nYOffset); },
        [&](CPDParagraph& p) { p.Offset(nXOffset, nYOffset, pAnimObject); });
}

void CPDTextBox::Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    MoveText(
        *this, pAnimObject, [&] { ScaleReference(fXFactor, fYFactor, false); },
        [&](CPDParagraph& p) { p.Scale(fXFactor, fYFactor, pAnimObject); });
}

void CPDTextBox::Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject)
{
    MoveText(
        *this, pAnimObject, [&] { RotateReference(nRotatedDegree); },
        [&](CPDParagraph& p) { p.Rotate(nRotatedDegree, pAnimObject); });
}

void CPDTextBox::ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    // The text box's own frame is scaled just as in Scale; the difference lies in what each
    // paragraph does with the factors.
    MoveText(
        *this, pAnimObject, [&] { ScaleReference(fXFactor, fYFactor, false); },
        [&](CPDParagraph& p) { p.ResetFontSize(fXFactor, fYFactor, pAnimObject); });
}

// ---------------------------------------------------------------- rectangles

namespace {

template <typename F>
PDRect UnionOfParagraphs(const CPDTextBox::Paragraphs& aParagraphs, F&& rectOf)
{
    PDRect u = {};
    for (CPDParagraph* p : aParagraphs) {
        if (!p)
            continue;
        // The test looks at the union so far, not at the loop position. Leading paragraphs with a
        // null rectangle are thus replaced by the next one instead of stretching the union towards
        // (0, 0).
        const bool bFirst = !IsNotNullRect(u);
        const PDRect r = rectOf(*p, bFirst);
        u = bFirst ? r : RectOr(u, r);
    }
    return u;
}

}  // namespace

PDRect CPDTextBox::GetCurDrawingRectXP(uint8_t bWithSkew)
{
    const PDRect r = UnionOfParagraphs(BoundParagraphs(), [&](CPDParagraph& p, bool bFirst) {
        return p.GetCurDrawingRectXP(nullptr, bFirst ? 0 : bWithSkew);
    });
    return bWithSkew ? RectSkewXTenths(r, m_aSkew[0]) : r;
}

PDRect CPDTextBox::GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew)
{
    PDRect r = {};
    // Only a null or text-only target takes the whole text here. A whole-group target reaches
    // neither branch, since TargetParagraph returns null for it, and so leaves the rectangle
    // empty.
    if (!pAnimObject || pAnimObject->nParagraphIndex == PD_ANIM_TEXT_ONLY)
        r = GetCurDrawingRectXP(0);
    else if (CPDParagraph* p = TargetParagraph(pAnimObject))
        r = p->GetCurDrawingRectXP(pAnimObject, 0);
    // Both branches above ask for the rectangle without skew, so the skew of the target is applied
    // once, here. If GetSkew returns null, the rectangle stays as it is.
    if (bWithSkew)
        if (const int16_t* pSkew = GetSkew(pAnimObject))
            r = RectSkewXTenths(r, pSkew[0]);
    return r;
}

PDRect CPDTextBox::GetOrgDrawingRectXP()
{
    return UnionOfParagraphs(BoundParagraphs(), [](CPDParagraph& p, bool) { return p.GetOrgDrawingRectXP(nullptr); });
}

PDRect CPDTextBox::GetCurDrawingRectWithOrgRotation()
{
    return UnionOfParagraphs(BoundParagraphs(),
                             [](CPDParagraph& p, bool) { return p.GetCurDrawingRectWithOrgRotation(nullptr); });
}

PDRect CPDTextBox::GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject)
{
    if (IsAnimAllParagraph(pAnimObject))
        return GetCurDrawingRectWithOrgRotation();
    CPDParagraph* p = TargetParagraph(pAnimObject);
    return p ? p->GetCurDrawingRectWithOrgRotation(pAnimObject) : PDRect{};
}

// ---------------------------------------------------------------- visibility and state

void CPDTextBox::SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject)
{
    if (!IsAnimAllParagraph(pAnimObject)) {
        if (CPDParagraph* p = TargetParagraph(pAnimObject))
            p->SetVisibility(bVisible, pAnimObject);
        return;
    }
    // The text box keeps no visibility of its own in this method; the state lives in the
    // paragraphs, which is where GetVisibility reads it back.
    for (CPDParagraph* p : BoundParagraphs())
        if (p)
            p->SetVisibility(bVisible, pAnimObject);
}

uint8_t CPDTextBox::GetVisibility(PDAnimObject* pAnimObject)
{
    if (!IsAnimAllParagraph(pAnimObject)) {
        CPDParagraph* p = TargetParagraph(pAnimObject);
        // A paragraph that does not exist counts as visible.
        return p ? p->GetVisibility(pAnimObject) : 1;
    }
    // The whole text is visible only if every paragraph present is; one hidden paragraph gives 0,
    // and a text box with no paragraphs gives 1.
    for (CPDParagraph* p : BoundParagraphs())
        if (p && !p->GetVisibility(pAnimObject))
            return 0;
    return 1;
}

uint8_t CPDTextBox::GetVisibleForXP()
{
    // The opposite rule to GetVisibility: one visible paragraph is enough, and a text box with no
    // paragraphs gives 0.
    for (CPDParagraph* p : BoundParagraphs())
        if (p && p->GetVisibleForXP())
            return 1;
    return 0;
}

// The text box is itself a part state, so it stands for all of the text. Null comes back when the
// named paragraph is missing, and callers must expect it.
CPDAnimPartState* CPDTextBox::TargetState(const PDAnimObject* pAnimObject)
{
    if (IsAnimAllParagraph(pAnimObject))
        return this;
    CPDParagraph* p = TargetParagraph(pAnimObject);
    return p ? p->TargetState(pAnimObject) : nullptr;
}

PDDrawingMask CPDTextBox::MaskOfMissing(const PDAnimObject* pAnimObject)
{
    CPDParagraph* p = TargetParagraph(pAnimObject);
    // Falls back to the nearest part that exists: the paragraph's mask if there is a paragraph,
    // else the text box's own.
    return p ? p->m_struDrawingMask : m_struDrawingMask;
}

void CPDTextBox::InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject)
{
    if (!IsAnimAllParagraph(pAnimObject)) {
        if (CPDParagraph* p = TargetParagraph(pAnimObject))
            p->InitializeDrawingMask(pGC, bReveal, pAnimObject);
        return;
    }
    // For all of the text only the text box's own mask is set, from the original rectangle and not
    // the current one; the paragraphs' masks are not touched.
    PDRect r = GetOrgDrawingRectXP();
    // The rectangle is converted in place to device units. If that fails, the mask keeps its
    // former state.
    if (PDRectLPtoDP(pGC, &r))
        PDInitDrawingMask(m_struDrawingMask, r, bReveal);
}

// ---------------------------------------------------------------- colours and fonts

// For all of the text, each paragraph in order takes the values from where
// the one before it stopped, and is handed only the values left, so it never
// reads past the list; otherwise only the named paragraph takes them.
template <typename T, typename F>
static void WriteBack(CPDTextBox& box, const PDAnimObject* pAnimObject, const T* pValues, uint32_t nCount,
                      bool bAdvance, uint32_t& nUsed, F&& f)
{
    // Set before any return, so the caller reads 0 and not an old count when there is no list or
    // no such paragraph.
    nUsed = 0;
    if (!pValues)
        return;
    if (!CPDTextBox::IsAnimAllParagraph(pAnimObject)) {
        if (CPDParagraph* p = box.TargetParagraph(pAnimObject))
            f(*p, pValues, nCount, bAdvance, nUsed);
        return;
    }
    // Each paragraph goes on from where the one before stopped.
    for (size_t i = 0; i < box.GetBoundParagraphCount(); ++i) {
        CPDParagraph* p = box.GetBoundParagraph(i);
        // When advancing, this check also protects the unsigned subtraction below, which would
        // wrap round if nUsed passed nCount.
        if (!p || (bAdvance && nUsed >= nCount))
            continue;
        uint32_t nHere = 0;
        // With 5 values of which the first paragraph used 2, the second gets a pointer to the
        // third value and a count of 3. nHere starts at 0 for each paragraph, and the sum goes
        // back in nUsed.
        f(*p, pValues + nUsed, nCount - nUsed, bAdvance, nHere);
        nUsed += nHere;
    }
}

template <typename F>
static void ReadOut(CPDTextBox& box, const PDAnimObject* pAnimObject, F&& f)
{
    // Despite its name this also serves the style and bullet setters, since it merely calls f on
    // each targeted paragraph and does nothing for a missing one.
    if (!CPDTextBox::IsAnimAllParagraph(pAnimObject)) {
        if (CPDParagraph* p = box.TargetParagraph(pAnimObject))
            f(*p);
        return;
    }
    for (size_t i = 0; i < box.GetBoundParagraphCount(); ++i)
        if (CPDParagraph* p = box.GetBoundParagraph(i))
            f(*p);
}

// Whether a target names a paragraph that is missing.
static bool NamesMissingParagraph(CPDTextBox& box, const PDAnimObject* pAnimObject)
{
    return !CPDTextBox::IsAnimAllParagraph(pAnimObject) && !box.TargetParagraph(pAnimObject);
}

PDColor* CPDTextBox::GetCurColor(uint32_t& nCount, uint16_t nGetFor, PDAnimObject* pAnimObject)
{
    // The missing-paragraph flag is passed apart from the list, because an empty list alone could
    // also come from a paragraph that exists but adds nothing.
    return PDNamedList<PDColor>(NamesMissingParagraph(*this, pAnimObject), nCount,
                                [&](auto& a) { AppendCurColor(a, nGetFor, pAnimObject); });
}

void CPDTextBox::AppendCurColor(std::vector<PDColor>& aColors, uint16_t nGetFor, PDAnimObject* pAnimObject)
{
    ReadOut(*this, pAnimObject, [&](CPDParagraph& p) { p.AppendCurColor(aColors, nGetFor, pAnimObject); });
}

void CPDTextBox::ResetColor(const PDColor* pColors, uint32_t nCount, uint32_t& nUsed, uint16_t nChangeFor,
                            PDAnimObject* pAnimObject)
{
    // Several colours are dealt out one after another. A single one does not advance, so the
    // used-up check in WriteBack does not stop later paragraphs from getting it.
    WriteColors(pColors, nCount, nCount > 1, nUsed, nChangeFor, pAnimObject);
}

void CPDTextBox::WriteColors(const PDColor* pColors, uint32_t nCount, bool bAdvance, uint32_t& nUsed,
                             uint16_t nChangeFor, PDAnimObject* pAnimObject)
{
    WriteBack(*this, pAnimObject, pColors, nCount, bAdvance, nUsed,
              [&](CPDParagraph& p, const PDColor* v, uint32_t n, bool bOn, uint32_t& nHere) {
                  // bOn is handed down instead of being worked out again from the count. With 3
                  // colours and 2 used, the next paragraph gets n = 1, which by the count alone
                  // would look like a single colour meant for everything.
                  p.WriteColors(v, n, bOn, nHere, nChangeFor, pAnimObject);
              });
}

void CPDTextBox::OnGrayScale(uint8_t bRestore)
{
    for (CPDParagraph* p : BoundParagraphs())
        if (p)
            p->OnGrayScale(bRestore);
}

uint32_t* CPDTextBox::GetFontName(uint32_t& nCount, uint8_t bBulletOnly, PDAnimObject* pAnimObject)
{
    return PDNamedList<uint32_t>(NamesMissingParagraph(*this, pAnimObject), nCount,
                                [&](auto& a) { AppendFontName(a, bBulletOnly, pAnimObject); });
}

void CPDTextBox::AppendFontName(std::vector<uint32_t>& aNames, uint8_t bBulletOnly, PDAnimObject* pAnimObject)
{
    ReadOut(*this, pAnimObject, [&](CPDParagraph& p) { p.AppendFontName(aNames, bBulletOnly, pAnimObject); });
}

void CPDTextBox::ResetFontName(const uint32_t* pNames, uint32_t nCount, uint32_t& nUsed, uint8_t bBulletOnly,
                               PDAnimObject* pAnimObject)
{
    // Follows the colour rule: more than one name is dealt out in order, a single one does not
    // advance.
    WriteBack(*this, pAnimObject, pNames, nCount, nCount > 1, nUsed,
              [&](CPDParagraph& p, const uint32_t* v, uint32_t n, bool bOn, uint32_t& nHere) {
                  p.WriteFontNames(v, n, bOn, nHere, bBulletOnly, pAnimObject);
              });
}

uint16_t* CPDTextBox::GetFontWeight(uint32_t& nCount, PDAnimObject* pAnimObject)
{
    return PDNamedList<uint16_t>(NamesMissingParagraph(*this, pAnimObject), nCount,
                                [&](auto& a) { AppendFontWeight(a, pAnimObject); });
}

void CPDTextBox::AppendFontWeight(std::vector<uint16_t>& aWeights, PDAnimObject* pAnimObject)
{
    ReadOut(*this, pAnimObject, [&](CPDParagraph& p) { p.AppendFontWeight(aWeights, pAnimObject); });
}

void CPDTextBox::ResetFontWeight(const uint16_t* pWeights, uint32_t nCount, uint32_t& nUsed,
                                 PDAnimObject* pAnimObject)
{
    WriteBack(*this, pAnimObject, pWeights, nCount, nCount > 1, nUsed,
              [&](CPDParagraph& p, const uint16_t* v, uint32_t n, bool bOn, uint32_t& nHere) {
                  p.WriteFontWeights(v, n, bOn, nHere, pAnimObject);
              });
}

uint8_t CPDTextBox::GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject)
{
    if (!IsAnimAllParagraph(pAnimObject)) {
        CPDParagraph* p = TargetParagraph(pAnimObject);
        return p ? p->GetFontStyle(nStyles, pAnimObject) : 0;
    }
    // The first paragraph present answers for the whole text; later paragraphs with other styles
    // are not looked at. With none present the result is 0.
    for (CPDParagraph* p : BoundParagraphs())
        if (p)
            return p->GetFontStyle(nStyles, pAnimObject);
    return 0;
}

void CPDTextBox::ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject)
{
    // One value goes to every targeted paragraph, so there is no list to use up and no count to
    // report.
    ReadOut(*this, pAnimObject, [&](CPDParagraph& p) { p.ResetFontStyle(nValue, nStyles, pAnimObject); });
}

void CPDTextBox::ResetBulletFormat(const tagPDBulletFormat& struBullet, uint8_t nChange, PDAnimObject* pAnimObject)
{
    ReadOut(*this, pAnimObject,
            [&](CPDParagraph& p) { p.ResetBulletFormat(struBullet, nChange, pAnimObject); });
}
