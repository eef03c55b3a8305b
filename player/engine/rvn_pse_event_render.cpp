/*
 * Keeps events in two multimaps: AddTagItem fills the collected one by record time, and
 * GetRenderToc builds the table from the contents one. SetOption stores the played range and
 * copies the first map into the second through RenderTagEvent, which then thins out the
 * document-share items. RenderSession and RenderConfEvent add to both maps. BaseToPlaytime uses
 * the pause manager and the range, so both are set before anything is rendered. A failed store
 * sets m_bLost, which blocks the output until Reset.
 */
#include "player/engine/rvn_pse_event_render.h"

#include <new>

#include "common/RvnSessionType.h"
#include "player/framework/rvn_pause_mgr.h"

namespace {

tagRVNTOCItem MakeItem(uint32_t dwTime, uint32_t dwSessionType, uint32_t dwEventType, uint32_t dwReserved = 0)
{
    return tagRVNTOCItem{RVN_TOC_ITEM_HEAD_SIZE, dwTime, dwSessionType, dwEventType, 0, dwReserved};
}

}  // namespace

CRVNEventRender::~CRVNEventRender()
{
    ClearOrgEventVect();
    ClearNewEventVect();
    m_pTocInfo.reset();
}

bool CRVNEventRender::Initialize()
{
    if (!m_pTocInfo)
        m_pTocInfo.reset(new (std::nothrow) CRVNTocInfo());
    return m_pTocInfo != nullptr;
}

void CRVNEventRender::SetHybridFlag()
{
    if (m_pTocInfo)
        m_pTocInfo->SetHybridFlag();
}

void CRVNEventRender::SetTOCBaseTime(uint32_t dwTime)
{
    if (m_pTocInfo)
        m_pTocInfo->SetTOCBaseTime(dwTime);
}

uint32_t CRVNEventRender::PlayPauseTotal()
{
    return m_pPauseMgr ? m_pPauseMgr->GetTotalPauseTime(1) : 0;
}

// With S = 100, E = 500 and no pause manager, 50 gives 0, 300 gives 200 and 600 gives 400.
uint32_t CRVNEventRender::BaseToPlaytime(uint32_t t)
{
    const uint32_t S = m_dwOptionStart, E = m_dwOptionEnd;
    if (!m_pPauseMgr) {
        if (t <= S)
            return 0;
        return t < E ? t - S : E - S;
    }
    if (t < S)
        return 0;
    const uint32_t p = m_pPauseMgr->ReCalcPlayTimeSubPause(t - S, 1);
    if (!p)
        return 0;
    // S = 100, E = 1000 and 200 of pauses cap the play time at 700. The signed 64-bit sum lets
    // pauses longer than the range come out negative and become 0 instead of wrapping to a huge
    // cap.
    const int64_t cap = int64_t(E) - int64_t(PlayPauseTotal()) - int64_t(S);
    const uint32_t dwCap = cap < 0 ? 0 : uint32_t(cap);
    return p < dwCap ? p : dwCap;
}

bool CRVNEventRender::NeedShow(const tagRVNTOCItem& item, int bDefaultView) const
{
    return m_pTocInfo && m_pTocInfo->NeedShow(&item, bDefaultView != 0);
}

bool CRVNEventRender::Insert(EventMap& map, uint32_t dwKey, const tagRVNTOCItem& item, const TRVString& text)
{
    // Recursive, because CopyEventMap already holds the lock when it gets here through CopytoNew.
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    try {
        std::unique_ptr<tagRVNTOCItemEx> copy(new tagRVNTOCItemEx);
        copy->head = item;
        copy->text = text;
        // Equal keys keep their order of insertion, which ClearTagEvent relies on to find the last
        // one.
        map.emplace(dwKey, std::move(copy));
    } catch (const std::bad_alloc&) {
        // The contents now lack an event: they are not sent as if whole.
        m_bLost = true;
        return false;
    }
    return true;
}

bool CRVNEventRender::AddTagItem(const tagRVNTOCItem* pItem, const TRVString& text)
{
    // NeedShow is false without a table, so events that arrive before Initialize are dropped and
    // m_bLost stays unset.
    if (!pItem || !NeedShow(*pItem, 0))
        return false;
    return Insert(m_mapOrgEvent, pItem->dwEventTime, *pItem, text);
}

bool CRVNEventRender::CopytoNew(const tagRVNTOCItem* pItem, const TRVString& text)
{
    if (!pItem)
        return false;
    // Ordered by the event's place on the play time line; the item keeps
    // its record time, which the player turns into play time itself.
    return Insert(m_mapNewEvent, BaseToPlaytime(pItem->dwEventTime), *pItem, text);
}

bool CRVNEventRender::AddTOCItemNew(const tagRVNTOCItem* pItem, const TRVString& text)
{
    if (!pItem)
        return false;
    return Insert(m_mapNewEvent, pItem->dwEventTime, *pItem, text);
}

void CRVNEventRender::CopyEventMap()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (const auto& entry : m_mapOrgEvent) {
        if (!entry.second)
            break;
        CopytoNew(&entry.second->head, entry.second->text);
    }
}

void CRVNEventRender::ClearTagEvent(uint32_t dwKey, uint32_t dwSessionType, int bRemoveAll)
{
    // The one kept goes back as the node it was taken out in: putting it
    // back allocates nothing, so it cannot be lost on the way.
    EventMap::node_type last;
    auto range = m_mapNewEvent.equal_range(dwKey);
    for (auto it = range.first; it != range.second;) {
        if (!it->second)
            break;
        // A new match replaces the node held in last and so destroys the earlier one: of A, B and
        // C only C survives. The iterator moves on before its node leaves the map.
        if (it->second->head.dwSessionType == dwSessionType)
            last = m_mapNewEvent.extract(it++);
        else
            ++it;
    }
    if (!last.empty() && !bRemoveAll)
        m_mapNewEvent.insert(std::move(last));
}

