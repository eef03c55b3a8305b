// Replaying recorded records against the play clock.
#include "docshare/playback/PDRvnPlayer.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDRandomDraw.h"
#include "docshare/playback/PDPduDkx.h"
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/viewer/IRVNDocView.h"
#include "docshare/model/PDFrameSync.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// Replays recorded records in time order. Each timer tick first hands queued viewer PDUs to the
// record tree, then retries node commands whose object was absent, then walks the tree's time list
// for records between the last replayed time and the play clock. A record first goes through
// Synchronize, which brings its document, page or object up to date and decides whether the record
// must still be interpreted. Play only moves the clock, while Jump rebuilds the view and moves the
// last replayed time too. This counter is shared by all players in the process, so ticks never
// nest.
uint32_t CRVNAntiReenter::m_uEnterTimes = 0;

namespace {

constexpr uint8_t kTypeDocument = 2;
constexpr uint8_t kTypePage = 3;
constexpr uint8_t kTypeNodeCommand = 34;
constexpr uint8_t kTypeDkxForRvn = 80;
// A node command that only stands for its object's state.
constexpr uint32_t kStateOnly = 0xFFFFFFFE;

PFN_PDAfterTick g_pfnAfterTick = nullptr;
PFN_PDClockRebased g_pfnClockRebased = nullptr;

}  // namespace

void PDSetAfterTick(PFN_PDAfterTick pfn)
{
    g_pfnAfterTick = pfn;
}

void PDSetClockRebased(PFN_PDClockRebased pfn)
{
    g_pfnClockRebased = pfn;
}

CPduEntry::CPduEntry(const uint8_t* pData, uint32_t nLength, int16_t nPriority, uint32_t nSenderId)
    : m_nPriority(nPriority), m_nSenderId(nSenderId)
{
    if (!pData || !nLength)
        return;
    m_lpData = static_cast<uint8_t*>(PDAllocMem(nLength));
    if (!m_lpData)
        return;
    std::memcpy(m_lpData, pData, nLength);
    // Set only after the copy, so a nonzero length means there is a buffer. An entry whose
    // allocation failed keeps length 0 and does nothing when run.
    m_nLength = nLength;
}

CPduEntry::~CPduEntry()
{
    PDFreeMem(m_lpData);
}

void CPduEntry::operator()(CPDRvnPlayer& player)
{
    if (m_lpData && m_nLength)
        player.OnDataIndication(m_lpData, m_nLength, m_nPriority, m_nSenderId);
}

CPDRvnPlayer::CPDRvnPlayer(CPDRvnApp& app, IRVNClock* pClock) : m_oTimer(*this, pClock), m_oApp(app) {}

CPDRvnPlayer::~CPDRvnPlayer()
{
    // The queue and the pending list are destroyed before the timer member, so ticks must end
    // here, while those members still exist.
    m_oTimer.Stop();
}

void CPDRvnPlayer::ResetClock()
{
    m_bPause = 0;
    m_nStatus = PD_PLAYER_IDLE;
    m_nPlayTime = 0;
    // Below every record time, so a record at time 0 still counts as not yet replayed.
    m_nLastPlayTime = -1;
    m_nOnceTime = 20;
    m_bJumped = false;
    PDSetPlayTime(0);
}

void CPDRvnPlayer::ShowInformation()
{
    if (m_pDocView)
        m_pDocView->RVN_SwitchDocument(PD_INFO_DOC_ID, 0);
    m_oApp.OnNotifyInfo(1);
}

uint8_t CPDRvnPlayer::Initialize(IRVNDocView& view)
{
    ResetClock();
    m_pDocView = &view;
    m_oPduMgr.Initialize(view);
    m_oTimer.Start(20, RVN_CLOCK_ORDER_MODULE);
    return 1;
}

// The view stays bound and the queued PDUs and pending commands are kept, so later ticks still
// work through them.
uint8_t CPDRvnPlayer::Unitialize()
{
    ResetClock();
    if (m_pDocView)
        m_oPduMgr.Unitialize(*m_pDocView);
    return 1;
}

uint8_t CPDRvnPlayer::HandlePlayCmd(uint32_t nCommand, uint32_t)
{
    // Taken as the new state without a check. The pause flag is left alone, so after a pause a
    // playing command alone does not restart the scan, which needs both.
    m_nStatus = nCommand;
    return 1;
}

