// Effects: the record with its framed timing, parameters and information in
// both layouts, the links to their behaviours by id, the queries the
// scheduler asks, and what an effect animates.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/PDAnimTarget.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/object/PDObjectTable.h"

#include <algorithm>
#include <new>

namespace {

// The smallest early behaviour body: flags, timing, kind and the shortest
// typed body (a set behaviour with an empty value).
constexpr int64_t kEarlyBehaviorMinimum = 2 + PD_TIMING_BODY + 1 + 3;

bool IsMotionPathType(uint16_t nType)
{
    // Both ends count: 86 and 149 are motion paths, 85 and 150 are not.
    return nType >= 86 && nType <= 149;
}

}  // namespace

CPDEffect::CPDEffect(CPDSequence* pSequence) : m_pCPDSequence(pSequence)
{
    SetObjectType(PD_OBJ_EFFECT);
    SetObjectID(PD_ANIM_NO_ID);
}

// The animation object comes from PDAllocMem in GetAnimObject, hence PDFreeMem and not delete.
CPDEffect::~CPDEffect()
{
    DeleteOwnedBehaviors();
    DestroyExtraBehaviors();
    PDFreeMem(m_pPDAnimObject);
    PDFreeMem(m_pstruPreColors);
}

// The id list decides who owns the behaviours. Without one the effect owns them and deletes them
// here; with one they belong to the page's object table and the pointers are merely dropped. This
// must therefore run before m_pBehaviorIDs is cleared or filled. The active list points at the
// same objects and is emptied with them.
void CPDEffect::DeleteOwnedBehaviors()
{
    if (!m_pBehaviorIDs.IsPresent()) {
        for (int i = 0; i < m_aBehaviors.GetCount(); ++i)
            delete m_aBehaviors[i];
    }
    m_aBehaviors.RemoveAll();
    m_aActiveBehaviors.RemoveAll();
}

// As long as there is no id list, the effect takes over p and deletes it later. Null is ignored.
void CPDEffect::AddBehavior(CPDAnimationBehavior* p)
{
    if (p)
        m_aBehaviors.Add(p);
}

CPDAnimationBehavior* CPDEffect::GetBehaviorAt(uint16_t nIndex) const
{
    return nIndex < m_aBehaviors.GetCount() ? m_aBehaviors[nIndex] : nullptr;
}

// On false the effect has not taken p, and the caller still has to deal with it.
bool CPDEffect::AddExtraBehavior(CPDAnimationBehavior* p)
{
    return p && m_aExtraBehaviors.Add(p) != 0;
}

// One index over both lists: with three own and two extra behaviours, 3 gives the first extra one.
// The end is not checked, so i must stay below CombinedCount().
CPDAnimationBehavior* CPDEffect::CombinedAt(int i) const
{
    return i < m_aBehaviors.GetCount() ? m_aBehaviors[i] : m_aExtraBehaviors[i - m_aBehaviors.GetCount()];
}

CPDTimeLine* CPDEffect::GetTimeLine() const
{
    return m_pCPDSequence ? m_pCPDSequence->GetPDTimeLine() : nullptr;
}

// Without a sequence, or with one that has no page, the document's current page stands in;
// Register then adds behaviours to whichever page is current.
CPDWbPage* CPDEffect::GetOwnPage() const
{
    if (m_pCPDSequence) {
        if (CPDWbPage* pPage = m_pCPDSequence->GetOwnPage())
            return pPage;
    }
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    return pDoc ? pDoc->GetCurrentPage() : nullptr;
}

bool CPDEffect::IsBelongtoMainSequence() const
{
    return m_pCPDSequence && m_pCPDSequence->IsMainSequence();
}

// Owned behaviours are deleted before the ids arrive, because DeleteOwnedBehaviors frees nothing
// once a list is present. If there was a list already, m_aBehaviors keeps its old pointers until
// InitializeObject looks the new ids up. A null pID changes nothing.
bool CPDEffect::SetBehaviorIDs(const uint32_t* pID, uint32_t nIDCount)
{
    if (!pID)
        return false;
    if (!m_pBehaviorIDs.IsPresent())
        DeleteOwnedBehaviors();
    return m_pBehaviorIDs.Set(pID, nIDCount);
}

