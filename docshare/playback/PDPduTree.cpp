// Filing recorded interpreters by document and page, and bringing the
// document view to the recorded state of a time.
#include "docshare/playback/PDPduTree.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDRandomDraw.h"
#include "docshare/playback/RVNRecords.h"

#include "docshare/playback/PDPduDkx.h"

#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/PDRvnPlayer.h"
#include "docshare/viewer/IRVNDocView.h"

#include <algorithm>

namespace {

constexpr uint8_t kTypeDocument = 2;
constexpr uint8_t kTypePage = 3;
constexpr uint8_t kTypeObjectTable = 9;
constexpr uint8_t kTypeAnimEvent = 24;
constexpr uint8_t kTypeNodeCommand = 34;
constexpr uint8_t kTypeDkxForRvn = 80;

// Plays without looking at the dirty mark, so a page-new or document-new record can be sent again
// when the view lacks its page or document.
void Replay(CPDPduIntp* pIntp, IRVNDocView& view)
{
    if (!pIntp)
        return;
    CPDPduTarget target(view);
    pIntp->Interpret(&target);
}

// The shared data ids of an object-table record: the PDU, then its count of
// entries {u16, u32 id}, as far as the bytes go; each traced as a
// document's, or with bPage as the page's.
void ObjectTableIDs(CPDPduIntp& intp, std::vector<uint32_t>& ids, int nDocID, bool bPage = false, int nPageID = 0)
{
    CPDMemArchive ar;
    if (!intp.GetPduData(ar) || !intp.GetPduSize())
        return;
    CPDObjectTablePDU pdu;
    if (!pdu.SerializeFromArchive(ar))
        return;
    // An entry takes 2 + 4 = 6 bytes, and the loop ends when either limit is reached: with a count
    // of 5 but 20 bytes left it reads 3 entries and leaves 2 bytes.
    for (uint32_t i = 0; i < pdu.GetObjectTableNum() && ar.Remaining() >= 6; ++i) {
        uint16_t nUnused = 0;
        uint32_t nID = 0;
        ar >> nUnused >> nID;
        ids.push_back(nID);
        if (bPage)
            PDRvnTrace(PD_TRACE_INFO, "(Rvn2) CPDPduPage::PreRequestShareData id = %d of sharetable, doc(%d) page(%d)\n",
                       int(nID), nDocID, nPageID);
        else
            PDRvnTrace(PD_TRACE_INFO, "(Rvn2) CPDPduDoc::PreRequestShareData id = %d of sharetable,doc(%d)\n", int(nID),
                       nDocID);
    }
}

}  // namespace

CPDPduPage::CPDPduPage(CPDPduDoc& doc, uint32_t nPageID) : m_nPageID(nPageID), m_nDocID(doc.GetDocID()), m_oDoc(doc)
{
}

CPDPduPage::~CPDPduPage() = default;

CPDPduDkxObj* CPDPduPage::GetDKXObject(uint8_t, uint32_t)
{
    // Nothing makes embedded objects from records here.
    return nullptr;
}

bool CPDPduPage::AddDKXObject(std::unique_ptr<CPDPduDkxObj> pObject)
{
    if (!pObject || m_oDkxObjMap.count(pObject->GetObjectID()))
        return false;
    const uint32_t nID = pObject->GetObjectID();
    m_oDkxObjMap[nID] = std::move(pObject);
    return true;
}

CPDPduDkxObj* CPDPduPage::GetNodeByPath(uint32_t nObjectID) const
{
    const auto it = m_oDkxObjMap.find(nObjectID);
    return it == m_oDkxObjMap.end() ? nullptr : it->second.get();
}

bool CPDPduPage::IsDKXObjectReady(uint32_t nObjectID) const
{
    const CPDPduDkxObj* p = GetNodeByPath(nObjectID);
    return !p || p->IsReady();
}

// The id is not looked at. One object being ready may leave others waiting, so the page asks its
// objects in turn and lifts the block once none is unready.
bool CPDPduPage::OnDkxObjectReady(uint32_t)
{
    for (const auto& o : m_oDkxObjMap) {
        if (!o.second->IsReady())
            return true;
    }
    m_oDoc.OnUnBlock();
    return true;
}

// A block travels upwards: the page adds its id, the document adds its own, and the manager passes
// the three ids to the player's Block.
void CPDPduPage::OnBlock(uint32_t nObjectID)
{
    m_oDoc.OnBlock(m_nPageID, nObjectID);
}

void CPDPduPage::Pause(uint32_t t, IRVNDocView& view)
{
    for (auto& o : m_oDkxObjMap)
        o.second->Pause(t, view);
}

void CPDPduPage::Resume(uint32_t t, IRVNDocView& view)
{
    for (auto& o : m_oDkxObjMap)
        o.second->Resume(t, view);
}