uint8_t CPDRvnPlayer::Play(uint32_t t)
{
    // Measured with the clock value from before this call, and in 64 bits so the difference cannot
    // overflow. With a clock of 5000 and records replayed to 1500 the lag is 3500, so ticks cover
    // 40 ms; at a lag of 3000 or less they cover 20.
    const int64_t nAhead = int64_t(int32_t(m_nPlayTime)) - m_nLastPlayTime;
    m_nOnceTime = nAhead > 3000 ? 40 : 20;
    m_nPlayTime = t;
    PDSetPlayTime(t);
    if (m_bJumped) {
        m_bJumped = false;
        // Only the first time after a seek is compared. After a seek to 60000 at tick 1000, a time
        // of 60020 at tick 1020 agrees; the same time at tick 1010 does not, because 60010 was
        // expected, and the hook runs.
        if (t != m_nJumpTime + (PDGetTickCount() - m_nJumpTick) && g_pfnClockRebased)
            g_pfnClockRebased();
    }
    return 1;
}

uint8_t CPDRvnPlayer::Pause(uint32_t t)
{
    PauseEx(t);
    // The documents' embedded media stop too.
    if (m_pDocView)
        m_oPduMgr.Pause(t, *m_pDocView);
    return 1;
}

uint8_t CPDRvnPlayer::PauseEx(uint32_t)
{
    m_nStatus = PD_PLAYER_PAUSED;
    m_bPause = 1;
    return 1;
}

uint8_t CPDRvnPlayer::Resume(uint32_t t)
{
    ResumeEx(t);
    return ResumeEx1(t);
}

uint8_t CPDRvnPlayer::ResumeEx(uint32_t)
{
    m_bPause = 0;
    m_nStatus = PD_PLAYER_PLAYING;
    return 1;
}

uint8_t CPDRvnPlayer::ResumeEx1(uint32_t t)
{
    if (m_pDocView)
        m_oPduMgr.Resume(t, *m_pDocView);
    return 1;
}

// Play state and pause flag are untouched, so a paused player stays paused at the new time.
uint8_t CPDRvnPlayer::Jump(uint32_t t)
{
    if (!m_pDocView)
        return 0;
    m_nPlayTime = t;
    PDSetPlayTime(t);
    // Commands waiting for their object belong to the time left: the jump
    // rebuilds the pages' state at t, and they would replay over it.
    m_oPduIntpVector.clear();
    m_bJumped = true;
    m_nJumpTime = t;
    m_nJumpTick = PDGetTickCount();
    return JumpView(t);
}

uint8_t CPDRvnPlayer::JumpView(uint32_t t)
{
    PDSetReplayTime(t);
    // Records at t itself now count as replayed; the next tick starts with those after t.
    m_nLastPlayTime = int32_t(t);
    // When the seek comes from a record inside OnTimer's loop, this value tells the loop to end.
    m_oLastIter = kScanEnd;
    const uint32_t nKey = m_oPduMgr.FindKeyDoc(t);
    if (!PDIsSharedDoc(nKey)) {
        ShowInformation();
        return 0;
    }
    if (CPDPduDoc* pDoc = m_oPduMgr.FindDoc(nKey)) {
        m_oApp.OnNotifyInfo(0);
        pDoc->Jump(t, *m_pDocView);
    } else {
        ShowInformation();
    }
    RestorePageDegree(t);
    return 1;
}

