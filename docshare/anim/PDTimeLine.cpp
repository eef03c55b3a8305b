// Timelines and sequences: their bodies in both layouts, the links by id,
// the animation context the timeline records and sends, and the engine's
// registration with the document model's object factory.
#include "docshare/anim/PDTimeLine.h"

#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDObjectFactory.h"
#include "docshare/model/PDShapeEffect.h"

#include <algorithm>
#include <new>

namespace {

// The smallest early bodies: a sequence (its count) and an effect (its
// fixed fields without behaviours).
constexpr int64_t kEarlySequenceMinimum = 2;
// Both minimums are multiplied by a stored count before the children are created, so a count that
// the remaining bytes cannot hold is refused at once.
constexpr int64_t kEarlyEffectMinimum = 4 + 2 + PD_TIMING_BODY + 2 + PD_PARAMETERS_BODY + PD_INFORMATION_BODY + 2 + 2 +
                                        2 + 1 + 2;

// A stored adjustment as the fraction the shapes use (the renderer's own
// conversion does the same).
[[maybe_unused]] float ConvertPDAdjustmentToPPTAdjustment(long nAdjust)
{
    return float(nAdjust / 10000000.0);
}

template <typename T>
CPDIDObject* Make()
{
    return new (std::nothrow) T;
}

// Registers a child on the page (animation set, page-local); its id, or
// PD_ANIM_NO_ID when that fails.
uint32_t RegisterOn(CPDWbPage* pPage, CPDIDObject* pObject)
{
    if (!pPage)
        return PD_ANIM_NO_ID;
    const DWORD dwID = pPage->AddObject(pObject, PD_OBJSET_ANIMATION, 0);
    // The page's 0 for a child it does not take becomes PD_ANIM_NO_ID, which leaves callers one
    // value to test.
    return dwID ? dwID : PD_ANIM_NO_ID;
}

}  // namespace

CPDIDObject* CPDAnimObjectMakers::MakeObject(uint16_t nObjectType)
{
    switch (nObjectType) {
    case PD_OBJ_TIMELINE: {
        auto* pTimeLine = new (std::nothrow) CPDTimeLine;
        if (pTimeLine)
            pTimeLine->SetAnimDisplay(m_pDisplay);
        return pTimeLine;
    }
    case PD_OBJ_SEQUENCE: return Make<CPDSequence>();
    case PD_OBJ_EFFECT: return Make<CPDEffect>();
    case PD_OBJ_BEHAVIOR: return Make<CPDAnimationBehavior>();
    case PD_OBJ_MOTION: return Make<CPDMotionEffect>();
    case PD_OBJ_COLOR: return Make<CPDColorEffect>();
    case PD_OBJ_SCALE: return Make<CPDScaleEffect>();
    case PD_OBJ_ROTATION: return Make<CPDRotationEffect>();
    case PD_OBJ_PROPERTY: return Make<CPDPropertyEffect>();
    case PD_OBJ_COMMAND: return Make<CPDCommandEffect>();
    case PD_OBJ_FILTER: return Make<CPDFilterEffect>();
    case PD_OBJ_SET: return Make<CPDSetEffect>();
    default: return nullptr;
    }
}

IPDEffectTimeLine* CPDAnimObjectMakers::MakeEffectTimeLine()
{
    return PDAnimNewEffectTimeLine();
}

// ---------------------------------------------------------------- timeline

CPDTimeLine::CPDTimeLine()
{
    SetObjectType(PD_OBJ_TIMELINE);
    SetObjectID(PD_ANIM_NO_ID);
    // Without memory the context stays null, so the recording methods test it first.
    m_pAnimContext.reset(new (std::nothrow) CPDAnimContext);
}

CPDTimeLine::CPDTimeLine(CPDWbPage* pPage) : CPDTimeLine()
{
    SetPDWbPage(pPage);
}

CPDTimeLine::~CPDTimeLine()
{
    // No timer of the view is left to tick for it.
    DestroyTimer();
    FinishAnimation();
    DeleteOwnedSequences();
}

// An id decides who owns the sequences: with one they belong to the page and only the pointers are
// dropped, without one the timeline deletes them itself. The main sequence and the interactive
// ones are judged separately.
void CPDTimeLine::DeleteOwnedSequences()
{
    if (m_struPDTimeLine.MainSequenceID == PD_ANIM_NO_ID)
        delete m_pMainSequence;
    m_pMainSequence = nullptr;
    if (!m_pInterSequenceIDs.IsPresent()) {
        for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
            delete m_aInteractiveSequences[i];
    }
    m_aInteractiveSequences.RemoveAll();
}