// A zero from AddObject becomes PD_ANIM_NO_ID, so the callers have one value to test for failure.
uint32_t CPDEffect::Register(CPDAnimationBehavior* pBehavior)
{
    CPDWbPage* pPage = GetOwnPage();
    if (!pPage)
        return PD_ANIM_NO_ID;
    const DWORD dwID = pPage->AddObject(pBehavior, PD_OBJSET_ANIMATION, 0);
    return dwID ? dwID : PD_ANIM_NO_ID;
}

// Works from either state: ids that came from a file are turned into pointers, or behaviours held
// without ids are registered with the page and get them.
bool CPDEffect::InitializeObject(CPDDocument& oDoc)
{
    CPDWbPage* pPage = GetOwnPage();
    if (m_pBehaviorIDs.IsPresent()) {
        m_aBehaviors.RemoveAll();
        m_aActiveBehaviors.RemoveAll();
        for (uint32_t i = 0; i < m_pBehaviorIDs.GetCount(); ++i) {
            auto* pBehavior = pPage ? dynamic_cast<CPDAnimationBehavior*>(
                                          pPage->GetObjectByIDandType(m_pBehaviorIDs.GetAt(i), PD_OBJ_BEHAVIOR))
                                    : nullptr;
            // An id that finds no behaviour is skipped, so m_aBehaviors can be shorter than the id
            // list and the two indexes need not match.
            if (!pBehavior)
                continue;
            pBehavior->SetPDEffect(this);
            pBehavior->InitializeObject(oDoc);
            m_aBehaviors.Add(pBehavior);
        }
        return true;
    }
    // Held behaviours (the stored count is left as it is): each is
    // initialised, which registers its typed behaviour, then registered.
    if (!pPage || m_aBehaviors.GetCount() == 0)
        return true;
    CPDArrayBase<CPDAnimationBehavior*, 16> aHeld = m_aBehaviors;
    // A copy with fewer entries means that memory ran out. Like a failed allocation, it ends here
    // with m_aBehaviors untouched.
    if (aHeld.GetCount() != m_aBehaviors.GetCount() ||
        !m_pBehaviorIDs.Allocate(static_cast<uint32_t>(std::min(aHeld.GetCount(), 0xFFFF))))
        return true;
    m_aBehaviors.RemoveAll();
    for (int i = 0; i < aHeld.GetCount(); ++i) {
        aHeld[i]->InitializeObject(oDoc);
        // The list now exists, so DeleteOwnedBehaviors would no longer free a behaviour that the
        // page did not take; it has to be deleted at once. The same goes for index 65535 and
        // above, for which the list has no place.
        const uint32_t nID = static_cast<uint32_t>(i) < m_pBehaviorIDs.GetCount() ? Register(aHeld[i]) : PD_ANIM_NO_ID;
        if (nID == PD_ANIM_NO_ID) {
            delete aHeld[i];
            continue;
        }
        m_pBehaviorIDs.SetAt(static_cast<uint32_t>(i), nID);
        m_aBehaviors.Add(aHeld[i]);
    }
    return true;
}

bool CPDEffect::IntializeIDObject(CPDDoc& oDoc)
{
    m_oTiming.SetPDDocument(&oDoc);
    m_oEffectParameters.SetPDDocument(&oDoc);
    m_oEffectInformation.SetPDDocument(&oDoc);
    return true;
}

bool CPDEffect::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // The order matters: the old id list must still be there when this decides whether the
    // behaviours are to be deleted.
    DeleteOwnedBehaviors();
    m_pBehaviorIDs.Clear();
    // What was worked out from the former record goes too. The getters keep their first answer, so
    // an old target, unit count or duration would otherwise outlast the values behind it.
    PDFreeMem(m_pPDAnimObject);
    m_pPDAnimObject = nullptr;
    m_nAnimUnitCount = 0;
    m_nOneDuration = m_nTotalDuration = m_nTotalRepeatCount = PD_ANIM_NOT_COMPUTED;
    // The reader is told where this object's body ends: the present position plus nObjectSize.
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    tagPDEffect& r = m_struPDEffect;
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    in >> r.Shape >> r.Index;
    // The fields and the embedded records are read in the order in which Do_Write puts them out; a
    // change in one needs the same change in the other.
    pdformat::ReadEmbedded(m_oTiming, pDoc, in);
    in >> r.EffectType;
    pdformat::ReadEmbedded(m_oEffectParameters, pDoc, in);
    pdformat::ReadEmbedded(m_oEffectInformation, pDoc, in);
    in >> r.TextRangeStart >> r.TextRangeLength >> r.Paragraph >> r.Exit >> r.BehaviorsNum;
    // A stored count of 0 is taken as repeating until the slide ends, not as never playing.
    // ReadEarlyBody does the same.
    if (r.Timing.RepeatCount == 0)
        r.Timing.RepeatCount = PD_REPEAT_UNTIL_END_OF_SLIDE;
    // This layout holds only the ids of the behaviours; InitializeObject finds the objects later.
    return in.Ok() && m_pBehaviorIDs.Read(in, r.BehaviorsNum);
}

