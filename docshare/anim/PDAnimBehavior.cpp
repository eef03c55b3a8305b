// Behaviours: the record in both layouts and the link to the typed
// behaviour; timing and run state, the part of the shape a behaviour
// animates, and its animate, flush and revert steps.
#include "docshare/anim/PDAnimBehavior.h"

#include "docshare/anim/PDTimeLine.h"
#include "docshare/anim/PDTimingHelper.h"
#include "docshare/model/PDAnimTarget.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"

#include <new>

namespace {

// Kinds index the table directly, and an unknown kind shares slot 0. SetAnimator refuses such
// kinds, so slot 0 stays null and reads as nothing installed.
IPDBehaviorAnimator*& Animator(uint8_t nType)
{
    // One table for the whole process, so an installed animator applies to every behaviour of its
    // kind. The pointers are not owned: nothing here deletes them, and an animator has to outlive
    // its stay in the table.
    static IPDBehaviorAnimator* s_apAnimators[PD_BEHAVIOR_SET + 1] = {};
    return s_apAnimators[PDIsBehaviorKind(nType) ? nType : 0];
}

// The engine's own steps of every kind, used while nothing else is
// installed for a kind.
IPDBehaviorAnimator& OwnSteps()
{
    static CPDBehaviorStepAnimator s_oSteps;
    return s_oSteps;
}

// Effects whose opacity change outlives the behaviour.
constexpr uint16_t kKeepsOpacityEffectType = 62;

}  // namespace

void CPDAnimationBehavior::SetAnimator(uint8_t nType, IPDBehaviorAnimator* pAnimator)
{
    // Without this test an unknown kind would be written into slot 0, which all other unknown
    // kinds read.
    if (PDIsBehaviorKind(nType))
        Animator(nType) = pAnimator;
}

CPDAnimationBehavior::CPDAnimationBehavior(CPDEffect* pEffect) : m_pCPDEffect(pEffect)
{
    SetObjectType(PD_OBJ_BEHAVIOR);
    SetObjectID(PD_ANIM_NO_ID);
    // PD_ANIM_NO_ID is the ownership mark as well as an id: while it stands, OwnsBehaviorEffect is
    // true and this object deletes its typed behaviour.
    m_struPDAnimationBehavior.BehaviorEffectID = PD_ANIM_NO_ID;
}

CPDAnimationBehavior::~CPDAnimationBehavior()
{
    DropBehaviorEffect();
}

// Whether to delete is decided from BehaviorEffectID, so callers must drop first and reset the id
// afterwards. The id itself is left as it was.
void CPDAnimationBehavior::DropBehaviorEffect()
{
    // Once registered the typed behaviour is the page's.
    if (OwnsBehaviorEffect())
        delete m_pCPDBehaviorEffect;
    m_pCPDBehaviorEffect = nullptr;
}

void CPDAnimationBehavior::SetBehaviorEffect(CPDBehaviorEffect* p)
{
    // Attaching the object already held must do nothing, since the drop below could delete the
    // very object about to be kept.
    if (p == m_pCPDBehaviorEffect)
        return;
    DropBehaviorEffect();
    m_pCPDBehaviorEffect = p;
    if (p)
        p->SetPDAnimationBehavior(this);
}

CPDWbPage* CPDAnimationBehavior::GetOwnPage() const
{
    if (m_pCPDEffect) {
        if (CPDWbPage* pPage = m_pCPDEffect->GetOwnPage())
            return pPage;
    }
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    return pDoc ? pDoc->GetCurrentPage() : nullptr;
}

// Run state, trigger tick, cached durations and the resolved shape part are not copied, so the
// copy starts as one that has not yet played.
CPDAnimationBehavior* CPDAnimationBehavior::Clone(uint32_t nUnitIndex) const
{
    // Held by a smart pointer so that the early return further down frees the half-built copy.
    std::unique_ptr<CPDAnimationBehavior> p(new (std::nothrow) CPDAnimationBehavior(m_pCPDEffect));
    if (!p)
        return nullptr;
    p->m_struPDAnimationBehavior = m_struPDAnimationBehavior;
    // The id copied with the record may name the original's registered object. Left in place, it
    // would make the copy treat its own typed behaviour as the page's and not delete it.
    p->m_struPDAnimationBehavior.BehaviorEffectID = PD_ANIM_NO_ID;
    p->m_nAnimUnitIndex = nUnitIndex;
    if (GetPDDocument())
        p->SetPDDocument(GetPDDocument());
    if (m_pCPDBehaviorEffect && PDIsBehaviorKind(m_struPDAnimationBehavior.Type)) {
        CPDBehaviorEffect* pTyped = m_pCPDBehaviorEffect->Clone();
        if (!pTyped)
            return nullptr;
        // The typed clone still names the original behaviour as its owner; attaching it here
        // points it at the copy.
        p->SetBehaviorEffect(pTyped);
    }
    return p.release();
}