// Null is kept out, because loops such as the one in Determine call the entries without a test.
void CPDTimeLine::AddInteractiveSequence(CPDSequence* p)
{
    if (p)
        m_aInteractiveSequences.Add(p);
}

CPDSequence* CPDTimeLine::GetInteractiveSequenceAt(uint8_t nIndex) const
{
    return nIndex < m_aInteractiveSequences.GetCount() ? m_aInteractiveSequences[nIndex] : nullptr;
}

// The trigger shape is read from the first effect alone, so a sequence without effects is never
// found; of several with the same shape the first wins.
IPDInteractiveSequence* CPDTimeLine::GetSequenceTriggeredBy(DWORD nShapeID) const
{
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i) {
        CPDSequence* pSequence = m_aInteractiveSequences[i];
        const CPDEffect* pFirst = pSequence ? pSequence->GetEffectAt(0) : nullptr;
        if (pFirst && pFirst->GetPDEffectStru().Timing.TriggerShape == nShapeID)
            return pSequence;
    }
    return nullptr;
}

void CPDTimeLine::SetPDWbPage(CPDWbPage* pPage)
{
    if (!pPage)
        return;
    m_pCPDWbPage = pPage;
    if (m_pAnimContext)
        m_pAnimContext->SetPageNo(pPage->GetPageNo());
}

// Until a page has been set the document's current page stands in for it, so children registered
// then go to whichever page is current.
CPDWbPage* CPDTimeLine::GetOwnPage() const
{
    if (m_pCPDWbPage)
        return m_pCPDWbPage;
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    return pDoc ? pDoc->GetCurrentPage() : nullptr;
}

// With a main sequence, number 0 is that one and the interactive ones start at 1; without it they
// start at 0. So 3 means interactive index 2 or 3. The limit of 0xFF comes from the uint8_t
// parameter, where 256 would wrap to index 0.
CPDSequence* CPDTimeLine::GetSequenceByGlobalID(uint16_t nSequenceIndex) const
{
    if (!m_pMainSequence)
        return nSequenceIndex <= 0xFF ? GetInteractiveSequenceAt(static_cast<uint8_t>(nSequenceIndex)) : nullptr;
    if (nSequenceIndex == 0)
        return m_pMainSequence;
    return nSequenceIndex - 1 <= 0xFF ? GetInteractiveSequenceAt(static_cast<uint8_t>(nSequenceIndex - 1)) : nullptr;
}

// The inverse of GetSequenceByGlobalID, with -1 for an unknown sequence. The recording methods
// store the result as uint16_t, which makes that 65535, a number GetSequenceByGlobalID answers
// with null. The interactive numbers shift by one when a main sequence comes or goes.
int32_t CPDTimeLine::GetGlobalIDBySequence(const CPDSequence* pSequence) const
{
    if (!pSequence)
        return -1;
    if (pSequence == m_pMainSequence)
        return 0;
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i) {
        if (m_aInteractiveSequences[i] == pSequence)
            return m_pMainSequence ? i + 1 : i;
    }
    return -1;
}

// Looks at the main sequence only. At index -1 or 0 there is nothing to go back to, and an index
// equal to the effect count means nothing ahead.
bool CPDTimeLine::HasAnimationExist(uint8_t bNext) const
{
    if (!m_pMainSequence)
        return false;
    const int32_t nIndex = m_pMainSequence->GetNextToClickEffectIndex();
    return bNext ? nIndex < m_pMainSequence->GetEffectCount() : nIndex > 0;
}

// Once ids are present the sequences count as the page's and are no longer deleted here, so those
// the timeline still owns must go before the ids are set. More than 255 ids are refused, since the
// count is stored in one byte.
bool CPDTimeLine::SetInterSequenceIDs(const uint32_t* pID, uint32_t nIDCount)
{
    if (!pID || nIDCount > 0xFF)
        return false;
    if (!m_pInterSequenceIDs.IsPresent()) {
        for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
            delete m_aInteractiveSequences[i];
        m_aInteractiveSequences.RemoveAll();
    }
    if (!m_pInterSequenceIDs.Set(pID, nIDCount))
        return false;
    m_struPDTimeLine.InteractiveSequencesNum = static_cast<uint8_t>(nIDCount);
    return true;
}