uint32_t CPDPduPage::GetCreateTime() const
{
    return m_pNewPagePDU ? m_pNewPagePDU->GetTime() : m_oDoc.GetCreateTime();
}

// Searches from the back for a record no longer dirty. Animation events that ReplayTo passed over
// are clean too, so they count as played here.
uint32_t CPDPduPage::GetLastPlayTime() const
{
    for (auto it = m_aPdus.rbegin(); it != m_aPdus.rend(); ++it) {
        if (!(*it)->GetDirty())
            return (*it)->GetTime();
    }
    return GetCreateTime();
}

void CPDPduPage::SetNewPagePdu(CPDPduIntp* pIntp)
{
    if (!m_pNewPagePDU)
        m_pNewPagePDU = pIntp;
}

// Dirty means due for replay: Interpret clears the mark and this sets it again. The page-new
// record is not in this list, so EnsureInView replays it separately.
void CPDPduPage::OnInitPage()
{
    for (CPDPduIntp* p : m_aPdus)
        p->SetDirty(1);
}

bool CPDPduPage::IsCurrent(IRVNDocView& view) const
{
    return uint32_t(view.RVN_GetCurrentPagePos(m_nDocID)) == m_nPageID;
}

// A page missing from the view is made from its page-new record. Its other records must become due
// again, because the fresh page shows nothing of what was replayed before.
void CPDPduPage::EnsureInView(IRVNDocView& view)
{
    if (view.RVN_IsPageExist(m_nDocID, int32_t(m_nPageID)))
        return;
    Replay(m_pNewPagePDU, view);
    OnInitPage();
    // Every record plays again: so do the timeline's events, from its start.
    if (HasTimelineEvents())
        view.RVN_ClearAllAnimatingItems(m_nDocID, int32_t(m_nPageID));
}

bool CPDPduPage::HasTimelineEvents() const
{
    return std::any_of(m_aPdus.begin(), m_aPdus.end(),
                       [](const CPDPduIntp* p) { return p->GetType() == kTypeAnimEvent; });
}

// Restarts the timeline if the page was switched to after the last replay. With m_nLastTime 80 and
// a showing that began at 100, a jump to 150 makes the animation events due again; with
// m_nLastTime 120 they go on. Other records keep their marks and are not sent twice.
void CPDPduPage::RestartAnimationIfShownAnew(uint32_t t, IRVNDocView& view)
{
    if (m_oDoc.GetPageShownTime(m_nPageID, t) <= m_nLastTime || !HasTimelineEvents())
        return;
    view.RVN_ClearAllAnimatingItems(m_nDocID, int32_t(m_nPageID));
    for (CPDPduIntp* p : m_aPdus) {
        if (p->GetType() == kTypeAnimEvent)
            p->SetDirty(1);
    }
}

void CPDPduPage::ClearInView(IRVNDocView& view)
{
    view.RVN_ClearAllAnimatingItems(m_nDocID, int32_t(m_nPageID));
    view.RVN_ClearAllAnnotations(m_nDocID, int32_t(m_nPageID));
}

// No step here undoes a single record, so going from 300 back to 200 empties the page and makes
// its records due again; ReplayTo then rebuilds it up to 200.
void CPDPduPage::RestartIfBack(uint32_t t, IRVNDocView& view)
{
    if (t < m_nLastTime) {
        ClearInView(view);
        OnInitPage();
    }
}

// Sends the due records up to t in filing order. Later ones stay dirty for another call, and those
// sent become clean, so repeating the call with the same t sends nothing more.
void CPDPduPage::ReplayTo(uint32_t t, IRVNDocView& view)
{
    CPDPduTarget target(view);
    const uint32_t nShown = m_oDoc.GetPageShownTime(m_nPageID, t);
    const uint32_t nReplayTime = PDGetReplayTime();
    for (CPDPduIntp* p : m_aPdus) {
        if (!p->GetDirty() || p->GetTime() > t)
            continue;
        if (p->GetType() == kTypeAnimEvent) {
            // Events of an earlier showing are marked as played without being sent. If the page
            // was shown at 10, left, and shown again at 40, a replay to 60 drops an event at 15
            // and plays one at 45.
            if (p->GetTime() < nShown) {
                p->SetDirty(0);
                continue;
            }
            // The timeline plays the event as at its record's time.
            PDSetReplayTime(p->GetTime());
        }
        p->Interpret(&target);
        // Put back after the record, so that an event's own time does not carry over to the next
        // ones.
        PDSetReplayTime(nReplayTime);
    }
}