uint32_t CPDRvnPlayer::RestorePageDegree(uint32_t t)
{
    if (!m_pDocView)
        return 0;
    std::vector<std::pair<uint32_t, uint32_t>> restored;
    for (const auto& p : m_oPduMgr.GetPdus()) {
        // Rotations before t belong to the state at t and stay.
        if (p->GetType() != kTypePage || p->GetEventType() != PD_EVENT_PAGE_ROTATION || p->GetTime() < t)
            continue;
        const std::pair<uint32_t, uint32_t> key(p->GetDocID(), p->GetPageID());
        if (std::find(restored.begin(), restored.end(), key) != restored.end())
            continue;
        // The time list gives the earliest rotation first, and only that one knows the rotation
        // the page had at t. For turns at 5000 and 9000 and a seek to 4000, the record at 5000 is
        // used and the one at 9000 skipped, since its earlier value is already the result of the
        // first turn.
        restored.push_back(key);
        CPDMemArchive in, out;
        if (!p->GetPduData(in) || !p->GetPduSize())
            continue;
        // The same rotation record is generated again with the previous rotation in place of the
        // new one, then interpreted like a recorded one.
        uint32_t nBefore = p->GetExParam1();
        m_pDocView->RVN_GenPDU(out, in.GetBuffer(), p->GetPduSize(), &nBefore, 3);
        const uint32_t n = out.GetArchiveSize();
        auto* pBlock = n ? static_cast<uint8_t*>(PDAllocMem(n)) : nullptr;
        if (!pBlock)
            continue;
        std::memcpy(pBlock, out.GetBuffer(), n);
        CPDPageRotationPduIntp turn;
        turn.SetPduData(pBlock, n);
        CPDPduTarget target(*m_pDocView);
        turn.Interpret(&target);
    }
    return 0;
}

uint8_t CPDRvnPlayer::Stop(uint32_t)
{
    m_nStatus = PD_PLAYER_STOPPED;
    if (!m_pDocView)
        return 0;
    // Time 0 takes in every rotation record, so each page returns to its rotation before the first
    // turn. This needs the tree's records, so it precedes the reset.
    RestorePageDegree(0);
    // Idle again, as after Initialize.
    Unitialize();
    ShowInformation();
    return 1;
}

uint8_t CPDRvnPlayer::Clear()
{
    m_oPduMgr.ClearAll();
    // The pending list points at interpreters the tree owns, so it must be emptied together with
    // the tree.
    m_oPduIntpVector.clear();
    if (m_pDocView)
        m_pDocView->RVN_ClearAllDocuments();
    m_oApp.OnNotifyInfo(1);
    ResetClock();
    return 1;
}

bool CPDRvnPlayer::OnReceivePdu(const uint8_t* pData, uint32_t nLength, int16_t nPriority, uint32_t nSender)
{
    std::unique_ptr<CPduEntry> pEntry(new (std::nothrow) CPduEntry(pData, nLength, nPriority, nSender));
    if (!pEntry)
        return false;
    // An entry without data is queued as well and counts as accepted; it is dropped at the next
    // tick.
    m_oPduQueue.push_back(std::move(pEntry));
    return true;
}

uint8_t CPDRvnPlayer::OnDataIndication(const uint8_t* pData, uint32_t nLength, int16_t nPriority, uint32_t nSender)
{
    if (!m_pDocView)
        return 0;
    return m_oPduMgr.OnDataIndication(pData, nLength, nPriority, nSender) ? 1 : 0;
}

uint8_t CPDRvnPlayer::Block(uint32_t nDoc, uint32_t nPage, uint32_t nObject)
{
    return m_oApp.Block(nDoc, nPage, nObject);
}

void CPDRvnPlayer::UnBlock()
{
    m_oApp.UnBlock();
}

uint8_t CPDRvnPlayer::Synchronize(uint32_t nTime, uint32_t nDocID, IRVNDocView& view, uint8_t bSwitchDoc,
                                  uint8_t bSwitchPage)
{
    CPDPduDoc* pDoc = m_oPduMgr.FindDoc(nDocID);
    return pDoc ? pDoc->Synchronize(nTime, view, bSwitchDoc, bSwitchPage) : 0;
}