uint32_t CPDTimeLine::Register(CPDSequence* pSequence)
{
    return RegisterOn(GetOwnPage(), pSequence);
}

// Ids that are present are resolved into sequences through the page; sequences held directly are
// initialized, registered with the page and handed over to it. The main sequence and the
// interactive ones go through this choice separately.
bool CPDTimeLine::InitializeObject(CPDDocument& oDoc)
{
    CPDWbPage* pPage = GetOwnPage();
    if (m_struPDTimeLine.MainSequenceID != PD_ANIM_NO_ID) {
        // A main sequence found by id is the page's.
        m_pMainSequence = pPage ? dynamic_cast<CPDSequence*>(
                                      pPage->GetObjectByIDandType(m_struPDTimeLine.MainSequenceID, PD_OBJ_SEQUENCE))
                                : nullptr;
        if (m_pMainSequence) {
            m_pMainSequence->SetPDTimeLine(this);
            m_pMainSequence->InitializeObject(oDoc);
        }
    } else if (m_pMainSequence && m_pMainSequence->GetPDSequenceStru().EffectsNum) {
        // Held (early form), by its stored count; one left at 0 is
        // registered when the timeline is written.
        m_pMainSequence->InitializeObject(oDoc);
        // With an id the page owns the sequence. If registering fails the id stays PD_ANIM_NO_ID,
        // so the timeline goes on owning it and deletes it in the end.
        m_struPDTimeLine.MainSequenceID = Register(m_pMainSequence);
    }

    if (m_pInterSequenceIDs.IsPresent()) {
        m_aInteractiveSequences.RemoveAll();
        for (uint32_t i = 0; i < m_pInterSequenceIDs.GetCount(); ++i) {
            CPDSequence* pSequence =
                pPage ? dynamic_cast<CPDSequence*>(pPage->GetObjectByIDandType(m_pInterSequenceIDs.GetAt(i), PD_OBJ_SEQUENCE))
                      : nullptr;
            // An id that leads to no sequence is passed over, so positions in the list can differ
            // from those in the id array.
            if (!pSequence)
                continue;
            pSequence->SetPDTimeLine(this);
            pSequence->InitializeObject(oDoc);
            m_aInteractiveSequences.Add(pSequence);
        }
    } else if (pPage && m_aInteractiveSequences.GetCount() > 0) {
        const int nHeld = std::min(m_aInteractiveSequences.GetCount(), 0xFF);
        // The list is rebuilt with the sequences the page takes, so the loop runs over a copy. A
        // copy with fewer entries than the list is incomplete, and then the list is left as it is.
        CPDArrayBase<CPDSequence*, 16> aHeld = m_aInteractiveSequences;
        if (aHeld.GetCount() != m_aInteractiveSequences.GetCount() || !m_pInterSequenceIDs.Allocate(nHeld))
            return true;
        m_aInteractiveSequences.RemoveAll();
        for (int i = 0; i < aHeld.GetCount(); ++i) {
            CPDSequence* pSequence = aHeld[i];
            pSequence->InitializeObject(oDoc);
            // Only the first 255 can be registered, as the stored count is one byte; the 256th and
            // later ones get no id and are deleted.
            const uint32_t nID = i < nHeld ? Register(pSequence) : PD_ANIM_NO_ID;
            // What the page does not take the timeline cannot keep either.
            if (nID == PD_ANIM_NO_ID) {
                delete pSequence;
                continue;
            }
            m_pInterSequenceIDs.SetAt(static_cast<uint32_t>(i), nID);
            m_aInteractiveSequences.Add(pSequence);
        }
    }
    return true;
}

// The order matters: the ids tell DeleteOwnedSequences what belongs to the page, and clearing them
// first would make it delete sequences that the page still owns.
void CPDTimeLine::InitializeSerialize()
{
    DeleteOwnedSequences();
    m_struPDTimeLine.MainSequenceID = PD_ANIM_NO_ID;
    m_pInterSequenceIDs.Clear();
}

DWORD CPDTimeLine::GetSerializeSize()
{
    DWORD n = 13;
    if (m_pMainSequence)
        n += m_pMainSequence->GetSerializeSize();
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        n += m_aInteractiveSequences[i]->GetSerializeSize();
    return n;
}