bool CPDPduPage::JumpTo(uint32_t t, IRVNDocView& view, bool bBeforeCreate, bool bEx)
{
    if (t == m_nLastTime)
        return true;
    if (t < GetCreateTime() && !bBeforeCreate) {
        m_nLastTime = t;
        return true;
    }
    EnsureInView(view);
    if (!IsCurrent(view)) {
        for (auto& o : m_oDkxObjMap)
            o.second->OnActive(t, view);
        view.RVN_ChangeCurrentPage(m_nDocID, int32_t(m_nPageID), 0);
    }
    // Both checks compare with the old m_nLastTime, so it is stored last. They do not both act in
    // one call: after a step back the shown time is at most t, hence below m_nLastTime, and the
    // second returns.
    RestartIfBack(t, view);
    RestartAnimationIfShownAnew(t, view);
    ReplayTo(t, view);
    for (auto& o : m_oDkxObjMap) {
        if (bEx)
            o.second->JumpEx(t, view);
        else
            o.second->Jump(t, view);
    }
    m_nLastTime = t;
    return true;
}

bool CPDPduPage::Jump(uint32_t t, IRVNDocView& view)
{
    return JumpTo(t, view, false, false);
}

// Page 0 may be shown even before its creation time, which JumpKeyPage needs when no page switch
// has happened by t.
bool CPDPduPage::JumpEx(uint32_t t, IRVNDocView& view)
{
    return JumpTo(t, view, m_nPageID == 0, true);
}

bool CPDPduPage::Synchronize(uint32_t t, IRVNDocView& view, uint8_t bSwitch)
{
    if (t < GetCreateTime()) {
        m_nLastTime = t;
        return true;
    }
    EnsureInView(view);
    if (bSwitch && !IsCurrent(view))
        view.RVN_ChangeCurrentPage(m_nDocID, int32_t(m_nPageID), 0);
    RestartIfBack(t, view);
    // A page that is neither current nor to be switched to gets made, and cleared on a step back,
    // but its due records are not sent here.
    if (!bSwitch && !IsCurrent(view)) {
        m_nLastTime = t;
        return true;
    }
    ReplayTo(t, view);
    for (auto& o : m_oDkxObjMap)
        o.second->Synchronize(t, view, bSwitch);
    m_nLastTime = t;
    return true;
}

bool CPDPduPage::AddPduIntp(CPDPduIntp* pIntp)
{
    if (!pIntp)
        return false;
    // An embedded object would take the record instead of the page's list. GetDKXObject as defined
    // above answers null, so these two types go on to the switch.
    if ((pIntp->GetType() == kTypeDkxForRvn || pIntp->GetType() == kTypeNodeCommand) &&
        pIntp->GetObjectID() != PD_NO_ID) {
        if (CPDPduDkxObj* pObject = GetDKXObject(pIntp->GetFlag(), pIntp->GetObjectID())) {
            pObject->AddPduIntp(pIntp);
            return true;
        }
    }
    switch (pIntp->GetType()) {
    case kTypeDkxForRvn:
    case kTypeNodeCommand:
    case 4:
    case 7:
    case 22:
    case 11:
    case 24:
    case kTypeObjectTable: m_aPdus.push_back(pIntp); break;
    // Of the page records, only rotations are replayed from this list: page-new is held in
    // m_pNewPagePDU, and switches are read from the document's key list. Types without a case are
    // dropped, yet the answer is true.
    case kTypePage:
        if (pIntp->GetEventType() == PD_EVENT_PAGE_ROTATION)
            m_aPdus.push_back(pIntp);
        break;
    default: break;
    }
    return true;
}

// The range goes to the embedded objects alone; the page's own tables and data id are added
// whatever their time, but not while its page-new record is missing.
bool CPDPduPage::PreRequestShareData(uint32_t nFrom, uint32_t nTo, std::vector<uint32_t>& ids)
{
    if (m_pNewPagePDU) {
        for (CPDPduIntp* p : m_aPdus) {
            if (p->GetType() == kTypeObjectTable)
                ObjectTableIDs(*p, ids, int(m_nDocID), true, int(m_nPageID));
        }
        if (m_pNewPagePDU->GetExParam1() != PD_NO_ID) {
            ids.push_back(m_pNewPagePDU->GetExParam1());
            PDRvnTrace(PD_TRACE_INFO, "(Rvn2) CPDPduPage::PreRequestShareData id = %d of doc(%d) page(%d)\n",
                       int(m_pNewPagePDU->GetExParam1()), int(m_nDocID), int(m_nPageID));
        }
    }
    for (auto& o : m_oDkxObjMap)
        o.second->PreRequestShareData(nFrom, nTo, ids);
    return true;
}

void CPDPduPage::CreatePage(uint32_t t, IRVNDocView& view)
{
    if (GetCreateTime() <= t)
        EnsureInView(view);
}

bool CPDPduPage::IsActive(uint32_t, IRVNDocView& view)
{
    return uint32_t(view.RVN_GetActiveDocID()) == m_nDocID && view.RVN_IsPageExist(m_nDocID, int32_t(m_nPageID)) &&
           uint32_t(view.RVN_GetActivePageID(m_nDocID)) == m_nPageID;
}

