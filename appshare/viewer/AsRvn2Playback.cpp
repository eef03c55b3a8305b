// Recorded-sharing playback: engine PDUs in, data requests out.
#include "appshare/viewer/AsRvn2Playback.h"

#include "appshare/protocol/tshapi/TsWire.h"
#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_pdu.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace appshare {

namespace {

// Fixed part of an index record after its length word, without the TOC.
constexpr uint32_t kIndexFixedSize = 34;
// An index record's length word counts itself.
constexpr uint32_t kIndexLengthSize = 4;
// One entry is two 4-byte words, the session's start time and its end time.
constexpr uint32_t kSessWorkSize = 8;
constexpr uint32_t kCtlFullScreen = 9;

// Reads one engine PDU from its bytes; false when it does not read.
bool ReadPdu(CRVNPduObject& pdu, const uint8_t* pData, uint32_t dwLen)
{
    TRVMemoryInputStream in(pData, dwLen);
    TRVDataStream ds(in);
    return pdu.SerializeFrom(ds) != 0;
}

}  // namespace

// The two small classes here only relay calls to the playback object. With no playback object set,
// each call answers 0.
uint32_t CAsRvn2PSESink::NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                           uint32_t dwEndTime, RVNBOOL bOnlineDownload)
{
    return m_pAsRvn2Playback ? m_pAsRvn2Playback->NotifyRequestData(dwRequestId, dwSessionId, dwStartTime,
                                                                     dwEndTime, bOnlineDownload != 0)
                             : 0;
}

uint32_t CAsRvn2PSESink::OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                                          const uint8_t* pDataPDU)
{
    return m_pAsRvn2Playback ? m_pAsRvn2Playback->OnDataIndication(dwSessionId, nCtlCmd, nPduType, nLen, pDataPDU)
                             : 0;
}

RVNBOOL CAsRvn2PlayCtl::HandlePlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime)
{
    return m_pAsRvn2Playback ? m_pAsRvn2Playback->HandlePlayCmd(dwCmdID, dwPlayTime) : 0;
}

RVNBOOL CAsRvn2PlayCtl::HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t dwInfoSize,
                                      uint8_t* lpCtlInfo)
{
    return m_pAsRvn2Playback ? m_pAsRvn2Playback->HandleCtlInfo(dwCtlID, dwCtlParam, dwInfoSize, lpCtlInfo) : 0;
}

// The two interfaces handed out stay owned by this object, so callers must not use them after
// Cleanup or another Initialize. The out pointers are written only once both objects exist, so a
// failed call leaves them as they were.
bool CAsRvn2Playback::Initialize(uint32_t dwSessionId, IRVNCCPSECtl* pCCPSECtl, IRVNPlayCCSink* pPlayCCSink,
                                 IRVNCCPSESink** ppCCPSESink, IRVNPlayCCCtl** ppPlayCCCtl)
{
    if (!ppCCPSESink || !ppPlayCCCtl)
        return false;
    m_dwSessionId = dwSessionId;
    m_pCCPSECtl = pCCPSECtl;
    m_pPlayCCSink = pPlayCCSink;
    m_pCCPSESink.reset(new (std::nothrow) CAsRvn2PSESink);
    if (!m_pCCPSESink)
        return false;
    m_pPlayCCCtl.reset(new (std::nothrow) CAsRvn2PlayCtl);
    if (!m_pPlayCCCtl) {
        m_pCCPSESink.reset();
        return false;
    }
    *ppCCPSESink = m_pCCPSESink.get();
    *ppPlayCCCtl = m_pPlayCCCtl.get();
    m_pCCPSESink->SetAsRvn2Playback(this);
    m_pPlayCCCtl->SetAsRvn2Playback(this);
    return true;
}

// Ends the life of the pointers that Initialize handed out. Each session gets its own Cleanup
// before it is destroyed, and the shared cache map is emptied after the sessions that were given
// its address.
void CAsRvn2Playback::Cleanup()
{
    m_pCCPSESink.reset();
    m_pPlayCCCtl.reset();
    for (auto& session : m_vctSession)
        if (session)
            session->Cleanup();
    m_vctSession.clear();
    m_ASPPlaybackedCacheMap.RemoveAll();
}