void CRVNEventRender::RenderTagEvent()
{
    CopyEventMap();
    // Times up to the range start all clip to play time 0, so document-share items pile up there;
    // the one copied last stays.
    ClearTagEvent(0, APPSVR_PROTOCOLTYPE_DOCSHARE, 0);
    if (m_pPauseMgr) {
        const uint32_t n = m_pPauseMgr->GetRecordPauseCount();
        for (uint32_t i = 0; i < n; ++i) {
            tagRECORDPAUSEINFO info;
            if (m_pPauseMgr->GetRecordPauseInfo(i, info))
                ClearTagEvent(BaseToPlaytime(info.dwPauseTime), APPSVR_PROTOCOLTYPE_DOCSHARE, 0);
        }
    }
    // This is the cap BaseToPlaytime clips to (1000 - 100 - 200 = 700), so document-share items at
    // or past the end are all removed.
    if (m_dwOptionEnd)
        ClearTagEvent(m_dwOptionEnd - m_dwOptionStart - PlayPauseTotal(), APPSVR_PROTOCOLTYPE_DOCSHARE, 1);
}

void CRVNEventRender::SetOption(uint32_t dwStart, uint32_t dwEnd)
{
    m_dwOptionStart = dwStart;
    m_dwOptionEnd = dwEnd;
    RenderTagEvent();
}

// Times alternate begin and end. The answer is 1 even when a store fails; that shows only in
// GetRenderToc. SetOption must come first: with the range still 0 to 0, both times of a pair map
// to 0 and the pair is skipped.
int CRVNEventRender::RenderSession(uint32_t dwSessionType, const std::vector<int32_t>* pTimes)
{
    if (!pTimes)
        return 1;
    const TRVString empty;
    for (size_t i = 0; i < pTimes->size(); ++i) {
        // Type 0 for a begin, 1 for an end. These reach the contents only through a later
        // CopyEventMap.
        const tagRVNTOCItem item = MakeItem(uint32_t((*pTimes)[i]), dwSessionType, uint32_t(i % 2));
        AddTagItem(&item, empty);
    }
    for (size_t i = 0; i + 1 < pTimes->size(); i += 2) {
        // An interval without play time adds nothing: with S = 100, E = 500 and no pauses, 20 to
        // 80 maps to 0 and 0, while 50 to 200 maps to 0 and 100 and stays.
        if (BaseToPlaytime(uint32_t((*pTimes)[i])) == BaseToPlaytime(uint32_t((*pTimes)[i + 1])))
            continue;
        const tagRVNTOCItem begin = MakeItem(uint32_t((*pTimes)[i]), dwSessionType, RVN2_EVENT_CC_BEGIN);
        const tagRVNTOCItem end = MakeItem(uint32_t((*pTimes)[i + 1]), dwSessionType, RVN2_EVENT_CC_END);
        AddTOCItemNew(&begin, empty);
        AddTOCItemNew(&end, empty);
    }
    return 1;
}

int CRVNEventRender::RenderConfEvent()
{
    const TRVString empty;
    if (m_pPauseMgr) {
        const uint32_t n = m_pPauseMgr->GetRecordPauseCount();
        for (uint32_t i = 0; i < n; ++i) {
            tagRECORDPAUSEINFO info;
            if (!m_pPauseMgr->GetRecordPauseInfo(i, info))
                continue;
            // The item carries the pause's length: 300 to 450 gives 150. A resume at or before the
            // pause gives 0, not a wrapped difference.
            const uint32_t dwLength = info.dwResumeTime > info.dwPauseTime ? info.dwResumeTime - info.dwPauseTime : 0;
            const tagRVNTOCItem item =
                MakeItem(info.dwPauseTime, APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN2_EVENT_MEETING_PAUSE, dwLength);
            AddTagItem(&item, empty);
            if (info.dwPauseTime > m_dwOptionStart && info.dwPauseTime < m_dwOptionEnd)
                CopytoNew(&item, empty);
        }
    }
    const tagRVNTOCItem begin = MakeItem(m_dwOptionStart, APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN2_EVENT_MEETING_BEGIN);
    const tagRVNTOCItem end = MakeItem(m_dwOptionEnd, APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN2_EVENT_MEETING_END);
    CopytoNew(&begin, empty);
    CopytoNew(&end, empty);
    return 1;
}

bool CRVNEventRender::GetRenderToc(TRVDataStream& ds)
{
    if (!m_pTocInfo || m_bLost)
        return false;
    for (const auto& entry : m_mapNewEvent) {
        if (!entry.second)
            return false;
        bool bNoMemory = false;
        try {
            tagRVNTOCItem head = entry.second->head;
            TRVString text = entry.second->text;
            m_pTocInfo->AddTOCItem(head, text, &bNoMemory);
        } catch (const std::bad_alloc&) {
            bNoMemory = true;
        }
        if (bNoMemory)
            return false;
    }
    return m_pTocInfo->SerializeTo(ds);
}

void CRVNEventRender::ClearOrgEventVect()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_mapOrgEvent.clear();
}

void CRVNEventRender::ClearNewEventVect()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_mapNewEvent.clear();
}

void CRVNEventRender::Reset()
{
    ClearOrgEventVect();
    ClearNewEventVect();
    // The table is emptied but kept, so Initialize need not run again; the pause manager has to be
    // set again.
    if (m_pTocInfo)
        m_pTocInfo->Cleanup();
    m_pPauseMgr = nullptr;
    m_dwOptionStart = m_dwOptionEnd = 0;
    m_bPauseInfoEnd = false;
    m_bLost = false;
}