bool CPDEffect::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    // Only ids can be written here, so behaviours still held without them are registered first.
    // From then on the id list is present and the effect no longer deletes them.
    if (!m_pBehaviorIDs.IsPresent() && GetOwnPage() && m_aBehaviors.GetCount() > 0 &&
        m_pBehaviorIDs.Allocate(static_cast<uint32_t>(std::min(m_aBehaviors.GetCount(), 0xFFFF)))) {
        for (uint32_t i = 0; i < m_pBehaviorIDs.GetCount(); ++i)
            m_pBehaviorIDs.SetAt(i, Register(m_aBehaviors[static_cast<int>(i)]));
        m_struPDEffect.BehaviorsNum = static_cast<uint16_t>(m_pBehaviorIDs.GetCount());
    }
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    const tagPDEffect& r = m_struPDEffect;
    SeekObjectHeader(arFile, 4);
    arFile << r.Shape << r.Index;
    if (!pdformat::WriteEmbedded(m_oTiming, pDoc, arFile))
        return false;
    arFile << r.EffectType;
    if (!pdformat::WriteEmbedded(m_oEffectParameters, pDoc, arFile) ||
        !pdformat::WriteEmbedded(m_oEffectInformation, pDoc, arFile))
        return false;
    arFile << r.TextRangeStart << r.TextRangeLength << r.Paragraph << r.Exit;
    // Counted from the id list and not taken from BehaviorsNum, which InitializeObject leaves as
    // it was when it builds the list. The count thus fits the ids that follow.
    const uint16_t nCount = static_cast<uint16_t>(std::min<uint32_t>(m_pBehaviorIDs.GetCount(), 0xFFFF));
    arFile << nCount;
    for (uint32_t i = 0; i < nCount; ++i)
        arFile << m_pBehaviorIDs.GetAt(i);
    return true;
}

// Here the whole archive is one effect, with its behaviours written out in place instead of by id.
bool CPDEffect::Do_Read_Early(CPDArchive& arFile)
{
    PDBodyIn in(arFile, arFile.GetArchiveSize());
    return ReadEarlyBody(in);
}

bool CPDEffect::ReadEarlyBody(PDBodyIn& in)
{
    // The same reset as in Do_Read. The id list stays empty afterwards, so the effect owns the
    // behaviours read below, including those added before a failure.
    DeleteOwnedBehaviors();
    m_pBehaviorIDs.Clear();
    PDFreeMem(m_pPDAnimObject);
    m_pPDAnimObject = nullptr;
    m_nAnimUnitCount = 0;
    m_nOneDuration = m_nTotalDuration = m_nTotalRepeatCount = PD_ANIM_NOT_COMPUTED;
    tagPDEffect& r = m_struPDEffect;
    in >> r.Shape >> r.Index;
    m_oTiming.ReadEarly(in);
    in >> r.EffectType;
    m_oEffectParameters.ReadEarly(in);
    m_oEffectInformation.ReadEarly(in);
    in >> r.TextRangeStart >> r.TextRangeLength >> r.Paragraph >> r.Exit >> r.BehaviorsNum;
    if (r.Timing.RepeatCount == 0)
        r.Timing.RepeatCount = PD_REPEAT_UNTIL_END_OF_SLIDE;
    // Checks that the remaining bytes can hold the stated number of bodies at their smallest,
    // before any is allocated. The constant is 64 bits wide, so even 65535 bodies do not overflow
    // the product.
    if (!in.Ok() || !in.Room(r.BehaviorsNum * kEarlyBehaviorMinimum))
        return false;
    for (uint16_t i = 0; i < r.BehaviorsNum; ++i) {
        std::unique_ptr<CPDAnimationBehavior> p(new (std::nothrow) CPDAnimationBehavior(this));
        // When the allocation fails, the body is still read, into this local object, so that the
        // stream stands at the next behaviour. The bad one is then simply left out.
        CPDAnimationBehavior oDropped(this);
        CPDAnimationBehavior& oBehavior = p ? *p : oDropped;
        if (GetPDDocument())
            oBehavior.SetPDDocument(GetPDDocument());
        if (!oBehavior.ReadEarlyBody(in))
            return false;
        // Ownership leaves the smart pointer only after the list has taken the entry; if Add
        // fails, the behaviour is freed at the end of the turn.
        if (p && m_aBehaviors.Add(p.get()))
            p.release();
    }
    return true;
}