// Play and stop both drop a pending skip; otherwise NotifyRequestData would go on treating later
// requests as part of it. Unknown commands are accepted too, so the result is 1 in every case.
RVNBOOL CAsRvn2Playback::HandlePlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime)
{
    switch (dwCmdID) {
    case RVN_PFW_CC_CMD_PLAY:
        m_bSkip = false;
        m_SkipTime = 0;
        OnPlay(dwPlayTime);
        break;
    case RVN_PFW_CC_CMD_STOP:
        m_bSkip = false;
        m_SkipTime = 0;
        break;
    case RVN_PFW_CC_CMD_SKIP:
        OnSkip(dwPlayTime);
        break;
    default:
        break;
    }
    return 1;
}

// Only records the target and drops what was drawn and cached before the jump. The data itself is
// chosen later, when NotifyRequestData passes the flag and the time to the sessions. The flag
// stays set until a play or stop command.
bool CAsRvn2Playback::OnSkip(uint32_t dwPlayTime)
{
    m_bSkip = true;
    m_SkipTime = dwPlayTime;
    ClearScreen();
    m_ASPPlaybackedCacheMap.RemoveAll();
    return true;
}

RVNBOOL CAsRvn2Playback::HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t, uint8_t*)
{
    if (dwCtlID == kCtlFullScreen && dwCtlParam == 1)
        OnSwitchFullScrn(false);
    return 1;
}

uint32_t CAsRvn2Playback::OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                                           const uint8_t* pDataPDU)
{
    if (dwSessionId != m_dwSessionId)
        return 1;
    // With a null pointer the length becomes 0, so the handlers' own tests for empty input cover
    // this case. HandleAsPDUBuffer must still be reached, as an end marker may come without data.
    if (!pDataPDU)
        nLen = 0;
    switch (nPduType) {
    case RVN_PSE_SEND_CC_INDEX_DATA:
        return HandleInitPDUBuffer(nLen, pDataPDU);
    case RVN_PSE_SEND_CC_USER_DATA:
        return HandleUserDataPDUBuffer(nLen, pDataPDU);
    case RVN_PSE_SEND_CC_RAW_DATA:
        return HandleAsPDUBuffer(nCtlCmd, pDataPDU, nLen, false);
    case RVN_PSE_SEND_CC_ASP_DATA:
        return HandleAsPDUBuffer(nCtlCmd, pDataPDU, nLen, true);
    case RVN_PSE_SEND_CC_SESSION_INFO_DATA:
        return HandleSessionActivity(nLen, pDataPDU);
    default:
        return 1;
    }
}

uint32_t CAsRvn2Playback::HandleInitPDUBuffer(uint32_t dwLen, const uint8_t* pData)
{
    if (dwLen == 0)
        return 0;
    CPSESendInitPDU pdu(RVN_PSE_PDU_VERSION_01);
    if (!ReadPdu(pdu, pData, dwLen) || !pdu.GetData())
        return 0;
    const uint8_t* p = pdu.GetData();
    uint32_t left = pdu.GetDataLen();
    // The length word counts itself, so a record must be longer than 4 bytes and fit in what is
    // left. This makes the loop advance on every pass and never read past the block. A record of
    // 38 passes on 34 bytes, the least ParseIndexData accepts.
    while (left >= kIndexLengthSize) {
        const uint32_t dwRecord = TSLoadDWORD(p);
        if (dwRecord <= kIndexLengthSize || dwRecord > left)
            break;
        ParseIndexData(p + kIndexLengthSize, dwRecord - kIndexLengthSize, pdu.GetFileId());
        p += dwRecord;
        left -= dwRecord;
    }
    // Checked after the loop because the version comes from one of the records. The flag limits
    // the notice to one, however many index blocks follow.
    if (m_dwRVN2ASVersion > kAsRvn2MaxVersion && !m_bVersionNotifyToPSE && m_pCCPSECtl) {
        m_bVersionNotifyToPSE = true;
        m_pCCPSECtl->NotifyDataError(m_dwSessionId, 1, 0);
    }
    return 0;
}

