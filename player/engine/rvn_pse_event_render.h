// The engine's table of contents: collects the recorded tag events while the
// data are parsed, adds session and recording events once the session
// activity is known, places every event on the play time line (record time
// less the recorded pauses, clipped to the played part) and writes the
// table as init blob 5001.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/trvbase/TRVStream.h"
#include "platform/trvbase/TRVString.h"
#include "player/framework/rvn_toc_info.h"

class CRVNPauseMgr;

// A table-of-contents head with its text.
struct tagRVNTOCItemEx {
    tagRVNTOCItem head{};
    TRVString text;
};

class CRVNEventRender {
public:
    CRVNEventRender() = default;
    CRVNEventRender(const CRVNEventRender&) = delete;
    CRVNEventRender& operator=(const CRVNEventRender&) = delete;
    ~CRVNEventRender();

    // Makes the table; false when it cannot.
    bool Initialize();
    void SetPauseMgr(CRVNPauseMgr* pPauseMgr) { m_pPauseMgr = pPauseMgr; }
    void SetPauseInfoEnd() { m_bPauseInfoEnd = true; }
    void SetHybridFlag();
    void SetTOCBaseTime(uint32_t dwTime);
    // Stores the played part (record times) and renders the tag events.
    void SetOption(uint32_t dwStart, uint32_t dwEnd);

    // A recorded event that passes the show rule, under its record time.
    bool AddTagItem(const tagRVNTOCItem* pItem, const TRVString& text);
    // Into the contents at the event's play time (key and event time).
    bool CopytoNew(const tagRVNTOCItem* pItem, const TRVString& text);
    // Into the contents under the event's record time.
    bool AddTOCItemNew(const tagRVNTOCItem* pItem, const TRVString& text);

    uint32_t BaseToPlaytime(uint32_t dwRecordTime);
    bool NeedShow(const tagRVNTOCItem& item, int bDefaultView) const;

    void RenderTagEvent();
    void CopyEventMap();
    // Of the contents' items of the session type under the key, keeps the
    // last one (none with bRemoveAll).
    void ClearTagEvent(uint32_t dwKey, uint32_t dwSessionType, int bRemoveAll);
    // Start and end events of a session's intervals (pairs of times).
    int RenderSession(uint32_t dwSessionType, const std::vector<int32_t>* pTimes);
    // Recording start, pauses and end.
    int RenderConfEvent();
    void SetEventEnd() {}
    // Fills the table from the contents and writes it; false without one,
    // and false once an event could not be stored for want of memory (the
    // contents would be sent without it) until Reset.
    bool GetRenderToc(TRVDataStream& ds);

    // Forgets the recording: events, table, pause manager and range.
    void Reset();
    void ClearOrgEventVect();
    void ClearNewEventVect();

    // What was collected and what goes into the contents, for tests.
    const std::multimap<uint32_t, std::unique_ptr<tagRVNTOCItemEx>>& OrgEvents() const { return m_mapOrgEvent; }
    const std::multimap<uint32_t, std::unique_ptr<tagRVNTOCItemEx>>& NewEvents() const { return m_mapNewEvent; }

private:
    typedef std::multimap<uint32_t, std::unique_ptr<tagRVNTOCItemEx>> EventMap;
    bool Insert(EventMap& map, uint32_t dwKey, const tagRVNTOCItem& item, const TRVString& text);
    uint32_t PlayPauseTotal();

    EventMap m_mapOrgEvent;
    EventMap m_mapNewEvent;
    std::recursive_mutex m_Lock;
    std::unique_ptr<CRVNTocInfo> m_pTocInfo;
    CRVNPauseMgr* m_pPauseMgr = nullptr;
    uint32_t m_dwOptionStart = 0;
    uint32_t m_dwOptionEnd = 0;
    bool m_bPauseInfoEnd = false;
    bool m_bLost = false;
};