void CPDAnimationBehavior::RegisterBehaviorEffect()
{
    CPDWbPage* pPage = GetOwnPage();
    // A behaviour whose id is already set is passed over, so InitializeObject and Do_Write can
    // both call this without registering the same object twice.
    if (!OwnsBehaviorEffect() || !m_pCPDBehaviorEffect || !pPage || !PDIsBehaviorKind(m_struPDAnimationBehavior.Type))
        return;
    const DWORD dwID = pPage->AddObject(m_pCPDBehaviorEffect, PD_OBJSET_ANIMATION, 0);
    // An answer of 0 leaves the mark in place, so the typed behaviour stays owned here and a later
    // call can try again.
    if (dwID != 0)
        m_struPDAnimationBehavior.BehaviorEffectID = dwID;
}

bool CPDAnimationBehavior::InitializeObject(CPDDocument&)
{
    // A real id, as left by Do_Read, means the typed behaviour has to be looked up on the page.
    // With PD_ANIM_NO_ID the pointer held is this object's own and is kept.
    if (!OwnsBehaviorEffect()) {
        // Cleared before the search so that a missing page, an unknown kind or a failed lookup
        // leaves null and not an old pointer.
        m_pCPDBehaviorEffect = nullptr;
        const uint8_t nType = m_struPDAnimationBehavior.Type;
        CPDWbPage* pPage = GetOwnPage();
        if (pPage && PDIsBehaviorKind(nType)) {
            // The object type follows from the kind: behaviours are 131, so kind 1 is looked up as
            // 132 and kind 8 as 139.
            CPDIDObject* pObject =
                pPage->GetObjectByIDandType(m_struPDAnimationBehavior.BehaviorEffectID, PD_OBJ_BEHAVIOR + nType);
            // An object found under the id but of another class becomes null here, and Animate
            // then does nothing for this behaviour.
            m_pCPDBehaviorEffect = dynamic_cast<CPDBehaviorEffect*>(pObject);
            if (m_pCPDBehaviorEffect)
                m_pCPDBehaviorEffect->SetPDAnimationBehavior(this);
        }
    }
    if (m_pCPDBehaviorEffect && !m_pCPDBehaviorEffect->GetPDDocument() && GetPDDocument())
        m_pCPDBehaviorEffect->SetPDDocument(GetPDDocument());
    // Does nothing after a lookup, because the id is then set; it matters for a typed behaviour
    // still held here.
    RegisterBehaviorEffect();
    return true;
}

DWORD CPDAnimationBehavior::GetSerializeSize()
{
    DWORD n = 19 + m_oTiming.GetSerializeSize();
    if (m_pCPDBehaviorEffect && PDIsBehaviorKind(m_struPDAnimationBehavior.Type))
        n += m_pCPDBehaviorEffect->GetSerializeSize();
    return n;
}

bool CPDAnimationBehavior::IntializeIDObject(CPDDoc& oDoc)
{
    m_oTiming.SetPDDocument(&oDoc);
    if (m_pCPDBehaviorEffect && !m_pCPDBehaviorEffect->GetPDDocument())
        m_pCPDBehaviorEffect->SetPDDocument(&oDoc);
    return true;
}

bool CPDAnimationBehavior::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // Must come before the id is reset: with the reset first, a typed behaviour belonging to the
    // page would look owned and be deleted.
    DropBehaviorEffect();
    m_struPDAnimationBehavior.BehaviorEffectID = PD_ANIM_NO_ID;
    // The body ends nObjectSize bytes after the current position, and a read past that point makes
    // the final Ok() false.
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    tagPDAnimationBehavior& r = m_struPDAnimationBehavior;
    in >> r.Additive >> r.Accumulate;
    pdformat::ReadEmbedded(m_oTiming, GetPDDocument(), in);
    in >> r.Type >> r.BehaviorEffectID;
    // The cached times came from the timing just replaced, so they are marked for computing again
    // on next use.
    m_nOneDuration = m_nTotalDuration = m_nTotalRepeatCount = PD_ANIM_NOT_COMPUTED;
    return in.Ok();
}