// The page's own data id is added even when the object is unknown, so a result of 0 does not mean
// that ids is unchanged.
uint32_t CPDPduPage::GetDKXObjectDataIDs(uint32_t nObjectID, std::vector<uint32_t>& ids)
{
    if (m_pNewPagePDU && m_pNewPagePDU->GetExParam1() != PD_NO_ID)
        ids.push_back(m_pNewPagePDU->GetExParam1());
    CPDPduDkxObj* pObject = GetNodeByPath(nObjectID);
    return pObject ? uint32_t(pObject->PreRequestShareData(0, PD_NO_ID, ids)) : 0;
}

void CPDPduPage::Initialize(IRVNDocView& view)
{
    m_nLastTime = 0;
    OnInitPage();
    for (auto& o : m_oDkxObjMap)
        o.second->Initialize(view);
}

void CPDPduPage::Unitialize(IRVNDocView& view)
{
    m_nLastTime = 0;
    OnInitPage();
    ClearInView(view);
    for (auto& o : m_oDkxObjMap)
        o.second->Unitialize(view);
}

CPDPduDoc::CPDPduDoc(CPDPduMgr& mgr, uint32_t nDocID) : m_nDocID(nDocID), m_oMgr(mgr) {}

uint32_t CPDPduDoc::GetCreateTime() const
{
    return m_pNewDocPDU ? m_pNewDocPDU->GetTime() : 0;
}

CPDPduPage* CPDPduDoc::FindPage(uint32_t nPageID) const
{
    for (const auto& p : m_aPages) {
        if (p->GetPageID() == nPageID)
            return p.get();
    }
    return nullptr;
}

// Needs the key records in time order: from the back, the first switch not after t is the latest.
// With switches to page 1 at 10 and page 2 at 50, t = 30 gives 1, t = 50 gives 2 and t = 5 gives
// PD_NO_ID.
uint32_t CPDPduDoc::FindKeyPage(uint32_t t) const
{
    for (auto it = m_aKeyPdus.rbegin(); it != m_aKeyPdus.rend(); ++it) {
        if ((*it)->GetEventType() == PD_EVENT_PAGE_SWITCH && (*it)->GetTime() <= t)
            return (*it)->GetPageID();
    }
    return PD_NO_ID;
}

// The page may already exist, made by a record filed earlier; it then keeps its records and just
// receives the page-new record.
CPDPduPage* CPDPduDoc::CreatePduPage(CPDPduIntp* pIntp)
{
    CPDPduPage* pPage = FindPage(pIntp->GetPageID());
    if (!pPage)
        pPage = CreatePduPage(pIntp->GetPageID());
    pPage->SetNewPagePdu(pIntp);
    return pPage;
}

CPDPduPage* CPDPduDoc::CreatePduPage(uint32_t nPageID)
{
    m_aPages.push_back(std::make_unique<CPDPduPage>(*this, nPageID));
    return m_aPages.back().get();
}

void CPDPduDoc::SetNewDocPdu(CPDPduIntp* pIntp)
{
    if (!m_pNewDocPDU)
        m_pNewDocPDU = pIntp;
}

bool CPDPduDoc::AddPduIntp(CPDPduIntp* pIntp)
{
    if (!pIntp)
        return false;
    if (pIntp->GetType() == kTypePage) {
        if (pIntp->GetEventType() == PD_EVENT_PAGE_NEW)
            CreatePduPage(pIntp);
        // Page records go to the key list whatever their event; FindKeyPage and GetPageShownTime
        // pick out the switches. A rotation is also filed with its page, since it has to be
        // replayed there.
        m_aKeyPdus.push_back(pIntp);
        if (pIntp->GetEventType() == PD_EVENT_PAGE_ROTATION) {
            if (CPDPduPage* pPage = FindPage(pIntp->GetPageID()))
                pPage->AddPduIntp(pIntp);
        }
        return true;
    }
    // Without a page id, object tables are kept for CreateInView to send; other types are accepted
    // but not filed with the document.
    if (pIntp->GetPageID() == PD_NO_ID) {
        if (pIntp->GetType() == kTypeObjectTable)
            m_aDocPdus.push_back(pIntp);
        return true;
    }
    // A record before its page's page-new record makes the page.
    CPDPduPage* pPage = FindPage(pIntp->GetPageID());
    if (!pPage) {
        PDRvnTrace(PD_TRACE_INFO,
                   "(Rvn2) CPDPduDoc::AddPduIntp, one pdu of page is prior to new page pdu, PageID=%d,DocID=%d,"
                   "Type=%d,EventType=%d\n",
                   int(pIntp->GetPageID()), int(GetDocID()), int(pIntp->GetType()), int(pIntp->GetEventType()));
        pPage = CreatePduPage(pIntp->GetPageID());
    }
    return pPage->AddPduIntp(pIntp);
}