bool CAsRvn2Playback::ParseIndexData(const uint8_t* lpData, uint32_t dwDataLen, uint32_t dwFileID)
{
    if (!lpData || dwDataLen < kIndexFixedSize)
        return false;
    const uint32_t dwFileOffset = TSLoadDWORD(lpData);
    const uint32_t dwTimestamp = TSLoadDWORD(lpData + 6);
    const uint32_t dwEventType = TSLoadDWORD(lpData + 14);
    const uint32_t dwTOCSize = TSLoadDWORD(lpData + 18);
    // A record whose sizes do not fit it, or whose time lies in no session,
    // is damaged: what it points to is never asked for.
    if (dwDataLen - kIndexFixedSize < dwTOCSize)
        return NoteDamagedIndex(0);
    // The fixed 34 bytes are split around the TOC: 22 before it and three 4-byte words after it.
    // The session data follows those words.
    const uint8_t* p = lpData + 22 + dwTOCSize;
    const uint32_t wParam = TSLoadDWORD(p);
    const uint32_t lParam = TSLoadDWORD(p + 4);
    const uint32_t dwSessionSize = TSLoadDWORD(p + 8);
    // Cannot wrap, as the check above proved that the TOC fits. With 100 bytes and a TOC of 20, at
    // most 46 remain for the session data. Subtracting from the known length also avoids the
    // overflow that adding a huge stored size could cause.
    if (dwDataLen - dwTOCSize - kIndexFixedSize < dwSessionSize)
        return NoteDamagedIndex(dwTimestamp);
    const uint8_t* pSession = p + 12;

    // Records of every type need a session covering their time, so the session list must be filled
    // before the index is read.
    CAsRvn2Session* pSessionObj = GetSession(dwTimestamp);
    if (!pSessionObj)
        return NoteDamagedIndex(0);
    switch (dwEventType) {
    case EVENT_AS_KEYFRAME:
        return pSessionObj->ParseKeyFrameData(dwFileID, dwFileOffset, dwTimestamp, pSession, dwSessionSize);
    case EVENT_AS_ASPKEYFRAME:
        // Only the first such record switches the mode and sets the start time; later ones leave
        // both alone.
        if (!pSessionObj->IsASPMode()) {
            pSessionObj->SetASPMode(true);
            pSessionObj->SetASPStartTime(dwTimestamp);
        }
        return pSessionObj->ParseASPKeyFrameData(dwFileID, dwFileOffset, dwTimestamp, pSession, dwSessionSize,
                                                 wParam, lParam);
    case EVENT_AS_ASPDATAINDEX:
    case EVENT_AS_ASPCACHE:
        if (!pSessionObj->IsASPMode()) {
            pSessionObj->SetASPMode(true);
            pSessionObj->SetASPStartTime(dwTimestamp);
        }
        // Tested before this session takes the record itself. While its index is empty, the record
        // also goes to the session that ended last before it, with the final argument true.
        if (pSessionObj->GetIndexDataCount() == 0) {
            // The previous session's last real entry of the file gets a next.
            CAsRvn2Session* pPrevious = GetPreviousSession(dwTimestamp);
            if (pPrevious)
                pPrevious->ParseASPDataIndexData(dwEventType, dwFileID, dwFileOffset, dwTimestamp, pSession,
                                                 dwSessionSize, true);
        }
        return pSessionObj->ParseASPDataIndexData(dwEventType, dwFileID, dwFileOffset, dwTimestamp, pSession,
                                                  dwSessionSize, false);
    case EVENT_AS_VERSION:
        m_dwRVN2ASVersion = wParam;
        return true;
    default:
        return false;
    }
}