bool CPDAnimationBehavior::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    const tagPDAnimationBehavior& r = m_struPDAnimationBehavior;
    arFile << r.Additive << r.Accumulate;
    if (!pdformat::WriteEmbedded(m_oTiming, GetPDDocument(), arFile))
        return false;
    arFile << r.Type;
    // Registration has to precede the write of the id, since it is what sets it; r refers to the
    // live record and so sees the new value.
    RegisterBehaviorEffect();
    arFile << r.BehaviorEffectID;
    return true;
}

bool CPDAnimationBehavior::Do_Read_Early(CPDArchive& arFile)
{
    // Read on its own, the early body is bounded only by the end of the archive. Inside an effect,
    // ReadEarlyBody is given a reader by its caller instead.
    PDBodyIn in(arFile, arFile.GetArchiveSize());
    return ReadEarlyBody(in);
}

bool CPDAnimationBehavior::ReadEarlyBody(PDBodyIn& in)
{
    DropBehaviorEffect();
    tagPDAnimationBehavior& r = m_struPDAnimationBehavior;
    r.BehaviorEffectID = PD_ANIM_NO_ID;
    in >> r.Additive >> r.Accumulate;
    m_oTiming.ReadEarly(in);
    in >> r.Type;
    m_nOneDuration = m_nTotalDuration = m_nTotalRepeatCount = PD_ANIM_NOT_COMPUTED;
    // In this layout the typed body follows at once and its form depends on the kind, so reading
    // cannot go on past an unknown one.
    if (!in.Ok() || !PDIsBehaviorKind(r.Type))
        return false;
    std::unique_ptr<CPDBehaviorEffect> pTyped(PDNewBehaviorEffect(r.Type, this));
    if (!pTyped)
        return true;
    if (GetPDDocument())
        pTyped->SetPDDocument(GetPDDocument());
    // On failure the smart pointer frees the typed behaviour, and this object is left holding
    // none.
    if (!pTyped->ReadBody(in, true))
        return false;
    // The id was reset above, so the typed behaviour belongs to this object until it is
    // registered.
    m_pCPDBehaviorEffect = pTyped.release();
    return true;
}

bool CPDAnimationBehavior::Do_Write_Early(CPDArchive& arFile)
{
    const tagPDAnimationBehavior& r = m_struPDAnimationBehavior;
    arFile << r.Additive << r.Accumulate;
    m_oTiming.WriteCore(arFile);
    arFile << r.Type;
    // The early layout has no id to stand in for the typed behaviour, so a behaviour without one
    // cannot be written whole. By then the leading fields are already in the archive.
    if (!m_pCPDBehaviorEffect || !PDIsBehaviorKind(r.Type))
        return false;
    m_pCPDBehaviorEffect->WriteBody(arFile, true);
    return true;
}

// ---------------------------------------------------------------- timing

int32_t CPDAnimationBehavior::GetOneDuration()
{
    if (m_nOneDuration == PD_ANIM_NOT_COMPUTED)
        m_nOneDuration = CPDTimingHelper(m_struPDAnimationBehavior.Timing).GetOneDuration();
    return m_nOneDuration;
}

int32_t CPDAnimationBehavior::GetTotalDuration()
{
    if (m_nTotalDuration == PD_ANIM_NOT_COMPUTED)
        m_nTotalDuration = CPDTimingHelper(m_struPDAnimationBehavior.Timing).GetTotalDuration(0);
    return m_nTotalDuration;
}

int32_t CPDAnimationBehavior::GetTotalRepeatCount()
{
    if (m_nTotalRepeatCount != PD_ANIM_NOT_COMPUTED)
        return m_nTotalRepeatCount;
    const int64_t nOne = GetOneDuration();
    const int64_t nTotal = GetTotalDuration();
    // Rounds up, so a cut-off last round counts: a total of 1200 with rounds of 500 gives 2 + 1 =
    // 3. A round of length 0 gives 0, which also avoids the division.
    m_nTotalRepeatCount = nOne == 0 ? 0 : static_cast<int32_t>(nTotal / nOne + (nTotal % nOne ? 1 : 0));
    return m_nTotalRepeatCount;
}

// With an effect of 1000, a delay of 200 and a total of 300, the behaviour runs from 200 to 500
// forwards. Reversed it starts at 1000 - 200 - 300 = 500 and ends at 800.
int64_t CPDAnimationBehavior::StartTime()
{
    const int64_t nDelay = m_struPDAnimationBehavior.Timing.TriggerDelayTime;
    // Backwards the behaviour ends where it began going forwards.
    if (m_pCPDEffect && m_pCPDEffect->IsReversing())
        return int64_t(m_pCPDEffect->GetOneDuration()) - nDelay - GetTotalDuration();
    return nDelay;
}