bool CPDPduDoc::PreRequestShareData(uint32_t, uint32_t, std::vector<uint32_t>& ids)
{
    for (CPDPduIntp* p : m_aDocPdus)
        ObjectTableIDs(*p, ids, int(GetDocID()));
    return true;
}

bool CPDPduDoc::IsDKXObjectReady(uint32_t nPageID, uint32_t nObjectID) const
{
    const CPDPduPage* pPage = FindPage(nPageID);
    return !pPage || pPage->IsDKXObjectReady(nObjectID);
}

CPDPduDkxObj* CPDPduDoc::GetNodeByPath(uint32_t nPageID, uint32_t nObjectID) const
{
    const CPDPduPage* pPage = FindPage(nPageID);
    return pPage ? pPage->GetNodeByPath(nObjectID) : nullptr;
}

void CPDPduDoc::Pause(uint32_t t, IRVNDocView& view)
{
    for (auto& p : m_aPages)
        p->Pause(t, view);
}

void CPDPduDoc::Resume(uint32_t t, IRVNDocView& view)
{
    for (auto& p : m_aPages)
        p->Resume(t, view);
}

void CPDPduDoc::OnBlock(uint32_t nPageID, uint32_t nObjectID)
{
    m_oMgr.OnBlock(m_nDocID, nPageID, nObjectID);
}

void CPDPduDoc::OnUnBlock()
{
    m_oMgr.OnUnBlock();
}

uint32_t CPDPduDoc::GetDKXObjectDataIDs(uint32_t nPageID, uint32_t nObjectID, std::vector<uint32_t>& ids)
{
    CPDPduPage* pPage = FindPage(nPageID);
    return pPage ? pPage->GetDKXObjectDataIDs(nObjectID, ids) : 0;
}

void CPDPduDoc::Initialize(IRVNDocView& view)
{
    for (auto& p : m_aPages)
        p->Initialize(view);
}

void CPDPduDoc::Unitialize(IRVNDocView& view)
{
    for (auto& p : m_aPages)
        p->Unitialize(view);
}

// The order matters: the pages first forget what they replayed, then the document-new record makes
// the document, and only after that can the zoom and the object tables refer to it.
void CPDPduDoc::CreateInView(IRVNDocView& view)
{
    Initialize(view);
    Replay(m_pNewDocPDU, view);
    view.RVN_SetZoom(m_nDocID, 1);
    for (CPDPduIntp* p : m_aDocPdus)
        Replay(p, view);
}

void CPDPduDoc::SwitchTo(IRVNDocView& view)
{
    if (uint32_t(view.RVN_GetActiveDocID()) != m_nDocID)
        view.RVN_SwitchDocument(m_nDocID, 0);
}

// Takes pages back to their creation time. One created at 100 and last played to 300 is cleared,
// with its records due again and m_nLastTime at 100; if it is the key page, the following jump to
// 400 rebuilds it from there.
void CPDPduDoc::SynchronizeCreatedPages(uint32_t t, IRVNDocView& view)
{
    for (auto& p : m_aPages) {
        if (p->GetCreateTime() <= t)
            p->Synchronize(p->GetCreateTime(), view, 0);
    }
}

// Finds when the page's latest showing by t began. Switching to the page already shown starts no
// new showing: with page 1 at 10 and 20, page 2 at 30 and page 1 at 40, t = 25 gives 10 and t = 50
// gives 40. A page not switched to gives 0, so ReplayTo passes over none of its events.
uint32_t CPDPduDoc::GetPageShownTime(uint32_t nPageID, uint32_t t) const
{
    uint32_t nShownPage = PD_NO_ID, nShown = 0;
    for (const CPDPduIntp* p : m_aKeyPdus) {
        if (p->GetEventType() != PD_EVENT_PAGE_SWITCH || p->GetTime() > t)
            continue;
        if (p->GetPageID() == nPageID && nShownPage != nPageID)
            nShown = p->GetTime();
        nShownPage = p->GetPageID();
    }
    return nShown;
}

// With no page switch by t the document opens on page 0, through JumpEx because that page's
// creation may lie after t. A missing page still gives true.
bool CPDPduDoc::JumpKeyPage(uint32_t t, IRVNDocView& view)
{
    const uint32_t nKey = FindKeyPage(t);
    if (nKey != PD_NO_ID) {
        CPDPduPage* pPage = FindPage(nKey);
        return pPage ? pPage->Jump(t, view) : true;
    }
    CPDPduPage* pFirst = FindPage(0);
    return pFirst ? pFirst->JumpEx(t, view) : true;
}

bool CPDPduDoc::Jump(uint32_t t, IRVNDocView& view)
{
    if (t < GetCreateTime())
        return true;
    if (!view.RVN_IsDocExist(m_nDocID))
        CreateInView(view);
    SwitchTo(view);
    SynchronizeCreatedPages(t, view);
    return JumpKeyPage(t, view);
}