uint32_t CAsRvn2Playback::HandleUserDataPDUBuffer(uint32_t dwLen, const uint8_t* pData)
{
    if (dwLen == 0)
        return 0;
    CPSESendUserPDU pdu(RVN_PSE_PDU_VERSION_02);
    if (!ReadPdu(pdu, pData, dwLen))
        return 0;
    // A last session with end time 0 is still open and takes the recording's end. Until then
    // GetSession finds it for no time above 0, and its index records would be rejected as damaged.
    if (!m_vctSession.empty() && m_vctSession.back() && m_vctSession.back()->GetEndTime() == 0)
        m_vctSession.back()->SetEndTime(pdu.GetEndTime());
    // A play start that differs from the recorded start marks the file as edited, which
    // NotifyRequestData turns into the cache check it asks of the sessions.
    m_bEditedFile = pdu.GetPlayStartTime() != pdu.GetStartTime();
    m_dwRecordStart = pdu.GetStartTime();
    return 0;
}

// Unlike the index and user data handlers, this one reports empty or unreadable input, with 1; 0
// means the sessions were added.
uint32_t CAsRvn2Playback::HandleSessionActivity(uint32_t dwLen, const uint8_t* pData)
{
    if (dwLen == 0)
        return 1;
    CPSESendSAInfoPDU pdu(RVN_PSE_PDU_VERSION_02);
    if (!ReadPdu(pdu, pData, dwLen))
        return 1;
    return OnSetSessionTime(0, pdu.GetInfoSize(), pdu.GetSessionInfo()) ? 0 : 1;
}

bool CAsRvn2Playback::OnSetSessionTime(uint32_t, uint32_t dwSize, const uint8_t* pInfo)
{
    if (!pInfo || dwSize < kSessWorkSize)
        return false;
    // A tail shorter than one entry is ignored, so 20 bytes give two sessions. They are kept in
    // the order of arrival, and NotifyRequestData relies on that order being by start time.
    for (uint32_t i = 0; i + kSessWorkSize <= dwSize; i += kSessWorkSize)
        AddSession(TSLoadDWORD(pInfo + i), TSLoadDWORD(pInfo + i + 4));
    return true;
}

void CAsRvn2Playback::PlayReadyAfterSkip()
{
    if (!m_pCCPSECtl)
        return;
    // Playing is resumed before the engine is told that this side is ready.
    OnPlay(0);
    m_pCCPSECtl->OnPlayReady(m_dwSessionId);
}

uint32_t CAsRvn2Playback::HandleAsPDUBuffer(uint32_t nCtlCmd, const uint8_t* pData, uint32_t dwLen, bool bASP)
{
    // The end of a skip's buffered data is told whatever the record holds
    // (the engine's own end marker carries no data at all).
    if (nCtlCmd == RVN_PSE_CTRL_CMD_BUFFER_END_DATA)
        PlayReadyAfterSkip();
    if (dwLen == 0)
        return 0;
    // bASP picks the class here and guards the downcast below, so the two must stay in step.
    std::unique_ptr<CPSESendRawPDU> pdu(bASP ? new CPSESendASPPDU(RVN_PSE_PDU_VERSION_01)
                                             : new CPSESendRawPDU(RVN_PSE_PDU_VERSION_01));
    if (!ReadPdu(*pdu, pData, dwLen) || pdu->GetDataLen() == 0 || !pdu->GetData())
        return 0;
    // The view session may keep pointers into the package while it draws, so
    // it gets copies of its own.
    std::vector<uint8_t> data(pdu->GetData(), pdu->GetData() + pdu->GetDataLen());
    std::vector<uint8_t> opt;
    if (bASP) {
        const auto* asp = static_cast<const CPSESendASPPDU*>(pdu.get());
        if (asp->GetOptData() && asp->GetOptDataLen())
            opt.assign(asp->GetOptData(), asp->GetOptData() + asp->GetOptDataLen());
    }
    // A package that fails to draw leads to one message for the user, while the engine still gets
    // 0 and goes on sending.
    if (HandleAsPDU(data.data(), uint32_t(data.size()), opt.empty() ? nullptr : opt.data(), uint32_t(opt.size()),
                    false) != 0)
        NoteUnreadablePackage(pdu->GetTimeStamp());
    return 0;
}