void CPDAnimationBehavior::SetTargetStatus(uint8_t nStatus, uint8_t bTrue)
{
    PDAnimObject* pObject = GetAnimObject();
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pObject))
        pTarget->SetAnimStatus(nStatus, bTrue, pObject);
}

uint8_t CPDAnimationBehavior::TimerTrigAnimation(uint32_t nPersistTime)
{
    // Answers 1 only on the call that starts the behaviour. Once finished it does not start again
    // until ResetAnimating clears the flag.
    if (m_bIsInAnimating || m_bIsAnimated)
        return 0;
    // Compared unsigned: a start before the effect's begins never comes.
    m_bIsInAnimating = nPersistTime >= static_cast<uint32_t>(StartTime()) ? 1 : 0;
    if (m_bIsInAnimating)
        SetTargetStatus(PD_ANIM_STATUS_RUNNING, 1);
    return m_bIsInAnimating;
}

uint8_t CPDAnimationBehavior::TimerEndAnimation(int32_t nPersistTime, uint8_t& bHasMoreBehavior,
                                                uint8_t& bNextIsReverse)
{
    // The two output flags are only ever set to 1 here, never cleared, so the caller must give
    // them their starting values.
    if (m_bIsAnimated)
        return 0;
    // Sums in 64 bits: a behaviour that repeats without end has a total of
    // 0x7FFFFFFF, which a 32-bit sum with its start would wrap negative.
    const int64_t nStart = StartTime();
    // Ended means either the whole run or the current round is over. With a start of 200 and
    // rounds of 500, the round at index 1 ends at 200 + 500 * 2 = 1200.
    const bool bEnded = nPersistTime >= nStart + GetTotalDuration() ||
                        nPersistTime >= nStart + int64_t(GetOneDuration()) * (int64_t(m_nRepeatIndex) + 1);
    // For three rounds of 500 from 0 with AutoReverse, time 500 moves the index to 1 (odd, so
    // backwards) and time 1000 to 2 (forwards). At 1500 the result is 1 with no further round.
    if (bEnded && int64_t(m_nRepeatIndex) + 1 < GetTotalRepeatCount()) {
        bHasMoreBehavior = 1;
        ++m_nRepeatIndex;
        if (m_struPDAnimationBehavior.Timing.AutoReverse && (m_nRepeatIndex & 1))
            bNextIsReverse = 1;
    }
    return bEnded ? 1 : 0;
}

void CPDAnimationBehavior::ResetAnimating()
{
    m_nTriggerTick = 0;
    m_bIsInAnimating = 0;
    m_bIsAnimated = 0;
    m_nRepeatIndex = 0;
    m_bIsReversing = 0;
    SetTargetStatus(PD_ANIM_STATUS_RUNNING | PD_ANIM_STATUS_FINISHED, 0);
}

void CPDAnimationBehavior::FinishAnimating()
{
    // The repeat index is not touched here; only ResetAnimating takes it back to 0.
    m_bIsInAnimating = 0;
    m_bIsAnimated = 1;
    m_nTriggerTick = 0;
    m_bIsReversing = 0;
    PDAnimObject* pObject = GetAnimObject();
    IPDAnimTarget* pTarget = PDAnimTargetOf(pObject);
    if (!pTarget)
        return;
    pTarget->SetAnimStatus(PD_ANIM_STATUS_RUNNING, 0, pObject);
    pTarget->SetAnimStatus(PD_ANIM_STATUS_FINISHED, 1, pObject);
    // Opacity left changed by the behaviour goes back to full, except for the one effect type that
    // keeps it. Without an effect the type is unknown and the opacity stays.
    if (pTarget->GetAnimStatus(PD_ANIM_STATUS_OPACITY, pObject) && m_pCPDEffect &&
        m_pCPDEffect->GetPDEffectStru().EffectType != kKeepsOpacityEffectType)
        pTarget->ResetOpacity(1.0f, pObject);
}

void CPDAnimationBehavior::RestoreAnimContext(uint32_t nPersistTime, uint32_t nRestoreTick)
{
    m_bIsInAnimating = 1;
    // Places the trigger in the past so that the next tick carries on from the same point:
    // restored at tick 10000 with 300 already played it becomes 9700, and tick 10050 then gives
    // 350.
    m_nTriggerTick = nRestoreTick - nPersistTime;
    SetTargetStatus(PD_ANIM_STATUS_RUNNING, 1);
}