bool CPDPduDoc::Synchronize(uint32_t t, IRVNDocView& view, uint8_t bSwitchDoc, uint8_t bSwitchPage)
{
    if (t < GetCreateTime())
        return true;
    if (view.RVN_IsDocExist(m_nDocID)) {
        // The latest page switch by t, else the earliest one; a document
        // that never switches pages keeps the page the view shows.
        uint32_t nTarget = PD_NO_ID;
        for (auto it = m_aKeyPdus.rbegin(); it != m_aKeyPdus.rend(); ++it) {
            if ((*it)->GetEventType() != PD_EVENT_PAGE_SWITCH)
                continue;
            nTarget = (*it)->GetPageID();
            if ((*it)->GetTime() <= t)
                break;
        }
        for (auto& p : m_aPages)
            p->CreatePage(t, view);
        if (nTarget != PD_NO_ID && uint32_t(view.RVN_GetCurrentPagePos(m_nDocID)) != nTarget)
            view.RVN_ChangeCurrentPage(m_nDocID, int32_t(nTarget), 0);
    } else {
        CreateInView(view);
        for (auto& p : m_aPages)
            p->CreatePage(t, view);
    }
    if (bSwitchDoc)
        SwitchTo(view);
    // nTarget may come from a switch after t, but the replay needs one by t. With the first switch
    // at 50, to page 2, t = 20 can turn an existing document to page 2 but replays no page.
    const uint32_t nKey = FindKeyPage(t);
    CPDPduPage* pPage = nKey == PD_NO_ID ? nullptr : FindPage(nKey);
    return pPage ? pPage->Synchronize(t, view, bSwitchPage) : true;
}

// Unlike the base class, this does not create the document when the view lacks it, nor fall back
// to page 0 when no page switch has happened by t.
bool CPDRvnInfoDoc::Jump(uint32_t t, IRVNDocView& view)
{
    if (t < GetCreateTime())
        return true;
    SwitchTo(view);
    SynchronizeCreatedPages(t, view);
    const uint32_t nKey = FindKeyPage(t);
    CPDPduPage* pPage = nKey == PD_NO_ID ? nullptr : FindPage(nKey);
    return pPage ? pPage->Jump(t, view) : true;
}

bool CPDRvnInfoDoc::Synchronize(uint32_t t, IRVNDocView& view, uint8_t bSwitchDoc, uint8_t bSwitchPage)
{
    if (t < GetCreateTime())
        return true;
    if (bSwitchDoc)
        SwitchTo(view);
    const uint32_t nKey = FindKeyPage(t);
    CPDPduPage* pPage = nKey == PD_NO_ID ? nullptr : FindPage(nKey);
    return pPage ? pPage->Synchronize(t, view, bSwitchPage) : true;
}

bool CPDPduMgr::AddPduIntp(CPDPduIntp* pIntp)
{
    if (!pIntp)
        return false;
    const uint8_t nType = pIntp->GetType(), nEvent = pIntp->GetEventType();
    // These records stay out of m_aPdus, so their times do not affect GetFirstPduTime and
    // GetLastPduTime; they are still filed with their document below.
    if (nType == kTypeDkxForRvn && (nEvent == 42 || nEvent == 43 || nEvent == 45))
        m_aUntimed.emplace_back(pIntp);
    else
        m_aPdus.emplace_back(pIntp);
    if (nType == kTypeDocument)
        m_aKeyDocs.push_back(pIntp);
    if (nType == kTypeDocument || nType == kTypePage)
        m_aKeyFrames.push_back(pIntp);
    if (nType == kTypeDocument) {
        if (nEvent == PD_EVENT_DOC_NEW)
            CreatePduDoc(pIntp);
        return true;
    }
    // A record may name a document before its document-new record comes; the document is then made
    // from the id alone.
    if (pIntp->GetDocID() != PD_NO_ID) {
        CPDPduDoc* pDoc = FindDoc(pIntp->GetDocID());
        if (!pDoc)
            pDoc = CreatePduDoc(pIntp->GetDocID());
        pDoc->AddPduIntp(pIntp);
    }
    return true;
}

CPDPduDoc* CPDPduMgr::CreatePduDoc(CPDPduIntp* pIntp)
{
    const uint32_t nDocID = pIntp->GetDocID();
    CPDPduDoc* pDoc = FindDoc(nDocID);
    if (!pDoc) {
        if (nDocID == PD_INFO_DOC_ID)
            pDoc = Adopt(std::make_unique<CPDRvnInfoDoc>(*this, nDocID));
        else if (nDocID == PD_QUICKSTART_DOC_ID)
            pDoc = Adopt(std::make_unique<CPDRvnZephraDoc>(*this, nDocID));
        else
            pDoc = CreatePduDoc(nDocID);
    }
    pDoc->SetNewDocPdu(pIntp);
    return pDoc;
}