bool CPDEffect::Do_Write_Early(CPDArchive& arFile)
{
    const tagPDEffect& r = m_struPDEffect;
    arFile << r.Shape << r.Index;
    m_oTiming.WriteCore(arFile);
    arFile << r.EffectType;
    m_oEffectParameters.WriteCore(arFile);
    m_oEffectInformation.WriteCore(arFile);
    arFile << r.TextRangeStart << r.TextRangeLength << r.Paragraph << r.Exit;
    // The early form has no place for a behaviour without its typed
    // behaviour (which animates nothing): those stay out, and the count
    // names the bodies that follow.
    int nWritable = 0;
    for (int i = 0; i < m_aBehaviors.GetCount() && nWritable < 0xFFFF; ++i) {
        const CPDAnimationBehavior* p = m_aBehaviors[i];
        if (p->GetBehaviorEffect() && PDIsBehaviorKind(p->GetPDAnimationBehaviorStru().Type))
            ++nWritable;
    }
    arFile << static_cast<uint16_t>(nWritable);
    // Applies the same test as the counting loop, and the two must stay alike or the count would
    // not fit the bodies. Of five behaviours, two without a typed one, the count is 3 and three
    // bodies follow.
    for (int i = 0, nWritten = 0; i < m_aBehaviors.GetCount() && nWritten < nWritable; ++i) {
        CPDAnimationBehavior* p = m_aBehaviors[i];
        if (!p->GetBehaviorEffect() || !PDIsBehaviorKind(p->GetPDAnimationBehaviorStru().Type))
            continue;
        if (!p->Do_Write_Early(arFile))
            return false;
        ++nWritten;
    }
    return true;
}

// ---------------------------------------------------------------- queries

bool CPDEffect::IsTriggeredOnClick() const
{
    const uint8_t n = m_struPDEffect.Timing.TriggerType;
    return n == 1 || n == 4;
}

bool CPDEffect::IsMotionEffect() const
{
    if (IsMotionPathType(m_struPDEffect.EffectType))
        return true;
    // An effect of type 0 counts as motion only if its single behaviour is a motion; with a second
    // behaviour beside it, it does not.
    return m_struPDEffect.EffectType == 0 && m_aBehaviors.GetCount() == 1 &&
           m_aBehaviors[0]->GetPDAnimationBehaviorStru().Type == PD_BEHAVIOR_MOTION;
}

bool CPDEffect::IsInitialVisible() const
{
    const uint16_t n = m_struPDEffect.EffectType;
    // Type 52 and all above 53 are visible from the start. The others, such as 10 or 53, are so
    // only with Exit set, or as type 0 with a single motion behaviour.
    return n > 53 || m_struPDEffect.Exit || IsMotionEffect() || n == 52 || n == 30001;
}

bool CPDEffect::IsInInitialTrigger() const
{
    if (!(IsTriggeredWithPrevious() || IsTriggeredAfterPrevious()) || !IsBelongtoMainSequence())
        return false;
    // Goes back from the effect's own position to the first one, looking for a click. With a click
    // effect at 2, an effect at 1 belongs to the initial trigger and one at 3 does not. Index must
    // be the position in the sequence; empty places are passed over.
    for (int i = m_struPDEffect.Index; i >= 0; --i) {
        const CPDEffect* p = m_pCPDSequence->GetEffectAt(static_cast<uint16_t>(i));
        if (p && p->IsTriggeredOnClick())
            return false;
    }
    return true;
}