// Reads ids only; the sequences are found later by InitializeObject. The reader is limited to
// nObjectSize bytes from the current position, and the fields reach m_struPDTimeLine only after
// all went well. The sequences held before are gone even when reading fails.
bool CPDTimeLine::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    InitializeSerialize();
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    tagPDTimeLine r = {0, PD_ANIM_NO_ID, 0};
    in >> r.Version >> r.MainSequenceID >> r.InteractiveSequencesNum;
    if (!in.Ok() || !m_pInterSequenceIDs.Read(in, r.InteractiveSequencesNum))
        return false;
    m_struPDTimeLine = r;
    return true;
}

// The body holds ids, so sequences that are still held have to be registered before the first
// field is written. Without a page that cannot be done, and held interactive sequences are then
// written as a count of 0.
bool CPDTimeLine::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    CPDWbPage* pPage = GetOwnPage();
    if (m_struPDTimeLine.MainSequenceID == PD_ANIM_NO_ID && m_pMainSequence && pPage &&
        (m_pMainSequence->GetEffectCount() > 0 || m_pMainSequence->GetPDSequenceStru().EffectsNum))
        m_struPDTimeLine.MainSequenceID = Register(m_pMainSequence);
    bool bIDs = m_pInterSequenceIDs.IsPresent();
    if (!bIDs && pPage && m_aInteractiveSequences.GetCount() > 0) {
        const int nHeld = std::min(m_aInteractiveSequences.GetCount(), 0xFF);
        bIDs = m_pInterSequenceIDs.Allocate(nHeld);
        for (int i = 0; bIDs && i < nHeld; ++i)
            m_pInterSequenceIDs.SetAt(static_cast<uint32_t>(i), Register(m_aInteractiveSequences[i]));
        if (bIDs)
            m_struPDTimeLine.InteractiveSequencesNum = static_cast<uint8_t>(nHeld);
    }
    SeekObjectHeader(arFile, 4);
    arFile << m_struPDTimeLine.Version << m_struPDTimeLine.MainSequenceID;
    // The count written is that of the ids that follow.
    const uint8_t nCount = bIDs ? static_cast<uint8_t>(std::min<uint32_t>(m_pInterSequenceIDs.GetCount(), 0xFF)) : 0;
    arFile << nCount;
    for (uint32_t i = 0; i < nCount; ++i)
        arFile << m_pInterSequenceIDs.GetAt(i);
    return true;
}

// This call is given no object size, so the end of the archive is the limit.
bool CPDTimeLine::Do_Read_Early(CPDArchive& arFile)
{
    PDBodyIn in(arFile, arFile.GetArchiveSize());
    return ReadEarlyBody(in);
}

// Here the sequences' bodies are nested in the timeline's, main sequence first. They are created
// without ids and so belong to the timeline until they are registered with a page. After a failure
// the ones already read stay in place and are deleted by the same ownership rule.
bool CPDTimeLine::ReadEarlyBody(PDBodyIn& in)
{
    InitializeSerialize();
    // Serves only to tell whether a main sequence follows; the number of effects to read is in the
    // sequence's own body.
    uint16_t nMainEffects = 0;
    tagPDTimeLine r = {0, PD_ANIM_NO_ID, 0};
    in >> r.Version >> nMainEffects >> r.InteractiveSequencesNum;
    // With 3 interactive sequences and a nonzero main count that is 4 bodies, so at least 8 bytes
    // have to be left.
    const int64_t nSequences = r.InteractiveSequencesNum + (nMainEffects ? 1 : 0);
    if (!in.Ok() || !in.Room(nSequences * kEarlySequenceMinimum))
        return false;
    m_struPDTimeLine = r;
    // When there is no memory the body is read into oDropped all the same, so that the archive
    // stands at the next body afterwards. The caller then gets true with pOut null.
    auto readSequence = [&](CPDSequence*& pOut) {
        std::unique_ptr<CPDSequence> p(new (std::nothrow) CPDSequence(this));
        CPDSequence oDropped(this);
        CPDSequence& oSequence = p ? *p : oDropped;
        if (GetPDDocument())
            oSequence.SetPDDocument(GetPDDocument());
        if (!oSequence.ReadEarlyBody(in))
            return false;
        pOut = p.release();
        return true;
    };
    if (nMainEffects != 0 && !readSequence(m_pMainSequence))
        return false;
    for (int i = 0; i < r.InteractiveSequencesNum; ++i) {
        CPDSequence* pSequence = nullptr;
        if (!readSequence(pSequence))
            return false;
        // A sequence the list cannot take has no other owner and is deleted here; reading goes on
        // with the next.
        if (pSequence && !m_aInteractiveSequences.Add(pSequence))
            delete pSequence;
    }
    return true;
}