// Most cases return 1, because the tree's document or page has done the work and the record must
// not be interpreted again. Only a new or rotated page passes on its own answer.
uint8_t CPDRvnPlayer::SynchronizeDocRecord(CPDPduIntp& intp, IRVNDocView& view)
{
    const uint32_t nDoc = intp.GetDocID(), t = intp.GetTime();
    CPDPduDoc* pDoc = m_oPduMgr.FindDoc(nDoc);
    switch (intp.GetEventType()) {
    case PD_EVENT_DOC_NEW:
        if (pDoc)
            pDoc->Synchronize(t, view, 0, 0);
        return 1;
    case PD_EVENT_DOC_SWITCH:
        if (pDoc)
            pDoc->Synchronize(t, view, 1, 1);
        // A switch to no document at all leaves the meeting information as it is.
        if (PDIsSharedDoc(nDoc))
            m_oApp.OnNotifyInfo(0);
        else if (nDoc != PD_NO_ID)
            m_oApp.OnNotifyInfo(1);
        return 1;
    case PD_EVENT_DOC_DEL:
        // The deletion is interpreted here, and only while the view still has the document and the
        // record is dirty, so a repeated delete does nothing.
        if (view.RVN_IsDocExist(nDoc) && intp.GetDirty()) {
            CPDPduTarget target(view);
            intp.Interpret(&target);
            if (pDoc)
                pDoc->Unitialize(view);
            // The meeting information shows again only over the information
            // or quick-start document; with no document left it stays hidden.
            const uint32_t nActive = uint32_t(view.RVN_GetActiveDocID());
            m_oApp.OnNotifyInfo(nActive == PD_INFO_DOC_ID || nActive == PD_QUICKSTART_DOC_ID ? 1 : 0);
        }
        return 1;
    case PD_EVENT_PAGE_NEW:
    case PD_EVENT_PAGE_ROTATION: {
        CPDPduPage* pPage = pDoc ? pDoc->FindPage(intp.GetPageID()) : nullptr;
        return pPage ? pPage->Synchronize(t, view, 0) : 1;
    }
    case PD_EVENT_PAGE_DEL:
    case PD_EVENT_PAGE_SWITCH:
        if (CPDPduPage* pPage = pDoc ? pDoc->FindPage(intp.GetPageID()) : nullptr)
            pPage->Synchronize(t, view, 1);
        return 1;
    default: return 1;
    }
}

uint8_t CPDRvnPlayer::SynchronizeObjectRecord(CPDPduIntp& intp, IRVNDocView& view)
{
    const bool bCommand = intp.GetType() == kTypeNodeCommand && intp.GetEventType() == PD_EVENT_DK_COMMAND;
    if (bCommand && intp.GetExParam2() == kStateOnly)
        return 1;
    if (CPDPduDkxObj* pNode = m_oPduMgr.GetNodeByPath(intp.GetDocID(), intp.GetPageID(), intp.GetObjectID())) {
        // A command for an object the view does not have yet replays now
        // and again once the object is there.
        if (bCommand && !view.RVN_IsDKXObjectExist(intp.GetDocID(), int32_t(intp.GetPageID()), intp.GetObjectID())) {
            // The 0 below lets OnTimer interpret the record at once, while this entry brings it
            // back in RetryPendingObjects. The pointer is borrowed and is valid only as long as
            // the tree keeps the record.
            m_oPduIntpVector.push_back(&intp);
            return 0;
        }
        // A nonzero answer from the node means the record is still to be interpreted; otherwise
        // its dirty flag decides.
        if (pNode->Synchronize(intp.GetTime(), view, 1))
            return 0;
    }
    // A record already replayed is not replayed again.
    return intp.GetDirty() ? 0 : 1;
}

void CPDRvnPlayer::RetryPendingObjects(IRVNDocView& view)
{
    CPDPduTarget target(view);
    for (auto it = m_oPduIntpVector.begin(); it != m_oPduIntpVector.end();) {
        CPDPduIntp& intp = **it;
        if (!view.RVN_IsDKXObjectExist(intp.GetDocID(), int32_t(intp.GetPageID()), intp.GetObjectID())) {
            ++it;
            continue;
        }
        // If the tree no longer has the node, the command is dropped without being replayed.
        if (CPDPduDkxObj* pNode = m_oPduMgr.GetNodeByPath(intp.GetDocID(), intp.GetPageID(), intp.GetObjectID())) {
            pNode->Synchronize(intp.GetTime(), view, 1);
            if (intp.GetExParam2() != kStateOnly)
                intp.Interpret(&target);
        }
        // Erasing returns the next position, so the remaining commands keep their order.
        it = m_oPduIntpVector.erase(it);
    }
}