// A document known from its records only is a plain one, whatever its id.
CPDPduDoc* CPDPduMgr::CreatePduDoc(uint32_t nDocID)
{
    return Adopt(std::make_unique<CPDPduDoc>(*this, nDocID));
}

CPDPduDoc* CPDPduMgr::Adopt(std::unique_ptr<CPDPduDoc> pDoc)
{
    // OnCaptureCmd reaches the documents present at that moment, so one made later is told the
    // current state here.
    pDoc->OnCaptureCmd(m_bCapturing);
    m_aDocs.push_back(std::move(pDoc));
    return m_aDocs.back().get();
}

// Documents, pages and key lists point at the records, so they are emptied before the lists the
// records were added to.
void CPDPduMgr::ClearAll()
{
    m_aDocs.clear();
    m_aKeyDocs.clear();
    m_aKeyFrames.clear();
    m_aPdus.clear();
    m_aUntimed.clear();
}

CPDPduDoc* CPDPduMgr::FindDoc(uint32_t nDocID) const
{
    if (nDocID == PD_NO_ID)
        return nullptr;
    for (const auto& d : m_aDocs) {
        if (d->GetDocID() == nDocID)
            return d.get();
    }
    return nullptr;
}

uint32_t CPDPduMgr::FindKeyDoc(uint32_t t) const
{
    for (auto it = m_aKeyDocs.rbegin(); it != m_aKeyDocs.rend(); ++it) {
        if ((*it)->GetEventType() == PD_EVENT_DOC_SWITCH && (*it)->GetTime() <= t)
            return (*it)->GetDocID();
    }
    return PD_NO_ID;
}

namespace {

// Gives the index of the last kept frame not after t, or frames.size() if there is none, which
// callers must check before indexing. It stops at the first later kept frame, so time order is
// needed: for times 10, 20, 20, 40, t = 20 gives 2 and t = 5 gives 4.
template <typename Keep>
size_t KeyPosition(const std::vector<CPDPduIntp*>& frames, uint32_t t, Keep keep)
{
    size_t nLast = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!keep(*frames[i]))
            continue;
        if (frames[i]->GetTime() > t)
            break;
        nLast = i;
    }
    return nLast;
}

}  // namespace

size_t CPDPduMgr::FindKeyPdu(uint32_t t) const
{
    return KeyPosition(m_aKeyFrames, t, [](const CPDPduIntp&) { return true; });
}

// The index counts in the whole key-frame list, not among the frames of that level. An unknown
// level answers like no match.
size_t CPDPduMgr::FindKeyPdu(uint32_t t, E_KEY_PDU_LEVEL level) const
{
    if (level != E_KEY_PDU_DOC_LEVEL && level != E_KEY_PDU_PAGE_LEVEL)
        return m_aKeyFrames.size();
    const uint8_t nType = level == E_KEY_PDU_DOC_LEVEL ? kTypeDocument : kTypePage;
    return KeyPosition(m_aKeyFrames, t, [nType](const CPDPduIntp& p) { return p.GetType() == nType; });
}

uint32_t CPDPduMgr::GetFirstPduTime() const
{
    return m_aPdus.empty() ? 0 : m_aPdus.front()->GetTime();
}

uint32_t CPDPduMgr::GetLastPduTime() const
{
    return m_aPdus.empty() ? 0 : m_aPdus.back()->GetTime();
}

uint32_t CPDPduMgr::GetDKXObjectDataIDs(uint32_t nDocID, uint32_t nPageID, uint32_t nObjectID,
                                        std::vector<uint32_t>& ids)
{
    CPDPduDoc* pDoc = FindDoc(nDocID);
    return pDoc ? pDoc->GetDKXObjectDataIDs(nPageID, nObjectID, ids) : 0;
}

CPDPduDkxObj* CPDPduMgr::GetNodeByPath(uint32_t nDocID, uint32_t nPageID, uint32_t nObjectID) const
{
    const CPDPduDoc* pDoc = FindDoc(nDocID);
    return pDoc ? pDoc->GetNodeByPath(nPageID, nObjectID) : nullptr;
}

void CPDPduMgr::Pause(uint32_t t, IRVNDocView& view)
{
    for (auto& d : m_aDocs)
        d->Pause(t, view);
}

void CPDPduMgr::Resume(uint32_t t, IRVNDocView& view)
{
    for (auto& d : m_aDocs)
        d->Resume(t, view);
}

void CPDPduMgr::OnBlock(uint32_t nDocID, uint32_t nPageID, uint32_t nObjectID)
{
    m_oPlayer.Block(nDocID, nPageID, nObjectID);
}

void CPDPduMgr::OnUnBlock()
{
    m_oPlayer.UnBlock();
}