// Counts and bodies have to agree or the reader goes out of step: a main sequence without effects
// is written as 0 and gets no body, which is what ReadEarlyBody expects.
bool CPDTimeLine::Do_Write_Early(CPDArchive& arFile)
{
    // Counts are those of the bodies that follow.
    const int nMain = m_pMainSequence ? std::min(m_pMainSequence->GetEffectCount(), 0xFFFF) : 0;
    const int nInteractive = std::min(m_aInteractiveSequences.GetCount(), 0xFF);
    arFile << m_struPDTimeLine.Version << static_cast<uint16_t>(nMain) << static_cast<uint8_t>(nInteractive);
    if (nMain != 0 && !m_pMainSequence->Do_Write_Early(arFile))
        return false;
    for (int i = 0; i < nInteractive; ++i) {
        if (!m_aInteractiveSequences[i]->Do_Write_Early(arFile))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- context

void CPDTimeLine::StoreContextOnPage()
{
    if (m_pCPDWbPage && m_pAnimContext)
        m_pCPDWbPage->SetAnimContext(m_pAnimContext.get());
}

void CPDTimeLine::RecordSequenceStatus(CPDSequence* pSequence, int32_t nTriggerEffectIndex, uint32_t nPersistTime)
{
    if (!pSequence || !m_pAnimContext)
        return;
    const tagSequenceStatus s = {static_cast<uint16_t>(GetGlobalIDBySequence(pSequence)), nTriggerEffectIndex,
                                 nPersistTime};
    m_pAnimContext->AddOneSequenceStatus(new (std::nothrow) CPDSequenceStatus(s));
    StoreContextOnPage();
}

// Adds or removes the status of one effect, known by its sequence's number and its own Index. Just
// PD_RECORD_FINISHED and PD_RECORD_REMOVE are also sent as an event; adding and pending change the
// context without one. Other types do nothing.
void CPDTimeLine::RecordEffectStatus(CPDEffect* pEffect, CPDSequence* pSequence, uint8_t nRecordType,
                                     uint32_t nPersistTime)
{
    if (!pEffect || !pSequence || !m_pAnimContext)
        return;
    tagPDEffectStatus s = {static_cast<uint16_t>(GetGlobalIDBySequence(pSequence)), pEffect->GetPDEffectStru().Index,
                           0, 0};
    switch (nRecordType) {
    case PD_RECORD_ADD:
        break;
    case PD_RECORD_PENDING:
        s.nPersistTime = nPersistTime;
        break;
    case PD_RECORD_FINISHED:
        s.bAnimated = 1;
        break;
    case PD_RECORD_REMOVE:
        m_pAnimContext->RemoveOneEffectStatus(new (std::nothrow) CPDEffectStatus(s));
        StoreContextOnPage();
        OnAnimEventSend(PD_ANIM_EVENT_EFFECT_STATUS, m_pAnimContext.get(), 0);
        return;
    default:
        return;
    }
    m_pAnimContext->AddOneEffectStatus(new (std::nothrow) CPDEffectStatus(s));
    StoreContextOnPage();
    if (nRecordType == PD_RECORD_FINISHED)
        OnAnimEventSend(PD_ANIM_EVENT_EFFECT_STATUS, m_pAnimContext.get(), 0);
}

// One tick is taken for all sequences, so their times fit together. The pointer returned is still
// owned by the timeline and can be null.
CPDAnimContext* CPDTimeLine::SaveAnimContext()
{
    const uint32_t nExitTick = PDGetTickCount();
    if (m_pMainSequence)
        m_pMainSequence->RecordPendEffects(nExitTick);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->RecordPendEffects(nExitTick);
    if (m_pMainSequence)
        m_pMainSequence->SaveSequenceStatus(nExitTick);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->SaveSequenceStatus(nExitTick);
    return m_pAnimContext.get();
}

bool CPDTimeLine::OnAnimEventSend(uint8_t nEventType, const CPDAnimContext* pAnimContext, uint32_t nParam)
{
    if (!m_pCPDWbPage)
        return false;
    m_pCPDWbPage->OnAnimEventSend(nEventType, pAnimContext, nParam);
    return false;
}

// The page's document goes first; without a page the timeline's own is used. Storing a null
// context under nPageNo is what clears it.
void CPDTimeLine::OnAnimEventClearAnimContext(int nPageNo)
{
    CPDDocument* pDoc = m_pCPDWbPage ? m_pCPDWbPage->GetPDDocument() : PDModelDoc(GetPDDocument());
    if (pDoc)
        pDoc->SetAnimContext(nullptr, nPageNo);
}

// A rectangle without width or height is dropped at once and does not count, unlike one that
// becomes empty by clipping. CombineRectangles merges when there are more than 9.
void CPDTimeLine::AddOneDirtyRect(const tagPDRect* pRect)
{
    if (!pRect || pRect->right == pRect->left || pRect->bottom == pRect->top)
        return;
    tagPDRect r = *pRect;
    // Clipped to the page: one that does not meet it is kept as the empty
    // rectangle (it still counts toward the merge).
    if (m_pCPDWbPage)
        r = RectAnd(r, m_pCPDWbPage->GetPageRect());
    m_aDirtyRects.Add(r);
}

// ---------------------------------------------------------------- sequence

CPDSequence::CPDSequence(CPDTimeLine* pTimeLine) : m_pCPDTimeLine(pTimeLine)
{
    SetObjectType(PD_OBJ_SEQUENCE);
    SetObjectID(PD_ANIM_NO_ID);
}

CPDSequence::~CPDSequence()
{
    DeleteOwnedEffects();
}

// Follows the timeline's rule: effects belong to the sequence until it has ids, then to the page.
// The step's list points to the same effects, so it has to be emptied along with them.
void CPDSequence::DeleteOwnedEffects()
{
    if (!m_pEffectIDs.IsPresent()) {
        for (int i = 0; i < m_aEffects.GetCount(); ++i)
            delete m_aEffects[i];
    }
    m_aEffects.RemoveAll();
    m_aInTriggerEffects.RemoveAll();
}

void CPDSequence::AddEffect(CPDEffect* p)
{
    if (p)
        m_aEffects.Add(p);
}

CPDEffect* CPDSequence::GetEffectAt(uint16_t nIndex) const
{
    return nIndex < m_aEffects.GetCount() ? m_aEffects[nIndex] : nullptr;
}

// Asks the timeline first, so that effects are registered on the same page as their sequence.
CPDWbPage* CPDSequence::GetOwnPage() const
{
    if (m_pCPDTimeLine) {
        if (CPDWbPage* pPage = m_pCPDTimeLine->GetOwnPage())
            return pPage;
    }
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    return pDoc ? pDoc->GetCurrentPage() : nullptr;
}

bool CPDSequence::IsMainSequence() const
{
    return m_pCPDTimeLine && m_pCPDTimeLine->GetMainSequence() == this;
}

// Own effects are deleted first, because after Set the sequence would take them for the page's.
// The effects behind the new ids appear only with InitializeObject.
bool CPDSequence::SetEffectIDs(const uint32_t* pID, uint32_t nIDCount)
{
    if (!pID)
        return false;
    if (!m_pEffectIDs.IsPresent())
        DeleteOwnedEffects();
    return m_pEffectIDs.Set(pID, nIDCount);
}

uint32_t CPDSequence::Register(CPDEffect* pEffect)
{
    return RegisterOn(GetOwnPage(), pEffect);
}

// Ids that are present are resolved through the page; held effects are initialized, registered and
// handed over. A missing page or an incomplete copy leaves the effects held and still gives true.
bool CPDSequence::InitializeObject(CPDDocument& oDoc)
{
    CPDWbPage* pPage = GetOwnPage();
    if (m_pEffectIDs.IsPresent()) {
        m_aEffects.RemoveAll();
        for (uint32_t i = 0; i < m_pEffectIDs.GetCount(); ++i) {
            CPDEffect* pEffect =
                pPage ? dynamic_cast<CPDEffect*>(pPage->GetObjectByIDandType(m_pEffectIDs.GetAt(i), PD_OBJ_EFFECT))
                      : nullptr;
            if (!pEffect)
                continue;
            pEffect->SetPDSequence(this);
            pEffect->InitializeObject(oDoc);
            m_aEffects.Add(pEffect);
        }
        return true;
    }
    if (!pPage || m_aEffects.GetCount() == 0)
        return true;
    CPDArrayBase<CPDEffect*, 16> aHeld = m_aEffects;
    if (aHeld.GetCount() != m_aEffects.GetCount() || !m_pEffectIDs.Allocate(static_cast<uint32_t>(aHeld.GetCount())))
        return true;
    m_aEffects.RemoveAll();
    for (int i = 0; i < aHeld.GetCount(); ++i) {
        CPDEffect* pEffect = aHeld[i];
        pEffect->InitializeObject(oDoc);
        const uint32_t nID = Register(pEffect);
        // An effect the page refuses is deleted and its place in the ids is skipped, not closed
        // up, so later ids keep the index their effect has in aHeld.
        if (nID == PD_ANIM_NO_ID) {
            delete pEffect;
            continue;
        }
        m_pEffectIDs.SetAt(static_cast<uint32_t>(i), nID);
        m_aEffects.Add(pEffect);
    }
    return true;
}

DWORD CPDSequence::GetSerializeSize()
{
    DWORD n = 14;
    for (int i = 0; i < m_aEffects.GetCount(); ++i)
        n += m_aEffects[i]->GetSerializeSize();
    return n;
}

bool CPDSequence::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // Has to come before the ids are cleared, while they still tell who owns the effects.
    DeleteOwnedEffects();
    m_pEffectIDs.Clear();
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    uint16_t n = 0;
    in >> n;
    if (!in.Ok() || !m_pEffectIDs.Read(in, n))
        return false;
    m_struPDSequence.EffectsNum = n;
    return true;
}

// Registers effects that are still held, since the body stores ids only. From then on ids are
// present and the page owns the effects.
bool CPDSequence::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    if (!m_pEffectIDs.IsPresent() && GetOwnPage() && m_aEffects.GetCount() > 0 &&
        m_pEffectIDs.Allocate(static_cast<uint32_t>(std::min(m_aEffects.GetCount(), 0xFFFF)))) {
        for (uint32_t i = 0; i < m_pEffectIDs.GetCount(); ++i)
            m_pEffectIDs.SetAt(i, Register(m_aEffects[static_cast<int>(i)]));
        m_struPDSequence.EffectsNum = static_cast<uint16_t>(m_pEffectIDs.GetCount());
    }
    SeekObjectHeader(arFile, 4);
    const uint16_t nCount = static_cast<uint16_t>(std::min<uint32_t>(m_pEffectIDs.GetCount(), 0xFFFF));
    arFile << nCount;
    for (uint32_t i = 0; i < nCount; ++i)
        arFile << m_pEffectIDs.GetAt(i);
    return true;
}