uint8_t CPDRvnPlayer::Synchronize(CPDPduIntp* pIntp, IRVNDocView& view)
{
    if (!pIntp)
        return 1;
    CPDPduIntp& intp = *pIntp;
    const uint8_t nType = intp.GetType();
    if (nType == kTypeDocument || nType == kTypePage)
        return SynchronizeDocRecord(intp, view);
    if (nType == kTypeDkxForRvn || nType == kTypeNodeCommand)
        return SynchronizeObjectRecord(intp, view);
    const uint32_t nDoc = intp.GetDocID(), nPage = intp.GetPageID();
    CPDPduDoc* pDoc = m_oPduMgr.FindDoc(nDoc);
    // A record of another type may come before its document is in the view. The document is then
    // brought to its creation time, without switching to it or its page.
    if (nDoc != PD_NO_ID && !view.RVN_IsDocExist(nDoc) && pDoc)
        pDoc->Synchronize(pDoc->GetCreateTime(), view, 0, 0);
    if (nPage == PD_NO_ID)
        return 0;
    if (nDoc == PD_NO_ID) {
        // The view follows the record's time; the clock stays.
        const int32_t nLast = m_nLastPlayTime;
        JumpView(intp.GetTime());
        // JumpView moved the last replayed time. OnTimer still compares the coming records with
        // it, so the old value is put back.
        m_nLastPlayTime = nLast;
        return 0;
    }
    if (view.RVN_IsPageExist(nDoc, int32_t(nPage)))
        return 0;
    // The missing page is made as it was at its creation, and the record itself is then
    // interpreted on it.
    if (CPDPduPage* pPage = pDoc ? pDoc->FindPage(nPage) : nullptr)
        pPage->Synchronize(pPage->GetCreateTime(), view, 0);
    return 0;
}

void CPDRvnPlayer::OnTimer()
{
    // Interpreting a record may let another tick in. That tick backs out and loses nothing, as the
    // next one resumes from the last replayed time.
    if (++CRVNAntiReenter::m_uEnterTimes > 1) {
        --CRVNAntiReenter::m_uEnterTimes;
        return;
    }
    // What the viewer sent, and the node commands whose object may have
    // come, whether playing or not.
    while (!m_oPduQueue.empty()) {
        // Taken off the queue before it runs, so a PDU queued meanwhile joins a consistent queue
        // and is handled in this same loop.
        std::unique_ptr<CPduEntry> pEntry = std::move(m_oPduQueue.front());
        m_oPduQueue.pop_front();
        (*pEntry)(*this);
    }
    if (m_pDocView)
        RetryPendingObjects(*m_pDocView);
    if (!m_bPause && m_pDocView && m_nStatus == PD_PLAYER_PLAYING) {
        IRVNDocView& view = *m_pDocView;
        CPDPduTarget target(view);
        const auto& pdus = m_oPduMgr.GetPdus();
        // Kept apart from the member during the scan: several records may share one time, and
        // updating the member at once would make the second look already replayed.
        int32_t nLast = m_nLastPlayTime;
        bool bWindow = false;
        uint32_t nWindowStart = 0;
        // The pause flag is read before each record, so a pause raised by one record holds back
        // the next.
        for (m_oLastIter = 0; m_oLastIter < pdus.size() && !m_bPause; ++m_oLastIter) {
            CPDPduIntp* p = pdus[m_oLastIter].get();
            const uint32_t t = p->GetTime();
            // Already replayed. Once such a record also lies beyond the clock, as after the clock
            // moved back, the scan can end.
            if (int32_t(t) <= m_nLastPlayTime) {
                if (m_nPlayTime < t)
                    break;
                continue;
            }
            if (t > m_nPlayTime)
                continue;
            // The span starts at the first due record, not at the last replayed time, so a long
            // silence costs no empty ticks.
            if (!bWindow) {
                bWindow = true;
                nWindowStart = t;
            }
            // With a span of 20 and due records at 110, 125 and 130, the first two replay now. The
            // third is exactly 20 after the start and waits for the next tick, which opens a new
            // span at 130.
            if (t - nWindowStart >= m_nOnceTime)
                break;
            // What the record shows draws its random choices by its time.
            PDSetReplayTime(t);
            if (!Synchronize(p, view))
                p->Interpret(&target);
            nLast = int32_t(t);
            // A seek during the record ends the scan.
            if (m_oLastIter == kScanEnd)
                break;
        }
        // Moves only as far as the last record handled, not to the clock, so records left over by
        // the span stay due.
        m_nLastPlayTime = nLast;
    }
    if (g_pfnAfterTick)
        g_pfnAfterTick();
    --CRVNAntiReenter::m_uEnterTimes;
}