void CAsRvn2Playback::NoteUnreadablePackage(uint32_t dwStamp)
{
    // The attachment client traced each such package.
    if (m_bUnreadableTold)
        return;
    m_bUnreadableTold = true;
    char szWhen[48] = "";
    char szUntil[96] = "";
    // The record start is 0 until the user data has arrived. Without it, or with a stamp before
    // it, the message names no time. Stamps are in milliseconds: 125000 after the start prints as
    // 2:05.
    if (m_dwRecordStart && dwStamp >= m_dwRecordStart) {
        snprintf(szWhen, sizeof szWhen, " about %u:%02u into the recording", (dwStamp - m_dwRecordStart) / 60000,
                 (dwStamp - m_dwRecordStart) / 1000 % 60);
        // Which part it drew went with it: the whole screen is drawn anew
        // at the session's next key frame, and gone at its end.
        const CAsRvn2Session* pSession = GetSession(dwStamp);
        // A result of 0 means no later key frame, and then the session's end is used if it lies
        // after the stamp.
        uint32_t dwUntil = pSession ? pSession->NextKeyFrameAfter(dwStamp) : 0;
        if (!dwUntil && pSession && pSession->GetEndTime() > dwStamp)
            dwUntil = pSession->GetEndTime();
        if (dwUntil)
            snprintf(szUntil, sizeof szUntil, ", at the latest %u:%02u (the next key frame or the sharing's end)",
                     (dwUntil - m_dwRecordStart) / 60000, (dwUntil - m_dwRecordStart) / 1000 % 60);
    }
    char szText[400];
    // snprintf returns the length of the whole text even if it had to cut it. The buffer holds the
    // sentence with both inserts at their longest, so n matches what was written; a failure gives
    // length 0.
    const int n = snprintf(szText, sizeof szText,
                           "Part of the application sharing%s is damaged and cannot be read: what it drew is "
                           "missing until that part of the shared screen is drawn again%s. The rest plays.",
                           szWhen, szUntil);
    RVNNotifyProblem(m_pPlayCCSink, szText, uint32_t(n > 0 ? n : 0));
}

// Returns false on every path so that ParseIndexData can return the call directly. A stamp of 0
// stands for an unknown time, and then the message names none.
bool CAsRvn2Playback::NoteDamagedIndex(uint32_t dwStamp)
{
    if (m_bDamagedIndexTold)
        return false;
    m_bDamagedIndexTold = true;
    // The sessions are known before their index: a time inside one is
    // the record's own.
    char szWhen[48] = "";
    const CAsRvn2Session* pSession = dwStamp ? GetSession(dwStamp) : nullptr;
    if (pSession && dwStamp >= pSession->GetStartTime())
        snprintf(szWhen, sizeof szWhen, " at %u:%02u of the sharing", (dwStamp - pSession->GetStartTime()) / 60000,
                 (dwStamp - pSession->GetStartTime()) / 1000 % 60);
    char szText[320];
    const int n = snprintf(szText, sizeof szText,
                           "The index of the application sharing is damaged%s: a record of it cannot be read and "
                           "is left out, so what it points to (a key frame or a part of the shared screen) is "
                           "missing. The rest plays.",
                           szWhen);
    RVNNotifyProblem(m_pPlayCCSink, szText, uint32_t(n > 0 ? n : 0));
    return false;
}

// Both ends are inclusive. With sessions 1000-5000 and 5000-9000, time 5000 belongs to the one
// listed first.
CAsRvn2Session* CAsRvn2Playback::GetSession(uint32_t t) const
{
    for (const auto& s : m_vctSession)
        if (s && s->GetStartTime() <= t && t <= s->GetEndTime())
            return s.get();
    return nullptr;
}

// Picks the latest end strictly before t, whatever the list order. A session ending exactly at t
// does not count.
CAsRvn2Session* CAsRvn2Playback::GetPreviousSession(uint32_t t) const
{
    CAsRvn2Session* best = nullptr;
    for (const auto& s : m_vctSession)
        if (s && s->GetEndTime() < t && (!best || s->GetEndTime() > best->GetEndTime()))
            best = s.get();
    return best;
}