bool CPDSequence::Do_Read_Early(CPDArchive& arFile)
{
    PDBodyIn in(arFile, arFile.GetArchiveSize());
    return ReadEarlyBody(in);
}

// Creates the effects from the bodies nested in the archive. The product in the check is 64 bits
// wide, so even 65535 effects cannot overflow it.
bool CPDSequence::ReadEarlyBody(PDBodyIn& in)
{
    DeleteOwnedEffects();
    m_pEffectIDs.Clear();
    uint16_t n = 0;
    in >> n;
    if (!in.Ok() || !in.Room(n * kEarlyEffectMinimum))
        return false;
    m_struPDSequence.EffectsNum = n;
    for (uint16_t i = 0; i < n; ++i) {
        std::unique_ptr<CPDEffect> p(new (std::nothrow) CPDEffect(this));
        // Takes the body when no effect could be created, since the next one starts right after it
        // and the reader has to get past.
        CPDEffect oDropped(this);
        CPDEffect& oEffect = p ? *p : oDropped;
        if (GetPDDocument())
            oEffect.SetPDDocument(GetPDDocument());
        if (!oEffect.ReadEarlyBody(in))
            return false;
        // p lets go only when the list has taken the effect; otherwise it is deleted at the end of
        // the round.
        if (p && m_aEffects.Add(p.get()))
            p.release();
    }
    return true;
}