void CPDAnimationBehavior::InitializeVisibility(uint8_t bVisible, CPDTimeLine*)
{
    PDAnimObject* pObject = GetAnimObject();
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pObject)) {
        pTarget->SetVisibility(bVisible, pObject);
        pTarget->SetXPVisibleForZP(bVisible);
    }
}

void CPDAnimationBehavior::ReleaseAnimObject()
{
    // The next GetAnimObject resolves the part afresh. This is needed for a changed unit index to
    // take effect, as setting the index does not drop the resolved part.
    m_pPDAnimObject.reset();
}

PDAnimObject* CPDAnimationBehavior::GetAnimObject()
{
    if (m_pPDAnimObject)
        return m_pPDAnimObject.get();
    // The effect supplies the shape group; the unit index and the effect's text settings then
    // choose the part of it. A failure is not remembered, so a later call tries again.
    PDAnimObject* pEffectObject = m_pCPDEffect ? m_pCPDEffect->GetAnimObject() : nullptr;
    if (!pEffectObject)
        return nullptr;
    m_pPDAnimObject.reset(new (std::nothrow) PDAnimObject);
    PDAnimObject* r = m_pPDAnimObject.get();
    if (!r)
        return nullptr;
    *r = {pEffectObject->pShapeGroup, PD_ANIM_NOT_COMPUTED, PD_ANIM_NOT_COMPUTED, PD_ANIM_NOT_COMPUTED,
          PD_ANIM_NOT_COMPUTED};
    IPDAnimTarget* pTarget = PDAnimTargetOf(r);
    const tagPDEffect& e = m_pCPDEffect->GetPDEffectStru();
    const tagPDEffectInformation& info = e.EffectInformation;
    const int32_t P = e.Paragraph;
    const int32_t u = static_cast<int32_t>(m_nAnimUnitIndex);
    const bool bByLevel = info.BuildByLevelEffect >= 1 && info.BuildByLevelEffect <= 6;

    // Word and letter units counted over the whole text (w is the unit).
    auto wordOfText = [&](int32_t w) {
        r->nTextUnitIndex = w;
        if (pTarget) {
            r->nParagraphIndex = pTarget->GetParagraphIndexByWordIndex(r->nTextUnitIndex);
            pTarget->GetCharIndicesByWordIndex(w, r->nCharIndexFrom, r->nCharIndexTo);
        }
    };
    auto letterOfText = [&](int32_t c) {
        r->nTextUnitIndex = c;
        r->nCharIndexFrom = c;
        if (pTarget) {
            r->nParagraphIndex = pTarget->GetParagraphIndexByCharIndex(r->nTextUnitIndex);
            pTarget->GetCharIndexInParagraphByCharIndex(r->nCharIndexFrom);
        }
        // Copied after the call above, so that a single letter has equal ends even when its start
        // was converted to a position within the paragraph.
        r->nCharIndexTo = r->nCharIndexFrom;
    };
    // Units of paragraph P - 1.
    auto unitsOfParagraph = [&]() {
        // Paragraph numbers in the effect count from 1 and the record's from 0, so paragraph 1
        // becomes index 0.
        r->nParagraphIndex = P - 1;
        switch (info.TextUnitEffect) {
        case 0:
            r->nTextUnitIndex = -1;
            r->nCharIndexFrom = -1;
            break;
        case 2:
            r->nTextUnitIndex = u;
            if (pTarget)
                pTarget->GetCharIndicesByWordIndexInParagraph(P - 1, u, r->nCharIndexFrom, r->nCharIndexTo);
            break;
        case 1:
            r->nTextUnitIndex = u;
            r->nCharIndexFrom = r->nCharIndexTo = u;
            break;
        default:
            break;
        }
    };

    // Levels the format does not name leave the record as it is.
    if (bByLevel) {
        // Paragraph 0 with an animated background is the background's own step, marked by -2; the
        // text paragraphs come after it.
        if (info.AnimateBackground && P == 0)
            r->nParagraphIndex = -2;
        else
            unitsOfParagraph();
    } else if (info.BuildByLevelEffect == 0 && info.AnimateBackground) {
        switch (info.TextUnitEffect) {
        case 0:
            r->nParagraphIndex = -1;
            break;
        case 2:
            // With the background animated, unit 0 is the background and the words move up by one:
            // unit 3 is word 2. Without it, further down, unit 3 is word 3.
            if (u > 0)
                wordOfText(u - 1);
            else
                r->nParagraphIndex = -2;
            break;
        case 1:
            if (u > 0)
                letterOfText(u - 1);
            else
                r->nParagraphIndex = -2;
            break;
        default:
            break;
        }
    } else if (info.BuildByLevelEffect == 0) {
        switch (info.TextUnitEffect) {
        case 0:
            // The text as one unit with no background gets -3, distinct from the -1 used when both
            // move together.
            r->nParagraphIndex = -3;
            break;
        case 2:
            wordOfText(u);
            break;
        case 1:
            letterOfText(u);
            break;
        default:
            break;
        }
    }
    // A group of several shapes, or of one without text, moves as a whole.
    if (pTarget && !(pTarget->GetShapeNum() < 2 && pTarget->HasTextBox()))
        r->nParagraphIndex = -1;
    return r;
}