bool CAsRvn2Playback::IsInASSession(uint32_t dwStartTime, uint32_t dwEndTime) const
{
    for (const auto& s : m_vctSession)
        if (s && s->GetEndTime() >= dwStartTime && s->GetStartTime() <= dwEndTime)
            return true;
    return false;
}

void CAsRvn2Playback::AddSession(uint32_t dwStartTime, uint32_t dwEndTime)
{
    auto session = std::make_unique<CAsRvn2Session>(dwStartTime, dwEndTime);
    // All sessions share this one map by address, so the playback object must outlive them and
    // must not move.
    session->SetASPPlaybackedCacheMap(&m_ASPPlaybackedCacheMap);
    m_vctSession.push_back(std::move(session));
}

void CAsRvn2Playback::OnEnterNewSession()
{
    m_ASPPlaybackedCacheMap.RemoveAll();
    ClearScreen();
}

// Sorts by file and offset, then compacts the list in place. In one file, (offset 0, length 100),
// (0, 40), (100, 50) and (160, 10) become (0, 150) and (160, 10): the second lies within the
// first, the third adjoins it, and the last follows a gap. Ranges that only partly overlap stay
// separate.
void MergeFileRanges(ReqFileList& vctRfi)
{
    std::sort(vctRfi.begin(), vctRfi.end(), [](const tagReqFileInfo& a, const tagReqFileInfo& b) {
        if (a.dwFileId != b.dwFileId)
            return a.dwFileId < b.dwFileId;
        if (a.dwOffset != b.dwOffset)
            return a.dwOffset < b.dwOffset;
        return a.dwLength > b.dwLength;  // the longer of two at one offset first
    });
    size_t out = 0;
    for (size_t i = 0; i < vctRfi.size(); ++i) {
        const tagReqFileInfo& e = vctRfi[i];
        if (out > 0) {
            tagReqFileInfo& prev = vctRfi[out - 1];
            // A range asked twice (a key frame's PDU is also in the play
            // range after it) or lying within the one before is sent once.
            if (prev.dwFileId == e.dwFileId &&
                ((prev.dwLength == 0 && e.dwLength == 0 && prev.dwOffset == e.dwOffset) ||
                 (prev.dwLength != 0 && e.dwLength != 0 &&
                  uint64_t(e.dwOffset) + e.dwLength <= uint64_t(prev.dwOffset) + prev.dwLength)))
                continue;
            // Joins only ranges that touch exactly. The sums are 64-bit so that offsets near the
            // top cannot wrap, and a joined length that would not fit the 32-bit field stays
            // split.
            if (prev.dwFileId == e.dwFileId && prev.dwLength != 0 && e.dwLength != 0 &&
                uint64_t(prev.dwOffset) + prev.dwLength == e.dwOffset &&
                uint64_t(prev.dwLength) + e.dwLength <= UINT32_MAX) {
                prev.dwLength += e.dwLength;
                continue;
            }
        }
        // out never passes i, so this write cannot overwrite an entry that is still unread.
        vctRfi[out++] = e;
    }
    vctRfi.resize(out);
}