bool CPDSequence::Do_Write_Early(CPDArchive& arFile)
{
    const int n = std::min(m_aEffects.GetCount(), 0xFFFF);
    arFile << static_cast<uint16_t>(n);
    for (int i = 0; i < n; ++i) {
        if (!m_aEffects[i]->Do_Write_Early(arFile))
            return false;
    }
    return true;
}

// The index reaches the animation context at once, with a time of 0 because no playing step is
// described.
void CPDSequence::SetNextToClickEffectIndex(int32_t nIndex)
{
    m_nNextToClickEffectIndex = nIndex;
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->RecordSequenceStatus(this, nIndex, 0);
}

// Makes the step that starts with pEffect. After-previous effects join only behind an indefinite
// one, which has no end they could wait for; then come the with-previous effects. With A
// indefinite, B after previous, C with previous and D on click the step is A, B, C. A later
// after-previous effect is left for Determine.
void CPDSequence::BuildInTriggerEffects(CPDEffect* pEffect)
{
    m_aInTriggerEffects.RemoveAll();
    m_nActivedEffectCount = 0;
    m_nRepeatingEffectsCount = 0;
    if (!pEffect)
        return;
    m_aInTriggerEffects.Add(pEffect);
    m_bIsInAnimating = 1;
    // An effect outside the list plays alone, since it has no neighbours to take in.
    const int nFirst = m_aEffects.GetIndex(pEffect);
    if (nFirst < 0)
        return;
    // Absent effects are passed over; the one before is the last present.
    const int nCount = m_aEffects.GetCount();
    auto present = [&](int k) {
        while (k < nCount && !m_aEffects[k])
            ++k;
        return k;
    };
    const CPDEffect* pPrevious = pEffect;
    int i = present(nFirst + 1);
    // pPrevious moves along, so each effect joining here needs an indefinite one right before it.
    while (i < nCount && m_aEffects[i]->IsTriggeredAfterPrevious() &&
           pPrevious->GetPDEffectStru().Timing.Duration == PD_INDEFINITE_DURATION) {
        pPrevious = m_aEffects[i];
        m_aInTriggerEffects.Add(m_aEffects[i]);
        i = present(i + 1);
    }
    while (i < nCount && m_aEffects[i]->IsTriggeredWithPrevious()) {
        m_aInTriggerEffects.Add(m_aEffects[i]);
        i = present(i + 1);
    }
}