// Made on first request and then kept. The effect owns the result, which lasts until the effect is
// read again or destroyed, so callers must not free it or hold it longer.
PDAnimObject* CPDEffect::GetAnimObject()
{
    if (m_pPDAnimObject)
        return m_pPDAnimObject;
    if (m_struPDEffect.Shape == PD_ANIM_NO_ID)
        return nullptr;
    // The memory comes without a constructor having run, so the whole record is assigned below
    // before it is used.
    m_pPDAnimObject = static_cast<PDAnimObject*>(PDAllocMem(sizeof(PDAnimObject)));
    PDAnimObject* r = m_pPDAnimObject;
    if (!r)
        return nullptr;
    *r = {nullptr, PD_ANIM_NOT_COMPUTED, PD_ANIM_NOT_COMPUTED, PD_ANIM_NOT_COMPUTED, PD_ANIM_NOT_COMPUTED};
    CPDTimeLine* pTimeLine = GetTimeLine();
    CPDWbPage* pPage = pTimeLine ? pTimeLine->GetPDWbPage() : nullptr;
    CPDDocument* pDoc = pPage ? pPage->GetPDDocument() : nullptr;
    // The timeline's page serves only to reach the document; the shape is looked up on the current
    // page. Without one the group stays null, which GetAnimUnitCount checks for.
    CPDWbPage* pCurrent = pDoc ? pDoc->GetCurrentPage() : nullptr;
    if (pCurrent)
        r->pShapeGroup = pCurrent->GetObjectByID(m_struPDEffect.Shape);
    const tagPDEffectInformation& info = m_struPDEffect.EffectInformation;
    const int32_t P = m_struPDEffect.Paragraph;
    // Paragraph counts from 1, nParagraphIndex from 0. Without the background, no level build
    // gives -3 and paragraph 2 gives 1. With the background, no level build gives -1, paragraph 0
    // gives -2 and paragraph 3 gives 2.
    if (!info.AnimateBackground)
        r->nParagraphIndex = info.BuildByLevelEffect ? P - 1 : -3;
    else if (!info.BuildByLevelEffect)
        r->nParagraphIndex = -1;
    else
        r->nParagraphIndex = P == 0 ? -2 : P - 1;
    // A target of several shapes, or of one shape without a text box, cannot be split into
    // paragraphs and is animated whole, whatever the record says.
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(r)) {
        const uint8_t nShapes = pTarget->GetShapeNum();
        if (nShapes > 1 || (nShapes == 1 && !pTarget->HasTextBox()))
            r->nParagraphIndex = -1;
    }
    return r;
}

uint32_t CPDEffect::GetAnimUnitCount()
{
    // Zero means "not counted yet". A missing target also returns 0, but that is not stored, so
    // the next call tries again.
    if (m_nAnimUnitCount)
        return m_nAnimUnitCount;
    PDAnimObject* pObject = GetAnimObject();
    if (!pObject || !pObject->pShapeGroup)
        return 0;
    IPDAnimTarget* pTarget = PDAnimTargetOf(pObject);
    const tagPDEffectInformation& info = m_struPDEffect.EffectInformation;
    const int32_t P = m_struPDEffect.Paragraph;
    uint64_t n = 1;
    // Built by level, only the effect's own paragraph counts, in words for 2 and in characters for
    // 1. Paragraph 0 remains one unit, and so does a level above 6.
    if (pTarget && info.BuildByLevelEffect >= 1 && info.BuildByLevelEffect <= 6) {
        if (info.TextUnitEffect == 2 && P != 0)
            n = pTarget->GetWordCountAtParagraph(P - 1);
        else if (info.TextUnitEffect == 1 && P != 0)
            n = pTarget->GetCharacterCountAtParagraph(P - 1);
    } else if (pTarget && info.BuildByLevelEffect == 0 && (info.TextUnitEffect == 1 || info.TextUnitEffect == 2)) {
        n = info.TextUnitEffect == 2 ? pTarget->GetWordCount() : pTarget->GetCharacterCount();
        // The background is a unit of its own beside the text: twelve words with it make 13.
        n += info.AnimateBackground ? 1 : 0;
    }
    // An empty text still counts as one unit, which also keeps a stored result apart from the zero
    // for "not counted". Larger counts stop at the 32-bit limit.
    m_nAnimUnitCount = n == 0 ? 1 : static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFF));
    return m_nAnimUnitCount;
}
