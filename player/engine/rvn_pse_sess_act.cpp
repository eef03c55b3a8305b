/*
 * Turns the creation, closing and data times of sessions into one list of begin and end times per
 * session type and hands the lists on. AddTmpSADataInfo collects the provisional lists, and
 * CalSessionbeginTime derives final intervals from them, each starting at the data found in it.
 * PrepareSAInfo then closes open provisional intervals, drops types that are not to be shown, has
 * CheckSADataInfoMap settle the rest and sends the final map as activity table and table of
 * contents. initialize() must have fetched the event renderer by then, or the table of contents
 * fails. PackSAInfoDataPDU reads the same final map.
 */
#include "player/engine/rvn_pse_sess_act.h"

#include <new>

#include "common/RvnSessionType.h"
#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_data_parser.h"
#include "player/engine/rvn_pse_event_render.h"
#include "player/engine/rvn_pse_log.h"
#include "player/framework/rvn_sess_act.h"

namespace {

// These types share three rules: PrepareSAInfo calls ParseSessionbeginTime for them, data before
// the play start do not begin an interval, and a final interval still open is closed at the record
// end.
bool IsPanelSession(uint32_t t)
{
    return t == APPSVR_PROTOCOLTYPE_CHAT || t == APPSVR_PROTOCOLTYPE_QA || t == APPSVR_PROTOCOLTYPE_POLLING ||
           t == APPSVR_PROTOCOLTYPE_FILETRANSFER || t == APPSVR_PROTOCOLTYPE_NOTES;
}

size_t Intervals(const CPSESessActMgr::TimeList& v)
{
    // Rounding up counts an open interval too: three times are two intervals, the second without
    // an end.
    return (v.size() + 1) / 2;
}

// Room for n more times, so that appending them throws nothing; false when
// memory runs out (the list is left as it was).
bool Room(CPSESessActMgr::TimeList& v, size_t n)
{
    // A push_back within reserved capacity does not reallocate, so callers reserve first and can
    // then append both ends of an interval without stopping halfway.
    try {
        v.reserve(v.size() + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The entry of a type, made empty where there is none; null when memory
// runs out.
std::unique_ptr<CPSESessActMgr::TimeList>* Slot(CPSESessActMgr::TimeMap& m, uint32_t dwType)
{
    try {
        return &m[dwType];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A time list as the 32-bit little-endian words the blob and the records
// carry; false when memory runs out.
bool Words(const CPSESessActMgr::TimeList& v, std::vector<uint8_t>& bytes)
{
    try {
        // Reserving the full size up front keeps the push_backs below from throwing, provided the
        // caller passes an empty vector. The list {1000, 4999} becomes E8 03 00 00 87 13 00 00.
        bytes.reserve(v.size() * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t t : v)
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(uint32_t(t) >> (8 * k)));
    return true;
}

// The written bytes of a stream, or none.
bool SendStream(CRVNPSEApp* pApp, uint32_t dwCode, TRVMemoryOutputStream& out)
{
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    if (!b || !b->GetBufferSize())
        return false;
    // The pointer leads into the stream's own buffer, so the stream has to outlive this call. True
    // means only that the bytes were handed over; an empty stream sends nothing.
    pApp->SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, dwCode, uint32_t(b->GetBufferSize()), b->GetBufferStart());
    return true;
}

}  // namespace

void CPSESessActMgr::initialize(uint32_t)
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    m_pEventRender = pApp ? pApp->GetEventRender() : nullptr;
}

// Keeps the list alternating between begin and end. Creations at 1000 and 5000 with no close
// between them give {1000, 4999, 5000}, the last interval open. A close for a type never created
// is ignored. For polling the close is ignored as well as later creations, so its single interval
// stays open until PrepareSAInfo ends it at the record end.
void CPSESessActMgr::AddTmpSADataInfo(uint32_t dwType, uint32_t dwTime, int bStart)
{
    TimeList* pList = nullptr;
    auto it = m_mapTmpSAInfo.find(dwType);
    if (it != m_mapTmpSAInfo.end()) {
        // A polling session keeps its first creation only.
        if (dwType == APPSVR_PROTOCOLTYPE_POLLING)
            return;
        pList = it->second.get();
    } else {
        if (!bStart)
            return;
        std::unique_ptr<TimeList> list(new (std::nothrow) TimeList);
        // Room for the first time is reserved before the map gets its entry, so the reservation
        // further down cannot fail for a new list and leave an empty one behind.
        if (!list || !Room(*list, 1))
            return;
        std::unique_ptr<TimeList>* slot = Slot(m_mapTmpSAInfo, dwType);
        if (!slot)
            return;
        pList = list.get();
        *slot = std::move(list);
    }
    // A creation while an interval is open closes it 1 ms before.
    const bool bClose = bStart && pList->size() % 2 == 1;
    if (!Room(*pList, bClose ? 2 : 1))
        return;
    if (bClose)
        pList->push_back(int32_t(dwTime - 1));
    pList->push_back(int32_t(dwTime));
}

// Interval k of the final list belongs to interval k of the provisional one, so the search starts
// at the first interval without a final partner. An interval that ended before the data is removed
// from the provisional list to keep the two in step. With {100, 200, 300, 400}, an empty final
// list and data at 350, the final list becomes {350, 400} and the provisional one {300, 400}.
void CPSESessActMgr::CalSessionbeginTime(uint32_t dwType, uint32_t dwTime)
{
    auto tIt = m_mapTmpSAInfo.find(dwType);
    if (tIt == m_mapTmpSAInfo.end() || !tIt->second)
        return;
    TimeList& T = *tIt->second;
    std::unique_ptr<TimeList>* slot = Slot(m_mapSAInfo, dwType);
    if (!slot)
        return;
    if (!*slot) {
        slot->reset(new (std::nothrow) TimeList);
        if (!*slot) {
            // A null list must not stay in the map: it would make the map look filled and reach
            // RenderSession as a null pointer.
            m_mapSAInfo.erase(dwType);
            return;
        }
    }
    TimeList& F = **slot;
    const size_t nT = Intervals(T), nF = Intervals(F);
    // Every known interval already has its begin, so later data of the same interval change
    // nothing.
    if (nT <= nF)
        return;
    // At most one interval is appended; without room for it the time is
    // left for a later one.
    if (!Room(F, 2)) {
        if (F.empty())
            m_mapSAInfo.erase(dwType);
        return;
    }
    const int32_t t = int32_t(dwTime);
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    const uint32_t dwPlayStart = pApp ? pApp->GetPlayStartTime() : 0;
    bool bPassed = false;
    size_t nPassed = 0;
    for (size_t i = nF; i < nT; ++i) {
        // Times are stored signed but compared unsigned, here and below, so one above 0x7FFFFFFF
        // still counts as late rather than negative.
        const uint32_t b = uint32_t(T[2 * i]);
        const bool bHasEnd = 2 * i + 1 < T.size();
        const uint32_t e = bHasEnd ? uint32_t(T[2 * i + 1]) : 0;
        // Data no later than the interval's begin do not show where its own data start, so the
        // other types append nothing and wait for a later item.
        if (b >= dwTime) {
            // Audio and video are active from their creation.
            if (dwType == APPSVR_PROTOCOLTYPE_AUDIO || dwType == APPSVR_PROTOCOLTYPE_VIDEO) {
                F.push_back(int32_t(b));
                if (bHasEnd && e > dwTime)
                    F.push_back(int32_t(e));
            }
            break;
        }
        if (!bHasEnd) {
            F.push_back(t);
            break;
        }
        if (dwTime < e) {
            // Nothing is appended for a panel whose data lie before the play start, so the
            // interval stays unmatched and a later item can still begin it. With a play start of
            // 500 and {100, 900}, data at 300 are passed over and data at 600 give {600, 900}.
            if (!(IsPanelSession(dwType) && dwTime < dwPlayStart)) {
                F.push_back(t);
                F.push_back(int32_t(e));
            }
            break;
        }
        // No data in this interval.
        bPassed = true;
        nPassed = i;
        // No further interval can take the data, so the last one is cut off and nothing is
        // appended.
        if (i + 1 == nT) {
            T.erase(T.begin() + 2 * i, T.end());
            return;
        }
    }
    if (bPassed) {
        auto first = T.begin() + 2 * nPassed;
        T.erase(first, first + 2);
    }
}

// Settles one type after all data times are in. Without a final list, the four types named below
// take their provisional list over unchanged, apart from telephony begins moved by the pause
// manager; other types stay out of the final map. With a final list, only an open last interval of
// a panel, audio or video session is closed.
void CPSESessActMgr::CheckSADataInfoMap(uint32_t dwType)
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    if (!pApp)
        return;
    auto tIt = m_mapTmpSAInfo.find(dwType);
    if (tIt == m_mapTmpSAInfo.end() || !tIt->second)
        return;
    auto fIt = m_mapSAInfo.find(dwType);
    if (fIt == m_mapSAInfo.end() || !fIt->second) {
        if (dwType == APPSVR_PROTOCOLTYPE_TELEPHONY) {
            if (CRVNPauseMgr* pPause = pApp->GetPauseMgr()) {
                TimeList& T = *tIt->second;
                // Begins stand at even places, so a step of two leaves the ends untouched.
                for (size_t i = 0; i < T.size(); i += 2) {
                    const uint32_t dwOld = uint32_t(T[i]);
                    const uint32_t dwNew = pPause->ModifyTeleStartTime(dwOld);
                    if (dwNew != dwOld) {
                        RVNPseLog(2, "Need mdofiy tele start time which in pause duration, from %d to %d",
                                  int32_t(dwOld), int32_t(dwNew));
                        T[i] = int32_t(dwNew);
                    }
                }
            }
        }
        if (dwType == APPSVR_PROTOCOLTYPE_APPSHARE || dwType == APPSVR_PROTOCOLTYPE_TELEPHONY ||
            dwType == APPSVR_PROTOCOLTYPE_DOCSHARE || dwType == APPSVR_PROTOCOLTYPE_SECOND_VIDEO) {
            std::unique_ptr<TimeList>* slot = Slot(m_mapSAInfo, dwType);
            if (!slot)
                return;
            *slot = std::move(tIt->second);
            m_mapTmpSAInfo.erase(tIt);
        }
        return;
    }
    if (IsPanelSession(dwType) || dwType == APPSVR_PROTOCOLTYPE_AUDIO || dwType == APPSVR_PROTOCOLTYPE_VIDEO) {
        TimeList& F = *fIt->second;
        if (F.size() % 2 == 1 && Room(F, 1))
            F.push_back(int32_t(pApp->GetRecordEndTime()));
    }
}

// False means a missing manager or no memory. A failed send is only logged and still gives true,
// so callers have to look at Final() to learn whether any session is left.
bool CPSESessActMgr::PrepareSAInfo()
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    CPSEOptionMgr* pOption = pApp ? pApp->GetOptionMgr() : nullptr;
    if (!pOption)
        return false;
    std::vector<uint32_t> kept;
    try {
        kept.reserve(m_mapTmpSAInfo.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (auto& entry : m_mapTmpSAInfo) {
        const uint32_t dwType = entry.first;
        // An odd count is an interval never closed; it runs to the record end. This comes before
        // the lists are moved to the final map, so moved ones are complete.
        if (entry.second && entry.second->size() % 2 == 1) {
            if (!Room(*entry.second, 1))
                return false;
            entry.second->push_back(int32_t(pApp->GetRecordEndTime()));
        }
        if (m_pParser->IsEmptySession(dwType)) {
            RVNPseLog(2, "Warning! Empty session, id = %d", int32_t(dwType));
            // CalSessionbeginTime may already have made a final entry for a type rejected here and
            // below, so skipping the type is not enough.
            m_mapSAInfo.erase(dwType);
            continue;
        }
        // Shared documents whose own index is missing or cut away show no
        // page (the provider has told why): no module is loaded for them,
        // and a conversion of their time has nothing to draw.
        if (dwType == APPSVR_PROTOCOLTYPE_DOCSHARE && !m_pParser->HasDocumentIndex()) {
            RVNPseLog(2, "Warning! Shared documents without their index, id = %d", int32_t(dwType));
            m_mapSAInfo.erase(dwType);
            continue;
        }
        if (!pOption->IsSessionNeedShow(dwType)) {
            m_mapSAInfo.erase(dwType);
            continue;
        }
        // A hybrid meeting's telephone audio stands for its VoIP audio.
        if (dwType == APPSVR_PROTOCOLTYPE_AUDIO && m_bHybrid &&
            !m_pParser->IsEmptySession(APPSVR_PROTOCOLTYPE_TELEPHONY)) {
            m_mapSAInfo.erase(dwType);
            continue;
        }
        if (IsPanelSession(dwType))
            m_pParser->ParseSessionbeginTime(dwType);
        kept.push_back(dwType);
    }
    // CheckSADataInfoMap erases provisional entries it has moved, which would invalidate the
    // iterator of the loop above; hence the separate pass over the kept types.
    for (uint32_t dwType : kept)
        CheckSADataInfoMap(dwType);
    if (m_mapSAInfo.empty())
        RVNPseLog(3, "Error! No SA info!");
    if (!PackSAdataToPFW())
        RVNPseLog(3, "Error! Pack SA info error!");
    if (!PackTOCdataToPFW())
        RVNPseLog(3, "Error! Pack TOC info error!");
    return true;
}

bool CPSESessActMgr::PackSAdataToPFW()
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    if (!pApp)
        return false;
    CRVNSessAct table;
    table.SetMeetTime(m_pParser->GetRVNTokenTime(), pApp->GetRecordStartTime(), pApp->GetRecordEndTime());
    for (const auto& entry : m_mapSAInfo) {
        // CalSessionbeginTime makes the entry before it knows whether an interval takes the data,
        // so a list can be empty here.
        if (!entry.second || entry.second->empty())
            continue;
        // A session left out would reach the framework as never active.
        std::vector<uint8_t> payload;
        tagRVNSessActItem head{RVN_SA_ITEM_HEAD_SIZE, entry.first, 0};
        if (!Words(*entry.second, payload) ||
            !table.AddSessActItem(&head, uint32_t(payload.size()), payload.data()))
            return false;
    }
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    if (!table.SerializeTo(ds))
        return false;
    return SendStream(pApp, RVN_PFW_PSE_INIT_DATA_TYPE_SESSACT, out);
}

bool CPSESessActMgr::PackTOCdataToPFW()
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    if (!m_pEventRender || !pApp)
        return false;
    // The play range is set before the sessions are rendered, and the end is marked before the
    // result is read out.
    m_pEventRender->SetOption(pApp->GetPlayStartTime(), pApp->GetPlayEndTime());
    for (const auto& entry : m_mapSAInfo)
        m_pEventRender->RenderSession(entry.first, entry.second.get());
    m_pEventRender->RenderConfEvent();
    m_pEventRender->SetEventEnd();
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    if (!m_pEventRender->GetRenderToc(ds))
        return false;
    return SendStream(pApp, RVN_PFW_PSE_INIT_DATA_TYPE_TOC, out);
}

bool CPSESessActMgr::PackSAInfoDataPDU()
{
    if (!m_pParser)
        return false;
    // Each list goes out on its own: one that cannot be made or handed on
    // leaves the others to go, and the answer says that one did not.
    bool bAllSent = true;
    for (const auto& entry : m_mapSAInfo) {
        // The other session types reach the framework only through the two blobs.
        if ((entry.first != APPSVR_PROTOCOLTYPE_APPSHARE && entry.first != APPSVR_PROTOCOLTYPE_TELEPHONY) ||
            !entry.second || entry.second->empty())
            continue;
        std::vector<uint8_t> bytes;
        if (!Words(*entry.second, bytes) ||
            m_pParser->PackSAInfoDataPDU(bytes.data(), entry.first, uint32_t(bytes.size())) != 0)
            bAllSent = false;
    }
    return bAllSent;
}

// The event renderer and the hybrid flag stay as they were.
void CPSESessActMgr::ClearSADataInfo()
{
    m_mapSAInfo.clear();
    m_mapTmpSAInfo.clear();
}