// A step begun at 5000 and left at 5300 gives 300; begun and left on the same tick it gives 1.
// That keeps 0 free for a sequence with no step to report.
uint32_t CPDSequence::PersistTime(uint32_t nExitTick) const
{
    // A time of 0 would read as no time at all.
    return m_nTriggerTick < nExitTick ? nExitTick - m_nTriggerTick : 1;
}

// The status has two meanings, told apart by the time: with 0 nTriggerEffectIndex is the
// next-click index, otherwise the Index of the effect leading the step. Effects repeating until
// the end are passed over, since they can be carried in from earlier steps and would name the
// wrong one.
void CPDSequence::SaveSequenceStatus(uint32_t nExitTick)
{
    if (!m_pCPDTimeLine || !m_pCPDTimeLine->GetAnimContext())
        return;
    tagSequenceStatus s = {static_cast<uint16_t>(m_pCPDTimeLine->GetGlobalIDBySequence(this)),
                           m_nNextToClickEffectIndex, 0};
    for (int i = 0; i < m_aInTriggerEffects.GetCount(); ++i) {
        const CPDEffect* pEffect = m_aInTriggerEffects[i];
        if (pEffect->GetPDEffectStru().Timing.RepeatCount != PD_REPEAT_UNTIL_END_OF_SLIDE) {
            s.nTriggerEffectIndex = pEffect->GetPDEffectStru().Index;
            s.nPersistTime = PersistTime(nExitTick);
            break;
        }
    }
    m_pCPDTimeLine->GetAnimContext()->AddOneSequenceStatus(new (std::nothrow) CPDSequenceStatus(s));
}

// Leaves out effects that are over and those repeating until the end, which RepeatUntilEndOfSlide
// gathers again for a new step. The time is the step's, so the effects recorded by one call share
// it.
void CPDSequence::RecordPendEffects(uint32_t nExitTick)
{
    if (!m_pCPDTimeLine)
        return;
    for (int i = 0; i < m_aInTriggerEffects.GetCount(); ++i) {
        CPDEffect* pEffect = m_aInTriggerEffects[i];
        if (!pEffect->IsAnimated() &&
            pEffect->GetPDEffectStru().Timing.RepeatCount != PD_REPEAT_UNTIL_END_OF_SLIDE)
            m_pCPDTimeLine->RecordEffectStatus(pEffect, this, PD_RECORD_PENDING, PersistTime(nExitTick));
    }
}