// Collects the shared data ids for the time from nFrom up to, but not including, nTo. nCur and
// nPage hold the document and page last noted, nRange the document of the latest switch before
// nTo. Duplicates are not removed from ids.
bool CPDPduMgr::PreRequestShareData(uint32_t nFrom, uint32_t nTo, std::vector<uint32_t>& ids)
{
    uint32_t nCur = PD_NO_ID, nPage = PD_NO_ID, nRange = PD_NO_ID;
    bool bStarted = false, bInRange = false;
    auto pageOf = [](CPDPduDoc* pDoc, uint32_t nID) { return nID == PD_NO_ID ? nullptr : pDoc->FindPage(nID); };
    for (CPDPduIntp* k : m_aKeyFrames) {
        if (!k)
            continue;
        const uint32_t t = k->GetTime();
        // Key frames before the range only set the state. With a switch to document 5 at 10, to
        // its page 2 at 20 and to its page 3 at 40, a range from 30 to 60 asks at 40 for document
        // 5 and page 2, then for page 3.
        if (t < nFrom) {
            if (k->GetEventType() == PD_EVENT_DOC_SWITCH)
                nCur = k->GetDocID();
            else if (k->GetEventType() == PD_EVENT_PAGE_SWITCH && k->GetDocID() == nCur)
                nPage = k->GetPageID();
        } else if (!bStarted) {
            // What is on screen at the range's start.
            if (CPDPduDoc* pDoc = FindDoc(nCur)) {
                pDoc->PreRequestShareData(0, nFrom, ids);
                const uint32_t nShown = nPage != PD_NO_ID ? nPage : pDoc->FindKeyPage(nFrom);
                if (CPDPduPage* pPage = pageOf(pDoc, nShown))
                    pPage->PreRequestShareData(0, nFrom, ids);
            }
            bStarted = true;
        }
        if (t < nTo && k->GetEventType() == PD_EVENT_DOC_SWITCH)
            nRange = k->GetDocID();
        if (t >= nFrom && t < nTo) {
            bInRange = true;
            if (CPDPduDoc* pDoc = FindDoc(nRange)) {
                const uint32_t nKey = pDoc->FindKeyPage(t);
                if (nCur != nRange)
                    pDoc->PreRequestShareData(nFrom, nTo, ids);
                // Until a page switch has happened by t, page 0 stands in. After that, a page is
                // asked for when it or the document differs from the last noted one.
                if (nKey == PD_NO_ID) {
                    if (CPDPduPage* pFirst = pDoc->FindPage(0))
                        pFirst->PreRequestShareData(nFrom, nTo, ids);
                } else if (nKey != nPage || nCur != nRange) {
                    if (CPDPduPage* pPage = pDoc->FindPage(nKey))
                        pPage->PreRequestShareData(nFrom, nTo, ids);
                }
                nPage = nKey;
                nCur = nRange;
            }
        }
    }
    // No key frame lies inside the range, so the document of the latest switch before it decides.
    // This also serves a range after the last key frame, where the start part above did not run.
    if (!bInRange) {
        if (CPDPduDoc* pDoc = FindDoc(nRange)) {
            pDoc->PreRequestShareData(nFrom, nTo, ids);
            if (CPDPduPage* pPage = pageOf(pDoc, pDoc->FindKeyPage(nTo)))
                pPage->PreRequestShareData(nFrom, nTo, ids);
        }
    }
    return true;
}

void CPDPduMgr::Initialize(IRVNDocView& view)
{
    for (auto& d : m_aDocs)
        d->Initialize(view);
}

void CPDPduMgr::Unitialize(IRVNDocView& view)
{
    for (auto& d : m_aDocs)
        d->Unitialize(view);
}

// Going back to t closes documents created after it. One made at 500 is closed for t = 300 and its
// pages are reset, so a later Jump past 500 finds it missing and creates it anew.
void CPDPduMgr::ClearDocs(IRVNDocView& view, uint32_t t)
{
    for (CPDPduIntp* k : m_aKeyDocs) {
        const uint32_t nDoc = k->GetDocID();
        if (k->GetType() != kTypeDocument || k->GetEventType() != PD_EVENT_DOC_NEW || k->GetTime() <= t ||
            nDoc == 0 || nDoc == PD_INFO_DOC_ID || nDoc == PD_QUICKSTART_DOC_ID)
            continue;
        view.RVN_CloseDocument(nDoc);
        k->SetDirty(0);
        if (CPDPduDoc* pDoc = FindDoc(nDoc))
            pDoc->Unitialize(view);
    }
}

// The flag is kept as well as passed on, because Adopt hands it to later documents.
void CPDPduMgr::OnCaptureCmd(uint8_t bFlag)
{
    m_bCapturing = bFlag;
    for (auto& d : m_aDocs)
        d->OnCaptureCmd(bFlag);
}