// ---------------------------------------------------------------- playing

uint8_t CPDAnimationBehavior::Animate(PDGraphicContext* pGC, float fPercent, tagPDRect* pBackgroundRect,
                                      CPDTimeLine* pTimeLine)
{
    PDAnimObject* pObject = GetAnimObject();
    const uint8_t nType = m_struPDAnimationBehavior.Type;
    // The result is 0 whether or not a step was made, so callers cannot tell from it that
    // something was missing.
    if (!pObject || !pObject->pShapeGroup || !PDIsBehaviorKind(nType) || !m_pCPDBehaviorEffect)
        return 0;
    IPDBehaviorAnimator* pAnimator = Animator(nType);
    (pAnimator ? *pAnimator : OwnSteps())
        .Animate(*m_pCPDBehaviorEffect, pGC, fPercent, pBackgroundRect, pTimeLine, pObject);
    return 0;
}

uint8_t CPDAnimationBehavior::OnAnimateTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                                             CPDTimeLine* pTimeLine)
{
    // A trigger tick still to come counts as time 0; the unsigned difference, say 900 - 1000,
    // would otherwise wrap to a huge value.
    int32_t nPersistTime = nTickCount < m_nTriggerTick ? 0 : static_cast<int32_t>(nTickCount - m_nTriggerTick);
    const CPDTimingHelper oHelper(m_struPDAnimationBehavior.Timing);
    oHelper.Celerate(nPersistTime, m_bIsReversing);
    return Animate(pGC, oHelper.GetAnimatePercent(nPersistTime, m_bIsReversing), pBackgroundRect, pTimeLine);
}

void CPDAnimationBehavior::Flush(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                                 int32_t nEffectDuration)
{
    if (m_pCPDEffect)
        m_pCPDEffect->RemoveOneActiveBehavior(this);
    const tagPDTiming& t = m_struPDAnimationBehavior.Timing;
    // Turns the effect's time into the behaviour's own: an effect of 1000 with a delay of 200
    // leaves 800.
    int32_t nPersistTime = PDRoundHalfAway(double(nEffectDuration) - double(t.TriggerDelayTime));
    const CPDTimingHelper oHelper(t);
    oHelper.Celerate(nPersistTime, m_bIsReversing);
    if (t.RewindAtEnd)
        Revert(pGC, pBackgroundRect, pTimeLine);
    else
        Animate(pGC, oHelper.GetAnimatePercent(nPersistTime, m_bIsReversing), pBackgroundRect, pTimeLine);
    // Must follow the step above, which still needs the direction that this clears. After a rewind
    // it also sets the finished state again, which Revert has just reset.
    FinishAnimating();
}

void CPDAnimationBehavior::Revert(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine)
{
    if (m_pCPDEffect)
        m_pCPDEffect->RemoveOneActiveBehavior(this);
    // Typed behaviours compare the progress with -1.0 exactly, so the value must be passed on
    // without any arithmetic.
    Animate(pGC, -1.0f, pBackgroundRect, pTimeLine);
    // Clears the finished flag too, so a reverted behaviour can be triggered again.
    ResetAnimating();
}

bool IdenticalAnimObject(const PDAnimObject* p1, const PDAnimObject* p2)
{
    // Shape groups are compared by address, so two groups with equal contents still count as
    // different.
    return p1 && p2 && p1->pShapeGroup == p2->pShapeGroup && p1->nParagraphIndex == p2->nParagraphIndex &&
           p1->nTextUnitIndex == p2->nTextUnitIndex && p1->nCharIndexFrom == p2->nCharIndexFrom &&
           p1->nCharIndexTo == p2->nCharIndexTo;
}