uint32_t CAsRvn2Playback::NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                            uint32_t dwEndTime, bool bOnlineDownload)
{
    if (dwSessionId != m_dwSessionId || !m_pCCPSECtl || dwStartTime >= dwEndTime)
        return 0;
    bool bOnlineDownloadCheckCache = m_bEditedFile;
    bool bSkip = m_bSkip;
    uint32_t dwSkipTime = m_SkipTime;
    // The first online request is handled as a skip to its own start, even if no skip command
    // came. Only the local copies change, so the stored skip state is left alone.
    if (bOnlineDownload && m_bFirstNotifyForOnline) {
        m_bFirstNotifyForOnline = false;
        bSkip = true;
        dwSkipTime = dwStartTime;
        bOnlineDownloadCheckCache = true;
    }
    // The loop below moves dwStartTime forward, so the window as asked is kept for the answer that
    // requests nothing.
    const uint32_t dwAnnouncedStart = dwStartTime;
    const uint32_t dwAnnouncedEnd = dwEndTime;
    uint32_t dwReqStart = dwStartTime;
    uint32_t dwReqEnd = dwEndTime;
    ReqFileList vctRfi;
    try {
        if (IsInASSession(dwStartTime, dwEndTime)) {
            for (const auto& s : m_vctSession) {
                if (!s)
                    continue;
                // The next session starts after the window, so the request's end stretches to just
                // before it. With a window of 1000-5000 and a session at 8000, it becomes 7999.
                if (s->GetStartTime() > dwEndTime) {
                    dwReqEnd = s->GetStartTime() - 1;
                    break;
                }
                if (s->GetStartTime() > dwStartTime)
                    dwStartTime = s->GetStartTime();
                if (s->GetEndTime() < dwStartTime || s->GetStartTime() > dwEndTime)
                    continue;
                // Equality means the window reaches this session's beginning. The old screen and
                // cache must go before the session picks its ranges below; an online download
                // leaves both untouched.
                if (s->GetStartTime() == dwStartTime && !bOnlineDownload)
                    OnEnterNewSession();
                uint32_t dwRealStart = dwStartTime;
                // The part asked of a session is cut to its own end unless it covers the rest of
                // the window. For sessions 1000-3000 and 4000-9000, a window of 500-6000 is split
                // into 1000-3000 and 4000-6000.
                const bool bLast = s->GetEndTime() >= dwEndTime;
                uint32_t dwRealEnd = bLast ? dwEndTime : s->GetEndTime();
                if (!bLast)
                    dwStartTime = s->GetEndTime();
                s->NotifyRequestData(dwRequestId, dwSessionId, dwRealStart, dwRealEnd, vctRfi, bSkip, dwSkipTime,
                                     bOnlineDownload, bOnlineDownloadCheckCache);
                dwReqStart = std::min(dwReqStart, dwRealStart);
                dwReqEnd = std::max(dwReqEnd, dwRealEnd);
                if (bLast)
                    break;
            }
        }
        // With nothing to fetch, the engine still gets an answer, with an empty body and the
        // original window. In a skip, readiness is announced here first, as no data is requested
        // whose end marker could trigger it.
        if (vctRfi.empty()) {
            if (bSkip)
                m_pCCPSECtl->OnPlayReady(m_dwSessionId);
            return uint32_t(m_pCCPSECtl->OnDataRequest(dwRequestId, dwSessionId, dwAnnouncedStart, dwAnnouncedEnd,
                                                       RVN_CC_REQUEST_PSE_RAW_DATA, 0, nullptr));
        }
        MergeFileRanges(vctRfi);
        RequestData(dwSessionId, dwRequestId, dwReqStart, dwReqEnd, vctRfi.data(), uint32_t(vctRfi.size()));
    } catch (const std::bad_alloc&) {
        // Without the whole list nothing is asked for.
    }
    return 0;
}

int32_t CAsRvn2Playback::RequestData(uint32_t dwSessionId, uint32_t dwRequestId, uint32_t dwStartTime,
                                     uint32_t dwEndTime, const tagReqFileInfo* pRfi, uint32_t nFileCount)
{
    if (!m_pCCPSECtl)
        return 0;
    CRequestPSERawPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRequestInfo(dwSessionId, nFileCount, pRfi);
    // The entries' copy could not be had: a request without them would ask
    // for nothing.
    if (pdu.GetFileCount() != nFileCount)
        return 0;
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    if (!pdu.SerializeTo(ds))
        return 0;
    TRVStreamBuffer* buffer = out.GetOutputStreamBuffer();
    // The bytes belong to the local stream and are gone once this function returns, so they are
    // valid only during the call.
    return m_pCCPSECtl->OnDataRequest(dwRequestId, dwSessionId, dwStartTime, dwEndTime, RVN_CC_REQUEST_PSE_RAW_DATA,
                                      uint32_t(buffer->GetBufferSize()), buffer->GetBufferStart());
}

}  // namespace appshare
