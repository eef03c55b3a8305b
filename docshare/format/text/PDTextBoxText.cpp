// A text box bound to its shape and paragraphs: counts, drawing whole or
// zoom-placed, the display rectangle, and the build-up of its text by
// paragraph, word or letter as its shape's group steps through it, with
// the dim and hide after-effects.
#include "common/LittleEndian.h"
#include "docshare/format/text/PDTextBuild.h"
#include "docshare/format/text/PDTextObjects.h"

#include "docshare/object/PDDoc.h"

#include <algorithm>
#include <new>

namespace {

constexpr DWORD kParagraphType = 92;
constexpr uint8_t kAllAtOnce = 16;

bool IsZero(const tagPDRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

// ---------------------------------------------------------------- binding

void CPDTextBoxRecord::InitializeParagraph(IPDPageContext* pPage)
{
    // Binds afresh from the id buffer. With no page to look on, or no buffer, the list is left
    // empty rather than holding the paragraphs of an earlier page.
    m_aParagraph.clear();
    IPDPageContext* pLookup = pPage ? pPage : (GetDoc() ? GetDoc()->GetCurrentPageContext() : nullptr);
    if (!pLookup || !m_pParagraphData)
        return;
    const DWORD nIds = std::min<DWORD>(m_struPDTextBox.ParagraphNum, m_dwParagraphDataSize / 4);
    for (DWORD i = 0; i < nIds; ++i) {
        const unsigned char* p = m_pParagraphData + 4 * i;
        const DWORD dwID = LeRead32(p);
        CPDIDObject* pObject = PDPageObjectByID(pLookup, dwID);
        // An id that finds no paragraph is passed over and the later ones move up. The list can so
        // be shorter than ParagraphNum, and its indexes need not match those of the ids.
        if (!pObject || pObject->GetObjectType() != kParagraphType)
            continue;
        auto* pParagraph = static_cast<CPDParagraphRecord*>(pObject);
        // Makes the paragraph find its run texts. A paragraph already bound keeps its first box
        // and returns at once, but is still listed here.
        pParagraph->SetTextBox(this, pPage);
        // A paragraph the list has no room for is left out; the others still bind.
        try {
            m_aParagraph.push_back(pParagraph);
        } catch (const std::bad_alloc&) {
        }
    }
}

// The test to make before using m_pShapeLink; TextStep and EffectRange use it unchecked and rely
// on their callers for this.
bool CPDTextBoxRecord::HasGroup() const
{
    return m_pShapeLink && m_pShapeLink->HasShapeGroup();
}

// One indent level for each bound paragraph, in list order. The step functions see only these, so
// the paragraph indexes they return are indexes into m_aParagraph.
std::vector<uint8_t> CPDTextBoxRecord::Levels() const
{
    std::vector<uint8_t> levels;
    levels.reserve(m_aParagraph.size());
    for (CPDParagraphRecord* p : m_aParagraph)
        levels.push_back(p->GetPDParagraphStru().IndentLevel);
    return levels;
}

// The step as the text counts it, worked out from the group's step, the animation settings and
// whether a frame is visible. Call only after HasGroup.
DWORD CPDTextBoxRecord::TextStep()
{
    return PDTextStep(m_pShapeLink->GetCurrentAnimatingStep(), m_pShapeLink->GetPDTextAnimation(),
                      m_pShapeLink->IsVisibleFrame());
}

// Counts from the end when bReverse is set: with ParagraphNum 5, index 0 becomes 4. The mirror
// uses ParagraphNum, not the bound count, so when only four are bound, that call gives null.
// Negative and too large indexes give null as well.
CPDParagraphRecord* CPDTextBoxRecord::ParagraphAt(long nIndex, uint8_t bReverse) const
{
    if (bReverse)
        nIndex = static_cast<long>(m_struPDTextBox.ParagraphNum) - 1 - nIndex;
    if (nIndex < 0 || nIndex >= static_cast<long>(m_struPDTextBox.ParagraphNum) ||
        static_cast<size_t>(nIndex) >= m_aParagraph.size())
        return nullptr;
    return m_aParagraph[nIndex];
}

// ---------------------------------------------------------------- counts

DWORD CPDTextBoxRecord::GetWordCount()
{
    // 0 means not counted yet. The sum is kept, and the first call makes the paragraphs split
    // their words.
    if (!m_dwWordCount)
        for (CPDParagraphRecord* p : m_aParagraph)
            m_dwWordCount += p->GetWordCount();
    return m_dwWordCount;
}

DWORD CPDTextBoxRecord::GetCharacterCount()
{
    if (!m_dwCharacterCount)
        for (CPDParagraphRecord* p : m_aParagraph)
            m_dwCharacterCount += p->GetCharacterCount();
    return m_dwCharacterCount;
}

DWORD CPDTextBoxRecord::GetWordCountAtParagraph(long nIndex)
{
    CPDParagraphRecord* p = ParagraphAt(nIndex, 0);
    return p ? p->GetWordCount() : 0;
}

DWORD CPDTextBoxRecord::GetCharacterCountAtParagraph(long nIndex)
{
    CPDParagraphRecord* p = ParagraphAt(nIndex, 0);
    return p ? p->GetCharacterCount() : 0;
}

// Counts the words of the listed paragraphs only. The sum is not kept, as the list differs from
// step to step; an index past the bound paragraphs adds nothing.
DWORD CPDTextBoxRecord::GetCurAnimWordCount(const std::vector<DWORD>& list)
{
    DWORD n = 0;
    for (DWORD i : list)
        if (i < m_aParagraph.size())
            n += m_aParagraph[i]->GetWordCount();
    return n;
}

DWORD CPDTextBoxRecord::GetCurAnimCharCount(const std::vector<DWORD>& list)
{
    DWORD n = 0;
    for (DWORD i : list)
        if (i < m_aParagraph.size())
            n += m_aParagraph[i]->GetCharacterCount();
    return n;
}

// Turns k, a number running on through the words or letters of several paragraphs, into one
// paragraph and a unit number inside it. A null list means the whole box; otherwise k runs through
// the listed paragraphs, in list order.
CPDParagraphRecord* CPDTextBoxRecord::FindUnit(const std::vector<DWORD>* pList, bool bWords, long k, DWORD* pUnit)
{
    std::vector<CPDParagraphRecord*> run;
    if (pList) {
        for (DWORD i : *pList)
            if (i < m_aParagraph.size())
                run.push_back(m_aParagraph[i]);
    } else {
        run = m_aParagraph;
    }
    std::vector<DWORD> counts;
    for (CPDParagraphRecord* p : run)
        counts.push_back(bWords ? p->GetWordCount() : p->GetCharacterCount());
    size_t nAt = 0;
    if (!PDFindRunningUnit(counts, k, &nAt, pUnit))
        return nullptr;
    // nAt is a place in run, not in m_aParagraph: with the list 2, 4 and nAt 1, this is paragraph
    // 4.
    return run[nAt];
}

// ---------------------------------------------------------------- drawing

void CPDTextBoxRecord::DrawTextBox(void* pGC, IPDPageContext* pPage)
{
    if (!HasGroup())
        return;
    // While the text builds, only a part is drawn: the moving part during a step, or between steps
    // the part already shown. Without a text animation, or once it is over, the whole box is
    // drawn.
    if (m_pShapeLink->HasTextBoxAnimation() && !m_pShapeLink->IsAnimatingOver()) {
        if (m_pShapeLink->IsAnimating())
            DrawCurrentAnimatingTextPart(pGC);
        else
            DrawVisibleTextPart(pGC);
        return;
    }
    DrawWholeTextBox(pGC, pPage);
}

void CPDTextBoxRecord::DrawWholeTextBox(void* pGC, IPDPageContext* pPage)
{
    // A zoom placement serves one drawing; the flag is cleared whatever DrawCustomTextBox returns.
    if (m_bIsCustomDraw) {
        DrawCustomTextBox(pGC);
        m_bIsCustomDraw = 0;
        return;
    }
    const size_t n = static_cast<uint16_t>(m_aParagraph.size());
    for (size_t i = 0; i < n; ++i)
        m_aParagraph[i]->DrawParagraph(pGC, pPage);
}

bool CPDTextBoxRecord::DrawCustomTextBox(void* pGC)
{
    // Called for its side effect: it fills m_struTextBoxBound, the rectangle the zoom is worked
    // out from.
    if (IsZero(m_struTextBoxBound))
        GetDisplayBoundRect();
    const tagPDZoomPlacement zoom = GetZoomPlacement();
    tagPDPoint anchor;
    if (!PDZoomAnchor(m_struTextBoxBound, zoom, &anchor))
        return false;
    for (CPDParagraphRecord* pParagraph : m_aParagraph) {
        for (IPDUnitText* pText : pParagraph->GetStringText()) {
            if (!pText)
                continue;
            const tagPDRect t = pText->GetBoundRect();
            // Vertical text is placed by its right edge, other text by its left. The offset is
            // added first, so PDZoomPlace gets the moved point.
            const tagPDPoint p = {(pText->IsVertical() ? t.right : t.left) + zoom.nXOffset, t.top + zoom.nYOffset};
            tagPDPoint placed;
            PDZoomPlace(m_struTextBoxBound, zoom, p, &placed);
            pText->AdjustZoomRatio(m_fXFactor, m_fYFactor);
            pText->DrawAt(pGC, placed, 0, pText->GetCharCount());
        }
    }
    return true;
}

// ---------------------------------------------------------------- rectangles

tagPDRect CPDTextBoxRecord::GetDisplayBoundRect()
{
    SetDisplayBoundRect();
    return m_struDisplayBoundRect;
}

void CPDTextBoxRecord::SetDisplayBoundRect()
{
    // Worked out once; a rectangle that is not all zero is kept. A box without paragraphs leaves
    // it as it is.
    if (m_aParagraph.empty() || !IsZero(m_struDisplayBoundRect))
        return;
    tagPDRect r = m_aParagraph[0]->GetBoundRect();
    m_struDisplayBoundRect = r;
    for (DWORD i = 1; i < m_struPDTextBox.ParagraphNum; ++i) {
        // A paragraph that did not bind ends the union there, unwidened.
        if (i >= m_aParagraph.size())
            return;
        r = PDUnionRect(r, m_aParagraph[i]->GetBoundRect());
        // Stored in each round, so when a missing paragraph ends the loop the field holds the
        // union so far. With ParagraphNum 3 and two bound, that is the first two.
        m_struDisplayBoundRect = r;
    }
    // The bare union is kept before the other is widened, because DrawCustomTextBox scales from
    // the text's own rectangle, without rotation or shadow.
    m_struTextBoxBound = r;
    InflateDisplayBoundRect(&m_struDisplayBoundRect);
}

void CPDTextBoxRecord::InflateDisplayBoundRect(tagPDRect* pRect)
{
    if (!m_pShapeLink || !pRect)
        return;
    // Rotation first, then shadow: the shadow's offset is added to the turned rectangle and is not
    // turned itself. With an angle of 0 the first step is skipped.
    if (const int32_t nRotation = m_pShapeLink->GetShapeRotation())
        *pRect = PDRotateBoundRect(*pRect, nRotation, m_pShapeLink->GetShapeCentroid());
    if (const tagPDShadowFormat* pShadow = m_pShapeLink->GetShadowFormat())
        *pRect = PDAddShadowRect(*pRect, pShadow->ShadowType, pShadow->OffsetShadowX, pShadow->OffsetShadowY);
}

tagPDRect CPDTextBoxRecord::GetCurAnimParagraphBoundRect(const std::vector<DWORD>& list)
{
    tagPDRect r = {};
    bool bAny = false;
    for (DWORD i : list) {
        if (i >= m_aParagraph.size())
            continue;
        r = bAny ? PDUnionRect(r, m_aParagraph[i]->GetBoundRect()) : m_aParagraph[i]->GetBoundRect();
        bAny = true;
    }
    InflateDisplayBoundRect(&r);
    return r;
}

namespace {

// The rectangle of the paragraph or unit find gives, widened; all zero
// and unwidened when it gives none.
template <typename Find, typename Rect>
tagPDRect RunningUnitRect(CPDTextBoxRecord& box, Find find, Rect rect)
{
    DWORD nUnit = 0;
    CPDParagraphRecord* p = find(&nUnit);
    if (!p)
        return {};
    tagPDRect r = rect(*p, nUnit);
    box.InflateDisplayBoundRect(&r);
    return r;
}

tagPDRect WordRect(CPDParagraphRecord& p, DWORD n)
{
    return p.GetWordBoundRectAt(n);
}

tagPDRect CharRect(CPDParagraphRecord& p, DWORD n)
{
    return p.GetCharacterBoundRectAt(n);
}

}  // namespace

tagPDRect CPDTextBoxRecord::GetParagraphBoundRectAt(long nIndex, uint8_t bReverse)
{
    return RunningUnitRect(*this, [&](DWORD*) { return ParagraphAt(nIndex, bReverse); },
                           [](CPDParagraphRecord& p, DWORD) { return p.GetBoundRect(); });
}

// bReverse mirrors the paragraph index only; nWord is passed on unchanged.
tagPDRect CPDTextBoxRecord::GetWordBoundRectAtParagraph(long nParagraph, long nWord, uint8_t bReverse)
{
    return RunningUnitRect(*this, [&](DWORD*) { return ParagraphAt(nParagraph, bReverse); },
                           [&](CPDParagraphRecord& p, DWORD) {
                               return p.GetWordBoundRectAt(static_cast<DWORD>(nWord));
                           });
}

tagPDRect CPDTextBoxRecord::GetCharacterBoundRectAtParagraph(long nParagraph, long nChar, uint8_t bReverse)
{
    return RunningUnitRect(*this, [&](DWORD*) { return ParagraphAt(nParagraph, bReverse); },
                           [&](CPDParagraphRecord& p, DWORD) {
                               return p.GetCharacterBoundRectAt(static_cast<DWORD>(nChar));
                           });
}


// k runs through the whole box here, and through the listed paragraphs alone in
// GetCurAnimWordBoundRect.
tagPDRect CPDTextBoxRecord::GetWordBoundRectAt(long k)
{
    return RunningUnitRect(*this, [&](DWORD* pUnit) { return FindUnit(nullptr, true, k, pUnit); }, WordRect);
}

tagPDRect CPDTextBoxRecord::GetCharacterBoundRectAt(long k)
{
    return RunningUnitRect(*this, [&](DWORD* pUnit) { return FindUnit(nullptr, false, k, pUnit); }, CharRect);
}

tagPDRect CPDTextBoxRecord::GetCurAnimWordBoundRect(const std::vector<DWORD>& list, long k)
{
    return RunningUnitRect(*this, [&](DWORD* pUnit) { return FindUnit(&list, true, k, pUnit); }, WordRect);
}

tagPDRect CPDTextBoxRecord::GetCurAnimCharBoundRect(const std::vector<DWORD>& list, long k)
{
    return RunningUnitRect(*this, [&](DWORD* pUnit) { return FindUnit(&list, false, k, pUnit); }, CharRect);
}

// The rectangle of what the current step draws. The cases match those of
// DrawCurrentAnimatingTextPart, so a change to one needs the same in the other. An unknown unit
// value gives all zero.
tagPDRect CPDTextBoxRecord::GetCurrentDisplayBoundRect()
{
    if (!HasGroup())
        return {};
    const tagPDTextAnimation anim = m_pShapeLink->GetPDTextAnimation();
    if (anim.TextLevelEffect == kAllAtOnce) {
        switch (anim.TextUnitEffect) {
        case 0: return GetDisplayBoundRect();
        case 1: return GetWordBoundRectAt(GetCurrentWordIndex());
        case 2: return GetCharacterBoundRectAt(GetCurrentCharacterIndex());
        default: return {};
        }
    }
    // Notes whether the step's list was already built. If this call builds it, it is cleared again
    // at the end, so that a later step does not find the list of this one.
    const bool bBuilt = m_bIsBuildPragraphs;
    const std::vector<DWORD> list = GetCurAnimParagraphs();
    tagPDRect r = {};
    if (!list.empty()) {
        switch (anim.TextUnitEffect) {
        case 0: r = GetCurAnimParagraphBoundRect(list); break;
        case 1: r = GetCurAnimWordBoundRect(list, GetCurAnimWordIndex()); break;
        case 2: r = GetCurAnimCharBoundRect(list, GetCurAnimCharIndex()); break;
        default: break;
        }
    }
    if (!bBuilt)
        ClearAnimInfo();
    return r;
}

// ---------------------------------------------------------------- moves

void CPDTextBoxRecord::SaveTextLocation()
{
    const size_t n = static_cast<uint16_t>(m_aParagraph.size());
    for (size_t i = 0; i < n; ++i)
        m_aParagraph[i]->SaveTextLocation();
}

void CPDTextBoxRecord::RestoreTextLocation()
{
    const size_t n = static_cast<uint16_t>(m_aParagraph.size());
    for (size_t i = 0; i < n; ++i)
        m_aParagraph[i]->RestoreTextLocation();
}

void CPDTextBoxRecord::ResetTextLocation(long nXOffset, long nYOffset, float fXFactor, float fYFactor,
                                   const tagPDPoint* pRefPoint)
{
    const size_t n = static_cast<uint16_t>(m_aParagraph.size());
    for (size_t i = 0; i < n; ++i)
        m_aParagraph[i]->ResetTextLocation(nXOffset, nYOffset, fXFactor, fYFactor, pRefPoint);
}

void CPDTextBoxRecord::AdjustPositionForReplaceText(const tagPDPoint& offset)
{
    for (CPDParagraphRecord* p : m_aParagraph)
        p->AdjustPositionForReplaceText(offset);
}

void CPDTextBoxRecord::Shadow(void* pGC, tagPDAnimObject* pAnimObject, IPDPageContext* pPage)
{
    for (CPDParagraphRecord* p : m_aParagraph)
        p->Shadow(pGC, pAnimObject, pPage);
}

// ---------------------------------------------------------------- steps

DWORD CPDTextBoxRecord::GetAnimatingSteps(const tagPDTextAnimation& anim)
{
    return PDTextAnimatingSteps(Levels(), anim);
}

// With bRebuild 0 it reads the list already built, and gives 0 if there is none. Otherwise it
// works from the group's present step and leaves the built list alone. Callers check the range, as
// kPDNoTextStep may come back.
long CPDTextBoxRecord::GetCurAnimParagraphStart(uint8_t bRebuild)
{
    if (!bRebuild) {
        if (!m_bIsBuildPragraphs || m_aCurAnimParagraphs.empty())
            return 0;
        return static_cast<long>(m_aCurAnimParagraphs.front());
    }
    if (!HasGroup())
        return kPDNoTextStep;
    return PDTextStepStart(Levels(), m_pShapeLink->GetPDTextAnimation(), TextStep());
}

long CPDTextBoxRecord::GetCurAnimParagraphEnd(uint8_t bRebuild)
{
    if (!bRebuild) {
        // With nothing built the range is the whole box, matching the 0 from
        // GetCurAnimParagraphStart. With no paragraphs either it ends at -1.
        if (!m_bIsBuildPragraphs)
            return static_cast<long>(m_aParagraph.size()) - 1;
        return m_aCurAnimParagraphs.empty() ? 0 : static_cast<long>(m_aCurAnimParagraphs.back());
    }
    if (!HasGroup())
        return kPDNoTextStep;
    return PDTextStepEnd(Levels(), m_pShapeLink->GetPDTextAnimation(), TextStep());
}

// nStep counts from 1. Step 0, or a step above the number of paragraphs, is refused before the old
// list is cleared.
bool CPDTextBoxRecord::BuildCurAnimObject(DWORD nStep, const tagPDTextAnimation& anim)
{
    if (nStep == 0 || nStep > m_aParagraph.size())
        return false;
    m_aCurAnimParagraphs.clear();
    return PDTextStepParagraphs(Levels(), anim, nStep, m_aCurAnimParagraphs);
}

bool CPDTextBoxRecord::BuildAnimInfo()
{
    ClearAnimInfo();
    if (!HasGroup())
        return false;
    const DWORD s = TextStep();
    // Before the text's first step there is nothing to list. That counts as success, yet
    // m_bIsBuildPragraphs stays false, so the next GetCurAnimParagraphs tries again. Callers must
    // be ready for an empty list after true.
    if (s == 0)
        return true;
    if (BuildCurAnimObject(s, m_pShapeLink->GetPDTextAnimation()))
        m_bIsBuildPragraphs = true;
    return m_bIsBuildPragraphs;
}

const std::vector<DWORD>& CPDTextBoxRecord::GetCurAnimParagraphs()
{
    if (!m_bIsBuildPragraphs)
        BuildAnimInfo();
    return m_aCurAnimParagraphs;
}

void CPDTextBoxRecord::ClearAnimInfo()
{
    m_aCurAnimParagraphs.clear();
    m_bIsBuildPragraphs = false;
}

long CPDTextBoxRecord::GetCurrentWordIndex()
{
    if (!HasGroup())
        return kPDNoTextStep;
    return PDCurrentUnitIndex(m_pShapeLink->GetCurrentAnimatingChildStep(), m_pShapeLink->GetPDTextAnimation(),
                              m_pShapeLink->IsVisibleFrame());
}

// Goes with the list of the present step's paragraphs, which is why it needs the step as well as
// the child step. GetCurrentWordIndex goes with the whole box and needs only the child step.
long CPDTextBoxRecord::GetCurAnimWordIndex()
{
    if (!HasGroup())
        return kPDNoTextStep;
    return PDCurAnimUnitIndex(m_pShapeLink->GetCurrentAnimatingChildStep(), m_pShapeLink->GetCurrentAnimatingStep(),
                              m_pShapeLink->GetPDTextAnimation(), m_pShapeLink->IsVisibleFrame());
}

long CPDTextBoxRecord::GetCurrentParagraphIndex()
{
    if (!HasGroup())
        return kPDNoTextStep;
    // Turns the group's step, counted from 1, into an index from 0. Step 3 gives 2, or 1 when the
    // background is animated and a frame is visible. The cast comes before the subtraction so that
    // step 0 gives -1.
    long n = static_cast<long>(m_pShapeLink->GetCurrentAnimatingStep()) - 1;
    if (m_pShapeLink->GetPDTextAnimation().AnimateBackground && m_pShapeLink->IsVisibleFrame())
        --n;
    return n;
}

// ---------------------------------------------------------------- step drawing

void CPDTextBoxRecord::DrawCurrentAnimatingTextPart(void* pGC)
{
    if (!HasGroup())
        return;
    const tagPDTextAnimation anim = m_pShapeLink->GetPDTextAnimation();
    if (anim.TextLevelEffect == kAllAtOnce) {
        switch (anim.TextUnitEffect) {
        case 0: DrawWholeTextBox(pGC, nullptr); break;
        case 1: DrawWordAt(pGC, GetCurrentWordIndex()); break;
        case 2: DrawCharacterAt(pGC, GetCurrentCharacterIndex()); break;
        default: break;
        }
        return;
    }
    const bool bBuilt = m_bIsBuildPragraphs;
    const std::vector<DWORD> list = GetCurAnimParagraphs();
    switch (anim.TextUnitEffect) {
    case 0: DrawCurAnimParagraphs(pGC, list); break;
    case 1: DrawCurAnimWord(pGC, list, GetCurAnimWordIndex()); break;
    case 2: DrawCurAnimChar(pGC, list, GetCurAnimCharIndex()); break;
    default: break;
    }
    if (!bBuilt)
        ClearAnimInfo();
}

void CPDTextBoxRecord::DrawVisibleTextPart(void* pGC)
{
    if (!HasGroup())
        return;
    if (m_pShapeLink->HasCompletedAllAnimatingSteps()) {
        DrawWholeTextBox(pGC, nullptr);
        return;
    }
    const long nCount = static_cast<long>(m_aParagraph.size());
    long nFirst = 0, nLast = -1;
    // What has been shown so far: from the top to the end of the present step, or in reverse from
    // its start to the last paragraph. With five paragraphs and a step at index 3, forward draws 0
    // to 3 and reverse draws 3 and 4.
    if (m_pShapeLink->GetPDTextAnimation().AnimateTextInReverse) {
        nFirst = GetCurAnimParagraphStart(1);
        nLast = nCount - 1;
    } else {
        nLast = GetCurAnimParagraphEnd(1);
    }
    // A step with no valid range draws nothing. This also keeps the loop below inside the list.
    if (nFirst < 0 || nFirst >= nCount || nLast < 0 || nLast >= nCount)
        return;
    for (long i = nFirst; i <= nLast; ++i)
        m_aParagraph[i]->DrawParagraph(pGC, nullptr);
}

// No page is passed, so a picture bullet is looked up on the document's current page.
void CPDTextBoxRecord::DrawParagraphAt(void* pGC, long nIndex, uint8_t bReverse)
{
    if (CPDParagraphRecord* p = ParagraphAt(nIndex, bReverse))
        p->DrawParagraph(pGC, nullptr);
}

void CPDTextBoxRecord::DrawCurAnimParagraphs(void* pGC, const std::vector<DWORD>& list)
{
    if (!pGC)
        return;
    for (DWORD i : list)
        if (i < m_aParagraph.size())
            m_aParagraph[i]->DrawParagraph(pGC, nullptr);
}

// FindUnit gives the word's number inside its own paragraph, which is what DrawWordAt of the
// paragraph expects. An unmatched k draws nothing.
void CPDTextBoxRecord::DrawWordAt(void* pGC, long k)
{
    DWORD n = 0;
    if (CPDParagraphRecord* p = FindUnit(nullptr, true, k, &n))
        p->DrawWordAt(pGC, static_cast<long>(n));
}

void CPDTextBoxRecord::DrawCharacterAt(void* pGC, long k)
{
    DWORD n = 0;
    if (CPDParagraphRecord* p = FindUnit(nullptr, false, k, &n))
        p->DrawCharacterAt(pGC, static_cast<long>(n));
}

void CPDTextBoxRecord::DrawCurAnimWord(void* pGC, const std::vector<DWORD>& list, long k)
{
    DWORD n = 0;
    CPDParagraphRecord* p = pGC ? FindUnit(&list, true, k, &n) : nullptr;
    if (p)
        p->DrawWordAt(pGC, static_cast<long>(n));
}

void CPDTextBoxRecord::DrawCurAnimChar(void* pGC, const std::vector<DWORD>& list, long k)
{
    DWORD n = 0;
    CPDParagraphRecord* p = pGC ? FindUnit(&list, false, k, &n) : nullptr;
    if (p)
        p->DrawCharacterAt(pGC, static_cast<long>(n));
}

void CPDTextBoxRecord::DrawWordAtParagraph(void* pGC, long nParagraph, long nWord, uint8_t bReverse)
{
    if (CPDParagraphRecord* p = ParagraphAt(nParagraph, bReverse))
        p->DrawWordAt(pGC, nWord);
}

void CPDTextBoxRecord::DrawCharacterAtParagraph(void* pGC, long nParagraph, long nChar, uint8_t bReverse)
{
    if (CPDParagraphRecord* p = ParagraphAt(nParagraph, bReverse))
        p->DrawCharacterAt(pGC, nChar);
}

// ---------------------------------------------------------------- after-effects

void CPDTextBoxRecord::ForRange(long nFirst, long nLast, void (CPDParagraphRecord::*pfn)())
{
    // Indexes outside the list are passed over, so a range ending at -1, as for an empty box, does
    // nothing.
    for (long i = nFirst; i <= nLast && i < static_cast<long>(m_aParagraph.size()); ++i)
        if (i >= 0)
            (m_aParagraph[i]->*pfn)();
}

// Sets the paragraphs an after-effect covers: all of them, or those shown up to the present step.
// With five paragraphs and a step ending at 2, the range is 0 to 2 and pWhole false; an end at 4
// makes it true. After false the range must not be used.
bool CPDTextBoxRecord::EffectRange(bool bAllAtOnce, long* pFirst, long* pEnd, bool* pWhole)
{
    const long nLast = static_cast<long>(m_aParagraph.size()) - 1;
    *pFirst = 0;
    *pEnd = nLast;
    *pWhole = true;
    if (bAllAtOnce)
        return true;
    // Reversed text appears from the bottom, so what is shown runs from the step's start to the
    // last paragraph, and is complete when the start is 0.
    if (m_pShapeLink->GetPDTextAnimation().AnimateTextInReverse) {
        *pFirst = GetCurAnimParagraphStart(1);
        *pWhole = *pFirst == 0;
        return *pFirst >= 0 && *pFirst <= nLast;
    }
    *pEnd = GetCurAnimParagraphEnd(1);
    *pWhole = *pEnd == nLast;
    return *pEnd >= 0 && *pEnd <= nLast;
}

void CPDTextBoxRecord::Dim(const tagPDColor& color)
{
    long nFirst = 0, nEnd = 0;
    bool bWhole = false;
    // HasGroup must stay first: the later conditions use m_pShapeLink.
    if (!HasGroup() || m_bIsDimed ||
        !EffectRange(m_pShapeLink->GetPDTextAnimation().TextLevelEffect == kAllAtOnce, &nFirst, &nEnd, &bWhole))
        return;
    for (long i = nFirst; i <= nEnd; ++i)
        m_aParagraph[i]->Dim(color);
    // Set only when every paragraph was covered. After a part the box stays open to another Dim at
    // the next step; paragraphs already dimmed ignore it by their own flag.
    m_bIsDimed = bWhole;
}

void CPDTextBoxRecord::Hide()
{
    long nFirst = 0, nEnd = 0;
    bool bWhole = false;
    if (!HasGroup() || m_bIsHidden)
        return;
    const uint8_t nLevel = m_pShapeLink->GetPDTextAnimation().TextLevelEffect;
    // Level 0 hides the whole box, like kAllAtOnce.
    if (!EffectRange(nLevel == kAllAtOnce || nLevel == 0, &nFirst, &nEnd, &bWhole))
        return;
    ForRange(nFirst, nEnd, &CPDParagraphRecord::Hide);
    m_bIsHidden = bWhole;
}

namespace {

// The paragraphs an un-dim or un-show takes back: those of the current
// step while the text builds step by step without a timer, else all.
// False when the step names no valid paragraphs.
bool UndoRange(CPDTextBoxRecord& box, IPDTextBoxShape& shape, long nCount, long* pFirst, long* pLast)
{
    *pFirst = 0;
    *pLast = nCount - 1;
    // With a timer or all at once the whole box is taken back. Otherwise only the present step's
    // own start to end is used, whereas EffectRange reaches on to the first or last paragraph.
    if (shape.GetPDTextAnimation().TextLevelEffect == 16 || shape.IsAnimationTriggedByTimer())
        return true;
    *pFirst = box.GetCurAnimParagraphStart(1);
    *pLast = box.GetCurAnimParagraphEnd(1);
    return *pFirst >= 0 && *pFirst < nCount && *pLast >= 0 && *pLast < nCount;
}

}  // namespace

void CPDTextBoxRecord::UnDim()
{
    long nFirst = 0, nLast = 0;
    if (!HasGroup() || !UndoRange(*this, *m_pShapeLink, static_cast<long>(m_aParagraph.size()), &nFirst, &nLast))
        return;
    ForRange(nFirst, nLast, &CPDParagraphRecord::UnDim);
    // Cleared even when only one step's paragraphs were restored, so that a later Dim is not
    // turned away.
    m_bIsDimed = false;
}

void CPDTextBoxRecord::UnHide()
{
    long nFirst = 0, nLast = 0;
    // A group whose after-effect hides it once its animation ends stays hidden.
    if (!HasGroup() || m_pShapeLink->GetAfterEffect() == 1 ||
        !UndoRange(*this, *m_pShapeLink, static_cast<long>(m_aParagraph.size()), &nFirst, &nLast))
        return;
    ForRange(nFirst, nLast, &CPDParagraphRecord::UnHide);
    m_bIsHidden = false;
}

// ---------------------------------------------------------------- placement

namespace {

// Filled by position: the order here must follow the fields of tagPDZoomPlacement.
tagPDZoomPlacement ZoomOf(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    return {bIsCustomDraw != 0, static_cast<int32_t>(nZoomFlag), static_cast<int32_t>(nXOffset),
            static_cast<int32_t>(nYOffset), fXFactor, fYFactor};
}

}  // namespace

void CPDTextBoxRecord::AdjustCurTextBoxLocation(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    SetZoomPlacement(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
}

// Places the unit the present step is to draw: the box, paragraphs, a word or a letter. It chooses
// by the same cases as DrawCurrentAnimatingTextPart and must run before it, as the placement is
// read while drawing.
void CPDTextBoxRecord::AdjustCurObjectLocation(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    if (!HasGroup())
        return;
    const tagPDTextAnimation anim = m_pShapeLink->GetPDTextAnimation();
    if (anim.TextLevelEffect == kAllAtOnce) {
        switch (anim.TextUnitEffect) {
        case 0: AdjustCurTextBoxLocation(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor); break;
        // -1 as the paragraph makes the index run through the whole box, and bReverse then plays
        // no part.
        case 1: AdjustCurWordLocation(-1, GetCurrentWordIndex(), 0, bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor); break;
        case 2: AdjustCurCharaterLocation(-1, GetCurrentCharacterIndex(), 0, bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor); break;
        default: break;
        }
        return;
    }
    const bool bBuilt = m_bIsBuildPragraphs;
    const std::vector<DWORD> list = GetCurAnimParagraphs();
    switch (anim.TextUnitEffect) {
    case 0: AdjustCurAnimParagraphsPos(list, bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor); break;
    case 1: AdjustCurAnimWordPos(list, GetCurAnimWordIndex(), bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor); break;
    case 2: AdjustCurAnimCharPos(list, GetCurAnimCharIndex(), bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor); break;
    default: break;
    }
    if (!bBuilt)
        ClearAnimInfo();
}

void CPDTextBoxRecord::AdjustCurAnimParagraphsPos(const std::vector<DWORD>& list, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    const tagPDZoomPlacement z = ZoomOf(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    for (DWORD i : list)
        if (i < m_aParagraph.size())
            m_aParagraph[i]->AdjustParagraphLocation(z);
}

void CPDTextBoxRecord::AdjustCurParagraphLocation(long nIndex, uint8_t bReverse, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    const tagPDZoomPlacement z = ZoomOf(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    // A negative index places every paragraph, and bReverse is then ignored.
    if (nIndex < 0) {
        for (CPDParagraphRecord* p : m_aParagraph)
            p->AdjustParagraphLocation(z);
    } else if (CPDParagraphRecord* p = ParagraphAt(nIndex, bReverse)) {
        p->AdjustParagraphLocation(z);
    }
}

void CPDTextBoxRecord::AdjustCurWordLocation(long nParagraph, long k, uint8_t bReverse, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    const tagPDZoomPlacement z = ZoomOf(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    DWORD n = 0;
    // With a paragraph given, k is a word inside it, and a negative k places all of its words.
    // Without one, k runs through the box and FindUnit splits it into paragraph and word; a k it
    // cannot find places nothing.
    if (nParagraph >= 0) {
        if (CPDParagraphRecord* p = ParagraphAt(nParagraph, bReverse))
            p->AdjustCurWordLocation(k, z);
    } else if (CPDParagraphRecord* p = FindUnit(nullptr, true, k, &n)) {
        p->AdjustCurWordLocation(static_cast<long>(n), z);
    }
}

void CPDTextBoxRecord::AdjustCurCharaterLocation(long nParagraph, long k, uint8_t bReverse, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    const tagPDZoomPlacement z = ZoomOf(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    DWORD n = 0;
    // The same two meanings of k, for letters.
    if (nParagraph >= 0) {
        if (CPDParagraphRecord* p = ParagraphAt(nParagraph, bReverse))
            p->AdjustCurCharacterLocation(k, z);
    } else if (CPDParagraphRecord* p = FindUnit(nullptr, false, k, &n)) {
        p->AdjustCurCharacterLocation(static_cast<long>(n), z);
    }
}

void CPDTextBoxRecord::AdjustCurAnimWordPos(const std::vector<DWORD>& list, long k, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    const tagPDZoomPlacement z = ZoomOf(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    DWORD n = 0;
    // k runs through the listed paragraphs only, so it must come from GetCurAnimWordIndex, not
    // GetCurrentWordIndex.
    if (CPDParagraphRecord* p = FindUnit(&list, true, k, &n))
        p->AdjustCurWordLocation(static_cast<long>(n), z);
}

void CPDTextBoxRecord::AdjustCurAnimCharPos(const std::vector<DWORD>& list, long k, uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor, float fYFactor)
{
    const tagPDZoomPlacement z = ZoomOf(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    DWORD n = 0;
    // Letters likewise: k goes with this list, and n is the letter inside the paragraph found.
    if (CPDParagraphRecord* p = FindUnit(&list, false, k, &n))
        p->AdjustCurCharacterLocation(static_cast<long>(n), z);
}
